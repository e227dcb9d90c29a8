// The program's diagnostics: one log file to which every finished line is appended, the file
// opened and closed per line so that it is complete up to the last line whatever happens.
// Lines finished before a file is named are dropped.
//
// Each thread writes through its own stream (GetDebugLog), which keeps that thread's unfinished
// line; finished lines go to the one shared file under a lock, so lines of different threads
// never mix and none is lost.
#pragma once

#include <ostream>
#include <streambuf>

#include "StdString.h"

// The stream buffer of a thread's log stream: collects one line and hands it over when the
// line feed arrives (or on flush).
class DebugBufLog : public std::streambuf {
 public:
  DebugBufLog() = default;
  ~DebugBufLog() override;
  DebugBufLog(const DebugBufLog&) = delete;
  DebugBufLog& operator=(const DebugBufLog&) = delete;

  // Names the file for every thread's lines (empty: lines are dropped).
  static void SetFileName(const CStdString& fileName);
  static CStdString FileName();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* s, std::streamsize count) override;
  int sync() override;

 private:
  void flushLine();

  CStdString line_;
};

class DebugLog : public std::ostream {
 public:
  DebugLog();
  ~DebugLog() override;
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  // Later lines of every thread go to this file; it may be called again.
  void SetFile(const CStdString& fileName);
  CStdString GetFile() const { return DebugBufLog::FileName(); }

  // The eight-line run header and the one-line footer.
  void WriteHeader(const CStdString& programPath, const CStdString& version,
                   const CStdString& title, const CStdString& description);
  void WriteFooter(const CStdString& title);

 private:
  DebugBufLog buffer_;
};

// The calling thread's log stream.
DebugLog& GetDebugLog();

// The system's message text for a Windows error code; a final line feed is removed (the carriage
// return before it stays). Empty when the system has no text for the code.
CStdString GetSystemErrorText(unsigned long errorCode);

// The current local time formatted with strftime (at most 255 characters).
CStdString FormatCurrentTime(const char* format) __attribute__((format(strftime, 1, 0)));
