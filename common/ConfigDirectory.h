// The product's configuration directory: "Config" in the parent of the program's directory,
// unless a test or tool named another. Everything that reads the product configuration
// ("product.ini" and its neighbours) finds it here, whatever the current directory is.
#pragma once

#include "PathObject.h"

namespace ConfigDirectory {

PathObject Get();
// An empty path returns to the default.
void Set(const PathObject& directory);

}  // namespace ConfigDirectory
