// The GUI script file over any file: its sections, and every section parsed as a block with its
// conditions decided and its actions chosen.
#include <cstdlib>

#include "FuzzMachine.h"
#include "gui/script/ScriptBlock.h"
#include "gui/script/ScriptFile.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.cgf";

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptFile script;
  if (!script.Load(fuzz::WriteInput(kInput, data, size))) abort();
  for (const auto& section : script.GetSections()) {
    // A name finds its own section or an earlier one of the same name.
    const ScriptSection* found = script.FindSection(section->name);
    if (!found || CompareTextNoCase(found->name.c_str(), section->name.c_str()) != 0) abort();
    bool rebootAlert = false;
    VariableMap variables;
    ScriptBlock block(section.get(), -1, &rebootAlert, &variables, nullptr);
    const int stopped = block.Parse();
    if (stopped < -1) abort();
    std::vector<CStdString> actions;
    if (stopped != -1) block.Execute(actions);
    for (const CStdString& action : actions)
      if (action.IsEmpty()) abort();  // every chosen line names an action
  }
  return 0;
}
