/*
 * Tests connecting to another computer over the network with a name and a password, and looking up
 * addresses. The fixture adds two simulated computers, one running and one switched off.
 * Connecting yields the administrative share of the remote system drive and a temporary folder on
 * it; disconnecting removes that folder if the connection made it, and drops the connection.
 * Failures are checked through the log and the simulated clock.
 */
#include <filesystem>
#include <string>

#include "LoggedMachineFixture.h"
#include "WindowsSetup.h"
#include "common/system/NetComputer.h"
#include "common/system/Registry.h"
#include "winsim/Clock.h"

namespace {

using namespace winsim::testing;

// Clerk has a valid password but no administrator entry, which separates a refused share from a
// failed logon.
const nlohmann::json kUsers = {{"Admin", {{"password", "s3cret"}, {"admin", true}}},
                               {"Clerk", {{"password", "clerk"}}}};

class NetComputerTest : public LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    // Windows lies on D: here, so code that takes C$ for granted does not find the share.
    AddComputer(machine_, "SERVER1",
                {{"windows", "2003"},
                 {"systemRoot", "D:\\WINDOWS"},
                 {"ipAddress", "192.168.1.20"},
                 {"users", kUsers}});
    // Known by name but switched off: connecting to it fails, while its address can still be
    // looked up.
    AddComputer(machine_, "SLEEPY", {{"windows", "XP"}, {"switchedOn", false}, {"users", kUsers}});
  }

  // True for files and folders alike, on a local drive or on a share.
  static bool Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  }
};

TEST_F(NetComputerTest, ConnectsCopiesThroughTheShareReadsTheRegistryAndCleansUp) {
  // The computer name may come with its leading backslashes, as here, or without them, as in the
  // next test.
  NetComputer computer("\\\\SERVER1", "Admin", "s3cret");
  ASSERT_TRUE(computer.Connect()) << Log();
  // The system drive of the remote computer is D:, so is its administrative share.
  EXPECT_EQ(computer.GetAdminShare(), "\\\\SERVER1\\D$");
  EXPECT_EQ(computer.GetTempPath().GetDirectory(), "\\\\SERVER1\\D$\\instdir.tmp");
  machine_.WriteFile("C:\\payload.txt", "driver files");
  ASSERT_TRUE(CopyFileA("C:\\payload.txt", "\\\\SERVER1\\D$\\instdir.tmp\\payload.txt", FALSE));
  // A link in the folder to the computer's Windows folder goes as a link.
  const std::string share = machine_.Root() + "/network/SERVER1/D$";
  std::filesystem::create_directories(share + "/WINDOWS/system32");
  std::filesystem::create_directory_symlink(share + "/WINDOWS", share + "/instdir.tmp/lnkwin");
  EXPECT_EQ(ReadHostFile(machine_.Root() + "/network/SERVER1/D$/instdir.tmp/payload.txt"),
            "driver files");
  // The registry of the remote computer can be read while connected, and its SystemRoot agrees
  // with the D$ share above.
  Registry remote("SERVER1");
  EXPECT_EQ(remote.ReadValueAsString("HKLM", "Software\\Microsoft\\Windows NT\\CurrentVersion",
                                     "SystemRoot"),
            "D:\\WINDOWS");

  ASSERT_TRUE(computer.Disconnect());
  // The folder this connection made goes with what was copied into it; the share stays.
  EXPECT_FALSE(Exists("\\\\SERVER1\\D$\\instdir.tmp"));
  EXPECT_TRUE(Exists("\\\\SERVER1\\D$"));
  // Still there although instdir.tmp held a link to WINDOWS: the delete took the link away and did
  // not go through it.
  EXPECT_TRUE(Exists("\\\\SERVER1\\D$\\WINDOWS\\system32"));
  // Nothing is left to cancel, so Disconnect has already dropped the connection itself.
  EXPECT_EQ(WNetCancelConnection2A("\\\\SERVER1", 0, TRUE), static_cast<DWORD>(NERR_UseNotFound));
}

