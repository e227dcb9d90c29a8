// A machine on which the script runner resolves arguments through a small extension, with
// controls, script variables and component records at hand, and the conditions evaluated one
// by one as the block parser evaluates them.
#pragma once

#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "gui/WindowRegistry.h"
#include "gui/script/ScriptBlock.h"
#include "gui/script/ScriptComponentTable.h"
#include "gui/script/ScriptControl.h"
#include "gui/script/ScriptExtension.h"

namespace script_testing {

// "<tools>" resolves to "C:\Tools" and "#Ref" to "Referenced"; a text holding "!" does not
// resolve.
class ConditionExtension : public ScriptExtension {
 public:
  int RunCommand(const CStdString&, std::vector<CStdString>&) override { return kNotMine; }
  bool ResolveString(const CStdString& text, CStdString& resolved) override {
    if (text.Find('!') >= 0) return false;
    resolved = text;
    resolved.Replace("<tools>", "C:\\Tools");
    resolved.Replace("#Ref", "Referenced");
    return true;
  }
  std::unique_ptr<ScriptBlock> CreateBlock(ScriptSection*) override { return nullptr; }
};

struct ConditionCase {
  const char* condition;
  bool expected;
};

// A condition that stores into a variable: what it answers and what the variable holds then.
struct StoringCase {
  const char* condition;
  bool expected;
  const char* value;
};

class ConditionFixture : public winsim::testing::LoggedMachineFixture {
 protected:
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    WindowRegistry::Reset();
    machine_.WriteFile("C:\\Scripts\\conditions.cgf", "[S]\r\n");
    ASSERT_TRUE(ScriptControl::Initialize(nullptr, &extension_, "C:\\Scripts\\conditions.cgf"));
  }
  void TearDown() override {
    ScriptControl::Initialize(nullptr, nullptr, "C:\\Scripts\\none.cgf");
    WindowRegistry::Reset();
    LoggedMachineFixture::TearDown();
  }

  // The condition as a block with the fixture's reboot flag, variables and components decides
  // it; withContext false gives the block none of them.
  bool Eval(const std::string& condition, bool withContext = true) {
    ScriptBlock block(nullptr, -1, withContext ? &rebootAlert_ : nullptr,
                      withContext ? &variables_ : nullptr, withContext ? &components_ : nullptr);
    return block.evalCondition(condition);
  }

  void ExpectConditions(const std::vector<ConditionCase>& cases, bool withContext = true) {
    for (const ConditionCase& c : cases)
      EXPECT_EQ(Eval(c.condition, withContext), c.expected) << c.condition << "\n" << Log();
  }

  // Each case starts with the variable holding "before".
  void ExpectStored(const char* variable, const std::vector<StoringCase>& cases) {
    for (const StoringCase& c : cases) {
      variables_[variable] = "before";
      EXPECT_EQ(Eval(c.condition), c.expected) << c.condition << "\n" << Log();
      EXPECT_EQ(variables_[variable], c.value) << c.condition;
    }
  }

  // A control of that name holding the value, as the windows record it.
  static void SetControl(const char* name, const char* value) {
    WindowRegistry::SetValue(WindowRegistry::Register(name), value);
  }

  ConditionExtension extension_;
  bool rebootAlert_ = false;
  VariableMap variables_;
  ScriptComponentTable components_;
};

}  // namespace script_testing
