// Well-known directories by number: the values behind most system variables.
#pragma once

#include "PathObject.h"

// The directory (and for the driver cabinet also the file name) of one well-known place,
// chosen per Windows family:
//   0, 28  the installation source root: the grandparent of the program's directory
//   1      common files              15  the user's SendTo folder
//   2      the current directory     16  the driver directory's grandparent (NT family)
//   3      desktop                   17  the driver directory's parent (NT family)
//   4      the driver cabinet        18  start-menu programs
//   5-8    the driver caches (5: i386, or x64 on 64-bit Windows; 6 i386, 7 amd64, 8 x64)
//   9      fonts                     19  system
//   10     the program's directory   20  INF
//   11     printer drivers           21  the Windows drive ("C:")
//   12     printer drivers of this family's driver version (\2 on NT 4, \3 from 2000 on)
//   13     print processors          22  temp
//   14     program files             23  Windows
//   24-26  printer drivers: its sibling Win40\0, its \3, its \2
//   27     all users' application data
//   29     the user's documents
// A directory Windows does not have (a missing registry value) is empty; another code logs and
// leaves the path empty.
class SystemPath : public PathObject {
 public:
  SystemPath() = default;
  // allUsers chooses the folders of all users rather than the current user's for desktop (3)
  // and start-menu programs (18).
  explicit SystemPath(int code, bool allUsers = true);

  // The directory of the code as this run first found it, for questions asked per removed item
  // (not for the current directory, 2, which may change). ForgetRun, at the start of a run,
  // makes the next question ask the machine again.
  static PathObject OfRun(int code, bool allUsers = true);
  static void ForgetRun();

 private:
  void ctor(int code, bool allUsers);
};
