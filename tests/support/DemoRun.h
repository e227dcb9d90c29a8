// End-to-end runs: a fresh copy of the demo machine with the built uninstaller installed, and
// the real executable started on it as a separate process.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "winsim/Files.h"

namespace winsim::testing {

// The debug log of a run without /O: on the demo machine: the product's LogName in the
// temporary directory.
inline constexpr char kDemoDefaultLog[] = "C:\\WINDOWS\\Temp\\CvnUninst.log";

// The suite's folder on the demo machine.
inline constexpr char kDemoSuiteFolder[] = "C:\\Program Files\\Corvane\\Printer Suite";

// The program of the suite's status monitor, which RunStatusMonitor puts on the machine.
inline constexpr char kStatusMonitorProgram[] =
    "C:\\Program Files\\Corvane\\Printer Suite\\Tools\\cvnstmon.exe";

class DemoMachineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Merges facts into the machine's facts.
  void SetFacts(const nlohmann::json& facts);
  // Runs the installed uninstaller with these arguments in a Windows folder of the machine
  // (made when missing), without WINSIM_ROOT: the program finds its machine by its own place.
  // Returns the exit code (-1 when it did not end normally).
  int RunUninstaller(const std::vector<std::string>& arguments,
                     const std::string& workFolder = "C:\\Work");
  // The same in two steps: the process id of the started uninstaller (-1 when it could not
  // start), and its exit code once it has ended.
  int StartUninstaller(const std::vector<std::string>& arguments,
                       const std::string& workFolder = "C:\\Work",
                       const std::string& errorsFile = "");
  // Runs it as RunUninstaller does, with what it writes on stderr in *errors.
  int RunUninstallerReadingErrors(const std::vector<std::string>& arguments, std::string* errors);
  static int WaitForUninstaller(int processId);
  // Whether the started uninstaller has ended; its exit code then goes to *exitCode.
  static bool UninstallerEnded(int processId, int* exitCode);
  // The host path of a Windows path on the machine (drive C: only).
  std::string Host(const std::string& windowsPath) const;
  std::string ReadFile(const std::string& windowsPath) const;
  bool FileExists(const std::string& windowsPath) const;
  // Removes the demo's GUI script and window templates, so that a GUI start finds no windows.
  void RemoveGui();
  // This process works on the machine (WINSIM_ROOT names it), or again on none; only while the
  // uninstaller does not run.
  void OnMachine(bool on);
  // The suite's scanner removed from the computer (an unplugged one still keeps the
  // uninstaller, for its software to be removed later): nothing of the suite keeps it then.
  void RemoveScanner();
  // Another program holds the file on the machine in this way.
  void InUse(const std::string& windowsPath, FileUse use);
  // The status monitor's program, as its install logged it with its folder, running since the
  // user logged on (the Run value starts it): it cannot be deleted.
  void RunStatusMonitor();
  // Journal entries of the machine with this "call".
  std::vector<nlohmann::json> Journal(const std::string& call) const;

  std::string root_;
  std::string program_;
};

// Splits a file into lines at "\n", keeping any "\r".
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace winsim::testing
