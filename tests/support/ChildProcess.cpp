#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace winsim::testing {

ChildProcess* ChildProcess::self_ = nullptr;

ChildProcess::ChildProcess(const std::function<int()>& body) {
  if (pipe(toChild_) != 0 || pipe(toParent_) != 0) ADD_FAILURE() << "no pipes";
  pid_ = fork();
  if (pid_ == 0) {
    close(toChild_[1]);
    close(toParent_[0]);
    reading_ = toChild_[0];
    writing_ = toParent_[1];
    self_ = this;
    _exit(body());
  }
  close(toChild_[0]);
  close(toParent_[1]);
  reading_ = toParent_[0];
  writing_ = toChild_[1];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !waited_) Wait();
  close(reading_);
  close(writing_);
}

void ChildProcess::Tell(char step) {
  Send(self_->writing_, step);
}

char ChildProcess::Hear() {
  return Receive(self_->reading_);
}

void ChildProcess::TellChild(char step) {
  Send(writing_, step);
}

char ChildProcess::HearChild() {
  return Receive(reading_);
}

int ChildProcess::Wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  waited_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill() {
  kill(pid_, SIGKILL);
  Wait();
}

void ChildProcess::Send(int fd, char step) {
  if (write(fd, &step, 1) != 1) _exit(90);
}

char ChildProcess::Receive(int fd) {
  char step = 0;
  return read(fd, &step, 1) == 1 ? step : '\0';
}

int RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (argv.size() < 2 || posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace winsim::testing
