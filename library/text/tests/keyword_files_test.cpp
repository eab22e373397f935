// Loading text files into lines, and keyword lookups in them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "text/string_utilities.h"

namespace {

std::string write_file(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

TEST(NumberLines, CountsLinesOfAnyEnding) {
  struct row {
    const char* name;
    const char* content;
    int count;
  };
  const row rows[] = {
      {"three.txt", "a\nb\nc\n", 3},
      {"crlf.txt", "a\r\nb\r\n", 2},
      {"no_end.txt", "a\nb", 2},
      {"empty.txt", "", 0},
      {"blank_lines.txt", "\n\n", 2},
      {"cr.txt", "a\rb\rc\r", 3},  // older Macintosh programs
      {"cr_no_end.txt", "a\rb", 2},
      {"mixed.txt", "a\rb\r\nc\nd", 4},
  };
  for (const row& r : rows) {
    int n = -1;
    number_lines(write_file(r.name, r.content), n);
    EXPECT_EQ(n, r.count) << r.name;
  }
  // A missing file and a folder are errors naming them, not empty files.
  init_err_string();
  int n = -1;
  number_lines(::testing::TempDir() + "no_such_file.txt", n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message.trimmed(), "Not exist the file: " + ::testing::TempDir() + "no_such_file.txt");
  init_err_string();
  n = -1;
  number_lines(::testing::TempDir(), n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message.view().substr(0, 24), "Not a file but a folder:");
}

TEST(NumberLines, ConnectedFileIsLeftRewound) {
  const std::string path = write_file("connected.txt", "first\nsecond\n");
  ASSERT_TRUE(unit_open(17, path, unit_mode::read));
  std::string line;
  ASSERT_TRUE(unit_read_line(17, line));
  int n = 0;
  number_lines(path, n);
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(unit_read_line(17, line));
  EXPECT_EQ(line, "first");
  EXPECT_TRUE(unit_connected(17));
  std::vector<std::string> lines(2);
  reading_lines(path, 2, lines);
  EXPECT_EQ(lines[1], "second");
  ASSERT_TRUE(unit_read_line(17, line));
  EXPECT_EQ(line, "first");
  unit_close(17);
}

TEST(ReadingLines, LoadsCutsAndReportsMissingFile) {
  const std::string path = write_file("load.txt", "CELL 5 6 7\r\nspgr P 1\nshort\n");
  std::vector<text<6>> t(3);
  reading_lines(path, 3, t);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(t[0].view(), "CELL 5");
  EXPECT_EQ(t[2].view(), "short ");

  // More lines asked than the file holds: the rest is blank.
  std::vector<std::string> s(5, "old");
  reading_lines(path, 5, s);
  EXPECT_EQ(s[1], "spgr P 1");
  EXPECT_EQ(s[3], "");
  EXPECT_EQ(s[4], "");

  // More lines asked than the array holds: it is filled, never overrun.
  std::array<std::string, 2> two;
  reading_lines(path, 3, two);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message, "Dimension of the line array exceeded in READING_LINES");
  EXPECT_EQ(two[1], "spgr P 1");

  // Lines ended by a lone CR are lines too, and a keyword is found on them.
  const std::string mac = write_file("load_cr.txt", "TITLE Mac file\rCELL 5 6 7 90 90 90\rspgr P 1\r");
  std::vector<std::string> m(3);
  reading_lines(mac, 3, m);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(m, (std::vector<std::string>{"TITLE Mac file", "CELL 5 6 7 90 90 90", "spgr P 1"}));
  std::array<float, 8> r;
  std::array<int, 8> iv;
  int n = 0, first = 1;
  read_key_value(m, first, 3, "cell", r, iv, n);
  EXPECT_EQ(first, 2);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(r[2], 7.0f);

  std::vector<std::string> untouched(2, "keep");
  reading_lines(::testing::TempDir() + "no_such_file.txt", 2, untouched);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message.trimmed(), "Not exist the file: " + ::testing::TempDir() + "no_such_file.txt");
  EXPECT_EQ(untouched[0], "keep");
  reading_lines(::testing::TempDir(), 2, untouched);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(untouched[0], "keep");
}

