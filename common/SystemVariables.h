// Facts of the running system named in texts between dollar signs ($WINDOWS_DIR$ ...).
#pragma once

#include "StdString.h"

// The text with every pair of dollar signs and the name between them replaced by the value of
// that system variable. Every text that ResolveText makes passes through here.
CStdString ExpandSystemVariables(const CStdString& text);
