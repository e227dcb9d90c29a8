#include "RemovalGuard.h"

#include <memory>
#include <mutex>
#include <vector>

#include "DebugLog.h"
#include "FileFinder.h"
#include "OSInfo.h"
#include "SystemPath.h"

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithNoCase(const CStdString& text, const char* prefix) {
  const CStdString start = text.Left(static_cast<int>(std::char_traits<char>::length(prefix)));
  return start.CompareNoCase(prefix) == 0;
}

// A path taken apart: an absolute one has a root ("C:" or "\\host\share") and the components
// below it, "." and ".." already resolved.
struct ParsedPath {
  bool absolute = false;
  CStdString root;
  std::vector<CStdString> parts;
  CStdString relative;  // a relative path, separators cleaned
};

// The next component of text from at (which is moved past it and its separator).
CStdString NextComponent(const CStdString& text, size_t& at) {
  const size_t end = text.find('\\', at);
  const CStdString part = text.substr(at, end == CStdString::npos ? CStdString::npos : end - at);
  at = end == CStdString::npos ? text.size() : end + 1;
  return part;
}

// One component as Windows reads it: trailing blanks, and for a name also trailing dots, do not
// count, so "WINDOWS. " is "WINDOWS" and "..." is nothing.
void AddComponent(std::vector<CStdString>& parts, CStdString part) {
  part.TrimRight(' ');
  if (part == ".") return;
  if (part == "..") {
    if (!parts.empty()) parts.pop_back();  // never above the root
    return;
  }
  part.TrimRight(". ");
  if (!part.empty()) parts.push_back(part);
}

CStdString CleanSeparators(const CStdString& text) {
  CStdString clean;
  for (char c : text) {
    if (c == '\\' && !clean.empty() && clean.back() == '\\') continue;
    clean += c;
  }
  return clean;
}

ParsedPath Parse(CStdString text) {
  ParsedPath parsed;
  text.Trim();
  for (char& c : text)
    if (c == '/') c = '\\';
  // "\\?\C:\..." and "\\.\C:\..." name the same as "C:\...", "\\?\UNC\host\share" a share.
  if (StartsWithNoCase(text, "\\\\?\\") || StartsWithNoCase(text, "\\\\.\\")) {
    text = text.Mid(4);
    if (StartsWithNoCase(text, "UNC\\")) text = "\\\\" + text.Mid(4);
  }
  CStdString rest;
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    parsed.root = text.Left(2);
    rest = text.Mid(2);
    // "C:" alone is how a path object holds the root; "C:Data" lies in the current folder of C:.
    if (!rest.empty() && rest[0] != '\\') {
      parsed.relative = CleanSeparators(text);
      return parsed;
    }
  } else if (StartsWithNoCase(text, "\\\\")) {
    size_t at = 2;
    while (at < text.size() && text[at] == '\\') ++at;
    CStdString server = NextComponent(text, at);
    CStdString share = NextComponent(text, at);
    server.TrimRight(". ");
    share.TrimRight(". ");
    if (server.empty()) {
      parsed.relative = CleanSeparators(text);
      return parsed;
    }
    // Without a share (or with "." or ".." as one) the path is the computer's root.
    parsed.root = "\\\\" + server + (share.empty() ? CStdString() : "\\" + share);
    parsed.absolute = true;
    if (share.empty()) return parsed;
    rest = text.Mid(static_cast<int>(at));
  } else {
    // Relative, or relative to the current drive ("\Windows").
    parsed.relative = CleanSeparators(text);
    return parsed;
  }
  parsed.absolute = true;
  for (size_t at = 0; at < rest.size();) AddComponent(parsed.parts, NextComponent(rest, at));
  return parsed;
}

CStdString Join(const ParsedPath& parsed) {
  if (!parsed.absolute) return parsed.relative;
  CStdString path = parsed.root;
  // A drive's root keeps its backslash: "C:" alone would be the drive's current folder.
  if (parsed.parts.empty() && parsed.root.size() == 2) path += "\\";
  for (const CStdString& part : parsed.parts) path += "\\" + part;
  return path;
}

CStdString Folded(CStdString text) {
  text.MakeLower();
  return text;
}

bool IsBelowRoot(const ParsedPath& parsed) {
  return parsed.absolute && !parsed.parts.empty();
}

// The folders Windows keeps, in canonical form.
using KeptFolders = std::vector<CStdString>;

class KeptFolderList {
 public:
  void add(const CStdString& path) {
    const ParsedPath parsed = Parse(path);
    if (IsBelowRoot(parsed)) folders_.push_back(Folded(Join(parsed)));
  }
  void add(const PathObject& path) { add(path.GetFullPath()); }
  KeptFolders take() { return std::move(folders_); }

 private:
  KeptFolders folders_;
};

// The part of a folder below a profile ("\Start Menu\Programs"); empty when it lies elsewhere.
CStdString TailBelow(const CStdString& folder, const CStdString& profile) {
  const CStdString canonicalFolder = RemovalGuard::Canonical(folder);
  const CStdString canonicalProfile = RemovalGuard::Canonical(profile);
  if (canonicalProfile.empty() || canonicalFolder.size() <= canonicalProfile.size() + 1 ||
      canonicalFolder.Left(static_cast<int>(canonicalProfile.size())) != canonicalProfile ||
      canonicalFolder[canonicalProfile.size()] != '\\')
    return CStdString();
  return canonicalFolder.Mid(static_cast<int>(canonicalProfile.size()));
}

