// The demo's languages as its language files declare them, so that a new language is one file
// (and its picture): NLS/<code>.nls beside the texts all languages share, its [Language] section
// saying how it is written.
#pragma once

#include <string>
#include <vector>

namespace demo_testing {

// The codes of the language files, in the order the program lists them.
std::vector<std::string> DemoLanguages();

// A value of the language's file as its bytes (the language's code page); empty when missing.
std::string DemoLanguageValue(const std::string& code, const std::string& section,
                              const std::string& key);

// The text recoded from one code page to another (iconv's names, "UTF-8", "CP1255"); empty when
// a code page is unknown or the text has a character the other lacks.
std::string Recoded(const std::string& text, const char* from, const char* to);

}  // namespace demo_testing
