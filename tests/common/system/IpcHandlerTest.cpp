/*
 * Tests a request channel between a client and a server at two levels. The record tests write a
 * request into bytes and read it back without opening a channel. The channel tests start a server,
 * then a client, since a client without a server does not open. RecordingServer appends what it is
 * handed to a list under a mutex, and the tests compare that list with what was sent. They read it
 * straight after a send, which works because a send returns only once the server has applied the
 * request.
 */
#include "common/system/IpcHandler.h"

#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <winsim/Failures.h>

#include "LoggedMachineFixture.h"

namespace {

using winsim::testing::LoggedMachineFixture;

// A server that keeps what it was asked, in order.
class RecordingServer : public IpcHandler {
 public:
  // While the base destructor runs, the members and the HandleRequest override of this class are
  // already gone, so the channel has to close before that.
  ~RecordingServer() override { Close(); }

  bool HandleRequest(const IpcRequest& request) override {
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.push_back(request);
    return true;
  }

  // Returns a copy made under the lock, so the caller can compare it while the server goes on
  // receiving.
  std::vector<IpcRequest> Requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<IpcRequest> requests_;
};

std::vector<unsigned char> Record(const IpcRequest& request) {
  // The filler makes bytes that WriteIpcRequest leaves alone show up as 0xEE instead of passing
  // for cleared zeros.
  std::vector<unsigned char> record(kIpcRecordSize, 0xEE);
  WriteIpcRequest(request, record.data());
  return record;
}

TEST(IpcRecordTest, FieldsLieLittleEndianAtTheirOffsets) {
  const std::vector<unsigned char> record = Record({0x01020304, "Abc", -2});
  // Type takes bytes 0 to 3 with the low byte first; the text starts at 4, so "Abc" ends with its
  // NUL at 7.
  EXPECT_EQ(std::vector<unsigned char>(record.begin(), record.begin() + 8),
            (std::vector<unsigned char>{0x04, 0x03, 0x02, 0x01, 'A', 'b', 'c', 0}));
  // The rest of the text is cleared, so no earlier request shows through.
  EXPECT_EQ(std::vector<unsigned char>(record.begin() + 8, record.begin() + 516),
            std::vector<unsigned char>(508, 0));
  // -2 is 0xFFFFFFFE, so FE comes first. These four bytes start at 516 and end the record at 520.
  EXPECT_EQ(std::vector<unsigned char>(record.begin() + 516, record.end()),
            (std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ReadIpcRequest(record.data()), (IpcRequest{0x01020304, "Abc", -2}));
}

TEST(IpcRecordTest, TextsAreBoundByTheField) {
  // The text field has 512 bytes, one of them for the NUL, so 600 characters are cut to 511.
  const std::string longText(600, 'x');
  const struct {
    const char* name;
    std::vector<unsigned char> record;
    std::string text;
  } cases[] = {
      {"a long text keeps 511 bytes", Record({3, longText, 0}), std::string(511, 'x')},
      {"a text of 511 bytes stays whole", Record({3, std::string(511, 'y'), 0}),
       std::string(511, 'y')},
      {"an empty text", Record({3, "", 0}), ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ReadIpcRequest(test.record.data()).text, test.text) << test.name;
    // The NUL sits right behind the text; for 511 characters that is the last byte of the field.
    EXPECT_EQ(test.record[kIpcTextOffset + test.text.size()], 0) << test.name;
  }

  // A record written by someone else: no NUL in the whole field.
  std::vector<unsigned char> foreign(kIpcRecordSize, 'z');
  // Without a limit of its own the reader would run on into the value behind the text.
  EXPECT_EQ(ReadIpcRequest(foreign.data()).text, std::string(511, 'z'));
  // The text ends at its first NUL.
  foreign[kIpcTextOffset + 3] = 0;
  EXPECT_EQ(ReadIpcRequest(foreign.data()).text, "zzz");
}

class IpcHandlerTest : public LoggedMachineFixture {};

TEST_F(IpcHandlerTest, EveryRequestIsAppliedInOrderBeforeTheClientGoesOn) {
  RecordingServer server;
  // The argument picks the end to open: false for the server, true for the client.
  ASSERT_TRUE(server.Initialize(false));
  IpcClient client;
  ASSERT_TRUE(client.Initialize(true));

  const std::vector<IpcRequest> sent = {
      {kIpcGaugeRange, "", 70000},
      {kIpcSecondGaugeReset, "", 4},
      {kIpcStep, "", 5},
      {kIpcStatusText, "%Text%", 0},
      {kIpcMessage, "Title\nBody", 0},
      {kIpcExitProgram, "a.exe", 0},
      {9, "unknown", 1},
      {-1, "", 0},
  };
  for (size_t i = 0; i < sent.size(); ++i) {
    // Done is set for every request, the unknown ones too; each is applied before the next.
    EXPECT_TRUE(client.SendRequest(sent[i].type, sent[i].text, sent[i].value)) << i;
    // No wait is needed before counting, because SendRequest returns after HandleRequest has run.
    EXPECT_EQ(server.Requests().size(), i + 1);
  }
  EXPECT_EQ(server.Requests(), sent);
}

TEST_F(IpcHandlerTest, AFloodOfRequestsArrivesWholeAndInOrder) {
  RecordingServer server;
  ASSERT_TRUE(server.Initialize(false));
  IpcClient client;
  ASSERT_TRUE(client.Initialize(true));
  constexpr int kRequests = 100000;
  // The index travels in the text and in the value, so a lost, repeated or mixed-up record shows
  // at its exact position.
  for (int i = 0; i < kRequests; ++i)
    ASSERT_TRUE(client.SendRequest(kIpcStep, std::to_string(i), i));

  const std::vector<IpcRequest> received = server.Requests();
  // The size has to match before the loop below may index received.
  ASSERT_EQ(received.size(), static_cast<size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i)
    ASSERT_EQ(received[i], (IpcRequest{kIpcStep, std::to_string(i), i})) << i;
}

TEST_F(IpcHandlerTest, AClientWithoutServerReportsNothing) {
  IpcClient client;
  EXPECT_FALSE(client.Initialize(true));
  EXPECT_FALSE(client.SendRequest(kIpcStep, "", 1));
  EXPECT_FALSE(client.IsOpen());
}

TEST_F(IpcHandlerTest, OneServerAtATime) {
  RecordingServer first;
  ASSERT_TRUE(first.Initialize(false));
  RecordingServer second;
  EXPECT_FALSE(second.Initialize(false));
  EXPECT_TRUE(Logged("IpcHandler::Initialize: another server has the channel."));

  // The failed server leaves the first one listening.
  {
    // The inner scope ends the client before the first server closes, so just the failed server is
    // still around when the third one opens.
    IpcClient client;
    ASSERT_TRUE(client.Initialize(true));
    EXPECT_TRUE(client.SendRequest(kIpcStatusText, "still here", 0));
  }
  EXPECT_EQ(first.Requests(), (std::vector<IpcRequest>{{kIpcStatusText, "still here", 0}}));

  // Once the first has closed, the channel opens again, while the failed server still lives.
  first.Close();
  RecordingServer third;
  EXPECT_TRUE(third.Initialize(false));
}

TEST_F(IpcHandlerTest, SignalsLeftByAnEndedRunAnswerNoRequestOfTheNextServer) {
  // A client that died between Exec and Done, with nobody listening.
  HANDLE exec = CreateEventA(nullptr, FALSE, FALSE, "ApplicationSpecificExec");
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, "ApplicationSpecificDone");
  // Both events are auto-reset, so a signal stays until a wait takes it. The two open handles keep
  // the named events, and with them the old signals, alive until the server starts.
  SetEvent(exec);
  SetEvent(done);

  RecordingServer server;
  ASSERT_TRUE(server.Initialize(false));
  IpcClient client;
  ASSERT_TRUE(client.Initialize(true));
  // A leftover Done would let this send return before its request was applied; a leftover Exec
  // would make the server handle a record that nobody sent.
  EXPECT_TRUE(client.SendRequest(kIpcExitProgram, "first.exe", 0));
  // Applied before the send returned, and alone.
  EXPECT_EQ(server.Requests(), (std::vector<IpcRequest>{{kIpcExitProgram, "first.exe", 0}}));
  CloseHandle(exec);
  CloseHandle(done);
}

TEST_F(IpcHandlerTest, AnEndWithoutItsViewOrEventsDoesNotOpen) {
  for (const char* function : {"MapViewOfFile", "CreateEventA"}) {
    for (bool client : {false, true}) {
      RecordingServer server;
      if (client) {
        // Without a running server the client end would fail for that reason and not for the
        // failure set up below.
        ASSERT_TRUE(server.Initialize(false));
      }
      RecordingServer end;
      // Set only after the helper server is up, so that the failure meets the end under test.
      winsim::FailNextCall(function, ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_FALSE(end.Initialize(client)) << function << " client " << client;
      EXPECT_FALSE(end.IsOpen());
      EXPECT_EQ(TakeLogLines(), std::vector<std::string>{"IpcHandler::Initialize: the channel "
                                                         "cannot be opened (error code: 8)."})
          << function << " client " << client;
      // Nothing of the failed end stays behind: a server can open the channel.
      if (!client) {
        EXPECT_TRUE(end.Initialize(false)) << function;
      }
    }
  }
}

}  // namespace
