#include "FullDisk.h"

#include <atomic>

#include <windows.h>

namespace {

// The debug log appends from every thread.
std::atomic<bool> g_met{false};

}  // namespace

namespace FullDisk {

void Note(unsigned long code) {
  if (code == ERROR_DISK_FULL) g_met = true;
}

bool Met() {
  return g_met;
}

void Forget() {
  g_met = false;
}

}  // namespace FullDisk
