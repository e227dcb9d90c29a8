// A named mutex, created unowned; its name is global ("Global\") from Windows 2000 on.
#pragma once

#include <windows.h>

#include "common/StdString.h"

class Mutex {
 public:
  explicit Mutex(const CStdString& name);
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // True when the mutex is owned within the time. A mutex whose owner ended without releasing
  // it is owned as well (logged): its owner is gone, so nothing else holds it. A time-out
  // gives false.
  bool Wait(DWORD milliseconds);
  bool Release();
  // Whether the mutex existed before this object opened it.
  bool AlreadyExisted() const { return alreadyExisted_; }

 private:
  CStdString name_;  // as created, with its namespace
  HANDLE handle_ = nullptr;
  bool alreadyExisted_ = false;
};
