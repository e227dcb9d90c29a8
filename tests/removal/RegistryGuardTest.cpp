#include <string>
#include <vector>

#include <windows.h>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "removal/RegistryGuard.h"
#include "common/system/Registry.h"
#include "winsim/SystemFacts.h"

namespace {

using namespace winsim::testing;
using Lines = std::vector<std::string>;

const std::string kUser = winsim::kUserSid;

class RegistryGuardTest : public LoggedMachineFixture {};

TEST(RegistryGuard, KeysAreComparedInTheFormTheRegistryResolves) {
  const struct {
    const char* root;
    const char* key;
    const char* canonical;
  } cases[] = {
      {"HKLM", "SOFTWARE\\Corvane", "hklm\\software\\corvane"},
      {" hkey_local_machine ", "\\Software\\\\Corvane\\ ", "hklm\\software\\corvane"},
      {"HKLM", " SOFTWARE \\ Microsoft ", "hklm\\software\\microsoft"},
      // "/" is a character of a key's name, not a separator.
      {"HKLM", "SOFTWARE/Microsoft", "hklm\\software/microsoft"},
      {"HKCR", "CLSID", "hklm\\software\\classes\\clsid"},
      {"HKEY_CLASSES_ROOT", "", "hklm\\software\\classes"},
      {"HKCC", "Software", "hklm\\system\\currentcontrolset\\hardware profiles\\current\\software"},
      {"HKEY_CURRENT_USER", "Software\\", "hkcu\\software"},
      {"HKU", ".DEFAULT\\Control Panel", "hku\\.default\\control panel"},
      {"HKXX", "Software", "hkxx\\software"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RegistryGuard::Canonical(c.root, c.key), c.canonical) << c.root << "," << c.key;
}

TEST(RegistryGuard, HiveRootsSharedKeysAndKeysAboveThemAreRefused) {
  const struct {
    const char* root;
    std::string key;
    RegistryGuard::Verdict verdict;
  } cases[] = {
      // Hive roots, however spelt.
      {"HKLM", "", RegistryGuard::kRoot},
      {"HKLM", "\\\\", RegistryGuard::kRoot},
      {"HKCU", " ", RegistryGuard::kRoot},
      {"HKCR", "", RegistryGuard::kRoot},
      {"HKCC", "", RegistryGuard::kRoot},
      {"HKU", "", RegistryGuard::kRoot},
      {"HKU", kUser, RegistryGuard::kRoot},
      {"HKEY_USERS", ".DEFAULT\\", RegistryGuard::kRoot},
      {"HKU", kUser + "_Classes", RegistryGuard::kRoot},
      {"HKXX", "Software\\Corvane", RegistryGuard::kUnknownRoot},
      // The machine's shared keys.
      {"HKLM", "SOFTWARE", RegistryGuard::kKeptKey},
      {"hklm", "software\\", RegistryGuard::kKeptKey},
      {"HKEY_LOCAL_MACHINE", "  SOFTWARE\\\\MICROSOFT  ", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
       RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
       RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Classes", RegistryGuard::kKeptKey},
      {"HKCR", "CLSID", RegistryGuard::kKeptKey},
      {"HKCR", "*", RegistryGuard::kKeptKey},
      {"HKLM", "SOFTWARE\\Policies", RegistryGuard::kKeptKey},
      {"HKLM", "SYSTEM", RegistryGuard::kKeptKey},
      {"HKLM", "HARDWARE", RegistryGuard::kKeptKey},
      {"HKLM", "SYSTEM\\CurrentControlSet", RegistryGuard::kKeptKey},
      {"HKLM", "SYSTEM\\ControlSet002\\Services", RegistryGuard::kKeptKey},
      {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors", RegistryGuard::kKeptKey},
      {"HKLM", "SYSTEM\\ControlSet001\\Control\\Print\\Environments\\Windows NT x86\\Drivers",
       RegistryGuard::kKeptKey},
      {"HKLM",
       "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
       "Version-3",
       RegistryGuard::kKeptKey},
      {"HKLM",
       "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Print "
       "Processors",
       RegistryGuard::kKeptKey},
      {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
       RegistryGuard::kKeptKey},
      {"HKCC", "Software", RegistryGuard::kKeptKey},
      // The user's, in every hive that holds a user's keys.
      {"HKCU", "Software", RegistryGuard::kKeptKey},
      {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
       RegistryGuard::kKeptKey},
      {"HKCU", "Control Panel", RegistryGuard::kKeptKey},
      {"HKCU", "Control Panel\\Desktop", RegistryGuard::kKeptKey},
      {"HKCU", "Environment", RegistryGuard::kKeptKey},
      {"HKCU", "Printers", RegistryGuard::kKeptKey},
      {"HKU", kUser + "\\Software", RegistryGuard::kKeptKey},
      {"HKEY_USERS", ".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
       RegistryGuard::kKeptKey},
      {"HKU", kUser + "_Classes\\CLSID", RegistryGuard::kKeptKey},
      // Above kept keys.
      {"HKLM", "SOFTWARE\\Microsoft\\Windows NT", RegistryGuard::kAboveKeptKey},
      {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86",
       RegistryGuard::kAboveKeptKey},
      {"HKLM", "SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT", RegistryGuard::kAboveKeptKey},
      // What lies below a kept key may go.
      {"HKLM", "SOFTWARE\\Corvane", RegistryGuard::kMayDelete},
      {"HKLM", "SOFTWARE\\Corvane\\Printer Suite", RegistryGuard::kMayDelete},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane Printer Suite",
       RegistryGuard::kMayDelete},
      {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CvnTray.exe",
       RegistryGuard::kMayDelete},
      {"HKLM", "SOFTWARE\\Wow6432Node\\Corvane", RegistryGuard::kMayDelete},
      {"HKCR", "Corvane.Document", RegistryGuard::kMayDelete},
      {"HKCR", "CLSID\\{0D5E7A31-1C2B-4E0F-9A55-2C4D1E6B7F80}", RegistryGuard::kMayDelete},
      {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\CvnPort", RegistryGuard::kMayDelete},
      {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Corvane Port",
       RegistryGuard::kMayDelete},
      {"HKLM",
       "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
       "Version-3\\Corvane Laser",
       RegistryGuard::kMayDelete},
      // A 9x driver lies directly below Drivers.
      {"HKLM",
       "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows 4.0\\Drivers\\Corvane "
       "Laser",
       RegistryGuard::kMayDelete},
      {"HKLM", "SYSTEM\\ControlSetX\\Services", RegistryGuard::kMayDelete},
      {"HKCU", "Software\\Corvane", RegistryGuard::kMayDelete},
      {"HKU", kUser + "\\Software\\Corvane", RegistryGuard::kMayDelete},
      {"HKCU", "Control Panel\\Desktop\\WindowMetrics", RegistryGuard::kMayDelete},
      // No key of that name: "/" does not separate.
      {"HKLM", "SOFTWARE\\Microsoft/Windows", RegistryGuard::kMayDelete},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RegistryGuard::Judge(c.root, c.key), c.verdict) << c.root << "," << c.key;
}

// The keys other programs and Windows keep their own entries in never go as a whole, in any
// hive that holds them and however the log spells them: through the guard's verdict and through
// the registry class, which leaves such a key with what it holds (a value of another program).
TEST_F(RegistryGuardTest, KeysThatOthersShareNeverGoWhole) {
  const std::string sharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  const std::string spooler = "SYSTEM\\CurrentControlSet\\Services\\Spooler";
  const std::string connections = "Printers\\Connections";
  const struct {
    HKEY hive;
    std::string stored;  // the key as the registry holds it
    const char* root;
    std::string logged;  // the key as a log names it
  } cases[] = {
      {HKEY_LOCAL_MACHINE, sharedDlls, "HKLM", sharedDlls},
      {HKEY_LOCAL_MACHINE, sharedDlls, "hkey_local_machine",
       "\\software\\microsoft\\windows\\currentversion\\shareddlls\\"},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
       "HKLM", "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"},
      {HKEY_LOCAL_MACHINE, spooler, "HKLM", spooler},
      {HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\Spooler", "HKLM",
       "System\\\\ControlSet001\\SERVICES\\spooler"},
      {HKEY_CURRENT_USER, connections, "HKCU", connections},
      {HKEY_CURRENT_USER, connections, "HKEY_CURRENT_USER", "printers\\connections\\"},
      {HKEY_USERS, kUser + "\\" + connections, "HKU", kUser + "\\" + connections},
  };
  Registry registry;
  for (const auto& c : cases) {
    const std::string row = std::string(c.root) + "," + c.logged;
    EXPECT_EQ(RegistryGuard::Judge(c.root, c.logged), RegistryGuard::kKeptKey) << row;
    WriteRegistryText(c.hive, c.stored, "Other Vendor", "kept");
    ClearLog();
    registry.DeleteKeyTree(c.root, c.logged);
    EXPECT_EQ(RegistryValueBytes(c.hive, c.stored, "Other Vendor"), RegistryText("kept")) << row;
    EXPECT_EQ(LogLines(),
              (Lines{"RegistryGuard::mayDeleteKey: refusing to remove " + std::string(c.root) +
                     "\\" + c.logged + " (" + RegistryGuard::Canonical(c.root, c.logged) +
                     ") : a key Windows and other programs share"}))
        << row;
  }
}

const char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Every deletion of a key in the registry class asks the guard: a tree, a clean-up, and the
// climb through emptied keys, which ends below an emptied kept key.
TEST_F(RegistryGuardTest, TheRegistryNeverDeletesAKeptKeyWhateverTheWayIn) {
  Registry registry;
  WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other Vendor\\App", "Version", "2.0");
  WriteRegistryText(HKEY_CURRENT_USER, "Software\\Other Vendor", "Theme", "dark");
  ASSERT_TRUE(registry.CreateKey("HKCU", "Software\\Other Vendor\\Empty"));
  ASSERT_TRUE(registry.CreateKey("HKLM", std::string(kRun) + "\\Corvane\\Tray"));
  ClearLog();

  registry.DeleteKeyTree("HKLM", "SOFTWARE\\");
  EXPECT_FALSE(registry.CleanKey("hkcu", "Software"));
  EXPECT_TRUE(registry.DeleteEmptyKey("HKLM", std::string(kRun) + "\\Corvane\\Tray", true));
  registry.DeleteKeyTree("HKU", kUser);

  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other Vendor\\App", "Version"),
            RegistryText("2.0"));
  EXPECT_EQ(RegistryValueBytes(HKEY_CURRENT_USER, "Software\\Other Vendor", "Theme"),
            RegistryText("dark"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Other Vendor\\Empty"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kRun) + "\\Corvane"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kRun));
  EXPECT_EQ(LogLines(),
            (Lines{"RegistryGuard::mayDeleteKey: refusing to remove HKLM\\SOFTWARE\\ "
                   "(hklm\\software) : a key Windows and other programs share",
                   "RegistryGuard::mayDeleteKey: refusing to remove hkcu\\Software "
                   "(hkcu\\software) : a key Windows and other programs share",
                   "RegistryGuard::mayDeleteKey: refusing to remove "
                   "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run "
                   "(hklm\\software\\microsoft\\windows\\currentversion\\run) : a key Windows "
                   "and other programs share",
                   "RegistryGuard::mayDeleteKey: refusing to remove HKU\\" + kUser + " (hku\\" +
                       FoldedAscii(kUser) + ") : a hive root"}));
}

}  // namespace
