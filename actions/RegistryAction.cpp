/*
 * Writes, extends and deletes registry values and keys, and builds environment variables and font
 * registration on top of that. setParameters parses a parameter vector into fields, and addKey,
 * appendKey, deleteKey and wipeOut work from those fields. EnvVariableAction and
 * RegisterFontsAction start with the fields empty and call setParameters with a fresh vector
 * before they use addKey, appendKey or deleteKey, so that order must stay. A deletion succeeds
 * when a second look at the registry finds nothing left, whatever the delete call returned. Values
 * written through addKey are noted in the uninstall log, appended ones are not.
 */
#include "RegistryAction.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "CustomFactory.h"
#include "FontNameTable.h"
#include "common/DebugLog.h"
#include "common/FileFinder.h"
#include "common/OSInfo.h"
#include "common/PathObject.h"
#include "removal/RegistryGuard.h"
#include "common/StringTokenizer.h"
#include "datamodel/UninstallLog.h"
#include "wincrt.h"

namespace {

// The position in the list is the operation code, so each list must keep the order of the
// constants it stands for: "DELETE" is second among the registry words and gives 1, which is
// kDelete. Case is ignored, and an unknown word gives kNone, which both Perform methods that
// switch on it answer with false.
int WordIndex(const CStdString& word, std::initializer_list<const char*> words) {
  int index = 0;
  for (const char* candidate : words) {
    if (word.CompareNoCase(candidate) == 0) return index;
    ++index;
  }
  return RegistryAction::kNone;
}

}  // namespace

RegistryAction::RegistryAction(std::vector<CStdString> parameters) {
  weight_ = 1;
  setParameters(std::move(parameters));
}

// May run many times on one object, once for each font for example, so it sets every field anew
// and a short vector clears the fields it does not reach.
void RegistryAction::setParameters(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 8);
  operation_ = WordIndex(parameters[0], {"ADD", "DELETE", "APPEND", "WIPEOUT"});
  root_ = parameters[1];
  key_ = parameters[2];
  valueName_ = parameters[3];
  data_ = parameters[5];
  separator_ = parameters[6];
  flags_ = parameters[7];
  // Without this reset a number or text from an earlier call would stay in the value beside the
  // new type.
  value_ = RegistryValue();
  const CStdString& type = parameters[4];
  if (type.CompareNoCase("STR") == 0) {
    value_.type = RegistryValue::kText;
  } else if (type.CompareNoCase("STRX") == 0) {
    value_.type = RegistryValue::kExpandText;
  } else if (type.CompareNoCase("BINARY") == 0) {
    value_.type = RegistryValue::kBinary;
  } else {
    // Any other type word, an empty one included, means a number. The data is read as decimal:
    // "12" gives 12, and text without leading digits gives 0.
    value_.type = RegistryValue::kNumber;
    value_.number = static_cast<uint32_t>(std::atoi(data_.c_str()));
  }
  if (value_.type != RegistryValue::kNumber) value_.text = data_;
}

bool RegistryAction::hasFlag(const char* flag) const {
  std::vector<CStdString> flags;
  StringTokenizer(flags_, '|').Tokenize(flags);
  // Parts are trimmed before the comparison, so "SP_PERMIT | SP_APPEND_NOT_CREATE" holds both
  // flags. Only whole parts match, not a piece of a longer word.
  for (CStdString& each : flags) {
    if (each.Trim().CompareNoCase(flag) == 0) return true;
  }
  return false;
}

bool RegistryAction::Perform() {
  switch (operation_) {
    case kAdd:
      return addKey();
    case kDelete:
      return deleteKey();
    case kAppend:
      return appendKey();
    case kWipeOut:
      return wipeOut();
    default:
      return false;
  }
}

bool RegistryAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const RegistryAction*>(&other);
  // The cast alone would also accept the derived actions, which carry their own data, so the exact
  // type is compared too. Separator and flags take no part: two actions that differ only there
  // count as equal.
  return same && typeid(*same) == typeid(RegistryAction) && same->operation_ == operation_ &&
         same->root_.CompareNoCase(root_.c_str()) == 0 &&
         same->key_.CompareNoCase(key_.c_str()) == 0 &&
         same->valueName_.CompareNoCase(valueName_.c_str()) == 0 &&
         same->value_.type == value_.type && same->data_.CompareNoCase(data_.c_str()) == 0;
}