TEST_F(NetComputerTest, TemporaryFolderThatWasThereStays) {
  // The folder is there before the connection, so it may hold files of somebody else and must not
  // be cleaned up.
  ASSERT_TRUE(CreateDirectoryA("\\\\SERVER1\\D$\\instdir.tmp", nullptr));
  NetComputer computer("SERVER1", "Admin", "s3cret");
  EXPECT_TRUE(computer.TestConnection());
  EXPECT_TRUE(Exists("\\\\SERVER1\\D$\\instdir.tmp"));
}

TEST_F(NetComputerTest, FailedConnectionsLogWhatWindowsAnswered) {
  // NOWHERE and SLEEPY both end with error 53; only the 20000 ms that the switched-off computer
  // takes tell them apart. The manual clock makes that time exact.
  winsim::SetManualClock(true);
  const struct {
    const char* computer;
    const char* user;
    const char* password;
    const char* line;  // the log line that names the error
    uint64_t waited;   // on the machine's clock
  } cases[] = {
      {"SERVER1", "Admin", "wrong-pass", "\tError code: 1326", 0},
      {"NOWHERE", "Admin", "s3cret", "\tError code: 53", 0},
      {"SLEEPY", "Admin", "s3cret", "\tError code: 53", 20000},
      // An account without administrator rights does not get the administrative share.
      {"SERVER1", "Clerk", "clerk", "NetComputer::Connect: WNetAddConnection2 failed with code 5",
       0},
  };
  for (const auto& c : cases) {
    // Each case has to find its line in a log of its own, not in what an earlier case left.
    ClearLog();
    const uint64_t before = winsim::ClockNow();
    NetComputer computer(c.computer, c.user, c.password);
    EXPECT_FALSE(computer.TestConnection()) << c.computer;
    EXPECT_EQ(winsim::ClockNow() - before, c.waited) << c.computer;
    EXPECT_TRUE(Logged(c.line)) << c.computer << "\n" << Log();
    EXPECT_EQ(Log().find(c.password), std::string::npos) << "the password was logged";
  }
  ClearLog();
  // The loop looks for one line per case; here the whole text is compared, so an extra or missing
  // line shows as well.
  NetComputer wrong("SERVER1", "Admin", "wrong-pass");
  EXPECT_FALSE(wrong.Connect());
  EXPECT_EQ(TakeLogLines(),
            (std::vector<std::string>{"NetComputer::Connect: Could not connect to remote machine.",
                                      "\tShare name: \\\\SERVER1", "\tComputer name: SERVER1",
                                      "\tError code: 1326"}));
}

TEST_F(NetComputerTest, HostNamesResolveToTheirAddresses) {
  machine_.SetFacts({{"computerName", "OFFICE-PC"}, {"ipAddress", "192.168.1.5"}});
  // Names match in any case, the computer finds itself by its own name, and a numeric address
  // comes back unchanged.
  const struct {
    const char* host;
    const char* ip;  // null: does not resolve
  } cases[] = {{"server1", "192.168.1.20"},
               {"SLEEPY", "192.168.1.102"},  // switched off, but its name is known
               {"office-pc", "192.168.1.5"},
               {"10.1.2.3", "10.1.2.3"},
               {"NOWHERE", nullptr}};
  for (const auto& c : cases) {
    ClearLog();
    // A failed lookup must leave the caller's text alone, which an empty start value could not
    // show.
    CStdString ip = "unchanged";
    EXPECT_EQ(NetComputer::RomoteHost(c.host, ip), c.ip != nullptr) << c.host;
    EXPECT_EQ(ip, c.ip ? c.ip : "unchanged") << c.host;
    if (!c.ip) {
      EXPECT_TRUE(Logged("NetComputer::RomoteHost: gethostbyname failed."));
    }
  }
  EXPECT_EQ(NetComputer::GetLocalMachineIP(), "192.168.1.5");
}

}  // namespace