KeptFolders ReadKeptFolders() {
  KeptFolderList kept;
  // Windows, system, fonts, INF, temp, program files, common files, application data of all
  // users, the user's documents and Send To.
  for (int code : {23, 19, 9, 20, 22, 14, 1, 27, 29, 15}) kept.add(SystemPath(code));
  const PathObject windows = SystemPath(23);
  std::vector<CStdString> tails;
  std::vector<PathObject> profiles;
  for (bool allUsers : {false, true}) {
    const PathObject desktop = SystemPath(3, allUsers);
    const PathObject programs = SystemPath(18, allUsers);
    const PathObject startMenu = programs.GetParent();
    kept.add(desktop);
    kept.add(programs);
    kept.add(startMenu);
    // The profile that holds the desktop, unless the desktop lies in the Windows directory as
    // on the 9x family.
    const PathObject profile = desktop.GetParent();
    if (!desktop.HasDirectory() || profile == desktop || profile == windows) continue;
    kept.add(profile);
    profiles.push_back(profile);
    const CStdString sendTo = allUsers ? CStdString() : SystemPath(15).GetFullPath();
    const CStdString documents = allUsers ? CStdString() : SystemPath(29).GetFullPath();
    for (const CStdString& folder : {desktop.GetFullPath(), programs.GetFullPath(),
                                     startMenu.GetFullPath(), sendTo, documents}) {
      const CStdString tail = TailBelow(folder, profile.GetFullPath());
      if (!tail.empty()) tails.push_back(tail);
    }
  }
  // Every profile in the folder of the profiles keeps the same folders as the user's.
  for (const PathObject& profile : profiles) {
    const PathObject root = profile.GetParent();
    if (!IsBelowRoot(Parse(root.GetFullPath()))) continue;
    kept.add(root);
    PathObject pattern = root;
    pattern.SetFileName("*.*");
    for (FileFinder finder(pattern); finder.IsValid(); finder.Next()) {
      if (finder.IsDots() || !finder.IsDirectory()) continue;
      const CStdString other = finder.GetPath().GetFullPath();
      kept.add(other);
      for (const CStdString& tail : tails) kept.add(other + tail);
    }
  }
  return kept.take();
}

std::mutex keptMutex;
std::shared_ptr<const KeptFolders> keptFolders;

std::shared_ptr<const KeptFolders> Kept() {
  const std::lock_guard<std::mutex> lock(keptMutex);
  if (!keptFolders) keptFolders = std::make_shared<const KeptFolders>(ReadKeptFolders());
  return keptFolders;
}

const char* Reason(RemovalGuard::Verdict verdict) {
  switch (verdict) {
    case RemovalGuard::kRelative:
      return "a relative path";
    case RemovalGuard::kRoot:
      return "a drive or share root";
    case RemovalGuard::kKeptFolder:
      return "a folder Windows keeps";
    case RemovalGuard::kAboveKeptFolder:
      return "a folder above one Windows keeps";
    case RemovalGuard::kMayRemove:
      break;
  }
  return "";
}

}  // namespace

CStdString RemovalGuard::Normalise(const CStdString& path) {
  return Join(Parse(path));
}

CStdString RemovalGuard::Canonical(const CStdString& path) {
  return Folded(Normalise(path));
}

namespace {

// The verdict on a parsed path whose normalised spelling is joined.
RemovalGuard::Verdict JudgeParsed(const ParsedPath& parsed, const CStdString& joined) {
  if (!parsed.absolute) return RemovalGuard::kRelative;
  if (parsed.parts.empty()) return RemovalGuard::kRoot;
  const CStdString canonical = Folded(joined);
  const CStdString below = canonical + "\\";
  RemovalGuard::Verdict verdict = RemovalGuard::kMayRemove;
  for (const CStdString& kept : *Kept()) {
    if (kept == canonical) return RemovalGuard::kKeptFolder;
    if (kept.size() > below.size() && kept.compare(0, below.size(), below) == 0)
      verdict = RemovalGuard::kAboveKeptFolder;
  }
  return verdict;
}

}  // namespace

RemovalGuard::Verdict RemovalGuard::Judge(const CStdString& path) {
  const ParsedPath parsed = Parse(path);
  return JudgeParsed(parsed, Join(parsed));
}

bool RemovalGuard::mayRemove(const CStdString& path, CStdString* normalised) {
  const ParsedPath parsed = Parse(path);
  CStdString joined = Join(parsed);
  const Verdict verdict = JudgeParsed(parsed, joined);
  if (verdict == kMayRemove) {
    if (normalised) *normalised = std::move(joined);
    return true;
  }
  GetDebugLog() << "RemovalGuard::mayRemove: refusing to remove " << path << " (" << Folded(joined)
                << ") : " << Reason(verdict) << std::endl;
  return false;
}

bool RemovalGuard::mayRemove(const PathObject& path) {
  return mayRemove(path.GetFullPath());
}

void RemovalGuard::Reset() {
  // The kept folders depend on the Windows they are read on; a new run asks for its folders anew.
  OSInfo::ForgetRunning();
  SystemPath::ForgetRun();
  const std::lock_guard<std::mutex> lock(keptMutex);
  keptFolders.reset();
}
