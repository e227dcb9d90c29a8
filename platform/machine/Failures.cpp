#include "winsim/Failures.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "machine/Database.h"
#include "windows.h"
#include "winsim/Machine.h"

namespace winsim {

namespace {

// The fact that turns counting on: {"call": n, "kill": bool, "errorCode": code, "trace": bool,
// "hold": function}.
const char kCountCallsFact[] = "countCalls";

std::string CounterPath(const std::string& root) {
  return root + "/kernel/calls";
}

std::string TracePath(const std::string& root) {
  return root + "/kernel/calls.trace";
}

// Made by the held call when it comes, and by the test that lets it go on.
std::string HeldPath(const std::string& root) {
  return root + "/kernel/calls.held";
}

std::string ReleasedPath(const std::string& root) {
  return root + "/kernel/calls.released";
}

// The first call to come here waits until released; the others go on. It waits in real time
// (not the machine's clock), and not for ever: a test that died leaves no program waiting.
void HoldFirstCall(const std::string& root) {
  const int held = open(HeldPath(root).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (held < 0) return;
  close(held);
  constexpr int kPolls = 5 * 60 * 100;
  for (int poll = 0; poll < kPolls && access(ReleasedPath(root).c_str(), F_OK) != 0; ++poll)
    usleep(10 * 1000);
}

// The machine's shared call count, mapped once per copy of the platform; null when the file
// cannot be had (the call is then not counted).
uint64_t* CallCounter(const std::string& root) {
  static std::mutex lock;
  static std::map<std::string, uint64_t*> mapped;
  const std::lock_guard<std::mutex> guard(lock);
  auto found = mapped.find(root);
  if (found != mapped.end()) return found->second;
  std::error_code ec;
  std::filesystem::create_directories(root + "/kernel", ec);
  uint64_t* counter = nullptr;
  const int fd = open(CounterPath(root).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 &&
      (st.st_size >= static_cast<off_t>(sizeof(uint64_t)) ||
       ftruncate(fd, sizeof(uint64_t)) == 0) &&
      posix_fallocate(fd, 0, sizeof(uint64_t)) == 0) {  // no SIGBUS on a full disk
    void* memory = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory != MAP_FAILED) counter = static_cast<uint64_t*>(memory);
  }
  if (fd >= 0) close(fd);
  mapped.emplace(root, counter);
  return counter;
}

// Counts the call when the machine asks for it; true, with the code, when this is the call to
// interrupt by a failure (a kill never returns).
bool CountedCallFails(std::string_view function, unsigned* errorCode) {
  Machine& machine = Machine::Get();
  if (!machine.Exists()) return false;
  const nlohmann::json& facts = machine.Facts();
  const auto fact = facts.find(kCountCallsFact);
  if (fact == facts.end() || !fact->is_object()) return false;
  uint64_t* counter = CallCounter(machine.Root());
  if (!counter) return false;
  const uint64_t number = __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
  if (FactOf<bool>(*fact, "trace", false)) {
    // One line per call, written whole, so that the processes' lines do not mix.
    const std::string line = std::to_string(number) + " " + std::string(function) + "\n";
    const int fd =
        open(TracePath(machine.Root()).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (write(fd, line.data(), line.size()) < 0) {
      }
      close(fd);
    }
  }
  const auto hold = fact->find("hold");
  if (hold != fact->end() && hold->is_string() && *hold == function) HoldFirstCall(machine.Root());
  if (number != FactOf<uint64_t>(*fact, "call", 0)) return false;
  if (FactOf<bool>(*fact, "kill", false)) raise(SIGKILL);
  *errorCode = FactOf<unsigned>(*fact, "errorCode", ERROR_ACCESS_DENIED);
  return true;
}

// Whether a failure may be queued on the machine: a word in "kernel/failures" that its
// processes share (and every copy of the platform in one), so that a call checks it without a
// transaction. It errs only toward looking: FailNextCall sets it inside the write that queues,
// and only a write that finds no failure queued clears it; a new file starts set.
std::string QueuedPath(const std::string& root) {
  return root + "/kernel/failures";
}

// Maps the word of the machine's folder, made whole before any process can see it; null when
// it cannot be had (every call then looks into the state).
uint64_t* MapQueuedWord(const std::string& root) {
  const std::string path = QueuedPath(root);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(root + "/kernel", ec);
    const std::string made = path + "." + std::to_string(getpid()) + ".new";
    const int out = open(made.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const uint64_t set = 1;
    if (out >= 0) {
      const bool whole = write(out, &set, sizeof set) == static_cast<ssize_t>(sizeof set);
      close(out);
      // Where another process made the file first the link fails, and its file is the one.
      if (whole) static_cast<void>(link(made.c_str(), path.c_str()));
      unlink(made.c_str());
    }
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) return nullptr;
  struct stat st {};
  void* memory = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size >= static_cast<off_t>(sizeof(uint64_t)))
    memory = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return memory == MAP_FAILED ? nullptr : static_cast<uint64_t*>(memory);
}

// The word of the machine as opened now: mapped again at each opening (a test may have made
// the folder anew), null without a machine.
uint64_t* QueuedWord(const Machine& machine) {
  static std::mutex lock;
  static uint64_t opening = 0;
  static uint64_t* word = nullptr;
  const std::lock_guard<std::mutex> guard(lock);
  if (opening == machine.Opening()) return word;
  if (word) munmap(word, sizeof(uint64_t));
  word = machine.Exists() ? MapQueuedWord(machine.Root()) : nullptr;
  opening = machine.Opening();
  return word;
}

// Clears the word when no failure is queued, in a write so that no FailNextCall comes between
// the look and the clearing. Nothing is changed in the state. Left for a later call inside a
// transaction, where no write may start; after a write that failed (a full disk), left set
// for this opening of the machine.
void ClearQueuedWord(const Machine& machine, Database& db, uint64_t* queued) {
  static std::atomic<uint64_t> failedOpening{0};
  if (db.InTransaction() || failedOpening == machine.Opening()) return;
  const unsigned failed = db.Write("TakeFailure", [&] {
    Query rest(db, "SELECT EXISTS(SELECT 1 FROM failures)");
    if (rest.Next() && rest.Int(0) == 0) __atomic_store_n(queued, 0, __ATOMIC_SEQ_CST);
    return false;
  });
  if (failed) failedOpening = machine.Opening();
}

bool SetCountingFact(const std::string& folder, const nlohmann::json& value, std::string* error) {
  nlohmann::json facts = nlohmann::json::object();
  if (!ReadMachineFacts(folder, &facts)) {
    *error = "no machine in " + folder;
    return false;
  }
  if (value.is_null())
    facts.erase(kCountCallsFact);
  else
    facts[kCountCallsFact] = value;
  return SetMachineFacts(folder, facts, error);
}

}  // namespace

