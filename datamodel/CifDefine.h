// The defines of a component description file: its [Defines] entries, evaluated once when the
// file is initialised, and the built-in names (the system's directories, language, product
// identifier), used in values as $NAME$ references. A value may also be a language reference
// (%Section.Key%) or a define function (<Function, arguments>).
//
// INSTALL_DIR (unless [Defines] fixes it) and CURRENT_COMP depend on the component whose values
// are read; defines that use them are "mutable": evaluated again for each component on use.
#pragma once

#include <map>
#include <vector>

#include "common/IniFile.h"
#include "common/StdString.h"

class CifDefine {
 public:
  using DefineMap = std::map<CStdString, CStdString, LessNoCase>;

  // What a define or argument that depends on the component becomes without a component.
  static constexpr const char* kMutable = "MUTABLE_DEF";

  // Evaluates every define at once; installScript may be null and is not owned.
  CifDefine(const DefineMap& rawDefines, IniFile* installScript);
  CifDefine(const CifDefine&) = delete;
  CifDefine& operator=(const CifDefine&) = delete;

  // Whether every define evaluated; the built-in defines are stored either way.
  bool isInitialized() const { return initialized_; }

  // The value of a reference ("$NAME$") for a component: the stored define, else evaluated for
  // the component.
  bool findDefine(const CStdString& component, const CStdString& reference, CStdString& value);
  // Evaluates one define value in place; false, with the reason logged, when it cannot be.
  bool getDefine(const CStdString& name, CStdString& value, const CStdString& component);
  // Replaces the $NAME$ and then the %Section.Key% references of a text.
  bool resolveStrDefine(CStdString& text, const CStdString& component);
  bool getBuiltinDefine(const CStdString& name, CStdString& value);
  bool isMutableDefine(const CStdString& name) const;
  bool GetMutableDefine(const CStdString& component, const CStdString& reference,
                        CStdString& value);

  bool hasInstallScript() const { return !noInstallScript_; }
  IniFile* getInstallScript() const { return installScript_; }
  const DefineMap& getResolvedDefines() const { return resolved_; }

 private:
  bool initialize();
  // INSTALL_DIR once it no longer depends on the component: the stored value, else the raw one.
  bool fixedInstallDir(CStdString& value);
  // The define functions: value is the whole "<Function, ...>" text.
  bool evaluateFunction(CStdString& value, const CStdString& component);

  DefineMap resolved_;
  DefineMap raw_;
  IniFile* installScript_;
  bool noInstallScript_;
  bool installDirMutable_ = true;
  bool initialized_ = false;
  // The defines being evaluated, innermost last: a define met again refers back to itself.
  std::vector<CStdString> evaluating_;
};
