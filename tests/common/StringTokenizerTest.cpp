/*
 * Checks how a text is cut at a separator under combinations of flags, and how the end is
 * reported. Each table row runs through Tokens, which collects what one fresh tokenizer yields.
 */
#include <vector>

#include "common/StringTokenizer.h"
#include "gtest/gtest.h"

namespace {

std::vector<CStdString> Tokens(const char* text, uint32_t flags) {
  std::vector<CStdString> tokens;
  StringTokenizer(text, ',', flags).Tokenize(tokens);
  return tokens;
}

TEST(StringTokenizerTest, SplitsByTheRules) {
  using V = std::vector<CStdString>;
  // Flags add up: 1 honours quotes, 2 drops blanks before the first token, 4 lets a backslash keep
  // a separator, and 6 is 2 + 4.
  const struct {
    const char* text;
    uint32_t flags;
    V tokens;
  } cases[] = {
      {"a, b ,c", 0, {"a", "b", "c"}},
      {" a,b", 0, {" a", "b"}},
      {" a,b", 2, {"a", "b"}},
      {"a,,b", 0, {"a", "", "b"}},
      {"a,b,", 0, {"a", "b"}},
      {",a", 0, {"", "a"}},
      {"", 0, {}},
      {"'x,y',z", 1, {"x,y", "z"}},
      {"'x,y',z", 0, {"'x", "y'", "z"}},
      {"\" spaced \" ,z", 1, {" spaced ", "z"}},
      {"'open,z", 1, {"'open", "z"}},  // no closing quote: the first comma separates
      {"'a'b',c", 1, {"a'b", "c"}},
      {"'a'b,c", 1, {"'a'b", "c"}},  // stripped only when the token ends in the quote
      {"a\\,b,c", 4, {"a,b", "c"}},
      {"a\\,b,c", 0, {"a\\", "b", "c"}},
      {"a\\,,b", 4, {"a,", "b"}},
      {" x \\, y , z", 6, {"x , y", "z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text, c.flags), c.tokens) << c.text;
}

TEST(StringTokenizerTest, NextTokenReportsTheEnd) {
  StringTokenizer tokenizer("   ", ',', StringTokenizer::kTrimFirst);
  CStdString token = "stale";
  EXPECT_TRUE(tokenizer.HasMoreTokens());
  // The blanks count as remaining text until they are trimmed; then nothing is left, and the stale
  // token is cleared.
  EXPECT_FALSE(tokenizer.NextToken(token));
  EXPECT_EQ(token, "");
}

}  // namespace
