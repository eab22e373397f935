// Case, words, numbers with and without deviations, free units, text sets.
#include "text/string_utilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "base/units.h"

namespace {

// The characters next to the letter ranges (@, [, {) and bytes above 127 must pass unchanged,
// which catches a range test that is off by one or depends on the locale.
TEST(CaseAndBlanks, ConvertsOnlyAsciiLetters) {
  EXPECT_EQ(u_case("abz AZ 09_{}\t\xe9"), "ABZ AZ 09_{}\t\xe9");
  EXPECT_EQ(l_case("ABZ az 09@[\xc9"), "abz az 09@[\xc9");
  text<6> t("aBc");
  EXPECT_EQ(u_case(t).view(), "ABC   ");
  // ucase and lcase change their argument in place, whereas u_case and l_case return the result.
  ucase(t);
  EXPECT_EQ(t.view(), "ABC   ");
  lcase(t);
  EXPECT_EQ(t.view(), "abc   ");
  std::string s = "Mixed Case";
  ucase(s);
  EXPECT_EQ(s, "MIXED CASE");
}

TEST(CaseAndBlanks, PackStringKeepsTrimmedLengthAndTabs) {
  EXPECT_EQ(pack_string(" a b\tc  "), "ab\tc  ");  // trimmed length 6, 4 characters kept
  // A blank text has trimmed length 0, so nothing is left, not even padding.
  EXPECT_EQ(pack_string("    "), "");
  EXPECT_EQ(pack_string("abc"), "abc");
}

// The line keeps its size: the rest moves to the front and blanks fill the end. "a,b\tc d" has 7
// characters and becomes "c d" with four blanks. The rest length counts inner blanks but not the
// padding, so it is 3 there.
TEST(Cutst, TakesFirstWordAndLeftAdjustsRest) {
  struct row {
    const char* line;
    const char* word;
    int word_length, rest_length;
    const char* rest;
  };
  const row rows[] = {
      {"  abc  def", "abc", 3, 3, "def       "},
      {"abc", "abc", 3, 0, "   "},
      {"     ", "", 0, 0, "     "},
      // A tab separates words as a blank does; a comma does not.
      {"a,b\tc d", "a,b", 3, 3, "c d    "},
      {"\t\tab\t \tc", "ab", 2, 1, "c       "},
  };
  for (const row& r : rows) {
    std::string line = r.line;
    // Junk start values prove that the word and both lengths are set even for a blank line.
    std::string word = "junk";
    int nl = -1, nw = -1;
    cutst(line, &nl, &word, &nw);
    EXPECT_EQ(word, r.word) << r.line;
    EXPECT_EQ(nw, r.word_length) << r.line;
    EXPECT_EQ(nl, r.rest_length) << r.line;
    EXPECT_EQ(line, r.rest) << r.line;
  }
  // A word longer than the caller's text is cut there, its length still counted.
  text<12> line("  longword x");
  std::string word;
  int nw = 0;
  cutst(line, nullptr, &word, &nw);
  // cutst hands over the whole word here, and copying it into the text of four characters makes
  // the cut; the length 8 therefore belongs to the uncut word.
  text<4> short_word(word);
  EXPECT_EQ(short_word.view(), "long");
  EXPECT_EQ(nw, 8);
  EXPECT_EQ(line.view(), "x           ");
}

TEST(Getword, SplitsOnBlanksAndTabs) {
  std::vector<text<3>> words(4);
  int n = 0;
  getword("a,b c  longer\td", words, n);
  EXPECT_FALSE(string_error);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(words[0].view(), "a,b");
  EXPECT_EQ(words[1].view(), "c  ");
  EXPECT_EQ(words[2].view(), "lon");
  EXPECT_EQ(words[3].view(), "d  ");
}

TEST(Getword, StopsAtCapacity) {
  std::array<std::string, 2> words;
  int n = 0;
  getword("a b c", words, n);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message, "Dimension of DIRE exceeded");
  // On overflow the count goes one past the capacity, so it must not be used as an index bound
  // before string_error is checked.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(words[0], "a");
  EXPECT_EQ(words[1], "b");
  getword("", words, n);  // a good call clears the state
  EXPECT_FALSE(string_error);
  EXPECT_EQ(n, 0);
}

