#include "Shortcut.h"

#include <windows.h>

#include <vector>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/SystemPath.h"

namespace {

std::vector<wchar_t> Wide(const CStdString& text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
  return wide;
}

bool IsProtectedFolder(const PathObject& path) {
  for (int code : {3, 18})
    for (bool allUsers : {false, true}) {
      const SystemPath folder(code, allUsers);
      if (folder.HasDirectory() && folder == path) return true;
    }
  return false;
}

// Whether the folder lies below the base folder (not the base itself).
bool LiesInside(const PathObject& folder, const PathObject& base) {
  const CStdString directory = folder.GetDirectory();
  const CStdString baseDirectory = base.GetDirectory();
  return directory.size() > baseDirectory.size() + 1 && directory[baseDirectory.size()] == '\\' &&
         directory.Left(static_cast<int>(baseDirectory.size()))
                 .CompareNoCase(baseDirectory.c_str()) == 0;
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
  if (IsProtectedFolder(path)) return false;
  const CStdString full = path.GetFullPath();
  SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  std::string from = full;
  from.push_back('\0');  // the list ends with an empty name
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  const int error = SHFileOperationA(&operation);
  if (error != 0) {
    GetDebugLog() << "RemoveLink: SHFileOperation returned error code " << error << " for file "
                  << full << std::endl;
    return false;
  }
  return true;
}

void RemoveEmptyShortcutFolders(const PathObject& folder, const PathObject& base) {
  PathObject current;
  current.SetDirectory(folder.GetDirectory());
  while (current.HasDirectory()) {
    if (base.HasDirectory() && !LiesInside(current, base)) return;
    PathObject pattern = current;
    pattern.SetFileName("*.*");
    for (FileFinder finder(pattern); finder.IsValid(); finder.Next())
      if (!finder.IsDots()) return;
    if (!RemoveLink(current)) return;
    const PathObject parent = current.GetParent();
    if (parent == current) return;  // a drive root is its own parent
    current = parent;
  }
}
