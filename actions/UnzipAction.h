// Extracts a zip archive into a folder and/or records its files in the uninstall log.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"
#include "common/PathObject.h"

class UnzipAction : public Action {
 public:
  enum Operation { kNoOperation = -1, kExtract, kList, kExtractAndList };

  // operation ("EXTRACT", "LIST", "EXTRACTANDLIST"), archive, destination folder.
  explicit UnzipAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

  bool extractFiles();
  bool listFiles();
  bool extractAndListFiles();

  const std::vector<CStdString>& getEntries() const { return entries_; }

 private:
  void recordEntries(const std::vector<CStdString>& entries);

  PathObject archive_;
  PathObject destination_;
  std::vector<CStdString> entries_;
  int operation_ = kNoOperation;
};