// The lists hold just the values that are read; elements of the result arrays beyond them are
// expected to be zero.
struct getnum_row {
  const char* line;
  int count;
  std::vector<float> reals;
  std::vector<int> ints;
  const char* error;  // nullptr: none
};

// In the table this message answers words with a character that cannot belong to a number, or with
// no digit in the mantissa. The other one answers a misplaced sign, a second point or exponent,
// and values out of range.
constexpr const char* not_number = "The variable cannot be computed as a number in GETNUM";
constexpr const char* limits = "Limits of digit variable exceeded in GETNUM";

// Reading stops at the first bad word, but the numbers before it stay counted: "1 1D3" gives 1.
// The integer is the whole part of the mantissa, cut toward zero and without the exponent, so
// "3e2" gives the real 300 and the integer 3.
TEST(Getnum, TableOfLines) {
  const getnum_row rows[] = {
      {"1 -2.5 3e2", 3, {1.0f, -2.5f, 300.0f}, {1, -2, 3}, nullptr},
      {"1.5E-2", 1, {0.015f}, {1}, nullptr},
      {"2E3", 1, {2000.0f}, {2}, nullptr},
      {"12.5 -.5 5. 007", 4, {12.5f, -0.5f, 5.0f, 7.0f}, {12, 0, 5, 7}, nullptr},
      {"1E 1E-", 2, {1.0f, 1.0f}, {1, 1}, nullptr},  // no exponent digits: exponent 0
      {"0E999 0.000", 2, {0.0f, 0.0f}, {0, 0}, nullptr},
      {"1E-99", 1, {0.0f}, {1}, nullptr},  // below the smallest real: zero
      {"1E-400", 1, {0.0f}, {1}, nullptr},  // below the smallest double too
      {"", 0, {}, {}, nullptr},
      {"   ", 0, {}, {}, nullptr},
      {"+1", 0, {}, {}, not_number},
      {"1,2", 0, {}, {}, not_number},
      {"1 1D3", 1, {1.0f}, {1}, not_number},
      {"1/2", 0, {}, {}, not_number},
      {"1\t2\t", 2, {1.0f, 2.0f}, {1, 2}, nullptr},  // tabs separate numbers
      {"1 2-3", 1, {1.0f}, {1}, limits},
      {"1E2.5", 0, {}, {}, limits},
      {"1EE2", 0, {}, {}, limits},
      // Malformed words are errors, not values.
      {"4 1.2.3", 1, {4.0f}, {4}, limits},
      {"-", 0, {}, {}, not_number},
      {".", 0, {}, {}, not_number},
      {"E", 0, {}, {}, not_number},
      {"E5", 0, {}, {}, not_number},
      {"-.E1", 0, {}, {}, not_number},
      // Beyond the range of a real.
      {"1E39", 0, {}, {}, limits},
      {"3.4E38", 1, {3.4e38f}, {3}, nullptr},
  };
  for (const getnum_row& r : rows) {
    std::array<float, 6> reals;
    std::array<int, 6> ints;
    // The value 9 is never expected at the end, so an element that getnum fails to zero shows up,
    // also on the error rows.
    reals.fill(9.0f);
    ints.fill(9);
    int n = -1;
    getnum(r.line, reals, ints, n);
    SCOPED_TRACE(r.line);
    EXPECT_EQ(n, r.count);
    EXPECT_EQ(string_error, r.error != nullptr);
    if (r.error) {
      EXPECT_EQ(string_error_message, r.error);
    }
    for (std::size_t i = 0; i < reals.size(); ++i) {
      EXPECT_EQ(reals[i], i < r.reals.size() ? r.reals[i] : 0.0f) << i;
      EXPECT_EQ(ints[i], i < r.ints.size() ? r.ints[i] : 0) << i;
    }
  }
}

