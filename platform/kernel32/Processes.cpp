// Processes and threads: programs Windows would start are journaled and finish with the outcome
// the machine chose; executable files inside the machine run for real.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "machine/Database.h"
#include "machine/FileState.h"
#include "machine/KernelTable.h"
#include "kernel32/BatchFiles.h"
#include "kernel32/RunHandles.h"
#include "advapi32/Tokens.h"
#include "kernel32/Waiting.h"
#include "wincrt.h"
#include "winsim/Clock.h"
#include "winsim/Failures.h"
#include "winsim/Handles.h"
#include "setupapi/ExpandProgram.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/Processes.h"
#include "winsim/Text.h"

#undef system

extern char** environ;

namespace winsim {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasExtension(const std::string& path) {
  return FileNamePart(path).find('.') != std::string::npos;
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && FoldedText(text.substr(text.size() - end.size())) == end;
}

// ---- Outcomes chosen for simulated programs ----

struct Outcome {
  DWORD exitCode = 0;
  uint64_t runMilliseconds = 0;
  bool chosen = false;  // by a test, rather than the default
};

bool LookupOutcome(const std::string& fileName, Outcome* outcome) {
  if (fileName.empty()) return false;
  const std::string name = FoldedText(Utf8FromAnsi(fileName));
  const size_t dot = name.rfind('.');
  // Windows adds ".exe" to a program named without extension.
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string full = dot == std::string::npos ? name + ".exe" : name;
  Database& db = Machine::Get().State();
  return db.Read([&] {
    for (const std::string& key : {full, stem}) {
      Query query(db, "SELECT exit_code, run_milliseconds FROM programs WHERE name = ?");
      query.Bind(key);
      if (!query.Next()) continue;
      outcome->exitCode = static_cast<DWORD>(query.Int(0));
      outcome->runMilliseconds = static_cast<uint64_t>(query.Int(1));
      outcome->chosen = true;
      return true;
    }
    return false;
  });
}

// ---- Finding the program of a command line ----

struct Program {
  std::string token;        // the program as the command line names it
  std::string rest;         // what follows it
  std::string windowsPath;  // where it was found; empty when nowhere
  std::string hostPath;
  bool onMachine = false;  // on a drive of the machine, not on Z:
  DWORD refusal = 0;       // ERROR_ACCESS_DENIED when the name leads out of what the machine shows
};

std::string ModuleDirectory() {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return std::string();
  const std::string module(path, length);
  const size_t slash = module.rfind('\\');
  return slash == std::string::npos ? std::string() : module.substr(0, slash);
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat st {};
  return !hostPath.empty() && stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Looks for the file as CreateProcess does: ".exe" is added to a name without extension, and a
// bare name is looked for in the program's own folder and the current directory.
bool FindFile(const std::string& name, bool addExe, bool search, Program* program) {
  const std::string file = addExe && !HasExtension(name) ? name + ".exe" : name;
  std::vector<std::string> candidates;
  if (!search || file.find_first_of("\\/:") != std::string::npos) {
    candidates.push_back(file);
  } else {
    const std::string moduleDirectory = ModuleDirectory();
    if (!moduleDirectory.empty()) candidates.push_back(moduleDirectory + "\\" + file);
    candidates.push_back(file);
  }
  for (const std::string& candidate : candidates) {
    HostTarget target;
    unsigned error = 0;
    if (!ResolveFullPath(FullWindowsPath(candidate), PathUse::kRead, &target, &error)) {
      if (error != ERROR_ACCESS_DENIED) continue;
      program->refusal = ERROR_ACCESS_DENIED;
      return true;
    }
    if (!IsRegularFile(target.host)) continue;
    program->windowsPath = WindowsPath(target.host);
    program->hostPath = target.host;
    program->onMachine = target.writable;
    return true;
  }
  return false;
}

// The program of a start: the application name when given, else the command line's first
// token; an unquoted first token that holds blanks is tried at each blank in turn, as Windows
// does ("C:\Program Files\x.exe" finds "C:\Program.exe" before the real one).
Program FindProgram(const char* applicationName, const std::string& commandLine) {
  Program program;
  if (applicationName && *applicationName) {
    program.token = applicationName;
    program.rest = commandLine;
    FindFile(program.token, false, false, &program);
    return program;
  }
  size_t begin = 0;
  while (begin < commandLine.size() && IsBlank(commandLine[begin])) ++begin;
  if (begin < commandLine.size() && commandLine[begin] == '"') {
    const size_t close = commandLine.find('"', begin + 1);
    const size_t end = close == std::string::npos ? commandLine.size() : close;
    program.token = commandLine.substr(begin + 1, end - begin - 1);
    program.rest = end < commandLine.size() ? commandLine.substr(end + 1) : std::string();
    FindFile(program.token, true, true, &program);
    return program;
  }
  size_t firstEnd = std::string::npos;
  for (size_t end = begin; end <= commandLine.size(); ++end) {
    if (end < commandLine.size() && !IsBlank(commandLine[end])) continue;
    if (end == begin) break;
    if (IsBlank(commandLine[end - 1])) continue;  // a run of blanks ends the token once
    if (firstEnd == std::string::npos) firstEnd = end;
    if (FindFile(commandLine.substr(begin, end - begin), true, true, &program)) {
      program.token = commandLine.substr(begin, end - begin);
      program.rest = commandLine.substr(end);
      return program;
    }
  }
  if (firstEnd == std::string::npos) firstEnd = commandLine.size();
  program.token = commandLine.substr(begin, firstEnd - begin);
  program.rest = commandLine.substr(firstEnd);
  return program;
}

bool IsInterpreter(const std::string& fileName) {
  const std::string name = FoldedText(fileName);
  return name == "cmd" || name == "cmd.exe" || name == "command" || name == "command.com";
}

bool IsBatchFile(const std::string& fileName) {
  return EndsWithNoCase(fileName, ".bat") || EndsWithNoCase(fileName, ".cmd");
}

// The command that an interpreter's /C or /K runs; the interpreter drops a leading quote and
// the last quote of the line.
std::string InterpreterCommand(const std::string& arguments) {
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != '/' || (i > 0 && !IsBlank(arguments[i - 1]))) continue;
    const char option = FoldCase(arguments[i + 1]);
    if (option != 'c' && option != 'k') continue;
    size_t begin = i + 2;
    while (begin < arguments.size() && IsBlank(arguments[begin])) ++begin;
    std::string command = arguments.substr(begin);
    if (!command.empty() && command[0] == '"') {
      command.erase(0, 1);
      const size_t last = command.rfind('"');
      if (last != std::string::npos) command.erase(last, 1);
    }
    return command;
  }
  return std::string();
}

