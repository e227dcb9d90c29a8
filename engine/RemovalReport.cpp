#include "RemovalReport.h"

#include <algorithm>
#include <map>

namespace {

// Names are shown as HTML text.
CStdString Escaped(const CStdString& name) {
  CStdString shown;
  for (char c : name) {
    if (c == '&') {
      shown += "&amp;";
    } else if (c == '<') {
      shown += "&lt;";
    } else if (c == '>') {
      shown += "&gt;";
    } else {
      shown += c;
    }
  }
  return shown;
}

CStdString WithOther(const RemovalReport::Pair& pair) {
  return pair.other.empty() ? Escaped(pair.name)
                            : Escaped(pair.name) + " (" + Escaped(pair.other) + ")";
}

// A line of its own: the label, then the first cap items, "and more" when some were left out.
void AddLine(CStdString& text, const char* label, const std::vector<CStdString>& items,
             size_t cap) {
  if (items.empty()) return;
  text += "<br>";
  text += label;
  const size_t shown = std::min(cap, items.size());
  for (size_t i = 0; i < shown; ++i) text += (i == 0 ? " " : ", ") + items[i];
  if (shown < items.size()) text += shown == 0 ? " %Engine.More%" : ", %Engine.More%";
  text += ".";
}

}  // namespace

CStdString ComponentName(const CStdString& key) {
  return "%Components." + key + "%";
}

void RemovalReport::AddEntries(const std::vector<CStdString>& keys, const Part& printers,
                               const Part& drivers, const std::vector<Part>& outcomes) {
  std::map<CStdString, const Part*, LessNoCase> outcomeOf;
  for (const Part& outcome : outcomes) outcomeOf.emplace(outcome.key, &outcome);
  for (const CStdString& key : keys) {
    if (key.CompareNoCase("Printers") == 0) {
      AddPart(printers);
    } else if (key.CompareNoCase("Drivers") == 0) {
      AddPart(drivers);
    } else if (key.CompareNoCase("Uninstaller") != 0) {
      const auto found = outcomeOf.find(key);
      if (found == outcomeOf.end()) {
        AddPart({key, false, true, false});
        continue;
      }
      // Named as the script spells it.
      Part part = *found->second;
      part.key = key;
      if (part.failed) AddFailedComponent(key);
      AddPart(part);
    }
  }
}

void RemovalReport::AddFailedComponent(const CStdString& key) {
  failed_.push_back(ComponentName(key));
}

void RemovalReport::AddFailedName(const CStdString& name) {
  failed_.push_back(Escaped(name));
}

bool RemovalReport::allGone() const {
  for (const Part& part : parts_)
    if (part.unchosenStays || part.failed) return false;
  return failed_.empty() && busyPrinters_.empty() && driversInUse_.empty();
}

CStdString RemovalReport::compose(size_t cap) const {
  std::vector<CStdString> removed;
  std::vector<CStdString> kept;
  for (const Part& part : parts_) {
    // A part of which something went and something stays went in part, and stays in part.
    const bool stays = part.unchosenStays || part.failed;
    if (part.went) removed.push_back(ComponentName(part.key) + (stays ? " %Engine.InPart%" : ""));
    if (part.unchosenStays)
      kept.push_back(ComponentName(part.key) + (part.went ? " %Engine.InPart%" : ""));
  }
  std::vector<CStdString> busy;
  for (const Pair& printer : busyPrinters_) busy.push_back(WithOther(printer));
  std::vector<CStdString> inUse;
  for (const Pair& driver : driversInUse_) inUse.push_back(WithOther(driver));

  CStdString text;
  if (allGone()) {
    text = "%Engine.Removed%";
  } else {
    text = removed.empty() ? "%Engine.NothingRemoved%" : "%Engine.PartRemoved%";
    AddLine(text, "%Engine.RemovedParts%", removed, cap);
    AddLine(text, "%Engine.FailedParts%", failed_, cap);
    AddLine(text, "%Engine.BusyPrinters%", busy, cap);
    AddLine(text, "%Engine.DriversInUse%", inUse, cap);
    AddLine(text, "%Engine.KeptParts%", kept, cap);
  }
  if (restart_) text += "<br>%Engine.AtRestart%";
  return text;
}

CStdString RemovalReport::Text() const {
  // The most items per list that fit: the text grows with the cap.
  size_t low = 0;
  size_t high =
      std::max({parts_.size(), failed_.size(), busyPrinters_.size(), driversInUse_.size()});
  while (low < high) {
    const size_t middle = low + (high - low + 1) / 2;
    if (compose(middle).size() <= kTextLimit) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  CStdString text = compose(low);
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}
