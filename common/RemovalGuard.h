// The one guard every removal asks before it deletes anything. Whatever a log, a script or a
// component file names, the path is first brought into its canonical form (".", "..", "/" and
// "\", repeated separators, trailing dots and blanks of each component, case) and then judged:
// a relative path, a drive or share root, a folder Windows keeps (Windows, system, fonts, INF,
// temp, program files, common files, application data of all users, every profile and the
// folder of the profiles, documents, desktops, start menus and their programs, Send To, for the
// current user, all users and every profile) and anything above one never go. Files and folders
// inside a kept folder may go.
//
// The kept folders are read from the machine as Windows reports them, once per process;
// Reset forgets them (tests that make a fresh machine).
#pragma once

#include "PathObject.h"
#include "StdString.h"

class RemovalGuard {
 public:
  enum Verdict { kMayRemove, kRelative, kRoot, kKeptFolder, kAboveKeptFolder };

  // The path as Windows resolves it, with its case as written: "C:\Data\..\" is "C:\", a drive
  // root ends in "\", a share root is "\\host\share". A relative path only has its separators
  // cleaned ("..\.." stays).
  static CStdString Normalise(const CStdString& path);
  // Normalise with A-Z folded: the form paths are compared in.
  static CStdString Canonical(const CStdString& path);
  // The verdict, without a word in the log.
  static Verdict Judge(const CStdString& path);
  // True when the path may be removed, with the path as Normalise gives it in *normalised when
  // asked; a refusal writes one line naming the path as written and as normalised, and the
  // reason.
  static bool mayRemove(const CStdString& path, CStdString* normalised = nullptr);
  // The same for a path object; a directory-only "C:" is the drive's root.
  static bool mayRemove(const PathObject& path);
  // Forgets the kept folders, the running Windows they were read on and the folders the run
  // remembered (SystemPath::OfRun); the next question reads them from the machine again.
  static void Reset();
};
