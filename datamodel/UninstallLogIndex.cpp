#include "UninstallLogIndex.h"

#include <algorithm>

#include "UninstallLog.h"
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

void Add(std::unordered_map<std::string, int>& counts, const std::string& key, int amount) {
  if (amount == 0) return;
  const int count = counts[key] += amount;
  if (count == 0) counts.erase(key);
}

}  // namespace

UninstallLogIndex::UninstallLogIndex(const UninstallLog& log) : log_(log) {
  size_t keys = 0;
  for (const auto& section : log_.GetSections()) keys += section->KeyCount();
  keys_.reserve(keys);
  sectionNumbers_.reserve(log_.GetSections().size());
  for (const auto& section : log_.GetSections()) {
    const uint32_t number = sectionNumber(FoldedAscii(section->GetName()));
    for (const CStdString& key : SectionKeys(*section))
      factsOf(FoldedAscii(key)).holders.push_back(number);
  }
  IniSection* root = log_.FindSection(kRoot);
  if (!root) return;
  // Every product that installed a component of [Install], also one whose only entry there is
  // a shared component.
  for (const CStdString& key : SectionKeys(*root)) {
    CStdString name;
    CStdString qualifier;
    UninstallLog::splitQualifiedName(key, name, qualifier);
    addProduct(FoldedAscii(qualifier));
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

UninstallLogIndex::KeyFacts& UninstallLogIndex::factsOf(const std::string& key) {
  return keys_[key];
}

void UninstallLogIndex::forgetIfEmpty(std::unordered_map<std::string, KeyFacts>::iterator found) {
  const KeyFacts& facts = found->second;
  if (!facts.holders.empty()) return;
  for (int users : facts.users)
    if (users != 0) return;
  keys_.erase(found);
}

void UninstallLogIndex::addUsers(int group, const std::string& key, int amount) {
  if (amount == 0) return;
  const auto found = keys_.try_emplace(key).first;
  found->second.users[group] += amount;
  forgetIfEmpty(found);
}

uint32_t UninstallLogIndex::sectionNumber(const std::string& section) {
  const auto added =
      sectionNumbers_.try_emplace(section, static_cast<uint32_t>(sectionNames_.size()));
  if (added.second) {
    sectionNames_.push_back(&added.first->first);
    readers_.emplace_back();
  }
  return added.first->second;
}

void UninstallLogIndex::addProduct(const std::string& product) {
  if (std::find(products_.begin(), products_.end(), product) == products_.end())
    products_.push_back(product);
}

int UninstallLogIndex::users(int type, const CStdString& item) const {
  const auto found = keys_.find(FoldedAscii(item));
  return found == keys_.end() ? 0 : found->second.users[GroupOf(type)];
}

bool UninstallLogIndex::isComponent(const CStdString& name) const {
  return components_.count(FoldedAscii(name)) != 0;
}

bool UninstallLogIndex::onlyHolder(const CStdString& key, std::string& section) const {
  section.clear();
  const auto found = keys_.find(FoldedAscii(key));
  if (found == keys_.end() || found->second.holders.empty()) return true;
  if (found->second.holders.size() != 1) return false;
  // Each section on the way up is held by exactly one other, up to [Install].
  std::vector<uint32_t> passed;
  for (uint32_t current = found->second.holders.front(); *sectionNames_[current] != kRoot;) {
    if (std::find(passed.begin(), passed.end(), current) != passed.end()) return false;
    passed.push_back(current);
    const auto up = keys_.find(*sectionNames_[current]);
    if (up == keys_.end() || up->second.holders.size() != 1) return false;
    current = up->second.holders.front();
  }
  section = *sectionNames_[found->second.holders.front()];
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

void UninstallLogIndex::countKeys(int group, const std::string& section, int weight) {
  IniSection* found = log_.FindSection(section);
  if (!found) return;
  for (const CStdString& key : SectionKeys(*found)) addUsers(group, FoldedAscii(key), weight);
}

void UninstallLogIndex::reach(const Node& node) {
  std::string product;
  std::string name;
  SplitNode(node, product, name);
  ++components_[name];
  for (int group : Groups()) {
    const std::string section = sectionName(group, product, name);
    ++readers_[sectionNumber(section)][static_cast<size_t>(group)];
    countKeys(group, section, 1);
  }
  const std::string main = sectionName(UninstallLog::kComponent, product, name);
  mainSectionOf_[main].push_back(node);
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
    --readers_[sectionNumber(section)][static_cast<size_t>(group)];
    countKeys(group, section, -1);
  }
  const std::string main = sectionName(UninstallLog::kComponent, product, name);
  std::vector<Node>& owners = mainSectionOf_[main];
  const auto owner = std::find(owners.begin(), owners.end(), node);
  if (owner != owners.end()) owners.erase(owner);
  if (owners.empty()) mainSectionOf_.erase(main);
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

bool UninstallLogIndex::listsAndLogs(const std::string& section, uint32_t number) const {
  if (mainSectionOf_.count(section) == 0) return false;
  for (int group : Groups())
    if (group != UninstallLog::kComponent && readers_[number][static_cast<size_t>(group)] != 0)
      return true;
  return false;
}

bool UninstallLogIndex::keyAdded(const CStdString& section, const CStdString& key) {
  const std::string name = FoldedAscii(section);
  const uint32_t number = sectionNumber(name);
  if (listsAndLogs(name, number)) return false;
  const auto owners = mainSectionOf_.find(name);
  if (name == kRoot) {
    // A product the index does not know walks from [Install] too.
    CStdString component;
    CStdString qualifier;
    UninstallLog::splitQualifiedName(key, component, qualifier);
    if (log_.isShared(component) ||
        std::find(products_.begin(), products_.end(), FoldedAscii(qualifier)) == products_.end())
      return false;
  }
  if (owners != mainSectionOf_.end()) {
    // Reached with the key already in place would count it twice: the edges go first, the
    // key's readers after them.
    for (const Node& node : std::vector<Node>(owners->second)) {
      std::string product;
      std::string ignored;
      SplitNode(node, product, ignored);
      const std::string child = childFor(product, key);
      if (!child.empty()) addEdge(product, child);
    }
    settle();
  }
  // One lookup of the key's facts serves every group.
  KeyFacts& facts = factsOf(FoldedAscii(key));
  for (int group : Groups()) facts.users[group] += readers_[number][static_cast<size_t>(group)];
  facts.holders.push_back(number);
  return true;
}

bool UninstallLogIndex::keyRemoved(const CStdString& section, const CStdString& key) {
  const std::string name = FoldedAscii(section);
  const uint32_t number = sectionNumber(name);
  if (listsAndLogs(name, number)) return false;
  const auto owners = mainSectionOf_.find(name);
  if (owners != mainSectionOf_.end()) {
    std::vector<std::string> children;
    for (const Node& node : owners->second) {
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
  // One lookup of the key's facts serves every group.
  const auto facts = keys_.try_emplace(FoldedAscii(key)).first;
  for (int group : Groups())
    facts->second.users[group] -= readers_[number][static_cast<size_t>(group)];
  std::vector<uint32_t>& sections = facts->second.holders;
  const auto held = std::find(sections.begin(), sections.end(), number);
  if (held != sections.end()) sections.erase(held);
  forgetIfEmpty(facts);
  return true;
}

bool UninstallLogIndex::sectionRemoved(IniSection& section) {
  for (const CStdString& key : SectionKeys(section))
    if (!keyRemoved(section.GetName(), key)) return false;
  return true;
}

bool UninstallLogIndex::productLeft(const CStdString& product, const CStdString& sharedComponent) {
  const auto found = parents_.find(FoldedAscii(product) + "\n" + FoldedAscii(sharedComponent));
  if (found == parents_.end()) return true;
  if (!treeShaped_) return false;
  toLeave_.push_back(found->first);
  parents_.erase(found);
  settle();
  return true;
}
