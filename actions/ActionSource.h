// What the factory reads of a component description file: the action lines of a section and
// the values of a section's keys. The component file model provides it.
#pragma once

#include <vector>

#include "common/StdString.h"

class ActionSource {
 public:
  virtual ~ActionSource() = default;

  // The action lines of the section: with componentPrefix the section read is the component
  // section followed by the given suffix, else the section named. False when the lines cannot
  // be had.
  virtual bool GetActions(const CStdString& componentSection, const CStdString& section,
                          std::vector<CStdString>& lines, bool componentPrefix) = 0;
  virtual bool HasSection(const CStdString& section) const = 0;
  // The value with its defines resolved; empty when the key is missing.
  virtual CStdString GetValue(const CStdString& section, const CStdString& key) const = 0;
  virtual CStdString GetFileName() const = 0;
};
