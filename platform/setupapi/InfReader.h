// INF files as SetupAPI reads them: sections of lines "key = field, field ..." or bare
// fields, ";" comments, "\" at a line's end continuing it, double-quoted fields (a doubled quote
// inside stands for one) and %name% replaced from [Strings] (%% is a percent sign). Section and
// key names are compared without regard to case. The platform's own reader: the program's INI
// code lies above the platform.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace winsim::inf {

struct Line {
  std::string key;  // empty for a line without "="
  std::vector<std::string> fields;
};

class InfText {
 public:
  // Parses ANSI text; a UTF-16LE text (with its byte order mark) is read as code page 1252.
  explicit InfText(const std::string& bytes);

  bool HasSection(const std::string& name) const;
  // The lines of a section (every section of that name, in file order); empty when missing.
  const std::vector<Line>& Lines(const std::string& name) const;
  // The first field of the first line of a section with that key; empty when missing.
  std::string Value(const std::string& section, const std::string& key) const;

 private:
  std::map<std::string, std::vector<Line>> sections_;  // by upper-cased name
};

// The models line that installs a device with the hardware id on the machine's Windows: the
// models sections each [Manufacturer] line names, decorated for the running Windows (the most
// specific decoration that applies: NT<arch>.<major>.<minor>, NT<arch>, NT.<major>.<minor>, NT;
// the plain name when none does and on 32-bit Windows), searched for a line that lists the id
// (without regard to case).
struct Model {
  std::string description;     // the line's key, strings replaced
  std::string installSection;  // its first field
  std::string manufacturer;    // the [Manufacturer] line's key
};
bool FindModel(const InfText& inf, const std::string& hardwareId, Model* model);

// Reads an INF file by its Windows path; false with the Windows error when it cannot be read.
bool ReadInfFile(const std::string& windowsPath, std::string* bytes, unsigned* error);

// A GUID's text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as 16 bytes in the GUID's layout
// (Data1, Data2, Data3 in the machine's byte order), and back in upper case.
bool ParseGuid(const std::string& text, unsigned char bytes[16]);
std::string GuidText(const unsigned char bytes[16]);

}  // namespace winsim::inf
