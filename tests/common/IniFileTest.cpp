#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileSizeLimit.h"
#include "LoggedMachineFixture.h"
#include "common/DebugLog.h"
#include "common/IniFile.h"

namespace {

using winsim::testing::FileSizeLimit;
using winsim::testing::LoggedMachineFixture;

std::string Utf16(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// "key=value;" for each pair of a walk in key order, or with dups of every SetValue call, as
// the lines were read.
std::string Walk(IniSection& section, bool dups = false) {
  std::string walk;
  CStdString key;
  CStdString value;
  for (section.Reset();
       dups ? section.GetCurrentValueWithDups(key, value) : section.GetCurrentValue(key, value);
       section.Next())
    walk += key + "=" + value + ";";
  return walk;
}

std::string WalkWithDups(IniSection& section) {
  return Walk(section, true);
}

class IniFileTest : public LoggedMachineFixture {
 protected:
};

TEST_F(IniFileTest, NameValueLinesSplitTrimAndUnquote) {
  const struct {
    const char* line;
    const char* plain;       // walk without duplicates mode
    const char* duplicates;  // walk in duplicates mode
  } cases[] = {
      {"name = \"a b\"", "name=a b;", "name=a b;"},
      {"k=a=b", "k=a=b;", "k=a=b;"},  // split at the first "="
      {"k= \" x \" ", "k= x ;", "k= x ;"},
      {"k=\"a\"b\"", "k=a\"b;", "k=a\"b;"},
      {"k=\"", "k=\";", "k=\";"},        // one quote stays
      {"k='x'", "k='x';", "k='x';"},     // single quotes are not special
      {"k=v ;c", "k=v ;c;", "k=v ;c;"},  // no comments after data
      // An empty value makes a value-only line in duplicates mode, whatever made it empty.
      {"key", "key=;", "KEY#001=key;"},
      {"key =", "key=;", "KEY#001=key;"},
      {"key=\"\"", "key=;", "KEY#001=key;"},
      {"\"quoted name\"", "\"quoted name\"=;", "KEY#001=\"quoted name\";"},
      {"# k=v", "", ""},
      {"; k=v", "", ""},
      {"=v", "", ""},
  };
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\test.ini", std::string("[S]\r\n   ") + c.line + "  \r\n");
    IniFile plain("C:\\test.ini", false);
    IniFile duplicates("C:\\test.ini", true);
    ASSERT_NE(plain.FindSection("s"), nullptr) << c.line;
    ASSERT_NE(duplicates.FindSection("s"), nullptr) << c.line;
    EXPECT_EQ(Walk(*plain.FindSection("s")), c.plain) << c.line;
    EXPECT_EQ(Walk(*duplicates.FindSection("s")), c.duplicates) << c.line;
  }
}

TEST_F(IniFileTest, AKeyKeepsItsFirstSpellingAndItsLastValue) {
  machine_.WriteFile("C:\\test.ini", "[Main]\nname = \"a b\"\nName=c\n");
  IniFile ini("C:\\test.ini", false);
  IniSection* main = ini.FindSection("MAIN");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Walk(*main), "name=c;");
  EXPECT_EQ(WalkWithDups(*main), "name=a b;Name=c;");
  EXPECT_EQ(ini.GetValue("main", "NAME"), "c");
}

TEST_F(IniFileTest, ValueOnlyLinesAreNumberedAfreshAtEveryHeader) {
  machine_.WriteFile("C:\\test.ini",
                     "[Actions]\n"
                     "first\n"
                     "second=\n"
                     "k=v\n"
                     "third\n"
                     "[Other]\n"
                     "one\n"
                     "[actions]\n"
                     "again\n");
  IniFile ini("C:\\test.ini", true);
  ASSERT_EQ(ini.GetSections().size(), 2u);
  IniSection* actions = ini.FindSection("Actions");
  ASSERT_NE(actions, nullptr);
  // The second block starts again at 001 and overwrites the first block's value there.
  EXPECT_EQ(Walk(*actions), "KEY#001=again;KEY#002=second;k=v;KEY#003=third;");
  EXPECT_EQ(WalkWithDups(*actions),
            "KEY#001=first;KEY#002=second;k=v;KEY#003=third;KEY#001=again;");
  EXPECT_EQ(ini.GetValue("Other", "KEY#001"), "one");
}

TEST_F(IniFileTest, NumbersHaveAtLeastThreeDigits) {
  std::string content = "[List]\n";
  for (int i = 1; i <= 1000; ++i) content += "v" + std::to_string(i) + "\n";
  machine_.WriteFile("C:\\test.ini", content);
  IniFile ini("C:\\test.ini", true);
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"KEY#001", "v1"},   {"KEY#009", "v9"},   {"KEY#099", "v99"},
               {"KEY#100", "v100"}, {"KEY#999", "v999"}, {"KEY#1000", "v1000"},
               {"KEY#01", ""},      {"KEY#0100", ""},    {"KEY#1", ""}};
  for (const auto& c : cases) EXPECT_EQ(ini.GetValue("List", c.key), c.value) << c.key;
}

