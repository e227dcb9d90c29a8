// Whether the computer must restart before the work of this run is complete.
#pragma once

// False at start. Set by whatever could finish its work only at the next start (a file or
// directory replaced or removed at the reboot, a device installation ...); the exit of the
// program reads it. Whoever sets it logs a line "! Reboot Required: " + the reason.
extern bool RebootRequired;