// The names under which a command's outcome may have been chosen, the innermost program
// first: a batch file run by an interpreter is found by its own name before the interpreter's.
void OutcomeNames(const std::string& commandLine, int depth, std::vector<std::string>* names) {
  const Program program = FindProgram(nullptr, commandLine);
  const std::string file = FileNamePart(program.token);
  if (IsInterpreter(file) && depth < 8) {
    const std::string inner = InterpreterCommand(program.rest);
    if (!inner.empty()) OutcomeNames(inner, depth + 1, names);
  }
  names->push_back(file);
  if (IsBatchFile(file)) names->push_back("cmd.exe");
}

Outcome OutcomeOf(const std::string& commandLine) {
  std::vector<std::string> names;
  OutcomeNames(commandLine, 0, &names);
  Outcome outcome;
  for (const std::string& name : names)
    if (LookupOutcome(name, &outcome)) break;
  return outcome;
}

// ---- Processes and threads ----

class RunState {
 public:
  virtual ~RunState() = default;
  // True with the exit code once it has ended.
  virtual bool Finished(DWORD* exitCode) = 0;
  virtual uint64_t EndTime() { return kNever; }
  virtual bool Polled() { return false; }
};

// Host processes whose handles went before they ended; reaped later so they leave no zombies.
struct Orphans {
  std::mutex mutex;
  std::vector<pid_t> pids;
};

