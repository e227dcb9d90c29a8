#include "removal/RemovalGuard.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <windows.h>

#include "common/ConfigDirectory.h"
#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/OSInfo.h"
#include "common/SystemPath.h"
#include "removal/HeldFolders.h"
#include "winsim/ThreadRoom.h"

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         CompareViewNoCase(text.substr(0, prefix.size()), prefix) == 0;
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
  if (!part.empty()) parts.push_back(std::move(part));
}

void CleanSeparators(const CStdString& text, CStdString& clean) {
  clean.clear();
  for (char c : text) {
    if (c == '\\' && !clean.empty() && clean.back() == '\\') continue;
    clean += c;
  }
}

// Parses input into parsed, with text as the room to work in: both keep their storage from one
// path to the next, so that judging path after path takes no memory each time.
void ParseInto(const CStdString& input, ParsedPath& parsed, CStdString& text) {
  parsed.absolute = false;
  parsed.root.clear();
  parsed.parts.clear();
  parsed.relative.clear();
  text.assign(input);
  text.Trim();
  for (char& c : text)
    if (c == '/') c = '\\';
  // "\\?\C:\..." and "\\.\C:\..." name the same as "C:\...", "\\?\UNC\host\share" a share.
  if (StartsWithNoCase(text, "\\\\?\\") || StartsWithNoCase(text, "\\\\.\\")) {
    text.erase(0, 4);
    if (StartsWithNoCase(text, "UNC\\")) text.replace(0, 4, "\\\\");
  }
  size_t rest = 0;  // where the components below the root begin
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    parsed.root.assign(text, 0, 2);
    rest = 2;
    // "C:" alone is how a path object holds the root; "C:Data" lies in the current folder of C:.
    if (text.size() > 2 && text[2] != '\\') {
      CleanSeparators(text, parsed.relative);
      return;
    }
  } else if (StartsWithNoCase(text, "\\\\")) {
    size_t at = 2;
    while (at < text.size() && text[at] == '\\') ++at;
    CStdString server = NextComponent(text, at);
    CStdString share = NextComponent(text, at);
    server.TrimRight(". ");
    share.TrimRight(". ");
    if (server.empty()) {
      CleanSeparators(text, parsed.relative);
      return;
    }
    // Without a share (or with "." or ".." as one) the path is the computer's root.
    parsed.root.assign("\\\\");
    parsed.root += server;
    if (!share.empty()) {
      parsed.root += '\\';
      parsed.root += share;
    }
    parsed.absolute = true;
    if (share.empty()) return;
    rest = at;
  } else {
    // Relative, or relative to the current drive ("\Windows").
    CleanSeparators(text, parsed.relative);
    return;
  }
  parsed.absolute = true;
  for (size_t at = rest; at < text.size();) AddComponent(parsed.parts, NextComponent(text, at));
}

ParsedPath Parse(const CStdString& text) {
  ParsedPath parsed;
  CStdString room;
  ParseInto(text, parsed, room);
  return parsed;
}

void JoinInto(const ParsedPath& parsed, CStdString& path) {
  if (!parsed.absolute) {
    path.assign(parsed.relative);
    return;
  }
  path.assign(parsed.root);
  // A drive's root keeps its backslash: "C:" alone would be the drive's current folder.
  if (parsed.parts.empty() && parsed.root.size() == 2) path += '\\';
  for (const CStdString& part : parsed.parts) {
    path += '\\';
    path += part;
  }
}

CStdString Join(const ParsedPath& parsed) {
  CStdString path;
  JoinInto(parsed, path);
  return path;
}

CStdString Folded(CStdString text) {
  text.MakeLower();
  return text;
}

bool IsBelowRoot(const ParsedPath& parsed) {
  return parsed.absolute && !parsed.parts.empty();
}

// The folders Windows keeps, in canonical form, and the suite's own installation folder.
struct KeptFolders {
  std::vector<CStdString> folders;
  CStdString suite;
};

class KeptFolderList {
 public:
  void add(const CStdString& path) {
    const ParsedPath parsed = Parse(path);
    if (IsBelowRoot(parsed)) folders_.push_back(Folded(Join(parsed)));
  }
  void add(const PathObject& path) { add(path.GetFullPath()); }
  std::vector<CStdString> take() { return std::move(folders_); }

