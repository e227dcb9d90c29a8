// Exchanges a folder with a link or another folder (renameat2 RENAME_EXCHANGE), again and again,
// from a thread of its own until it goes, at full speed or with a pause after each exchange: a
// place that something a test runs may meet as either at any step.
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace winsim::testing {

class FolderSwapper {
 public:
  FolderSwapper(std::string folder, std::string other,
                std::chrono::microseconds pause = std::chrono::microseconds(0))
      : folder_(std::move(folder)),
        other_(std::move(other)),
        pause_(pause),
        thread_([this] { Run(); }) {}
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
    while (!stop_) {
      if (renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, other_.c_str(), RENAME_EXCHANGE) == 0)
        ++swaps_;
      if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
    }
  }

  const std::string folder_;
  const std::string other_;
  const std::chrono::microseconds pause_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace winsim::testing
