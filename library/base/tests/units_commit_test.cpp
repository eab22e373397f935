// The commit of a result set as a console run meets it: a signal at each
// rename and unlink of the commit, a rename that fails or a kill in the
// middle of it, a file system without the exchange of two names or whose
// chmod is refused, a signal started ignored, and the leftovers of runs whose
// process number another process holds now.
//
// The calls of the commit are reached through rename, renameat2, unlink and
// chmod, defined here: unarmed they are the system's own; armed (hook) they
// send this process a signal, fail, or end it, at the Nth call.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/run_files.h"
#include "base/units.h"
#include "file_bytes.h"  // slurp, put

namespace {

struct call_hook {
  bool armed = false;
  const char* call = "";     // "rename" or "unlink" (unlinks counted from the first rename on)
  int at = 0;                // the call a signal is sent after
  int sig = 0;               // that signal
  int fail_at = 0;           // the call that fails instead of being made
  int fail = 0;              // with this errno
  int end_at = 0;            // the call before which the process ends (a kill)
  bool no_exchange = false;  // renameat2 with flags answers flag_refusal (FAT, exFAT)
  int flag_refusal = EINVAL;
  int chmod_refused = 0;     // chmod answers this errno
  int renames = 0, unlinks = 0;
  bool acted = false;
};
call_hook hook;

// 0: make the call; else the errno it fails with.
int before_call(const char* call) {
  if (!hook.armed) return 0;
  const bool is_rename = std::strcmp(call, "rename") == 0;
  if (!is_rename && hook.renames == 0) return 0;
  const int n = is_rename ? ++hook.renames : ++hook.unlinks;
  if (std::strcmp(call, hook.call) != 0) return 0;
  if (n == hook.end_at) ::_exit(9);
  if (n == hook.at) hook.acted = true;
  return n == hook.fail_at ? hook.fail : 0;
}

void after_call(const char* call) {
  const int n = std::strcmp(call, "rename") == 0 ? hook.renames : hook.unlinks;
  if (hook.armed && hook.sig != 0 && std::strcmp(call, hook.call) == 0 && n == hook.at) ::kill(::getpid(), hook.sig);
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto sys = real<int (*)(const char*, const char*)>("rename");
  if (const int e = before_call("rename")) {
    after_call("rename");
    errno = e;
    return -1;
  }
  const int r = sys(from, to);
  const int e = errno;
  after_call("rename");
  errno = e;
  return r;
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) noexcept {
  static const auto sys = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (const int e = before_call("rename")) {
    after_call("rename");
    errno = e;
    return -1;
  }
  int r;
  if (flags != 0 && hook.armed && hook.no_exchange) {
    errno = hook.flag_refusal;
    r = -1;
  } else {
    r = sys(from_dir, from, to_dir, to, flags);
  }
  const int e = errno;
  after_call("rename");
  errno = e;
  return r;
}

extern "C" int unlink(const char* path) noexcept {
  static const auto sys = real<int (*)(const char*)>("unlink");
  if (const int e = before_call("unlink")) {
    after_call("unlink");
    errno = e;
    return -1;
  }
  const int r = sys(path);
  const int e = errno;
  after_call("unlink");
  errno = e;
  return r;
}

extern "C" int chmod(const char* path, mode_t mode) noexcept {
  static const auto sys = real<int (*)(const char*, mode_t)>("chmod");
  if (hook.armed && hook.chmod_refused != 0) {
    errno = hook.chmod_refused;
    return -1;
  }
  return sys(path, mode);
}

namespace {

const std::string after_line = " => Run interrupted after its results were written: the new results are in place";
const std::string kept_line = " => Run interrupted: the files of earlier runs are kept";

std::string scratch(const std::string& name) {
  return "/tmp/units_commit_" + std::to_string(::getpid()) + "_" + name;
}

// Files beside f whose names start with f's and a "." (temporaries, copies).
std::vector<std::string> beside(const std::string& f) {
  std::vector<std::string> found;
  const std::string folder = f.substr(0, f.rfind('/') + 1), name = f.substr(f.rfind('/') + 1);
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(name + ".", 0) == 0) found.push_back(folder + n);
  }
  return found;
}

struct child_end {
  int status = -1;  // the exit status (-1: ended otherwise)
  std::string said;
};

// Runs body in a child as a console program with the hook h (body arms it
// just before the commit); its exit status is 0 when body returns true, 3
// when false.
child_end console_child(const call_hook& h, bool (*body)(const std::string&, const std::string&),
                        const std::string& a, const std::string& b) {
  child_end end;
  int out[2];
  if (::pipe(out) != 0) return end;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    unit_catch_interrupts();
    hook = h;
    ::_exit(body(a, b) ? 0 : 3);
  }
  ::close(out[1]);
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) end.said.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int st = 0;
  ::waitpid(child, &st, 0);
  end.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return end;
}

// The hook's count, seen from outside: the parent counts the calls a child
// makes without a hook acting, so that a sweep knows where to stop.
int calls_of(const call_hook& h, bool (*body)(const std::string&, const std::string&), const std::string& a,
             const std::string& b) {
  int p[2];
  if (::pipe(p) != 0) return 0;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(p[0]);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDOUT_FILENO);
    hook = h;
    hook.at = hook.fail_at = hook.end_at = 0;
    hook.sig = 0;
    body(a, b);
    const int n = std::strcmp(h.call, "rename") == 0 ? hook.renames : hook.unlinks;
    if (::write(p[1], &n, sizeof n) < 0) {
    }
    ::_exit(0);
  }
  ::close(p[1]);
  int n = 0;
  if (::read(p[0], &n, sizeof n) != sizeof n) n = 0;
  ::close(p[0]);
  int st = 0;
  ::waitpid(child, &st, 0);
  return n;
}

// Two results with earlier files, written new and committed as one set:
// by staged units (unit_commit_set) and by names kept (unit_drop_earlier).
bool staged_set(const std::string& a, const std::string& b) {
  if (!unit_open_staged(41, a) || !unit_write_line(41, "new a") || !unit_open_staged(42, b) ||
      !unit_write_line(42, "new b"))
    ::_exit(4);
  hook.armed = true;
  return unit_commit_set({41, 42});
}

