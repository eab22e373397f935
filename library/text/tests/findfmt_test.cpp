// Numeric lines checked against field templates, and the layouts built for them.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "base/units.h"
#include "text/string_utilities.h"

namespace {

struct fmt_row {
  const char* tmpl;
  const char* line;
  int code;
  const char* layout;  // on code 0
  int reached = -1;     // the fields the line reaches (the rest read as blanks), when given
};

TEST(Findfmt, TableOfLines) {
  const fmt_row rows[] = {
      {"IIF", "  12 -3  4.5", 0, "(i4,i3,f5.0)", 3},
      {"II", "12-3", 0, "(i2,i2)"},
      {"II", "1 2 3", 0, "(i1,i2)", 2},      // data after the template is ignored
      {"IIII", "1 2", 0, "(i1,i2,i1,i1)", 2},  // missing fields read as zero
      {"F3", " 2.5  abc", 0, "(f4.0,tr2,a3)"},
      {"F", "1.E-3", 0, "(f5.0)"},
      {"ff", "1.5-2.3", 0, "(f3.0,f4.0)", 2},
      {"F", "+1.5d+02", 0, "(f8.0)"},
      {"FI", "2.5e1 +7", 0, "(f5.0,i3)"},
      {"4", "abcdef", 0, "(a4)"},            // a text field cut at its size; the rest is ignored
      {"II", "1  \t2", 0, "(i1,i4)"},        // a tab after blanks separates too
      {"I", "\t1", 0, "(i2)"},
      {"I2", "5", 0, "(i1,tr1,a2)", 1},
      {"I3I", "1 xy 2", 0, "(i1,tr1,a2,i2)", 3},
      {"II", "1\t2", 0, "(i1,i2)"},          // a tab that begins a field is a blank
      {"I", "1.5", 3, nullptr},
      {"I", ".5", 3, nullptr},
      {"F", "1.5.2", 4, nullptr},
      {"F", "1.5E2.5", 4, nullptr},          // a point in the exponent
      {"F", "1E5E3", 4, nullptr},            // a second exponent letter
      {"F", "1EE3", 4, nullptr},
      {"F", "+-1", 4, nullptr},              // two signs
      {"F", "1E+-3", 4, nullptr},
      {"I", "e5", 5, nullptr},
      {"I", "1e5", 5, nullptr},              // an integer field holds no exponent
      {"IX", "1 2", 6, nullptr},
      {"I F", "1 2", 6, nullptr},
      {"II", "1,2", 7, nullptr},
      {"I3", "12-ab", 10, nullptr},
      {"4I", "abcdef", 10, nullptr},
      {"I3", "12ab", 7, nullptr},
      {"F", "E5", 11, nullptr},
      {"F", "-E5", 11, nullptr},
      {"F", "1E", 11, nullptr},              // an exponent without digits: the reader refuses it
      {"F", "1E+", 12, nullptr},
      {"F", "1.5E- ", 12, nullptr},
      {"F", "- 1", 12, nullptr},
      {"I", "-", 12, nullptr},               // a sign alone at the end of the line
      {"F", ".", 0, "(f1.0)"},               // a point alone reads as zero
      {"F", " -.", 0, "(f3.0)"},
      {"FF", ".E5 .5", 0, "(f3.0,f3.0)"},
      {"I", ".", 3, nullptr},
      {"I3", "1  \tab", 8, nullptr},          // a tab after the blanks ends the text field
      {"I3", "12 \tab", 8, nullptr},
      {"I3", "12\tab", 0, "(i2,tr1,a2)"},     // a tab as the separator
      {"I3", "5\tab", 0, "(i1,tr1,a2)"},
      {"I3", "5\t", 8, nullptr},              // a separator and no text
      {"I3", "12 ab\tcd", 0, "(i2,tr1,a2)"},  // a tab ends the text
      {"I", "", 8, nullptr},
  };
  for (const fmt_row& r : rows) {
    SCOPED_TRACE(std::string(r.tmpl) + " | " + r.line);
    init_findfmt();
    std::string line = r.line, layout;
    findfmt(0, line, r.tmpl, layout);
    EXPECT_EQ(findfmt_error, r.code);
    if (r.code == 0) {
      EXPECT_EQ(layout, r.layout);
      if (r.reached >= 0) EXPECT_EQ(findfmt_fields_read, r.reached);
    } else {
      EXPECT_GE(findfmt_message.line_count, 3);
    }
  }
}

TEST(Findfmt, AcceptedPointsReadAndRefusedExponentsDoNot) {
  // What the check lets through reads with its layout; "1E" would not.
  float x = -1.0f, y = -1.0f;
  EXPECT_TRUE(read_fields(" -.", "(f3.0)", x));
  EXPECT_EQ(x, 0.0f);
  EXPECT_TRUE(read_fields(".E5 .5", "(f3.0,f3.0)", x, y));
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.5f);
  EXPECT_FALSE(read_fields("1E", "(f2.0)", x));
}

