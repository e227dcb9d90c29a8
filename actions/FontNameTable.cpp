/*
 * Finds one name string in a TrueType file held in memory. The table records lead to the name
 * table, whose records lead to the string. Read16 and Read32 check nothing themselves, so Inside
 * must have passed for the bytes they read.
 */
#include "FontNameTable.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kOffsetTableSize = 12;
constexpr size_t kTableRecordSize = 16;
constexpr size_t kNamingHeaderSize = 6;
constexpr size_t kNameRecordSize = 12;

// The casts keep bytes above 0x7F from turning negative: 0x80 0x01 gives 32769.
uint32_t Read16(const std::string& file, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(file[at]) << 8 |
                               static_cast<unsigned char>(file[at + 1]));
}

uint32_t Read32(const std::string& file, size_t at) {
  return Read16(file, at) << 16 | Read16(file, at + 2);
}

// Whether count bytes from offset lie inside the file; sums in 64 bits cannot wrap.
bool Inside(const std::string& file, uint64_t offset, uint64_t count) {
  // The subtraction cannot wrap, because the first test has already passed.
  return offset <= file.size() && count <= file.size() - offset;
}

FontNameResult Malformed(std::string& text, const std::string& reason) {
  text = reason;
  return FontNameResult::kMalformed;
}

}  // namespace

FontNameResult ReadFontName(const std::string& file, unsigned nameId, std::string& text) {
  text.clear();
  if (!Inside(file, 0, kOffsetTableSize)) return Malformed(text, "the offset table is cut short");
  if (Read16(file, 0) != 1 || Read16(file, 2) != 0) return FontNameResult::kNotFound;
  const uint32_t tables = Read16(file, 4);
  uint64_t tableOffset = 0;
  bool found = false;
  for (uint32_t i = 0; i < tables && !found; ++i) {
    const uint64_t record = kOffsetTableSize + uint64_t{i} * kTableRecordSize;
    if (!Inside(file, record, kTableRecordSize))
      return Malformed(text, "the table records run past the end of the file");
    // The tag is text that ends at its first zero byte.
    const std::string tag(file.c_str() + record, strnlen(file.c_str() + record, 4));
    // Setting bit 0x20 turns capitals into small letters, so "NAME" matches as well.
    if (tag.size() == 4 && (tag[0] | 0x20) == 'n' && (tag[1] | 0x20) == 'a' &&
        (tag[2] | 0x20) == 'm' && (tag[3] | 0x20) == 'e') {
      tableOffset = Read32(file, record + 8);
      found = true;
    }
  }
  if (!found) return FontNameResult::kNotFound;
  if (!Inside(file, tableOffset, kNamingHeaderSize))
    return Malformed(text, "the name table lies outside the file");
  const uint32_t count = Read16(file, tableOffset + 2);
  // String offsets count from this storage area: a table at 1000 with storage at 30 and a string
  // at 12 puts the text at byte 1042.
  const uint64_t storage = tableOffset + Read16(file, tableOffset + 4);
  bool haveRecord = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = tableOffset + kNamingHeaderSize + uint64_t{i} * kNameRecordSize;
    if (!Inside(file, record, kNameRecordSize))
      return Malformed(text, "the name records run past the end of the file");
    if (Read16(file, record + 6) != nameId) continue;
    const uint64_t length = Read16(file, record + 8);
    const uint64_t offset = storage + Read16(file, record + 10);
    if (!Inside(file, offset, length))
      return Malformed(text, "a name string lies outside the file");
    haveRecord = true;
    const std::string bytes = file.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    // Latin text in two-byte big-endian units starts with a zero byte, so it comes out empty here
    // and the loop tries the next record of the id.
    const std::string name = bytes.substr(0, bytes.find('\0'));
    if (!name.empty()) {
      text = name;
      return FontNameResult::kFound;
    }
  }
  return haveRecord ? FontNameResult::kFound : FontNameResult::kNotFound;
}
