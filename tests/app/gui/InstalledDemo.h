// GUI tests of the uninstaller installed on a fresh demo machine. The uninstaller finds its
// configuration and the engine library beside itself, so this test program, outside the
// machine, installs itself there as the uninstaller and runs the test again in that copy.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "DemoRun.h"
#include "PageSteps.h"
#include "install/GUI/Uninstall/UninstallApp.h"

namespace app_testing {

// A test's body runs twice: outside, where it lays the machine and runs the installed copy,
// and in that copy (ProgramLiesOnTheMachine), where it drives the application.
class InstalledDemoTest : public winsim::testing::DemoMachineFixture {
 protected:
  void SetUp() override {
    if (!ProgramLiesOnTheMachine()) DemoMachineFixture::SetUp();
  }
  void TearDown() override {
    if (!ProgramLiesOnTheMachine()) DemoMachineFixture::TearDown();
  }

  // The exit code of this test run by the copy of this program installed on the machine.
  int RunInstalledCopy() {
    namespace fs = std::filesystem;
    fs::copy_file("/proc/self/exe", program_, fs::copy_options::overwrite_existing);
    chmod(program_.c_str(), 0755);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return RunUninstaller(
        {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
  }

  // In the installed copy: the application starts as the user starts it, without arguments,
  // and shows its first page.
  static void StartApplication() {
    char path[MAX_PATH * 4] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    UninstallApp::SetArguments({path});
    ASSERT_TRUE(app().OnInit());
    Settle();
  }

  // Outside the machine: runs this test in the installed copy for a user who speaks the
  // language (a Windows language identifier) and answers true; in the copy false, and the test
  // goes on there.
  bool RanInstalledCopyFor(unsigned userLanguage) {
    if (ProgramLiesOnTheMachine()) return false;
    SetFacts({{"language", userLanguage}});
    EXPECT_EQ(RunInstalledCopy(), 0);
    return true;
  }

  // From the progress page to the end: Next, then Finish, which ends the program.
  static void FinishFromTheProgressPage() {
    Click("Next");
    ASSERT_TRUE(PageShown("FinishPage"));
    Click("Finish");
    EXPECT_EQ(app().GetMainFrame(), nullptr);
    EXPECT_EQ(app().OnExit(), 0);
  }

  static UninstallApp& app() { return wxGetApp(); }
};

}  // namespace app_testing
