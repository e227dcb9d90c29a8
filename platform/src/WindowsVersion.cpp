/*
 * Reduces the machine's fact "windows" to a coarse family by folding the name and comparing it
 * with fixed spellings.
 */
#include "WindowsVersion.h"

#include <string>

#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim {

WindowsFamily CurrentWindowsFamily() {
  std::string name = Machine::Get().Fact<std::string>("windows", "XP");
  std::string folded;
  // Spaces are dropped, so "98 SE" and "98se" compare alike.
  for (char c : name)
    if (c != ' ') folded.push_back(FoldCase(c));
  if (folded == "95" || folded == "98" || folded == "98se" || folded == "me")
    return WindowsFamily::Windows9x;
  if (folded == "nt4" || folded == "nt") return WindowsFamily::NT4;
  if (folded == "vista" || folded == "2008" || folded == "7") return WindowsFamily::Vista;
  // Names on no list, "2000" and "2003" among them, end here.
  return WindowsFamily::NT5;
}

}  // namespace winsim
