// Actions for the tests of sets and factories: each keeps what it was built from and does what
// its test scripts.
#pragma once

#include <string>
#include <vector>

#include "actions/Action.h"

namespace actions_test {

// The order in which actions were performed, shared by the actions of one test.
using PerformLog = std::vector<std::string>;

class ScriptedAction : public Action {
 public:
  struct Script {
    bool succeeds = true;
    bool fatal = false;
    bool freeze = false;
    int weight = 0;
  };
  ScriptedAction(std::string name, PerformLog* performed, Script script)
      : name_(std::move(name)), performed_(performed), script_(script) {
    weight_ = script.weight;
  }
  bool Perform() override {
    if (performed_) performed_->push_back(name_);
    return script_.succeeds;
  }
  bool wantsFreeze() override { return script_.freeze; }
  bool isFatalFailure() override { return script_.fatal; }
  bool equals(const Action& other) const override {
    const auto* same = dynamic_cast<const ScriptedAction*>(&other);
    return same && same->name_ == name_;
  }
  const std::string& Name() const { return name_; }
  void SetLogFlag(bool on) { logFlag_ = on; }

 private:
  std::string name_;
  PerformLog* performed_;
  Script script_;
};

}  // namespace actions_test
