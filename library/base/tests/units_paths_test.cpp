#include <gtest/gtest.h>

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
