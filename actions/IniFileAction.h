// Appends an item to a value list of an INI file, or sets a value, making the file and its
// folder when they are missing.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"

class IniFileAction : public Action {
 public:
  enum Operation { kNoOperation = -1, kAppend, kUpdate };

  // operation ("APPEND", "UPDATE"), file, section, key, value, list separator (empty: ",").
  explicit IniFileAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

  bool appendIniFile();
  bool updateIniFile();
  bool appendOrUpdate();
  bool createPath();

 private:
  CStdString file_;
  CStdString section_;
  CStdString key_;
  CStdString value_;
  CStdString separator_;
  CStdString fileName_;
  CStdString directory_;
  int operation_ = kNoOperation;
};