TEST(Getnum, LowerCaseExponentAndExactRounding) {
  std::array<float, 3> reals;
  std::array<int, 3> ints;
  int n = 0;
  getnum("0.1 1.54056 -6.02214e23", reals, ints, n);
  ASSERT_EQ(n, 3);
  // The comparison is exact on purpose: the result must be the float nearest to the decimal text,
  // as the compiler's literal is. Summing digits in single precision could miss it by a last bit.
  EXPECT_EQ(reals[0], 0.1f);
  EXPECT_EQ(reals[1], 1.54056f);
  EXPECT_EQ(reals[2], -6.02214e23f);
}

TEST(Getnum, HugeIntegerPartSaturates) {
  std::array<float, 2> reals;
  std::array<int, 2> ints;
  int n = 0;
  getnum("123456789012 -99999999999.5", reals, ints, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ints[0], 2147483647);
  // The negative limit mirrors the positive one, so it is one above the smallest int. The real
  // keeps the true magnitude.
  EXPECT_EQ(ints[1], -2147483647);
  EXPECT_EQ(reals[0], 123456789012.0f);
}

TEST(Getnum, NeverWritesPastTheCapacity) {
  // The arrays sit inside a larger buffer whose guard elements must survive.
  std::array<float, 5> rbuf;
  std::array<int, 5> ibuf;
  rbuf.fill(-7.0f);
  ibuf.fill(-7);
  int n = 0;
  // The spans differ in size, and the smaller one sets the limit: two numbers are stored though a
  // third real would fit.
  getnum("1 2 3 4 5", std::span<float>(rbuf.data(), 3), std::span<int>(ibuf.data(), 2), n);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message, "Dimension of the number arrays exceeded in GETNUM");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(rbuf[0], 1.0f);
  EXPECT_EQ(rbuf[1], 2.0f);
  EXPECT_EQ(rbuf[2], 0.0f);  // zeroed as part of the caller's array
  EXPECT_EQ(rbuf[3], -7.0f);
  EXPECT_EQ(ibuf[2], -7);
  // Exactly full is fine.
  getnum("1 2", std::span<float>(rbuf.data(), 2), std::span<int>(ibuf.data(), 2), n);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(n, 2);
}

// As in getnum_row, the lists hold the leading elements and the rest must be zero.
struct std_row {
  const char* line;
  int count;
  std::vector<float> values, devs;
  const char* error;
};

// The digits in parentheses count units of the value's last written decimal, so -0.5(12) has the
// deviation 1.2. With an exponent that unit is scaled too: in 1.2E3(4) it is 0.1 times 1000, and
// the deviation is 400. Unlike getnum, a blank line is an error here.
TEST(GetnumStd, TableOfLines) {
  const char* wrong = "Wrong format using Standard values";
  const std_row rows[] = {
      {"1.234(5) 7 -0.5(12)", 3, {1.234f, 7.0f, -0.5f}, {0.005f, 0.0f, 1.2f}, nullptr},
      {"1234(5)", 1, {1234.0f}, {5.0f}, nullptr},
      {"0.31416(9)xyz", 1, {0.31416f}, {0.00009f}, nullptr},  // after ")" ignored
      // The deviation scales with the exponent of the value.
      {"1.2E3(4)", 1, {1200.0f}, {400.0f}, nullptr},
      {"12E2(3)", 1, {1200.0f}, {300.0f}, nullptr},
      {"1.25e-3(7)", 1, {0.00125f}, {0.00007f}, nullptr},
      {"", 0, {}, {}, "Blank line"},
      {"1.2(3", 0, {}, {}, wrong},
      {"1.2)3(", 0, {}, {}, wrong},
      {"1 2)", 1, {1.0f}, {0.0f}, wrong},
      {"1.2()", 1, {1.2f}, {0.0f}, "Bad format"},  // value counted, deviation failed
      {"(5)", 0, {}, {}, "Bad format"},
      {"abc", 0, {}, {}, "Bad format"},
      {"1.2(x)", 1, {1.2f}, {0.0f}, "Bad format"},
      {"1.2.3(4)", 0, {}, {}, "Bad format"},
  };
  for (const std_row& r : rows) {
    std::array<float, 4> v, d;
    v.fill(9.0f);
    d.fill(9.0f);
    int n = -1;
    getnum_std(r.line, v, d, n);
    SCOPED_TRACE(r.line);
    EXPECT_EQ(n, r.count);
    EXPECT_EQ(string_error, r.error != nullptr);
    if (r.error) {
      EXPECT_EQ(string_error_message, r.error);
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Values and deviations may differ by a few last bits, because scaling the deviation by
      // powers of ten need not round exactly.
      EXPECT_FLOAT_EQ(v[i], i < r.values.size() ? r.values[i] : 0.0f) << i;
      EXPECT_FLOAT_EQ(d[i], i < r.devs.size() ? r.devs[i] : 0.0f) << i;
    }
  }
}

