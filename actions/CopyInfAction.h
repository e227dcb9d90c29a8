// Installs a driver INF file as an OEM INF of the INF directory (SetupCopyOEMInfA), recording the
// copy and its precompiled form.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"
#include "common/PathObject.h"

class CopyInfAction : public Action {
 public:
  // The INF, "1" to test its catalog first, (unused), the source-media folder (empty: the INF's
  // own folder).
  explicit CopyInfAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool equals(const Action& other) const override;
  // The OEM INF the copy went to; empty until performed.
  virtual CStdString getCopiedInfName() const { return copiedInfName_; }

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);

  // The INF's catalog file names a catalog beside it whose first line is a real one.
  bool checkCatalog() const;

 private:
  PathObject inf_;
  bool catalogTest_ = false;
  CStdString sourceMedia_;
  CStdString copiedInfName_;
};
