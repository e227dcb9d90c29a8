/*
 * Reads the script line by line: a line in square brackets opens a new section, and each statement
 * line after it joins that section until the next header.
 */
#include "ScriptFile.h"

#include "common/TextFile.h"

bool ScriptFile::Load(const CStdString& path) {
  TextFile file;
  if (!file.Open(path, TextFile::kRead, TextFile::kDetect)) return false;
  ScriptSection* current = nullptr;
  CStdString line;
  while (file.ReadString(line)) {
    line.TrimLeft();
    line.TrimRight();
    if (line.IsEmpty() || line[0] == ';' || line[0] == '#') continue;
    if (line.GetLength() >= 2 && line[0] == '[' && line[line.size() - 1] == ']') {
      sections_.push_back(std::make_unique<ScriptSection>());
      // This pointer survives the growth of sections_, because the vector moves only the
      // unique_ptrs and not the sections.
      current = sections_.back().get();
      current->name = line.Mid(1, line.GetLength() - 2);
      continue;
    }
    if (current) current->lines.push_back(line);
  }
  file.Close();
  return true;
}

ScriptSection* ScriptFile::FindSection(const CStdString& name) const {
  for (const auto& section : sections_)
    if (CompareTextNoCase(section->name.c_str(), name.c_str()) == 0) return section.get();
  return nullptr;
}
