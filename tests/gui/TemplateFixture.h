// A fresh machine with the configuration folder C:\Suite\Config, English language texts and the
// debug log at hand, for tests of template files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "common/NlsFile.h"
#include "common/PathObject.h"
#include "datamodel/ProductIni.h"
#include "gui/ControlData.h"
#include "gui/GuiElement.h"
#include "gui/WindowRegistry.h"

namespace winsim::testing {

class TemplateFixture : public LanguageMachineFixture {
 protected:
  static constexpr const char* kConfig = "C:\\Suite\\Config";

  void SetUp() override {
    LanguageMachineFixture::SetUp();
    ProductIni::Reset();
    ProductIni::SetConfigDirectory(PathObject(std::string(kConfig) + "\\"));
    machine_.WriteFile("C:\\Suite\\Config\\NLS\\en.nls",
                       "[Global]\nHello=Hello\nTitle=Remove the suite\nSoftware=Software\n");
    NlsFile::LoadFile("C:\\Suite\\Config\\NLS\\en.nls", "en");
    WindowRegistry::Reset();
  }
  void TearDown() override {
    ProductIni::Reset();
    WindowRegistry::Reset();
    LanguageMachineFixture::TearDown();
  }

  // Writes a file of the configuration folder.
  void WriteConfig(const std::string& name, const std::string& text) {
    machine_.WriteFile(std::string(kConfig) + "\\" + name, text);
  }
  // Loads the main file of the configuration folder into templates_ and records_.
  bool Load(const std::string& name = "uninstall.xml") {
    PathObject path(std::string(kConfig) + "\\" + name);
    return LoadTemplateFile(path, templates_, records_);
  }
  const ControlTemplateList* Template(const std::string& name) const {
    CStdString key(name);
    key.MakeUpper();
    auto found = templates_.find(key);
    return found == templates_.end() ? nullptr : &found->second;
  }
  // The names of a template's elements, in order; empty when the template is missing.
  std::vector<std::string> ElementNames(const std::string& templateName) const {
    std::vector<std::string> names;
    if (const ControlTemplateList* list = Template(templateName))
      for (const ControlTemplate& control : *list) names.push_back(control.name);
    return names;
  }
  std::vector<std::string> TemplateNames() const {
    std::vector<std::string> names;
    for (const auto& entry : templates_) names.push_back(entry.first);
    return names;
  }

  TemplateMap templates_;
  std::vector<std::unique_ptr<ControlData>> records_;
};

}  // namespace winsim::testing
