// The GUI script file: named sections of statement lines.
#pragma once

#include <memory>
#include <vector>

#include "common/StdString.h"

struct ScriptSection {
  // Trimmed, without comments and empty lines, in file order.
  std::vector<CStdString> lines;
  // The text between the header's brackets, blanks included.
  CStdString name;
};

class ScriptFile {
 public:
  // Reads an ANSI or UTF-16LE file and appends its sections; lines before the first header are
  // dropped. False when the file cannot be opened for reading.
  bool Load(const CStdString& path);
  // The first section of that name, without regard to case; null when none.
  ScriptSection* FindSection(const CStdString& name) const;
  void Clear() { sections_.clear(); }

  const std::vector<std::unique_ptr<ScriptSection>>& GetSections() const { return sections_; }

 private:
  std::vector<std::unique_ptr<ScriptSection>> sections_;
};
