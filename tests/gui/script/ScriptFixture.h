// A machine with a GUI script loaded through the runner, and an extension that records what it
// is offered in the debug log, so the order of conditions and actions shows in one place.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "common/DebugLog.h"
#include "gui/script/ScriptBlock.h"
#include "gui/script/ScriptControl.h"
#include "gui/script/ScriptExtension.h"

namespace script_testing {

class RecordingExtension : public ScriptExtension {
 public:
  // Logs "Extension: name(argument|argument...)" and answers the result set for the name
  // (kNotMine unless set).
  int RunCommand(const CStdString& name, std::vector<CStdString>& arguments) override {
    std::string line = "Extension: " + name + "(";
    for (size_t i = 0; i < arguments.size(); ++i) line += (i ? "|" : "") + arguments[i];
    GetDebugLog() << line << ")" << std::endl;
    const auto result = results.find(name);
    return result == results.end() ? kNotMine : result->second;
  }
  // A text holding "#" does not resolve; any other resolves to itself with "<tools>" replaced.
  bool ResolveString(const CStdString& text, CStdString& resolved) override {
    if (text.Find('#') >= 0) return false;
    resolved = text;
    resolved.Replace("<tools>", "C:\\Tools");
    return true;
  }
  std::unique_ptr<ScriptBlock> CreateBlock(ScriptSection*) override { return nullptr; }

  std::map<std::string, int> results;
};

class ScriptFixture : public winsim::testing::LoggedMachineFixture {
 protected:
  static constexpr const char* kScript = "C:\\Scripts\\test.cgf";

  void TearDown() override {
    std::vector<CStdString> left;
    ScriptControl::takeQueuedActions(left);
    ScriptControl::Initialize(nullptr, nullptr, "C:\\Scripts\\none.cgf");
    LoggedMachineFixture::TearDown();
  }

  // Writes the lines (CR LF) as the script and loads it with the recording extension.
  void LoadScript(const std::vector<std::string>& lines, BaseApp* application = nullptr) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    machine_.WriteFile(kScript, text);
    ASSERT_TRUE(ScriptControl::Initialize(application, &extension_, kScript));
    ClearLog();
  }

  // Parses and runs the section; the log lines it wrote.
  std::vector<std::string> RunSection(const std::string& name, bool* finished = nullptr) {
    ScriptControl::parseSection(name);
    const bool result = ScriptControl::RunScript(nullptr);
    if (finished) *finished = result;
    return TakeLogLines();
  }

  // The lines of the runner and its actions: without the extension's and the file
  // operations' own.
  static std::vector<std::string> RunnerLines(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
      if (line.rfind("Extension: ", 0) != 0 && line.rfind("FileOp::", 0) != 0) kept.push_back(line);
    return kept;
  }

  RecordingExtension extension_;
};

}  // namespace script_testing
