// Text files of either encoding: detection, reading with each encoding, and lines written in
// the file's encoding reading back as they were.
#include <cstdlib>

#include "FuzzMachine.h"
#include "common/TextFile.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.txt";
const char kWritten[] = "C:\\Fuzz\\written.txt";

// Run with both encodings whatever the file really holds, so one of the two passes may misread it;
// the lines are dropped.
void ReadAll(const CStdString& path, int encoding) {
  TextFile file;
  if (!file.Open(path, TextFile::kRead, encoding)) return;
  for (CStdString line; file.ReadString(line);) {
  }
}

// Close is checked like a write, so a failure that shows only there aborts too.
void WriteLines(const CStdString& path, const std::vector<CStdString>& lines, int encoding) {
  TextFile file;
  if (!file.Open(path, TextFile::kWrite, encoding)) abort();
  for (const CStdString& line : lines)
    if (!file.WriteString(line + "\n")) abort();
  if (!file.Close()) abort();
}

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  ReadAll(path, TextFile::kAnsi);
  ReadAll(path, TextFile::kUtf16);

  const std::vector<CStdString> lines = ReadTextLines(path);
  const int encoding = DetectTextEncoding(path);
  // WriteTextLines takes no encoding, so it serves only the ANSI case; other files go through
  // WriteLines. ReadTextLines gets no encoding either, so the written file alone has to reveal it.
  if (encoding == TextFile::kAnsi) {
    if (!WriteTextLines(kWritten, lines)) abort();
  } else {
    WriteLines(kWritten, lines, encoding);
  }
  if (ReadTextLines(kWritten) != lines) abort();
  return 0;
}
