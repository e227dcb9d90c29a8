// An ordered list of actions that runs, freezes at an action that asks for it, and resumes there.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"

class ActionSet {
 public:
  static constexpr int kNotRun = 0;
  static constexpr int kDone = 1;
  static constexpr int kFailed = 2;
  static constexpr int kFrozen = 3;

  void add(std::unique_ptr<Action> action);
  void clear();
  int getTotalWeight() const;
  void forEach(ActionOperator& visit);
  // Runs the set from the start, or with resume from the action it froze at; returns the new
  // state.
  int Thaw(const CStdString& componentName, bool resume);

  int getState() const { return state_; }
  // Whether an action of the last run failed, fatal or not.
  bool hadFailures() const { return failures_ > 0; }
  size_t getFrozenIndex() const { return frozenIndex_; }
  size_t size() const { return actions_.size(); }
  Action& at(size_t position) const { return *actions_.at(position); }

 private:
  std::vector<std::unique_ptr<Action>> actions_;
  size_t frozenIndex_ = 0;
  int state_ = kNotRun;
  int failures_ = 0;
};