// The lines of the lookup cases: a comment, a title that mentions the keyword,
// the real keyword line.
const std::vector<std::string> cell_file = {
    "! cell 1 2 3", "Title  Cell test", "# cell 9 9 9", "CELL 5.0 6.0 7.0 90 90 90", "   ", "cell 4 4 4",
};

TEST(ReadKeyValue, FindsKeywordAsFirstWordOnly) {
  std::array<float, 8> r;
  std::array<int, 8> iv;
  int n = 0, first = 1;
  read_key_value(cell_file, first, 6, "cell", r, iv, n);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(first, 4);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(r[0], 5.0f);
  EXPECT_EQ(r[5], 90.0f);
  // The next occurrence, from the line after.
  first = 5;
  read_key_value(cell_file, first, 6, "  CELL", r, iv, n);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(iv[2], 4);
  // A range that holds no keyword line.
  first = 1;
  read_key_value(cell_file, first, 3, "cell", r, iv, n);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(r[0], 0.0f);
}

// Tabs stand between words as blanks do, before the keyword and after it.
TEST(ReadKeyValue, TabsSeparateWords) {
  const std::vector<std::string> tabbed = {"\tcell\t5.0\t6.0 7.0\t90 90\t120"};
  std::array<float, 8> r;
  std::array<int, 8> iv;
  int n = 0, first = 1;
  read_key_value(tabbed, first, 1, "cell ", r, iv, n);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(first, 1);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(r[0], 5.0f);
  EXPECT_EQ(r[5], 120.0f);
  std::string rest;
  first = 1;
  read_key_str(std::vector<std::string>{"Spgr\tP 21/c"}, first, 1, "spgr", rest);
  EXPECT_EQ(rest, "P 21/c");
}

TEST(ReadKeyValue, RangesAndBadNumbers) {
  const std::vector<std::string> lines = {"SPGR  P 21/c", "cellerr 1 2", "wave", "atom Fe1 0.1"};
  std::array<float, 4> r;
  std::array<int, 4> iv;
  int n = 0, first = 1;
  read_key_value(lines, first, 99, "spgr", r, iv, n);  // last cut to the size
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message, "The variable cannot be computed as a number in GETNUM");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(n, 0);
  // The keyword may begin a longer first word.
  read_key_value(lines, first, 4, "cell", r, iv, n);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(n, 2);
  // Trailing blanks of the keyword must meet blanks: 'cell ' is a whole word.
  first = 1;
  read_key_value(lines, first, 4, "cell ", r, iv, n);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(n, 0);
  // Nothing after the keyword: count 0 without error, the index moves.
  read_key_value(lines, first, 4, "wave", r, iv, n);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(n, 0);
  // First index beyond the last searches nothing.
  first = 4;
  read_key_value(lines, first, 3, "atom", r, iv, n);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(n, 0);
}

TEST(ReadKeyValuest, ValuesWithDeviations) {
  const std::vector<std::string> lines = {"Cell 5.4309(2) 5.4309(2) 5.4309(2) 90 90 90", "wave"};
  std::array<float, 6> v, d;
  int n = 0, first = 1;
  read_key_valuest(lines, first, 2, "cell", v, d, n);
  EXPECT_FALSE(string_error);
  EXPECT_EQ(first, 1);
  ASSERT_EQ(n, 6);
  EXPECT_FLOAT_EQ(v[0], 5.4309f);
  EXPECT_FLOAT_EQ(d[0], 0.0002f);
  EXPECT_EQ(d[3], 0.0f);
  // Nothing after the keyword: getnum_std's "Blank line", the index stays.
  first = 1;
  read_key_valuest(lines, first, 2, "wave", v, d, n);
  EXPECT_TRUE(string_error);
  EXPECT_EQ(string_error_message, "Blank line");
  EXPECT_EQ(first, 1);
}

TEST(ReadKeyStr, RestOfLineAsWritten) {
  std::string t = "junk";
  int first = 1;
  read_key_str(cell_file, first, 6, "title", t);
  EXPECT_EQ(t, "Cell test");
  EXPECT_EQ(first, 2);
  first = 1;
  read_key_str(cell_file, first, 6, "cell", t);  // comments are skipped
  EXPECT_EQ(t, "5.0 6.0 7.0 90 90 90");
  EXPECT_EQ(first, 4);
  first = 1;
  read_key_str(cell_file, first, 6, "spgr", t);
  EXPECT_EQ(t, "");
  EXPECT_EQ(first, 1);
  // Lines held as fixed texts.
  std::vector<text<20>> fixed = {"  Spgr  P 21/c"};
  first = 1;
  read_key_strval(fixed, first, 1, "SPGR", t);
  EXPECT_EQ(t, "P 21/c");
}

