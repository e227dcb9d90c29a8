// The progress channel's record as any client may leave it in the shared memory: the reader
// keeps its text within the field and at its first NUL, and writing what it read gives a
// record that reads the same.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FuzzMachine.h"
#include "common/system/IpcHandler.h"

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned char record[kIpcRecordSize] = {};
  std::memcpy(record, data, std::min(size, kIpcRecordSize));
  const IpcRequest request = ReadIpcRequest(record);
  if (request.text.size() >= kIpcTextSize || request.text.find('\0') != CStdString::npos) abort();
  unsigned char written[kIpcRecordSize];
  WriteIpcRequest(request, written);
  if (!(ReadIpcRequest(written) == request)) abort();
  return 0;
}
