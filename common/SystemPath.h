// Well-known directories by number: the values behind most system variables.
#pragma once

#include "PathObject.h"

// The directory (and for the driver cabinet also the file name) of one well-known place,
// chosen per Windows family. A directory Windows does not have (a missing registry value) is
// empty; another code logs and leaves the path empty.
class SystemPath : public PathObject {
 public:
  // The codes are the data's interface (component files and scripts hold the numbers); the code
  // names them.
  enum Code : int {
    kSourceRoot = 0,  // the installation source root: the grandparent of the program's directory
    kCommonFiles = 1,
    kCurrentDirectory = 2,
    kDesktop = 3,
    kDriverCabinet = 4,  // directory and file name
    kDriverCache = 5,    // x64 on 64-bit Windows, else i386
    kDriverCacheI386 = 6,
    kDriverCacheAmd64 = 7,
    kDriverCacheX64 = 8,
    kFonts = 9,
    kProgramDirectory = 10,
    kPrinterDrivers = 11,
    kPrinterDriversOfVersion = 12,  // this family's driver version: \2 on NT 4, \3 from 2000 on
    kPrintProcessors = 13,
    kProgramFiles = 14,
    kSendTo = 15,                     // the current user's
    kPrinterDriversGrandparent = 16,  // on the NT family; the directory itself on 9x
    kPrinterDriversParent = 17,       // on the NT family; the directory itself on 9x
    kStartMenuPrograms = 18,
    kSystemDirectory = 19,
    kInfDirectory = 20,
    kWindowsDrive = 21,  // "C:"
    kTempDirectory = 22,
    kWindowsDirectory = 23,
    kPrinterDriversWin40 = 24,  // the sibling Win40\0
    kPrinterDrivers3 = 25,
    kPrinterDrivers2 = 26,
    kCommonAppData = 27,    // all users' application data
    kSourceRootAlias = 28,  // the same as kSourceRoot
    kDocuments = 29,        // the current user's
  };

  SystemPath() = default;
  // allUsers chooses the folders of all users rather than the current user's for kDesktop and
  // kStartMenuPrograms.
  explicit SystemPath(int code, bool allUsers = true);

  // The directory of the code as this run first found it, for questions asked per removed item
  // (not for kCurrentDirectory, which may change). ForgetRun, at the start of a run,
  // makes the next question ask the machine again.
  static PathObject OfRun(int code, bool allUsers = true);
  static void ForgetRun();

 private:
  void ctor(int code, bool allUsers);
};
