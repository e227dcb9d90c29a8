/*
 * Runs action lines for window messages, user messages and the removal of a bidi engine, and
 * checks the return value, the action log and what reached the system. A line becomes an action
 * through Run or ActionOfLine, and its effect is read back from the call journal, a recording
 * transfer or the engine library itself. The fixtures build on each other: the first puts the
 * clock under manual control and clears the global transfer afterwards, the second adds the engine
 * library and its running service. Tables of cases share one machine, so each pass resets the
 * state that it compares.
 */
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "ActionLine.h"
#include "TestActions.h"
#include "WindowsSetup.h"
#include "actions/MessageActions.h"
#include "winsim/Clock.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"

namespace {

using namespace winsim::testing;
using actions_test::ActionLineFixture;
using actions_test::ActionOfLine;
using Lines = std::vector<std::string>;

constexpr char kShutdownMessage[] = "UWM_SHUTDOWN_APP-{3F6A90C2-7B15-4e2d-8C63-5E91B7A03F64}";

// Keeps each message as caption, bar and text, so a case can state what was shown as a plain list,
// such as "Suite|Removed".
class ShowingTransfer : public actions_test::RecordingTransfer {
 public:
  void showMessage(const CStdString& caption, const CStdString& text) override {
    shown.push_back(caption + "|" + text);
  }
  Lines shown;
};

class MessageActionTest : public ActionLineFixture {
 protected:
  void SetUp() override {
    ActionLineFixture::SetUp();
    winsim::SetManualClock(true);
  }
  void TearDown() override {
    // The global may still hold the address of a transfer that was local to a test body and is
    // gone by now, so it is cleared before the rest of the teardown.
    CurrentGuiTransfer = nullptr;
    winsim::SetManualClock(false);
    ActionLineFixture::TearDown();
  }
};

TEST_F(MessageActionTest, OnlyTheShutdownAliasIsBroadcastToTheMachinesPrograms) {
  std::string error;
  // Gives the broadcast a window to reach; its title is what the journal must list under
  // "reached".
  ASSERT_TRUE(winsim::AddRunningProgram(
      machine_.Root(),
      {{"path", "C:\\Suite\\monitor.exe"}, {"windows", {{{"title", "Suite Monitor"}}}}}, &error))
      << error;
  struct Case {
    const char* line;
    bool sent;
    Lines log;
  };
  // The words match without regard to case. An unknown or absent alias is passed over silently,
  // and only a wrong operation word is logged. The action still succeeds in all these cases, so
  // the journal is what tells sent from not sent.
  const Case cases[] = {
      {"WindowsMessage,Broadcast,ShutdownApps", true, {}},
      {"WindowsMessage,broadcast,SHUTDOWNAPPS", true, {}},
      {"WindowsMessage,Broadcast,CloseApps", false, {}},
      {"WindowsMessage,Broadcast", false, {}},
      {"WindowsMessage,Brodcast,ShutdownApps",
       false,
       {"WindowsMessageAction::ctor: Invalid operation: Brodcast"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    // The journal keeps the entries of earlier cases, so the count is compared with the one taken
    // just before the run.
    const size_t before = winsim::JournalEntries("SendMessageTimeout").size();
    EXPECT_TRUE(Run(c.line));
    EXPECT_EQ(LogLines(), c.log);
    const auto sent = winsim::JournalEntries("SendMessageTimeout");
    ASSERT_EQ(sent.size(), before + (c.sent ? 1 : 0));
    // Without a new entry, the last one would belong to an earlier case.
    if (!c.sent) continue;
    EXPECT_EQ(sent.back()["name"], kShutdownMessage);
    EXPECT_EQ(sent.back()["flags"], SMTO_ABORTIFHUNG);
    EXPECT_EQ(sent.back()["timeout"], 100);
    EXPECT_EQ(sent.back()["reached"], nlohmann::json{"Suite Monitor"});
  }
}

TEST_F(MessageActionTest, AMessageIsShownOrLoggedAsItsModeSays) {
  struct Case {
    const char* line;
    bool host;
    bool result;
    Lines shown;
    Lines log;
  };
  // Only the modes that display need a transfer. DISPLAYLOG without one fails before it logs the
  // message, so its log holds the error alone and not "Suite: Removed".
  const Case cases[] = {
      {"PostMessage,LOG,Suite,Removed", false, true, {}, {"Suite: Removed"}},
      {"PostMessage,Display,Suite,Removed", true, true, {"Suite|Removed"}, {}},
      {"PostMessage,DISPLAYLOG,Suite,Removed", true, true, {"Suite|Removed"}, {"Suite: Removed"}},
      {"PostMessage,DISPLAY,Suite,Removed",
       false,
       false,
       {},
       {"PostMessageAction::postMessage: GuiTransfer is NULL and there is a message to be "
        "displayed."}},
      {"PostMessage,DisplayLog,Suite,Removed",
       false,
       false,
       {},
       {"PostMessageAction::postMessage: GuiTransfer is NULL and there is a message to be "
        "displayed."}},
      // No mode: nothing to do, done.
      {"PostMessage,SHOW,Suite,Removed", false, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    // A fresh transfer starts with an empty list. The global is set again in each pass before the
    // run, so it does not point at the transfer of the pass before.
    ShowingTransfer transfer;
    CurrentGuiTransfer = c.host ? &transfer : nullptr;
    EXPECT_EQ(Run(c.line), c.result);
    EXPECT_EQ(transfer.shown, c.shown);
    EXPECT_EQ(LogLines(), c.log);
  }
}

TEST_F(MessageActionTest, MessageActionsAreEqualByTheirWordsWithoutRegardToCase) {
  struct Case {
    const char* first;
    const char* second;
    bool equal;
  };
  // The two BidiUnst lines name different libraries and still count as equal, so the path takes no
  // part in that comparison, while the other actions compare their words.
  const Case cases[] = {
      {"WindowsMessage,Broadcast,ShutdownApps", "WindowsMessage,BROADCAST,shutdownapps", true},
      {"WindowsMessage,Broadcast,ShutdownApps", "WindowsMessage,Broadcast,Other", false},
      {"PostMessage,LOG,Suite,Removed", "PostMessage,log,SUITE,removed", true},
      {"PostMessage,LOG,Suite,Removed", "PostMessage,DISPLAY,Suite,Removed", false},
      {"PostMessage,LOG,Suite,Removed", "WindowsMessage,Broadcast,ShutdownApps", false},
      {"BidiUnst,C:\\a.dll", "BidiUnst,C:\\b.dll", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    // Both actions are temporaries that live until the end of this statement, which keeps the
    // reference handed to equals valid.
    EXPECT_EQ(ActionOfLine(c.first)->equals(*ActionOfLine(c.second)), c.equal);
  }
}

// The engine library on the machine, with its service running.
class BidiUnstTest : public MessageActionTest {
 protected:
  void SetUp() override {
    MessageActionTest::SetUp();
    machine_.WriteFile("C:\\Suite\\dqm.dll", ReadHostFile(BIDI_ENGINE_LIBRARY));
    AddServices(machine_, {{{"name", "cvndqms"}, {"state", "running"}}});
    // Held while the test runs, so that the action loads this very copy.
    engine_ = LoadLibraryA("C:\\Suite\\dqm.dll");
    ASSERT_NE(engine_, nullptr);
  }
  void TearDown() override {
    // The teardown also runs when SetUp stopped at its assertion, and then there is no library to
    // free.
    if (engine_) FreeLibrary(engine_);
    MessageActionTest::TearDown();
  }
  void SetOutcome(int outcome) {
    using SetOutcomeProc = void (*)(int);
    reinterpret_cast<SetOutcomeProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(engine_, "SetOutcome")))(outcome);
  }
  // The record lies in the library's own memory, so it shows the action's calls only while both
  // use the same loaded module. The text is copied into a string before it is compared.
  std::string Calls() {
    using CallsProc = const char* (*)();
    return reinterpret_cast<CallsProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(engine_, "Calls")))();
  }
  // A service that cannot be opened or queried counts as not running, so false alone does not tell
  // a stopped service from an absent one.
  static bool Running(const char* name) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    const bool running =
        service && QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
  }

