#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "winsim/Failures.h"

namespace {

using winsim::testing::MachineFixture;

class EnvironmentTest : public MachineFixture {
 protected:
  void SetUp() override {
    machine_.SetFacts({{"environment",
                        {{"SystemRoot", "C:\\WINDOWS"},
                         {"TEMP", "C:\\Temp"},
                         {"Empty", ""},
                         {"Owner", "J\u00fcrgen"},
                         {"Number", 7}}}});
  }

  // The expansion through a buffer of exactly the size the call asks for.
  static std::string Expand(const std::string& text) {
    const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    std::string buffer(needed, 'x');
    EXPECT_EQ(ExpandEnvironmentStringsA(text.c_str(), buffer.data(), needed), needed) << text;
    EXPECT_EQ(buffer.back(), '\0') << text;
    return std::string(buffer.c_str());
  }
};

TEST_F(EnvironmentTest, ReferencesOfKnownVariablesAreReplaced) {
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%SystemRoot%\\inf", "C:\\WINDOWS\\inf"},
      {"%systemroot%;%Temp%", "C:\\WINDOWS;C:\\Temp"},  // names without regard to case
      {"no references", "no references"},
      {"", ""},
      {"%Empty%x", "x"},
      {"%Owner%", "J\xfcrgen"},  // the ANSI code page
      // Unknown names (and values that are not texts) stay as written.
      {"%windir%\\inf", "%windir%\\inf"},
      {"%Number%", "%Number%"},
      {"100%", "100%"},
      {"%%", "%%"},
      // The closing sign of an unknown name may open the next reference.
      {"%NOPE%TEMP%", "%NOPEC:\\Temp"},
      // Values are not expanded again.
      {"%%TEMP%%", "%C:\\Temp%"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
}

TEST_F(EnvironmentTest, AShortBufferGetsTheSizeNeededAndNothingWritten) {
  const char text[] = "%TEMP%\\x";  // C:\Temp\x: 9 characters and the NUL
  char buffer[16] = "untouched";
  EXPECT_EQ(ExpandEnvironmentStringsA(text, buffer, 9), 10u);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(ExpandEnvironmentStringsA(text, buffer, 10), 10u);
  EXPECT_STREQ(buffer, "C:\\Temp\\x");
  EXPECT_EQ(ExpandEnvironmentStringsA(text, nullptr, 0), 10u);

  SetLastError(0);
  EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  winsim::FailNextCall("ExpandEnvironmentStringsA", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ExpandEnvironmentStringsA(text, buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(EnvironmentTest, AMachineWithoutEnvironmentLeavesEveryReference) {
  machine_.SetFacts({{"environment", nullptr}});
  EXPECT_EQ(Expand("%SystemRoot%\\inf"), "%SystemRoot%\\inf");
}

}  // namespace
