// The raw detector files (formats 51 to 55) through the dispatcher, on small
// files written here in their layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace rd = vexmira::readers;
using vexmira::vexmira_params;
using vexmira_test::fmt;
using vexmira_test::put;

namespace {

// Fixture for readers that take their input from the global vexmira_params instead of arguments. A
// test builds a file as a string, read() runs it through the dispatcher, and the test then looks
// at the same globals. They keep their values from one read to the next inside a test, so a test
// that reads several files either clears the pattern counts itself or relies on what the previous
// read left.
class raw_detectors : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    store(12, 3000);
  }
  void TearDown() override {
    // Unit 1 is closed before the base class tears its folder down, so a reader that stopped in
    // the middle of a file does not carry an open unit into the next test.
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
  // Builds the store, then writes the settings the readers depend on. They come after small_store
  // so that they hold whatever that call puts into the parameters.
  static void store(int patterns, int points) {
    auto& p = vexmira_params;
    vexmira_test::small_store(patterns, points, 1);
    p.command_line_loading = 1;  // no reading box
    p.eps = 1.0e-6f;
    p.mean_counters = 1.0f;
  }
  // Returns read_ok: 1 for an accepted file, 0 for a refused one. Format picks the reader inside
  // lecture_fichier, so the extension in name is only for the person reading the test. The pattern
  // counts are not cleared here.
  int read(const std::string& name, const std::string& content, int format) {
    auto& p = vexmira_params;
    put(dir / name, content);
    p.data_file_name = (dir / name).string();
    p.data_file_format = format;
    rd::lecture_fichier();
    return p.read_ok;
  }
};

// One line of an ESRF file: X, three items, the counts, two integers.
std::string esrf_line(float x, const std::vector<int>& counts) {
  // Four leading items, then the counts, then two closing integers: ten counts make a line of 16
  // items, and the number of analysers has to follow from the length of the line.
  std::string l = fmt("%.3f 1 0.5 2", x);
  for (int c : counts) l += fmt(" %d", c);
  return l + " 7 8\n";
}

TEST_F(raw_detectors, EsrfAnalysersShareTheirX) {
  auto& p = vexmira_params;
  std::string f = "# scan 12\n";
  for (int i = 0; i < 5; ++i) {
    std::vector<int> c;
    // Each count names its own place: analyser 3 in the third row (i = 2) is 302, so a swapped row
    // or column shows up in the value.
    for (int k = 1; k <= 10; ++k) c.push_back(100 * k + i);
    f += esrf_line(10.0f + 0.5f * static_cast<float>(i), c);
    // The comment follows the third data line; the five points expected below show that it is
    // stepped over and does not end the data.
    if (i == 2) f += "# a comment between the data lines\n";
  }
  f += "\n" + esrf_line(99, std::vector<int>(10, 1));   // after a blank line: not read
  ASSERT_EQ(read("multi.dat", f, 51), 1);
  EXPECT_EQ(p.nb_patterns, 10);
  EXPECT_EQ(p.nb_patterns_shown, 10);
  EXPECT_EQ(p.esrf_multi_analysers, 1);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(p.nombre_de_points(k), 5) << k;
    // Indices are (point, pattern), both from 1. Point 4 is i = 3, so X is 10 + 3 * 0.5 = 11.5 for
    // every analyser, and Y is 100 k + 3.
    EXPECT_FLOAT_EQ(p.X(4, k), 11.5f);
    EXPECT_FLOAT_EQ(p.Y(4, k), static_cast<float>(100 * k + 3));
    EXPECT_EQ(p.data_file_features(k).name.str(), "analyser_" + std::to_string(k));
    EXPECT_EQ(p.sigma(k), 0);
  }
  // More analysers than the store (made anew from the settings) holds:
  // refused, nothing left.
  std::string wide = esrf_line(1, std::vector<int>(static_cast<std::size_t>(p.Max_Patterns) + 1, 3));
  // The script holds the reply to a message box expected to show this text. It must be queued
  // before the read that raises the box, and done() at the end checks that no reply is left over.
  s.answer(1, "more analysers");
  EXPECT_EQ(read("wide.dat", wide, 51), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  // Fewer than seven items: a failed read.
  s.answer(1, "ESRF multi analysers");
  EXPECT_EQ(read("short.dat", "1 2 3 4 5 6\n", 51), 0);
  EXPECT_TRUE(s.done());
}

