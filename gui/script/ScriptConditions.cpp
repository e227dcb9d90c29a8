// The conditions of the GUI script. Those whose facts (controls, the tree, files, the registry,
// printers) are not reachable from the script yet answer false.
#include "ScriptBlock.h"
#include "common/DebugLog.h"
#include "common/StringTokenizer.h"
#include "WindowConditions.h"

namespace {

// In the order they are tested.
const char* const kConditionNames[] = {"true",
                                       "CheckValue",
                                       "IsWindowActive",
                                       "IsRebootSet",
                                       "IsProcessActive",
                                       "CheckSize",
                                       "CheckLength",
                                       "IsTreeItemSelected",
                                       "IsTreeItemChecked",
                                       "IsTreeItemFullChecked",
                                       "CheckOS",
                                       "DoesTreeNodeExists",
                                       "TreeNotChecked",
                                       "CheckVariable",
                                       "RegExists",
                                       "IniSectionKeyExists",
                                       "ValidateComputer",
                                       "CheckMutex",
                                       "LookupDir",
                                       "IsModelInstalled",
                                       "IsAbleToSetADefault",
                                       "PromptMessage",
                                       "DoesFileExists",
                                       "CopyFile",
                                       "IsDirectoryValid",
                                       "IsCompInstallable",
                                       "IsAdmin",
                                       "IsReqSatisfied",
                                       "IsLangSupported",
                                       "IsDeviceConnected",
                                       "DoesDriverExists",
                                       "IsSharedNameValid",
                                       "CompareFileVer",
                                       "FindSubstring"};

}  // namespace

bool ScriptBlock::evalCondition(const CStdString& condition) {
  CStdString text;
  if (!parseAction(condition, text) || text.IsEmpty()) {
    GetDebugLog() << "ScriptBlock::evalCondition: parseAction failed for : " << condition
                  << std::endl;
    return false;
  }
  std::vector<CStdString> tokens;
  StringTokenizer(text, ',', 0).Tokenize(tokens);
  const CStdString name = tokens.empty() ? CStdString() : tokens[0];
  for (const char* known : kConditionNames) {
    if (name.CompareNoCase(known) != 0) continue;
    if (name.CompareNoCase("true") == 0) return true;
    if (name.CompareNoCase("IsRebootSet") == 0) return rebootAlert_ && *rebootAlert_;
    if (name.CompareNoCase("IsWindowActive") == 0) return isWindowActive(tokens);
    return false;
  }
  GetDebugLog() << "ScriptBlock::evalCondition: Action name is invalid: " << name << std::endl;
  return false;
}
