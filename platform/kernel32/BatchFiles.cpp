#include "kernel32/BatchFiles.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include <windows.h>

#include "machine/MappedModules.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/Processes.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

struct PendingBatch {
  std::string machineRoot;
  std::string windowsPath;
};

std::mutex g_pendingMutex;
std::vector<PendingBatch> g_pending;

void RunPending() {
  std::vector<PendingBatch> pending;
  {
    std::lock_guard<std::mutex> guard(g_pendingMutex);
    pending.swap(g_pending);
  }
  // The program has ended as far as the batch file can tell: its files are free.
  if (!pending.empty()) files::ReleaseMappedModules();
  // Only on the machine it was started on: a test's machine may be gone by the exit.
  for (const PendingBatch& batch : pending)
    if (Machine::Get().Root() == batch.machineRoot) RunBatchFileDeletions(batch.windowsPath);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Unquoted(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
    return trimmed.substr(1, trimmed.size() - 2);
  return trimmed;
}

// The command word of a line in upper case, and what follows it.
void SplitCommand(const std::string& line, std::string& command, std::string& argument) {
  const size_t blank = line.find_first_of(" \t");
  command = UpperText(line.substr(0, blank));
  argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

}  // namespace

bool IsBatchFile(const std::string& windowsPath) {
  if (windowsPath.size() < 4) return false;
  const std::string extension = UpperText(windowsPath.substr(windowsPath.size() - 4));
  return extension == ".BAT" || extension == ".CMD";
}

void RunBatchFileAtExit(const std::string& windowsPath) {
  static const bool registered = std::atexit(RunPending) == 0;
  (void)registered;
  std::lock_guard<std::mutex> guard(g_pendingMutex);
  g_pending.push_back({Machine::Get().Root(), windowsPath});
}

void RunBatchFileDeletions(const std::string& windowsPath) {
  // Read whole first: the batch file may delete itself.
  std::vector<std::string> lines;
  std::ifstream file(HostPath(windowsPath));
  for (std::string line; std::getline(file, line);) lines.push_back(Trimmed(line));
  for (const std::string& line : lines) {
    std::string command;
    std::string argument;
    SplitCommand(line, command, argument);
    // Labels and the loops that wait for a file in use: the files are free by now.
    if (command != "DEL" && command != "RMDIR" && command != "RD") continue;
    const std::string path = Unquoted(argument);
    const BOOL done = command == "DEL" ? DeleteFileA(path.c_str()) : RemoveDirectoryA(path.c_str());
    JournalAppend({{"call", "BatchCommand"},
                   {"batch", Utf8FromAnsi(windowsPath)},
                   {"command", Utf8FromAnsi(line)},
                   {"done", done != FALSE},
                   {"error", done ? 0u : static_cast<unsigned>(GetLastError())}});
  }
}

}  // namespace winsim
