#include "machine/CommitCount.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winsim {

static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "a count shared between processes must not need a lock of one of them");

CommitCount::CommitCount(const std::string& path, mode_t permissions) {
  if (path.empty()) {
    count_ = &own_;
    return;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, permissions);
  if (fd < 0) return;
  struct stat st {};
  const bool fresh = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     st.st_size < static_cast<off_t>(sizeof(uint64_t));
  // The process's umask narrowed what it was made with.
  if (fresh) fchmod(fd, permissions);
  // Made by another process just now, it may still be empty: growing it keeps its count.
  if (S_ISREG(st.st_mode) && (!fresh || ftruncate(fd, sizeof(uint64_t)) == 0)) {
    void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) count_ = static_cast<std::atomic<uint64_t>*>(mapped);
  }
  close(fd);
}

CommitCount::~CommitCount() {
  if (count_ && count_ != &own_) munmap(count_, sizeof(uint64_t));
}

uint64_t CommitCount::Now() const {
  // Never 0 when known: the count starts there.
  return count_ ? count_->load(std::memory_order_acquire) | (uint64_t{1} << 63) : 0;
}

void CommitCount::Count() {
  if (count_) count_->fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace winsim
