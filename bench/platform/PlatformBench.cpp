// platform_bench [KEYS [FILES [PRINTERS]]]: the cost of one call of the registry, file and
// spooler functions on the demo machine and on the same machine grown by KEYS registry keys
// (default 100,000, beside the suite's own entry under ...\Uninstall), FILES files (default
// 10,000, in the suite's configuration folder) and PRINTERS printers (default 1,000, beside the
// demo's three), and the ratio of the two. The two machines take turns, round by round,
// so that a busy moment of the computer weighs on both; each figure is the best round.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DemoMachine.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winsim/Spooler.h"

namespace fs = std::filesystem;

namespace {

const char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSuiteKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvanePrinterSuite";
// Written as a host path below a machine's root, because Grow makes the files through
// std::filesystem and not through the Windows calls.
const char kConfigFolder[] = "drive_c/Program Files/Corvane/Printer Suite/Config";
// Spelled in another case than on disk, so that the path resolves without regard to case.
const char kExistingFile[] = "C:\\PROGRAM FILES\\corvane\\PRINTER SUITE\\config\\PRODUCT.INI";
// Lies in the folder that Grow fills, so on the large machine this lookup has to fail amid all the
// added files.
const char kMissingFile[] = "C:\\PROGRAM FILES\\corvane\\PRINTER SUITE\\config\\MISSING.INI";
// A printer of the demo, with a job in its queue.
const char kPrinter[] = "Corvane LaserPro 5100";
constexpr int kRounds = 5;

// Handles a call keeps open on the machine of the round.
HKEY g_suiteKey = nullptr;
HKEY g_uninstallKey = nullptr;
DWORD g_counter = 0;
// Position of the enumeration, kept between calls so that each one asks for the following subkey;
// Enter sets it back to 0.
DWORD g_index = 0;

// One row of the result table: run does one operation and can be repeated at once; a count of 0
// means that main has not yet worked out how many repetitions a round needs.
struct Call {
  const char* name;
  std::function<void()> run;
  long count = 0;  // calls per round, the same on both machines
  // Microseconds per call, index 0 for the demo and 1 for the large machine; the huge start value
  // gives way to the first measured round.
  double best[2] = {1e30, 1e30};
};

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// Ends the program at the first failed call, because a call that fails early could show a time
// that looks like a good one.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "platform_bench: %s failed\n", what);
  std::exit(1);
}

// Adds to a machine already laid in root: printers and keys each go in as one batch, files one by
// one. On false, error has the reason and whatever was added before stays.
bool Grow(const std::string& root, long keys, long files, long printers, std::string* error) {
  nlohmann::json added = nlohmann::json::array();
  for (long i = 0; i < printers; ++i)
    added.push_back({{"name", "Printer " + std::to_string(i)},
                     {"driver", "Brightline InkJet 40"},
                     {"port", "LPT1:"},
                     {"jobs", {{{"document", "Page " + std::to_string(i)}}}}});
  if (!winsim::AddSpoolerItems(root, {{"printers", added}}, error)) return false;
  std::string reg = "Windows Registry Editor Version 5.00\n\n";
  char line[256];
  for (long i = 0; i < keys; ++i) {
    // For i = 10 this gives the key Product000010 with the DisplayName "Product 000010" and the
    // Version dword:0000000a; the number in the name keeps the keys distinct.
    std::snprintf(line, sizeof line,
                  "[HKEY_LOCAL_MACHINE\\%s\\Product%06ld]\n\"DisplayName\"=\"Product %06ld\"\n"
                  "\"Version\"=dword:%08lx\n\n",
                  kUninstall, i, i, i);
    reg += line;
  }
  if (!winsim::ImportRegistryFile(root, reg, error)) return false;
  const fs::path folder = fs::path(root) / kConfigFolder;
  for (long i = 0; i < files; ++i) {
    std::snprintf(line, sizeof line, "File%05ld.dat", i);
    std::ofstream(folder / line) << "x";
  }
  return true;
}

// The lambdas capture nothing and read the global handles when they run, so one list serves both
// machines once Enter has opened the handles anew.
std::vector<Call> Calls() {
  return {
      {"RegOpenKeyExA + RegQueryValueExA",
       [] {
         HKEY key = nullptr;
         char data[64];
         DWORD size = sizeof data;
         Require(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key) == ERROR_SUCCESS &&
                     RegQueryValueExA(key, "DisplayName", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS,
                 "reading the registry");
         RegCloseKey(key);
       }},
      {"RegSetValueExA",
       [] {
         // A new number each time, so that no call writes the value already stored.
         ++g_counter;
         Require(RegSetValueExA(g_suiteKey, "BenchCounter", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&g_counter),
                                sizeof g_counter) == ERROR_SUCCESS,
                 "writing the registry");
       }},
      {"RegEnumKeyExA (next index)",
       [] {
         char name[64];
         DWORD length = sizeof name;
         // Running past the last subkey starts again at index 0, so the call can be repeated
         // without end; a machine with few subkeys wraps more often.
         if (RegEnumKeyExA(g_uninstallKey, g_index++, name, &length, nullptr, nullptr, nullptr,
                           nullptr) == ERROR_NO_MORE_ITEMS)
           g_index = 0;
       }},
      {"GetFileAttributesA (existing)",
       [] {
         Require(GetFileAttributesA(kExistingFile) != INVALID_FILE_ATTRIBUTES, "a file check");
       }},
      {"GetFileAttributesA (missing)",
       [] {
         Require(GetFileAttributesA(kMissingFile) == INVALID_FILE_ATTRIBUTES, "a file check");
       }},
      {"EnumJobsA (open, read, close)",
       [] {
         HANDLE printer = nullptr;
         BYTE jobs[512];
         DWORD needed = 0;
         DWORD count = 0;
         Require(OpenPrinterA(const_cast<LPSTR>(kPrinter), &printer, nullptr) &&
                     EnumJobsA(printer, 0, 1, 1, jobs, sizeof jobs, &needed, &count) && count == 1,
                 "reading a print queue");
         ClosePrinter(printer);
       }},
      {"SetPrinterA (pause, resume)",
       [] {
         // Pausing needs administer access, which has to be asked for through the defaults when
         // the printer is opened. The resume undoes the pause, so each call starts from the same
         // state.
         PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
         HANDLE printer = nullptr;
         Require(OpenPrinterA(const_cast<LPSTR>(kPrinter), &printer, &defaults) &&
                     SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_PAUSE) &&
                     SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_RESUME),
                 "pausing a printer");
         ClosePrinter(printer);
       }},
      {"CreateFileA + CloseHandle",
       [] {
         HANDLE file = CreateFileA(kExistingFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         Require(file != INVALID_HANDLE_VALUE, "opening a file");
         CloseHandle(file);
       }},
  };
}

