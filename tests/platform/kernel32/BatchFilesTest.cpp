#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Files.h"
#include "winsim/Journal.h"
#include "winsim/Processes.h"

namespace {

using winsim::testing::MachineFixture;
using winsim::testing::RunOnMachine;

class BatchFilesTest : public MachineFixture {
 protected:
  // Runs the test's child program on the machine: it starts the batch file and exits.
  int RunChildStarting(const std::string& batch) {
    return RunOnMachine(machine_, WINSIM_CHILD, "C:\\Tools\\child.exe", "batch=" + batch);
  }
};

TEST_F(BatchFilesTest, TheDeletionsOfABatchFileRunWhenTheProcessThatStartedItExits) {
  const std::string dir = "C:\\Program Files\\Suite\\Uninstall";
  machine_.WriteFile(dir + "\\uninstall.exe", "exe");
  machine_.WriteFile(dir + "\\Engine.dll", "dll");
  machine_.WriteFile("C:\\Held\\held.dll", "dll");
  winsim::SetFileInUse("C:\\Held\\held.dll", winsim::FileUse::kDeleteDenied);
  const std::string batch = "C:\\WINDOWS\\Temp\\cvntemp.bat";
  machine_.WriteFile(batch, ":Repeat0\r\ndel \"" + dir + "\\uninstall.exe\"\r\nif exist \"" + dir +
                                "\\uninstall.exe\" goto :Repeat0\r\n\r\ndel \"" + dir +
                                "\\Engine.dll\"\r\ndel \"C:\\Held\\held.dll\"\r\nrmdir \"" + dir +
                                "\"\r\ndel \"" + batch + "\"\r\n");
  EXPECT_EQ(RunChildStarting(batch), 0);

  EXPECT_FALSE(machine_.FileExists(dir));
  EXPECT_FALSE(machine_.FileExists(batch));
  EXPECT_TRUE(machine_.FileExists("C:\\Held\\held.dll"));  // another program still holds it
  std::vector<std::string> journaled;
  for (const nlohmann::json& entry : winsim::JournalEntries("BatchCommand")) {
    EXPECT_EQ(entry["batch"], batch);
    journaled.push_back(entry["command"].get<std::string>() + " " +
                        std::to_string(entry["error"].get<unsigned>()));
  }
  EXPECT_EQ(journaled, (std::vector<std::string>{
                           "del \"" + dir + "\\uninstall.exe\" 0",
                           "del \"" + dir + "\\Engine.dll\" 0",
                           "del \"C:\\Held\\held.dll\" 5",
                           "rmdir \"" + dir + "\" 0",
                           "del \"" + batch + "\" 0",
                       }));
}

TEST_F(BatchFilesTest, ABatchFileWithAChosenOutcomeDoesNothing) {
  machine_.WriteFile("C:\\Data\\keep.txt", "x");
  machine_.WriteFile("C:\\WINDOWS\\Temp\\clean.bat", "del \"C:\\Data\\keep.txt\"\r\n");
  winsim::SetProgramOutcome("clean.bat", 0);
  EXPECT_EQ(RunChildStarting("C:\\WINDOWS\\Temp\\clean.bat"), 0);
  EXPECT_TRUE(machine_.FileExists("C:\\Data\\keep.txt"));
  EXPECT_TRUE(winsim::JournalEntries("BatchCommand").empty());
}

}  // namespace