TEST(Findfmt, MessageOfABadCharacter) {
  init_findfmt(6);
  std::string line = "1,2", layout;
  findfmt(0, line, "II", layout);
  EXPECT_EQ(findfmt_error, 7);
  ASSERT_EQ(findfmt_message.line_count, 4);
  EXPECT_EQ(findfmt_message.lines[0], " FindFMT: invalid character in a numeric field !");
  EXPECT_EQ(findfmt_message.lines[1], " '1,2'");
  EXPECT_EQ(findfmt_message.lines[2], " --^");
  EXPECT_EQ(findfmt_message.lines[3], " => Please check your input file at line:    7 !");
  EXPECT_EQ(get_linenumber(), 7);
}

TEST(Findfmt, MessagesOfBlankTemplateFirstColumnAndLongLine) {
  init_findfmt();
  std::string line = "1 2", layout;
  findfmt(0, line, "   ", layout);
  EXPECT_EQ(findfmt_error, 1);
  ASSERT_EQ(findfmt_message.line_count, 3);
  EXPECT_EQ(findfmt_message.lines[0], " FindFMT: empty format descriptor (0 field) !");
  EXPECT_EQ(findfmt_message.lines[1], " '1 2'");
  EXPECT_EQ(findfmt_message.lines[2], " => Please check your input file at line:    1 !");

  init_findfmt();
  line = "x";
  findfmt(0, line, "I", layout);
  EXPECT_EQ(findfmt_error, 7);
  EXPECT_EQ(findfmt_message.lines[2], "   ^----");

  // A line longer than 129 characters is shown without apostrophes.
  init_findfmt();
  line = "1 2 x" + std::string(135, '9');
  findfmt(0, line, "III", layout);
  EXPECT_EQ(findfmt_error, 7);
  EXPECT_EQ(findfmt_message.lines[1], (" " + line).substr(0, 132));
  EXPECT_EQ(findfmt_message.lines[2], " ----^");
}

TEST(Findfmt, LayoutLengthExceeded) {
  init_findfmt();
  std::string line = "1 2 3", layout;
  findfmt(0, line, "III", layout, 0, 8);
  EXPECT_EQ(findfmt_error, 9);
  EXPECT_EQ(layout, "(i1,i2,i");
  EXPECT_EQ(findfmt_message.lines[0], " FindFMT: format string length exceeded !");
  // The fixed-text form takes its length from the layout text.
  text<9> lay;
  text<40> tline("1 2 3");
  findfmt(0, tline, "III", lay);
  EXPECT_EQ(findfmt_error, 9);
  text<12> lay12;
  findfmt(0, tline, "III", lay12);
  EXPECT_EQ(findfmt_error, 0);
  EXPECT_EQ(lay12.view(), "(i1,i2,i2)  ");
}

class FindfmtFile : public ::testing::Test {
 protected:
  int unit = 31;
  void open(const std::string& content) {
    // One file per test: CTest runs the tests of this fixture in parallel.
    const std::string path = ::testing::TempDir() + "findfmt_input_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_TRUE(unit_open(unit, path, unit_mode::read));
  }
  void TearDown() override { unit_close(unit); }
};

TEST_F(FindfmtFile, SkipsCommentsCountsLinesAndEchoes) {
  open("! comment\n\n  ! not a comment: a data line\n# x\n 3 4\r\n");
  init_findfmt(10);
  std::string line, layout, echo;
  unit_capture_stdout(&echo);
  findfmt(unit, line, "II", layout, unit_stdout);
  unit_capture_stdout(nullptr);
  // Line 13 holds "!" after blanks: a data line, and a bad one.
  EXPECT_EQ(findfmt_error, 7);
  EXPECT_EQ(get_linenumber(), 13);
  EXPECT_EQ(findfmt_message.lines[3], " => Please check your input file at line:   13 !");
  EXPECT_EQ(echo, "! comment\n\n  ! not a comment: a data line\n");
  findfmt(unit, line, "II", layout);
  EXPECT_EQ(findfmt_error, 0);
  EXPECT_EQ(line, " 3 4");
  EXPECT_EQ(layout, "(i2,i2)");
  EXPECT_EQ(get_linenumber(), 15);
}

