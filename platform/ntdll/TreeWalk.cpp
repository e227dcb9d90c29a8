#include "winsim/TreeWalk.h"

#include "winsim/EntryHandles.h"

namespace winsim {

namespace {

bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opens a folder named in parent to be emptied and deleted; one that cannot be opened to be
// deleted (in use) is opened to be emptied all the same.
TreeWalk::Folder OpenFolder(HANDLE parent, std::string_view name) {
  TreeWalk::Folder folder;
  folder.handle =
      OpenEntry(parent, name, EntryUse::kFolderToDelete, &folder.attributes, &folder.error);
  folder.deletable = folder.handle != INVALID_HANDLE_VALUE;
  if (!folder.deletable && !IsNotFound(folder.error)) {
    DWORD ignored = ERROR_SUCCESS;
    folder.handle = OpenEntry(parent, name, EntryUse::kFolder, &folder.attributes, &ignored);
  }
  return folder;
}

}  // namespace

bool TreeWalk::Walk(HANDLE parent, std::string_view name, std::string& path) {
  return WalkIn(parent, name, path, 0);
}

bool TreeWalk::WalkIn(HANDLE parent, std::string_view name, std::string& path, int depth) {
  const Folder folder = OpenFolder(parent, name);
  bool allGone = false;
  bool listedEmpty = false;
  if (folder.handle != INVALID_HANDLE_VALUE && IsFolder(folder.attributes)) {
    if (depth > kMostDepth) {
      TooDeep(path);
      CloseHandle(folder.handle);
      return false;
    }
    // Each level has a listing of its own: it is read while the level above is worked through.
    FolderListing listing;
    DWORD error = ERROR_SUCCESS;
    if (ListFolder(folder.handle, &listing, &error)) {
      allGone = true;
      listedEmpty = listing.entries.empty();
      const size_t length = path.size();
      for (const FolderListing::Entry& entry : listing.entries) {
        if (Stopped()) {
          allGone = false;
          break;
        }
        const char* entryName = listing.NameOf(entry);
        path += '\\';
        path += entryName;
        const bool gone = Opens(entry.attributes)
                              ? WalkIn(folder.handle, entryName, path, depth + 1)
                              : Leaf(folder.handle, entryName, entry.attributes, path);
        path.resize(length);
        allGone = allGone && gone;
      }
    }
  }
  const bool gone = !Stopped() && Leave(folder, path, allGone, listedEmpty);
  if (folder.handle != INVALID_HANDLE_VALUE) CloseHandle(folder.handle);
  return gone;
}

namespace {

// The shell deletes everything, read-only files too, and stops at the first failure; what went
// meanwhile by another's hand is gone all the same.
class ShellDelete : public TreeWalk {
 public:
  DWORD error = NO_ERROR;

 protected:
  bool Opens(DWORD listedAttributes) const override { return MayBeFolder(listedAttributes); }
  bool Leaf(HANDLE folder, std::string_view name, DWORD /*listedAttributes*/,
            std::string& /*path*/) override {
    DWORD code = ERROR_SUCCESS;
    const HANDLE file = OpenEntry(folder, name, EntryUse::kFile, nullptr, &code);
    const bool gone = file != INVALID_HANDLE_VALUE && DeleteOpenedFile(folder, name, file, &code);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return gone || IsNotFound(code) || Fail(code);
  }
  bool Leave(const Folder& folder, std::string& /*path*/, bool /*allGone*/,
             bool /*listedEmpty*/) override {
    if (!folder.deletable) return IsNotFound(folder.error) || Fail(folder.error);
    DWORD code = ERROR_SUCCESS;
    if (DeleteOpened(folder.handle, &code)) return true;
    // A read-only file or link goes as the shell lets it: its attribute cleared first.
    if (code == ERROR_ACCESS_DENIED && ClearReadOnly(folder.handle, folder.attributes) &&
        DeleteOpened(folder.handle, &code))
      return true;
    return Fail(code);
  }
  void TooDeep(const std::string& /*path*/) override { Fail(ERROR_FILENAME_EXCED_RANGE); }
  bool Stopped() const override { return error != NO_ERROR; }

 private:
  bool Fail(DWORD code) {
    if (error == NO_ERROR) error = code;
    return false;
  }
};

}  // namespace

DWORD ShellDeleteTree(HANDLE parent, std::string_view name) {
  ShellDelete walk;
  std::string path;
  walk.Walk(parent, name, path);
  return walk.error;
}

}  // namespace winsim
