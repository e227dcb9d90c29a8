#include "UninstallLogIndex.h"

#include <algorithm>
#include <string_view>

#include "UninstallLog.h"
#include "removal/RemovalGuard.h"
#include "common/StringTokenizer.h"

namespace {

const char kRoot[] = "install";

static_assert(UninstallLogIndex::kGroupSlots == UninstallLog::kTypeCount, "a slot per type");

// Types that share a section suffix share a group, named by the first such type.
int FirstOfSuffix(int type) {
  const CStdString suffix = UninstallLog::typeSuffix(type);
  for (int first = 0; first < type; ++first)
    if (UninstallLog::typeSuffix(first) == suffix) return first;
  return type;
}

int GroupOf(int type) {
  static const std::vector<int> groups = [] {
    std::vector<int> table;
    for (int each = 0; each < UninstallLog::kTypeCount; ++each)
      table.push_back(FirstOfSuffix(each));
    return table;
  }();
  return groups[static_cast<size_t>(type)];
}

const std::vector<int>& Groups() {
  static const std::vector<int> groups = [] {
    std::vector<int> named;
    for (int type = 0; type < UninstallLog::kTypeCount; ++type)
      if (GroupOf(type) == type) named.push_back(type);
    return named;
  }();
  return groups;
}

void SplitNode(const std::string& node, std::string& product, std::string& name) {
  const size_t split = node.find('\n');
  product = node.substr(0, split);
  name = node.substr(split + 1);
}

// A name folded only to be looked up.
std::string& LookupScratch() {
  thread_local std::string scratch;
  return scratch;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the text is a full path as RemovalGuard::Normalise writes it: a drive, then names
// without "/", "." or "..", doubled separators, trailing dots or blanks, or anything else the
// guard might read another way. Nearly every logged path is; only the others are normalised.
bool IsNormalisedPath(std::string_view text) {
  if (text.size() < 4 || !IsLetter(text[0]) || text[1] != ':' || text[2] != '\\') return false;
  char previous = '\\';
  for (size_t i = 3; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == ':' || c == '*' || c == '?' ||
        c == '"' || c == '<' || c == '>' || c == '|')
      return false;
    if (c == '\\' && (previous == '\\' || previous == '.' || previous == ' ')) return false;
    previous = c;
  }
  return previous != '\\' && previous != '.' && previous != ' ';
}

// The text a path item is counted by: the path as the removal guard will judge it.
class PathKey {
 public:
  explicit PathKey(std::string_view item) : view_(ComparedText(item)) {
    if (IsNormalisedPath(view_)) return;
    normalised_ = RemovalGuard::Normalise(CStdString(view_));
    view_ = normalised_;
  }
  std::string_view view() const { return view_; }

 private:
  std::string_view view_;
  CStdString normalised_;
};

size_t KeyCount(const UninstallLog& log) {
  size_t keys = 0;
  for (const auto& section : log.GetSections()) keys += section->KeyCount();
  return keys;
}

// Memory for the buckets of that many keys (at most half of them used), their facts and their
// text, when that is enough to fill large pages.
std::shared_ptr<ModelMemory> KeyTableMemory(size_t keys, size_t factsBytes) {
  constexpr size_t kBucketBytes = 8;
  constexpr size_t kTextBytes = 64;
  size_t buckets = 16;
  while (keys * 2 > buckets) buckets *= 2;
  const size_t bytes = buckets * kBucketBytes + keys * kTextBytes + factsBytes;
  if (bytes < ModelMemory::kSmallestFile) return nullptr;
  return std::make_shared<ModelMemory>(bytes);
}

void Add(std::unordered_map<std::string, int>& counts, const std::string& key, int amount) {
  if (amount == 0) return;
  const int count = counts[key] += amount;
  if (count == 0) counts.erase(key);
}

}  // namespace

