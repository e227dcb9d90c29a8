// The "Shortcut" action: creates or deletes shell links in the start menu, on the desktop, in
// Send To (also in every user profile's) or in a named folder.
#pragma once

#include <vector>

#include "Action.h"
#include "common/PathObject.h"
#include "common/StdString.h"

class ShortcutAction : public Action {
 public:
  static constexpr int kNone = -1;
  static constexpr int kAdd = 0;
  static constexpr int kDelete = 1;

  // operation ("ADD", "DELETE"), location ("STARTMENU", "DESKTOP" or "SENDTO" and the folders
  // below it, or a plain folder), scope ("AllUsers", "CurrentUser", for Send To also
  // "ForceAllUsers"; a plain folder has none), target, link name, icon, arguments, comment. A
  // deletion's location names the link as its last element.
  explicit ShortcutAction(std::vector<CStdString> parameters);
  bool Perform() override;
  bool equals(const Action& other) const override;

  bool addShortcut();
  bool removeShortcuts();

 private:
  // The link folder (for a deletion with the link's name as file name): one, or one per user
  // profile that has a Send To folder.
  std::vector<PathObject> places() const;
  void findProfileFolders(const CStdString& sendTo, const CStdString& remaining);

  CStdString target_;
  CStdString linkName_;
  CStdString icon_;
  CStdString arguments_;
  CStdString targetFileName_;
  CStdString comment_;
  int operation_ = kNone;
  bool forEveryProfile_ = false;
  PathObject linkFolder_;
  // Each profile's Send To folder with the rest of the location.
  std::vector<CStdString> profileFolders_;
};