Orphans& UnreapedChildren() {
  static Orphans* orphans = new Orphans();
  return *orphans;
}

void ReapOrphans() {
  Orphans& orphans = UnreapedChildren();
  std::lock_guard<std::mutex> guard(orphans.mutex);
  for (auto it = orphans.pids.begin(); it != orphans.pids.end();) {
    it = waitpid(*it, nullptr, WNOHANG) == 0 ? it + 1 : orphans.pids.erase(it);
  }
}

class ProcessState : public RunState {
 public:
  // A simulated program that ends with the code at the simulated time.
  ProcessState(DWORD id, DWORD exitCode, uint64_t endTime)
      : id_(id), exitCode_(exitCode), endTime_(endTime) {}
  // A host process.
  explicit ProcessState(pid_t pid) : id_(static_cast<DWORD>(pid)), pid_(pid) {}

  ~ProcessState() override {
    if (pid_ > 0 && !ended_ && waitpid(pid_, nullptr, WNOHANG) == 0) {
      Orphans& orphans = UnreapedChildren();
      std::lock_guard<std::mutex> guard(orphans.mutex);
      orphans.pids.push_back(pid_);
    }
  }

  DWORD Id() const { return id_; }

  bool Finished(DWORD* exitCode) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!ended_) {
      if (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          ended_ = true;
          // A process ended by a signal gets 128 plus the signal, as a shell reports it.
          exitCode_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                        : 128 + static_cast<DWORD>(WTERMSIG(status));
        }
      } else if (ClockNow() >= endTime_) {
        ended_ = true;
      }
    }
    if (ended_ && exitCode) *exitCode = exitCode_;
    return ended_;
  }

  uint64_t EndTime() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return pid_ > 0 || ended_ ? kNever : endTime_;
  }

  bool Polled() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return pid_ > 0 && !ended_;
  }

  // False when it had already ended.
  bool Terminate(DWORD exitCode) {
    if (Finished(nullptr)) return false;
    std::lock_guard<std::mutex> guard(mutex_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ended_ = true;
    exitCode_ = exitCode;
    return true;
  }

 private:
  std::mutex mutex_;
  DWORD id_;
  pid_t pid_ = 0;
  bool ended_ = false;
  DWORD exitCode_ = 0;
  uint64_t endTime_ = kNever;
};

// A thread made by CreateThread.
class ThreadState : public RunState {
 public:
  bool Finished(DWORD* exitCode) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ended_ && exitCode) *exitCode = exitCode_;
    return ended_;
  }
  void Started(DWORD id) {
    std::lock_guard<std::mutex> guard(mutex_);
    id_ = id;
    started_.notify_all();
  }
  DWORD WaitForId() {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.wait(lock, [this] { return id_ != 0; });
    return id_;
  }
  void End(DWORD exitCode) {
    std::lock_guard<std::mutex> guard(mutex_);
    ended_ = true;
    exitCode_ = exitCode;
  }

 private:
  std::mutex mutex_;
  std::condition_variable started_;
  DWORD id_ = 0;
  bool ended_ = false;
  DWORD exitCode_ = 0;
};

// A process or thread handle: signalled when its process or thread has ended.
class RunHandle : public KernelObject, public Waitable {
 public:
  explicit RunHandle(std::shared_ptr<RunState> state) : state_(std::move(state)) {}
  Waitable* AsWaitable() override { return this; }
  SignalState Check() override {
    return state_->Finished(nullptr) ? SignalState::Signalled : SignalState::None;
  }
  uint64_t SignalTime() override { return state_->EndTime(); }
  bool Polled() override { return state_->Polled(); }
  RunState& State() { return *state_; }

 private:
  std::shared_ptr<RunState> state_;
};