bool kept_set(const std::string& a, const std::string& b) {
  if (!unit_keep_earlier(a) || !unit_keep_earlier(b) || !unit_open(41, a, unit_mode::write) ||
      !unit_write_line(41, "new a") || !unit_open(42, b, unit_mode::write) || !unit_write_line(42, "new b"))
    ::_exit(4);
  unit_close(41);
  unit_close(42);
  hook.armed = true;
  return unit_drop_earlier();
}

// The second name kept, the run writing nothing to it: it loses its file.
bool kept_set_one_emptied(const std::string& a, const std::string& b) {
  if (!unit_keep_earlier(a) || !unit_keep_earlier(b) || !unit_open(41, a, unit_mode::write) ||
      !unit_write_line(41, "new a"))
    ::_exit(4);
  unit_close(41);
  hook.armed = true;
  return unit_drop_earlier();
}

// The first name kept, the run writing nothing to it (it loses its file),
// the second written.
bool kept_set_first_emptied(const std::string& a, const std::string& b) {
  if (!unit_keep_earlier(a) || !unit_keep_earlier(b) || !unit_open(42, b, unit_mode::write) ||
      !unit_write_line(42, "new b"))
    ::_exit(4);
  unit_close(42);
  hook.armed = true;
  return unit_drop_earlier();
}

struct set_kind {
  const char* name;
  bool (*body)(const std::string&, const std::string&);
  const char* new_a;  // what each name holds after the commit ("": no file)
  const char* new_b;
  int a_aside;  // the rename that sets the first name's earlier file aside (without the exchange)
};
const set_kind set_kinds[] = {{"staged", staged_set, "new a\n", "new b\n", 2},
                              {"kept", kept_set, "new a\n", "new b\n", 2},
                              {"kept, one emptied", kept_set_one_emptied, "new a\n", "", 2},
                              {"kept, first emptied", kept_set_first_emptied, "", "new b\n", 1}};

void put_earlier(const std::string& a, const std::string& b) {
  for (const auto& x : beside(a)) std::remove(x.c_str());
  for (const auto& x : beside(b)) std::remove(x.c_str());
  put(a, "earlier a\n");
  put(b, "earlier b\n");
  ::chmod(a.c_str(), 0600);
}

void remove_all(const std::string& a, const std::string& b) {
  for (const auto& x : beside(a)) std::remove(x.c_str());
  for (const auto& x : beside(b)) std::remove(x.c_str());
  std::remove(a.c_str());
  std::remove(b.c_str());
}

// A signal at each rename and at each unlink of a commit, with the exchange
// of two names and without it (and chmod refused): the commit is one step,
// the run ends once it is done with the new set in place, status 0 and the
// line that the stop came after the results were written; nothing of the
// run is left beside them.
TEST(units_commit, a_signal_during_the_commit_ends_the_run_after_it_saying_so) {
  const std::string a = scratch("sig_a"), b = scratch("sig_b");
  const struct {
    const char* file_system;
    bool no_exchange;
    int chmod_refused;
  } systems[] = {{"disk", false, 0}, {"no exchange", true, 0}, {"no exchange, chmod ENOSYS", true, ENOSYS}};
  const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  for (const auto& fs : systems)
    for (const auto& kind : set_kinds)
      for (const char* call : {"rename", "unlink"}) {
        call_hook h;
        h.call = call;
        h.no_exchange = fs.no_exchange;
        h.chmod_refused = fs.chmod_refused;
        put_earlier(a, b);
        const int calls = calls_of(h, kind.body, a, b);
        EXPECT_GT(calls, 0) << fs.file_system << ", " << kind.name << ": no " << call;
        remove_all(a, b);
        for (int n = 1; n <= calls; ++n) {
          SCOPED_TRACE(std::string(fs.file_system) + ", " + kind.name + ", signal at " + call + " " +
                       std::to_string(n));
          h.at = n;
          h.sig = signals[n % 4];
          put_earlier(a, b);
          const child_end end = console_child(h, kind.body, a, b);
          EXPECT_EQ(end.status, 0) << end.said;
          EXPECT_NE(end.said.find(after_line), std::string::npos) << end.said;
          EXPECT_EQ(end.said.find(kept_line), std::string::npos) << end.said;
          EXPECT_EQ(slurp(a), kind.new_a);
          EXPECT_EQ(slurp(b), kind.new_b);
          EXPECT_EQ(std::filesystem::exists(a), *kind.new_a != '\0');
          EXPECT_EQ(std::filesystem::exists(b), *kind.new_b != '\0');
          EXPECT_TRUE(beside(a).empty() && beside(b).empty()) << "left: " << (beside(a).empty() ? "" : beside(a)[0]);
          remove_all(a, b);
        }
      }
}

