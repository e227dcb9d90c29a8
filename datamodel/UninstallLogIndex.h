// Who uses what in an uninstall log, derived from the log once and kept current as items and
// components leave it, so that asking who else logs an item costs a lookup instead of a walk of
// the whole component tree.
//
// Per product, the components a walk from [Install] reaches (with the number of reached parents
// that list each); per section, how many reached components of all products read their items
// from it; per item, how many reached components log it. Everything is kept under names folded
// to lower case (A-Z only), as the log compares them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/StdString.h"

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

  void addProduct(const std::string& product);
  void reach(const Node& node);
  void leave(const Node& node);
  // The component the key names when it is a child for the product's walk, else empty.
  std::string childFor(const std::string& product, const CStdString& key) const;
  void addEdge(const std::string& product, const std::string& child);
  void removeEdge(const std::string& product, const std::string& child);
  // Runs the components that came to be reached or left by the edges above.
  void settle();
  // A section that is one reached component's main section and another's item section: a
  // change of it could be counted twice.
  bool listsAndLogs(const std::string& section, uint32_t number) const;
  void countKeys(int group, const std::string& section, int weight);
  std::string sectionName(int group, const std::string& product, const std::string& name) const;

  // What the index knows of a key (folded): the sections that hold it and, per group, how many
  // reached components log it. One entry per key text serves both, so that each item's text is
  // kept once.
  struct KeyFacts {
    std::vector<uint32_t> holders;  // section numbers (sectionNames_), in the order they came
    int users[kGroupSlots] = {};    // by GroupOf(type)
  };
  // The facts of the folded key, made when missing.
  KeyFacts& factsOf(const std::string& key);
  // Forgets facts that no longer say anything.
  void forgetIfEmpty(std::unordered_map<std::string, KeyFacts>::iterator found);
  void addUsers(int group, const std::string& key, int amount);
  // The number of the folded section name, given one when it has none.
  uint32_t sectionNumber(const std::string& section);

  const UninstallLog& log_;
  std::vector<std::string> products_;
  // Node -> reached parents that list it (the root counts one).
  std::unordered_map<Node, int> parents_;
  // Folded component name -> how many products reach it.
  std::unordered_map<std::string, int> components_;
  // Folded key of the whole log -> its facts.
  std::unordered_map<std::string, KeyFacts> keys_;
  // Folded section names and their numbers, and the names by number (the map's own keys, which
  // stay where they are: no name is ever forgotten).
  std::unordered_map<std::string, uint32_t> sectionNumbers_;
  std::vector<const std::string*> sectionNames_;
  // By section number and group: how many reached components read their items from it.
  std::vector<std::array<int, kGroupSlots>> readers_;
  // Folded main section -> the reached components whose children it lists.
  std::unordered_map<std::string, std::vector<Node>> mainSectionOf_;
  std::vector<Node> toReach_;
  std::vector<Node> toLeave_;
  // No component is reached twice for a product: every log written by the installer. Only then
  // does a removed edge tell by its count whether a component is still reached.
  bool treeShaped_ = true;
};
