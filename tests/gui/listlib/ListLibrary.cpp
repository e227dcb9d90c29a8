// A custom list library as a template names it: its list function answers one row per
// parameter, and it records the debug log's name it was given.
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& LogFile() {
  static std::string file;
  return file;
}

std::vector<std::string>& Rows() {
  static std::vector<std::string> rows;
  return rows;
}

std::vector<const char*>& Answer() {
  static std::vector<const char*> answer;
  return answer;
}

}  // namespace

#ifndef WITHOUT_SETUP_LOG
EXPORT int SetupDebugLog(const char* fileName) {
  LogFile() = fileName ? fileName : "";
  return 1;
}
#endif

EXPORT const char* LoggedTo() {
  return LogFile().c_str();
}

// "row N: <parameter>" for each parameter, then a row with a language reference.
EXPORT const char* const* ListParameters(const char* const* parameters) {
  Rows().clear();
  int n = 0;
  for (const char* const* at = parameters; at && *at; ++at)
    Rows().push_back("row " + std::to_string(n++) + ": " + *at);
  Rows().push_back("%Hello%|second cell");
  Answer().clear();
  for (const std::string& row : Rows()) Answer().push_back(row.c_str());
  Answer().push_back(nullptr);
  return Answer().data();
}

EXPORT const char* const* ListNothing(const char* const* /*parameters*/) {
  return nullptr;
}
