/*
 * Turns the lines of a section into a list of statements, each a condition with its actions, and
 * picks the one that applies. Parse must run before Execute: it walks the lines once, cuts them up
 * with tokenize and parseAction, and fills the list. An inner "if" gets a block of its own, whose
 * chosen actions are copied into the enclosing statement before the walk resumes behind it, so
 * Execute has no nesting left to follow.
 */
#include "ScriptBlock.h"

#include "ScriptFile.h"
#include "common/DebugLog.h"
#include "common/StringTokenizer.h"

ScriptBlock::ScriptBlock(ScriptSection* section, int startLine, bool* rebootAlert,
                         VariableMap* variables, ScriptComponentTable* components)
    : section_(section),
      startLine_(startLine),
      rebootAlert_(rebootAlert),
      variables_(variables),
      components_(components) {}

ScriptBlock::~ScriptBlock() = default;

ScriptStatement* ScriptBlock::addStatement(const CStdString& condition) {
  // Statements live on the heap, so the pointer that Parse keeps stays valid while the list grows.
  statements_.push_back(std::make_unique<ScriptStatement>());
  statements_.back()->condition = condition;
  return statements_.back().get();
}

bool ScriptBlock::parseAction(const CStdString& line, CStdString& text) {
  // The first "(" and the last ")" are the limits, so parentheses inside the arguments survive:
  // "Run(a(b),c)" becomes "Run,a(b),c".
  const int open = line.Find('(');
  const int close = line.ReverseFind(')');
  if (open < 0 || close < 0) return false;
  const CStdString name = line.Left(open);
  if (name.IsEmpty()) return false;
  text = name;
  if (close > open + 1) text += "," + line.Mid(open + 1, close - open - 1);
  return true;
}

namespace {

void splitAtBlanks(const CStdString& text, std::vector<CStdString>& tokens) {
  StringTokenizer tokenizer(text, ' ', 0);
  CStdString token;
  while (tokenizer.HasMoreTokens() && tokenizer.NextToken(token)) tokens.push_back(token);
}

}  // namespace

void ScriptBlock::tokenize(CStdString& line, std::vector<CStdString>& tokens) {
  tokens.clear();
  line.TrimLeft();
  line.TrimRight();
  if (line == "{" || line == "}") {
    tokens.push_back(line);
    return;
  }
  const int open = line.Find('(');
  if (open < 0) {
    splitAtBlanks(line, tokens);
    return;
  }
  // The last blank before the parenthesis marks where the name starts, so blanks inside the
  // arguments split nothing: "} else if CheckValue(A B,eq,C)" gives "}", "else", "if" and
  // "CheckValue(A B,eq,C)".
  const int blank = line.Left(open).ReverseFind(' ');
  if (blank < 0) {
    tokens.push_back(line);
    return;
  }
  splitAtBlanks(line.Left(blank), tokens);
  tokens.push_back(line.Mid(blank + 1));
}

int ScriptBlock::Parse() {
  if (!section_) {
    GetDebugLog() << "ScriptBlock::Parse: Invalid main section. Parsing failed miserably."
                  << std::endl;
    return -1;
  }
  if (depth_ > kMaxNesting) {
    GetDebugLog() << "ScriptBlock::Parse: Blocks nested too deeply in section " << section_->name
                  << ". Parsing failed." << std::endl;
    return -1;
  }
  const std::vector<CStdString>& lines = section_->lines;
  const int count = static_cast<int>(lines.size());
  ScriptStatement* current = nullptr;
  bool insideBraces = false;
  int index = startLine_;
  if (startLine_ == -1) {
    current = addStatement("");
    insideBraces = true;
    index = 0;
  }
  std::vector<CStdString> tokens;
  for (; index < count; ++index) {
    CStdString line = lines[index];
    tokenize(line, tokens);
    const bool opensIf = !tokens.empty() && tokens[0].CompareNoCase("if") == 0;
    if (opensIf && tokens.size() < 2) continue;  // "if" without a condition: ignored
    if (insideBraces) {
      if (line == "}") return index;
      if (tokens.size() >= 2 && tokens[0] == "}" && tokens[1].CompareNoCase("else") == 0) {
        // Padding to four tokens serves both forms: "} else if X()" has its condition at index 3,
        // and a bare "} else" gets an empty one there, which Execute takes as applying.
        tokens.resize(4);
        current = addStatement(tokens[3]);
        insideBraces = false;
      } else if (opensIf) {
        ScriptBlock nested(section_, index, rebootAlert_, variables_, components_);
        nested.depth_ = depth_ + 1;
        // The inner block starts on this same "if" line and answers the index of its closing "}",
        // so the loop's own increment continues on the line after it.
        const int end = nested.Parse();
        // Only too deep a nesting fails here: the whole section fails with it.
        if (end == -1) return -1;
        nested.Execute(current->actions);
        index = end;
      } else {
        CStdString text;
        if (parseAction(line, text))
          current->actions.push_back(text);
        else
          GetDebugLog() << "ScriptBlock::Parse: Failure parsing statement: " << line << std::endl;
      }
    } else if (opensIf) {
      current = addStatement(tokens[1]);
    } else if (line == "{") {
      insideBraces = true;
    }
  }
  return index;
}

void ScriptBlock::Execute(std::vector<CStdString>& actions) {
  for (const auto& statement : statements_) {
    if (statement->condition.IsEmpty() || evalCondition(statement->condition)) {
      actions.insert(actions.end(), statement->actions.begin(), statement->actions.end());
      return;
    }
  }
}
