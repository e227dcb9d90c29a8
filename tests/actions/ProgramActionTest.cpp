/*
 * Runs action lines for programs, services, library functions, mutexes, installer packages and
 * reboots on a simulated machine. A line goes through PerformLine, or through SetOfLines when the
 * test needs the set's weight, state or lifetime, and the outcome is read from the log, the
 * service tables, the process journal and the RebootRequired flag. The clock is set by hand, so
 * waits take simulated time and can be compared to the millisecond. RebootRequired,
 * CurrentGuiTransfer and the uninstall log are shared by the whole process, so tests have to leave
 * them as they found them.
 */
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoggedMachineFixture.h"
#include "MachineDatabase.h"
#include "TestActions.h"
#include "WindowsSetup.h"
#include "actions/ProgramActions.h"
#include "common/Reboot.h"
#include "common/system/Mutex.h"
#include "datamodel/UninstallLog.h"
#include "winsim/Clock.h"
#include "winsim/Journal.h"
#include "winsim/Processes.h"

namespace {

using namespace winsim::testing;
using actions_test::PerformLine;
using actions_test::RecordingTransfer;
using actions_test::SetOfLines;
using Lines = std::vector<std::string>;

class ProgramActionTest : public LoggedMachineFixture {
 protected:
  // RebootRequired is cleared before and after a test because a value left over would make a plain
  // service start be skipped. Writing the readme gives the machine the folder C:\Suite, which the
  // programs are run from.
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    RebootRequired = false;
    winsim::SetManualClock(true);
    machine_.WriteFile("C:\\Suite\\readme.txt", "the suite's folder");
  }
  void TearDown() override {
    CurrentGuiTransfer = nullptr;
    RebootRequired = false;
    winsim::SetManualClock(false);
    LoggedMachineFixture::TearDown();
  }
  // The state of a service as the service manager reports it: 1 stopped, 4 running; empty
  // when there is no such service.
  static std::string ServiceState(const std::string& name) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    std::string state;
    // A service that is not there gives a null handle, which leaves the state empty. Otherwise the
    // number is followed by a newline, so expected values read "1\n" or "4\n".
    if (service && QueryServiceStatus(service, &status))
      state = std::to_string(status.dwCurrentState) + "\n";
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return state;
  }
  // The journal keeps the starts of the whole test, and ClearLog does not empty it. A caller that
  // runs several lines has to look at the newest entries or compare counts.
  static Lines Started() {
    Lines lines;
    for (const auto& entry : winsim::JournalEntries("CreateProcess"))
      lines.push_back(entry["commandLine"]);
    return lines;
  }
  // Performs the line and answers the milliseconds the machine's clock moved meanwhile.
  static uint64_t Elapsed(const std::string& line, bool* result = nullptr) {
    const uint64_t before = winsim::ClockNow();
    const bool performed = PerformLine(line);
    if (result) *result = performed;
    return winsim::ClockNow() - before;
  }
};

TEST_F(ProgramActionTest, RebootAsksForARebootWhateverItsParameters) {
  ActionSet set = SetOfLines({"Reboot,now,please"});
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set.getTotalWeight(), 0);
  EXPECT_TRUE(set.at(0).Perform());
  EXPECT_TRUE(RebootRequired);
  EXPECT_EQ(LogLines(), Lines{"! Reboot Required: Forced reboot by component install - Reboot "
                              "action. Inside RebootAlertAction::Perform."});
}

