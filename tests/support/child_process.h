#pragma once
// A child process that a test owns: however the test ends (a failed ASSERT returns early, an exception
// unwinds), the child is killed and reaped, so no test leaves a live server or a zombie behind. A child
// made through Fork also dies with the test process itself if that one crashes.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace kvizor::testing_support {

class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid, int out = -1, int err = -1) : pid_(pid), out_(out), err_(err) {}
  ~ChildProcess() { Reset(); }
  ChildProcess(ChildProcess&& o) noexcept
      : pid_(std::exchange(o.pid_, -1)), out_(std::exchange(o.out_, -1)), err_(std::exchange(o.err_, -1)) {}
  ChildProcess& operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
      Reset();
      pid_ = std::exchange(o.pid_, -1);
      out_ = std::exchange(o.out_, -1);
      err_ = std::exchange(o.err_, -1);
    }
    return *this;
  }

  // Forks; the child runs body and ends with its result as exit code, never returning into the test.
  // The child is killed when the test process dies, whatever the way.
  template <class Body>
  static ChildProcess Fork(Body&& body) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      DieWithParent(parent);
      // Nothing may unwind out of here into the test, which would then run on twice.
      int code = 124;
      try {
        code = body();
      } catch (...) {
      }
      ::_exit(code);
    }
    return ChildProcess(pid);
  }

  // For a child between fork and exec: be killed when the test process ends.
  static void DieWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(125);  // the parent was gone before the request took hold
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int out() const { return out_; }  // read ends of the child's standard output and error, if piped
  int err() const { return err_; }

  // Sends a signal unless the child has been reaped already.
  void Signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // Waits up to `wait` for the child to end and reaps it: its wait status, or nothing while it runs on.
  std::optional<int> Wait(std::chrono::milliseconds wait = std::chrono::seconds(30)) {
    if (pid_ <= 0) return status_;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        status_ = status;
        return status;
      }
      if (r < 0) {  // not our child any more: nothing to reap
        pid_ = -1;
        return std::nullopt;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Kills the child (if it still runs), reaps it and closes the pipes.
  void Reset() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (int* fd : {&out_, &err_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::optional<int> status_;
};

}  // namespace kvizor::testing_support