// With SP_PERMIT each new level gets a list that gives Everyone full access, else its parent's.
bool RegistryAction::createKey(Registry& registry) {
  return registry.CreateKey(root_, key_, !hasFlag("SP_PERMIT"));
}

bool RegistryAction::addKey() {
  Registry registry;
  // Permissions matter only when the key is created here; SP_PERMIT leaves a key that already
  // exists as it is.
  if (!registry.KeyExists(root_, key_)) {
    if (hasFlag("SP_PERMIT")) {
      GetDebugLog() << "RegistryAction::addKey: Using specialFlag: SP_PERMIT. mKey= " << root_
                    << ", mSubKey= " << key_ << ", mValueName= " << valueName_ << "." << std::endl;
    }
    if (!createKey(registry)) {
      GetDebugLog() << "RegistryAction::addKey: Could not create key " << key_ << "." << std::endl;
      return false;
    }
  }
  if (!registry.WriteValue(root_, key_, valueName_, value_)) {
    GetDebugLog() << "RegistryAction::addKey: Could not write the value of key " << key_ << "."
                  << std::endl;
    return false;
  }
  // Logged after the write has succeeded, so a failed write leaves no entry. The entry is root,
  // key and value name joined by commas, as in "HKLM,Software\Sample,Path".
  logItem(UninstallLog::kRegistryValue, CStdString(), root_ + "," + key_ + "," + valueName_);
  return true;
}

// A value or key already gone counts as deleted; one still there after the deletion does not,
// so that the component keeps it in the log for the next run.
bool RegistryAction::deleteKey() {
  Registry registry;
  // A failure is logged but does not end the method, since the value may have been absent from the
  // start; the check in the last line decides.
  if (!registry.DeleteValue(root_, key_, valueName_)) {
    GetDebugLog() << "RegistryAction::deleteKey: Could not delete the value " << valueName_ << "."
                  << std::endl;
  }
  registry.CleanKey(root_, key_);
  return !registry.HasValue(root_, key_, valueName_);
}

// A key the registry guard keeps is refused for good (its line says so), not a failure.
bool RegistryAction::wipeOut() {
  if (!RegistryGuard::mayDeleteKey(root_, key_)) return true;
  Registry registry;
  // The result of the call is not used. Looking for the key afterwards covers both a key that was
  // never there and one that could not be removed.
  registry.DeleteKeyTree(root_, key_);
  if (!registry.KeyExists(root_, key_)) return true;
  GetDebugLog() << "RegistryAction::wipeOut: Could not delete the key " << key_ << "." << std::endl;
  return false;
}

bool RegistryAction::appendKey() {
  const bool notCreate = hasFlag("SP_APPEND_NOT_CREATE");
  for (const char* flag : {"SP_PERMIT", "SP_APPEND_NOT_CREATE"}) {
    if (!hasFlag(flag)) continue;
    GetDebugLog() << "RegistryAction::appendKey: Using specialFlag: " << flag << ". mKey= " << root_
                  << ", mSubKey= " << key_ << ", mValueName= " << valueName_ << "." << std::endl;
  }
  Registry registry;
  // Starts as the action's own value, which is written unchanged when there is no stored value to
  // extend.
  RegistryValue value = value_;
  if (registry.KeyExists(root_, key_) || notCreate) {
    RegistryValue existing;
    if ((registry.ValueExists(root_, key_, valueName_) &&
         registry.ReadValue(root_, key_, valueName_, existing)) ||
        notCreate) {
      // The data usually carries its separator, as in ";C:\Tools", while the stored parts do not,
      // so semicolons are taken out before comparing.
      CStdString item = data_;
      item.Replace(";", "");
      // An empty separator turns the duplicate test off, and the data is then appended each time.
      // Of a longer separator only the first character splits.
      if (!separator_.IsEmpty()) {
        std::vector<CStdString> items;
        StringTokenizer(existing.text, separator_[0]).Tokenize(items);
        for (CStdString& each : items) {
          // With "C:\A; C:\Tools" stored and ";C:\Tools" as data, the second part is trimmed to
          // "C:\Tools" and matches, so nothing is written and the append counts as done.
          if (each.Trim().CompareNoCase(item.c_str()) != 0) continue;
          GetDebugLog() << "RegistryAction::appendValue(Environment variable): Value "
                        << "already exists under the key " << valueName_ << "." << std::endl;
          return true;
        }
      }
      // The data brings its own separator.
      value = existing;
      // "C:\A" with the data ";C:\B" becomes "C:\A;C:\B".
      value.text = existing.text + data_;
    }
  } else if (!createKey(registry)) {
    GetDebugLog() << "RegistryAction::appendValue: Could not create key " << key_ << "."
                  << std::endl;
    return false;
  }
  if (!registry.WriteValue(root_, key_, valueName_, value)) {
    GetDebugLog() << "RegistryAction::appendValue(Environment variable): Could not write the "
                  << "value of key " << key_ << "." << std::endl;
    return false;
  }
  return true;
}

