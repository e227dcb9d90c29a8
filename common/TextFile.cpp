#include "TextFile.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DebugLog.h"
#include "FileOp.h"
#include "removal/FileRemoval.h"

#include <windows.h>
#include <wincrt.h>

namespace {

constexpr size_t kReadBufferSize = 1 << 16;

// One 16-bit unit, little-endian; false at the end of the file (a lone last byte is ignored).
// Unlocked: a TextFile's stream is used by one thread at a time.
bool ReadUnit(FILE* stream, unsigned* unit) {
  const int low = getc_unlocked(stream);
  if (low == EOF) return false;
  const int high = getc_unlocked(stream);
  if (high == EOF) return false;
  *unit = static_cast<unsigned>(low) | (static_cast<unsigned>(high) << 8);
  return true;
}

// wchar_t has 32 bits here: a surrogate pair becomes one character, so a character outside the
// code page turns into one default character as it does on Windows.
std::wstring CombineSurrogates(const std::vector<unsigned>& units) {
  std::wstring wide;
  for (size_t i = 0; i < units.size(); ++i) {
    const unsigned u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      wide.push_back(
          static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
    } else {
      wide.push_back(static_cast<wchar_t>(u));
    }
  }
  return wide;
}

CStdString AnsiFromWide(const std::wstring& wide) {
  if (wide.empty()) return CStdString();
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return CStdString();
  CStdString text;
  WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.GetBufferSetLength(size), size, nullptr,
                      nullptr);
  return text;
}

// Appends the text with a carriage return before each line feed, as files on Windows end lines.
void AppendWithCarriageReturns(std::string_view text, std::string& out) {
  for (size_t start = 0;;) {
    const size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      out.append(text.substr(start));
      return;
    }
    out.append(text.substr(start, feed - start));
    out += "\r\n";
    start = feed + 1;
  }
}

std::wstring WideFromAnsi(const CStdString& text) {
  if (text.empty()) return std::wstring();
  const int length = text.GetLength();
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, &wide[0], size);
  return wide;
}

