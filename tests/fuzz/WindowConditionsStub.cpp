// The fuzz targets are built without the toolkit and without the runner: no argument resolves
// (as in a runner without extension), no control has a value, and there are no windows, lists
// or trees, so every condition on them is false.
#include "gui/script/WindowConditions.h"

namespace ScriptConditions {

bool resolveArgument(const CStdString&, CStdString&) {
  return false;
}

CStdString controlValue(const CStdString&) {
  return CStdString();
}

int controlItemCount(const CStdString&) {
  return 0;
}

bool findListItem(const CStdString&, const CStdString&, bool&) {
  return false;
}

bool isWindowActive(const std::vector<CStdString>&) {
  return false;
}

bool isTreeItemChecked(const std::vector<CStdString>&, bool) {
  return false;
}

bool doesTreeNodeExist(const std::vector<CStdString>&) {
  return false;
}

bool isTreeUnchecked(const std::vector<CStdString>&) {
  return false;
}

bool promptMessage(const std::vector<CStdString>&) {
  return false;
}

}  // namespace ScriptConditions
