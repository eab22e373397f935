// Opening units with a status, an action and a position; stepping back a line.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/long_lines.h"
#include "base/paths.h"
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
  const std::string f = scratch("staged"), tmp = f + ".tmp" + std::to_string(getpid());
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

// A temporary, a copy or an earlier file set aside, left beside a result.
bool leftovers(const std::string& f) {
  const std::string folder = f.substr(0, f.rfind('/') + 1), name = f.substr(f.rfind('/') + 1);
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    for (const char* kind : {".tmp", ".back", ".keep"})
      if (n.rfind(name + kind, 0) == 0) return true;
  }
  return false;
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

// One name staged by two units at once: a temporary each, each committed whole.
TEST(units_open, one_name_staged_twice_at_once_gets_a_temporary_each) {
  const std::string f = scratch("twice");
  put(f, "earlier\n");
  ASSERT_TRUE(unit_open_staged(41, f));
  ASSERT_TRUE(unit_open_staged(42, f));
  unit_write_line(41, "first");
  unit_write_line(42, "second");
  EXPECT_TRUE(unit_commit(41));
  EXPECT_EQ(slurp(f), "first\n");
  EXPECT_TRUE(unit_commit(42)) << unit_failure().text();
  EXPECT_EQ(slurp(f), "second\n");
  EXPECT_FALSE(leftovers(f));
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

// A run that rewrites its results as it goes: the names are never touched
// while it works (its writes and reads reach temporaries of its own); they
// take the run's files only when it succeeds (a name it wrote nothing to
// then loses its file), and keep the earlier ones when it fails.
TEST(units_open, kept_results_are_replaced_only_when_the_run_succeeds) {
  const std::string a = scratch("aside_a"), b = scratch("aside_b");
  for (const bool succeeds : {false, true}) {
    SCOPED_TRACE(succeeds);
    put(a, "earlier a\n");
    std::remove(b.c_str());
    ASSERT_TRUE(unit_keep_earlier(a));
    ASSERT_TRUE(unit_keep_earlier(b));
    // The run sees no file of its own yet; the names hold the earlier ones.
    EXPECT_FALSE(unit_open(41, a, unit_mode::read));
    EXPECT_EQ(slurp(a), "earlier a\n");
    for (const std::string& f : {a, b}) {
      ASSERT_TRUE(unit_open_staged(41, f));
      unit_write_line(41, "new");
      ASSERT_TRUE(unit_commit(41));
    }
    // Written progressively too, and read back as the run wrote it.
    ASSERT_TRUE(unit_open(41, a, unit_mode::append));
    unit_write_line(41, "more");
    unit_close(41);
    std::string line;
    ASSERT_TRUE(unit_open(41, a, unit_mode::read));
    ASSERT_TRUE(unit_read_line(41, line));
    EXPECT_EQ(line, "new");
    unit_close(41);
    EXPECT_EQ(slurp(a), "earlier a\n");
    EXPECT_FALSE(std::ifstream(b).good());
    EXPECT_EQ(unit_result_name(a), a + ".tmp" + std::to_string(getpid()));
    if (succeeds) {
      EXPECT_TRUE(unit_drop_earlier());
      EXPECT_EQ(slurp(a), "new\nmore\n");
      EXPECT_EQ(slurp(b), "new\n");
    } else {
      unit_restore_earlier();
      EXPECT_EQ(slurp(a), "earlier a\n");
      EXPECT_FALSE(std::ifstream(b).good());
    }
    EXPECT_EQ(unit_result_name(a), a);
    EXPECT_FALSE(leftovers(a));
    EXPECT_FALSE(leftovers(b));
  }
  // A name the successful run wrote nothing to loses its earlier file, unless
  // the run says it keeps it (no new one for it).
  put(b, "earlier b\n");
  put(a, "earlier a\n");
  ASSERT_TRUE(unit_keep_earlier(a));
  ASSERT_TRUE(unit_keep_earlier(b));
  ASSERT_TRUE(unit_open_staged(41, a));
  unit_write_line(41, "half a");
  ASSERT_TRUE(unit_commit(41));
  unit_restore_earlier(a);
  EXPECT_TRUE(unit_drop_earlier());
  EXPECT_EQ(slurp(a), "earlier a\n");
  EXPECT_FALSE(std::ifstream(b).good());
  EXPECT_FALSE(leftovers(a));
  // The slots are given back: many runs in one process name results.
  for (int k = 0; k < 300; ++k) {
    ASSERT_TRUE(unit_keep_earlier(a)) << k;
    if (k % 2)
      unit_drop_earlier();
    else
      unit_restore_earlier();
  }
  // A folder in the result's place is refused.
  std::remove(b.c_str());
  ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
  EXPECT_FALSE(unit_keep_earlier(b));
  EXPECT_EQ(unit_failure().reason, std::strerror(EISDIR));
  ::rmdir(b.c_str());
  std::remove(a.c_str());
}

// A result that is a symbolic link (results linked into a shared folder)
// stays a link: its target gets the new file, the link is not replaced.
TEST(units_open, a_result_that_is_a_link_stays_a_link_and_its_target_gets_the_result) {
  const std::string target = scratch("link_target"), link = scratch("link");
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept);
    put(target, "earlier\n");
    std::remove(link.c_str());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    if (kept) ASSERT_TRUE(unit_keep_earlier(link));
    ASSERT_TRUE(unit_open_staged(41, link));
    unit_write_line(41, "new");
    ASSERT_TRUE(unit_commit(41));
    if (kept) ASSERT_TRUE(unit_drop_earlier());
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(target), "new\n");
    EXPECT_FALSE(leftovers(target));
    EXPECT_FALSE(leftovers(link));
  }
  std::remove(link.c_str());
  std::remove(target.c_str());
}

