/*
 * Turns a list of text parameters into shell links to create or delete. The constructor does the
 * resolving: it maps the location to one folder, or to one Send To folder per user profile, and
 * reads the other fields from positions that depend on the kind of location. Perform then picks
 * the operation, and both operations walk the folders that places() returns. Created links are
 * passed to logItem one by one, while a deletion also hands each link's folder to
 * RemoveEmptyShortcutFolders.
 */
#include "ShortcutAction.h"

#include <utility>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/system/Shortcut.h"
#include "datamodel/UninstallLog.h"

namespace {

// The well-known directory codes of the named locations; 0 for a plain folder.
int LocationCode(const CStdString& element) {
  // The constructor tells a named location from a plain folder by a non-zero code, so no code
  // returned for a name may be 0.
  if (element.CompareNoCase("STARTMENU") == 0) return SystemPath::kStartMenuPrograms;
  if (element.CompareNoCase("DESKTOP") == 0) return SystemPath::kDesktop;
  if (element.CompareNoCase("SENDTO") == 0) return SystemPath::kSendTo;
  return 0;
}

// Every occurrence of part removed from text (case-sensitive).
CStdString Without(CStdString text, const CStdString& part) {
  // An empty part would be found at once and erase nothing, so the loop below would never end.
  if (part.empty()) return text;
  for (size_t at = text.find(part); at != CStdString::npos; at = text.find(part, at))
    text.erase(at, part.size());
  return text;
}

// The folder that holds the link: for a deletion the last element names the link itself.
PathObject LinkFolder(const CStdString& path, bool forDeletion) {
  PathObject folder;
  if (forDeletion)
    folder.SetFullPath(path);
  else
    folder.SetDirectory(path);
  return folder;
}

PathObject DirectoryOnly(const CStdString& directory) {
  PathObject folder;
  folder.SetDirectory(directory);
  return folder;
}

}  // namespace

ShortcutAction::ShortcutAction(std::vector<CStdString> parameters) {
  weight_ = 1;
  // The fixed indexes up to 7 below rely on the list having eight entries after this call.
  parameters = FitParameters(std::move(parameters), 8);
  if (parameters[0].CompareNoCase("ADD") == 0) operation_ = kAdd;
  if (parameters[0].CompareNoCase("DELETE") == 0) operation_ = kDelete;
  const CStdString& location = parameters[1];
  std::vector<CStdString> elements;
  StringTokenizer(location, '\\', StringTokenizer::kTrimFirst).Tokenize(elements);
  CStdString first = elements.empty() ? CStdString() : elements.front();
  first.Trim();
  const int code = LocationCode(first);
  CStdString folderPath = location;
  if (code != 0) {
    const CStdString& scope = parameters[2];
    CStdString directory;
    // ForceAllUsers counts only together with SENDTO. It starts from the all-users folder, from
    // which the profile folders are derived.
    const bool forceAllUsers =
        code == SystemPath::kSendTo && scope.CompareNoCase("ForceAllUsers") == 0;
    if (scope.CompareNoCase("AllUsers") == 0 || forceAllUsers)
      directory = SystemPath(code, true).GetDirectory();
    else if (scope.CompareNoCase("CurrentUser") == 0)
      directory = SystemPath(code, false).GetDirectory();
    // For "STARTMENU\Suite\Tools" the first element is "STARTMENU", the rest "\Suite\Tools", and
    // the rest is appended to the resolved directory.
    const CStdString remaining = Without(location, first);
    folderPath = directory + remaining;
    // On Windows 9x the profile search is skipped, so forEveryProfile_ stays false and places()
    // returns the single linkFolder_.
    if (forceAllUsers && !OSInfo().Is9x()) findProfileFolders(directory, remaining);
    target_ = parameters[3];
    linkName_ = parameters[4];
    icon_ = parameters[5];
    arguments_ = parameters[6];
    comment_ = parameters[7];
  } else {
    // A plain folder has no scope parameter, so each later field sits one position earlier: the
    // target is at 2, not 3.
    target_ = parameters[2];
    linkName_ = parameters[3];
    icon_ = parameters[4];
    arguments_ = parameters[5];
    comment_ = parameters[6];
  }
  linkFolder_ =
      code != 0 ? LinkFolder(folderPath, operation_ == kDelete) : DirectoryOnly(folderPath);
  targetFileName_ = PathObject(target_).GetFileName();
}

