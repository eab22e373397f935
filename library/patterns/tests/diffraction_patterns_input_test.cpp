// What the readers make of the input itself: the line ends of every system,
// files that are no pattern files (refused with a message that names the
// file, the line and what was expected), and the plain numbers read straight
// from the lines, which must be the very floats the general readers give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "patterns/diffraction_patterns_mod.h"
#include "text/string_utilities.h"

namespace {

std::string temp_path(const std::string& name) {
  return ::testing::TempDir() + "/dpi_" + std::to_string(::getpid()) + "_" + name;
}

std::string write(const std::string& name, const std::string& content) {
  const std::string p = temp_path(name);
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::string with_line_ends(const std::string& lf_text, const char* end) {
  std::string s;
  for (char ch : lf_text) {
    if (ch == '\n') s += end;
    else s += ch;
  }
  return s;
}

// ==== LINE ENDS ====

// The same file with LF, CR LF and lone CR line ends gives the same pattern,
// in every reader (pesa.txt of the corpus is such a CR file).
TEST(LineEnds, EveryReaderReadsCrLfAndLoneCr) {
  std::string free = "Free format title\n10.0 0.5 15.0\n";
  for (int k = 0; k < 11; ++k) free += std::to_string(100 + k) + (k % 5 == 4 ? "\n" : " ");
  free += "\n";
  const struct {
    const char* mode;
    const char* name;
    std::string text;
  } files[] = {
      {"", "free.dat", free},
      {"XYSIGMA", "xy.dat", "x y file\n4.2 0.7\n4.25 0.8\n4.3 1\n4.35 0.5\n"},
      {"XYSIGMA", "xys.dat", "4.2 0.7 0.1\n4.25 0.8 0.2\n4.3 1 0.3\n"},
      {"SOCABIM", "a.uxd", "_2THETA=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_2THETACOUNTS\n10.00\t5\n10.02\t6\n10.04\t7\n"},
      {"PANALYTICAL", "a.udf",
       "SampleIdent,S,/\nDataAngleRange, 10.0, 11.0,/\nScanStepSize, 0.5,/\nRawScan\n       1,       2,       3/\n"},
      {"PANALYTICAL", "a.xrdml",
       "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n"
       "<endPosition>11.0</endPosition>\n</positions>\n<intensities unit=\"counts\">5 7 9</intensities>\n"},
      {"GSAS", "a.gss", "title\nBANK 1 3 1 CONST 1000 10 0 0 ESD\n   100.0    10.0   200.0    14.0   300.0    17.0\n"},
  };
  for (const auto& f : files) {
    diffraction_pattern ref;
    read_pattern_one(write(f.name, f.text), ref, f.mode);
    ASSERT_FALSE(diffpatt_error) << f.name << ": " << diffpatt_message.trimmed();
    ASSERT_GT(ref.npts, 0) << f.name;
    for (const char* end : {"\r\n", "\r"}) {
      diffraction_pattern p;
      read_pattern_one(write(f.name, with_line_ends(f.text, end)), p, f.mode);
      ASSERT_FALSE(diffpatt_error) << f.name << (end[1] ? " CR LF: " : " CR: ") << diffpatt_message.trimmed();
      EXPECT_EQ(p.npts, ref.npts) << f.name;
      EXPECT_EQ(p.x, ref.x) << f.name;
      EXPECT_EQ(p.y, ref.y) << f.name;
      EXPECT_EQ(p.sigma, ref.sigma) << f.name;
      EXPECT_EQ(p.title, ref.title) << f.name;
    }
  }
}

// ==== REFUSALS ====

const std::string xrdml_head = "<sample>\n<id>S1</id>\n</sample>\n<positions axis=\"2Theta\" unit=\"deg\">\n";

TEST(Refusals, FilesThatAreNoPatternFilesAreNamedWithTheirFault) {
  std::filesystem::create_directories(temp_path("folder.dat"));
  const struct {
    const char* name;  // "" for a name that is not there
    std::string content;
    const char* mode;
    std::string before, after;  // the message is before + the file's path + after
  } rows[] = {
      {"folder.dat", "", "XYSIGMA", " The file ", " is a directory, not a pattern file"},
      {"missing.dat", "", "XYSIGMA", " The file ", " doesn't exist"},
      {"empty.dat", "", "XYSIGMA", " The file ", " is empty: no pattern to read"},
      {"empty.xrdml", "", "PANALYTICAL", " The file ", " is empty: no pattern to read"},
      {"nul.dat", std::string("title\n1 2 3\n4 5\0 6\n", 19), "XYSIGMA", " The file ",
       " holds NUL bytes (line 3): a binary file, not a text pattern file"},
      {"control.dat", "title\n1 2 3\n\x01\x02\x03\n", "", " The file ", " is binary (line 3): not a text pattern file"},
      // A file of one line holding a NUL (a binary file without line ends).
      {"raw1.raw", std::string("RAW1.01\0\x05\x80", 10), "XYSIGMA", " The file ",
       " holds NUL bytes (line 1): a binary file, not a text pattern file"},
      {"list.xrdml", xrdml_head + "<listPositions>10.0 10.5 11.0</listPositions>\n</positions>\n", "PANALYTICAL",
       "XRDML positions given as a list are not read: ", ""},
      {"common.xrdml", xrdml_head + "<commonPosition>10.0</commonPosition>\n</positions>\n", "PANALYTICAL",
       " XRDML 2Theta positions without <startPosition> and <endPosition> (line 6): ", ""},
      {"bare.csv", "10.0,5\n10.5,6\n11.0,7\n", "PANALYTICAL",
       " PANalytical CSV file without its \"[Scan points]\" line (the header of the export): ", ""},
      {"words.dat", "title\n1 2 3\n1.5 2.5 3.5\n2 abc 4\n", "XYSIGMA",
       " Error reading X,Y, Sigma in profile DATA file: line 4 is not x y [sigma] of ", ""},
      {"comma.dat", "1 2 3\n1.5,2.5,3.5\n", "XYSIGMA",
       " Error reading X,Y, Sigma in profile DATA file: line 2 is not x y [sigma] of ", ""},
  };
  for (const auto& r : rows) {
    const std::string path = temp_path(r.name);
    const std::string n = r.name;
    if (n != "folder.dat" && n != "missing.dat") write(r.name, r.content);
    diffraction_pattern p;
    p.npts = 99;  // a record that held an earlier pattern
    read_pattern_one(path, p, r.mode);
    EXPECT_TRUE(diffpatt_error) << r.name;
    EXPECT_EQ(diffpatt_message.str(), r.before + path + r.after) << r.name;
  }
  std::filesystem::remove_all(temp_path("folder.dat"));
}

// A title line padded with NULs (as some exports write it) is not a binary
// file: the NULs read as blanks there, and the data lines are read.
TEST(Refusals, NulPaddedTitleLineIsRead) {
  diffraction_pattern p;
  read_pattern_one(write("padded.dat", std::string("PD-01\0\0\0\0\r\n20.0 5\r\n20.1 6\r\n", 27)), p, "XYSIGMA");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 2);
  EXPECT_EQ(p.title, "PD-01");
  EXPECT_EQ(p.y, (std::vector<float>{5, 6}));
}

// ==== PLAIN NUMBERS ====

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Texts of numbers as files write them, and some that only the general
// readers take (or refuse): D exponents, signs after the digits, letters.
std::string random_token(std::mt19937& g) {
  std::uniform_int_distribution<int> d(0, 9), len(0, 9), pick(0, 99);
  auto digits = [&](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + d(g));
    return s;
  };
  std::string t;
  const int sign = pick(g);
  if (sign < 15) t += '-';
  else if (sign < 20) t += '+';
  const int form = pick(g);
  if (form < 40) t += digits(1 + len(g)) + "." + digits(len(g));
  else if (form < 60) t += digits(1 + len(g));
  else if (form < 70) t += "." + digits(1 + len(g));
  else if (form < 85) t += digits(1 + len(g) % 3) + "." + digits(len(g)) + (pick(g) < 50 ? "E" : "e") +
                           (pick(g) < 30 ? "-" : pick(g) < 50 ? "+" : "") + digits(1 + len(g) % 2);
  else if (form < 88) t += digits(1 + len(g)) + ".";
  else if (form < 90) t += "1.5D3";
  else if (form < 92) t += "1.5-3";
  else if (form < 94) t += "12a";
  else if (form < 96) t += "1.2.3";
  else if (form < 97) t += "1e";
  else if (form < 98) t += "1e99";
  else t += "0" + digits(40) + "." + digits(30);
  return t;
}

