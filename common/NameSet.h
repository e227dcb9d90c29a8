// Names compared without regard to case, as Windows compares the names of files, registry keys
// and printers (A-Z folded, up to a NUL).
#pragma once

#include <string>
#include <unordered_set>

#include "common/StdString.h"

class NameSet {
 public:
  // False when the name was there already.
  bool insert(const std::string& name) { return names_.insert(FoldedAscii(name)).second; }
  bool contains(const std::string& name) const { return names_.count(FoldedAscii(name)) != 0; }

 private:
  std::unordered_set<std::string> names_;
};
