// uninstall_bench [--repeat N] [--keep] [--limit S] [--only RUN,...] [--csv FILE] [FACTOR ...]:
// on the demo machine enlarged by each factor (1, 10 and 100 by default), compares in one run
// - the INI model reading the large files with inih on the same files: its parser keeping every
//   pair under its section, and its INIReader model;
// - the silent run ("uninstall /S:"), the script-file run ("uninstall /I:script"), the GUI's
//   start-up to its first window and on to its choice page (Next clicked, the tree of every
//   component, printer and driver filled), and the reading and preparing before the first
//   removal (the probe beside the uninstaller), each with cat reading the files it reads;
// - the silent run on the demo machine with one folder of 1,000 logged files per factor added
//   ("onefolder"), against cat of its inputs and less its own reading and preparing;
// - the silent run's removal beside two floors, each straight against the host and less its own
//   reading, the three taken in turns: removal_floor, the least a removal of the same logged
//   items must do (each logged folder opened once and listed, the logged names in it unlinked,
//   the folders removed, the logged keys and the parents they empty deleted in one transaction),
//   and prescribed_floor, the work the removal is prescribed to do done the shortest way (a
//   transaction per component with the platform's write-ahead-log writing, the debug log's
//   lines each appended by an open, a write and a close, the printers, drivers and ports, the
//   uninstall log written once to a new file renamed over it); and what each left of the
//   bench's items, so that the three are seen to do the same work;
// and prints processor times, their ratios, peak memory, the cost per removed logged item (and the
// kernel's part of it) beside the floors', the time outside the kernel and the system calls per
// item of the three (counted by perf),
// what the machine charges for an empty system call, a random load from memory over the silent
// run's working set and memory taken afresh, and the growth exponent of each case; at the end a
// table of the removal against the floors by factor, as docs/performance.md shows it, and the
// silent run's growth exponent again from runs at every factor taken in turns. Every run that
// changes the machine gets a fresh copy of it. Every time is the best of N runs after one
// unmeasured run (N is 3 by default, and 1 at factors of 100 and more unless --repeat gives it);
// the silent run at 100 and more, a run of minutes, goes without the unmeasured one. The runs need
// a display (Xvfb). A run past the limit (600 s unless given) is stopped and marked failed. --csv
// writes the figures for the plot; --only measures the named runs alone (silent, script, gui,
// choice, prepare, onefolder, and floor: the removal beside its floors).
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <INIReader.h>
#include <ini.h>
#include <sqlite3.h>
#include <winsim/Machine.h>

#include "ScaledDemo.h"
#include "common/IniFile.h"

namespace fs = std::filesystem;

namespace {

// A run that takes longer is stopped and counts as failed.
int gLimitSeconds = 600;
// The runs measured (",silent,gui," ...); empty: all.
std::string gOnly;

struct Cost {
  double seconds = 0;  // processor time, user and system
  double peakMB = 0;   // largest resident set
  bool ok = true;
  double systemSeconds = 0;  // of seconds, the kernel's: the system calls and page faults
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The first visible window of the process (xdotool asks the X server); empty when none shows.
std::string FirstWindow(pid_t pid) {
  const std::string command =
      "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return std::string();
  char line[64] = {};
  const bool found = std::fgets(line, sizeof line, out) != nullptr;
  pclose(out);
  std::string window = found ? line : "";
  while (!window.empty() && !std::isdigit(static_cast<unsigned char>(window.back())))
    window.pop_back();
  return window;
}

// Where a click lands on Next in the demo's wizard frame.
constexpr int kNextX = 386;
constexpr int kNextY = 417;

// The processor time the process has taken so far, in clock ticks.
long TicksOf(pid_t pid) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!stat) return -1;
  char text[1024] = {};
  const size_t read = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  // The fields after the command's name in parentheses: state is the 3rd, utime the 14th.
  const char* after = std::strrchr(text, ')');
  if (!after || read == 0) return -1;
  long user = 0;
  long system = 0;
  if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &user,
                  &system) != 2)
    return -1;
  return user + system;
}

