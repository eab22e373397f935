// The locks of result names as console runs meet them: every way a run
// opens a result takes its name's lock first, a run another one holds a
// name of is refused at once with its one line and nothing written, a run
// started under its holder (the lock inherited, and said so in the
// environment) takes no second one, and a run's locks go with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <thread>
#include <chrono>
#include <sys/file.h>

#include <gtest/gtest.h>

#include "base/run_locks.h"
#include "base/units.h"
#include "file_bytes.h"

namespace fs = std::filesystem;

namespace {

class run_locks : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("run_locks_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  struct ended {
    int status = -1;   // exit status, -1 for a signal
    std::string said;  // what the run wrote on its console
  };
  // A console run in a process of its own: body writes its results.
  ended console_run(const std::function<void()>& body, const std::string& env = {}) {
    const fs::path said = dir.parent_path() / (dir.filename().string() + ".said");
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      if (env.empty()) ::unsetenv(run_locks_variable);
      else ::setenv(run_locks_variable, env.c_str(), 1);
      unit_catch_interrupts();
      body();
      std::exit(0);
    }
    int st = 0;
    ::waitpid(child, &st, 0);
    ended e{WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(said)};
    fs::remove(said);
    return e;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
};

// Each way of opening a result: refused while another run holds its name.
TEST_F(run_locks, every_open_of_a_result_is_refused_while_another_run_holds_its_name) {
  const std::string out = (dir / "job.out").string(), lst = (dir / "job.lst").string();
  struct way {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<way> ways = {
      {"unit_open for writing", [&] { unit_open(10, out, unit_mode::write); }},
      {"unit_open to append", [&] { unit_open(10, out, unit_mode::append); }},
      {"unit_open_file", [&] { unit_open_file(10, out, unit_status::replace, unit_action::write); }},
      {"unit_open_staged", [&] { unit_open_staged(10, out); }},
      {"unit_keep_earlier", [&] { unit_keep_earlier(out); }},
  };
  put(out, "the other run's listing\n");
  run_name_lock other = run_name_lock::take(run_lock_key(out), "sorvane", (dir / "job").string());
  ASSERT_TRUE(other.held());
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    const ended e = console_run([&] {
      unit_open_staged(11, lst);  // a result of its own first: its lock taken, its temporary begun
      unit_write_line(11, "begun");
      w.open();
      unit_write_line(10, "written over");
      unit_commit(11);
    });
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.said, "\n => A run of sorvane on job is going in this folder (process " + std::to_string(::getpid()) +
                          "): this run is not started. Wait for its end, or stop it in its window.\n");
    EXPECT_EQ(slurp(out), "the other run's listing\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"job.out"}));
    // Its own lock went with it.
    run_name_lock again = run_name_lock::take(run_lock_key(lst), "test", "");
    EXPECT_TRUE(again.held());
  }
  // Reading the name is no writing: the run goes.
  EXPECT_EQ(console_run([&] { EXPECT_TRUE(unit_open(10, out, unit_mode::read)); }).status, 0);
}

// A run its holder started (the descriptor inherited, named in the
// environment) writes under the holder's lock; a variable naming a
// descriptor that is no lock of the name counts for nothing.
TEST_F(run_locks, a_run_under_the_holder_of_its_lock_takes_no_second_one) {
  const std::string out = (dir / "job.out").string();
  run_name_lock held = run_name_lock::take(run_lock_key(out), "window", (dir / "job").string());
  ASSERT_TRUE(held.held());
  const int other_fd = ::open("/dev/null", O_RDONLY);
  struct way {
    const char* name;
    std::string env;
    int status;
  };
  for (const way& w : {way{"its lock inherited", std::to_string(held.fd()), 0},
                       way{"another descriptor named", std::to_string(other_fd), 1},
                       way{"a descriptor not open", "987", 1}, way{"no variable", "", 1}}) {
    SCOPED_TRACE(w.name);
    put(out, "earlier\n");
    const ended e = console_run(
        [&] {
          ASSERT_TRUE(unit_open_staged(10, out));
          unit_write_line(10, "the run's listing");
          ASSERT_TRUE(unit_commit(10));
        },
        w.env);
    EXPECT_EQ(e.status, w.status) << e.said;
    EXPECT_EQ(slurp(out), w.status == 0 ? "the run's listing\n" : "earlier\n");
  }
  ::close(other_fd);
  // The inherited lock stays the holder's after the run.
  run_name_lock second = run_name_lock::take(run_lock_key(out), "test", "");
  EXPECT_FALSE(second.held());
  EXPECT_EQ(second.holder().program, "window");
}

