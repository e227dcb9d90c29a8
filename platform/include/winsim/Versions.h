// Version resources of files on the machine.
//
// A file keeps its version resource in its own bytes, as a Windows executable does: a
// VS_VERSIONINFO block in the ANSI (16-bit) layout anywhere in the file, usually appended at its
// end, where an ELF library still loads. The layout, all numbers little-endian:
//   node:   WORD length (of the node with its children), WORD value length (in bytes),
//           key (NUL-terminated), zero bytes to a 4-byte boundary, value, zero bytes to a 4-byte
//           boundary, child nodes (each starting on a 4-byte boundary);
//   root:   key "VS_VERSION_INFO", value a VS_FIXEDFILEINFO (52 bytes, signature 0xFEEF04BD),
//           children "StringFileInfo" and "VarFileInfo";
//   "StringFileInfo": one child per translation, keyed by its language and code page in eight
//           lower-case hex digits ("040904b0"), whose children are the texts (NUL-terminated);
//   "VarFileInfo": the child "Translation", whose value is the list of DWORDs
//           MAKELONG(language, code page).
// Offsets and boundaries count from the start of the block. The first block whose key, value
// length and signature are right is the file's resource. GetFileVersionInfoA hands the block
// over as it is, and VerQueryValueA walks it.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace winsim {

struct VersionFields {
  // Major, minor, build, private: the fixed part's file and product versions.
  std::array<unsigned short, 4> fileVersion{{0, 0, 0, 0}};
  std::array<unsigned short, 4> productVersion{{0, 0, 0, 0}};
  // Language and code page pairs; each gets a string table with all the texts below.
  std::vector<std::pair<unsigned short, unsigned short>> translations{{0x0409, 0x04B0}};
  // Name and text ("FileVersion", "1, 2, 0, 5"), in the ANSI code page.
  std::vector<std::pair<std::string, std::string>> strings;
};

// Writes the resource into the file (a host path when it starts with "/", else a Windows path on
// the machine), replacing the one it had; a missing file is created, with its folders, holding
// just the resource.
bool WriteVersionResource(const std::string& path, const VersionFields& fields);

}  // namespace winsim
