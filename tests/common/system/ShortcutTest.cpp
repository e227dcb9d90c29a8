/*
 * Checks how shortcuts are written, removed and cleaned up after on a simulated machine with
 * several user profiles. Links are built through Shortcut and read back from the saved file, while
 * RemoveLink and RemoveEmptyShortcutFolders work on files and folders the tests lay out
 * themselves. A common rule runs through the removal tests: what lies inside a menu folder may go,
 * but the menu folder itself must stay. ShortcutLocation is tested for finding that folder from a
 * path at or below it.
 */
#include <filesystem>
#include <string>

#include <windows.h>

#include "LinkFields.h"
#include "LoggedMachineFixture.h"
#include "common/SystemPath.h"
#include "common/system/Shortcut.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;

constexpr char kProfile[] = "C:\\Documents and Settings\\Anna";
constexpr char kAllUsersPrograms[] = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";

// The trailing backslash makes the PathObject a folder; without it the last part is taken as a
// file name.
PathObject Folder(const std::string& path) {
  return PathObject(CStdString(path + "\\"));
}

class ShortcutTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    // Shell links are COM objects, so COM must be up on this thread. S_FALSE, meaning it already
    // was, fails here as well and so shows an unbalanced CoInitialize.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    LoggedMachineFixture::TearDown();
  }

  bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

TEST_F(ShortcutTest, LinksAreMadeInTheMachinesFolders) {
  const std::string quickLaunch =
      std::string(kProfile) + "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";
  // The fields string is target|arguments|working folder|comment|icon,index. The test sets no
  // working folder: CreateLink takes it from the target, so C:\Program Files\Suite\a.exe gives
  // C:\Program Files\Suite.
  const struct {
    std::string folder;
    const char* target;
    const char* arguments;
    const char* comment;
    const char* icon;
    std::string fields;
  } cases[] = {
      {SystemPath(SystemPath::kDesktop, false).GetDirectory(),
       "C:\\Program Files\\Suite\\monitor.exe", "/tray", "Printer monitor",
       "C:\\Program Files\\Suite\\monitor.ico",
       "C:\\Program Files\\Suite\\monitor.exe|/tray|C:\\Program Files\\Suite|Printer monitor|"
       "C:\\Program Files\\Suite\\monitor.ico,2"},
      {SystemPath(SystemPath::kStartMenuPrograms, false).GetDirectory() + "\\Printer Suite",
       "C:\\Program Files\\Suite\\a.exe", "", "", "",
       "C:\\Program Files\\Suite\\a.exe||C:\\Program Files\\Suite||,0"},
      // A target in the root of a drive works in that drive's root.
      {SystemPath(SystemPath::kSendTo, false).GetDirectory(), "D:\\setup.exe", "", "", "",
       "D:\\setup.exe||D:\\||,0"},
      {quickLaunch, "C:\\Program Files\\Suite\\status.exe", "", "Status", "",
       "C:\\Program Files\\Suite\\status.exe||C:\\Program Files\\Suite|Status|,0"},
  };
  for (const auto& c : cases) {
    Shortcut shortcut;
    shortcut.SetLinkPath(Folder(c.folder), "Suite");
    shortcut.SetTarget(PathObject(CStdString(c.target)));
    shortcut.SetArguments(c.arguments);
    shortcut.SetComment(c.comment);
    // Where no icon is set, the fields end in an empty icon with index 0.
    if (*c.icon) shortcut.SetIcon(PathObject(CStdString(c.icon)), 2);
    // Nothing above makes the Printer Suite folder, so CreateLink has to create a missing one.
    ASSERT_TRUE(shortcut.CreateLink()) << c.folder;
    EXPECT_EQ(shortcut.GetLinkFile().GetFullPath(), c.folder + "\\Suite.LNK");
    EXPECT_EQ(ReadLinkFields(c.folder + "\\Suite.LNK"), c.fields);
    // The shell is told about the folder that holds the link, not about the link file.
    EXPECT_EQ(winsim::JournalEntries("SHChangeNotify").back()["path"], c.folder);
  }
}