bool CountCalls(const std::string& folder, const CallInterruption& interruption,
                std::string* error) {
  uint64_t* counter = CallCounter(folder);
  if (!counter) {
    *error = "cannot map " + CounterPath(folder) + ": " + std::strerror(errno);
    return false;
  }
  __atomic_store_n(counter, 0, __ATOMIC_SEQ_CST);
  std::error_code ec;
  std::filesystem::remove(TracePath(folder), ec);
  std::filesystem::remove(HeldPath(folder), ec);
  std::filesystem::remove(ReleasedPath(folder), ec);
  return SetCountingFact(folder,
                         {{"call", interruption.call},
                          {"kill", interruption.kill},
                          {"errorCode", interruption.errorCode},
                          {"trace", interruption.trace},
                          {"hold", interruption.hold}},
                         error);
}

bool CallHeld(const std::string& folder) {
  return access(HeldPath(folder).c_str(), F_OK) == 0;
}

bool ReleaseHeldCall(const std::string& folder, std::string* error) {
  const int released = open(ReleasedPath(folder).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (released < 0) {
    *error = "cannot make " + ReleasedPath(folder) + ": " + std::strerror(errno);
    return false;
  }
  close(released);
  return true;
}

bool StopCountingCalls(const std::string& folder, std::string* error) {
  return SetCountingFact(folder, nullptr, error);
}

std::vector<std::string> CountedFunctions(const std::string& folder) {
  std::vector<std::string> functions;
  std::ifstream in(TracePath(folder));
  uint64_t number = 0;
  std::string function;
  while (in >> number >> function) {
    if (functions.size() < number) functions.resize(number);
    functions[number - 1] = function;
  }
  return functions;
}

uint64_t CountedCalls(const std::string& folder) {
  uint64_t* counter = CallCounter(folder);
  return counter ? __atomic_load_n(counter, __ATOMIC_SEQ_CST) : 0;
}

void FailNextCall(const std::string& function, unsigned errorCode) {
  Machine& machine = Machine::Get();
  Database& db = machine.State();
  uint64_t* queued = QueuedWord(machine);
  db.Write("FailNextCall", [&] {
    Query query(db, "INSERT INTO failures(function, code) VALUES(?, ?)");
    query.Bind(function).Bind(errorCode).Run();
    // Inside the write, so that a check clearing the word cannot pass this failure by.
    if (queued) __atomic_store_n(queued, 1, __ATOMIC_SEQ_CST);
    return true;
  });
}

bool TakeFailure(std::string_view function, unsigned* errorCode) {
  if (CountedCallFails(function, errorCode)) return true;
  Machine& machine = Machine::Get();
  uint64_t* queued = QueuedWord(machine);
  // The common case (nothing queued on the machine) costs no look into its state at all.
  if (queued && __atomic_load_n(queued, __ATOMIC_SEQ_CST) == 0) return false;
  Database& db = machine.State();
  // Else one indexed lookup, not a write.
  const char* first = "SELECT id, code FROM failures WHERE function = ? ORDER BY id LIMIT 1";
  bool any = true;
  const std::string name(function);
  const bool queuedHere = db.Read([&] {
    Query query(db, first);
    query.Bind(name);
    if (query.Next()) return true;
    Query rest(db, "SELECT EXISTS(SELECT 1 FROM failures)");
    any = rest.Next() && rest.Int(0) != 0;
    return false;
  });
  if (!queuedHere) {
    if (!any && queued) ClearQueuedWord(machine, db, queued);
    return false;
  }
  bool taken = false;
  db.Write("TakeFailure", [&] {
    Query query(db, first);
    query.Bind(name);
    if (!query.Next()) return false;
    *errorCode = static_cast<unsigned>(query.Int(1));
    Query take(db, "DELETE FROM failures WHERE id = ?");
    take.Bind(query.Int(0)).Run();
    taken = true;
    return true;
  });
  return taken;
}

namespace {
std::atomic<EntryRaceHook> entryRaceHook{nullptr};
}  // namespace

void SetEntryRaceHook(EntryRaceHook hook) {
  entryRaceHook.store(hook);
}

void EntryRaceMoment(int folderFd, const char* name) {
  if (const EntryRaceHook hook = entryRaceHook.load()) hook(folderFd, name);
}

bool TakeInjectedFailure(std::string_view function) {
  unsigned code = 0;
  if (!TakeFailure(function, &code)) return false;
  SetLastError(code);
  return true;
}

}  // namespace winsim
