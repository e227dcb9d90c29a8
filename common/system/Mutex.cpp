#include "Mutex.h"

#include "common/DebugLog.h"
#include "common/OSInfo.h"

Mutex::Mutex(const CStdString& name) {
  const CStdString fullName = OSInfo().Is2000OrLater() ? "Global\\" + name : name;
  handle_ = CreateMutexA(nullptr, FALSE, fullName.c_str());
  if (handle_) {
    alreadyExisted_ = GetLastError() == ERROR_ALREADY_EXISTS;
    return;
  }
  const DWORD error = GetLastError();
  GetDebugLog() << "Mutex::ctor: Could not get a handle to the mutex." << std::endl;
  GetDebugLog() << "\tMutex name: " << fullName << std::endl;
  GetDebugLog() << "\tError code: " << error << std::endl;
}

Mutex::~Mutex() {
  Release();
  if (handle_) CloseHandle(handle_);
}

bool Mutex::Wait(DWORD milliseconds) {
  return handle_ && WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
}

bool Mutex::Release() {
  return handle_ && ReleaseMutex(handle_);
}
