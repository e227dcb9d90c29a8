#include "RemovalProgress.h"

#include <utility>

#include "common/system/IpcHandler.h"

RemovalProgress::RemovalProgress(std::vector<Section> sections, Sink sink)
    : sink_(std::move(sink)) {
  for (Section& section : sections) states_.push_back(State{std::move(section), 0});
}

void RemovalProgress::Start() {
  int total = 0;
  for (const State& state : states_) total += state.section.count;
  sink_(kIpcGaugeRange, "", total);
}

void RemovalProgress::enter(size_t index, int range) {
  if (index == current_) return;
  current_ = index;
  sink_(kIpcSecondGaugeReset, "", range);
}

RemovalProgress::State* RemovalProgress::entered(const char* section) {
  for (size_t i = 0; i < states_.size(); ++i) {
    State& state = states_[i];
    if (state.section.name != section || state.stepped >= state.section.count) continue;
    enter(i, state.section.count);
    return &state;
  }
  return nullptr;
}

void RemovalProgress::Removing(const char* section, const CStdString& name) {
  if (const State* state = entered(section)) sink_(kIpcStatusText, state->section.status + name, 0);
}

void RemovalProgress::Removed(const char* section) {
  if (State* state = entered(section)) {
    ++state->stepped;
    sink_(kIpcStep, "", 1);
  }
}

void RemovalProgress::Finish() {
  for (size_t i = 0; i < states_.size(); ++i) {
    State& state = states_[i];
    if (state.stepped == state.section.count) continue;
    // A section met earlier and left for another counts only its rest again.
    enter(i, i == current_ ? state.section.count : state.section.count - state.stepped);
    for (; state.stepped < state.section.count; ++state.stepped) sink_(kIpcStep, "", 1);
  }
}
