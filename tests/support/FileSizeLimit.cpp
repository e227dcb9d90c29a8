#include "FileSizeLimit.h"

#include <gtest/gtest.h>

namespace winsim::testing {

FileSizeLimit::FileSizeLimit(size_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &savedAction_), 0);
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
  rlimit limit = saved_;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  sigaction(SIGXFSZ, &savedAction_, nullptr);
}

}  // namespace winsim::testing
