// The pictures of the demo's languages, for the language list of the welcome page: kept here
// as readable pixel rows and written as BMP files, one per language code, when the demo
// machine is laid.
#pragma once

#include <string>
#include <vector>

namespace demo {

// Where the welcome page's language list looks for its pictures (a Windows path).
constexpr const char* kLanguagePictureFolder =
    "C:\\Program Files\\Corvane\\Printer Suite\\Config\\Image\\Flags";

struct LanguagePicture {
  const char* code;  // the picture's file is "<code>.bmp"
  // Top row first, all of one length; '#' is a black pixel, any other character white.
  std::vector<std::string> rows;
};

// One picture per language the demo has texts for: its flag and its own name.
const std::vector<LanguagePicture>& LanguagePictures();

// The picture as an uncompressed 24-bit BMP file; empty when the rows are empty or of
// different lengths.
std::string BmpFile(const std::vector<std::string>& rows);

}  // namespace demo
