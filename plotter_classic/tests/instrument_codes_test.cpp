// The instrument-code readers (formats 2 to 8, 10, 14) and the GSAS reader
// (format 11) through the dispatcher, on small files written here in their
// layouts and on real files of other projects read in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "library/patterns/tests/shared_data.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace rd = vexmira::readers;
using vexmira::vexmira_params;
using vexmira_test::put;

namespace {

using vexmira_test::fmt;

// Lines of `per` fields, each field written by `field(i)` for i = 0..n-1.
template <class F>
std::string lines_of_fields(int n, int per, F field) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += field(i);
    // The last field closes its line even when that line is short, and both conditions share one
    // newline, so no blank line follows a full last line. 201 fields at 7 a line give 28 full
    // lines and one of 5; 10 fields at 10 a line give exactly one.
    if ((i + 1) % per == 0 || i + 1 == n) s += "\n";
  }
  return s;
}

// Seven counts a line, each led by a blank so that neighbours stay apart in free format whatever
// their width.
std::string free_counts(const std::vector<float>& y) {
  return lines_of_fields(static_cast<int>(y.size()), 7, [&](int i) { return fmt(" %g", y[i]); });
}

// Id under which the scripted steps reach the readers' choice dialogs. Message boxes are answered
// with s.answer and do not use it.
constexpr int dlg = kit::rw::first_dialog_id;

// Points of a range with both ends counted: 1 for the closing point and 0.5 so that the cast
// rounds to the nearest whole number. From 10 to 12 by 0.5 this is 4 + 1.5 = 5.5, cut to 5. It
// holds for b above a and a positive step.
int points_of_range_for_test(float a, float step, float b) { return static_cast<int>((b - a) / step + 1.5f); }

std::filesystem::path shared_file(const std::string& name) { return shared_data::realfile(name); }

// Fixture shared by all tests here. The readers take their input from the global vexmira_params
// and leave their result there, so the fixture sets that store up again for each test and gives
// short one-based accessors to it.
class instrument_codes : public vexmira_test::folder_fixture {
 protected:
  // Answers to dialogs and boxes are queued here before the read that raises them. Checking done()
  // at the end of a test shows that the expected boxes really came up.
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    // Six patterns of 9000 points with one shared sigma column. Several tests rely on these sizes:
    // seven banks must be refused, and 9001 points must be cut to 9000.
    store(6, 9000, 0);
  }
  void TearDown() override {
    // Unit 1 is closed before the folder fixture tears down, so a read that stopped half way does
    // not hold its data file open into that step.
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
  static void store(int patterns, int points, int sigma_arrays) {
    auto& p = vexmira_params;
    // With sigma_arrays equal to 1 each pattern has its own sigma column; otherwise all patterns
    // share one column, which then holds the sigmas of the pattern read last.
    vexmira_test::small_store(patterns, points, sigma_arrays == 1 ? patterns : 1);
    p.sigma_arrays_on = sigma_arrays;
    // Every call sets this to 1, so a test that wants to see the dialogs must clear it after its
    // last call of store().
    p.command_line_loading = 1;  // no reading box
    p.eps = 1.0e-6f;
    p.mean_counters = 1.0f;
  }
  // Sets the path and format in the global parameters, runs the dispatcher and returns read_ok: 1
  // for a read that succeeded, 0 for one refused or cancelled. A successful read adds its patterns
  // after the nb_patterns already held, so tests set that count back to 0 when they want pattern 1
  // filled again.
  int read_path(const std::string& path, int format) {
    auto& p = vexmira_params;
    p.data_file_name = path;
    p.data_file_format = format;
    rd::lecture_fichier();
    return p.read_ok;
  }
  // The name matters as well as the content: formats 13 and 15 choose the layout by the file's
  // extension, and a pattern can be named after its file.
  int read(const std::string& name, const std::string& content, int format) {
    put(dir / name, content);
    return read_path((dir / name).string(), format);
  }
  static float X(int i, int n = 1) { return vexmira_params.X(i, n); }
  static float Y(int i, int n = 1) { return vexmira_params.Y(i, n); }
  // The second index is a sigma column and not a pattern number. With one shared column, S(i)
  // after a second read gives the sigma of pattern 2.
  static float S(int i, int c = 1) { return vexmira_params.sigY(i, c); }
  static int N(int n = 1) { return vexmira_params.nombre_de_points(n); }
};

// ---------------------------------------------------------------- INSTRM=0

TEST_F(instrument_codes, Instrm0FindsItsRangeLineAndTitle) {
  // 10 to 20 by 0.05 is 200 steps, hence 201 points.
  std::vector<float> y(201);
  // The counts run 0 to 16 and start again, so point 18 (i = 17) is a count of 0 and point 4 (i =
  // 3) is a count of 3, the two cases checked for sigma below.
  for (int i = 0; i < 201; ++i) y[static_cast<std::size_t>(i)] = static_cast<float>(i % 17);
  // A blank line and a line of two numbers are skipped like unreadable ones
  // (the blank is taken by the comment scan; "1 2" uses up an attempt).
  ASSERT_EQ(read("a.dat", "\n1 2\n10.0 0.05 20.0 my sample\n" + free_counts(y), 2), 1);
  auto& p = vexmira_params;
  EXPECT_EQ(N(), 201);
  EXPECT_FLOAT_EQ(X(1), 10.0f);
  EXPECT_NEAR(X(201), 20.0f, 1e-4);
  EXPECT_EQ(p.main_legend.trimmed(), "my sample");
  EXPECT_EQ(Y(18), 0.0f);
  EXPECT_EQ(S(18), 1.0f);  // a count of 0: sigma 1
  EXPECT_FLOAT_EQ(S(4), std::sqrt(3.0f));
  // 0 marks sigmas computed from the counts; the formats that bring their own sigmas or counters
  // leave 1 here.
  EXPECT_EQ(p.raw_sigma(1), 0);
  // The code kept with a pattern is not always the format asked for: 2 is kept as 0, 3 as 1, 10 as
  // 11 and 11 as 12, while 8, 13 and 14 keep their number.
  EXPECT_EQ(p.ZQP_Format(1), 0);
  EXPECT_EQ(p.nb_patterns, 1);
}

