// Uninstalls the components that the uninstall script marks for removal: each with the
// components below it that the script marks too, removing what the uninstall log records for
// them; then, when the script asks for it, the uninstaller itself. The log is written back.
#pragma once

#include <memory>

#include "actions/InstallComponent.h"
#include "common/IniFile.h"
#include "common/StdString.h"

class ComponentRemoval {
 public:
  explicit ComponentRemoval(const IniFile& script) : script_(script) {}

  void Run();

 private:
  // The component with the marked components of its script section below it.
  std::unique_ptr<InstallComponent> build(const CStdString& name, int depth) const;
  bool marked(const CStdString& section, const CStdString& key) const;

  const IniFile& script_;
};
