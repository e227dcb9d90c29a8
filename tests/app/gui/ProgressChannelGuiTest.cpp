#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "ChildProcess.h"
#include "MachineFixture.h"
#include "ProcessThreads.h"
#include "common/DebugLog.h"
#include "common/MainThreadQueue.h"
#include "common/NlsFile.h"
#include "gui/TextControls.h"
#include "gui/WindowRegistry.h"
#include "gui/Windows.h"
#include "install/GUI/Uninstall/EngineRunner.h"
#include "install/GUI/Uninstall/IpcGui.h"
#include "install/GUI/Uninstall/UninstallApp.h"
#include "winsim/Journal.h"

namespace {

struct Request {
  int type;
  int value;
  std::string text;
};

// The uninstaller's progress window while an engine reports: two gauges, a status page and a
// status edit box, registered by name, and the channel's server end listening for them.
class ProgressChannelTest : public winsim::testing::MachineFixture {
 protected:
  void SetUp() override {
    WindowRegistry::Reset();
    wxGetApp().GetExitPrograms().clear();
    machine_.WriteFile("C:\\en.nls", "[Progress]\r\nRemoving=Removing the printer\r\n");
    NlsFile::LoadFile("C:\\en.nls", "en");
    frame_ = new wxFrame(nullptr, wxID_ANY, "Progress");
    add("Gauge", new wxGauge(frame_, wxID_ANY, 100));
    add("Gauge2", new wxGauge(frame_, wxID_ANY, 100));
    add("Status", new TextWindow(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0));
    add("StatusEdit", new wxTextCtrl(frame_, wxID_ANY));
    threadsBefore_ = winsim::testing::ProcessThreadCount();
  }

  void TearDown() override {
    channel_.reset();
    EXPECT_TRUE(winsim::testing::WaitForProcessThreads(threadsBefore_))
        << "the channel's threads did not end";
    frame_->Destroy();
    WindowRegistry::Reset();
    NlsFile::Reset();
    wxGetApp().GetExitPrograms().clear();
  }

  void add(const char* name, wxWindow* window) {
    WindowRegistry::SetWindow(WindowRegistry::Register(name), window);
  }

  void listen(const char* status = "Status") {
    channel_ = std::make_unique<IpcGui>("Gauge", status, "Gauge2", false);
    ASSERT_TRUE(channel_->Initialize(false));
  }

  // Runs the body on a thread of its own while this thread makes the windows' changes; returns
  // once the body has ended and every change it caused is made.
  template <class Body>
  static void WhileTheMainThreadWorks(Body body) {
    std::atomic<bool> ended{false};
    std::thread client([&] {
      body();
      ended = true;
      GetMainThreadQueue().Wake();
    });
    GetMainThreadQueue().RunUntil([&] { return ended.load(); });
    client.join();
  }

  // Sends the requests from a client on another thread of this process.
  static void Send(const std::vector<Request>& requests) {
    WhileTheMainThreadWorks([&] {
      IpcClient client;
      ASSERT_TRUE(client.Initialize(true));
      for (const Request& request : requests)
        EXPECT_TRUE(client.SendRequest(request.type, request.text, request.value));
    });
  }

  // Runs the client program with these arguments in a process of its own; its exit code.
  static int RunClientProgram(const std::vector<std::string>& requests) {
    int exitCode = -1;
    std::vector<std::string> arguments = {IPC_CLIENT};
    arguments.insert(arguments.end(), requests.begin(), requests.end());
    WhileTheMainThreadWorks([&] { exitCode = winsim::testing::RunProgram(arguments); });
    return exitCode;
  }

  static wxGauge* gauge(const char* name) {
    return static_cast<wxGauge*>(WindowRegistry::GetWindowByName(name));
  }

  // The boxes shown as caption and text, sorted: each has a thread of its own. The channel
  // closes first, so that only the boxes' threads are waited for.
  std::vector<std::pair<std::string, std::string>> boxes() {
    channel_.reset();
    EXPECT_TRUE(winsim::testing::WaitForProcessThreads(threadsBefore_))
        << "the boxes' threads did not end";
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& box : winsim::JournalEntries("MessageBox")) {
      EXPECT_EQ(box["type"], MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
      shown.emplace_back(box["caption"], box["text"]);
    }
    std::sort(shown.begin(), shown.end());
    return shown;
  }

