// The application as the script commands see it: script data, variables, uninstall log and the
// reboot alert at hand, and engine runs recorded instead of made.
#pragma once

#include <string>
#include <vector>

#include "common/IniFile.h"
#include "datamodel/UninstallLog.h"
#include "install/GUI/Uninstall/UninstallScript.h"

namespace app_testing {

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

  // Every section and key as "[section]" and "key=value" lines, in order.
  std::vector<std::string> Dump() const {
    std::vector<std::string> lines;
    for (const auto& section : data.GetSections()) {
      lines.push_back("[" + section->GetName() + "]");
      for (const CStdString& key : SectionKeys(*section))
        lines.push_back(key + "=" + data.GetValue(section->GetName(), key));
    }
    return lines;
  }

  IniFile data{false};
  VariableMap variables;
  UninstallLog log{2};
  bool rebootAlert = false;
  std::string enginePath = "C:\\Engine\\engine.dll";
  std::vector<std::string> runs;
};

}  // namespace app_testing
