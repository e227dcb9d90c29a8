#include <string>
#include <vector>

#include "DemoRun.h"
#include "HostileDemo.h"
#include "MachineSnapshot.h"

namespace {

using winsim::testing::ChangeOf;
using winsim::testing::DemoMachineFixture;
using winsim::testing::ExpectChangeOfCleanDemo;
using winsim::testing::LayRemovalDemo;
using winsim::testing::MachineChange;

class HostileLinesTest : public DemoMachineFixture {
 protected:
  // Two silent runs on the laid demo (the second finishes what the older logs hand over).
  MachineChange RunTwice(bool hostile) {
    RemoveScanner();
    LayRemovalDemo(root_, hostile);
    return ChangeOf(root_, [this] {
      EXPECT_EQ(RunUninstaller({"/S:", "/O:first.log"}), 0);
      EXPECT_EQ(RunUninstaller({"/S:", "/O:second.log"}), 0);
    });
  }
};

// One climb out of the suite's folder in the uninstall log, a folder of Windows among the older
// log's shortcuts and root removals in a component's uninstall set: the silent runs remove
// exactly what they remove from the clean demo, and every file outside the suite stays.
TEST_F(HostileLinesTest, ASilentRunRemovesWhatItRemovesFromACleanDemo) {
  const MachineChange clean = RunTwice(false);
  // A fresh demo machine, with the hostile lines.
  DemoMachineFixture::TearDown();
  DemoMachineFixture::SetUp();
  ExpectChangeOfCleanDemo(RunTwice(true), clean);
  // The guard said why.
  const std::string log = ReadFile("C:\\Work\\first.log");
  for (const char* refusal :
       {"RemovalGuard::mayRemove: refusing to remove C:\\Program Files\\Corvane\\Printer "
        "Suite\\PrintManager\\..\\..\\.. (c:\\program files) : a folder Windows keeps",
        "RemovalGuard::mayRemove: refusing to remove C:\\WINDOWS (c:\\windows) : a folder "
        "Windows keeps",
        "RemovalGuard::mayRemove: refusing to remove C:\\Program Files\\Corvane\\.. (c:\\program "
        "files) : a folder Windows keeps",
        "RemovalGuard::mayRemove: refusing to remove C:\\* (c:\\*) : a path with a wild card",
        "RemovalGuard::mayRemove: refusing to remove C:\\WINDOWS\\x00x (c:\\windows\\x00x) : a "
        "path "
        "with a control character",
        "RemovalGuard::mayRemove: refusing to remove C:\\Program Files\\Corvane\\Printer "
        "Suite\\Uninstall\\lnkwin\\system32 (c:\\program files\\corvane\\printer "
        "suite\\uninstall\\lnkwin\\system32) : a path that passes through a link",
        "RemovalGuard::mayRemove: refusing to remove C:\\Program Files\\Corvane (c:\\program "
        "files\\corvane) : a folder that holds the suite's own installation",
        "RemovalGuard::mayRemove: refusing to remove "
        "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3 "
        "(c:\\windows\\system32\\spool\\drivers\\w32x86\\3) : a folder Windows keeps",
        "RemovalGuard::mayRemove: refusing to remove C:\\Documents and Settings\\Anna\\Start "
        "Menu\\Programs\\Startup (c:\\documents and settings\\anna\\start "
        "menu\\programs\\startup) : a folder Windows keeps",
        "RegistryGuard::mayDeleteKey: refusing to remove HKLM\\SOFTWARE (hklm\\software) : a key "
        "Windows and other programs share",
        "RegistryGuard::mayDeleteKey: refusing to remove HKCU\\Software (hkcu\\software) : a key "
        "Windows and other programs share",
        "RegistryGuard::mayDeleteKey: refusing to remove hklm\\\\Software\\\\Classes\\ "
        "(hklm\\software\\classes) : a key Windows and other programs share",
        "RegistryGuard::mayDeleteKey: refusing to remove HKU\\.DEFAULT (hku\\.default) : a hive "
        "root"})
    EXPECT_NE(log.find(refusal), std::string::npos) << refusal;
}

}  // namespace
