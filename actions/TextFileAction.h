// Appends a text to a text file, deletes lines from it or replaces a text in its lines, keeping
// the file's encoding.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"

class TextFileAction : public Action {
 public:
  enum Operation { kNoOperation = -1, kAppend, kDelete, kReplace };

  // operation ("APPEND", "DELETE", "REPLACE"), file, text, and the replacement for REPLACE or
  // "FALSE" (write the appended text as it is) otherwise.
  explicit TextFileAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

  bool appendFile();
  bool deleteFromFile();

 private:
  CStdString file_;
  CStdString text_;
  CStdString replacement_;
  CStdString fileName_;
  CStdString directory_;
  bool newLines_ = true;
  int operation_ = kNoOperation;
};

// Every backslash-n pair of the text turned into a line feed.
CStdString WithLineBreaks(const CStdString& text);