// Moves the file over the destination. The 9x family has no MoveFileEx: there the old file goes
// first, so only for the moment of the rename is there no file at all.
bool MoveOver(const char* source, const CStdString& destination) {
  if (MoveFileExA(source, destination.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  if (!DeleteFileA(destination.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return MoveFileA(source, destination.c_str()) != FALSE;
}

}  // namespace

TextFile::~TextFile() {
  Close();
}

bool TextFile::Open(const CStdString& path, int mode, int encoding) {
  Close();
  if (path.IsEmpty()) return false;
  if (mode != kRead && mode != kWrite && mode != kAppend) {
    GetDebugLog() << "TextFile::Open: file " << path
                  << ": attempted to open with an unknown mode: " << mode << std::endl;
    return false;
  }
  const int found = DetectTextEncoding(path);
  if (mode == kAppend && found == kDetect) mode = kWrite;
  if (encoding == kDetect) {
    encoding = found;
    if (encoding == kDetect) return false;
  }
  const char* runtimeMode = mode == kRead ? "rb" : mode == kWrite ? "wb" : "ab";
  stream_ = fopen(path.c_str(), runtimeMode);
  if (!stream_) {
    GetDebugLog() << "TextFile::Open: open of " << path << " failed." << std::endl;
    return false;
  }
  encoding_ = encoding;
  // Larger reads than the default buffer's: whole files are read line by line.
  if (mode == kRead) std::setvbuf(stream_, nullptr, _IOFBF, kReadBufferSize);
  size_ = 0;
  if (mode == kRead && std::fseek(stream_, 0, SEEK_END) == 0) {
    const long end = std::ftell(stream_);
    if (end > 0) size_ = static_cast<size_t>(end);
    std::rewind(stream_);
  }
  if (encoding_ == kUtf16) {
    if (mode == kRead) {
      unsigned bom = 0;
      ReadUnit(stream_, &bom);
    } else if (mode == kWrite) {
      std::fputs("\xFF\xFE", stream_);
    }
  }
  return true;
}

bool TextFile::ReadString(CStdString& line) {
  std::string_view text;
  const bool read = ReadLine(text);
  line.assign(text);
  return read;
}

bool TextFile::Refill() {
  if (atEnd_) return false;
  if (begin_ > 0) {
    // What is left moves to the front; a line longer than the buffer makes it grow.
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.empty()) buffer_.resize(kReadBufferSize);
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const size_t read = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, stream_);
  if (read == 0) atEnd_ = true;
  end_ += read;
  return read > 0;
}

bool TextFile::ReadLine(std::string_view& line) {
  line = std::string_view();
  if (encoding_ != kAnsi && encoding_ != kUtf16) {
    GetDebugLog() << "TextFile::ReadString: unsupported encoding type!" << std::endl;
    return false;
  }
  if (!stream_) return false;
  if (encoding_ == kAnsi) {
    size_t searched = begin_;
    for (;;) {
      // Nothing to search before the first fill (when the buffer has no storage yet).
      const void* found =
          searched < end_ ? std::memchr(buffer_.data() + searched, '\n', end_ - searched) : nullptr;
      if (found) {
        const size_t feed = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
        size_t length = feed - begin_;
        if (length > 0 && buffer_[feed - 1] == '\r') --length;
        line = std::string_view(buffer_.data() + begin_, length);
        begin_ = feed + 1;
        return true;
      }
      searched = end_ - begin_;
      if (!Refill()) break;
    }
    // The last line, without a line end.
    if (begin_ == end_) return false;
    size_t length = end_ - begin_;
    if (buffer_[end_ - 1] == '\r') --length;
    line = std::string_view(buffer_.data() + begin_, length);
    begin_ = end_;
    return true;
  }
  bool any = false;
  units_.clear();
  for (unsigned unit = 0; ReadUnit(stream_, &unit);) {
    any = true;
    if (unit == 0x000A) break;
    units_.push_back(unit);
  }
  if (!units_.empty() && units_.back() == 0x000D) units_.pop_back();
  converted_ = AnsiFromWide(CombineSurrogates(units_));
  line = converted_;
  return any;
}

size_t TextFile::ReadBytes(char* into, size_t count) {
  if (!stream_ || encoding_ != kAnsi || count == 0) return 0;
  // What an earlier ReadLine left in the buffer comes first.
  size_t taken = std::min(count, end_ - begin_);
  if (taken > 0) {
    std::memcpy(into, buffer_.data() + begin_, taken);
    begin_ += taken;
  }
  if (taken < count && !atEnd_) {
    const size_t read = std::fread(into + taken, 1, count - taken, stream_);
    if (read == 0) atEnd_ = true;
    taken += read;
  }
  return taken;
}

bool TextFile::WriteString(const CStdString& text) {
  if (encoding_ != kAnsi && encoding_ != kUtf16) {
    GetDebugLog() << "TextFile::WriteString: unsupported encoding type!" << std::endl;
    return false;
  }
  if (!stream_) return false;
  written_.clear();
  AppendWithCarriageReturns(text, written_);
  if (encoding_ == kUtf16) {
    // Every unit explicitly little-endian: wchar_t is wider than a unit here.
    const std::wstring wide = WideFromAnsi(CStdString(written_));
    written_.clear();
    for (wchar_t w : wide) {
      const unsigned unit = static_cast<unsigned>(w);
      written_.push_back(static_cast<char>(unit & 0xFF));
      written_.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
  }
  if (written_.empty()) return false;
  return std::fwrite(written_.data(), 1, written_.size(), stream_) == written_.size();
}

bool TextFile::Close() {
  begin_ = 0;
  end_ = 0;
  atEnd_ = false;
  if (!stream_) return true;
  const bool ok = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return ok;
}

std::vector<CStdString> ReadTextLines(const CStdString& path) {
  std::vector<CStdString> lines;
  TextFile file;
  if (file.Open(path, TextFile::kRead, TextFile::kDetect))
    for (CStdString line; file.ReadString(line);) lines.push_back(line);
  return lines;
}

bool WriteFileReplacing(const CStdString& path, const char* caller,
                        const std::function<bool(const CStdString& temporary)>& write,
                        const CStdString& ownTemporary) {
  if (path.IsEmpty()) return false;
  // The new contents go to a new file beside the old one, which is replaced only once all of
  // them are written: a write that fails half-way leaves the old file as it was.
  const size_t separator = path.find_last_of("\\/");
  const CStdString directory =
      separator == CStdString::npos ? CStdString(".") : CStdString(path.substr(0, separator + 1));
  char temporary[MAX_PATH] = "";
  if (!ownTemporary.IsEmpty() && ownTemporary.size() < MAX_PATH) {
    ownTemporary.copy(temporary, ownTemporary.size());
  } else if (GetTempFileNameA(directory.c_str(), "tmp", 0, temporary) == 0) {
    GetDebugLog() << caller << ": no temporary file beside " << path << " (error code "
                  << GetLastError() << ")" << std::endl;
    return false;
  }
  if (!write(temporary)) {
    GetDebugLog() << caller << ": could not write " << temporary << "; " << path
                  << " stays as it was" << std::endl;
  } else if (MoveOver(temporary, path)) {
    return true;
  } else {
    GetDebugLog() << caller << ": could not replace " << path << " (error code " << GetLastError()
                  << ")" << std::endl;
  }
  RemoveScratch(PathObject(temporary));
  return false;
}

bool WriteTextLines(const CStdString& path, const std::vector<CStdString>& lines, int encoding) {
  return WriteFileReplacing(path, "WriteTextLines", [&](const CStdString& temporary) {
    TextFile file;
    if (!file.Open(temporary, TextFile::kWrite, encoding)) return false;
    bool written = true;
    for (const CStdString& line : lines) written = file.WriteString(line + "\n") && written;
    return file.Close() && written;
  });
}

int DetectTextEncoding(const CStdString& path) {
  if (path.IsEmpty()) return TextFile::kDetect;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return TextFile::kDetect;
  const int first = getc(file);
  const int second = first == EOF ? EOF : getc(file);
  std::fclose(file);
  return first == 0xFF && second == 0xFE ? TextFile::kUtf16 : TextFile::kAnsi;
}
