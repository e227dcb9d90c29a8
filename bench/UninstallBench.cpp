// uninstall_bench [--repeat N] [--keep] [FACTOR ...]: on the demo machine enlarged by each
// factor (1, 10 and 100 by default), compares in one run
// - the INI model reading the large files with inih on the same files: its parser keeping every
//   pair under its section, and its INIReader model;
// - the silent run ("uninstall /S:") and the script-file run ("uninstall /I:script") with cat
//   reading the files each run reads;
// and prints processor times, their ratios, peak memory and the growth from the first factor.
// Every time is the best of N runs (3 by default). The runs need a display (Xvfb).
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <INIReader.h>
#include <ini.h>
#include <winsim/Machine.h>

#include "ScaledDemo.h"
#include "common/IniFile.h"

namespace fs = std::filesystem;

namespace {

struct Cost {
  double seconds = 0;  // processor time, user and system
  double peakMB = 0;   // largest resident set
  bool ok = true;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// One run of a program in a folder, without WINSIM_ROOT (the program finds its machine by its
// own place), its output discarded.
Cost RunOnce(const std::vector<std::string>& command, const std::string& folder) {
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
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return Cost{0, 0, false};
  Cost cost;
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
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
// largest peak). One round more than counted goes first, unmeasured, so that none of them pays
// alone for what the process or the system first sets up.
std::vector<Cost> BestInTurn(int repeat, const std::vector<std::function<Cost()>>& measures) {
  std::vector<Cost> best(measures.size());
  for (int round = 0; round <= repeat; ++round) {
    for (size_t i = 0; i < measures.size(); ++i) {
      const Cost cost = measures[i]();
      if (round == 0) continue;
      if (round == 1 || cost.seconds < best[i].seconds) best[i].seconds = cost.seconds;
      best[i].peakMB = std::max(best[i].peakMB, cost.peakMB);
      best[i].ok = best[i].ok && cost.ok;
    }
  }
  return best;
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

// The run's processor time.
double CompareRun(const char* name, const bench::ScaledMachine& machine,
                  const std::vector<std::string>& arguments, const std::vector<std::string>& inputs,
                  int repeat) {
  std::vector<std::string> cat = {"/bin/cat"};
  cat.insert(cat.end(), inputs.begin(), inputs.end());
  std::vector<std::string> run = {machine.program};
  run.insert(run.end(), arguments.begin(), arguments.end());
  const std::vector<Cost> best = BestInTurn(repeat, {[&] { return RunOnce(cat, machine.work); },
                                                     [&] { return RunOnce(run, machine.work); }});
  const double input = InputMB(inputs);
  std::printf("    %-8s %8.1f %9.3f %9.3f %7.1f %9.1f %10.1f%s\n", name, input, best[0].seconds,
              best[1].seconds, best[1].seconds / best[0].seconds, best[1].peakMB,
              best[1].peakMB / input, best[0].ok && best[1].ok ? "" : "  (a run failed)");
  return best[1].seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  bool keep = false;
  std::vector<int> factors;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--keep") {
      keep = true;
    } else if (std::atoi(argument.c_str()) > 0) {
      factors.push_back(std::atoi(argument.c_str()));
    } else {
      std::fprintf(stderr, "usage: uninstall_bench [--repeat N] [--keep] [FACTOR ...]\n");
      return 2;
    }
  }
  if (factors.empty()) factors = {1, 10, 100};

  std::vector<double> silent;
  std::vector<double> script;
  for (const int factor : factors) {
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
    std::printf("Factor %d: %d models, %d language keys, %d script lines (%s)\n", factor,
                factor * bench::kModelsPerFactor, factor * bench::kLanguageKeysPerFactor,
                factor * bench::kScriptLinesPerFactor, folder.c_str());
    CompareIniReaders(machine, repeat);
    std::printf("  Runs and cat of the files they read (processor time, s; peak memory, MB):\n");
    std::printf("    %-8s %8s %9s %9s %7s %9s %10s\n", "run", "input MB", "cat", "run", "ratio",
                "peak MB", "peak/input");
    silent.push_back(CompareRun("silent", machine, {"/S:"}, machine.silentInputs, repeat));
    script.push_back(
        CompareRun("script", machine, {"/I:" + machine.scriptName}, machine.scriptInputs, repeat));
    std::fflush(stdout);
    if (!keep) {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  }
  std::printf("Growth of the runs' processor time from factor %d:\n", factors.front());
  for (size_t i = 1; i < factors.size(); ++i)
    std::printf("  factor %d (input x%.0f): silent x%.1f, script x%.1f\n", factors[i],
                static_cast<double>(factors[i]) / factors.front(), silent[i] / silent[0],
                script[i] / script[0]);
  return 0;
}
