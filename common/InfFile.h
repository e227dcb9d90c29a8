// Driver setup information files (INF) in the INI model: which install section serves a
// hardware identifier on the running Windows. Strings ("%Name%") are not substituted.
#pragma once

#include <vector>

#include "IniFile.h"
#include "OSInfo.h"
#include "StdString.h"

class InfFile : public IniFile {
 public:
  // Reads the file at the resolved path (resolveInfPath); a missing file gives an empty model.
  explicit InfFile(const CStdString& path);
  ~InfFile() override;

  const CStdString& GetPath() const { return path_; }

  // The install section of the device with that hardware identifier on the running system
  // (decorated, "Install.NTx86", when the INF has such a section); empty when no
  // manufacturer's models list it.
  CStdString GetModelsSection(const CStdString& hardwareId);

  // The models section of each manufacturer, decorated for the running Windows from XP on,
  // searched with findInstallSection.
  CStdString findDeviceSection(const CStdString& hardwareId);
  // The install section of the first line of the models section that lists the identifier (a
  // listed identifier matches when it equals the wanted one or is part of it); decorated with
  // "NT" + architecture or "NT" when the INF has that section.
  CStdString findInstallSection(const CStdString& modelsSection, const CStdString& hardwareId,
                                const CStdString& architecture);

 private:
  CStdString path_;
};

// An INF value's comma-separated items, quotes stripped and blanks trimmed.
std::vector<CStdString> SplitInfValue(const CStdString& value);

// The decorations of models sections on that Windows, most specific first ("NTx86.5.1",
// "NTx86.5", "NTx86", "NT.5.1", "NT.5", "NT"); none before XP, which does not decorate them.
// The architecture is the running processor's.
std::vector<CStdString> ModelsSectionDecorations(const OSInfo& os);

// The models section of a "Manufacturer" line's items: the first item, with "." and the first
// of the decorations that one of the other items names.
CStdString DecoratedModelsSection(const std::vector<CStdString>& items,
                                  const std::vector<CStdString>& decorations);

// A path that begins with ".." is taken from the program's directory, one level up for each
// leading "..\"; any other path is returned unchanged.
CStdString resolveInfPath(const CStdString& path);
