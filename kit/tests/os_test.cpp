#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>
#include <algorithm>

#include "kit/os/os.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
namespace os = kit::os;

namespace {
fs::path scratch(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("kit_os_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// A named pipe that holds a program reading it ("cat <pipe>") until the test
// lets it go: the program's run lasts as long as the test wants, on any
// machine and under any load.
class gate {
 public:
  explicit gate(const fs::path& p) : path_(p.string()) { ::mkfifo(path_.c_str(), 0600); }
  ~gate() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  // Ends the reader's input: true once a reader had the pipe open (waiting
  // up to a minute for it to open it, which no correct run comes near).
  bool release() const {
    for (int i = 0; i < 60000; ++i) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ::close(fd);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  std::string path_;
};

// Restores the working directory a test changes.
struct keep_cwd {
  std::string was = os::cwd();
  ~keep_cwd() { os::change_dir(was); }
};
}  // namespace

TEST(kit_os, command_line) {
  const char* argv[] = {"/usr/bin/pilot", "job.pcr", "x"};
  os::init(3, argv);
  EXPECT_EQ(os::arg_count(), 2);
  EXPECT_EQ(os::arg(0), "/usr/bin/pilot");
  EXPECT_EQ(os::arg(2), "x");
  EXPECT_EQ(os::arg(3), "");
  EXPECT_EQ(os::arg(-1), "");
  EXPECT_EQ(os::command_line(), "job.pcr x");
  os::init(0, nullptr);
  EXPECT_EQ(os::arg_count(), 0);
  EXPECT_EQ(os::command_line(), "");
}

TEST(kit_os, environment) {
  os::set_env("KIT_OS_TEST_VAR", "/data/q");
  EXPECT_EQ(os::env("KIT_OS_TEST_VAR"), "/data/q");
  os::set_env("KIT_OS_TEST_VAR", "");
  EXPECT_EQ(os::env("KIT_OS_TEST_VAR"), "");  // unset reads as blank
  EXPECT_EQ(os::kind(), os::os_kind::unix_like);
  EXPECT_EQ(static_cast<int>(os::kind()), 4);
}

TEST(kit_os, patterns_match_without_letter_case) {
  struct row { const char* patterns; const char* name; bool match; };
  const row rows[] = {
      {"*.prf", "JOB.PRF", true},      {"*.prf;*.new", "a.NEW", true}, {"*.prf; *.new", "a.new", true},
      {"job*.out", "Job_1.out", true}, {"?b.c", "ab.c", true},         {"?b.c", "b.c", false},
      {"*", "", true},                 {"a*b*c", "aXbYbZc", true},     {"a*b*c", "aXbYbZ", false},
      {"*.prf", "x.prf.bak", false},   {"", "x", false},               {"*.*", "noext", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.patterns) + " ~ " + r.name);
    EXPECT_EQ(os::pattern_match(r.patterns, r.name), r.match);
  }
}

TEST(kit_os, listings_files_and_stamps) {
  const fs::path d = scratch("list");
  write(d / "b.prf", "12345");
  write(d / "a.PRF", "");
  write(d / "c.txt", "");
  fs::create_directories(d / "sub.prf");
  EXPECT_EQ(os::list(d.string(), "*.prf"), (std::vector<std::string>{"a.PRF", "b.prf"}));
  EXPECT_EQ(os::list(d.string(), "*.prf", os::entry_kind::folders), (std::vector<std::string>{"sub.prf"}));
  EXPECT_TRUE(os::list((d / "missing").string(), "*").empty());

  // Backslashes separate folders as slashes do.
  std::string back = (d / "b.prf").string();
  std::replace(back.begin(), back.end(), '/', '\\');
  EXPECT_TRUE(os::file_exists(back));
  const os::file_stamp s = os::stamp(back);
  EXPECT_EQ(s.size, 5);
  EXPECT_EQ(s.year, os::now().year);
  EXPECT_GE(s.month, 1);
  EXPECT_EQ(os::stamp((d / "none").string()), os::file_stamp{});
  EXPECT_EQ(os::stamp(d.string()).size, -1);  // a folder is no file

  EXPECT_TRUE(os::copy_file((d / "b.prf").string(), (d / "copy.prf").string(), false));
  EXPECT_FALSE(os::copy_file((d / "c.txt").string(), (d / "copy.prf").string(), false));
  EXPECT_EQ(os::stamp((d / "copy.prf").string()).size, 5);  // not overwritten
  EXPECT_TRUE(os::copy_file((d / "c.txt").string(), (d / "copy.prf").string(), true));
  EXPECT_EQ(os::stamp((d / "copy.prf").string()).size, 0);
  EXPECT_FALSE(os::copy_file((d / "none").string(), (d / "x").string()));
  EXPECT_TRUE(os::rename_file((d / "copy.prf").string(), (d / "moved.prf").string()));
  EXPECT_TRUE(os::remove_file((d / "moved.prf").string()));
  EXPECT_FALSE(os::remove_file((d / "moved.prf").string()));
  EXPECT_FALSE(os::remove_file(d.string()));  // folders are not removed here
  EXPECT_TRUE(os::make_dir((d / "x/y").string()));
  EXPECT_TRUE(os::dir_exists((d / "x\\y").string()));
}

TEST(kit_os, working_directory) {
  keep_cwd keep;
  const fs::path d = scratch("cwd");
  fs::create_directories(d / "inner");
  std::string back = (d / "inner").string();
  std::replace(back.begin(), back.end(), '/', '\\');
  ASSERT_TRUE(os::change_dir(back));
  EXPECT_EQ(os::cwd(), fs::canonical(d / "inner").string());
  EXPECT_FALSE(os::change_dir((d / "missing").string()));
  EXPECT_EQ(os::cwd(), fs::canonical(d / "inner").string());  // unchanged on failure
  ASSERT_TRUE(os::change_dir("/"));
  EXPECT_EQ(os::cwd(), "/");  // the root keeps its separator
}

TEST(kit_os, clock) {
  const auto t0 = os::clock_centis();
  const auto n = os::now();
  EXPECT_GE(n.year, 2024);
  EXPECT_TRUE(n.month >= 1 && n.month <= 12 && n.day >= 1 && n.day <= 31);
  EXPECT_TRUE(n.centisecond >= 0 && n.centisecond < 100);
  volatile double x = 0;
  for (int i = 0; i < 2000000; ++i) x = x + 1e-9 * i;
  EXPECT_GT(os::cpu_seconds(), 0.0);
  EXPECT_GE(os::clock_centis(), t0);
}

TEST(kit_os, command_lines_split_without_a_shell) {
  struct row { const char* line; std::vector<std::string> argv; };
  const row rows[] = {
      {"wquorvex job", {"wquorvex", "job"}},
      {"  x   y  ", {"x", "y"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"a\"\"b", {"ab"}},
      {"\"\"", {""}},
      {"lumbrix job;rm -rf /", {"lumbrix", "job;rm", "-rf", "/"}},
      {"view $HOME >out", {"view", "$HOME", ">out"}},
      {"", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(os::split_command_line(r.line), r.argv);
    EXPECT_EQ(os::split_command_line(os::join_command_line(r.argv)), r.argv);  // joined back, split alike
  }
  EXPECT_EQ(os::join_command_line({"dunsil", "my map.inp", ""}), "dunsil \"my map.inp\" \"\"");
}

TEST(kit_os, programs_start_from_an_argument_vector) {
  const fs::path d = scratch("start");
  int begins = 0, ticks = 0, ends = 0;
  os::set_wait_hook([&](os::wait_phase p) {
    if (p == os::wait_phase::begin) ++begins;
    if (p == os::wait_phase::tick) ++ticks;
    if (p == os::wait_phase::end) ++ends;
  });
  os::start_options o;
  o.wait = true;
  o.dir = d.string();
  // A name with shell syntax is one argument: one file of that name, nothing run.
  auto r = os::start({"touch", "a;touch b"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::exists(d / "a;touch b"));
  EXPECT_FALSE(fs::exists(d / "b"));
  EXPECT_EQ(os::start({"false"}, o).exit_code, 1);
  // A program named with "\" between its folders (a Windows habit) is found.
  fs::create_directories(d / "sub");
  write(d / "sub" / "mark.sh", "#!/bin/sh\necho ran > marked\n");
  fs::permissions(d / "sub" / "mark.sh", fs::perms::owner_all);
  r = os::start({d.string() + "\\sub\\mark.sh"}, o);
  EXPECT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::exists(d / "marked"));

  // The hook keeps being called while waiting: the program ends only when
  // the hook has been called twice.
  const gate held(d / "held");
  bool let_go = false;
  ticks = 0;
  os::set_wait_hook([&](os::wait_phase p) {
    if (p == os::wait_phase::begin) ++begins;
    if (p == os::wait_phase::tick && ++ticks == 2) let_go = held.release();
    if (p == os::wait_phase::end) ++ends;
  });
  r = os::start({"cat", held.path()}, o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(let_go);
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(begins, 4);
  EXPECT_EQ(ends, 4);

  r = os::start({"no-such-program-kit-test"}, o);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(os::start({}, o).started);

  // Without waiting: returns while the program still runs (it waits for
  // the test, which lets it go only afterwards).
  os::start_options now;
  const gate open_ended(d / "open_ended");
  EXPECT_TRUE(os::start_command("cat " + open_ended.path(), now).started);
  EXPECT_TRUE(open_ended.release());
  os::set_wait_hook({});
}

TEST(kit_os, bare_names_are_found_beside_the_executable_and_input_can_be_empty) {
  const fs::path d = scratch("beside");
  const fs::path here = os::executable_dir();
  ASSERT_TRUE(fs::is_directory(here));
  // A program beside this test, on no PATH: found by its bare name.
  const fs::path stub = here / "kit-os-beside-stub";
  {
    std::ofstream f(stub);
    f << "#!/bin/sh\necho beside > \"$1\"\n";
  }
  fs::permissions(stub, fs::perms::owner_all);
  os::start_options o;
  o.wait = true;
  o.dir = d.string();
  const auto r = os::start({"kit-os-beside-stub", "out.txt"}, o);
  fs::remove(stub);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::exists(d / "out.txt"));
  // A program reading its input finds it ended at once.
  o.empty_input = true;
  const auto c = os::start({"sh", "-c", "read x; echo $? > status.txt"}, o);
  EXPECT_EQ(c.exit_code, 0);
  std::ifstream in(d / "status.txt");
  int status = -1;
  in >> status;
  EXPECT_EQ(status, 1);  // read met the end of its input
}

TEST(kit_os, a_runner_stands_in_for_programs) {
  std::vector<std::string> seen;
  os::set_process_runner([&](const std::vector<std::string>& argv, const os::start_options&) {
    seen = argv;
    return os::start_result{true, 7, ""};
  });
  EXPECT_EQ(os::start_command("irvanta \"my job\"", {true, false, ""}).exit_code, 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"irvanta", "my job"}));
  os::set_process_runner({});
}

namespace {
TEST(os_files, replace_file_writes_the_whole_file_or_leaves_the_old_one) {
  const std::string dir = (std::filesystem::temp_directory_path() / ("os_replace_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/a.txt";
  ASSERT_TRUE(kit::os::replace_file(path, "first\n"));
  ASSERT_TRUE(kit::os::replace_file(path, "second\nline\n"));
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "second\nline\n");
  EXPECT_FALSE(kit::os::file_exists(path + ".tmp"));
  // A folder that does not exist: nothing written, nothing left behind.
  EXPECT_FALSE(kit::os::replace_file(dir + "/no/such/b.txt", "x"));
  EXPECT_FALSE(kit::os::file_exists(dir + "/no/such/b.txt.tmp"));
  std::string reason;
  EXPECT_FALSE(kit::os::replace_file(dir + "/no/such/b.txt", "x", reason));
  EXPECT_EQ(reason, "No such file or directory");
  // A file kept private, or shared with its group, keeps its bits.
  for (const mode_t mode : {0600, 0640, 0755}) {
    SCOPED_TRACE(mode);
    ::chmod(path.c_str(), mode);
    ASSERT_TRUE(kit::os::replace_file(path, "third\n", reason)) << reason;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  // A write that stops short (a file-size limit, as a full disk): false with
  // the system's reason, the old file whole, no temporary left; the reason
  // is cleared by the next success.
  {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    const auto handler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = kit::os::replace_file(path, std::string(100000, 'x'), reason);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, "File too large");
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "third\n");
    EXPECT_FALSE(kit::os::file_exists(path + ".tmp"));
    EXPECT_TRUE(kit::os::replace_file(path, "fourth\n", reason));
    EXPECT_EQ(reason, "");
  }
  std::filesystem::remove_all(dir);
}

// What a save is told before it writes over a file: a file without a write
// bit is read-only for root too; a folder or a missing folder is the
// system's reason.
TEST(os_files, write_refusal_names_what_keeps_a_save_from_the_file) {
  const std::string dir = (std::filesystem::temp_directory_path() / ("os_refusal_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir + "/sub");
  const struct {
    const char* name;
    int mode;  // of the file made there; -1 for none
    const char* reason;
  } rows[] = {
      {"rw.txt", 0644, ""},       {"ro.txt", 0444, "the file is read-only"},
      {"none.txt", 0000, "the file is read-only"},
      {"new.txt", -1, ""},        {"sub", -1, "Is a directory"},
      {"no/such.txt", -1, "No such file or directory"},
  };
  for (const auto& r : rows) {
    const std::string path = dir + "/" + r.name;
    if (r.mode >= 0) {
      std::ofstream(path) << "x\n";
      ::chmod(path.c_str(), static_cast<mode_t>(r.mode));
    }
    EXPECT_EQ(kit::os::write_refusal(path), r.reason) << r.name;
  }
  std::filesystem::remove_all(dir);
}
}  // namespace

// A wait stopped by its caller: the program is asked to end, and one that
// ignores the request is killed; either way it is reaped before start returns.
TEST(kit_os, a_stopped_wait_ends_the_program_even_when_it_ignores_the_request) {
  const fs::path dir = fs::temp_directory_path() / ("kit_os_stop_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const bool ignores : {false, true}) {
    SCOPED_TRACE(ignores ? "ignores the request" : "ends on request");
    fs::remove(dir / "pid");
    os::start_options o;
    o.wait = true;
    o.dir = dir.string();
    o.stop = [&] { return fs::exists(dir / "pid") && fs::file_size(dir / "pid") > 0; };
    const std::string script = std::string(ignores ? "trap '' TERM; " : "") + "echo $$ > pid.tmp; mv pid.tmp pid; exec sleep 60";
    const os::start_result r = os::start({"/bin/sh", "-c", script}, o);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.exit_code, -1);
    std::ifstream in(dir / "pid");
    long pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    errno = 0;
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);  // ended and reaped
  }
  fs::remove_all(dir);
}

namespace {
long read_pid(const fs::path& p) {
  std::ifstream in(p);
  long pid = 0;
  in >> pid;
  return pid;
}
}  // namespace

// A stopped program that started programs of its own: they end with it, also
// one that ignores the request to end (killed with the rest of the run), and
// the stopped program runs in a group of its own, not in ours.
TEST(kit_os, a_stop_ends_what_the_stopped_program_started) {
  const fs::path dir = scratch("stop_group");
  struct stub {
    const char* name;
    const char* grandchild;
  } stubs[] = {{"a sleep in the background", "sleep 60"},
               {"a sleep that ignores the request", "(trap '' TERM; exec sleep 60)"}};
  for (const bool keeper : {false, true})
  for (const stub& s : stubs) {
    SCOPED_TRACE(s.name);
    SCOPED_TRACE(keeper ? "with a keeper" : "without a keeper");
    fs::remove(dir / "kid");
    fs::remove(dir / "group");
    os::start_options o;
    o.wait = true;
    o.dir = dir.string();
    if (keeper) o.end_records = {(dir / "record").string()};
    o.stop = [&] { return fs::exists(dir / "kid") && fs::file_size(dir / "kid") > 0; };
    const std::string script = std::string(s.grandchild) +
                               " & cut -d' ' -f5 /proc/$$/stat > group; echo $! > kid.tmp; mv kid.tmp kid; wait";
    const os::start_result r = os::start({"/bin/sh", "-c", script}, o);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.stopped);
    const long kid = read_pid(dir / "kid");
    ASSERT_GT(kid, 0);
    EXPECT_FALSE(kit_test::process_lives(kid));
    const long group = read_pid(dir / "group");
    EXPECT_NE(group, static_cast<long>(::getpgrp()));
  }
  fs::remove_all(dir);
}

// A run with a keeper between the caller and the program: the program gets
// the descriptors and the variables it is given (and none of the caller's
// other descriptors), the files given as its locks name it as their holder,
// and each record gets "run <pid>" and then its end: its exit status, or the
// signal that ended it, also when the caller died meanwhile.
TEST(kit_os, a_keeper_hands_the_program_its_locks_and_records_its_end) {
  const fs::path d = scratch("keeper");
  const int lock = ::open((d / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const int stray = ::open((d / "stray").c_str(), O_RDWR | O_CREAT, 0600);  // no close-on-exec: still not passed
  ASSERT_GE(lock, 0);
  ASSERT_GE(stray, 0);
  write(d / "lock", "4711\nwindow\njob\n");
  struct way {
    const char* name;
    const char* script;
    int exit_code, signal;
    const char* end;
  };
  for (const way& w : {way{"an exit status", "exit 3", 3, 0, "ended 3"},
                       way{"killed from outside", "kill -9 $$", -1, 9, "signal 9"}}) {
    SCOPED_TRACE(w.name);
    write(d / "record", "program x\n");
    os::start_options o;
    o.wait = true;
    o.dir = d.string();
    o.inherit_fds = {lock};
    o.env = {{"RUN_LOCKS_SEEN", "here"}};
    o.end_records = {(d / "record").string()};
    o.holder_fds = {lock};
    o.holder_text = "prog\njob\n";
    const std::string script = "echo $$ > pid; echo \"$RUN_LOCKS_SEEN\" > env; ls /proc/$$/fd > fds; " + std::string(w.script);
    const os::start_result r = os::start({"/bin/sh", "-c", script}, o);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.exit_code, w.exit_code);
    EXPECT_EQ(r.signal, w.signal);
    const long pid = read_pid(d / "pid");
    std::ifstream env(d / "env"), fds(d / "fds");
    std::string seen;
    std::getline(env, seen);
    EXPECT_EQ(seen, "here");
    std::vector<int> open_fds;
    for (int fd = 0; fds >> fd;) open_fds.push_back(fd);
    EXPECT_NE(std::find(open_fds.begin(), open_fds.end(), lock), open_fds.end());
    EXPECT_EQ(std::find(open_fds.begin(), open_fds.end(), stray), open_fds.end());
    std::ifstream rec(d / "record"), held(d / "lock");
    const std::string record((std::istreambuf_iterator<char>(rec)), std::istreambuf_iterator<char>());
    const std::string holder((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>());
    EXPECT_EQ(record, "program x\nrun " + std::to_string(pid) + "\n" + w.end + "\n");
    EXPECT_EQ(holder, std::to_string(pid) + "\nprog\njob\n");
  }

  // The caller killed while its program runs on: the keeper still records
  // its end, and the program holds the lock to its end.
  write(d / "record", "");
  const gate held(d / "held");
  const pid_t caller = ::fork();
  if (caller == 0) {
    os::start_options o;
    o.wait = true;
    o.dir = d.string();
    o.inherit_fds = {lock};
    o.end_records = {(d / "record").string()};
    os::start({"/bin/sh", "-c", "echo $$ > pid.tmp; mv pid.tmp pid; cat held > /dev/null; exit 5"}, o);
    ::_exit(0);
  }
  fs::remove(d / "pid");
  while (read_pid(d / "pid") <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const long pid = read_pid(d / "pid");
  ::kill(caller, SIGKILL);
  ::waitpid(caller, nullptr, 0);
  EXPECT_TRUE(kit_test::process_lives(pid));
  EXPECT_TRUE(held.release());
  std::string record;
  while (record.find("ended") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream rec(d / "record");
    record.assign(std::istreambuf_iterator<char>(rec), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(record, "run " + std::to_string(pid) + "\nended 5\n");
  ::close(lock);
  ::close(stray);
  fs::remove_all(d);
}

// The user's stop asked while the program ends (the question open, the
// answer after its end): a finished run with its own exit status.
TEST(kit_os, a_program_that_ends_while_the_stop_is_asked_is_a_finished_run) {
  const fs::path d = scratch("ended_meanwhile");
  const gate held(d / "held");
  os::start_options o;
  o.wait = true;
  o.dir = d.string();
  int asked = 0;
  o.stop = [&] {
    ++asked;
    if (!held.release()) return false;
    const long pid = read_pid(d / "pid");
    for (int i = 0; i < 60000 && kit_test::process_lives(pid); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;  // Yes, given when it had ended
  };
  const os::start_result r = os::start({"/bin/sh", "-c", "echo $$ > pid; cat held > /dev/null; exit 7"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(asked, 1);
  fs::remove_all(d);
}

// A wait asks its stop only of a program it has not reaped yet (one that
// has ended is done with: no stop, no signal to its number, which the system
// may give to another process).
TEST(kit_os, a_wait_asks_no_stop_of_a_program_it_has_reaped) {
  const fs::path d = scratch("no_stop_after_end");
  const gate held(d / "held");
  os::start_options o;
  o.wait = true;
  o.dir = d.string();
  bool released = false, asked_after_reap = false;
  o.stop = [&] {
    const long pid = fs::exists(d / "pid") ? read_pid(d / "pid") : 0;
    if (pid > 0 && !fs::exists("/proc/" + std::to_string(pid))) asked_after_reap = true;
    if (pid > 0 && !released) released = held.release();
    return false;
  };
  const os::start_result r =
      os::start({"/bin/sh", "-c", "echo $$ > pid.tmp; mv pid.tmp pid; cat held > /dev/null; exit 3"}, o);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_TRUE(released);
  EXPECT_FALSE(asked_after_reap);
  fs::remove_all(d);
}

// Programs started without waiting are reaped once they end, by the next
// call of reap_ended or by any wait meanwhile: no zombie is left. Their
// ends are told (on_end, with the exit status) only when asked for.
TEST(kit_os, programs_started_without_waiting_are_reaped_when_they_end) {
  const fs::path d = scratch("reaped");
  std::vector<int> told;
  std::vector<std::unique_ptr<gate>> gates;
  for (int i = 0; i < 3; ++i) {
    gates.push_back(std::make_unique<gate>(d / ("g" + std::to_string(i))));
    os::start_options o;
    o.on_end = [&told](int code) { told.push_back(code); };
    ASSERT_TRUE(os::start({"/bin/sh", "-c", "cat " + gates.back()->path() + " > /dev/null; exit " + std::to_string(i + 2)}, o)
                    .started);
  }
  EXPECT_EQ(os::reap_ended(), 0);  // running: kept for later
  EXPECT_TRUE(told.empty());
  for (const auto& g : gates) EXPECT_TRUE(g->release());
  for (int i = 0; i < 60000 && kit_test::zombie_children().size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(kit_test::zombie_children().size(), 3u);
  EXPECT_EQ(os::reap_ended(false), 3);
  EXPECT_TRUE(kit_test::zombie_children().empty());
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(os::reap_ended(), 0);
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(os::reap_ended(), 0);
  EXPECT_EQ(told.size(), 3u);  // told once
  // One that ends during another's wait is reaped by that wait.
  const gate last(d / "last");
  os::start_options here;
  here.dir = d.string();
  ASSERT_TRUE(os::start({"/bin/sh", "-c", "echo $$ > lastpid.tmp; mv lastpid.tmp lastpid; exec cat " + last.path()}, here).started);
  os::start_options w;
  w.wait = true;
  w.dir = d.string();
  bool released = false;
  w.stop = [&] {
    if (!released) released = last.release();
    const long pid = fs::exists(d / "lastpid") ? read_pid(d / "lastpid") : 0;
    if (released && pid > 0 && !kit_test::process_lives(pid)) write(d / "go", "");  // ended, a zombie or reaped
    return false;
  };
  const os::start_result r = os::start({"/bin/sh", "-c", "n=0; while [ ! -e go ] && [ $n -lt 24000 ]; do sleep 0.01; n=$((n+1)); done"}, w);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(released);
  EXPECT_TRUE(kit_test::zombie_children().empty());
  fs::remove_all(d);
}

// A program started without waiting, watched for a moment: one that fails at
// once says so with its exit status; one that goes on running has not ended.
TEST(kit_os, a_watched_start_tells_a_program_that_fails_at_once) {
  const struct {
    const char* name;
    std::vector<std::string> argv;
    bool ended;
    int exit_code;
  } rows[] = {{"fails at once", {"/bin/sh", "-c", "exit 4"}, true, 4},
              {"ends well at once", {"/bin/sh", "-c", "exit 0"}, true, 0},
              {"goes on running", {"/bin/sh", "-c", "sleep 2"}, false, -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os::start_options o;
    o.watch_ms = r.ended ? 5000 : 200;
    const os::start_result s = os::start(r.argv, o);
    EXPECT_TRUE(s.started);
    EXPECT_EQ(s.ended, r.ended);
    EXPECT_EQ(s.exit_code, r.exit_code);
  }
  // One that ends within the watch but not at once (it waits on a gate the
  // test opens from another thread): told too.
  const fs::path d = scratch("watched");
  const gate held(d / "held");
  std::thread opener([&] { EXPECT_TRUE(held.release()); });
  os::start_options o;
  o.watch_ms = 60000;
  const os::start_result s = os::start({"/bin/sh", "-c", "cat " + held.path() + " > /dev/null; exit 5"}, o);
  opener.join();
  EXPECT_TRUE(s.ended);
  EXPECT_EQ(s.exit_code, 5);
  fs::remove_all(d);
}

// A stop of a program that ends when asked returns as soon as it (and all of
// its group) has ended, well within the 3 s a program that ignores the
// request is given: the stop does not wait on processes of other groups.
// The bound is generous: only a stop that waits out its grace passes it.
TEST(kit_os, a_stop_of_a_program_that_ends_when_asked_does_not_wait_out_its_grace) {
  const fs::path d = scratch("quick_stop");
  for (const char* script : {"echo $$ > pid; exec sleep 60", "sleep 60 & echo $$ > pid; wait"}) {
    SCOPED_TRACE(script);
    fs::remove(d / "pid");
    os::start_options o;
    o.wait = true;
    o.dir = d.string();
    std::chrono::steady_clock::time_point asked{};
    o.stop = [&] {
      if (!fs::exists(d / "pid") || fs::file_size(d / "pid") == 0) return false;
      asked = std::chrono::steady_clock::now();
      return true;
    };
    const os::start_result r = os::start({"/bin/sh", "-c", script}, o);
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(r.stopped);
    EXPECT_LT(took, std::chrono::milliseconds(2000));
  }
  fs::remove_all(d);
}

// A child the system reaps itself (SIGCHLD ignored, as a program may leave
// it to the programs it starts): a wait for it, and a watch of it, return
// once it has gone instead of waiting on for ever or to the watch's end.
TEST(kit_os, a_lost_child_ends_the_wait_and_the_watch) {
  const auto was = ::signal(SIGCHLD, SIG_IGN);
  os::start_options w;
  w.wait = true;
  const os::start_result waited = os::start({"/bin/sh", "-c", "exit 3"}, w);
  EXPECT_TRUE(waited.started);
  EXPECT_FALSE(waited.stopped);
  os::start_options o;
  o.watch_ms = 20000;
  const auto t0 = std::chrono::steady_clock::now();
  const os::start_result watched = os::start({"/bin/sh", "-c", "exit 3"}, o);
  const auto took = std::chrono::steady_clock::now() - t0;
  ::signal(SIGCHLD, was);
  EXPECT_TRUE(watched.started);
  EXPECT_LT(took, std::chrono::milliseconds(10000));
  os::reap_ended();
}

// Only a run that may be stopped leads a group of its own: a plain wait
// leaves the program in ours (a Ctrl-C at the terminal reaches it too).
TEST(kit_os, a_wait_without_a_stop_leaves_the_program_in_our_group) {
  const fs::path d = scratch("same_group");
  os::start_options o;
  o.wait = true;
  o.dir = d.string();
  const os::start_result r = os::start({"/bin/sh", "-c", "cut -d' ' -f5 /proc/$$/stat > group"}, o);
  EXPECT_EQ(r.exit_code, 0);
  std::ifstream in(d / "group");
  long group = 0;
  in >> group;
  EXPECT_EQ(group, static_cast<long>(::getpgrp()));
  fs::remove_all(d);
}

// What a wait tells of a program's end, and what it does meanwhile: a
// program ended by a signal has no exit status (-1); its standard error goes
// with its standard output into the output file; a program started earlier
// without waiting that ends during the wait is reaped then (no zombie while
// the wait lasts); the stop is asked about every 100 ms, not in a busy loop.
TEST(kit_os, a_wait_tells_the_end_reaps_the_others_and_asks_its_stop_at_its_pace) {
  const fs::path d = scratch("wait_tells");
  os::start_options o;
  o.wait = true;
  o.dir = d.string();
  EXPECT_EQ(os::start({"/bin/sh", "-c", "kill -9 $$"}, o).exit_code, -1);
  o.output = (d / "said").string();
  EXPECT_EQ(os::start({"/bin/sh", "-c", "echo out; echo err >&2"}, o).exit_code, 0);
  std::ifstream said(d / "said");
  const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "out\nerr\n");
  o.output.clear();

  os::start_options unwaited;
  unwaited.dir = d.string();
  const os::start_result early = os::start({"/bin/sh", "-c", "echo $$ > early.tmp; mv early.tmp early; exit 0"}, unwaited);
  ASSERT_TRUE(early.started);
  // The waited program looks for the early one's end as its parent sees it
  // (gone from the process table), for at most 20 s.
  int asked = 0;
  o.stop = [&] { return ++asked, false; };
  const os::start_result r = os::start(
      {"/bin/sh", "-c",
       "i=0; while [ ! -s early ] && [ $i -lt 1000 ]; do sleep 0.02; i=$((i+1)); done; p=$(cat early); i=0; "
       "while [ -e /proc/$p ] && [ $i -lt 1000 ]; do sleep 0.02; i=$((i+1)); done; [ ! -e /proc/$p ]"},
      o);
  EXPECT_EQ(r.exit_code, 0) << "the early program was left a zombie during the wait";
  EXPECT_LT(asked, 300);  // about every 100 ms over at most 20 s; a busy loop asks thousands of times
  fs::remove_all(d);
}

// A start names no program: nothing is started, and the error says so.
TEST(kit_os, a_start_without_a_program_says_so) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{}, std::vector<std::string>{""}, std::vector<std::string>{"", "job"}}) {
    SCOPED_TRACE(argv.size());
    const os::start_result r = os::start(argv, {});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, "no program named");
  }
}
