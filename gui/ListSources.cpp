/*
 * Fills three list sources, each in its own way. The library source does its setup in the
 * constructor and calls the found function on each load, so a failed setup shows up later only as
 * a load that does nothing. The computer source grows one row at a time, and its duplicate check
 * reduces both the new row and the listed ones to a name and an address before comparing them. The
 * language source reads the component list afresh on each load and keeps the components whose
 * languages lack the current one.
 */
#include "ListSources.h"

#include <cctype>

#include "MessageDialog.h"
#include "WindowScript.h"
#include "common/ConfigDirectory.h"
#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/IniFile.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"
#include "common/StringTokenizer.h"
#include "common/system/NetComputer.h"
#include "common/system/Registry.h"

DllBoxData::DllBoxData(const CStdString& libraryPath, const CStdString& functionName,
                       const CStdString& parameterText) {
  // Set before anything can fail, so the early return below still leaves a slow source with its
  // placeholder text.
  slow_ = true;
  name_ = GetNlsString("ListBoxSearching");
  library_ = LoadLibraryA(libraryPath.c_str());
  if (!library_) {
    GetDebugLog() << "DllBoxData::ctor: DLL not loaded: " << libraryPath
                  << " (Error code: " << GetLastError() << ")" << std::endl;
    return;
  }
  // Looked up before the list function, so a library without that function still receives the log
  // name.
  if (auto setup = reinterpret_cast<SetupDebugLogFunction>(
          reinterpret_cast<void*>(GetProcAddress(library_, "SetupDebugLog")))) {
    const CStdString logFile = GetDebugLog().GetFile();
    setup(logFile.c_str());
  }
  function_ = reinterpret_cast<ListFunction>(
      reinterpret_cast<void*>(GetProcAddress(library_, functionName.c_str())));
  if (!function_) {
    GetDebugLog() << "DllBoxData::ctor: GetProcAddress failed.  Function: " << functionName
                  << " (Error code: " << GetLastError() << ")" << std::endl;
    FreeLibrary(library_);
    // Cleared so that the destructor does not free the library a second time and IsLoaded()
    // answers false.
    library_ = nullptr;
  }
  if (!parameterText.empty()) {
    // Split as written: blanks around an entry belong to it.
    std::vector<CStdString> parameters;
    // "a||b" gives three parameters, "a", an empty one and "b": the bars are found at 1 and 2, and
    // the search that starts at 3 finds none and takes the rest. Each piece is resolved after the
    // split, so a bar in a resolved value does not split it again.
    for (int start = 0;;) {
      const int bar = parameterText.Find('|', start);
      parameters.push_back(ResolveScriptString(bar < 0 ? parameterText.Mid(start)
                                                       : parameterText.Mid(start, bar - start)));
      if (bar < 0) break;
      start = bar + 1;
    }
    SetParameters(parameters);
  }
}

DllBoxData::~DllBoxData() {
  // function_ points into this library, so no Load() may still be running here.
  if (library_) FreeLibrary(library_);
  parameters_.clear();
}

void DllBoxData::Load() {
  if (!library_ || !function_) return;
  items_.clear();
  std::vector<const char*> parameters;
  parameters.reserve(parameters_.size() + 1);
  // The array borrows the strings of parameters_, which must stay unchanged until the function
  // returns.
  for (const CStdString& parameter : parameters_) parameters.push_back(parameter.c_str());
  parameters.push_back(nullptr);
  const char* const* rows = function_(parameters.data());
  // A null answer leaves the list empty, since the old rows are already gone.
  if (!rows) return;
  for (; *rows; ++rows) items_.push_back(ResolveText(*rows));
}

CStdString ComputerBoxData::AddressOf(const CStdString& row, CStdString& name) {
  const int bar = row.Find('|');
  name = bar >= 0 ? row.Left(bar) : row;
  const int dot = row.Find('.');
  const CStdString label = dot >= 0 ? row.Left(dot) : row;
  bool letters = false;
  // The cast keeps bytes above 127 from reaching isalpha as negative values, which it does not
  // accept.
  for (char c : label) letters = letters || std::isalpha(static_cast<unsigned char>(c));
  if (!label.empty() && !letters) return name;
  CStdString address;
  NetComputer::RomoteHost(name, address);
  return address;
}

