#include "Shortcut.h"

#include <windows.h>

#include <vector>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/SystemPath.h"
#include "removal/FileRemoval.h"
#include "removal/RemovalGuard.h"

namespace {

std::vector<wchar_t> Wide(const CStdString& text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
  return wide;
}

PathObject DirectoryOnly(const CStdString& directory) {
  PathObject folder;
  folder.SetDirectory(directory);
  return folder;
}

// Whether the directory is the base or lies below it.
bool IsAtOrInside(const CStdString& directory, const CStdString& base) {
  const size_t length = base.size();
  return !base.empty() && directory.size() >= length &&
         directory.Left(static_cast<int>(length)).CompareNoCase(base.c_str()) == 0 &&
         (directory.size() == length || directory[length] == '\\');
}

// The Send To folder of the user profile the directory lies in, found as the shortcut action
// finds every profile's.
CStdString SendToOfProfile(const CStdString& directory) {
  const ProfileSendTo where =
      SplitSendToFolder(SystemPath::OfRun(SystemPath::kSendTo).GetDirectory());
  const CStdString profiles = where.profiles.GetDirectory();
  if (where.element.empty() || directory.size() <= profiles.size() ||
      !IsAtOrInside(directory, profiles))
    return CStdString();
  const size_t end = directory.find('\\', profiles.size() + 1);
  return directory.Left(static_cast<int>(end == CStdString::npos ? directory.size() : end)) +
         where.element;
}

}  // namespace

void Shortcut::SetLinkPath(const PathObject& folder, const CStdString& name) {
  folder_ = folder;
  linkFile_ = PathObject();
  linkFile_.SetDirectory(folder.GetDirectory());
  linkFile_.SetFileName(name + ".LNK");
}

bool Shortcut::CreateLink() {
  if (!FileOp::DirExists(linkFile_, true)) return false;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* file = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    link->Release();
    return false;
  }
  bool result = true;
  const CStdString target = target_.GetFullPath();
  if (FAILED(link->SetPath(target.c_str()))) {
    GetDebugLog() << "Shortcut::CreateLink: failed to set shortcut path: " << target << std::endl;
    result = false;
  }
  if (!arguments_.empty() && FAILED(link->SetArguments(arguments_.c_str()))) {
    GetDebugLog() << "Shortcut::CreateLink: failed to set shortcut arguments: " << arguments_
                  << std::endl;
    result = false;
  }
  CStdString directory = target_.GetDirectory();
  // A bare drive is the current folder of that drive, not its root.
  if (directory.size() == 2) directory += "\\";
  if (FAILED(link->SetWorkingDirectory(directory.c_str()))) {
    GetDebugLog() << "Shortcut::CreateLink: failed to set working directory: " << directory
                  << std::endl;
    result = false;
  }
  if (!comment_.empty() && FAILED(link->SetDescription(comment_.c_str()))) {
    GetDebugLog() << "Shortcut::CreateLink: failed to set comment: " << comment_ << std::endl;
    result = false;
  }
  if (icon_.HasFileName()) {
    const CStdString icon = icon_.GetFullPath();
    if (FAILED(link->SetIconLocation(icon.c_str(), iconIndex_))) {
      GetDebugLog() << "Shortcut::CraeteLink: failed to set icon path: " << icon << std::endl;
      GetDebugLog() << "\twith icon number: " << iconIndex_ << std::endl;
      result = false;
    }
  }
  if (result) {
    // As on Windows, a link the shell cannot save goes unnoticed.
    file->Save(Wide(linkFile_.GetFullPath()).data(), TRUE);
    const CStdString folder = folder_.GetFullPath();
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, folder.c_str(), nullptr);
  }
  file->Release();
  link->Release();
  return result;
}

bool RemoveLink(const PathObject& path) {
  // The link folders themselves are among the folders Windows keeps. What goes, with everything
  // in it, is what the guard judged, deleted as the shell deletes, relative to the folder the
  // guard held: a link swapped in on the way meanwhile leads nowhere. A link that is not there
  // is gone, and so is one whose folder is not there.
  CStdString full;
  DWORD error = ERROR_SUCCESS;
  switch (RemoveShellTree(path, &full, &error)) {
    case FileOp::Removal::kRemoved:
    case FileOp::Removal::kMissing:
      return true;
    case FileOp::Removal::kRefused:
      return false;
    case FileOp::Removal::kFailed:
      break;
  }
  GetDebugLog() << "RemoveLink: SHFileOperation returned error code " << error << " for file "
                << full << std::endl;
  return false;
}

ProfileSendTo SplitSendToFolder(const CStdString& sendTo) {
  ProfileSendTo where;
  where.profiles = DirectoryOnly(sendTo).GetParent().GetParent();
  const size_t slash = sendTo.rfind('\\');
  if (slash != CStdString::npos) where.element = sendTo.substr(slash);
  return where;
}

PathObject ShortcutLocation(const PathObject& folder) {
  const CStdString directory = folder.GetDirectory();
  CStdString location;
  const auto consider = [&](const CStdString& candidate) {
    if (candidate.size() > location.size() && IsAtOrInside(directory, candidate))
      location = candidate;
  };
  // Asked for every removed link: the folders as the run found them.
  for (int code : {SystemPath::kDesktop, SystemPath::kStartMenuPrograms})
    for (bool allUsers : {false, true}) consider(SystemPath::OfRun(code, allUsers).GetDirectory());
  consider(SystemPath::OfRun(SystemPath::kSendTo).GetDirectory());
  consider(SendToOfProfile(directory));
  return location.empty() ? PathObject() : DirectoryOnly(location);
}

void RemoveEmptyShortcutFolders(const PathObject& folder) {
  // The climb compares texts, so it starts from the folder as Windows resolves it.
  PathObject current = DirectoryOnly(RemovalGuard::Normalise(folder.GetDirectory()));
  const PathObject location = ShortcutLocation(current);
  // Only below the location: a folder outside every location is someone else's. A folder goes
  // only by a removal that fails while it holds anything (a link is no emptied folder), never
  // by a tree delete after a look of its own.
  while (location.HasDirectory() &&
         current.GetDirectory().size() > location.GetDirectory().size()) {
    if (!RemoveEmptyDir(current, false)) return;
    current = current.GetParent();
  }
}