TEST_F(FindfmtFile, EndOfFileAppendsAndNeverOverflows) {
  open("!only comments\n\n#\n");
  init_findfmt();
  std::string line, layout;
  findfmt(unit, line, "I", layout);
  EXPECT_EQ(findfmt_error, -1);
  EXPECT_EQ(get_linenumber(), 4);
  ASSERT_EQ(findfmt_message.line_count, 1);
  EXPECT_EQ(findfmt_message.lines[0], " => Non FATAL End of file !,  logical unit:   31");
  for (int k = 0; k < 7; ++k) findfmt(unit, line, "I", layout);
  EXPECT_EQ(findfmt_error, -1);
  EXPECT_EQ(findfmt_message.line_count, 5);
  EXPECT_EQ(findfmt_message.lines[4], " => Non FATAL End of file !,  logical unit:   31");
}

TEST(Findfmt, UnconnectedUnitIsAReadFailure) {
  init_findfmt();
  std::string line, layout;
  findfmt(77, line, "I", layout);
  EXPECT_EQ(findfmt_error, -100 - findfmt_status_unconnected);
  EXPECT_EQ(findfmt_message.lines[0], " FindFMT: data line FORTRAN read error nber:5005");
}

TEST(Findfmt, LineCounter) {
  init_findfmt(3);
  inc_linenum(4);
  EXPECT_EQ(get_linenumber(), 7);
  std::string line = "1", layout;
  findfmt(0, line, "I", layout);
  EXPECT_EQ(get_linenumber(), 8);
  init_findfmt();
  EXPECT_EQ(get_linenumber(), 0);
  EXPECT_EQ(findfmt_message.line_count, 0);
}

