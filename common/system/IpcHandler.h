// The progress channel between the engine library and the uninstaller: one request record in
// shared memory ("ApplicationSpecificSharedMem") and two auto-reset events, Exec (a request is
// in the record) and Done (it has been applied). The uninstaller is the server: its listener
// thread applies each request in the order the client signals them. The engine library is the
// client: it writes one request at a time under the mutex "ApplicationSpecificFree".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include <windows.h>

#include "common/StdString.h"

// The record's wire layout: little-endian, fixed offsets.
constexpr size_t kIpcTypeOffset = 0;
constexpr size_t kIpcTextOffset = 4;
constexpr size_t kIpcTextSize = 512;
constexpr size_t kIpcValueOffset = kIpcTextOffset + kIpcTextSize;
constexpr size_t kIpcRecordSize = 520;
static_assert(kIpcValueOffset + 4 == kIpcRecordSize, "the record is type, text and value");

enum IpcRequestType : int32_t {
  kIpcGaugeRange = 0,
  kIpcSecondGaugeReset = 1,
  kIpcStep = 2,
  kIpcStatusText = 3,
  kIpcMessage = 4,
  kIpcExitProgram = 5,
};

struct IpcRequest {
  int32_t type = 0;
  CStdString text;
  int32_t value = 0;

  bool operator==(const IpcRequest& other) const {
    return type == other.type && text == other.text && value == other.value;
  }
};

// The text keeps at most kIpcTextSize - 1 bytes and stops at its first NUL.
void WriteIpcRequest(const IpcRequest& request, unsigned char* record);
// The text ends at its first NUL and is never longer than kIpcTextSize - 1 bytes, whatever the
// record holds.
IpcRequest ReadIpcRequest(const unsigned char* record);

// One end of the channel.
class IpcHandler {
 public:
  IpcHandler() = default;
  // Closes the end; a derived server must Close first, while its HandleRequest still exists.
  virtual ~IpcHandler();
  IpcHandler(const IpcHandler&) = delete;
  IpcHandler& operator=(const IpcHandler&) = delete;

  // Opens the client end (the mapping must exist) or the server end (the mapping must not:
  // another server is active), and starts the server's listener. False, with a log line, when
  // any object of the end is missing: an end without its view or events applies nothing.
  bool Initialize(bool client);
  // Ends the listener (it stops within one wait of 10 ms) and closes every object; the end
  // can be opened again.
  void Close();

  // Client: writes the request and returns once the server has applied it. False when the end
  // is not open or the server did not answer in time; after a missed answer the end sends
  // nothing more.
  virtual bool SendRequest(int type, const CStdString& text, int value);
  // Server: applies one request on the listener thread; true sets Done.
  virtual bool HandleRequest(const IpcRequest& request) = 0;

  bool IsOpen() const { return view_ != nullptr; }

  // How long a client waits for Done before it takes the server for gone.
  static constexpr DWORD kAnswerWait = 30000;

 private:
  static void ListenerThread(IpcHandler* handler);

  unsigned char* view_ = nullptr;
  bool client_ = false;
  std::atomic<bool> answered_{true};
  HANDLE exec_ = nullptr;
  HANDLE done_ = nullptr;
  HANDLE free_ = nullptr;
  HANDLE mapping_ = nullptr;
  std::atomic<bool> running_{false};
  std::thread listener_;
};

// The client end, as the engine library speaks it.
class IpcClient : public IpcHandler {
 public:
  bool HandleRequest(const IpcRequest& request) override;
};
