// The fuzz targets are built without the toolkit: there are no windows, so no window is active.
#include "gui/script/WindowConditions.h"

bool isWindowActive(const std::vector<CStdString>&) {
  return false;
}
