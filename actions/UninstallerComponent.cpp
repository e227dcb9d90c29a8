/*
 * Installs and removes the suite's uninstaller. Installing first appends the registry actions of
 * the Add/Remove Programs entry and then runs the inherited Install. Uninstalling first looks for
 * reasons to keep the uninstaller, then runs the inherited removal and deals with what is left in
 * ZombieList, through a batch file or through RemoveZombieFiles. ZombieList and RebootRequired are
 * shared with code outside this class, so the order in which Uninstall reads and changes them
 * matters.
 */
#include "UninstallerComponent.h"

#include <memory>
#include <string>

#include <windows.h>

#include "FileAction.h"
#include "RegistryAction.h"
#include "ScanAction.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "removal/FileRemoval.h"
#include "common/IniFile.h"
#include "common/Reboot.h"
#include "common/SystemPath.h"
#include "common/TextFile.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

const char kUninstallerProgramName[] = "uninstall.exe";

namespace {

const char kArpKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

CStdString Quoted(const CStdString& path) {
  return "\"" + path + "\"";
}

// Only the running uninstaller's own files may wait for the batch file: anything else in use
// needs the reboot.
bool OnlyUninstallerFilesLeft() {
  for (const PathObject& zombie : ZombieList) {
    // Folders do not count against the batch file, which removes them with rmdir. An empty list
    // also gives true, so the caller checks for that itself.
    if (!zombie.HasFileName()) continue;
    const CStdString name = zombie.GetFileName();
    if (name.CompareNoCase(kUninstallerProgramName) != 0 &&
        name.CompareNoCase("Unicows.dll") != 0 && name.CompareNoCase("Engine.dll") != 0)
      return false;
  }
  return true;
}

}  // namespace

std::vector<KeepUninstallerEntry>& KeepUninstallerTable() {
  // Created on the first call and returned by reference, so entries added by a caller are the ones
  // Uninstall later reads.
  static std::vector<KeepUninstallerEntry> table;
  return table;
}

bool FindExeOperator::operator()(Action& action) {
  const auto* file = dynamic_cast<const FileAction*>(&action);
  if (!file) return true;
  const CStdString& target = file->getDestination();
  if (target.Find(".exe", 1) <= 0) return true;
  path_ = target;
  return false;
}

bool UninstallerComponent::Install() {
  std::vector<CStdString> children;
  GlobalUninstallLog().getChildren("Install", children, false);
  // With no component recorded there is nothing to uninstall later, so skipping the uninstaller
  // counts as success. Components must therefore be recorded before this runs.
  if (children.empty()) return true;
  // Must come before the inherited Install, which carries out the actions appended here.
  addToRemovePrograms();
  return GenericComponent::Install();
}

void UninstallerComponent::addToRemovePrograms() {
  // Everything that can be missing is checked before the first value is added, so a failed check
  // leaves no partial entry. Install goes on without the entry in that case.
  ProductIni::TextMap information;
  if (!ProductIni::ReadArpInformation(information)) {
    GetDebugLog()
        << "UninstallerComponent::addToRemovePrograms: Could not get info from Product.ini!"
        << std::endl;
    return;
  }
  CStdString productKey;
  if (!ProductIni::GetProductKey(productKey)) {
    GetDebugLog()
        << "UninstallerComponent::addToRemovePrograms: Could not get product key from Product.ini!"
        << std::endl;
    return;
  }
  const auto displayName = information.find("DisplayName");
  if (displayName == information.end() || displayName->second.IsEmpty()) {
    GetDebugLog() << "UninstallerComponent::addToRemovePrograms: no display name found!"
                  << std::endl;
    return;
  }
  FindExeOperator findExe;
  actions_.forEach(findExe);
  if (findExe.getPath().IsEmpty()) {
    GetDebugLog() << "UninstallerComponent::addToAddRemovePrograms: no uninstaller EXE found!"
                  << std::endl;
    return;
  }
  const CStdString key = CStdString(kArpKey) + "\\" + productKey;
  const auto add = [&](const CStdString& name, const CStdString& data) {
    actions_.add(std::make_unique<RegistryAction>(
        std::vector<CStdString>{"ADD", "HKLM", key, name, "STR", data}));
  };
  // Quoted, so that Windows does not start "C:\Program.exe" for a path with blanks.
  add("UninstallString", Quoted(findExe.getPath()));
  add("DisplayIcon", findExe.getPath());
  // DisplayName, checked above, is one of these; empty values are left out.
  for (const auto& entry : information)
    if (!entry.second.IsEmpty()) add(entry.first, entry.second);
}

