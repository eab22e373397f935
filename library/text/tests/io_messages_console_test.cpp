// Tests of the console build of the user messages: exact lines, where they go,
// and the pause that reads one line of input.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/units.h"
#include "text/io_messages.h"

namespace {

// Captures standard output and gives a file unit for the tests of unit output.
class ConsoleMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    unit_capture_stdout(&out_);
    // One file per test: CTest runs the tests of this fixture in parallel.
    path_ = ::testing::TempDir() + "io_messages_console_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    ASSERT_TRUE(unit_open(unit_, path_, unit_mode::write));
  }
  void TearDown() override {
    unit_capture_stdout(nullptr);
    unit_feed_stdin(nullptr);
    unit_close(unit_);
    std::remove(path_.c_str());
  }
  // What went to the unit so far.
  std::string unit_text() {
    unit_close(unit_);
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string out_;
  std::string path_;
  const int unit_ = 31;
};

TEST_F(ConsoleMessages, ErrorMessageFramesTheMessage) {
  const std::string framed = " ****\n **** ERROR:  Bad cell parameters  \n ****\n  \n";
  error_message(" Bad cell parameters  ");  // trailing blanks are written as passed
  EXPECT_EQ(out_, framed);

  out_.clear();
  error_message(" Bad cell parameters  ", unit_);
  EXPECT_EQ(out_, "");  // with a unit, only the unit
  EXPECT_EQ(unit_text(), framed);
}

TEST_F(ConsoleMessages, InfoMessageGoesToTheUnitUnlessToldOtherwise) {
  info_message("Reading file");
  EXPECT_EQ(out_, "  Reading file\n");

  out_.clear();
  info_message("to the listing", unit_);
  EXPECT_EQ(out_, "");

  info_message("to the console", unit_, 0);  // the third argument counts by its presence
  EXPECT_EQ(out_, "  to the console\n");
  EXPECT_EQ(unit_text(), "  to the listing\n");
}

TEST_F(ConsoleMessages, PrintMessPrefixes) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"", "  \n"},
      {"     ", "  \n"},
      {"Reading", " =>Reading\n"},  // the prefix is glued to the text
      {" Reading   ", " => Reading\n"},
      {"== Title ==  ", "== Title ==\n"},
      {"=> done", "=> done\n"},  // "=" first, whatever follows
      {"=", "=\n"},
      {" = note", " = note\n"},
      {"a=b", "a=b\n"},
      {"ab=c", " =>ab=c\n"},  // "=" counts only as the first or second character
  };
  for (const auto& c : cases) {
    out_.clear();
    print_mess(c.text);
    EXPECT_EQ(out_, c.line) << '"' << c.text << '"';
  }
}

TEST_F(ConsoleMessages, WriteScrollTextDropsTrailingBlanks) {
  write_scroll_text("  P 21/c   ", 1);
  write_scroll_text("");
  EXPECT_EQ(out_, "  P 21/c\n\n");
}

TEST_F(ConsoleMessages, WaitPromptsAndConsumesOneLine) {
  const std::string input = "first\nsecond\n";
  unit_feed_stdin(&input);

  wait();
  EXPECT_EQ(out_, " \n");

  out_.clear();
  wait(" Press <enter> to finish ");
  EXPECT_EQ(out_, " \n Press <enter> to finish ");  // the prompt does not end its line

  std::string rest;
  EXPECT_FALSE(unit_read_line(unit_stdin, rest));  // both lines were consumed
}

}  // namespace
