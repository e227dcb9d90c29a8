/*
 * Checks how script text becomes a list of actions, in two separate stages. Load writes a text to
 * the simulated machine and reads it back into script_, whose sections the tests look up by name.
 * Parse skips the file: it builds a section from lines, lets a block read it and collects the
 * actions the block hands out, unless parsing returned -1. Several tests also read the log,
 * because unknown conditions and unreadable lines are named there.
 */
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "gui/script/ScriptBlock.h"
#include "gui/script/ScriptFile.h"

namespace {

using Lines = std::vector<std::string>;

class ScriptParserTest : public winsim::testing::LoggedMachineFixture {
 protected:
  // Loads the text as a script file; false when it cannot be read.
  bool Load(const std::string& text) {
    machine_.WriteFile("C:\\Scripts\\parse.cgf", text);
    script_.Clear();
    return script_.Load("C:\\Scripts\\parse.cgf");
  }

  // Parses the lines as one section: the chosen actions, and where parsing stopped.
  Lines Parse(const Lines& lines, int* stopped = nullptr) {
    ScriptSection section;
    for (const std::string& line : lines) section.lines.push_back(line);
    ScriptBlock block(&section, -1, nullptr, nullptr, nullptr);
    const int end = block.Parse();
    if (stopped) *stopped = end;
    std::vector<CStdString> actions;
    // After a failed parse nothing is executed, so the caller sees an empty list and -1 in
    // stopped.
    if (end != -1) block.Execute(actions);
    return Lines(actions.begin(), actions.end());
  }

  ScriptFile script_;
};

TEST_F(ScriptParserTest, TheFileIsReadIntoTrimmedSectionsWithoutCommentsOrBlankLines) {
  ASSERT_TRUE(
      Load("Lost()\r\n"
           "[Main.Init]\r\n"
           "  First()  \r\n"
           "\r\n"
           "   ; a comment after blanks\r\n"
           "# another\r\n"
           "Second(a, b)\r\n"
           "[ Padded ]\r\n"
           "Third()\r\n"
           "[main.init]\r\n"
           "Shadowed()\r\n"
           "[]\r\n"));
  // Main.Init, the padded one, main.init and the empty [] count; Lost() stands before any header
  // and opens no section.
  ASSERT_EQ(script_.GetSections().size(), 4u);
  const ScriptSection* main = script_.FindSection("MAIN.INIT");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main, script_.GetSections()[0].get());  // the first of two equal names
  EXPECT_EQ(Lines(main->lines.begin(), main->lines.end()), (Lines{"First()", "Second(a, b)"}));
  // Blanks inside the brackets belong to the name, while letter case does not matter.
  EXPECT_EQ(script_.FindSection("Padded"), nullptr);
  ASSERT_NE(script_.FindSection(" Padded "), nullptr);
  EXPECT_EQ(script_.FindSection(" padded ")->lines[0], "Third()");
  EXPECT_NE(script_.FindSection(""), nullptr);
}

TEST_F(ScriptParserTest, AUtf16FileReadsLikeAnAnsiOneAndAMissingFileFails) {
  const std::string ansi = "[S]\r\nAct(x)\r\n";
  // FF FE is the byte order mark of little-endian UTF-16. The loop then follows each ANSI byte
  // with a zero byte, added as a char because a zero inside a string literal would end the text.
  std::string utf16 = "\xFF\xFE";
  for (char c : ansi) utf16 += std::string(1, c) + '\0';
  ASSERT_TRUE(Load(utf16));
  ASSERT_NE(script_.FindSection("S"), nullptr);
  EXPECT_EQ(script_.FindSection("S")->lines, std::vector<CStdString>{"Act(x)"});
  EXPECT_FALSE(script_.Load("C:\\Scripts\\missing.cgf"));
}

