// The demo's window templates and GUI script in the configuration folder of a template fixture,
// loaded into the application, for GUI tests of the demo's pages without the demo machine.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "../../gui/TemplateFixture.h"
#include "common/DebugLog.h"
#include "gui/script/ScriptControl.h"
#include "install/GUI/Uninstall/UninstallApp.h"

namespace app_testing {

class DemoTemplatesTest : public winsim::testing::TemplateFixture {
 protected:
  void TearDown() override {
    GetDebugLog().SetFile("");
    TemplateFixture::TearDown();
  }

  // The text of a file of the demo's configuration folder.
  static std::string DemoConfigText(const std::string& name) {
    return winsim::testing::ReadHostFile(
        std::string(DEMO_DIR) + "/machine/drive_c/Program Files/Corvane/Printer Suite/Config/" +
        name);
  }

  // The templates and the script, in the language texts loaded before (the templates resolve
  // their texts as they load).
  void LoadDemoTemplates() {
    for (const char* name : {"uninstall.xml", "pages.xml", "dialogs.xml", "uninstall.cgf"})
      WriteConfig(name, DemoConfigText(name));
    GetDebugLog().SetFile("C:\\pages.log");
    ASSERT_TRUE(ScriptControl::Initialize(&app(), &app().GetScriptExtension(),
                                          std::string(kConfig) + "\\uninstall.cgf"));
    ASSERT_TRUE(app().BuildTemplates(PathObject(std::string(kConfig) + "\\uninstall.xml")));
  }

  static UninstallApp& app() { return wxGetApp(); }
};

}  // namespace app_testing
