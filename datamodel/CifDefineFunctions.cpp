// The define functions: a define value written "<Function, argument, ...>".
#include <cstdlib>
#include <memory>
#include <vector>

#include <windows.h>

#include "CifDefine.h"
#include "CifExtReq.h"
#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/FileOp.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "common/SystemVariables.h"
#include "common/system/Registry.h"
#include "datamodel/DriversIni.h"

namespace {

// What a function does when it finds nothing: kEmpty gives an empty value and succeeds, kStop logs
// and fails the define, kSet takes the fallback argument. ReadReg is the one that acts on kSet;
// ReadIni, ReadIsf and GetPrinterInfo test for kStop alone, so there SetOnFail works like kEmpty.
enum class FailMode { kEmpty, kStop, kSet };

FailMode FailModeOf(const CStdString& text) {
  if (text.CompareNoCase("StopOnFail") == 0) return FailMode::kStop;
  if (text.CompareNoCase("SetOnFail") == 0) return FailMode::kSet;
  return FailMode::kEmpty;
}

bool IsMutable(const CStdString& text) {
  return text.CompareNoCase(CifDefine::kMutable) == 0;
}

CStdString Bool(bool value) {
  return value ? "TRUE" : "FALSE";
}

// False, with the function's message, when the count lies outside [least, most].
bool CountFits(const std::vector<CStdString>& arguments, size_t least, size_t most,
               const char* function) {
  if (arguments.size() >= least && arguments.size() <= most) return true;
  GetDebugLog() << "CifDefine::getDefine: Wrong number of parms for <" << function
                << "> define function." << std::endl;
  return false;
}

// ResolveHostName of a "*hcp.dll": 0 with the answer, 122 when the buffer is too small (needed
// then holds the size it needs), another error code otherwise.
typedef DWORD(WINAPI* ResolveHostNameFunction)(LPCWSTR host, LPWSTR name, DWORD size,
                                               DWORD* needed);
constexpr DWORD kBufferTooSmall = 122;

CStdString HostNameOf(ResolveHostNameFunction resolve, const CStdString& host) {
  std::unique_ptr<wchar_t[]> wideHost(CStdStringToWide(host));
  if (!wideHost) return CStdString();
  std::vector<wchar_t> buffer(32, L'\0');
  DWORD needed = 0;
  DWORD code = resolve(wideHost.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
  if (code == kBufferTooSmall && needed > 0) {
    // One retry with the size asked for and one character more: a needed of 40 gives 41. If that
    // is still too small, the code counts as a failure like any other.
    buffer.assign(needed + 1, L'\0');
    code = resolve(wideHost.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
  }
  if (code != 0) {
    GetDebugLog() << "ResolveHostName failed with error code : " << code << std::endl;
    return CStdString();
  }
  // Ends the text inside the buffer even if the function filled it to the last character.
  buffer.back() = L'\0';
  return WideToCStdString(buffer.data());
}

CStdString VerifyHostName(const CStdString& name, const CStdString& host) {
  // The result is host only when the library resolves host to name; on each other path name comes
  // back unchanged, so a missing library or function does not fail the define.
  if (host.IsEmpty()) return name;
  PathObject directory;
  directory.SetDirectory(GetSystemVariable("CD_ROOT_DIR"));
  directory.AppendDirectory("Common");
  directory.AppendDirectory(IsWow64() ? "x64" : "x86");
  PathObject pattern = directory;
  pattern.SetFileName("*hcp.dll");
  CStdString library;
  for (FileFinder finder(pattern); finder.IsValid() && library.IsEmpty(); finder.Next())
    if (!finder.IsDirectory()) library = finder.GetPath().GetFullPath();
  if (library.IsEmpty()) {
    GetDebugLog() << "Can't locate *hcp.dll in : " << directory.GetDirectory() << std::endl;
    return name;
  }
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) {
    GetDebugLog() << "CifDefine::getDefine: could not load " << library << " (error code "
                  << GetLastError() << ")" << std::endl;
    return name;
  }
  CStdString result = name;
  auto resolve = reinterpret_cast<ResolveHostNameFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "ResolveHostName")));
  if (!resolve) {
    GetDebugLog() << "CifDefine::getDefine: " << library << " has no ResolveHostName" << std::endl;
  } else {
    const CStdString answer = HostNameOf(resolve, host);
    if (!answer.IsEmpty() && answer.CompareNoCase(name.c_str()) == 0) result = host;
  }
  FreeLibrary(module);
  return result;
}

