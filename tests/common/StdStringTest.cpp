/*
 * Pins down the string class and the text helpers around it: comparison, map order, extraction,
 * editing, formatting and conversion to and from wide text. The comparison test feeds one table to
 * the pointer version and the view version, which must agree in sign. The editing test reuses its
 * strings, so a step there starts from what the step before it left.
 */
#include <map>
#include <string>
#include <string_view>

#include "common/StdString.h"
#include "gtest/gtest.h"

namespace {

// Leaves only the sign of a comparison result, which is all the table fixes: 25 becomes 1 - 0 = 1,
// and -7 becomes 0 - 1 = -1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(CompareTextNoCaseTest, FoldsOnlyAsciiLettersAndComparesHighBytesSigned) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Abc", "aBC", 0},
      {"a", "ab", -1},
      {"ab", "a", 1},
      {"", "", 0},
      {"[", "a", -1},
      {"Z", "[", 1},         // 'z' (122) is above '[' (91) once folded
      {"\xE9", "a", -1},     // e-acute is a negative signed byte: before "a"
      {"\xC9", "\xE9", -1},  // bytes above 127 never fold
      {"ab", "ab\xE9", 1},   // the end compares as a NUL: above a high byte
      // Texts longer than a word: equal beginnings are passed a word at a time.
      {"C:\\Program Files\\Bench\\File10.dat", "c:\\program files\\bench\\file10.DAT", 0},
      {"C:\\Program Files\\Bench\\file10.dat", "C:\\Program Files\\Bench\\file09.dat", 1},
      {"C:\\Program Files\\Bench", "C:\\Program Files\\Bench\\file", -1},
      {"C:\\Program Files\\Bench\\\xE9", "C:\\Program Files\\Bench\\a", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareTextNoCase(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareViewNoCase(c.a, c.b)), c.sign) << c.a << " / " << c.b;
  }
  EXPECT_EQ(CStdString("Key").CompareNoCase("KEY"), 0);
  // Views end where they end, whatever follows them, and at a NUL inside.
  const std::string_view text = "KEYS";
  EXPECT_EQ(CompareViewNoCase(text.substr(0, 3), "key"), 0);
  EXPECT_LT(CompareViewNoCase(text.substr(0, 3), "keys"), 0);
  EXPECT_EQ(CompareViewNoCase(std::string_view("ab\0c", 4), "AB"), 0);
  // A NUL inside a common beginning ends both texts there.
  EXPECT_EQ(CompareViewNoCase(std::string_view("abcdefg\0xyzxyzxy", 16),
                              std::string_view("ABCDEFG\0abcabcab", 16)),
            0);
  // Here the first eight bytes, NUL included, match exactly. A comparison that skips equal words
  // has to notice that NUL, or it would go on to set 'x' against 'a'.
  EXPECT_EQ(CompareViewNoCase(std::string_view("abcdefg\0xyzxyzxy", 16),
                              std::string_view("abcdefg\0abcabcab", 16)),
            0);
}

// The sign tells where the argument lies relative to the string, the reverse of CompareTextNoCase:
// there "ab" against "a" gives 1, here it is negative.
TEST(CollateTextNoCaseTest, ComparesTheSecondTextFirst) {
  EXPECT_LT(CStdString("beta").CollateNoCase("Alpha"), 0);  // the text sorts before the string
  EXPECT_GT(CStdString("alpha").CollateNoCase("BETA"), 0);
  EXPECT_LT(CStdString("ab").CollateNoCase("a"), 0);  // a prefix sorts first
  EXPECT_TRUE(CStdString("MiXeD").EqualsNoCase("mixed"));
  EXPECT_GT(CStdString("a").CollateNoCase("\xE9"), 0);  // unsigned here: e-acute after a
}

TEST(LessNoCaseTest, MapsWalkTheirKeysInDescendingOrder) {
  std::map<CStdString, int, LessNoCase> map{{"alpha", 1}, {"Beta", 2}, {"gamma", 3}};
  std::string walk;
  for (const auto& entry : map) walk += entry.first + " ";
  EXPECT_EQ(walk, "gamma Beta alpha ");
  EXPECT_EQ(map.count("BETA"), 1u);
}

