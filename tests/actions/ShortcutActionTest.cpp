/*
 * Performs Shortcut action lines and checks the links they make, the folders they create or clean
 * up and the links recorded for the uninstall. The location is either a word such as STARTMENU or
 * SENDTO, followed by a scope, or a plain folder without one, which shifts the parameters after
 * it. Most tests add a link and then delete it, to see where the removal of emptied folders stops.
 * The last one covers equality and weight.
 */
#include <string>
#include <vector>

#include <windows.h>

#include "ActionLine.h"
#include "LinkFields.h"
#include "WindowsSetup.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;
using actions_test::ActionLineFixture;
using actions_test::ActionOfLine;
using Lines = std::vector<std::string>;

constexpr char kProfiles[] = "C:\\Documents and Settings";
constexpr char kAllUsersPrograms[] = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";

// COM has to be initialised on the test's thread before a link is made or read. It is released
// before the base class tears the machine down, in the reverse order of SetUp.
class ShortcutActionTest : public ActionLineFixture {
 protected:
  void SetUp() override {
    ActionLineFixture::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    ActionLineFixture::TearDown();
  }
  static bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // Looks only under the component "Suite", so a link recorded for another component would not
  // appear here.
  static Lines RecordedLinks() {
    CStdStringList items;
    GlobalUninstallLog().getItems(UninstallLog::kShortcut, "Suite", items);
    return Lines(items.begin(), items.end());
  }
};

// STARTMENU already stands for the Start Menu's Programs folder, so the line's own
// "Programs\\Tools" goes beneath it and the word appears twice in the path.
TEST_F(ShortcutActionTest, AStartMenuLinkIsMadeRecordedAndRemovedWithItsEmptiedFolders) {
  const std::string tools = std::string(kAllUsersPrograms) + "\\Programs\\Tools";
  ASSERT_TRUE(
      Run("Shortcut,ADD,STARTMENU\\Programs\\Tools,AllUsers,C:\\Suite\\tool.exe,Tool,,"
          "/x,Suite tool"));
  // The fields are target, arguments, working folder, description and icon with its index. The
  // line gives no working folder: C:\\Suite is taken from the target's path.
  EXPECT_EQ(ReadLinkFields(tools + "\\Tool.LNK"), "C:\\Suite\\tool.exe|/x|C:\\Suite|Suite tool|,0");
  EXPECT_EQ(RecordedLinks(), Lines{tools + "\\Tool.LNK"});

  // The link is named without its extension. Removing it empties Tools and then the inner
  // Programs, and both go; the climb ends at the Start Menu's Programs folder, which stays
  // although it is now empty.
  ASSERT_TRUE(Run("Shortcut,DELETE,STARTMENU\\Programs\\Tools\\Tool,AllUsers"));
  EXPECT_FALSE(Exists(tools + "\\Tool.LNK"));
  EXPECT_FALSE(Exists(std::string(kAllUsersPrograms) + "\\Programs"));
  EXPECT_TRUE(Exists(kAllUsersPrograms));
}

TEST_F(ShortcutActionTest, APlainFolderTakesTheTargetFromTheThirdParameter) {
  ASSERT_TRUE(Run("Shortcut,ADD,C:\\Suite\\Links,C:\\Suite\\tool.exe,Tool"));
  EXPECT_EQ(ReadLinkFields("C:\\Suite\\Links\\Tool.LNK"), "C:\\Suite\\tool.exe||C:\\Suite||,0");
  // Deleting there names no link: the bare ".lnk" of the folder, and no folder goes.
  machine_.WriteFile("C:\\Suite\\Links\\.lnk", "x");
  // Removed directly so that the stray ".lnk" is the last file. The action then leaves an empty
  // folder, and the check below proves that it is kept.
  DeleteFileA("C:\\Suite\\Links\\Tool.LNK");
  EXPECT_TRUE(Run("Shortcut,DELETE,C:\\Suite\\Links"));
  EXPECT_FALSE(Exists("C:\\Suite\\Links\\.lnk"));
  EXPECT_TRUE(Exists("C:\\Suite\\Links"));
}

