// Opening units with a status, an action and a position; stepping back a line.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/units.h"
#include "file_bytes.h"  // slurp, put

namespace {

std::string scratch(const char* name) { return "/tmp/units_open_" + std::to_string(getpid()) + "_" + name; }

TEST(units_open, statuses_and_actions) {
  const std::string f = scratch("a");
  std::remove(f.c_str());
  EXPECT_FALSE(unit_open_file(40, f, unit_status::old_file, unit_action::read));
  EXPECT_FALSE(unit_connected(40));
  ASSERT_TRUE(unit_open_file(40, f, unit_status::unknown, unit_action::readwrite));  // created
  EXPECT_TRUE(unit_write_line(40, "one"));
  unit_close(40);
  EXPECT_EQ(slurp(f), "one\n");
  ASSERT_TRUE(unit_open_file(40, f, unit_status::unknown, unit_action::readwrite));  // kept
  std::string line;
  EXPECT_TRUE(unit_read_line(40, line));
  EXPECT_EQ(line, "one");
  EXPECT_TRUE(unit_write_line(40, "two"));  // after reading, writing goes on from there
  unit_close(40);
  EXPECT_EQ(slurp(f), "one\ntwo\n");
  ASSERT_TRUE(unit_open_file(40, f, unit_status::old_file, unit_action::write, true));
  EXPECT_FALSE(unit_read_line(40, line));  // write only
  unit_write_line(40, "three");
  unit_close(40);
  EXPECT_EQ(slurp(f), "one\ntwo\nthree\n");
  ASSERT_TRUE(unit_open_file(40, f, unit_status::old_file, unit_action::read));
  EXPECT_FALSE(unit_write_line(40, "x"));  // read only
  unit_close(40);
  ASSERT_TRUE(unit_open_file(40, f, unit_status::replace, unit_action::write));
  unit_close(40);
  EXPECT_EQ(slurp(f), "");
  std::remove(f.c_str());
}

TEST(units_open, a_staged_file_replaces_the_old_one_only_at_its_commit) {
  const std::string f = scratch("staged"), tmp = f + ".tmp";
  put(f, "earlier\n");
  // Closed without a commit (a run stopped on its input): the earlier file
  // stays, no temporary is left.
  ASSERT_TRUE(unit_open_staged(41, f));
  EXPECT_EQ(unit_path(41), f);
  EXPECT_TRUE(unit_write_line(41, "half"));
  unit_close(41);
  EXPECT_EQ(slurp(f), "earlier\n");
  EXPECT_FALSE(std::ifstream(tmp).good());
  // Committed: the new text, whole.
  ASSERT_TRUE(unit_open_staged(41, f));
  EXPECT_TRUE(unit_write_line(41, "new"));
  EXPECT_EQ(slurp(f), "earlier\n");
  EXPECT_TRUE(unit_commit(41));
  EXPECT_FALSE(unit_connected(41));
  EXPECT_EQ(slurp(f), "new\n");
  EXPECT_FALSE(std::ifstream(tmp).good());
  // Only a staged unit commits: any other is left connected as it was.
  ASSERT_TRUE(unit_open(41, tmp, unit_mode::write));
  EXPECT_FALSE(unit_commit(41));
  EXPECT_EQ(unit_failure().path, tmp);
  EXPECT_TRUE(unit_connected(41));
  EXPECT_TRUE(unit_write_line(41, "still open"));
  unit_close(41);
  EXPECT_EQ(slurp(tmp), "still open\n");
  // A folder in the way of the file keeps the folder and leaves no temporary.
  std::remove(tmp.c_str());
  std::remove(f.c_str());
  ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
  EXPECT_FALSE(unit_open_staged(41, f));
  EXPECT_EQ(unit_failure().path, f);
  EXPECT_EQ(unit_failure().reason, std::strerror(EISDIR));
  EXPECT_FALSE(std::ifstream(tmp).good());
  // A folder put there while the unit was written: the rename is refused.
  ::rmdir(f.c_str());
  ASSERT_TRUE(unit_open_staged(41, f));
  ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
  EXPECT_FALSE(unit_commit(41));
  EXPECT_EQ(unit_failure().reason, std::strerror(EISDIR));
  EXPECT_FALSE(std::ifstream(tmp).good());
  ::rmdir(f.c_str());
  // No temporary in a folder that does not exist; no commit of a unit that is not connected.
  EXPECT_FALSE(unit_open_staged(41, scratch("none") + "/x.txt"));
  EXPECT_EQ(unit_failure().path, scratch("none") + "/x.txt");  // the result's name, not its temporary's
  EXPECT_EQ(unit_failure().reason, std::strerror(ENOENT));
  EXPECT_FALSE(unit_connected(41));
  EXPECT_FALSE(unit_commit(41));
}

// The temporary or the kept earlier copy of a result left beside it.
bool leftovers(const std::string& f) {
  return std::ifstream(f + ".tmp").good() || std::ifstream(f + ".back" + std::to_string(getpid())).good();
}

// A write that really fails: past a file-size limit (its signal ignored), the
// system refuses the bytes. The earlier file stays, whether the failure shows
// at a write or only at the close.
TEST(units_open, a_staged_file_whose_writing_failed_never_replaces_the_earlier_one) {
  const std::string f = scratch("full");
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct {
    std::size_t bytes;  // one write of this many, past the limit of 4096
    bool write_fails;   // the write itself says so (else only the close does)
  } cases[] = {{100000, true}, {4500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    put(f, "earlier\n");
    ASSERT_TRUE(unit_open_staged(41, f));
    rlimit small = was;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = unit_write(41, std::string(c.bytes, 'x'));
    const bool committed = unit_commit(41);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
    EXPECT_EQ(wrote, !c.write_fails);
    EXPECT_FALSE(committed);
    EXPECT_EQ(unit_failure().path, f);
    EXPECT_EQ(unit_failure().reason, std::strerror(EFBIG));
    EXPECT_EQ(slurp(f), "earlier\n");
    EXPECT_FALSE(leftovers(f));
  }
  std::signal(SIGXFSZ, old_handler);
  std::remove(f.c_str());
}

// A result committed over an earlier one keeps the earlier file's permission
// bits (one kept private stays private); a new result has the usual mode.
TEST(units_open, a_committed_result_keeps_the_mode_of_the_file_it_replaces) {
  const std::string f = scratch("mode");
  const mode_t old_umask = ::umask(022);
  const struct {
    mode_t before;  // 0: no earlier file
    mode_t after;
  } cases[] = {{0600, 0600}, {0640, 0640}, {0755, 0755}, {0, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    std::remove(f.c_str());
    if (c.before != 0) {
      put(f, "earlier\n");
      ASSERT_EQ(::chmod(f.c_str(), c.before), 0);
    }
    ASSERT_TRUE(unit_open_staged(41, f));
    EXPECT_TRUE(unit_write_line(41, "new"));
    EXPECT_TRUE(unit_commit(41)) << unit_failure().text();
    EXPECT_EQ(slurp(f), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_FALSE(leftovers(f));
  }
  ::umask(old_umask);
  std::remove(f.c_str());
}

// A result set: all its files replaced, or none. The second file of the set
// cannot be placed (a folder is put where it goes): the first gets its
// earlier contents back, or is removed when it had none.
TEST(units_open, a_result_set_is_replaced_all_or_none) {
  const std::string a = scratch("set_a"), b = scratch("set_b");
  for (const bool a_had_one : {true, false}) {
    SCOPED_TRACE(a_had_one);
    std::remove(a.c_str());
    if (a_had_one) put(a, "earlier a\n");
    put(b, "earlier b\n");
    ASSERT_TRUE(unit_open_staged(41, a));
    ASSERT_TRUE(unit_open_staged(42, b));
    unit_write_line(41, "new a");
    unit_write_line(42, "new b");
    std::remove(b.c_str());
    ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
    EXPECT_FALSE(unit_commit_set({41, 42}));
    EXPECT_EQ(unit_failure().path, b);
    EXPECT_FALSE(unit_connected(41));
    EXPECT_FALSE(unit_connected(42));
    if (a_had_one)
      EXPECT_EQ(slurp(a), "earlier a\n");
    else
      EXPECT_FALSE(std::ifstream(a).good());
    EXPECT_FALSE(leftovers(a));
    EXPECT_FALSE(leftovers(b));
    ::rmdir(b.c_str());
  }
  // A set with a unit that is not staged commits nothing and closes nothing.
  ASSERT_TRUE(unit_open_staged(41, a));
  ASSERT_TRUE(unit_open(42, b, unit_mode::write));
  EXPECT_FALSE(unit_commit_set({41, 42}));
  EXPECT_TRUE(unit_connected(41));
  EXPECT_TRUE(unit_connected(42));
  unit_close(42);
  // The whole set written: both replaced, nothing left beside them.
  put(a, "earlier a\n");
  ASSERT_TRUE(unit_open_staged(42, b));
  unit_write_line(41, "new a");
  unit_write_line(42, "new b");
  EXPECT_TRUE(unit_commit_set({41, 42, 41}));  // a unit named twice is committed once
  EXPECT_EQ(unit_failure().path, "");
  EXPECT_EQ(slurp(a), "new a\n");
  EXPECT_EQ(slurp(b), "new b\n");
  EXPECT_FALSE(leftovers(a));
  EXPECT_FALSE(leftovers(b));
  std::remove(a.c_str());
  std::remove(b.c_str());
}

// A run that rewrites its results as it goes: the earlier files are set
// aside and come back when the run fails, over whatever it committed there
// (a path that had none loses the run's file); a run that succeeds keeps its own.
TEST(units_open, earlier_files_set_aside_come_back_unless_the_run_succeeds) {
  const std::string a = scratch("aside_a"), b = scratch("aside_b");
  const std::string a_aside = a + ".keep" + std::to_string(getpid());
  for (const bool succeeds : {false, true}) {
    SCOPED_TRACE(succeeds);
    put(a, "earlier a\n");
    std::remove(b.c_str());
    ASSERT_TRUE(unit_keep_earlier(a));
    ASSERT_TRUE(unit_keep_earlier(b));
    EXPECT_FALSE(std::ifstream(a).good());
    for (const std::string& f : {a, b}) {
      ASSERT_TRUE(unit_open_staged(41, f));
      unit_write_line(41, "new");
      ASSERT_TRUE(unit_commit(41));
    }
    if (succeeds) {
      unit_drop_earlier();
      EXPECT_EQ(slurp(a), "new\n");
      EXPECT_EQ(slurp(b), "new\n");
    } else {
      unit_restore_earlier();
      EXPECT_EQ(slurp(a), "earlier a\n");
      EXPECT_FALSE(std::ifstream(b).good());
    }
    EXPECT_FALSE(std::ifstream(a_aside).good());
    EXPECT_FALSE(leftovers(a));
  }
  // A slot that held an earlier file serves a path without one: the run's
  // file there is removed, not kept.
  std::remove(b.c_str());
  ASSERT_TRUE(unit_keep_earlier(b));
  ASSERT_TRUE(unit_open_staged(41, b));
  ASSERT_TRUE(unit_commit(41));
  unit_restore_earlier();
  EXPECT_FALSE(std::ifstream(b).good());
  // The slots are given back: many runs in one process set files aside.
  for (int k = 0; k < 40; ++k) {
    ASSERT_TRUE(unit_keep_earlier(a)) << k;
    if (k % 2)
      unit_drop_earlier();
    else
      unit_restore_earlier();
  }
  // A folder in the result's place cannot be set aside.
  std::remove(b.c_str());
  ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
  EXPECT_FALSE(unit_keep_earlier(b));
  EXPECT_EQ(unit_failure().reason, std::strerror(EISDIR));
  ::rmdir(b.c_str());
  std::remove(a.c_str());
}

// Ctrl-C in the middle of a run (in a child, as a program is): the earlier
// file stays, a file the run set aside and rewrote comes back, the temporary
// and the run's lock file go, status 1, and the console says the run was
// interrupted.
TEST(units_open, an_interrupted_run_keeps_the_earlier_files_and_removes_its_own) {
  const std::string f = scratch("sigint"), lock = scratch("sigint.lck"), kept = scratch("sigint_kept");
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    put(f, "earlier\n");
    put(lock, "");
    put(kept, "earlier kept\n");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      unit_catch_interrupts();
      // Many results committed before: each commit gives its slot back.
      for (int k = 0; k < 200; ++k) {
        if (!unit_open_staged(43, f + ".many") || !unit_commit(43)) ::_exit(3);
      }
      std::remove((f + ".many").c_str());
      unit_remove_on_interrupt(lock);
      if (!unit_keep_earlier(kept) || !unit_open_staged(42, kept) || !unit_write_line(42, "new") || !unit_commit(42))
        ::_exit(3);
      if (!unit_open_staged(41, f)) ::_exit(3);
      unit_write_line(41, "half");
      unit_flush(41);
      ::raise(sig);
      ::_exit(4);  // not reached
    }
    ::close(out[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find("Run interrupted"), std::string::npos) << said;
    EXPECT_EQ(slurp(f), "earlier\n");
    EXPECT_FALSE(leftovers(f));
    EXPECT_FALSE(std::ifstream(lock).good());
    EXPECT_EQ(slurp(kept), "earlier kept\n");
    EXPECT_FALSE(std::ifstream(kept + ".keep" + std::to_string(child)).good());
  }
  std::remove(f.c_str());
  std::remove(kept.c_str());
}

TEST(units_open, backspace) {
  const std::string f = scratch("b");
  put(f, "ab\n\ncd\r\nlast");
  ASSERT_TRUE(unit_open_file(41, f, unit_status::old_file, unit_action::read));
  std::string l;
  EXPECT_TRUE(unit_backspace(41));  // at the start: nothing
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "ab");
  unit_backspace(41);
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "ab");
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "");
  unit_backspace(41);
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "");
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "cd");
  unit_backspace(41);
  unit_backspace(41);  // two lines back
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "");
  ASSERT_TRUE(unit_read_line(41, l));
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "last");
  unit_backspace(41);  // a last line without its line end
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "last");
  EXPECT_FALSE(unit_read_line(41, l));
  unit_close(41);
  EXPECT_FALSE(unit_backspace(41));
  put(f, "one\rtwo\rthree");  // lone CRs end lines too
  ASSERT_TRUE(unit_open_file(41, f, unit_status::old_file, unit_action::read));
  ASSERT_TRUE(unit_read_line(41, l));
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "two");
  unit_backspace(41);
  ASSERT_TRUE(unit_read_line(41, l));
  EXPECT_EQ(l, "two");
  unit_close(41);
  std::remove(f.c_str());
}

