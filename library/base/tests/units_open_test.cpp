// Opening units with a status, an action and a position; stepping back a line.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/units.h"

namespace {

std::string scratch(const char* name) { return "/tmp/units_open_" + std::to_string(getpid()) + "_" + name; }
std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
void put(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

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
  // Only a staged unit commits; a folder in the way of the file keeps the
  // folder and leaves no temporary.
  ASSERT_TRUE(unit_open(41, tmp, unit_mode::write));
  EXPECT_FALSE(unit_commit(41));
  unit_close(41);
  std::remove(tmp.c_str());
  std::remove(f.c_str());
  ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
  ASSERT_TRUE(unit_open_staged(41, f));
  EXPECT_FALSE(unit_commit(41));
  EXPECT_FALSE(std::ifstream(tmp).good());
  ::rmdir(f.c_str());
  // No temporary in a folder that does not exist; no commit of a unit that is not connected.
  EXPECT_FALSE(unit_open_staged(41, scratch("none") + "/x.txt"));
  EXPECT_FALSE(unit_connected(41));
  EXPECT_FALSE(unit_commit(41));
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

}  // namespace
