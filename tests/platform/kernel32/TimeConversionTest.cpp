/*
 * Runs SystemTimeToFileTime over two tables: dates with their known tick counts, and dates that
 * must be refused with ERROR_INVALID_PARAMETER.
 */
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Joins the two halves into one count of 100-nanosecond units since 1601. The cast comes before
// the shift because shifting a 32-bit value by 32 is undefined.
ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

TEST(TimeConversionTest, DatesBecomeFileTimes) {
  const struct {
    // The third number is the day of the week, which the conversion ignores, so 0 serves
    // throughout.
    SYSTEMTIME time;
    ULONGLONG ticks;
  } cases[] = {
      {{1601, 1, 0, 1, 0, 0, 0, 0}, 0ULL},
      {{1970, 1, 0, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2000, 2, 0, 29, 12, 30, 15, 250}, 125963010152500000ULL},
      {{2005, 6, 0, 17, 10, 30, 42, 0}, 127634778420000000ULL},
  };
  for (const auto& c : cases) {
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &time)) << c.time.wYear;
    EXPECT_EQ(Ticks(time), c.ticks) << c.time.wYear;
  }
}

TEST(TimeConversionTest, DatesThatDoNotExistAreRefused) {
  const SYSTEMTIME cases[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0}, {1900, 2, 0, 29, 0, 0, 0, 0},
      {2005, 13, 0, 1, 0, 0, 0, 0},  {2005, 0, 0, 1, 0, 0, 0, 0},  {2005, 4, 0, 31, 0, 0, 0, 0},
      {2005, 4, 0, 0, 0, 0, 0, 0},   {2005, 4, 0, 1, 24, 0, 0, 0}, {2005, 4, 0, 1, 0, 60, 0, 0},
  };
  for (const auto& c : cases) {
    FILETIME time{};
    // Cleared so that an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&c, &time)) << c.wYear << "-" << c.wMonth << "-" << c.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

}  // namespace
