#include "removal/HeldFolders.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "winsim/EntryHandles.h"

using winsim::EntryUse;
using winsim::FolderListing;

namespace {

struct Held {
  std::shared_ptr<HeldFolder> folder;
  uint64_t used = 0;
};

struct Index {
  std::mutex mutex;
  std::unordered_map<std::string, Held> folders;  // by the folder's path, A-Z folded
  uint64_t clock = 0;
  int runs = 0;
  // HeldFolders::Generation: changed under the mutex, read without it.
  std::atomic<uint64_t> generation{0};
  uint64_t generations = 0;  // given out
  // The room a lookup works in, kept from one to the next.
  std::string key;
  std::string prefix;
  std::vector<size_t> ends;  // where the key of each level ends
};

// Never destroyed: a run may still end while the process exits.
Index& TheIndex() {
  static Index* index = new Index();
  return *index;
}

// Something held is no longer: what was found held must be looked for again.
void NextGeneration(Index& index) {
  index.generation = index.runs > 0 ? ++index.generations : 0;
}

void Evict(Index& index) {
  auto oldest = index.folders.begin();
  for (auto it = index.folders.begin(); it != index.folders.end(); ++it)
    if (it->second.used < oldest->second.used) oldest = it;
  if (oldest != index.folders.end()) index.folders.erase(oldest);
  NextGeneration(index);
}

Way WayAfter(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
      return Way::kMissing;
    case ERROR_REPARSE_POINT_ENCOUNTERED:
      return Way::kThroughLink;
    default:
      return Way::kFailed;
  }
}

}  // namespace

HeldFolder::~HeldFolder() {
  CloseHandle(handle_);
}

bool HeldFolder::MayHold(std::string_view name) {
  // Listed for the whole run, or not at all: one call alone would read the folder for one name.
  if (!forRun_) return true;
  std::call_once(listed_, [this] {
    FolderListing listing;
    DWORD error = ERROR_SUCCESS;
    if (!winsim::ListNames(handle_, &listing, &error)) return;
    listedNames_.reserve(listing.entries.size());
    for (const FolderListing::Entry& entry : listing.entries)
      listedNames_.insert(FoldedAscii(listing.NameOf(entry)));
    listingRead_ = true;
  });
  if (!listingRead_) return true;
  thread_local std::string folded;
  return listedNames_.count(FoldAsciiInto(name, folded)) != 0;
}

Way HeldFolders::Hold(const std::string& root, const std::vector<CStdString>& parts, size_t count,
                      std::shared_ptr<HeldFolder>* folder, DWORD* error) {
  Index& index = TheIndex();
  const std::lock_guard<std::mutex> lock(index.mutex);
  std::string& key = index.key;
  key.clear();
  AppendFoldedAscii(root, key);
  index.ends.clear();
  index.ends.push_back(key.size());
  for (size_t i = 0; i < count; ++i) {
    key += '\\';
    AppendFoldedAscii(parts[i], key);
    index.ends.push_back(key.size());
  }
  // The nearest folder held on the way, from the folder itself up to the root.
  std::shared_ptr<HeldFolder> current;
  size_t level = count + 1;
  while (level > 0) {
    --level;
    index.prefix.assign(key, 0, index.ends[level]);
    const auto found = index.folders.find(index.prefix);
    if (found == index.folders.end()) continue;
    found->second.used = ++index.clock;
    current = found->second.folder;
    ++level;
    break;
  }
  if (!current) {
    const HANDLE handle = winsim::OpenRoot(root, error);
    if (handle == INVALID_HANDLE_VALUE) return WayAfter(*error);
    current = std::make_shared<HeldFolder>(handle, index.runs > 0);
    if (index.folders.size() >= HeldFolders::kMostHeld) Evict(index);
    index.folders[key.substr(0, index.ends[0])] = {current, ++index.clock};
    level = 1;
  }
  // The rest of the way, one component at a time, each relative to the one above it.
  for (; level <= count; ++level) {
    DWORD attributes = 0;
    const HANDLE handle = winsim::OpenEntry(current->Handle(), parts[level - 1], EntryUse::kFolder,
                                            &attributes, error);
    if (handle == INVALID_HANDLE_VALUE) return WayAfter(*error);
    auto next = std::make_shared<HeldFolder>(handle, index.runs > 0);
    if (winsim::IsLink(attributes)) return Way::kThroughLink;
    if (!winsim::IsFolder(attributes)) return Way::kMissing;
    if (index.folders.size() >= HeldFolders::kMostHeld) Evict(index);
    index.folders[key.substr(0, index.ends[level])] = {next, ++index.clock};
    current = std::move(next);
  }
  *folder = std::move(current);
  return Way::kHeld;
}

void HeldFolders::Forget(const std::string& folder) {
  Index& index = TheIndex();
  const std::lock_guard<std::mutex> lock(index.mutex);
  std::string& key = index.key;
  key.clear();
  AppendFoldedAscii(folder, key);
  for (auto it = index.folders.begin(); it != index.folders.end();) {
    const std::string& held = it->first;
    const bool below = held.size() >= key.size() && held.compare(0, key.size(), key) == 0 &&
                       (held.size() == key.size() || held[key.size()] == '\\');
    it = below ? index.folders.erase(it) : std::next(it);
  }
  NextGeneration(index);
}

void HeldFolders::ForgetAll() {
  Index& index = TheIndex();
  const std::lock_guard<std::mutex> lock(index.mutex);
  index.folders.clear();
  NextGeneration(index);
}

uint64_t HeldFolders::Generation() {
  return TheIndex().generation.load(std::memory_order_acquire);
}

RemovalRun::RemovalRun() {
  Index& index = TheIndex();
  const std::lock_guard<std::mutex> lock(index.mutex);
  if (++index.runs == 1) NextGeneration(index);
}

RemovalRun::~RemovalRun() {
  Index& index = TheIndex();
  const std::lock_guard<std::mutex> lock(index.mutex);
  if (--index.runs > 0) return;
  index.folders.clear();
  NextGeneration(index);
}
