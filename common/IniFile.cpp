#include "IniFile.h"

#include <algorithm>

#include "DebugLog.h"

namespace {

bool IsComment(const CStdString& line) {
  return line[0] == '#' || line[0] == ';';
}

bool IsSectionHeader(const CStdString& line) {
  return line[0] == '[' && line.back() == ']';
}

CStdString HeaderName(const CStdString& line) {
  return line.Mid(1, line.GetLength() - 2);
}

// Trimmed on both sides; one pair of enclosing double quotes goes.
void unquoteValue(CStdString& value) {
  value.Trim();
  if (value.GetLength() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.Mid(1, value.GetLength() - 2);
}

// Splits a trimmed line at its first "="; a line without one is all name. False when the line
// begins with "=".
bool splitNameValue(const CStdString& line, CStdString& name, CStdString& value) {
  const int equals = line.Find('=');
  if (equals == 0) return false;
  if (equals < 0) {
    name = line;
    value.Empty();
    return true;
  }
  name = line.Left(equals);
  name.TrimRight();
  value = line.Mid(equals + 1);
  value.TrimLeft();
  unquoteValue(value);
  return true;
}

// The names the duplicates mode gives value-only lines: "KEY#" and digits. Only these are
// written back as the value alone; any other key keeps its "key=" even when it holds "#".
bool IsNumberedKey(const CStdString& key) {
  if (key.GetLength() <= 4 || CompareTextNoCase(key.Left(4).c_str(), "KEY#") != 0) return false;
  return std::all_of(key.begin() + 4, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void IniSection::SetValue(const CStdString& key, const CStdString& value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    keys_.push_back(key);
    values_.emplace(key, value);
  } else {
    it->second = value;
  }
  const int number = static_cast<int>(sequence_.size());
  sequence_.emplace(number, std::make_pair(key, value));
}

bool IniSection::GetValue(const CStdString& key, CStdString& value) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  value = it->second;
  return true;
}

void IniSection::RemoveValue(const CStdString& key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  auto listed = std::find_if(keys_.begin(), keys_.end(), [&key](const CStdString& k) {
    return CompareTextNoCase(k.c_str(), key.c_str()) == 0;
  });
  if (listed != keys_.end()) keys_.erase(listed);
}

void IniSection::Merge(const IniSection& other, bool overwrite) {
  for (const auto& entry : other.values_) {
    CStdString existing;
    if (overwrite || !GetValue(entry.first, existing)) SetValue(entry.first, entry.second);
  }
}

bool IniSection::Reset() {
  keyCursor_ = 0;
  sequenceCursor_ = 0;
  return !keys_.empty();
}

bool IniSection::GetCurrentValue(CStdString& key, CStdString& value) const {
  if (keyCursor_ < 0 || keyCursor_ >= static_cast<int>(keys_.size())) return false;
  const CStdString& current = keys_[static_cast<size_t>(keyCursor_)];
  auto it = values_.find(current);
  if (it == values_.end()) {
    GetDebugLog() << "IniSection::GetCurrentValue: internal breakdown on item " << current
                  << std::endl;
    return false;
  }
  key = current;
  value = it->second;
  return true;
}

bool IniSection::GetCurrentValueWithDups(CStdString& key, CStdString& value) const {
  if (sequenceCursor_ < 0 || sequenceCursor_ >= static_cast<int>(sequence_.size())) return false;
  auto it = sequence_.find(sequenceCursor_);
  if (it == sequence_.end()) {
    GetDebugLog() << "IniSection::GetCurrentValueWithDups: internal breakdown on ID "
                  << sequenceCursor_ << std::endl;
    return false;
  }
  key = it->second.first;
  value = it->second.second;
  return true;
}

void IniSection::Next() {
  ++keyCursor_;
  ++sequenceCursor_;
}

bool IniSection::Write(TextFile& file, bool duplicates) const {
  bool ok = file.WriteString("[" + name_ + "]\n");
  for (const CStdString& key : keys_) {
    CStdString value;
    if (!GetValue(key, value)) continue;
    const CStdString line = duplicates && IsNumberedKey(key) ? value : key + "=" + value;
    ok = file.WriteString(line + "\n") && ok;
  }
  return file.WriteString("\n") && ok;
}

IniFile::IniFile(bool duplicates) : duplicates_(duplicates) {}

IniFile::IniFile(const CStdString& fileName, bool duplicates)
    : fileName_(fileName), duplicates_(duplicates) {
  Read(fileName);
}

IniFile::~IniFile() = default;

IniSection* IniFile::GetOrCreateSection(const CStdString& name) {
  if (IniSection* section = FindSection(name)) return section;
  AddSection(std::make_unique<IniSection>(name));
  return sections_.back().get();
}

bool IniFile::Read(const CStdString& fileName) {
  TextFile file;
  if (!file.Open(fileName, TextFile::kRead, TextFile::kDetect)) return false;
  IniSection* current = nullptr;
  int lineNumber = 0;
  CStdString line;
  CStdString name;
  CStdString value;
  while (file.ReadString(line)) {
    ++lineNumber;
    line.Trim();
    if (line.IsEmpty() || IsComment(line)) continue;
    if (IsSectionHeader(line)) {
      CStdString sectionName = HeaderName(line);
      sectionName.Trim();
      if (sectionName.IsEmpty()) {
        GetDebugLog() << "IniFile::Read " << fileName << " [line " << lineNumber
                      << "]: Empty section" << std::endl;
        continue;
      }
      current = GetOrCreateSection(sectionName);
      duplicateCounter_ = 0;
      continue;
    }
    if (!current) {
      GetDebugLog() << "IniFile::Read " << fileName << " [line " << lineNumber
                    << "]: Data found that does not belong to any section" << std::endl;
      continue;
    }
    if (!splitNameValue(line, name, value)) {
      GetDebugLog() << "IniFile::Read " << fileName << " [line " << lineNumber
                    << "]: Could not parse name=value line" << std::endl;
      continue;
    }
    if (duplicates_ && value.IsEmpty()) {
      value = name;
      name.Format("KEY#%03d", ++duplicateCounter_);
    }
    current->SetValue(name, value);
  }
  encoding_ = file.GetEncoding() == TextFile::kDetect ? TextFile::kAnsi : file.GetEncoding();
  file.Close();
  return true;
}

bool IniFile::Write(const CStdString& fileName) {
  const CStdString name = fileName.IsEmpty() ? fileName_ : fileName;
  if (name.IsEmpty()) {
    GetDebugLog() << "IniFile::Write: empty file name!" << std::endl;
    return false;
  }
  TextFile file;
  if (!file.Open(name, TextFile::kWrite, encoding_)) {
    GetDebugLog() << "IniFile::Write: Failed to open " << name << " for writing." << std::endl;
    return false;
  }
  bool ok = true;
  for (const auto& section : sections_) ok = section->Write(file, duplicates_) && ok;
  // A full disk shows only when the buffer is written out.
  ok = file.Close() && ok;
  if (!ok) GetDebugLog() << "IniFile::Write: Failed to write " << name << "." << std::endl;
  return ok;
}

IniSection* IniFile::FindSection(const CStdString& name) const {
  for (const auto& section : sections_)
    if (CompareTextNoCase(section->GetName().c_str(), name.c_str()) == 0) return section.get();
  return nullptr;
}

void IniFile::AddSection(std::unique_ptr<IniSection> section) {
  if (!section) {
    GetDebugLog() << "IniFile::AddSection: attempted to add a NULL section!" << std::endl;
    return;
  }
  sections_.push_back(std::move(section));
}

std::unique_ptr<IniSection> IniFile::RemoveSection(const CStdString& name, bool detach) {
  auto it = std::find_if(sections_.begin(), sections_.end(), [&name](const auto& section) {
    return CompareTextNoCase(section->GetName().c_str(), name.c_str()) == 0;
  });
  if (it == sections_.end()) return nullptr;
  std::unique_ptr<IniSection> section = std::move(*it);
  sections_.erase(it);
  if (!detach) return nullptr;
  return section;
}

void IniFile::Clear() {
  sections_.clear();
}

CStdString IniFile::GetValue(const CStdString& section, const CStdString& key) const {
  CStdString value;
  const IniSection* found = FindSection(section);
  if (!found || !found->GetValue(key, value)) return CStdString();
  return value;
}

void IniFile::SetValue(const CStdString& section, const CStdString& key, const CStdString& value) {
  if (section.IsEmpty()) {
    GetDebugLog() << "IniFile::SetValue: section name cannot be empty" << std::endl;
    return;
  }
  if (key.IsEmpty()) {
    GetDebugLog() << "IniFile::SetValue: value name cannot be empty" << std::endl;
    return;
  }
  GetOrCreateSection(section)->SetValue(key, value);
}

bool QuickReadIniString(const CStdString& file, const CStdString& section, const CStdString& key,
                        CStdString& value) {
  value.Empty();
  if (file.IsEmpty() || section.IsEmpty() || key.IsEmpty()) return false;
  TextFile text;
  if (!text.Open(file, TextFile::kRead, TextFile::kDetect)) {
    GetDebugLog() << "QuickReadIniString: could not open file " << file << std::endl;
    return false;
  }
  bool inSection = false;
  CStdString line;
  CStdString name;
  CStdString found;
  while (text.ReadString(line)) {
    line.Trim();
    if (line.IsEmpty() || IsComment(line)) continue;
    if (IsSectionHeader(line)) {
      inSection = CompareTextNoCase(HeaderName(line).c_str(), section.c_str()) == 0;
      continue;
    }
    if (!inSection || !splitNameValue(line, name, found)) continue;
    if (CompareTextNoCase(name.c_str(), key.c_str()) == 0) {
      value = found;
      return true;
    }
  }
  return false;
}
