// The hook through which the application adds its own script commands, resolves script
// arguments and gives each script block its context.
#pragma once

#include <memory>
#include <vector>

#include "common/StdString.h"

class ScriptBlock;
struct ScriptSection;

class ScriptExtension {
 public:
  // Results of RunCommand
  static constexpr int kStop = 0;      // the current run ends here
  static constexpr int kHandled = 1;   // go on with the next line
  static constexpr int kNotMine = -1;  // any other value: the runner's own action runs

  virtual ~ScriptExtension() = default;

  // Offered every action line before the runner's own actions; the arguments may be changed.
  virtual int RunCommand(const CStdString& name, std::vector<CStdString>& arguments) = 0;
  // The value of a script argument; false when a reference in it does not resolve.
  virtual bool ResolveString(const CStdString& text, CStdString& resolved) = 0;
  // The block of a section with the application's context; null lets the runner make a plain
  // one.
  virtual std::unique_ptr<ScriptBlock> CreateBlock(ScriptSection* section) = 0;
};