// Something at the temporary's own name: the message names the temporary.
TEST(units_open, a_folder_at_the_temporarys_name_is_named_as_the_file_in_the_way) {
  const std::string f = scratch("tmp_in_way"), tmp = f + ".tmp" + std::to_string(getpid());
  put(f, "earlier\n");
  ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
  EXPECT_FALSE(unit_open_staged(41, f));
  EXPECT_EQ(unit_failure().path, tmp);
  EXPECT_EQ(unit_failure().reason, std::strerror(EISDIR));
  EXPECT_FALSE(unit_keep_earlier(f));
  EXPECT_EQ(unit_failure().path, tmp);
  EXPECT_EQ(slurp(f), "earlier\n");
  ::rmdir(tmp.c_str());
  // A file there bears this process's number: an earlier process's that had
  // it; it is no temporary of this run and is not in the way.
  put(tmp, "of an earlier process\n");
  ASSERT_TRUE(unit_keep_earlier(f)) << unit_failure().text();
  EXPECT_FALSE(unit_open(41, f, unit_mode::read));  // the run's own file: none yet
  unit_restore_earlier();
  EXPECT_FALSE(leftovers(f));
  EXPECT_EQ(slurp(f), "earlier\n");
  std::remove(f.c_str());
}

// A pid that no process has now: a child that has ended.
pid_t gone_pid() {
  const pid_t c = ::fork();
  if (c == 0) ::_exit(0);
  int st = 0;
  ::waitpid(c, &st, 0);
  return c;
}

