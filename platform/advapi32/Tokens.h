// Access tokens as the process functions see them.
#pragma once

#include <string>

#include "windows.h"

namespace winsim {

// The name a token is journaled under ("process", "SaferNormalUser" ...); false when the handle
// is not a token.
bool TokenName(HANDLE token, std::string* name);

}  // namespace winsim