// A rename of the commit that fails, on each rename, with the exchange and
// without it: the commit goes the other way where it can (an exchange that
// fails: the earlier file set aside instead), else every name holds its
// earlier file again (without the exchange too: the earlier files were set
// aside, not renamed over), nothing is left beside them, and the commit
// says false. With a signal taken at the first rename, such a run ends with
// status 1 and the line that the earlier files are kept.
TEST(units_commit, a_failed_commit_puts_every_earlier_file_back) {
  const std::string a = scratch("fail_a"), b = scratch("fail_b");
  for (const bool no_exchange : {false, true})
    for (const auto& kind : set_kinds)
      for (const bool with_signal : {false, true}) {
        call_hook h;
        h.call = "rename";
        h.no_exchange = no_exchange;
        put_earlier(a, b);
        const int calls = calls_of(h, kind.body, a, b);
        remove_all(a, b);
        int failed = 0;
        for (int n = with_signal ? 2 : 1; n <= calls; ++n) {
          SCOPED_TRACE(std::string(no_exchange ? "no exchange, " : "disk, ") + kind.name + ", rename " +
                       std::to_string(n) + " fails" + (with_signal ? " after a signal at the first" : ""));
          put_earlier(a, b);
          h.fail_at = n;
          h.fail = EIO;
          if (with_signal) {
            h.at = 1;
            h.sig = SIGHUP;
          }
          const child_end end = console_child(h, kind.body, a, b);
          if (slurp(a) == kind.new_a && slurp(b) == kind.new_b) {
            EXPECT_EQ(end.status, 0) << end.said;  // done the other way
            EXPECT_EQ(end.said.find(kept_line), std::string::npos) << end.said;
          } else {
            ++failed;
            if (with_signal) {
              EXPECT_EQ(end.status, 1) << end.said;
              EXPECT_NE(end.said.find(kept_line), std::string::npos) << end.said;
              EXPECT_EQ(end.said.find(after_line), std::string::npos) << end.said;
            } else {
              EXPECT_EQ(end.status, 3) << end.said;  // the commit says false
            }
            EXPECT_EQ(slurp(a), "earlier a\n");
            EXPECT_EQ(slurp(b), "earlier b\n");
            struct stat st {};
            EXPECT_TRUE(::stat(a.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600);
          }
          EXPECT_TRUE(beside(a).empty() && beside(b).empty()) << "left: " << (beside(a).empty() ? "" : beside(a)[0]);
          remove_all(a, b);
        }
        // Without the exchange the two renames of each result (the earlier
        // file aside, the new one in; one for a name that loses its file)
        // are ones the set cannot do without.
        if (no_exchange) {
          EXPECT_EQ(failed, (*kind.new_a != '\0' ? 2 : 1) + (*kind.new_b != '\0' ? 2 : 1) -
                                (with_signal && kind.a_aside == 1 ? 1 : 0));
        }
      }
}

// A commit killed before each of its renames where names cannot be
// exchanged: every earlier file is at its name or at NAME.keepPID of the
// killed process, none lost; the next run puts each set-aside file back
// where its name is empty and names one beside a new file at its name.
TEST(units_commit, a_commit_killed_without_exchange_leaves_every_earlier_file_findable) {
  for (const auto& kind : set_kinds) {
    call_hook h;
    h.call = "rename";
    h.no_exchange = true;
    put_earlier(scratch("kill_a"), scratch("kill_b"));
    const int calls = calls_of(h, kind.body, scratch("kill_a"), scratch("kill_b"));
    remove_all(scratch("kill_a"), scratch("kill_b"));
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(kind.name) + ", killed before rename " + std::to_string(n));
      // Names of their own: a process looks for leftovers beside a name once.
      const std::string round = std::string(kind.name) + std::to_string(n);
      const std::string a = scratch("kill_a" + round), b = scratch("kill_b" + round);
      put_earlier(a, b);
      h.end_at = n;
      EXPECT_EQ(console_child(h, kind.body, a, b).status, 9);
      for (const auto& [name, earlier] : {std::pair{a, std::string("earlier a\n")}, {b, "earlier b\n"}}) {
        bool found = slurp(name) == earlier;
        for (const auto& x : beside(name)) found = found || (x.find(".keep") != std::string::npos && slurp(x) == earlier);
        EXPECT_TRUE(found) << name << "'s earlier file is lost";
      }
      // The next run: what the killed one left is put back, named or removed.
      std::string console;
      unit_capture_stdout(&console);
      EXPECT_TRUE(unit_keep_earlier(a));
      EXPECT_TRUE(unit_keep_earlier(b));
      unit_restore_earlier();
      unit_capture_stdout(nullptr);
      for (const auto& [name, earlier, fresh] :
           {std::tuple{a, std::string("earlier a\n"), std::string(kind.new_a)}, {b, "earlier b\n", kind.new_b}}) {
        const std::string now = slurp(name);
        EXPECT_TRUE(now == earlier || now == fresh) << name << " holds " << now;
        for (const auto& x : beside(name)) {
          EXPECT_NE(x.find(".keep"), std::string::npos) << x << " left";
          EXPECT_EQ(slurp(x), earlier);
          EXPECT_EQ(now, fresh) << x << " left beside the earlier file";
          EXPECT_NE(console.find(x + " by a run that was stopped"), std::string::npos) << console;
        }
        if (now == earlier && console.find(name + ".keep") != std::string::npos) {
          EXPECT_NE(console.find("is back in its place"), std::string::npos) << console;
        }
      }
      remove_all(a, b);
    }
  }
}

// A permission the file system refuses to copy, however it refuses it,
// leaves the commit whole: two commits in a row over the earlier files.
TEST(units_commit, a_refused_chmod_does_not_stop_the_commit) {
  const std::string a = scratch("mode_a"), b = scratch("mode_b");
  for (const int refusal : {ENOSYS, EPERM, ENOTSUP, EACCES, EROFS})
    for (const auto& kind : set_kinds) {
      SCOPED_TRACE(std::string(kind.name) + ", chmod answers " + std::strerror(refusal));
      call_hook h;
      h.call = "rename";
      h.no_exchange = true;
      h.chmod_refused = refusal;
      put_earlier(a, b);
      for (int run = 1; run <= 2; ++run) {
        const child_end end = console_child(h, kind.body, a, b);
        EXPECT_EQ(end.status, 0) << "run " << run << ": " << end.said;
        EXPECT_EQ(slurp(a), kind.new_a);
        EXPECT_EQ(slurp(b), kind.new_b);
      }
      EXPECT_TRUE(beside(a).empty() && beside(b).empty());
      remove_all(a, b);
    }
}