CStdString LanguageDirectory(const CStdString& directory) {
  CStdStringList names;
  PathObject pattern;
  pattern.SetDirectory(directory);
  pattern.SetFileName("*");
  for (FileFinder finder(pattern); finder.IsValid(); finder.Next())
    if (finder.IsDirectory() && !finder.IsDots()) names.Add(finder.GetFileName());
  const CStdString locale = GetUserLocaleCode();
  // When no available language matches the user's locale, the folder is sought by the locale
  // itself, otherwise by the language NlsFile reports.
  const CStdString wanted =
      FindBestLanguageMatch(NlsFile::GetAvailableLanguages(), locale).IsEmpty()
          ? locale
          : NlsFile::GetLanguage();
  return SelectLanguage(names, wanted);
}

CStdString Token(const CStdString& text, const CStdString& index, const CStdString& separator) {
  if (text.IsEmpty()) return CStdString();
  std::vector<CStdString> tokens;
  StringTokenizer(text, separator.IsEmpty() ? ',' : separator[0], StringTokenizer::kTrimFirst)
      .Tokenize(tokens);
  // Text that is no number, and an omitted index, read as 0 and select the first token. "a|b|c"
  // with index "1" and separator "|" gives "b"; an index of 3 lies outside and gives an empty
  // value.
  const long at = std::strtol(index.c_str(), nullptr, 10);
  if (at < 0 || static_cast<size_t>(at) >= tokens.size()) return CStdString();
  return tokens[static_cast<size_t>(at)];
}

CStdString ShortName(const CStdString& path) {
  char buffer[MAX_PATH] = "";
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  // On success the length leaves out the terminating null, so it stays below MAX_PATH; a larger
  // number is the size the buffer would have needed. Either failure keeps the long path and does
  // not fail the define.
  if (length == 0 || length >= MAX_PATH) {
    GetDebugLog() << "CifDefine::getDefine: GetShortPathName failed with code " << GetLastError()
                  << std::endl;
    return path;
  }
  return CStdString(buffer, length);
}

CStdString ExpandEnvironment(const CStdString& text) {
  constexpr DWORD kSize = 32767;
  std::vector<char> buffer(kSize, '\0');
  const DWORD length = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), kSize);
  // This length counts the terminating null, so kSize itself still fits, unlike in ShortName. Text
  // that cannot be expanded is returned as it came.
  if (length == 0 || length > kSize) return text;
  return buffer.data();
}

// One call of a define function: its arguments after the name, padded where the function
// reads more than were given, and the value it sets.
struct FunctionCall {
  // define, component and value refer to evaluateFunction's objects, so a call must not outlive
  // it. value still holds the function text at the start; the arguments are copies and stay valid
  // when it is overwritten.
  CifDefine& define;
  const CStdString& component;
  CStdString& value;
  std::vector<CStdString> arguments;
  size_t given;

