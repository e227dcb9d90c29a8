#include "LoggedMachineFixture.h"

#include <algorithm>
#include <sstream>

#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "removal/RemovalGuard.h"

namespace winsim::testing {

namespace {
const char kLogFile[] = "C:\\debug.log";
}

// The folders Windows keeps are read from each test's own machine.
void LoggedMachineFixture::SetUp() {
  RemovalGuard::Reset();
  GetDebugLog().SetFile(kLogFile);
}

void LoggedMachineFixture::TearDown() {
  GetDebugLog().SetFile("");
  RemovalGuard::Reset();
}

std::string LoggedMachineFixture::Log() const {
  return machine_.ReadFile(kLogFile);
}

std::vector<std::string> LoggedMachineFixture::LogLines() const {
  std::vector<std::string> lines;
  std::stringstream text(Log());
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LoggedMachineFixture::TakeLogLines() {
  std::vector<std::string> lines = LogLines();
  ClearLog();
  return lines;
}

bool LoggedMachineFixture::Logged(const std::string& line) const {
  const std::vector<std::string> lines = LogLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void LoggedMachineFixture::ClearLog() {
  machine_.WriteFile(kLogFile, "");
}

void LanguageMachineFixture::SetUp() {
  LoggedMachineFixture::SetUp();
  NlsFile::Reset();
}

void LanguageMachineFixture::TearDown() {
  NlsFile::Reset();
  LoggedMachineFixture::TearDown();
}

}  // namespace winsim::testing
