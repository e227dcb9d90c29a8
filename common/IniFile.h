// The in-memory model of an INI file: sections in file order, keys in first-insertion order,
// sections and keys found without regard to case.
//
// In duplicates mode a line that carries only a value ("value", or "value=") becomes the entry
// "KEY#nnn" = value, numbered from 001 in each section block, so lists of such lines survive a
// read and a write as they were.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ModelMemory.h"
#include "NoCaseIndex.h"
#include "StdString.h"
#include "TextArena.h"
#include "TextFile.h"

// The text of a file read into a model, which the model's sections view instead of copying.
struct IniText;

class IniSection {
 public:
  IniSection() = default;
  explicit IniSection(const CStdString& name) : name_(name) {}
  // A section whose parts come from that memory while it is open (the heap when null).
  IniSection(const CStdString& name, std::shared_ptr<ModelMemory> memory);
  virtual ~IniSection();

  // A section may be made in a model's memory, `new (memory) IniSection(name, pointer to
  // memory)`: a large file's sections then share its large pages instead of taking heap pages
  // one by one, and their room goes with that memory, which each section keeps while it lives.
  static void* operator new(size_t size);
  static void* operator new(size_t size, ModelMemory& memory);
  static void operator delete(void* pointer) noexcept;
  // For a constructor that throws after the placed form.
  static void operator delete(void* pointer, ModelMemory& memory) noexcept;
  IniSection(const IniSection&) = delete;
  IniSection& operator=(const IniSection&) = delete;

  const CStdString& GetName() const { return name_; }
  // No key left in the key order.
  bool IsEmpty() const { return keys_.size() == removedKeys_; }
  // The keys in the key order.
  size_t KeyCount() const { return keys_.size() - removedKeys_; }

  // A new key (without regard to case) goes to the end of the key order, spelled as given; a
  // known key keeps its first spelling and takes the new value. Every call is also recorded in
  // the insertion sequence.
  void SetValue(const CStdString& key, const CStdString& value);
  // False, leaving value unchanged, when the key is missing.
  bool GetValue(const CStdString& key, CStdString& value) const;
  // Removes the key from the key order and the values; the insertion sequence keeps it.
  void RemoveValue(const CStdString& key) {
    RemoveValue(key, [] {});
  }
  // The same, once before() was called, when the key is there: whether it was.
  template <typename Before>
  bool RemoveValue(const CStdString& key, Before before) {
    const int position = FindKey(key);
    if (position < 0) return false;
    before();
    RemoveAt(position);
    return true;
  }
  // Takes over the other section's pairs in descending case-insensitive key order (LessNoCase);
  // without overwrite only the keys this section lacks.
  void Merge(const IniSection& other, bool overwrite);

  // Walks: Reset; while GetCurrentValue (or GetCurrentValueWithDups) gives a pair, use it and
  // call Next. One walk at a time per section.
  bool Reset();
  // The pair at the key cursor, in key order.
  bool GetCurrentValue(CStdString& key, CStdString& value) const;
  // The pair of the SetValue call at the sequence cursor: every line as it was read.
  virtual bool GetCurrentValueWithDups(CStdString& key, CStdString& value) const;
  void Next();

  // Each pair in the key order (the key as first spelled, its latest value) without copying
  // them; visit(key, value) must not change the section.
  template <typename Visit>
  void ForEachPair(Visit visit) const {
    for (const Key& key : keys_)
      if (key.first != kRemoved) visit(sequence_[key.first].Key(), sequence_[key.last].Value());
  }

  // The header, the key lines in key order, an empty line; in duplicates mode a numbered
  // "KEY#nnn" entry is written as its value alone. A value that reading would change (blanks at
  // either end, or enclosing quotes) is written in quotes. False when a write failed.
  bool Write(TextFile& file, bool duplicates) const;

 protected:
  // A stored value as GetValue, GetCurrentValue and Write give it: as stored, unless a derived
  // section reads it otherwise. ForEachPair and GetCurrentValueWithDups give it as stored.
  virtual void Show(CStdString& value) const { (void)value; }

 private:
  friend class IniFile;
  // A SetValue call: its key and value, one after the other in the text of the file it was read
  // from or in text_.
  struct Entry {
    const char* text;
    // CStdString lengths are ints.
    uint32_t keyLength;
    uint32_t valueLength;
    std::string_view Key() const { return std::string_view(text, keyLength); }
    std::string_view Value() const { return std::string_view(text + keyLength, valueLength); }
  };
  // A key of the key order: the SetValue call that first named it (its spelling) and the
  // latest one (its value), as numbers of the insertion sequence.
  struct Key {
    uint32_t first;  // kRemoved: the key was removed and its place not yet given up
    uint32_t last;
  };
  static constexpr uint32_t kRemoved = UINT32_MAX;
  struct KeyNames;

  // Room for this many more SetValue calls without growing.
  void Reserve(size_t more);
  // SetValue for each pair of a block read from a file, whose views into the file's text stay
  // valid as long as the section keeps that text; scratch is the reader's index for finding
  // repeated keys in a large block of a section not yet indexed.
  void TakeBlock(const std::vector<Entry>& pairs, const std::shared_ptr<const IniText>& text,
                 NoCaseIndex& scratch);
  // Keeps the text (and the texts the section viewed before).
  void KeepText(const std::shared_ptr<const IniText>& text);
  // SetValue of a key and value that lie in memory the section keeps; position is FindKey's
  // answer for the key.
  void Append(int position, const Entry& entry);
  // The position of the key in the key order, or -1.
  int FindKey(std::string_view key) const;
  // Removes the key at that position of the key order; before() of the removal must not have
  // changed the section since FindKey gave it.
  void RemoveAt(int position);
  // Drops the index: the next lookup files the keys afresh.
  void ReindexKeys();
  // The index of a section with more keys than a scan should visit, filed on first use.
  const NoCaseIndex& KeyIndex() const;
  // Files the position of every key not removed in the index.
  void FileKeys(NoCaseIndex& index) const;
  // The first position from this one on that holds a key not removed (or the end).
  int LiveKeyFrom(int position) const;
  // Gives up the places of removed keys; the key cursor stays on its key.
  void DropRemovedKeys();
  // Tells the file that holds this section that it changed.
  void Changed();

