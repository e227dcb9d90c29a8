/*
 * Brings one file to a destination by one of three routes, chosen once in the constructor and
 * followed by Perform. The plain route runs the system's expand program on the cabinet and then
 * copies, records or removes what came out. The driver-cabinet route finds out which cabinet holds
 * the file, stores it in cabinet_ and hands over to the plain route. The driver-store route copies
 * the file directly and needs no cabinet. A route that cannot go on makes Perform return false.
 */
#include "CabFileAction.h"

#include <windows.h>

#include <utility>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/IniFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/system/Launcher.h"
#include "datamodel/UninstallLog.h"

namespace {

constexpr WORD kShowCommand = 8;
constexpr DWORD kCreationFlags = 0x228;

// A name that stays inside the folder it is joined to: no folder part, drive or dots alone.
bool IsPlainFileName(const CStdString& name) {
  if (name.IsEmpty() || name.find_first_of("\\/:") != CStdString::npos) return false;
  return name.find_first_not_of(". ") != CStdString::npos;
}

}  // namespace

CabFileAction::CabFileAction(std::vector<CStdString> parameters) {
  // Indexes 0 to 5 are read below, so a shorter line has to be padded first.
  parameters = FitParameters(std::move(parameters), 6);
  cabinet_ = PathObject(parameters[1]);
  fileName_ = parameters[2];
  destination_ = PathObject(parameters[3]);
  keepExisting_ = parameters[4].CompareNoCase("KeepExisting") == 0;
  if (parameters[5].CompareNoCase("NotLogIt") == 0) logFlag_ = false;
  // The Vista test comes first and decides alone, whatever the first two parameters say. Elsewhere
  // "DriverCab" in place of a cabinet path selects the driver cabinets, and a first parameter
  // other than "Expand" leaves a mode that Perform answers with false.
  if (OSInfo().IsVista())
    mode_ = kDriverStore;
  else if (parameters[1].CompareNoCase("DriverCab") == 0)
    mode_ = kDriverCabinets;
  else
    mode_ = parameters[0].CompareNoCase("Expand") == 0 ? kPlainCabinet : kInvalid;
}

std::unique_ptr<Action> CabFileAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<CabFileAction>(std::move(parameters));
}

bool CabFileAction::Perform() {
  switch (mode_) {
    case kPlainCabinet:
      return doExpand();
    case kDriverCabinets:
      return doSystemExpand();
    case kDriverStore:
      return findDriverStoreFile();
    default:
      return false;
  }
}

// The log flag is not compared: two actions that differ only in "NotLogIt" are equal.
bool CabFileAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const CabFileAction*>(&other);
  return same && same->cabinet_ == cabinet_ && same->destination_ == destination_ &&
         same->fileName_.CompareNoCase(fileName_.c_str()) == 0 && same->mode_ == mode_ &&
         same->keepExisting_ == keepExisting_;
}

bool CabFileAction::doExpand() {
  PathObject program = SystemPath(SystemPath::kSystemDirectory);
  program.SetFileName("expand.exe");
  if (!FileOp::Exists(program)) {
    GetDebugLog() << "CabFileAction::doExpand: Expand program missing from system. Cannot "
                     "continue. "
                  << program.GetFullPath() << std::endl;
    return false;
  }
  if (!FileOp::Exists(cabinet_)) {
    GetDebugLog() << "CabFileAction::doExpand: Cab file does not exist; " << cabinet_.GetFullPath()
                  << std::endl;
    return false;
  }
  // The target is removed again below: it must not lie outside the destination's folder.
  if (!IsPlainFileName(fileName_)) {
    GetDebugLog() << "CabFileAction::doExpand: " << fileName_
                  << " is not a file name inside the destination folder" << std::endl;
    return false;
  }
  // The program writes the file under its cabinet name into the destination's folder, even when
  // the destination asks for another name.
  PathObject target;
  target.SetDirectory(destination_.GetDirectory());
  target.SetFileName(fileName_);
  // This has to be known before the program runs: afterwards an extracted file cannot be told from
  // one that was already there, and the removal and the logging below depend on it.
  const bool existed = FileOp::Exists(target);
  if (existed && keepExisting_) return false;
  if (!FileOp::DirExists(destination_, true)) return false;

  // The quotes keep paths with spaces together as single arguments, and -F: limits the extraction
  // to the one file.
  const CStdString commandLine = "\"" + program.GetFullPath() + "\" \"" + cabinet_.GetFullPath() +
                                 "\" -F:\"" + fileName_ + "\" \"" + destination_.GetDirectory() +
                                 "\"";
  DWORD exitCode = 0;
  const DWORD error = LaunchProgramAndWait(commandLine, true, exitCode, true, nullptr, kShowCommand,
                                           kCreationFlags, false);
  // A program that never started has no exit code to trust.
  if (error != 0) {
    GetDebugLog() << "CabFileAction::doExpand: could not start " << commandLine << "; error "
                  << error << std::endl;
    return false;
  }

  // With a file name in the destination, the extracted file is only an intermediate. Taking a.dll
  // for b.dll extracts a.dll, copies it to b.dll and removes a.dll again.
  if (destination_.HasFileName()) {
    if (FileOp::Exists(target)) {
      if (FileOp::Copy(target, destination_, FileOp::kCompareVersions | FileOp::kCompareTimes))
        logItem(UninstallLog::kFile, CStdString(), destination_.GetFullPath());
      // A file that was there before the run is not this action's to remove, and when both names
      // are the same the removal would delete the result itself.
      if (!existed && fileName_.CompareNoCase(destination_.GetFileName().c_str()) != 0)
        FileOp::Remove(target, 0);
    }
  } else if (!existed && FileOp::Exists(target)) {
    // For a folder destination the file is already in place, and it is recorded only if this run
    // brought it.
    logItem(UninstallLog::kFile, CStdString(), target.GetFullPath());
  }
  // The exit code decides the result, but the steps above run whatever it was.
  return exitCode == 0;
}

