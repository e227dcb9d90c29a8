#include "StringTokenizer.h"

StringTokenizer::StringTokenizer(const CStdString& text, char separator, uint32_t flags)
    : remaining_(text), separator_(separator), flags_(flags) {}

bool StringTokenizer::NextToken(CStdString& token) {
  token.Empty();
  if (flags_ & kTrimFirst) remaining_.TrimLeft();
  if (remaining_.IsEmpty()) return false;

  char quote = '\0';
  if (remaining_[0] == '"' || remaining_[0] == '\'') quote = remaining_[0];

  // Separators inside a quoted part are not seen when quotes are stripped.
  int searchFrom = 0;
  if ((flags_ & kStripQuotes) && quote) {
    const int closing = remaining_.Find(quote, 1);
    searchFrom = closing < 0 ? 0 : closing;
  }

  const int separator = findSeparator(searchFrom);
  if (separator < 0) {
    token = remaining_;
    remaining_.Empty();
  } else {
    token = remaining_.Left(separator);
    remaining_ = remaining_.Mid(separator + 1);
    token.TrimRight();
  }

  if ((flags_ & kStripQuotes) && quote && token.GetLength() >= 2 && token[0] == quote &&
      token[token.size() - 1] == quote)
    token = token.Mid(1, token.GetLength() - 2);

  remaining_.TrimLeft();
  return true;
}

void StringTokenizer::Tokenize(std::vector<CStdString>& tokens) {
  tokens.clear();
  CStdString token;
  while (HasMoreTokens() && NextToken(token)) tokens.push_back(token);
}

int StringTokenizer::findSeparator(int from) {
  for (;;) {
    const int at = remaining_.Find(separator_, from);
    if (at < 0) return -1;
    if (!(flags_ & kEscapeSeparator) || at == 0 || remaining_[at - 1] != '\\') return at;
    // The backslash escapes this separator: drop it and look on after the separator, which
    // now stands one place earlier.
    remaining_.Delete(at - 1, 1);
    from = at;
  }
}