  void pad(size_t count) { arguments.resize(count); }
  // Resolves the arguments at these positions; false when one does not resolve.
  bool resolve(std::initializer_list<size_t> positions) {
    for (size_t at : positions)
      if (at < arguments.size() && !define.resolveStrDefine(arguments[at], component)) return false;
    return true;
  }
  // The define depends on the component: it is evaluated again for each one.
  bool becomeMutable() {
    // initialize keeps a define with this value out of resolved_, so findDefine later reaches
    // GetMutableDefine, which runs the function again with the component.
    value = CifDefine::kMutable;
    return true;
  }
  bool anyMutable(std::initializer_list<size_t> positions) const {
    // Reads without a bounds check, so pad or CountFits must have made sure that the positions
    // exist.
    for (size_t at : positions)
      if (IsMutable(arguments[at])) return true;
    return false;
  }
};

bool ReadReg(FunctionCall& call) {
  std::vector<CStdString>& arguments = call.arguments;
  call.pad(5);
  // The arguments are resolved before the registry is read, so a fallback that cannot be resolved
  // fails the define even when the registry value exists.
  if (!call.resolve({0, 1, 2, 3}) || (call.given == 5 && !call.resolve({4}))) return false;
  // The fallback needs no test: if it is the marker and gets used, the define's value becomes the
  // marker and so is mutable anyway.
  if (call.anyMutable({0, 1, 2})) return call.becomeMutable();
  Registry registry;
  RegistryValue data;
  if (registry.ReadValue(arguments[0], arguments[1], arguments[2], data)) {
    call.value = registry.ReadValueAsString(arguments[0], arguments[1], arguments[2]);
    return true;
  }
  const FailMode mode = FailModeOf(arguments[3]);
  if (mode == FailMode::kStop) {
    GetDebugLog() << "CifDefine::getDefine: <ReadReg> define function failed for(" << arguments[0]
                  << ", " << arguments[1] << ", " << arguments[2] << ")" << std::endl;
    return false;
  }
  call.value = mode == FailMode::kSet ? arguments[4] : CStdString();
  return true;
}

bool ReadIni(FunctionCall& call) {
  std::vector<CStdString>& arguments = call.arguments;
  if (!CountFits(arguments, 3, 4, "ReadIni")) return false;
  call.pad(4);
  if (!call.resolve({0, 1, 2, 3})) return false;
  if (call.anyMutable({0, 1, 2})) return call.becomeMutable();
  IniFile ini(arguments[0], true);
  const IniSection* section = ini.FindSection(arguments[1]);
  // value still holds the "<ReadIni,...>" text, which would remain as the result if the section
  // were missing.
  call.value.Empty();
  if (section && section->GetValue(arguments[2], call.value)) return true;
  if (FailModeOf(arguments[3]) == FailMode::kStop) {
    GetDebugLog() << "CifDefine::getDefine: <ReadIni> define function failed for (" << arguments[0]
                  << ", " << arguments[1] << ", " << arguments[2] << ")" << std::endl;
    return false;
  }
  return true;
}

bool ReadIsf(FunctionCall& call) {
  std::vector<CStdString>& arguments = call.arguments;
  CStdString& value = call.value;
  value.Empty();
  if (!call.define.hasInstallScript()) return true;  // whatever the arguments
  if (!CountFits(arguments, 2, 3, "ReadIsf")) return false;
  call.pad(3);
  if (!call.resolve({0, 1, 2})) return false;
  if (call.anyMutable({0, 1})) return call.becomeMutable();
  const bool stop = FailModeOf(arguments[2]) == FailMode::kStop;
  const CStdString& key = arguments[1];
  std::vector<CStdString> sections;
  StringTokenizer(arguments[0], '|', StringTokenizer::kTrimFirst).Tokenize(sections);
  for (const CStdString& name : sections) {
    IniSection* section = call.define.getInstallScript()->FindSection(name);
    CStdString text;
    bool found = section != nullptr;
    if (found && (key.CompareNoCase("AllKeyNames") == 0 || key.CompareNoCase("AllKeys") == 0)) {
      // AllKeyNames gathers the names of entries whose value is neither empty nor "0"; AllKeys
      // gathers the values, not the keys. With a=1, b=0 and c empty, the first gives "a" and the
      // second "1|0".
      const bool names = key.CompareNoCase("AllKeyNames") == 0;
      bool firstContribution = true;
      section->ForEachPair([&](std::string_view entryKey, std::string_view entryValue) {
        CStdString trimmed(entryValue);
        trimmed.Trim();
        if (names && (trimmed.IsEmpty() || trimmed == "0")) return;
        const CStdString contribution(names ? entryKey : entryValue);
        if (firstContribution)
          text = contribution;
        else if (!contribution.IsEmpty())
          text += "|" + contribution;
        firstContribution = false;
      });
      // A section that contributes nothing counts as not found, so StopOnFail applies to it as
      // well.
      found = !text.IsEmpty();
    } else if (found) {
      found = section->GetValue(key, text);
    }
    if (!found) {
      value.Empty();
      if (stop) {
        GetDebugLog() << "CifDefine::getDefine: <ReadIsf> define function failed for (" << name
                      << ", " << key << ")" << std::endl;
        return false;
      }
      continue;
    }
    // Sections "A|B" whose texts are 1 and 2 give "1|2".
    value += (value.IsEmpty() ? "" : "|") + text;
  }
  return true;
}