// Clicks Next on the window and waits until the process has taken no processor time for
// 300 ms: the page Next led to is in place.
bool NextAndSettle(pid_t pid, const std::string& window) {
  const std::string click = "xdotool mousemove --window " + window + " " + std::to_string(kNextX) +
                            " " + std::to_string(kNextY) + " click 1 >/dev/null 2>&1";
  if (std::system(click.c_str()) != 0) return false;
  long last = TicksOf(pid);
  int still = 0;
  const long polls = static_cast<long>(gLimitSeconds) * 10;
  for (long poll = 0; poll < polls && still < 3; ++poll) {
    usleep(100000);
    const long now = TicksOf(pid);
    if (now < 0) return false;
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return still == 3;
}

// How a measured run ends: by itself, killed once its first window shows, or killed once Next
// on that window has led to the next page (the choice page) and it is in place.
enum class RunEnd { kExit, kWindow, kNextPage };

// One run of a program in a folder, without WINSIM_ROOT (the program finds its machine by its
// own place), its output discarded. A run that should be killed at a window but ends before is
// a failed one.
Cost RunOnce(const std::vector<std::string>& command, const std::string& folder,
             RunEnd end = RunEnd::kExit) {
  const bool untilWindow = end != RunEnd::kExit;
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("WINSIM_ROOT");
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  bool shown = false;
  bool ended = false;
  // Polled every 20 ms, for the time limit at most.
  const long polls = static_cast<long>(gLimitSeconds) * 50;
  for (long poll = 0; pid > 0 && poll < polls && !shown && !ended; ++poll) {
    ended = wait4(pid, &status, WNOHANG, &usage) == pid;
    if (!ended && untilWindow) {
      const std::string window = FirstWindow(pid);
      shown = !window.empty() && (end == RunEnd::kWindow || NextAndSettle(pid, window));
      if (!window.empty() && !shown) break;
    }
    if (!ended && !shown) usleep(20000);
  }
  if (pid > 0 && !ended) {
    kill(pid, SIGKILL);
    if (!shown)
      std::fprintf(stderr, "uninstall_bench: %s ran past %d s, stopped\n", command[0].c_str(),
                   gLimitSeconds);
  }
  if (untilWindow && ended) return Cost{0, 0, false};
  if (pid < 0 || (!ended && wait4(pid, &status, 0, &usage) != pid)) return Cost{0, 0, false};
  Cost cost;
  cost.ok = untilWindow ? shown : ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.systemSeconds = Seconds(usage.ru_stime);
  cost.seconds = Seconds(usage.ru_utime) + cost.systemSeconds;
  cost.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return cost;
}

double CpuNow() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Processor time of a piece of work in this process.
Cost Timed(const std::function<bool()>& work) {
  const double start = CpuNow();
  const bool ok = work();
  return Cost{CpuNow() - start, 0, ok};
}

// The pieces of work measured in turn, round after round; the best time of each (and the
// largest peak). With warmUp one round more than counted goes first, unmeasured, so that none of
// them pays alone for what the process or the system first sets up (the kernel clearing the
// memory a process first takes, above all right after a machine was laid).
std::vector<Cost> BestInTurn(int repeat, const std::vector<std::function<Cost()>>& measures,
                             bool warmUp = true) {
  std::vector<Cost> best(measures.size());
  const int first = warmUp ? 0 : 1;
  for (int round = first; round <= repeat; ++round) {
    for (size_t i = 0; i < measures.size(); ++i) {
      const Cost cost = measures[i]();
      if (round == 0) continue;
      if (round == 1 || cost.seconds < best[i].seconds) {
        best[i].seconds = cost.seconds;
        best[i].systemSeconds = cost.systemSeconds;
      }
      best[i].peakMB = std::max(best[i].peakMB, cost.peakMB);
      best[i].ok = best[i].ok && cost.ok;
    }
  }
  return best;
}

// What the machine itself charges, in the same run as the figures it explains: a system call
// that does nothing (seconds each)...
double SecondsPerEmptySystemCall() {
  constexpr int kCalls = 1000000;
  const double start = CpuNow();
  for (int call = 0; call < kCalls; ++call) syscall(SYS_getppid);
  return (CpuNow() - start) / kCalls;
}

// ...and a load from memory at a random place of a working set of that size, each load waiting
// for the one before, as a lookup in an index or a walk down a path does (seconds each).
double SecondsPerRandomLoad(double megabytes) {
  constexpr size_t kLineWords = 64 / sizeof(uint64_t);  // one place per cache line
  const size_t places = static_cast<size_t>(megabytes * 1024 * 1024) / 64;
  if (places < 2) return 0;
  std::vector<uint64_t> memory(places * kLineWords);
  // Sattolo's shuffle: the places form one cycle, so the walk below visits them all.
  for (size_t place = 0; place < places; ++place) memory[place * kLineWords] = place;
  std::mt19937_64 random(1);
  for (size_t place = places - 1; place > 0; --place) {
    const size_t other = std::uniform_int_distribution<size_t>(0, place - 1)(random);
    std::swap(memory[place * kLineWords], memory[other * kLineWords]);
  }
  constexpr long kLoads = 4000000;
  uint64_t at = 0;
  for (long load = 0; load < kLoads / 4; ++load) at = memory[at * kLineWords];
  const double start = CpuNow();
  for (long load = 0; load < kLoads; ++load) at = memory[at * kLineWords];
  const double seconds = CpuNow() - start;
  // The walk's end is used, so that the loads are not left out.
  return at < places ? seconds / kLoads : 0;
}

// ...and memory a process takes afresh, as a model read from large files takes it (in large
// pages where the system gives them): the first touch of each page, which the kernel must clear
// and, on a virtual machine, the host must first provide (seconds per megabyte).
double SecondsPerFreshMegabyte(double megabytes) {
  const size_t bytes = static_cast<size_t>(megabytes * 1024 * 1024);
  if (bytes == 0) return 0;
  void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return 0;
  madvise(region, bytes, MADV_HUGEPAGE);
  volatile char* pages = static_cast<char*>(region);
  const double start = CpuNow();
  for (size_t at = 0; at < bytes; at += 4096) pages[at] = 1;
  const double seconds = CpuNow() - start;
  munmap(region, bytes);
  return seconds / megabytes;
}

// The loads over the silent run's working set; the probe's peak memory taken afresh, beside cat
// of the probe's inputs.
void PrintMachineFloor(const Cost& silent, const Cost& prepare, const Cost& prepareCat) {
  std::printf("    the machine: an empty system call %.2f us", SecondsPerEmptySystemCall() * 1e6);
  if (silent.ok)
    std::printf("; a random load over %.0f MB (the silent run's peak) %.0f ns", silent.peakMB,
                SecondsPerRandomLoad(silent.peakMB) * 1e9);
  std::printf("\n");
  if (!prepare.ok || prepareCat.seconds <= 0) return;
  const double fresh = SecondsPerFreshMegabyte(prepare.peakMB) * prepare.peakMB;
  std::printf(
      "    memory taken afresh: the probe's peak (%.0f MB) %.3f s, %.1fx cat; the probe took "
      "%.3f s in the kernel\n",
      prepare.peakMB, fresh, fresh / prepareCat.seconds, prepare.systemSeconds);
}

// inih's parser with the least a model needs: every pair kept under its section, sections found
// by their lower-cased name.
struct PairsBySection {
  std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
  std::string lastName;
  std::vector<std::pair<std::string, std::string>>* last = nullptr;
};

int KeepPair(void* user, const char* section, const char* name, const char* value) {
  auto* model = static_cast<PairsBySection*>(user);
  if (!model->last || model->lastName != section) {
    model->lastName = section;
    std::string folded = section;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    model->last = &model->sections[folded];
  }
  model->last->emplace_back(name ? name : "", value ? value : "");
  return 1;
}

// The Windows path of a host path on drive C: of the machine.
std::string WindowsPath(const std::string& root, const std::string& host) {
  std::string rest = fs::path(host).lexically_relative(fs::path(root) / "drive_c").string();
  for (char& c : rest)
    if (c == '/') c = '\\';
  return "C:\\" + rest;
}

double FileMB(const std::string& path) {
  std::error_code ec;
  return static_cast<double>(fs::file_size(path, ec)) / (1024.0 * 1024.0);
}

double InputMB(const std::vector<std::string>& files) {
  double total = 0;
  for (const std::string& file : files) total += FileMB(file);
  return total;
}

void CompareIniReaders(const bench::ScaledMachine& machine, int repeat) {
  setenv("WINSIM_ROOT", machine.root.c_str(), 1);
  winsim::Machine::Reset();
  std::printf("  INI model and inih reading the same file (processor time, s):\n");
  std::printf("    %-12s %8s %9s %9s %7s %10s %7s\n", "file", "MB", "IniFile", "inih", "ratio",
              "INIReader", "ratio");
  for (const std::string& file : {machine.catalogue, machine.language, machine.script}) {
    const std::string windows = WindowsPath(machine.root, file);
    const std::vector<Cost> best =
        BestInTurn(repeat, {[&] {
                              return Timed([&] {
                                IniFile ini(false);
                                return ini.Read(windows);
                              });
                            },
                            [&] {
                              return Timed([&] {
                                PairsBySection pairs;
                                return ini_parse(file.c_str(), KeepPair, &pairs) == 0;
                              });
                            },
                            [&] {
                              return Timed([&] {
                                INIReader ini(file);
                                return ini.ParseError() == 0;
                              });
                            }});
    std::printf("    %-12s %8.1f %9.3f %9.3f %7.2f %10.3f %7.2f%s\n",
                fs::path(file).filename().c_str(), FileMB(file), best[0].seconds, best[1].seconds,
                best[0].seconds / best[1].seconds, best[2].seconds,
                best[0].seconds / best[2].seconds,
                best[0].ok && best[1].ok && best[2].ok ? "" : "  (a reader failed)");
  }
  unsetenv("WINSIM_ROOT");
  winsim::Machine::Reset();
}

// A fresh machine for a run that changes it, laid in copy as the measured one was: laying the
// 100x machine takes seconds where copying its files took minutes (and a hard-linked copy would
// not do: the platform never deletes a file that has another name elsewhere). *fresh: the copy's
// machine, when asked.
bool FreshCopy(const bench::ScaledMachine& laid, const std::string& copy,
               bench::ScaledMachine* fresh = nullptr) {
  std::error_code ec;
  fs::remove_all(copy, ec);
  bench::ScaledMachine own;
  if (!fresh) fresh = &own;
  std::string error;
  if (bench::ScaleDemoMachine(copy, laid.factor, fresh, &error, laid.layout)) {
    // On the disk before the run: the writeback of the copy removed and the one just laid (a
    // gigabyte each at 100x) would otherwise run beside the measured run and its deletions.
    sync();
    return true;
  }
  std::fprintf(stderr, "uninstall_bench: %s\n", error.c_str());
  return false;
}

// The same path in the copy.
std::string InCopy(const std::string& path, const std::string& laid, const std::string& copy) {
  return copy + path.substr(laid.size());
}

// What a removal spends beyond its reading and preparing, per logged item it removes (seconds):
// all of it, and the kernel's part (the system calls the removal makes, their page faults).
struct PerItem {
  double seconds = 0;
  double systemSeconds = 0;
};

struct Figure {
  std::string run;
  double inputMB = 0;
  Cost cat;
  Cost cost;
  PerItem perItem;  // of the one-folder case
};

// A removal less its reading, over the items it removes; nothing without both runs (and the
// exponents pass over a zero).
PerItem Beyond(const Cost& removal, const Cost& reading, long items) {
  if (!removal.ok || !reading.ok || removal.seconds <= 0) return PerItem{};
  const double count = static_cast<double>(items);
  return PerItem{(removal.seconds - reading.seconds) / count,
                 (removal.systemSeconds - reading.systemSeconds) / count};
}

PerItem PerRemovedItem(const char* run, const Cost& removal, const Cost& prepare, long items) {
  const PerItem perItem = Beyond(removal, prepare, items);
  // Nothing to print without both runs (Beyond's zeros).
  if (perItem.seconds == 0 && perItem.systemSeconds == 0) return perItem;
  std::printf(
      "    per removed logged item (%s less prepare, over %ld items): %.2f us, of it %.2f us "
      "in the kernel\n",
      run, items, perItem.seconds * 1e6, perItem.systemSeconds * 1e6);
  return perItem;
}

// The run (on a fresh copy each round when fresh) against cat of its inputs on the laid machine.
Figure CompareRun(const char* name, const bench::ScaledMachine& machine,
                  std::vector<std::string> command, const std::vector<std::string>& inputs,
                  int repeat, bool fresh, RunEnd end) {
  if (!gOnly.empty() && gOnly.find(std::string(",") + name + ",") == std::string::npos)
    return Figure{name, 0, Cost{0, 0, false}, Cost{0, 0, false}, {}};
  std::vector<std::string> cat = {"/bin/cat"};
  cat.insert(cat.end(), inputs.begin(), inputs.end());
  const std::string copy = machine.root + "-run";
  if (!fresh) FreshCopy(machine, copy);
  command[0] = InCopy(command[0], machine.root, copy);
  const std::string work = InCopy(machine.work, machine.root, copy);
  // Only the silent run of the whole suite at factors of 100 and more, a run of minutes on a
  // machine laid anew for each round, goes without the unmeasured round.
  const bool warmUp = machine.factor < 100 || std::string(name) != "silent" ||
                      machine.layout != bench::Layout::kSuite;
  const std::vector<Cost> best = BestInTurn(repeat,
                                            {[&] { return RunOnce(cat, machine.work); },
                                             [&] {
                                               if (fresh && !FreshCopy(machine, copy))
                                                 return Cost{0, 0, false};
                                               return RunOnce(command, work, end);
                                             }},
                                            warmUp);
  std::error_code ec;
  fs::remove_all(copy, ec);
  Figure figure{name, InputMB(inputs), best[0], best[1], {}};
  std::printf("    %-8s %8.1f %9.3f %9.3f %7.1f %9.1f %10.1f%s\n", name, figure.inputMB,
              best[0].seconds, best[1].seconds, best[1].seconds / best[0].seconds, best[1].peakMB,
              best[1].peakMB / figure.inputMB, best[0].ok && best[1].ok ? "" : "  (a run failed)");
  return figure;
}

// log(T2/T1)/log(N2/N1): 1 when the time grows as the factor does.
double GrowthExponent(double t1, double t2, int n1, int n2) {
  return std::log(t2 / t1) / std::log(static_cast<double>(n2) / n1);
}

// The silent run at each factor, the factors taken in turns round after round, each on a machine
// laid anew: a machine that slows down or speeds up over the bench's minutes then weighs on every
// factor alike, where the runs taken factor after factor carry such a drift into the exponent.
void SilentGrowthInTurn(const std::vector<int>& factors, int repeat) {
  const std::string base = (fs::temp_directory_path() / "uninstall-bench-growth-").string();
  std::vector<std::function<Cost()>> measures;
  for (const int factor : factors) {
    measures.push_back([&base, factor] {
      bench::ScaledMachine laid;
      laid.factor = factor;
      bench::ScaledMachine machine;
      const std::string folder = base + std::to_string(factor);
      const Cost cost = FreshCopy(laid, folder, &machine)
                            ? RunOnce({machine.program, "/S:"}, machine.work, RunEnd::kExit)
                            : Cost{0, 0, false};
      std::error_code ec;
      fs::remove_all(folder, ec);
      return cost;
    });
  }
  const std::vector<Cost> best = BestInTurn(repeat, measures, false);
  std::printf("The silent run, the factors taken in turns (processor time, best of %d):", repeat);
  for (size_t i = 0; i < factors.size(); ++i)
    std::printf(" %dx %.3f s%s", factors[i], best[i].seconds, best[i].ok ? "" : " (failed)");
  std::printf("\n");
  if (!best.front().ok || !best.back().ok) return;
  std::printf(
      "  growth exponent log(T%d/T%d)/log(%g): %.2f\n", factors.back(), factors.front(),
      static_cast<double>(factors.back()) / factors.front(),
      GrowthExponent(best.front().seconds, best.back().seconds, factors.front(), factors.back()));
}

// The system calls a run makes, its children's counted in (perf stat, a counter of the kernel's
// that costs the run next to nothing); -1 when perf cannot count them here.
double SystemCalls(const std::vector<std::string>& command, const std::string& folder) {
  const std::string counts = (fs::temp_directory_path() / "uninstall-bench-syscalls.csv").string();
  std::vector<std::string> counted = {"/usr/bin/perf",          "stat", "-x,",  "-e",
                                      "raw_syscalls:sys_enter", "-o",   counts, "--"};
  counted.insert(counted.end(), command.begin(), command.end());
  if (!RunOnce(counted, folder).ok) return -1;
  std::FILE* in = std::fopen(counts.c_str(), "r");
  if (!in) return -1;
  double calls = -1;
  char line[512];
  while (std::fgets(line, sizeof line, in))
    if (std::strstr(line, "raw_syscalls:sys_enter") &&
        std::isdigit(static_cast<unsigned char>(*line)))
      calls = std::atof(line);
  std::fclose(in);
  std::remove(counts.c_str());
  return calls;
}

// What a removal left of the bench's items on its copy of the machine, so that the run and the
// floors are seen to do the same work: entries below the bench's folder, registry keys (all,
// and the bench's: the components' keys and their parents), lines naming a bench component in
// the uninstall log, lines of the debug log, and the bench's printers, drivers and ports.
struct Leftovers {
  bool looked = false;
  long entries = -1;
  long keys = -1;
  long benchKeys = -1;
  long logLines = -1;
  long debugLines = -1;
  long spooler = -1;
};

long CountRows(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  long count = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    count = static_cast<long>(sqlite3_column_int64(statement, 0));
  sqlite3_finalize(statement);
  return count;
}

long CountLines(const std::string& file, const char* containing) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return -1;
  long count = 0;
  std::string line;
  while (std::getline(in, line)) count += line.find(containing) != std::string::npos;
  return count;
}