// plain_fields against the field template "fff" that the XYSIGMA reader
// builds for the line: the same floats to the bit wherever it takes the line.
TEST(PlainNumbers, FieldsAreTheFloatsOfTheFieldTemplate) {
  std::mt19937 g(20260);
  std::uniform_int_distribution<int> count(1, 4), gap(0, 9);
  int taken = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    const int fields = count(g);
    for (int k = 0; k < fields; ++k) {
      const int s = gap(g);
      line += s < 6 ? std::string(1 + s % 3, ' ') : s < 8 ? "\t" : k == 0 ? "" : " \t ";
      line += random_token(g);
    }
    if (gap(g) < 3) line += "  ";
    float fast[3] = {-7, -7, -7};
    if (!diffpatt_detail::plain_fields(line, fast)) continue;
    ++taken;
    std::string probe = line, layout;
    init_findfmt();
    findfmt(0, probe, "fff", layout);
    ASSERT_EQ(findfmt_error, 0) << "'" << line << "' taken as plain, refused by the template";
    float x = 0, y = 0, s = 0;
    ASSERT_TRUE(read_fields(probe, layout, x, y, s)) << line;
    EXPECT_EQ(bits(fast[0]), bits(x)) << line;
    EXPECT_EQ(bits(fast[1]), bits(y)) << line;
    EXPECT_EQ(bits(fast[2]), bits(s)) << line;
  }
  EXPECT_GT(taken, 5000);  // most lines are plain
}

