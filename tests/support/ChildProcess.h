// A second process on the same machine: a forked child runs body and ends with its result,
// without running the test framework's exit code. The two talk in one-character steps over
// pipes, outside the objects under test.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace winsim::testing {

class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // In the child: a step to the parent, and the next step from it.
  static void Tell(char step);
  static char Hear();
  // In the parent: a step to the child, and the next step from it ('\0' once it is gone).
  void TellChild(char step);
  char HearChild();

  // The child's exit code (-1 when it did not end normally).
  int Wait();
  // Ends the child at once, wherever it is, and waits for it.
  void Kill();

 private:
  static void Send(int fd, char step);
  static char Receive(int fd);

  static ChildProcess* self_;
  pid_t pid_ = -1;
  int toChild_[2] = {-1, -1};
  int toParent_[2] = {-1, -1};
  int reading_ = -1;
  int writing_ = -1;
  bool waited_ = false;
};

// Runs a program file of the host (arguments[0]) with these arguments and this process's
// environment and current directory, and waits for it: its exit code, or -1 when it could not
// start or did not end normally.
int RunProgram(std::vector<std::string> arguments);

}  // namespace winsim::testing
