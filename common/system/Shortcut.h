// Shell links: made through the shell's link object, removed through the shell's file
// operation. COM must be initialised on the calling thread.
#pragma once

#include <cstdint>

#include "common/PathObject.h"

class Shortcut {
 public:
  Shortcut() = default;

  // The folder receives the link file name + ".LNK".
  void SetLinkPath(const PathObject& folder, const CStdString& name);
  void SetTarget(const PathObject& target) { target_ = target; }
  void SetArguments(const CStdString& arguments) { arguments_ = arguments; }
  void SetComment(const CStdString& comment) { comment_ = comment; }
  void SetIcon(const PathObject& icon, int32_t index) {
    icon_ = icon;
    iconIndex_ = index;
  }
  const PathObject& GetLinkFile() const { return linkFile_; }

  // Writes the link file, making its folder; true when every setting took (nothing is written
  // otherwise).
  bool CreateLink();

 private:
  PathObject folder_;
  PathObject target_;
  PathObject linkFile_;
  CStdString arguments_;
  CStdString comment_;
  PathObject icon_;
  int32_t iconIndex_ = 0;
};

// Where every user profile keeps its Send To folder, as found from one Send To folder: the
// folder two levels above it holds the profiles, and the Send To folder's own name (with its
// backslash, empty for a path without one) follows a profile's folder.
struct ProfileSendTo {
  PathObject profiles;
  CStdString element;
};
ProfileSendTo SplitSendToFolder(const CStdString& sendTo);

// The well-known folder that links are placed under and that holds this folder or is it: the
// desktop or start-menu programs folder of the user or of all users, the user's Send To folder,
// or the Send To folder of any user profile. Empty when none holds it.
PathObject ShortcutLocation(const PathObject& folder);
// Deletes a link file, or a folder (a directory-only path) with everything in it, when the
// removal guard lets the path go (the well-known link folders, whatever the spelling, never do).
// One that is not there counts as gone: true, without a line.
bool RemoveLink(const PathObject& path);
// Removes the folder while it is empty, then its parents in turn, up to the first that holds
// anything or is refused. Only folders inside the well-known folder the link was placed under
// go: that folder itself and what lies above it stay, and a folder outside every such folder
// stays too.
void RemoveEmptyShortcutFolders(const PathObject& folder);
