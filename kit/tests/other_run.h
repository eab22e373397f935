// A run of a job that another window program has going: a process of its own
// holding the locks of the request's results until finish() (which writes
// the run's files first) or until it is killed (the end of the object).
//
// killed_run: a window program whose run of the request is going, killed
// together with it (the window, the keeper between them and the program):
// what the killed run wrote is over the results, the kit's copies of the
// earlier files and their records are left, as after a crash.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/gui/front_end.h"
#include "kit/os/os.h"

namespace kit_test {

class other_run {
 public:
  using files = std::vector<std::pair<std::string, std::string>>;  // name, text
  other_run(const kit::front_end::run_request& request, const files& written = {}) {
    if (::pipe(held_) != 0 || ::pipe(go_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      kit::front_end::run_lock lock = kit::front_end::run_lock::take(request, nullptr);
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

// The parent of a process (0 when it is gone).
inline long parent_of(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  long ppid = 0;
  return std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 ? ppid : 0;
}

inline bool lives(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// A stand-in program for a request: a shell that writes each file (name,
// text; names taken in its folder), tells its process number through the
// file `ready`, then sleeps until it is killed, or (end_status >= 0) until
// the file ready + ".go" appears and ends with that status. With on_term
// (a name, a text): the text appended to that file when it gets SIGTERM, as
// a program with a signal handler or buffered output does.
// With late (a name, a text): a process the stand-in started appends the
// text to that file a moment after SIGTERM, once the stand-in has ended.
struct stand_in_options {
  int end_status = -1;
  std::pair<std::string, std::string> on_term;
  std::pair<std::string, std::string> late;
  // The files of the locks the stand-in inherited (as TALVANOR_RUN_LOCKS
  // names their descriptors), a line each, into this file.
  std::string locks_to;
};
inline std::vector<std::string> stand_in(const other_run::files& written, const std::string& ready,
                                         const stand_in_options& o = {}) {
  std::vector<std::string> argv = {
      "/bin/sh", "-c",
      "r=\"$1\"; s=\"$2\"; tf=\"$3\"; tt=\"$4\"; lf=\"$5\"; lt=\"$6\"; lk=\"$7\"; shift 7\n"
      "while [ $# -gt 1 ]; do printf %s \"$2\" > \"$1\"; shift 2; done\n"
      "if [ -n \"$lk\" ]; then for f in $(echo \"$TALVANOR_RUN_LOCKS\" | tr , ' '); do readlink /proc/$$/fd/$f; done "
      "> \"$lk\"; fi\n"
      "if [ -n \"$lf\" ]; then (trap 'sleep 0.3; printf %s \"$lt\" >> \"$lf\"; exit 0' TERM; sleep 600 & wait) & fi\n"
      "if [ -n \"$tf\" ]; then trap 'printf %s \"$tt\" >> \"$tf\"; exit 143' TERM; fi\n"
      "echo $$ > \"$r.tmp\"; mv \"$r.tmp\" \"$r\"\n"
      "if [ \"$s\" -ge 0 ]; then n=0; while [ ! -e \"$r.go\" ] && [ $n -lt 4800 ]; do sleep 0.05; n=$((n+1)); done; rm -f \"$r.go\"; exit \"$s\"; fi\n"
      "sleep 600 & wait\n",
      "stand-in", ready, std::to_string(o.end_status), o.on_term.first, o.on_term.second, o.late.first, o.late.second,
      o.locks_to};
  for (const auto& [name, text] : written) {
    argv.push_back(name);
    argv.push_back(text);
  }
  return argv;
}

// A fresh name for a stand-in's word, outside the job's folder.
inline std::string ready_name() {
  static int n = 0;
  return (std::filesystem::temp_directory_path() / ("stand_in_" + std::to_string(::getpid()) + "_" + std::to_string(++n)))
      .string();
}

// Waits for the stand-in's word (its process number), or for the end of
// the window process that runs it; 0 when none came.
inline long wait_ready(const std::string& ready, long window = 0) {
  for (;;) {
    std::ifstream f(ready);
    long pid = 0;
    if (f >> pid && pid > 0) {
      std::filesystem::remove(ready);
      return pid;
    }
    if (window > 0 && ::waitpid(static_cast<pid_t>(window), nullptr, WNOHANG) != 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A window program (a process of its own) that runs the request with the
// stand-in writing `written`; returns once the files are written, with the
// window's and the run's process numbers. kill_window / kill_run end them.
struct window_run {
  long window = 0, run = 0, keeper = 0;
  std::string ready;
  window_run(kit::front_end::run_request request, const other_run::files& written, const stand_in_options& o = {})
      : ready(ready_name()) {
    // The job keeps its name (the busy box's) with the stand-in in its place.
    if (request.job.empty() && request.argv.size() > 1) request.job = request.argv[1];
    request.argv = stand_in(written, ready, o);
    request.box = 32701;  // no box of the kit's: the test's program may have no windows
    const pid_t w = ::fork();
    if (w == 0) {
      kit::os::set_process_runner({});  // the real program, in a window program of its own
      kit::front_end::run_console_program(request);
      ::_exit(0);
    }
    window = w;
    run = wait_ready(ready, window);
    keeper = run > 0 ? parent_of(run) : 0;
  }
  window_run(const window_run&) = delete;
  window_run& operator=(const window_run&) = delete;
  // The window program killed; its run goes on.
  void kill_window() {
    if (window <= 0) return;
    ::kill(static_cast<pid_t>(window), SIGKILL);
    ::waitpid(static_cast<pid_t>(window), nullptr, 0);
    window = 0;
  }
  // The run (and its keeper, unless with_keeper is false) killed with the
  // signal; returns once both have ended.
  void kill_run(int sig = SIGKILL, bool with_keeper = true) {
    if (with_keeper && keeper > 0 && keeper != window) ::kill(static_cast<pid_t>(keeper), SIGKILL);
    if (run > 0) ::kill(static_cast<pid_t>(-run), sig);
    settle(true);
  }
  // A stand-in started with an end status ends now, normally.
  void finish() {
    std::ofstream(ready + ".go") << "go\n";
    settle(true);
  }
  // Waits for the end of the run and its keeper (and of the window, if it lives).
  void settle(bool with_keeper) {
    while (run > 0 && lives(run)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (with_keeper && keeper > 0 && keeper != window && lives(keeper))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (window > 0) ::waitpid(static_cast<pid_t>(window), nullptr, 0);
    window = 0;
  }
  ~window_run() {
    kill_window();
    if (run > 0 && lives(run)) kill_run();
    std::error_code ec;
    std::filesystem::remove(ready + ".go", ec);
  }
};

// The window and its run killed together in the middle of the run.
inline void killed_run(const kit::front_end::run_request& request, const other_run::files& written) {
  window_run w(request, written);
  w.kill_window();
  w.kill_run();
}

}  // namespace kit_test
