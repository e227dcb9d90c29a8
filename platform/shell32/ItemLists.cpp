/*
 * Packs a kind and a text into a one-item shell list and unpacks it again. NewItemList and
 * ReadItemList must agree on the byte layout, so a change to one needs the same change in the
 * other.
 */
#include "shell32/ItemLists.h"

#include <cstring>

namespace winsim {

namespace {

constexpr size_t kSizeField = sizeof(USHORT);
// Size field, kind and the text's NUL.
constexpr size_t kItemOverhead = kSizeField + 2;

}  // namespace

LPITEMIDLIST NewItemList(ShellItem kind, const std::string& text) {
  // The item's size must fit its 16-bit field, and an embedded NUL would make ReadItemList reject
  // the list.
  if (text.size() + kItemOverhead > 0xffff || text.find('\0') != std::string::npos) return nullptr;
  // For "AB" this is 2 + 4 = 6; with the end marker 8 bytes are allocated.
  const USHORT itemSize = static_cast<USHORT>(text.size() + kItemOverhead);
  const USHORT end = 0;
  BYTE* list = static_cast<BYTE*>(CoTaskMemAlloc(itemSize + kSizeField));
  if (!list) return nullptr;
  std::memcpy(list, &itemSize, kSizeField);
  list[kSizeField] = static_cast<BYTE>(kind);
  std::memcpy(list + kSizeField + 1, text.c_str(), text.size() + 1);
  std::memcpy(list + itemSize, &end, kSizeField);
  return reinterpret_cast<LPITEMIDLIST>(list);
}

bool ReadItemList(LPCITEMIDLIST list, ShellItem* kind, std::string* text) {
  if (!list) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(list);
  USHORT itemSize = 0;
  std::memcpy(&itemSize, bytes, kSizeField);
  if (itemSize < kItemOverhead) return false;
  const BYTE found = bytes[kSizeField];
  if (found != static_cast<BYTE>(ShellItem::kFolder) &&
      found != static_cast<BYTE>(ShellItem::kNetwork) &&
      found != static_cast<BYTE>(ShellItem::kComputer) &&
      found != static_cast<BYTE>(ShellItem::kPrinter))
    return false;
  const char* start = reinterpret_cast<const char*>(bytes + kSizeField + 1);
  const size_t length = itemSize - kItemOverhead;
  // The NUL at the expected place is checked first, which keeps strlen inside the item.
  if (start[length] != '\0' || std::strlen(start) != length) return false;
  USHORT next = 0;
  std::memcpy(&next, bytes + itemSize, kSizeField);
  if (next != 0) return false;
  *kind = static_cast<ShellItem>(found);
  text->assign(start, length);
  return true;
}

}  // namespace winsim
