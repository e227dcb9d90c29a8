/*
 * Checks where the simulated shell places its special folders and how it hands out their paths.
 * Lookups go through Folder, which asks for an item list by CSIDL, turns it into a path and frees
 * the list. The tests change the Windows family, the machine's facts or the registry first, then
 * compare the path or "none".
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"

namespace {

using namespace winsim::testing;

const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class ShellFoldersTest : public MachineFixture {
 protected:
  // The folder's path, or "none" when the shell gives no item list.
  static std::string Folder(int csidl) {
    // Its own address serves as a non-null start value, so the null check after a failure can't
    // pass by accident.
    LPITEMIDLIST items = reinterpret_cast<LPITEMIDLIST>(&items);  // must be reset on failure
    const HRESULT result = SHGetSpecialFolderLocation(nullptr, csidl, &items);
    if (FAILED(result)) {
      EXPECT_EQ(items, nullptr);
      return "none";
    }
    // The "x" matches no expected path, so a conversion that reports success but writes nothing is
    // noticed.
    char path[MAX_PATH] = "x";
    EXPECT_TRUE(SHGetPathFromIDListA(items, path));
    // The caller owns the item list, which comes from the COM task allocator and must go back to
    // it.
    CoTaskMemFree(items);
    return path;
  }
};

TEST_F(ShellFoldersTest, FoldersLieWhereEachFamilyKeepsThem) {
  const struct {
    const char* windows;
    int csidl;
    const char* path;
  } cases[] = {
      {"XP", CSIDL_PERSONAL, "C:\\Documents and Settings\\Anna\\My Documents"},
      {"XP", CSIDL_DESKTOPDIRECTORY, "C:\\Documents and Settings\\Anna\\Desktop"},
      {"XP", CSIDL_PROGRAMS, "C:\\Documents and Settings\\Anna\\Start Menu\\Programs"},
      {"XP", CSIDL_SENDTO, "C:\\Documents and Settings\\Anna\\SendTo"},
      {"XP", CSIDL_APPDATA, "C:\\Documents and Settings\\Anna\\Application Data"},
      {"XP", CSIDL_FONTS, "C:\\WINDOWS\\Fonts"},
      {"XP", CSIDL_COMMON_DESKTOPDIRECTORY, "C:\\Documents and Settings\\All Users\\Desktop"},
      {"XP", CSIDL_COMMON_PROGRAMS, "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
      {"XP", CSIDL_COMMON_APPDATA, "C:\\Documents and Settings\\All Users\\Application Data"},
      {"2000", CSIDL_PERSONAL, "C:\\Documents and Settings\\Anna\\My Documents"},
      {"2000", CSIDL_FONTS, "C:\\WINNT\\Fonts"},
      {"NT4", CSIDL_PERSONAL, "C:\\WINNT\\Profiles\\Anna\\Personal"},
      {"NT4", CSIDL_COMMON_PROGRAMS, "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs"},
      {"NT4", CSIDL_COMMON_APPDATA, "none"},
      {"98", CSIDL_PERSONAL, "C:\\My Documents"},
      {"98", CSIDL_DESKTOPDIRECTORY, "C:\\WINDOWS\\Desktop"},
      {"98", CSIDL_PROGRAMS, "C:\\WINDOWS\\Start Menu\\Programs"},
      {"98", CSIDL_COMMON_DESKTOPDIRECTORY, "none"},
      {"Vista", CSIDL_PERSONAL, "C:\\Users\\Anna\\Documents"},
      {"Vista", CSIDL_PROGRAMS,
       "C:\\Users\\Anna\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"Vista", CSIDL_COMMON_APPDATA, "C:\\ProgramData"},
      {"XP", 0x7fff, "none"},  // no such folder
  };
  for (const auto& c : cases) {
    // The family changes under a running fixture, so a folder path kept from the row before would
    // fail here.
    SetWindows(machine_, c.windows);
    EXPECT_EQ(Folder(c.csidl), c.path) << c.windows << " " << c.csidl;
  }
}

TEST_F(ShellFoldersTest, TheRegistryAndTheUserNameDecide) {
  machine_.SetFacts({{"userName", "Bob"}, {"systemRoot", "D:\\WIN"}});
  // The profile folder follows the drive of systemRoot: D:\WIN gives D:\Documents and Settings,
  // while Fonts lies inside D:\WIN itself.
  EXPECT_EQ(Folder(CSIDL_PERSONAL), "D:\\Documents and Settings\\Bob\\My Documents");
  EXPECT_EQ(Folder(CSIDL_FONTS), "D:\\WIN\\Fonts");
  // A value in the user's Shell Folders key wins over the path that the facts give.
  WriteRegistryText(HKEY_CURRENT_USER, kShellFolders, "Personal", "E:\\Docs");
  EXPECT_EQ(Folder(CSIDL_PERSONAL), "E:\\Docs");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  // With the value deleted the lookup fails; it doesn't fall back to the path under Bob's profile.
  RegDeleteValueA(key, "Personal");
  RegCloseKey(key);
  EXPECT_EQ(Folder(CSIDL_PERSONAL), "none");
}

TEST_F(ShellFoldersTest, OnlyAFolderItemListGivesAPath) {
  char path[MAX_PATH] = "x";
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
  // A failed conversion empties the buffer, so the old "x" must be gone.
  EXPECT_STREQ(path, "");
  const USHORT end = 0;  // the empty list: the desktop, no file-system folder here
  EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(&end), path));
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, nullptr), E_INVALIDARG);
  // Freeing null is allowed and does nothing, so callers may free without a check.
  CoTaskMemFree(nullptr);
}

}  // namespace