// The base gets an empty vector because its fields are filled later, by the method that carries
// out the operation. A scope other than the two known words leaves root and key empty.
EnvVariableAction::EnvVariableAction(std::vector<CStdString> parameters) : RegistryAction({}) {
  parameters = FitParameters(std::move(parameters), 5);
  variableOperation_ = WordIndex(parameters[0], {"APPEND", "UPDATE", "CLEAR"});
  name_ = parameters[1];
  variableValue_ = parameters[2];
  scope_ = parameters[3];
  variableSeparator_ = parameters[4];
  if (scope_.CompareNoCase("AllUsers") == 0) {
    scopeRoot_ = "HKLM";
    scopeKey_ = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
  } else if (scope_.CompareNoCase("CurrentUser") == 0) {
    scopeRoot_ = "HKCU";
    scopeKey_ = "Environment";
  }
}

bool EnvVariableAction::Perform() {
  bool changed = false;
  switch (variableOperation_) {
    case kAppendVariable:
      changed = appendVariable();
      break;
    case kUpdateVariable:
      changed = updateVariable();
      break;
    case kClearVariable:
      changed = clearVariable();
      break;
    default:
      return false;
  }
  // No broadcast after a failure. An append that found its item already stored, or a clear of a
  // variable already gone, does count as success and is announced.
  if (!changed) return false;
  // Running programs read the environment again when they are told.
  SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                      SMTO_ABORTIFHUNG, 100, nullptr);
  return true;
}

// The separator is not compared, as it serves only the duplicate test.
bool EnvVariableAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const EnvVariableAction*>(&other);
  return same && same->variableOperation_ == variableOperation_ &&
         same->name_.CompareNoCase(name_.c_str()) == 0 &&
         same->variableValue_.CompareNoCase(variableValue_.c_str()) == 0 &&
         same->scope_.CompareNoCase(scope_.c_str()) == 0;
}

bool EnvVariableAction::appendVariable() {
  // The type applies when the variable is new; an expandable string lets references such as
  // %SystemRoot% in the value be resolved on reading.
  setParameters(
      {"append", scopeRoot_, scopeKey_, name_, "STRX", variableValue_, variableSeparator_});
  if (appendKey()) return true;
  GetDebugLog() << "Could not append " << variableValue_ << " to the variable " << name_ << "."
                << std::endl;
  return false;
}

bool EnvVariableAction::updateVariable() {
  setParameters({"add", scopeRoot_, scopeKey_, name_, "STRX", variableValue_});
  if (addKey()) return true;
  GetDebugLog() << "Could not update the value of the variable " << name_ << "." << std::endl;
  return false;
}

bool EnvVariableAction::clearVariable() {
  setParameters({"delete", scopeRoot_, scopeKey_, name_});
  return deleteKey();
}

RegisterFontsAction::RegisterFontsAction(std::vector<CStdString> parameters) : RegistryAction({}) {
  parameters = FitParameters(std::move(parameters), 2);
  source_ = parameters[0];
  destination_ = parameters[1];
}

