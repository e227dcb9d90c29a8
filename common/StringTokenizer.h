// Splits a text at one separator character.
#pragma once

#include <cstdint>
#include <vector>

#include "StdString.h"

class StringTokenizer {
 public:
  static constexpr uint32_t kStripQuotes = 0x1;     // one pair of matching quotes is removed
  static constexpr uint32_t kTrimFirst = 0x2;       // white space before the first token goes
  static constexpr uint32_t kEscapeSeparator = 0x4; // "\" before the separator makes it text

  StringTokenizer(const CStdString& text, char separator, uint32_t flags = 0);

  bool HasMoreTokens() const { return !remaining_.empty(); }
  // False when no text is left; an empty token between two separators is a token.
  bool NextToken(CStdString& token);
  // Every token, in order.
  void Tokenize(std::vector<CStdString>& tokens);

 private:
  int findSeparator(int from);

  CStdString remaining_;
  char separator_;
  uint32_t flags_;
};
