/*
 * Runs an owned list of actions in the order they were added and leaves the outcome in the state
 * that Thaw returns. A freeze stores an index, not the action itself, so the list must stay
 * unchanged until the resume.
 */
#include "ActionSet.h"

#include <utility>

#include "common/DebugLog.h"

void ActionSet::add(std::unique_ptr<Action> action) {
  actions_.push_back(std::move(action));
}

void ActionSet::clear() {
  actions_.clear();
}

int ActionSet::getTotalWeight() const {
  int total = 0;
  for (const auto& action : actions_) total += action->getWeight();
  return total;
}

void ActionSet::forEach(ActionOperator& visit) {
  for (const auto& action : actions_) {
    if (!visit(*action)) return;
  }
}

int ActionSet::Thaw(const CStdString& componentName, bool resume) {
  state_ = kDone;
  // A resume keeps the failures counted before the freeze. Frozen at index 2 of 5 actions, it
  // performs 2, 3 and 4.
  if (!resume) failures_ = 0;
  for (size_t position = resume ? frozenIndex_ : 0; position < actions_.size(); ++position) {
    Action& action = *actions_[position];
    if (!action.Perform()) {
      if (!action.wasRefused()) ++failures_;
      if (action.isFatalFailure()) {
        state_ = kFailed;
        break;
      }
    }
    if (CurrentGuiTransfer) CurrentGuiTransfer->advance(action.getWeight());
    if (!action.wantsFreeze()) continue;
    if (!resume) {
      frozenIndex_ = position;
      state_ = kFrozen;
      break;
    }
    GetDebugLog() << "ActionSet::Thaw: Cannot freeze an action while it is thawing." << std::endl;
    GetDebugLog() << "\tComponent name: " << componentName << std::endl;
    GetDebugLog() << "\tAction number: " << position << std::endl;
    state_ = kFailed;
  }
  return state_;
}