// plain_columns against (10f8.0) and (8(f8.0,1x)); plain_list and the values
// of a text against the list-directed read.
TEST(PlainNumbers, ColumnsAndListsAreTheFloatsOfTheGeneralReaders) {
  std::mt19937 g(7);
  std::uniform_int_distribution<int> pick(0, 99);
  int taken_columns = 0, taken_lists = 0;
  for (int n = 0; n < 5000; ++n) {
    // Fixed columns: tokens right-aligned in 8 columns (longer ones spill).
    const bool udf = n % 2 == 1;
    std::string line;
    const int fields = 1 + pick(g) % (udf ? 8 : 10);
    for (int k = 0; k < fields; ++k) {
      std::string t = pick(g) < 5 ? "" : random_token(g);
      if (t.size() < 8) t = std::string(8 - t.size(), ' ') + t;
      line += t;
      if (udf) line += k + 1 == fields ? "/" : ",";
    }
    std::vector<float> fast(static_cast<std::size_t>(fields), -7.0f), slow(fast.size(), -7.0f);
    if (diffpatt_detail::plain_columns(line, 8, udf ? 1 : 0, fast)) {
      ++taken_columns;
      std::vector<ritem> items(slow.begin(), slow.end());
      ASSERT_TRUE(read_layout(line, udf ? "(8(f8.0,1x))" : "(10f8.0)", items)) << line;
      for (std::size_t k = 0; k < fast.size(); ++k) EXPECT_EQ(bits(fast[k]), bits(slow[k])) << line;
    }
    // Lists: tokens separated by spaces.
    std::string list;
    const int values = 1 + pick(g) % 12;
    for (int k = 0; k < values; ++k) list += std::string(1 + pick(g) % 2, ' ') + random_token(g);
    std::vector<float> lf(static_cast<std::size_t>(values)), ls(lf.size());
    const std::size_t read = diffpatt_detail::plain_list(list, lf);
    if (read == lf.size()) {
      ++taken_lists;
      ASSERT_EQ(read_list_reals(list, ls), list_status::ok) << list;
      for (std::size_t k = 0; k < lf.size(); ++k) EXPECT_EQ(bits(lf[k]), bits(ls[k])) << list;
      float first = -7, general[1] = {0};
      ASSERT_TRUE(diffpatt_detail::value_of(list, first));
      ASSERT_EQ(read_list_reals(list, general), list_status::ok);
      EXPECT_EQ(bits(first), bits(general[0])) << list;
    }
  }
  EXPECT_GT(taken_columns, 500);
  EXPECT_GT(taken_lists, 100);
}