UninstallLogIndex::UninstallLogIndex(const UninstallLog& log)
    : log_(log),
      memory_(KeyTableMemory(KeyCount(log), KeyTable::FactsBytes(KeyCount(log)))),
      keys_(ModelMemory::Of(memory_), log.HoldText()) {
  const size_t keys = KeyCount(log_);
  keys_.reserve(keys);
  sectionNumbers_.reserve(log_.GetSections().size());
  std::string folded;
  std::vector<std::string_view> sectionKeys;
  for (const auto& section : log_.GetSections()) {
    const uint32_t number = sectionNumber(FoldAsciiInto(section->GetName(), folded));
    if (sectionKeys_.size() <= number) sectionKeys_.resize(number + 1);
    // The walk counts the keys of the section the name finds, as countKeys does after the build.
    std::vector<KeyFacts*>* facts =
        log_.FindSection(section->GetName()) == section.get() ? &sectionKeys_[number] : nullptr;
    if (facts) facts->reserve(section->KeyCount());
    sectionKeys.clear();
    section->ForEachPair(
        [&](std::string_view key, std::string_view) { sectionKeys.push_back(key); });
    keys_.obtainEach(sectionKeys, [&](KeyFacts& found) {
      found.holders.add(number, moreHolders_);
      if (facts) facts->push_back(&found);
    });
  }
  build();
  // What keys come later take memory of their own.
  if (memory_) memory_->Close();
  // From here on a section's keys are counted from the log itself, as they change.
  sectionKeys_.clear();
  sectionKeys_.shrink_to_fit();
}

void UninstallLogIndex::build() {
  IniSection* root = log_.FindSection(kRoot);
  if (!root) return;
  // Every product that installed a component of [Install], also one whose only entry there is
  // a shared component.
  for (const CStdString& key : SectionKeys(*root)) {
    CStdString name;
    CStdString qualifier;
    UninstallLog::splitQualifiedName(key, name, qualifier);
    addProduct(FoldedAscii(qualifier));
    ++rootEntries_[FoldedAscii(qualifier)];
    if (!log_.isShared(name)) continue;
    std::vector<CStdString> installedBy;
    StringTokenizer(log_.getSpecialValue(name, "InstalledBy"), ',', StringTokenizer::kTrimFirst)
        .Tokenize(installedBy);
    for (const CStdString& product : installedBy) addProduct(FoldedAscii(product));
  }
  for (const std::string& product : products_) {
    const Node node = product + "\n" + kRoot;
    parents_[node] = 1;
    toReach_.push_back(node);
  }
  settle();
}

void UninstallLogIndex::Holders::add(uint32_t section, Overflow& overflow) {
  if (empty()) {
    first_ = section;
    return;
  }
  if (more_ == 0) {
    overflow.emplace_back();
    more_ = static_cast<uint32_t>(overflow.size());
  }
  overflow[more_ - 1].push_back(section);
}

void UninstallLogIndex::Holders::remove(uint32_t section, Overflow& overflow) {
  if (empty()) return;
  std::vector<uint32_t>* others = more_ ? &overflow[more_ - 1] : nullptr;
  if (first_ == section) {
    first_ = others ? others->front() : kNone;
    if (others) others->erase(others->begin());
  } else if (others) {
    const auto held = std::find(others->begin(), others->end(), section);
    if (held == others->end()) return;
    others->erase(held);
  }
  // An emptied place of the overflow stays unused: few keys ever have one.
  if (others && others->empty()) more_ = 0;
}

void UninstallLogIndex::KeyTable::reserve(size_t keys) {
  index_.Reserve(keys);
}

size_t UninstallLogIndex::KeyTable::FactsBytes(size_t keys) {
  static_assert(sizeof(KeyFacts) == 64, "the facts of a key fill one cache line");
  return (keys + kChunkSize - 1) / kChunkSize * kChunkSize * sizeof(KeyFacts);
}

void UninstallLogIndex::KeyTable::ChunkRelease::operator()(KeyFacts* facts) const {
  std::destroy_n(facts, kChunkSize);
  memory->deallocate(facts, kChunkSize * sizeof(KeyFacts), alignof(KeyFacts));
}

UninstallLogIndex::KeyTable::Chunk UninstallLogIndex::KeyTable::newChunk() {
  void* room = memory_->allocate(kChunkSize * sizeof(KeyFacts), alignof(KeyFacts));
  std::uninitialized_value_construct_n(static_cast<KeyFacts*>(room), kChunkSize);
  return Chunk(static_cast<KeyFacts*>(room), ChunkRelease{memory_});
}

UninstallLogIndex::KeyFacts& UninstallLogIndex::KeyTable::at(int position) const {
  const auto place = static_cast<size_t>(position);
  return chunks_[place >> kChunkBits][place & (kChunkSize - 1)];
}

