// The conditions of the GUI script, grouped by what they ask: each takes the condition's
// arguments (without its name) and the block's context, and answers false for a wrong number of
// arguments without a message.
#pragma once

#include <vector>

#include "common/StdString.h"
#include "common/VariableMap.h"

struct ScriptComponentTable;

namespace ScriptConditions {

using Arguments = std::vector<CStdString>;

// The pointers of the block that evaluates the condition; each may be null.
struct Context {
  bool* rebootAlert;
  VariableMap* variables;
  ScriptComponentTable* components;
};

// The argument passed through the script's resolution; empty when it does not resolve.
CStdString resolved(const CStdString& text);
// Stores the value in the named variable (created when missing); nothing without variables.
void store(Context& context, const CStdString& name, const CStdString& value);

// Files and directories.
bool DoesFileExists(const Arguments& arguments, Context& context);
bool CopyFile(const Arguments& arguments, Context& context);
bool IsDirectoryValid(const Arguments& arguments, Context& context);
bool CompareFileVer(const Arguments& arguments, Context& context);
bool IniSectionKeyExists(const Arguments& arguments, Context& context);

// Printers, drivers and the driver catalogue.
bool IsModelInstalled(const Arguments& arguments, Context& context);
bool IsAbleToSetADefault(const Arguments& arguments, Context& context);
bool DoesDriverExists(const Arguments& arguments, Context& context);
bool IsSharedNameValid(const Arguments& arguments, Context& context);

// The text with the values put in place of its "%s", "%d", "%i" and "%u" (flags, width,
// precision and length letters included) in order, and "%%" made "%"; every other character,
// and a placeholder beyond the values, stays as it is. Language texts are no printf formats.
CStdString InsertValues(const CStdString& text, const std::vector<CStdString>& values);

}  // namespace ScriptConditions
