#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "base/units.h"

namespace fs = std::filesystem;

namespace {
fs::path scratch_dir(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("suite_base_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(units, write_read_and_free_unit_search) {
  const fs::path d = scratch_dir("units");
  const std::string f = (d / "a.txt").string();
  const int u = unit_find_free(10);
  EXPECT_EQ(u, 10);
  ASSERT_TRUE(unit_open(u, f, unit_mode::write));
  EXPECT_TRUE(unit_connected(u));
  EXPECT_EQ(unit_find_free(10), 11);
  EXPECT_TRUE(unit_write(u, "one\r\n"));
  EXPECT_TRUE(unit_write_line(u, "two"));
  EXPECT_TRUE(unit_write(u, "three"));
  unit_close(u);
  EXPECT_FALSE(unit_connected(u));
  ASSERT_TRUE(unit_open(u, f, unit_mode::read));
  std::string l;
  EXPECT_FALSE(unit_write(u, "x"));  // read-only
  ASSERT_TRUE(unit_read_line(u, l));
  EXPECT_EQ(l, "one");  // CR LF read like LF
  ASSERT_TRUE(unit_read_line(u, l));
  EXPECT_EQ(l, "two");
  ASSERT_TRUE(unit_read_line(u, l));
  EXPECT_EQ(l, "three");
  EXPECT_FALSE(unit_read_line(u, l));
  unit_rewind(u);
  ASSERT_TRUE(unit_read_line(u, l));
  EXPECT_EQ(l, "one");
  unit_close(u);
  EXPECT_FALSE(unit_open(u, (d / "missing" / "x").string(), unit_mode::read));
  EXPECT_FALSE(unit_open(6, f, unit_mode::write));  // the console units are not files
  fs::remove_all(d);
}

TEST(units, console_capture_and_feed) {
  std::string out;
  unit_capture_stdout(&out);
  unit_write_line(unit_stdout, " hello");
  unit_capture_stdout(nullptr);
  EXPECT_EQ(out, " hello\n");
  const std::string in = "first\r\nsecond";
  unit_feed_stdin(&in);
  std::string l;
  ASSERT_TRUE(unit_read_line(unit_stdin, l));
  EXPECT_EQ(l, "first");
  ASSERT_TRUE(unit_read_line(unit_stdin, l));
  EXPECT_EQ(l, "second");
  EXPECT_FALSE(unit_read_line(unit_stdin, l));
  unit_feed_stdin(nullptr);
}

TEST(paths, both_separators_and_extensions) {
  EXPECT_EQ(normal_path("C:\\data\\run1\\job.pcr"), "C:/data/run1/job.pcr");
  EXPECT_EQ(path_folder("data\\run1/job.pcr"), "data/run1/");
  EXPECT_EQ(path_file_name("data\\run1\\job.pcr"), "job.pcr");
  EXPECT_EQ(path_stem("data\\run.1\\job.pcr"), "data\\run.1\\job");
  EXPECT_EQ(path_stem("data/run.1/job"), "data/run.1/job");
  EXPECT_EQ(path_extension("a/b.c/job.PRF"), ".PRF");
  EXPECT_EQ(path_extension("a/b.c/job"), "");
  EXPECT_EQ(path_join("a\\b", "c.dat"), "a/b/c.dat");
  EXPECT_EQ(path_join("", "c.dat"), "c.dat");
}

TEST(paths, derived_file_found_whatever_its_case) {
  const fs::path d = scratch_dir("case");
  std::ofstream(d / "JOB.Prf") << "x\r\ny\n";
  auto f = find_file_any_case((d / "job.prf").string());
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(path_file_name(*f), "JOB.Prf");
  EXPECT_FALSE(find_file_any_case((d / "job.sum").string()).has_value());
  auto lines = read_text_lines(*f);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{"x", "y"}));
  EXPECT_FALSE(read_text_lines((d / "none.txt").string()).has_value());
  EXPECT_EQ(split_lines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  fs::remove_all(d);
}

// Bytes no text holds, and the line they stand on: tabs, form feeds, CRs and
// bytes above 127 (UTF-8, Latin-1) are text.
TEST(paths, the_first_line_that_is_no_text) {
  using lines = std::vector<std::string>;
  const struct {
    lines text;
    std::size_t line;
  } cases[] = {
      {{}, 0},
      {{"a\tb\f", "caf\xc3\xa9 \xe9\r", "~"}, 0},
      {{"a", std::string("b\0c", 3)}, 2},
      {{"\x1b[0m"}, 1},
      {{"ok", "ok", "\x7f"}, 3},
      {{"\x1f", "\x01"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(first_binary_line(c.text), c.line) << ::testing::PrintToString(c.text);
}

// Every line end a text file may carry: LF (Unix), CR LF (Windows) and a lone
// CR (older Macintosh programs), mixed in one file too; a last line without
// its line end counts, an empty text has no lines.
TEST(paths, lines_split_at_every_line_end) {
  using lines = std::vector<std::string>;
  const struct {
    const char* text;
    lines expected;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"\r", {""}},
      {"\r\n", {""}},
      {" 1.0 2.0\r 3.0\t4.0\r", {" 1.0 2.0", " 3.0\t4.0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.expected) << "text: " << c.text;
  // The same through a file.
  const fs::path d = scratch_dir("cr");
  std::ofstream(d / "mac.txt", std::ios::binary) << "TITLE\r1 2\r3 4\r";
  auto read = read_text_lines((d / "mac.txt").string());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (lines{"TITLE", "1 2", "3 4"}));
  // And line by line, on a unit and on the console input.
  for (const char* text : {"TITLE\r1 2\r3 4\r", "TITLE\r\n1 2\n3 4", "TITLE\n1 2\r\n3 4\r\n"}) {
    std::ofstream(d / "unit.txt", std::ios::binary) << text;
    const int u = unit_find_free(20);
    ASSERT_TRUE(unit_open(u, (d / "unit.txt").string(), unit_mode::read));
    lines got;
    for (std::string l; unit_read_line(u, l);) got.push_back(l);
    unit_close(u);
    EXPECT_EQ(got, (lines{"TITLE", "1 2", "3 4"})) << "file: " << text;
    const std::string in = text;
    unit_feed_stdin(&in);
    got.clear();
    for (std::string l; unit_read_line(unit_stdin, l);) got.push_back(l);
    unit_feed_stdin(nullptr);
    EXPECT_EQ(got, (lines{"TITLE", "1 2", "3 4"})) << "console: " << text;
  }
  fs::remove_all(d);
}

// A byte-order mark that starts a text file (an editor's "UTF-8 with BOM")
// is no text of the first line, read whole or line by line, after a rewind
// and a step back too; the same three bytes later in the file are text.
TEST(paths, byte_order_mark_at_the_start_passed_over) {
  using lines = std::vector<std::string>;
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string text;
    lines expected;
  } cases[] = {
      {bom + "TITLE x\nCELL 1\n", {"TITLE x", "CELL 1"}},
      {bom + "TITLE x\r\nCELL 1", {"TITLE x", "CELL 1"}},
      {bom, {}},
      {bom + "\n", {""}},
      {"\xEF\xBBTITLE\n", {"\xEF\xBBTITLE"}},  // no whole mark: kept as it is
      {"\xEF" "A\xBFTITLE\n", {"\xEF" "A\xBFTITLE"}},
      {"\xEF\xBB", {"\xEF\xBB"}},
      {"TITLE\n" + bom + "CELL\n", {"TITLE", bom + "CELL"}},
      {"AB", {"AB"}},
  };
  const fs::path d = scratch_dir("bom");
  const std::string f = (d / "bom.txt").string();
  for (const auto& c : cases) {
    std::ofstream(f, std::ios::binary | std::ios::trunc) << c.text;
    const auto whole = read_text_lines(f);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, c.expected) << "read whole: " << c.text;
    const int u = unit_find_free(20);
    ASSERT_TRUE(unit_open(u, f, unit_mode::read));
    lines got;
    for (std::string l; unit_read_line(u, l);) got.push_back(l);
    EXPECT_EQ(got, c.expected) << "by lines: " << c.text;
    if (!c.expected.empty()) {
      unit_rewind(u);
      std::string l;
      ASSERT_TRUE(unit_read_line(u, l));
      EXPECT_EQ(l, c.expected[0]) << "after a rewind: " << c.text;
      unit_backspace(u);
      ASSERT_TRUE(unit_read_line(u, l));
      EXPECT_EQ(l, c.expected[0]) << "after a step back: " << c.text;
    }
    unit_close(u);
  }
  fs::remove_all(d);
}

TEST(paths, what_stands_where_a_file_is_asked_for) {
  const fs::path d = scratch_dir("describe");
  std::ofstream(d / "file.txt") << "x\n";
  fs::create_directory(d / "folder");
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
  fs::create_symlink(d / "file.txt", d / "link");
  fs::create_symlink(d / "folder", d / "link_to_folder");
  EXPECT_EQ(describe_non_regular_file((d / "file.txt").string()), "");
  EXPECT_EQ(describe_non_regular_file((d / "link").string()), "");
  EXPECT_EQ(describe_non_regular_file((d / "missing").string()), "");
  EXPECT_EQ(describe_non_regular_file(""), "");
  EXPECT_EQ(describe_non_regular_file((d / "folder").string()), "a folder");
  EXPECT_EQ(describe_non_regular_file((d / "link_to_folder").string()), "a folder");
  // Told without opening it: a FIFO with no writer would hold an open up.
  EXPECT_EQ(describe_non_regular_file((d / "pipe").string()), "a FIFO (named pipe)");
  EXPECT_EQ(describe_non_regular_file("/dev/null"), "a character device");
  fs::remove_all(d);
}
