/*
 * Checks how fonts are read, registered and recorded, using small TrueType files built in memory.
 * FontFile lays out the bytes, which the FontNameTable tests pass straight to ReadFontName, whole
 * or with one part damaged. The FontActionTest cases write such files to a simulated machine and
 * perform RegisterFont lines, then look at the journal of added fonts, the copied file, the
 * registry value and the uninstall log.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "TestActions.h"
#include "WindowsSetup.h"
#include "actions/FontNameTable.h"
#include "actions/RegistryAction.h"
#include "datamodel/UninstallLog.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;
using actions_test::PerformLine;
using Lines = std::vector<std::string>;

constexpr char kNtFonts[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr char k9xFonts[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts";

// TrueType numbers are stored high byte first: 0x1234 becomes the bytes 0x12 and 0x34. The braces
// build a string of exactly two characters, so zero bytes are kept.
std::string Big16(unsigned value) {
  return {static_cast<char>(value >> 8 & 0xff), static_cast<char>(value & 0xff)};
}
std::string Big32(unsigned value) {
  return Big16(value >> 16) + Big16(value & 0xffff);
}

// One entry of the name table. Platform 1 is Macintosh and 3 is Windows; name id 1 is the family,
// 2 the style and 4 the full name.
struct NameRecord {
  unsigned platform;
  unsigned nameId;
  std::string text;
};

// A TrueType file of a 'head' table and a 'name' table with the records.
std::string FontFile(const std::vector<NameRecord>& records) {
  std::string storage;
  std::string recordBytes;
  for (const NameRecord& record : records) {
    // A record takes 12 bytes: platform, encoding, language, name id, length and offset. The
    // offset counts from the start of the string storage, so the size of the storage before the
    // text is added is the right value. With "Suite Sans" and then "Bold", the offsets are 0 and
    // 10.
    recordBytes += Big16(record.platform) + Big16(0) + Big16(0) + Big16(record.nameId) +
                   Big16(static_cast<unsigned>(record.text.size())) +
                   Big16(static_cast<unsigned>(storage.size()));
    storage += record.text;
  }
  const std::string head(54, '\0');
  // The tables follow a 12-byte offset table and two 16-byte table records, so head starts at 44
  // and name at 44 + 54 = 98. The tests below patch bytes at these positions.
  const unsigned headOffset = 12 + 2 * 16;
  const unsigned nameOffset = headOffset + static_cast<unsigned>(head.size());
  // The name table opens with 6 bytes: format, record count and where the storage begins. With one
  // record the storage begins at 6 + 12 = 18.
  const std::string name = Big16(0) + Big16(static_cast<unsigned>(records.size())) +
                           Big16(6 + static_cast<unsigned>(recordBytes.size())) + recordBytes +
                           storage;
  // Version 1.0 and two tables, then a record of tag, checksum, offset and length for each. The
  // checksums are left at zero.
  return Big16(1) + Big16(0) + Big16(2) + Big16(32) + Big16(1) + Big16(0) + "head" + Big32(0) +
         Big32(headOffset) + Big32(static_cast<unsigned>(head.size())) + "name" + Big32(0) +
         Big32(nameOffset) + Big32(static_cast<unsigned>(name.size())) + head + name;
}

// High byte first and for ASCII text only, since every character just gets a zero byte before it.
std::string Utf16(const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string(1, '\0') + c;
  return wide;
}

TEST(FontNameTable, TheFirstNonEmptyTextOfTheIdIsTheName) {
  // Windows records are UTF-16: their first byte is zero, so they read as empty.
  const std::string font = FontFile(
      {{3, 1, Utf16("Suite Sans")}, {1, 1, "Suite Sans\0junk"}, {1, 2, "Bold"}, {1, 4, ""}});
  struct Case {
    unsigned id;
    FontNameResult result;
    std::string text;
  };
  // Id 1 skips the Windows record and takes the Macintosh one. Id 4 has a record with empty text,
  // which still counts as found, while id 5 has no record at all.
  const Case cases[] = {{1, FontNameResult::kFound, "Suite Sans"},
                        {2, FontNameResult::kFound, "Bold"},
                        {4, FontNameResult::kFound, ""},
                        {5, FontNameResult::kNotFound, ""}};
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(ReadFontName(font, c.id, text), c.result) << c.id;
    EXPECT_EQ(text, c.text) << c.id;
  }
}

// Each case starts from a valid font and spoils one place in it. A damaged file gives kMalformed
// and puts the reason in the text; a file that merely has no usable name table gives kNotFound and
// no text.
TEST(FontNameTable, EveryOffsetAndLengthIsCheckedAgainstTheFile) {
  const std::string font = FontFile({{1, 1, "Suite Sans"}});
  const size_t nameOffset = 12 + 2 * 16 + 54;
  struct Case {
    const char* what;
    std::string file;
    FontNameResult result;
    std::string reason;
  };
  std::string farTable = font;
  // Overwrites the offset in the second table record. The table is 28 bytes long, and 0xfffffffc +
  // 28 wraps to 24 in 32 bits, so a check that adds the two in 32 bits would take it as inside the
  // file.
  farTable.replace(12 + 16 + 8, 4, Big32(0xfffffffc));
  std::string manyTables = font;
  manyTables.replace(4, 2, Big16(0xffff));
  // The tag is changed as well, because a reader that found the name table in the second record
  // would stop before the count mattered.
  manyTables.replace(12 + 16, 4, "nome");
  std::string manyRecords = font;
  manyRecords.replace(nameOffset + 2, 2, Big16(0xffff));
  // Likewise the only record gets id 9, so the search for id 1 goes on to the records that are not
  // there.
  manyRecords.replace(nameOffset + 6 + 6, 2, Big16(9));
  std::string farString = font;
  farString.replace(nameOffset + 6 + 10, 2, Big16(0xfff0));
  std::string longString = font;
  // "Suite Sans" has 10 bytes and ends exactly at the end of the file, so a length of 11 reaches
  // one byte too far.
  longString.replace(nameOffset + 6 + 8, 2, Big16(11));
  std::string farStorage = font;
  farStorage.replace(nameOffset + 4, 2, Big16(0xffff));
  std::string noName = font;
  noName.replace(12 + 16, 4, "nome");
  std::string version2 = font;
  version2.replace(0, 2, Big16(2));
  const Case cases[] = {
      {"cut offset table", font.substr(0, 11), FontNameResult::kMalformed,
       "the offset table is cut short"},
      {"table count past the records", manyTables, FontNameResult::kMalformed,
       "the table records run past the end of the file"},
      {"name table outside", farTable, FontNameResult::kMalformed,
       "the name table lies outside the file"},
      {"name table cut", font.substr(0, nameOffset + 4), FontNameResult::kMalformed,
       "the name table lies outside the file"},
      {"record count past the records", manyRecords, FontNameResult::kMalformed,
       "the name records run past the end of the file"},
      {"string offset outside", farString, FontNameResult::kMalformed,
       "a name string lies outside the file"},
      {"string one byte too long", longString, FontNameResult::kMalformed,
       "a name string lies outside the file"},
      {"storage outside", farStorage, FontNameResult::kMalformed,
       "a name string lies outside the file"},
      {"no name table", noName, FontNameResult::kNotFound, ""},
      {"not version 1.0", version2, FontNameResult::kNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    // The same output string carries the name on success and the reason on damage, so callers must
    // look at the result first.
    EXPECT_EQ(ReadFontName(c.file, 1, text), c.result) << c.what;
    EXPECT_EQ(text, c.reason) << c.what;
  }
}

class FontActionTest : public LoggedMachineFixture {
 protected:
  // The uninstall log is global to the process; clearing it before and after each test keeps
  // records from passing between tests.
  void SetUp() override {
    LoggedMachineFixture::SetUp();
    GlobalUninstallLog().Clear();
  }
  void TearDown() override {
    GlobalUninstallLog().Clear();
    LoggedMachineFixture::TearDown();
  }
  // The files given to AddFontResource on the simulated machine, in the order of the journal.
  static std::vector<std::string> AddedFonts() {
    std::vector<std::string> files;
    for (const auto& entry : winsim::JournalEntries("AddFontResource"))
      files.push_back(entry["file"]);
    return files;
  }
};

TEST_F(FontActionTest, AFontIsAddedAndRegisteredUnderItsFamilyAndStyle) {
  struct Case {
    const char* windows;
    std::vector<NameRecord> names;
    const char* key;
    std::string value;
    bool recorded;
  };
  // The Windows version picks the key: XP and 2000 use the Windows NT one, 98 the other. The value
  // is named after family and style, and the style "regular" is dropped in any case.
  const Case cases[] = {
      {"XP", {{1, 1, "Suite Sans"}, {1, 2, "Bold"}}, kNtFonts, "Suite Sans Bold", true},
      {"XP", {{1, 1, "Suite Sans"}, {1, 2, "regular"}}, kNtFonts, "Suite Sans", true},
      // Without a style the family keeps its blank, which the uninstall log cannot hold.
      {"2000", {{1, 1, "Suite Sans"}}, kNtFonts, "Suite Sans ", false},
      {"98", {{1, 1, "Suite Sans"}, {1, 2, "Italic"}}, k9xFonts, "Suite Sans Italic", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " on " + c.windows);
    SetWindows(machine_, c.windows);
    machine_.WriteFile("C:\\Suite\\Fonts\\suite.ttf", FontFile(c.names));
    // The journal keeps growing over the cases, so each one checks that exactly one font was added
    // since this count.
    const size_t added = AddedFonts().size();
    EXPECT_TRUE(PerformLine("RegisterFont,C:\\Suite\\Fonts\\suite.ttf,C:\\WINDOWS\\Fonts\\"));
    ASSERT_EQ(AddedFonts().size(), added + 1);
    EXPECT_EQ(AddedFonts().back(), "C:\\Suite\\Fonts\\suite.ttf");
    // The file action copies the font into the destination folder.
    EXPECT_EQ(machine_.ReadFile("C:\\WINDOWS\\Fonts\\suite.ttf"), FontFile(c.names));
    // The value holds the bare file name, not the path.
    EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, c.key, c.value), RegistryText("suite.ttf"));
    EXPECT_EQ(GlobalUninstallLog().hasItem(UninstallLog::kRegistryValue, "",
                                           "HKLM," + std::string(c.key) + "," + c.value),
              c.recorded);
    // The first three cases share a key, so it is deleted to keep one case's value from serving
    // the next.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, c.key);
  }
}

TEST_F(FontActionTest, APatternRegistersEveryFontItMatches) {
  machine_.WriteFile("C:\\Suite\\Fonts\\a.ttf", FontFile({{1, 1, "Suite A"}, {1, 2, "Regular"}}));
  machine_.WriteFile("C:\\Suite\\Fonts\\b.ttf", FontFile({{1, 1, "Suite B"}, {1, 2, "Bold"}}));
  // Writing a file below it makes sub.ttf a folder. It matches *.ttf but must not be taken for a
  // font.
  machine_.WriteFile("C:\\Suite\\Fonts\\sub.ttf\\x", "a folder that matches");
  machine_.WriteFile("C:\\Suite\\Fonts\\readme.txt", "not a font");
  EXPECT_TRUE(PerformLine("RegisterFont,C:\\Suite\\Fonts\\*.ttf,C:\\WINDOWS\\Fonts\\,surplus"));
  std::vector<std::string> added = AddedFonts();
  // Sorted so that the check does not depend on the order in which the search finds the files.
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (Lines{"C:\\Suite\\Fonts\\a.ttf", "C:\\Suite\\Fonts\\b.ttf"}));
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\Fonts\\a.ttf"));
  EXPECT_TRUE(machine_.FileExists("C:\\WINDOWS\\Fonts\\b.ttf"));
  EXPECT_FALSE(machine_.FileExists("C:\\WINDOWS\\Fonts\\readme.txt"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kNtFonts, "Suite A"), RegistryText("a.ttf"));
  EXPECT_EQ(RegistryValueBytes(HKEY_LOCAL_MACHINE, kNtFonts, "Suite B Bold"),
            RegistryText("b.ttf"));
}

TEST_F(FontActionTest, WhatCannotBeReadIsNotRegistered) {
  machine_.WriteFile("C:\\Suite\\Fonts\\readme.txt", "not a font");
  struct Case {
    const char* line;
    std::string log;
  };
  // In turn: a pattern without a match, a missing file, a file that is no font, and a line with no
  // file at all.
  const Case cases[] = {
      {"RegisterFont,C:\\Suite\\Fonts\\*.otf,C:\\WINDOWS\\Fonts\\",
       "RegisterFontsAction::Perform: Source path is invalid: C:\\Suite\\Fonts\\*.otf"},
      {"RegisterFont,C:\\Suite\\Fonts\\missing.ttf,C:\\WINDOWS\\Fonts\\",
       "RegisterFontsAction::RegisterFont: failed to add font resource."},
      {"RegisterFont,C:\\Suite\\Fonts\\readme.txt",
       "RegisterFontsAction::RegisterFont: failed to add font resource."},
      {"RegisterFont",
       "RegisterFontsAction::GetFontInfoFromFile: fontFile is NULL.  Can't "
       "continue. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearLog();
    EXPECT_FALSE(PerformLine(c.line));
    EXPECT_TRUE(Logged(c.log));
  }
  EXPECT_TRUE(AddedFonts().empty());
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kNtFonts));
}

TEST_F(FontActionTest, AMalformedNameTableIsRefusedWithALogLine) {
  std::string font = FontFile({{1, 1, "Suite Sans"}, {1, 2, "Bold"}});
  // Points the first record's string at offset 0xfff0, far past the end of this small file.
  font.replace(12 + 2 * 16 + 54 + 6 + 10, 2, Big16(0xfff0));
  machine_.WriteFile("C:\\Suite\\Fonts\\bad.ttf", font);
  RegisterFontsAction action({"C:\\Suite\\Fonts\\bad.ttf"});
  CStdString family;
  EXPECT_FALSE(action.GetFontInfoFromFile("C:\\Suite\\Fonts\\bad.ttf", 1, family));
  // The family stays empty: the reason for the refusal goes to the log and not into the name.
  EXPECT_EQ(family, "");
  EXPECT_EQ(LogLines(), Lines{"RegisterFontsAction::GetFontInfoFromFile: the name table of "
                              "C:\\Suite\\Fonts\\bad.ttf cannot be read: a name string lies "
                              "outside the file."});
}

}  // namespace
