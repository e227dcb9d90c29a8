// The conditions of the GUI script: the evaluator, its operators, and the conditions on script
// variables, the tree's selection, the registry, the system and the installer's components.
// Those on files and printers lie in files of their own, those on windows in
// WindowConditions.cpp.
#include "ScriptConditions.h"

#include <cstdlib>
#include <string>

#include "ScriptBlock.h"
#include "ScriptComponentTable.h"
#include "WindowConditions.h"
#include "common/DebugLog.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "common/SystemVariables.h"
#include "common/system/Device.h"
#include "common/system/Mutex.h"
#include "common/system/NetComputer.h"
#include "common/system/Registry.h"
#include "common/system/SystemControl.h"
#include "common/system/WindowOP.h"

namespace ScriptConditions {

CStdString resolved(const CStdString& text) {
  CStdString value;
  resolveArgument(text, value);
  return value;
}

void store(Context& context, const CStdString& name, const CStdString& value) {
  if (context.variables) (*context.variables)[name] = value;
}

namespace {

// How long "CheckMutex" tries to own the mutex.
constexpr DWORD kMutexWaitMs = 500;

// Backs the condition "true", whatever arguments follow. It still needs its parentheses, "true()",
// because evalCondition refuses text that parseAction cannot split.
bool always(const Arguments&, Context&) {
  return true;
}

// False as well when the block was given no flag, as with the plain block that
// ScriptControl::createBlock makes.
bool IsRebootSet(const Arguments&, Context& context) {
  return context.rebootAlert && *context.rebootAlert;
}

// The left operand is script text to resolve when it starts with "#", otherwise the name of a
// control whose value is read. The right operand is resolved for the text operators, but for "in"
// and "notin" it names the list and is passed on as written.
bool CheckValue(const Arguments& arguments, Context&) {
  if (arguments.size() != 3) return false;
  const CStdString left =
      arguments[0].Left(1) == "#" ? resolved(arguments[0]) : controlValue(arguments[0]);
  const CStdString& op = arguments[1];
  const bool in = op.CompareNoCase("in") == 0;
  if (in || op.CompareNoCase("notin") == 0) {
    bool found = false;
    // A failed lookup answers false for both operators, so "notin" is not simply the opposite of
    // "in".
    if (!findListItem(arguments[2], left, found)) return false;
    // With "in" the item must be found (true == true), with "notin" it must be missing (false ==
    // false).
    return found == in;
  }
  return ScriptBlock::compareStrings(left, resolved(arguments[2]), op);
}

bool IsWindowActive(const Arguments& arguments, Context&) {
  return isWindowActive(arguments);
}

// The first argument selects the visible windows to look through, the second is the title wanted.
// The whole title must match, apart from case.
bool IsProcessActive(const Arguments& arguments, Context&) {
  if (arguments.size() != 2) return false;
  const CStdString title = resolved(arguments[1]);
  for (const CStdString& shown : WindowOP::GetAllWindowsVisible(resolved(arguments[0])))
    if (shown.CompareNoCase(title.c_str()) == 0) return true;
  return false;
}

// The count compares as text, so 10 is below 9.
bool CheckSize(const Arguments& arguments, Context&) {
  if (arguments.size() != 3) return false;
  return ScriptBlock::compareStrings(std::to_string(controlItemCount(arguments[0])), arguments[2],
                                     arguments[1]);
}

// Compares as numbers, unlike CheckSize, so a count of 10 is above 9 here. The right operand is
// resolved first, and text that does not start with a number counts as 0.
bool CheckLength(const Arguments& arguments, Context&) {
  if (arguments.size() != 3) return false;
  return ScriptBlock::compareNumbers(controlItemCount(arguments[0]), arguments[1],
                                     atoi(resolved(arguments[2]).c_str()));
}

std::vector<CStdString> split(const CStdString& text, char separator) {
  std::vector<CStdString> parts;
  StringTokenizer(text, separator, 0).Tokenize(parts);
  return parts;
}

// A part of the path that ends in "#" stands for the same name followed by any number.
bool IsTreeItemSelected(const Arguments& arguments, Context&) {
  if (arguments.size() != 2 && arguments.size() != 3) return false;
  const CStdString selected = controlValue(arguments[0]);
  const CStdString& path = arguments[1];
  // An exact match is settled before the path is split, so the steps below matter only for "#"
  // parts and for "all".
  if (selected.CompareNoCase(path.c_str()) == 0) return true;
  const std::vector<CStdString> wanted = split(path, '.');
  std::vector<CStdString> parts = split(selected, '.');
  // With "all" any item below the path counts.
  if (arguments.size() == 3 && arguments[2].CompareNoCase("all") == 0 &&
      parts.size() > wanted.size())
    parts.resize(wanted.size());
  // Checked after the cut for "all", so the loop can index both lists alike. With "all", the
  // selection "A.B.C" is cut to "A.B" and fits the path "A.B"; a selection of just "A" has too few
  // parts and fails.
  if (parts.size() != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!wanted[i].empty() && wanted[i].back() == '#') {
      // The "#" itself is left out of the comparison: for "Item#" the length is 4, and "Item12" is
      // compared by its first four letters, "Item".
      const int length = wanted[i].GetLength() - 1;
      if (parts[i].Left(length).CompareNoCase(wanted[i].Left(length).c_str()) != 0) return false;
    } else if (parts[i].CompareNoCase(wanted[i].c_str()) != 0) {
      return false;
    }
  }
  return true;
}

bool IsTreeItemChecked(const Arguments& arguments, Context&) {
  return isTreeItemChecked(arguments, false);
}

bool IsTreeItemFullChecked(const Arguments& arguments, Context&) {
  return isTreeItemChecked(arguments, true);
}

// The argument is a list such as "X|Y", and one matching tag is enough. The list is upper-cased
// but the tags are compared exactly, so the case used in the script does not matter while the tags
// from OSInfo have to be upper-case to match.
bool CheckOS(const Arguments& arguments, Context&) {
  if (arguments.size() != 1) return false;
  CStdString list = arguments[0];
  list.MakeUpper();
  std::vector<CStdString> tags;
  OSInfo().GetOSTags(tags);
  for (const CStdString& entry : split(list, '|'))
    for (const CStdString& tag : tags)
      if (entry == tag) return true;
  return false;
}

bool DoesTreeNodeExists(const Arguments& arguments, Context&) {
  return doesTreeNodeExist(arguments);
}

bool TreeNotChecked(const Arguments& arguments, Context&) {
  return isTreeUnchecked(arguments);
}

// A variable that does not exist compares empty and is defined from then on.
bool CheckVariable(const Arguments& arguments, Context& context) {
  if (arguments.size() != 3 || !context.variables) return false;
  const CStdString value = (*context.variables)[arguments[0]];
  return ScriptBlock::compareStrings(value, resolved(arguments[2]), arguments[1]);
}

// Takes root, key, and optionally a value name and a variable to receive the value's content. The
// tests go from key to value, and the variable is written only after both exist, so on a false
// answer it keeps what it held. The root and the variable's name are used as written; key and
// value name are resolved.
bool RegExists(const Arguments& arguments, Context& context) {
  if (arguments.size() < 2 || arguments.size() > 4) return false;
  const CStdString& root = arguments[0];
  const CStdString key = resolved(arguments[1]);
  Registry registry;
  if (!registry.KeyExists(root, key)) return false;
  if (arguments.size() == 2) return true;
  const CStdString value = resolved(arguments[2]);
  if (!registry.ValueExists(root, key, value)) return false;
  if (arguments.size() == 4)
    store(context, arguments[3], registry.ReadValueAsString(root, key, value));
  return true;
}

// The three arguments name controls, whose values are read at the moment the condition is
// evaluated, so the test uses what the user has entered by then.
bool ValidateComputer(const Arguments& arguments, Context&) {
  if (arguments.size() != 3) return false;
  NetComputer computer(controlValue(arguments[0]), controlValue(arguments[1]),
                       controlValue(arguments[2]));
  return computer.TestConnection();
}

// The test leaves the mutex as it found it: owned only by whoever held it before.
bool CheckMutex(const Arguments& arguments, Context&) {
  if (arguments.size() != 2) return false;
  const CStdString& mode = arguments[1];
  Mutex mutex(arguments[0]);
  if (mode.CompareNoCase("exists") == 0) return mutex.AlreadyExisted();
  const bool locked = mode.CompareNoCase("locked") == 0;
  // An unknown mode is turned away before the wait below, which can hold up the caller for up to
  // kMutexWaitMs.
  if (!locked && mode.CompareNoCase("unlocked") != 0) return false;
  const bool owned = mutex.Wait(kMutexWaitMs);
  if (owned) mutex.Release();
  // "locked" holds when the mutex could not be owned in time (false != true), "unlocked" when it
  // could (true != false).
  return owned != locked;
}

// The name is resolved and then upper-cased, because the table's keys are upper-case and Find
// compares them exactly. The answer points into the table, so it must not be kept beyond it; it is
// null without a table or a record.
const ScriptComponent* component(const Context& context, const CStdString& argument) {
  if (!context.components) return nullptr;
  CStdString name = resolved(argument);
  name.MakeUpper();
  return context.components->Find(name);
}

bool LookupDir(const Arguments& arguments, Context& context) {
  if (arguments.size() != 3) return false;
  const ScriptComponent* record = component(context, arguments[0]);
  if (!record) return false;
  // A known component without a directory still answers false, but the variable receives the
  // second argument as a default, its system variables expanded first. For an unknown component
  // the variable stays untouched.
  if (record->directory.IsEmpty()) {
    store(context, arguments[2], ResolveText(ExpandSystemVariables(arguments[1])));
    return false;
  }
  store(context, arguments[2], record->directory);
  return true;
}

bool IsCompInstallable(const Arguments& arguments, Context& context) {
  if (arguments.size() != 1 && arguments.size() != 2) return false;
  const ScriptComponent* record = component(context, arguments[0]);
  if (!record) return false;
  // The message explains a refusal, so it is stored only for a component that cannot be installed;
  // otherwise the variable keeps its old content.
  if (!record->installable && arguments.size() == 2) store(context, arguments[1], record->message);
  return record->installable;
}

bool IsAdmin(const Arguments&, Context&) {
  return IsUserAdmin();
}

bool contains(const std::vector<CStdString>& names, const CStdString& name) {
  for (const CStdString& candidate : names)
    if (candidate == name) return true;
  return false;
}

// Without arguments it judges the product as a whole by its status. With two, it looks up one
// requirement by name and stores the outcome in the variable named second; warnings make the
// answer false too, so a script that tolerates them has to read the variable.
bool IsReqSatisfied(const Arguments& arguments, Context& context) {
  if (!arguments.empty() && arguments.size() != 2) return false;
  const ScriptComponent* product =
      context.components ? context.components->Find("PRODUCT") : nullptr;
  if (!product) return false;
  if (arguments.empty()) return product->status == 0;
  const CStdString& name = arguments[0];
  const char* outcome = "success";
  // The lists are searched from worst to mildest, so a name that stands in several gets the
  // gravest outcome. Names compare with regard to case, and one found in no list counts as
  // "success".
  if (contains(product->failed, name))
    outcome = "failed";
  else if (contains(product->warnings, name))
    outcome = "warning";
  else if (contains(product->secondWarnings, name))
    outcome = "warning2";
  store(context, arguments[1], outcome);
  return CStdString(outcome) == "success";
}

bool IsLangSupported(const Arguments& arguments, Context&) {
  if (arguments.size() != 1) return false;
  return !FindBestLanguageMatch(NlsFile::GetAvailableLanguages(), resolved(arguments[0])).IsEmpty();
}

bool IsDeviceConnected(const Arguments& arguments, Context&) {
  if (arguments.size() != 1) return false;
  Device device;
  return device.isConnected(static_cast<unsigned>(atoi(arguments[0].c_str())));
}

bool FindSubstring(const Arguments& arguments, Context&) {
  if (arguments.size() != 2) return false;
  CStdString text = resolved(arguments[0]);
  CStdString part = resolved(arguments[1]);
  // Both texts are upper-cased, which makes the search ignore case; they are local copies, so
  // changing them in place affects nobody else.
  return text.MakeUpper().Find(part.MakeUpper().c_str()) >= 0;
}

using Condition = bool (*)(const Arguments& arguments, Context& context);

// One row of the lookup table: evalCondition walks the rows and calls the function of the first
// whose name matches, ignoring case. A new condition needs a row here to be reachable from the
// script.
struct Named {
  const char* name;
  Condition condition;
};

// In the order they are tested.
const Named kConditions[] = {
    {"true", always},
    {"CheckValue", CheckValue},
    {"IsWindowActive", IsWindowActive},
    {"IsRebootSet", IsRebootSet},
    {"IsProcessActive", IsProcessActive},
    {"CheckSize", CheckSize},
    {"CheckLength", CheckLength},
    {"IsTreeItemSelected", IsTreeItemSelected},
    {"IsTreeItemChecked", IsTreeItemChecked},
    {"IsTreeItemFullChecked", IsTreeItemFullChecked},
    {"CheckOS", CheckOS},
    {"DoesTreeNodeExists", DoesTreeNodeExists},
    {"TreeNotChecked", TreeNotChecked},
    {"CheckVariable", CheckVariable},
    {"RegExists", RegExists},
    {"IniSectionKeyExists", IniSectionKeyExists},
    {"ValidateComputer", ValidateComputer},
    {"CheckMutex", CheckMutex},
    {"LookupDir", LookupDir},
    {"IsModelInstalled", IsModelInstalled},
    {"IsAbleToSetADefault", IsAbleToSetADefault},
    {"PromptMessage",
     [](const Arguments& arguments, Context&) { return promptMessage(arguments); }},
    {"DoesFileExists", DoesFileExists},
    {"CopyFile", CopyFile},
    {"IsDirectoryValid", IsDirectoryValid},
    {"IsCompInstallable", IsCompInstallable},
    {"IsAdmin", IsAdmin},
    {"IsReqSatisfied", IsReqSatisfied},
    {"IsLangSupported", IsLangSupported},
    {"IsDeviceConnected", IsDeviceConnected},
    {"DoesDriverExists", DoesDriverExists},
    {"IsSharedNameValid", IsSharedNameValid},
    {"CompareFileVer", CompareFileVer},
    {"FindSubstring", FindSubstring},
};

}  // namespace
}  // namespace ScriptConditions