// Follows the index in two steps: "CabFiles" lists section names, the section that holds the file
// name is the one wanted, and "Cabs" maps that section to its cabinet. If the list is "one,two"
// and only [two] holds the file, the entry "two" under [Cabs] gives the cabinet.
bool CabFileAction::doSystemExpand() {
  PathObject index = SystemPath(SystemPath::kInfDirectory);
  index.SetFileName("drvindex.inf");
  if (!FileOp::Exists(index)) {
    GetDebugLog() << "CabFileAction::doSystemExpand: File does not exist: " << index.GetFullPath()
                  << std::endl;
    return false;
  }
  CStdString list;
  QuickReadIniString(index.GetFullPath(), "Version", "CabFiles", list);
  if (list.IsEmpty()) {
    GetDebugLog() << "CabFileAction::doSystemExpand: drvindex.inf does not contain needed "
                     "Version section. Failing to copy system driver: "
                  << fileName_ << std::endl;
    return false;
  }
  // The sections list their files as lines of a name alone.
  const IniFile model(index.GetFullPath(), false);
  CStdString cabinet;
  StringTokenizer sections(list, ',');
  // Stops at the first section that yields a cabinet; a section that holds the file but has no
  // entry under "Cabs" is passed over.
  for (CStdString section; cabinet.IsEmpty() && sections.NextToken(section);) {
    section.Trim();
    const IniSection* files = model.FindSection(section);
    CStdString ignored;
    if (files && files->GetValue(fileName_, ignored)) cabinet = model.GetValue("Cabs", section);
  }
  if (cabinet.IsEmpty()) {
    GetDebugLog() << "CabFileAction::doSystemExpand: System cabs do not contain driver file: "
                  << fileName_ << std::endl;
    return false;
  }
  PathObject folder;
  if (OSInfo().Is64Bit()) {
    folder = SystemPath(SystemPath::kDriverCacheAmd64);
    // The cabinet name is set only for the existence test that chooses between the two 64-bit
    // folders; later just the directory is used.
    folder.SetFileName(cabinet);
    if (!FileOp::Exists(folder)) folder = SystemPath(SystemPath::kDriverCacheX64);
  } else {
    folder = SystemPath(SystemPath::kDriverCacheI386);
  }
  // doExpand reads cabinet_, so it must be replaced before the call. doExpand also checks that the
  // cabinet exists.
  cabinet_.SetDirectory(folder.GetDirectory());
  cabinet_.SetFileName(cabinet);
  return doExpand();
}

bool CabFileAction::findDriverStoreFile() {
  PathObject pattern = SystemPath(SystemPath::kSystemDirectory);
  pattern.AppendDirectory("DriverStore\\FileRepository");
  pattern.SetFileName("ntprint.inf*");
  // Only the first match is examined; the checks below turn down one that is a dot entry or not a
  // directory.
  FileFinder finder(pattern);
  if (!finder.IsValid()) {
    GetDebugLog() << "Couldn't locate any ntprint.inf** directory in the "
                     "\\DriverStore\\FileRepository."
                  << std::endl;
    return false;
  }
  if (finder.IsDots()) {
    GetDebugLog() << "Couldn't find any System_dir\\DriverStore\\FileRepository\\ntprint.inf** "
                     "directory."
                  << std::endl;
    return false;
  }
  if (!finder.IsDirectory()) {
    GetDebugLog() << "Couldn't locate an ntprint.inf** directory in the DriverStore." << std::endl;
    return false;
  }
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  // Any architecture value other than the two tested keeps this folder name.
  const char* processor = "I386";
  if (system.wProcessorArchitecture == 6) processor = "IA64";
  if (system.wProcessorArchitecture == 9) processor = "Amd64";
  PathObject source;
  // The found directory's full path becomes the directory part, so the processor folder and the
  // file name can be added beneath it.
  source.SetDirectory(finder.GetPath().GetFullPath());
  source.AppendDirectory(processor);
  source.SetFileName(fileName_);
  if (!FileOp::Exists(source)) {
    GetDebugLog() << "Can't locate system driver Include : " << fileName_ << std::endl;
    return false;
  }
  PathObject target;
  target.SetDirectory(destination_.GetDirectory());
  target.SetFileName(fileName_);
  return FileOp::Copy(source, target, FileOp::kCompareVersions | FileOp::kCompareTimes);
}