void ShortcutAction::findProfileFolders(const CStdString& sendTo, const CStdString& remaining) {
  // Set before the search can fail, so that places() then returns an empty list and does not fall
  // back to linkFolder_.
  forEveryProfile_ = true;
  const ProfileSendTo where = SplitSendToFolder(sendTo);
  PathObject pattern = where.profiles;
  pattern.SetFileName("*.*");
  FileFinder finder(pattern);
  if (!finder.IsValid()) {
    GetDebugLog() << "ShortcutAction::createForceAllUserShortcut: Source path is invalid: "
                  << pattern.GetFullPath() << std::endl;
    return;
  }
  for (; finder.IsValid(); finder.Next()) {
    if (finder.IsDots() || !finder.IsDirectory()) continue;
    const CStdString profileSendTo = finder.GetPath().GetFullPath() + where.element;
    // A profile without a Send To folder is passed over; none is created for it.
    if (!FileOp::Exists(PathObject(profileSendTo))) continue;
    profileFolders_.push_back(profileSendTo + remaining);
  }
}

std::vector<PathObject> ShortcutAction::places() const {
  if (!forEveryProfile_) return {linkFolder_};
  std::vector<PathObject> result;
  // The stored texts become paths only here, because the operation decides whether the last
  // element is a folder or the link's name.
  for (const CStdString& folder : profileFolders_)
    result.push_back(LinkFolder(folder, operation_ == kDelete));
  return result;
}

bool ShortcutAction::Perform() {
  switch (operation_) {
    case kAdd:
      return addShortcut();
    case kDelete:
      return removeShortcuts();
    default:
      return false;
  }
}

bool ShortcutAction::addShortcut() {
  CoInitialize(nullptr);
  bool result = true;
  for (const PathObject& folder : places()) {
    Shortcut shortcut;
    shortcut.SetLinkPath(DirectoryOnly(folder.GetDirectory()), linkName_);
    shortcut.SetTarget(PathObject(target_));
    shortcut.SetIcon(PathObject(icon_), 0);
    shortcut.SetArguments(arguments_);
    shortcut.SetComment(comment_);
    // A failure leaves the loop by break, not return, so that CoUninitialize still balances
    // CoInitialize. Links made for earlier folders stay and are already logged.
    if (!shortcut.CreateLink()) {
      GetDebugLog() << "ShortcutAction::addShortcut: Could not create shortcut for the file "
                    << targetFileName_ << "." << std::endl;
      result = false;
      break;
    }
    logItem(UninstallLog::kShortcut, CStdString(), shortcut.GetLinkFile().GetFullPath());
  }
  CoUninitialize();
  return result;
}

bool ShortcutAction::removeShortcuts() {
  bool result = true;
  for (const PathObject& folder : places()) {
    PathObject link = DirectoryOnly(folder.GetDirectory());
    // The location gives the link's name without its extension: "STARTMENU\Suite\Manual" removes
    // Manual.lnk from the folder Suite.
    link.SetFileName(folder.GetFileName() + ".lnk");
    result = RemoveLink(link);
    // Has to follow the removal of the link, since until then the folder is not empty.
    RemoveEmptyShortcutFolders(DirectoryOnly(folder.GetDirectory()));
  }
  return result;
}

bool ShortcutAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const ShortcutAction*>(&other);
  return same && same->target_.CompareNoCase(target_.c_str()) == 0 &&
         same->linkName_.CompareNoCase(linkName_.c_str()) == 0 &&
         same->icon_.CompareNoCase(icon_.c_str()) == 0 &&
         same->arguments_.CompareNoCase(arguments_.c_str()) == 0 &&
         same->targetFileName_.CompareNoCase(targetFileName_.c_str()) == 0 &&
         same->operation_ == operation_;
}
