// No result of a console run over one of its inputs, however the two are
// named (a link, another name of the file, "./" and ".." in the path) and in
// whichever order the run reads and names them; an input that is no file
// said in one line.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/run_files.h"
#include "base/units.h"
#include "file_bytes.h"  // slurp, put

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, with the input "in.dat" in it.
struct folder {
  fs::path dir;
  folder() {
    dir = fs::temp_directory_path() / ("run_files_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    put((dir / "in.dat").string(), "measured\n");
  }
  ~folder() { fs::remove_all(dir); }
  std::string at(const std::string& name) const { return (dir / name).string(); }
};

// Runs body in a child as a console program; its exit status (4 when the
// body ran to its end) and what it said.
std::pair<int, std::string> console_child(const std::function<void()>& body) {
  int out[2];
  if (::pipe(out) != 0) return {-1, ""};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    unit_catch_interrupts();
    body();
    std::fflush(stdout);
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

void read_it(const std::string& path) {
  ASSERT_TRUE(unit_open(20, path, unit_mode::read));
  std::string line;
  unit_read_line(20, line);
  unit_close(20);
}

void stage_and_commit(const std::string& path) {
  ASSERT_TRUE(unit_open_staged(21, path));
  unit_write(21, "merged\n");
  ASSERT_TRUE(unit_commit(21));
}

// How the result is made the same file as in.dat before the run.
enum class same_as { link, hard_link, dotted_name, none };

void prepare(const folder& f, same_as how, const std::string& result) {
  if (how == same_as::link) fs::create_symlink("in.dat", f.at(result));
  if (how == same_as::hard_link) fs::create_hard_link(f.at("in.dat"), f.at(result));
}

// How the run writes its result.
enum class written { staged, kept, listing };

void name_result(written w, const std::string& p) {
  if (w == written::staged) ASSERT_TRUE(unit_open_staged(21, p));
  if (w == written::kept) ASSERT_TRUE(unit_keep_earlier(p));
  if (w == written::listing) ASSERT_TRUE(unit_open_file(22, p, unit_status::replace, unit_action::write));
}

void write_result(written w, const std::string& p) {
  if (w == written::staged) {
    unit_write(21, "merged\n");
    unit_commit(21);
  }
  if (w == written::kept) {
    put(unit_result_name(p), "merged\n");
    unit_drop_earlier();
  }
  if (w == written::listing) {
    unit_write(22, "listing\n");
    unit_close(22);
  }
}

TEST(run_files, a_result_that_is_an_input_ends_the_run_before_it_is_written) {
  enum class read_by { unit, lines, check };
  struct row {
    const char* what;
    same_as how;
    read_by read;
    written write;
    bool result_first;  // the result named before the input is read
  };
  const row rows[] = {
      {"a staged result linked to the input read", same_as::link, read_by::unit, written::staged, false},
      {"a kept result that is another name of the input", same_as::hard_link, read_by::lines, written::kept, false},
      {"the input's own name with .. in it", same_as::dotted_name, read_by::check, written::staged, false},
      {"a listing opened over the input", same_as::link, read_by::unit, written::listing, false},
      {"the input read after the result was named", same_as::link, read_by::unit, written::staged, true},
      {"the input read after a kept result was named", same_as::hard_link, read_by::lines, written::kept, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    folder f;
    prepare(f, r.how, "out.int");
    fs::create_directories(f.dir / "sub");
    const std::string result = r.how == same_as::dotted_name ? f.at("sub/../in.dat") : f.at("out.int");
    const std::string input = f.at("in.dat");
    const auto read = [&] {
      if (r.read == read_by::unit) read_it(input);
      if (r.read == read_by::lines) ASSERT_TRUE(read_text_lines(input).has_value());
      if (r.read == read_by::check) ASSERT_TRUE(unit_input_file(input));
    };
    const auto [status, said] = console_child([&] {
      if (r.result_first) {
        name_result(r.write, result);
        read();
      } else {
        read();
        name_result(r.write, result);
      }
      write_result(r.write, result);
    });
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find(" => " + run_files_clash_text(result, input) + "\n"), std::string::npos) << said;
    EXPECT_EQ(slurp(input), "measured\n");
    for (const auto& e : fs::directory_iterator(f.dir))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

TEST(run_files, results_that_are_other_files_or_the_runs_own_read_back_go_through) {
  folder f;
  const std::string input = f.at("in.dat");
  // A result of the same folder but another file; then a result committed,
  // read back by the run and written again, as a listing is exported and
  // then completed (the run's own output is no input of it).
  const auto [status, said] = console_child([&] {
    read_it(input);
    stage_and_commit(f.at("out.int"));
    read_it(f.at("out.int"));
    ASSERT_TRUE(read_text_lines(f.at("out.int")).has_value());
    stage_and_commit(f.at("out.int"));
    for (int pass = 0; pass < 2; ++pass) {  // a listing written, read back, written again
      ASSERT_TRUE(unit_open_file(22, f.at("out.lst"), unit_status::replace, unit_action::write));
      unit_write(22, "listing\n");
      unit_close(22);
      read_it(f.at("out.lst"));
    }
    ASSERT_TRUE(unit_keep_earlier(f.at("out.pks")));
    put(unit_result_name(f.at("out.pks")), "peaks\n");
    read_it(f.at("out.pks"));  // the run's own temporary
    unit_drop_earlier();
  });
  EXPECT_EQ(status, 4) << said;
  EXPECT_EQ(said, "");
  EXPECT_EQ(slurp(f.at("out.int")), "merged\n");
  EXPECT_EQ(slurp(f.at("out.pks")), "peaks\n");
  EXPECT_EQ(slurp(input), "measured\n");
}

TEST(run_files, outside_a_console_run_nothing_is_refused_and_same_file_tells) {
  folder f;
  fs::create_symlink("in.dat", f.at("link.int"));
  fs::create_hard_link(f.at("in.dat"), f.at("other.int"));
  EXPECT_TRUE(run_same_file(f.at("link.int"), f.at("in.dat")));
  EXPECT_TRUE(run_same_file(f.at("other.int"), f.at("in.dat")));
  EXPECT_TRUE(run_same_file(f.at("./in.dat"), f.at("in.dat")));
  EXPECT_TRUE(run_same_file(f.at("none.int"), f.at("./none.int")));  // neither there yet
  EXPECT_FALSE(run_same_file(f.at("none.int"), f.at("in.dat")));
  EXPECT_FALSE(run_same_file("", f.at("in.dat")));
  // A window program edits and saves one file on purpose.
  read_it(f.at("in.dat"));
  stage_and_commit(f.at("in.dat"));
  EXPECT_EQ(slurp(f.at("in.dat")), "merged\n");
}

TEST(run_files, an_input_that_is_no_file_is_said_for_what_it_is_once) {
  folder f;
  fs::create_directory(f.at("folder.dat"));
  ASSERT_EQ(::mkfifo(f.at("pipe.dat").c_str(), 0600), 0);
  const auto [status, said] = console_child([&] {
    EXPECT_FALSE(unit_input_is_no_file(f.at("in.dat")));
    EXPECT_FALSE(unit_input_is_no_file(f.at("missing.dat")));
    EXPECT_TRUE(unit_input_is_no_file(f.at("folder.dat")));
    EXPECT_FALSE(unit_open(20, f.at("pipe.dat"), unit_mode::read));  // said here
    EXPECT_TRUE(unit_input_is_no_file(f.at("pipe.dat")));            // not again
    if (::testing::Test::HasFailure()) ::_exit(3);
  });
  EXPECT_EQ(status, 4);
  EXPECT_EQ(said, " => The input " + f.at("folder.dat") + " is not read: Is a folder, not a file\n => The input " +
                      f.at("pipe.dat") + " is not read: Is a named pipe (FIFO), not a file\n");
}

// Runs a program (an argument vector, no shell) quietly; true when it ends 0.
bool runs(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An exFAT image mounted for the test (exfat-fuse through a loop device),
// where this process may make one.
struct exfat_mount {
  fs::path dir, image;
  std::string device;
  bool mounted = false;
  exfat_mount() {
    dir = fs::temp_directory_path() / ("run_files_exfat_" + std::to_string(::getpid()));
    image = dir.string() + ".img";
    fs::create_directories(dir);
    { std::ofstream(image, std::ios::binary); }
    fs::resize_file(image, 16 << 20);
    if (!runs({"mkfs.exfat", image.c_str()})) return;
    const std::string list = dir.string() + ".loop";
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::execlp("losetup", "losetup", "-f", "--show", image.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    device = slurp(list);
    fs::remove(list);
    while (!device.empty() && device.back() == '\n') device.pop_back();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || device.empty()) return;
    mounted = runs({"mount.exfat-fuse", device.c_str(), dir.c_str()});
  }
  ~exfat_mount() {
    if (mounted) runs({"umount", dir.c_str()});
    if (!device.empty()) runs({"losetup", "-d", device.c_str()});
    if (!mounted) fs::remove_all(dir);
    std::error_code ec;
    fs::remove(dir, ec);
    fs::remove(image, ec);
  }
};

// Names that differ only in letter case: two files on a disk that keeps both
// (and a name whose other spelling names nothing); one file in a folder that
// folds case, though its mount numbers each spelling as a node of its own, and
// there the result so named ends the run before it is written.
TEST(run_files, names_equal_but_for_letter_case_are_one_file_where_the_folder_folds_case) {
  folder f;
  put(f.at("P21N.INT"), "measured\n");
  EXPECT_FALSE(run_same_file(f.at("P21N.INT"), f.at("p21n.int")));  // nothing at the other spelling
  put(f.at("p21n.int"), "another file\n");
  EXPECT_FALSE(run_same_file(f.at("P21N.INT"), f.at("p21n.int")));  // two entries
  EXPECT_FALSE(run_same_file(f.at("P21N.INT"), f.at("p21n.rej")));
  // One spelling in another folder.
  fs::create_directory(f.at("sub"));
  put(f.at("Q.DAT"), "here\n");
  put(f.at("sub/q.dat"), "elsewhere\n");
  put(f.at("sub/Q.DAT"), "elsewhere\n");
  EXPECT_FALSE(run_same_file(f.at("Q.DAT"), f.at("sub/q.dat")));
  EXPECT_FALSE(run_same_file(f.at("Q.DAT"), f.at("sub/Q.DAT")));

  exfat_mount m;
  if (!m.mounted) GTEST_SKIP() << "no exFAT image can be mounted here (mkfs.exfat, losetup, exfat-fuse, root)";
  const std::string in = (m.dir / "P21N.INT").string(), out = (m.dir / "p21n.int").string();
  put(in, "measured\n");
  EXPECT_TRUE(run_same_file(in, out));
  EXPECT_TRUE(run_same_file(out, in));
  EXPECT_FALSE(run_same_file(in, (m.dir / "p21n.rej").string()));
  put((m.dir / "P21N.REJ").string(), "rejected\n");  // named in another case too: still another file
  EXPECT_FALSE(run_same_file(in, (m.dir / "p21n.rej").string()));
  EXPECT_FALSE(run_same_file((m.dir / "p21n.int").string(), (m.dir / "P21N.REJ").string()));
  const auto [status, said] = console_child([&] {
    read_it(in);
    stage_and_commit(out);
  });
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find(run_files_clash_text(out, in)), std::string::npos) << said;
  EXPECT_EQ(slurp(in), "measured\n");
}

}  // namespace