TEST_F(IniFileTest, RejectedLinesAreReportedWithTheirLineNumbers) {
  machine_.WriteFile("C:\\test.ini",
                     "; header comment\n"
                     "stray=1\n"
                     "[First]\n"
                     "a=1\n"
                     "\n"
                     "[   ]\n"
                     "b=2\n"
                     "= no name\n"
                     "[ Second ]\n"
                     "c=3\n");
  IniFile ini;
  EXPECT_TRUE(ini.Read("C:\\test.ini"));
  ASSERT_EQ(ini.GetSections().size(), 2u);
  EXPECT_EQ(Walk(*ini.FindSection("First")), "a=1;b=2;");  // the empty header changed nothing
  EXPECT_EQ(ini.GetSections()[1]->GetName(), "Second");
  EXPECT_EQ(
      Log(),
      "IniFile::Read C:\\test.ini [line 2]: Data found that does not belong to any section\r\n"
      "IniFile::Read C:\\test.ini [line 6]: Empty section\r\n"
      "IniFile::Read C:\\test.ini [line 8]: Could not parse name=value line\r\n");
}

TEST_F(IniFileTest, ReadingAddsToWhatTheModelHolds) {
  machine_.WriteFile("C:\\test.ini", "[b]\nY=new\nz=3\n[c]\nk=v\n");
  IniFile ini;
  ini.SetValue("A", "x", "1");
  ini.SetValue("B", "y", "old");
  EXPECT_TRUE(ini.Read("C:\\test.ini"));
  ASSERT_EQ(ini.GetSections().size(), 3u);
  EXPECT_EQ(Walk(*ini.GetSections()[0]), "x=1;");
  EXPECT_EQ(Walk(*ini.GetSections()[1]), "y=new;z=3;");
  EXPECT_EQ(ini.GetSections()[2]->GetName(), "c");

  EXPECT_FALSE(ini.Read("C:\\missing.ini"));
  EXPECT_EQ(ini.GetSections().size(), 3u);
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, BothEncodingsSplitTheFileIntoTheSameLines) {
  // Carriage returns: one before the line feed goes, a lone one stays inside the value, the
  // last line has no line end.
  const std::u16string content =
      u"[S]\r\nk = a\rb \r\r\nvalue\n\n  [T]  \r\nc=\"caf\u00E9\"\r\n[S]\r\nlast=end";
  machine_.WriteFile("C:\\wide.ini", Utf16(content));
  std::string ansi;
  for (char16_t unit : content) ansi.push_back(static_cast<char>(unit));
  machine_.WriteFile("C:\\ansi.ini", ansi);
  for (const char* path : {"C:\\wide.ini", "C:\\ansi.ini"}) {
    IniFile ini(path, true);
    ASSERT_EQ(ini.GetSections().size(), 2u) << path;
    EXPECT_EQ(WalkWithDups(*ini.GetSections()[0]), "k=a\rb;KEY#001=value;last=end;") << path;
    EXPECT_EQ(Walk(*ini.GetSections()[1]), "c=caf\xE9;") << path;
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, LinesOfEveryLengthAcrossTheReadersPiecesKeepTheirPairs) {
  // Far more than one piece the reader takes at a time: pairs and value-only lines of growing
  // length fall across every boundary, one value is longer than a piece, blanks and comments
  // lie between them.
  std::string file = "[S]\r\n";
  std::string lines;
  for (int i = 0; i < 700; ++i) {
    const std::string value(static_cast<size_t>(i), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) {
      file += "  " + value + "x  \r\n; comment " + value + "\r\n\r\n";
      lines += "KEY#" +
               std::string(i / 3 < 9    ? "00"
                           : i / 3 < 99 ? "0"
                                        : "") +
               std::to_string(i / 3 + 1) + "=" + value + "x;";
    } else {
      file += "k" + std::to_string(i) + " =  " + value + "\t\r\n";
      lines += "k" + std::to_string(i) + "=" + value + ";";
    }
  }
  const std::string longValue(200000, 'L');
  file += "long=\"" + longValue + "\"\r\nlast=end";
  lines += "long=" + longValue + ";last=end;";
  machine_.WriteFile("C:\\pieces.ini", file);
  IniFile ini("C:\\pieces.ini", true);
  ASSERT_EQ(ini.GetSections().size(), 1u);
  EXPECT_EQ(WalkWithDups(*ini.GetSections()[0]), lines);
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, TheModelKeepsWhatItReadWhenTheFileIsRewrittenAndReadAgain) {
  machine_.WriteFile("C:\\test.ini", "[S]\r\na = 1\r\nb=\"two\"\r\nvalue only\r\n[T]\r\nc=3");
  IniFile ini("C:\\test.ini", true);
  ini.SetValue("S", "A", "changed");
  // Written over the file it was read from, and read again once the file holds other text.
  ASSERT_TRUE(ini.Write(""));
  EXPECT_EQ(machine_.ReadFile("C:\\test.ini"),
            "[S]\r\na=changed\r\nb=two\r\nvalue only\r\n\r\n[T]\r\nc=3\r\n\r\n");
  machine_.WriteFile("C:\\test.ini", "[s]\nB=short\n");
  ASSERT_TRUE(ini.Read("C:\\test.ini"));
  ASSERT_EQ(ini.GetSections().size(), 2u);
  EXPECT_EQ(Walk(*ini.GetSections()[0]), "a=changed;b=short;KEY#001=value only;");
  EXPECT_EQ(WalkWithDups(*ini.GetSections()[0]), "a=1;b=two;KEY#001=value only;A=changed;B=short;");
  EXPECT_EQ(Walk(*ini.GetSections()[1]), "c=3;");

  // Emptied, the model holds only what the next read gives it.
  ini.Clear();
  machine_.WriteFile("C:\\test.ini", "[U]\nd=4\n");
  ASSERT_TRUE(ini.Read("C:\\test.ini"));
  ASSERT_EQ(ini.GetSections().size(), 1u);
  EXPECT_EQ(WalkWithDups(*ini.GetSections()[0]), "d=4;");
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, ASectionMovedBetweenModelsKeepsWhatEachOfThemRead) {
  machine_.WriteFile("C:\\one.ini", "[S]\nk1=from one\n[Other]\nx=1\n");
  machine_.WriteFile("C:\\two.ini", "[S]\nk2=from two\n[Between]\n[s]\nk3=again\nK1=over\n");
  auto one = std::make_unique<IniFile>("C:\\one.ini", false);
  auto two = std::make_unique<IniFile>();
  two->AddSection(one->RemoveSection("S", true));
  ASSERT_TRUE(two->Read("C:\\two.ini"));
  one.reset();
  std::unique_ptr<IniSection> moved = two->RemoveSection("s", true);
  ASSERT_NE(moved, nullptr);
  two.reset();
  EXPECT_EQ(Walk(*moved), "k1=over;k2=from two;k3=again;");
  EXPECT_EQ(WalkWithDups(*moved), "k1=from one;k2=from two;k3=again;K1=over;");
  EXPECT_EQ(Log(), "");
}

// A hold on the model's text tells the keys that lie in what was read (of both reads) from one
// that was set, and keeps that text where it is after the model is emptied and gone.
TEST_F(IniFileTest, AHeldTextOutlivesTheModelAndHoldsOnlyWhatWasRead) {
  machine_.WriteFile("C:\\one.ini", "[S]\nread first=1\n");
  machine_.WriteFile("C:\\two.ini", "[T]\nread second=2\n");
  auto ini = std::make_unique<IniFile>("C:\\one.ini", false);
  ASSERT_TRUE(ini->Read("C:\\two.ini"));
  ini->SetValue("S", "set", "3");
  std::vector<std::string_view> keys;
  for (const auto& section : ini->GetSections())
    section->ForEachPair([&](std::string_view key, std::string_view) { keys.push_back(key); });
  ASSERT_EQ(keys.size(), 3u);
  const IniFile::TextHold hold = ini->HoldText();
  EXPECT_TRUE(hold.Holds(keys[0]));
  EXPECT_FALSE(hold.Holds(keys[1]));
  EXPECT_TRUE(hold.Holds(keys[2]));
  ini->Clear();
  ini.reset();
  EXPECT_EQ(std::string(keys[0]) + "|" + std::string(keys[2]), "read first|read second");
}

TEST_F(IniFileTest, AFileThatCannotBeReadLeavesAnEmptyModelWithItsName) {
  IniFile ini("C:\\new.ini", true);
  EXPECT_TRUE(ini.GetSections().empty());
  ini.SetValue("S", "k", "v");
  ASSERT_TRUE(ini.Write(""));
  EXPECT_EQ(machine_.ReadFile("C:\\new.ini"), "[S]\r\nk=v\r\n\r\n");
}

TEST_F(IniFileTest, WritingInDuplicatesModeGivesValueOnlyLinesBack) {
  machine_.WriteFile("C:\\in.ini",
                     "; comments are not kept\n"
                     "[Component]\n"
                     "  Name = \"My Part\"  \n"
                     "\n"
                     "Port#1=LPT1\n"
                     "KEY#004=explicit\n"
                     "[Actions]\n"
                     "Run \"setup.exe\"\n"
                     "Copy a.dll=\n"
                     "[Empty]\n");
  IniFile ini("C:\\in.ini", true);
  ASSERT_TRUE(ini.Write("C:\\out.ini"));
  // A key that merely holds "#" keeps its name; only numbered entries lose theirs.
  const std::string expected =
      "[Component]\r\n"
      "Name=My Part\r\n"
      "Port#1=LPT1\r\n"
      "explicit\r\n"
      "\r\n"
      "[Actions]\r\n"
      "Run \"setup.exe\"\r\n"
      "Copy a.dll\r\n"
      "\r\n"
      "[Empty]\r\n"
      "\r\n";
  EXPECT_EQ(machine_.ReadFile("C:\\out.ini"), expected);

  IniFile again("C:\\out.ini", true);
  EXPECT_EQ(again.GetValue("Component", "Port#1"), "LPT1");
  ASSERT_TRUE(again.Write(""));
  EXPECT_EQ(machine_.ReadFile("C:\\out.ini"), expected);

  IniFile plain("C:\\in.ini", false);
  ASSERT_TRUE(plain.Write("C:\\plain.ini"));
  EXPECT_EQ(machine_.ReadFile("C:\\plain.ini"),
            "[Component]\r\nName=My Part\r\nPort#1=LPT1\r\nKEY#004=explicit\r\n\r\n"
            "[Actions]\r\nRun \"setup.exe\"=\r\nCopy a.dll=\r\n\r\n"
            "[Empty]\r\n\r\n");
}

TEST_F(IniFileTest, ValuesThatReadingWouldChangeAreWrittenInQuotes) {
  const struct {
    const char* value;
    const char* line;  // as written
  } cases[] = {
      {"plain", "k=plain"},
      {"a b", "k=a b"},
      {"", "k="},
      {"a\"b\"", "k=a\"b\""},  // quotes that do not enclose it stay as they are
      {"\"", "k=\""},
      {" lead", "k=\" lead\""},
      {"trail\t", "k=\"trail\t\""},
      {" ", "k=\" \""},
      {"\"quoted\"", "k=\"\"quoted\"\""},
      {"\"\"", "k=\"\"\"\""},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.SetValue("S", "k", c.value);
    ASSERT_TRUE(ini.Write("C:\\out.ini"));
    EXPECT_EQ(machine_.ReadFile("C:\\out.ini"), std::string("[S]\r\n") + c.line + "\r\n\r\n")
        << c.value;
    IniFile again("C:\\out.ini", false);
    EXPECT_EQ(again.GetValue("S", "k"), c.value) << c.value;
  }
}

TEST_F(IniFileTest, Utf16FilesAreWrittenBackByteForByte) {
  const std::string bytes = Utf16(
      u"[Main]\r\n"
      u"Title=Caf\u00E9 \u20AC 5\r\n"
      u"\r\n"
      u"[List]\r\n"
      u"first entry\r\n"
      u"second\r\n"
      u"\r\n");
  machine_.WriteFile("C:\\wide.ini", bytes);
  IniFile ini("C:\\wide.ini", true);
  EXPECT_EQ(ini.GetEncoding(), TextFile::kUtf16);
  EXPECT_EQ(ini.GetValue("Main", "Title"), "Caf\xE9 \x80 5");
  EXPECT_EQ(ini.GetValue("List", "KEY#002"), "second");
  ASSERT_TRUE(ini.Write("C:\\copy.ini"));
  EXPECT_EQ(machine_.ReadFile("C:\\copy.ini"), bytes);
}

TEST_F(IniFileTest, SectionsLargerThanTheWritersPiecesAreWrittenWholeAndInOrder) {
  // Each section far larger than a piece the writer hands over at once, its lines of every
  // length up to 96: every line once, in its place, the sections in their order.
  IniFile ini;
  std::string expected;
  for (const char* name : {"A", "B"}) {
    expected += "[" + std::string(name) + "]\r\n";
    for (int i = 0; i < 3000; ++i) {
      const std::string key = "k" + std::to_string(i);
      const std::string value(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
      ini.SetValue(name, key, value);
      expected += key + "=" + value + "\r\n";
    }
    expected += "\r\n";
  }
  ASSERT_TRUE(ini.Write("C:\\large.ini"));
  EXPECT_EQ(machine_.ReadFile("C:\\large.ini"), expected);
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, WriteFailuresAreReported) {
  IniFile ini;
  // More than the full disk below takes; the log's lines fit.
  ini.SetValue("S", "k", std::string(4096, 'v'));
  const struct {
    const char* file;
    bool diskFull;
    const char* log;
  } cases[] = {
      {"", false, "IniFile::Write: empty file name!\r\n"},
      {"C:\\no\\folder\\x.ini", false,
       "TextFile::Open: open of C:\\no\\folder\\x.ini failed.\r\n"
       "IniFile::Write: Failed to open C:\\no\\folder\\x.ini for writing.\r\n"},
      // A full disk: the output is lost when the buffer is written out, and that is a failure.
      {"C:\\full.ini", true, "IniFile::Write: Failed to write C:\\full.ini.\r\n"},
  };
  for (const auto& c : cases) {
    ClearLog();
    std::optional<FileSizeLimit> full;
    if (c.diskFull) full.emplace(1024);
    EXPECT_FALSE(ini.Write(c.file)) << c.file;
    full.reset();
    EXPECT_EQ(Log(), c.log) << c.file;
  }
}

TEST_F(IniFileTest, MergeWalksTheOtherSectionInDescendingKeyOrder) {
  IniSection other("Other");
  other.SetValue("b", "2");
  other.SetValue("A", "1");
  other.SetValue("c", "3");

  IniSection empty("Empty");
  empty.Merge(other, false);
  EXPECT_EQ(Walk(empty), "c=3;b=2;A=1;");

  const struct {
    bool overwrite;
    const char* walk;
  } cases[] = {
      {false, "B=old;x=9;c=3;A=1;"},
      {true, "B=2;x=9;c=3;A=1;"},  // the key keeps this section's spelling
  };
  for (const auto& c : cases) {
    IniSection section("Target");
    section.SetValue("B", "old");
    section.SetValue("x", "9");
    section.Merge(other, c.overwrite);
    EXPECT_EQ(Walk(section), c.walk) << c.overwrite;
  }
}

TEST_F(IniFileTest, RemovedKeysLeaveTheKeyWalkButNotTheLineWalk) {
  IniSection section("S");
  section.SetValue("a", "1");
  section.SetValue("b", "2");
  section.SetValue("A", "3");
  section.RemoveValue("a");
  EXPECT_EQ(Walk(section), "b=2;");
  EXPECT_EQ(WalkWithDups(section), "a=1;b=2;A=3;");
  CStdString value = "unchanged";
  EXPECT_FALSE(section.GetValue("A", value));
  EXPECT_EQ(value, "unchanged");

  // After a complete walk, Reset starts both walks again from the first pair.
  CStdString key;
  EXPECT_TRUE(section.Reset());
  EXPECT_TRUE(section.GetCurrentValue(key, value));
  EXPECT_EQ(key + "=" + value, "b=2");
  EXPECT_TRUE(section.GetCurrentValueWithDups(key, value));
  EXPECT_EQ(key + "=" + value, "a=1");

  section.RemoveValue("B");
  EXPECT_FALSE(section.Reset());
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, SectionsOfEverySizeFindTheirKeysAfterChanges) {
  // Small sections look their keys up otherwise than large ones; 17 keys less two removed
  // crosses from one way to the other.
  for (const int size : {5, 17, 40}) {
    IniSection section("S");
    for (int i = 0; i < size; ++i) section.SetValue("Key" + std::to_string(i), std::to_string(i));
    section.SetValue("KEY2", "again");
    section.RemoveValue("key1");
    section.RemoveValue("KEY" + std::to_string(size - 1));
    section.SetValue("kEy1", "back");  // a removed key returns at the end, spelled anew

    std::string walk = "Key0=0;Key2=again;";
    for (int i = 3; i < size - 1; ++i)
      walk += "Key" + std::to_string(i) + "=" + std::to_string(i) + ";";
    walk += "kEy1=back;";
    EXPECT_EQ(Walk(section), walk) << size;
    const std::string last = std::to_string(size - 2);
    const struct {
      std::string key;
      bool found;
      std::string value;
    } lookups[] = {
        {"KEY0", true, "0"},
        {"key2", true, "again"},
        {"KEY1", true, "back"},
        {"KEY" + last, true, last},
        {"Key" + std::to_string(size - 1), false, "unchanged"},
        {"Key", false, "unchanged"},
    };
    for (const auto& lookup : lookups) {
      CStdString value = "unchanged";
      EXPECT_EQ(section.GetValue(lookup.key, value), lookup.found) << size << " " << lookup.key;
      EXPECT_EQ(value, lookup.value) << size << " " << lookup.key;
    }
  }
}

TEST_F(IniFileTest, KeysRemovedDuringAWalkOfAnySizeLeaveEveryOtherKeyVisitedOnce) {
  // Removing the key at the cursor leaves the next one there, in small sections (which move the
  // later keys up) and large ones (which mark the key removed, and give up the marks when they
  // are half) alike.
  for (const int size : {10, 40, 300}) {
    IniSection section("S");
    for (int i = 0; i < size; ++i) section.SetValue("K" + std::to_string(i), std::to_string(i));
    std::string visited;
    CStdString key;
    CStdString value;
    for (section.Reset(); section.GetCurrentValue(key, value);) {
      visited += key + ";";
      if (std::stoi(value) % 3 != 0)
        section.RemoveValue(key);
      else
        section.Next();
    }
    std::string all;
    std::string kept;
    for (int i = 0; i < size; ++i) {
      all += "K" + std::to_string(i) + ";";
      if (i % 3 == 0) kept += "K" + std::to_string(i) + "=" + std::to_string(i) + ";";
    }
    EXPECT_EQ(visited, all) << size;
    EXPECT_EQ(Walk(section), kept) << size;
    EXPECT_TRUE(section.GetValue("k3", value)) << size;
    EXPECT_FALSE(section.GetValue("K4", value)) << size;

    // Emptied key by key, the section is empty; a key set again is its only one.
    for (int i = 0; i < size; i += 3) section.RemoveValue("K" + std::to_string(i));
    EXPECT_TRUE(section.IsEmpty()) << size;
    EXPECT_FALSE(section.Reset()) << size;
    section.SetValue("k4", "again");
    EXPECT_EQ(Walk(section), "k4=again;") << size;
  }
}

TEST_F(IniFileTest, KeysAndValuesStayIntactAsTheirSectionGrowsAndChanges) {
  // Two blocks of one section in the file (the second above the size where keys are indexed),
  // then thousands of keys set one by one, one value far longer than the rest, and one key set
  // again and again: everything the section was given must still read as it was given.
  std::string file = "[Big]\n";
  for (int i = 0; i < 20; ++i)
    file += "k" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
  file += "[Other]\nx=1\n[BIG]\nK5=again\n";
  for (int i = 20; i < 40; ++i)
    file += "k" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
  machine_.WriteFile("C:\\test.ini", file);
  IniFile ini("C:\\test.ini", false);
  IniSection* big = ini.FindSection("big");
  ASSERT_NE(big, nullptr);

  const std::string longValue(200000, 'L');
  for (int i = 0; i < 3000; ++i)
    big->SetValue("new" + std::to_string(i), i == 1500 ? longValue : std::to_string(i * 7));
  for (int i = 0; i < 1000; ++i) big->SetValue("K0", "round " + std::to_string(i));

  std::string walk = "k0=round 999;";
  std::string lines = "k0=value 0;";
  for (int i = 1; i < 20; ++i) {
    const std::string value = i == 5 ? "again" : "value " + std::to_string(i);
    walk += "k" + std::to_string(i) + "=" + value + ";";
    lines += "k" + std::to_string(i) + "=value " + std::to_string(i) + ";";
  }
  lines += "K5=again;";
  for (int i = 20; i < 40; ++i) {
    walk += "k" + std::to_string(i) + "=value " + std::to_string(i) + ";";
    lines += "k" + std::to_string(i) + "=value " + std::to_string(i) + ";";
  }
  for (int i = 0; i < 3000; ++i) {
    const std::string pair =
        "new" + std::to_string(i) + "=" + (i == 1500 ? longValue : std::to_string(i * 7)) + ";";
    walk += pair;
    lines += pair;
  }
  for (int i = 0; i < 1000; ++i) lines += "K0=round " + std::to_string(i) + ";";
  EXPECT_EQ(Walk(*big), walk);
  EXPECT_EQ(WalkWithDups(*big), lines);
  EXPECT_EQ(ini.GetValue("Big", "NEW1500"), longValue);
  EXPECT_EQ(ini.GetValue("Big", "k5"), "again");
  EXPECT_EQ(ini.GetValue("Other", "x"), "1");

  // What a file holds is what it reads back.
  ASSERT_TRUE(ini.Write("C:\\out.ini"));
  IniFile again("C:\\out.ini", false);
  ASSERT_NE(again.FindSection("Big"), nullptr);
  EXPECT_EQ(Walk(*again.FindSection("Big")), walk);
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, SectionsOfALargeFileKeepTheirTextThroughChangesAndAfterTheFileGoes) {
  // A file large enough that its model is read into memory of its own: sections changed after
  // the read, and one taken out of the model, must keep every key and value as read.
  std::string file;
  const auto value = [](int section, int key) {
    return "value " + std::to_string(section) + "." + std::to_string(key);
  };
  for (int section = 0; section < 400; ++section) {
    file += "[S" + std::to_string(section) + "]\n";
    for (int key = 0; key < 40; ++key)
      file += "Key" + std::to_string(key) + "=" + value(section, key) + "\n";
  }
  // A large block repeating a key in another case, and a second block of a section: a key keeps
  // its first place and spelling and takes the last value.
  file += "[Repeats]\n";
  for (int key = 0; key < 30; ++key) file += "R" + std::to_string(key) + "=first\n";
  file += "r7=second\n[s0]\nKEY5=again\nNew=1\n";
  ASSERT_GT(file.size(), ModelMemory::kSmallestFile);
  machine_.WriteFile("C:\\large.ini", file);
  auto ini = std::make_unique<IniFile>("C:\\large.ini", false);
  IniSection* grown = ini->FindSection("s1");
  ASSERT_NE(grown, nullptr);
  for (int key = 40; key < 2000; ++key) grown->SetValue("Key" + std::to_string(key), "new");
  IniSection* shrunk = ini->FindSection("S2");
  ASSERT_NE(shrunk, nullptr);
  for (int key = 0; key < 30; ++key) shrunk->RemoveValue("KEY" + std::to_string(key));
  std::unique_ptr<IniSection> detached = ini->RemoveSection("S3", true);
  ASSERT_NE(detached, nullptr);

  EXPECT_EQ(ini->GetValue("S1", "key39"), value(1, 39));
  EXPECT_EQ(ini->GetValue("S1", "key1999"), "new");
  EXPECT_EQ(ini->GetValue("S2", "key29"), "");
  EXPECT_EQ(ini->GetValue("S2", "key30"), value(2, 30));
  EXPECT_EQ(ini->GetValue("S399", "Key39"), value(399, 39));
  EXPECT_EQ(ini->GetValue("Repeats", "R7"), "second");
  EXPECT_EQ(ini->GetValue("S0", "key5"), "again");
  EXPECT_EQ(ini->GetValue("S0", "new"), "1");
  std::string repeats;
  for (int key = 0; key < 30; ++key)
    repeats += "R" + std::to_string(key) + "=" + (key == 7 ? "second" : "first") + ";";
  EXPECT_EQ(Walk(*ini->FindSection("repeats")), repeats);
  std::string expected;
  for (int key = 0; key < 40; ++key)
    expected += "Key" + std::to_string(key) + "=" + value(3, key) + ";";
  ini.reset();
  EXPECT_EQ(Walk(*detached), expected);
  detached->SetValue("Key0", "changed");
  CStdString changed;
  EXPECT_TRUE(detached->GetValue("key0", changed));
  EXPECT_EQ(changed, "changed");
  EXPECT_EQ(Log(), "");
}

TEST_F(IniFileTest, SectionsAreFoundCreatedAddedAndRemovedByName) {
  IniFile ini;
  IniSection* first = ini.GetOrCreateSection("Main");
  EXPECT_EQ(ini.GetOrCreateSection("MAIN"), first);
  EXPECT_EQ(ini.FindSection("main"), first);
  EXPECT_EQ(ini.FindSection("Mai"), nullptr);

  ini.AddSection(std::make_unique<IniSection>("main"));  // no test for the name
  ini.AddSection(nullptr);
  ASSERT_EQ(ini.GetSections().size(), 2u);
  EXPECT_EQ(ini.FindSection("Main"), first);

  std::unique_ptr<IniSection> detached = ini.RemoveSection("MAIN", true);
  EXPECT_EQ(detached.get(), first);
  EXPECT_EQ(ini.FindSection("Main"), ini.GetSections()[0].get());
  EXPECT_EQ(ini.RemoveSection("Main", false), nullptr);
  EXPECT_TRUE(ini.GetSections().empty());
  EXPECT_EQ(ini.RemoveSection("Main", true), nullptr);

  ini.SetValue("", "k", "v");
  ini.SetValue("S", "", "v");
  EXPECT_TRUE(ini.GetSections().empty());
  ini.SetValue("S", "k", "v");
  EXPECT_EQ(ini.GetValue("s", "K"), "v");
  EXPECT_EQ(ini.GetValue("s", "missing"), "");
  EXPECT_EQ(ini.GetValue("missing", "k"), "");
  ini.Clear();
  EXPECT_TRUE(ini.GetSections().empty());
  EXPECT_EQ(Log(),
            "IniFile::AddSection: attempted to add a NULL section!\r\n"
            "IniFile::SetValue: section name cannot be empty\r\n"
            "IniFile::SetValue: value name cannot be empty\r\n");
}

// Sections removed one by one, in and out of order, between finds and additions: every
// remaining section is still found by name, the list keeps file order, and the writer writes
// only what remains (the removals leave slots that are closed later).
TEST_F(IniFileTest, ManySectionsRemovedOneByOneLeaveTheRestFoundAndInOrder) {
  IniFile ini;
  const int count = 300;
  for (int i = 0; i < count; ++i) ini.SetValue("S" + std::to_string(i), "k", std::to_string(i));
  std::vector<int> kept;
  for (int i = 0; i < count; ++i) {
    // Every third from the front, and the mirror of it from the back.
    const int victim = (i % 2 == 0) ? i : count - i;
    if (victim % 3 != 0) continue;
    ini.RemoveSection("s" + std::to_string(victim), false);
    EXPECT_EQ(ini.FindSection("S" + std::to_string(victim)), nullptr) << victim;
  }
  for (int i = 0; i < count; ++i)
    if (i % 3 != 0) kept.push_back(i);
  ini.SetValue("Late", "k", "late");
  for (int i : kept) EXPECT_EQ(ini.GetValue("s" + std::to_string(i), "K"), std::to_string(i)) << i;
  ASSERT_EQ(ini.GetSections().size(), kept.size() + 1);
  for (size_t at = 0; at < kept.size(); ++at)
    EXPECT_EQ(ini.GetSections()[at]->GetName(), "S" + std::to_string(kept[at]));
  EXPECT_EQ(ini.GetSections().back()->GetName(), "Late");
}

// With a name held twice, removing the first makes the second the one found, also when other
// removals have left slots before it.
TEST_F(IniFileTest, RemovingTheFirstOfTwoSectionsOfOneNameFindsTheSecond) {
  IniFile ini;
  for (const char* name : {"A", "B", "C", "D"}) ini.SetValue(name, "k", name);
  ini.AddSection(std::make_unique<IniSection>("c"));
  ini.GetSections().back()->SetValue("k", "second");
  ini.RemoveSection("A", false);
  ini.RemoveSection("C", false);
  EXPECT_EQ(ini.GetValue("C", "k"), "second");
  EXPECT_EQ(ini.GetValue("D", "k"), "D");
  ini.RemoveSection("C", false);
  EXPECT_EQ(ini.FindSection("C"), nullptr);
  ASSERT_EQ(ini.GetSections().size(), 2u);
}

// A derived file makes its own section type while reading, and its sections give and write
// values as they read them (as component files write resolved values).
class UpperSection : public IniSection {
 public:
  using IniSection::IniSection;

 protected:
  void Show(CStdString& value) const override { value.MakeUpper(); }
};

class UpperFile : public IniFile {
 public:
  IniSection* GetOrCreateSection(const CStdString& name) override {
    if (IniSection* section = FindSection(name)) return section;
    AddSection(std::make_unique<UpperSection>(name));
    return GetSections().back().get();
  }
};

TEST_F(IniFileTest, DerivedFilesMakeTheirOwnSections) {
  machine_.WriteFile("C:\\test.ini", "[S]\nk=value\n");
  UpperFile ini;
  ASSERT_TRUE(ini.Read("C:\\test.ini"));
  EXPECT_NE(dynamic_cast<UpperSection*>(ini.FindSection("S")), nullptr);
  EXPECT_EQ(ini.GetValue("S", "k"), "VALUE");
  ASSERT_TRUE(ini.Write("C:\\out.ini"));
  EXPECT_EQ(machine_.ReadFile("C:\\out.ini"), "[S]\r\nk=VALUE\r\n\r\n");
}

TEST_F(IniFileTest, QuickReadTakesTheFirstMatchWhereReadTakesTheLast) {
  machine_.WriteFile("C:\\test.ini",
                     "k=before any section\n"
                     "[Main]\n"
                     "; key=comment\n"
                     "key = \"first\"\n"
                     "[ Spaced ]\n"
                     "key=spaced\n"
                     "[main]\n"
                     "KEY=second\n"
                     "[Other]\n"
                     "key=other\n");
  IniFile ini("C:\\test.ini", false);
  const struct {
    const char* section;
    const char* key;
    bool quick;
    const char* quickValue;
    const char* readValue;
  } cases[] = {
      {"MAIN", "Key", true, "first", "second"},
      // The quick reader does not trim the header name.
      {"Spaced", "key", false, "", "spaced"},
      {" Spaced ", "key", true, "spaced", ""},
      {"Other", "KEY", true, "other", "other"},
      {"Main", "missing", false, "", ""},
      {"Main", "", false, "", ""},
      {"", "k", false, "", ""},
  };
  for (const auto& c : cases) {
    CStdString value = "stale";
    EXPECT_EQ(QuickReadIniString("C:\\test.ini", c.section, c.key, value), c.quick)
        << c.section << "/" << c.key;
    EXPECT_EQ(value, c.quickValue) << c.section << "/" << c.key;
    EXPECT_EQ(ini.GetValue(c.section, c.key), c.readValue) << c.section << "/" << c.key;
  }
  CStdString value;
  EXPECT_FALSE(QuickReadIniString("", "Main", "key", value));
  EXPECT_EQ(Log(),
            "IniFile::Read C:\\test.ini [line 1]: Data found that does not belong to any "
            "section\r\n");
  EXPECT_FALSE(QuickReadIniString("C:\\missing.ini", "Main", "key", value));
  EXPECT_EQ(
      Log(),
      "IniFile::Read C:\\test.ini [line 1]: Data found that does not belong to any section\r\n"
      "QuickReadIniString: could not open file C:\\missing.ini\r\n");
}

TEST_F(IniFileTest, QuickReadReadsUtf16Files) {
  machine_.WriteFile("C:\\wide.ini", Utf16(u"[Conversion]\r\nde = \"de_DE\u00E9\"\r\n"));
  CStdString value;
  EXPECT_TRUE(QuickReadIniString("C:\\wide.ini", "conversion", "DE", value));
  EXPECT_EQ(value, "de_DE\xE9");
}

}  // namespace
