/*
 * Turns the bytes of an INF file into sections of key and field lines, then answers lookups on
 * them. Tokenize first cuts the text into raw lines that still know which parts were quoted. The
 * InfText constructor then runs over them twice, once to gather the string table and once to fill
 * sections_ with that table applied. FindModel works only through InfText::Lines, so it sees
 * finished text. ReadInfFile supplies the raw bytes, and the two GUID functions at the end stand
 * apart from the parser.
 */
#include "setupapi/InfReader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "windows.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace winsim::inf {
namespace {

// A text with the fields of one logical line: quotes kept apart from the separators, so that
// a quoted comma or semicolon is text.
struct RawField {
  std::string text;
  bool quoted = false;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The logical lines of the text: continuation joined, comments dropped; each split into the key
// part (before an unquoted "=") and fields (at unquoted commas).
struct RawLine {
  bool hasKey = false;
  RawField key;
  std::vector<RawField> fields;
  bool section = false;
  std::string sectionName;
};

// Walks the text once, with the state of the open line in line, field and the three flags. For
// example, A = "x, y" , z ; note gives key A and the two fields x, y and z.
std::vector<RawLine> Tokenize(const std::string& text) {
  std::vector<RawLine> lines;
  RawLine line;
  RawField field;
  bool inQuotes = false;
  bool inComment = false;
  bool any = false;
  auto finishField = [&] {
    // Blanks inside quotes belong to the value, so only unquoted text is trimmed.
    if (!field.quoted) field.text = Trimmed(field.text);
    line.fields.push_back(field);
    field = RawField();
  };
  auto finishLine = [&] {
    // Only a line with something other than blanks or a comment is stored. Its last field has no
    // comma after it, so it is finished here; each stored line that is no section header therefore
    // has at least one field, if only an empty one. A quote left open ends with the line.
    if (any) {
      finishField();
      lines.push_back(line);
    }
    line = RawLine();
    field = RawField();
    inQuotes = false;
    inComment = false;
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // CR and LF each end a line; for a CRLF pair the second call finds any false and stores
    // nothing.
    if (c == '\n' || c == '\r') {
      finishLine();
      continue;
    }
    if (inComment) continue;
    if (inQuotes) {
      // Must be tested before the single quote, or a doubled one would close the text instead of
      // adding one quote character.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.text += '"';
        ++i;
      } else if (c == '"') {
        inQuotes = false;
      } else {
        field.text += c;
      }
      continue;
    }
    if (c == ';') {
      inComment = true;
      continue;
    }
    // A bracket opens a header only as the first non-blank character, and only if its "]" comes
    // before the line ends; otherwise it is ordinary text.
    if (c == '[' && !any) {
      const size_t end = text.find(']', i);
      const size_t lineEnd = text.find_first_of("\r\n", i);
      if (end != std::string::npos && (lineEnd == std::string::npos || end < lineEnd)) {
        line.section = true;
        line.sectionName = Trimmed(text.substr(i + 1, end - i - 1));
        lines.push_back(line);
        line = RawLine();
        i = end;
        inComment = true;  // the rest of the header line is not read
        continue;
      }
    }
    if (c == '\\') {
      // A backslash that only blanks or a comment follow continues the line.
      size_t next = i + 1;
      while (next < text.size() && IsBlank(text[next])) ++next;
      if (next >= text.size() || text[next] == '\r' || text[next] == '\n' || text[next] == ';') {
        while (next < text.size() && text[next] != '\n') ++next;
        // Leaves i on the newline, which the loop's increment then steps over. finishLine is not
        // run, so key, fields and the partly read field carry on into the next physical line. A
        // backslash within a path such as C:\DIR does not get here, since text follows it.
        i = next;
        continue;
      }
    }
    any = any || !IsBlank(c);
    if (c == '"') {
      // Drops the blanks between a separator and the opening quote, which would otherwise lead the
      // quoted text.
      if (Trimmed(field.text).empty()) field.text.clear();
      field.quoted = true;
      // Only the first unquoted "=" splits off a key; a later one falls through and is field text.
      inQuotes = true;
    } else if (c == '=' && !line.hasKey) {
      line.hasKey = true;
      if (!field.quoted) field.text = Trimmed(field.text);
      line.key = field;
      field = RawField();
    } else if (c == ',') {
      // A trailing comma therefore yields one more, empty field: "a," has two.
      finishField();
    } else if (!(field.quoted && IsBlank(c))) {
      field.text += c;
    }
  }
  finishLine();
  return lines;
}

// %name% replaced from [Strings]; %% is one percent sign; an unknown name stays as written.
std::string Substitute(const std::string& text, const std::map<std::string, std::string>& strings) {
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    result += text.substr(at, open - at);
    const std::string name = text.substr(open + 1, close - open - 1);
    if (name.empty()) {
      result += '%';
    } else {
      auto it = strings.find(UpperText(name));
      result += it == strings.end() ? text.substr(open, close - open + 1) : it->second;
    }
    at = close + 1;
  }
  return result + text.substr(at);
}

