// The shell's item lists as this shell makes them: one item, then the list's end (an item
// size of 0). The item is its size field, a kind byte and one ANSI text with its NUL: a
// file-system folder's path, a shared printer's network path (\\COMPUTER\SHARE), a computer's
// name, or nothing for the network itself.
#pragma once

#include <string>

#include "windows.h"

namespace winsim {

enum class ShellItem : BYTE {
  kFolder = 'F',
  kNetwork = 'N',
  kComputer = 'C',
  kPrinter = 'P',
};

// A new list allocated with CoTaskMemAlloc; null when memory runs out.
LPITEMIDLIST NewItemList(ShellItem kind, const std::string& text);
// The item of a list this shell made; false for null or any other list (the empty one, the
// desktop's, among them).
bool ReadItemList(LPCITEMIDLIST list, ShellItem* kind, std::string* text);

}  // namespace winsim
