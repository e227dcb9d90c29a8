// One section of the GUI script parsed into guarded statements. Every condition of a section is
// decided while it is parsed, before any of its actions runs: nested blocks are parsed and
// executed at once, whichever branch of their enclosing block is chosen later.
#pragma once

#include <memory>
#include <vector>

#include "common/StdString.h"
#include "common/VariableMap.h"

struct ScriptSection;
// The installer's component records that some conditions read (ScriptComponentTable.h).
struct ScriptComponentTable;

struct ScriptStatement {
  // Each the action's name, or the name, a comma and the argument text.
  std::vector<CStdString> actions;
  // The condition's name and parenthesised arguments; empty: the statement always applies.
  CStdString condition;
};

class ScriptBlock {
 public:
  // Deeper nesting fails the parse of the whole section rather than exhaust the stack.
  static constexpr int kMaxNesting = 64;

  // startLine -1 reads the whole section as one block; otherwise the index of the line holding
  // the "if" that opens the block. The pointers may be null and are not owned.
  ScriptBlock(ScriptSection* section, int startLine, bool* rebootAlert, VariableMap* variables,
              ScriptComponentTable* components);
  ~ScriptBlock();
  ScriptBlock(const ScriptBlock&) = delete;
  ScriptBlock& operator=(const ScriptBlock&) = delete;

  // -1 without a section (or nested too deeply); otherwise the index of the line where parsing
  // stopped: the block's closing "}", or the end of the section.
  int Parse();
  // Appends the action lines of the first statement whose condition is empty or holds.
  void Execute(std::vector<CStdString>& actions);

  // "Name(arguments)" becomes "Name,arguments" ("Name" for empty parentheses).
  static bool parseAction(const CStdString& line, CStdString& text);
  // Trims the line and splits it for the parser; the condition of an "if" line is one token.
  static void tokenize(CStdString& line, std::vector<CStdString>& tokens);

  bool evalCondition(const CStdString& condition);
  // The operators of "CheckValue" and its relatives: "eq", "ne", "lt", "gt" on texts without
  // regard to case, "includes", "begins", "ends" on the first occurrence of the right text; a
  // right operand "empty" is the empty text. Any other operator is false.
  static bool compareStrings(CStdString left, CStdString right, const CStdString& op);
  // "eq", "ne", "lt", "gt"; any other operator is false.
  static bool compareNumbers(int left, const CStdString& op, int right);

  const std::vector<std::unique_ptr<ScriptStatement>>& GetStatements() const { return statements_; }

 private:
  ScriptStatement* addStatement(const CStdString& condition);

  ScriptSection* section_;
  int startLine_;
  std::vector<std::unique_ptr<ScriptStatement>> statements_;
  bool* rebootAlert_;
  VariableMap* variables_;
  ScriptComponentTable* components_;
  // How many blocks enclose this one.
  int depth_ = 0;
};