  HMODULE engine_ = nullptr;
};

TEST_F(BidiUnstTest, TheEngineIsUnregisteredAndItsServiceStopped) {
  std::unique_ptr<Action> action = ActionOfLine("BidiUnst,C:\\Suite\\dqm.dll");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->getWeight(), 20);
  const uint64_t before = winsim::ClockNow();
  EXPECT_TRUE(action->Perform());
  EXPECT_FALSE(action->isFatalFailure());
  // The string fixes the order as well as the arguments: one register call, then an uninstall and
  // an unregister that both carry 42.
  EXPECT_EQ(Calls(), "Register(-1);Uninstall(42,0,0);Unregister(42);");
  EXPECT_FALSE(Running("cvndqms"));
  // A second before the stop and two after it, for the engine to let go.
  EXPECT_EQ(winsim::ClockNow() - before, 3000u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(BidiUnstTest, AFailureIsFatalForTheSetAndLeavesTheServiceRunning) {
  machine_.WriteFile("C:\\Suite\\other.dll", ReadHostFile(RUN_LIBRARY));
  struct Case {
    const char* line;
    int outcome;
    Lines log;
  };
  // The outcome is 0 in the last two cases, so their failure comes from the library named in the
  // line and not from the engine. Code 126 is the Windows error for a module that was not found.
  const Case cases[] = {
      {"BidiUnst,C:\\Suite\\dqm.dll", 7, {"BidiUnstAction::Perform: DqmUninstall returned code 7"}},
      // A library without the engine's exports has no outcome.
      {"BidiUnst,C:\\Suite\\other.dll",
       0,
       {"BidiUnstAction::Perform: DqmUninstall returned code -1"}},
      {"BidiUnst,C:\\Suite\\none.dll",
       0,
       {"BidiUnstAction::Perform: Failed to find DQM DLL.", "\tDLL Path: C:\\Suite\\none.dll",
        "\tLoadLibraryEx error: 126"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    // The engine stays loaded through the loop and would keep the 7 of the first case, so the
    // outcome is set in each pass.
    SetOutcome(c.outcome);
    std::unique_ptr<Action> action = ActionOfLine(c.line);
    EXPECT_FALSE(action->Perform());
    EXPECT_TRUE(action->isFatalFailure());
    EXPECT_EQ(LogLines(), c.log);
    EXPECT_TRUE(Running("cvndqms"));
  }
}

TEST_F(BidiUnstTest, AUsbPrinterOnWindows98KeepsTheEngine) {
  SetWindows(machine_, "98");
  // The printer leads to the USB monitor through its port usb001, and its name is what the refusal
  // must log.
  AddSpooler(machine_, nlohmann::json::parse(R"({
      "monitors": [{"name": "USB Monitor", "dll": "usbmon.dll", "environment": "Windows 4.0"}],
      "ports": [{"name": "usb001", "monitor": "USB Monitor"}],
      "drivers": [{"name": "Suite Driver", "environment": "Windows 4.0", "driverPath": "S.DRV",
                   "dataFile": "S.DAT", "configFile": "S.DRV"}],
      "printers": [{"name": "Desk Printer", "driver": "Suite Driver", "port": "usb001"}]})"));
  std::unique_ptr<Action> action = ActionOfLine("BidiUnst,C:\\Suite\\dqm.dll");
  EXPECT_FALSE(action->Perform());
  EXPECT_TRUE(action->isFatalFailure());
  EXPECT_EQ(LogLines(),
            Lines{"BidiUnstAction::Perform: cannot uninstall Bidi becuase of USB printer: Desk "
                  "Printer"});
  // The engine was not even asked.
  EXPECT_EQ(Calls(), "");
}

}  // namespace