// ForceAllUsers reaches the profiles that already have a SendTo folder. Carl has none, and the
// action must not create one for him.
TEST_F(ShortcutActionTest, SendToForEveryProfileStopsAtEachProfilesSendToFolder) {
  const std::string anna = std::string(kProfiles) + "\\Anna\\SendTo";
  const std::string bob = std::string(kProfiles) + "\\Bob\\SendTo";
  machine_.WriteFile(anna + "\\keep.txt", "x");
  machine_.WriteFile(bob + "\\keep.txt", "x");
  machine_.WriteFile(std::string(kProfiles) + "\\Carl\\Desktop\\keep.txt", "x");
  ASSERT_TRUE(Run("Shortcut,ADD,SENDTO\\Suite,ForceAllUsers,C:\\Suite\\tool.exe,Tool"));
  EXPECT_TRUE(Exists(anna + "\\Suite\\Tool.LNK"));
  EXPECT_TRUE(Exists(bob + "\\Suite\\Tool.LNK"));
  EXPECT_FALSE(Exists(std::string(kProfiles) + "\\Carl\\SendTo"));
  // One line yields one record for each profile, so the uninstall can find each link.
  EXPECT_EQ(RecordedLinks(), (Lines{anna + "\\Suite\\Tool.LNK", bob + "\\Suite\\Tool.LNK"}));

  // Emptied Send To folders stay: the climb ends at the folder the location starts from.
  DeleteFileA((anna + "\\keep.txt").c_str());
  DeleteFileA((bob + "\\keep.txt").c_str());
  ASSERT_TRUE(Run("Shortcut,DELETE,SENDTO\\Suite\\Tool,ForceAllUsers"));
  for (const std::string& sendTo : {anna, bob}) {
    EXPECT_FALSE(Exists(sendTo + "\\Suite")) << sendTo;
    EXPECT_TRUE(Exists(sendTo)) << sendTo;
  }
}

// Here the link lies directly in SendTo, with no folder in between, so the first folder the climb
// meets is the one it must not remove.
TEST_F(ShortcutActionTest, TheCurrentUsersSendToKeepsItsFolderToo) {
  const std::string sendTo = std::string(kProfiles) + "\\Anna\\SendTo";
  ASSERT_TRUE(Run("Shortcut,ADD,SENDTO,CurrentUser,C:\\Suite\\tool.exe,Tool"));
  EXPECT_TRUE(Exists(sendTo + "\\Tool.LNK"));
  ASSERT_TRUE(Run("Shortcut,DELETE,SENDTO\\Tool,CurrentUser"));
  EXPECT_FALSE(Exists(sendTo + "\\Tool.LNK"));
  EXPECT_TRUE(Exists(sendTo));
}

TEST_F(ShortcutActionTest, AnOperationThatIsNeitherAddNorDeleteFails) {
  EXPECT_FALSE(Run("Shortcut,MOVE,C:\\Suite\\Links,C:\\Suite\\tool.exe,Tool"));
  EXPECT_FALSE(Exists("C:\\Suite\\Links"));
  // A link that cannot be made ends the action.
  machine_.WriteFile("C:\\Suite\\Blocked", "a file where the folder would be");
  // A file stands where the folder is needed, so the link cannot be made. The action fails and
  // records no link.
  EXPECT_FALSE(Run("Shortcut,ADD,C:\\Suite\\Blocked,C:\\Suite\\tool.exe,Tool"));
  EXPECT_TRUE(
      Logged("ShortcutAction::addShortcut: Could not create shortcut for the file tool.exe."));
  EXPECT_TRUE(RecordedLinks().empty());
}

// Operation, target, name, icon and arguments decide, without regard to case. Location, scope and
// description may differ, as the first row shows.
TEST_F(ShortcutActionTest, LinksAreEqualByWhatTheyStartNotWhereTheyLie) {
  struct Case {
    const char* first;
    const char* second;
    bool equal;
  };
  const Case cases[] = {
      {"Shortcut,ADD,DESKTOP,AllUsers,C:\\a.exe,A,C:\\a.ico,/x,one",
       "Shortcut,add,STARTMENU,CurrentUser,c:\\A.EXE,a,c:\\a.ico,/X,two", true},
      {"Shortcut,ADD,DESKTOP,AllUsers,C:\\a.exe,A", "Shortcut,DELETE,DESKTOP,AllUsers,C:\\a.exe,A",
       false},
      {"Shortcut,ADD,DESKTOP,AllUsers,C:\\a.exe,A", "Shortcut,ADD,DESKTOP,AllUsers,C:\\b.exe,A",
       false},
      {"Shortcut,ADD,DESKTOP,AllUsers,C:\\a.exe,A", "PostMessage,LOG,a,b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    EXPECT_EQ(ActionOfLine(c.first)->equals(*ActionOfLine(c.second)), c.equal);
  }
  EXPECT_EQ(ActionOfLine("Shortcut,ADD,DESKTOP,AllUsers,C:\\a.exe,A")->getWeight(), 1);
}

}  // namespace