  wxFrame* frame_ = nullptr;
  std::unique_ptr<IpcGui> channel_;
  int threadsBefore_ = 0;
};

TEST_F(ProgressChannelTest, EveryRequestOfAnotherProcessReachesTheWindows) {
  listen();
  EXPECT_EQ(RunClientProgram({
                "0,70000,",
                "1,10,",
                "2,5,",
                "3,0,%Progress.Removing% Office",
                "4,0,Engine\\nThe driver is in use.",
                "4,0,No title here",
                "5,0,C:\\Tools\\cleanup.exe /quiet",
                "9,1,ignored",
                "5,0,second.exe",
            }),
            0);

  // 70000 modulo 65536; the step moves both gauges.
  EXPECT_EQ(gauge("Gauge")->GetRange(), 4464);
  EXPECT_EQ(gauge("Gauge")->GetValue(), 5);
  EXPECT_EQ(gauge("Gauge2")->GetRange(), 10);
  EXPECT_EQ(gauge("Gauge2")->GetValue(), 5);
  EXPECT_EQ(static_cast<TextWindow*>(WindowRegistry::GetWindowByName("Status"))->GetText(),
            "Removing the printer Office");
  EXPECT_EQ(wxGetApp().GetExitPrograms(),
            (std::vector<CStdString>{"C:\\Tools\\cleanup.exe /quiet", "second.exe"}));
  EXPECT_EQ(boxes(), (std::vector<std::pair<std::string, std::string>>{
                         {"", "No title here"}, {"Engine", "The driver is in use."}}));
}

TEST_F(ProgressChannelTest, AFloodOfAnotherProcessLosesNothingAndKeepsItsOrder) {
  listen();
  constexpr int kRequests = 100000;
  EXPECT_EQ(RunClientProgram({"exits=" + std::to_string(kRequests)}), 0);
  const std::vector<CStdString>& programs = wxGetApp().GetExitPrograms();
  ASSERT_EQ(programs.size(), static_cast<size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i)
    ASSERT_EQ(programs[i], "program" + std::to_string(i) + ".exe") << i;
}

TEST_F(ProgressChannelTest, GaugesTakeSixteenBitRangesAndStepFromTheLastPositionSet) {
  const struct {
    const char* name;
    std::vector<Request> requests;
    int range;
    int value;
    int secondRange;
    int secondValue;
  } cases[] = {
      {"a range above 65535 keeps its low 16 bits", {{0, 65536 + 300, ""}}, 300, 0, 100, 0},
      {"a negative range too", {{0, -1, ""}}, 65535, 0, 100, 0},
      {"steps add up on both gauges", {{2, 30, ""}, {2, 12, ""}}, 100, 42, 100, 42},
      {"the second gauge starts again at its new range",
       {{2, 30, ""}, {1, 8, ""}, {2, 5, ""}},
       100,
       35,
       8,
       5},
      {"a position beyond the range shows the full bar and steps go on from it",
       {{0, 50, ""}, {2, 40, ""}, {2, 40, ""}, {0, 200, ""}, {2, 10, ""}},
       200,
       90,
       100,
       90},
      {"a step below zero shows an empty bar", {{2, -20, ""}}, 100, 0, 100, 0},
  };
  for (const auto& test : cases) {
    for (const char* name : {"Gauge", "Gauge2"}) {
      gauge(name)->SetRange(100);
      gauge(name)->SetValue(0);
    }
    // A new channel for each case: the positions it set belong to it.
    listen();
    Send(test.requests);
    EXPECT_EQ(gauge("Gauge")->GetRange(), test.range) << test.name;
    EXPECT_EQ(gauge("Gauge")->GetValue(), test.value) << test.name;
    EXPECT_EQ(gauge("Gauge2")->GetRange(), test.secondRange) << test.name;
    EXPECT_EQ(gauge("Gauge2")->GetValue(), test.secondValue) << test.name;
    channel_.reset();
  }
}

TEST_F(ProgressChannelTest, StatusTextsGoToAnEditBoxAndControlsOfAnotherClassAreLeftAlone) {
  // The status named after a gauge, and the gauges named after text controls.
  channel_ = std::make_unique<IpcGui>("StatusEdit", "Gauge", "Status", false);
  ASSERT_TRUE(channel_->Initialize(false));
  Send({{3, 0, "Done"}, {0, 10, ""}, {2, 3, ""}});
  EXPECT_EQ(gauge("Gauge")->GetValue(), 0);
  EXPECT_EQ(gauge("Gauge")->GetRange(), 100);

  listen("StatusEdit");
  Send({{3, 0, "%Progress.Removing% Home"}});
  EXPECT_EQ(static_cast<wxTextCtrl*>(WindowRegistry::GetWindowByName("StatusEdit"))->GetValue(),
            "Removing the printer Home");
}

TEST_F(ProgressChannelTest, AQuietChannelLogsItsMessagesInsteadOfShowingThem) {
  GetDebugLog().SetFile("C:\\quiet.log");
  channel_ = std::make_unique<IpcGui>("Gauge", "Status", "Gauge2", true);
  ASSERT_TRUE(channel_->Initialize(false));
  Send({{4, 0, "Engine\nThe driver is in use."}, {4, 0, "No title"}});
  GetDebugLog().SetFile("");
  EXPECT_EQ(machine_.ReadFile("C:\\quiet.log"), "Engine:The driver is in use.\r\n:No title\r\n");
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ProgressChannelTest, TheEndOfARunEndsItsProgressWindowWhenEverItsLoopStarts) {
  // The popup holds the gauge: its content is the registered page the gauge lies on.
  auto* page = new wxPanel(frame_);
  add("ProgressPage", page);
  add("PopupGauge", new wxGauge(page, wxID_ANY, 100));
  const struct {
    const char* name;
    bool byItsId;
    bool endBeforeTheLoop;
  } cases[] = {
      {"the run's own window, ended inside its loop", true, false},
      {"the run's own window, ended before its loop starts", true, true},
      {"the window that holds the gauge, ended inside its loop", false, false},
  };
  for (const auto& test : cases) {
    auto* popup = new PopupWindow(frame_, "ProgressPage", nullptr);
    ASSERT_TRUE(popup->IsBuilt());
    auto state = std::make_shared<EngineRunState>();
    // No engine library there: the run ends at once, and still ends the window.
    auto params = std::make_unique<EngineRunParams>(PathObject("C:\\Missing\\engine.dll"),
                                                    PathObject("C:\\run.isf"), "", "");
    auto* thread = new EngineThread(std::move(params), "PopupGauge", false, state,
                                    test.byItsId ? popup->GetId() : -1);
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    state->WaitUntilIdle();
    if (test.endBeforeTheLoop) GetMainThreadQueue().RunPending();
    EXPECT_EQ(popup->ShowModal(), wxID_OK) << test.name;
    delete popup;
  }
}

}  // namespace
