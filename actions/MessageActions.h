// Actions that talk to other programs or to the user: the "WindowsMessage" broadcast, the
// "PostMessage" message and log line, and "BidiUnst", which unregisters the suite's
// bidirectional-communication engine.
#pragma once

#include <vector>

#include "Action.h"
#include "common/PathObject.h"
#include "common/StdString.h"

class WindowsMessageAction : public Action {
 public:
  static constexpr int kNone = 0;
  static constexpr int kBroadcast = 1;

  // operation ("Broadcast"), message alias ("ShutdownApps").
  explicit WindowsMessageAction(std::vector<CStdString> parameters);
  // Broadcasts the alias's registered message; always true.
  bool Perform() override;
  bool equals(const Action& other) const override;

  // The registered message name of an alias; empty for an alias the action does not know.
  static CStdString MessageName(const CStdString& alias);

 private:
  int operation_ = kNone;
  CStdString alias_;
};

class PostMessageAction : public Action {
 public:
  static constexpr int kNoMode = -1;
  static constexpr int kDisplay = 0;
  static constexpr int kLog = 1;
  static constexpr int kDisplayLog = 2;

  // mode ("DISPLAY", "LOG", "DISPLAYLOG"), caption, text.
  explicit PostMessageAction(std::vector<CStdString> parameters);
  bool Perform() override { return postMessage(); }
  bool equals(const Action& other) const override;

  // Shows the message through the host and/or logs it; false only when there is something to
  // show and no host to show it.
  bool postMessage();

 private:
  int mode_ = kNoMode;
  CStdString caption_;
  CStdString text_;
};

class BidiUnstAction : public Action {
 public:
  // path of the engine library.
  explicit BidiUnstAction(std::vector<CStdString> parameters);
  bool Perform() override;
  // A failure stops the set that runs the action.
  bool isFatalFailure() override { return failed_; }
  bool equals(const Action&) const override { return true; }

  // The first local printer on a USB port; empty when there is none.
  static CStdString findUsbPrinter();

 private:
  bool fail();

  PathObject library_;
  bool failed_ = false;
};