TEST_F(ScriptParserTest, ActionLinesBecomeNameCommaArguments) {
  // The name reaches to the first "(" and the arguments to the last ")", so Outer(f(x), y) keeps
  // its inner pair. Blanks around arguments survive at this stage. A line that fails leaves the
  // text empty.
  const struct {
    const char* line;
    bool parsed;
    const char* text;
  } cases[] = {
      {"Break()", true, "Break"},
      {"SetValue(Edit, a b , c )", true, "SetValue,Edit, a b , c "},
      {"Break ()", true, "Break "},  // the blank stays in the name: no action matches it
      {"Outer(f(x), y)", true, "Outer,f(x), y"},
      {"Odd)(", true, "Odd)"},  // a ")" before the "(" leaves no arguments
      {"(x)", false, ""},
      {"NoParentheses", false, ""},
      {"Open(", false, ""},
  };
  for (const auto& c : cases) {
    CStdString text;
    EXPECT_EQ(ScriptBlock::parseAction(c.line, text), c.parsed) << c.line;
    EXPECT_EQ(text, c.text) << c.line;
  }
}

TEST_F(ScriptParserTest, LinesSplitIntoTokensWithTheConditionWhole) {
  // Blanks outside parentheses part the tokens, those inside do not. That makes "if true ()" three
  // tokens, and the branch table below shows that such a condition does not hold.
  const struct {
    const char* line;
    Lines tokens;
  } cases[] = {
      {"  {  ", {"{"}},
      {"}", {"}"}},
      {"} else", {"}", "else"}},
      {"}   else   if   CheckValue(a b, eq, c)", {"}", "else", "if", "CheckValue(a b, eq, c)"}},
      {"if true()", {"if", "true()"}},
      {"if true ()", {"if", "true", "()"}},
      {"if", {"if"}},
      {"Act(x y)", {"Act(x y)"}},
  };
  for (const auto& c : cases) {
    CStdString line = c.line;
    std::vector<CStdString> tokens;
    ScriptBlock::tokenize(line, tokens);
    EXPECT_EQ(Lines(tokens.begin(), tokens.end()), c.tokens) << c.line;
  }
}

TEST_F(ScriptParserTest, BranchesChooseTheirActions) {
  // stopped is an index into the section's lines: their number when all were read, or the index of
  // a closing brace that has no opening one, as 1 for A(), }, B(). A missing closing brace takes
  // it past the end: four lines give 5.
  const struct {
    const char* name;
    Lines section;
    Lines actions;
    int stopped;
  } cases[] = {
      {"if taken, rest follows", {"if true()", "{", "A()", "}", "B()"}, {"A", "B"}, 5},
      {"else if",
       {"if Nope()", "{", "A()", "} else if true()", "{", "B()", "} else", "{", "C()", "}", "D()"},
       {"B", "D"},
       11},
      {"plain else", {"if Nope()", "{", "A()", "} ELSE", "{", "C()", "}"}, {"C"}, 7},
      {"every branch false", {"if Nope()", "{", "A()", "} else if Nope()", "{", "B()", "}"}, {}, 7},
      {"nested in the taken branch",
       {"if true()", "{", "if Nope()", "{", "A()", "} else", "{", "B()", "}", "C()", "}"},
       {"B", "C"},
       11},
      {"blank before the condition's parenthesis: never holds",
       {"if true ()", "{", "A()", "} else", "{", "B()", "}"},
       {"B"},
       7},
      {"blanks before the condition", {"If   true()", "{", "A()", "}"}, {"A"}, 4},
      {"a closing brace ends the section", {"A()", "}", "B()"}, {"A"}, 1},
      {"a separate else line is no chain",
       {"if Nope()", "{", "A()", "}", "} else", "{", "B()", "}"},
       {},
       7},
      {"an if after the else line is a third branch",
       {"if Nope()", "{", "A()", "} else", "if true()", "{", "B()", "}"},
       {},
       8},
      {"a missing closing brace runs to the end", {"if true()", "{", "A()", "B()"}, {"A", "B"}, 5},
      {"an if without condition is ignored", {"if", "A()", "  if  ", "B()"}, {"A", "B"}, 4},
      {"no actions", {}, {}, 0},
  };
  for (const auto& c : cases) {
    int stopped = -2;
    EXPECT_EQ(Parse(c.section, &stopped), c.actions) << c.name;
    EXPECT_EQ(stopped, c.stopped) << c.name;
  }
}

