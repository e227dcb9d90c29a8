/*
 * Drives the LZ calls of lz32 on files laid in the simulated machine: expanding a packed file,
 * working out its full name, and the codes that failures give. The fixture makes the target
 * folder, and its two helpers wrap the usual call sequences, so the tests mostly compare a
 * returned number or name and the bytes written. The failure test calls the functions directly,
 * because it needs handles that are bad or already closed.
 */
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "PackedFiles.h"

namespace {

using namespace winsim::testing;

class LzTest : public MachineFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\Target", nullptr)); }

  // Opens, copies and closes as a program expanding a file does; the LZCopy result.
  static LONG Expand(const std::string& source, const std::string& destination) {
    // The names are copied because LZOpenFileA takes a writable char pointer, which a const string
    // cannot give.
    OFSTRUCT in{};
    OFSTRUCT out{};
    std::string sourceName = source;
    std::string destinationName = destination;
    const INT from = LZOpenFileA(&sourceName[0], &in, OF_READ);
    const INT to = LZOpenFileA(&destinationName[0], &out, OF_CREATE);
    EXPECT_GE(from, 0x400);
    EXPECT_GE(to, 0x400);
    const LONG copied = LZCopy(from, to);
    LZClose(from);
    LZClose(to);
    return copied;
  }

  // Folds the result into one string: the expanded name when the call returns 1, otherwise the
  // code as text, such as "error -1".
  static std::string ExpandedName(const std::string& source) {
    std::string name = source;
    char expanded[MAX_PATH] = "x";
    const INT result = GetExpandedNameA(&name[0], expanded);
    return result == 1 ? std::string(expanded) : "error " + std::to_string(result);
  }
};

TEST_F(LzTest, CopyExpandsSzddFilesAndCopiesOthersAsTheyAre) {
  std::string large;
  // 7 shares no factor with 256, so the bytes pass through all 256 values before repeating, zero
  // included.
  for (int i = 0; i < 3000; ++i) large += static_cast<char>(i * 7);
  const struct {
    std::string packed;
    std::string expanded;
  } cases[] = {
      {SzddFile("Printer driver 1.0\r\n", 'L'), "Printer driver 1.0\r\n"},
      {SzddFile(large, 'L'), large},
      {SzddWithMatch(), "ABCABCABC"},
      {SzddFile("", 'L'), ""},
      {"not packed at all", "not packed at all"},
  };
  // Each case overwrites the same two files, so creating the target must also empty it: the 9
  // bytes of "ABCABCABC" follow a 3000-byte result.
  for (const auto& c : cases) {
    machine_.WriteFile("C:\\Source\\FILE.DL_", c.packed);
    EXPECT_EQ(Expand("C:\\Source\\FILE.DL_", "C:\\Target\\file.dll"),
              static_cast<LONG>(c.expanded.size()));
    EXPECT_TRUE(machine_.ReadFile("C:\\Target\\file.dll") == c.expanded);
  }
}

TEST_F(LzTest, ExpandedNameTakesTheStoredLastCharacter) {
  machine_.WriteFile("C:\\Source\\DRIVER.DL_", SzddFile("x", 'L'));
  // With a zero stored as the last character there is nothing to put in place of the underscore,
  // and the name stays as it is.
  machine_.WriteFile("C:\\Source\\NONAME.DL_", SzddFile("x", '\0'));
  machine_.WriteFile("C:\\Source\\PLAIN.DL_", "x");
  EXPECT_EQ(ExpandedName("C:\\Source\\DRIVER.DL_"), "C:\\Source\\DRIVER.DLL");
  EXPECT_EQ(ExpandedName("C:\\Source\\NONAME.DL_"), "C:\\Source\\NONAME.DL_");
  EXPECT_EQ(ExpandedName("C:\\Source\\PLAIN.DL_"), "C:\\Source\\PLAIN.DL_");
  EXPECT_EQ(ExpandedName("C:\\Source\\MISSING.DL_"), "error -1");
}

TEST_F(LzTest, FailuresAnswerTheirCodes) {
  OFSTRUCT buffer{};
  std::string missing = "C:\\Target\\MISSING.DL_";
  EXPECT_EQ(LZOpenFileA(&missing[0], &buffer, OF_READ), LZERROR_BADINHANDLE);
  EXPECT_EQ(buffer.nErrCode, ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(buffer.szPathName, "C:\\Target\\MISSING.DL_");

  // Z: (the test program's folder) is read-only: nothing is created there.
  std::string onZ = "Z:\\created.dll";
  EXPECT_EQ(LZOpenFileA(&onZ[0], &buffer, OF_CREATE), LZERROR_BADINHANDLE);
  EXPECT_EQ(buffer.nErrCode, ERROR_ACCESS_DENIED);

  // Damaged data after a valid header.
  std::string damaged = SzddFile("", 'L');
  damaged.resize(10);
  machine_.WriteFile("C:\\Source\\DAMAGED.DL_", damaged);
  std::string damagedName = "C:\\Source\\DAMAGED.DL_";
  std::string target = "C:\\Target\\damaged.dll";
  const INT from = LZOpenFileA(&damagedName[0], &buffer, OF_READ);
  const INT to = LZOpenFileA(&target[0], &buffer, OF_CREATE);
  EXPECT_EQ(LZCopy(from, to), LZERROR_READ);
  // One handle is still good in each of these two calls, so the code shows which side was refused.
  EXPECT_EQ(LZCopy(from, 0x7777), LZERROR_BADOUTHANDLE);
  EXPECT_EQ(LZCopy(0x7777, to), LZERROR_BADINHANDLE);
  LZClose(from);
  LZClose(to);
  // Both handles are closed by now, and the input's error is the one reported.
  EXPECT_EQ(LZCopy(from, to), LZERROR_BADINHANDLE);
}

}  // namespace
