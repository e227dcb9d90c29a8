// The script conditions that look at the program's windows, apart from the others so that a
// build without the toolkit (the fuzz targets) can stand in for them.
#pragma once

#include <vector>

#include "common/StdString.h"

// "IsWindowActive" (window, container): both shown, the window inside the container.
bool isWindowActive(const std::vector<CStdString>& tokens);
