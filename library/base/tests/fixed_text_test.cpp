/*
 * Checks fixed-length text: assignment cuts or pads to the declared length, and comparison and
 * trimming disregard that padding. The last test joins mixed items into a fixed-length error
 * message, then clears flag and message together.
 */
#include "base/fixed_text.h"

#include <gtest/gtest.h>

#include "base/error_state.h"

TEST(fixed_text, assignment_cuts_or_pads_to_the_declared_length) {
  text<5> t = "ab";
  EXPECT_EQ(t.view(), "ab   ");
  t = "abcdefgh";
  EXPECT_EQ(t.view(), "abcde");
  text<3> u = t;
  EXPECT_EQ(u.view(), "abc");
  t.clear();
  EXPECT_TRUE(t.blank());
}

TEST(fixed_text, comparison_ignores_trailing_blanks_only) {
  text<8> a = "P 21";
  text<4> b = "P 21";
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == "P 21  ");
  EXPECT_FALSE(a == " P 21");
  EXPECT_FALSE(a == "P 2");
  EXPECT_EQ(a.trimmed(), "P 21");
  EXPECT_EQ(a.len_trim(), 4u);
  EXPECT_EQ(a.sub(3, 4), "21");
  // Columns 7 to 20 stop at the declared length 8, which leaves two padding blanks.
  EXPECT_EQ(a.sub(7, 20), "  ");
  EXPECT_EQ(trim_both("  x y  "), "x y");
}

TEST(fixed_text, field_helpers) {
  char f[4];
  assign_field(f, 4, "abcdef");
  EXPECT_EQ(std::string_view(f, 4), "abcd");
  assign_field(f, 4, "a");
  EXPECT_EQ(std::string_view(f, 4), "a   ");
  EXPECT_EQ(padded("xy", 4), "xy  ");
}

namespace {
thread_local bool demo_error = false;
thread_local text<20> demo_error_message;
}  // namespace

TEST(error_state, message_is_joined_cut_and_cleared) {
  set_error(demo_error, demo_error_message, " bad value ", 42, " in routine_with_a_long_name");
  EXPECT_TRUE(demo_error);
  // The text and number take 13 characters, so 7 more fit in the 20.
  EXPECT_EQ(demo_error_message.view(), " bad value 42 in rou");
  clear_error(demo_error, demo_error_message);
  EXPECT_FALSE(demo_error);
  EXPECT_TRUE(demo_error_message.blank());
}
