#include "winsim/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "winsim/Machine.h"

namespace winsim {
namespace {

std::mutex g_memoryMutex;
std::vector<nlohmann::json> g_memoryJournal;  // a process without a machine keeps it here

std::string JournalPath() {
  const Machine& machine = Machine::Get();
  return machine.Exists() ? machine.Root() + "/journal.jsonl" : std::string();
}

}  // namespace

void JournalAppendTo(const std::string& machineRoot, const nlohmann::json& entry) {
  nlohmann::json line = entry;
  line["pid"] = static_cast<long>(getpid());
  // One write of a whole line in append mode: lines of several processes never mix.
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  int fd = open((machineRoot + "/journal.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                0644);
  if (fd < 0) return;
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  close(fd);
}

void JournalAppend(const nlohmann::json& entry) {
  const Machine& machine = Machine::Get();
  if (machine.Exists()) {
    JournalAppendTo(machine.Root(), entry);
    return;
  }
  nlohmann::json line = entry;
  line["pid"] = static_cast<long>(getpid());
  std::lock_guard<std::mutex> guard(g_memoryMutex);
  g_memoryJournal.push_back(line);
}

std::vector<nlohmann::json> JournalEntries() {
  const std::string path = JournalPath();
  if (path.empty()) {
    std::lock_guard<std::mutex> guard(g_memoryMutex);
    return g_memoryJournal;
  }
  std::vector<nlohmann::json> entries;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_discarded()) entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<nlohmann::json> JournalEntries(const std::string& call) {
  std::vector<nlohmann::json> matching;
  for (auto& entry : JournalEntries())
    if (entry.value("call", "") == call) matching.push_back(std::move(entry));
  return matching;
}

}  // namespace winsim
