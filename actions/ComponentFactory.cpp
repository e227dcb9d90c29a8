// The factory's component half: a component from the main section of its description file,
// with its five action sets.
#include <cstdlib>
#include <utility>

#include "CustomFactory.h"
#include "InstallComponent.h"
#include "UninstallerComponent.h"
#include "common/DebugLog.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "datamodel/CifFile.h"
#include "datamodel/ComponentInfo.h"
#include "datamodel/GlobalUninstallLog.h"
#include "datamodel/ProductIni.h"
#include "datamodel/UninstallLog.h"

// Supplies the "Language" value of each component's section; while it is null the language is
// taken as empty.
IniFile* CurrentInstallScript = nullptr;

namespace {

// The description file as the action-list builder reads it.
class CifActionSource : public ActionSource {
 public:
  // Holds a reference only, so the description file must outlive this object.
  explicit CifActionSource(CifFile& cif) : cif_(cif) {}
  bool GetActions(const CStdString& componentSection, const CStdString& section,
                  std::vector<CStdString>& lines, bool componentPrefix) override {
    return cif_.GetActions(componentSection, section, lines, componentPrefix);
  }
  bool HasSection(const CStdString& section) const override {
    return cif_.getCifSection(section) != nullptr;
  }
  CStdString GetValue(const CStdString& section, const CStdString& key) const override {
    CStdString value;
    // A missing section gives the same empty value as a missing key.
    if (CifSection* found = cif_.getCifSection(section)) found->GetValue(key, value);
    return value;
  }
  CStdString GetFileName() const override { return cif_.GetFileName(); }

 private:
  CifFile& cif_;
};

std::vector<CStdString> Split(const CStdString& text) {
  std::vector<CStdString> parts;
  StringTokenizer(text, ',', StringTokenizer::kTrimFirst).Tokenize(parts);
  return parts;
}

// Whether a component of this version may install over the installed one: only an older
// installed version, or an unknown one, gives way.
bool VersionAllowsInstall(const CStdString& version, const CStdString& installed) {
  if (version.IsEmpty() || installed.IsEmpty()) return true;
  std::vector<CStdString> mine;
  std::vector<CStdString> theirs;
  StringTokenizer(version, '.').Tokenize(mine);
  StringTokenizer(installed, '.').Tokenize(theirs);
  // Parts are compared as numbers, from the left, and the first difference decides. 1.10 goes over
  // 1.9 because 10 is more than 9, while 2.0 does not go over 2.1.
  for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
    const int a = std::atoi(mine[i].c_str());
    const int b = std::atoi(theirs[i].c_str());
    if (a != b) return a > b;
  }
  // All shared parts are equal here. The same version may install again, and extra parts count as
  // newer: 1.2.1 goes over 1.2, but 1.2 goes over neither 1.2.1 nor 1.2.0.
  return theirs.size() <= mine.size();
}

// The version the uninstall log records for the component: from the run's own log once it is
// loaded, so that building each component does not read the file again.
CStdString InstalledVersion(const CStdString& component) {
  CStdString productKey;
  ProductIni::GetProductKey(productKey);
  UninstallLog& log = GlobalUninstallLog();
  if (log.isLoaded()) {
    // The run's log is shared, so its qualifier is switched to this product for the one lookup and
    // then put back for its other users.
    const CStdString qualifier = log.getQualifier();
    log.setQualifier(productKey);
    const CStdString version = log.getSpecialValue(component, "Version");
    log.setQualifier(qualifier);
    return version;
  }
  // The run's log is not loaded yet, so a separate object is asked and the shared one stays
  // untouched.
  UninstallLog installed(0);
  installed.setQualifier(productKey);
  return installed.getSpecialValue(component, "Version");
}

}  // namespace

// Splits the name, brings the description file to the right language, creates the component and
// then fills its action sets. Returns null when the component cannot be created or one of its
// lists fails.
std::unique_ptr<InstallComponent> CustomFactory::doMake(const CStdString& componentName,
                                                        CifFile& cif) {
  CStdString rest = componentName;
  CStdString instanceName;
  // The instance name is cut off before the last dot is looked for, so dots inside it do no harm.
  // "Suite.Viewer#v1.2" gives instance "v1.2" and section "Viewer"; without the "#" part both are
  // "Viewer".
  const int hash = rest.ReverseFind('#');
  if (hash >= 0) {
    instanceName = rest.Mid(hash + 1);
    rest = rest.Left(hash);
  }
  const int dot = rest.ReverseFind('.');
  const CStdString sectionName = dot < 0 ? rest : rest.Mid(dot + 1);
  if (hash < 0) instanceName = sectionName;

  const CStdString language =
      CurrentInstallScript ? CurrentInstallScript->GetValue(sectionName, "Language") : CStdString();
  // The comparison must come before setLanguage, which replaces the language compared against.
  // Unloading makes the block below read the file again; with an unchanged language a loaded file
  // is reused.
  if (language.CompareNoCase(cif.getLanguage().c_str()) != 0) cif.unload();
  cif.setLanguage(language);
  if (!cif.isLoaded()) {
    cif.Read(cif.GetFileName());
    cif.Initialize(CurrentInstallScript);
  }
  cif.setComponent(componentName);

  std::unique_ptr<InstallComponent> component =
      createObject(componentName, sectionName, cif, instanceName);
  if (!component) {
    GetDebugLog() << "CustomFactory::doMake: Could not create object for component "
                  << componentName << std::endl;
    return nullptr;
  }
  // The cast holds because createObject makes a GenericComponent or a class derived from it;
  // returning another kind there would break it.
  auto* generic = static_cast<GenericComponent*>(component.get());
  CifActionSource source(cif);
  bool built = true;
  const std::pair<ActionSet*, const char*> sets[] = {
      {&generic->getActions(), "_Actions"},
      {&generic->getCleanupActions(), "_Cleanup"},
      {&generic->getPreInstallActions(), "_PreInstall"},
      {&generic->getPostInstallActions(), "_PostInstall"},
      {&generic->getUninstallActions(), "_Uninstall"},
  };
  for (const auto& set : sets)
    built = getActionList(*set.first, sectionName, set.second, source, true) && built;
  // One bad list discards the whole component, including the sets that were built.
  if (!built) {
    GetDebugLog() << "CustomFactory::doMake: Fatal error making action lists for component "
                  << componentName << std::endl;
    return nullptr;
  }
  return component;
}

