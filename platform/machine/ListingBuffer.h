// How a directory's listing is handed out, as GetFileInformationByHandleEx and
// NtQueryDirectoryFile hand it: from the directory's cursor on, as many entries as fit in the
// caller's buffer, each at an 8-byte boundary and chained by NextEntryOffset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "machine/Entries.h"
#include "winsim/Text.h"

namespace winsim::files {

// What LayEntries did.
enum class Laid {
  kSome,     // one entry or more; the bytes laid in *used
  kNone,     // the cursor stands past the last entry
  kTooSmall  // the next entry does not fit at all
};

// Lays the entries (Info: a structure ending in WCHAR FileName[]) after the cursor of the
// directory's listing into the buffer, one alone when single, and moves the cursor past them.
// fill(info, entry) writes an entry's fixed part but for NextEntryOffset and FileNameLength,
// which are laid here with the name.
template <typename Info, typename Fill>
Laid LayEntries(EntryObject& directory, void* buffer, size_t size, bool single, size_t* used,
                Fill fill) {
  constexpr size_t kFixed = offsetof(Info, FileName);
  const auto& listed = directory.Listed();
  size_t next = directory.NextListed();
  if (next >= listed.size()) return Laid::kNone;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t at = 0;
  size_t end = 0;
  Info* previous = nullptr;
  size_t count = 0;
  for (; next < listed.size() && !(single && count == 1); ++next, ++count) {
    const ListedEntry& entry = listed[next];
    const size_t needed = kFixed + entry.name.size() * sizeof(WCHAR);
    if (at + needed > size) break;
    auto* info = reinterpret_cast<Info*>(out + at);
    std::memset(static_cast<void*>(info), 0, kFixed);
    fill(info, entry);
    info->FileNameLength =
        static_cast<decltype(info->FileNameLength)>(entry.name.size() * sizeof(WCHAR));
    for (size_t i = 0; i < entry.name.size(); ++i)
      info->FileName[i] = WideFromAnsiByte(entry.name[i]);
    if (previous)
      previous->NextEntryOffset = static_cast<decltype(previous->NextEntryOffset)>(
          reinterpret_cast<unsigned char*>(info) - reinterpret_cast<unsigned char*>(previous));
    previous = info;
    end = at + needed;
    // The next entry starts at the next 8-byte boundary.
    at = (end + 7) & ~static_cast<size_t>(7);
  }
  if (count == 0) return Laid::kTooSmall;
  directory.SkipListed(count);
  *used = end;
  return Laid::kSome;
}

}  // namespace winsim::files
