// The one guard every removal asks before it deletes anything. Whatever a log, a script or a
// component file names, a path with a control character (NUL included) or a wild card is
// refused outright: the text judged must be the path that goes. The path is then brought into
// its canonical form (".", "..", "/" and "\", repeated separators, trailing dots and blanks of
// each component, case) and judged by its text. A relative path, a drive or share root, a
// folder Windows or the printing system keeps (Windows, system, its drivers, the spooler's
// driver and print-processor folders with their platform and version folders, fonts, INF,
// temp, program files, common files, every shell folder of the user and of all users:
// application data, start menu and its programs and Startup, desktop, documents, Send To,
// templates, favorites, Quick Launch, for every profile and the folder of the profiles),
// anything above one, and a folder that holds the suite's own installation folder never go
// whole (emptied, it may). Files and folders inside a kept folder may go.
//
// Then the way to the entry is opened from its root, one folder at a time, never following a
// link (removal/HeldFolders.h): a link anywhere on the way refuses the entry, and the folder it
// lies in is held, so that the entry is deleted relative to it and what was judged is what
// goes. The entry itself is not followed: a link is removed, never what it leads to. No link on
// the machine is laid by the system itself, so none is let through.
//
// The kept folders are read from the machine as Windows reports them, once per process;
// Reset forgets them (tests that make a fresh machine).
#pragma once

#include <memory>

#include <windows.h>

#include "common/PathObject.h"
#include "common/StdString.h"
#include "removal/HeldFolders.h"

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
    kThroughLink,
  };

  // What the guard let go: the path normalised, and the folder it lies in, held, with the
  // entry's name there. Without a folder (way kMissing or kFailed, with the error) the way to
  // it could not be opened.
  struct Judged {
    CStdString path;
    std::shared_ptr<HeldFolder> folder;
    Way way = Way::kMissing;
    DWORD error = ERROR_SUCCESS;
    CStdString name;
  };

  // The path as Windows resolves it, with its case as written: "C:\Data\..\" is "C:\", a drive
  // root ends in "\", a share root is "\\host\share". A relative path only has its separators
  // cleaned ("..\.." stays).
  static CStdString Normalise(const CStdString& path);
  // Normalise with A-Z folded: the form paths are compared in.
  static CStdString Canonical(const CStdString& path);
  // The verdict, without a word in the log; with tree, on the path with everything in it.
  static Verdict Judge(const CStdString& path, bool tree = false);
  // True when the path may be removed, with the path that goes in *normalised when asked, as
  // Normalise gives it. A refusal writes one line naming the path as written and as it was
  // judged, and the reason.
  static bool mayRemove(const CStdString& path, CStdString* normalised = nullptr);
  // The same for a path object; a directory-only "C:" is the drive's root.
  static bool mayRemove(const PathObject& path);
  // mayRemove for a folder with everything in it, which a folder holding the suite's own
  // installation folder is not while that is there.
  static bool mayRemoveTree(const CStdString& path, CStdString* normalised = nullptr);
  // mayRemove (or with tree mayRemoveTree) with what was judged in *judged, its folder held:
  // the removal deletes the entry relative to it.
  static bool LetGo(const CStdString& path, bool tree, Judged* judged);
  // Holds the folder itself, normalised in *normalised, reached as LetGo reaches an entry's
  // folder; nothing is judged or logged.
  static Way HoldFolder(const CStdString& path, std::shared_ptr<HeldFolder>* folder,
                        CStdString* normalised, DWORD* error);
  // Forgets the kept folders, the running Windows they were read on, the folders the run
  // remembered (SystemPath::OfRun) and the folders held; the next question reads them from the
  // machine again.
  static void Reset();

 private:
  static bool Let(const CStdString& path, CStdString* normalised, bool tree);
};