 private:
  std::vector<CStdString> folders_;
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

const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Every folder a Shell Folders key names (desktop, start menu, Startup, application data,
// templates, favorites ...), with Quick Launch, which lies in application data.
std::vector<CStdString> ShellFolderValues(HKEY root) {
  std::vector<CStdString> folders;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kShellFolders, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return folders;
  for (DWORD index = 0;; ++index) {
    char name[256];
    BYTE data[MAX_PATH + 1];
    DWORD nameSize = sizeof name;
    DWORD dataSize = sizeof data - 1;
    DWORD type = REG_NONE;
    const LONG result = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    data[dataSize] = 0;
    const CStdString folder(reinterpret_cast<const char*>(data));
    folders.push_back(folder);
    if (CStdString(name).CompareNoCase("AppData") == 0)
      folders.push_back(folder + "\\Microsoft\\Internet Explorer\\Quick Launch");
  }
  RegCloseKey(key);
  return folders;
}

// The sub-folders of a folder, as the machine lists them.
std::vector<CStdString> SubFolders(const CStdString& folder) {
  std::vector<CStdString> found;
  PathObject pattern;
  pattern.SetDirectory(folder);
  pattern.SetFileName("*.*");
  for (FileFinder finder(pattern); finder.IsValid(); finder.Next())
    if (!finder.IsDots() && finder.IsDirectory()) found.push_back(finder.GetPath().GetFullPath());
  return found;
}

// The spooler's folder and the folders of its first three levels (drivers, prtprocs, their
// platform folders w32x86 ..., the drivers' version folders 0 to 3): the printing system's,
// shared by every maker's drivers and print processors. The spooler reports the folders of
// each platform it knows; the folders there are listed as well.
void AddSpoolFolders(KeptFolderList& kept) {
  if (!OSInfo::Running().IsNT()) return;
  std::vector<CStdString> level{SystemPath(SystemPath::kPrinterDriversGrandparent).GetDirectory()};
  if (level.front().empty()) return;
  for (const char* environment : {"Windows NT x86", "Windows x64", "Windows 4.0"}) {
    for (bool drivers : {true, false}) {
      BYTE buffer[MAX_PATH] = {};
      DWORD needed = 0;
      LPSTR name = const_cast<LPSTR>(environment);
      const BOOL found =
          drivers ? GetPrinterDriverDirectoryA(nullptr, name, 1, buffer, sizeof buffer, &needed)
                  : GetPrintProcessorDirectoryA(nullptr, name, 1, buffer, sizeof buffer, &needed);
      if (!found) continue;
      const CStdString folder(reinterpret_cast<const char*>(buffer));
      kept.add(folder);
      if (drivers)
        for (const char* version : {"\\0", "\\1", "\\2", "\\3"}) kept.add(folder + version);
    }
  }
  for (int depth = 0; depth <= 3 && !level.empty(); ++depth) {
    std::vector<CStdString> next;
    for (const CStdString& folder : level) {
      kept.add(folder);
      if (depth < 3)
        for (CStdString& sub : SubFolders(folder)) next.push_back(std::move(sub));
    }
    level = std::move(next);
  }
}

std::vector<CStdString> ReadKeptFolderList() {
  KeptFolderList kept;
  // Windows, system, fonts, INF, temp, program files, common files, application data of all
  // users, the user's documents and Send To.
  for (int code : {SystemPath::kWindowsDirectory, SystemPath::kSystemDirectory, SystemPath::kFonts,
                   SystemPath::kInfDirectory, SystemPath::kTempDirectory, SystemPath::kProgramFiles,
                   SystemPath::kCommonFiles, SystemPath::kCommonAppData, SystemPath::kDocuments,
                   SystemPath::kSendTo})
    kept.add(SystemPath(code));
  kept.add(SystemPath(SystemPath::kSystemDirectory).GetDirectory() + "\\drivers");
  AddSpoolFolders(kept);
  const std::vector<CStdString> userFolders = ShellFolderValues(HKEY_CURRENT_USER);
  for (const CStdString& folder : userFolders) kept.add(folder);
  for (const CStdString& folder : ShellFolderValues(HKEY_LOCAL_MACHINE)) kept.add(folder);
  const PathObject windows = SystemPath(SystemPath::kWindowsDirectory);
  std::vector<CStdString> tails;
  std::vector<PathObject> profiles;
  for (bool allUsers : {false, true}) {
    const PathObject desktop = SystemPath(SystemPath::kDesktop, allUsers);
    const PathObject programs = SystemPath(SystemPath::kStartMenuPrograms, allUsers);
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
    if (allUsers) continue;
    std::vector<CStdString> below = userFolders;
    below.insert(below.end(),
                 {desktop.GetFullPath(), programs.GetFullPath(), startMenu.GetFullPath(),
                  SystemPath(SystemPath::kSendTo).GetFullPath(),
                  SystemPath(SystemPath::kDocuments).GetFullPath()});
    for (const CStdString& folder : below) {
      const CStdString tail = TailBelow(folder, profile.GetFullPath());
      if (tail.empty()) continue;
      // The folders on the way down are the profile's too ("\Application Data\Microsoft").
      for (int slash = tail.Find('\\', 1); slash > 0; slash = tail.Find('\\', slash + 1))
        tails.push_back(tail.Left(slash));
      tails.push_back(tail);
    }
  }
  // Every profile in the folder of the profiles keeps the same folders as the user's.
  for (const PathObject& profile : profiles) {
    const PathObject root = profile.GetParent();
    if (!IsBelowRoot(Parse(root.GetFullPath()))) continue;
    kept.add(root);
    for (const CStdString& other : SubFolders(root.GetDirectory())) {
      kept.add(other);
      for (const CStdString& tail : tails) kept.add(other + tail);
    }
  }
  return kept.take();
}

KeptFolders ReadKeptFolders() {
  KeptFolders kept;
  kept.folders = ReadKeptFolderList();
  // The suite lies where its configuration folder does.
  const ParsedPath suite = Parse(ConfigDirectory::Get().GetParent().GetDirectory());
  if (IsBelowRoot(suite)) kept.suite = Folded(Join(suite));
  return kept;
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
    case RemovalGuard::kControlCharacter:
      return "a path with a control character";
    case RemovalGuard::kWildCard:
      return "a path with a wild card";
    case RemovalGuard::kHoldsSuite:
      return "a folder that holds the suite's own installation";
    case RemovalGuard::kThroughLink:
      return "a path that passes through a link";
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

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool IsWildCard(char c) {
  return c == '*' || c == '?';
}

// A control character (a NUL ends the text the platform reads) or a wild card (the shell
// expands it): the text would not name the one entry the guard judges.
RemovalGuard::Verdict JudgeText(const CStdString& path) {
  for (const char c : path)
    if (IsControl(c)) return RemovalGuard::kControlCharacter;
  // The "\\?\" of a path in its long form is no wild card.
  size_t from = path.find_first_not_of(' ');
  if (from != CStdString::npos && path.size() >= from + 4 && IsSeparator(path[from]) &&
      IsSeparator(path[from + 1]) && path[from + 2] == '?' && IsSeparator(path[from + 3]))
    from += 4;
  if (from != CStdString::npos && path.find_first_of("*?", from) != CStdString::npos)
    return RemovalGuard::kWildCard;
  return RemovalGuard::kMayRemove;
}

// The text with its control characters written as "\xNN", so that a refusal stays one line.
CStdString Printable(const CStdString& text) {
  CStdString shown;
  for (const char c : text) {
    if (!IsControl(c)) {
      shown += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
    shown += escaped;
  }
  return shown;
}

// Whether folder lies below the folder above (both canonical).
bool HoldsFolder(const CStdString& above, const CStdString& folder) {
  return folder.size() > above.size() + 1 && folder.compare(0, above.size(), above) == 0 &&
         folder[above.size()] == '\\';
}

// The verdict on a parsed path whose normalised spelling, folded, is canonical; of the path with
// everything in it when tree.
RemovalGuard::Verdict JudgeParsed(const ParsedPath& parsed, const CStdString& canonical,
                                  bool tree) {
  if (!parsed.absolute) return RemovalGuard::kRelative;
  if (parsed.parts.empty()) return RemovalGuard::kRoot;
  const std::shared_ptr<const KeptFolders> kept = Kept();
  RemovalGuard::Verdict verdict = RemovalGuard::kMayRemove;
  for (const CStdString& folder : kept->folders) {
    if (folder == canonical) return RemovalGuard::kKeptFolder;
    if (HoldsFolder(canonical, folder)) verdict = RemovalGuard::kAboveKeptFolder;
  }
  // A folder above the suite's own goes whole only once the suite's folder has gone; emptied,
  // it may go (or wait for the reboot behind the suite's folder).
  if (tree && verdict == RemovalGuard::kMayRemove && HoldsFolder(canonical, kept->suite) &&
      GetFileAttributesA(kept->suite.c_str()) != INVALID_FILE_ATTRIBUTES)
    verdict = RemovalGuard::kHoldsSuite;
  return verdict;
}

// A name that Windows reads as written after the separator that ends its folder's path: no
// separator, wild card or control character, no trailing blank or dot (nor "." or "..").
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name)
    if (IsControl(c) || IsSeparator(c) || IsWildCard(c)) return false;
  return true;
}

// The folder of the entry judged last, when it may go and its folder was held in a run: an
// entry written with the same text up to its last separator and a plain name lies in the same
// folder, whose way was judged and opened then. Removals name their entries folder by folder.
struct LastFolder {
  uint64_t generation = 0;  // HeldFolders::Generation() then; 0: nothing kept
  CStdString written;       // the path as written, up to and with its last separator
  CStdString judged;        // the path as judged, up to and with the separator before the name
  std::vector<CStdString> keptBelow;  // the kept folders below it, canonical
  // Held by the run, not by the room: it closes when the run lets it go.
  std::weak_ptr<HeldFolder> folder;
};

// The room a judgement works in, kept from one path to the next by each thread
// (winsim/ThreadRoom.h): judging the many items of a removal takes no memory per item. Each
// caller names its own room, so that a call made inside another never overwrites its caller's.
struct Room {
  CStdString text;       // the path being parsed
  ParsedPath parsed;     // as written
  CStdString canonical;  // as written, normalised and folded
  LastFolder last;
};

// Keeps the folder of an entry judged with its folder held, for the entries after it.
void KeepFolder(const CStdString& path, Room& room, const RemovalGuard::Judged& judged) {
  LastFolder& last = room.last;
  last.generation = 0;
  const size_t separator = path.find_last_of("\\/");
  if (separator == CStdString::npos) return;
  // A plain name is the last part as written, and the judged path ends in it.
  const std::string_view written = std::string_view(path).substr(separator + 1);
  if (!IsPlainName(written) || written != judged.name) return;
  const size_t name = judged.path.size() - judged.name.size();
  last.written.assign(path, 0, separator + 1);
  last.judged.assign(judged.path, 0, name);
  last.keptBelow.clear();
  for (const CStdString& folder : Kept()->folders)
    if (folder.size() > name && folder.compare(0, name, room.canonical, 0, name) == 0)
      last.keptBelow.push_back(folder);
  last.folder = judged.folder;
  last.generation = HeldFolders::Generation();
}

// The verdict on an entry in the folder judged last, when the path names one: as JudgePath
// gives it, without parsing the path or opening its way again.
bool JudgeInLastFolder(const CStdString& path, Room& room, RemovalGuard::Judged* judged,
                       RemovalGuard::Verdict* verdict) {
  const LastFolder& last = room.last;
  if (last.generation == 0 || last.generation != HeldFolders::Generation()) return false;
  if (path.size() <= last.written.size() || path.compare(0, last.written.size(), last.written) != 0)
    return false;
  const std::string_view name = std::string_view(path).substr(last.written.size());
  if (!IsPlainName(name)) return false;
  std::shared_ptr<HeldFolder> held = last.folder.lock();
  if (!held) return false;
  judged->path.assign(last.judged);
  judged->path.append(name.data(), name.size());
  room.canonical.assign(judged->path);
  room.canonical.MakeLower();
  *verdict = RemovalGuard::kMayRemove;
  for (const CStdString& folder : last.keptBelow) {
    if (folder == room.canonical) {
      *verdict = RemovalGuard::kKeptFolder;
      break;
    }
    if (HoldsFolder(room.canonical, folder)) *verdict = RemovalGuard::kAboveKeptFolder;
  }
  if (*verdict != RemovalGuard::kMayRemove) return true;
  judged->folder = std::move(held);
  judged->name.assign(name.data(), name.size());
  judged->way = Way::kHeld;
  return true;
}

// The verdict on a path, with what was judged in *judged: the path normalised and, when it may
// go, the folder it lies in, held, reached from its root without passing a link.
RemovalGuard::Verdict JudgePath(const CStdString& path, Room& room, bool tree,
                                RemovalGuard::Judged* judged) {
  judged->folder.reset();
  judged->way = Way::kMissing;
  judged->error = ERROR_SUCCESS;
  RemovalGuard::Verdict known = RemovalGuard::kMayRemove;
  if (!tree && JudgeInLastFolder(path, room, judged, &known)) return known;
  const RemovalGuard::Verdict text = JudgeText(path);
  if (text != RemovalGuard::kMayRemove) {
    judged->path.assign(path);
    return text;
  }
  ParseInto(path, room.parsed, room.text);
  JoinInto(room.parsed, judged->path);
  room.canonical.assign(judged->path);
  room.canonical.MakeLower();
  const RemovalGuard::Verdict written = JudgeParsed(room.parsed, room.canonical, tree);
  if (written != RemovalGuard::kMayRemove) return written;
  const std::vector<CStdString>& parts = room.parsed.parts;
  judged->name.assign(parts.back());
  // The entry itself is not followed: a link goes as the link, never what it leads to.
  judged->way =
      HeldFolders::Hold(room.parsed.root, parts, parts.size() - 1, &judged->folder, &judged->error);
  if (judged->way == Way::kHeld && !tree) KeepFolder(path, room, *judged);
  return judged->way == Way::kThroughLink ? RemovalGuard::kThroughLink : written;
}

}  // namespace

RemovalGuard::Verdict RemovalGuard::Judge(const CStdString& path, bool tree) {
  const RemovalRun run;
  winsim::RoomForCall<Room, struct JudgeTag> room;
  winsim::RoomForCall<Judged, struct JudgeTag> judged;
  const Verdict verdict = JudgePath(path, *room, tree, &*judged);
  (*judged).folder.reset();
  return verdict;
}

bool RemovalGuard::mayRemove(const CStdString& path, CStdString* normalised) {
  return Let(path, normalised, false);
}

bool RemovalGuard::mayRemoveTree(const CStdString& path, CStdString* normalised) {
  return Let(path, normalised, true);
}

bool RemovalGuard::Let(const CStdString& path, CStdString* normalised, bool tree) {
  const RemovalRun run;
  winsim::RoomForCall<Judged, struct LetTag> judged;
  const bool lets = LetGo(path, tree, &*judged);
  (*judged).folder.reset();
  if (lets && normalised) normalised->assign((*judged).path);
  return lets;
}

bool RemovalGuard::LetGo(const CStdString& path, bool tree, Judged* judged) {
  winsim::RoomForCall<Room, struct LetGoTag> room;
  const Verdict verdict = JudgePath(path, *room, tree, judged);
  if (verdict == kMayRemove) {
    if (judged->way == Way::kFailed)
      GetDebugLog() << "RemovalGuard::mayRemove: the way to " << Printable(path)
                    << " cannot be opened (error " << judged->error << "); it stays" << std::endl;
    return true;
  }
  judged->folder.reset();
  GetDebugLog() << "RemovalGuard::mayRemove: refusing to remove " << Printable(path) << " ("
                << Printable(Folded(judged->path)) << ") : " << Reason(verdict) << std::endl;
  return false;
}

Way RemovalGuard::HoldFolder(const CStdString& path, std::shared_ptr<HeldFolder>* folder,
                             CStdString* normalised, DWORD* error) {
  winsim::RoomForCall<Room, struct HoldFolderTag> room;
  ParseInto(path, (*room).parsed, (*room).text);
  JoinInto((*room).parsed, *normalised);
  if (!(*room).parsed.absolute) return Way::kMissing;
  const std::vector<CStdString>& parts = (*room).parsed.parts;
  return HeldFolders::Hold((*room).parsed.root, parts, parts.size(), folder, error);
}

bool RemovalGuard::mayRemove(const PathObject& path) {
  return mayRemove(path.GetFullPath());
}

void RemovalGuard::Reset() {
  // The kept folders depend on the Windows they are read on; a new run asks for its folders anew.
  OSInfo::ForgetRunning();
  SystemPath::ForgetRun();
  {
    const std::lock_guard<std::mutex> lock(keptMutex);
    keptFolders.reset();
  }
  // Last: what was judged against the kept folders before is judged anew.
  HeldFolders::ForgetAll();
}
