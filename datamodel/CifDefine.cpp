/*
 * Turns raw define texts into values by mutual recursion: getDefine picks the form of a value, and
 * resolveStrDefine replaces the references in it, calling getDefine for the defines they name. The
 * constructor evaluates the raw entries and stores under "$NAME$" those that do not depend on a
 * component. findDefine answers from that store and otherwise hands over to GetMutableDefine,
 * which evaluates for the component given. Whether INSTALL_DIR is fixed must be settled first,
 * because later evaluations branch on that flag. evaluating_ carries the names in progress through
 * the recursion, so one object serves one evaluation at a time.
 */
#include "CifDefine.h"

#include <algorithm>

#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/SystemVariables.h"
#include "datamodel/ProductIni.h"

namespace {

// Stored after the [Defines] entries, in this order, under "$NAME$".
const char* const kBuiltinDefines[] = {"WINDOWS_DRIVE",
                                       "WINDOWS_DIR",
                                       "SYSTEM_DIR",
                                       "PROGRAMFILES_DIR",
                                       "SYSTEMFONTS_DIR",
                                       "CD_ROOT_DIR",
                                       "TEMP_DIR",
                                       "SENDTO_DIR",
                                       "CURRENTUSER_DESKTOP_DIR",
                                       "ALLUSERS_DESKTOP_DIR",
                                       "LANGUAGE",
                                       "OEM",
                                       "PRODUCT_KEY",
                                       "DRIVER_DIR",
                                       "DRIVER_MULTI_OS_DIR",
                                       "COMMONFILES_DIR",
                                       "OS_LANG",
                                       "OS_ARCH",
                                       "IS_OS_NT",
                                       "DRIVER_CAB"};

bool IsName(const CStdString& text, const char* name) {
  return text.CompareNoCase(name) == 0;
}

// The name of a reference: without the dollar signs and blanks around it.
CStdString NameOf(const CStdString& reference) {
  CStdString name = reference;
  const size_t first = name.find_first_not_of("$ ");
  if (first == CStdString::npos) return CStdString();
  const size_t last = name.find_last_not_of("$ ");
  return name.substr(first, last - first + 1);
}

void CutTrailingBackslash(CStdString& value) {
  if (!value.IsEmpty() && value[value.size() - 1] == '\\') value.erase(value.size() - 1);
}

// Commas of language texts are kept as text when the value is split later.
CStdString EscapeCommas(CStdString text) {
  text.Replace(",", "\\,");
  return text;
}

}  // namespace

CifDefine::CifDefine(const DefineMap& rawDefines, IniFile* installScript)
    : raw_(rawDefines), installScript_(installScript), noInstallScript_(installScript == nullptr) {
  initialized_ = initialize();
}

bool CifDefine::initialize() {
  // INSTALL_DIR goes first because isMutableDefine answers by installDirMutable_, and the defines
  // in the loop below that name $INSTALL_DIR$ depend on that answer. An empty or unresolved value
  // leaves the directory mutable.
  auto installDir = raw_.find("INSTALL_DIR");
  if (installDir != raw_.end()) {
    CStdString value = installDir->second;
    if (getDefine(installDir->first, value, CStdString()) && !value.IsEmpty())
      installDirMutable_ = false;
  }
  bool succeeded = true;
  for (const auto& define : raw_) {
    CStdString value = define.second;
    if (!getDefine(define.first, value, CStdString())) {
      succeeded = false;
      continue;
    }
    // After a failure the defines not yet stored keep their reference text in the file.
    if (!succeeded || IsName(value, kMutable)) continue;
    if (IsName(define.first, "INSTALL_DIR")) {
      if (value.IsEmpty()) continue;
      CutTrailingBackslash(value);
    }
    // The key carries the dollar signs, so findDefine can look a reference up as it is written;
    // mutable defines are absent here and so reach GetMutableDefine.
    resolved_["$" + define.first + "$"] = value;
  }
  // The built-in names must resolve even when one of the file's own defines did not.
  for (const char* name : kBuiltinDefines) {
    CStdString value = GetSystemVariable(name);
    if (value.IsEmpty() && IsName(name, "OEM")) ProductIni::GetOemDisplay(value);
    if (value.IsEmpty() && IsName(name, "PRODUCT_KEY")) ProductIni::GetProductKey(value);
    // Assigning replaces a [Defines] entry of the same name, even with an empty value, so the
    // built-in wins.
    resolved_["$" + CStdString(name) + "$"] = value;
  }
  return succeeded;
}

