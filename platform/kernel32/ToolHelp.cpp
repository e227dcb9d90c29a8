// Process snapshots of the machine's running programs.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "machine/RunningPrograms.h"
#include "tlhelp32.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Handles.h"
#include "winsim/SystemFacts.h"

namespace {

class Snapshot : public winsim::KernelObject {
 public:
  std::mutex mutex;
  std::vector<winsim::programs::Process> processes;
  size_t next = 0;
};

BOOL Fill(HANDLE hSnapshot, LPPROCESSENTRY32 lppe, bool first) {
  auto snapshot = winsim::LookupHandleAs<Snapshot>(hSnapshot);
  if (!snapshot) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lppe || lppe->dwSize < sizeof(PROCESSENTRY32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(snapshot->mutex);
  if (first) snapshot->next = 0;
  if (snapshot->next >= snapshot->processes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const winsim::programs::Process& process = snapshot->processes[snapshot->next++];
  const DWORD size = lppe->dwSize;
  std::memset(lppe, 0, sizeof *lppe);
  lppe->dwSize = size;
  lppe->th32ProcessID = process.id;
  lppe->cntThreads = 1;
  lppe->pcPriClassBase = 8;
  // The NT family names the executable file; the 9x family gives its whole path.
  std::string name = process.path;
  if (winsim::MachineWindows().nt) name = name.substr(name.find_last_of('\\') + 1);
  std::strncpy(lppe->szExeFile, name.c_str(), MAX_PATH - 1);
  return TRUE;
}

}  // namespace

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD /*th32ProcessID*/) {
  if (winsim::TakeInjectedFailure("CreateToolhelp32Snapshot")) return INVALID_HANDLE_VALUE;
  auto snapshot = std::make_shared<Snapshot>();
  if (dwFlags & TH32CS_SNAPPROCESS) snapshot->processes = winsim::programs::ListProcesses();
  return winsim::AddHandle(snapshot);
}

BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
  return Fill(hSnapshot, lppe, true);
}

BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
  return Fill(hSnapshot, lppe, false);
}