bool ComputerBoxData::SameComputer(const CStdString& nameA, const CStdString& addressA,
                                   const CStdString& nameB, const CStdString& addressB) {
  // A name that does not resolve has no address: two of them are alike only by name.
  if (addressA.empty() || addressB.empty())
    return !nameA.empty() && nameA.EqualsNoCase(nameB.c_str());
  return addressA.EqualsNoCase(addressB.c_str());
}

void ComputerBoxData::AddItem(const CStdString& item) {
  const CStdString localAddress = NetComputer::GetLocalMachineIP();
  char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof buffer;
  const CStdString localName = GetComputerNameA(buffer, &size) ? CStdString(buffer) : CStdString();

  CStdString name;
  const CStdString address = AddressOf(item, name);
  // The local machine is refused with a message, a listed computer silently.
  if (SameComputer(name, address, localName, localAddress)) {
    MessageDialog dialog(nullptr, ResolveText("%AddRemoteError%"),
                         ResolveText("%AddRemoteErrorTitle%"), wxOK | wxICON_ERROR);
    dialog.ShowModal();
    return;
  }
  for (const CStdString& row : items_) {
    CStdString listedName;
    // Addresses are not stored with the rows, so every addition resolves the listed names again
    // until a match is found.
    const CStdString listedAddress = AddressOf(row, listedName);
    if (SameComputer(name, address, listedName, listedAddress)) return;
  }
  items_.push_back(item);
}

void LanguageGridData::GetLanguageSupported(std::vector<CStdString>& entries) {
  PathObject path = ConfigDirectory::Get();
  path.SetFileName("install.clm");
  if (!FileOp::Exists(path)) {
    GetDebugLog() << "LanguageBoxData::GetLanguageSupported: CLM file does not exist: File = "
                  << path.GetFullPath() << std::endl;
    return;
  }
  IniFile file(path.GetFullPath(), false);
  IniSection* components = file.FindSection("Components");
  if (!components) return;
  components->ForEachPair([&](std::string_view name, std::string_view offered) {
    const CStdString key(name);
    GetDebugLog() << "LanguageBoxData::GetLanguageSupported: Component name " << key << std::endl;
    const IniSection* section = file.FindSection(key);
    // A return inside this callback passes over one component only; one without a filled section
    // of its own is left out.
    if (!section || section->IsEmpty()) return;
    CStdString skipFlag;
    section->GetValue("SkipFlag", skipFlag);
    if (!skipFlag.empty()) {
      std::vector<CStdString> parts;
      StringTokenizer(skipFlag, ',', 0).Tokenize(parts);
      for (CStdString& part : parts) part.Trim();
      // Only a flag of exactly three comma-separated parts can skip a component, and only when
      // that registry value exists; any other form is ignored.
      if (parts.size() == 3 && Registry().ValueExists(parts[0], parts[1], parts[2])) {
        GetDebugLog() << "LanguageBoxData::GetLanguageSupported: Component will be skipped " << key
                      << std::endl;
        return;
      }
    }
    CStdString languages(offered);
    section->GetValue("Languages", languages);
    entries.push_back(key + "=" + languages);
  });
}

void LanguageGridData::Load() {
  rows_.clear();
  std::vector<CStdString> entries;
  GetLanguageSupported(entries);
  const CStdString current = NlsFile::GetLanguage();
  for (const CStdString& entry : entries) {
    const int equals = entry.Find('=');
    if (equals < 0) continue;
    const CStdString key = entry.Left(equals);
    std::vector<CStdString> languages;
    StringTokenizer(entry.Mid(equals + 1), ',', 0).Tokenize(languages);
    bool offersCurrent = false;
    CStdString names;
    for (size_t i = 0; i < languages.size(); ++i) {
      CStdString& language = languages[i].Trim();
      offersCurrent = offersCurrent || language.EqualsNoCase(current.c_str());
      if (i > 0) names += "|";
      names += LookupLanguage(language, kLanguageName);
    }
    // With "fr" as current language, "A=en, de" becomes a row whose middle cell is the two
    // language names joined by "|", while "A=en, FR" gives no row because case is ignored.
    if (offersCurrent) continue;
    rows_.push_back(GetNlsString("Components." + key) + ";" + names + ";" + key);
  }
}