bool CifDefine::findDefine(const CStdString& component, const CStdString& reference,
                           CStdString& value) {
  auto it = resolved_.find(reference);
  if (it != resolved_.end()) {
    value = it->second;
    return true;
  }
  return GetMutableDefine(component, reference, value);
}

bool CifDefine::getDefine(const CStdString& name, CStdString& value, const CStdString& component) {
  // With A = $B$ and B = $A$, the list holds A and B when A comes up again, and the evaluation
  // ends with false all the way out.
  for (const CStdString& open : evaluating_) {
    if (open.CompareNoCase(name.c_str()) != 0) continue;
    // Its value would be evaluated again inside itself for ever.
    GetDebugLog() << "CifDefine::getDefine: The define $" << name
                  << "$ refers back to itself and cannot be resolved" << std::endl;
    return false;
  }
  // An empty name marks a value that is no define of its own and needs no guard. There must be no
  // return between this push and the pop below, or later uses of the name would be reported as
  // circular.
  if (!name.IsEmpty()) evaluating_.push_back(name);
  value.TrimLeft();
  bool result = true;
  // A leading "%" counts only when the text also ends in one; "%A.B% x" goes to resolveStrDefine,
  // which replaces the reference inside the text.
  if (!value.IsEmpty() && value[0] == '%' && value[value.size() - 1] == '%') {
    value = EscapeCommas(ResolveText(value));
  } else if (!value.IsEmpty() && value[0] == '<') {
    result = evaluateFunction(value, component);
  } else {
    result = resolveStrDefine(value, component);
  }
  if (!name.IsEmpty()) evaluating_.pop_back();
  return result;
}

bool CifDefine::resolveStrDefine(CStdString& text, const CStdString& component) {
  // Each pass goes on after the text it put in, so a value that holds a pair of its own
  // signs cannot make it go round for ever.
  int from = 0;
  for (;;) {
    const int first = text.Find('$', from);
    if (first < 0) break;
    const int second = text.Find('$', first + 1);
    if (second < 0) break;
    const CStdString name = text.Mid(first + 1, second - first - 1);
    CStdString value;
    if (isMutableDefine(name)) {
      if (component.IsEmpty()) {
        // The whole text becomes the marker, not just the reference: "$INSTALL_DIR$\bin" without a
        // component gives "MUTABLE_DEF", which initialize and the define functions recognise by
        // comparing the full text.
        text = kMutable;
        return true;
      }
      if (!GetMutableDefine(component, name, value)) {
        GetDebugLog() << "CifDefine::resolveStrDefine: String define -- " << text
                      << " -- contains a define $" << name << "$ not resolved" << std::endl;
        return false;
      }
    } else {
      bool resolved = true;
      if (IsName(name, "INSTALL_DIR")) {
        // Unlike the other built-in names its value may fail (it may refer to itself), and
        // the define that uses it must fail with it.
        resolved = fixedInstallDir(value);
      } else if (!getBuiltinDefine(name, value)) {
        auto raw = raw_.find(name);
        // A name that is neither built in nor in raw_ counts as empty text, and the reference
        // vanishes without a failure.
        value = raw == raw_.end() ? CStdString() : raw->second;
        resolved = getDefine(name, value, component);
      }
      if (!resolved) {
        GetDebugLog() << "CifDefine::resolveStrDefine: String define -- " << text
                      << " -- could not be resolved for $" << name << "$" << std::endl;
        return false;
      }
    }
    // With "$A$\bin" and A = "C:\App", characters 0 to 2 are replaced and the search goes on from
    // 6, at "\bin".
    text.replace(static_cast<size_t>(first), static_cast<size_t>(second - first + 1), value);
    from = first + value.GetLength();
  }
  // This pass comes second, so language references brought in by a define's value are replaced
  // too, while a "$" in a language text stays as it is.
  from = 0;
  for (;;) {
    const int first = text.Find('%', from);
    if (first < 0) break;
    const int second = text.Find('%', first + 1);
    if (second < 0) break;
    const CStdString value = EscapeCommas(GetNlsString(text.Mid(first + 1, second - first - 1)));
    text.replace(static_cast<size_t>(first), static_cast<size_t>(second - first + 1), value);
    from = first + value.GetLength();
  }
  return true;
}

