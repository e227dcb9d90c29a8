/*
 * Covers two ways of bringing in driver files: running expand on a cabinet and copying an INF with
 * SetupCopyOEMInfA. The expand tests start a process through CreateProcessA, then judge it by its
 * exit code and the files it wrote. The INF test calls the API directly several times in a row,
 * and each step relies on the copy made by the first.
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "PackedFiles.h"
#include "winsim/Processes.h"

namespace {

using namespace winsim::testing;

class ExpandProgramTest : public MachineFixture {
 protected:
  // Starts the command line and gives expand's exit code.
  DWORD Expand(const std::string& commandLine, const char* directory = nullptr) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessA takes a writable command line, so it gets a copy of its own.
    std::string line = commandLine;
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                               &startup, &info));
    // The exit code is final only after the process has ended.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 12345;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
  }
};

TEST_F(ExpandProgramTest, TakesTheNamedFileOutOfTheCabinet) {
  machine_.WriteFile("C:\\Media\\drivers.cab", MsZipCabinet("Drv.dll", "driver"));
  // The name matches without regard to case, but the file is written as the cabinet spells it,
  // Drv.dll.
  EXPECT_EQ(Expand("expand.exe \"C:\\Media\\drivers.cab\" -F:\"drv.DLL\" \"C:\\Out Dir\""), 0u);
  EXPECT_EQ(machine_.ReadFile("C:\\Out Dir\\Drv.dll"), "driver");
  // Relative paths are the start directory's.
  EXPECT_EQ(Expand("expand drivers.cab -f:* Rel", "C:\\Media"), 0u);
  EXPECT_EQ(machine_.ReadFile("C:\\Media\\Rel\\Drv.dll"), "driver");
  // A name the cabinet lacks and a cabinet that does not exist both give 1.
  EXPECT_EQ(Expand("expand C:\\Media\\drivers.cab -F:other.dll C:\\Out"), 1u);
  EXPECT_EQ(Expand("expand C:\\Media\\missing.cab -F:drv.dll C:\\Out"), 1u);
  EXPECT_FALSE(machine_.FileExists("C:\\Out\\drv.dll"));
  // A test's chosen outcome stands in for the program.
  winsim::SetProgramOutcome("expand", 7);
  EXPECT_EQ(Expand("expand C:\\Media\\drivers.cab -F:drv.dll C:\\Chosen"), 7u);
  EXPECT_FALSE(machine_.FileExists("C:\\Chosen\\drv.dll"));
}

TEST_F(ExpandProgramTest, WritesNothingOutsideTheDestination) {
  // Stored names that climb, start at the root, name a drive or climb after a harmless first part.
  // From C:\Out\Deep the last would reach C:\Out\evil.dll.
  for (const char* stored : {"..\\evil.dll", "\\evil.dll", "C:evil.dll", "a\\..\\..\\evil.dll"}) {
    SCOPED_TRACE(stored);
    machine_.WriteFile("C:\\Media\\hostile.cab", MsZipCabinet(stored, "x"));
    EXPECT_EQ(Expand("expand C:\\Media\\hostile.cab -F:* C:\\Out\\Deep"), 1u);
    EXPECT_FALSE(machine_.FileExists("C:\\Out\\evil.dll"));
    EXPECT_FALSE(machine_.FileExists("C:\\evil.dll"));
  }
}

class CopyOemInfTest : public MachineFixture {};

TEST_F(CopyOemInfTest, CopiesOnceAndNamesTheCopyThereAfterwards) {
  machine_.WriteFile("C:\\Media\\drv.inf", "[Version]\r\nClass=Printer\r\n");
  char name[MAX_PATH] = "";
  DWORD needed = 0;
  PSTR component = nullptr;
  ASSERT_TRUE(SetupCopyOEMInfA("C:\\Media\\drv.inf", nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, name,
                               sizeof name, &needed, &component));
  const std::string copied = "C:\\WINDOWS\\inf\\oem0.inf";
  EXPECT_EQ(name, copied);
  // The size counts the NUL: 23 characters give 24.
  EXPECT_EQ(needed, copied.size() + 1);
  EXPECT_STREQ(component, "oem0.inf");
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\inf\\oem0.PNF"));

  // Cleared so that the refused call has to fill in the existing copy's path itself.
  name[0] = '\0';
  EXPECT_FALSE(SetupCopyOEMInfA("C:\\Media\\drv.inf", nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE,
                                name, sizeof name, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(name, copied);
  // Without the no-overwrite flag the same INF succeeds, still as oem0.inf.
  EXPECT_TRUE(SetupCopyOEMInfA("C:\\Media\\drv.inf", nullptr, SPOST_PATH, 0, name, sizeof name,
                               nullptr, nullptr));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\inf\\oem1.inf"));

  // Four bytes cannot hold the 24 needed.
  EXPECT_FALSE(
      SetupCopyOEMInfA("C:\\Media\\drv.inf", nullptr, SPOST_PATH, 0, name, 4, &needed, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(SetupCopyOEMInfA("C:\\Media\\missing.inf", nullptr, SPOST_PATH, 0, name, sizeof name,
                                nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
