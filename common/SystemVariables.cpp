/*
 * Replaces names between dollar signs with facts about the running machine, and finds the folder
 * that holds the installation files. A table pairs each name with a function;
 * ExpandSystemVariables cuts the names out of a text and hands them to GetSystemVariable, which
 * runs the matching function. GuessRootDir is one of those functions: it tries the program's own
 * location, then the registry through checkSourceFromRegistry, then the drives through
 * FindCdRomRoot, and all three look for the same product.ini. The only changeable state held here
 * between calls is the local time source.
 */
#include "common/SystemVariables.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/InfFile.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/PathObject.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/system/Registry.h"

namespace {

// Table rows ask for the all-users folder by default; only CURRENTUSER_DESKTOP_DIR passes false.
CStdString DirectoryOf(int code, bool allUsers = true) {
  return SystemPath(code, allUsers).GetDirectory();
}

CStdString Unsigned(int value) {
  CStdString text;
  text.Format("%u", static_cast<unsigned>(value));
  return text;
}

CStdString ComputerName() {
  char buffer[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof buffer;
  // On success size is the length without the terminating NUL, so zero means an empty name and is
  // treated like a failure.
  if (!GetComputerNameA(buffer, &size) || size == 0) return CStdString();
  CStdString name(buffer);
  name.MakeLower();
  return name;
}

CStdString UserName() {
  char buffer[514] = "";
  DWORD size = sizeof buffer;
  if (!GetUserNameA(buffer, &size)) return CStdString();
  return buffer;
}

// Atomic, so one thread may switch the source while another expands a text.
std::atomic<LocalTimeSource> localTimeSource{nullptr};

CStdString CurrentDate() {
  std::tm local{};
  // Loaded once, so the pointer tested is the pointer called even if the source is reset in
  // between.
  if (const LocalTimeSource source = localTimeSource.load()) {
    local = source();
  } else {
    const time_t now = time(nullptr);
    localtime_r(&now, &local);
  }
  char buffer[16];
  // strftime returns the length without the NUL, here eight: two digits each for month and day,
  // four for the year.
  return CStdString(buffer, std::strftime(buffer, sizeof buffer, "%m%d%Y", &local));
}

CStdString HexLanguage() {
  CStdString text;
  // Lower-case hexadecimal without padding: language 1033 gives "0x409", not "0x0409".
  text.Format("0x%x", GetUserLangId());
  return text;
}

CStdString LanguageNumber() {
  CStdString text;
  text.Format("%d", GetUserLanguageNumber());
  return text;
}

// A plain function pointer is enough for a row, because a lambda without captures converts to one
// and so mixes freely with the named functions.
struct SystemVariable {
  const char* name;
  CStdString (*value)();
};

// Searched in this order.
const SystemVariable kSystemVariables[] = {
    {"WINDOWS_DRIVE", []() -> CStdString { return DirectoryOf(SystemPath::kWindowsDrive); }},
    {"WINDOWS_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kWindowsDirectory); }},
    {"SYSTEM_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kSystemDirectory); }},
    {"PROGRAMFILES_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kProgramFiles); }},
    {"CURRENTUSER_DOCUMENTS_DIR",
     []() -> CStdString { return DirectoryOf(SystemPath::kDocuments); }},
    {"SYSTEMFONTS_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kFonts); }},
    {"TEMP_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kTempDirectory); }},
    {"CD_ROOT_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kSourceRoot); }},
    {"SENDTO_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kSendTo); }},
    {"CURRENTUSER_DESKTOP_DIR",
     []() -> CStdString { return DirectoryOf(SystemPath::kDesktop, false); }},
    {"ALLUSERS_DESKTOP_DIR",
     []() -> CStdString { return DirectoryOf(SystemPath::kDesktop, true); }},
    {"DRIVER_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kPrinterDrivers); }},
    {"DRIVER_MULTI_OS_DIR",
     []() -> CStdString { return DirectoryOf(SystemPath::kPrinterDriversOfVersion); }},
    {"COMMONFILES_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kCommonFiles); }},
    {"LANGUAGE", NlsFile::GetLanguage},
    {"CODEPAGE",
     []() -> CStdString { return LookupLanguage(NlsFile::GetLanguage(), kLanguageCodePage); }},
    {"OS_LANG", GetUserLocaleCode},
    {"IS_OS_NT",
     []() -> CStdString { return OSInfo().GetType() == OSInfo::kWindowsNT4 ? "TRUE" : "FALSE"; }},
    {"OS_CODEPAGE",
     []() -> CStdString { return LookupLanguage(GetUserLocaleCode(), kLanguageCodePage); }},
    {"OS_ISOLANG", GetUserLocaleCode},
    {"OS_ARCH", []() -> CStdString { return IsWow64() ? "x64" : "x86"; }},
    {"COMPUTER_NAME", ComputerName},
    {"HEX_LANG", HexLanguage},
    {"CVN_LANG_CODE", LanguageNumber},
    {"COMMONAPPDATA_DIR", []() -> CStdString { return DirectoryOf(SystemPath::kCommonAppData); }},
    {"USERNAME", UserName},
    {"SYSTEM_CPU", []() -> CStdString { return Unsigned(GetProcessorSpeedMHz()); }},
    {"SYSTEM_MEMORY", []() -> CStdString { return Unsigned(GetPhysicalMemoryMB()); }},
    {"SYSTEM_SPACE",
     []() -> CStdString {
       return Unsigned(GetDiskFreeSpaceMB(DirectoryOf(SystemPath::kWindowsDrive)));
     }},
    {"DRIVER_CAB",
     []() -> CStdString { return SystemPath(SystemPath::kDriverCabinet).GetFullPath(); }},
    {"CURRENT_DATE", CurrentDate},
    {"GUESSED_ROOT_DIR", GuessRootDir},
};

// The product configuration below a directory.
PathObject ProductConfiguration(const PathObject& directory) {
  PathObject path;
  path.SetDirectory(directory.GetDirectory());
  path.AppendDirectory("install\\config");
  path.SetFileName("product.ini");
  return path;
}

}  // namespace

CStdString GetSystemVariable(const CStdString& name) {
  // Only the matching row's function runs, so a lookup never pays for the others, such as the
  // drive search behind GUESSED_ROOT_DIR.
  for (const SystemVariable& variable : kSystemVariables)
    if (name.CompareNoCase(variable.name) == 0) return variable.value();
  return CStdString();
}

CStdString ExpandSystemVariables(const CStdString& text) {
  // Every search starts again from the beginning, but nothing before the first "$" changes any
  // more: it goes to the result. The rest is kept reversed, so that a pair comes off its end and
  // a value goes on in front of it at the cost of their own length, never of the whole text.
  const size_t start = text.find('$');
  if (start == std::string::npos) return text;
  CStdString result = text.substr(0, start);
  // Reversed, the next character to read is the last one. With X standing for "abc", "a$X$b" gives
  // the result "a" and the rest "b$X$"; the pair comes off to leave "b", the value goes on as
  // "cba", and "bcba" read backwards completes "aabcb".
  std::string rest(text.rbegin(), text.rend() - static_cast<std::ptrdiff_t>(start));
  size_t fromText = rest.size();  // the part of the rest that is still the given text
  size_t textPairs = 0;
  size_t replacements = 0;
  // A text of 10 characters may grow to 10 * 64 + 65536 = 66176 before expansion stops.
  const size_t maxLength = text.size() * kExpansionGrowth + kExpansionExtraLength;
  for (;;) {
    const size_t first = rest.rfind('$');
    // A sign at index 0 has nothing after it and cannot open a pair. Leaving here also keeps first
    // - 1 below from wrapping round to npos, which would find the same sign again.
    if (first == std::string::npos || first == 0) break;
    const size_t second = rest.rfind('$', first - 1);
    if (second == std::string::npos) break;
    const size_t before = rest.size() - 1 - first;
    const CStdString name(rest.rbegin() + static_cast<std::ptrdiff_t>(before + 1),
                          rest.rbegin() + static_cast<std::ptrdiff_t>(rest.size() - 1 - second));
    // Only an opening sign from the given text earns more replacements; one that came in with a
    // value does not. The first pair always counts, so the limit is never zero, and after two
    // pairs it is 2048 for the whole run.
    if (first < fromText) ++textPairs;
    if (replacements == textPairs * kExpansionReplacementsPerPair ||
        result.size() + rest.size() > maxLength) {
      GetDebugLog() << "ExpandSystemVariables: $" << name
                    << "$ refers back to itself, expansion stopped" << std::endl;
      break;
    }
    ++replacements;
    // The characters before the opening sign hold no "$", so they are final and leave the rest for
    // good.
    result.append(rest.rbegin(), rest.rbegin() + static_cast<std::ptrdiff_t>(before));
    rest.resize(second);
    // Everything from this index up will now come from values. The closing sign may itself be
    // given text when a lone "$" in a value pairs with it, so the mark moves down in that case
    // too.
    if (second < fromText) fromText = second;
    const CStdString value = GetSystemVariable(name);
    rest.append(value.rbegin(), value.rend());
  }
  result.append(rest.rbegin(), rest.rend());
  return result;
}

void SetLocalTimeSource(LocalTimeSource source) {
  localTimeSource = source;
}

CStdString GuessRootDir() {
  // For a program in D:\install\bin this is D:\, where install\config\product.ini is then looked
  // for.
  const PathObject grandparent = SystemPath(SystemPath::kProgramDirectory).GetParent().GetParent();
  if (FileOp::Exists(ProductConfiguration(grandparent))) return grandparent.GetDirectory();
  const struct {
    const char* key;
    const char* value;
  } kSources[] = {
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Setup", "Installation Sources"},
      {"Software\\Microsoft\\Windows\\CurrentVersion", "DevicePath"},
      {"Software\\Olvar\\PrinterFI", ""},
      {"Software\\CorvaneInkjet\\PrinterFI", ""},
  };
  // The array's order is the priority: a later key is read only when the earlier ones yield no
  // root.
  for (const auto& source : kSources) {
    const CStdString root = checkSourceFromRegistry(source.key, source.value, "");
    if (!root.IsEmpty()) return root;
  }
  return FindCdRomRoot();
}

CStdString checkSourceFromRegistry(const CStdString& key, const CStdString& valueName,
                                   const CStdString& wantedPrefix) {
  Registry registry;
  RegistryValue value;
  if (!registry.ReadValue("HKLM", key, valueName, value)) return CStdString();
  // Stays empty for a value of another type than the two below, so the loop does not run and the
  // result is empty.
  std::vector<CStdString> entries;
  if (value.type == RegistryValue::kExpandText)
    StringTokenizer(value.text, ';', StringTokenizer::kTrimFirst).Tokenize(entries);
  else if (value.type == RegistryValue::kTextList)
    entries = value.list;

  for (CStdString entry : entries) {
    if (entry.Find('%') >= 0) {
      // Leaves 100 characters for growth, the NUL included: "%SystemRoot%\inf" has 16 characters
      // and gets a buffer of 116.
      const DWORD size = static_cast<DWORD>(entry.GetLength() + 100);
      std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]());
      if (!buffer) {
        GetDebugLog() << "checkSourceFromRegistry: memory allocation failed" << std::endl;
        return CStdString();
      }
      const DWORD needed = ExpandEnvironmentStringsA(entry.c_str(), buffer.get(), size);
      // A failed expansion, like a failed allocation, gives up the whole value; an entry without a
      // configuration only moves on to the next.
      if (needed == 0) {
        GetDebugLog() << "checkSourceFromRegistry: ExpandEnvironmentStrings failed and returned "
                      << GetLastError() << std::endl;
        return CStdString();
      }
      // The call returns the size it needs, NUL included, so more than size means the text did not
      // fit; the entry is then emptied, not used cut short.
      entry = needed <= size ? CStdString(buffer.get()) : CStdString();
    }
    entry = WithTrailingBackslash(entry);

    // Up from the entry to the first directory with a product configuration.
    PathObject directory(entry);
    bool found = FileOp::Exists(ProductConfiguration(directory));
    while (!found) {
      const PathObject parent = directory.GetParent();
      // A directory that is its own parent is the top, and without this test the climb would never
      // end.
      if (parent == directory) break;
      directory = parent;
      found = FileOp::Exists(ProductConfiguration(directory));
    }
    if (!found) continue;

    InfFile configuration(ProductConfiguration(directory).GetFullPath());
    IniSection* section = configuration.FindSection("CoinstallerData");
    CStdString prefix;
    // Only the nearest configuration is judged: with a missing section, a missing Prefix or a
    // different one, the search goes on with the next entry, not further up this path.
    if (section && section->Reset() && section->GetValue("Prefix", prefix) &&
        CompareTextNoCase(prefix.c_str(), wantedPrefix.c_str()) == 0)
      return directory.GetDirectory();
  }
  return CStdString();
}

CStdString FindCdRomRoot() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const CStdString root = CStdString(1, letter) + ":\\";
    // The drive type is checked first, so no file is looked for on drives of other kinds.
    if (GetDriveTypeA(root.c_str()) != DRIVE_CDROM) continue;
    // Left(2) cuts "D:\" down to "D:".
    if (FileOp::Exists(ProductConfiguration(PathObject(root)))) return root.Left(2);
  }
  return CStdString();
}