class ProcessHandle final : public RunHandle {
 public:
  using RunHandle::RunHandle;
};

class ThreadHandle final : public RunHandle {
 public:
  using RunHandle::RunHandle;
};

std::atomic<DWORD> g_nextSimulatedId{0x10000000};

// Runs a host executable with fork and exec (never through a shell); 0 with *pid, or the
// Windows error code.
DWORD StartHostProcess(const Program& program, const std::string& commandLine,
                       const std::string& hostDirectory, pid_t* pid) {
  std::vector<std::string> arguments = SplitCommandLine(commandLine);
  if (arguments.empty()) arguments.push_back(program.token);
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry)
    if (std::strncmp(*entry, "WINSIM_ROOT=", 12) != 0) environment.push_back(*entry);
  environment.push_back("WINSIM_ROOT=" + Machine::Get().Root());
  // Everything the child needs is ready before fork: it only changes directory and executes.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (child == 0) {
    close(report[0]);
    if (chdir(hostDirectory.c_str()) == 0)
      execve(program.hostPath.c_str(), argv.data(), envp.data());
    const int error = errno;
    ssize_t written = write(report[1], &error, sizeof error);
    (void)written;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    waitpid(child, nullptr, 0);
    switch (error) {
      case EACCES:
      case EPERM:
        return ERROR_ACCESS_DENIED;
      case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
      default:
        return ERROR_FILE_NOT_FOUND;
    }
  }
  *pid = child;
  return ERROR_SUCCESS;
}

// An executable file on the machine's drives runs on the host; everything else is simulated.
bool RunsOnHost(const Program& program) {
  return program.onMachine && files::IsElfFile(program.hostPath);
}