// Whether the line read last had its line end: false only for a last line
// the file ends inside (what a file cut short, or written without its final
// line end, leaves).
TEST(units_open, a_last_line_without_its_line_end_is_told) {
  const std::string f = scratch("ended");
  const struct {
    const char* text;
    std::vector<bool> ended;  // after each line read
  } rows[] = {
      {"ab\ncd\n", {true, true}},     {"ab\ncd", {true, false}},       {"ab\r\ncd\r\n", {true, true}},
      {"ab\rcd\r", {true, true}},     {"ab\r\ncd", {true, false}},    {"ab\n\n", {true, true}},
      {"ab\n ", {true, false}},        {"ab", {false}},                 {"ab\r", {true}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::string(r.text)));
    put(f, r.text);
    ASSERT_TRUE(unit_open_file(41, f, unit_status::old_file, unit_action::read));
    std::string l;
    for (const bool ended : r.ended) {
      ASSERT_TRUE(unit_read_line(41, l));
      EXPECT_EQ(unit_line_ended(41), ended) << l;
    }
    EXPECT_FALSE(unit_read_line(41, l));
    EXPECT_EQ(unit_line_ended(41), r.ended.back()) << "the end of the file changes nothing";
    if (!r.ended.back()) {
      unit_backspace(41);  // the last line again
      ASSERT_TRUE(unit_read_line(41, l));
      EXPECT_FALSE(unit_line_ended(41));
    }
    unit_close(41);
  }
  EXPECT_TRUE(unit_line_ended(41)) << "a unit not connected";
  EXPECT_TRUE(unit_line_ended(unit_stdin));
  std::remove(f.c_str());
}

}  // namespace
