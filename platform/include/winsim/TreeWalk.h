// The one walk down a tree that every removal of a tree takes, the program's wipes and sweeps and
// the shell's delete alike: each folder opened relative to its parent's handle without following
// a link, listed from its handle, each entry handed to the walk's user there, and the folder
// left after what it held. What a link leads to is never entered: a folder swapped for a link
// while the walk runs is opened as the link, so a swap can only make the walk take less.
#pragma once

#include <string>
#include <string_view>

#include "windows.h"

namespace winsim {

class TreeWalk {
 public:
  // Deeper than a Windows path can reach: only a loop of folders would go on.
  static constexpr int kMostDepth = 128;

  virtual ~TreeWalk() = default;

  // Walks the entry named name in the folder held by parent; path is its full path, grown for
  // what lies below it and given back as it was. True when the entry went, or counts as gone.
  bool Walk(HANDLE parent, std::string_view name, std::string& path);

  // A folder the walk opened: to delete (deletable), or, when it could not be opened to be
  // deleted, to be listed all the same (error says why it cannot go); not opened at all when
  // handle is INVALID_HANDLE_VALUE. attributes are its handle's, a link's own.
  struct Folder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD attributes = 0;
    bool deletable = false;
    DWORD error = ERROR_SUCCESS;
  };

 protected:
  // The one decision on a listed entry: true when the walk opens it as a folder (a folder, or a
  // link that goes as itself, judged then by its handle), false when it goes to Leaf.
  virtual bool Opens(DWORD listedAttributes) const = 0;
  // An entry the walk does not open as a folder, named name in the folder held by folder. True
  // when it went, or counts as gone.
  virtual bool Leaf(HANDLE folder, std::string_view name, DWORD listedAttributes,
                    std::string& path) = 0;
  // The opened folder after what it held: allGone when it was listed and every entry went,
  // listedEmpty when its listing held nothing (a link or a file is never listed). True when it
  // went, or counts as gone.
  virtual bool Leave(const Folder& folder, std::string& path, bool allGone, bool listedEmpty) = 0;
  // A folder deeper than kMostDepth: it stays, with what it holds.
  virtual void TooDeep(const std::string& /*path*/) {}
  // True when the walk ends at once (a failure the user does not go on from).
  virtual bool Stopped() const { return false; }

 private:
  bool WalkIn(HANDLE parent, std::string_view name, std::string& path, int depth);
};

// The shell's delete of one item (SHFileOperationA's FO_DELETE): the entry named name in the
// folder held by parent, a file, a link (as the link) or a folder with everything in it; a
// read-only file goes too. NO_ERROR, or the Windows error of the first failure, where the walk
// stops.
DWORD ShellDeleteTree(HANDLE parent, std::string_view name);

}  // namespace winsim
