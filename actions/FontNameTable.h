// The names of a TrueType font file from its 'name' table. Every offset and length the file
// states is checked against the file before it is read.
#pragma once

#include <string>

enum class FontNameResult {
  kFound,      // a record of the id, its text (cut at its first zero byte) in text
  kNotFound,   // not a version 1.0 font, no 'name' table, or no record of the id
  kMalformed,  // an offset or length that leads outside the file; the reason in text
};

// The first non-empty text of a record of the name id; an empty text when the records of the id
// are all empty. Numbers are big-endian.
FontNameResult ReadFontName(const std::string& file, unsigned nameId, std::string& text);
