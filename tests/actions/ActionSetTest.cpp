#include <memory>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "TestActions.h"
#include "actions/ActionSet.h"
#include "datamodel/UninstallLog.h"

namespace {

using namespace winsim::testing;
using actions_test::PerformLog;
using actions_test::RecordingTransfer;
using actions_test::ScriptedAction;

using Script = ScriptedAction::Script;
Script Succeeds(int weight) {
  return Script{true, false, false, weight};
}
Script Fails(int weight) {
  return Script{false, false, false, weight};
}
Script FailsFatally(int weight) {
  return Script{false, true, false, weight};
}
Script Freezes() {
  return Script{true, false, true, 0};
}

class ActionSetTest : public LoggedMachineFixture {
 protected:
  void TearDown() override {
    CurrentGuiTransfer = nullptr;
    LoggedMachineFixture::TearDown();
  }
  void Add(const std::string& name, ScriptedAction::Script script = {}) {
    set_.add(std::make_unique<ScriptedAction>(name, &performed_, script));
  }
  ActionSet set_;
  PerformLog performed_;
};

TEST_F(ActionSetTest, AnEmptySetIsDone) {
  EXPECT_EQ(set_.getState(), ActionSet::kNotRun);
  EXPECT_EQ(set_.Thaw("C", false), ActionSet::kDone);
}

TEST_F(ActionSetTest, AFailureStopsTheSetOnlyWhenItIsFatal) {
  RecordingTransfer transfer;
  CurrentGuiTransfer = &transfer;
  Add("a", Fails(2));
  Add("b", Succeeds(3));
  Add("c", FailsFatally(5));
  Add("d", Succeeds(7));
  EXPECT_EQ(set_.getTotalWeight(), 17);
  EXPECT_EQ(set_.Thaw("C", false), ActionSet::kFailed);
  EXPECT_EQ(performed_, (PerformLog{"a", "b", "c"}));
  // The failure that was not fatal still counts; the fatal one does not.
  EXPECT_EQ(transfer.advanced, (std::vector<int>{2, 3}));
}

TEST_F(ActionSetTest, AFrozenSetResumesAtTheActionThatFroze) {
  Add("a");
  Add("b");
  Add("c", Freezes());
  Add("d");
  EXPECT_EQ(set_.Thaw("C", false), ActionSet::kFrozen);
  EXPECT_EQ(set_.getFrozenIndex(), 2u);
  EXPECT_EQ(performed_, (PerformLog{"a", "b", "c"}));

  performed_.clear();
  // The frozen action asks again while resuming: the set goes on but fails.
  EXPECT_EQ(set_.Thaw("Comp", true), ActionSet::kFailed);
  EXPECT_EQ(performed_, (PerformLog{"c", "d"}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "ActionSet::Thaw: Cannot freeze an action while it is thawing.",
                            "\tComponent name: Comp", "\tAction number: 2"}));
}

TEST_F(ActionSetTest, WithoutAHostEverythingRunsAndNothingIsReported) {
  Add("a", Succeeds(4));
  Add("b", Fails(4));
  EXPECT_EQ(set_.Thaw("C", false), ActionSet::kDone);
  EXPECT_EQ(performed_, (PerformLog{"a", "b"}));
}

TEST_F(ActionSetTest, AVisitorStopsWhenItSaysSo) {
  Add("a");
  Add("b");
  Add("c");
  struct UntilB : ActionOperator {
    bool operator()(Action& action) override {
      seen.push_back(static_cast<ScriptedAction&>(action).Name());
      return seen.back() != "b";
    }
    std::vector<std::string> seen;
  } visit;
  set_.forEach(visit);
  EXPECT_EQ(visit.seen, (std::vector<std::string>{"a", "b"}));
  set_.clear();
  EXPECT_EQ(set_.size(), 0u);
}

TEST_F(ActionSetTest, AnActionRecordsItsItemsUnlessItsLogFlagIsClear) {
  GlobalUninstallLog().Clear();
  GlobalUninstallLog().setQualifier("Q");
  ScriptedAction logging("a", nullptr, {});
  logging.logItem(UninstallLog::kFile, "C", "C:\\a.dll");
  ScriptedAction silent("b", nullptr, {});
  silent.SetLogFlag(false);
  silent.logItem(UninstallLog::kFile, "C", "C:\\b.dll");
  EXPECT_EQ(GlobalUninstallLog().GetValue("C_Files,Q", "C:\\a.dll"), "1");
  EXPECT_FALSE(GlobalUninstallLog().hasItem(UninstallLog::kFile, "C", "C:\\b.dll"));
  GlobalUninstallLog().Clear();
  GlobalUninstallLog().setQualifier("");
}

}  // namespace