TEST_F(ShortcutTest, ASettingThatFailsWritesNoLink) {
  const std::string folder = SystemPath(SystemPath::kDesktop, false).GetDirectory();
  // The later settings are still tried.
  winsim::FailNextCall("IShellLinkA::SetPath", static_cast<unsigned>(E_FAIL));
  // Both failures are armed before the one CreateLink, which must go on after the first and log
  // both in order.
  winsim::FailNextCall("IShellLinkA::SetDescription", static_cast<unsigned>(E_FAIL));
  Shortcut path;
  path.SetLinkPath(Folder(folder), "Path");
  path.SetTarget(PathObject(CStdString("C:\\Suite\\a.exe")));
  path.SetComment("Suite");
  EXPECT_FALSE(path.CreateLink());
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{
                "Shortcut::CreateLink: failed to set shortcut path: C:\\Suite\\a.exe",
                "Shortcut::CreateLink: failed to set comment: Suite"}));

  // The log was emptied by TakeLogLines, so only the two icon lines may turn up here.
  winsim::FailNextCall("IShellLinkA::SetIconLocation", static_cast<unsigned>(E_FAIL));
  Shortcut icon;
  icon.SetLinkPath(Folder(folder), "Icon");
  icon.SetTarget(PathObject(CStdString("C:\\Suite\\a.exe")));
  icon.SetIcon(PathObject(CStdString("C:\\Suite\\a.ico")), 3);
  EXPECT_FALSE(icon.CreateLink());
  EXPECT_EQ(TakeLogLines(), (std::vector<std::string>{
                                "Shortcut::CraeteLink: failed to set icon path: C:\\Suite\\a.ico",
                                "\twith icon number: 3"}));
  // One failed setting is enough to keep the file from being saved.
  EXPECT_FALSE(Exists(folder + "\\Path.LNK"));
  EXPECT_FALSE(Exists(folder + "\\Icon.LNK"));
}

