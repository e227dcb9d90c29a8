// The one guard every removal asks before it deletes anything. Whatever a log, a script or a
// component file names, a path with a control character (NUL included) or a wild card is
// refused outright: the text judged must be the path that goes. The path is then brought into
// its canonical form (".", "..", "/" and "\", repeated separators, trailing dots and blanks of
// each component, case) and judged twice: as written, and as the platform resolves it, with
// every link on the way to it followed (the entry itself is what goes: a link is removed, never
// what it leads to). A relative path, a drive or share root, a folder Windows or the printing
// system keeps (Windows, system, its drivers, the spooler's driver and print-processor folders
// with their platform and version folders, fonts, INF, temp, program files, common files, every
// shell folder of the user and of all users: application data, start menu and its programs and
// Startup, desktop, documents, Send To, templates, favorites, Quick Launch, for every profile
// and the folder of the profiles), anything above one, and a folder that holds the suite's own
// installation folder never go whole (emptied, it may). Files and folders inside a kept folder
// may go.
//
// The kept folders are read from the machine as Windows reports them, once per process;
// Reset forgets them (tests that make a fresh machine).
#pragma once

#include "common/PathObject.h"
#include "common/StdString.h"

class RemovalGuard {
 public:
  enum Verdict {
    kMayRemove,
    kRelative,
    kRoot,
    kKeptFolder,
    kAboveKeptFolder,
    kControlCharacter,
    kWildCard,
    kHoldsSuite,
  };

  // The path as Windows resolves it, with its case as written: "C:\Data\..\" is "C:\", a drive
  // root ends in "\", a share root is "\\host\share". A relative path only has its separators
  // cleaned ("..\.." stays).
  static CStdString Normalise(const CStdString& path);
  // Normalise with A-Z folded: the form paths are compared in.
  static CStdString Canonical(const CStdString& path);
  // The verdict, without a word in the log; with tree, on the path with everything in it.
  static Verdict Judge(const CStdString& path, bool tree = false);
  // True when the path may be removed, with the path that goes in *normalised when asked: as
  // Normalise gives it, or where the links on its way lead. A refusal writes one line naming
  // the path as written and as it was judged, and the reason.
  static bool mayRemove(const CStdString& path, CStdString* normalised = nullptr);
  // The same for a path object; a directory-only "C:" is the drive's root.
  static bool mayRemove(const PathObject& path);
  // mayRemove for a folder with everything in it, which a folder holding the suite's own
  // installation folder is not while that is there.
  static bool mayRemoveTree(const CStdString& path, CStdString* normalised = nullptr);
  // Forgets the kept folders, the running Windows they were read on and the folders the run
  // remembered (SystemPath::OfRun); the next question reads them from the machine again.
  static void Reset();

 private:
  static bool Let(const CStdString& path, CStdString* normalised, bool tree);
};
