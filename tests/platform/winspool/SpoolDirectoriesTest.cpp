/*
 * Checks where the simulated spooler says printer drivers and print processors live, across
 * Windows versions, environments and server names. Directory() folds each call into one string,
 * either the path or "error N", so a table row can hold a success or a failure in the same column.
 * The first test walks such a table, switching the machine's Windows version as it goes. The
 * second calls the API directly for the buffer sizes, then uses Directory() again for levels,
 * server names and an injected failure.
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Failures.h"

namespace {

using namespace winsim::testing;

class SpoolDirectoriesTest : public MachineFixture {
 protected:
  // The directory one of the two functions gives, or "error N".
  static std::string Directory(bool drivers, const char* environment, const char* server = nullptr,
                               DWORD level = 1) {
    // Both functions write plain text at level 1, so the bytes can be read as a string without a
    // structure in between.
    BYTE buffer[MAX_PATH] = {};
    DWORD needed = 0;
    LPSTR name = const_cast<LPSTR>(server);
    LPSTR env = const_cast<LPSTR>(environment);
    const BOOL ok =
        drivers ? GetPrinterDriverDirectoryA(name, env, level, buffer, sizeof buffer, &needed)
                : GetPrintProcessorDirectoryA(name, env, level, buffer, sizeof buffer, &needed);
    if (!ok) return "error " + std::to_string(GetLastError());
    const std::string directory(reinterpret_cast<const char*>(buffer));
    // The reported size counts the terminating null: "C:\WINDOWS\SYSTEM" has 17 characters and
    // needs 18 bytes.
    EXPECT_EQ(needed, directory.size() + 1) << directory;
    return directory;
  }
};

TEST_F(SpoolDirectoriesTest, EachFamilyAndEnvironmentHasItsDirectory) {
  const std::string badEnvironment = "error " + std::to_string(ERROR_INVALID_ENVIRONMENT);
  const struct {
    const char* windows;
    bool is64;
    const char* environment;
    std::string drivers;
    std::string processors;
  } cases[] = {
      {"XP", false, nullptr, "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86"},
      {"XP", false, "windows nt X86", "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86"},
      {"XP", false, "Windows 4.0", "C:\\WINDOWS\\system32\\spool\\drivers\\WIN40",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\WIN40"},
      {"XP", false, "Windows IA64", badEnvironment, badEnvironment},
      // The program is a 32-bit one: its own environment stays x86 on 64-bit Windows.
      {"XP", true, nullptr, "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86"},
      {"2003", true, "Windows x64", "C:\\WINDOWS\\system32\\spool\\drivers\\x64",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\x64"},
      {"NT4", false, nullptr, "C:\\WINNT\\system32\\spool\\drivers\\w32x86",
       "C:\\WINNT\\system32\\spool\\prtprocs\\w32x86"},
      {"98", false, nullptr, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\SYSTEM"},
      {"98", false, "Windows 4.0", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\SYSTEM"},
      {"98", false, "Windows NT x86", badEnvironment, badEnvironment},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.windows) + (c.is64 ? " 64-bit " : " ") +
                              (c.environment ? c.environment : "-");
    // Rows share one machine, so each sets its own version and bitness rather than inherit those
    // of the row before.
    SetWindows(machine_, c.windows, c.is64);
    EXPECT_EQ(Directory(true, c.environment), c.drivers) << label;
    EXPECT_EQ(Directory(false, c.environment), c.processors) << label;
  }
}

TEST_F(SpoolDirectoriesTest, SizesAndErrorsFollowTheSpoolerConventions) {
  const std::string directory = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  // 40 characters and the null make 41 bytes. The calls below try no buffer, then 40 bytes, then
  // exactly 41; the first two must fail and still report 41.
  const DWORD size = static_cast<DWORD>(directory.size() + 1);
  BYTE buffer[MAX_PATH];
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, size);
  // Cleared so that the next check can't pass on the value the first call left.
  needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, size - 1, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, size);
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, size, &needed));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), directory);

  const std::string badLevel = "error " + std::to_string(ERROR_INVALID_LEVEL);
  // Level 1 is the one that works above; one value on either side of it is refused, once for each
  // function.
  EXPECT_EQ(Directory(true, nullptr, nullptr, 2), badLevel);
  EXPECT_EQ(Directory(false, nullptr, nullptr, 0), badLevel);

  // The local computer by any of its names; print servers elsewhere do not answer.
  machine_.SetFacts({{"computerName", "OFFICE-PC"}});
  // The empty name, the bare name and the name with leading backslashes in another case all mean
  // this computer.
  for (const char* server : {"", "OFFICE-PC", "\\\\office-pc"})
    EXPECT_EQ(Directory(true, nullptr, server), directory) << server;
  EXPECT_EQ(Directory(true, nullptr, "\\\\OTHER-PC"),
            "error " + std::to_string(RPC_S_SERVER_UNAVAILABLE));

  // The failure is tied to a function name, so the call after it has to ask for the processor
  // directory (false), not the driver one.
  winsim::FailNextCall("GetPrintProcessorDirectoryA", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Directory(false, nullptr), "error " + std::to_string(ERROR_ACCESS_DENIED));
}

}  // namespace
