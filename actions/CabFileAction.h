// Takes one file out of a cabinet with the system's "expand.exe", out of the Windows driver
// cabinets named by drvindex.inf, or, on Windows Vista, out of the driver store.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"
#include "common/PathObject.h"

class CabFileAction : public Action {
 public:
  enum Mode { kPlainCabinet, kDriverCabinets, kDriverStore, kInvalid };

  // "Expand", the cabinet (or "DriverCab"), the file in it, the destination folder or file,
  // "KeepExisting", "NotLogIt".
  explicit CabFileAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

  bool doExpand();
  bool doSystemExpand();
  bool findDriverStoreFile();

 private:
  PathObject cabinet_;
  PathObject destination_;
  CStdString fileName_;
  bool keepExisting_ = false;
  int mode_ = kInvalid;
};
