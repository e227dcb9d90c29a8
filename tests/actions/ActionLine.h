// Actions built from component-file action lines, as a component's action list builds them, on
// a machine whose uninstall log records for the component "Suite".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "actions/CustomFactory.h"
#include "common/StringTokenizer.h"
#include "datamodel/UninstallLog.h"

namespace actions_test {

// The action of "Keyword,parameter,...": split as the factory's list splits a line.
inline std::unique_ptr<Action> ActionOfLine(const std::string& line) {
  std::vector<CStdString> parameters;
  StringTokenizer(line, ',', StringTokenizer::kStripQuotes | StringTokenizer::kTrimFirst)
      .Tokenize(parameters);
  const CStdString keyword = parameters.front();
  parameters.erase(parameters.begin());
  return CustomFactory().makeAction(keyword, parameters);
}

class ActionLineFixture : public winsim::testing::LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    GlobalUninstallLog().Clear();
    GlobalUninstallLog().setDefaultComponent("Suite");
  }
  void TearDown() override {
    GlobalUninstallLog().Clear();
    LoggedMachineFixture::TearDown();
  }

  // Builds and performs the line; false when it builds nothing.
  bool Run(const std::string& line) {
    const std::unique_ptr<Action> action = ActionOfLine(line);
    return action && action->Perform();
  }
  // The files recorded for the component, sorted without regard to case.
  std::vector<std::string> Recorded() const {
    CStdStringList items;
    GlobalUninstallLog().getItems(UninstallLog::kFile, "Suite", items);
    return std::vector<std::string>(items.begin(), items.end());
  }
};

}  // namespace actions_test
