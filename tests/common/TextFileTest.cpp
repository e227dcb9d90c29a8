#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "FileSizeLimit.h"
#include "LoggedMachineFixture.h"
#include "common/DebugLog.h"
#include "common/TextFile.h"
#include "winsim/Failures.h"

namespace {

using winsim::testing::FileSizeLimit;
using winsim::testing::LoggedMachineFixture;

// UTF-16LE bytes of a text, with the BOM unless told otherwise.
std::string Utf16(const std::u16string& text, bool bom = true) {
  std::string bytes = bom ? "\xFF\xFE" : "";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The same text as UTF-16LE when it holds only characters below 256 (Latin-1 equals 1252 there).
std::string Utf16FromLatin1(const std::string& text) {
  std::u16string units;
  for (char c : text) units.push_back(static_cast<unsigned char>(c));
  return Utf16(units);
}

class TextFileTest : public LoggedMachineFixture {
 protected:
  std::vector<std::string> ReadLines(const std::string& path, int encoding = TextFile::kDetect) {
    std::vector<std::string> lines;
    TextFile file;
    EXPECT_TRUE(file.Open(path, TextFile::kRead, encoding));
    for (CStdString line; file.ReadString(line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(TextFileTest, LinesEndAtLineFeedsInBothEncodings) {
  const struct {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},  // a last line without a line feed counts
      {"a\n", {"a"}},
      {"\n", {""}},
      {"a\r\nb\n\n  c ", {"a", "b", "", "  c "}},  // no trimming here
      {"a\r\r\nb", {"a\r", "b"}},                  // one carriage return goes
      {"a\rb\r\n", {"a\rb"}},                      // a lone one stays
      {"caf\xE9\n", {"caf\xE9"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},  // a NUL is a character like any
      // Longer than any buffer the reader fills at a time.
      {std::string(200000, 'x') + "\r\nend", {std::string(200000, 'x'), "end"}},
      // A line end split between two of the reader's blocks (64 KiB) still ends one line.
      {std::string(65535, 'y') + "\r\nz\r\n", {std::string(65535, 'y'), "z"}},
      {std::string(65536, 'y') + "\r\nz\r", {std::string(65536, 'y'), "z"}},
  };
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\ansi.txt", c.content);
    machine_.WriteFile("C:\\wide.txt", Utf16FromLatin1(c.content));
    EXPECT_EQ(ReadLines("C:\\ansi.txt"), c.lines) << c.content.substr(0, 20);
    EXPECT_EQ(ReadLines("C:\\wide.txt"), c.lines) << c.content.substr(0, 20);
  }
}

TEST_F(TextFileTest, TheRestOfAnAnsiFileComesAsItsBytes) {
  // Line ends stay, and what a line read left in the reader's buffer comes first.
  const std::string rest = "b\r\n" + std::string(100000, 'x') + "\r\nlast\r";
  machine_.WriteFile("C:\\ansi.txt", "first\r\n" + rest);
  TextFile file;
  ASSERT_TRUE(file.Open("C:\\ansi.txt", TextFile::kRead, TextFile::kDetect));
  std::string_view line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "first");
  std::string bytes(rest.size() + 10, '\0');
  size_t read = 0;
  // In pieces smaller than the file, as a reader with a small buffer would take them.
  for (size_t got = 1; got > 0; read += got)
    got = file.ReadBytes(&bytes[read], std::min<size_t>(7000, bytes.size() - read));
  EXPECT_EQ(bytes.substr(0, read), rest);
  EXPECT_FALSE(file.ReadLine(line));

  // A UTF-16 file's lines need converting: none come as bytes.
  machine_.WriteFile("C:\\wide.txt", Utf16(u"a\r\nb"));
  ASSERT_TRUE(file.Open("C:\\wide.txt", TextFile::kRead, TextFile::kDetect));
  EXPECT_EQ(file.ReadBytes(&bytes[0], bytes.size()), 0u);
  EXPECT_EQ(Log(), "");
}

TEST_F(TextFileTest, Utf16IsReadInTheAnsiCodePage) {
  // Euro sign, e-acute, a CJK character and a character outside the basic plane (a pair).
  machine_.WriteFile("C:\\wide.txt", Utf16(u"\u20AC \u00E9 \u4E2D \U0001F600.\r\nnext"));
  TextFile file;
  ASSERT_TRUE(file.Open("C:\\wide.txt", TextFile::kRead, TextFile::kDetect));
  EXPECT_EQ(file.GetEncoding(), TextFile::kUtf16);
  CStdString line;
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, "\x80 \xE9 ? ?.");
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(file.ReadString(line));
  EXPECT_EQ(line, "");
}

TEST_F(TextFileTest, WritingTurnsEachLineFeedIntoCarriageReturnAndLineFeed) {
  const struct {
    const char* text;
    const char* ansi;
    std::u16string units;  // the same in UTF-16LE
  } cases[] = {
      {"a\nb", "a\r\nb", u"a\r\nb"},
      {"x\r\n", "x\r\r\n", u"x\r\r\n"},  // a carriage return already there stays
      {"\n\n", "\r\n\r\n", u"\r\n\r\n"},
      {"\x80\xE9", "\x80\xE9", u"\u20AC\u00E9"},
  };
  for (const auto& c : cases) {
    TextFile ansi;
    ASSERT_TRUE(ansi.Open("C:\\ansi.txt", TextFile::kWrite, TextFile::kAnsi));
    EXPECT_TRUE(ansi.WriteString(c.text));
    EXPECT_TRUE(ansi.Close());
    TextFile wide;
    ASSERT_TRUE(wide.Open("C:\\wide.txt", TextFile::kWrite, TextFile::kUtf16));
    EXPECT_TRUE(wide.WriteString(c.text));
    EXPECT_TRUE(wide.Close());
    EXPECT_EQ(machine_.ReadFile("C:\\ansi.txt"), c.ansi) << c.text;
    EXPECT_EQ(machine_.ReadFile("C:\\wide.txt"), Utf16(c.units)) << c.text;
  }
}

TEST_F(TextFileTest, AnEmptyTextWritesNothingAndReportsIt) {
  TextFile file;
  ASSERT_TRUE(file.Open("C:\\empty.txt", TextFile::kWrite, TextFile::kAnsi));
  EXPECT_FALSE(file.WriteString(""));
  file.Close();
  EXPECT_TRUE(machine_.FileExists("C:\\empty.txt"));
  EXPECT_EQ(machine_.ReadFile("C:\\empty.txt"), "");
}

TEST_F(TextFileTest, AppendingKeepsTheFileAndWritesNoSecondBom) {
  machine_.WriteFile("C:\\ansi.txt", "one\r\n");
  machine_.WriteFile("C:\\wide.txt", Utf16(u"one\r\n"));
  const struct {
    const char* path;
    int encoding;
    std::string expected;
  } cases[] = {
      {"C:\\ansi.txt", TextFile::kDetect, "one\r\ntwo\r\n"},
      {"C:\\wide.txt", TextFile::kDetect, Utf16(u"one\r\ntwo\r\n")},
      {"C:\\wide.txt", TextFile::kUtf16, Utf16(u"one\r\ntwo\r\ntwo\r\n")},
      // A file that does not exist yet is written: with the BOM when it is UTF-16LE.
      {"C:\\new-wide.txt", TextFile::kUtf16, Utf16(u"two\r\n")},
      {"C:\\new-ansi.txt", TextFile::kAnsi, "two\r\n"},
  };
  for (const auto& c : cases) {
    TextFile file;
    ASSERT_TRUE(file.Open(c.path, TextFile::kAppend, c.encoding)) << c.path;
    EXPECT_TRUE(file.WriteString("two\n"));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(machine_.ReadFile(c.path), c.expected) << c.path;
  }
}

TEST_F(TextFileTest, OpenFailuresAndWhatTheyLog) {
  const struct {
    const char* path;
    int mode;
    int encoding;
    const char* log;
  } cases[] = {
      {"", TextFile::kRead, TextFile::kAnsi, ""},
      // Without an encoding a missing file has none to detect.
      {"C:\\missing.txt", TextFile::kRead, TextFile::kDetect, ""},
      {"C:\\missing.txt", TextFile::kWrite, TextFile::kDetect, ""},
      {"C:\\missing.txt", TextFile::kAppend, TextFile::kDetect, ""},
      {"C:\\missing.txt", 3, TextFile::kAnsi,
       "TextFile::Open: file C:\\missing.txt: attempted to open with an unknown mode: 3\r\n"},
      {"C:\\missing.txt", TextFile::kRead, TextFile::kAnsi,
       "TextFile::Open: open of C:\\missing.txt failed.\r\n"},
      {"C:\\no\\folder\\x.txt", TextFile::kWrite, TextFile::kUtf16,
       "TextFile::Open: open of C:\\no\\folder\\x.txt failed.\r\n"},
  };
  for (const auto& c : cases) {
    ClearLog();
    TextFile file;
    EXPECT_FALSE(file.Open(c.path, c.mode, c.encoding)) << c.path << " " << c.mode;
    EXPECT_EQ(Log(), c.log) << c.path << " " << c.mode;
  }
  EXPECT_FALSE(machine_.FileExists("C:\\missing.txt"));
}

TEST_F(TextFileTest, AnUnknownEncodingNeitherReadsNorWrites) {
  machine_.WriteFile("C:\\file.txt", "line\n");
  TextFile file;
  ASSERT_TRUE(file.Open("C:\\file.txt", TextFile::kRead, 3));
  CStdString line;
  EXPECT_FALSE(file.ReadString(line));
  EXPECT_FALSE(file.WriteString("x"));
  EXPECT_EQ(Log(),
            "TextFile::ReadString: unsupported encoding type!\r\n"
            "TextFile::WriteString: unsupported encoding type!\r\n");
}

TEST_F(TextFileTest, DetectionLooksAtTheFirstTwoBytesOnly) {
  const struct {
    std::string content;
    int encoding;
  } cases[] = {
      {"\xFF\xFE", TextFile::kUtf16}, {"\xFF\xFEx", TextFile::kUtf16},
      {"\xFE\xFF", TextFile::kAnsi},  {"\xFF", TextFile::kAnsi},
      {"", TextFile::kAnsi},          {"ab", TextFile::kAnsi},
  };
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\file.txt", c.content);
    EXPECT_EQ(DetectTextEncoding("c:\\FILE.TXT"), c.encoding) << c.content;
  }
  EXPECT_EQ(DetectTextEncoding("C:\\missing.txt"), TextFile::kDetect);
}

TEST_F(TextFileTest, ClosingReportsOutputThatCouldNotBeWrittenOut) {
  TextFile file;
  ASSERT_TRUE(file.Open("C:\\full.txt", TextFile::kWrite, TextFile::kAnsi));
  EXPECT_TRUE(file.WriteString("lost\n"));
  // The disk is full by the time the buffer is written out.
  const FileSizeLimit full(4);
  EXPECT_FALSE(file.Close());
}

TEST_F(TextFileTest, WholeFilesOfLines) {
  machine_.WriteFile("C:\\wide.txt", Utf16FromLatin1("a\r\n\xE9\n"));
  EXPECT_EQ(ReadTextLines("C:\\wide.txt"), (std::vector<CStdString>{"a", "\xE9"}));
  EXPECT_TRUE(ReadTextLines("C:\\missing.txt").empty());

  EXPECT_TRUE(WriteTextLines("C:\\wide.txt", {"x", "", "y"}));
  EXPECT_EQ(machine_.ReadFile("C:\\wide.txt"), "x\r\n\r\ny\r\n");
  EXPECT_FALSE(WriteTextLines("C:\\no\\folder\\x.txt", {"x"}));
}

TEST_F(TextFileTest, ARewriteThatCannotBeWrittenWholeKeepsTheOldLines) {
  const std::string old = "first old line\r\nsecond old line\r\n";
  machine_.WriteFile("C:\\Data\\list.txt", old);
  const std::vector<CStdString> lines(20, "a new line that does not fit");
  {
    FileSizeLimit diskFull(150);
    EXPECT_FALSE(WriteTextLines("C:\\Data\\list.txt", lines));
  }
  EXPECT_EQ(machine_.ReadFile("C:\\Data\\list.txt"), old);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(machine_.Host("C:\\Data")),
                          std::filesystem::directory_iterator()),
            1);
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      log[0], std::regex("WriteTextLines: could not write C:\\\\Data\\\\tmp[0-9A-F]+\\.tmp; "
                         "C:\\\\Data\\\\list\\.txt stays as it was")))
      << log[0];
}

TEST_F(TextFileTest, ARewriteTakesTheOldFilesPlace) {
  const struct {
    DWORD moveError;  // of the first MoveFileExA; 0: none
    bool replaced;
  } cases[] = {
      {0, true},
      // The 9x family has no MoveFileEx: the old file goes first, then the new one is renamed.
      {ERROR_CALL_NOT_IMPLEMENTED, true},
      {ERROR_ACCESS_DENIED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moveError);
    machine_.WriteFile("C:\\Data\\list.txt", "old\r\n");
    if (c.moveError) winsim::FailNextCall("MoveFileExA", c.moveError);
    EXPECT_EQ(WriteTextLines("C:\\Data\\list.txt", {"new", "lines"}), c.replaced);
    EXPECT_EQ(machine_.ReadFile("C:\\Data\\list.txt"), c.replaced ? "new\r\nlines\r\n" : "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(machine_.Host("C:\\Data")),
                            std::filesystem::directory_iterator()),
              1);
  }
  EXPECT_TRUE(Logged("WriteTextLines: could not replace C:\\Data\\list.txt (error code 5)"));
}

}  // namespace
