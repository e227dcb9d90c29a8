// Which Windows the program runs on, and the system facts that requirement checks and system
// variables use: memory, free disk space, processor speed.
#pragma once

#include <vector>

#include "common/StdString.h"

// Built on the stack where needed; the no-argument form reads the registry each time, Running
// once for the run.
class OSInfo {
 public:
  // Types, not in date order.
  static constexpr int kNone = -1;
  static constexpr int kWindows95 = 0;
  static constexpr int kWindows98 = 1;
  static constexpr int kWindows98SE = 2;
  static constexpr int kWindowsME = 3;
  static constexpr int kWindowsNT4 = 4;
  static constexpr int kWindows2000 = 5;
  static constexpr int kWindows2003 = 6;
  static constexpr int kWindowsXP = 7;
  static constexpr int k64Bit = 8;  // given, never detected
  static constexpr int kWindowsVista = 9;

  // Detects the running system.
  OSInfo();
  // Takes the type as given, for settings of a system other than the running one.
  explicit OSInfo(int type);

  // The running system, detected on the first call and kept: the Windows a program runs on does
  // not change while it runs, and questions asked per catalogue entry or per file would read the
  // registry each time. Safe on any thread.
  static OSInfo Running();
  // Makes the next Running detect the system again, for a test that changes the machine's
  // Windows between two questions.
  static void ForgetRunning();

  int GetType() const { return type_; }
  bool Is9x() const { return type_ >= kWindows95 && type_ <= kWindowsME; }
  bool IsNT() const {
    return (type_ >= kWindowsNT4 && type_ <= kWindowsXP) || type_ == kWindowsVista;
  }
  bool Is2000OrLater() const {
    return (type_ >= kWindows2000 && type_ <= kWindowsXP) || type_ == kWindowsVista;
  }
  bool IsXPOrLater() const {
    return type_ == kWindows2003 || type_ == kWindowsXP || type_ == kWindowsVista;
  }
  bool Is64Bit() const { return type_ == k64Bit || is64Bit_; }
  bool IsVista() const { return type_ == kWindowsVista; }
  int GetMajorVersion() const { return majorVersion_; }
  int GetMinorVersion() const { return minorVersion_; }

  // Appends the type's tags ("XP", "NT_XP", ..., "XPSP2") to the list.
  void GetOSTags(std::vector<CStdString>& tags) const;

 private:
  void initialize();

  int type_ = kNone;
  int servicePack_ = 0;
  int majorVersion_ = 0;
  int minorVersion_ = 0;
  bool is64Bit_ = false;
};

// Whether one of the names equals (with case) an OS tag of the running Windows; an empty list
// names every Windows.
bool RunsOnThisWindows(const std::vector<CStdString>& platforms);
// True when the process runs on 64-bit Windows.
bool IsWow64();
// Total physical memory in megabytes; computed once for the process.
int GetPhysicalMemoryMB();
// The same, asked anew.
int QueryPhysicalMemoryMB();
// Megabytes available to the caller on the directory's volume; 0 when unknown.
int GetDiskFreeSpaceMB(const CStdString& directory);
// The processor's maximum clock speed in MHz, computed once for the process; 0 when neither
// WMI nor the registry tells it.
int GetProcessorSpeedMHz();
// The same, asked anew.
int QueryProcessorSpeedMHz();
