// Tests of command-line access: argument copies, status codes, the joined command text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/command_line.h"

namespace {

// Starts the "program" with the given arguments (argument 0 is its name).
void start_with(std::vector<std::string> args) {
  args.insert(args.begin(), "/opt/suite/bin/dunsil");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  init_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, WithoutArguments) {
  start_with({});
  EXPECT_EQ(command_argument_count(), 0);

  text<20> value("junk");
  int length = -9, status = -9;
  get_command_argument(1, value, &length, &status);
  EXPECT_TRUE(value.blank());
  EXPECT_EQ(length, 0);
  EXPECT_EQ(status, 2);

  text<40> name;
  get_command_argument(0, name, &length, &status);
  EXPECT_EQ(name, "/opt/suite/bin/dunsil");
  EXPECT_EQ(length, 21);
  EXPECT_EQ(status, 0);

  text<30> command("junk");
  get_command(command, &length, &status);
  EXPECT_TRUE(command.blank());
  EXPECT_EQ(length, 0);
  EXPECT_EQ(status, 0);
}

TEST(CommandLine, ArgumentCopiesAndStatus) {
  start_with({"a.dat", "x", "sample.dat", "ab  "});
  EXPECT_EQ(command_argument_count(), 4);

  struct Case {
    int number;
    std::string expected;  // the value as a 4-character text
    int length, status;
  } cases[] = {
      {2, "x   ", 1, 0},
      {3, "samp", 4, 0},   // cut to the caller's text; the length is the cut length
      {4, "ab  ", 2, 0},   // trailing blanks of an argument do not count
      {-1, "    ", 0, 1},  // negative number
      {5, "    ", 0, 2},   // past the last argument
  };
  for (const auto& c : cases) {
    text<4> value("zzzz");
    int length = -9, status = -9;
    get_command_argument(c.number, value, &length, &status);
    EXPECT_EQ(std::string(value.view()), c.expected) << c.number;
    EXPECT_EQ(length, c.length) << c.number;
    EXPECT_EQ(status, c.status) << c.number;
  }

  text<1> one;
  int length = 0, status = -1;
  get_command_argument(2, one, &length, &status);
  EXPECT_EQ(one, "x");
  EXPECT_EQ(length, 1);
  EXPECT_EQ(status, 0);

  // Without a value the length is that of the whole argument.
  get_command_argument(3, &length, &status);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(status, 0);
}

TEST(CommandLine, LengthWithoutValueIsCutAt1000) {
  start_with({std::string(1200, 'q')});
  int length = 0;
  get_command_argument(1, &length);
  EXPECT_EQ(length, 1000);
}

TEST(CommandLine, CommandTextJoinsArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string command;
  } cases[] = {
      {{"a.dat", "x"}, "a.dat x"},
      {{"", "a", "  ", "b"}, "a b"},  // empty and blank arguments add nothing
      {{"a  ", "b"}, "a b"},          // one blank after the trimmed end
      {{" lead", "y"}, " lead y"},    // leading blanks are the argument's own
  };
  for (const auto& c : cases) {
    start_with(c.args);
    text<2000> command;
    int length = -1, status = -1;
    get_command(command, &length, &status);
    EXPECT_EQ(command, c.command);
    EXPECT_EQ(length, static_cast<int>(c.command.size()));
    EXPECT_EQ(status, 0);
  }
}

TEST(CommandLine, CommandTextIsBuiltOnceAndCutToTheCaller) {
  start_with({"a.dat", "x"});
  text<3> shorter;
  int length = 0;
  get_command(shorter, &length);
  EXPECT_EQ(shorter, "a.d");
  EXPECT_EQ(length, 7);  // the stored length, not the cut one
  text<10> again;
  get_command(again, &length);
  EXPECT_EQ(again, "a.dat x");
}

TEST(CommandLine, CommandTextStopsAt2000Columns) {
  start_with({std::string(1500, 'a'), std::string(1000, 'b'), "z"});
  text<2000> command;
  int length = 0;
  get_command(command, &length);
  EXPECT_EQ(length, 2000);
  EXPECT_EQ(command[1499], 'a');
  EXPECT_EQ(command[1500], ' ');
  EXPECT_EQ(command[1501], 'b');  // the second argument, cut at column 2000
  EXPECT_EQ(command[1999], 'b');
}

}  // namespace