// The text of a UTF-16LE file (after its byte order mark) as code page 1252.
std::string NarrowText(const std::string& bytes) {
  std::string text;
  // Starts past the two mark bytes and ignores an odd last byte. A unit below 0x100 keeps its
  // value as one byte, any other becomes "?".
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) |
                          (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    text += unit < 0x100 ? static_cast<char>(unit) : '?';
  }
  return text;
}

// Gives Lines something to return by reference for a missing section, valid for the whole run.
const std::vector<Line>& NoLines() {
  static const std::vector<Line> none;
  return none;
}

bool SameText(const std::string& a, const std::string& b) {
  return UpperText(a) == UpperText(b);
}

// How well a models-section decoration fits the machine's Windows: 0 when it does not apply,
// higher for a more specific one.
int DecorationFit(const std::string& decoration, const WindowsVersion& windows) {
  const std::string upper = UpperText(decoration);
  if (upper.compare(0, 2, "NT") != 0 || !windows.nt) return 0;
  std::string rest = upper.substr(2);
  const std::string architecture = windows.is64 ? "AMD64" : "X86";
  bool hasArchitecture = false;
  if (!rest.empty() && rest[0] != '.') {
    const size_t dot = rest.find('.');
    // Without a dot, substr takes the whole rest. For "NTamd64.6.1" the rest is "AMD64.6.1":
    // "AMD64" is compared here and ".6.1" is left for the version test.
    if (rest.substr(0, dot) != architecture) return 0;
    hasArchitecture = true;
    rest = dot == std::string::npos ? std::string() : rest.substr(dot);
  }
  // 64-bit Windows installs only drivers made for its architecture.
  if (windows.is64 && !hasArchitecture) return 0;
  // On 64-bit Windows 6.1, "NTamd64" scores 2 and "NTamd64.6.1" scores 4, while "NTamd64.10.0"
  // gives 0 because it asks for a newer system.
  int fit = hasArchitecture ? 2 : 1;
  if (!rest.empty()) {
    unsigned major = 0;
    unsigned minor = 0;
    const int read = std::sscanf(rest.c_str(), ".%u.%u", &major, &minor);
    if (read < 1) return 0;
    // The version is a minimum. The minor number counts only when the major ones are equal and the
    // decoration names one.
    if (major > windows.major || (major == windows.major && read == 2 && minor > windows.minor))
      return 0;
    fit += 2;
  }
  return fit;
}

}  // namespace

InfText::InfText(const std::string& bytes) {
  const bool wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xFE;
  const std::vector<RawLine> raw = Tokenize(wide ? NarrowText(bytes) : bytes);
  // [Strings] first: every other section's texts refer to it.
  std::map<std::string, std::string> strings;
  bool inStrings = false;
  for (const RawLine& line : raw) {
    if (line.section) {
      inStrings = SameText(line.sectionName, "Strings");
      continue;
    }
    // Keys are stored upper-cased to match the lookup in Substitute; a repeated key keeps its last
    // value.
    if (inStrings && line.hasKey && !line.fields.empty())
      strings[UpperText(line.key.text)] = line.fields.front().text;
  }
  std::vector<Line>* current = nullptr;
  for (const RawLine& line : raw) {
    if (line.section) {
      // Creates the entry even for a section without lines, so HasSection finds it, and a repeated
      // name adds to the earlier lines. The pointer stays good while more sections are added,
      // since std::map does not move its elements.
      current = &sections_[UpperText(line.sectionName)];
      continue;
    }
    if (!current) continue;  // lines before the first section belong to none
    Line parsed;
    if (line.hasKey)
      parsed.key = line.key.quoted ? line.key.text : Substitute(line.key.text, strings);
    for (const RawField& field : line.fields)
      parsed.fields.push_back(field.quoted ? field.text : Substitute(field.text, strings));
    current->push_back(std::move(parsed));
  }
}

