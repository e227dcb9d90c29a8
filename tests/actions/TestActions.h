// Actions for the tests of sets and factories: each keeps what it was built from and does what
// its test scripts.
#pragma once

#include <string>
#include <vector>

#include "actions/Action.h"
#include "actions/ActionSet.h"
#include "actions/CustomFactory.h"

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

// A host that keeps what it was told: the advances, and the requests as "kind|text|value".
class RecordingTransfer : public GuiTransfer {
 public:
  void setTotal(int) override {}
  void advance(int units) override { advanced.push_back(units); }
  void setText(const CStdString&, int) override {}
  void showMessage(const CStdString&, const CStdString&) override {}
  void sendRequest(int kind, const CStdString& text, int value) override {
    requests.push_back(std::to_string(kind) + "|" + text + "|" + std::to_string(value));
  }
  std::vector<int> advanced;
  std::vector<std::string> requests;
};

// One component section of action lines, as a component file gives them.
class LineSource : public ActionSource {
 public:
  explicit LineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool GetActions(const CStdString&, const CStdString&, std::vector<CStdString>& lines,
                  bool) override {
    lines.assign(lines_.begin(), lines_.end());
    return true;
  }
  bool HasSection(const CStdString&) const override { return false; }
  CStdString GetValue(const CStdString&, const CStdString&) const override { return ""; }
  CStdString GetFileName() const override { return "C:\\Suite\\comp.cif"; }

 private:
  std::vector<std::string> lines_;
};

// The actions of action lines, built by the factory as a component's section would build them.
inline ActionSet SetOfLines(const std::vector<std::string>& lines) {
  ActionSet set;
  LineSource source(lines);
  CustomFactory().getActionList(set, "Comp", "_Actions", source, true);
  return set;
}

// Builds the action of one line and performs it.
inline bool PerformLine(const std::string& line) {
  ActionSet set = SetOfLines({line});
  return set.size() == 1 && set.at(0).Perform();
}

}  // namespace actions_test
