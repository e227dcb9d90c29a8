// Actions that write the registry: values and keys, environment variables, and fonts with
// their registration.
#pragma once

#include <vector>

#include "Action.h"
#include "common/StdString.h"
#include "common/system/Registry.h"

class RegistryAction : public Action {
 public:
  static constexpr int kNone = -1;
  static constexpr int kAdd = 0;
  static constexpr int kDelete = 1;
  static constexpr int kAppend = 2;
  static constexpr int kWipeOut = 3;

  // operation, root, key, value name, type ("STR", "STRX", "BINARY", else a DWORD), data,
  // separator of APPEND, special flags ("SP_PERMIT|SP_APPEND_NOT_CREATE").
  explicit RegistryAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  bool addKey();
  bool deleteKey();
  bool appendKey();
  bool wipeOut();

 protected:
  // Fills the fields from a parameter vector, padded to eight.
  void setParameters(std::vector<CStdString> parameters);
  bool hasFlag(const char* flag) const;
  bool createKey(Registry& registry);

  int operation_ = kNone;
  CStdString root_;
  CStdString key_;
  CStdString valueName_;
  CStdString data_;
  CStdString separator_;
  CStdString flags_;
  RegistryValue value_;
};

class EnvVariableAction : public RegistryAction {
 public:
  static constexpr int kAppendVariable = 0;
  static constexpr int kUpdateVariable = 1;
  static constexpr int kClearVariable = 2;

  // operation ("APPEND", "UPDATE", "CLEAR"), variable name, value, scope ("AllUsers" or
  // "CurrentUser"), separator for the duplicate test of APPEND.
  explicit EnvVariableAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  bool appendVariable();
  bool updateVariable();
  bool clearVariable();

 private:
  int variableOperation_ = kNone;
  CStdString name_;
  CStdString variableValue_;
  CStdString scope_;
  CStdString variableSeparator_;
  CStdString scopeRoot_;
  CStdString scopeKey_;
};

class RegisterFontsAction : public RegistryAction {
 public:
  // source (a font file, or a pattern with "*"), destination folder.
  explicit RegisterFontsAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  // The text of a name record of the file's TrueType name table (1 family, 2 style).
  virtual bool GetFontInfoFromFile(const CStdString& fontFile, unsigned nameId, CStdString& text);
  // The family, with a blank and the style unless that is "Regular".
  virtual void getFontName(const CStdString& fontFile, CStdString& fontName);
  // Adds the font resource and records it under the Fonts key: a value named by the font with
  // the file name as its data.
  virtual bool RegisterFont(const CStdString& fontFile, const CStdString& data,
                            const CStdString& fontName);

 private:
  CStdString source_;
  CStdString destination_;
  CStdString fontName_;
};