TEST(GetnumStd, NeverWritesPastTheCapacity) {
  std::array<float, 4> v, d;
  v.fill(-7.0f);
  d.fill(-7.0f);
  int n = 0;
  // This time the values have the smaller span, so both limits are covered. d[2] lies inside its
  // span and is zeroed; v[2] and d[3] lie outside and keep the guard value.
  getnum_std("1(1) 2(2) 3(3)", std::span<float>(v.data(), 2), std::span<float>(d.data(), 3), n);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message, "Dimension of the number arrays exceeded in GETNUM_STD");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_EQ(v[2], -7.0f);
  EXPECT_EQ(d[1], 2.0f);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_EQ(d[3], -7.0f);
}

TEST(GetLogunit, FirstUnconnectedUnit) {
  int unit = 0;
  get_logunit(unit);
  // This holds only while no earlier test in the process leaves unit 1 connected. The assertion is
  // fatal because the steps below open units 1 and 2 themselves.
  ASSERT_EQ(unit, 1);
  const std::string path = ::testing::TempDir() + "get_logunit_" + std::to_string(::getpid()) + ".txt";
  ASSERT_TRUE(unit_open(1, path, unit_mode::write));
  ASSERT_TRUE(unit_open(2, path + "2", unit_mode::write));
  get_logunit(unit);
  EXPECT_EQ(unit, 3);
  // Units are shared by the whole process, so both are released for the tests that follow.
  unit_close(1);
  unit_close(2);
}

// Each text must pair with a different one of the other list. For a, a, b against a, b, b,
// checking that every text occurs in the other list would pass both ways; only the one-to-one
// pairing tells them apart.
TEST(EqualSetsText, OrderFreeOneToOne) {
  using L = std::vector<std::string>;
  EXPECT_TRUE(equal_sets_text(L{"x,y,z", "-x,-y,z"}, 2, L{"-x,-y,z", "x,y,z"}, 2));
  EXPECT_FALSE(equal_sets_text(L{"a", "b"}, 2, L{"a", "b", "c"}, 3));  // counts differ
  EXPECT_FALSE(equal_sets_text(L{"a", "a"}, 2, L{"a", "b"}, 2));      // duplicates count
  EXPECT_FALSE(equal_sets_text(L{"a", "b"}, 2, L{"a", "a"}, 2));
  EXPECT_FALSE(equal_sets_text(L{"a", "a", "b"}, 3, L{"a", "b", "b"}, 3));
  EXPECT_FALSE(equal_sets_text(L{"A"}, 1, L{"a"}, 1));    // case counts
  EXPECT_TRUE(equal_sets_text(L{"a", "z"}, 1, L{"a", "q"}, 1));  // only the first counts
  EXPECT_TRUE(equal_sets_text(L{}, 0, L{}, 0));
  EXPECT_FALSE(equal_sets_text(L{"a"}, 2, L{"a"}, 2));    // a count beyond the list
  std::vector<text<4>> t4 = {"a", "b"}, u4 = {"b", "a"};
  std::vector<text<5>> t5 = {"a", "b"};
  EXPECT_TRUE(equal_sets_text(t4, 2, u4, 2));
  // The same two texts in the same order still count as different, since the lengths of the
  // element types are compared as well.
  EXPECT_FALSE(equal_sets_text(t4, 2, t5, 2));  // element lengths differ
}

}  // namespace
