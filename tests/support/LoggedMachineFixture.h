// A fresh machine whose debug log goes to C:\debug.log while the test runs, with the logged
// lines at hand.
#pragma once

#include <string>
#include <vector>

#include "MachineFixture.h"

namespace winsim::testing {

class LoggedMachineFixture : public MachineFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The log as written, line ends included.
  std::string Log() const;
  // The lines without their line ends.
  std::vector<std::string> LogLines() const;
  // The lines so far; the log starts empty again.
  std::vector<std::string> TakeLogLines();
  bool Logged(const std::string& line) const;
  void ClearLog();
};

// The same, with the process's language texts forgotten before and after the test.
class LanguageMachineFixture : public LoggedMachineFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace winsim::testing