// The operands come by value because they are changed here. The word "empty" is looked for before
// trimming, so with blanks around it, it is ordinary text.
bool ScriptBlock::compareStrings(CStdString left, CStdString right, const CStdString& op) {
  if (right.CompareNoCase("empty") == 0) right.Empty();
  left.Trim();
  right.Trim();
  if (op.CompareNoCase("eq") == 0) return left.CompareNoCase(right.c_str()) == 0;
  if (op.CompareNoCase("ne") == 0) return left.CompareNoCase(right.c_str()) != 0;
  if (op.CompareNoCase("lt") == 0) return left.CompareNoCase(right.c_str()) < 0;
  if (op.CompareNoCase("gt") == 0) return left.CompareNoCase(right.c_str()) > 0;
  // Only the first occurrence counts, also for "ends".
  const int at = left.Find(right.c_str());
  if (op.CompareNoCase("includes") == 0) return at >= 0;
  if (op.CompareNoCase("begins") == 0) return at == 0;
  // The match has to start exactly where the right text would end the left one: for "report.txt"
  // and ".txt" the first match is at 6, and 10 - 4 is 6.
  if (op.CompareNoCase("ends") == 0) return at >= 0 && at == left.GetLength() - right.GetLength();
  return false;
}

bool ScriptBlock::compareNumbers(int left, const CStdString& op, int right) {
  if (op.CompareNoCase("eq") == 0) return left == right;
  if (op.CompareNoCase("ne") == 0) return left != right;
  if (op.CompareNoCase("lt") == 0) return left < right;
  if (op.CompareNoCase("gt") == 0) return left > right;
  return false;
}