bool ReadFileVer(FunctionCall& call) {
  if (!CountFits(call.arguments, 1, 1, "ReadFileVer") || !call.resolve({0})) return false;
  // A marker argument is handed on as the value, which makes this define mutable too; the file is
  // not looked at until a component is known.
  call.value = IsMutable(call.arguments[0]) ? CStdString(CifDefine::kMutable)
                                            : FileOp::GetFileVersion(PathObject(call.arguments[0]));
  return true;
}

bool ReadEnv(FunctionCall& call) {
  // The message names the function as it always has.
  if (!CountFits(call.arguments, 1, 1, "ReadFileEnv")) return false;
  // The argument is not passed through resolveStrDefine, whose second pass would take the "%TEMP%"
  // of an environment reference for a language reference.
  call.value = ExpandEnvironment(call.arguments[0]);
  return true;
}

bool ExistFile(FunctionCall& call) {
  if (!CountFits(call.arguments, 1, 1, "ExistFile") || !call.resolve({0})) return false;
  call.value = IsMutable(call.arguments[0]) ? CStdString(CifDefine::kMutable)
                                            : Bool(FileOp::Exists(PathObject(call.arguments[0])));
  return true;
}

bool GetPrinterInfo(FunctionCall& call) {
  std::vector<CStdString>& arguments = call.arguments;
  if (!CountFits(arguments, 2, 4, "GetPrinterInfo")) return false;
  call.pad(4);
  if (!call.resolve({0, 1, 3})) return false;
  if (call.anyMutable({0, 1}) || (call.given == 4 && IsMutable(arguments[3])))
    return call.becomeMutable();
  call.value.Empty();
  // "InfFile" is the one kind of information served; another name takes the same path as a lookup
  // that fails.
  if (arguments[1].CompareNoCase("InfFile") == 0 &&
      DriversIni::GetInfFile(arguments[0], arguments[3], call.value))
    return true;
  call.value.Empty();
  if (FailModeOf(arguments[2]) == FailMode::kStop) {
    GetDebugLog() << "CifDefine::getDefine: <GetPrinterInfo> define function failed for("
                  << arguments[0] << ", " << arguments[1] << ")" << std::endl;
    return false;
  }
  return true;
}

bool ExistReg(FunctionCall& call) {
  std::vector<CStdString>& arguments = call.arguments;
  if (!CountFits(arguments, 2, 3, "ExistReg")) return false;
  call.pad(3);
  if (!call.resolve({0, 1, 2})) return false;
  if (call.anyMutable({0, 1})) return call.becomeMutable();
  Registry registry;
  call.value =
      Bool(arguments[2].IsEmpty() ? registry.KeyExists(arguments[0], arguments[1])
                                  : registry.ValueExists(arguments[0], arguments[1], arguments[2]));
  return true;
}

