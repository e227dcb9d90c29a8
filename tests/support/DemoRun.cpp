#include "DemoRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <windows.h>

#include "DemoMachine.h"
#include "MachineDatabase.h"
#include "winsim/Machine.h"

extern char** environ;

namespace fs = std::filesystem;

namespace winsim::testing {

void DemoMachineFixture::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "winsim-demo-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  std::string error;
  program_ = demo::InstallDemoMachine(DEMO_DIR, root_, UNINSTALL_EXE, ENGINE_DLL, &error);
  ASSERT_FALSE(program_.empty()) << error;
  // Nobody answers boxes in a test: they take their default button and are journaled.
  SetFacts({{"unattended", true}});
}

void DemoMachineFixture::TearDown() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void DemoMachineFixture::SetFacts(const nlohmann::json& facts) {
  nlohmann::json all = nlohmann::json::object();
  ASSERT_TRUE(ReadMachineFacts(root_, &all));
  all.merge_patch(facts);
  std::string error;
  ASSERT_TRUE(SetMachineFacts(root_, all, &error)) << error;
}

std::string DemoMachineFixture::Host(const std::string& windowsPath) const {
  std::string rest = windowsPath.substr(3);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return root_ + "/drive_c/" + rest;
}

int DemoMachineFixture::RunUninstaller(const std::vector<std::string>& arguments,
                                       const std::string& workFolder) {
  return WaitForUninstaller(StartUninstaller(arguments, workFolder));
}

int DemoMachineFixture::RunUninstallerReadingErrors(const std::vector<std::string>& arguments,
                                                    std::string* errors) {
  // Beside the machine's drives, where no program on it looks.
  const std::string file = root_ + "/stderr.txt";
  const int code = WaitForUninstaller(StartUninstaller(arguments, "C:\\Work", file));
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  *errors = text.str();
  return code;
}

int DemoMachineFixture::StartUninstaller(const std::vector<std::string>& arguments,
                                         const std::string& workFolder,
                                         const std::string& errorsFile) {
  const std::string work = Host(workFolder);
  fs::create_directories(work);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "WINSIM_ROOT=", 12) != 0) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{program_};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The child starts in the work folder; the parent's directory stays as it is.
  const std::string saved = fs::current_path().string();
  fs::current_path(work);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errorsFile.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  fs::current_path(saved);
  return spawned == 0 ? static_cast<int>(pid) : -1;
}

int DemoMachineFixture::WaitForUninstaller(int processId) {
  if (processId <= 0) return -1;
  int status = 0;
  if (waitpid(processId, &status, 0) != processId || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool DemoMachineFixture::UninstallerEnded(int processId, int* exitCode) {
  int status = 0;
  if (processId <= 0 || waitpid(processId, &status, WNOHANG) != processId) return false;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

std::string DemoMachineFixture::ReadFile(const std::string& windowsPath) const {
  std::ifstream in(Host(windowsPath), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool DemoMachineFixture::FileExists(const std::string& windowsPath) const {
  std::error_code ec;
  return fs::exists(Host(windowsPath), ec);
}

void DemoMachineFixture::OnMachine(bool on) {
  if (on)
    setenv("WINSIM_ROOT", root_.c_str(), 1);
  else
    unsetenv("WINSIM_ROOT");
  Machine::Reset();
}

void DemoMachineFixture::RunStatusMonitor() {
  fs::create_directories(fs::path(Host(kStatusMonitorProgram)).parent_path());
  std::ofstream(Host(kStatusMonitorProgram), std::ios::binary) << "MZ";
  std::ofstream(Host("C:\\WINDOWS\\system32\\CvnFiles.ulf"), std::ios::binary | std::ios::app)
      << "\r\n[StatusMonitor_Files,CorvanePrinterSuite]\r\n"
      << kStatusMonitorProgram << "=1\r\nC:\\Program Files\\Corvane\\Printer Suite\\Tools=2\r\n";
  InUse(kStatusMonitorProgram, FileUse::kDeleteDenied);
}

void DemoMachineFixture::RemoveScanner() {
  // As the device manager removes it: every device of the scanner's id, plugged in or not.
  OnMachine(true);
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    char ids[512] = {};
    const bool scanner =
        SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, nullptr,
                                          reinterpret_cast<BYTE*>(ids), sizeof ids - 2, nullptr) &&
        std::string(ids).rfind("USB\\VID_1A2B&PID_0C01", 0) == 0;
    if (scanner) {
      EXPECT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &device));
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  OnMachine(false);
}

void DemoMachineFixture::InUse(const std::string& windowsPath, FileUse use) {
  OnMachine(true);
  SetFileInUse(windowsPath, use);
  OnMachine(false);
}

std::vector<nlohmann::json> DemoMachineFixture::Journal(const std::string& call) const {
  std::vector<nlohmann::json> entries;
  std::ifstream in(root_ + "/journal.jsonl");
  for (std::string line; std::getline(in, line);) {
    nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_discarded() && entry.value("call", "") == call) entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

void DemoMachineFixture::RemoveGui() {
  const std::string config = "C:\\Program Files\\Corvane\\Printer Suite\\Config\\";
  for (const char* name : {"uninstall.cgf", "uninstall.xml"})
    ASSERT_EQ(std::remove(Host(config + name).c_str()), 0) << name;
}

}  // namespace winsim::testing