// Finds the condition by name and runs it. "CheckValue(Box,eq,#X)" becomes "CheckValue,Box,eq,#X"
// and then the name with three arguments; since the split is at commas, an argument cannot contain
// one. Text without parentheses and unknown names are logged and count as false, so the branch
// they guard is skipped.
bool ScriptBlock::evalCondition(const CStdString& condition) {
  CStdString text;
  if (!parseAction(condition, text) || text.IsEmpty()) {
    GetDebugLog() << "ScriptBlock::evalCondition: parseAction failed for : " << condition
                  << std::endl;
    return false;
  }
  std::vector<CStdString> arguments;
  StringTokenizer(text, ',', 0).Tokenize(arguments);
  const CStdString name = arguments.empty() ? CStdString() : arguments[0];
  if (!arguments.empty()) arguments.erase(arguments.begin());
  for (const ScriptConditions::Named& known : ScriptConditions::kConditions) {
    if (name.CompareNoCase(known.name) != 0) continue;
    // The context carries the block's own pointers, so a value that a condition stores is visible
    // to the conditions evaluated after it.
    ScriptConditions::Context context{rebootAlert_, variables_, components_};
    return known.condition(arguments, context);
  }
  GetDebugLog() << "ScriptBlock::evalCondition: Action name is invalid: " << name << std::endl;
  return false;
}
