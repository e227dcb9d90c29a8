// The codes the uninstall script gives an entry: "2" remove, "3" busy (pending jobs).
#pragma once

namespace script_codes {

inline constexpr char kRemove[] = "2";
inline constexpr char kBusy[] = "3";

}  // namespace script_codes
