// A shown-or-not frame with a panel to make controls in, on a fresh machine with the template
// fixture's configuration folder; and a window script that records the sections windows run.
#pragma once

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "../TemplateFixture.h"
#include "gui/BaseApp.h"
#include "gui/ControlTemplate.h"
#include "gui/WindowScript.h"

namespace winsim::testing {

// Records the control events' sections ("<window>.<control>.<event>", not a window's own
// ".Init" or ".EnableControls"); runs nothing.
class SectionRecorder : public WindowScript {
 public:
  bool ParseSection(const CStdString& section) override {
    const int dot = section.Find('.');
    if (dot >= 0 && section.Find('.', dot + 1) >= 0) sections.push_back(section);
    return true;
  }
  bool RunQueued(wxWindow*) override { return true; }

  std::vector<std::string> sections;
};

class WindowFixture : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
    parent_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
  }
  void TearDown() override {
    SetWindowScript(nullptr);
    wxTheApp->SetTopWindow(nullptr);
    frame_->Destroy();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    TemplateFixture::TearDown();
  }

  static BaseApp* App() { return static_cast<BaseApp*>(wxTheApp); }
  // Lets the toolkit handle what the test's actions queued.
  static void Settle() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  // The application's templates from the configuration's uninstall.xml, and the window of the
  // element of that name in "ROOT", made in the panel.
  wxWindow* MakeRootWindow(const char* name) {
    if (!App()->BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")))
      return nullptr;
    const ControlTemplate* element = App()->GetTemplateElement("ROOT", name);
    return element ? element->CreateWindow(parent_, App()) : nullptr;
  }
  // The same for a uninstall.xml of one 300x200 window "Page" holding the controls given.
  wxWindow* MakePage(const std::string& controls) {
    WriteConfig("uninstall.xml",
                "<GUI>\n"
                " <Window ID=\"Page\"><PROPERTIES><SIZE>300,200</SIZE></PROPERTIES>\n" +
                    controls + " </Window>\n</GUI>\n");
    return MakeRootWindow("Page");
  }

  wxFrame* frame_ = nullptr;
  wxPanel* parent_ = nullptr;
};

}  // namespace winsim::testing
