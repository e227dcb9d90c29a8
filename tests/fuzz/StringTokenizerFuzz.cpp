// The tokenizer: the first byte chooses the flags, the second the separator, the rest is the
// text. Taken apart at once and token by token.
#include "FuzzMachine.h"
#include "common/StringTokenizer.h"

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t flags = data[0] & (StringTokenizer::kStripQuotes | StringTokenizer::kTrimFirst |
                                    StringTokenizer::kEscapeSeparator);
  const char separator = static_cast<char>(data[1]);
  const CStdString text = fuzz::Text(data + 2, size - 2);

  std::vector<CStdString> tokens;
  StringTokenizer(text, separator, flags).Tokenize(tokens);
  StringTokenizer tokenizer(text, separator, flags);
  for (CStdString token; tokenizer.NextToken(token);) {
  }
  return 0;
}