// A run killed outright (SIGKILL: no handler runs) in the middle of its work
// and in the middle of writing: every name keeps its earlier file whole. The
// next run removes what the killed one left (and puts back an earlier file
// an older version had set aside), saying so, and is not blocked by it.
TEST(units_open, what_a_killed_run_left_is_removed_by_the_next_and_the_names_hold_earlier_files) {
  const std::string f = scratch("killed"), kept = scratch("killed_kept"), old = scratch("killed_old");
  put(f, "earlier\n");
  put(kept, "earlier kept\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    unit_catch_interrupts();
    if (!unit_keep_earlier(kept) || !unit_open(42, kept, unit_mode::write) || !unit_write_line(42, "half kept"))
      ::_exit(3);
    unit_flush(42);
    if (!unit_open_staged(41, f) || !unit_write_line(41, "half")) ::_exit(3);
    unit_flush(41);
    [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(4);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(slurp(f), "earlier\n");
  EXPECT_EQ(slurp(kept), "earlier kept\n");
  EXPECT_TRUE(leftovers(f));
  EXPECT_TRUE(leftovers(kept));
  // An older version's way: the earlier file set aside. Where its name is
  // empty it is put back; beside a newer file at its name (old_newer) it is
  // named and left, never renamed over it.
  const std::string aside = old + ".keep" + std::to_string(gone_pid());
  put(aside, "earlier old\n");
  std::remove(old.c_str());
  const std::string old_newer = old + "_newer", aside_newer = old_newer + ".keep" + std::to_string(gone_pid());
  put(aside_newer, "older\n");
  put(old_newer, "newer\n");
  std::string console;
  unit_capture_stdout(&console);
  ASSERT_TRUE(unit_open_staged(41, f));
  unit_write_line(41, "new");
  EXPECT_TRUE(unit_commit(41));
  ASSERT_TRUE(unit_keep_earlier(kept));
  ASSERT_TRUE(unit_keep_earlier(old));
  ASSERT_TRUE(unit_keep_earlier(old_newer));
  unit_restore_earlier();
  unit_capture_stdout(nullptr);
  EXPECT_EQ(slurp(f), "new\n");
  EXPECT_EQ(slurp(kept), "earlier kept\n");
  EXPECT_EQ(slurp(old), "earlier old\n");
  EXPECT_EQ(slurp(old_newer), "newer\n");
  EXPECT_EQ(slurp(aside_newer), "older\n");
  EXPECT_NE(console.find(aside_newer + " by a run that was stopped (process "), std::string::npos) << console;
  EXPECT_NE(console.find("is left there: a newer " + old_newer + " stands at its name"), std::string::npos) << console;
  std::remove(aside_newer.c_str());
  std::remove(old_newer.c_str());
  EXPECT_FALSE(leftovers(f));
  EXPECT_FALSE(leftovers(kept));
  EXPECT_FALSE(leftovers(old));
  const std::string pid = std::to_string(child);
  EXPECT_NE(console.find("Removed " + f + ".tmp" + pid + ", left by a run that was stopped (process " + pid + ")"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("Removed " + kept + ".tmp" + pid), std::string::npos) << console;
  EXPECT_NE(console.find(aside), std::string::npos) << console;
  for (const std::string& x : {f, kept, old}) std::remove(x.c_str());
}

// A run that takes over from a killed one clears what it left beside a
// result by the name alone, before it knows that it will write the result;
// the result and a person's file beside it stay.
TEST(units_open, what_a_killed_run_left_beside_a_result_is_cleared_by_its_name) {
  const std::string f = scratch("cleared");
  const std::string left = f + ".tmp" + std::to_string(gone_pid()), persons = f + ".tmp";
  put(f, "earlier\n");
  put(left, "half\n");
  put(persons, "a person's copy\n");
  std::string console;
  unit_capture_stdout(&console);
  unit_clear_leftovers(f);
  unit_capture_stdout(nullptr);
  EXPECT_EQ(slurp(f), "earlier\n");
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_EQ(slurp(persons), "a person's copy\n");
  EXPECT_NE(console.find("Removed " + left + ", left by a run that was stopped"), std::string::npos) << console;
  for (const std::string& x : {f, persons}) std::remove(x.c_str());
}

// Inputs that are no regular file: refused before they are opened, so that
// a pipe without a writer does not wait and a device is not read without end.
TEST(units_open, an_input_that_is_no_regular_file_is_refused_unopened) {
  const std::string fifo = scratch("fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{fifo, "Is a named pipe (FIFO), not a file"}, {"/dev/zero", "Is a device, not a file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(unit_open(41, c.path, unit_mode::read));
    EXPECT_EQ(unit_failure().path, c.path);
    EXPECT_EQ(unit_failure().reason, c.reason);
    EXPECT_FALSE(unit_open_file(41, c.path, unit_status::old_file, unit_action::read));
    EXPECT_EQ(unit_failure().reason, c.reason);
    EXPECT_FALSE(unit_open_file(41, c.path, unit_status::unknown, unit_action::readwrite));
    EXPECT_FALSE(unit_connected(41));
    EXPECT_FALSE(unit_input_file(c.path));
    EXPECT_EQ(unit_failure().reason, c.reason);
  }
  EXPECT_TRUE(unit_input_file(scratch("none_such")));
  std::remove(fifo.c_str());
}

// Runs body in a child as a console program (unit_catch_interrupts called),
// its console into a pipe; returns its exit status (-1 when it did not exit)
// and what it said.
std::pair<int, std::string> console_child(void (*body)(const std::string&, const std::string&), const std::string& a,
                                          const std::string& b) {
  int out[2];
  if (::pipe(out) != 0) return {-1, ""};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    unit_catch_interrupts();
    body(a, b);
    ::_exit(4);
  }
  ::close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// A line far longer than any record, in a console run: the run ends there,
// naming the file and the line, without reading the rest (memory stays
// bounded), its earlier results kept; through a unit and through
// read_text_lines alike.
TEST(units_open, a_line_longer_than_any_record_ends_a_console_run) {
  const std::string f = scratch("long"), result = scratch("long_result");
  {
    std::ofstream o(f, std::ios::binary);
    o << "first\n" << std::string((std::size_t{1} << 20) + 10, 'x') << "\nthird\n";
  }
  void (*const readers[])(const std::string&, const std::string&) = {
      [](const std::string& input, const std::string& res) {
        if (!unit_open_staged(42, res) || !unit_write_line(42, "half") || !unit_open(41, input, unit_mode::read))
          ::_exit(3);
        std::string l;
        while (unit_read_line(41, l)) {
        }
      },
      [](const std::string& input, const std::string& res) {
        if (!unit_open_staged(42, res) || !unit_write_line(42, "half")) ::_exit(3);
        read_text_lines(input);
      }};
  for (const auto reader : readers) {
    put(result, "earlier\n");
    const auto [status, said] = console_child(reader, f, result);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("The file " + f + " cannot be read: line 2 is longer than 1048576"), std::string::npos)
        << said;
    EXPECT_EQ(slurp(result), "earlier\n");
    EXPECT_FALSE(leftovers(result));
  }
  std::remove(f.c_str());
  std::remove(result.c_str());
}

// The same line in a window program (no console run): the reading stops
// there as well, the reader has nothing more of the file, and the notice a
// window program sets names the file and the line. In a child, with a file
// of 400 MB and no line end (sparse): its peak memory stays far below the
// file's size, where reading it whole would take at least the file.
namespace {
std::string heard;
void hear(const std::string& text) { heard += text + "\n"; }
long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}
}  // namespace

TEST(units_open, a_line_longer_than_any_record_stops_a_window_programs_reading) {
  const std::string f = scratch("long_window"), huge = scratch("huge_window");
  {
    std::ofstream o(f, std::ios::binary);
    o << "first\n" << std::string((std::size_t{1} << 20) + 10, 'x') << "\nthird\n";
  }
  set_long_line_notice(hear);
  heard.clear();
  EXPECT_FALSE(read_text_lines(f).has_value());
  EXPECT_EQ(heard, long_line_text(f, 2) + "\n");
  EXPECT_EQ(long_line_text(f, 2), "The file " + f + " cannot be read: line 2 is longer than 1048576 characters: no line of an input");
  heard.clear();
  ASSERT_TRUE(unit_open(41, f, unit_mode::read));
  std::vector<std::string> got;
  for (std::string l; unit_read_line(41, l);) got.push_back(l);
  unit_rewind(41);
  for (std::string l; unit_read_line(41, l);) got.push_back(l);  // nothing more, and said once
  unit_close(41);
  EXPECT_EQ(got, std::vector<std::string>{"first"});
  EXPECT_EQ(heard, long_line_text(f, 2) + "\n");
  // A line of the bound's length is still a line.
  put(f, std::string(std::size_t{1} << 20, 'y') + "\nlast\n");
  heard.clear();
  const auto whole = read_text_lines(f);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->size(), 2u);
  EXPECT_EQ(heard, "");
  set_long_line_notice(nullptr);

  constexpr off_t size = off_t{400} << 20;
  {
    std::ofstream o(huge, std::ios::binary);
  }
  ASSERT_EQ(::truncate(huge.c_str(), size), 0);
  for (int reader = 0; reader < 2; ++reader) {
    SCOPED_TRACE(reader == 0 ? "read_text_lines" : "unit_read_line");
    const long before = resident_kib();
    const pid_t child = ::fork();
    if (child == 0) {
      set_long_line_notice(hear);
      bool read = false;
      if (reader == 0) {
        read = read_text_lines(huge).has_value();
      } else {
        std::string l;
        read = unit_open(41, huge, unit_mode::read) && unit_read_line(41, l);
      }
      ::_exit(!read && heard == long_line_text(huge, 1) + "\n" ? 0 : 5);
    }
    int status = 0;
    rusage use{};
    ASSERT_EQ(::wait4(child, &status, 0, &use), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the reading did not stop at the bound, or said it otherwise";
    EXPECT_LT(use.ru_maxrss - before, 64L << 10) << "peak " << use.ru_maxrss << " KiB, " << before << " KiB before";
  }
  std::remove(f.c_str());
  std::remove(huge.c_str());
}

// The bounded getline of the readers that read a stream themselves: lines
// as std::getline gives them, and at a line over the bound a failed stream,
// the stop said once with the file and the line, nothing more read.
TEST(units_open, bounded_getline_stops_at_a_line_over_the_bound) {
  const std::size_t bound = std::size_t{1} << 20;
  struct row {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::size_t stopped_at;  // 0: read to the end
  };
  const row rows[] = {
      {"lines, a CR kept, the last without LF", "a\nb\r\nc", {"a", "b\r", "c"}, 0},
      {"an empty file", "", {}, 0},
      {"a line of the bound's length", std::string(bound, 'y') + "\nz\n", {std::string(bound, 'y'), "z"}, 0},
      {"a line over the bound", "a\n" + std::string(bound + 1, 'x') + "\nnever\n", {"a"}, 2},
      {"no line end at all", std::string(bound + 5, 'x'), {}, 1},
  };
  set_long_line_notice(hear);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    heard.clear();
    std::istringstream in(r.text);
    std::vector<std::string> got;
    for (std::string l; bounded_getline(in, l, "f.txt", got.size() + 1);) got.push_back(l);
    EXPECT_EQ(got, r.lines);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(in.eof(), r.stopped_at == 0);
    EXPECT_EQ(heard, r.stopped_at == 0 ? std::string() : long_line_text("f.txt", r.stopped_at) + "\n");
  }
  // A reader that says the stop itself hears of it instead of the notice.
  heard.clear();
  {
    std::istringstream in(std::string(bound + 5, 'x'));
    long_line_said_here stop;
    std::string l;
    EXPECT_FALSE(bounded_getline(in, l, "f.txt", 7));
    EXPECT_EQ(stop.line(), 7u);
  }
  EXPECT_EQ(heard, "");
  set_long_line_notice(nullptr);
}