// Opens the machine in root for this process, after closing the one before, with the handles
// the calls use; the seconds the opening took.
double Enter(const std::string& root) {
  // The first Reset, with the variable unset, lets go of the previous machine outside the measured
  // time; only the second one, with the new root set, is timed.
  unsetenv("WINSIM_ROOT");
  winsim::Machine::Reset();
  setenv("WINSIM_ROOT", root.c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  winsim::Machine::Reset();
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  Require(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_ALL_ACCESS, &g_suiteKey) ==
                  ERROR_SUCCESS &&
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstall, 0, KEY_READ, &g_uninstallKey) ==
                  ERROR_SUCCESS,
          "opening the keys");
  g_index = 0;
  return seconds;
}

void Leave() {
  RegCloseKey(g_suiteKey);
  RegCloseKey(g_uninstallKey);
}

// Enough calls for a round to take a while.
long CountFor(const std::function<void()>& call) {
  // Doubles until one batch lasts over 0.05 s: at 10 microseconds a call, 1000, 2000 and 4000
  // calls take 0.01, 0.02 and 0.04 s, while 8000 take 0.08 s and are returned.
  for (long count = 1000;; count *= 2) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) call();
    if (Seconds(std::chrono::steady_clock::now() - start) > 0.05) return count;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::atol(argv[1]) : 100000;
  const long files = argc > 2 ? std::atol(argv[2]) : 10000;
  const long printers = argc > 3 ? std::atol(argv[3]) : 1000;
  std::string base = (fs::temp_directory_path() / "platform-bench-XXXXXX").string();
  // mkdtemp writes the name it made over the X's in base, so it has to run before the machine
  // paths are built from base.
  if (!mkdtemp(base.data())) return 1;
  const std::string machines[2] = {base + "/demo", base + "/large"};
  std::string error;
  std::printf("Laying the machines in %s ...\n", base.c_str());
  if (!demo::LayDemoMachine(DEMO_DIR, machines[0], &error) ||
      !demo::LayDemoMachine(DEMO_DIR, machines[1], &error) ||
      !Grow(machines[1], keys, files, printers, &error)) {
    std::fprintf(stderr, "platform_bench: %s\n", error.c_str());
    return 1;
  }
  struct stat st {};
  stat((machines[1] + "/" + winsim::kMachineDatabase).c_str(), &st);
  std::printf(
      "Large machine: %ld more registry keys, %ld more files, %ld more printers, database %.1f "
      "MB\n\n",
      keys, files, printers, static_cast<double>(st.st_size) / 1e6);

  std::vector<Call> calls = Calls();
  double opening[2] = {1e30, 1e30};
  for (int round = 0; round < kRounds; ++round) {
    for (int machine = 0; machine < 2; ++machine) {
      opening[machine] = std::min(opening[machine], Enter(machines[machine]));
      for (Call& call : calls) {
        // Happens once per call, in the first round on the demo machine; the large machine then
        // repeats the same count. These trial runs lie outside the timed loop.
        if (!call.count) call.count = CountFor(call.run);
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < call.count; ++i) call.run();
        // For example, 0.08 s for 8000 calls gives 0.08 * 1e6 / 8000 = 10 microseconds.
        call.best[machine] =
            std::min(call.best[machine],
                     Seconds(std::chrono::steady_clock::now() - start) * 1e6 / call.count);
      }
      Leave();
    }
  }

  // A ratio near 1.00 means that the call costs the same on the grown machine; 2.00 means that it
  // takes twice the time there.
  std::printf("%-36s %12s %12s %8s\n", "call (microseconds per call)", "demo", "large", "ratio");
  std::printf("%-36s %12.1f %12.1f %8.2f\n", "opening the machine", opening[0] * 1e6,
              opening[1] * 1e6, opening[1] / opening[0]);
  for (const Call& call : calls)
    std::printf("%-36s %12.2f %12.2f %8.2f\n", call.name, call.best[0], call.best[1],
                call.best[1] / call.best[0]);
  // The open machine is let go before its files are deleted.
  unsetenv("WINSIM_ROOT");
  winsim::Machine::Reset();
  fs::remove_all(base);
  return 0;
}