Leftovers LookAt(const std::string& root) {
  Leftovers left;
  left.looked = true;
  std::error_code ec;
  left.entries = 0;
  for (auto it = fs::recursive_directory_iterator(
           fs::path(root) / "drive_c" / "Program Files" / "Corvane" / "Bench", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    ++left.entries;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((root + "/machine.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    left.keys = CountRows(db, "SELECT count(*) FROM registry_keys");
    left.benchKeys =
        CountRows(db,
                  "SELECT count(*) FROM registry_keys WHERE upper GLOB 'BENCH*' OR "
                  "parent IN (SELECT id FROM registry_keys WHERE upper GLOB 'BENCH*')");
    left.spooler = CountRows(db,
                             "SELECT (SELECT count(*) FROM printers WHERE folded GLOB 'bench *') + "
                             "(SELECT count(*) FROM print_drivers WHERE folded GLOB 'bench *') + "
                             "(SELECT count(*) FROM print_ports WHERE folded GLOB 'ip_10.*')");
  }
  sqlite3_close(db);
  const std::string windows = root + "/drive_c/WINDOWS/";
  left.logLines = CountLines(windows + "system32/CvnFiles.ulf", "Bench");
  left.debugLines = CountLines(windows + "Temp/CvnUninst.log", "");
  return left;
}

void PrintLeftovers(const char* who, const Leftovers& left) {
  std::printf(
      "      %-16s %8ld entries in the bench's folder, %6ld keys (%ld the bench's), %ld bench "
      "lines in the log, %ld debug-log lines, %ld bench printers, drivers and ports\n",
      who, left.entries, left.keys, left.benchKeys, left.logLines, left.debugLines, left.spooler);
}

// A removal against its floors, per logged item: processor time (and of it the time outside
// the kernel) and system calls, each less the reading (the probe's, each floor's own).
struct Removal {
  PerItem uninstaller;
  PerItem floor;       // removal_floor: the least a removal of the same items must do
  PerItem prescribed;  // prescribed_floor: the work prescribed, done the shortest way
  double calls = -1;   // system calls per item; -1 when not counted
  double floorCalls = -1;
  double prescribedCalls = -1;
};

double UserSeconds(const PerItem& perItem) {
  return perItem.seconds - perItem.systemSeconds;
}

double Ratio(double over, double under) {
  return under > 0 ? over / under : 0;
}

// The removal and both floors on the laid machine, per logged item, each less its reading: the
// silent run less the probe, each floor less its own reading, the six taken in turns round
// after round (the removals on fresh copies), so that a machine that slows down or speeds up
// over the bench's minutes weighs on all alike; then the system calls of the three removals, and
// what each left of the bench's items.
Removal CompareFloor(const bench::ScaledMachine& machine, int repeat) {
  Removal removal;
  const std::string copy = machine.root + "-floor";
  const double items = static_cast<double>(machine.loggedItems);
  const std::string work = InCopy(machine.work, machine.root, copy);
  const std::vector<std::string> run = {InCopy(machine.program, machine.root, copy), "/S:"};
  const std::vector<std::string> floor = {REMOVAL_FLOOR, copy};
  const std::vector<std::string> prescribed = {PRESCRIBED_FLOOR, copy};
  Leftovers left[3];
  // A removal on a fresh copy; what it left is looked at after its first round.
  auto removing = [&](const std::vector<std::string>& command, const std::string& folder,
                      Leftovers* leftovers) {
    return [&, command, folder, leftovers] {
      if (!FreshCopy(machine, copy)) return Cost{0, 0, false};
      const Cost cost = RunOnce(command, folder, RunEnd::kExit);
      if (!leftovers->looked) *leftovers = LookAt(copy);
      return cost;
    };
  };
  const std::vector<Cost> best = BestInTurn(
      repeat, {removing(run, work, &left[0]),
               [&] { return RunOnce({machine.probe}, machine.work, RunEnd::kExit); },
               removing(floor, machine.work, &left[1]),
               [&] {
                 return RunOnce({REMOVAL_FLOOR, machine.root, "--read-only"}, machine.work);
               },
               removing(prescribed, machine.work, &left[2]),
               [&] {
                 return RunOnce({PRESCRIBED_FLOOR, machine.root, "--read-only"}, machine.work);
               }});
  removal.uninstaller = Beyond(best[0], best[1], machine.loggedItems);
  removal.floor = Beyond(best[2], best[3], machine.loggedItems);
  removal.prescribed = Beyond(best[4], best[5], machine.loggedItems);
  // The system calls, counted in runs of their own.
  auto perItem = [&](double calls, double reading) {
    return calls >= 0 && reading >= 0 ? (calls - reading) / items : -1;
  };
  const double prepare = SystemCalls({machine.probe}, machine.work);
  removal.calls = perItem(FreshCopy(machine, copy) ? SystemCalls(run, work) : -1, prepare);
  removal.floorCalls =
      perItem(FreshCopy(machine, copy) ? SystemCalls(floor, machine.work) : -1,
              SystemCalls({REMOVAL_FLOOR, machine.root, "--read-only"}, machine.work));
  removal.prescribedCalls =
      perItem(FreshCopy(machine, copy) ? SystemCalls(prescribed, machine.work) : -1,
              SystemCalls({PRESCRIBED_FLOOR, machine.root, "--read-only"}, machine.work));
  std::error_code ec;
  fs::remove_all(copy, ec);
  const PerItem& r = removal.uninstaller;
  const PerItem& f = removal.floor;
  const PerItem& p = removal.prescribed;
  std::printf(
      "    the removal beside its floors, taken in turns, per logged item less the reading:\n"
      "      run %.2f us (user %.2f us), %.2f system calls\n"
      "      minimal floor %.2f us (user %.2f us), %.2f system calls: the run %.2fx\n"
      "      prescribed floor %.2f us (user %.2f us), %.2f system calls: the run %.2fx, its user "
      "time %.2fx\n",
      r.seconds * 1e6, UserSeconds(r) * 1e6, removal.calls, f.seconds * 1e6, UserSeconds(f) * 1e6,
      removal.floorCalls, Ratio(r.seconds, f.seconds), p.seconds * 1e6, UserSeconds(p) * 1e6,
      removal.prescribedCalls, Ratio(r.seconds, p.seconds), Ratio(UserSeconds(r), UserSeconds(p)));
  std::printf("    what each left of the bench's items (after its first round):\n");
  PrintLeftovers("run", left[0]);
  PrintLeftovers("minimal floor", left[1]);
  PrintLeftovers("prescribed floor", left[2]);
  return removal;
}

// The removal against its floors by factor, as a Markdown table for docs/performance.md.
void PrintFloorTable(const std::vector<int>& factors, const std::vector<Removal>& removals) {
  std::printf(
      "\nThe removal against its floors (per logged item, less the reading; the floors taken in "
      "turns with the run):\n\n"
      "| factor | run | minimal floor | run / minimal | prescribed floor | run / prescribed | "
      "user: run | user: prescribed | run / prescribed | system calls: run | minimal | "
      "prescribed |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < removals.size() && i < factors.size(); ++i) {
    const Removal& r = removals[i];
    std::printf(
        "| %dx | %.2f us | %.2f us | %.2fx | %.2f us | %.2fx | %.2f us | %.2f us | %.2fx | %.2f | "
        "%.2f | %.2f |\n",
        factors[i], r.uninstaller.seconds * 1e6, r.floor.seconds * 1e6,
        Ratio(r.uninstaller.seconds, r.floor.seconds), r.prescribed.seconds * 1e6,
        Ratio(r.uninstaller.seconds, r.prescribed.seconds), UserSeconds(r.uninstaller) * 1e6,
        UserSeconds(r.prescribed) * 1e6,
        Ratio(UserSeconds(r.uninstaller), UserSeconds(r.prescribed)), r.calls, r.floorCalls,
        r.prescribedCalls);
  }
}

// The silent run on the demo machine with one folder of logged files added, against cat of its
// inputs, and per removed logged item less the probe's reading and preparing on the same machine.
Figure CompareOneFolder(int factor, int rounds, bool keep) {
  Figure figure{"onefolder", 0, Cost{0, 0, false}, Cost{0, 0, false}, {}};
  std::string folder = (fs::temp_directory_path() / "uninstall-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("uninstall_bench: mkdtemp");
    return figure;
  }
  bench::ScaledMachine machine;
  std::string error;
  if (!bench::ScaleDemoMachine(folder, factor, &machine, &error, bench::Layout::kOneFolder)) {
    std::fprintf(stderr, "uninstall_bench: %s\n", error.c_str());
    return figure;
  }
  std::printf(
      "Factor %d, one folder of %d logged files and %d logged files gone (%ld items; %s; "
      "best of %d):\n",
      factor, factor * bench::kOneFolderFilesPerFactor,
      factor * bench::kOneFolderFilesPerFactor / 10, machine.loggedItems, folder.c_str(), rounds);
  std::printf("    %-8s %8s %9s %9s %7s %9s %10s\n", "run", "input MB", "cat", "run", "ratio",
              "peak MB", "peak/input");
  const std::string only = gOnly;
  gOnly.clear();
  figure = CompareRun("onefolder", machine, {machine.program, "/S:"}, machine.silentInputs, rounds,
                      true, RunEnd::kExit);
  const Figure prepare = CompareRun("prepare", machine, {machine.probe}, machine.silentInputs,
                                    rounds, false, RunEnd::kExit);
  gOnly = only;
  figure.perItem = PerRemovedItem("onefolder", figure.cost, prepare.cost, machine.loggedItems);
  if (!keep) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  bool repeatGiven = false;
  bool keep = false;
  std::string csvFile;
  std::vector<int> factors;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
      repeatGiven = true;
    } else if (argument == "--keep") {
      keep = true;
    } else if (argument == "--only" && i + 1 < argc) {
      gOnly = std::string(",") + argv[++i] + ",";
    } else if (argument == "--limit" && i + 1 < argc) {
      gLimitSeconds = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--csv" && i + 1 < argc) {
      csvFile = argv[++i];
    } else if (std::atoi(argument.c_str()) > 0) {
      factors.push_back(std::atoi(argument.c_str()));
    } else {
      std::fprintf(stderr,
                   "usage: uninstall_bench [--repeat N] [--keep] [--limit S] [--only RUN,...] "
                   "[--csv FILE] [FACTOR ...]\n");
      return 2;
    }
  }
  if (factors.empty()) factors = {1, 10, 100};

  FILE* csv = csvFile.empty() ? nullptr : std::fopen(csvFile.c_str(), "w");
  if (csv) std::fprintf(csv, "factor,run,input_mb,cat_s,run_s,peak_mb\n");
  // By run: the processor time at each factor, the cat floor too.
  std::map<std::string, std::vector<double>> times;
  // Whether any run on the whole suite's machine is measured.
  const bool suiteRuns =
      gOnly.empty() || gOnly.find(",silent,") != std::string::npos ||
      gOnly.find(",script,") != std::string::npos || gOnly.find(",gui,") != std::string::npos ||
      gOnly.find(",choice,") != std::string::npos || gOnly.find(",prepare,") != std::string::npos ||
      gOnly.find(",floor,") != std::string::npos;
  // The floors are measured with the silent run and the probe in their own turns.
  const bool floorRuns = gOnly.empty() || gOnly.find(",floor,") != std::string::npos;
  std::vector<Removal> removals;
  std::set<int> roundsTaken;
  for (const int factor : factors) {
    // The best of three against a single run would make the larger factor look slower: given
    // rounds are taken at every factor, so that the growth exponents compare like with like.
    const int rounds = factor >= 100 && !repeatGiven ? 1 : repeat;
    roundsTaken.insert(rounds);
    if (gOnly.empty() || gOnly.find(",onefolder,") != std::string::npos) {
      const Figure oneFolder = CompareOneFolder(factor, rounds, keep);
      times[oneFolder.run].push_back(oneFolder.cost.seconds);
      times[oneFolder.run + " cat"].push_back(oneFolder.cat.seconds);
      times[oneFolder.run + " per item"].push_back(oneFolder.perItem.seconds);
      times[oneFolder.run + " per item in the kernel"].push_back(oneFolder.perItem.systemSeconds);
      if (csv && oneFolder.cost.ok) {
        std::fprintf(csv, "%d,%s,%.3f,%.4f,%.6f,%.1f\n", factor, oneFolder.run.c_str(),
                     oneFolder.inputMB, oneFolder.cat.seconds, oneFolder.cost.seconds,
                     oneFolder.cost.peakMB);
        std::fflush(csv);
      }
    }
    if (!suiteRuns) continue;
    std::string folder = (fs::temp_directory_path() / "uninstall-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
      std::perror("uninstall_bench: mkdtemp");
      return 1;
    }
    bench::ScaledMachine machine;
    std::string error;
    if (!bench::ScaleDemoMachine(folder, factor, &machine, &error)) {
      std::fprintf(stderr, "uninstall_bench: %s\n", error.c_str());
      return 1;
    }
    std::printf(
        "Factor %d: %d models, %d INF files, %d language keys, a log of %ld lines recording %ld "
        "items of %d components, %d registry keys, %d printers, %d script lines (%s; best of "
        "%d)\n",
        factor, factor * bench::kModelsPerFactor, factor * bench::kInfFilesPerFactor,
        factor * bench::kLanguageKeysPerFactor, machine.logLines, machine.loggedItems,
        factor * bench::kLogComponentsPerFactor, factor * bench::kRegistryKeysPerFactor,
        factor * bench::kPrintersPerFactor, factor * bench::kScriptLinesPerFactor, folder.c_str(),
        rounds);
    CompareIniReaders(machine, rounds);
    std::printf("  Runs and cat of the files they read (processor time, s; peak memory, MB):\n");
    std::printf("    %-8s %8s %9s %9s %7s %9s %10s\n", "run", "input MB", "cat", "run", "ratio",
                "peak MB", "peak/input");
    std::vector<Figure> figures;
    figures.push_back(CompareRun("silent", machine, {machine.program, "/S:"}, machine.silentInputs,
                                 rounds, true, RunEnd::kExit));
    figures.push_back(CompareRun("script", machine, {machine.program, "/I:" + machine.scriptName},
                                 machine.scriptInputs, rounds, true, RunEnd::kExit));
    figures.push_back(CompareRun("gui", machine, {machine.program}, machine.guiInputs, rounds, true,
                                 RunEnd::kWindow));
    figures.push_back(CompareRun("prepare", machine, {machine.probe}, machine.silentInputs, rounds,
                                 false, RunEnd::kExit));
    figures.push_back(CompareRun("choice", machine, {machine.program}, machine.guiInputs, rounds,
                                 true, RunEnd::kNextPage));
    if (figures[2].cost.ok) {
      // What the GUI's start-up costs beyond the toolkit's own start, against cat.
      const Cost floor = BestInTurn(
          rounds, {[&] { return RunOnce({TOOLKIT_FLOOR}, machine.work, RunEnd::kWindow); }})[0];
      std::printf(
          "    the toolkit's own start (an empty frame): %.3f s; the gui less it: %.1fx cat\n",
          floor.seconds, (figures[2].cost.seconds - floor.seconds) / figures[2].cat.seconds);
    }
    // What the silent run spends beyond the reading and preparing, over the items it removes.
    const PerItem perItem =
        PerRemovedItem("silent", figures[0].cost, figures[3].cost, machine.loggedItems);
    if (floorRuns) {
      removals.push_back(CompareFloor(machine, rounds));
      times["floor per item"].push_back(removals.back().floor.seconds);
      times["prescribed floor per item"].push_back(removals.back().prescribed.seconds);
    }
    PrintMachineFloor(figures[0].cost, figures[3].cost, figures[3].cat);
    for (const Figure& figure : figures) {
      times[figure.run].push_back(figure.cost.seconds);
      times[figure.run + " cat"].push_back(figure.cat.seconds);
      // A run that failed or was stopped leaves its time empty: the plot passes it over.
      const std::string seconds =
          figure.cost.ok ? std::to_string(figure.cost.seconds) : std::string();
      if (csv && figure.inputMB > 0)
        std::fprintf(csv, "%d,%s,%.3f,%.4f,%s,%.1f\n", factor, figure.run.c_str(), figure.inputMB,
                     figure.cat.seconds, seconds.c_str(), figure.cost.peakMB);
    }
    times["per item"].push_back(perItem.seconds);
    times["per item in the kernel"].push_back(perItem.systemSeconds);
    if (csv) {
      std::fprintf(csv, "%d,per item,0,0,%.9f,0\n", factor, perItem.seconds);
      std::fflush(csv);
    }
    std::fflush(stdout);
    if (!keep) {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  }
  if (csv) std::fclose(csv);
  if (!removals.empty()) PrintFloorTable(factors, removals);
  if (factors.size() > 1) {
    // Over the whole range, and between each factor and the next, where a bend shows.
    const double span = static_cast<double>(factors.back()) / factors.front();
    std::printf("Growth exponent log(T%d/T%d)/log(%g) of the processor time", factors.back(),
                factors.front(), span);
    if (factors.size() > 2) {
      std::printf(", and from each factor to the next (");
      for (size_t i = 1; i < factors.size(); ++i)
        std::printf("%s%d-%d", i > 1 ? ", " : "", factors[i - 1], factors[i]);
      std::printf(")");
    }
    std::printf(":\n");
    if (roundsTaken.size() > 1)
      std::printf(
          "  (the best of more runs at the smaller factors against one run at the larger: the\n"
          "  exponents are too high; --repeat N takes N runs at every factor)\n");
    auto exponent = [&](const std::vector<double>& series, size_t from, size_t to) {
      return GrowthExponent(series[from], series[to], factors[from], factors[to]);
    };
    for (const auto& [run, series] : times) {
      // A run not measured (--only) or failed has no time to grow from.
      if (series.size() != factors.size() ||
          std::any_of(series.begin(), series.end(), [](double t) { return !(t > 0); }))
        continue;
      std::printf("  %-20s %5.2f", run.c_str(), exponent(series, 0, series.size() - 1));
      if (factors.size() > 2)
        for (size_t i = 1; i < series.size(); ++i)
          std::printf(" %5.2f", exponent(series, i - 1, i));
      std::printf("\n");
    }
  }
  if (factors.size() > 1 && (gOnly.empty() || gOnly.find(",silent,") != std::string::npos))
    SilentGrowthInTurn(factors, repeat);
  return 0;
}