bool CifDefine::isMutableDefine(const CStdString& name) const {
  const CStdString bare = NameOf(name);
  return IsName(bare, "CURRENT_COMP") || (installDirMutable_ && IsName(bare, "INSTALL_DIR"));
}

bool CifDefine::getBuiltinDefine(const CStdString& name, CStdString& value) {
  value = GetSystemVariable(name);
  if (!value.IsEmpty()) return true;
  if (IsName(name, "INSTALL_DIR")) {
    fixedInstallDir(value);
    return true;
  }
  if (IsName(name, "OEM")) {
    ProductIni::GetOemDisplay(value);
    return true;
  }
  if (IsName(name, "PRODUCT_KEY")) {
    ProductIni::GetProductKey(value);
    return true;
  }
  return false;
}

bool CifDefine::fixedInstallDir(CStdString& value) {
  // During initialize the stored value may be absent: a define sorted before INSTALL_DIR gets here
  // first, and the raw text is then evaluated on the spot.
  auto stored = resolved_.find("$INSTALL_DIR$");
  value = stored == resolved_.end() ? CStdString() : stored->second;
  if (!value.IsEmpty()) return true;
  auto raw = raw_.find("INSTALL_DIR");
  value = raw == raw_.end() ? CStdString() : raw->second;
  return getDefine("INSTALL_DIR", value, CStdString());
}

bool CifDefine::GetMutableDefine(const CStdString& component, const CStdString& reference,
                                 CStdString& value) {
  CStdString path = component;
  CStdString shortName = component;
  const int hash = component.ReverseFind('#');
  // "A.B#C" gives the path "A.B" and the short name "C"; "A.B.C" keeps the full path and gives
  // "C". A "#" in first place does not count as the separator.
  if (component.Find('#', 1) > 0) {
    path = component.Left(hash);
    shortName = component.Mid(hash + 1);
  } else {
    const int dot = component.ReverseFind('.');
    if (dot > 0) shortName = component.Mid(dot + 1);
  }
  const CStdString name = NameOf(reference);
  const bool installDir = IsName(name, "INSTALL_DIR");

  auto raw = raw_.find(name);
  if (raw != raw_.end() && !installDir) {
    value = raw->second;
    return getDefine(name, value, shortName);
  }
  if (IsName(name, "CURRENT_COMP")) {
    value = shortName;
    return true;
  }
  if (!installDir) {
    IniSection* section = installScript_ ? installScript_->FindSection(shortName) : nullptr;
    // Without a script or section the call succeeds and value keeps what the caller passed in.
    return section ? section->GetValue(name, value) : true;
  }

  value.Empty();
  if (installScript_) {
    std::vector<CStdString> parts;
    StringTokenizer(path, '.', StringTokenizer::kTrimFirst).Tokenize(parts);
    // The innermost part is asked first: the path "A.B.C" tries the sections C, B and A and stops
    // at the first one that gives a directory.
    for (auto part = parts.rbegin(); part != parts.rend() && value.IsEmpty(); ++part) {
      const IniSection* section = installScript_->FindSection(*part);
      if (section) section->GetValue("InstallDir", value);
    }
  }
  if (value.IsEmpty()) {
    const IniSection* install = installScript_ ? installScript_->FindSection("Install") : nullptr;
    // [Install] speaks for components without a directory of their own; failing that, the result
    // is the product key's folder under the program files directory.
    if (!install || !install->GetValue("InstallDir", value)) {
      CStdString productKey;
      ProductIni::GetProductKey(productKey);
      PathObject directory = SystemPath(SystemPath::kProgramFiles);
      directory.AppendDirectory(productKey);
      value = directory.GetDirectory();
    }
  }
  CutTrailingBackslash(value);
  return true;
}
