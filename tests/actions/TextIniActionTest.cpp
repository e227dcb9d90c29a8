/*
 * Runs TextFile and IniFile lines against files on a simulated machine and compares the resulting
 * bytes exactly, because an edit must leave the rest of the file as it was. The text tests cover
 * the edits themselves and then the rewrite behind them: it must spare neighbouring files, keep
 * attributes and leave the original intact when it fails. The ini tests cover lists, where a new
 * item is placed, and folders that have to be made.
 */
#include <string>

#include "ActionLine.h"
#include "FileSizeLimit.h"
#include "FolderEntries.h"
#include "winsim/Failures.h"

namespace {

using actions_test::ActionLineFixture;
using actions_test::ActionOfLine;

// UTF-16LE bytes with the BOM of an ASCII text.
std::string Utf16(const std::string& text) {
  // FF FE is the little-endian byte order mark. Each character then becomes itself and a zero
  // byte, so "a" gives 61 00; this holds only for ASCII.
  std::string bytes = "\xFF\xFE";
  for (char c : text) bytes += std::string{c, '\0'};
  return bytes;
}

class TextFileActionTest : public ActionLineFixture {};

TEST_F(TextFileActionTest, EditsKeepEveryOtherLineAsItWas) {
  struct Case {
    const char* line;
    std::string before;
    bool result;
    std::string after;
  };
  // By default APPEND puts a line break before the text even if the file ends in one, hence the
  // blank line in the first row; FALSE drops that break and leaves backslash-n as typed. DELETE
  // compares whole lines without regard to case, while REPLACE works inside lines and respects
  // case, so OLD stays. A UTF-16 file is written back as UTF-16, and an unknown operation changes
  // nothing.
  const Case cases[] = {
      {"TextFile,APPEND,C:\\Dir\\a.txt,one\\ntwo", "first\r\n", true, "first\r\n\r\none\r\ntwo"},
      {"TextFile,APPEND,C:\\Dir\\a.txt,one\\ntwo,FALSE", "first\r\n", true, "first\r\none\\ntwo"},
      // Lines equal in any case go; a literal backslash-n in a kept line stays.
      {"TextFile,DELETE,C:\\Dir\\a.txt,drop me",
       "keep\r\nDROP ME\r\n; comment\r\nC:\\new\\x\r\ndrop me\r\n", true,
       "keep\r\n; comment\r\nC:\\new\\x\r\n"},
      // Only the new text turns backslash-n into a line break.
      {"TextFile,REPLACE,C:\\Dir\\a.txt,old,new\\nline", "a old b\r\nC:\\nope old\r\nOLD\r\n", true,
       "a new\r\nline b\r\nC:\\nope new\r\nline\r\nOLD\r\n"},
      {"TextFile,DELETE,C:\\Dir\\a.txt,b", Utf16("a\r\nb\r\n"), true, Utf16("a\r\n")},
      {"TextFile,CHANGE,C:\\Dir\\a.txt,a", "a\r\n", false, "a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    machine_.WriteFile("C:\\Dir\\a.txt", c.before);
    EXPECT_EQ(Run(c.line), c.result);
    EXPECT_EQ(machine_.ReadFile("C:\\Dir\\a.txt"), c.after);
    EXPECT_FALSE(machine_.FileExists("C:\\Dir\\tempa.txt"));
  }
}

// The new file starts with the line break that APPEND puts before its text, and missing folders
// are made on the way. DELETE needs an existing file and creates none when it fails.
TEST_F(TextFileActionTest, AppendMakesAMissingFileAndDeleteDoesNot) {
  EXPECT_TRUE(Run("TextFile,APPEND,C:\\New\\Dir\\b.txt,text"));
  EXPECT_EQ(machine_.ReadFile("C:\\New\\Dir\\b.txt"), "\r\ntext");
  EXPECT_FALSE(Run("TextFile,DELETE,C:\\New\\c.txt,text"));
  EXPECT_TRUE(Logged("TextFileAction::deleteFromFile: could not open file c.txt."));
  EXPECT_FALSE(machine_.FileExists("C:\\New\\c.txt"));
  // A line without a file or text still builds an action, which is enough to ask for its weight.
  const std::unique_ptr<Action> action = ActionOfLine("TextFile,APPEND");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->getWeight(), 1);
}

TEST_F(TextFileActionTest, RewritesLeaveTheFilesBesideThemAlone) {
  const struct {
    const char* line;
    const char* after;
  } cases[] = {{"TextFile,DELETE,C:\\Dir\\a.txt,b", "a\r\n"},
               {"TextFile,REPLACE,C:\\Dir\\a.txt,b,c", "a\r\nc\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    machine_.WriteFile("C:\\Dir\\a.txt", "a\r\nb\r\n");
    // A rewrite that swaps in a new file would lose the hidden attribute unless it carried it
    // over.
    ASSERT_TRUE(SetFileAttributesA("C:\\Dir\\a.txt", FILE_ATTRIBUTE_HIDDEN));
    // A file whose name the rewrite could have taken for its working copy.
    machine_.WriteFile("C:\\Dir\\tempa.txt", "the user's own notes");
    EXPECT_TRUE(Run(c.line));
    EXPECT_EQ(machine_.ReadFile("C:\\Dir\\a.txt"), c.after);
    EXPECT_EQ(GetFileAttributesA("C:\\Dir\\a.txt") & FILE_ATTRIBUTE_HIDDEN,
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(machine_.ReadFile("C:\\Dir\\tempa.txt"), "the user's own notes");
    // The whole listing is compared, so a working copy left behind under some other name would be
    // noticed too.
    EXPECT_EQ(winsim::testing::FolderEntries("C:\\Dir"), "a.txt;tempa.txt;");
  }
}

TEST_F(TextFileActionTest, ARewriteThatFailsLeavesTheFileAsItWas) {
  // Without its "drop" line the file is still 4008 bytes long, well above the limit of 1000 set
  // below, so writing the new content has to break off part way.
  const std::string before = "keep\r\n" + std::string(4000, 'x') + "\r\ndrop\r\n";
  const struct {
    const char* what;
    const char* failing;  // the platform call that fails, or none for a full disk
  } cases[] = {{"no free name", "GetTempFileNameA"},
               {"the file cannot be replaced", "MoveFileExA"},
               {"a full disk", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.WriteFile("C:\\Dir\\a.txt", before);
    // Starts as true so that the check below passes only if Run really returned false.
    bool result = true;
    if (c.failing) {
      winsim::FailNextCall(c.failing, ERROR_ACCESS_DENIED);
      result = Run("TextFile,DELETE,C:\\Dir\\a.txt,drop");
    } else {
      // The limit is held in this block alone, so it covers the action but not the reading back of
      // the file afterwards.
      const winsim::testing::FileSizeLimit full(1000);
      result = Run("TextFile,DELETE,C:\\Dir\\a.txt,drop");
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(machine_.ReadFile("C:\\Dir\\a.txt"), before);
    // A failed rewrite must also clear away its working copy, whichever step failed.
    EXPECT_EQ(winsim::testing::FolderEntries("C:\\Dir"), "a.txt;");
  }
}

class IniFileActionTest : public ActionLineFixture {};

// The separator is a comma unless the line names another, and items are compared trimmed and
// without regard to case. Appending c to "a, B" gives "a, B,c", while b is found in "a , B " and
// only logged.
TEST_F(IniFileActionTest, AppendAddsAnItemOnceAndUpdateSetsTheValue) {
  struct Case {
    const char* line;
    std::string before;  // empty: no file
    std::string after;
    const char* logLine;
  };
  // A missing section is added at the end after a blank line. A new key follows the last key of
  // its section, so Added=v lands before the closing comment and not after it. Section names match
  // in either case: "main" finds [Main].
  const Case cases[] = {
      {"IniFile,APPEND,C:\\Dir\\app.ini,Main,List,c", "[Main]\r\nList=a, B\r\n",
       "[Main]\r\nList=a, B,c\r\n", nullptr},
      {"IniFile,APPEND,C:\\Dir\\app.ini,Main,List,b", "[Main]\r\nList=a , B \r\n",
       "[Main]\r\nList=a , B \r\n",
       "IniFileAction::appendOrUpdate: Could not append the valueb as it already exists."},
      {"IniFile,APPEND,C:\\Dir\\app.ini,Main,List,c,;", "[Main]\r\nList=a;b\r\n",
       "[Main]\r\nList=a;b;c\r\n", nullptr},
      {"IniFile,APPEND,C:\\Dir\\app.ini,Main,List,c", "[Other]\r\nX=1\r\n",
       "[Other]\r\nX=1\r\n\r\n[Main]\r\nList=c\r\n", nullptr},
      {"IniFile,UPDATE,C:\\Dir\\app.ini,Main,List,c", "[Main]\r\nList=a\r\nY=2\r\n",
       "[Main]\r\nList=c\r\nY=2\r\n", nullptr},
      // Comments, blank lines and other sections stay where they were.
      {"IniFile,APPEND,C:\\Dir\\app.ini,Main,List,b",
       "; top\r\n[Main]\r\n; note\r\nList=a\r\n\r\n[Next]\r\nZ=1\r\n",
       "; top\r\n[Main]\r\n; note\r\nList=a,b\r\n\r\n[Next]\r\nZ=1\r\n", nullptr},
      {"IniFile,UPDATE,C:\\Dir\\app.ini,main,Added,v", "[Main]\r\nA=1\r\n; end\r\n\r\n[Next]\r\n",
       "[Main]\r\nA=1\r\nAdded=v\r\n; end\r\n\r\n[Next]\r\n", nullptr},
      // A header without a name is skipped on reading: the key after it is still Main's.
      {"IniFile,UPDATE,C:\\Dir\\app.ini,Main,B,2", "[Main]\r\nA=1\r\n[ ]\r\nB=1\r\n",
       "[Main]\r\nA=1\r\n[ ]\r\nB=2\r\n", nullptr},
      {"IniFile,UPDATE,C:\\Dir\\app.ini,Main,A,2", Utf16("[Main]\r\nA=1\r\n"),
       Utf16("[Main]\r\nA=2\r\n"), nullptr},
      {"IniFile,UPDATE,C:\\Dir\\New\\app.ini,Main,Key,v,,surplus", "", "[Main]\r\nKey=v\r\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The row for the folder New needs a path of its own, since neither folder nor file may exist
    // beforehand; its empty "before" skips the writing.
    const std::string file = std::string(c.line).find("\\New\\") != std::string::npos
                                 ? "C:\\Dir\\New\\app.ini"
                                 : "C:\\Dir\\app.ini";
    if (!c.before.empty()) machine_.WriteFile(file, c.before);
    // Cleared for each row, so a message from an earlier row cannot satisfy the check.
    ClearLog();
    EXPECT_TRUE(Run(c.line));
    EXPECT_EQ(machine_.ReadFile(file), c.after);
    if (c.logLine) {
      EXPECT_TRUE(Logged(c.logLine)) << Log();
    }
  }
  // An operation that is neither APPEND nor UPDATE fails and must leave the file byte for byte as
  // it was.
  machine_.WriteFile("C:\\Dir\\app.ini", "[Main]\r\nA=1\r\n");
  EXPECT_FALSE(Run("IniFile,REMOVE,C:\\Dir\\app.ini,Main,A,2"));
  EXPECT_EQ(machine_.ReadFile("C:\\Dir\\app.ini"), "[Main]\r\nA=1\r\n");
}

// The quotes keep the comma inside one parameter, as the log proves by naming the folder in full.
// Two lines are expected: one for the folder that could not be made and one for the file that was
// therefore not updated.
TEST_F(IniFileActionTest, AFolderThatCannotBeMadeFailsWithItsLines) {
  EXPECT_FALSE(Run("IniFile,UPDATE,\"C:\\Bad,Dir\\app.ini\",Main,Key,v"));
  EXPECT_TRUE(Logged("IniFileAction::createPath: could not create path C:\\Bad,Dir."));
  EXPECT_TRUE(Logged("IniFileAction::updateIniFile: could not update file app.ini."));
}

}  // namespace
