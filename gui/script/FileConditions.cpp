// The script conditions on files, directories, disk space and INI files.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScriptComponentTable.h"
#include "ScriptConditions.h"
#include "ScriptBlock.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/IniFile.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/SystemVariables.h"
#include "common/system/Uncompress.h"

namespace ScriptConditions {

// Fills printf-like placeholders with ready-made texts, in order. Flags, width, precision and
// length are skipped, not applied: "%s has %5d MB, 100%%" with "C:" and "20" gives "C: has 20 MB,
// 100%".
CStdString InsertValues(const CStdString& text, const std::vector<CStdString>& values) {
  CStdString result;
  size_t next = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '%') {
      result += text[at++];
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == '%') {
      result += '%';
      at += 2;
      continue;
    }
    size_t end = at + 1;
    while (end < text.size() && strchr("-+ #0123456789.hlLI", text[end])) ++end;
    if (end < text.size() && strchr("sdiu", text[end]) && next < values.size()) {
      result += values[next++];
      at = end + 1;
    } else {
      // With no value left or another conversion letter, only the percent sign is copied and the
      // scan goes on behind it, so "%x" comes out unchanged.
      result += text[at++];
    }
  }
  return result;
}

namespace {

CStdString number(int value) {
  return std::to_string(value);
}

// A language text whose "#" placeholders take the values in order.
CStdString languageMessage(const char* key, const std::vector<CStdString>& values) {
  // The placeholders are turned into percent form first, so "#d" is filled as "%d" and "##" ends
  // up as a single percent sign.
  CStdString text = GetNlsString(key);
  text.Replace('#', '%');
  return InsertValues(text, values);
}

CStdString rootOf(const CStdString& path) {
  CStdString root;
  CStdString rest;
  SplitPathRoot(path, root, rest);
  return root;
}

// Expands a compressed file into the folder of that name in the temporary directory; the
// expanded copy, or the file itself when it is not compressed or does not expand.
PathObject expanded(const PathObject& file, const char* folder, bool& made) {
  // The flag becomes true only when a new file was written. The other returns hand back the
  // caller's own file, which must not be removed afterwards.
  made = false;
  if (!Uncompress::IsCompressedName(file)) return file;
  PathObject destination = SystemPath(SystemPath::kTempDirectory);
  destination.AppendDirectory(folder);
  if (!FileOp::DirExists(destination, true)) return file;
  destination.SetFileName(file.GetFileName());
  PathObject written;
  if (!Uncompress::UncompressFile(file, destination, written, false)) return file;
  made = true;
  return written;
}

}  // namespace

bool DoesFileExists(const Arguments& arguments, Context&) {
  if (arguments.size() != 1) return false;
  const CStdString path = resolved(arguments[0]);
  // A pattern names no single file, so the finder is asked for a match instead.
  if (path.Find('*') >= 0 || path.Find('?') >= 0) return FileFinder(PathObject(path)).IsValid();
  return FileOp::Exists(PathObject(path));
}

bool CopyFile(const Arguments& arguments, Context&) {
  if (arguments.size() != 2) return false;
  return FileOp::Copy(PathObject(resolved(arguments[0])), PathObject(resolved(arguments[1])),
                      FileOp::kCompareVersions);
}

