// The uninstaller's end of the progress channel (common/system/IpcHandler.h): its listener
// thread turns each request of the engine into a change of the progress window, which the main
// thread makes in the order the requests came.
#pragma once

#include <map>
#include <memory>

#include <wx/thread.h>

#include "common/StdString.h"
#include "common/system/IpcHandler.h"

// What the requests change, by name in the window registry. Main thread only: each control is
// looked up when a change is made, and a change to a control that is missing or of another
// class is skipped.
class ProgressTargets {
 public:
  ProgressTargets(const CStdString& gauge, const CStdString& status, const CStdString& secondGauge);

  void SetRange(int value);
  void ResetSecondGauge(int value);
  void Step(int value);
  void SetStatus(const CStdString& text);

 private:
  // The progress bar takes 16-bit ranges; positions stay within the range it shows.
  void setPosition(const CStdString& gauge, int position);

  CStdString gauge_;
  CStdString status_;
  CStdString secondGauge_;
  // The position last set on each gauge, by registry id; steps add to it.
  std::map<int, int> positions_;
};

class IpcGui : public IpcHandler {
 public:
  IpcGui(const CStdString& gauge, const CStdString& status, const CStdString& secondGauge,
         bool quiet);
  ~IpcGui() override;

  bool SendRequest(int type, const CStdString& text, int value) override;
  // Listener thread: hands the change to the main thread, or starts a message box on a thread
  // of its own; always true.
  bool HandleRequest(const IpcRequest& request) override;

 private:
  // Shared with the changes still waiting for the main thread.
  std::shared_ptr<ProgressTargets> targets_;
  bool quiet_;
};

// Shows one box of the engine; the thread that asked for it goes on.
class MessageBoxThread : public wxThread {
 public:
  MessageBoxThread(const CStdString& title, const CStdString& message);

 protected:
  ExitCode Entry() override;

 private:
  CStdString title_;
  CStdString message_;
};
