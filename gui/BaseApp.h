// The application base: the window templates with their control data, the exit-prompt flag and
// the exit request.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <wx/app.h>

#include "ControlTemplate.h"
#include "common/PathObject.h"
#include "common/StdString.h"

class ControlData;

class BaseApp : public wxApp {
 public:
  BaseApp();
  ~BaseApp() override;

  // Stores the exit-prompt flag and asks the top window to close (not forced).
  virtual void ExitApp(bool prompt);
  // Asked before the main frame closes; false keeps it open.
  virtual bool OnExitRequest();

  bool GetExitPrompt() const { return exitPrompt_; }
  // Each entry: the name of a window that was replaced and its target, joined by a comma.
  std::vector<CStdString>& GetWindowHistory() { return windowHistory_; }

  // Loads the main template file (root "GUI") into the template map; false, with a log line,
  // when it is missing, malformed or not a template file, or a control element fails.
  bool BuildTemplates(const PathObject& path);
  // The template list of that name (without regard to case); null when missing.
  const ControlTemplateList* GetTemplate(const CStdString& name) const;
  // The element of that name in the template; null when either is missing.
  const ControlTemplate* GetTemplateElement(const CStdString& templateName,
                                            const CStdString& elementName) const;
  // Takes over the records; they live as long as the application.
  void addControlData(std::vector<std::unique_ptr<ControlData>>& records);

 protected:
  // For a run that shows no window and may have no display: the toolkit's windowing is not
  // started, message boxes and folder choices take the machine's answers, and waits pump no
  // toolkit events.
  bool InitializeWithoutWindows(int& count, wxChar** values);
  void CleanUpWithoutWindows();

  bool exitPrompt_ = true;

 private:
  std::vector<CStdString> windowHistory_;
  // Keyed by the upper-cased template name.
  std::map<CStdString, ControlTemplateList> templates_;
  std::vector<std::unique_ptr<ControlData>> controlData_;
};
