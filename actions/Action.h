// One install or uninstall step, the visitor over a set of them, and the interface through which
// engine-side code reports progress to its host.
#pragma once

#include <cstddef>
#include <vector>

#include "common/StdString.h"
#include "datamodel/GlobalUninstallLog.h"

class Action {
 public:
  Action() = default;
  virtual ~Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  virtual bool Perform() = 0;
  // Asked after every Perform of a set: true stops the set here, and a resume performs this
  // action again.
  virtual bool wantsFreeze() { return false; }
  // Asked after a failed Perform: true stops the set as failed.
  virtual bool isFatalFailure() { return false; }
  // True when the last Perform declined on purpose (a path the removal guard keeps): nothing
  // for a later run to retry.
  virtual bool wasRefused() const { return false; }
  virtual bool equals(const Action& other) const = 0;
  // Records one installed item in GlobalUninstallLog, unless the log flag is clear.
  virtual void logItem(int itemType, CStdString component, const CStdString& item);

  int getWeight() const { return weight_; }
  bool getLogFlag() const { return logFlag_; }

 protected:
  // Progress units that performing the action is worth.
  int weight_ = 0;
  bool logFlag_ = true;
};

// Brings a parameter vector to a class's count: missing parameters are "", extra ones go.
std::vector<CStdString> FitParameters(std::vector<CStdString> parameters, size_t count);

class ActionOperator {
 public:
  virtual ~ActionOperator() = default;
  // True to go on with the next action.
  virtual bool operator()(Action& action) = 0;
};

// Supplied by the host of the engine; reports are skipped while CurrentGuiTransfer is empty.
class GuiTransfer {
 public:
  virtual ~GuiTransfer() = default;
  virtual void setTotal(int total) = 0;
  virtual void advance(int units) = 0;
  virtual void setText(const CStdString& text, int value) = 0;
  virtual void showMessage(const CStdString& caption, const CStdString& text) = 0;
  virtual void sendRequest(int kind, const CStdString& text, int value) = 0;
};

extern GuiTransfer* CurrentGuiTransfer;
