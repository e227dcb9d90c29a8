#include "DemoLanguages.h"

#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace demo_testing {

namespace {

const char kFolder[] = DEMO_DIR "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/NLS";

}  // namespace

std::vector<std::string> DemoLanguages() {
  std::vector<std::string> codes;
  for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
    const std::filesystem::path& path = entry.path();
    const std::string stem = path.stem().string();
    if (path.extension() != ".nls" || strcasecmp(stem.c_str(), "Common") == 0 ||
        strcasecmp(stem.c_str(), "OEM") == 0)
      continue;
    codes.push_back(stem);
  }
  std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return codes;
}

std::string DemoLanguageValue(const std::string& code, const std::string& section,
                              const std::string& key) {
  std::ifstream file(std::string(kFolder) + "/" + code + ".nls", std::ios::binary);
  const std::string header = "[" + section + "]";
  bool inSection = false;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSection = strcasecmp(line.c_str(), header.c_str()) == 0;
    } else if (inSection && line.size() > key.size() && line[key.size()] == '=' &&
               strncasecmp(line.c_str(), key.c_str(), key.size()) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return std::string();
}

std::string Recoded(const std::string& text, const char* from, const char* to) {
  iconv_t convert = iconv_open(to, from);
  if (convert == reinterpret_cast<iconv_t>(-1)) return "";
  std::string in = text;
  std::string out(in.size() * 4, '\0');
  char* source = in.data();
  char* target = out.data();
  size_t sourceLeft = in.size();
  size_t targetLeft = out.size();
  const size_t converted = iconv(convert, &source, &sourceLeft, &target, &targetLeft);
  iconv_close(convert);
  if (converted == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - targetLeft);
  return out;
}

}  // namespace demo_testing
