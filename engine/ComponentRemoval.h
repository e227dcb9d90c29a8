// Uninstalls the components that the uninstall script marks for removal: each with the
// components below it that the script marks too, as the factory builds it from its description
// file (its "_Uninstall" set, then what the uninstall log records for it); then the suite's
// scanner when the script ticks it, and, when the script asks for it, the uninstaller itself
// (which a scanner Windows still knows keeps). The log is written back.
//
// Of a partly chosen component only the components chosen below it go, at every depth; it keeps
// its own set, its logged items and its entry naming the components that stay, so that a later
// run can remove them. A component marked "2" goes whole only when everything below it is chosen
// whole too: each child the uninstall log records for it and each the script names below it;
// otherwise it is partly chosen. The choices below a component stand in the section named by its
// key (written from the tree) and in the section named by its dotted path (written when the
// script was prepared); the first wins where both name a component.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "actions/CustomFactory.h"
#include "actions/InstallComponent.h"
#include "common/IniFile.h"
#include "common/StdString.h"
#include "datamodel/CifFile.h"
#include "datamodel/ComponentInfo.h"
#include "RemovalReport.h"

class RemovalProgress;
class UninstallLog;

class ComponentRemoval {
 public:
  // progress hears of each component as it goes (null: nobody listens).
  ComponentRemoval(IniFile& script, RemovalProgress* progress);
  ~ComponentRemoval();
  ComponentRemoval(const ComponentRemoval&) = delete;
  ComponentRemoval& operator=(const ComponentRemoval&) = delete;

  // Reads the product configuration and loads the engine's uninstall log afresh, with the
  // product's qualifier and the legacy logs taken over into it (each file read once); Run works
  // on it.
  static UninstallLog& LoadLog();
  // The [Uninstall] entries Run removes, in its order: each component chosen whole or in part,
  // and the suite's scanner when it is chosen; never the spooler's entries or the uninstaller's
  // own.
  static std::vector<CStdString> Entries(const IniFile& script);
  void Run();
  // What became of each entry Run removed from, in its order, as the log and the devices say it
  // after the run: whether something of it went (a chosen component no longer in the log, also
  // one that was not there), whether a part not chosen stays, whether something chosen could not
  // go.
  std::vector<RemovalReport::Part> Outcomes() const;
  // The uninstall log as it lies on the disk now: what the next run reads (after a failed write,
  // the one before it).
  static std::unique_ptr<UninstallLog> RecordedLog();
  // What that log still records for a later run: each component this run was to remove that is
  // still installed, with its items, and the files and folders it could neither delete nor
  // schedule.
  int ItemsLeft(UninstallLog& recorded) const;

 private:
  using Components = std::vector<std::unique_ptr<InstallComponent>>;
  struct Choice {
    CStdString name;
    CStdString value;
  };
  // The script's choice for each component below the one at the dotted path whose key is name,
  // marked own; a child the log records and the script does not name follows a whole parent.
  std::vector<Choice> choices(const CStdString& path, const CStdString& name,
                              const CStdString& own) const;
  // Whether the component at the dotted path goes whole: everything below it is chosen whole.
  bool whole(const CStdString& path, const CStdString& name, int depth) const;
  // The component at the dotted path with what is chosen below it.
  std::unique_ptr<InstallComponent> build(const CStdString& path, const CStdString& name,
                                          int depth);
  // What goes below the component at the dotted path: each component chosen whole, with what is
  // chosen below it, and what is chosen below each partly chosen one (a "2" over anything not
  // chosen is partly chosen).
  void chosenBelow(const CStdString& path, const CStdString& name, const CStdString& own, int depth,
                   Components& chosen);
  // The component as its description file makes it; one without a usable description only
  // loses what the log records for it.
  std::unique_ptr<InstallComponent> make(const CStdString& name);
  // The description file of that name in the configuration folder, read once per run; null
  // when it is missing.
  CifFile* description(const CStdString& fileName);
  // What an earlier run could neither delete nor schedule for the restart is removed again, in
  // zombie mode; what still cannot go is recorded again at the end.
  static void takePendingFiles(UninstallLog& log);
  static void recordUnremoved(UninstallLog& log);
  // Removes the suite's scanner devices, as the device-scan action's removal does; true when
  // none is left.
  static bool removeScanner();

  // One entry Run removed from: the dotted paths of the components that were to go.
  struct Entry {
    CStdString key;
    bool whole = false;
    bool failed = false;
    std::vector<CStdString> paths;
    bool scanner = false;
  };

  IniFile& script_;
  RemovalProgress* progress_;
  CustomFactory factory_;
  std::unique_ptr<ComponentInfoMap> components_;  // install.map
  std::map<CStdString, std::unique_ptr<CifFile>, LessNoCase> descriptions_;
  std::vector<Entry> entries_;
  // The paths built for the entry being removed.
  std::vector<CStdString> paths_;
  // Every component the run built, subcomponents included.
  std::set<CStdString, LessNoCase> built_;
};