// SIGHUP, SIGINT and SIGQUIT a run was started with ignored (nohup, the
// background of a script) stay ignored: the run goes on to its end. One
// that was not ignored ends it.
TEST(units_commit, a_signal_started_ignored_stays_ignored) {
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT})
    for (const bool ignored : {true, false}) {
      SCOPED_TRACE(std::to_string(sig) + (ignored ? " ignored" : " at its default"));
      int out[2];
      ASSERT_EQ(::pipe(out), 0);
      const pid_t child = ::fork();
      if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (ignored) std::signal(sig, SIG_IGN);
        unit_catch_interrupts();
        ::kill(::getpid(), sig);
        ::_exit(7);  // went on
      }
      ::close(out[1]);
      std::string said;
      char buf[256];
      for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
      ::close(out[0]);
      int st = 0;
      ::waitpid(child, &st, 0);
      ASSERT_TRUE(WIFEXITED(st));
      EXPECT_EQ(WEXITSTATUS(st) == 7, ignored) << said;
      EXPECT_EQ(said.find(" => Run interrupted") != std::string::npos, !ignored) << said;
    }
}

// After the results are in place and while a listing is written: an
// interrupt ends the run with the status given, saying the stop came after
// the results and that the listing may end short; a result still being
// written (a staged unit open) makes it the run of kept files again.
TEST(units_commit, an_interrupt_after_the_results_says_what_stands) {
  const std::string a = scratch("after_a"), b = scratch("after_b");
  const struct {
    bool (*body)(const std::string&, const std::string&);
    int status;
    const char* line;
  } cases[] = {
      {[](const std::string& x, const std::string& y) {
         if (!staged_set(x, y)) ::_exit(5);
         unit_results_written(2);
         ::raise(SIGINT);
         return true;
       },
       2, " => Run interrupted after its results were written: the new results are in place, the listing may end "
          "short"},
      {[](const std::string& x, const std::string& y) {
         if (!staged_set(x, y)) ::_exit(5);
         unit_results_written(-3);  // no status of a run: a failure
         ::raise(SIGQUIT);
         return true;
       },
       1, " => Run interrupted after its results were written"},
      {[](const std::string& x, const std::string& y) {
         if (!staged_set(x, y)) ::_exit(5);
         ::raise(SIGTERM);
         return true;
       },
       0, " => Run interrupted after its results were written: the new results are in place\n"},
      {[](const std::string& x, const std::string& y) {
         if (!staged_set(x, y) || !unit_open_staged(43, x + "_more")) ::_exit(5);
         ::raise(SIGHUP);
         return true;
       },
       1, " => Run interrupted: the files of earlier runs are kept"},
      // One name of a kept set has no new file (it keeps its earlier one), the
      // other is committed: nothing is in flight any more.
      {[](const std::string& x, const std::string& y) {
         if (!staged_set(x, y) || !unit_keep_earlier(x + "_more") || !unit_keep_earlier(y + "_more") ||
             !unit_open(44, y + "_more", unit_mode::write))
           ::_exit(5);
         unit_close(44);
         unit_restore_earlier(x + "_more");
         if (!unit_drop_earlier()) ::_exit(6);
         std::remove((y + "_more").c_str());
         ::raise(SIGINT);
         return true;
       },
       0, " => Run interrupted after its results were written: the new results are in place\n"},
      // A set committed, then names kept for a further one that fails: every
      // one keeps its earlier file, nothing is in flight.
      {[](const std::string& x, const std::string& y) {
         if (!staged_set(x, y) || !unit_keep_earlier(x + "_more") || !unit_keep_earlier(y + "_more")) ::_exit(5);
         unit_restore_earlier();
         ::raise(SIGHUP);
         return true;
       },
       0, " => Run interrupted after its results were written: the new results are in place\n"},
      // Nothing kept, nothing committed: a commit of no set puts nothing in place.
      {[](const std::string&, const std::string&) {
         if (!unit_drop_earlier()) ::_exit(6);
         ::raise(SIGINT);
         return true;
       },
       1, " => Run interrupted: the files of earlier runs are kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    put_earlier(a, b);
    const child_end end = console_child(call_hook{}, c.body, a, b);
    EXPECT_EQ(end.status, c.status) << end.said;
    EXPECT_NE(end.said.find(c.line), std::string::npos) << end.said;
    EXPECT_FALSE(std::filesystem::exists(a + "_more"));
    EXPECT_TRUE(beside(a + "_more").empty());
    remove_all(a, b);
  }
}

// A leftover is judged by the process that holds its number now: a file of
// a live run of the suite is left alone; one last written before that
// process started, or whose number a process of another program holds (a
// sleep), is removed with its line; an earlier file set aside so goes back
// only where its name is empty.
TEST(units_commit, a_leftover_whose_number_another_process_holds_is_removed) {
  const std::string f = scratch("left");
  // A live process of this program (a fork) and a sleep.
  const pid_t twin = ::fork();
  if (twin == 0) {
    ::pause();
    ::_exit(0);
  }
  const pid_t sleeper = ::fork();
  if (sleeper == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The sleep has started when /proc says so.
  for (int k = 0; k < 500 && std::filesystem::read_symlink("/proc/" + std::to_string(sleeper) + "/exe")
                                     .filename() != "sleep";
       ++k)
    ::usleep(10000);
  const struct {
    std::string name;
    bool before_start;  // last written ten seconds before its process started
    bool removed;
  } cases[] = {
      {f + ".tmp" + std::to_string(twin), false, false},
      {f + ".tmp" + std::to_string(twin), true, true},
      {f + ".tmp" + std::to_string(sleeper), false, true},
      {f + ".back" + std::to_string(sleeper), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.before_start ? ", older than its process" : ""));
    static int round = 0;
    const std::string result = f + std::to_string(++round);
    const std::string left = result + c.name.substr(f.size());
    put(left, "left\n");
    if (c.before_start) {
      const timespec t[2] = {{std::time(nullptr) - 10, 0}, {std::time(nullptr) - 10, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, left.c_str(), t, 0), 0);
    }
    std::string console;
    unit_capture_stdout(&console);
    EXPECT_TRUE(unit_keep_earlier(result));
    unit_restore_earlier();
    unit_capture_stdout(nullptr);
    EXPECT_EQ(!std::filesystem::exists(left), c.removed);
    EXPECT_EQ(console.find("Removed " + left + ", left by a run that was stopped") != std::string::npos, c.removed)
        << console;
    std::remove(left.c_str());
  }
  // Set aside by a run whose number the sleep holds: back where the name is
  // empty; beside a newer file, named and left.
  for (const bool newer_there : {false, true}) {
    SCOPED_TRACE(newer_there ? "beside a newer file" : "the name empty");
    const std::string result = f + (newer_there ? "_newer" : "_empty");
    const std::string aside = result + ".keep" + std::to_string(sleeper);
    put(aside, "earlier\n");
    if (newer_there) put(result, "newer\n");
    std::string console;
    unit_capture_stdout(&console);
    EXPECT_TRUE(unit_keep_earlier(result));
    unit_restore_earlier();
    unit_capture_stdout(nullptr);
    EXPECT_EQ(slurp(result), newer_there ? "newer\n" : "earlier\n");
    EXPECT_EQ(std::filesystem::exists(aside), newer_there);
    EXPECT_NE(console.find(newer_there ? "is left there: a newer " + result + " stands at its name"
                                       : "set aside as " + aside + " by a run that was stopped (process " +
                                             std::to_string(sleeper) + ") is back in its place"),
              std::string::npos)
        << console;
    std::remove(aside.c_str());
    std::remove(result.c_str());
  }
  for (const pid_t p : {twin, sleeper}) {
    ::kill(p, SIGKILL);
    int st = 0;
    ::waitpid(p, &st, 0);
  }
}

// A commit that fails after an earlier one of the run went through: an
// interrupt taken meanwhile says the earlier files are kept (they are);
// without one, the failure names the file and the reason.
TEST(units_commit, a_failed_commit_after_a_whole_one_says_the_earlier_files_are_kept) {
  const std::string a = scratch("second_a"), b = scratch("second_b");
  static const set_kind* current = nullptr;
  for (const auto& kind : set_kinds)
    for (const bool with_signal : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + (with_signal ? ", a signal at the first rename" : ""));
      current = &kind;
      call_hook h;
      h.call = "rename";
      h.no_exchange = true;
      h.at = 1;
      h.sig = with_signal ? SIGTERM : 0;
      h.fail_at = kind.a_aside;  // the first result's earlier file set aside
      h.fail = EIO;
      put_earlier(a, b);
      const child_end end = console_child(
          h,
          [](const std::string& x, const std::string& y) {
            // A first set of the run, committed whole.
            if (!unit_open_staged(43, x + "_first") || !unit_commit(43)) ::_exit(5);
            const bool ok = current->body(x, y);
            if (!ok) std::printf("failure: %s\n", unit_failure().text().c_str());
            std::fflush(stdout);
            return ok;
          },
          a, b);
      if (with_signal) {
        EXPECT_EQ(end.status, 1) << end.said;
        EXPECT_NE(end.said.find(kept_line), std::string::npos) << end.said;
      } else {
        EXPECT_EQ(end.status, 3) << end.said;
        EXPECT_NE(end.said.find("failure: " + a + ": " + std::strerror(EIO)), std::string::npos) << end.said;
      }
      EXPECT_EQ(slurp(a), "earlier a\n");
      EXPECT_EQ(slurp(b), "earlier b\n");
      EXPECT_TRUE(beside(a).empty() && beside(b).empty());
      remove_all(a, b);
      std::remove((a + "_first").c_str());
    }
}

