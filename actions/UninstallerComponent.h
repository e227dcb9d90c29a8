// The suite's uninstaller as a component. Its install adds the suite's Add/Remove Programs
// entry; its uninstall keeps the uninstaller while anything else of the suite remains, and
// otherwise removes it: the files still in use by the running uninstaller go after the process
// ends, through a hidden batch file that deletes them and then itself.
#pragma once

#include <vector>

#include "InstallComponent.h"
#include "common/PathObject.h"

// The uninstaller's own program file, in use while it runs.
extern const char kUninstallerProgramName[];

// Entries the engine's host adds to keep the uninstaller; empty in the uninstaller.
struct KeepUninstallerEntry {
  CStdString name;
  bool keep = false;
};
std::vector<KeepUninstallerEntry>& KeepUninstallerTable();

// Finds the first file action whose target is an executable.
class FindExeOperator : public ActionOperator {
 public:
  bool operator()(Action& action) override;
  const CStdString& getPath() const { return path_; }

 private:
  CStdString path_;
};

class UninstallerComponent : public GenericComponent {
 public:
  using GenericComponent::GenericComponent;

  bool Install() override;
  bool Uninstall() override;
  // Appends the registry actions of the Add/Remove Programs entry to the install set.
  void addToRemovePrograms();
  // Writes and starts the batch file that removes what ZombieList holds after the process.
  void deleteWithBatchFile();

 protected:
  // Whether the computer knows a scanner of the suite, plugged in or not, which keeps the
  // uninstaller.
  virtual bool isScannerPresent();
};

// "cvntemp.bat": a loop per file until it can be deleted, the directories, then itself.
std::vector<CStdString> UninstallerBatchLines(const std::vector<PathObject>& zombies,
                                              const CStdString& batchPath);
