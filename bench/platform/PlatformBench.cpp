// platform_bench [KEYS [FILES]]: the cost of one call of the registry and file functions on the
// demo machine and on the same machine grown by KEYS registry keys (default 100,000, beside the
// suite's own entry under ...\Uninstall) and FILES files (default 10,000, in the suite's
// configuration folder), and the ratio of the two. Each figure is the best of a few rounds.
#include <sys/stat.h>
#include <unistd.h>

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

namespace fs = std::filesystem;

namespace {

const char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSuiteKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvanePrinterSuite";
const char kConfigFolder[] = "drive_c/Program Files/Corvane/Printer Suite/Config";
// Spelled in another case than on disk, so that the path resolves without regard to case.
const char kExistingFile[] = "C:\\PROGRAM FILES\\corvane\\PRINTER SUITE\\config\\PRODUCT.INI";
const char kMissingFile[] = "C:\\PROGRAM FILES\\corvane\\PRINTER SUITE\\config\\MISSING.INI";

struct Call {
  const char* name;
  std::function<void()> run;
};

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// Microseconds per call: the best of five rounds of enough calls to take a while.
double MicrosecondsPerCall(const std::function<void()>& call) {
  for (int i = 0; i < 200; ++i) call();
  long count = 1000;
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) call();
    if (Seconds(std::chrono::steady_clock::now() - start) > 0.05) break;
    count *= 2;
  }
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) call();
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start) * 1e6 / count);
  }
  return best;
}

bool Grow(const std::string& root, long keys, long files, std::string* error) {
  std::string reg = "Windows Registry Editor Version 5.00\n\n";
  char line[256];
  for (long i = 0; i < keys; ++i) {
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

std::vector<Call> Calls() {
  static DWORD counter = 0;
  static DWORD index = 0;
  return {
      {"RegOpenKeyExA + RegQueryValueExA",
       [] {
         HKEY key = nullptr;
         char data[64];
         DWORD size = sizeof data;
         if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key) != ERROR_SUCCESS ||
             RegQueryValueExA(key, "DisplayName", nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                              &size) != ERROR_SUCCESS)
           std::abort();
         RegCloseKey(key);
       }},
      {"RegSetValueExA",
       [] {
         static HKEY key = nullptr;
         if (!key &&
             RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
           std::abort();
         ++counter;
         if (RegSetValueExA(key, "BenchCounter", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&counter),
                            sizeof counter) != ERROR_SUCCESS)
           std::abort();
       }},
      {"RegEnumKeyExA (next index)",
       [] {
         static HKEY key = nullptr;
         if (!key &&
             RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstall, 0, KEY_READ, &key) != ERROR_SUCCESS)
           std::abort();
         char name[64];
         DWORD length = sizeof name;
         if (RegEnumKeyExA(key, index++, name, &length, nullptr, nullptr, nullptr, nullptr) ==
             ERROR_NO_MORE_ITEMS)
           index = 0;
       }},
      {"GetFileAttributesA (existing)",
       [] {
         if (GetFileAttributesA(kExistingFile) == INVALID_FILE_ATTRIBUTES) std::abort();
       }},
      {"GetFileAttributesA (missing)",
       [] {
         if (GetFileAttributesA(kMissingFile) != INVALID_FILE_ATTRIBUTES) std::abort();
       }},
      {"CreateFileA + CloseHandle",
       [] {
         HANDLE file = CreateFileA(kExistingFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file == INVALID_HANDLE_VALUE) std::abort();
         CloseHandle(file);
       }},
  };
}

// Opens the machine in root for this process, after closing the one before; the seconds the
// opening took.
double Enter(const std::string& root) {
  unsetenv("WINSIM_ROOT");
  winsim::Machine::Reset();
  setenv("WINSIM_ROOT", root.c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  winsim::Machine::Reset();
  return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::atol(argv[1]) : 100000;
  const long files = argc > 2 ? std::atol(argv[2]) : 10000;
  std::string base = (fs::temp_directory_path() / "platform-bench-XXXXXX").string();
  if (!mkdtemp(base.data())) return 1;
  const std::string demo = base + "/demo";
  const std::string large = base + "/large";
  std::string error;
  std::printf("Laying the machines in %s ...\n", base.c_str());
  if (!demo::LayDemoMachine(DEMO_DIR, demo, &error) ||
      !demo::LayDemoMachine(DEMO_DIR, large, &error) || !Grow(large, keys, files, &error)) {
    std::fprintf(stderr, "platform_bench: %s\n", error.c_str());
    return 1;
  }
  struct stat st {};
  stat((large + "/" + winsim::kMachineDatabase).c_str(), &st);
  std::printf("Large machine: %ld more registry keys, %ld more files, database %.1f MB\n\n", keys,
              files, static_cast<double>(st.st_size) / 1e6);

  const std::vector<Call> calls = Calls();
  std::vector<double> demoCosts, largeCosts;
  const double demoOpen = Enter(demo);
  for (const Call& call : calls) demoCosts.push_back(MicrosecondsPerCall(call.run));
  const double largeOpen = Enter(large);
  for (const Call& call : calls) largeCosts.push_back(MicrosecondsPerCall(call.run));

  std::printf("%-36s %12s %12s %8s\n", "call (microseconds per call)", "demo", "large", "ratio");
  std::printf("%-36s %12.1f %12.1f %8.2f\n", "opening the machine", demoOpen * 1e6, largeOpen * 1e6,
              largeOpen / demoOpen);
  for (size_t i = 0; i < calls.size(); ++i)
    std::printf("%-36s %12.2f %12.2f %8.2f\n", calls[i].name, demoCosts[i], largeCosts[i],
                largeCosts[i] / demoCosts[i]);
  unsetenv("WINSIM_ROOT");
  winsim::Machine::Reset();
  fs::remove_all(base);
  return 0;
}