// A run's locks go with it, however it ends: its lock files are removed at
// a normal end and at an interrupt; after a kill the file stays, and the
// next run takes it over.
TEST_F(run_locks, a_runs_locks_end_with_it) {
  const std::string out = (dir / "job.out").string();
  const std::string lock = run_lock_file(run_lock_key(out));
  struct way {
    const char* name;
    int sig;
    bool file_left;
  };
  for (const way& w : {way{"a normal end", 0, false}, way{"an interrupt", SIGTERM, false}, way{"a kill", SIGKILL, true}}) {
    SCOPED_TRACE(w.name);
    const ended e = console_run([&] {
      ASSERT_TRUE(unit_open_staged(10, out));
      EXPECT_TRUE(fs::exists(lock));
      if (w.sig != 0) ::raise(w.sig);
    });
    EXPECT_EQ(e.status, w.sig == 0 ? 0 : w.sig == SIGTERM ? 1 : -1);
    EXPECT_EQ(fs::exists(lock), w.file_left);
    // A process's first lock removes the files no run holds any more.
    if (w.file_left) {
      EXPECT_EQ(console_run([&] { ASSERT_TRUE(unit_open_staged(10, (dir / "other.out").string())); }).status, 0);
      EXPECT_FALSE(fs::exists(lock));
    }
    run_name_lock next = run_name_lock::take(run_lock_key(out), "test", "");
    EXPECT_TRUE(next.held());
  }
}

// The name a lock stands for: the folder resolved, the name as it is; the
// lock folder fixed, whatever the temporary folder.
TEST_F(run_locks, a_lock_stands_for_the_whole_name_in_a_fixed_folder) {
  fs::create_directories(dir / "real");
  fs::create_symlink("real", dir / "linked");
  EXPECT_EQ(run_lock_key((dir / "linked" / "a.out").string()), (fs::canonical(dir / "real") / "a.out").string());
  EXPECT_EQ(run_lock_key((dir / "real" / ".." / "real" / "a.out").string()),
            (fs::canonical(dir / "real") / "a.out").string());
  EXPECT_NE(run_lock_file(run_lock_key((dir / "a.out").string())), run_lock_file(run_lock_key((dir / "a.pcr").string())));
  const char* was = std::getenv("TMPDIR");
  const std::string before = run_lock_folder();
  ::setenv("TMPDIR", dir.c_str(), 1);
  EXPECT_EQ(run_lock_folder(), before);
  if (was) ::setenv("TMPDIR", was, 1);
  else ::unsetenv("TMPDIR");
}

// A process clearing unheld lock files holds each for an instant (a killed
// holder's lines still in it): a run asking meanwhile waits for it to let go (or to
// remove the file) and takes the lock, where a real holder refuses it.
TEST_F(run_locks, a_lock_held_an_instant_by_the_clearing_is_taken_once_let_go) {
  ::unsetenv(run_locks_variable);
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed by the clearing" : "let go by the clearing");
    const std::string key = run_lock_key((dir / (removed ? "b.out" : "a.out")).string());
    const std::string file = run_lock_file(key);
    fs::create_directories(run_lock_folder());
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The lines of a holder that was killed (a process that is gone).
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string lines = std::to_string(gone) + "\nirvanta\n" + (dir / "mnp").string() + "\n";
    ASSERT_EQ(::pwrite(fd, lines.data(), lines.size(), 0), static_cast<ssize_t>(lines.size()));
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t clearing = ::fork();
    if (clearing == 0) {
      char c;
      [[maybe_unused]] const ssize_t n = ::read(go[0], &c, 1);  // the taker is waiting on the lock
      if (removed) ::unlink(file.c_str());
      ::_exit(0);  // lets go of the lock with its end
    }
    ::close(fd);  // the clearing's process holds it alone now
    ::close(go[0]);
    std::thread taker_start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      [[maybe_unused]] const ssize_t n = ::write(go[1], "x", 1);
    });
    run_name_lock lock = run_name_lock::take(key, "zandrel", "job");
    taker_start.join();
    ::close(go[1]);
    ::waitpid(clearing, nullptr, 0);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(lock.unguarded());
    EXPECT_EQ(lock.holder().pid, 0);
  }
}

}  // namespace
