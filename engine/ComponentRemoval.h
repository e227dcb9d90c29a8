// Uninstalls the components that the uninstall script marks for removal: each with the
// components below it that the script marks too, as the factory builds it from its description
// file (its "_Uninstall" set, then what the uninstall log records for it); then, when the script
// asks for it, the uninstaller itself. The log is written back.
#pragma once

#include <map>
#include <memory>

#include "actions/CustomFactory.h"
#include "actions/InstallComponent.h"
#include "common/IniFile.h"
#include "common/StdString.h"
#include "datamodel/CifFile.h"
#include "datamodel/ComponentInfo.h"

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
  void Run();

 private:
  // The component with the marked components of its script section below it.
  std::unique_ptr<InstallComponent> build(const CStdString& name, int depth);
  // The component as its description file makes it; one without a usable description only
  // loses what the log records for it.
  std::unique_ptr<InstallComponent> make(const CStdString& name);
  // The description file of that name in the configuration folder, read once per run; null
  // when it is missing.
  CifFile* description(const CStdString& fileName);
  bool marked(const CStdString& section, const CStdString& key) const;
  // What an earlier run could neither delete nor schedule for the restart is removed again, in
  // zombie mode; what still cannot go is recorded again at the end.
  static void takePendingFiles(UninstallLog& log);
  static void recordUnremoved(UninstallLog& log);

  IniFile& script_;
  RemovalProgress* progress_;
  CustomFactory factory_;
  std::unique_ptr<ComponentInfoMap> components_;  // install.map
  std::map<CStdString, std::unique_ptr<CifFile>, LessNoCase> descriptions_;
};
