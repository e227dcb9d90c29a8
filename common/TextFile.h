// Line reader and writer for ANSI and UTF-16LE text files. The stream is opened untranslated;
// line ends are handled here: reading drops one carriage return before the line feed, writing
// turns every line feed into carriage return and line feed. UTF-16LE text is converted from and
// to the ANSI code page and stored as little-endian 16-bit units after the BOM FF FE.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "StdString.h"

class TextFile {
 public:
  // Encodings
  static constexpr int kDetect = 0;  // opening finds it out (DetectTextEncoding)
  static constexpr int kAnsi = 1;
  static constexpr int kUtf16 = 2;  // UTF-16LE with the BOM
  // Modes of Open
  static constexpr int kRead = 0;
  static constexpr int kWrite = 1;   // create or replace
  static constexpr int kAppend = 2;  // write when the file does not exist yet

  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reading with kUtf16 skips the BOM, writing writes it, appending does not. Closes a stream
  // that is still open first.
  bool Open(const CStdString& path, int mode, int encoding);
  // The next line without its line end; false only at the end of the file with nothing read.
  bool ReadString(CStdString& line);
  // The same as a view of the file's buffer, valid until the next read or the Close: no copy.
  bool ReadLine(std::string_view& line);
  // The next bytes of an ANSI file as they are, line ends and all, up to count of them into the
  // buffer: for a reader that keeps the whole text. 0 at the end of the file (and for a UTF-16
  // file, whose lines need converting).
  size_t ReadBytes(char* into, size_t count);
  // Writes the text with CR LF for each line feed and adds no line end; true when all of it
  // was written, false for an empty text (which writes nothing).
  bool WriteString(const CStdString& text);
  // False when buffered output could not be written out.
  bool Close();

  // The encoding of the open file (found out when it was opened with kDetect).
  int GetEncoding() const { return encoding_; }
  // The size in bytes of a file opened for reading, as it was when opened.
  size_t GetSize() const { return size_; }

 private:
  int encoding_ = kDetect;
  FILE* stream_ = nullptr;
  size_t size_ = 0;
  // Fills the buffer from the stream after what is left of it; false when nothing came.
  bool Refill();

  // ANSI text read in large blocks and handed out line by line from here; kept from line to
  // line, so reading a file allocates once.
  std::vector<char> buffer_;
  size_t begin_ = 0;  // the next line's start in buffer_
  size_t end_ = 0;    // the end of what was read into buffer_
  bool atEnd_ = false;
  // A UTF-16 line: its units, and its text in the ANSI code page.
  std::vector<unsigned> units_;
  CStdString converted_;
  // What a write hands to the stream, kept from write to write.
  std::string written_;
};

// Every line of a text file of either encoding; none when it cannot be opened.
std::vector<CStdString> ReadTextLines(const CStdString& path);
// Replaces the file with the lines in the encoding (the ANSI code page unless told), each ended
// by CR LF. They are written to a temporary file in the same folder that then takes the file's
// place, so the file keeps its old lines when they cannot all be written; false then.
bool WriteTextLines(const CStdString& path, const std::vector<CStdString>& lines,
                    int encoding = TextFile::kAnsi);
// The same for any writer: write fills the temporary file named to it (a free name in the
// file's folder, or ownTemporary: a name the caller owns beside the file, which a later write
// reuses, so that one left by a process killed half way does not stay), which then replaces
// the file; a write that fails leaves the file as it was, and the temporary file is deleted.
// Failures are logged as caller's.
bool WriteFileReplacing(const CStdString& path, const char* caller,
                        const std::function<bool(const CStdString& temporary)>& write,
                        const CStdString& ownTemporary = CStdString());

// kUtf16 when the file begins with FF FE, kAnsi when it opens but does not (also when empty),
// kDetect when it cannot be opened.
int DetectTextEncoding(const CStdString& path);