TEST_F(ShortcutTest, RemoveLinkDeletesLinksAndFoldersButNotTheMenusThemselves) {
  const std::string suite = std::string(kAllUsersPrograms) + "\\Printer Suite";
  // Tools holds a link one level down, so removing the suite folder has to be recursive.
  machine_.WriteFile(suite + "\\Tools\\Monitor.LNK", "x");
  machine_.WriteFile(suite + "\\Remove.LNK", "x");
  // Read-only and hidden attributes must not keep a link from being removed.
  ASSERT_TRUE(SetFileAttributesA((suite + "\\Remove.LNK").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // These links show whether a refused removal still emptied the menu; the Desktop one is checked
  // at the end.
  machine_.WriteFile(std::string(kProfile) + "\\Desktop\\Suite.LNK", "x");
  machine_.WriteFile(std::string(kProfile) + "\\SendTo\\Suite.LNK", "x");

  EXPECT_TRUE(RemoveLink(PathObject(CStdString(suite + "\\Remove.LNK"))));
  EXPECT_FALSE(Exists(suite + "\\Remove.LNK"));
  EXPECT_TRUE(RemoveLink(Folder(suite)));
  EXPECT_FALSE(Exists(suite));

  for (const std::string& menu :
       {std::string(kAllUsersPrograms), std::string(kProfile) + "\\Desktop",
        std::string(kProfile) + "\\SendTo"}) {
    EXPECT_FALSE(RemoveLink(Folder(menu))) << menu;
    EXPECT_TRUE(Exists(menu)) << menu;
    // Named as a link, or in another spelling, the folder is refused all the same.
    EXPECT_FALSE(RemoveLink(PathObject(CStdString(menu)))) << menu;
    // The .. leads back to the menu itself, so the path has to be resolved before it is compared.
    EXPECT_FALSE(RemoveLink(Folder(menu + "\\Printer Suite\\.."))) << menu;
    // Windows drops a trailing dot, so "Desktop." names the same folder as "Desktop".
    EXPECT_FALSE(RemoveLink(PathObject(CStdString(menu + "."))));
    EXPECT_TRUE(Exists(menu)) << menu;
  }
  // Refusal is not limited to the menus: a folder elsewhere, named like a file, is kept too.
  EXPECT_FALSE(RemoveLink(PathObject(CStdString("C:\\WINDOWS"))));
  EXPECT_TRUE(Exists("C:\\WINDOWS"));
  EXPECT_TRUE(Exists(std::string(kProfile) + "\\Desktop\\Suite.LNK"));
}

// A logged link that is not there, in its folder or with its folder gone, counts as gone like a
// missing file: true and no line; a failure the shell does report still gives its line.
TEST_F(ShortcutTest, ALinkThatIsNotThereCountsAsGone) {
  const std::string vendor = std::string(kAllUsersPrograms) + "\\Corvane";
  machine_.WriteFile(vendor + "\\Other.LNK", "x");
  for (const std::string& missing :
       {vendor + "\\QuickPrint.LNK", vendor + "\\Gone\\QuickPrint.LNK"}) {
    EXPECT_TRUE(RemoveLink(PathObject(CStdString(missing)))) << missing;
    EXPECT_TRUE(RemoveLink(Folder(missing))) << missing;
  }
  EXPECT_FALSE(Logged("RemoveLink: SHFileOperation returned error code"));
  EXPECT_TRUE(Exists(vendor + "\\Other.LNK"));

  // Makes the deletion itself fail; ERROR_ACCESS_DENIED is the 5 in the logged line.
  winsim::FailNextCall("SetFileInformationByHandle", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveLink(PathObject(CStdString(vendor + "\\Other.LNK"))));
  EXPECT_TRUE(Logged("RemoveLink: SHFileOperation returned error code 5 for file " + vendor +
                     "\\Other.LNK"));
}

TEST_F(ShortcutTest, EmptiedFoldersGoUpToTheProgramsFolder) {
  const std::string vendor = std::string(kAllUsersPrograms) + "\\Corvane";
  const std::string suite = vendor + "\\Printer Suite";
  // Writing a file and deleting it again leaves its folders in place but empty; the tests below
  // use the same steps.
  machine_.WriteFile(suite + "\\keep.txt", "x");
  DeleteFileA((suite + "\\keep.txt").c_str());
  machine_.WriteFile(std::string(kAllUsersPrograms) + "\\Other\\Other.LNK", "x");
  machine_.WriteFile(std::string(kAllUsersPrograms) + "\\Other\\Empty\\x", "x");
  DeleteFileA((std::string(kAllUsersPrograms) + "\\Other\\Empty\\x").c_str());

  // Removing Printer Suite leaves Corvane empty, so that goes next; the climb ends at Programs.
  RemoveEmptyShortcutFolders(Folder(suite));
  EXPECT_FALSE(Exists(suite));
  EXPECT_FALSE(Exists(vendor));
  EXPECT_TRUE(Exists(kAllUsersPrograms));

  // A folder that still holds a link stays, and the climb ends there.
  RemoveEmptyShortcutFolders(Folder(std::string(kAllUsersPrograms) + "\\Other\\Empty"));
  EXPECT_FALSE(Exists(std::string(kAllUsersPrograms) + "\\Other\\Empty"));
  EXPECT_TRUE(Exists(std::string(kAllUsersPrograms) + "\\Other\\Other.LNK"));
}

// A start-menu folder that is a link to another vendor's emptied folder is no emptied folder:
// the climb leaves it and what it leads to, and ends there.
TEST_F(ShortcutTest, TheClimbLeavesALinkInPlaceOfAnEmptiedFolder) {
  const std::string programs = kAllUsersPrograms;
  machine_.WriteFile(programs + "\\Other\\Empty\\x", "x");
  DeleteFileA((programs + "\\Other\\Empty\\x").c_str());
  machine_.WriteFile(programs + "\\Corvane\\x", "x");
  DeleteFileA((programs + "\\Corvane\\x").c_str());
  // Made through the host's file system, with /Tools added after Host() as the link does not exist
  // yet. Its target is empty, so a check that followed the link would take Tools for an emptied
  // folder.
  std::filesystem::create_directory_symlink(machine_.Host(programs + "\\Other\\Empty"),
                                            machine_.Host(programs + "\\Corvane") + "/Tools");
  RemoveEmptyShortcutFolders(Folder(programs + "\\Corvane\\Tools"));
  EXPECT_TRUE(std::filesystem::is_symlink(machine_.Host(programs + "\\Corvane") + "/Tools"));
  EXPECT_TRUE(Exists(programs + "\\Other\\Empty"));
  // Corvane still holds the link and so is not empty.
  EXPECT_TRUE(Exists(programs + "\\Corvane"));
}

TEST_F(ShortcutTest, EmptiedFoldersStopAtTheFolderTheLinkWasPlacedUnder) {
  const std::string profiles = "C:\\Documents and Settings";
  const std::string sendTo = std::string(kProfile) + "\\SendTo";
  // From SendTo\Suite\Tools the climb removes Tools, then Suite, and stops at SendTo, which stays
  // even when it is empty itself. Bob's SendTo counts like Anna's, but his Favorites is not a
  // place for links, so nothing under it goes.
  const struct {
    std::string emptied;  // made empty, then handed over
    std::string gone;     // the highest folder removed, or none
    std::string kept;     // the folder above it that stays
  } cases[] = {
      {sendTo + "\\Suite\\Tools", sendTo + "\\Suite", sendTo},
      {sendTo, "", sendTo},
      {profiles + "\\Bob\\SendTo\\Suite", profiles + "\\Bob\\SendTo\\Suite",
       profiles + "\\Bob\\SendTo"},
      {std::string(kProfile) + "\\Desktop\\Suite", std::string(kProfile) + "\\Desktop\\Suite",
       std::string(kProfile) + "\\Desktop"},
      {std::string(kProfile) + "\\Start Menu\\Programs\\Suite",
       std::string(kProfile) + "\\Start Menu\\Programs\\Suite",
       std::string(kProfile) + "\\Start Menu\\Programs"},
      // Outside every folder links are placed under nothing goes.
      {std::string(kProfile) + "\\Other", "", std::string(kProfile) + "\\Other"},
      {profiles + "\\Bob\\Favorites\\Suite", "", profiles + "\\Bob\\Favorites\\Suite"},
      {"C:\\Suite\\Links", "", "C:\\Suite\\Links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emptied);
    machine_.WriteFile(c.emptied + "\\x", "x");
    DeleteFileA((c.emptied + "\\x").c_str());
    RemoveEmptyShortcutFolders(Folder(c.emptied));
    // An empty gone means that nothing may be removed; kept is then the handed-over folder itself.
    if (!c.gone.empty()) {
      EXPECT_FALSE(Exists(c.gone));
    }
    EXPECT_TRUE(Exists(c.kept));
  }
}

TEST_F(ShortcutTest, TheFolderALinkWasPlacedUnderIsFoundFromAnyFolderInIt) {
  const std::string profiles = "C:\\Documents and Settings";
  // A location is found from itself and from folders below it, by whole names and without regard
  // to case: sendto gives SendTo, while SendToo gives none. Start Menu has none either, as it lies
  // above the Programs folder that links are placed under.
  const struct {
    std::string folder;
    std::string location;  // empty: none
  } cases[] = {
      {std::string(kProfile) + "\\SendTo\\Suite", std::string(kProfile) + "\\SendTo"},
      {std::string(kProfile) + "\\sendto", std::string(kProfile) + "\\SendTo"},
      {profiles + "\\Bob\\SendTo\\A\\B", profiles + "\\Bob\\SendTo"},
      {profiles + "\\All Users\\Desktop\\Suite", profiles + "\\All Users\\Desktop"},
      {std::string(kAllUsersPrograms) + "\\Corvane", kAllUsersPrograms},
      {std::string(kProfile) + "\\SendToo", ""},
      {std::string(kProfile) + "\\Start Menu", ""},
      {profiles, ""},
      {"C:\\Suite", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortcutLocation(Folder(c.folder)).GetDirectory(), c.location) << c.folder;
}

}  // namespace
