// A run of a job that another window program has going: a process of its own
// holding the job's lock until finish() (which writes the run's files first)
// or until it is killed (the end of the object).
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/gui/front_end.h"

namespace kit_test {

class other_run {
 public:
  using files = std::vector<std::pair<std::string, std::string>>;  // name, text
  other_run(const kit::front_end::run_request& request, const files& written = {}) {
    if (::pipe(held_) != 0 || ::pipe(go_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      kit::front_end::run_lock lock = kit::front_end::run_lock::take(
          kit::front_end::run_job(request), request.argv.empty() ? std::string() : request.argv[0], nullptr);
      char c = lock.held() ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(held_[1], &c, 1);
      n = ::read(go_[0], &c, 1);
      for (const auto& [name, text] : written) std::ofstream(name, std::ios::binary) << text;
      lock.release();
      ::_exit(0);
    }
    char c = 0;
    held = ::read(held_[0], &c, 1) == 1 && c == 'y';
  }
  ~other_run() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {held_[0], held_[1], go_[0], go_[1]})
      if (fd >= 0) ::close(fd);
  }
  other_run(const other_run&) = delete;
  other_run& operator=(const other_run&) = delete;
  long pid() const { return pid_; }
  // The run ends well: its files written, its lock released.
  void finish() {
    if (pid_ <= 0) return;
    [[maybe_unused]] const ssize_t n = ::write(go_[1], "g", 1);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool held = false;

 private:
  pid_t pid_ = -1;
  int held_[2] = {-1, -1}, go_[2] = {-1, -1};
};

}  // namespace kit_test
