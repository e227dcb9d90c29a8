#include <unistd.h>

#include <filesystem>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Paths.h"

namespace {

using winsim::testing::MachineFixture;

class PathsTest : public MachineFixture {};

TEST_F(PathsTest, FullPathsFollowWindowsRules) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
  const struct {
    const char* input;
    const char* full;
  } cases[] = {
      {"c:/Program Files/x", "C:\\Program Files\\x"},
      {"C:\\a\\.\\b\\..\\c\\", "C:\\a\\c"},
      {"C:\\..\\..\\a", "C:\\a"},
      {"file.txt", "C:\\WINDOWS\\file.txt"},
      {"..\\x", "C:\\x"},
      {"\\Temp\\y", "C:\\Temp\\y"},
      {"C:rel", "C:\\WINDOWS\\rel"},
      {"D:rel", "D:\\rel"},
      {"c:", "C:\\WINDOWS"},
      {"\\\\SERVER\\share\\dir\\..\\f", "\\\\SERVER\\share\\f"},
  };
  for (const auto& c : cases) EXPECT_EQ(winsim::FullWindowsPath(c.input), c.full) << c.input;
}

TEST_F(PathsTest, ComponentsResolveWithoutRegardToCase) {
  machine_.WriteFile("C:\\Program Files\\Acme\\Read Me.TXT", "x");
  const std::string expected = machine_.Root() + "/drive_c/Program Files/Acme/Read Me.TXT";
  EXPECT_EQ(winsim::HostPath("c:\\PROGRAM FILES\\acme\\read me.txt"), expected);
  EXPECT_EQ(winsim::HostPath("C:/program files/ACME/READ ME.txt"), expected);
  // Missing components keep their spelling, so they can be created.
  EXPECT_EQ(winsim::HostPath("C:\\program files\\New\\File"),
            machine_.Root() + "/drive_c/Program Files/New/File");
}

TEST_F(PathsTest, TheProgramsFolderIsDriveZAndNothingElseOfTheHostHasAWindowsPath) {
  const std::string program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(winsim::WindowsPath(program + "/data"), "Z:\\data");
  EXPECT_EQ(winsim::WindowsPath(program), "Z:\\");
  EXPECT_EQ(winsim::HostPath("z:\\data"), program + "/data");
  EXPECT_EQ(winsim::WindowsPath("/usr/lib"), "");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/state"), "");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root()), "");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/drive_c/WINDOWS"), "C:\\WINDOWS");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/drive_c"), "C:\\");
}

TEST_F(PathsTest, MissingDrivesAndComputersFail) {
  unsigned error = 0;
  EXPECT_EQ(winsim::HostPath("Q:\\x", &error), "");
  EXPECT_EQ(error, static_cast<unsigned>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(winsim::HostPath("\\\\NOBODY\\c$\\x", &error), "");
  EXPECT_EQ(error, static_cast<unsigned>(ERROR_BAD_NETPATH));

  std::filesystem::create_directories(machine_.Root() + "/network/PRINTSRV/C$");
  EXPECT_EQ(winsim::HostPath("\\\\printsrv\\c$\\Temp"),
            machine_.Root() + "/network/PRINTSRV/C$/Temp");
  EXPECT_EQ(winsim::WindowsPath(machine_.Root() + "/network/PRINTSRV/C$/Temp"),
            "\\\\PRINTSRV\\C$\\Temp");
}

TEST_F(PathsTest, CurrentDirectoryFollowsSetCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\windows\\SYSTEM32"));
  char buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\system32");
  EXPECT_EQ(length, strlen(buffer));
  // A short buffer gets the size needed, with the terminating NUL.
  EXPECT_EQ(GetCurrentDirectoryA(4, buffer), length + 1);

  EXPECT_FALSE(SetCurrentDirectoryA("C:\\WINDOWS\\missing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\does\\not\\exist"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