TEST(ReadKeyStrval, FirstWordAndNumbers) {
  const std::vector<std::string> lines = {"! wave y 9", "wave x 1.54 1.54", "atom Fe1 Fe 0.1", "atom O1"};
  std::string t;
  std::array<float, 4> r;
  std::array<int, 4> iv;
  int n = 0, first = 1;
  read_key_strval(lines, first, 4, "wave", t, r, iv, n);  // the comment line is skipped
  EXPECT_EQ(first, 2);
  EXPECT_EQ(t, "x");
  ASSERT_EQ(n, 2);
  EXPECT_EQ(r[1], 1.54f);
  first = 1;
  read_key_strval(lines, first, 4, "atom", t, r, iv, n);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(t, "Fe1");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(r[0], 0.0f);
  EXPECT_TRUE(string_error);
  first = 4;
  read_key_strval(lines, first, 4, "atom", t, r, iv, n);
  EXPECT_EQ(t, "O1");
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(string_error);
}

// The lines of a keyword structure file that no program of the suite reads:
// misspelt keywords; never the keywords of another program sharing the file,
// comments, numbers, nor the atom lines of molecule and free-atom blocks.
TEST(ZkfKeywords, TheLinesNoProgramReads) {
  const std::vector<std::string> lines = {
      "Title  Sulfate",                     // 1 the library (TITL)
      "CELL 7.5 9.1 6.8 90 102 90",         // 2
      "CEL 7.5 9.1 6.8 90 102 90",          // 3 Trelisk's cell line
      "Spgr P 21/c",                        // 4
      "Ato  Ba   0.5 0.5 0.5 0.5 1",        // 5 misspelt, atom-like before any block
      "ATO Ba1 Ba 0.5 0.5 0.5",             // 6 misspelt
      "! MOL 5 commented",                  // 7 a comment
      "# another comment",                  // 8
      "",                                   // 9
      "DMA 3.0 10",                         // 10 misspelt DMAX
      "DMAX 3.0 10", "TOL 20", "SYST M", "BVPARM Sr+2 O-2 2.1 0.37", "DISTANCE", "xyz_frame 0 0 0",  // 11-16
      "MOL 5 Sulfate F",                    // 17 misspelt MOLE
      "MOLE 5 Sulfate F",                   // 18
      "S1   S     0.21500   0.11200   0.30800  0 0 0  0.80 1.0",  // 19 an atom of the block
      "  0.25 0.30 0.40 0 0 0 P NONE",      // 20 numbers
      "O1 O 0.3",                           // 21 not an atom line: two numbers short
      "\tSpg\tP 1",                         // 22 misspelt, after a tab
      "mOL 5 x F",                          // 23 misspelt, a small letter first
  };
  EXPECT_EQ(unknown_zkf_keyword_lines(lines), (std::vector<int>{5, 6, 10, 17, 21, 22, 23}));
  // A block of free atoms ("ATOM" and a count) begins atom lines too.
  EXPECT_EQ(unknown_zkf_keyword_lines(std::vector<std::string>{"O1 O 0.1 0.2 0.3", "ATOM 1", "O1 O 0.1 0.2 0.3"}),
            (std::vector<int>{1}));
  for (const char* w : {"Atom", "atoms", "cell", "CEL", "MOLEX", "molecule", "Xyz_Frame", "U_ij", "TOLERANCE", "HKL_1", "Symm"})
    EXPECT_TRUE(zkf_keyword_known(w)) << w;
  for (const char* w : {"Ato", "ATO", "CE", "DMA", "MOL", "Spg", "XYZ", "FOO"}) EXPECT_FALSE(zkf_keyword_known(w)) << w;
  EXPECT_EQ(unknown_keyword_text("x.zkf", 5, "  Ato  Ba 0.5  "),
            "Line 5 of the file x.zkf: Ato is no keyword of the file (passed over): Ato  Ba 0.5");
}

}  // namespace
