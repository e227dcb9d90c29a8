// Text conversions of the simulator. The program's strings are bytes in the ANSI code page
// (1252); the machine's database and journal hold UTF-8.
#pragma once

#include <string>

namespace winsim {

std::string Utf8FromAnsi(const std::string& ansi);
// Characters without a place in code page 1252 become "?".
std::string AnsiFromUtf8(const std::string& utf8);

// A character of code page 1252 as a wide character, and back: -1 for a wide character the
// code page has no byte for.
wchar_t WideFromAnsiByte(char c);
int AnsiByteFromWide(wchar_t w);

// Byte-wise case folding of A-Z only, independent of the process locale.
inline char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline std::string FoldedText(std::string text) {
  for (char& c : text) c = FoldCase(c);
  return text;
}
// Upper case of a-z only: drive letters, and the spelling under which the registry keeps and
// NTFS orders names.
inline char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
inline std::string UpperText(std::string text) {
  for (char& c : text) c = UpperCase(c);
  return text;
}

}  // namespace winsim