  // Kept while the section lives: its parts, and the section itself, may lie in it. Null: they
  // lie in the heap. Declared first, so that it goes last.
  std::shared_ptr<ModelMemory> memory_;
  // The text of the files whose pairs the section took: its entries view it.
  std::shared_ptr<const IniText> fileText_;
  CStdString name_;
  int keyCursor_ = 0;
  int sequenceCursor_ = 0;
  // The text of every key and value the section was given by SetValue, kept until the section
  // goes; what it read from a file stays in the file's text.
  TextArena text_;
  // Every SetValue call in order.
  std::pmr::vector<Entry> sequence_;
  std::pmr::vector<Key> keys_;
  size_t removedKeys_ = 0;  // in keys_, marked kRemoved
  // Kept only for sections with more keys than a scan should visit, and only once a key of one
  // is looked up (keysIndexed_): a large file is read without filing the keys of every section.
  mutable NoCaseIndex keyIndex_;
  mutable std::atomic<bool> keysIndexed_{false};
  // The revision of the file that holds the section; null while no file holds it.
  uint64_t* fileRevision_ = nullptr;
};

class IniFile {
 public:
  explicit IniFile(bool duplicates = false);
  // Reads the file at once (with this class's own section type); a file that cannot be read
  // leaves the model empty with the name set.
  IniFile(const CStdString& fileName, bool duplicates);
  // A bare file name would otherwise convert to the duplicates flag.
  explicit IniFile(const char* fileName) = delete;
  virtual ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // The first section of that name, else a new one appended; derived files make their own type.
  virtual IniSection* GetOrCreateSection(const CStdString& name);

  // Adds the file's sections and keys to the model; false only when the file cannot be opened.
  bool Read(const CStdString& fileName);
  // Replaces the named file (the model's own name when empty) with the model, in its encoding.
  bool Write(const CStdString& fileName);

  IniSection* FindSection(const CStdString& name) const;
  // Appends the section at the end, whatever its name.
  void AddSection(std::unique_ptr<IniSection> section);
  // Takes the first section of that name out: returned when detached, else deleted (null).
  std::unique_ptr<IniSection> RemoveSection(const CStdString& name, bool detach);
  void Clear();

  // Empty when the section or the key is missing.
  CStdString GetValue(const CStdString& section, const CStdString& key) const;
  // Creates the section when it is missing.
  void SetValue(const CStdString& section, const CStdString& key, const CStdString& value);

  void SetFileName(const CStdString& fileName) { fileName_ = fileName; }
  const CStdString& GetFileName() const { return fileName_; }
  int GetEncoding() const { return encoding_; }
  bool IsDuplicatesMode() const { return duplicates_; }
  // The sections in file order.
  const std::vector<std::unique_ptr<IniSection>>& GetSections() const;

  // The text the model was read from (with the texts read into it before), kept while the hold
  // lives: a key or value that lies in it stays where it is, whatever becomes of the model.
  class TextHold {
   public:
    // Whether the view lies wholly in the held text.
    bool Holds(std::string_view view) const;

   private:
    friend class IniFile;
    std::shared_ptr<const IniText> text_;
  };
  TextHold HoldText() const;

  // A number that changes with every change of the model (its sections and keys), unique over
  // every model of the process: whoever keeps an index of a model compares it to know whether
  // the index still holds.
  uint64_t GetRevision() const { return revision_; }

 private:
  struct SectionNames;
  void Changed();

  // Closes the slots of removed sections and files the positions afresh.
  void Compact() const;

  CStdString fileName_;
  // A removed section leaves an empty slot until the next Compact, so that removing sections
  // one by one costs no more than the removals themselves; the slots are closed when they are
  // half of the list and before the list is handed out.
  mutable std::vector<std::unique_ptr<IniSection>> sections_;
  mutable size_t emptySlots_ = 0;
  // The first section of each name (as FindSection compares them).
  mutable NoCaseIndex sectionIndex_;
  // Some name is held by more than one section: a removal then finds the next one anew.
  bool repeatedNames_ = false;
  int encoding_ = TextFile::kAnsi;
  bool duplicates_;
  int duplicateCounter_ = 0;
  uint64_t revision_;
  // While a large file is read: the memory the sections it makes take their parts from.
  std::shared_ptr<ModelMemory> readMemory_;
  // The text of the last file read, which keeps the texts read before it: the sections view them.
  std::shared_ptr<const IniText> text_;
};

// The value of the first line key=value under a header [section] (both names without regard to
// case; the header name is not trimmed), read straight from the file without building a model.
// value is emptied first; false when a text is empty, the file cannot be opened or nothing
// matches.
bool QuickReadIniString(const CStdString& file, const CStdString& section, const CStdString& key,
                        CStdString& value);

// Sets key=value in the file's section as an edit of its lines (each line of the key): comments,
// blank lines and every other line stay where they were, the encoding too. A missing key goes after
// the section's last key, a missing section (or file) is added at the end. False when the file
// cannot be written.
bool SetIniFileValue(const CStdString& file, const CStdString& section, const CStdString& key,
                     const CStdString& value);
