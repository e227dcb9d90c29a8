// Driver setup information files (INF) in the INI model: which install section serves a
// hardware identifier on the running Windows. Strings ("%Name%") are not substituted.
#pragma once

#include "IniFile.h"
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

// A path that begins with ".." is taken from the program's directory, one level up for each
// leading "..\"; any other path is returned unchanged.
CStdString resolveInfPath(const CStdString& path);