TEST(NumcolFromNumfmt, TotalWidths) {
  struct row {
    const char* layout;
    int width;
  };
  const row rows[] = {
      {"(f8.3,2i5,3x)", 21}, {"( F10.4 , e12.4 )", 22}, {"(i4,i3,f5.0)", 12}, {"(2G12.5)", 24}, {"(x,i2)", 2},
  };
  for (const row& r : rows) {
    init_err_string();
    int w = -1;
    numcol_from_numfmt(r.layout, w);
    EXPECT_EQ(w, r.width) << r.layout;
    EXPECT_FALSE(string_error) << r.layout;
  }
  for (const char* bad : {"(a4,i2)", "()", "(i2,tr2)"}) {
    init_err_string();
    int w = -1;
    numcol_from_numfmt(bad, w);
    EXPECT_EQ(w, 0) << bad;
    EXPECT_TRUE(string_error) << bad;
    EXPECT_EQ(string_error_message, "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
  }
}

// ---- property: what findfmt accepts, its layout reads as a plain split does ----

// A number word as a plain reader takes it (D exponents as E).
double plain_real(std::string w) {
  for (char& c : w)
    if (c == 'd' || c == 'D') c = 'E';
  return std::strtod(w.c_str(), nullptr);
}

// Splits a line of numeric fields: at blanks and tabs, and before a sign that
// follows anything but an exponent letter.
std::vector<std::string> plain_split(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else if ((c == '+' || c == '-') && !cur.empty() && std::string("EeDd+-").find(cur.back()) == std::string::npos) {
      out.push_back(cur);
      cur = std::string(1, c);
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Reads the line with the layout into one item per template field.
bool read_with(const std::string& line, const std::string& layout, const std::string& tmpl, std::vector<int>& iv,
               std::vector<float>& rv, std::vector<std::string>& sv) {
  iv.assign(tmpl.size(), -99);
  rv.assign(tmpl.size(), -99.0f);
  sv.assign(tmpl.size(), "?");
  std::vector<ritem> items;
  for (std::size_t k = 0; k < tmpl.size(); ++k) {
    if (tmpl[k] == 'I') {
      items.emplace_back(iv[k]);
    } else if (tmpl[k] == 'F') {
      items.emplace_back(rv[k]);
    } else {
      items.emplace_back(sv[k]);
    }
  }
  return read_layout(line, layout, items);
}

TEST(FindfmtProperty, GeneratedLinesReadAsTheirWords) {
  std::mt19937 gen(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  auto digits = [&](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + pick(0, 9));
    return s;
  };
  int accepted = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const int nfield = pick(1, 8);
    std::string tmpl, line;
    std::vector<std::string> words;
    for (int k = 0; k < nfield; ++k) {
      const int kind = pick(0, 5);
      std::string w;
      char t;
      if (kind <= 1) {
        t = 'I';
        w = (pick(0, 3) == 0 ? (pick(0, 1) ? "-" : "+") : "") + digits(pick(1, 6));
      } else if (kind <= 3) {
        t = 'F';
        w = pick(0, 3) == 0 ? (pick(0, 1) ? "-" : "+") : "";
        const int form = pick(0, 3);
        if (form == 0) w += digits(pick(1, 4));
        if (form == 1) w += digits(pick(1, 4)) + "." + digits(pick(0, 4));
        if (form == 2) w += "." + digits(pick(1, 4));
        if (form == 3) w += digits(pick(0, 3)) + "." + digits(pick(1, 3));
        if (pick(0, 3) == 0) {
          w += std::string(1, "EeDd"[pick(0, 3)]);
          if (pick(0, 1)) w += pick(0, 1) ? "-" : "+";
          w += digits(pick(1, 2));
        }
      } else {
        const int d = pick(1, 9);
        t = static_cast<char>('0' + d);
        const std::string alphabet = "abcXYZ019_/.*()";
        for (int c = pick(1, d); c > 0; --c) w += alphabet[static_cast<std::size_t>(pick(0, 14))];
      }
      // Separators: blanks, one tab, or (between numbers) a glued sign.
      const bool numeric = t == 'I' || t == 'F';
      const bool prev_numeric = k > 0 && (tmpl.back() == 'I' || tmpl.back() == 'F');
      std::string sep;
      const int s = pick(0, 5);
      if (k == 0) {
        sep = std::string(static_cast<std::size_t>(pick(0, 2)), ' ');
      } else if (s == 0) {
        sep = "\t";
      } else if (s == 1 && numeric && prev_numeric && (w[0] == '-' || w[0] == '+')) {
        sep = "";
      } else {
        sep = std::string(static_cast<std::size_t>(pick(1, 3)), ' ');
      }
      line += sep + w;
      tmpl += t;
      words.push_back(w);
    }
    // Sometimes fewer words than fields: the missing ones read as zero or blank.
    std::string full_tmpl = tmpl;
    if (pick(0, 4) == 0) full_tmpl += "IF5";
    std::string data = line, layout;
    init_findfmt();
    findfmt(0, data, full_tmpl, layout);
    ASSERT_EQ(findfmt_error, 0) << full_tmpl << " | " << line << " | " << findfmt_message.lines[0].str();
    ++accepted;
    std::vector<int> iv;
    std::vector<float> rv;
    std::vector<std::string> sv;
    ASSERT_TRUE(read_with(data, layout, full_tmpl, iv, rv, sv)) << line << " | " << layout;
    for (std::size_t k = 0; k < full_tmpl.size(); ++k) {
      SCOPED_TRACE(line + " | " + layout + " | field " + std::to_string(k + 1));
      const bool have = k < words.size();
      if (full_tmpl[k] == 'I') {
        EXPECT_EQ(iv[k], have ? std::stoi(words[k]) : 0);
      } else if (full_tmpl[k] == 'F') {
        EXPECT_EQ(rv[k], have ? static_cast<float>(plain_real(words[k])) : 0.0f);
      } else {
        EXPECT_EQ(trim_right(sv[k]), have ? words[k] : "");
      }
    }
  }
  EXPECT_EQ(accepted, 4000);
}

TEST(FindfmtProperty, AcceptedNoiseReadsAsItsWords) {
  // Lines of random characters against numeric templates: whatever findfmt
  // accepts must read without error and give the numbers of a plain split.
  std::mt19937 gen(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  const std::string alphabet = "  0123456789.+-eEdD,x\t";
  int accepted = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string tmpl;
    for (int k = pick(1, 5); k > 0; --k) tmpl += pick(0, 1) ? 'I' : 'F';
    std::string line;
    for (int k = pick(1, 16); k > 0; --k) line += alphabet[static_cast<std::size_t>(pick(0, 21))];
    std::string data = line, layout;
    init_findfmt();
    findfmt(0, data, tmpl, layout);
    if (findfmt_error != 0) continue;
    ++accepted;
    const std::vector<std::string> words = plain_split(line);
    bool too_long = false;  // integers beyond 32 bits are the reader's to refuse
    for (std::size_t k = 0; k < tmpl.size() && k < words.size(); ++k)
      too_long = too_long || (tmpl[k] == 'I' && words[k].size() > 9);
    if (too_long) continue;
    std::vector<int> iv;
    std::vector<float> rv;
    std::vector<std::string> sv;
    ASSERT_TRUE(read_with(data, layout, tmpl, iv, rv, sv)) << "'" << line << "' " << tmpl << " " << layout;
    for (std::size_t k = 0; k < tmpl.size(); ++k) {
      SCOPED_TRACE("'" + line + "' " + tmpl + " " + layout + " field " + std::to_string(k + 1));
      const bool have = k < words.size();
      if (tmpl[k] == 'I') {
        EXPECT_EQ(iv[k], have ? std::stoi(words[k]) : 0);
      } else {
        EXPECT_EQ(rv[k], have ? static_cast<float>(plain_real(words[k])) : 0.0f);
      }
    }
  }
  EXPECT_GT(accepted, 500);
}

}  // namespace
