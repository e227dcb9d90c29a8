/*
 * Exercises WindowOP::GetAllWindowsVisible, which takes a list of program names and returns window
 * titles of the running processes that match. Run adds a program with its windows to the simulated
 * machine, SetWindows picks the Windows version, and the tests compare the titles found.
 */
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/system/WindowOP.h"
#include "winsim/Machine.h"

namespace {

using namespace winsim::testing;

class WindowOPTest : public LoggedMachineFixture {
 protected:
  // ASSERT_TRUE ends this helper and not the test; the simulator's error text is shown with the
  // failure.
  void Run(const std::string& path, const nlohmann::json& windows) {
    std::string error;
    ASSERT_TRUE(
        winsim::AddRunningProgram(machine_.Root(), {{"path", path}, {"windows", windows}}, &error))
        << error;
  }
};

TEST_F(WindowOPTest, ListsOneVisibleTitlePerRunningProcessOfTheNames) {
  // The empty title and the hidden window are passed over, and the search stops at the first title
  // that fits, so "Second window" is not returned.
  Run("C:\\Program Files\\Corvane\\cvnmon.exe", {{{"title", ""}, {"visible", true}},
                                                 {{"title", "Hidden monitor"}, {"visible", false}},
                                                 {{"title", "Printer Monitor"}, {"visible", true}},
                                                 {{"title", "Second window"}, {"visible", true}}});
  // A second process of the same name gives its own title, and the case of the name does not
  // matter.
  Run("C:\\Program Files\\Corvane\\CvnMon.exe", {{{"title", "Printer Monitor 2"}}});
  Run("C:\\WINDOWS\\scanner.exe", {{{"title", "ScanDesk"}, {"visible", true}}});
  Run("C:\\WINDOWS\\tray.exe", {{{"title", "Tray"}, {"visible", false}}});
  // The name mon.exe is contained in "cvnmon.exe", and that is enough for it to match the list.
  Run("C:\\WINDOWS\\mon.exe", {{{"title", "Part of a name"}}});
  Run("C:\\WINDOWS\\other.exe", {{{"title", "Other"}}});
  const struct {
    const char* windows;
    const char* names;
    std::vector<CStdString> titles;
  } cases[] = {
      {"XP",
       "cvnmon.exe;Scanner.EXE tray.exe",
       {"Printer Monitor", "Printer Monitor 2", "ScanDesk", "Part of a name"}},
      // The 9x family's snapshot gives whole paths: their file names count.
      {"98", "SCANNER.EXE", {"ScanDesk"}},
      {"XP", "tray.exe", {}},
      {"XP", "", {}},
  };
  // The programs keep running from case to case; just the Windows version and the names change.
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    EXPECT_EQ(WindowOP::GetAllWindowsVisible(c.names), c.titles) << c.names;
  }
}

TEST_F(WindowOPTest, NoToolHelpOnNt4) {
  SetWindows(machine_, "NT4");
  Run("C:\\WINDOWS\\scanner.exe", {{{"title", "ScanDesk"}}});
  // Without the snapshot function the result is an empty list and a log line, although a matching
  // window is there.
  EXPECT_EQ(WindowOP::GetAllWindowsVisible("scanner.exe"), std::vector<CStdString>());
  EXPECT_TRUE(Logged("WindowOP::GetAllWindowsVisible:Failed to load CreateToolhelp32Snapshot"));
}

}  // namespace
