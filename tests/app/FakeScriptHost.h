// The application as the script commands see it: script data, variables, uninstall log and the
// reboot alert at hand, and engine runs recorded instead of made; and the script data and the
// uninstall tree as lines to compare.
#pragma once

#include <string>
#include <vector>

#include "common/IniFile.h"
#include "datamodel/UninstallLog.h"
#include "gui/TreeModel.h"
#include "install/GUI/Uninstall/UninstallScript.h"

namespace app_testing {

// Every section and key of an INI model as "[section]" and "key=value" lines, in order.
inline std::vector<std::string> IniLines(const IniFile& file) {
  std::vector<std::string> lines;
  for (const auto& section : file.GetSections()) {
    lines.push_back("[" + section->GetName() + "]");
    for (const CStdString& key : SectionKeys(*section))
      lines.push_back(key + "=" + file.GetValue(section->GetName(), key));
  }
  return lines;
}

class FakeScriptHost : public UninstallScript::Host {
 public:
  IniFile& GetScriptData() override { return data; }
  VariableMap& GetVariables() override { return variables; }
  UninstallLog& GetUninstallLog() override { return log; }
  bool GetRebootAlert() const override { return rebootAlert; }
  PathObject GetEnginePath() const override { return PathObject(enginePath); }
  // Records "progress|gauge|status|second gauge|wait|gui".
  void runEngine(const CStdString& progressWindow, const CStdString& gauge,
                 const CStdString& statusControl, const CStdString& secondGauge, bool wait,
                 bool useGui) override {
    runs.push_back(progressWindow + "|" + gauge + "|" + statusControl + "|" + secondGauge + "|" +
                   (wait ? "wait" : "nowait") + "|" + (useGui ? "gui" : "nogui"));
  }

  IniFile data{false};
  VariableMap variables;
  UninstallLog log{2};
  bool rebootAlert = false;
  std::string enginePath = "C:\\Engine\\engine.dll";
  std::vector<std::string> runs;
};

// Every item below from, depth first: "path label state", then " grey" when it is greyed and
// " ->name" for each of its dependencies.
inline std::vector<std::string> TreeLines(const TreeModel& tree,
                                          TreeModel::Item from = TreeModel::kRoot) {
  std::vector<std::string> lines;
  for (TreeModel::Item item : tree.GetChildren(from)) {
    const TreeData* data = tree.GetTreeData(item);
    std::string line =
        data->path + " " + tree.GetLabel(item) + " " + std::to_string(tree.GetItemState(item));
    if (tree.IsGrey(item)) line += " grey";
    for (const CStdString& name : data->dependencies) line += " ->" + name;
    lines.push_back(line);
    for (const std::string& below : TreeLines(tree, item)) lines.push_back(below);
  }
  return lines;
}

}  // namespace app_testing