std::string header_8r5(int shifts, bool lambda) {
  std::string h = "8R5 run 4711\n";
  h += lambda ? "title   lambda : 2.4189  more text\n" : "title\n";
  h += "line 3\n";
  for (int k = 0; k < shifts; ++k) h += " 1.0";
  h += "\n";
  for (int k = 0; k < shifts; ++k) h += fmt(" %.2f", 0.5 * k);   // counter k sits 0.5 (k - 1) below counter 1
  h += "\n";
  h += "alpha\nmonitor\nomega\ntemperature\nowner\n-----\n2Theta_#1\n";
  return h;
}

TEST_F(raw_detectors, EightRFiveCountersSitAtTheirShifts) {
  auto& p = vexmira_params;
  for (const int counters : {20, 50}) {
    // First a store too small (made anew for 80 patterns), then that one;
    // the wavelength of the first file stays the default for the second.
    if (counters == 20) store(6, 300);
    // The second pass reuses the store left by the first, so the counts are cleared to make the
    // new file start at pattern 1.
    p.nb_patterns = p.nb_patterns_shown = 0;
    std::string f = header_8r5(counters, counters == 20);
    for (int i = 0; i < 4; ++i) {
      f += fmt("%.2f", 20.0 + 0.1 * i);
      for (int k = 1; k <= counters; ++k) f += fmt(" %d", 1000 * i + k);
      f += " 0.25\n";
    }
    // Taken just before the read: on the second pass it is the 2.4189 of the first file, which a
    // header without a wavelength must leave alone.
    const float before = p.lambda1;
    ASSERT_EQ(read("run.8r5", f, 52), 1) << counters;
    EXPECT_EQ(p.Max_Patterns, 80);
    EXPECT_EQ(p.nb_patterns, counters);
    EXPECT_EQ(p.raw_8r5_data, 1);
    EXPECT_EQ(p.write_file_names, 0);
    EXPECT_EQ(p.nombre_de_points(counters), 4);
    EXPECT_NEAR(p.X(3, 1), 20.2f, 1e-5f);
    // Counter 7 has the header shift 0.5 * 6 = 3.0, which is subtracted from the angle on the
    // line: 20.2 - 3.0 = 17.2. Its count in row i = 2 is 2000 + 7.
    EXPECT_NEAR(p.X(3, 7), 20.2f - 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.Y(3, 7), 2007);
    EXPECT_EQ(p.data_file_features(counters).name.str(), "counter_" + std::to_string(counters));
    if (counters == 20) {
      EXPECT_FLOAT_EQ(p.lambda1, 2.4189f);
      EXPECT_FLOAT_EQ(p.longueur_d_onde(20), 2.4189f);
    } else {
      EXPECT_FLOAT_EQ(p.lambda1, before);
    }
  }
}