// The interrupt line goes to the console, or to the error stream when the
// console is a closed pipe; never to both.
TEST(units_commit, the_interrupt_line_goes_to_the_error_stream_only_when_the_console_is_gone) {
  for (const bool console_gone : {false, true}) {
    SCOPED_TRACE(console_gone ? "console gone" : "console there");
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    if (console_gone) ::close(out[0]);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      unit_catch_interrupts();
      unit_write_line(unit_stdout, "at work");  // line by line: out before the interrupt
      ::raise(SIGINT);
      ::_exit(7);
    }
    ::close(out[1]);
    ::close(err[1]);
    std::string said, errors;
    char buf[256];
    if (!console_gone) {
      for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
      ::close(out[0]);
    }
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) errors.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    int st = 0;
    ::waitpid(child, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
    const std::string line = kept_line + "\n";
    EXPECT_EQ(errors, console_gone ? line : "");
    if (!console_gone) {
      EXPECT_EQ(said, "at work\n\n" + line);
    }
  }
}

// Only the suite's marks with a process number are leftovers: a name that
// tells no process, or process 0 (NAME.tmp, NAME.tmp.new, NAME.bak, a mark
// without its number), is the person's and stays as it is, beside a real
// leftover of a run that is gone, which is removed and named.
TEST(units_commit, leftovers_named_without_a_process) {
  const std::string f = scratch("nameless");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  int st = 0;
  ::waitpid(gone, &st, 0);
  const std::string of_gone = ".tmp" + std::to_string(gone), of_gone_new = of_gone + ".new",
                    of_gone_2 = of_gone + ".2", of_gone_new_2 = of_gone + ".new.2",
                    of_gone_saved = of_gone + ".saved", of_gone_dot = of_gone + ".";
  const struct {
    const char* suffix;
    bool removed;
  } cases[] = {{".tmp", false},   {".tmp0", false},          {".keep0", false}, {".back", false},
               {".keepx", false}, {".tmp12x", false},        {".bak", false},   {".tmp.new", false},
               {".keep", false},  {of_gone.c_str(), true},   {of_gone_new.c_str(), true},
               {of_gone_2.c_str(), true}, {of_gone_new_2.c_str(), true},
               // A person's names after a run's mark: kept.
               {of_gone_saved.c_str(), false}, {of_gone_dot.c_str(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    static int round = 0;
    const std::string result = f + std::to_string(++round), left = result + c.suffix;
    put(left, "left\n");
    put(result, "newer\n");
    std::string console;
    unit_capture_stdout(&console);
    EXPECT_TRUE(unit_keep_earlier(result));
    unit_restore_earlier();
    unit_capture_stdout(nullptr);
    EXPECT_EQ(std::filesystem::exists(left), !c.removed) << console;
    EXPECT_EQ(console.find("Removed " + left + ", left by a run that was stopped") != std::string::npos, c.removed)
        << console;
    if (!c.removed) {
      EXPECT_EQ(slurp(left), "left\n");
    }
    EXPECT_EQ(slurp(result), "newer\n");
    std::remove(left.c_str());
    std::remove(result.c_str());
  }
  // A folder named like a leftover is none: left as it is, its name not
  // taken for an earlier file set aside.
  const std::string result = f + "_folder", folder = result + ".keep" + std::to_string(gone);
  std::filesystem::create_directory(folder);
  EXPECT_TRUE(unit_keep_earlier(result));
  unit_restore_earlier();
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(result));
  std::filesystem::remove(folder);
}

// An earlier file set aside by a stopped run goes back where its name is
// empty and is left beside a file at its name, whatever the file system
// answers to a rename that must not replace (done, refused as unknown,
// not implemented, not supported).
TEST(units_commit, a_set_aside_file_goes_back_only_where_its_name_is_empty) {
  const int answers[] = {0, EINVAL, ENOSYS, ENOTSUP};
  static int round = 0;
  for (const int answer : answers) {
    SCOPED_TRACE(answer == 0 ? std::string("the flag works") : std::strerror(answer));
    ++round;
    const std::string a = scratch("aside_empty" + std::to_string(round)),
                      b = scratch("aside_newer" + std::to_string(round));
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    int st = 0;
    ::waitpid(gone, &st, 0);
    const std::string a_aside = a + ".keep" + std::to_string(gone), b_aside = b + ".keep" + std::to_string(gone);
    put(a_aside, "earlier a\n");
    put(b_aside, "earlier b\n");
    put(b, "newer b\n");
    call_hook h;
    h.armed = true;
    h.no_exchange = answer != 0;
    h.flag_refusal = answer;
    const child_end end = console_child(
        h, [](const std::string& x, const std::string& y) { return unit_keep_earlier(x) && unit_keep_earlier(y); },
        a, b);
    EXPECT_EQ(end.status, 0) << end.said;
    EXPECT_EQ(slurp(a), "earlier a\n");
    EXPECT_FALSE(std::filesystem::exists(a_aside));
    EXPECT_EQ(slurp(b), "newer b\n");
    EXPECT_EQ(slurp(b_aside), "earlier b\n");
    EXPECT_NE(end.said.find(a_aside + " by a run that was stopped (process " + std::to_string(gone) +
                            ") is back in its place"),
              std::string::npos)
        << end.said;
    EXPECT_NE(end.said.find(b_aside + " by a run that was stopped (process " + std::to_string(gone) +
                            ") is left there"),
              std::string::npos)
        << end.said;
    remove_all(a, b);
  }
}

// Units at the edges: the console's pseudo-unit, the highest unit staged,
// a unit opened again or on a folder leaves no file open, read and write
// with append on an existing file, more names kept than there are places.
TEST(units_commit, units_at_their_edges) {
  EXPECT_TRUE(unit_connected(-1));
  EXPECT_TRUE(unit_written(77));  // not connected: nothing failed
  // A name too long for a temporary beside it.
  EXPECT_FALSE(unit_keep_earlier("/tmp/" + std::string(4090, 'n')));
  EXPECT_EQ(unit_failure().reason, std::strerror(ENAMETOOLONG));
  const std::string f = scratch("edge"), folder = scratch("edge_folder");
  put(f, "earlier\n");
  ASSERT_TRUE(unit_open_staged(unit_max, f));
  unit_write_line(unit_max, "new");
  EXPECT_TRUE(unit_commit(unit_max));
  EXPECT_EQ(slurp(f), "new\n");
  const auto open_files = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  std::filesystem::create_directory(folder);
  const auto before = open_files();
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(unit_open(44, f, unit_mode::read));
    EXPECT_FALSE(unit_open_file(45, folder, unit_status::unknown, unit_action::write));
  }
  unit_close(44);
  EXPECT_EQ(open_files(), before);
  ASSERT_TRUE(unit_open_file(44, f, unit_status::old_file, unit_action::readwrite, true));
  EXPECT_TRUE(unit_write_line(44, "more"));
  unit_rewind(44);
  std::string line;
  EXPECT_TRUE(unit_read_line(44, line));
  EXPECT_EQ(line, "new");
  unit_close(44);
  EXPECT_EQ(slurp(f), "new\nmore\n");
  int kept_names = 0;
  for (; kept_names < 200 && unit_keep_earlier(f + std::to_string(kept_names)); ++kept_names) {
  }
  EXPECT_EQ(kept_names, 128);
  EXPECT_EQ(unit_failure().reason, std::strerror(EMFILE));
  unit_restore_earlier();
  std::remove(f.c_str());
  std::filesystem::remove(folder);
}