bool SetLabel(FunctionCall& call) {
  call.pad(3);
  if (!call.resolve({0, 2})) return false;
  if (IsMutable(call.arguments[0])) return call.becomeMutable();
  call.value =
      Bool(CifExtReq().compareValues(call.arguments[0], call.arguments[1], call.arguments[2]));
  return true;
}

bool GetToken(FunctionCall& call) {
  call.pad(3);
  // Index and separator are used as written; only the text to split may hold references. That text
  // is split after resolving, so a define holding a list can be taken apart here.
  if (!call.resolve({0})) return false;
  call.value = IsMutable(call.arguments[0])
                   ? CStdString(CifDefine::kMutable)
                   : Token(call.arguments[0], call.arguments[1], call.arguments[2]);
  return true;
}

bool ShortNameFunction(FunctionCall& call) {
  if (!CountFits(call.arguments, 1, 1, "ShortName") || !call.resolve({0})) return false;
  // The marker needs no test while no file bears that name: GetShortPathNameA fails for it and
  // ShortName returns it unchanged, which leaves the define mutable.
  call.value = ShortName(call.arguments[0]);
  return true;
}

bool VerifyHostNameFunction(FunctionCall& call) {
  if (!CountFits(call.arguments, 2, 2, "VerifyHostName") || !call.resolve({0, 1})) return false;
  call.value = VerifyHostName(call.arguments[0], call.arguments[1]);
  return true;
}

bool GetLanguageDir(FunctionCall& call) {
  if (!CountFits(call.arguments, 1, 1, "GetLanguageDir") || !call.resolve({0})) return false;
  call.value = LanguageDirectory(call.arguments[0]);
  return true;
}

// The functions by name, compared without regard to case.
const struct {
  // A new function needs a row here and the contract the others keep: set call.value and return
  // true, or return false to fail the define.
  const char* name;
  bool (*evaluate)(FunctionCall& call);
} kFunctions[] = {{"ReadReg", ReadReg},
                  {"ReadIni", ReadIni},
                  {"ReadIsf", ReadIsf},
                  {"ReadFileVer", ReadFileVer},
                  {"ReadEnv", ReadEnv},
                  {"ExistFile", ExistFile},
                  {"GetPrinterInfo", GetPrinterInfo},
                  {"ExistReg", ExistReg},
                  {"SetLabel", SetLabel},
                  {"GetToken", GetToken},
                  {"ShortName", ShortNameFunction},
                  {"VerifyHostName", VerifyHostNameFunction},
                  {"GetLanguageDir", GetLanguageDir}};

}  // namespace

bool CifDefine::evaluateFunction(CStdString& value, const CStdString& component) {
  const size_t first = value.find_first_not_of("< \t");
  const size_t last = value.find_last_not_of("> \t");
  // "< >" gets here with first at 2 and last at 0 and gives an empty body rather than a wrong
  // substring length.
  const CStdString body = first == CStdString::npos || last < first
                              ? CStdString()
                              : value.substr(first, last - first + 1);
  std::vector<CStdString> arguments;
  // The split comes before references are resolved, so a comma inside a define's value does not
  // add an argument. "<GetToken,a|b,1,|>" gives the function name GetToken and the arguments
  // "a|b", "1" and "|", and in the end "b".
  StringTokenizer(body, ',', StringTokenizer::kTrimFirst).Tokenize(arguments);
  const CStdString function = arguments.empty() ? CStdString() : arguments.front();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  for (const auto& entry : kFunctions) {
    if (function.CompareNoCase(entry.name) != 0) continue;
    // Read before the move below empties the vector.
    const size_t given = arguments.size();
    FunctionCall call{*this, component, value, std::move(arguments), given};
    return entry.evaluate(call);
  }
  // An unknown function is no failure: "<Foo,1>" becomes the text "Foo,1".
  value = body;
  return true;
}