TEST_F(raw_detectors, QkdGroupsOfTenCounters) {
  auto& p = vexmira_params;
  std::string f;
  for (int k = 0; k < 7; ++k) f += "header " + std::to_string(k + 1) + "\n";
  for (int step = 0; step < 3; ++step) {
    // A step is one line with its number, a second value and seven group angles, then seven lines
    // of ten counts. The angles are printed with one decimal, which rounds the 0.05 per step, so
    // the X checks below use the first step, where that term is zero.
    f += fmt("%d 1.5", step + 1);
    for (int g = 0; g < 7; ++g) f += fmt(" %.1f", 10.0 + 20.0 * g + 0.05 * step);
    f += "\n";
    for (int k = 1; k <= 70; ++k) f += fmt(" %d", 10 * step + k) + (k % 10 == 0 ? "\n" : "");
  }
  ASSERT_EQ(read("run.qkd", f, 53), 1);
  EXPECT_EQ(p.Max_Patterns, 75);
  EXPECT_EQ(p.nb_patterns, 70);
  EXPECT_EQ(p.raw_qkd_data, 1);
  EXPECT_EQ(p.nombre_de_points(70), 3);
  EXPECT_FLOAT_EQ(p.X(1, 1), 10.0f);
  // Inside a group the counters are 2 degrees apart, so the tenth sits at 10 + 9 * 2 = 28. Counter
  // 11 opens the second group and takes that group's own angle, 30.
  EXPECT_FLOAT_EQ(p.X(1, 10), 28.0f);
  EXPECT_FLOAT_EQ(p.X(1, 11), 30.0f);
  EXPECT_FLOAT_EQ(p.Y(2, 11), 21);
  // A second file starts again at point 1.
  ASSERT_EQ(read("run.qkd", f, 53), 1);
  // The counts were not cleared before this second read; 3 and not 6 shows that points are
  // replaced, not appended.
  EXPECT_EQ(p.nombre_de_points(1), 3);
  // T1 above 360 refuses the file.
  std::string bad;
  for (int k = 0; k < 7; ++k) bad += "h\n";
  bad += "1 1.5 361 2 3 4 5 6 7\n";
  s.answer(1, "! Erroneous format: 2THETA > 360. !");
  EXPECT_EQ(read("bad.qkd", bad, 53), 0);
  // The flag was 1 after the good file, so the refusal has to set it back.
  EXPECT_EQ(p.raw_qkd_data, 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(raw_detectors, H73AndH53ScalesFromTheHeader) {
  auto& p = vexmira_params;
  struct row {
    int lines;
    std::string line6, line7;
    float thmin, step;
  };
  // The first row works out as (23957 + 343 - 22300) * 0.01 = 20 degrees, the second as 1500 *
  // 0.01 = 15. The number of points also decides the step: 0.2 for 400 points, 0.1 for 800.
  const std::vector<row> rows = {
      // 400 points: columns 19 to 25 of line 7, plus 343, minus 22300
      {50, "line 6", std::string(18, ' ') + "23957.0 rest", (23957.0f + 343.0f - 22300.0f) * 0.01f, 0.2f},
      // 800 points: 8 columns 12 after "DETEC. MOVE" on line 6
      {100, "xx DETEC. MOVE  1500.0 rest", "line 7", 15.0f, 0.1f},
  };
  for (const auto& r : rows) {
    p.nb_patterns = p.nb_patterns_shown = 0;
    std::string f = "  H73 sample title  \n2\n3\n4\n5\n" + r.line6 + "\n" + r.line7 + "\n";
    for (int l = 0; l < r.lines; ++l) {
      // Fixed columns: three for the line number, then eight fields of nine. Point 10 is the
      // second value of the second line, 100 + 8 + 1 = 109.
      f += fmt("%3d", l + 1);
      for (int k = 0; k < 8; ++k) f += fmt("%9.0f", 100.0 + 8 * l + k);
      f += "\n";
    }
    ASSERT_EQ(read("scan.00", f, 54), 1) << r.lines;
    EXPECT_EQ(p.nombre_de_points(1), 8 * r.lines);
    EXPECT_NEAR(p.thmin, r.thmin, 1e-4f);
    EXPECT_FLOAT_EQ(p.step, r.step);
    EXPECT_NEAR(p.X(3, 1), r.thmin + 2 * r.step, 1e-4f);
    EXPECT_FLOAT_EQ(p.Y(10, 1), 109);
    EXPECT_FLOAT_EQ(p.sigY(10, 1), std::sqrt(109.0f));
    EXPECT_EQ(p.main_legend.str(), "H73 sample title");
  }
  // Neither 400 nor 800 points: refused.
  std::string f = "t\n2\n3\n4\n5\n6\n7\n" + fmt("%3d", 1) + std::string(72, ' ') + "\n";
  // A single data line gives at most eight points, so the size check refuses the file.
  s.answer(1, "400 or 800");
  EXPECT_EQ(read("odd.00", f, 54), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(raw_detectors, TwoRSevenAnglesInHundredths) {
  auto& p = vexmira_params;
  // The FILE line is followed by six more lines before the data begins. On a data line the first
  // item is the angle in hundredths of a degree (1050 is 10.5) and the fifth is the count.
  const std::string head = "instrument 2R7\nFILE 0042\na\nb\nc\nd\ne\nf\n";
  ASSERT_EQ(read("scan.2r7", head + "1050 1 2 3 420\n1060 1 2 3 0\n1070 1 2 3 9\n", 55), 1);
  EXPECT_EQ(p.nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(p.X(1, 1), 10.5f);
  EXPECT_FLOAT_EQ(p.Y(1, 1), 420);
  EXPECT_FLOAT_EQ(p.sigY(1, 1), std::sqrt(420.0f));
  EXPECT_FLOAT_EQ(p.sigY(2, 1), 1.0f);   // sigma of a zero count
  EXPECT_NEAR(p.step, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(p.thmax, 10.7f);
  // No line beginning with FILE; a bad data line.
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "=> Erroneous format !");
  EXPECT_EQ(read("none.2r7", "a\nb\n", 55), 0);
  s.answer(1, "! Problem !");
  // The x stands in the fourth item, which is neither the angle nor the count, and the line is
  // still refused.
  EXPECT_EQ(read("bad.2r7", head + "1050 1 2 x 420\n", 55), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

// The plotter's own fitter's .OSZ file through the profile dispatcher: three
// points, two of them with peaks in the long layout.
TEST_F(raw_detectors, OszPointsAndPeaks) {
  auto& p = vexmira_params;
  // Formats one line of the long layout; the difference column is computed from yo and yc. A point
  // without a peak stops after the background, as the third point below does.
  auto row = [](float t, float yo, float yc, float bg, float bragg, float posr, float in, float w, float eta) {
    return fmt("%10.4f%10.2f%10.2f%10.2f%10.2f%10.4f%10.2f %10.2f%8.4f%8.4f\n", t, yo, yc, yo - yc, bg, bragg, posr, in, w,
               eta);
  };
  std::string f = "Si fit\n data: si.dat\n format: 1\n wave: 1.5406\n Number of points: 3\n Number of peaks : 2\n";
  f += "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
  f += row(28.40f, 120, 118, 20, 28.4423f, 98.5f, 1520.25f, 0.0812f, 0.4512f);
  f += row(28.42f, 150, 151, 20, 47.3021f, 60.25f, 980.5f, 0.0934f, 0.5123f);
  f += fmt("%10.4f%10.2f%10.2f%10.2f%10.2f\n", 28.44, 130.0, 129.0, 1.0, 20.0);
  put(dir / "si.osz", f);
  p.data_file_name = (dir / "si.osz").string();
  p.data_file_format = 100;
  rd::lecture_rietveld_file();
  ASSERT_EQ(p.read_ok, 1);
  // The points fill the patterns up to 4, and the peaks go to pattern 5 with their own shorter
  // length: Bragg position in X, Posr in Y.
  EXPECT_EQ(p.nb_patterns, 5);
  EXPECT_EQ(p.nombre_de_points(4), 3);
  EXPECT_EQ(p.nombre_de_points(5), 2);
  EXPECT_FLOAT_EQ(p.X(3, 4), 28.44f);
  EXPECT_FLOAT_EQ(p.Y(3, 2), 129);
  EXPECT_FLOAT_EQ(p.X(2, 5), 47.3021f);
  EXPECT_FLOAT_EQ(p.Y(2, 5), 60.25f);
  // Indexed by peak, then by parameter: 2 is the FWHM column and 3 the Eta column.
  EXPECT_FLOAT_EQ(p.Profile_parameter(1)(2), 0.0812f);
  EXPECT_FLOAT_EQ(p.Profile_parameter(2)(3), 0.5123f);
  EXPECT_EQ(p.main_legend.str(), "Si fit");
  // Line 5 without ":": the box, nothing read.
  rd::close_unit(1);
  p.nb_patterns = p.nb_patterns_shown = 0;
  put(dir / "bad.osz", "t\n2\n3\n4\n no count here\n");
  p.data_file_name = (dir / "bad.osz").string();
  // Two boxes come one after the other, so two replies are queued in that order.
  s.answer(1, "! Erroneous format !").answer(1, "Problem reading the data file");
  rd::lecture_rietveld_file();
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

}  // namespace
