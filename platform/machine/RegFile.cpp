// .reg files, in the syntax the registry editor exports:
//
//   Windows Registry Editor Version 5.00      (or REGEDIT4)
//   ; a comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vendor]      makes the key
//   [-HKEY_LOCAL_MACHINE\SOFTWARE\Old]        deletes the key with its subkeys
//   "Name"="text"                             REG_SZ; \\ and \" inside quotes
//   @="text"                                  the key's default value
//   "Count"=dword:00000001                    REG_DWORD
//   "Data"=hex:01,02,\                        REG_BINARY; a trailing \ continues the line
//     03
//   "Path"=hex(2):25,00,53,00,00,00           any type by number: REG_EXPAND_SZ (2),
//   "List"=hex(7):61,00,00,00,00,00           REG_MULTI_SZ (7) ...; texts are UTF-16LE in
//                                             version 5.00 files, ANSI in REGEDIT4 files
//   "Gone"=-                                  deletes the value
//
// The file's text is UTF-8; names and texts are stored in the code page of the machine, as the
// registry functions store them.
#include <cctype>
#include <string>
#include <vector>

#include "machine/Database.h"
#include "machine/RegistryStore.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

// A logical line keeps the number of the physical line it began on, which is the number Fail
// reports.
struct Line {
  int number = 0;
  std::string text;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The logical lines: continuations joined, blank lines and comments left out.
std::vector<Line> LogicalLines(const std::string& text) {
  std::vector<Line> lines;
  bool continuing = false;
  int number = 0;
  // A UTF-8 byte order mark is passed over, since with it the first line would match neither
  // header text.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // After a final newline start equals the size and gives one last empty line; the next start lies
  // past the size and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    ++number;
    // A continuation is joined whatever it holds, even when it is blank or starts with ";". So
    // "hex:01,02,\" followed by "03" becomes "hex:01,02,03".
    if (continuing) {
      lines.back().text += line;
    } else if (!line.empty() && line[0] != ';') {
      lines.push_back(Line{number, line});
    } else {
      continue;
    }
    // Only data lists go on over lines; a key line is whole.
    std::string& last = lines.back().text;
    // The test for an empty text covers a line of a lone backslash, which has nothing left once
    // the backslash is taken off.
    continuing = !last.empty() && last.back() == '\\' && last[0] != '[';
    if (continuing) last.pop_back();
  }
  return lines;
}

// A quoted text at text[*at] (on the opening quote); *at moves past the closing quote.
bool QuotedText(const std::string& text, size_t* at, std::string* out) {
  out->clear();
  for (size_t i = *at + 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      *at = i + 1;
      return true;
    }
    // The character after a backslash is taken as it stands, so an escaped quote does not end the
    // text.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    *out += text[i];
  }
  // Without a closing quote *at stays on the opening one, and out holds what was read so far.
  return false;
}

// Reads items of one or two hex digits between commas. "1,0a," gives the bytes 01 0A, since a
// trailing comma is accepted, while an empty item between two commas fails. After a failure bytes
// still holds the items before the bad one.
bool HexBytes(const std::string& text, std::string* bytes) {
  bytes->clear();
  size_t i = 0;
  while (i < text.size()) {
    const size_t comma = text.find(',', i);
    const std::string item =
        Trimmed(text.substr(i, comma == std::string::npos ? comma : comma - i));
    // An item has at most two characters here, so testing the first and the last covers all of it
    // and stoi cannot throw.
    if (item.empty() || item.size() > 2 || !std::isxdigit(static_cast<unsigned char>(item[0])) ||
        !std::isxdigit(static_cast<unsigned char>(item.back())))
      return false;
    *bytes += static_cast<char>(std::stoi(item, nullptr, 16));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  return true;
}

// Texts of the version 5.00 format are UTF-16LE; the machine keeps them in its code page.
std::string AnsiFromUtf16(const std::string& bytes) {
  std::vector<wchar_t> wide;
  // The low byte comes first: 61,00 gives 0x0061. The casts keep bytes from 0x80 up from being
  // sign-extended, and an odd last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  // WideCharToMultiByte takes a length of 0 as an error, so empty data is settled before the call.
  if (wide.empty()) return std::string();
  std::string ansi(wide.size() * 2, '\0');
  // With the length given, NULs are converted like other characters, so the separators inside a
  // REG_MULTI_SZ list survive.
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         &ansi[0], static_cast<int>(ansi.size()), nullptr, nullptr);
  ansi.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return ansi;
}

// Names as the registry functions keep them: UTF-8 of their code-page form.
std::string StoredName(const std::string& utf8) {
  return Utf8FromAnsi(AnsiFromUtf8(utf8));
}

// Applies lines in the order of the file: a key line sets key_, and the value lines after it work
// on that key until the next key line.
class Importer {
 public:
  Importer(Database& db, bool unicode) : db_(db), unicode_(unicode) {}

  bool Apply(const Line& line, std::string* error) {
    error_ = error;
    number_ = line.number;
    if (line.text[0] == '[') return Key(line.text);
    return Value(line.text);
  }

 private:
  bool Fail(const std::string& what) {
    *error_ = "line " + std::to_string(number_) + ": " + what;
    return false;
  }