// The running user of a person's run: where the tests run as root, the child
// becomes nobody (a file's mode then holds it as it holds a person).
constexpr uid_t nobody = 65534;
void as_person() {
  if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(8);
}

// A folder of the case's own that the person may write.
std::string person_folder(const std::string& name) {
  const std::string d = scratch(name);
  std::filesystem::remove_all(d);
  std::filesystem::create_directory(d);
  ::chmod(d.c_str(), 0777);
  return d;
}

void put_persons(const std::string& path, const std::string& text, mode_t mode) {
  put(path, text);
  if (::geteuid() == 0 && ::chown(path.c_str(), nobody, nobody) != 0) ADD_FAILURE() << "chown " << path;
  ::chmod(path.c_str(), mode);
}

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// True when s is UTF-8 cut at no character.
bool whole_characters(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A result whose earlier file the person made read-only is not replaced,
// however the run writes it (staged, kept, written at once: the run ends as
// it names it) and when it is made read-only while the run works (the commit
// says false): the file named and said protected, every earlier file as it
// was, nothing beside them. Root is let through as the system lets it.
TEST(units_commit, a_result_the_person_protected_is_not_replaced) {
  const struct {
    const char* name;
    bool (*body)(const std::string&, const std::string&);
  } ways[] = {
      {"staged",
       [](const std::string& x, const std::string& y) {
         return unit_open_staged(41, y) && unit_write_line(41, "new b") && unit_open_staged(42, x) &&
                unit_write_line(42, "new a") && unit_commit_set({41, 42});
       }},
      {"kept",
       [](const std::string& x, const std::string& y) {
         if (!unit_keep_earlier(y) || !unit_keep_earlier(x)) return false;
         for (const auto& [unit, name, text] : {std::tuple{41, y, "new b"}, {42, x, "new a"}}) {
           if (!unit_open(unit, name, unit_mode::write)) return false;
           unit_write_line(unit, text);
           unit_close(unit);
         }
         return unit_drop_earlier();
       }},
      {"written at once",
       [](const std::string& x, const std::string& y) {
         for (const auto& [unit, name, text] : {std::tuple{41, y, "new b"}, {42, x, "new a"}}) {
           if (!unit_open(unit, name, unit_mode::write)) return false;
           unit_write_line(unit, text);
           unit_close(unit);
         }
         return true;
       }},
      {"protected while the run works",
       [](const std::string& x, const std::string& y) {
         if (!unit_open_staged(41, x) || !unit_write_line(41, "new a") || !unit_open_staged(42, y) ||
             !unit_write_line(42, "new b"))
           return false;
         ::chmod(x.c_str(), 0444);
         return unit_commit_set({41, 42});
       }},
  };
  for (const auto& way : ways)
    for (const bool root : {false, true}) {
      if (root && ::geteuid() != 0) continue;
      SCOPED_TRACE(std::string(way.name) + (root ? ", as root" : ", as the person"));
      const std::string d = person_folder("protected");
      const std::string a = d + "/a.out", b = d + "/b.out";
      const bool late = std::strcmp(way.name, "protected while the run works") == 0;
      put_persons(a, "earlier a\n", late ? 0644 : 0444);
      put_persons(b, "earlier b\n", 0644);
      static bool (*body)(const std::string&, const std::string&);
      static bool drop;
      body = way.body;
      drop = !root;
      const child_end end = console_child(
          call_hook{},
          [](const std::string& x, const std::string& y) {
            if (drop) as_person();
            const bool done = body(x, y);
            if (!done) {
              unit_write_line(unit_stdout, unit_failure().text());
              unit_close(41);  // the run ends: its staged temporaries go
              unit_close(42);
              unit_restore_earlier();
            }
            return done;
          },
          a, b);
      if (root) {
        EXPECT_EQ(end.status, 0) << end.said;
        EXPECT_EQ(slurp(a), "new a\n");
      } else {
        // Named as the run is about to write it, the result ends the run; one
        // made read-only later stops the commit.
        if (late) {
          EXPECT_EQ(end.status, 3) << end.said;
          EXPECT_NE(end.said.find(a + ": Is protected"), std::string::npos) << end.said;
        } else {
          EXPECT_EQ(end.status, 1) << end.said;
          EXPECT_NE(end.said.find(" => The file " + a + " is protected"), std::string::npos) << end.said;
        }
        EXPECT_EQ(slurp(a), "earlier a\n");
        const bool b_written_at_once = std::strcmp(way.name, "written at once") == 0;
        EXPECT_EQ(slurp(b), b_written_at_once ? "new b\n" : "earlier b\n");
        EXPECT_EQ(folder_names(d), (std::vector<std::string>{"a.out", "b.out"}));
      }
      std::filesystem::remove_all(d);
    }
}

// Result names of 246 to 250 bytes on a folder without the exchange of two
// names: written once, then replaced (every name the commit makes fits the
// folder), and a commit killed before each of its renames leaves what the
// next run puts back or removes, nothing beside the results after it.
TEST(units_commit, long_result_names_are_replaced_without_exchange) {
  for (std::size_t length = 246; length <= 250; ++length)
    for (const auto& kind : {set_kinds[0], set_kinds[1]}) {
      SCOPED_TRACE(std::string(kind.name) + ", names of " + std::to_string(length) + " bytes");
      const std::string d = person_folder("long");
      // Two names alike but for their last letters, in characters of two
      // bytes: the marks of each are their own, and cut between characters.
      std::string stem;
      while (stem.size() + 5 < length) stem += length - 5 - stem.size() >= 2 ? "\u00e9" : "L";
      const std::string a = d + "/" + stem + "a.out", b = d + "/" + stem + "b.out";
      call_hook h;
      h.no_exchange = true;
      h.call = "rename";
      for (int round = 1; round <= 2; ++round) {
        const child_end end = console_child(h, kind.body, a, b);
        EXPECT_EQ(end.status, 0) << "run " << round << ": " << end.said;
        EXPECT_EQ(slurp(a), "new a\n");
        EXPECT_EQ(folder_names(d).size(), 2u);
        put(a, "earlier a\n");
        put(b, "earlier b\n");
      }
      const int calls = calls_of(h, kind.body, a, b);
      EXPECT_GT(calls, 1);
      put(a, "earlier a\n");
      put(b, "earlier b\n");
      for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE("killed before rename " + std::to_string(n));
        h.end_at = n;
        EXPECT_EQ(console_child(h, kind.body, a, b).status, 9);
        // Each earlier file at its name or set aside beside it; every name
        // made fits the folder, is whole characters and starts as its result.
        for (const auto& [name, earlier] : {std::pair{a, std::string("earlier a\n")}, {b, "earlier b\n"}}) {
          bool found = slurp(name) == earlier;
          for (const std::string& n : folder_names(d)) found = found || slurp(d + "/" + n) == earlier;
          EXPECT_TRUE(found) << name.substr(d.size()) << "'s earlier file is lost";
        }
        for (const std::string& n : folder_names(d)) {
          EXPECT_LE(n.size(), 255u);
          EXPECT_TRUE(whole_characters(n)) << n;
          EXPECT_EQ(n.compare(0, 100, stem, 0, 100), 0) << n;
        }
        h.end_at = 0;
        const child_end next = console_child(h, kind.body, a, b);
        EXPECT_EQ(next.status, 0) << next.said;
        EXPECT_EQ(slurp(a), "new a\n");
        EXPECT_EQ(slurp(b), "new b\n");
        // Beside them only an earlier file set aside that the killed run had
        // replaced already, named by the next run (a newer file at its name).
        for (const std::string& n : folder_names(d)) {
          if (d + "/" + n == a || d + "/" + n == b) continue;
          EXPECT_LE(n.size(), 255u);
          EXPECT_NE(n.find(".keep"), std::string::npos) << n << " left";
          EXPECT_NE(slurp(d + "/" + n).find("earlier"), std::string::npos) << n;
          EXPECT_NE(next.said.find(n + " by a run that was stopped"), std::string::npos) << next.said;
          std::filesystem::remove(d + "/" + n);
        }
        put(a, "earlier a\n");
        put(b, "earlier b\n");
      }
      std::filesystem::remove_all(d);
    }
}