// Free-format values over several lines: whole plain lines are read in place
// and the list-directed reader takes over at the first other line; the values,
// nulls and the outcome are those of the list-directed read of every line.
TEST(PlainNumbers, FreeValuesOverLinesAreTheListDirectedRead) {
  std::mt19937 g(11);
  std::uniform_int_distribution<int> pick(0, 99);
  const char* odd[] = {",", ", ", " ,", ",,", "2*3.5", "2*", "/", "'x'", "abc", "1.5D2", "\t"};
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int lines = 1 + pick(g) % 6;
    for (int l = 0; l < lines; ++l) {
      const int tokens = pick(g) % 6;
      for (int k = 0; k < tokens; ++k) {
        text += std::string(1 + pick(g) % 2, ' ');
        text += pick(g) < 8 ? odd[pick(g) % std::size(odd)] : random_token(g);
      }
      text += '\n';
    }
    const std::size_t wanted = 1 + static_cast<std::size_t>(pick(g) % 14);
    std::vector<float> fast(wanted, -7.0f), slow(wanted, -7.0f);
    pattern_file f = pattern_file_from_text(text);
    const int got = diffpatt_detail::read_free_values(f, fast);
    // The same lines through the list-directed reader alone.
    pattern_file g2 = pattern_file_from_text(text);
    std::string first;
    int want = -1;
    if (next_line(g2, first, std::string::npos)) {
      std::vector<ritem> items(slow.begin(), slow.end());
      std::string held;
      const line_source more = [&](std::string& s) {
        if (!next_line(g2, held, std::string::npos)) return false;
        s = held;
        return true;
      };
      const list_status st = read_list(first, more, items);
      want = st == list_status::ok ? 0 : st == list_status::end_of_input ? -1 : 1;
    }
    ASSERT_EQ(got, want) << text;
    if (want == 0) EXPECT_EQ(f.next, g2.next) << text;  // the next read starts where it would
    for (std::size_t k = 0; k < wanted; ++k) EXPECT_EQ(bits(fast[k]), bits(slow[k])) << k << " of:\n" << text;
  }
}

// Texts the plain reader must leave to the general one.
TEST(PlainNumbers, OnlyPlainDecimalsAreTaken) {
  float v = -7;
  for (const char* t : {"", "+", "-", ".", "-.", "1e", "1e+", "1.5D3", "1.5d3", "1.5-3", "1.5+3", "1,5", "1 5",
                        "inf", "nan", "Infinity", "0x1p3", "1.2.3", "3*5", "1e99", "1e-99", "--1", "+-1", "1a"}) {
    EXPECT_FALSE(diffpatt_detail::plain_real(t, v)) << t;
    EXPECT_EQ(v, -7.0f) << t;
  }
  const struct {
    const char* t;
    float v;
  } good[] = {{"0", 0.0f}, {"-0", -0.0f}, {"+5", 5.0f}, {"5.", 5.0f}, {".5", 0.5f},
              {"-1.25E+2", -125.0f}, {"1e-3", 0.001f}, {"00012.50", 12.5f}};
  for (const auto& c : good) {
    ASSERT_TRUE(diffpatt_detail::plain_real(c.t, v)) << c.t;
    EXPECT_EQ(bits(v), bits(c.v)) << c.t;
  }
}

}  // namespace