  bool Key(const std::string& text) {
    if (text.back() != ']') return Fail("a key line ends with \"]\"");
    const bool remove = text.size() > 1 && text[1] == '-';
    std::vector<std::string> names =
        registry::SplitKeyPath(text.substr(remove ? 2 : 1, text.size() - (remove ? 3 : 2)));
    registry::Place place;
    if (names.empty() || !registry::PredefinedPlace(names[0], &place))
      return Fail("unknown root key in " + text);
    names.erase(names.begin());
    for (std::string& name : names) name = StoredName(name);
    // A root that is an alias adds its own path in front: HKEY_CLASSES_ROOT\.txt becomes SOFTWARE,
    // Classes, .txt in the local machine hive.
    names.insert(names.begin(), place.path.begin(), place.path.end());
    const int64_t hive = registry::HiveKey(db_, registry::kThisComputer, place.hive);
    if (remove) {
      if (names.empty()) return Fail("a root key cannot be deleted");
      // Deleting a key that does not exist counts as done, not as a failure.
      if (const int64_t key = registry::FindPath(db_, hive, names)) registry::DeleteKey(db_, key);
      // No key is current after a deletion, so a value line that follows directly fails as being
      // outside a key.
      key_ = 0;
      return true;
    }
    bool created = false;
    // If the hive has no row, hive is 0 and so is the result; the next value line then fails in
    // Value.
    key_ = registry::MakePath(db_, hive, names, "", &created);
    return true;
  }

  bool Value(const std::string& text) {
    std::string name;
    size_t at = 0;
    if (text[0] == '@') {
      // The name stays empty, which is how the default value is stored.
      at = 1;
    } else if (text[0] != '"' || !QuotedText(text, &at, &name)) {
      return Fail("a value line starts with a quoted name or @");
    }
    const std::string rest = Trimmed(text.substr(at));
    if (rest.empty() || rest[0] != '=') return Fail("\"=\" expected after the value name");
    if (!key_) return Fail("a value outside a key");
    name = StoredName(name);
    const std::string data = Trimmed(rest.substr(1));
    if (data == "-") {
      // The result is ignored, so deleting a value that is not there succeeds.
      registry::EraseValue(db_, key_, name);
      return true;
    }
    std::string bytes;
    unsigned type = REG_SZ;
    if (!Data(data, &type, &bytes)) return Fail("data not understood: " + data);
    registry::SetValue(db_, key_, name, type, bytes);
    return true;
  }

  bool Data(const std::string& data, unsigned* type, std::string* bytes) {
    if (!data.empty() && data[0] == '"') {
      size_t at = 0;
      std::string textValue;
      // Text after the closing quote makes the data invalid.
      if (!QuotedText(data, &at, &textValue) || at != data.size()) return false;
      *type = REG_SZ;
      *bytes = AnsiFromUtf8(textValue) + '\0';
      return true;
    }
    const size_t colon = data.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = FoldedText(data.substr(0, colon));
    const std::string body = data.substr(colon + 1);
    if (kind == "dword") {
      // At most eight hex digits fit in 32 bits, and the check of the characters keeps stoul from
      // throwing.
      if (body.empty() || body.size() > 8 ||
          body.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
      const DWORD number = static_cast<DWORD>(std::stoul(body, nullptr, 16));
      *type = REG_DWORD;
      *bytes = std::string(reinterpret_cast<const char*>(&number), sizeof number);
      return true;
    }
    // Plain hex is binary. Otherwise one to eight hex digits must fill the parentheses: "hex(2)"
    // has 6 characters, the longest form has 13, and the first character that is no digit must be
    // the closing one.
    if (kind == "hex") {
      *type = REG_BINARY;
    } else if (kind.size() > 5 && kind.size() <= 13 && kind.compare(0, 4, "hex(") == 0 &&
               kind.back() == ')' &&
               kind.find_first_not_of("0123456789abcdef", 4) == kind.size() - 1) {
      *type = static_cast<unsigned>(std::stoul(kind.substr(4, kind.size() - 5), nullptr, 16));
    } else {
      return false;
    }
    if (!body.empty() && !HexBytes(body, bytes)) return false;
    // Only the text types are converted, and only for version 5.00: 61,00,00,00,00,00 becomes "a"
    // and two NULs. Other types keep the bytes as listed.
    if (unicode_ && (*type == REG_SZ || *type == REG_EXPAND_SZ || *type == REG_MULTI_SZ))
      *bytes = AnsiFromUtf16(*bytes);
    return true;
  }

  Database& db_;
  bool unicode_;
  // The key that value lines apply to; 0 while there is none.
  int64_t key_ = 0;
  int number_ = 0;
  std::string* error_ = nullptr;
};

}  // namespace

bool ImportRegistryFile(const std::string& folder, const std::string& text, std::string* error) {
  const std::vector<Line> lines = LogicalLines(text);
  // The header is the first logical line, so blank lines and comments may stand before it.
  if (lines.empty() ||
      (lines[0].text != "Windows Registry Editor Version 5.00" && lines[0].text != "REGEDIT4")) {
    *error = "line 1: not a registry file (\"Windows Registry Editor Version 5.00\" expected)";
    return false;
  }
  const std::string path = folder + "/" + kMachineDatabase;
  std::string reason;
  std::unique_ptr<Database> db = Database::Open(path, &reason);
  if (!db) {
    *error = path + ": " + reason;
    return false;
  }
  Importer importer(*db, lines[0].text != "REGEDIT4");
  bool applied = true;
  // The loop stops at the first line that fails, leaving its message in *error, and the result
  // tells Write whether every line was applied.
  const unsigned code = db->Write("ImportRegistryFile", [&] {
    for (size_t i = 1; i < lines.size() && applied; ++i) applied = importer.Apply(lines[i], error);
    return applied;
  });
  // A failed write replaces any message a line left in *error.
  if (code != 0) *error = path + ": the write failed (error " + std::to_string(code) + ")";
  return applied && code == 0;
}

}  // namespace winsim