const UninstallLogIndex::KeyFacts* UninstallLogIndex::KeyTable::find(std::string_view key) const {
  const int position = index_.Find(ComparedText(key), [this](int each) { return at(each).key(); });
  return position < 0 ? nullptr : &at(position);
}

UninstallLogIndex::KeyFacts* UninstallLogIndex::KeyTable::find(std::string_view key) {
  return const_cast<KeyFacts*>(static_cast<const KeyTable*>(this)->find(key));
}

UninstallLogIndex::KeyFacts& UninstallLogIndex::KeyTable::obtain(std::string_view key) {
  return obtain(key, NoCaseIndex::Hash(ComparedText(key)));
}

UninstallLogIndex::KeyFacts& UninstallLogIndex::KeyTable::obtain(std::string_view key,
                                                                 uint32_t hash) {
  const std::string_view compared = ComparedText(key);
  const int position = index_.FindOrAdd(
      compared, hash, [this](int each) { return at(each).key(); },
      [&] {
        if ((static_cast<size_t>(count_) >> kChunkBits) == chunks_.size())
          chunks_.push_back(newChunk());
        KeyFacts& facts = at(count_);
        const std::string_view stored = logText_.Holds(compared) ? compared : text_.Store(compared);
        facts.keyText = stored.data();
        facts.keyLength = static_cast<uint32_t>(stored.size());
        facts.position = count_;
        facts.ownPathForm = IsNormalisedPath(compared);
        return count_++;
      });
  return at(position);
}

UninstallLogIndex::KeyFacts& UninstallLogIndex::KeyTable::obtainAfter(std::string_view key,
                                                                      int earlier) {
  // Facts are never forgotten, so the facts at a position whose key is this key are its facts.
  const std::string_view compared = ComparedText(key);
  const int last = std::min(count_, earlier + 1 + kLookAhead);
  for (int position = std::max(earlier + 1, 0); position < last; ++position)
    if (NoCaseIndex::Equal(at(position).key(), compared)) return at(position);
  return obtain(key);
}

bool UninstallLogIndex::CountsPaths(int group) {
  return group == UninstallLog::kFile || group == UninstallLog::kShortcut;
}

UninstallLogIndex::KeyFacts& UninstallLogIndex::pathFacts(KeyFacts& facts) {
  if (facts.ownPathForm) return facts;
  return keys_.obtain(PathKey(facts.key()).view());
}

void UninstallLogIndex::addUsers(int group, std::string_view key, int amount) {
  if (amount == 0) return;
  KeyFacts& facts = CountsPaths(group) ? keys_.obtain(PathKey(key).view()) : keys_.obtain(key);
  facts.users[group] += amount;
}

uint32_t UninstallLogIndex::sectionNumber(const std::string& section) {
  const auto added =
      sectionNumbers_.try_emplace(section, static_cast<uint32_t>(sectionNames_.size()));
  if (added.second) {
    sectionNames_.push_back(&added.first->first);
    readers_.emplace_back();
    mainOwners_.emplace_back();
  }
  return added.first->second;
}

void UninstallLogIndex::addProduct(const std::string& product) {
  if (std::find(products_.begin(), products_.end(), product) == products_.end())
    products_.push_back(product);
}

int UninstallLogIndex::users(int type, const CStdString& item) const {
  const int group = GroupOf(type);
  if (struck_ && NoCaseIndex::Equal(ComparedText(item), struck_->key()))
    return struck_->users[group];
  const KeyFacts* facts = CountsPaths(group) ? keys_.find(PathKey(item).view()) : keys_.find(item);
  return facts ? facts->users[group] : 0;
}

bool UninstallLogIndex::isComponent(const CStdString& name) const {
  return components_.count(FoldAsciiInto(name, LookupScratch())) != 0;
}

bool UninstallLogIndex::onlyHolder(const CStdString& key, std::string& section) const {
  section.clear();
  const KeyFacts* found = keys_.find(key);
  if (!found || found->holders.empty()) return true;
  if (!found->holders.single()) return false;
  // Each section on the way up is held by exactly one other, up to [Install].
  std::vector<uint32_t> passed;
  for (uint32_t current = found->holders.front(); *sectionNames_[current] != kRoot;) {
    if (std::find(passed.begin(), passed.end(), current) != passed.end()) return false;
    passed.push_back(current);
    const KeyFacts* up = keys_.find(*sectionNames_[current]);
    if (!up || !up->holders.single()) return false;
    current = up->holders.front();
  }
  section = *sectionNames_[found->holders.front()];
  return true;
}

