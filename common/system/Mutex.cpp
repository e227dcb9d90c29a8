#include "Mutex.h"

#include "common/DebugLog.h"
#include "common/OSInfo.h"

Mutex::Mutex(const CStdString& name) : name_(OSInfo().Is2000OrLater() ? "Global\\" + name : name) {
  handle_ = CreateMutexA(nullptr, FALSE, name_.c_str());
  if (handle_) {
    alreadyExisted_ = GetLastError() == ERROR_ALREADY_EXISTS;
    return;
  }
  const DWORD error = GetLastError();
  GetDebugLog() << "Mutex::ctor: Could not get a handle to the mutex." << std::endl;
  GetDebugLog() << "\tMutex name: " << name_ << std::endl;
  GetDebugLog() << "\tError code: " << error << std::endl;
}

Mutex::~Mutex() {
  Release();
  if (handle_) CloseHandle(handle_);
}

bool Mutex::Wait(DWORD milliseconds) {
  if (!handle_) return false;
  switch (WaitForSingleObject(handle_, milliseconds)) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_ABANDONED:
      // An uninstaller that died holding it must not keep the next one out.
      GetDebugLog() << "Mutex::Wait: " << name_
                    << " was abandoned by an owner that ended; it is owned now." << std::endl;
      return true;
    default:
      return false;
  }
}

bool Mutex::Release() {
  return handle_ && ReleaseMutex(handle_);
}
