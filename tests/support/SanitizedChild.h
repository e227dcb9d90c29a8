// This test program run again as a child with a planted fault, under the sanitizer options a
// test chooses: to see what the project's suppression files let the sanitizer report.
#pragma once

#include <string>
#include <vector>

namespace winsim::testing {

struct ChildRun {
  int exitCode = -1;   // -1 when the child did not end normally
  std::string output;  // its standard output and error
};

// Runs this program with the gtest filter, with the environment variables ("NAME=value") added
// to its own; waits at most a minute for it.
ChildRun RunThisProgram(const std::string& filter, const std::vector<std::string>& environment);

}  // namespace winsim::testing