std::string UninstallLogIndex::sectionName(int group, const std::string& product,
                                           const std::string& name) const {
  std::string section = name + UninstallLog::typeSuffix(group);
  if (!product.empty() && !log_.isShared(name)) section += "," + product;
  return FoldedAscii(section);
}

std::string UninstallLogIndex::childFor(const std::string& product, const CStdString& key) const {
  CStdString name;
  CStdString qualifier;
  UninstallLog::splitQualifiedName(key, name, qualifier);
  const bool child = log_.isShared(name) ? log_.specialListContains(name, "InstalledBy", product)
                                         : FoldedAscii(qualifier) == product;
  return child ? FoldedAscii(name) : std::string();
}

void UninstallLogIndex::countKeys(int group, const std::string& section, uint32_t number,
                                  int weight) {
  if (number < sectionKeys_.size()) {
    // Building: the first pass found the section's keys, each with facts that hold it.
    for (KeyFacts* facts : sectionKeys_[number]) countedFacts(group, *facts).users[group] += weight;
    return;
  }
  IniSection* found = log_.FindSection(section);
  if (!found) return;
  found->ForEachPair([&](std::string_view key, std::string_view) { addUsers(group, key, weight); });
}

void UninstallLogIndex::reach(const Node& node) {
  std::string product;
  std::string name;
  SplitNode(node, product, name);
  ++components_[name];
  for (int group : Groups()) {
    const std::string section = sectionName(group, product, name);
    const uint32_t number = sectionNumber(section);
    ++readers_[number][static_cast<size_t>(group)];
    countKeys(group, section, number, 1);
  }
  const std::string main = sectionName(UninstallLog::kComponent, product, name);
  mainOwners_[sectionNumber(main)].push_back(node);
  if (IniSection* section = log_.FindSection(main)) {
    for (const CStdString& key : SectionKeys(*section)) {
      const std::string child = childFor(product, key);
      if (!child.empty()) addEdge(product, child);
    }
  }
}

void UninstallLogIndex::leave(const Node& node) {
  std::string product;
  std::string name;
  SplitNode(node, product, name);
  Add(components_, name, -1);
  for (int group : Groups()) {
    const std::string section = sectionName(group, product, name);
    const uint32_t number = sectionNumber(section);
    --readers_[number][static_cast<size_t>(group)];
    countKeys(group, section, number, -1);
  }
  const std::string main = sectionName(UninstallLog::kComponent, product, name);
  std::vector<Node>& owners = mainOwners_[sectionNumber(main)];
  const auto owner = std::find(owners.begin(), owners.end(), node);
  if (owner != owners.end()) owners.erase(owner);
  if (IniSection* section = log_.FindSection(main)) {
    for (const CStdString& key : SectionKeys(*section)) {
      const std::string child = childFor(product, key);
      if (!child.empty()) removeEdge(product, child);
    }
  }
}

void UninstallLogIndex::addEdge(const std::string& product, const std::string& child) {
  const Node node = product + "\n" + child;
  const int parents = ++parents_[node];
  if (parents == 1)
    toReach_.push_back(node);
  else
    treeShaped_ = false;
}

void UninstallLogIndex::removeEdge(const std::string& product, const std::string& child) {
  const auto found = parents_.find(product + "\n" + child);
  if (found == parents_.end() || --found->second > 0) return;
  toLeave_.push_back(found->first);
  parents_.erase(found);
}

void UninstallLogIndex::settle() {
  while (!toReach_.empty() || !toLeave_.empty()) {
    if (!toReach_.empty()) {
      const Node node = toReach_.back();
      toReach_.pop_back();
      reach(node);
    } else {
      const Node node = toLeave_.back();
      toLeave_.pop_back();
      leave(node);
    }
  }
}

bool UninstallLogIndex::readsItems(uint32_t number) const {
  for (int group : Groups())
    if (group != UninstallLog::kComponent && readers_[number][static_cast<size_t>(group)] != 0)
      return true;
  return false;
}

const UninstallLogIndex::ToldSection& UninstallLogIndex::toldSection(const CStdString& section) {
  if (!told_.known || told_.text != section) {
    told_.text = section;
    told_.number = sectionNumber(FoldAsciiInto(section, told_.folded));
    told_.known = true;
  }
  return told_;
}

