// Packed files for tests: SZDD files as compress.exe writes them, cabinets with one MSZIP file,
// and zip archives (minizip). The bytes are returned for a test to place on its machine.
#pragma once

#include <string>
#include <vector>

namespace winsim::testing {

// An SZDD file of the content, every byte a literal; missing is the name's stored last
// character (0 for none).
std::string SzddFile(const std::string& content, char missing);
// The SZDD file of "ABCABCABC": three literals and a back-reference of six bytes.
std::string SzddWithMatch();

// A cabinet holding one file of this name and content, MSZIP-compressed in blocks of 32 KB.
std::string MsZipCabinet(const std::string& storedName, const std::string& content);

struct ZipEntry {
  std::string name;  // as stored, "/" between levels
  std::string content;
  // The stored date: year, month from 0, day, hour, minute, second.
  unsigned year = 2005, month = 5, day = 17, hour = 10, minute = 30, second = 42;
};
// A zip archive of the entries (deflated), written through a host file.
std::string ZipArchive(const std::vector<ZipEntry>& entries);

}  // namespace winsim::testing