// Makes the component object with its action sets still empty, for doMake to fill. The checks run
// first, and each one that fails logs its reason and returns null, so no object is built for a
// component that cannot be used here.
std::unique_ptr<InstallComponent> CustomFactory::createObject(const CStdString& componentName,
                                                              const CStdString& sectionName,
                                                              CifFile& cif,
                                                              const CStdString& instanceName) {
  CifSection* main = cif.getCifSection(sectionName);
  if (!main) {
    GetDebugLog() << "CustomFactory::createObject: Could not find main section for component "
                  << sectionName << ", CIF=" << cif.GetFileName() << std::endl;
    return nullptr;
  }
  // Without such a requirements object there is nothing to satisfy and the component goes on.
  if (CifExtReq* conditions = cif.getExtReq(sectionName, "_ExtReq")) {
    if (!conditions->isValid()) {
      GetDebugLog() << "CustomFactory::createObject: External requirements are invalid for "
                       "component "
                    << sectionName << std::endl;
      return nullptr;
    }
    // Zero is the answer for satisfied requirements, so the test is for any other value.
    if (conditions->IsExtReqSatisfied() != 0) {
      GetDebugLog() << "CustomFactory::createObject: External requirements not satisfied for "
                       "component "
                    << sectionName << std::endl;
      return nullptr;
    }
  }
  const auto value = [main](const char* key) { return ComponentValue(*main, key); };

  const CStdString sourceLocation = value("SourceLocation");
  if (!SourceLocationExists(sourceLocation)) {
    GetDebugLog() << "CustomFactory::createObject: Component " << sectionName
                  << " source location does not exist: " << sourceLocation << std::endl;
    return nullptr;
  }
  const CStdString version = value("Version");
  const CStdString oemCommon = value("OEMCommon");
  const bool isOemCommon =
      oemCommon.CompareNoCase("TRUE") == 0 || oemCommon.CompareNoCase("1") == 0;
  // The two flags have opposite defaults: logging stays on unless the value is "FALSE", while a
  // placeholder needs an explicit "TRUE". Empty text therefore means logged and not a placeholder.
  const bool log = value("Log").CompareNoCase("FALSE") != 0;
  const bool placeHolder = value("PlaceHolder").CompareNoCase("TRUE") == 0;
  CStdString requires;
  main->GetQualifiedValue("Requires", requires);

  std::vector<CStdString> platform = Split(value("Platform"));
  // The test has to come before the construction below, which moves the platform list away.
  if (!RunsOnThisWindows(platform)) {
    GetDebugLog() << "CustomFactory::createObject: Component " << sectionName
                  << " cannot run on this platform." << std::endl;
    return nullptr;
  }
  const CStdString installDirectory = cif.getInstallDir(componentName);

  std::unique_ptr<GenericComponent> component;
  // Only the class differs between the branches; a constructor argument changed in one has to be
  // changed in the other.
  if (sectionName.CompareNoCase("Uninstaller") == 0)
    component = std::make_unique<UninstallerComponent>(
        instanceName, version, sourceLocation, installDirectory, isOemCommon, Split(requires),
        std::move(platform), Split(value("SubComponents")), Split(value("GroupComponents")),
        Split(value("Templates")));
  else
    component = std::make_unique<GenericComponent>(
        instanceName, version, sourceLocation, installDirectory, isOemCommon, Split(requires),
        std::move(platform), Split(value("SubComponents")), Split(value("GroupComponents")),
        Split(value("Templates")));
  // The names differ only when the component name carried its own "#" part, so the full name is
  // stored for such instances alone.
  if (instanceName.CompareNoCase(sectionName.c_str()) != 0) component->setFullName(componentName);
  component->setLog(log);
  component->setPlaceHolder(placeHolder);

  // A newer installed version does not stop the component from being made, it only clears this
  // flag. The lookup uses the section name, so all instances of a section are compared with the
  // same recorded version.
  component->setInstallAllowed(VersionAllowsInstall(version, InstalledVersion(sectionName)));
  return component;
}
