// The suite's record of what it installed ("CvnFiles.ulf" in the system directory): the
// component tree under [Install], and per component the files, directories, registry entries,
// shortcuts and services it put on the computer. Several products share the file; a product's
// own sections carry its qualifier after a comma, a shared component's sections carry none.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "common/IniFile.h"
#include "common/PathObject.h"
#include "common/SortedList.h"
#include "common/StdString.h"

class UninstallLogIndex;

class UninstallLog : public IniFile {
 public:
  // Item types: what callers pass as type.
  static constexpr int kComponent = 0;
  static constexpr int kFile = 1;
  static constexpr int kDirectory = 2;
  static constexpr int kRegistryValue = 3;
  static constexpr int kRegistryKey = 4;
  static constexpr int kShortcut = 5;
  static constexpr int kShortcutFolder = 6;
  static constexpr int kSpecial = 7;
  static constexpr int kService = 8;
  static constexpr int kTypeCount = 9;
  // The section suffix of an item type; empty for the main section and for an invalid type.
  static const char* typeSuffix(int type);

  // Mode 2 leaves the log empty for a later Load; any other mode loads at once.
  explicit UninstallLog(int mode);
  ~UninstallLog() override;

  // Reads the log file, imports the legacy logs, fixes the component tree; with commit saves
  // the result and, once that succeeded, drops what was imported. False only when commit was
  // asked and the log could not be written.
  bool Load(bool importRegistryLog, bool commit);
  bool Read(const PathObject& path);
  // Removes the file instead when the log is marked empty.
  bool Write(const PathObject& path);
  // Writes "CvnFiles.ulf" of the system directory; once that succeeded the legacy
  // "CvnFiles.usr" that Load imported is removed, since the log now holds its contents.
  bool Save();

  static PathObject LogFilePath();
  static PathObject LegacyUserLogPath();
  // Whether any legacy log is there to import: "CvnFiles.usr", "Cvnfiles.log" or the registry
  // log.
  static bool hasLegacyLogs();

  static void splitQualifiedName(const CStdString& qualifiedName, CStdString& name,
                                 CStdString& qualifier);
  bool isShared(const CStdString& component) const;
  void qualify(CStdString& name) const;
  CStdString getSection(int type, const CStdString& component) const;
  // The caller may change the section it is given.
  IniSection* findSection(int type, const CStdString& component, bool create);

  // IniFile's changes of the model, with the log's index dropped: it does not follow them.
  IniSection* GetOrCreateSection(const CStdString& name) override;
  void SetValue(const CStdString& section, const CStdString& key, const CStdString& value);
  std::unique_ptr<IniSection> RemoveSection(const CStdString& name, bool detach);
  void Clear();

  // False when no section could be had, or when the item would not read back as written.
  bool addItem(int type, const CStdString& component, const CStdString& item);
  bool removeItem(int type, const CStdString& component, const CStdString& item);
  // removeItem in the section getSection gave for the type and component: a walk that strikes
  // many items of one component finds the section's name once.
  bool removeItemFrom(const CStdString& section, const CStdString& item);
  bool hasItem(int type, const CStdString& component, const CStdString& item) const;
  void getItems(int type, const CStdString& component, CStdStringList& items) const;
  // The same items in the same order, as views of the log's text instead of copies: valid while
  // their section lives, which striking its other items does not end (striking the last one
  // does: a caller that strikes copies the item first).
  void getItemViews(int type, const CStdString& component,
                    std::vector<std::string_view>& items) const;

  CStdString getSpecialValue(const CStdString& component, const CStdString& key) const;
  void setSpecialValue(const CStdString& component, const CStdString& key, const CStdString& value);
  void addToSpecialList(const CStdString& component, const CStdString& key,
                        const CStdString& value);
  void removeFromSpecialList(const CStdString& component, const CStdString& key,
                             const CStdString& value);
  bool specialListContains(const CStdString& component, const CStdString& key,
                           const CStdString& value) const;
  void getRequiredBy(const CStdString& component, std::vector<CStdString>& names) const;
  bool isInstalledByOthers(const CStdString& component) const;

  bool AddComponent(const CStdString& component, const CStdString& parent, bool shared);
  bool RemoveComponent(const CStdString& component, bool shared);
  bool ChangeComponent(const CStdString& component, const CStdString& oldParent,
                       const CStdString& newParent, bool removeOldParentIfEmpty);

  void getChildren(const CStdString& component, std::vector<CStdString>& children, bool all) const;
  bool isDescendant(const CStdString& root, const CStdString& component,
                    bool thisProductOnly) const;
  bool isInstalled(const CStdString& component, bool thisProductOnly) const;
  bool hasAnyComponent() const;
  void getProductQualifiers(CStdStringList& qualifiers) const;
  // How many components of all products still log the item: each product's walk from
  // [Install] (every product that has an entry there, also through a shared component) counts
  // each component that logs it. Answered from an index built at the first question and kept
  // current by this class's own changes.
  int countItemUsers(int type, const CStdString& item);
  void fixupComponentTree();

  void setQualifier(const CStdString& qualifier) { qualifier_ = qualifier; }
  const CStdString& getQualifier() const { return qualifier_; }
  void setDefaultComponent(const CStdString& component) { defaultComponent_ = component; }
  void setLogIsEmpty(bool empty) { logIsEmpty_ = empty; }
  bool getLogIsEmpty() const { return logIsEmpty_; }
  // Whether Load has read the log file; a log that was not loaded must not be saved over it.
  bool isLoaded() const { return loaded_; }

 private:
  const CStdString& componentOrDefault(const CStdString& component) const;
  // The keys of the type's items in the section, in key order.
  static void itemKeys(int type, const IniSection& section, std::vector<std::string_view>& keys);
  // The key of the component in its parent's section.
  CStdString componentKey(const CStdString& component) const;
  // The sections RemoveComponent takes with the component: its main section and its item
  // sections, never another component's main section.
  // The first section holding the key in a breadth-first search from [Install] over the keys
  // that name sections; null when none does.
  IniSection* firstHolder(const CStdString& key);
  std::vector<CStdString> ownSections(const CStdString& component, bool shared);
  // The section of the type without dropping the index; the caller tells it what changes.
  IniSection* typeSection(int type, const CStdString& component, bool create);
  // Sets the value; a new key is told to the index, a changed "Shared" or "InstalledBy" drops it.
  void setValueIn(IniSection& section, const CStdString& key, const CStdString& value);
  void removeValueFrom(IniSection& section, const CStdString& key);
  void removeSection(const CStdString& name);
  UninstallLogIndex& index();
  // Drops the index when it could not follow a change.
  void follow(bool followed);

  bool logIsEmpty_ = false;
  CStdString qualifier_;
  CStdString defaultComponent_;
  // Load imported "CvnFiles.usr"; Save removes it.
  bool importedUserLog_ = false;
  bool loaded_ = false;
  std::unique_ptr<UninstallLogIndex> index_;
};

// Whether the text, written as an INI key, reads back as the same key. An item of the log is a
// key: one that read back as another would make a removal act on another path than the one
// installed.
bool ReadsBackAsKey(const CStdString& key);
// The keys of a section in key order; a walk of its own, so callers may change the section.
std::vector<CStdString> SectionKeys(IniSection& section);
// Whether one of the names equals the name without regard to case.
bool ContainsNoCase(const std::vector<CStdString>& names, const CStdString& name);
