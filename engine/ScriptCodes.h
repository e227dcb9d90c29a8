// The codes the uninstall script gives an entry: "2" remove, "1" partly chosen (some of the
// entries below it go), "3" busy (pending jobs).
#pragma once

namespace script_codes {

inline constexpr char kRemove[] = "2";
inline constexpr char kPart[] = "1";
inline constexpr char kBusy[] = "3";

}  // namespace script_codes