// The font name is filled by getFontName during Perform; until then it is empty and the source
// alone tells two actions apart.
bool RegisterFontsAction::equals(const Action& other) const {
  const auto* same = dynamic_cast<const RegisterFontsAction*>(&other);
  return same && same->source_.CompareNoCase(source_.c_str()) == 0 &&
         same->fontName_.CompareNoCase(fontName_.c_str()) == 0;
}

bool RegisterFontsAction::Perform() {
  // The fonts are copied by the file action; a build without it logs so and registers them
  // where they lie.
  std::unique_ptr<Action> copy =
      CustomFactory().makeAction("File", {"COPY", source_, destination_});
  CStdString fontName;
  if (source_.Find('*') < 0) {
    FileFinder found{PathObject(source_)};
    if (copy) copy->Perform();
    getFontName(source_, fontName);
    // Prefers the name as the finder reports it and falls back to the last part of the given path.
    const CStdString fileName =
        found.IsValid() ? found.GetFileName() : PathObject(source_).GetFileName();
    return RegisterFont(source_, fileName, fontName);
  }
  FileFinder found{PathObject(source_)};
  if (!found.IsValid()) {
    GetDebugLog() << "RegisterFontsAction::Perform: Source path is invalid: " << source_
                  << std::endl;
    return false;
  }
  if (copy) copy->Perform();
  do {
    // In a do-while loop, continue goes to the condition, so the finder still advances past a
    // folder.
    if (found.IsDirectory()) continue;
    const CStdString path = found.GetPath().GetFullPath();
    getFontName(path, fontName);
    // A font that fails is logged inside RegisterFont and does not keep the others from being
    // registered.
    RegisterFont(path, found.GetFileName(), fontName);
  } while (found.Next());
  return true;
}

bool RegisterFontsAction::RegisterFont(const CStdString& fontFile, const CStdString& data,
                                       const CStdString& fontName) {
  // Returns the number of fonts added, so 0 is failure. It comes first so that a file Windows does
  // not accept gets no registry entry.
  if (AddFontResourceA(fontFile.c_str()) == 0) {
    GetDebugLog() << "RegisterFontsAction::RegisterFont: failed to add font resource." << std::endl;
    return false;
  }
  const char* fontsKey = OSInfo().Is9x() ? "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts"
                                         : "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  // The added resource lasts only for the session; this entry makes Windows load the font at later
  // starts. Going through addKey also puts it in the uninstall log.
  setParameters({"add", "HKLM", fontsKey, fontName, "STR", data});
  if (addKey()) return true;
  GetDebugLog() << "RegisterFontsAction::Perform: failed to make the registry "
                << " entry for the font " << fontName << "." << std::endl;
  return false;
}

// Family "Arial" with style "Bold" gives "Arial Bold", with "Regular" just "Arial". The result is
// also kept in the field that equals compares.
void RegisterFontsAction::getFontName(const CStdString& fontFile, CStdString& fontName) {
  CStdString family;
  CStdString style;
  GetFontInfoFromFile(fontFile, 1, family);
  GetFontInfoFromFile(fontFile, 2, style);
  fontName = family;
  if (style.CompareNoCase("Regular") != 0) fontName += " " + style;
  fontName_ = fontName;
}

bool RegisterFontsAction::GetFontInfoFromFile(const CStdString& fontFile, unsigned nameId,
                                              CStdString& text) {
  // Emptied first, so that no text of an earlier font survives any of the failing returns.
  text.Empty();
  if (fontFile.IsEmpty()) {
    GetDebugLog() << "RegisterFontsAction::GetFontInfoFromFile: fontFile is NULL.  Can't "
                     "continue. "
                  << std::endl;
    return false;
  }
  // Binary mode matters: text mode would change line ends and could stop early at a control
  // character.
  FILE* file = fopen(fontFile.c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  fclose(file);
  std::string name;
  switch (ReadFontName(bytes, nameId, name)) {
    case FontNameResult::kFound:
      text = name;
      return true;
    // For a malformed table the name holds the reason instead of a font name, so it goes to the
    // log and not to the caller.
    case FontNameResult::kMalformed:
      GetDebugLog() << "RegisterFontsAction::GetFontInfoFromFile: the name table of " << fontFile
                    << " cannot be read: " << name << "." << std::endl;
      return false;
    default:
      return false;
  }
}
