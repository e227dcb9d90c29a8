// Who uses what in an uninstall log, derived from the log once and kept current as items and
// components leave it, so that asking who else logs an item costs a lookup instead of a walk of
// the whole component tree.
//
// Per product, the components a walk from [Install] reaches (with the number of reached parents
// that list each); per section, how many reached components of all products read their items
// from it; per item, how many reached components log it. Names are compared without regard to
// case (A-Z only), as the log compares them: components and sections under names folded to lower
// case, items as first told. Files, directories, shortcuts and their folders are counted by the
// path the removal guard judges (RemovalGuard::Normalise), so that "C:/A/./b.dll" and
// "C:\a\B.DLL" are one item; the log keeps the text as written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/IniFile.h"
#include "common/ModelMemory.h"
#include "common/NoCaseIndex.h"
#include "common/StdString.h"
#include "common/TextArena.h"

class IniSection;
class UninstallLog;

class UninstallLogIndex {
 public:
  // Item types numbered below this (UninstallLog::kTypeCount) name their groups.
  static constexpr int kGroupSlots = 9;

  explicit UninstallLogIndex(const UninstallLog& log);

  // How many reached components of all products log the item in the sections of the type.
  int users(int type, const CStdString& item) const;
  // Whether some product's walk from [Install] reaches a component of that name.
  bool isComponent(const CStdString& name) const;
  // The one section of the log that holds the key, when a walk from [Install] over the keys
  // that name sections reaches it and no other section holds the key: the section a breadth-
  // first search would find. Empty when no section holds the key. False when that cannot be
  // told without the search.
  bool onlyHolder(const CStdString& key, std::string& section) const;

  // Changes of the log, told before the log makes them. Each answers false for a change the
  // index cannot follow by counting (a component reached twice, a product the index does not
  // know); the owner then drops the index and builds it anew when next asked.
  bool keyAdded(const CStdString& section, const CStdString& key);
  bool keyRemoved(const CStdString& section, const CStdString& key);
  bool sectionRemoved(IniSection& section);
  // The product leaves the "InstalledBy" list of the shared component.
  bool productLeft(const CStdString& product, const CStdString& sharedComponent);

 private:
  // A reached component: folded product, "\n", folded name.
  using Node = std::string;

  // The walks from [Install] of every product the log names.
  void build();
  void addProduct(const std::string& product);
  // Counts the entry of [Install] out; false when its product (or, for a shared component, one of
  // its products) may walk from [Install] no longer: the walks must be found anew.
  bool rootEntryLeaves(const CStdString& key);
  void reach(const Node& node);
  void leave(const Node& node);
  // The component the key names when it is a child for the product's walk, else empty.
  std::string childFor(const std::string& product, const CStdString& key) const;
  void addEdge(const std::string& product, const std::string& child);
  void removeEdge(const std::string& product, const std::string& child);
  // Runs the components that came to be reached or left by the edges above.
  void settle();
  // Whether a reached component reads its items from the section. One that is also a reached
  // component's main section: a change of it could be counted twice.
  bool readsItems(uint32_t number) const;
  // Counts each key of the section (its number given) as used by one more (weight 1) or one
  // fewer (-1) reached component of the group.
  void countKeys(int group, const std::string& section, uint32_t number, int weight);
  std::string sectionName(int group, const std::string& product, const std::string& name) const;

  // The sections that hold a key, in the order they came: nearly always one, kept in the facts;
  // the others, of the few keys more than one section holds, in the index's overflow.
  class Holders {
   public:
    using Overflow = std::vector<std::vector<uint32_t>>;
    bool empty() const { return first_ == kNone; }
    // Whether exactly one section holds the key.
    bool single() const { return !empty() && more_ == 0; }
    uint32_t front() const { return first_; }
    void add(uint32_t section, Overflow& overflow);
    // Forgets the section once, if it holds the key.
    void remove(uint32_t section, Overflow& overflow);

   private:
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t first_ = kNone;
    uint32_t more_ = 0;  // 1 + the place of the other holders in the overflow; 0: none
  };

  // What the index knows of a key: the sections that hold it (their numbers in sectionNames_)
  // and, per group, how many reached components log it. One entry per key text serves both, so
  // that each item's text is kept once.
  struct KeyFacts {
    KeyFacts() : keyLength(0), ownPathForm(0) {}
    // As first told (in the log's text, or else in the table's).
    std::string_view key() const { return std::string_view(keyText, keyLength); }
    // Kept small (a cache line): the index holds the facts of every key of a large log.
    const char* keyText = nullptr;
    uint32_t keyLength : 31;
    // The key is a path written as the guard normalises it: these facts count its path groups.
    uint32_t ownPathForm : 1;
    int position = 0;  // in the table
    Holders holders;
    int users[kGroupSlots] = {};  // by GroupOf(type)
  };

