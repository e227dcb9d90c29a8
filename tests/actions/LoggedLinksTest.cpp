#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "actions/Killer.h"
#include "removal/RemovalGuard.h"
#include "datamodel/UninstallLog.h"
#include "winsim/Files.h"

namespace {

using winsim::testing::MachineFixture;
using Paths = std::vector<std::string>;

const std::string kProfiles = "C:\\Documents and Settings";
const std::string kSendTo = kProfiles + "\\Anna\\SendTo";
const std::string kPrograms = kProfiles + "\\All Users\\Start Menu\\Programs";

class LoggedLinksTest : public MachineFixture {
 protected:
  // The profiles each test makes are read when its first removal asks the guard.
  void SetUp() override { RemovalGuard::Reset(); }
  void TearDown() override { RemovalGuard::Reset(); }
  static bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

// The emptied folders above a logged link go up to the folder the link was placed under, as
// when the shortcut action deletes it: that folder, and everything outside such a folder, stays.
TEST_F(LoggedLinksTest, EmptiedFoldersGoUpToTheFolderTheLinkWasPlacedUnder) {
  const struct {
    std::string link;   // logged, and made on the machine
    std::string other;  // another link made beside it, or none
    Paths gone;
    Paths kept;
  } cases[] = {
      {kSendTo + "\\Suite.LNK", "", {kSendTo + "\\Suite.LNK"}, {kSendTo}},
      {kSendTo + "\\Suite\\Tool.LNK", "", {kSendTo + "\\Suite"}, {kSendTo}},
      // Another profile's Send To, where "ForceAllUsers" placed a link.
      {kProfiles + "\\Bob\\SendTo\\Suite\\Tool.LNK",
       "",
       {kProfiles + "\\Bob\\SendTo\\Suite"},
       {kProfiles + "\\Bob\\SendTo"}},
      {kProfiles + "\\All Users\\Desktop\\Suite.LNK",
       "",
       {kProfiles + "\\All Users\\Desktop\\Suite.LNK"},
       {kProfiles + "\\All Users\\Desktop"}},
      {kProfiles + "\\Anna\\Desktop\\Suite\\Tool.LNK",
       "",
       {kProfiles + "\\Anna\\Desktop\\Suite"},
       {kProfiles + "\\Anna\\Desktop"}},
      {kPrograms + "\\Corvane\\Suite\\Tool.LNK", "", {kPrograms + "\\Corvane"}, {kPrograms}},
      {kPrograms + "\\Corvane\\Suite\\Tool.LNK",
       kPrograms + "\\Corvane\\Other.LNK",
       {kPrograms + "\\Corvane\\Suite"},
       {kPrograms + "\\Corvane\\Other.LNK"}},
      // A folder of a profile that links are not placed under, and a plain folder.
      {kProfiles + "\\Bob\\Favorites\\Tool.LNK",
       "",
       {kProfiles + "\\Bob\\Favorites\\Tool.LNK"},
       {kProfiles + "\\Bob\\Favorites"}},
      {"C:\\Suite\\Links\\Tool.LNK", "", {"C:\\Suite\\Links\\Tool.LNK"}, {"C:\\Suite\\Links"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    machine_.WriteFile(c.link, "link");
    if (!c.other.empty()) machine_.WriteFile(c.other, "link");
    UninstallLog log(2);
    log.setQualifier("SUITE");
    log.AddComponent("Comp", "Install", false);
    log.addItem(UninstallLog::kShortcut, "Comp", c.link);
    Killer(log, "Comp", nullptr).removeLoggedLinks();
    for (const std::string& path : c.gone) EXPECT_FALSE(Exists(path)) << path;
    for (const std::string& path : c.kept) EXPECT_TRUE(Exists(path)) << path;
  }
}

// A logged folder item that names a folder links are placed under is refused whole.
TEST_F(LoggedLinksTest, ALoggedFolderThatIsAPlaceForLinksStays) {
  const std::string folders[] = {kSendTo, kProfiles + "\\Bob\\SendTo", kPrograms};
  for (const std::string& folder : folders) machine_.WriteFile(folder + "\\Keep.LNK", "link");
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    UninstallLog log(2);
    log.setQualifier("SUITE");
    log.AddComponent("Comp", "Install", false);
    log.addItem(UninstallLog::kShortcutFolder, "Comp", folder);
    Killer(log, "Comp", nullptr).removeLoggedLinks();
    EXPECT_TRUE(Exists(folder + "\\Keep.LNK"));
  }
}

// Link and folder items, and the "_Start" entries of an older log that become them, may name
// a folder Windows keeps in any spelling: the guard refuses it, its files stay, and the next
// item still goes.
TEST_F(LoggedLinksTest, ALinkItemNamingAFolderWindowsKeepsIsRefusedAndTheNextGoes) {
  const struct {
    int type;
    std::string item;
    std::string keptFile;
  } cases[] = {
      {UninstallLog::kShortcutFolder, "C:\\WINDOWS", "C:\\WINDOWS\\win.ini"},
      {UninstallLog::kShortcutFolder, "C:\\WINDOWS.\\", "C:\\WINDOWS\\win.ini"},
      {UninstallLog::kShortcut, "C:\\WINDOWS", "C:\\WINDOWS\\win.ini"},
      {UninstallLog::kShortcut, kPrograms, kPrograms + "\\Keep.LNK"},
      {UninstallLog::kShortcut, kPrograms + "\\", kPrograms + "\\Keep.LNK"},
      {UninstallLog::kShortcutFolder, kPrograms + "\\Corvane\\..", kPrograms + "\\Keep.LNK"},
      {UninstallLog::kShortcut, kProfiles + "\\Anna\\Desktop",
       kProfiles + "\\Anna\\Desktop\\Keep.LNK"},
      {UninstallLog::kShortcutFolder, "C:\\Suite\\..", "C:\\Suite\\keep.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    machine_.WriteFile(c.keptFile, "x");
    machine_.WriteFile(kPrograms + "\\Corvane\\Tool.LNK", "link");
    UninstallLog log(2);
    log.setQualifier("SUITE");
    log.AddComponent("Comp", "Install", false);
    log.addItem(c.type, "Comp", c.item);
    log.addItem(UninstallLog::kShortcut, "Comp", kPrograms + "\\Corvane\\Tool.LNK");
    Killer(log, "Comp", nullptr).removeLoggedLinks();
    EXPECT_TRUE(Exists(c.keptFile));
    EXPECT_FALSE(Exists(kPrograms + "\\Corvane\\Tool.LNK"));
  }
}

// A shortcut that two components log, in two spellings, stays until the second one goes; one that
// cannot be removed stays in the component's log, and the next removal takes it; one that is gone
// already leaves the log.
TEST_F(LoggedLinksTest, ALinkGoesWithTheLastComponentThatLogsItAndStaysLoggedWhileItCannotGo) {
  const std::string shared = kPrograms + "\\Corvane\\Shared.LNK";
  const std::string busy = kPrograms + "\\Corvane\\Busy.LNK";
  machine_.WriteFile(shared, "link");
  machine_.WriteFile(busy, "link");
  winsim::SetFileInUse(busy, winsim::FileUse::kLocked);
  UninstallLog log(2);
  log.setQualifier("SUITE");
  log.AddComponent("One", "Install", false);
  log.AddComponent("Two", "Install", false);
  log.addItem(UninstallLog::kShortcut, "One", shared);
  log.addItem(UninstallLog::kShortcut, "One", busy);
  log.addItem(UninstallLog::kShortcut, "One", kPrograms + "\\Corvane\\Gone.LNK");
  log.addItem(UninstallLog::kShortcut, "Two",
              "C:/Documents and Settings/All Users/Start Menu/Programs/Corvane/./shared.lnk");
  const auto logged = [&log](const char* component) {
    CStdStringList items;
    log.getItems(UninstallLog::kShortcut, component, items);
    return Paths(items.begin(), items.end());
  };

  Killer one(log, "One", nullptr);
  one.removeLoggedLinks();
  EXPECT_FALSE(one.removedAll());
  EXPECT_TRUE(Exists(shared));
  EXPECT_TRUE(Exists(busy));
  EXPECT_EQ(logged("One"), Paths{busy});

  Killer two(log, "Two", nullptr);
  two.removeLoggedLinks();
  EXPECT_TRUE(two.removedAll());
  EXPECT_FALSE(Exists(shared));
  EXPECT_EQ(logged("Two"), Paths{});

  winsim::SetFileInUse(busy, winsim::FileUse::kFree);
  Killer again(log, "One", nullptr);
  again.removeLoggedLinks();
  EXPECT_TRUE(again.removedAll());
  EXPECT_FALSE(Exists(busy));
  EXPECT_FALSE(Exists(kPrograms + "\\Corvane"));
  EXPECT_EQ(logged("One"), Paths{});
}

}  // namespace
