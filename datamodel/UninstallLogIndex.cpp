#include "UninstallLogIndex.h"

#include <algorithm>

#include "UninstallLog.h"
#include "common/StringTokenizer.h"

namespace {

const char kRoot[] = "install";

std::string Folded(const CStdString& text) {
  std::string folded(text.c_str());
  for (char& c : folded) c = LowerAscii(c);
  return folded;
}

// Types that share a section suffix share a group, named by the first such type.
int GroupOf(int type) {
  const CStdString suffix = UninstallLog::typeSuffix(type);
  for (int first = 0; first < type; ++first)
    if (UninstallLog::typeSuffix(first) == suffix) return first;
  return type;
}

std::vector<int> Groups() {
  std::vector<int> groups;
  for (int type = 0; type < UninstallLog::kTypeCount; ++type)
    if (GroupOf(type) == type) groups.push_back(type);
  return groups;
}

std::string Key(int group, const std::string& folded) {
  return static_cast<char>('0' + group) + folded;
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
  for (const auto& section : log_.GetSections()) {
    const std::string name = Folded(section->GetName());
    for (const CStdString& key : SectionKeys(*section)) holders_[Folded(key)].push_back(name);
  }
  IniSection* root = log_.FindSection(kRoot);
  if (!root) return;
  // Every product that installed a component of [Install], also one whose only entry there is
  // a shared component.
  for (const CStdString& key : SectionKeys(*root)) {
    CStdString name;
    CStdString qualifier;
    UninstallLog::splitQualifiedName(key, name, qualifier);
    addProduct(Folded(qualifier));
    if (!log_.isShared(name)) continue;
    std::vector<CStdString> installedBy;
    StringTokenizer(log_.getSpecialValue(name, "InstalledBy"), ',', StringTokenizer::kTrimFirst)
        .Tokenize(installedBy);
    for (const CStdString& product : installedBy) addProduct(Folded(product));
  }
  for (const std::string& product : products_) {
    const Node node = product + "\n" + kRoot;
    parents_[node] = 1;
    toReach_.push_back(node);
  }
  settle();
}

void UninstallLogIndex::addProduct(const std::string& product) {
  if (std::find(products_.begin(), products_.end(), product) == products_.end())
    products_.push_back(product);
}

int UninstallLogIndex::users(int type, const CStdString& item) const {
  const auto found = users_.find(Key(GroupOf(type), Folded(item)));
  return found == users_.end() ? 0 : found->second;
}

bool UninstallLogIndex::isComponent(const CStdString& name) const {
  return components_.count(Folded(name)) != 0;
}

bool UninstallLogIndex::onlyHolder(const CStdString& key, std::string& section) const {
  section.clear();
  const auto found = holders_.find(Folded(key));
  if (found == holders_.end() || found->second.empty()) return true;
  if (found->second.size() != 1) return false;
  // Each section on the way up is held by exactly one other, up to [Install].
  std::vector<std::string> passed;
  for (std::string current = found->second.front(); current != kRoot;) {
    if (std::find(passed.begin(), passed.end(), current) != passed.end()) return false;
    passed.push_back(current);
    const auto up = holders_.find(current);
    if (up == holders_.end() || up->second.size() != 1) return false;
    current = up->second.front();
  }
  section = found->second.front();
  return true;
}

std::string UninstallLogIndex::sectionName(int group, const std::string& product,
                                           const std::string& name) const {
  std::string section = name + UninstallLog::typeSuffix(group);
  if (!product.empty() && !log_.isShared(name)) section += "," + product;
  return Folded(section);
}

std::string UninstallLogIndex::childFor(const std::string& product, const CStdString& key) const {
  CStdString name;
  CStdString qualifier;
  UninstallLog::splitQualifiedName(key, name, qualifier);
  const bool child = log_.isShared(name) ? log_.specialListContains(name, "InstalledBy", product)
                                         : Folded(qualifier) == product;
  return child ? Folded(name) : std::string();
}

void UninstallLogIndex::countKeys(int group, const std::string& section, int weight) {
  IniSection* found = log_.FindSection(section);
  if (!found) return;
  for (const CStdString& key : SectionKeys(*found)) Add(users_, Key(group, Folded(key)), weight);
}

void UninstallLogIndex::reach(const Node& node) {
  std::string product;
  std::string name;
  SplitNode(node, product, name);
  ++components_[name];
  for (int group : Groups()) {
    const std::string section = sectionName(group, product, name);
    Add(readers_, Key(group, section), 1);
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
    Add(readers_, Key(group, section), -1);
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

bool UninstallLogIndex::listsAndLogs(const std::string& section) const {
  if (mainSectionOf_.count(section) == 0) return false;
  for (int group : Groups())
    if (group != UninstallLog::kComponent && readers_.count(Key(group, section)) != 0) return true;
  return false;
}

bool UninstallLogIndex::keyAdded(const CStdString& section, const CStdString& key) {
  const std::string name = Folded(section);
  if (listsAndLogs(name)) return false;
  const auto owners = mainSectionOf_.find(name);
  if (name == kRoot) {
    // A product the index does not know walks from [Install] too.
    CStdString component;
    CStdString qualifier;
    UninstallLog::splitQualifiedName(key, component, qualifier);
    if (log_.isShared(component) ||
        std::find(products_.begin(), products_.end(), Folded(qualifier)) == products_.end())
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
  for (int group : Groups()) {
    const auto readers = readers_.find(Key(group, name));
    if (readers != readers_.end()) Add(users_, Key(group, Folded(key)), readers->second);
  }
  holders_[Folded(key)].push_back(name);
  return true;
}

bool UninstallLogIndex::keyRemoved(const CStdString& section, const CStdString& key) {
  const std::string name = Folded(section);
  if (listsAndLogs(name)) return false;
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
  for (int group : Groups()) {
    const auto readers = readers_.find(Key(group, name));
    if (readers != readers_.end()) Add(users_, Key(group, Folded(key)), -readers->second);
  }
  const auto holders = holders_.find(Folded(key));
  if (holders != holders_.end()) {
    std::vector<std::string>& sections = holders->second;
    const auto held = std::find(sections.begin(), sections.end(), name);
    if (held != sections.end()) sections.erase(held);
    if (sections.empty()) holders_.erase(holders);
  }
  return true;
}

bool UninstallLogIndex::sectionRemoved(IniSection& section) {
  for (const CStdString& key : SectionKeys(section))
    if (!keyRemoved(section.GetName(), key)) return false;
  return true;
}

bool UninstallLogIndex::productLeft(const CStdString& product, const CStdString& sharedComponent) {
  const auto found = parents_.find(Folded(product) + "\n" + Folded(sharedComponent));
  if (found == parents_.end()) return true;
  if (!treeShaped_) return false;
  toLeave_.push_back(found->first);
  parents_.erase(found);
  settle();
  return true;
}
