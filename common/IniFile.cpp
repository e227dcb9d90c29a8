#include "IniFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <utility>

#include "DebugLog.h"

namespace {

// The text as Trim, TrimLeft and TrimRight leave it.
std::string_view TrimmedLeft(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsWhiteSpace(text[first])) ++first;
  return text.substr(first);
}

std::string_view TrimmedRight(std::string_view text) {
  size_t length = text.size();
  while (length > 0 && IsWhiteSpace(text[length - 1])) --length;
  return text.substr(0, length);
}

std::string_view Trimmed(std::string_view text) {
  return TrimmedLeft(TrimmedRight(text));
}

// The tests below take a trimmed line that is not empty.
bool IsComment(std::string_view line) {
  return line[0] == '#' || line[0] == ';';
}

bool IsSectionHeader(std::string_view line) {
  return line[0] == '[' && line.back() == ']';
}

// Of a section header (at least two characters): what lies between the brackets.
std::string_view HeaderName(std::string_view line) {
  return line.substr(1, line.size() - 2);
}

// Trimmed on both sides; one pair of enclosing double quotes goes.
std::string_view Unquoted(std::string_view value) {
  value = Trimmed(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// Splits a trimmed line at its first "="; a line without one is all name. False when the line
// begins with "=". The views are of the line's text.
bool SplitNameValue(std::string_view line, std::string_view& name, std::string_view& value) {
  const size_t equals = line.find('=');
  if (equals == 0) return false;
  if (equals == std::string_view::npos) {
    name = line;
    value = std::string_view();
    return true;
  }
  name = TrimmedRight(line.substr(0, equals));
  value = Unquoted(TrimmedLeft(line.substr(equals + 1)));
  return true;
}

bool splitNameValue(std::string_view line, CStdString& name, CStdString& value) {
  std::string_view nameText;
  std::string_view valueText;
  if (!SplitNameValue(line, nameText, valueText)) return false;
  name.assign(nameText);
  value.assign(valueText);
  return true;
}

// Appends the value as a key line holds it: quoted when reading would otherwise change it
// (Unquoted trims it and drops enclosing quotes).
void AppendQuoted(CStdString& line, const CStdString& value) {
  const bool enclosed = value.GetLength() >= 2 && value.front() == '"' && value.back() == '"';
  if (value.IsEmpty() || (Trimmed(value).size() == value.size() && !enclosed)) {
    line += value;
    return;
  }
  line += '"';
  line += value;
  line += '"';
}

CStdString Quoted(const CStdString& value) {
  CStdString quoted;
  AppendQuoted(quoted, value);
  return quoted;
}

// The names the duplicates mode gives value-only lines: "KEY#" and digits. Only these are
// written back as the value alone; any other key keeps its "key=" even when it holds "#".
bool IsNumberedKey(std::string_view key) {
  if (key.size() <= 4 || !NoCaseIndex::Equal(key.substr(0, 4), "KEY#")) return false;
  return std::all_of(key.begin() + 4, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A file is read this much at a time.
constexpr size_t kReadPiece = 64 * 1024;
// Sections with at most this many keys find them by a scan, which beats hashing there.
constexpr size_t kKeysScanned = 16;
// Room for a small section's keys from the start, instead of growing one by one.
constexpr size_t kKeysReserved = 8;

}  // namespace

struct IniText {
  IniText(std::shared_ptr<const IniText> before, std::shared_ptr<ModelMemory> modelMemory)
      : earlier(std::move(before)),
        memory(std::move(modelMemory)),
        resource(ModelMemory::Of(this->memory)),
        names(resource) {}
  // Only links: the texts of two models that one section viewed.
  IniText(std::shared_ptr<const IniText> before, std::shared_ptr<const IniText> other)
      : earlier(std::move(before)), joined(std::move(other)), resource(ModelMemory::Of(memory)) {}
  ~IniText() {
    if (data) resource->deallocate(data, capacity, 1);
  }
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  // Room for at least that many more bytes after size.
  void Grow(size_t more) {
    if (capacity - size >= more) return;
    const size_t larger = std::max(size + more, capacity * 2);
    char* moved = static_cast<char*>(resource->allocate(larger, 1));
    if (size > 0) std::memcpy(moved, data, size);
    if (data) resource->deallocate(data, capacity, 1);
    data = moved;
    capacity = larger;
  }
  // A UTF-16 file's lines converted, each followed by a line feed: they split into the lines
  // ReadLine gives at line feeds, but for a carriage return at their end, which reading trims.
  void FillConverted(TextFile& file) {
    Grow(file.GetSize() / 2 + 1);
    for (std::string_view line; file.ReadLine(line);) {
      Grow(line.size() + 1);
      if (!line.empty()) std::memcpy(data + size, line.data(), line.size());
      size += line.size();
      data[size++] = '\n';
    }
  }
  // Whether the text is this one or one read before it into the same model.
  bool Holds(const IniText* text) const {
    for (const IniText* at = this; at; at = at->earlier.get())
      if (at == text) return true;
    return false;
  }

  std::shared_ptr<const IniText> earlier;
  std::shared_ptr<const IniText> joined;
  std::shared_ptr<ModelMemory> memory;
  std::pmr::memory_resource* resource;
  char* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  // The value-only lines of the duplicates mode, each after the name it was given.
  TextArena names;
};

// The names of a key order, for its index.
struct IniSection::KeyNames {
  KeyNames(const std::pmr::vector<Key>& keys, const std::pmr::vector<Entry>& sequence)
      : keys_(keys), sequence_(sequence) {}
  std::string_view operator()(int position) const {
    return sequence_[keys_[static_cast<size_t>(position)].first].Key();
  }
  const std::pmr::vector<Key>& keys_;
  const std::pmr::vector<Entry>& sequence_;
};

// The names of a file's sections, for its index.
struct IniFile::SectionNames {
  explicit SectionNames(const std::vector<std::unique_ptr<IniSection>>& sections)
      : sections_(sections) {}
  std::string_view operator()(int position) const {
    return ComparedText(sections_[static_cast<size_t>(position)]->GetName());
  }
  const std::vector<std::unique_ptr<IniSection>>& sections_;
};

namespace {

uint64_t NextRevision() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

IniSection::IniSection(const CStdString& name, std::shared_ptr<ModelMemory> memory)
    : memory_(std::move(memory)),
      name_(name),
      text_(ModelMemory::Of(memory_)),
      sequence_(ModelMemory::Of(memory_)),
      keys_(ModelMemory::Of(memory_)),
      keyIndex_(ModelMemory::Of(memory_)) {}

namespace {

// Whether the section being deleted on this thread lay in a model's memory. Its destructor says
// so last, just before its room is given back: by then its members, the model's memory among
// them, may be gone, so the room cannot be asked.
thread_local bool tDeletedSectionInModelMemory = false;

}  // namespace

IniSection::~IniSection() {
  tDeletedSectionInModelMemory = memory_ && memory_->Holds(this);
}

void* IniSection::operator new(size_t size) {
  return ::operator new(size);
}

void* IniSection::operator new(size_t size, ModelMemory& memory) {
  // From the heap when the memory is closed or got no region: the destructor then finds the
  // section outside it.
  void* placed = memory.AllocateInRegion(size, alignof(IniSection));
  return placed ? placed : ::operator new(size);
}

void IniSection::operator delete(void* pointer) noexcept {
  if (!tDeletedSectionInModelMemory) ::operator delete(pointer);
  tDeletedSectionInModelMemory = false;
}

void IniSection::operator delete(void* pointer, ModelMemory& memory) noexcept {
  if (!memory.Holds(pointer)) ::operator delete(pointer);
}

void IniSection::Changed() {
  if (fileRevision_) *fileRevision_ = NextRevision();
}

void IniSection::SetValue(const CStdString& key, const CStdString& value) {
  Changed();
  Append(FindKey(key), Entry{text_.Store(key, value).data(), static_cast<uint32_t>(key.size()),
                             static_cast<uint32_t>(value.size())});
}

void IniSection::KeepText(const std::shared_ptr<const IniText>& text) {
  if (fileText_ == text || (fileText_ && fileText_->joined == text)) return;
  // The usual case: the section is new, or viewed an earlier file of the same model. A section
  // moved between models keeps both models' texts.
  if (!fileText_ || text->Holds(fileText_.get()))
    fileText_ = text;
  else
    fileText_ = std::make_shared<const IniText>(fileText_, text);
}

void IniSection::TakeBlock(const std::vector<Entry>& pairs,
                           const std::shared_ptr<const IniText>& text, NoCaseIndex& scratch) {
  Changed();
  KeepText(text);
  Reserve(pairs.size());
  if (keysIndexed_.load(std::memory_order_relaxed) || keys_.size() + pairs.size() <= kKeysScanned) {
    for (const Entry& pair : pairs) Append(FindKey(pair.Key()), pair);
    return;
  }
  // The repeated keys of a large block are found with the reader's index, which the next block
  // reuses: the section files its keys only once they are looked up.
  const KeyNames names(keys_, sequence_);
  scratch.Reset(keys_.size() + pairs.size());
  FileKeys(scratch);
  for (const Entry& pair : pairs) {
    const uint32_t number = static_cast<uint32_t>(sequence_.size());
    sequence_.push_back(pair);
    keys_.push_back(Key{number, number});
    if (!scratch.Add(static_cast<int>(keys_.size() - 1), names)) {
      keys_.pop_back();
      const int position = scratch.Find(sequence_.back().Key(), names);
      keys_[static_cast<size_t>(position)].last = number;
    }
  }
}

void IniSection::Append(int position, const Entry& entry) {
  const uint32_t number = static_cast<uint32_t>(sequence_.size());
  if (sequence_.capacity() == 0) sequence_.reserve(kKeysReserved);
  sequence_.push_back(entry);
  if (position >= 0) {
    keys_[static_cast<size_t>(position)].last = number;
    return;
  }
  if (keys_.capacity() == 0) keys_.reserve(kKeysReserved);
  keys_.push_back(Key{number, number});
  if (keys_.size() > kKeysScanned && keysIndexed_.load(std::memory_order_relaxed))
    keyIndex_.Add(static_cast<int>(keys_.size() - 1), KeyNames(keys_, sequence_));
}

int IniSection::FindKey(std::string_view key) const {
  if (keys_.size() > kKeysScanned) return KeyIndex().Find(key, KeyNames(keys_, sequence_));
  for (size_t i = 0; i < keys_.size(); ++i)
    if (NoCaseIndex::Equal(sequence_[keys_[i].first].Key(), key)) return static_cast<int>(i);
  return -1;
}

void IniSection::ReindexKeys() {
  keyIndex_.Clear();
  keysIndexed_.store(false, std::memory_order_relaxed);
}

const NoCaseIndex& IniSection::KeyIndex() const {
  if (keysIndexed_.load(std::memory_order_acquire)) return keyIndex_;
  // Readers may share a section: one of them files its keys, the others wait for that.
  static std::mutex filing;
  std::lock_guard<std::mutex> lock(filing);
  if (keysIndexed_.load(std::memory_order_relaxed)) return keyIndex_;
  // As many as the key order has room for: keys added up to that take no growing.
  keyIndex_.Clear();
  keyIndex_.Reserve(keys_.capacity());
  FileKeys(keyIndex_);
  keysIndexed_.store(true, std::memory_order_release);
  return keyIndex_;
}

void IniSection::FileKeys(NoCaseIndex& index) const {
  const KeyNames names(keys_, sequence_);
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].first != kRemoved) index.Add(static_cast<int>(i), names);
}

int IniSection::LiveKeyFrom(int position) const {
  while (position >= 0 && position < static_cast<int>(keys_.size()) &&
         keys_[static_cast<size_t>(position)].first == kRemoved)
    ++position;
  return position;
}

void IniSection::DropRemovedKeys() {
  const auto cursor =
      keys_.begin() + std::clamp<int>(keyCursor_, 0, static_cast<int>(keys_.size()));
  keyCursor_ -= static_cast<int>(
      std::count_if(keys_.begin(), cursor, [](const Key& key) { return key.first == kRemoved; }));
  keys_.erase(std::remove_if(keys_.begin(), keys_.end(),
                             [](const Key& key) { return key.first == kRemoved; }),
              keys_.end());
  removedKeys_ = 0;
  ReindexKeys();
}

bool IniSection::GetValue(const CStdString& key, CStdString& value) const {
  const int position = FindKey(key);
  if (position < 0) return false;
  value.assign(sequence_[keys_[static_cast<size_t>(position)].last].Value());
  Show(value);
  return true;
}

void IniSection::RemoveAt(int position) {
  Changed();
  if (keys_.size() <= kKeysScanned) {
    keys_.erase(keys_.begin() + position);
    return;
  }
  // A large section marks the key removed instead of moving every later one (and refiling it in
  // the index): removing every key one by one stays linear. The marks go once they are half.
  // FindKey has filed the keys.
  keyIndex_.Remove(KeyNames(keys_, sequence_)(position), position);
  keys_[static_cast<size_t>(position)].first = kRemoved;
  if (++removedKeys_ * 2 > keys_.size()) DropRemovedKeys();
}

void IniSection::Merge(const IniSection& other, bool overwrite) {
  std::vector<Key> order;
  order.reserve(other.keys_.size());
  std::copy_if(other.keys_.begin(), other.keys_.end(), std::back_inserter(order),
               [](const Key& key) { return key.first != kRemoved; });
  // As LessNoCase orders them.
  std::sort(order.begin(), order.end(), [&](const Key& a, const Key& b) {
    const std::string_view first = other.sequence_[a.first].Key();
    const std::string_view second = other.sequence_[b.first].Key();
    return CollateTextNoCase(first.data(), first.size(), second.data(), second.size()) < 0;
  });
  CStdString name;
  CStdString value;
  CStdString existing;
  for (const Key& key : order) {
    name.assign(other.sequence_[key.first].Key());
    if (overwrite || !GetValue(name, existing)) {
      value.assign(other.sequence_[key.last].Value());
      SetValue(name, value);
    }
  }
}

bool IniSection::Reset() {
  keyCursor_ = 0;
  sequenceCursor_ = 0;
  return !IsEmpty();
}

bool IniSection::GetCurrentValue(CStdString& key, CStdString& value) const {
  const int position = LiveKeyFrom(keyCursor_);
  if (position < 0 || position >= static_cast<int>(keys_.size())) return false;
  const Key& current = keys_[static_cast<size_t>(position)];
  key.assign(sequence_[current.first].Key());
  value.assign(sequence_[current.last].Value());
  Show(value);
  return true;
}

bool IniSection::GetCurrentValueWithDups(CStdString& key, CStdString& value) const {
  if (sequenceCursor_ < 0 || sequenceCursor_ >= static_cast<int>(sequence_.size())) return false;
  const Entry& entry = sequence_[static_cast<size_t>(sequenceCursor_)];
  key.assign(entry.Key());
  value.assign(entry.Value());
  return true;
}

void IniSection::Next() {
  // Past the key GetCurrentValue gave, which lies after removed ones at the cursor: a key removed
  // at the cursor during a walk leaves the next one there, as if the later keys had moved up.
  keyCursor_ = LiveKeyFrom(keyCursor_) + 1;
  ++sequenceCursor_;
}

bool IniSection::Write(TextFile& file, bool duplicates) const {
  // The section's lines go to the file in pieces of many lines: one call per line would cost
  // more than making the lines.
  constexpr size_t kPiece = 64 * 1024;
  CStdString text = "[" + name_ + "]\n";
  bool ok = true;
  CStdString key;
  CStdString value;
  for (const Key& entry : keys_) {
    if (entry.first == kRemoved) continue;
    key.assign(sequence_[entry.first].Key());
    value.assign(sequence_[entry.last].Value());
    Show(value);
    if (duplicates && IsNumberedKey(key)) {
      text += value;
    } else {
      text += key;
      text += '=';
      AppendQuoted(text, value);
    }
    text += '\n';
    if (text.size() >= kPiece) {
      ok = file.WriteString(text) && ok;
      text.clear();
    }
  }
  text += '\n';
  return file.WriteString(text) && ok;
}

IniFile::IniFile(bool duplicates) : duplicates_(duplicates), revision_(NextRevision()) {}

IniFile::IniFile(const CStdString& fileName, bool duplicates)
    : fileName_(fileName), duplicates_(duplicates), revision_(NextRevision()) {
  Read(fileName);
}

IniFile::~IniFile() = default;

IniSection* IniFile::GetOrCreateSection(const CStdString& name) {
  if (IniSection* section = FindSection(name)) return section;
  AddSection(std::unique_ptr<IniSection>(readMemory_
                                             ? new (*readMemory_) IniSection(name, readMemory_)
                                             : new IniSection(name, readMemory_)));
  return sections_.back().get();
}

void IniSection::Reserve(size_t more) {
  // At least doubling, so that a section read in many blocks still grows in few steps.
  const auto grow = [more](auto& entries) {
    const size_t needed = entries.size() + more;
    if (needed > entries.capacity()) entries.reserve(std::max(needed, entries.capacity() * 2));
  };
  grow(sequence_);
  grow(keys_);
  if (keys_.size() > kKeysScanned && keysIndexed_.load(std::memory_order_relaxed))
    keyIndex_.Reserve(keys_.size() + more);
}

bool IniFile::Read(const CStdString& fileName) {
  TextFile file;
  if (!file.Open(fileName, TextFile::kRead, TextFile::kDetect)) return false;
  readMemory_ = ModelMemory::ForFile(file.GetSize());
  // The file's text is read once and stays as it is: the sections view their keys and values
  // in it. A model that no longer holds sections no longer needs the texts read before.
  if (GetSections().empty()) text_.reset();
  const auto fileText = std::make_shared<IniText>(text_, readMemory_);
  // An ANSI file is read piece by piece into room for all of it (one byte more than it held when
  // opened: a read that fills it has found the end); a UTF-16 file is converted whole first.
  const bool ansi = file.GetEncoding() == TextFile::kAnsi;
  if (ansi)
    fileText->Grow(file.GetSize() + 1);
  else
    fileText->FillConverted(file);
  text_ = fileText;
  // The text is the model's own and does not move from here on. Every pair is moved down to the
  // end of the pairs kept before it, key then value, as one view: the text read ends up holding
  // only the pairs, and the next piece of an ANSI file is read after them, so that memory never
  // touched before (which the system must clear) is taken for little more than the pairs.
  char* const data = fileText->data;
  size_t kept = 0;
  size_t next = 0;
  size_t end = fileText->size;
  bool atEnd = !ansi;
  IniSection* current = nullptr;
  // The pairs of the current section's block, handed over when the block ends: the section
  // then takes room for them at once instead of growing pair by pair.
  std::vector<IniSection::Entry> block;
  NoCaseIndex scratch;
  const auto handOver = [&] {
    if (!current || block.empty()) return;
    current->TakeBlock(block, text_, scratch);
    block.clear();
  };
  int lineNumber = 0;
  CStdString sectionName;
  char numbered[24];
  for (;;) {
    const void* feed = next < end ? std::memchr(data + next, '\n', end - next) : nullptr;
    if (!feed && !atEnd) {
      // The start of a line moves down to the pairs, and the next piece follows it.
      const size_t started = end - next;
      if (started > 0 && next > kept) std::memmove(data + kept, data + next, started);
      next = kept;
      end = kept + started;
      const size_t room = std::min(fileText->capacity - end, kReadPiece);
      const size_t read = room > 0 ? file.ReadBytes(data + end, room) : 0;
      atEnd = read == 0;
      end += read;
      continue;
    }
    if (!feed && next == end) break;
    const size_t lineEnd = feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : end;
    const std::string_view line(data + next, lineEnd - next);
    next = feed ? lineEnd + 1 : end;
    ++lineNumber;
    const std::string_view text = Trimmed(line);
    if (text.empty() || IsComment(text)) continue;
    if (IsSectionHeader(text)) {
      sectionName.assign(Trimmed(HeaderName(text)));
      if (sectionName.IsEmpty()) {
        GetDebugLog() << "IniFile::Read " << fileName << " [line " << lineNumber
                      << "]: Empty section" << std::endl;
        continue;
      }
      handOver();
      current = GetOrCreateSection(sectionName);
      duplicateCounter_ = 0;
      continue;
    }
    if (!current) {
      GetDebugLog() << "IniFile::Read " << fileName << " [line " << lineNumber
                    << "]: Data found that does not belong to any section" << std::endl;
      continue;
    }
    std::string_view name;
    std::string_view value;
    if (!SplitNameValue(text, name, value)) {
      GetDebugLog() << "IniFile::Read " << fileName << " [line " << lineNumber
                    << "]: Could not parse name=value line" << std::endl;
      continue;
    }
    const char* pair = data + kept;
    if (duplicates_ && value.empty()) {
      // The name given does not fit where the line lay without overwriting the next one.
      const int length = std::snprintf(numbered, sizeof numbered, "KEY#%03d", ++duplicateCounter_);
      value = name;
      name = std::string_view(numbered, static_cast<size_t>(length));
      pair = fileText->names.Store(name, value).data();
    } else {
      // Both lie at or after kept, the value after the name: moving them down in this order
      // overwrites nothing still to be moved.
      std::memmove(data + kept, name.data(), name.size());
      if (!value.empty()) std::memmove(data + kept + name.size(), value.data(), value.size());
      kept += name.size() + value.size();
    }
    block.push_back(IniSection::Entry{pair, static_cast<uint32_t>(name.size()),
                                      static_cast<uint32_t>(value.size())});
  }
  handOver();
  fileText->size = kept;
  if (readMemory_) readMemory_->Close();
  readMemory_.reset();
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
  for (const auto& section : sections_)
    if (section) ok = section->Write(file, duplicates_) && ok;
  // A full disk shows only when the buffer is written out.
  ok = file.Close() && ok;
  if (!ok) GetDebugLog() << "IniFile::Write: Failed to write " << name << "." << std::endl;
  return ok;
}

IniSection* IniFile::FindSection(const CStdString& name) const {
  const int position = sectionIndex_.Find(ComparedText(name), SectionNames(sections_));
  return position < 0 ? nullptr : sections_[static_cast<size_t>(position)].get();
}

void IniFile::AddSection(std::unique_ptr<IniSection> section) {
  if (!section) {
    GetDebugLog() << "IniFile::AddSection: attempted to add a NULL section!" << std::endl;
    return;
  }
  section->fileRevision_ = &revision_;
  Changed();
  sections_.push_back(std::move(section));
  if (!sectionIndex_.Add(static_cast<int>(sections_.size() - 1), SectionNames(sections_)))
    repeatedNames_ = true;
}

std::unique_ptr<IniSection> IniFile::RemoveSection(const CStdString& name, bool detach) {
  const int position = sectionIndex_.Find(ComparedText(name), SectionNames(sections_));
  if (position < 0) return nullptr;
  sectionIndex_.Remove(ComparedText(name), position);
  std::unique_ptr<IniSection> section = std::move(sections_[static_cast<size_t>(position)]);
  ++emptySlots_;
  section->fileRevision_ = nullptr;
  Changed();
  // A later section of the same name may now be the first: filing afresh finds it.
  if (repeatedNames_ || emptySlots_ * 2 > sections_.size()) Compact();
  if (!detach) return nullptr;
  return section;
}

const std::vector<std::unique_ptr<IniSection>>& IniFile::GetSections() const {
  if (emptySlots_ > 0) Compact();
  return sections_;
}

void IniFile::Compact() const {
  sections_.erase(std::remove(sections_.begin(), sections_.end(), nullptr), sections_.end());
  emptySlots_ = 0;
  sectionIndex_.Rebuild(static_cast<int>(sections_.size()), SectionNames(sections_));
}

bool IniFile::TextHold::Holds(std::string_view view) const {
  for (const IniText* at = text_.get(); at; at = at->earlier.get())
    if (at->data && view.data() >= at->data && view.data() + view.size() <= at->data + at->size)
      return true;
  return false;
}

IniFile::TextHold IniFile::HoldText() const {
  TextHold hold;
  hold.text_ = text_;
  return hold;
}

void IniFile::Changed() {
  revision_ = NextRevision();
}

void IniFile::Clear() {
  Changed();
  sections_.clear();
  text_.reset();
  emptySlots_ = 0;
  repeatedNames_ = false;
  sectionIndex_.Clear();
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
      inSection = CompareTextNoCase(CStdString(HeaderName(line)).c_str(), section.c_str()) == 0;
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

bool SetIniFileValue(const CStdString& file, const CStdString& section, const CStdString& key,
                     const CStdString& value) {
  int encoding = DetectTextEncoding(file);
  std::vector<CStdString> lines;
  if (encoding == TextFile::kDetect)
    encoding = TextFile::kAnsi;
  else
    lines = ReadTextLines(file);
  bool inSection = false;
  bool replaced = false;
  size_t insertAt = CStdString::npos;  // after the section's last key line
  for (size_t i = 0; i < lines.size(); ++i) {
    CStdString line = lines[i];
    line.Trim();
    if (line.IsEmpty() || IsComment(line)) continue;
    if (IsSectionHeader(line)) {
      CStdString name(HeaderName(line));
      // A read skips a header without a name: its lines stay in the section before it.
      if (name.Trim().IsEmpty()) continue;
      inSection = name.CompareNoCase(section.c_str()) == 0;
      if (inSection && insertAt == CStdString::npos) insertAt = i + 1;
      continue;
    }
    CStdString name;
    CStdString ignored;
    if (!inSection || !splitNameValue(line, name, ignored)) continue;
    // Every line of the key, as a read of the file keeps the last one.
    if (name.CompareNoCase(key.c_str()) == 0) {
      lines[i] = name + "=" + Quoted(value);
      replaced = true;
    }
    insertAt = i + 1;
  }
  if (replaced) return WriteTextLines(file, lines, encoding);
  const CStdString entry = key + "=" + Quoted(value);
  if (insertAt != CStdString::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  } else {
    if (!lines.empty() && !CStdString(lines.back()).Trim().IsEmpty()) lines.emplace_back();
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  return WriteTextLines(file, lines, encoding);
}