bool UninstallerComponent::isScannerPresent() {
  // Unplugged scanners count too: their driver still needs the uninstaller to go later.
  ScanAction scan;
  // Built without parameters, the action has no operation and only looks, removing nothing.
  return scan.isDevicePresent();
}

bool UninstallerComponent::Uninstall() {
  UninstallLog& log = GlobalUninstallLog();
  std::vector<CStdString> installed;
  log.getChildren("Install", installed, false);
  // Keeping the uninstaller is a normal outcome, so these early exits return true. Any recorded
  // component other than this one is enough.
  for (const CStdString& component : installed)
    if (component.CompareNoCase(name_.c_str()) != 0) return true;
  for (const KeepUninstallerEntry& entry : KeepUninstallerTable())
    if (entry.keep) return true;
  if (isScannerPresent()) return true;

  // Read before the inherited removal, which may itself require a reboot. If one was needed
  // already, the batch file is not used, because deleteWithBatchFile resets RebootRequired and
  // would lose that earlier need.
  const bool rebootBefore = RebootRequired;
  GenericComponent::Uninstall();
  if (!ZombieList.empty() && !rebootBefore && OnlyUninstallerFilesLeft()) deleteWithBatchFile();
  // The batch file empties the list once it has started, so this handles only files it did not
  // take over.
  if (!ZombieList.empty()) FileOp::RemoveZombieFiles(false);
  if (!log.hasAnyComponent()) log.setLogIsEmpty(true);
  return true;
}

std::vector<CStdString> UninstallerBatchLines(const std::vector<PathObject>& zombies,
                                              const CStdString& batchPath) {
  std::vector<CStdString> lines;
  int label = 0;
  for (const PathObject& zombie : zombies) {
    const CStdString path = Quoted(zombie.GetFullPath());
    if (!zombie.HasFileName()) {
      // Without switches, rmdir removes only an empty folder and is tried once, so a folder has to
      // stand after its files in the list.
      lines.push_back("rmdir " + path);
      continue;
    }
    // A number per file gives each loop its own label. The first file yields ":Repeat0", its del,
    // and a jump back to ":Repeat0" while the file exists, which lasts until the running program
    // releases it.
    const CStdString repeat = ":Repeat" + std::to_string(label++);
    lines.push_back(repeat);
    lines.push_back("del " + path);
    lines.push_back("if exist " + path + " goto " + repeat);
    lines.push_back("");
  }
  // Has to be the last line, as the command interpreter reads the batch file while running it.
  lines.push_back("del " + Quoted(batchPath));
  return lines;
}

void UninstallerComponent::deleteWithBatchFile() {
  if (ZombieList.empty()) return;
  PathObject batch = SystemPath(SystemPath::kTempDirectory);
  batch.SetFileName("cvntemp.bat");
  const CStdString batchPath = batch.GetFullPath();
  const std::vector<PathObject> zombies(ZombieList.begin(), ZombieList.end());
  if (!WriteTextLines(batchPath, UninstallerBatchLines(zombies, batchPath))) {
    GetDebugLog() << "UninstallerComponent::deleteWithBatchFile: failure creating temp batch file "
                  << batchPath << std::endl;
    return;
  }
  // Quoted: the temporary directory's path may hold blanks.
  std::string commandLine = Quoted(batchPath);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  const CStdString directory = SystemPath(SystemPath::kTempDirectory).GetFullPath();
  // CreateProcessA needs a writable command line, hence the std::string buffer. At idle priority
  // the delete loops give way to the uninstaller, which must end before its files can go.
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, IDLE_PRIORITY_CLASS,
                      nullptr, directory.c_str(), &startup, &process)) {
    GetDebugLog() << "UninstallerComponent::deleteWithBatchFile: CreateProcess failed with code "
                  << GetLastError() << std::endl;
    return;
  }
  SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
  // Closing the handles does not end the batch process, which has to outlive this one.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Cleared only once the process runs; the failing exits above keep the list, so Uninstall passes
  // it to RemoveZombieFiles.
  ZombieList.clear();
  GetDebugLog() << "! Reboot Required: Must reboot to fully remove uninstaller files. Inside "
                   "UninstallerComponent::deleteWithBatchFile."
                << std::endl;
  RebootRequired = false;
}
