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

// Deletes a link file, or a folder (a directory-only path) with everything in it. The desktop
// and start-menu programs folders themselves, of the user and of all users, are refused.
bool RemoveLink(const PathObject& path);
// Removes the folder while it is empty, then its parents in turn, up to the first that holds
// anything or is refused. With a base folder (the start menu, desktop or Send To folder the
// link was placed under) only folders inside the base go: the base itself and what lies above
// it stay.
void RemoveEmptyShortcutFolders(const PathObject& folder, const PathObject& base = PathObject());
