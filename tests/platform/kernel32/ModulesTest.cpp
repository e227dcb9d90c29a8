/*
 * Checks how libraries are found, loaded, used and freed on the fixture's machine, and what
 * loading does to their files. InstallLibrary copies a real library to a Windows path,
 * LoadLibraryA or LoadLibraryExA loads it, and FileOf or MeasureOf then shows which file was taken
 * and that its code runs. Other tests cover files in use, which cannot be deleted until the last
 * load is freed, and the places from which nothing may be loaded.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>

#include "HostFolder.h"
#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Versions.h"

namespace {

using winsim::testing::MachineFixture;
using Measure = int (*)(const char*);

// FARPROC is a placeholder type; going through void (*)() says the cast is meant.
Measure MeasureOf(FARPROC proc) {
  return reinterpret_cast<Measure>(reinterpret_cast<void (*)()>(proc));
}

class ModulesTest : public MachineFixture {
 protected:
  // Puts a copy of the test library (or another) on the machine under a Windows name.
  void InstallLibrary(const std::string& windowsPath, const char* library = TEST_LIBRARY) {
    std::ifstream in(library, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // A fatal failure leaves only this helper, not the test that called it, which runs on without
    // the library.
    ASSERT_FALSE(bytes.str().empty()) << library;
    machine_.WriteFile(windowsPath, bytes.str());
  }

  static std::string FileOf(HMODULE module) {
    char path[MAX_PATH * 4];
    // A failed call returns 0 and so gives an empty string, which shows up as a mismatch in the
    // caller's comparison.
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
  }
};

TEST_F(ModulesTest, LibraryFileLoadsAndItsFunctionsAreFound) {
  InstallLibrary("C:\\Program Files\\Acme\\acmeext.dll");
  HMODULE module = LoadLibraryA("c:\\program files\\ACME\\AcmeExt.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  // The module reports the name as it was installed, not the spelling used to load it.
  EXPECT_EQ(FileOf(module), "C:\\Program Files\\Acme\\acmeext.dll");

  auto measure = MeasureOf(GetProcAddress(module, "TestLibraryMeasure"));
  ASSERT_NE(measure, nullptr);
  EXPECT_EQ(measure("four"), 4);

  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // A small integer in place of the name pointer asks for a function by its ordinal. None is found
  // under 1, and the error is the same as for an unknown name.
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
}

// Windows keeps a loaded library in use: deleting it fails until it is freed.
TEST_F(ModulesTest, ALoadedLibraryCannotBeDeletedUntilItIsFreed) {
  InstallLibrary("C:\\Lib\\loaded.dll");
  // Has the same bytes as loaded.dll but is not loaded, so deleting it shows that being in use
  // belongs to the file and not to its contents.
  InstallLibrary("C:\\Lib\\copy.dll");
  HMODULE module = LoadLibraryA("C:\\Lib\\loaded.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_FALSE(DeleteFileA("C:\\Lib\\loaded.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileA("C:\\Lib\\copy.dll")) << GetLastError();
  // Loaded twice, through another spelling: in use until both loads are freed.
  HMODULE again = LoadLibraryA("c:\\lib\\LOADED.DLL");
  // The second load returns the same handle and adds to its count, so each of the two loads needs
  // a FreeLibrary of its own. After the first one the file is still in use.
  ASSERT_EQ(again, module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(DeleteFileA("C:\\Lib\\loaded.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(DeleteFileA("C:\\Lib\\loaded.dll")) << GetLastError();
}

// A library with its own copy of the platform, as the engine has, sees what the program loaded.
TEST_F(ModulesTest, EveryCopyOfThePlatformSeesTheLibrariesInUse) {
  InstallLibrary("C:\\Lib\\own.dll", OWN_PLATFORM_LIBRARY);
  InstallLibrary("C:\\Lib\\loaded.dll");
  HMODULE own = LoadLibraryA("C:\\Lib\\own.dll");
  ASSERT_NE(own, nullptr) << GetLastError();
  using Delete = DWORD (*)(LPCSTR);
  // The function deletes from inside own.dll, through that library's copy of the platform, and
  // returns the error, or 0 once the file is deleted. The cast goes through void (*)() as in
  // MeasureOf.
  const auto deleteThere = reinterpret_cast<Delete>(
      reinterpret_cast<void (*)()>(GetProcAddress(own, "DeleteThroughOwnPlatform")));
  ASSERT_NE(deleteThere, nullptr);
  HMODULE loaded = LoadLibraryA("C:\\Lib\\loaded.dll");
  ASSERT_NE(loaded, nullptr) << GetLastError();
  EXPECT_EQ(deleteThere("C:\\Lib\\loaded.dll"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The library is in use as well while its own code runs.
  EXPECT_EQ(deleteThere("C:\\Lib\\own.dll"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FreeLibrary(loaded));
  EXPECT_EQ(deleteThere("C:\\Lib\\loaded.dll"), 0u);
  EXPECT_FALSE(machine_.FileExists("C:\\Lib\\loaded.dll"));
  // Freed last, because deleteThere points into this library and must not be called afterwards.
  EXPECT_TRUE(FreeLibrary(own));
}

// The running program is in use too; the batch file it leaves for its exit deletes it.
TEST_F(ModulesTest, TheRunningProgramCannotBeDeletedUntilItHasEnded) {
  const std::string program = "C:\\Tools\\child.exe";
  // The child tries to delete its own file and writes the outcome to child-out.txt. The 5 expected
  // there is ERROR_ACCESS_DENIED, and the file is still present after the child has ended.
  EXPECT_EQ(winsim::testing::RunOnMachine(machine_, WINSIM_CHILD, program, "delete=" + program), 0);
  EXPECT_EQ(machine_.ReadFile("C:\\child-out.txt"),
            "delete=" + program + "\ndeleted=5\nroot=" + machine_.Root() + "\n");
  EXPECT_TRUE(machine_.FileExists(program));

  // This time the child is given a batch file instead of deleting the program itself. The file is
  // gone once RunOnMachine has returned.
  machine_.WriteFile("C:\\WINDOWS\\Temp\\self.bat", "del \"" + program + "\"\r\n");
  EXPECT_EQ(winsim::testing::RunOnMachine(machine_, WINSIM_CHILD, program,
                                          "batch=C:\\WINDOWS\\Temp\\self.bat"),
            0);
  EXPECT_FALSE(machine_.FileExists(program));
}

TEST_F(ModulesTest, LoadFailures) {
  // Begins like a Windows program but cannot be loaded, which separates a file that is found and
  // unusable from one that is not found.
  machine_.WriteFile("C:\\Data\\notalib.dll", "MZ this is no shared object");
  // A missing folder gives the same error as a missing file, unlike in a directory search, where
  // it is ERROR_PATH_NOT_FOUND.
  const struct {
    const char* name;
    DWORD error;
  } cases[] = {
      {"C:\\Data\\missing.dll", ERROR_MOD_NOT_FOUND},
      {"C:\\Nowhere\\missing.dll", ERROR_MOD_NOT_FOUND},
      {"nosuchlibrary", ERROR_MOD_NOT_FOUND},
      {"C:\\Data\\notalib.dll", ERROR_BAD_EXE_FORMAT},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(LoadLibraryExA("C:\\Data\\missing.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModulesTest, BareNamesFollowTheWindowsSearchOrder) {
  // System directory before the current directory; ".dll" added to a name without extension.
  InstallLibrary("C:\\WINDOWS\\system32\\acmeport.dll");
  // The same name as in the system directory, so the file reported for acmeport shows which of the
  // two folders was searched first.
  InstallLibrary("C:\\Work\\acmeport.dll");
  InstallLibrary("C:\\Work\\onlyhere.dll");
  InstallLibrary("C:\\Tools\\tool.dll");
  InstallLibrary("C:\\Tools\\noext");
  // The first folder does not exist; the search has to go on to C:\Tools.
  machine_.SetFacts({{"environment", {{"Path", "C:\\Missing;C:\\Tools"}}}});
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Work"));

  // Each row is found at a different step: acmeport in the system directory, onlyhere.dll in the
  // current one and tool through Path. The dot at the end of "noext." says that the name has no
  // extension, so .dll is not added and the file noext is found.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"acmeport", "C:\\WINDOWS\\system32\\acmeport.dll"},
      {"ACMEPORT.DLL", "C:\\WINDOWS\\system32\\acmeport.dll"},
      {"onlyhere.dll", "C:\\Work\\onlyhere.dll"},
      {"tool", "C:\\Tools\\tool.dll"},
      {"noext.", "C:\\Tools\\noext"},
  };
  for (const auto& c : cases) {
    HMODULE module = LoadLibraryExA(c.name, nullptr, 0);
    ASSERT_NE(module, nullptr) << c.name << ": " << GetLastError();
    EXPECT_EQ(FileOf(module), c.file) << c.name;
    // Freed before the next row, so that no library from an earlier row is still loaded when a
    // name is looked up.
    FreeLibrary(module);
  }
  EXPECT_EQ(LoadLibraryA("noext"), nullptr);  // looked for as noext.dll
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModulesTest, ALibraryWithAVersionResourceStillLoads) {
  InstallLibrary("C:\\Data\\versioned.dll");
  winsim::VersionFields fields;
  fields.strings = {{"FileVersion", "4, 2, 0, 1"}};
  // Changes the library file itself, so the load below has to cope with the added data.
  ASSERT_TRUE(winsim::WriteVersionResource("C:\\Data\\versioned.dll", fields));
  // Makes sure that the resource is really in the file; otherwise a successful load would prove
  // nothing.
  EXPECT_GT(GetFileVersionInfoSizeA("C:\\Data\\versioned.dll", nullptr), 0u);
  HMODULE module = LoadLibraryA("C:\\Data\\versioned.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto measure = MeasureOf(GetProcAddress(module, "TestLibraryMeasure"));
  ASSERT_NE(measure, nullptr);
  // The function answers null with -1, so a call without text still shows that the library's code
  // runs.
  EXPECT_EQ(measure(nullptr), -1);
  FreeLibrary(module);
}

}  // namespace

namespace {

TEST_F(ModulesTest, NoLibraryLoadsFromZOrThroughALinkOutOfTheMachine) {
  // Both folders lie outside the machine's own drive: the first is reached through Z:, the second
  // only through links made below.
  const winsim::testing::HostFolder onZ(winsim::testing::HostFolder::ProgramFolder());
  const winsim::testing::HostFolder outside(std::filesystem::temp_directory_path().string());
  std::filesystem::copy_file(TEST_LIBRARY, onZ.Path() + "/zlib.dll");
  std::filesystem::copy_file(TEST_LIBRARY, outside.Path() + "/outlib.dll");
  const std::string drive = machine_.Root() + "/drive_c";
  // There are two ways out of the machine: a linked folder with a plain file in it, and a link to
  // the library file itself.
  std::filesystem::create_symlink(outside.Path(), drive + "/Out");
  std::filesystem::create_symlink(outside.Path() + "/outlib.dll", drive + "/linked.dll");
  InstallLibrary("C:\\Lib\\real.dll");
  // This link stays within the drive, and loading through it works: what counts is where a link
  // leads, not that there is one.
  std::filesystem::create_symlink(drive + "/Lib", drive + "/Inside");
  const struct {
    std::string path;
    DWORD error;  // 0: it loads
  } cases[] = {
      {"Z:\\" + onZ.Name() + "\\zlib.dll", ERROR_ACCESS_DENIED},
      {"C:\\Out\\outlib.dll", ERROR_ACCESS_DENIED},
      {"C:\\linked.dll", ERROR_ACCESS_DENIED},
      {"C:\\Inside\\real.dll", 0},
  };
  for (const auto& c : cases) {
    HMODULE module = LoadLibraryA(c.path.c_str());
    // The last error is read only when the load failed, since a successful call need not reset it.
    EXPECT_EQ(module ? 0 : GetLastError(), c.error) << c.path;
    if (module) FreeLibrary(module);
  }
  // Nor found on the search path.
  machine_.SetFacts({{"environment", {{"Path", "C:\\Out"}}}});
  // The bare name becomes outlib.dll and is met in C:\Out. The error is ERROR_ACCESS_DENIED and
  // not ERROR_MOD_NOT_FOUND: the library is found but refused.
  EXPECT_EQ(LoadLibraryA("outlib"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
