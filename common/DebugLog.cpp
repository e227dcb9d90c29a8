#include "DebugLog.h"

#include <ctime>
#include <mutex>

#include <windows.h>
#include <wincrt.h>

#include "FullDisk.h"

namespace {

// The file name and the lock that orders appends. Never destroyed: threads' streams may flush
// while the process is being torn down.
struct LogFile {
  std::mutex mutex;
  CStdString name;
};

LogFile& SharedLogFile() {
  static LogFile* file = new LogFile();
  return *file;
}

const char kTimeFormat[] = "%A, %B %d, %Y %X";

}  // namespace

DebugBufLog::~DebugBufLog() {
  flushLine();
}

void DebugBufLog::SetFileName(const CStdString& fileName) {
  LogFile& file = SharedLogFile();
  std::lock_guard<std::mutex> guard(file.mutex);
  file.name = fileName;
}

CStdString DebugBufLog::FileName() {
  LogFile& file = SharedLogFile();
  std::lock_guard<std::mutex> guard(file.mutex);
  return file.name;
}

DebugBufLog::int_type DebugBufLog::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
  line_.push_back(traits_type::to_char_type(c));
  if (c == '\n') flushLine();
  return c;
}

std::streamsize DebugBufLog::xsputn(const char_type* s, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(s[i]));
  return count;
}

int DebugBufLog::sync() {
  flushLine();
  return 0;
}

void DebugBufLog::flushLine() {
  if (line_.empty()) return;
  // A caller logs a failure before it reads the failure's last error: the log leaves it be.
  const DWORD lastError = GetLastError();
  LogFile& file = SharedLogFile();
  {
    std::lock_guard<std::mutex> guard(file.mutex);
    if (!file.name.empty()) {
      // Text mode: the line feed reaches the file as CR LF.
      FILE* out = fopen(file.name.c_str(), "a");
      // A line the disk has no room for is lost; the run's end says the disk was full.
      bool written =
          out && fwrite(line_.data(), 1, line_.size(), out) == line_.size() && fflush(out) == 0;
      if (out && fclose(out) != 0) written = false;
      if (!written) FullDisk::Note(GetLastError());
    }
  }
  line_.clear();
  SetLastError(lastError);
}

DebugLog::DebugLog() : std::ostream(nullptr) {
  rdbuf(&buffer_);
}

DebugLog::~DebugLog() {
  buffer_.pubsync();
}

void DebugLog::SetFile(const CStdString& fileName) {
  DebugBufLog::SetFileName(fileName);
}

void DebugLog::WriteHeader(const CStdString& programPath, const CStdString& version,
                           const CStdString& title, const CStdString& description) {
  *this << "*" << std::endl;
  *this << "/-----------------------------------------------------------------------\\"
        << std::endl;
  *this << "| " << FormatCurrentTime(kTimeFormat) << std::endl;
  *this << "| " << programPath << std::endl;
  *this << "| Version: " << version << std::endl;
  *this << "| " << title << std::endl;
  *this << "| " << description << std::endl;
  *this << "\\-----------------------------------------------------------------------/"
        << std::endl;
}

void DebugLog::WriteFooter(const CStdString& title) {
  *this << "* Finished " << title << " : " << FormatCurrentTime(kTimeFormat) << std::endl;
}

DebugLog& GetDebugLog() {
  thread_local DebugLog log;
  return log;
}

CStdString GetSystemErrorText(unsigned long errorCode) {
  char* message = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(errorCode), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPSTR>(&message), 0, nullptr);
  CStdString text;
  if (length > 0 && message) {
    text.assign(message, length);
    if (!text.empty() && text.back() == '\n') text.pop_back();
  }
  if (message) LocalFree(message);
  return text;
}

CStdString FormatCurrentTime(const char* format) {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char buffer[256];
  // The caller's format is checked where it is written (see the declaration).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const size_t length = strftime(buffer, sizeof buffer, format, &local);
#pragma GCC diagnostic pop
  return CStdString(buffer, length);
}