// Ctrl-C in the middle of a run (in a child, as a program is): the earlier
// file stays, a file the run set aside and rewrote comes back, the temporary
// and the run's lock file go, status 1, and the console says the run was
// interrupted.
TEST(units_open, an_interrupted_run_keeps_the_earlier_files_and_removes_its_own) {
  const std::string f = scratch("sigint"), lock = f + ".lck", kept = f + "_kept";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(sig);
    put(f, "earlier\n");
    put(lock, "");
    put(kept, "earlier kept\n");
    const auto [status, said] = console_child(
        [](const std::string& file, const std::string& sig_text) {
          const std::string lock_file = file + ".lck", kept_file = file + "_kept";
          // Many results committed before: each commit gives its slot back.
          for (int k = 0; k < 200; ++k) {
            if (!unit_open_staged(43, file + ".many") || !unit_commit(43)) ::_exit(3);
          }
          std::remove((file + ".many").c_str());
          unit_remove_on_interrupt(lock_file);
          if (!unit_keep_earlier(kept_file) || !unit_open_staged(42, kept_file) || !unit_write_line(42, "new") ||
              !unit_commit(42))
            ::_exit(3);
          if (!unit_open_staged(41, file)) ::_exit(3);
          unit_write_line(41, "half");
          unit_flush(41);
          // A temporary of the kept result's temporary, as a run writes one.
          std::ofstream(unit_result_name(kept_file) + ".new") << "half\n";
          ::raise(std::stoi(sig_text));
        },
        f, std::to_string(sig));
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("Run interrupted"), std::string::npos) << said;
    EXPECT_EQ(slurp(f), "earlier\n");
    EXPECT_FALSE(leftovers(f));
    EXPECT_FALSE(std::ifstream(lock).good());
    EXPECT_EQ(slurp(kept), "earlier kept\n");
    EXPECT_FALSE(leftovers(kept));
  }
  std::remove(f.c_str());
  std::remove(kept.c_str());
}

// Ctrl-C at the closing prompt of a run whose results are in place: the
// run's own status, and no line saying the earlier files are kept.
TEST(units_open, an_interrupt_after_the_run_ended_keeps_its_status) {
  for (const int settled : {0, 1}) {
    SCOPED_TRACE(settled);
    const auto [status, said] = console_child(
        [](const std::string& code, const std::string&) {
          unit_run_ended(std::stoi(code));
          ::raise(SIGINT);
        },
        std::to_string(settled), "");
    EXPECT_EQ(status, settled);
    EXPECT_EQ(said.find("Run interrupted"), std::string::npos) << said;
  }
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