// The directory is made when it is missing.
bool IsDirectoryValid(const Arguments& arguments, Context& context) {
  // One argument asks for the directory alone. Three add a list of component names separated by
  // '|' and the variable that receives the message when the answer is false.
  if (arguments.size() != 1 && arguments.size() != 3) return false;
  const bool withSpace = arguments.size() == 3;
  const CStdString directory = WithTrailingBackslash(resolved(arguments[0]));
  const CStdString root = rootOf(directory);
  // The root is tested first, so that no directory is made for a path without one.
  if (root.IsEmpty() || !FileOp::DirExists(PathObject(directory), true)) {
    if (withSpace) store(context, arguments[2], GetNlsString("INVALID_DIR"));
    return false;
  }
  if (!withSpace) return true;

  // The system's own need counts on the Windows drive only.
  int systemNeed = 0;
  if (context.variables) {
    const auto found = context.variables->find("SYSREQ_SPACE");
    if (found != context.variables->end() && !found->second.IsEmpty())
      systemNeed = atoi(found->second.c_str());
  }
  const CStdString windowsDrive = GetSystemVariable("WINDOWS_DRIVE");
  const int freeSpace = GetDiskFreeSpaceMB(root);
  // The target drive carries the system's need only when it is the Windows drive; the components'
  // needs are added to it below.
  int need = root.CompareNoCase(windowsDrive.c_str()) == 0 ? systemNeed : 0;
  int tempNeed = 0;
  std::vector<CStdString> components;
  StringTokenizer(resolved(arguments[1]), '|', 0).Tokenize(components);
  for (const CStdString& name : components) {
    CStdString upper = resolved(name);
    upper.MakeUpper();
    const ScriptComponent* record = context.components ? context.components->Find(upper) : nullptr;
    // A name without a record, or a context without a component table, adds nothing to either sum.
    if (!record) continue;
    need += record->diskSpaceMB;
    tempNeed += record->tempSpaceMB;
  }

  CStdString message;
  // The target drive is checked for the permanent need first, and temporary space matters only
  // when that fits. With 500 MB free, a need of 450 and a temporary need of 100 on the same drive,
  // the first test passes, but 500 is less than 550 and the message names 550.
  if (freeSpace < need) {
    message = languageMessage("Failed_PerComp_DiskSpace", {root, number(freeSpace), number(need)});
  } else if (tempNeed > 0) {
    const CStdString tempRoot = rootOf(SystemPath(SystemPath::kTempDirectory).GetDirectory());
    if (tempRoot.CompareNoCase(root.c_str()) == 0) {
      if (freeSpace < need + tempNeed)
        message = languageMessage("Failed_PerComp_DiskSpace",
                                  {root, number(freeSpace), number(need + tempNeed)});
    } else {
      // On separate drives each one is checked for its own share. The target is then not the
      // Windows drive if the temporary directory is on it, so the system's need is not counted
      // twice.
      if (tempRoot.CompareNoCase(windowsDrive.c_str()) == 0) tempNeed += systemNeed;
      const int tempFree = GetDiskFreeSpaceMB(tempRoot);
      if (tempFree < tempNeed)
        message = languageMessage("Failed_PerComp_TempSpace", {number(tempFree), number(tempNeed)});
    }
  }
  if (message.IsEmpty()) return true;
  store(context, arguments[2], message);
  return false;
}

// Compressed files are compared by the versions of what they expand to.
bool CompareFileVer(const Arguments& arguments, Context&) {
  if (arguments.size() != 4) return false;
  const PathObject first(resolved(arguments[0]));
  const PathObject second(resolved(arguments[1]));
  // A missing file makes the condition false, whatever comparison was asked for.
  if (!FileOp::Exists(first) || !FileOp::Exists(second)) return false;
  bool firstMade = false;
  bool secondMade = false;
  // Each file gets a folder of its own, because both may have the same name and the second copy
  // would otherwise land on the first before they are compared.
  const PathObject firstFile = expanded(first, "LZ1", firstMade);
  const PathObject secondFile = expanded(second, "LZ2", secondMade);
  const int order = FileOp::CompareVersion(firstFile, secondFile);
  // A temporary copy is not worth a reboot.
  if (firstMade) FileOp::Remove(firstFile, FileOp::kGiveUpWhenInUse);
  if (secondMade) FileOp::Remove(secondFile, FileOp::kGiveUpWhenInUse);
  // The result of the version comparison is itself compared, as decimal text, with the fourth
  // argument; the third is handed on with it.
  return ScriptBlock::compareStrings(number(order), arguments[3], arguments[2]);
}

// Two arguments ask for the section, three for a key with a value in it, and four also store that
// value in the variable named last.
bool IniSectionKeyExists(const Arguments& arguments, Context& context) {
  if (arguments.size() < 2 || arguments.size() > 4) return false;
  const IniFile file(resolved(arguments[0]), false);
  if (!file.FindSection(arguments[1])) return false;
  if (arguments.size() == 2) return true;
  if (arguments[2].IsEmpty()) return false;
  const CStdString value = file.GetValue(resolved(arguments[1]), resolved(arguments[2]));
  // A key that is present but has an empty value counts as missing, and the variable is then left
  // as it was.
  if (value.IsEmpty()) return false;
  if (arguments.size() == 4) store(context, arguments[3], value);
  return true;
}

}  // namespace ScriptConditions