TEST(CStdStringTest, ExtractionClampsItsArguments) {
  // A negative start counts as 0 without shortening the count, so Mid(-2, 2) is "ab"; a negative
  // count gives nothing.
  const CStdString abc("abc");
  const struct {
    CStdString got;
    const char* expected;
  } cases[] = {
      {abc.Left(-3), ""},   {abc.Left(0), ""},       {abc.Left(100), "abc"},
      {abc.Right(0), ""},   {abc.Right(2), "bc"},    {abc.Right(9), "abc"},
      {abc.Mid(5, 2), ""},  {abc.Mid(1, 100), "bc"}, {abc.Mid(-2, 2), "ab"},
      {abc.Mid(1, -1), ""}, {abc.Mid(3), ""},        {abc.Mid(-1), "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(CStdStringTest, TrimmingAndEditing) {
  EXPECT_EQ(CStdString(" \t x y \r\n").Trim(), "x y");
  EXPECT_EQ(CStdString(" \t\n").TrimLeft(), "");
  EXPECT_EQ(CStdString("xxaxx").TrimLeft('x'), "axx");
  // The argument is a set of characters, trimmed in whatever mixture they stand at the end.
  EXPECT_EQ(CStdString("path\\\\/").TrimRight("\\/"), "path");

  CStdString text("aXa");
  EXPECT_EQ(text.Replace("a", "aa"), 2);  // the inserted text is not searched again
  EXPECT_EQ(text, "aaXaa");
  EXPECT_EQ(text.Replace("", "z"), 0);
  // A null replacement acts as an empty one: the X is removed and counted.
  EXPECT_EQ(text.Replace("X", nullptr), 1);
  EXPECT_EQ(text, "aaaa");
  EXPECT_EQ(text.Replace('a', 'b'), 4);

  CStdString d("abcdef");
  // The start is clamped to 0 and the result is the new length, 4; a start past the end removes
  // nothing.
  EXPECT_EQ(d.Delete(-5, 2), 4);
  EXPECT_EQ(d, "cdef");
  EXPECT_EQ(d.Delete(10, 2), 4);

  const CStdString path("a\\b\\c");
  // The second argument is the last index where a match may begin. The backslashes stand at 1 and
  // 3, so starting from 2 finds 1.
  EXPECT_EQ(path.ReverseFind("\\", 10), 3);
  EXPECT_EQ(path.ReverseFind("\\", 2), 1);
  EXPECT_EQ(path.ReverseFind("\\", 0), -1);
  EXPECT_EQ(CStdString("Ab\xE9").MakeUpper(), "AB\xE9");

  CStdString buffer("ab");
  EXPECT_EQ(std::string(buffer.GetBuffer(4), 4), std::string("ab\0\0", 4));
  buffer.GetBufferSetLength(1);
  EXPECT_EQ(buffer, "a");
}

TEST(CStdStringTest, FormatGrowsThroughItsBuffersAndCutsAtTheLast) {
  CStdString text;
  text.Format("%s-%d", std::string(3000, 'x').c_str(), 7);
  EXPECT_EQ(text.size(), 3002u);
  EXPECT_EQ(text.Right(2), "-7");

  // Of the 50000 characters, 6992 are cut off at the largest buffer.
  text.Format("%s", std::string(50000, 'y').c_str());
  EXPECT_EQ(text.size(), 43008u);

  text.Format("%s", std::string(43008, 'z').c_str());  // exactly the largest buffer
  EXPECT_EQ(text.size(), 43008u);
}

TEST(ConversionTest, WideAndAnsiArrays) {
  wchar_t* wide = AnsiToWide("\x80uro");
  ASSERT_NE(wide, nullptr);
  // Byte 80 is the euro sign, U+20AC, in code page 1252, so the expected value relies on that ANSI
  // code page.
  EXPECT_EQ(wide[0], 0x20AC);
  char* back = WideToAnsi(wide);
  EXPECT_STREQ(back, "\x80uro");
  // Both conversions return arrays made with new[], which the caller owns.
  delete[] wide;
  delete[] back;
  EXPECT_EQ(WideToAnsi(nullptr), nullptr);
  EXPECT_EQ(WideToCStdString(L"ok"), "ok");
}

}  // namespace