bool InfText::HasSection(const std::string& name) const {
  return sections_.count(UpperText(name)) != 0;
}

const std::vector<Line>& InfText::Lines(const std::string& name) const {
  auto it = sections_.find(UpperText(name));
  return it == sections_.end() ? NoLines() : it->second;
}

std::string InfText::Value(const std::string& section, const std::string& key) const {
  for (const Line& line : Lines(section))
    if (SameText(line.key, key)) return line.fields.empty() ? std::string() : line.fields.front();
  return std::string();
}

bool FindModel(const InfText& inf, const std::string& hardwareId, Model* model) {
  const WindowsVersion windows = MachineWindows();
  for (const Line& manufacturer : inf.Lines("Manufacturer")) {
    if (manufacturer.fields.empty() || manufacturer.fields.front().empty()) continue;
    const std::string& name = manufacturer.fields.front();
    // The plain section name is the fallback on 32-bit Windows only. On 64-bit Windows an empty
    // name remains unless a decoration fits, and the manufacturer is skipped.
    std::string section = windows.is64 ? std::string() : name;
    int best = 0;
    for (size_t i = 1; i < manufacturer.fields.size(); ++i) {
      const int fit = DecorationFit(manufacturer.fields[i], windows);
      if (fit > best) {
        best = fit;
        section = name + "." + manufacturer.fields[i];
      }
    }
    if (section.empty()) continue;
    for (const Line& line : inf.Lines(section)) {
      // Field 0 is the install section, so the ids start at 1. The model is written only on a
      // match.
      for (size_t i = 1; i < line.fields.size(); ++i) {
        if (!SameText(line.fields[i], hardwareId)) continue;
        model->description = line.key;
        model->installSection = line.fields.front();
        model->manufacturer = manufacturer.key;
        return true;
      }
    }
  }
  return false;
}

bool ReadInfFile(const std::string& windowsPath, std::string* bytes, unsigned* error) {
  HostTarget target;
  if (!ResolveFullPath(FullWindowsPath(windowsPath), PathUse::kRead, &target, error)) return false;
  // Binary mode keeps the byte order mark and UTF-16 units as InfText expects them.
  std::ifstream in(target.host, std::ios::binary);
  if (!target.exists || !in) {
    *error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  *bytes = content.str();
  return true;
}

bool ParseGuid(const std::string& text, unsigned char bytes[16]) {
  unsigned data1 = 0;
  unsigned data2 = 0;
  unsigned data3 = 0;
  unsigned data4[8] = {};
  char close = 0;
  // 38 is 32 digits, four hyphens and two braces. The closing brace is read as a twelfth
  // conversion because sscanf's count would not show whether a literal after the last number
  // matched.
  if (text.size() != 38 ||
      std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &data1, &data2, &data3,
                  &data4[0], &data4[1], &data4[2], &data4[3], &data4[4], &data4[5], &data4[6],
                  &data4[7], &close) != 12 ||
      close != '}')
    return false;
  GUID guid{};
  guid.Data1 = data1;
  guid.Data2 = static_cast<WORD>(data2);
  guid.Data3 = static_cast<WORD>(data3);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(data4[i]);
  static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
  // On a little-endian machine a Data1 of 01234567 is stored as 67 45 23 01.
  std::memcpy(bytes, &guid, 16);
  return true;
}

std::string GuidText(const unsigned char bytes[16]) {
  GUID guid{};
  std::memcpy(&guid, bytes, 16);
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

}  // namespace winsim::inf