BOOL StartProcess(const char* function, const std::string& token, LPCSTR lpApplicationName,
                  LPSTR lpCommandLine, DWORD dwCreationFlags, LPCSTR lpCurrentDirectory,
                  LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (TakeInjectedFailure(function)) return FALSE;
  const bool hasApplication = lpApplicationName && *lpApplicationName;
  const bool hasCommandLine = lpCommandLine && *lpCommandLine;
  if (!lpStartupInfo || !lpProcessInformation || (!hasApplication && !hasCommandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ReapOrphans();
  // Without a command line the application name is the command line.
  const std::string commandLine = hasCommandLine ? lpCommandLine : lpApplicationName;
  const std::string hostDirectory = HostPath(
      lpCurrentDirectory && *lpCurrentDirectory ? lpCurrentDirectory : CurrentWindowsDirectory());
  struct stat st {};
  if (hostDirectory.empty() || stat(hostDirectory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // As the folder is really written on the machine.
  const std::string directory = WindowsPath(hostDirectory);
  const Program program = FindProgram(hasApplication ? lpApplicationName : nullptr, commandLine);
  // Nothing on Z: runs, nor anything a link leads to outside the machine.
  if (program.refusal || (!program.hostPath.empty() && !program.onMachine)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const bool onHost = RunsOnHost(program);

  std::shared_ptr<ProcessState> state;
  if (onHost) {
    pid_t pid = 0;
    const DWORD error = StartHostProcess(program, commandLine, hostDirectory, &pid);
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
      return FALSE;
    }
    state = std::make_shared<ProcessState>(pid);
  } else {
    Outcome outcome = hasApplication ? OutcomeOf("\"" + program.token + "\" " + commandLine)
                                     : OutcomeOf(commandLine);
    // expand does its work unless a test stands in for it with an outcome of its own.
    if (!outcome.chosen && setupapi::IsExpandProgram(program.token))
      outcome.exitCode = setupapi::RunExpandProgram(SplitCommandLine(commandLine), directory);
    if (!outcome.chosen && program.onMachine && IsBatchFile(program.windowsPath))
      RunBatchFileAtExit(program.windowsPath);
    state = std::make_shared<ProcessState>(g_nextSimulatedId.fetch_add(8), outcome.exitCode,
                                           ClockNow() + outcome.runMilliseconds);
  }
  const bool showWindow = (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW) != 0;
  JournalAppend(
      {{"call", "CreateProcess"},
       {"function", function},
       {"application", hasApplication ? Utf8FromAnsi(lpApplicationName) : ""},
       {"commandLine", Utf8FromAnsi(commandLine)},
       {"program", Utf8FromAnsi(program.windowsPath.empty() ? program.token : program.windowsPath)},
       {"creationFlags", dwCreationFlags},
       {"startupFlags", lpStartupInfo->dwFlags},
       {"showCommand",
        showWindow ? nlohmann::json(lpStartupInfo->wShowWindow) : nlohmann::json(nullptr)},
       {"directory", Utf8FromAnsi(directory)},
       {"token", token},
       {"run", onHost ? "host" : "simulated"},
       {"processId", state->Id()}});
  lpProcessInformation->hProcess = AddHandle(std::make_shared<ProcessHandle>(state));
  lpProcessInformation->hThread = AddHandle(std::make_shared<ThreadHandle>(state));
  lpProcessInformation->dwProcessId = state->Id();
  // A host process's main thread has the process's id; a simulated one gets the next id.
  lpProcessInformation->dwThreadId = onHost ? state->Id() : state->Id() + 4;
  return TRUE;
}

// GetExitCodeProcess and GetExitCodeThread: STILL_ACTIVE while it runs, and always for the
// caller itself.
template <class RunKind>
BOOL ExitCodeOf(HANDLE handle, HANDLE pseudoHandle, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (handle == pseudoHandle) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto run = LookupHandleAs<RunKind>(handle);
  if (!run) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!run->State().Finished(exitCode)) *exitCode = STILL_ACTIVE;
  return TRUE;
}

}  // namespace

bool IsProcessHandle(HANDLE handle) {
  return handle == CurrentProcessPseudoHandle() || LookupHandleAs<ProcessHandle>(handle);
}

bool IsThreadHandle(HANDLE handle) {
  return handle == CurrentThreadPseudoHandle() || LookupHandleAs<ThreadHandle>(handle);
}

void SetProgramOutcome(const std::string& program, unsigned exitCode, unsigned runMilliseconds) {
  Database& db = Machine::Get().State();
  db.Write("SetProgramOutcome", [&] {
    Query query(db,
                "INSERT INTO programs(name, exit_code, run_milliseconds) VALUES(?1, ?2, ?3) "
                "ON CONFLICT(name) DO UPDATE SET exit_code = ?2, run_milliseconds = ?3");
    query.Bind(FoldedText(Utf8FromAnsi(program))).Bind(exitCode).Bind(runMilliseconds).Run();
    return true;
  });
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> arguments;
  const size_t n = commandLine.size();
  size_t i = 0;
  if (n == 0) return arguments;
  // The program name: quotes only group, backslashes are plain.
  std::string program;
  if (commandLine[0] == '"') {
    for (i = 1; i < n && commandLine[i] != '"'; ++i) program.push_back(commandLine[i]);
    if (i < n) ++i;
  } else {
    for (; i < n && !IsBlank(commandLine[i]); ++i) program.push_back(commandLine[i]);
  }
  arguments.push_back(program);
  for (;;) {
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i >= n) break;
    std::string argument;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(commandLine[i]))) {
      if (commandLine[i] == '\\') {
        size_t count = 0;
        while (i < n && commandLine[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && commandLine[i] == '"') {
          argument.append(count / 2, '\\');
          if (count % 2 == 1) {
            argument.push_back('"');
            ++i;
          }
        } else {
          argument.append(count, '\\');
        }
      } else if (commandLine[i] == '"') {
        // Two quotes inside a quoted part give one quote and end the quoted part.
        if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
          argument.push_back('"');
          ++i;
        }
        quoted = !quoted;
        ++i;
      } else {
        argument.push_back(commandLine[i++]);
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace winsim

using namespace winsim;

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES /*lpProcessAttributes*/,
                           LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, BOOL /*bInheritHandles*/,
                           DWORD dwCreationFlags, LPVOID /*lpEnvironment*/,
                           LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  return StartProcess("CreateProcessA", "none", lpApplicationName, lpCommandLine, dwCreationFlags,
                      lpCurrentDirectory, lpStartupInfo, lpProcessInformation);
}

BOOL WINAPI CreateProcessAsUserA(HANDLE hToken, LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                 LPSECURITY_ATTRIBUTES /*lpProcessAttributes*/,
                                 LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/,
                                 BOOL /*bInheritHandles*/, DWORD dwCreationFlags,
                                 LPVOID /*lpEnvironment*/, LPCSTR lpCurrentDirectory,
                                 LPSTARTUPINFOA lpStartupInfo,
                                 LPPROCESS_INFORMATION lpProcessInformation) {
  std::string token;
  if (!TokenName(hToken, &token)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return StartProcess("CreateProcessAsUserA", token, lpApplicationName, lpCommandLine,
                      dwCreationFlags, lpCurrentDirectory, lpStartupInfo, lpProcessInformation);
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  return ExitCodeOf<ProcessHandle>(hProcess, CurrentProcessPseudoHandle(), lpExitCode);
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  if (hProcess == CurrentProcessPseudoHandle()) _exit(static_cast<int>(uExitCode));
  auto process = LookupHandleAs<ProcessHandle>(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!static_cast<ProcessState&>(process->State()).Terminate(uExitCode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  WakeWaiters();
  return TRUE;
}

HANDLE WINAPI GetCurrentProcess() {
  return CurrentProcessPseudoHandle();
}
HANDLE WINAPI GetCurrentThread() {
  return CurrentThreadPseudoHandle();
}
DWORD WINAPI GetCurrentProcessId() {
  return static_cast<DWORD>(getpid());
}
DWORD WINAPI GetCurrentThreadId() {
  return static_cast<DWORD>(syscall(SYS_gettid));
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, SIZE_T /*dwStackSize*/,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD /*dwCreationFlags*/, LPDWORD lpThreadId) {
  if (TakeInjectedFailure("CreateThread")) return nullptr;
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto state = std::make_shared<ThreadState>();
  try {
    std::thread([state, lpStartAddress, lpParameter] {
      state->Started(GetCurrentThreadId());
      const DWORD exitCode = lpStartAddress(lpParameter);
      state->End(exitCode);
      WakeWaiters();
    }).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const DWORD id = state->WaitForId();
  if (lpThreadId) *lpThreadId = id;
  return AddHandle(std::make_shared<ThreadHandle>(state));
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  return ExitCodeOf<ThreadHandle>(hThread, CurrentThreadPseudoHandle(), lpExitCode);
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  if (hThread != CurrentThreadPseudoHandle() && !LookupHandleAs<ThreadHandle>(hThread)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Priorities change nothing here; only the documented values are accepted.
  const bool known =
      (nPriority >= THREAD_PRIORITY_LOWEST && nPriority <= THREAD_PRIORITY_HIGHEST) ||
      nPriority == THREAD_PRIORITY_IDLE || nPriority == THREAD_PRIORITY_TIME_CRITICAL;
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

int WinCrtSystem(const char* command) {
  // Without a command: whether an interpreter is there. It is.
  if (!command) return 1;
  const std::string directory = CurrentWindowsDirectory();
  JournalAppend({{"call", "system"},
                 {"commandLine", Utf8FromAnsi(command)},
                 {"directory", Utf8FromAnsi(directory)}});
  // The run-time library hands the command to the interpreter with /c and waits for it.
  const Outcome outcome = OutcomeOf(std::string("cmd.exe /c ") + command);
  if (outcome.runMilliseconds > 0)
    WaitForObjects({}, false, static_cast<DWORD>(outcome.runMilliseconds));
  return static_cast<int>(outcome.exitCode);
}
