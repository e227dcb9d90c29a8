/*
 * Answers where the configuration lives: a directory stored by Set wins, and without one each Get
 * works out the default afresh from SystemPath.
 */
#include "ConfigDirectory.h"

#include "SystemPath.h"

namespace ConfigDirectory {
namespace {

PathObject& Override() {
  static PathObject directory;
  return directory;
}

}  // namespace

PathObject Get() {
  if (Override().HasDirectory()) return Override();
  PathObject directory = SystemPath(SystemPath::kProgramDirectory).GetParent();
  directory.AppendDirectory("Config");
  return directory;
}

void Set(const PathObject& directory) {
  Override() = directory;
}

}  // namespace ConfigDirectory
