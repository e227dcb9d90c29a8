// The titles of the visible windows of running programs with given executable names.
#pragma once

#include <vector>

#include "common/StdString.h"

class WindowOP {
 public:
  // One title for each running process whose executable name occurs in names (upper-cased,
  // anywhere in the text): the first of its windows that is visible and has a title. The list
  // is process-wide: one call at a time.
  static std::vector<CStdString> GetAllWindowsVisible(const CStdString& names);
};
