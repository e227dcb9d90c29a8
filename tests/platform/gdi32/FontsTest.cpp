#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;

class FontsTest : public MachineFixture {};

TEST_F(FontsTest, OnlyFontFilesAreAddedAndOnlyAddedOnesRemoved) {
  const std::string offsetTable("\0\1\0\0\0\0", 6);
  machine_.WriteFile("C:\\Fonts\\a.ttf", offsetTable + std::string(10, '\0'));
  machine_.WriteFile("C:\\Fonts\\b.otf", "OTTO" + std::string(10, '\0'));
  machine_.WriteFile("C:\\Fonts\\c.txt", "not a font");
  struct Case {
    const char* file;
    int added;
    DWORD error;
  };
  const Case cases[] = {{"C:\\Fonts\\a.ttf", 1, 0},
                        {"c:\\fonts\\B.OTF", 1, 0},
                        {"C:\\Fonts\\c.txt", 0, ERROR_FILE_NOT_FOUND},
                        {"C:\\Fonts\\missing.ttf", 0, ERROR_FILE_NOT_FOUND},
                        {"Q:\\a.ttf", 0, ERROR_PATH_NOT_FOUND},
                        {"", 0, ERROR_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(AddFontResourceA(c.file), c.added) << c.file;
    if (!c.added) {
      EXPECT_EQ(GetLastError(), c.error) << c.file;
    }
  }
  const auto added = winsim::JournalEntries("AddFontResource");
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0]["file"], "C:\\Fonts\\a.ttf");
  EXPECT_EQ(added[1]["file"], "C:\\fonts\\B.OTF");

  EXPECT_TRUE(RemoveFontResourceA("C:\\FONTS\\A.TTF"));
  EXPECT_FALSE(RemoveFontResourceA("C:\\Fonts\\a.ttf"));
  EXPECT_FALSE(RemoveFontResourceA("C:\\Fonts\\c.txt"));
  const auto removed = winsim::JournalEntries("RemoveFontResource");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0]["file"], "C:\\FONTS\\A.TTF");
}

}  // namespace
