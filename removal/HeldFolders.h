// The folders a removal works in, each opened once from its drive's root, one component at a
// time and never through a link, and held open: what lies in a held folder is opened and
// deleted relative to its handle, so a link laid or swapped in on the way after the folder was
// opened leads nowhere. While a RemovalRun lives, the folders stay held (up to a bound) and each
// is opened once for the run, not once per item; without one, each removal call holds what it
// opened until it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <windows.h>

#include "common/StdString.h"

// One folder held open; its handle is closed with the last user.
class HeldFolder {
 public:
  // forRun: held for a RemovalRun, which may ask MayHold for many names.
  HeldFolder(HANDLE handle, bool forRun) : handle_(handle), forRun_(forRun) {}
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  HANDLE Handle() const { return handle_; }
  // Whether the folder may hold an entry of that name: false only when its listing, read from
  // its handle once, when first asked, lacks the name, A-Z folded as the file system folds names
  // (outside a run nothing is ruled out). So a logged name that is gone costs no open. An entry
  // laid in the folder after its listing is not seen: the removal takes less, never more.
  bool MayHold(std::string_view name);

 private:
  HANDLE handle_;
  bool forRun_;
  std::once_flag listed_;
  bool listingRead_ = false;
  std::unordered_set<std::string> listedNames_;  // A-Z folded
};

// How the way to a folder ended.
enum class Way {
  kHeld,         // the folder is held
  kThroughLink,  // a component on the way is a link: nothing below it is opened
  kMissing,      // a component on the way is missing or no folder
  kFailed,       // a component could not be opened (*error says why)
};

class HeldFolders {
 public:
  // Open handles a run keeps at most: the folders an uninstall log names are a few hundred at
  // most, and the least recently used one is closed first.
  static constexpr size_t kMostHeld = 256;

  // Holds the folder root\parts[0]\...\parts[count - 1] (root "C:" or "\\host\share", the
  // parts normalised as the removal guard gives them), opening what is not held yet from the
  // nearest held folder above it.
  static Way Hold(const std::string& root, const std::vector<CStdString>& parts, size_t count,
                  std::shared_ptr<HeldFolder>* folder, DWORD* error);
  // The removal deleted this folder (normalised): neither it nor anything below it is held.
  static void Forget(const std::string& folder);
  // Nothing is held any more.
  static void ForgetAll();
  // While a run lives, a number that stays as long as every folder held then stays held, so
  // that what a caller found held may be used again without asking; it changes when a folder is
  // forgotten or closed, or the run ends. 0 outside a run.
  static uint64_t Generation();
};

// While one lives, held folders stay held between removal calls; when the last one ends, they
// are closed. A run of many removals (an uninstall) opens one around them.
class RemovalRun {
 public:
  RemovalRun();
  ~RemovalRun();
  RemovalRun(const RemovalRun&) = delete;
  RemovalRun& operator=(const RemovalRun&) = delete;
};
