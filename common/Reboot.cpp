/*
 * Defines the one restart flag that users of the header share.
 */
#include "Reboot.h"

bool RebootRequired = false;