bool UninstallLogIndex::keyAdded(const CStdString& section, const CStdString& key) {
  struck_ = nullptr;
  const ToldSection& told = toldSection(section);
  const uint32_t number = told.number;
  const bool main = !mainOwners_[number].empty();
  if (main && readsItems(number)) return false;
  if (told.folded == kRoot) {
    // A product the index does not know walks from [Install] too.
    CStdString component;
    CStdString qualifier;
    UninstallLog::splitQualifiedName(key, component, qualifier);
    if (log_.isShared(component) ||
        std::find(products_.begin(), products_.end(), FoldedAscii(qualifier)) == products_.end())
      return false;
    ++rootEntries_[FoldedAscii(qualifier)];
  }
  if (main) {
    // Reached with the key already in place would count it twice: the edges go first, the
    // key's readers after them.
    for (const Node& node : std::vector<Node>(mainOwners_[number])) {
      std::string product;
      std::string ignored;
      SplitNode(node, product, ignored);
      const std::string child = childFor(product, key);
      if (!child.empty()) addEdge(product, child);
    }
    settle();
  }
  // One lookup of the key's facts serves every group but a path group of a key written in
  // another form than the guard's.
  KeyFacts& facts = keys_.obtain(key);
  for (int group : Groups()) {
    const int readers = readers_[number][static_cast<size_t>(group)];
    if (readers != 0) countedFacts(group, facts).users[group] += readers;
  }
  facts.holders.add(number, moreHolders_);
  return true;
}

bool UninstallLogIndex::keyRemoved(const CStdString& section, const CStdString& key) {
  struck_ = nullptr;
  const ToldSection& told = toldSection(section);
  const uint32_t number = told.number;
  if (told.folded == kRoot && !rootEntryLeaves(key)) return false;
  if (!mainOwners_[number].empty()) {
    if (readsItems(number)) return false;
    std::vector<std::string> children;
    for (const Node& node : mainOwners_[number]) {
      std::string product;
      std::string ignored;
      SplitNode(node, product, ignored);
      const std::string child = childFor(product, key);
      if (child.empty()) continue;
      // A component reached twice may still be reached after one edge goes, or not.
      if (!treeShaped_) return false;
      children.push_back(product + "\n" + child);
    }
    for (const std::string& node : children) {
      std::string product;
      std::string child;
      SplitNode(node, product, child);
      removeEdge(product, child);
    }
    // The components that leave still count the key, which is still in place.
    settle();
  }
  // The removal strikes a section's keys in the order the log holds them, and the index was
  // built in that order: the struck key's facts are nearly always close after the last ones.
  KeyFacts& facts = keys_.obtainAfter(key, lastStruck_);
  lastStruck_ = facts.position;
  for (int group : Groups()) {
    const int readers = readers_[number][static_cast<size_t>(group)];
    if (readers != 0) countedFacts(group, facts).users[group] -= readers;
  }
  facts.holders.remove(number, moreHolders_);
  // Of a key that is its own path form every group counts these facts.
  if (facts.ownPathForm) struck_ = &facts;
  return true;
}

bool UninstallLogIndex::sectionRemoved(IniSection& section) {
  for (const CStdString& key : SectionKeys(section))
    if (!keyRemoved(section.GetName(), key)) return false;
  return true;
}

bool UninstallLogIndex::rootEntryLeaves(const CStdString& key) {
  CStdString component;
  CStdString qualifier;
  UninstallLog::splitQualifiedName(key, component, qualifier);
  // A shared component's entry gives the products of its "InstalledBy" list too.
  if (log_.isShared(component)) return false;
  const auto entries = rootEntries_.find(FoldedAscii(qualifier));
  return entries != rootEntries_.end() && --entries->second > 0;
}

bool UninstallLogIndex::productLeft(const CStdString& product, const CStdString& sharedComponent) {
  struck_ = nullptr;
  // The product may have walked from [Install] only through shared components.
  if (rootEntries_.count(FoldAsciiInto(product, LookupScratch())) == 0) return false;
  const auto found = parents_.find(FoldedAscii(product) + "\n" + FoldedAscii(sharedComponent));
  if (found == parents_.end()) return true;
  if (!treeShaped_) return false;
  toLeave_.push_back(found->first);
  parents_.erase(found);
  settle();
  return true;
}
