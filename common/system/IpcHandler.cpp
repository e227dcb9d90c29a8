/*
 * Passes one request at a time through a shared memory record and waits for it to be applied.
 * Initialize opens either end, and the server end also starts a listener thread. SendRequest fills
 * the record and signals Exec; the listener copies the record, runs HandleRequest and signals
 * Done. A named mutex keeps clients from overwriting each other's record. Close must stop the
 * listener before the handles and the view go away.
 */
#include "IpcHandler.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/DebugLog.h"

namespace {

const char kMappingName[] = "ApplicationSpecificSharedMem";
const char kExecName[] = "ApplicationSpecificExec";
const char kDoneName[] = "ApplicationSpecificDone";
const char kFreeName[] = "ApplicationSpecificFree";
constexpr DWORD kListenerWait = 10;

void WriteInt32(unsigned char* at, int32_t value) {
  // Going through unsigned bits keeps the shifts well defined for negative values: 258 is stored
  // as 02 01 00 00, and -1 as four FF bytes.
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

int32_t ReadInt32(const unsigned char* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

void WriteIpcRequest(const IpcRequest& request, unsigned char* record) {
  // Clearing first removes the tail of a longer earlier text and supplies the closing NUL: a
  // 600-byte text is cut to 511 bytes and byte 511 stays zero.
  std::memset(record, 0, kIpcRecordSize);
  WriteInt32(record + kIpcTypeOffset, request.type);
  const size_t length = std::min(std::strlen(request.text.c_str()), kIpcTextSize - 1);
  std::memcpy(record + kIpcTextOffset, request.text.c_str(), length);
  WriteInt32(record + kIpcValueOffset, request.value);
}

IpcRequest ReadIpcRequest(const unsigned char* record) {
  IpcRequest request;
  request.type = ReadInt32(record + kIpcTypeOffset);
  const auto* text = reinterpret_cast<const char*>(record + kIpcTextOffset);
  request.text.assign(text, strnlen(text, kIpcTextSize - 1));
  request.value = ReadInt32(record + kIpcValueOffset);
  return request;
}

IpcHandler::~IpcHandler() {
  Close();
}

bool IpcHandler::Initialize(bool client) {
  Close();
  client_ = client;
  answered_ = true;
  if (client) {
    mapping_ = OpenFileMappingA(FILE_MAP_WRITE, FALSE, kMappingName);
    if (!mapping_) return false;  // no server: the client reports nothing
    free_ = CreateMutexA(nullptr, FALSE, kFreeName);
  } else {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kIpcRecordSize,
                                  kMappingName);
    // When the name exists, CreateFileMappingA still returns a valid handle to the old object, so
    // only the last error tells the two cases apart.
    if (mapping_ && GetLastError() == ERROR_ALREADY_EXISTS) {
      GetDebugLog() << "IpcHandler::Initialize: another server has the channel." << std::endl;
      // Held, the mapping would outlive its server and turn away the next one.
      Close();
      return false;
    }
  }
  // Each object in turn; an end that lacks one applies nothing and sends nothing.
  void* view = nullptr;
  const bool opened = mapping_ && (!client || free_) &&
                      (view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, kIpcRecordSize)) &&
                      (exec_ = CreateEventA(nullptr, FALSE, FALSE, kExecName)) &&
                      (done_ = CreateEventA(nullptr, FALSE, FALSE, kDoneName));
  if (!opened) {
    GetDebugLog() << "IpcHandler::Initialize: the channel cannot be opened (error code: "
                  << GetLastError() << ")." << std::endl;
    // view_ is not assigned yet, so Close would not unmap this view.
    if (view) UnmapViewOfFile(view);
    Close();
    return false;
  }
  view_ = static_cast<unsigned char*>(view);
  if (client) return true;

  // Signals that an ended run left behind belong to no request of this server.
  ResetEvent(exec_);
  ResetEvent(done_);
  // Must be set before the thread starts, or its loop could end at once.
  running_ = true;
  try {
    listener_ = std::thread(&IpcHandler::ListenerThread, this);
  } catch (const std::system_error&) {
    running_ = false;
    GetDebugLog() << "IpcHandler::Initialize: the listener cannot be started." << std::endl;
    return false;
  }
  return true;
}

// The listener uses the events and the view, so it is joined before they are closed. A call from
// HandleRequest would make the thread join itself.
void IpcHandler::Close() {
  running_ = false;
  if (listener_.joinable()) listener_.join();
  CloseIfOpen(exec_);
  CloseIfOpen(done_);
  CloseIfOpen(free_);
  if (view_) UnmapViewOfFile(view_);
  view_ = nullptr;
  CloseIfOpen(mapping_);
}

void IpcHandler::ListenerThread(IpcHandler* handler) {
  while (handler->running_) {
    if (WaitForSingleObject(handler->exec_, kListenerWait) != WAIT_OBJECT_0) continue;
    // The client leaves the record alone until Done.
    handler->HandleRequest(ReadIpcRequest(handler->view_));
    SetEvent(handler->done_);
  }
}

bool IpcHandler::SendRequest(int type, const CStdString& text, int value) {
  if (!client_ || !view_ || !answered_) return false;
  const DWORD taken = WaitForSingleObject(free_, INFINITE);
  // An abandoned mutex still passes to this thread. A record left half written does no harm, as
  // the next write replaces all of it.
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) return false;
  // A Done that came too late for an earlier client must not answer this request.
  ResetEvent(done_);
  WriteIpcRequest(IpcRequest{type, text, value}, view_);
  SetEvent(exec_);
  const bool answered = WaitForSingleObject(done_, kAnswerWait) == WAIT_OBJECT_0;
  // After one missed answer later calls fail at once instead of each blocking for up to 30
  // seconds.
  answered_ = answered;
  ReleaseMutex(free_);
  if (!answered)
    GetDebugLog() << "IpcHandler::SendRequest: the progress window does not answer; "
                     "no further reports."
                  << std::endl;
  return answered;
}

bool IpcClient::HandleRequest(const IpcRequest& /*request*/) {
  return false;
}