TEST_F(instrument_codes, Instrm0TriesFifteenLines) {
  // Fourteen lines that do not read, then the range line: the 15th attempt.
  std::string head;
  for (int k = 0; k < 14; ++k) head += "word " + std::to_string(k) + "\n";
  ASSERT_EQ(read("a.dat", head + "10 1 11\n5 6\n", 2), 1);
  EXPECT_EQ(N(), 2);
  s.answer(1, "Error reading the \"2Theta_min step 2Theta_max\" line");
  // "one more" uses up the 15th attempt, so the good range line in 16th place is not reached and
  // the read is refused.
  EXPECT_EQ(read("b.dat", head + "one more\n10 1 11\n5 6\n", 2), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, RangeAndCountRefusals) {
  // Each row breaks one rule of the range line or of the values after it. 10.0 to 10.02 by 0.05 is
  // only 0.4 of a step, and 10.0 to 11.0 by 0.5 needs three values where the file has two. The
  // order of the checks shows too: with a negative step and falling limits, format 2 reports the
  // limits but format 5 reports the step.
  struct row {
    const char* file;
    int format;
    // A part of the message is enough, as other tests here match the same box by a longer and a
    // shorter piece of its text.
    const char* box;
  } rows[] = {
      {"10.0 0.05 10.0\n1 2 3\n", 2, "! THmin <= THmax !"},
      {"10.0 0.05 10.02\n1 2 3\n", 2, "! Problem with THmin, step & THmax !"},
      {"10.0 0 20.0\n1 2 3\n", 2, "! The step is zero or below !\n Line 1 of the file"},
      {"10.0 -0.5 5.0\n1 2 3\n", 2, "! THmin <= THmax !"},
      {"10.0 0.5 11.0\n1 2\n", 2, "The file ends before its 3 values"},
      {"10.0 0.5 11.0\n1 x 3\n", 2, "Error reading the data values"},
      {"x\ny\n", 2, "Error reading the \"2Theta_min step 2Theta_max\" line"},
      {"10 1 5\n", 3, "! THmin <= THmax !"},
      {"10 1 10.4\n", 3, "! Problem with THmin, step & THmax !"},
      {"10 -1 5\n", 5, "! The step is zero or below !\n Line 1 of the file"},
      {"10 0.1 10.04\n", 8, "! Problem with THmin, step & THmax !"},
      {"t\nl2\nl3\n     3      1.000     2.000    0    1000.0    1000.0\n10 1 5\n", 6, "! THmin <= THmax !"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    // Every row starts from an empty store, so the count of 0 checked after the read belongs to
    // this row, and a row wrongly accepted does not shift the ones after it.
    vexmira_params.nb_patterns = vexmira_params.nb_patterns_shown = 0;
    s.answer(1, r.box);
    std::string content = r.file;
    // Format 8 has its range on the third line, so the table holds that line alone and the two
    // lines before it are added here.
    if (r.format == 8) content = "title\nline 2\n" + content;
    EXPECT_EQ(read("r.dat", content, r.format), 0);
    EXPECT_EQ(vexmira_params.nb_patterns, 0);
    EXPECT_TRUE(s.done());
  }
}

// --------------------------------------------------------- counter formats

std::string pairs(const std::vector<std::pair<float, float>>& v, const char* f) {
  // Ten pairs a line. The format must hold two floating-point conversions, the number of counters
  // and then the count; "%2.0f%6.0f" makes pairs of 8 columns and lines of 80.
  return lines_of_fields(static_cast<int>(v.size()), 10, [&](int i) { return fmt(f, v[i].first, v[i].second); });
}

TEST_F(instrument_codes, Instrm1CounterSigmaAndMeanCounters) {
  // 0 counters and 100 counts: sigma sqrt(100 / 1).
  ASSERT_EQ(read("j5c.dat", "10 0.5 12\n" + pairs({{0, 100}, {2, 50}, {4, 64}, {2, 0}, {1, 9}}, "%2.0f%6.0f"), 3), 1);
  auto& p = vexmira_params;
  EXPECT_EQ(N(), 5);
  EXPECT_FLOAT_EQ(S(1), 10.0f);
  // Sigma is sqrt(count / counters): 50 over 2 gives 5, and 64 over 4 gives 4. The count of 0 is
  // raised to 1 before the division, so point 4 has sqrt(1 / 2).
  EXPECT_FLOAT_EQ(S(2), 5.0f);
  EXPECT_FLOAT_EQ(S(3), 4.0f);
  EXPECT_FLOAT_EQ(Y(4), 1.0f);  // a count of 0 becomes 1
  EXPECT_FLOAT_EQ(S(4), std::sqrt(0.5f));
  // The 0 counters of point 1 enter the mean as 1, so the mean is 10 / 5 = 2.
  EXPECT_FLOAT_EQ(p.mean_counters, (1 + 2 + 4 + 2 + 1) / 5.0f);
  EXPECT_EQ(p.raw_sigma(1), 1);
  EXPECT_EQ(p.ZQP_Format(1), 1);
  // A second file gives the mean of its own points.
  ASSERT_EQ(read("j5c2.dat", "10 1 11\n" + pairs({{3, 9}, {3, 9}}, "%2.0f%6.0f"), 3), 1);
  // If the sum or the number of points were carried over from the first file, this would be 16 / 7
  // and not 3.
  EXPECT_FLOAT_EQ(p.mean_counters, 3.0f);
}

TEST_F(instrument_codes, Instrm3HeaderCountAndAngleLimit) {
  auto file = [](float start, int npts) {
    std::string s = "line 1\n" + std::string(32, ' ') + "J5E title\nline 3\n";
    s += fmt("1 2 %g 4 5 6 7 8 0.05\n%4d\n", start, npts);
    std::vector<std::pair<float, float>> v;
    for (int i = 0; i < npts; ++i) v.emplace_back(1.0f, static_cast<float>(100 + i % 50));
    return s + pairs(v, "%2.0f%8.0f");
  };
  ASSERT_EQ(read("j5e.dat", file(5.0f, 1604), 4), 1);
  auto& p = vexmira_params;
  EXPECT_EQ(N(), 1604);
  EXPECT_EQ(p.main_legend.trimmed(), "J5E title");
  // There is no end angle in this header; the last X follows from the start, the step and the
  // count: 5 + 1603 * 0.05 = 85.15.
  EXPECT_NEAR(X(1604), 5.0f + 1603 * 0.05f, 1e-3);
  EXPECT_FLOAT_EQ(Y(1604), 100 + 1603 % 50);
  // Checks the test's own file: five header lines, then 160 lines of ten pairs and one of four.
  EXPECT_EQ(vexmira_test::lines_of(file(5.0f, 1604)).size(), 5u + 161u);
  // The last X above 180 fails without setting the point count.
  p.nombre_de_points(2) = -7;
  s.answer(1, "! Erroneous format: THmax > 180.00 !");
  EXPECT_EQ(read("j5e_far.dat", file(100.0f, 1604), 4), 0);
  EXPECT_EQ(p.nombre_de_points(2), -7);
  s.answer(1, "! Erroneous format: THmin > 180.00 !");
  // Here the last point, 181.45, is over the limit as well, so the message about THmin shows that
  // the start is checked first.
  EXPECT_EQ(read("j5e_start.dat", file(181.0f, 10), 4), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, Instrm4CountsAndSigmaLines) {
  // 12 points: two pairs of lines, the second holding two values.
  std::string f = "10 0.1 11.1\n";
  const float y[12] = {0, 20, 30, 40, 0, 60, 70, 80, 90, 100, 110, 120};
  // Counts and sigmas alternate: a line of up to ten counts in fields of 8 columns, then a line
  // with the sigmas of the same points.
  for (int first = 0; first < 12; first += 10) {
    for (int i = first; i < std::min(12, first + 10); ++i) f += fmt("%8.0f", y[i]);
    f += "\n";
    for (int i = first; i < std::min(12, first + 10); ++i) f += fmt("%8.1f", i == 2 ? 0.0f : 1.5f * static_cast<float>(i));
    f += "\n";
  }
  ASSERT_EQ(read("nls.dat", f, 5), 1);
  EXPECT_EQ(N(), 12);
  EXPECT_EQ(Y(1), 0.0f);    // no point before point 1: 0
  EXPECT_EQ(Y(5), 40.0f);   // a count of 0 takes the count of point 4
  EXPECT_EQ(S(3), 1.0f);    // a sigma of 0 becomes 1
  // Point 12 is the second value of the second sigma line, 1.5 * 11 = 16.5, so the reader must
  // have kept the pairs of lines in step.
  EXPECT_FLOAT_EQ(S(12), 16.5f);
  EXPECT_EQ(vexmira_params.npts_file, 12);
  EXPECT_EQ(vexmira_params.raw_sigma(1), 1);
  // A sigma line missing: the read fails naming the line.
  s.answer(1, "Line 3 of the file");
  EXPECT_EQ(read("nls_short.dat", "10 0.1 10.2\n      10      20      30\n", 5), 0);
}

TEST_F(instrument_codes, Instrm5MonitorsOrSigmaBlock) {
  // The fourth line carries the number of points, the flag s and the two monitors A = 2000 and B =
  // 1000. Flag 0 means that sigmas are computed from the counts, flag 1 that a block of sigmas in
  // 8-column fields follows them.
  auto file = [](int s, const char* tail) {
    return std::string("H73 title\nl2\nl3\n") + fmt("%6d %10.3f%10.3f%5d%10.1f%10.1f\n", 4, 1.0, 2.0, s, 2000.0, 1000.0) +
           "10 0.5 11.5\n100 400\n9 16\n" + tail;
  };
  ASSERT_EQ(read("h73.dat", file(0, ""), 6), 1);
  EXPECT_EQ(N(), 4);
  EXPECT_FLOAT_EQ(S(1), 20.0f);  // A/B = 2: sigma 2 sqrt(Y)
  // sqrt(16) = 4, times A/B = 2, gives 8.
  EXPECT_FLOAT_EQ(S(4), 8.0f);
  EXPECT_EQ(vexmira_params.raw_sigma(1), 0);
  EXPECT_EQ(vexmira_params.main_legend.trimmed(), "H73 title");
  ASSERT_EQ(read("h73s.dat", file(1, "    1.25    2.50    3.75    5.00\n"), 6), 1);
  // With flag 1 the sigmas are taken as written and the monitor ratio is not applied. They stand
  // in column 1 although this is pattern 2, because the column is shared.
  EXPECT_FLOAT_EQ(S(1, 1), 1.25f);
  EXPECT_FLOAT_EQ(S(4, 1), 5.0f);
  EXPECT_EQ(vexmira_params.raw_sigma(2), 1);
}

TEST_F(instrument_codes, Instrm6EndLineAndMonitorFactor) {
  // One line of ten pairs, 2 columns for the counters and 6 for the count. Only the first count
  // varies, since a first count of -1000 makes the line the end mark.
  auto counts = [](float first) {
    std::string s;
    for (int k = 0; k < 10; ++k) s += fmt("%2d%6.0f", 2, k == 0 ? first : 100.0f + static_cast<float>(k));
    return s + "\n";
  };
  // L1, L2, then the -1000 line: N = 10 (the ten points of L2 are not counted).
  auto file = [&](float m1, float m2) {
    return "J7E title\n" + std::string(16, ' ') + "   0.050\n  10.000\n" + fmt("%8.3f%8.3f\n", m1, m2) +
           counts(100) + counts(200) + counts(-1000);
  };
  ASSERT_EQ(read("j7e.dat", file(2.0f, 0.5f), 7), 1);
  auto& p = vexmira_params;
  EXPECT_EQ(N(), 10);
  // The last of the ten points: 10 + 9 * 0.05 = 10.45.
  EXPECT_FLOAT_EQ(X(10), 10.45f);
  // M1/M2 would be 4 here, but it is not applied while M2 is below 1: sigma is sqrt(100 / 2
  // counters), about 7.07. The file after it, with M2 = 2, gives sqrt(100 * 2 / 2) = 10.
  EXPECT_FLOAT_EQ(S(1), std::sqrt(100.0f / 2.0f));  // M2 < 1: factor 1
  EXPECT_FLOAT_EQ(p.mean_counters, 2.0f);
  ASSERT_EQ(read("j7e_mon.dat", file(4.0f, 2.0f), 7), 1);
  EXPECT_FLOAT_EQ(S(1), std::sqrt(100.0f * 2.0f / 2.0f));  // factor M1/M2 = 2
  s.answer(1, "ends before its -1000 line");
  // One good line of points and no end mark is refused rather than taken as a short file; an end
  // mark with no points before it is refused too, with another message.
  EXPECT_EQ(read("j7e_open.dat", "t\n" + std::string(16, ' ') + "   0.050\n  10.000\n   1.000   1.000\n" + counts(5), 7), 0);
  s.answer(1, "! No data points in the file !");
  EXPECT_EQ(read("j7e_none.dat", "t\n" + std::string(16, ' ') + "   0.050\n  10.000\n   1.000   1.000\n" + counts(-1000), 7), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, Instrm8CountsThenSigmas) {
  // All counts come first and all sigmas after them, in free format. 1.0 to 2.5 by 0.5 is four
  // points, so the fifth number, 1, is already the sigma of point 1.
  ASSERT_EQ(read("dmc.dat", "DMC title\nline 2\n1.0 0.5 2.5\n10 20\n30 40\n1 0\n3 4\n", 8), 1);
  EXPECT_EQ(N(), 4);
  EXPECT_EQ(Y(4), 40.0f);
  EXPECT_EQ(S(1), 1.0f);
  EXPECT_EQ(S(2), 1.0f);  // a sigma of 0 becomes 1
  EXPECT_EQ(S(4), 4.0f);
  EXPECT_EQ(vexmira_params.ZQP_Format(1), 8);
}

// --------------------------------------------------------------- INSTRM=11

std::string instrm11_file(const std::vector<std::pair<float, float>>& tc) {
  // Four header lines, then a range whose end is worked out from the number of pairs, so header
  // and data agree: three pairs end at 10 + 0.5 * 2 = 11. The vector must not be empty, because
  // size() - 1 is unsigned and would wrap.
  std::string s = "l1\nl2\nl3\nl4\n" + fmt("10 0.5 %g\n", 10 + 0.5 * (tc.size() - 1));
  return s + lines_of_fields(static_cast<int>(tc.size()), 5, [&](int i) { return fmt("%6.0f%10.0f", tc[i].first, tc[i].second); });
}

TEST_F(instrument_codes, Instrm11NormalisedRawAndCancel) {
  auto& p = vexmira_params;
  p.command_line_loading = 0;
  const auto f = instrm11_file({{1, 100}, {2, 100}, {1, 100}});
  // OK with the preselected "normalised data".
  s.button(dlg, 1);
  ASSERT_EQ(read("t1.dat", f, 10), 1);
  // Each count is scaled by mean time over own time. The times 1, 2, 1 have the mean 4/3, so 100
  // counts become 133.33 after a time of 1 and 66.67 after a time of 2.
  EXPECT_NEAR(Y(1), 133.33f, 0.01);
  EXPECT_NEAR(Y(2), 66.67f, 0.01);
  EXPECT_NEAR(Y(3), 133.33f, 0.01);
  // Sigma is the root of the scaled count, about 8.16 for point 2, and not the root of the raw
  // count scaled by the same factor, which would be 6.67.
  EXPECT_FLOAT_EQ(S(2), std::sqrt(Y(2)));
  EXPECT_EQ(p.ZQP_Format(1), 11);
  // "raw un-normalised data": counts as read.
  s.radio(dlg, 1002).button(dlg, 1);
  ASSERT_EQ(read("t2.dat", f, 10), 1);
  EXPECT_EQ(Y(2, 2), 100.0f);
  EXPECT_EQ(S(2), 10.0f);
  // Cancel: nothing read, no message.
  s.button(dlg, 2);
  EXPECT_EQ(read("t3.dat", f, 10), 0);
  // The two accepted reads stay loaded; the cancelled one neither adds a pattern nor removes one.
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_TRUE(s.boxes().empty());
  // A time of 0 at point 3 (command line: normalised without asking).
  p.command_line_loading = 1;
  // Two points are enough.
  ASSERT_EQ(read("two.dat", instrm11_file({{1, 50}, {1, 60}}), 10), 1);
  EXPECT_EQ(N(3), 2);
  s.answer(1, " ! Zero time at     3 point !");
  EXPECT_EQ(read("t4.dat", instrm11_file({{1, 100}, {2, 100}, {0, 100}}), 10), 0);
  EXPECT_TRUE(s.done());
}

// --------------------------------------------------------------- INSTRM=14

std::string isis_bank(const char* header, int n, float x0, float dx) {
  // Each point is a line of X, Y and sigma, with Y = 0.5 + i and sigma = 0.01 * (i + 1) for i from
  // 0. These small values make the reader's scaling visible. A dx of 0 gives points without any
  // width.
  std::string s = std::string(header) + "\n";
  for (int i = 0; i < n; ++i) s += fmt("%g %g %g\n", x0 + dx * static_cast<float>(i), 0.5 + i, 0.01 * (i + 1));
  return s;
}

TEST_F(instrument_codes, Instrm14BanksAreAppended) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("first.dat", "10 0.5 11\n1 2 3\n", 2), 1);
  const std::string f = "ISIS file\n# a comment\n" + isis_bank("BANK 1", 10, 1000, 10) + isis_bank("BANK 2", 12, 2000, 5);
  ASSERT_EQ(read("isis.dat", f, 14), 1);
  EXPECT_EQ(p.nb_patterns, 3);
  EXPECT_EQ(p.nb_patterns_shown, 3);
  EXPECT_EQ(N(1), 3);  // the pattern loaded before stays
  EXPECT_EQ(N(2), 10);
  EXPECT_EQ(N(3), 12);
  // Intensities and sigmas are multiplied by 1000: 0.5 becomes 500, and the sigma of point 12,
  // 0.12, becomes 120.
  EXPECT_FLOAT_EQ(Y(1, 2), 500.0f);
  EXPECT_FLOAT_EQ(S(12, 3), 120.0f);
  EXPECT_EQ(p.data_file_features(3).name.trimmed(), "BANK_2");
  EXPECT_EQ(p.ZQP_Format(3), 14);
  EXPECT_EQ(p.data_in_tof, 1);
  // The test began with one shared sigma column; this reader switches to one column per pattern,
  // which is why S is asked for column 3 above.
  EXPECT_EQ(p.sigma_arrays_on, 1);
  // RALF: counts per unit of X, each bank one point shorter.
  ASSERT_EQ(read("ralf.dat", "ISIS\n" + isis_bank("BANK 1 RALF", 4, 1000, 10) + isis_bank("BANK 2", 3, 100, 2), 14), 1);
  EXPECT_EQ(N(4), 3);
  // The second header does not say RALF, yet its bank loses a point and is divided by its width of
  // 2 as well: the word on the first BANK line holds for the banks after it.
  EXPECT_EQ(N(5), 2);
  // Dividing by the width needs the X of the next point, which the last point lacks, hence the
  // shorter banks. The first width is 1010 - 1000 = 10, so 0.5 * 1000 / 10 = 50.
  EXPECT_FLOAT_EQ(Y(1, 4), 500.0f / 10.0f);
  EXPECT_FLOAT_EQ(S(2, 5), 20.0f / 2.0f);
}

TEST_F(instrument_codes, Instrm14Refusals) {
  auto& p = vexmira_params;
  s.answer(1, "! No BANK line in the file !");
  EXPECT_EQ(read("none.dat", "ISIS\n1 2 3\n", 14), 0);
  s.answer(1, "! Points 1 and 2 of bank 1 have the same X: no width for the counts !");
  EXPECT_EQ(read("w0.dat", "ISIS\n" + isis_bank("BANK 1 RALF", 3, 1000, 0), 14), 0);
  std::string many = "ISIS\n";
  // Seven banks for a store of six patterns. The read is refused as a whole, so the banks that
  // would have fitted are not kept either.
  for (int b = 0; b < 7; ++b) many += isis_bank("BANK", 2, 1000, 1);
  s.answer(1, "more banks than the store has room for (Max_Patterns = 6)");
  EXPECT_EQ(read("many.dat", many, 14), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

// -------------------------------------------------------------------- GSAS

std::string std_records(const std::vector<std::pair<float, float>>& v) { return pairs(v, "%2.0f%6.0f"); }

TEST_F(instrument_codes, GsasStdConstantWavelengthAndTimeOfFlight) {
  auto& p = vexmira_params;
  p.command_line_loading = 0;
  std::vector<std::pair<float, float>> v(1000, {1.0f, 50.0f});
  // A point with 0 counters is treated as having one, so S(4) below is sqrt(50) like its
  // neighbours.
  v[3] = {0.0f, 50.0f};
  // The BANK line has no type word at its end and is read as standard data. 1000 points at ten
  // pairs a record make the 100 records stated.
  const std::string f = "title\nBANK 1 1000 100 CONST 1000.0 5.0 0 0\n" + std_records(v);
  s.button(dlg, 1);  // constant wavelength
  ASSERT_EQ(read("a.gss", f, 11), 1);
  EXPECT_EQ(N(), 1000);
  // Constant wavelength divides start and step by 100: 1000 and 5 become 10 and 0.05, and the last
  // of 1000 points lies at 10 + 999 * 0.05 = 59.95.
  EXPECT_FLOAT_EQ(p.thmin, 10.0f);
  EXPECT_FLOAT_EQ(p.step, 0.05f);
  EXPECT_NEAR(p.thmax, 59.95f, 1e-4);
  EXPECT_FLOAT_EQ(S(4), std::sqrt(50.0f));
  // gsas_kind is 1 once constant wavelength is fixed, -1 for time of flight, and 0 while no file
  // has fixed it yet.
  EXPECT_EQ(p.gsas_kind, 1);
  EXPECT_EQ(p.ZQP_Format(1), 12);
  EXPECT_EQ(p.raw_sigma(1), 1);
  // A second file: the dialog is shown, the divisor stays the first file's
  // (time of flight chosen, still divided by 100).
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.radio(dlg, 1002).button(dlg, 1);
  ASSERT_EQ(read("b.gss", f, 11), 1);
  EXPECT_FLOAT_EQ(p.thmin, 10.0f);
  EXPECT_EQ(p.data_in_tof, 1);
  // After a re-initialisation the first file fixes the kind again: time of
  // flight keeps start 1000 and step 5, and the start above 180 says so.
  p.gsas_kind = 0;
  p.data_in_tof = 0;
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.radio(dlg, 1002).button(dlg, 1);
  ASSERT_EQ(read("c.gss", f, 11), 1);
  EXPECT_EQ(p.gsas_kind, -1);
  EXPECT_FLOAT_EQ(p.thmin, 1000.0f);
  EXPECT_FLOAT_EQ(p.step, 5.0f);
  EXPECT_EQ(p.data_in_tof, 1);
  EXPECT_EQ(p.data_2theta, 0);
  // On the command line nothing is asked: the kind held stands.
  p.command_line_loading = 1;
  p.nb_patterns = p.nb_patterns_shown = 0;
  ASSERT_EQ(read("d.gss", f, 11), 1);
  EXPECT_FLOAT_EQ(p.thmin, 1000.0f);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, TheSameBankFileReadTwice) {
  store(6, 50000, 0);
  auto& p = vexmira_params;
  // Nothing is asked in command-line mode, so the kind must be set beforehand for the start and
  // step to be divided by 100.
  p.gsas_kind = 1;
  std::string f = "bench\nBANK 1 50000 4 CONST 200.0 0.2 0 0 ESD\n";
  // Five pairs of 8-column fields make records of 80 columns, 10000 of them in all. The BANK line
  // states only 4 records, so the read has to go by the number of points.
  for (int i = 0; i < 50000; ++i) f += fmt("%8.0f%8.0f", 100.0 + i, 10.0) + ((i + 1) % 5 == 0 ? "\n" : "");
  put(dir / "twice.gss", f);
  for (int k = 0; k < 2; ++k) {
    p.nb_patterns = p.nb_patterns_shown = 0;
    // The second pass must start at the top of the same file and fill pattern 1 again in full,
    // with nothing left over from the first pass.
    ASSERT_EQ(read_path((dir / "twice.gss").string(), 11), 1) << k;
    EXPECT_EQ(N(), 50000);
  }
}

// A bank of more points than the store holds: its first Max_Points, one box,
// and its other records are no lines before a BANK line (the next bank is
// read, the end of the file ends the read).
TEST_F(instrument_codes, GsasBankCutAtTheStore) {
  store(6, 20, 0);
  auto& p = vexmira_params;
  p.gsas_kind = 1;
  std::string f = "cut\nBANK 1 25 5 CONST 1000 10 0 0 ESD\n";
  for (int i = 0; i < 25; ++i) f += fmt("%8.0f%8.0f", 100.0 + i, 10.0) + ((i + 1) % 5 == 0 ? "\n" : "");
  f += "BANK 2 30 30 CONST 1000 10 0 0 FXYE\n";
  // 20 of these 30 lines fill the store and ten are left. That is more than the seven lines
  // searched for a BANK line, so counting them would use up the search and turn a good read into
  // an error.
  for (int i = 0; i < 30; ++i) f += fmt("%g %g 1\n", 1000.0 + 10 * i, 200.0 + i);
  s.answer(1, "Increase MaxPoints").answer(1, "Increase MaxPoints");
  ASSERT_EQ(read("cut.gss", f, 11), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(N(1), 20);
  EXPECT_EQ(Y(20, 1), 119.0f);
  EXPECT_EQ(N(2), 20);
  EXPECT_EQ(Y(20, 2), 219.0f);
  // The number of points kept is the cut one, not the 25 or 30 of the BANK lines.
  EXPECT_EQ(p.npts_file, 20);
  EXPECT_TRUE(s.done());
  // As many banks as patterns in the store are read; more are refused,
  // nothing kept.
  store(2, 20, 0);
  // The patterns of the part before are forgotten by hand, so that the two banks below fill the
  // new store of two exactly.
  p.nb_patterns = p.nb_patterns_shown = 0;
  p.gsas_kind = 1;
  std::string three;
  for (int b = 1; b <= 3; ++b) three += fmt("BANK %d 1 1 CONST 1000 10 0 0 FXY\n1000 5\n", b);
  // Everything before the third header, so both files share the same first two banks and differ
  // only in going over the limit.
  const std::string two = three.substr(0, three.find("BANK 3"));
  ASSERT_EQ(read("two.gss", two, 11), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "more banks than the store has room for (Max_Patterns = 2)");
  EXPECT_EQ(read("three.gss", three, 11), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, GsasKindDialogRefusesMixing) {
  auto& p = vexmira_params;
  p.command_line_loading = 0;
  // Format 2 loads a constant-wavelength pattern, which gives the time-of-flight choice something
  // to clash with.
  ASSERT_EQ(read("x.dat", "10 0.5 11\n1 2 3\n", 2), 1);
  const std::string f = "BANK 1 2 1 CONST 1000.0 5.0 0 0 STD\n 1   3 1   4\n";
  s.radio(dlg, 1002).button(dlg, 1).answer(1, "! Time of flight data cannot be mixed with constant wavelength data !");
  EXPECT_EQ(read("tof.gss", f, 11), 0);
  EXPECT_EQ(p.nb_patterns, 1);
  // Set by hand to turn the situation round: the pattern held now counts as time of flight, and
  // the constant-wavelength choice must be refused.
  p.data_in_tof = 1;
  s.radio(dlg, 1001).button(dlg, 1).answer(1, "! Constant wavelength data can not be midex with time of flight data !");
  EXPECT_EQ(read("cw.gss", f, 11), 0);
  // The dialog has OK alone: the kind held is chosen and the file read.
  s.radio(dlg, 1002).button(dlg, 1);
  EXPECT_EQ(read("held.gss", f, 11), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, GsasRecordTypes) {
  auto& p = vexmira_params;
  p.command_line_loading = 0;
  // With this 1 in place the start and step of the ESD banks are divided by 100: bank 1 begins at
  // 10 with step 0.1 and bank 2 at 20 with step 0.2.
  p.gsas_kind = 1;  // constant wavelength fixed by an earlier file
  // Two ESD banks fill patterns 1 and 2 with the same divisor.
  const std::string esd = "BANK 1 3 1 CONST 1000 10 0 0 ESD\n" + fmt("%8.0f%8.0f%8.0f%8.0f%8.0f%8.0f\n", 9., 3., 16., 0., -4., 2.) +
                          "BANK 2 2 1 CONST 2000 20 0 0 ESD\n" + fmt("%8.0f%8.0f%8.0f%8.0f\n", 25., 5., 36., 6.);
  s.button(dlg, 1);  // the kind dialog of every file: constant wavelength
  // One answer serves both banks, as the kind is asked once for a file and not once for a bank.
  ASSERT_EQ(read("esd.gsa", esd, 11), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(N(1), 3);
  EXPECT_EQ(N(2), 2);
  EXPECT_FLOAT_EQ(X(3, 1), 10.2f);
  EXPECT_FLOAT_EQ(X(2, 2), 20.2f);
  EXPECT_EQ(S(2), 6.0f);     // sigY column 1 holds the last bank's
  EXPECT_EQ(Y(3, 1), -4.0f);  // ESD intensities as read
  EXPECT_EQ(p.data_file_features(2).path.trimmed(), (dir / "esd.gsa").string());
  EXPECT_EQ(p.ZQP_Format(2), 12);
  // ALT RALF: X in 1/32, counts per unit of X times 1000.
  p.nb_patterns = p.nb_patterns_shown = 0;
  const std::string alt = "BANK 1 2 1 RALF 3200 32 3200 0.0008 ALT\n" + fmt("%8.0f%7.4f%5.3f%8.0f%7.4f%5.3f\n", 3200., 2., 0.5, 3232., 4., 0.);
  // No dialog answer is queued for the two ALT files: their kind is not asked, even with
  // command_line_loading at 0.
  ASSERT_EQ(read("alt.gss", alt, 11), 1);
  EXPECT_FLOAT_EQ(X(1), 100.0f);
  EXPECT_FLOAT_EQ(X(2), 101.0f);
  // X is 3200 / 32 = 100 and 3232 / 32 = 101, a width of 1, so an intensity of 2 becomes 2 * 1000
  // / 1 = 2000 and its sigma 0.5 becomes 500.
  EXPECT_FLOAT_EQ(Y(1), 2000.0f);
  EXPECT_FLOAT_EQ(Y(2), 4000.0f);
  EXPECT_FLOAT_EQ(S(1), 500.0f);
  // The order matters: the 0 is replaced before the scaling by 1000. Replaced afterwards, it would
  // end as 1.
  EXPECT_FLOAT_EQ(S(2), 1000.0f);  // a sigma of 0 became 1 first
  EXPECT_FLOAT_EQ(p.thmin, 100.0f);
  EXPECT_FLOAT_EQ(p.step, 1.0f);
  EXPECT_FLOAT_EQ(p.thmax, 101.0f);
  // ALT CONST: not rescaled, start and step not divided.
  p.nb_patterns = p.nb_patterns_shown = 0;
  const std::string altc = "BANK 1 1 1 CONST 3200 32 0 0 ALT\n" + fmt("%8.0f%7.4f%5.3f\n", 3200., 2., 0.5);
  ASSERT_EQ(read("altc.gss", altc, 11), 1);
  EXPECT_FLOAT_EQ(Y(1), 2.0f);
  EXPECT_FLOAT_EQ(p.thmin, 3200.0f);
  EXPECT_FLOAT_EQ(p.step, 32.0f);
  // FXYE in centidegrees: X divided like the start and step; bank named.
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.button(dlg, 1);
  ASSERT_EQ(read("f.fxye", "BANK 7 3 3 CONST 1000 5 0 0 FXYE\n1000 4 2\n1005 0 0\n1010 9 3\n", 11), 1);
  EXPECT_FLOAT_EQ(X(3), 10.1f);
  // The line "1005 0 0" ends as intensity 1 with sigma 1, unlike the ESD bank above, whose
  // negative intensity is kept.
  EXPECT_FLOAT_EQ(Y(2), 1.0f);
  EXPECT_FLOAT_EQ(S(2), 1.0f);
  EXPECT_FLOAT_EQ(S(3), 3.0f);
  EXPECT_EQ(p.data_file_features(1).name.trimmed(), "BANK_7");
  // FXY: sigma sqrt(Y).
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.button(dlg, 1);
  ASSERT_EQ(read("f.fxy", "BANK 12 2 2 CONST 1000 5 0 0 FXY\n1000 16\n1005 25\n", 11), 1);
  EXPECT_FLOAT_EQ(S(2), 5.0f);
  EXPECT_EQ(p.data_file_features(1).name.trimmed(), "BANK_12");
  // An ESD bank in the same pattern is named after its file, not "BANK_12".
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.button(dlg, 1);
  ASSERT_EQ(read("named.gss", "BANK 3 1 1 CONST 1000 5 0 0 ESD\n       4       2\n", 11), 1);
  EXPECT_EQ(p.data_file_features(1).name.trimmed(), "named.gss");
  // "#" lines after the title and between banks are not among the seven
  // lines searched; six other lines still are.
  p.nb_patterns = p.nb_patterns_shown = 0;
  std::string notes;
  // Twelve notes are more than the seven lines searched, so both banks can be found only if the
  // notes are left out of the count. Between the banks six plain lines follow the notes, which
  // makes BANK 2 the seventh and last line looked at.
  for (int k = 0; k < 12; ++k) notes += "# note " + std::to_string(k) + "\n";
  s.button(dlg, 1);
  ASSERT_EQ(read("notes.fxy",
                 "title\n" + notes + "BANK 1 2 2 CONST 1000 5 0 0 FXY\n1000 16\n1005 25\n" + notes + "1\n2\n3\n4\n5\n6\n" +
                     "BANK 2 1 1 CONST 1000 5 0 0 FXY\n1000 36\n",
                 11),
            1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_FLOAT_EQ(S(2, 1), 5.0f);
  EXPECT_EQ(N(2), 1);
  EXPECT_FLOAT_EQ(Y(1, 2), 36.0f);
}

TEST_F(instrument_codes, GsasRefusals) {
  auto& p = vexmira_params;
  p.command_line_loading = 0;
  p.gsas_kind = 1;
  // Each row holds one file that must be refused and the message for it. In the first, BANK stands
  // on the eighth line, one past the search. A standard record counts as ten points even when it
  // is short, so one record of a 13-point bank ends "after 10", while an FXY line counts as one
  // point.
  struct row {
    const char* file;
    const char* box;
    // The rows that fail on the BANK line itself are refused before the dialog, so it is marked
    // only where the reader gets as far as the points. The ALT rows fail on their points too but
    // show no dialog.
    bool asks = false;  // the kind dialog comes first
  } rows[] = {
      {"1\n2\n3\n4\n5\n6\n7\nBANK 1 2 1 CONST 1 1 0 0\n", "=> Error in the input GSAS-file: BANK not found!"},
      {"1\n# a\n2\n3\n#b\n4\n5\n6\n7\nBANK 1 2 1 CONST 1 1 0 0\n", "=> Error in the input GSAS-file: BANK not found!"},
      {"# only notes\n#\n", "=> Error in the input GSAS-file: BANK not found!"},
      {"", "=> Error in the input GSAS-file: BANK not found!"},  // an empty file (one being written)
      {"title only\n", "=> Error in the input GSAS-file: BANK not found!"},
      {"BANK 1 2 1 CONST2 1000 5 0 0 STD\n", " => Only BINTYP=CONST is allowed for standard data"},
      {"BANK 1 2 1 CONSTANT 1000 5 0 0 FXYE\n", " => Only BINTYP=CONST is allowed for standard data"},
      {"BANK 1 2 1 CON 1000 5 0 0 ESD\n", "=> Only BINTYP=CONST is allowed for ESD data"},
      {"BANK 1 2 1 RALF 1000 5 0 0 ESD\n", "=> Only BINTYP=CONST is allowed for ESD data"},
      {"BANK 1 2 1 SLOG 1000 5 0 0 ALT\n", " => Only BINTYP=RALF or CONST is allowed for ALT data"},
      {"BANK 1 2 1 CONST 1000 5 0 0 ABC\n", " !! ABC keyword not recognized by Vexmira !!"},
      {"BANK x 2 1 CONST 1000 5 0 0 STD\n", "! The BANK line (line 1) does not read !"},
      {"BANK 1 0 1 CONST 1000 5 0 0 STD\n", "NCHAN = 0"},
      {"BANK 1 13 1 CONST 1000 5 0 0 STD\n 1  10 1  20\n", "The file ends after 10 of its 13 points", true},
      {"BANK 1 2 1 CONST 1000 5 0 0 FXY\n1000 1\n", "The file ends after 1 of its 2 points", true},
      {"BANK 1 2 1 CONST 1000 5 0 0 FXYE\nnan 1 1\n1005 2 1\n", "not a number of single precision", true},
      {"BANK 1 2 1 CONST 1000 5 0 0 FXYE\n1000 1 1\n1005 2 inf\n", "not a number of single precision", true},
      {"BANK 1 2 1 RALF 3200 32 0 0 ALT\n    3200 2.00000.500    3200 4.00000.500\n", "have the same X: no bin width"},
      {"BANK 1 1 1 RALF 3200 32 0 0 ALT\n    3200 2.00000.500\n", "A RALF bank of one point"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    p.nb_patterns = p.nb_patterns_shown = 0;
    // The answer to the dialog is queued ahead of the one to the message, in the order in which
    // they appear.
    if (r.asks) s.button(dlg, 1);
    s.answer(1, r.box);
    EXPECT_EQ(read("bad.gsa", r.file, 11), 0);
    EXPECT_EQ(p.nb_patterns, 0);
    EXPECT_TRUE(s.done());
  }
}

// --------------------------------------------------------------- real files

TEST_F(instrument_codes, RealGsasFiles) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  p.gsas_kind = 1;
  store(6, 9000, 1);
  // This must come after store(), which switches the command-line mode on and would suppress the
  // dialogs answered below.
  p.command_line_loading = 0;
  s.button(dlg, 1);
  ASSERT_EQ(read_path(shared_file("garnet_std.raw").string(), 11), 1);
  EXPECT_EQ(N(), 2679);
  // sigma sqrt(Y / c): one counter at the start, nine from line 100 on.
  for (auto [i, c] : {std::pair{1, 1}, {2, 1}, {1000, 9}, {2679, 1}}) {
    EXPECT_FLOAT_EQ(X(i), 24.0f + 0.05f * static_cast<float>(i - 1));
    EXPECT_FLOAT_EQ(S(i), std::sqrt(Y(i) / static_cast<float>(c))) << i;
  }
  EXPECT_EQ(Y(1), 162.0f);
  EXPECT_EQ(Y(10), 183.0f);
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.button(dlg, 1);
  ASSERT_EQ(read_path(shared_file("NIST660CBI.gsas").string(), 11), 1);
  EXPECT_EQ(N(), 8378);
  EXPECT_FLOAT_EQ(p.thmin, 15.0066f);
  EXPECT_FLOAT_EQ(p.step, 0.0131303f);
  EXPECT_EQ(Y(1), 2364.0f);
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.button(dlg, 1);
  ASSERT_EQ(read_path(shared_file("Er2Ge2O7_2K.gss").string(), 11), 1);
  EXPECT_EQ(N(), 2459);
  EXPECT_FLOAT_EQ(Y(1), 927.65f);
  EXPECT_FLOAT_EQ(S(1), 29.15f);
  EXPECT_FLOAT_EQ(S(2), 28.27f);
  p.nb_patterns = p.nb_patterns_shown = 0;
  // No dialog is queued for this file and the next. The X values are in 1/32, and the read itself
  // marks the data as time of flight.
  ASSERT_EQ(read_path(shared_file("gem05984.gss").string(), 11), 1);
  EXPECT_EQ(p.nb_patterns, 4);
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(N(b), 2720);
  EXPECT_FLOAT_EQ(X(1, 1), 81743.0f / 32.0f);
  EXPECT_FLOAT_EQ(X(2, 1), 81808.0f / 32.0f);
  EXPECT_EQ(p.data_in_tof, 1);
  p.nb_patterns = p.nb_patterns_shown = 0;
  ASSERT_EQ(read_path(shared_file("sf6_190gsas_3banks.gss").string(), 11), 1);
  EXPECT_EQ(p.nb_patterns, 3);
  // BANK lines after "#" lines. 11-BM's binning CONS is constant binning:
  // the 49,497 points of 11bmb_6231.fxye in centidegrees (the store's 9000
  // first); the logarithmic binning SLOG of PG3_17541.gsa is refused.
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "Increase MaxPoints").button(dlg, 1);
  // Start and step are divided by 100 as for CONST, and the 9000 points kept leave thmin and step
  // as the file gives them.
  ASSERT_EQ(read_path(shared_file("11bmb_6231.fxye").string(), 11), 1);
  EXPECT_EQ(N(), 9000);
  EXPECT_FLOAT_EQ(p.thmin, 0.5f);
  EXPECT_FLOAT_EQ(p.step, 0.001f);
  EXPECT_FLOAT_EQ(X(1), 0.5f);
  EXPECT_FLOAT_EQ(X(2), 0.501f);
  EXPECT_FLOAT_EQ(Y(1), 387.774303f);
  EXPECT_FLOAT_EQ(S(1), 28.806587f);
  EXPECT_EQ(p.data_file_features(1).name.trimmed(), "BANK_1");
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "Only BINTYP=CONST is allowed for standard data");
  EXPECT_EQ(read_path(shared_file("PG3_17541.gsa").string(), 11), 0);
  EXPECT_TRUE(s.done());
}

// Every point of the DMC counts-then-sigmas file and of the PANalytical CSV
// export, written out for the numpy check (instrument_files_numpy_check.py).
TEST_F(instrument_codes, RealFilesForNumpy) {
  SHARED_DATA_OR_SKIP("realfiles");
  store(2, 9000, 0);
  const std::filesystem::path out = VEXMIRA_ORACLE_DIR;
  std::filesystem::create_directories(out);
  for (auto [name, format, n] : {std::tuple{"PSI_DMC.dat", 8, 3200}, {"7059.csv", 13, 1428}}) {
    SCOPED_TRACE(name);
    vexmira_params.nb_patterns = vexmira_params.nb_patterns_shown = 0;
    ASSERT_EQ(read_path(shared_file(name).string(), format), 1);
    // A wrong number of points stops the test here, before a dump is written that the later check
    // would compare.
    ASSERT_EQ(N(), n);
    std::ofstream d(out / (std::string(name) + ".reader.dump"));
    // Nine significant digits are enough to get every single-precision value back exactly, so the
    // comparison outside sees the reader's numbers and not rounded ones.
    for (int i = 1; i <= n; ++i)
      d << fmt("%.9g %.9g", X(i), Y(i)) << fmt(" %.9g\n", S(i));
  }
}

TEST_F(instrument_codes, RealPsiFileAsInstrm8AndInstrm0) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  const auto path = shared_file("PSI_DMC.dat").string();
  // The same file suits two readers. Format 8 takes the title from the top and the sigmas from the
  // block after the counts.
  ASSERT_EQ(read_path(path, 8), 1);
  EXPECT_EQ(N(), 3200);
  EXPECT_FLOAT_EQ(X(1), 2.948f);
  EXPECT_EQ(Y(1), 7444.0f);
  EXPECT_EQ(p.main_legend.trimmed(), "HRPT, NdNi4MgDx_V_HI,a4=3.0,N18");
  p.nb_patterns = p.nb_patterns_shown = 0;
  // Format 2 searches for the range line and takes the rest of that line as title, hence the other
  // legend. It stops after the 3200 counts and uses sqrt(Y) as sigma.
  ASSERT_EQ(read_path(path, 2), 1);
  EXPECT_EQ(N(), 3200);
  EXPECT_EQ(p.main_legend.trimmed(), "18000000., sample=\"NdNi4MgDx_V10mm_HI,a4=3.0,N18\"");
  EXPECT_FLOAT_EQ(S(1), std::sqrt(7444.0f));
}

// ------------------------------------------------- CPI, Rigaku, PANalytical

TEST_F(instrument_codes, CpiCountsAfterScandata) {
  auto& p = vexmira_params;
  p.lambda1 = 1.5406f;
  std::string f = "comment\n10\n80\n0.02\nCu\n1.54439\nanything\nSCANDATA\n";
  // 10 to 80 by 0.02 is 3500 steps, hence 3501 counts. They start again at 0 every hundred points,
  // so point 101 is a 0 that must get sigma 1.
  for (int i = 0; i < 3501; ++i) f += fmt("%d\n", i % 100);
  ASSERT_EQ(read("a.cpi", f, 12), 1);
  EXPECT_EQ(N(), 3501);
  EXPECT_NEAR(X(3501), 80.0f, 1e-3);
  EXPECT_EQ(Y(101), 0.0f);
  EXPECT_EQ(S(101), 1.0f);
  // The wavelength of the file goes to its own pattern and leaves the general value alone.
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.54439f);
  EXPECT_FLOAT_EQ(p.lambda1, 1.5406f);  // the default wavelength stays
  s.answer(1, "ends before its SCANDATA line");
  EXPECT_EQ(read("b.cpi", "c\n10\n80\n0.02\nCu\n1.5\nno scan data\n", 12), 0);
  s.answer(1, "! THmin <= THmax !");
  // The file ends after its third line, so this message also shows that the limits are checked
  // before the step and the wavelength are needed.
  EXPECT_EQ(read("c.cpi", "c\n80\n10\n", 12), 0);
  s.answer(1, "Count 3 of 3 does not read");
  // 10 to 10.04 by 0.02 is three points and the file gives two, so count 3 is the one named.
  EXPECT_EQ(read("d.cpi", "c\n10\n10.04\n0.02\nCu\n1.5\nSCANDATA\n1\n2\n", 12), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, RigakuTextAndAsc) {
  auto& p = vexmira_params;
  // The three points use a tab, a comma and a blank as separator, and the line beginning with "!"
  // between them is passed over.
  ASSERT_EQ(read("r.txt", "Sample\tquartz\nStart\t5.00\nStep\t0.02\n5.00\t120\n! 6 7\n5.02,130\n5.04 140\n", 15), 1);
  EXPECT_EQ(N(), 3);
  EXPECT_FLOAT_EQ(S(3), std::sqrt(140.0f));
  EXPECT_FLOAT_EQ(p.thmin, 5.0f);
  EXPECT_NEAR(p.step, 0.02f, 1e-6);
  EXPECT_EQ(Y(2), 130.0f);
  EXPECT_EQ(p.main_legend.trimmed(), "quartz");
  // Without a Step line the file is read from its start; its header lines
  // begin with letters and are skipped.
  ASSERT_EQ(read("nostep.txt", "Sample\tq\nKind\tx\n10 1\n11 2\n", 15), 1);
  EXPECT_EQ(N(2), 2);
  s.answer(1, "Fewer than two data points");
  EXPECT_EQ(read("one.txt", "Step\t0.1\n10 1\n", 15), 0);
  p.lambda1 = 1.5406f;
  // Here the counts stand alone, any number to a line, and X comes from the header: 10 + 5 * 0.1 =
  // 10.5 for the sixth. *COUNT decides how many counts are needed.
  const std::string asc = "*SAMPLE\t= corundum\n*WAVE_LENGTH1\t= 1.5444\n*START\t= 10.0\n*STOP\t= 10.5\n*STEP\t= 0.1\n"
                          "*COUNT\t= 6\n1,2,3,4\n5, 6\n*END\n";
  ASSERT_EQ(read("r.asc", asc, 15), 1);
  EXPECT_EQ(N(3), 6);
  EXPECT_FLOAT_EQ(X(6, 3), 10.5f);
  EXPECT_EQ(Y(6, 3), 6.0f);
  EXPECT_EQ(p.main_legend.trimmed(), "corundum");
  EXPECT_FLOAT_EQ(p.longueur_d_onde(3), 1.5444f);
  EXPECT_FLOAT_EQ(p.lambda1, 1.5406f);
  s.answer(1, "! The file gives 4 counts for *COUNT = 6 !");
  EXPECT_EQ(read("short.asc", "*COUNT\t= 6\n1,2,3,4\n*END\n", 15), 0);
  s.answer(1, "No readable *COUNT line");
  EXPECT_EQ(read("none.asc", "*START\t= 1\n", 15), 0);
  // The extension chooses between the two layouts, so any text in a "dat" file is refused.
  s.answer(1, "for the extension \"dat\"");
  EXPECT_EQ(read("r.dat", "1 2\n", 15), 0);
  EXPECT_TRUE(s.done());
}

std::string udf_file(float t1, float t2, float step, int counts) {
  std::string s = "SampleIdent,my sample,/\nLabdaAlpha1, 1.540598,/\nLabdaAlpha2, 1.544426,/\n";
  s += fmt("DataAngleRange, %g, %g,/\nScanStepSize, %g,/\nRawScan\n", t1, t2, step);
  // Eight counts a record, separated by commas. The last count of a record gets a newline in place
  // of the comma, and so does the very last count when its record is short.
  for (int i = 0; i < counts; ++i) s += fmt("%8d%s", 100 + i, (i + 1) % 8 == 0 || i + 1 == counts ? "\n" : ",");
  return s;
}

TEST_F(instrument_codes, PanalyticalUdfJcpCsv) {
  auto& p = vexmira_params;
  p.lambda1 = 1.0f;
  const std::string f = udf_file(10.0f, 20.0f, 0.02f, 501);
  // Six header lines, 62 full records with 496 counts, and one record with the remaining five.
  EXPECT_EQ(vexmira_test::lines_of(f).size(), 6u + 62u + 1u);
  ASSERT_EQ(read("a.udf", f, 13), 1);
  EXPECT_EQ(N(), 501);
  EXPECT_EQ(Y(501), 600.0f);
  EXPECT_EQ(p.main_legend.trimmed(), "my sample");
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.540598f);
  EXPECT_FLOAT_EQ(p.lambda1, 1.0f);
  EXPECT_EQ(p.ZQP_Format(1), 13);
  ASSERT_EQ(read("b.udf", udf_file(10.0f, 10.3f, 0.02f, 16), 13), 1);  // a multiple of 8: no short record
  EXPECT_EQ(N(2), 16);
  s.answer(1, "! Erroneous format !\n Line 69 of the file");
  EXPECT_EQ(read("c.udf", udf_file(10.0f, 20.0f, 0.02f, 496), 13), 0);  // its 63rd record missing
  // JCP: 12 points in three records of five, X from each record's first.
  std::string jcp = "## TITLE= jcp sample\n## FIRSTX= 10\n## LASTX=20\n## DELTAX= 0.5\n## NPOINTS= 12\n"
                    "## XYDATA= X++<Y..Y>\n";
  for (int r = 0; r < 3; ++r) {
    // The third record starts at 15.1 and not at 15.0, to tell the two ways of getting X apart:
    // point 12 is 15.1 + 0.5 = 15.6 from its record, but would be 15.5 if counted from FIRSTX. The
    // records hold 15 values, of which NPOINTS asks for 12.
    jcp += fmt("%9.3f ", 10.0 + 2.5 * r + (r == 2 ? 0.1 : 0.0));
    for (int j = 0; j < 5; ++j) jcp += fmt("%11.3f", 5.0 * r + j + 1.0);
    jcp += "\n";
  }
  jcp += "## END=\n";
  // A marker that no range would give, to show whether the LASTX line is taken up.
  p.thmax = -3;
  ASSERT_EQ(read("d.jcp", jcp, 13), 1);
  EXPECT_EQ(N(3), 12);
  EXPECT_FLOAT_EQ(X(5, 3), 12.0f);
  EXPECT_FLOAT_EQ(X(12, 3), 15.6f);
  EXPECT_EQ(Y(12, 3), 12.0f);
  EXPECT_EQ(p.thmax, -3.0f);  // "## LASTX=" without its blank is not a key
  // "## LASTX= " and nothing after it (fuzz finding): its value does not read.
  s.answer(1, "Error reading the \"## LASTX=\" line");
  EXPECT_EQ(read("e.jcp", "## LASTX= \n", 13), 0);
  // The refused file brings no title, so the legend of the file before it still stands. Its
  // leading blank remains, since trimmed() cuts only the end.
  EXPECT_EQ(p.main_legend.trimmed(), " jcp sample");  // from column 10 on
  // CSV: the file's own abscissae.
  ASSERT_EQ(read("e.csv", "Title 1,csv\nNo. of points, 3\n[Scan points]\nAngle,Intensity\n10.0,5\n10.5,6\n12.0,7\n", 13), 1);
  EXPECT_EQ(N(4), 3);
  // The steps are uneven, 0.5 and then 1.5. An X worked out from the first step would give 11
  // here.
  EXPECT_FLOAT_EQ(X(3, 4), 12.0f);
  s.answer(1, "! Erroneous format !");
  EXPECT_EQ(read("f.csv", "No. of points, 3\n[Scan points]\nAngle,Intensity\n10.0,5\n", 13), 0);
  // More points than the store holds: the first Max_Points, one box.
  std::string big = "No. of points, 9001\n[Scan points]\nAngle,Intensity\n";
  for (int i = 0; i < 9001; ++i) big += fmt("%d,%d\n", i, i % 7);
  s.answer(1, "Increase MaxPoints");
  ASSERT_EQ(read("big.csv", big, 13), 1);
  EXPECT_EQ(N(5), 9000);
  s.answer(1, "for the extension \"raw\"");
  EXPECT_EQ(read("g.raw", "1\n", 13), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, XrdmlAndOlderPhilips) {
  auto& p = vexmira_params;
  std::string f = "<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>5</startPosition>\n"
                  "<endPosition>105</endPosition>\n</positions>\n<intensities unit=\"counts\">";
  for (int i = 0; i < 1001; ++i) f += fmt("%d ", i);
  ASSERT_EQ(read("a.xrdml", f + "</intensities>\n", 13), 1);
  EXPECT_EQ(N(), 1001);
  // The file states no step; it follows from the limits and the length of the list: (105 - 5) /
  // (1001 - 1) = 0.1.
  EXPECT_NEAR(p.step, 0.1f, 1e-6);
  EXPECT_EQ(Y(1001), 1000.0f);
  // A list running over further records.
  const auto cut = f.find(" 500 ");
  ASSERT_EQ(read("b.xrdml", f.substr(0, cut) + "\n" + f.substr(cut) + "\n</intensities>\n", 13), 1);
  EXPECT_EQ(N(2), 1001);
  // The newer layout's <counts> list.
  ASSERT_EQ(read("c.xrdml", "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>5</startPosition>\n"
                            "<endPosition>6</endPosition>\n<counts unit=\"counts\">1 2</counts>\n", 13), 1);
  EXPECT_EQ(N(3), 2);
  EXPECT_EQ(Y(2, 3), 2.0f);
  s.answer(1, "\"<intensities unit=\"counts\">\" string has not been found");
  EXPECT_EQ(read("e.xrdml", "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>5</startPosition>\n"
                            "<endPosition>6</endPosition>\n<scan/>\n", 13), 0);
  // A single intensity leaves no interval to divide the range by, so no step can be worked out and
  // the file is refused.
  s.answer(1, "intensity: no step");
  EXPECT_EQ(read("d.xrdml", "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>5</startPosition>\n"
                            "<endPosition>6</endPosition>\n<intensities unit=\"counts\">7</intensities>\n", 13), 0);
  EXPECT_TRUE(s.done());
  // Older Philips: scans 1 and 2 fill two patterns; 100 tenths is 10 degrees.
  p.nb_patterns = p.nb_patterns_shown = 2;
  p.philips_multi_scans = 0;
  // Each scan gives its number of steps, its own number, the monitor, and start and end in tenths
  // of a degree, then one count more than steps. The second has 2 steps from 20 to 21 degrees and
  // three counts. The name has no extension, which leads to this layout.
  ASSERT_EQ(read("scans", "3\n1\n1000\n100\n130\n1\n2\n3\n4\n2\n2\n500\n200\n210\n9\n16\n25\n", 13), 1);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(N(3), 4);
  EXPECT_EQ(N(4), 3);
  EXPECT_FLOAT_EQ(X(1, 3), 10.0f);
  EXPECT_FLOAT_EQ(X(4, 3), 13.0f);
  EXPECT_FLOAT_EQ(X(3, 4), 21.0f);
  EXPECT_EQ(p.Moniteur(4), 500.0f);
  // The flag goes to 1 because the file held more than one scan; it is cleared below to show that
  // a file with a single scan leaves it at 0.
  EXPECT_EQ(p.philips_multi_scans, 1);
  EXPECT_EQ(p.data_file_features(4).name.trimmed(), "scan_#2");
  p.philips_multi_scans = 0;
  ASSERT_EQ(read("one", "1\n1\n10\n100\n101\n5\n6\n", 13), 1);
  EXPECT_EQ(p.philips_multi_scans, 0);
  s.answer(1, "The number of steps of scan 2 does not read");
  // The first scan is complete, so the "x" stands where the number of steps of a second scan is
  // expected.
  EXPECT_EQ(read("bad", "1\n1\n10\n100\n101\n5\n6\nx\n", 13), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(instrument_codes, RealPanalyticalFiles) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  ASSERT_EQ(read_path(shared_file("7059.udf").string(), 13), 1);
  // The number of points expected is worked out from the range and step of the file: 74.94765 /
  // 0.05252112726 is 1427 steps, hence 1428 points, as many as the CSV export of the same name
  // gives below.
  const int n_udf = points_of_range_for_test(5.02626f, 0.05252112726f, 79.97391f);
  EXPECT_EQ(N(1), n_udf);
  EXPECT_EQ(Y(1, 1), 3383.0f);
  EXPECT_EQ(Y(9, 1), 3178.0f);
  p.nb_patterns = p.nb_patterns_shown = 0;
  ASSERT_EQ(read_path(shared_file("empyrean.xrdml").string(), 13), 1);
  EXPECT_EQ(N(), 196);
  EXPECT_NEAR(p.step, 0.06f, 1e-5);
  EXPECT_FLOAT_EQ(X(1), 30.05f);
  for (const char* name : {"7059.xrdml", "La2O3junio3.xrdml", "Panalytical.XRDML", "XRD-918-16_10.xrdml"}) {
    p.nb_patterns = p.nb_patterns_shown = 0;
    // For these files it is enough that they read and give more than one point; the name is
    // printed because the loop uses one line for all.
    EXPECT_EQ(read_path(shared_file(name).string(), 13), 1) << name;
    EXPECT_GT(N(), 1) << name;
  }
  for (const char* name : {"LA_P37cd_Thermo_25C.xrdml", "m54313_om2th_10.xrdml"}) {   // <counts>
    p.nb_patterns = p.nb_patterns_shown = 0;
    EXPECT_EQ(read_path(shared_file(name).string(), 13), 1) << name;
    EXPECT_GT(N(), 1) << name;
  }
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "string has not been found");   // a mesh of scans given by their list positions
  EXPECT_EQ(read_path(shared_file("m82762_mesh_list.xrdml").string(), 13), 0);
  // The CSV export: the points after "[Scan points]" and its heading.
  p.nb_patterns = p.nb_patterns_shown = 0;
  ASSERT_EQ(read_path(shared_file("7059.csv").string(), 13), 1);
  EXPECT_EQ(N(), 1428);
  EXPECT_FLOAT_EQ(X(1), 5.026260560f);
  EXPECT_EQ(Y(1), 3383.0f);
  // X is taken from the file's own column, two steps of about 0.0525 after the first point.
  EXPECT_FLOAT_EQ(X(3), 5.131302815f);
  // La2O3junio3.csv holds bare X,Y lines, no "[Scan points]": refused.
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "! Erroneous format !");
  EXPECT_EQ(read_path(shared_file("La2O3junio3.csv").string(), 13), 0);
  EXPECT_TRUE(s.done());
}

}  // namespace
