// Whether a step of this run met a full disk. The Windows calls whose failure the program
// looks at (registry changes, the spooler's deletions, the debug log's appends, the uninstall
// log's rewrite) hand their error code here; a removal that met one tells the user once at its
// end, with what stays for the next run.
#pragma once

namespace FullDisk {

// Records the failure's Windows error code; only ERROR_DISK_FULL counts.
void Note(unsigned long code);
// Whether a full disk was noted since the last Forget.
bool Met();
// A new run starts without one.
void Forget();

}  // namespace FullDisk