// A file at the name the commit sets an earlier file aside to, bearing the
// run's own process number (left by an earlier process of that number), is
// the run's own: the commit replaces it and goes through.
TEST(units_commit, a_set_aside_name_of_the_runs_own_number_is_replaced) {
  for (const auto& kind : set_kinds) {
    SCOPED_TRACE(kind.name);
    const std::string a = scratch("own_a"), b = scratch("own_b");
    put_earlier(a, b);
    call_hook h;
    h.no_exchange = true;
    static bool (*body)(const std::string&, const std::string&);
    body = kind.body;
    const child_end end = console_child(
        h,
        [](const std::string& x, const std::string& y) {
          put(x + ".keep" + std::to_string(::getpid()), "left by an earlier process of this number\n");
          put(y + ".keep" + std::to_string(::getpid()), "left by an earlier process of this number\n");
          return body(x, y);
        },
        a, b);
    EXPECT_EQ(end.status, 0) << end.said;
    EXPECT_EQ(slurp(a), kind.new_a);
    EXPECT_EQ(slurp(b), kind.new_b);
    EXPECT_TRUE(beside(a).empty() && beside(b).empty()) << "left: " << (beside(a).empty() ? "" : beside(a)[0]);
    remove_all(a, b);
  }
}

// A run stopped before it wrote says what it leaves: nothing, where no result
// it named had an earlier file; no result, where it had written a listing;
// the earlier files kept, where there were some.
TEST(units_commit, a_first_run_stopped_says_that_nothing_was_written) {
  const struct {
    const char* name;
    bool earlier;
    bool (*body)(const std::string&, const std::string&);
    const char* line;
  } cases[] = {
      {"staged", false,
       [](const std::string& x, const std::string&) {
         if (!unit_open_staged(41, x) || !unit_write_line(41, "half")) ::_exit(4);
         ::raise(SIGINT);
         return true;
       },
       " => Run interrupted: nothing was written\n"},
      {"kept", false,
       [](const std::string& x, const std::string& y) {
         if (!unit_keep_earlier(x) || !unit_keep_earlier(y) || !unit_open(41, x, unit_mode::write)) ::_exit(4);
         ::raise(SIGTERM);
         return true;
       },
       " => Run interrupted: nothing was written\n"},
      {"a listing written", false,
       [](const std::string& x, const std::string& y) {
         if (!unit_open(41, y, unit_mode::write) || !unit_write_line(41, "listing") || !unit_open_staged(42, x))
           ::_exit(4);
         unit_close(41);
         ::raise(SIGHUP);
         return true;
       },
       " => Run interrupted: no result was written\n"},
      {"earlier files there", true,
       [](const std::string& x, const std::string&) {
         if (!unit_open_staged(41, x)) ::_exit(4);
         ::raise(SIGINT);
         return true;
       },
       " => Run interrupted: the files of earlier runs are kept\n"},
      // The results named first (they have earlier files), then a work file
      // of no earlier run written before any result is opened.
      {"earlier results named, a new work file written", true,
       [](const std::string& x, const std::string& y) {
         run_note_result(x, false);
         std::remove(y.c_str());
         if (!unit_open(41, y, unit_mode::write) || !unit_write_line(41, "work")) ::_exit(4);
         unit_close(41);
         ::raise(SIGTERM);
         return true;
       },
       " => Run interrupted: the files of earlier runs are kept\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = scratch("first_a"), b = scratch("first_b");
    remove_all(a, b);
    if (c.earlier) put_earlier(a, b);
    const child_end end = console_child(call_hook{}, c.body, a, b);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.said, std::string("\n") + c.line);
    EXPECT_EQ(std::filesystem::exists(a), c.earlier);
    EXPECT_TRUE(beside(a).empty() && beside(b).empty());
    remove_all(a, b);
  }
}

// An earlier file a killed run had set aside is put back in its place as
// the next run names its result: that run, stopped before its commit, says
// the earlier files are kept (there is one again), not that nothing was
// written.
TEST(units_commit, a_run_stopped_after_an_earlier_file_was_put_back_says_it_is_kept) {
  const std::string a = scratch("back_a"), b = scratch("back_b");
  remove_all(a, b);
  put_earlier(a, b);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string aside = a + ".keep" + std::to_string(gone);
  ASSERT_EQ(std::rename(a.c_str(), aside.c_str()), 0);
  std::remove(b.c_str());
  const child_end end = console_child(
      call_hook{},
      [](const std::string& x, const std::string&) {
        if (!unit_keep_earlier(x)) ::_exit(4);
        ::raise(SIGTERM);
        return true;
      },
      a, b);
  EXPECT_EQ(end.status, 1);
  EXPECT_NE(end.said.find("set aside as " + aside + " by a run that was stopped"), std::string::npos) << end.said;
  EXPECT_NE(end.said.find(" => Run interrupted: the files of earlier runs are kept\n"), std::string::npos)
      << end.said;
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(aside));
  remove_all(a, b);
}

}  // namespace