  // The facts of every key, found by the key without regard to case (A-Z, as the log compares),
  // with no folded copy made for a lookup.
  class KeyTable {
   public:
    // The buckets, the facts and the keys' text come from that memory; a key that lies in the
    // held text of the log is kept where it lies.
    KeyTable(std::pmr::memory_resource* memory, IniFile::TextHold logText)
        : memory_(memory), index_(memory), logText_(std::move(logText)), text_(memory) {}
    // What the facts of that many keys take of the table's memory.
    static size_t FactsBytes(size_t keys);
    void reserve(size_t keys);
    KeyFacts* find(std::string_view key);
    const KeyFacts* find(std::string_view key) const;
    // The key's facts, made when missing. Facts are kept while the table lives, also when
    // they come to say nothing: a key struck and logged again finds them again.
    KeyFacts& obtain(std::string_view key);
    // The same, looked for first in the few positions after the earlier one: a key that came
    // after it in the log is found without a look in the buckets.
    KeyFacts& obtainAfter(std::string_view key, int earlier);
    // obtain for each key in turn, handing its facts to done; the buckets of the keys ahead are
    // fetched while one is filed, so that their cache misses overlap.
    template <class Done>
    void obtainEach(const std::vector<std::string_view>& keys, const Done& done) {
      hashes_.clear();
      for (const std::string_view key : keys)
        hashes_.push_back(NoCaseIndex::Hash(ComparedText(key)));
      for (size_t i = 0; i < keys.size() && i < kFetchedAhead; ++i) index_.Prefetch(hashes_[i]);
      for (size_t i = 0; i < keys.size(); ++i) {
        if (i + kFetchedAhead < keys.size()) index_.Prefetch(hashes_[i + kFetchedAhead]);
        done(obtain(keys[i], hashes_[i]));
      }
    }

   private:
    static constexpr size_t kChunkBits = 12;
    static constexpr size_t kChunkSize = size_t{1} << kChunkBits;
    static constexpr int kLookAhead = 4;
    static constexpr size_t kFetchedAhead = 8;
    KeyFacts& at(int position) const;
    // obtain with the key's compared text hashed already.
    KeyFacts& obtain(std::string_view key, uint32_t hash);

    // A chunk of facts in the table's memory, made and destroyed whole.
    struct ChunkRelease {
      std::pmr::memory_resource* memory;
      void operator()(KeyFacts* facts) const;
    };
    using Chunk = std::unique_ptr<KeyFacts[], ChunkRelease>;
    Chunk newChunk();

    std::pmr::memory_resource* memory_;
    // By position, in chunks of kChunkSize, so that facts never move.
    std::vector<Chunk> chunks_;
    int count_ = 0;  // positions given out
    NoCaseIndex index_;
    IniFile::TextHold logText_;
    TextArena text_;                // the text of keys that do not lie in logText_
    std::vector<uint32_t> hashes_;  // obtainEach's room
  };

  // Whether the group's items are paths, counted by their normalised form.
  static bool CountsPaths(int group);
  // The facts that count the path group's users of the key whose facts are given: the same
  // facts when the key is written as the guard normalises it, else those of that form.
  KeyFacts& pathFacts(KeyFacts& facts);
  KeyFacts& countedFacts(int group, KeyFacts& facts) {
    return CountsPaths(group) ? pathFacts(facts) : facts;
  }
  void addUsers(int group, std::string_view key, int amount);
  // The number of the folded section name, given one when it has none.
  uint32_t sectionNumber(const std::string& section);
  // A section as keyAdded and keyRemoved are told it, folded and numbered.
  struct ToldSection {
    bool known = false;
    CStdString text;
    std::string folded;
    uint32_t number = 0;
  };
  const ToldSection& toldSection(const CStdString& section);

  const UninstallLog& log_;
  std::vector<std::string> products_;
  // Folded product qualifier -> the entries of [Install] that carry it.
  std::unordered_map<std::string, int> rootEntries_;
  // Node -> reached parents that list it (the root counts one).
  std::unordered_map<Node, int> parents_;
  // Folded component name -> how many products reach it.
  std::unordered_map<std::string, int> components_;
  // Where the key table's buckets and text lie while the index is built: large pages, so that
  // a lookup of a struck item in a large log costs one cache miss instead of that and a walk of
  // the page tables. Null for a small log.
  std::shared_ptr<ModelMemory> memory_;
  // Every key of the whole log.
  KeyTable keys_;
  Holders::Overflow moreHolders_;
  // Folded section names and their numbers, and the names by number (the map's own keys, which
  // stay where they are: no name is ever forgotten).
  std::unordered_map<std::string, uint32_t> sectionNumbers_;
  std::vector<const std::string*> sectionNames_;
  // By section number and group: how many reached components read their items from it.
  std::vector<std::array<int, kGroupSlots>> readers_;
  // By section number: the reached components whose children the section lists (their main
  // section).
  std::vector<std::vector<Node>> mainOwners_;
  std::vector<Node> toReach_;
  std::vector<Node> toLeave_;
  // No component is reached twice for a product: every log written by the installer. Only then
  // does a removed edge tell by its count whether a component is still reached.
  bool treeShaped_ = true;
  // While the index is built: by section number, the facts of the section's keys.
  std::vector<std::vector<KeyFacts*>> sectionKeys_;
  // The section keyAdded or keyRemoved was told of last: a log changes section by section, so
  // the next change is nearly always in the same section.
  ToldSection told_;
  // The facts of the key keyRemoved took out last, when the key is its own path form: a removal
  // asks who else logs the item it struck, and is answered without a second lookup. Null when
  // there is none; every other change clears it.
  const KeyFacts* struck_ = nullptr;
  // The position of the facts keyRemoved took out last, whatever the key's form: where the
  // next struck key is looked for first.
  int lastStruck_ = -1;
};
