// A component description file (CIF): an INI file whose sections describe the suite's
// components: [<component>] its settings, [<component>_Actions] (and _Cleanup, _PreInstall,
// _PostInstall, _Uninstall, each with a "_64" variant for 64-bit Windows) its action lines,
// [<component>_ExtReq] its condition statements and [Defines] the file's defines.
//
// Values come back with their $NAME$ references resolved for the current component. Action
// lines and keys may carry a tag prefix, "[XP,2K,LABEL]": OS tags must name the running Windows
// and labels a condition statement that held.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "CifDefine.h"
#include "CifExtReq.h"
#include "common/IniFile.h"
#include "common/StdString.h"

class CifSection : public IniSection {
 public:
  explicit CifSection(const CStdString& name) : IniSection(name) {}

  // The value of the first key that is the wanted one without its tag prefix, when its tags
  // pass for this Windows (labels do not count here).
  bool GetQualifiedValue(const CStdString& key, CStdString& value);
  void resolveDefines(CStdString& value) const;

  void setDefines(CifDefine* defines) { defines_ = defines; }
  void setComponent(const CStdString& component) { component_ = component; }

 protected:
  // Values read with their defines resolved.
  void Show(CStdString& value) const override { resolveDefines(value); }

 private:
  CifDefine* defines_ = nullptr;
  CStdString component_;
};

class CifFile : public IniFile {
 public:
  explicit CifFile(bool duplicates);
  ~CifFile() override;

  // Builds the defines (in the file's language) for the install script, which may be null.
  bool Initialize(IniFile* installScript);
  void unload();
  bool isLoaded() const { return loaded_; }

  CStdString getLanguage() const { return language_; }
  // An empty text changes nothing.
  void setLanguage(const CStdString& language);
  void setComponent(const CStdString& component);

  CifSection* getCifSection(const CStdString& name) const;
  IniSection* GetOrCreateSection(const CStdString& name) override;
  // The parsed condition section [<component><suffix>], kept by the file; null when the section
  // is missing or empty.
  CifExtReq* getExtReq(const CStdString& component, const CStdString& suffix);
  // $INSTALL_DIR$ for the component; empty when it has none.
  CStdString getInstallDir(const CStdString& component);
  // The action lines of the section that apply on this computer, without their tag prefixes.
  // With componentPrefix the section is component + section (its "_64" variant on 64-bit
  // Windows). False, with the list empty, for a tag prefix without "]".
  bool GetActions(const CStdString& component, const CStdString& section,
                  std::vector<CStdString>& lines, bool componentPrefix);

  CifDefine* getDefines() const { return defines_.get(); }

 private:
  void shareDefines();

  std::unique_ptr<CifDefine> defines_;
  bool loaded_ = false;
  std::map<CStdString, std::unique_ptr<CifExtReq>, LessNoCase> conditions_;
  CStdString language_;
};

// The tags of a prefix pass when each group they name (OS tags, labels) has a member in the
// accepted list (compared with case); an empty list always passes.
bool matchQualifierTags(const std::vector<CStdString>& tags,
                        const std::vector<CStdString>& accepted);
