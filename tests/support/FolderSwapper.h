// Exchanges a folder with a link (renameat2 RENAME_EXCHANGE), again and again, from a thread of
// its own until it goes: a place that something a test runs may meet as either at any step.
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace winsim::testing {

class FolderSwapper {
 public:
  FolderSwapper(std::string folder, std::string link)
      : folder_(std::move(folder)), link_(std::move(link)), thread_([this] { Run(); }) {}
  ~FolderSwapper() {
    stop_ = true;
    thread_.join();
  }
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;

  // How many exchanges were made so far.
  long Swaps() const { return swaps_; }

 private:
  void Run() {
    while (!stop_)
      if (renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0)
        ++swaps_;
  }

  const std::string folder_;
  const std::string link_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace winsim::testing