TEST_F(ScriptParserTest, NestedConditionsAreDecidedFirstAndAChainStopsAtTheFirstThatHolds) {
  // Unknown conditions are false and log their names, which shows the order of evaluation.
  Parse({"if Outer1()", "{", "  if Inner1()", "  {", "  A()", "  }", "} else if true()", "{",
         "  if Inner2()", "  {", "  B()", "  }", "} else if Never()", "{", "}", "if Next()", "{",
         "}"});
  // Inner1 and Inner2 come before Outer1, so conditions inside branches that are not taken are
  // evaluated too. Never is missing because true() before it already decided the chain; Next
  // starts a new chain and is evaluated.
  EXPECT_EQ(TakeLogLines(), (Lines{"ScriptBlock::evalCondition: Action name is invalid: Inner1",
                                   "ScriptBlock::evalCondition: Action name is invalid: Inner2",
                                   "ScriptBlock::evalCondition: Action name is invalid: Outer1",
                                   "ScriptBlock::evalCondition: Action name is invalid: Next"}));
}

TEST_F(ScriptParserTest, UnparsableLinesAreLoggedAndSkipped) {
  EXPECT_EQ(Parse({"A()", "NoParentheses", "if true()", "{", "Nope", "B()", "}"}),
            (Lines{"A", "B"}));
  EXPECT_EQ(TakeLogLines(), (Lines{"ScriptBlock::Parse: Failure parsing statement: NoParentheses",
                                   "ScriptBlock::Parse: Failure parsing statement: Nope"}));
  ScriptBlock orphan(nullptr, -1, nullptr, nullptr, nullptr);
  EXPECT_EQ(orphan.Parse(), -1);
  EXPECT_EQ(TakeLogLines(),
            Lines{"ScriptBlock::Parse: Invalid main section. Parsing failed miserably."});
}

TEST_F(ScriptParserTest, TheRebootAlertDecidesIsRebootSet) {
  ScriptSection section;
  section.lines = {"if IsRebootSet()", "{", "Reboot()", "} else", "{", "Stay()", "}"};
  // The block gets the address of alert, which outlives it in each pass. The same section is
  // parsed again for each block, so parsing must leave its lines as they were.
  for (bool alert : {false, true}) {
    ScriptBlock block(&section, -1, &alert, nullptr, nullptr);
    ASSERT_EQ(block.Parse(), 7);
    std::vector<CStdString> actions;
    block.Execute(actions);
    EXPECT_EQ(actions, std::vector<CStdString>{alert ? "Reboot" : "Stay"});
  }
  // A null alert pointer counts as no reboot set, so the else branch is taken.
  ScriptBlock without(&section, -1, nullptr, nullptr, nullptr);
  ASSERT_EQ(without.Parse(), 7);
  std::vector<CStdString> actions;
  without.Execute(actions);
  EXPECT_EQ(actions, std::vector<CStdString>{"Stay"});
}

// Nesting as deep as the guard allows parses; one level more fails the whole section with one
// line instead of exhausting the stack.
TEST_F(ScriptParserTest, NestingBeyondTheLimitFailsTheSection) {
  // Each level costs two lines to open and one to close, so n levels give 3n + 1 lines, with
  // Deep() in the middle; at the limit, stopped must equal that number.
  for (int levels : {ScriptBlock::kMaxNesting, ScriptBlock::kMaxNesting + 1}) {
    Lines lines;
    for (int i = 0; i < levels; ++i) lines.insert(lines.end(), {"if true()", "{"});
    lines.push_back("Deep()");
    for (int i = 0; i < levels; ++i) lines.push_back("}");
    int stopped = 0;
    const Lines actions = Parse(lines, &stopped);
    if (levels == ScriptBlock::kMaxNesting) {
      EXPECT_EQ(actions, Lines{"Deep"});
      EXPECT_EQ(stopped, static_cast<int>(lines.size()));
      EXPECT_TRUE(TakeLogLines().empty());
    } else {
      EXPECT_EQ(stopped, -1);
      EXPECT_EQ(TakeLogLines(), Lines{"ScriptBlock::Parse: Blocks nested too deeply in section . "
                                      "Parsing failed."});
    }
  }
}

}  // namespace
