// The host-name check of the define functions, run in a program on the machine: the library it
// loads lies below the installation source root, the grandparent of the program's folder.
#include <filesystem>
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"

namespace {

using namespace winsim::testing;

class VerifyHostNameTest : public MachineFixture {
 protected:
  void SetUp() override {
    AddComputer(machine_, "PRINTSRV");
    AddComputer(machine_, "PRINT-SERVER-OF-THE-SECOND-FLOOR-EAST");
  }

  void InstallLibrary(const char* folder) {
    const std::filesystem::path host = machine_.Host(std::string("C:\\Common\\") + folder);
    std::filesystem::create_directories(host);
    std::filesystem::copy_file(HOST_NAME_LIBRARY, host / "cvnhcp.dll",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // "ok" or "failed", a line feed and the value; the debug log in *log.
  std::string Evaluate(const std::string& value, std::string* log) {
    machine_.WriteFile("C:\\define.txt", "");
    machine_.WriteFile("C:\\define.log", "");
    EXPECT_EQ(RunOnMachine(machine_, EVALUATE_DEFINE, "C:\\Suite\\Uninstall\\evaluate.exe", value),
              0);
    *log = machine_.ReadFile("C:\\define.log");
    return machine_.ReadFile("C:\\define.txt");
  }
};

TEST_F(VerifyHostNameTest, HostThatResolvesToTheName) {
  InstallLibrary("x86");
  const struct {
    const char* value;
    const char* result;
    const char* log;
  } cases[] = {
      {"<VerifyHostName, PRINTSRV, printsrv>", "ok\nprintsrv", ""},
      {"<VerifyHostName, printsrv, PrintSrv>", "ok\nPrintSrv", ""},
      {"<VerifyHostName, OTHER, printsrv>", "ok\nOTHER", ""},
      {"<VerifyHostName, OFFICE, nowhere>", "ok\nOFFICE",
       "ResolveHostName failed with error code : 11001\r\n"},
      // A name longer than the first buffer is asked for again with the size it needs.
      {"<VerifyHostName, PRINT-SERVER-OF-THE-SECOND-FLOOR-EAST, "
       "print-server-of-the-second-floor-east>",
       "ok\nprint-server-of-the-second-floor-east", ""},
  };
  for (const auto& c : cases) {
    std::string log;
    EXPECT_EQ(Evaluate(c.value, &log), c.result) << c.value;
    EXPECT_EQ(log, c.log) << c.value;
  }
}

TEST_F(VerifyHostNameTest, LibraryOfTheWindowsFamily) {
  std::string log;
  EXPECT_EQ(Evaluate("<VerifyHostName, PRINTSRV, printsrv>", &log), "ok\nPRINTSRV");
  EXPECT_EQ(log, "Can't locate *hcp.dll in : C:\\Common\\x86\r\n");

  // 64-bit Windows looks in x64 only.
  InstallLibrary("x86");
  SetWindows(machine_, "XP", true);
  EXPECT_EQ(Evaluate("<VerifyHostName, PRINTSRV, printsrv>", &log), "ok\nPRINTSRV");
  EXPECT_EQ(log, "Can't locate *hcp.dll in : C:\\Common\\x64\r\n");
  InstallLibrary("x64");
  EXPECT_EQ(Evaluate("<VerifyHostName, PRINTSRV, printsrv>", &log), "ok\nprintsrv");
}

}  // namespace