TEST_F(ProgramActionTest, WaitFreezesItsSetWhileTheServiceIsNotRunning) {
  AddServices(machine_, {{{"name", "Running"}, {"state", "running"}},
                         {{"name", "Stopped"}},
                         {{"name", "Spooler"}, {"state", "running"}}});
  struct Case {
    const char* line;
    int state;
    Lines log;
  };
  // A missing service freezes the set just as a stopped one does, and names match without regard
  // to case. An operation other than SERVICE is logged when the action is built and holds nothing
  // up: the set is done at once.
  const Case cases[] = {
      {"Wait,SERVICE,Running", ActionSet::kDone, {}},
      {"Wait,service,stopped", ActionSet::kFrozen, {}},
      {"Wait,SERVICE,Missing", ActionSet::kFrozen, {}},
      {"Wait,SERVICE,spooler,surplus", ActionSet::kDone, {}},
      {"Wait,PROCESS,Stopped", ActionSet::kDone, {"WaitAction::ctor: Invalid operation: PROCESS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    ActionSet set = SetOfLines({c.line});
    EXPECT_EQ(set.Thaw("Comp", false), c.state);
    EXPECT_EQ(LogLines(), c.log);
  }
}

TEST_F(ProgramActionTest, CreateMakesTheServiceAsTheLineDescribesIt) {
  AddServices(machine_, {{{"name", "A"}}, {{"name", "B"}}});
  // Action lines name a section for Create; the parameters come in this order from it.
  std::unique_ptr<Action> created =
      CustomFactory().makeAction("Service", {"Create", "Suite Service", "0x000F01FF", "0x10", "0X3",
                                             "C:\\Suite\\svc.exe", "The suite's service", "A|B"});
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->getWeight(), 10);
  const auto& action = dynamic_cast<const ServiceAction&>(*created);
  EXPECT_EQ(action.desiredAccess(), 0xF01FFu);
  // "A|B" becomes a list in which each name ends with a null character and one more null ends the
  // list. The length 5 must be given, since a string built from the literal alone would stop after
  // "A".
  EXPECT_EQ(action.dependencies(), std::string("A\0B\0\0", 5));
  EXPECT_TRUE(created->Perform());
  EXPECT_EQ(SqlOnMachine(machine_.Root(),
                         "SELECT display_name, type, start_type, binary_path, description, state "
                         "FROM services WHERE name = 'Suite Service'"),
            "Suite Service|16|3|C:\\Suite\\svc.exe|The suite's service|1\n");
  EXPECT_EQ(SqlOnMachine(machine_.Root(),
                         "SELECT d.name FROM service_dependencies d JOIN services s ON "
                         "s.id = d.service WHERE s.name = 'Suite Service' ORDER BY position"),
            "A\nB\n");

  // A second one of the name cannot be made.
  EXPECT_FALSE(created->Perform());
  EXPECT_TRUE(Logged("ServiceAction::createService: Could not create service Suite Service."));
}

// A component file's service section, as the factory reads it for a Create line.
class ServiceSectionSource : public actions_test::LineSource {
 public:
  ServiceSectionSource() : LineSource({"Service,Create,SuiteSvc"}) {}
  bool HasSection(const CStdString& section) const override {
    return section.CompareNoCase("SuiteSvc") == 0;
  }
  // Keys not listed here, such as the description, come back empty, so the test also covers a
  // section that leaves entries out.
  CStdString GetValue(const CStdString&, const CStdString& key) const override {
    if (key == "DisplayName") return "Suite Service";
    if (key == "StartType") return "0x2";
    if (key == "BinaryPath") return "C:\\Suite\\svc.exe";
    if (key == "Dependencies") return "A";
    return "";
  }
};

TEST_F(ProgramActionTest, ACreateLineTakesTheServiceFromItsSection) {
  AddServices(machine_, {{{"name", "A"}}});
  ActionSet set;
  ServiceSectionSource source;
  ASSERT_TRUE(CustomFactory().getActionList(set, "Comp", "_Actions", source, true));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_TRUE(set.at(0).Perform());
  // The service is found under its DisplayName; SuiteSvc is merely the section the line points to.
  EXPECT_EQ(SqlOnMachine(machine_.Root(),
                         "SELECT display_name, start_type, binary_path FROM "
                         "services WHERE name = 'Suite Service'"),
            "Suite Service|2|C:\\Suite\\svc.exe\n");
}

TEST_F(ProgramActionTest, ServicesStartStopAndGoAsTheirLinesSay) {
  AddServices(machine_, {{{"name", "Svc"}}, {{"name", "Gone"}, {"state", "running"}}});
  struct Case {
    const char* line;
    bool rebootPending;
    bool result;
    const char* service;
    std::string state;
    Lines log;
  };
  // The cases run in order on the same two services. With a reboot pending, a plain Start is
  // skipped, logged and still successful, and Svc stays at 1; the extra "false" in the next line
  // makes it start all the same and reach 4. Stopping or deleting a service that is not there
  // succeeds, while starting or describing one fails. Pause is no known operation: it fails
  // without a log line.
  const Case cases[] = {
      {"Service,Start,Svc",
       true,
       true,
       "Svc",
       "1\n",
       {"ServiceAction::startService: Could not start service Svc due to reboot."}},
      {"Service,Start,Svc,false", true, true, "Svc", "4\n", {}},
      {"Service,Stop,Svc", false, true, "Svc", "1\n", {}},
      {"Service,start,Svc", false, true, "Svc", "4\n", {}},
      {"Service,SetDescription,Svc,Prints for the suite", false, true, "Svc", "4\n", {}},
      {"Service,Delete,Gone",
       false,
       true,
       "Gone",
       "",
       {"ServiceControl::Delete: this service is running, first we will stop it."}},
      // A service already gone needs no deletion, nor a stop.
      {"Service,Delete,Gone", false, true, "Gone", "", {}},
      {"Service,Start,Missing",
       false,
       false,
       "Missing",
       "",
       {"ServiceAction::startService: Could not start service Missing."}},
      {"Service,Stop,Missing", false, true, "Missing", "", {}},
      {"Service,SetDescription,Missing,x",
       false,
       false,
       "Missing",
       "",
       {"ServiceAction::setDesc: Failed to set the description for Missing service."}},
      {"Service,Pause,Svc", false, false, "Svc", "4\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    // Set before the line is performed, as the start looks at the flag at that moment.
    RebootRequired = c.rebootPending;
    EXPECT_EQ(PerformLine(c.line), c.result);
    EXPECT_EQ(ServiceState(c.service), c.state);
    EXPECT_EQ(LogLines(), c.log);
  }
  EXPECT_EQ(SqlOnMachine(machine_.Root(), "SELECT description FROM services WHERE name = 'Svc'"),
            "Prints for the suite\n");
}

TEST_F(ProgramActionTest, ServiceWeightsFollowTheOperation) {
  // An unknown or empty operation still builds an action, but one of weight 0, so it adds nothing
  // to the progress total.
  const std::pair<const char*, int> cases[] = {
      {"Create", 10},        {"Delete", 5},   {"Start", 15}, {"Stop", 15},
      {"SetDescription", 2}, {"Recycle", 50}, {"Pause", 0},  {"", 0}};
  for (const auto& c : cases) {
    std::unique_ptr<Action> action = CustomFactory().makeAction("Service", {c.first, "Svc"});
    ASSERT_NE(action, nullptr) << c.first;
    EXPECT_EQ(action->getWeight(), c.second) << c.first;
  }
}

TEST_F(ProgramActionTest, RecyclePausesBetweenStopAndStartWhateverAPendingReboot) {
  AddServices(machine_, {{{"name", "Svc"}, {"state", "running"}}});
  // A plain Start would be skipped with this flag set. Recycle has to bring the service back up,
  // since it has just stopped it itself.
  RebootRequired = true;
  struct Case {
    const char* line;
    uint64_t pause;
  };
  // A negative pause is none, not an endless one.
  const Case cases[] = {{"Service,Recycle,Svc,2000", 2000},
                        {"Service,Recycle,Svc,-1", 0},
                        {"Service,Recycle,Svc", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool result = false;
    EXPECT_EQ(Elapsed(c.line, &result), c.pause);
    EXPECT_TRUE(result);
    EXPECT_EQ(ServiceState("Svc"), "4\n");
  }
  // The log is not cleared inside the loop, so this covers all three lines.
  EXPECT_TRUE(LogLines().empty());

  // A missing service stops at once, and cannot start after the pause.
  EXPECT_EQ(Elapsed("Service,Recycle,Missing,2000"), 2000u);
  EXPECT_EQ(LogLines(), Lines{"ServiceAction::startService: Could not start service Missing."});
}

TEST_F(ProgramActionTest, ALibraryFunctionIsCalledWithItsTextAndTheLibraryStaysLoaded) {
  std::ifstream in(RUN_LIBRARY, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  machine_.WriteFile("C:\\Suite\\tool.dll", bytes.str());
  struct Case {
    const char* line;
    bool result;
    Lines log;
  };
  // The three failures are told apart in the log: the function ran and reported failure, the
  // library has no such function, or the library could not be loaded, with 126 as the system's
  // code.
  const Case cases[] = {
      {"RunLibFunction,C:\\Suite\\tool.dll,Succeed,hello world", true, {}},
      {"RunLibFunction,C:\\Suite\\tool.dll,Refuse,no",
       false,
       {"RunLibAction::Perform: The function Refuse failed."}},
      {"RunLibFunction,C:\\Suite\\tool.dll,Missing,x",
       false,
       {"RunLibAction::Perform: Call to the function Missing failed."}},
      {"RunLibFunction,C:\\Suite\\none.dll,Succeed,x",
       false,
       {"RunLibAction::Perform: could not load the DLLnone.dll. (error code: 126)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    EXPECT_EQ(PerformLine(c.line), c.result);
    EXPECT_EQ(LogLines(), c.log);
  }

  ActionSet set = SetOfLines({"RunLibFunction,C:\\Suite\\tool.dll,Succeed,kept"});
  ASSERT_TRUE(set.at(0).Perform());
  // A second load while the action holds the library reaches the same copy, with what the
  // action handed it; once the action is gone, a load starts afresh.
  const auto lastCall = [] {
    HMODULE module = LoadLibraryA("C:\\Suite\\tool.dll");
    using LastCall = const char* (*)();
    // The detour through void (*)() avoids the warning some compilers give for a cast between
    // unlike function types.
    auto function = reinterpret_cast<LastCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "LastCall")));
    // Copied into a string before FreeLibrary, because the pointer may lead into memory that goes
    // away with the library.
    const std::string text = function ? function() : "";
    FreeLibrary(module);
    return text;
  };
  // The text after the bar is the line's last parameter, which this load can see only because the
  // action has kept the library in memory. Clearing the set destroys the action and lets go of it.
  EXPECT_EQ(lastCall(), "C:\\debug.log|kept");
  set.clear();
  EXPECT_EQ(lastCall(), "(none)|");
}

TEST_F(ProgramActionTest, AProgramWaitedForAdvancesTheProgressWhileItRuns) {
  // The program ends with exit code 3 after 4000 simulated milliseconds.
  winsim::SetProgramOutcome("tool", 3, 4000);
  RecordingTransfer transfer;
  CurrentGuiTransfer = &transfer;
  ActionSet set = SetOfLines({"RunProgram,C:\\Suite\\tool.exe,TRUE,10,/x \"a b\""});
  ASSERT_EQ(set.getTotalWeight(), 10);
  const uint64_t before = winsim::ClockNow();
  // The program's exit code is not the action's result.
  EXPECT_EQ(set.Thaw("Comp", false), ActionSet::kDone);
  EXPECT_EQ(winsim::ClockNow() - before, 4000u);
  // About one unit a second while it runs, and the rest from the set after it.
  ASSERT_GE(transfer.advanced.size(), 4u);
  // The last entry is the set's own and brings the total up to the weight of 10. With four ticks
  // of 1, for example, it would be 6.
  const size_t ticks = transfer.advanced.size() - 1;
  EXPECT_EQ(std::vector<int>(transfer.advanced.begin(), transfer.advanced.end() - 1),
            std::vector<int>(ticks, 1));
  EXPECT_EQ(std::accumulate(transfer.advanced.begin(), transfer.advanced.end(), 0), 10);

  const auto started = winsim::JournalEntries("CreateProcess");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["commandLine"], "\"C:\\Suite\\tool.exe\" /x \"a b\"");
  EXPECT_EQ(started[0]["creationFlags"], 0x228);
  EXPECT_EQ(started[0]["showCommand"], SW_SHOWNA);
  EXPECT_EQ(started[0]["directory"], "C:\\Suite");
  EXPECT_EQ(started[0]["token"], "none");
}

TEST_F(ProgramActionTest, ProgramModesStartDetachedOrLeaveTheProgramToTheHost) {
  winsim::SetProgramOutcome("tool", 0, 4000);
  // The program would run for 4000 milliseconds, so an elapsed time of 0 shows that the action did
  // not wait for it.
  EXPECT_EQ(Elapsed("RunProgram,C:\\Suite\\tool.exe,FALSE,0,/quiet"), 0u);
  EXPECT_EQ(Started(), Lines{"\"C:\\Suite\\tool.exe\" /quiet"});

  // Run later: nothing starts; the host gets the command line when there is one.
  EXPECT_TRUE(PerformLine("RunProgram,C:\\Suite\\later.exe,RunLater,0,/a"));
  RecordingTransfer transfer;
  CurrentGuiTransfer = &transfer;
  // A mode that is neither TRUE nor FALSE is treated like RunLater. With a transfer set, the
  // quoted command line goes to the host as a request; the line before had none to send it to and
  // still succeeded.
  EXPECT_TRUE(PerformLine("RunProgram,C:\\Suite\\later.exe,anything,0,/a"));
  EXPECT_EQ(transfer.requests, Lines{"5|\"C:\\Suite\\later.exe\" /a|-1"});
  EXPECT_EQ(Started().size(), 1u);
}

TEST_F(ProgramActionTest, AsUserStartsWithTheLimitedTokenWhereWindowsHasOne) {
  for (const char* windows : {"XP", "2000"}) {
    SCOPED_TRACE(windows);
    SetWindows(machine_, windows);
    EXPECT_TRUE(PerformLine("RunProgramAsUser,C:\\Suite\\tool.exe,FALSE"));
    const auto started = winsim::JournalEntries("CreateProcess");
    ASSERT_FALSE(started.empty());
    // On 2000 the action falls back to the ordinary call. The newest journal entry is the one to
    // look at, since the second turn still finds the first turn's start before it.
    EXPECT_EQ(started.back()["function"],
              std::string(windows) == "XP" ? "CreateProcessAsUserA" : "CreateProcessA");
  }
}

TEST_F(ProgramActionTest, AProgramThatCannotStartFails) {
  // A file outside the machine, on Z:, does not start.
  const std::string onZ = ProgramDirectoryUp(0) + "\\CTestTestfile.cmake";
  for (const char* mode : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(mode);
    ClearLog();
    EXPECT_FALSE(PerformLine("RunProgram," + onZ + "," + mode));
    EXPECT_EQ(LogLines(), Lines{"RunProgramAction::Perform: could not run CTestTestfile.cmake."});
  }
}

// Declared before any test that loads the process's uninstall log.
TEST_F(ProgramActionTest, AWaitedProgramLeavesALogThatWasNeverLoadedOnDisk) {
  // The log belongs to the process, so this holds only while no earlier test has loaded it.
  // Running the tests in another order in one process can break the precondition.
  ASSERT_FALSE(GlobalUninstallLog().isLoaded());
  const std::string file = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
  const std::string kept = "[Install]\r\nSuite=1\r\n";
  machine_.WriteFile(file, kept);
  EXPECT_TRUE(PerformLine("RunProgram,C:\\Suite\\tool.exe,TRUE"));
  // An action that saved the log without looking at isLoaded would write over the file, so its
  // content has to come back unchanged.
  EXPECT_EQ(machine_.ReadFile(file), kept);
}

TEST_F(ProgramActionTest, AWaitedProgramSeesTheLoadedLogAndItIsReadBack) {
  const std::string file = "C:\\WINDOWS\\system32\\CvnFiles.ulf";
  machine_.WriteFile(file, "[Install]\r\nSuite=1\r\n");
  UninstallLog& log = GlobalUninstallLog();
  log.Clear();
  log.Load(false, false);
  // The item is in memory alone at this point. Finding it in the file afterwards shows that the
  // action saved the log before the start, and finding it in the log shows that reading the file
  // back did not lose it.
  log.addItem(UninstallLog::kFile, "Suite", "C:\\Suite\\a.dll");
  // The program adds to the file while it runs: here, before it starts, as its run is simulated.
  EXPECT_TRUE(PerformLine("RunProgram,C:\\Suite\\tool.exe,TRUE"));
  EXPECT_NE(machine_.ReadFile(file).find("C:\\Suite\\a.dll"), std::string::npos);
  EXPECT_TRUE(log.hasItem(UninstallLog::kFile, "Suite", "C:\\Suite\\a.dll"));
  log.Clear();
}

TEST_F(ProgramActionTest, AMutexIsHeldForItsTimeWhenItCanBeHadWithinHalfASecond) {
  struct Case {
    const char* line;
    uint64_t elapsed;
    Lines log;
  };
  // The third parameter is how long the mutex is held, in milliseconds; a negative or absent one
  // means no hold at all. An operation other than Create is logged by the constructor and counts
  // as success without taking the mutex.
  const Case free[] = {
      {"Mutex,Create,SuiteLock,300", 300, {}},
      {"Mutex,create,SuiteLock,-1", 0, {}},
      {"Mutex,Create,SuiteLock", 0, {}},
      {"Mutex,Open,SuiteLock,300", 0, {"MutexAction::ctor: Invalid operation: Open"}},
  };
  for (const Case& c : free) {
    SCOPED_TRACE(c.line);
    ClearLog();
    bool result = false;
    EXPECT_EQ(Elapsed(c.line, &result), c.elapsed);
    EXPECT_TRUE(result);
    EXPECT_EQ(LogLines(), c.log);
  }

  // Another thread holds it: the action gives up after half a second, successfully.
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  bool done = false;
  // A Windows mutex can be taken again by the thread that owns it, so a second thread has to hold
  // it to make the action wait. That thread takes it before it sets held, and the test goes on
  // only after seeing held.
  std::thread holder([&] {
    Mutex mutex("SuiteLock");
    mutex.Wait(0);
    std::unique_lock<std::mutex> hold(lock);
    held = true;
    changed.notify_all();
    // Waiting releases lock, not SuiteLock, so the test can go on while the named mutex stays
    // taken until done is set.
    changed.wait(hold, [&] { return done; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return held; });
  }
  bool result = false;
  // The 500 is the time spent trying; the 5000 of holding never begins. These are EXPECT checks,
  // not ASSERT, so a failure still reaches the join below: leaving with the thread unjoined would
  // end the whole process.
  EXPECT_EQ(Elapsed("Mutex,Create,SuiteLock,5000", &result), 500u);
  EXPECT_TRUE(result);
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  changed.notify_all();
  holder.join();
}

TEST_F(ProgramActionTest, AnInstallerPackageRunsThroughMsiexecQuoted) {
  struct Case {
    const char* line;
    const char* installerLocation;  // null: not set
    unsigned setupExit;
    unsigned msiexecExit;
    bool result;
    bool reboot;
    Lines started;
    Lines log;
  };
  const std::string package = " /i \"C:\\Suite\\Suite Setup.msi\" /q";
  const std::string fallback = "\"C:\\WINDOWS\\system32\\msiexec.exe\"" + package;
  const std::string setup = "C:\\Suite\\instmsi.exe /c:\"msiinst /delayrebootq\"";
  // With one package, msiexec comes from InstallerLocation if that is set and from the system
  // folder otherwise. With a setup program in front, that runs first: its exit code 1 ends the
  // action before msiexec starts, while 3010 lets it go on. Exit code 3010 from either program
  // means success with a reboot needed; 1603 from msiexec is a failure.
  const Case cases[] = {
      {"MsiPackage,C:\\Suite\\Suite Setup.msi", nullptr, 0, 0, true, false, {fallback}, {}},
      {"MsiPackage,C:\\Suite\\Suite Setup.msi,,surplus",
       "C:\\Program Files\\Installer\\",
       0,
       0,
       true,
       false,
       {"\"C:\\Program Files\\Installer\\msiexec\"" + package},
       {}},
      {"MsiPackage,C:\\Suite\\Suite Setup.msi",
       nullptr,
       0,
       3010,
       true,
       true,
       {fallback},
       {"! Reboot Required: Due to MSI installation. Inside MsiPackageInstallAction::Perform."}},
      {"MsiPackage,C:\\Suite\\Suite Setup.msi",
       nullptr,
       0,
       1603,
       false,
       false,
       {fallback},
       {"Failed to install Suite Setup.msi (error code 1603)"}},
      {"MsiPackage,C:\\Suite\\instmsi.exe,C:\\Suite\\Suite Setup.msi",
       nullptr,
       3010,
       0,
       true,
       true,
       {setup, fallback},
       {"! Reboot Required: Due to MSI installation. Inside MsiPackageInstallAction::Perform."}},
      {"MsiPackage,C:\\Suite\\instmsi.exe,C:\\Suite\\Suite Setup.msi",
       nullptr,
       1,
       0,
       false,
       false,
       {setup},
       {"Failed to install Windows Installer (error code 1)"}},
  };
  const char* installerKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Installer";
  machine_.WriteFile("C:\\Program Files\\Installer\\readme.txt", "the installer's folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    RebootRequired = false;
    // Removed in each turn so that the location written for the second case does not carry over
    // into the later ones.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, installerKey);
    if (c.installerLocation)
      WriteRegistryText(HKEY_LOCAL_MACHINE, installerKey, "InstallerLocation", c.installerLocation);
    winsim::SetProgramOutcome("instmsi", c.setupExit);
    winsim::SetProgramOutcome("msiexec", c.msiexecExit);
    const size_t before = Started().size();
    EXPECT_EQ(PerformLine(c.line), c.result);
    const Lines started = Started();
    // The journal grows from case to case, so the entries counted before the line are skipped.
    // What is left must match in order, setup program first.
    EXPECT_EQ(Lines(started.begin() + static_cast<long>(before), started.end()), c.started);
    EXPECT_EQ(RebootRequired, c.reboot);
    EXPECT_EQ(LogLines(), c.log);
  }
}

}  // namespace
