// What the progress window hears as the run removes: each entry's status text as its removal
// begins and its step when that is done, the second gauge counting the entries of the section
// being removed and the first all of them. Entries the script marks but the run never meets (a
// printer already gone) are counted when the run ends, so both gauges end full.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/StdString.h"

class RemovalProgress {
 public:
  struct Section {
    std::string name;    // the script's section
    std::string status;  // the status text before an entry's name
    int count = 0;       // the entries it marks
  };
  // A message to the window: its type (kIpcGaugeRange, kIpcSecondGaugeReset, kIpcStatusText,
  // kIpcStep), text and value.
  using Sink = std::function<void(int type, const CStdString& text, int value)>;

  RemovalProgress(std::vector<Section> sections, Sink sink);

  // Sets the first gauge's range: every section's count.
  void Start();
  // The removal of an entry of a section begins: the status text names it.
  void Removing(const char* section, const CStdString& name);
  // One entry of a section has been removed (or left, and logged why).
  void Removed(const char* section);
  // Steps what the sections counted and the run did not step.
  void Finish();

 private:
  struct State {
    Section section;
    int stepped = 0;
  };
  // The state of the section with an entry left to step, made current; null when it counted
  // none or all were stepped (a gauge would run past its end).
  State* entered(const char* section);
  // Makes the section current: the second gauge restarts, counting range entries.
  void enter(size_t index, int range);

  std::vector<State> states_;
  Sink sink_;
  size_t current_ = static_cast<size_t>(-1);
};
