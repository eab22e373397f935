// UXD step scans (formats 9 and 56), their constant-time normalisation, and
// the 2R9 single-crystal scans (format 57) with their browsing, on small
// files written here through the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace rd = vexmira::readers;
namespace fs = std::filesystem;
using vexmira::vexmira_params;
using vexmira_test::fmt;
using vexmira_test::lines_of;
using vexmira_test::put;
using vexmira_test::read_all;

namespace {

// The scripted answers of these tests name a dialog by this id; in it, button 1 accepts and button
// 2 cancels.
constexpr int dlg = kit::rw::first_dialog_id;

// Sets the global parameters to a known state before each test. The base fixture goes first
// because read() writes into its folder, then the window layer is reset, then the store is made.
class scans : public vexmira_test::folder_fixture {
 protected:
  // Answers are queued here before the call that needs them. A test that ends with done() checks
  // that the boxes it expected did come up and used their answers.
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    store(8, 2000);
  }
  void TearDown() override {
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
  // The parameters are global and outlive a test, so what a reader may have changed is put back
  // here. Tests that need another size, or a fresh start halfway through, call this again.
  static void store(int patterns, int points) {
    auto& p = vexmira_params;
    vexmira_test::small_store(patterns, points, 1);
    // A read appends after the patterns held. With both counts at 0 the next file lands in pattern
    // 1, which is what X, Y, S and N look at by default.
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.keep_pattern_index = p.scan_2r9_mode = 0;   // as a re-initialisation leaves them
    p.command_line_loading = 1;  // no reading box, no counts question
    p.eps = 1.0e-6f;
    p.lambda1 = 1.5406f;
  }
  // Takes the whole route a user's file takes: the content goes to disk, name and format go into
  // the parameters, and the dispatcher picks the reader. The result is 1 for a read that succeeded
  // and 0 for a refused one. The format stays set afterwards, and the normalisation depends on it.
  int read(const std::string& name, const std::string& content, int format) {
    put(dir / name, content);
    auto& p = vexmira_params;
    p.data_file_name = (dir / name).string();
    p.data_file_format = format;
    rd::lecture_fichier();
    return p.read_ok;
  }
  // Indices count from 1, the point first and the pattern second.
  static float X(int i, int n = 1) { return vexmira_params.X(i, n); }
  static float Y(int i, int n = 1) { return vexmira_params.Y(i, n); }
  static float S(int i, int n = 1) { return vexmira_params.sigY(i, n); }
  static int N(int n = 1) { return vexmira_params.nombre_de_points(n); }
};

// The defaults give points at 10.0, 10.5 and so on with 0.5 s each, so 100 counts are 200 a
// second. The data must bring its own line ends.
std::string uxd_scan(const std::string& key, const std::string& data, const std::string& extra = "",
                     float start = 10.0f, float step = 0.5f, float time = 0.5f) {
  // The header takes time, step and start in that order, the reverse of the parameters. The extra
  // lines must stand before the key, because what follows the key is read as data.
  return "_DRIVE='COUPLED'\n" + fmt("_STEPTIME=%g\n_STEPSIZE=%g\n_START=%g\n", time, step, start) + extra + key +
         "\n" + data;
}

// ---------------------------------------------------------------------------
// UXD

TEST_F(scans, CountsAndCountsPerSecondAsTheAnswerSays) {
  // t = 0.5 s a point; the value read is 100 in every section.
  struct row {
    const char* key;
    const char* line;
    int cps;
    float y, sigma;
  };
  // A rate of 100 a second over 0.5 s stands for 50 counts, and sigma is the root of the counts,
  // not of the rate.
  const float r50 = std::sqrt(50.0f);
  // Sigma is formed on counts and then scaled like the value. A count of 100 has sigma 10; as a
  // rate both are divided by 0.5 s, giving 200 and 20. A rate of 100 becomes 50 with sigma 7.07,
  // or stays 100 with sigma 7.07 / 0.5 = 14.14.
  const row rows[] = {
      {"_COUNTS", "100", 0, 100, 10},       {"_COUNTS", "100", 1, 200, 20},
      {"_2THETACOUNTS", "10.0 100", 0, 100, 10}, {"_2THETACOUNTS", "10.0 100", 1, 200, 20},
      {"_CPS", "100", 0, 50, r50},          {"_CPS", "100", 1, 100, r50 / 0.5f},
      {"_2THETACPS", "10.0\t100", 0, 50, r50}, {"_2THETACPS", "10.0\t100", 1, 100, r50 / 0.5f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " cps " + std::to_string(r.cps));
    auto& p = vexmira_params;
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.uxd_cps = r.cps;
    ASSERT_EQ(read("a.uxd", uxd_scan(r.key, std::string(r.line) + "\n"), 9), 1);
    EXPECT_EQ(N(), 1);
    EXPECT_FLOAT_EQ(Y(1), r.y);
    EXPECT_FLOAT_EQ(S(1), r.sigma);
    EXPECT_EQ(p.ZQP_Format(1), 9);
    // The step time is kept as the pattern's monitor.
    EXPECT_FLOAT_EQ(p.Moniteur(1), 0.5f);
    EXPECT_FLOAT_EQ(p.step_size(1), 0.5f);
  }
}

TEST_F(scans, TheCountsQuestionIsAskedOnceAndCancelRefuses) {
  auto& p = vexmira_params;
  // Lifts the setting made by store(), under which the question is not put.
  p.command_line_loading = 0;
  const std::string file = uxd_scan("_COUNTS", "100 36\n");
  // Cancel: no read, no box.
  s.button(dlg, 2);
  EXPECT_EQ(read("a.uxd", file, 9), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  // "Counts per second": 100 counts in 0.5 s are 200 a second.
  s.radio(dlg, 1002).button(dlg, 1);
  ASSERT_EQ(read("a.uxd", file, 9), 1);
  EXPECT_FLOAT_EQ(Y(1), 200);
  EXPECT_FLOAT_EQ(Y(2), 72);
  // Answered: the next file is read without the question.
  ASSERT_EQ(read("b.uxd", file, 9), 1);
  // Nothing was reset between the two reads, so b.uxd goes to pattern 2. No answer was queued for
  // it; the value 200 shows that the earlier choice still holds.
  EXPECT_FLOAT_EQ(Y(1, 2), 200);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "b.uxd");
}

TEST_F(scans, HeaderKeysAndDataLayouts) {
  auto& p = vexmira_params;
  struct row {
    const char* what;
    std::string file;
    int points;
    float y_last;
  };
  // Three full lines of eight and a short one of three make 3 * 8 + 3 = 27 points, the last
  // holding 11.
  std::string counts;
  for (int k = 0; k < 3; ++k) counts += "1 2 3 4 5 6 7 8\n";
  counts += "9 10 11\n";
  // Rates are turned into counts with 0.5 s, so 2;4;6 ends at 3. In a 2theta line the first field
  // is the angle: 10;4;6 gives two points, 2 and 3. The first separated line fixes the number of
  // fields, so of 3,4,5 the 5 is dropped. The angles 55 and 77 are not used: X runs from the start
  // by the step.
  const row rows[] = {
      {"8k + 3 counts", uxd_scan("_COUNTS", counts), 27, 11},
      {"2theta lines: X from the start", uxd_scan("_2THETACOUNTS", "55.0 4\n77.0 9\n"), 2, 9},
      {"; separated cps", uxd_scan("_CPS", "2;4;6\n"), 3, 3},
      {"; separated 2theta cps", uxd_scan("_2THETACPS", "10;4;6\n"), 2, 3},
      {"a separated line gives at most the fields of the first", uxd_scan("_COUNTS", "1,2\n3,4,5\n"), 4, 4},
      {"_COUNTS= skips a line", uxd_scan("_COUNTS=2", "999 999\n5 6\n"), 2, 6},
      {"blank lines skipped", uxd_scan("_COUNTS", "\n1 2\n\n3\n"), 3, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    p.nb_patterns = p.nb_patterns_shown = 0;
    ASSERT_EQ(read("a.uxd", r.file, 9), 1);
    EXPECT_EQ(N(), r.points);
    EXPECT_FLOAT_EQ(Y(r.points), r.y_last);
    EXPECT_FLOAT_EQ(X(1), 10.0f);
    EXPECT_FLOAT_EQ(X(2), 10.5f);
  }
  // The drive, the sample and the date.
  struct drive {
    const char* line;
    const char* legend;
    int x_space, two_theta, fixed;
  };
  // The quotes around the drive name are optional. PHI and OMEGA mark single-crystal data and fix
  // the legend, COUPLED sets a 2 theta axis, and THETA leaves the presets as they are.
  const drive drives[] = {{"_DRIVE='COUPLED'", "2 Theta (deg.)", 1, 1, 0},
                          {"_DRIVE=COUPLED", "2 Theta (deg.)", 1, 1, 0},
                          {"_DRIVE='PHI'", "Phi (deg.)", 8, 0, 1},
                          {"_DRIVE='OMEGA'", "Omega (deg.)", 6, 0, 1},
                          {"_DRIVE='THETA'", "untouched", 3, 5, 0}};
  for (const drive& d : drives) {
    SCOPED_TRACE(d.line);
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.x_legend = "untouched";
    // The presets 3 and 5 differ from what the recognised drives write, so a field left alone can
    // be told from one that was set.
    p.x_space = 3, p.data_2theta = 5, p.fixed_legends = 0, p.single_crystal_data = 0;
    // The second sample line has a blank before the equals sign and does not replace the first.
    // The quotes stay part of the sample name and the date.
    const std::string file = std::string(d.line) + "\n_SAMPLE='BT86'\n_SAMPLE ='other'\n_DATEMEASURED='04-Mar-2010'\n"
                             "_STEPTIME=1\n_START=1\n_STEPSIZE=1\n_COUNTS\n1\n";
    ASSERT_EQ(read("a.uxd", file, 9), 1);
    EXPECT_EQ(p.x_space, d.x_space);
    EXPECT_EQ(p.data_2theta, d.two_theta);
    EXPECT_EQ(p.fixed_legends, d.fixed);
    EXPECT_EQ(p.single_crystal_data, d.fixed);
    // The legend is compared only where the drive fixes it; for the other rows the text in the
    // table is not checked.
    if (d.fixed == 1) EXPECT_EQ(p.x_legend.trimmed(), d.legend);
    EXPECT_EQ(p.main_legend.trimmed(), "'BT86'");
    EXPECT_EQ(p.date_measured.trimmed(), "'04-Mar-2010'");
  }
}

TEST_F(scans, RefusedUxdFiles) {
  auto& p = vexmira_params;
  struct row {
    const char* what;
    std::string file;
    int cps;
    const char* box;
  };
  // A missing step time matters only where a rate is involved: to turn counts into a rate when cps
  // is 1, or a _CPS section into counts even when cps is 0. Plain counts with cps 0 do without it.
  // For a bad count the box quotes the line at fault.
  const row rows[] = {
      {"no data key", "_START=1\n_STEPSIZE=1\n", 0, "! Erroneous format !"},
      {"a data key at the end", "_START=1\n_STEPSIZE=1\n_COUNTS\n", 0, "holds no data"},
      {"a start that is no number", "_START=one\n_COUNTS\n1\n", 0, "! Erroneous format !"},
      {"counts per second without a step time", "_START=1\n_STEPSIZE=1\n_COUNTS\n1\n", 1, "STEP_TIME"},
      {"a cps section without a step time", "_START=1\n_STEPSIZE=1\n_CPS\n1\n", 0, "STEP_TIME"},
      {"a bad count", "_STEPTIME=1\n_START=1\n_STEPSIZE=1\n_COUNTS\n1 2\n3 4.4.4\n", 0, "3 4.4.4"},
      {"a bad separated 2theta", "_STEPTIME=1\n_START=1\n_STEPSIZE=1\n_2THETACOUNTS\n10\t5\nx\t6\n", 0,
       "ERROR in file"},
      {"a bad separated count", "_STEPTIME=1\n_START=1\n_STEPSIZE=1\n_COUNTS\n1\t2\n3\tx\n", 0, "     4"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.uxd_cps = r.cps;
    // The text is a part of the message expected, so a refusal for another reason does not pass
    // for this one.
    s.answer(1, r.box);
    EXPECT_EQ(read("a.uxd", r.file, 9), 0);
    EXPECT_EQ(p.nb_patterns, 0);
    // A refused file must not leave the parameters saying that a UXD file is loaded.
    EXPECT_EQ(p.uxd_file, 0);
    EXPECT_TRUE(s.done());
  }
  // A bad value keeps the points read before it in the pattern it fills.
  EXPECT_FLOAT_EQ(Y(2), 2.0f);
}

TEST_F(scans, MultiScanFilesAppendTheirScans) {
  auto& p = vexmira_params;
  // A pattern held stays pattern 1; the three scans follow it.
  ASSERT_EQ(read("a.uxd", uxd_scan("_COUNTS", "7 8\n"), 9), 1);
  // Each scan opens with its own ";" line, so joining the strings gives a valid file of several
  // scans.
  auto scan = [](float start, const std::string& lines) {
    return fmt("; (Data for Range)\n_STEPTIME=1\n_STEPSIZE=0.1\n_START=%g\n_COUNTS\n", start) + lines;
  };
  std::string five;
  // Five lines of two values make ten points: 10 11 20 21 up to 50 51. Hence the 51 expected at
  // point 10 of pattern 4.
  for (int k = 1; k <= 5; ++k) five += fmt("%d %d\n", 10 * k, 10 * k + 1);
  std::string bad = "1 2\n3 4\n5 6\n7 8\n9 1.2.3\n11 12\n";
  // The ";" line before each scan ends the section before it.
  const std::string file = "_DRIVE='COUPLED'\n" + scan(10, five) + scan(20, bad) + scan(30, five);
  s.answer(1, "9 1.2.3");
  // A bad value in a middle scan costs only the rest of that scan: after the box the read goes on
  // with scan 3 and still succeeds.
  ASSERT_EQ(read("m.uxd", file, 56), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.nb_patterns_shown, 4);
  EXPECT_FLOAT_EQ(Y(1), 7);
  EXPECT_EQ(N(2), 10);
  EXPECT_EQ(N(3), 8);   // the lines before the bad value
  EXPECT_EQ(N(4), 10);
  EXPECT_FLOAT_EQ(X(1, 4), 30.0f);
  EXPECT_FLOAT_EQ(Y(10, 4), 51);
  for (int k = 2; k <= 4; ++k) {
    // Names count the scans of the file, not the patterns: pattern 2 is scan_#1, because pattern 1
    // came from another file.
    EXPECT_EQ(p.data_file_features(k).name.trimmed(), "scan_#" + std::to_string(k - 1));
    // The file entry keeps the multi-scan format 56, while each pattern is marked 9 like a single
    // scan.
    EXPECT_EQ(p.data_file_features(k).format, 56);
    EXPECT_EQ(p.ZQP_Format(k), 9);
  }
  // The same value in the last scan fails the read (the line after it then
  // begins a scan without a data key): the patterns held stay.
  s.answer(1, "9 1.2.3").answer(1, "! Erroneous format !");
  EXPECT_EQ(read("m2.uxd", "_DRIVE='COUPLED'\n" + scan(10, five) + scan(20, bad), 56), 0);
  EXPECT_EQ(p.nb_patterns, 4);
  // More scans than room (one column stays free): refused before any is read.
  store(3, 100);
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "more scans");
  // Three scans would fill the three columns and leave none free.
  EXPECT_EQ(read("m.uxd", file, 56), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  // One comment line after the last scan is read over; two start a further
  // scan that has no data key.
  store(8, 100);
  ASSERT_EQ(read("c.uxd", scan(1, "1\n") + scan(2, "2\n") + ";end\n", 56), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  s.answer(1, "! Erroneous format !");
  EXPECT_EQ(read("c.uxd", scan(1, "1\n") + scan(2, "2\n") + ";end\n;again\n", 56), 0);
  // The single mode reads the first scan and says so.
  p.nb_patterns = p.nb_patterns_shown = 0;
  // This box only informs: the read still returns 1, with the single point of the first scan.
  s.answer(1, "Only the first scan");
  ASSERT_EQ(read("c.uxd", scan(1, "1\n") + scan(2, "2 3\n"), 9), 1);
  EXPECT_EQ(N(1), 1);
  EXPECT_EQ(p.nb_patterns, 1);
}

TEST_F(scans, PointsPastTheStoreWarnOnceARead) {
  auto& p = vexmira_params;
  store(8, 4);
  // Six values meet a store of four points, once with the number announced in the header and once
  // without. Either way one box comes up, not one for each point lost, and the read succeeds with
  // the first four.
  for (const char* extra : {"_STEPCOUNT=6\n", ""}) {
    SCOPED_TRACE(extra);
    p.nb_patterns = p.nb_patterns_shown = 0;
    s.answer(1, "Increase MaxPoints");
    ASSERT_EQ(read("a.uxd", uxd_scan("_COUNTS", "1 2 3\n4 5 6\n", extra), 9), 1);
    EXPECT_EQ(N(), 4);
    EXPECT_FLOAT_EQ(Y(4), 4);
    EXPECT_TRUE(s.done());
  }
}

TEST_F(scans, AStepTimeOfAnEarlierFileIsNotTaken) {
  auto& p = vexmira_params;
  // Rates are asked for, so the second file cannot do without a step time. The 0.5 s of a.uxd must
  // not stand in for it, and the refusal leaves pattern 1 in place.
  p.uxd_cps = 1;
  ASSERT_EQ(read("a.uxd", uxd_scan("_COUNTS", "10\n"), 9), 1);
  s.answer(1, "\"STEP_TIME\" item not defined");
  EXPECT_EQ(read("b.uxd", "_START=1\n_STEPSIZE=1\n_COUNTS\n10\n", 9), 0);
  EXPECT_EQ(p.nb_patterns, 1);
}

// ---------------------------------------------------------------------------
// The normalisation

class normalisation : public scans {
 protected:
  // Three scans of 100, 100 and 50 points, step times 1, 1 and 4 s.
  std::string three_scans(float shared_x = -1) {
    // These lines stand before the first ";" and so belong to the file as a whole; the date and
    // sample come back in the header of the normalised file.
    std::string f = "_DATEMEASURED='01-Jan-2020'\n_SAMPLE='quartz'\n_WL1=1.5406\n";
    // The common time is the total time over the number of points: (100 * 1 + 100 * 1 + 50 * 4) /
    // 250 = 400 / 250 = 1.6 s. The 400 s are also the 0.1 hours in the header.
    const float times[3] = {1, 1, 4};
    const int points[3] = {100, 100, 50};
    const float starts[3] = {10, 40, 70};
    for (int k = 0; k < 3; ++k) {
      // Only the start of scan 2 can be moved. With the defaults the scans cover 10 to 34.75, 40
      // to 64.75 and 70 to 82.25, so no angle is shared.
      f += fmt("; scan %d\n_STEPTIME=%g\n_STEPSIZE=0.25\n_START=%g\n_COUNTS\n", k + 1, times[k],
               k == 1 && shared_x > 0 ? shared_x : starts[k]);
      // Counts rise from 100 by one a point, which makes each expected value easy to work out. The
      // first point of scan 3 is 40 instead, for a round result at 1.6 s.
      for (int i = 0; i < points[k]; ++i) f += fmt("%d\n", k == 2 && i == 0 ? 40 : 100 + i);
    }
    return f;
  }
};

TEST_F(normalisation, TheExampleOfThreeScans) {
  auto& p = vexmira_params;
  fs::create_directories(dir / "data");
  ASSERT_EQ(read("data/scan.01.uxd", three_scans(), 56), 1);
  // The range of each scan is set to its first and last angle. For scan 3 that is 70 to 70 + 49 *
  // 0.25 = 82.25.
  for (int i = 1; i <= 3; ++i) p.Xmin(i) = p.X(1, i), p.Xmax(i) = p.X(N(i), i);
  // Cleared so that the 1 checked at the end must have been set by the normalisation.
  p.write_file_names = 0;
  s.answer(1, "_INSTRM10.dat file has been created.");
  rd::constant_time_normalization();
  EXPECT_TRUE(s.done());
  // Beside the UXD file, named after its whole stem; the file current is not used.
  const fs::path out = dir / "data" / "scan.01_INSTRM10.dat";
  ASSERT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(dir / "scan_INSTRM10.dat"));
  const auto l = lines_of(read_all(out));
  // The header has 14 lines plus one for each scan, so the data start at index 17 here. The tests
  // with two scans and with one scan find them at 16 and 15.
  ASSERT_EQ(l.size(), 17u + 250u);
  EXPECT_EQ(l[0], "! file created from: scan.01.uxd");
  EXPECT_EQ(l[2], "! DATE:              '01-Jan-2020'");
  EXPECT_EQ(l[3], "! SAMPLE:            'quartz'");
  EXPECT_EQ(l[5], "! WAVE (A):             1.54060");
  EXPECT_EQ(l[12], "! data are normalised to a constant acquisition time:     1.60 sec.");
  EXPECT_EQ(l[13], "! total number of points     :      250");
  EXPECT_EQ(l[14], "! total counting time (hours):      0.1");
  EXPECT_EQ(l[16], "!" + std::string(120, '-'));
  // Scan 3: 50 points of 4 s, 3.33 minutes in F8.0.
  EXPECT_EQ(l[10], fmt("!     #%3d     ", 3) + fmt("  %15.5f  %15.5f  %15.5f  %15.5f", 70.0, 82.25, 0.25, 4.0) +
                       fmt("%8d", 50) + std::string(10, ' ') + "      3.");
  // The first point of scan 3 (X = 70): 40 counts in 4 s at 1.6 s are 16,
  // sigma sqrt(40) * 0.4.
  float x = 0, y = 0, sig = 0;
  bool found = false;
  // The angle is looked up by value with a small tolerance, since it was printed with five
  // decimals and read back as a float.
  for (std::size_t i = 17; i < l.size(); ++i)
    if (std::sscanf(l[i].c_str(), "%f %f %f", &x, &y, &sig) == 3 && std::fabs(x - 70.0f) < 1e-4f) {
      found = true;
      break;
    }
  ASSERT_TRUE(found);
  EXPECT_NEAR(y, 16.0f, 1e-4f);
  EXPECT_NEAR(sig, 2.52982f, 1e-4f);
  // The window says the same; the file is read back in place of the scans.
  ASSERT_TRUE(kit::rw::window_exists(p.normalization_window));
  const auto w = kit::rw::scroll_lines(p.normalization_window);
  ASSERT_GE(w.size(), 10u);
  EXPECT_EQ(w[3].substr(0, 10), "      #  1");
  EXPECT_EQ(w[7], "  data are normalised to a constant acquisition time:     1.60 sec.");
  // The three scans are gone and one pattern of 250 points has taken their place, now with format
  // 1 instead of 56.
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(N(1), 250);
  EXPECT_EQ(p.data_file_format, 1);
  EXPECT_EQ(p.write_file_names, 1);
  EXPECT_FLOAT_EQ(X(1), 10.0f);
}

TEST_F(normalisation, SharedAnglesMergeWithTheSigmaOfTheirMean) {
  // Scan 2 starts at 34.75, the last angle of scan 1 (199 counts in 1 s);
  // its own first point there holds 100 counts in 1 s.
  ASSERT_EQ(read("s.uxd", three_scans(34.75f), 56), 1);
  s.answer(1, "has been created");
  rd::constant_time_normalization();
  const auto l = lines_of(read_all(dir / "s_INSTRM10.dat"));
  // The two points at 34.75 become one, so 249 lines remain of 250 points. Times and numbers of
  // points are as before, and the common time is still 1.6 s.
  ASSERT_EQ(l.size(), 17u + 249u);
  const double s1 = std::sqrt(199.0) * 1.6, s2 = 10 * 1.6;
  // The merged value is the mean of the scaled counts: (199 + 100) * 1.6 / 2 = 239.2. Its sigma
  // adds the two in quadrature and halves the root: sqrt(22.57^2 + 16^2) / 2 = 13.83.
  EXPECT_EQ(l[17 + 99], fmt(" %15.5f %15.5f %15.5f", 34.75, (199 + 100) * 1.6 / 2, std::sqrt(s1 * s1 + s2 * s2) / 2));
  // Sorted by angle: the next line is scan 2's second point.
  EXPECT_EQ(l[17 + 100].substr(0, 16), fmt(" %15.5f", 35.0));
}

TEST_F(normalisation, CountsPerSecondGoBackToCountsFirst) {
  auto& p = vexmira_params;
  // Two scans of one point each at the same angle, 1 s and 3 s: 30 and 90
  // counts, read as 30 and 30 a second.
  const std::string f = "; a\n_STEPTIME=1\n_STEPSIZE=0.1\n_START=30\n_COUNTS\n30\n"
                        "; b\n_STEPTIME=3\n_STEPSIZE=0.1\n_START=30\n_COUNTS\n90\n";
  // The scans are now held as rates, and sigma taken from a rate would be wrong. The normalisation
  // has to multiply by each scan's time before it scales to the common one.
  p.uxd_cps = 1;
  ASSERT_EQ(read("c.uxd", f, 56), 1);
  EXPECT_FLOAT_EQ(Y(1, 1), 30);
  EXPECT_FLOAT_EQ(Y(1, 2), 30);
  s.answer(1, "has been created");
  rd::constant_time_normalization();
  const auto l = lines_of(read_all(dir / "c_INSTRM10.dat"));
  ASSERT_EQ(l.size(), 17u);
  // At the mean time of 2 s both are 60 counts; the sigma of their mean is
  // sqrt(s1^2 + s2^2) / 2 with s1 = sqrt(30) * 2 and s2 = sqrt(90) * 2 / 3.
  const double s1 = std::sqrt(30.0) * 2, s2 = std::sqrt(90.0) * 2 / 3;
  // In numbers: s1 squared is 120 and s2 squared is 40, so sigma is sqrt(160) / 2 = 6.32.
  EXPECT_EQ(l[16], fmt(" %15.5f %15.5f %15.5f", 30.0, 60.0, std::sqrt(s1 * s1 + s2 * s2) / 2));
}

TEST_F(normalisation, RefusedWithoutScansOrCountingTimes) {
  auto& p = vexmira_params;
  // Set by hand without a read: the format alone is enough for the refusal.
  p.data_file_format = 9;
  s.answer(1, "This routine is adapted for UXD files containing several scans");
  rd::constant_time_normalization();
  // Without step times the file still reads, as its counts need no conversion. The normalisation
  // is where the time becomes necessary, and it stops before writing a file.
  ASSERT_EQ(read("z.uxd", "; a\n_STEPSIZE=0.1\n_START=30\n_COUNTS\n30\n; b\n_STEPSIZE=0.1\n_START=31\n_COUNTS\n9\n", 56),
            1);
  s.answer(1, "has no counting time");
  rd::constant_time_normalization();
  EXPECT_FALSE(fs::exists(dir / "z_INSTRM10.dat"));
  EXPECT_TRUE(s.done());
  // One scan of one point is normalised to its own time.
  store(8, 100);
  ASSERT_EQ(read("one.uxd", "; a\n_STEPTIME=2\n_STEPSIZE=0.1\n_START=30\n_COUNTS\n30\n", 56), 1);
  s.answer(1, "has been created");
  rd::constant_time_normalization();
  const auto l = lines_of(read_all(dir / "one_INSTRM10.dat"));
  ASSERT_EQ(l.size(), 16u);
  // The common time equals the scan's own 2 s, so the factor is 1 and both the 30 counts and their
  // sigma come out unchanged.
  EXPECT_EQ(l[15], fmt(" %15.5f %15.5f %15.5f", 30.0, 30.0, std::sqrt(30.0)));
}

// Four scans of overlapping ranges and other counting times, counts as read
// (and then a second time in counts per second), with their normalised files
// in VEXMIRA_ORACLE_DIR/normalisation for normalisation_numpy_check.py.
TEST_F(normalisation, FilesForTheNumpyCheck) {
  // This folder is given at build time and is not the fixture's own, so the files are still there
  // for the script after the test.
  const fs::path out = fs::path(VEXMIRA_ORACLE_DIR) / "normalisation";
  fs::create_directories(out);
  unsigned seed = 12345;
  // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same counts on
  // each run. The upper 16 bits are taken, then reduced to 0 to 4999 below.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::string f;
  // Scan 1 covers 10 to 24.95, scan 2 12.5 to 24.975 and scan 3 10 to 29.9, so many angles are
  // shared; scan 4 starts at 30 and stands alone.
  const float starts[4] = {10, 12.5f, 10, 30}, steps[4] = {0.05f, 0.025f, 0.1f, 0.05f}, times[4] = {1, 2.5f, 0.5f, 3};
  const int points[4] = {300, 500, 200, 100};
  for (int k = 0; k < 4; ++k) {
    f += fmt("; (Data for Range number %d)\n_STEPTIME=%g\n_STEPSIZE=%g\n_START=%g\n_COUNTS\n", k + 1, times[k],
             steps[k], starts[k]);
    // Eight counts a line, and a line end after the last point even when the line is not full, as
    // with 300 = 37 * 8 + 4. Otherwise the next ";" would not start a line.
    for (int i = 0; i < points[k]; ++i) f += fmt("%u%s", next() % 5000, i % 8 == 7 || i + 1 == points[k] ? "\n" : " ");
  }
  put(out / "pooled.uxd", f);
  auto& p = vexmira_params;
  for (int cps = 0; cps <= 1; ++cps) {
    SCOPED_TRACE(cps);
    // The normalisation put its own pattern in place of the scans, so the second pass needs a
    // fresh store.
    store(8, 2000);
    p.uxd_cps = cps;
    ASSERT_EQ(read("pooled.uxd", f, 56), 1);
    s.answer(1, "has been created");
    rd::constant_time_normalization();
    ASSERT_TRUE(s.done());
    // Both passes write the same name in the test folder, so each result is copied under its own
    // before the next pass. Overwriting lets the test run again over earlier copies.
    fs::copy_file(dir / "pooled_INSTRM10.dat", out / (cps == 0 ? "counts_INSTRM10.dat" : "cps_INSTRM10.dat"),
                  fs::copy_options::overwrite_existing);
  }
}

// ---------------------------------------------------------------------------
// 2R9 scans

// A scan block: header, n, the type line, the reflection, then the data lines.
std::string r9_scan(const std::string& name, int n, const std::string& type, float h, float k, float l,
                    const std::string& data) {
  // Counting from L0, the number of points is on L2, the type after the colon on L4 and the
  // reflection in fields 5 to 7 of L7. The number n is only what the header claims; the data may
  // hold fewer lines.
  return "FILE " + name + "\nline 1\n" + std::to_string(n) + " points\nline 3\nscan type:" + type +
         "\nline 5\nline 6\n" + fmt("0 0 0 0 %g %g %g\n", h, k, l) + data;
}
// Fixed columns of 7, 7, 7, 6 and 7 characters. Count and monitor are rounded to whole numbers.
std::string q_line(float qh, float qk, float ql, float count, float monitor) {
  return fmt("%7.3f%7.3f%7.3f%6.0f%7.0f\n", qh, qk, ql, count, monitor);
}

TEST_F(scans, TheFourScanTypes) {
  auto& p = vexmira_params;
  struct row {
    const char* what;
    std::string file;
    int points;
    float x1, y1, s1;
    const char* legend;
    int x_space;
  };
  const std::string q = q_line(1, 0.98f, 2, 50, 100) + q_line(1, 1.0f, 2, 200, 200) + q_line(1, 1.02f, 2, 300, 300);
  // In a Q scan counts are scaled to the mean monitor: 50 counts at 100, with a mean of 200, give
  // 100 with sigma sqrt(50) * 2. Types 1 and 2 hold the angle in hundredths of a degree, in the
  // first and second column: 150 is 1.5 and 1234 is 12.34. An unknown type still adds a pattern,
  // but with no points.
  const row rows[] = {
      {"Q scan along k, monitors 100 200 300", r9_scan("q", 3, " 0", 1, 1, 2, q), 3, 0.98f, 100,
       std::sqrt(50.0f) * 2, " Qk (r.l.u.)", 7},
      {"type 1", r9_scan("a", 2, "1", 1, 0, 2, "150 1234 0 0 57.0\n151 1234 0 0 0\n"), 2, 1.5f, 57, std::sqrt(57.0f),
       "before", 1},
      {"type 2: omega", r9_scan("o", 2, "2", 1, 0, 2, "0 1234 0 0 57.0\n0 1235 0 0 0\n"), 2, 12.34f, 57,
       std::sqrt(57.0f), " Omega (deg.)", 6},
      {"type: blank after the colon is a Q scan", r9_scan("q", 1, "", 0, 0, 0, q_line(0, 0, 0.5f, 9, 10)), 1, 0.5f, 9,
       3, " Ql (r.l.u.)", 7},
      {"another type: no values", r9_scan("x", 2, "7", 0, 0, 0, "1 2\n3 4\n"), 0, 0, 0, 0, "before", 3},
      {"a file cut short: the points read", r9_scan("c", 5, "2", 0, 0, 0, "0 100 0 0 4\n0 200 0 0 9\n"), 2, 1, 4, 2,
       " Omega (deg.)", 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    store(8, 100);
    // Type 1 sets the axis code but not the legend, and an unknown type sets neither. These two
    // presets make that visible.
    p.x_legend = "before";
    p.x_space = 3;
    ASSERT_EQ(read("s.001", r.file, 57), 1);
    EXPECT_EQ(p.nb_patterns, 1);
    EXPECT_EQ(N(), r.points);
    EXPECT_EQ(p.x_legend.trimmed(), r.legend);
    EXPECT_EQ(p.x_space, r.x_space);
    EXPECT_EQ(p.scan_2r9_mode, 1);
    EXPECT_EQ(p.y_legend.trimmed(), "Neutrons count (a.u.)");
    if (r.points == 0) continue;
    EXPECT_FLOAT_EQ(X(1), r.x1);
    EXPECT_FLOAT_EQ(Y(1), r.y1);
    EXPECT_NEAR(S(1), r.s1, 1e-5f);
  }
  // A count of 0 has sigma 1.
  store(8, 100);
  ASSERT_EQ(read("s.001", rows[2].file, 57), 1);
  // The root of the count would give 0 here.
  EXPECT_FLOAT_EQ(S(2), 1.0f);
}

TEST_F(scans, ScanLabelsAndTheMultiScanStore) {
  auto& p = vexmira_params;
  std::string file = "a comment line\n";
  for (int j = 1; j <= 3; ++j) {
    std::string d;
    // Scan j has 2 + j points, at j degrees and on by 0.01, with counts from 10 * j. The last
    // point of scan 3 is therefore 30 + 4 = 34.
    for (int i = 0; i < 2 + j; ++i) d += fmt("0 %d 0 0 %d\n", 100 * j + i, 10 * j + i);
    file += r9_scan("scan " + std::to_string(j), 2 + j, "2", j == 3 ? -1 : 1, 0, 3, d);
  }
  ASSERT_EQ(read("multi.dat", file, 57), 1);
  // The store of 8 by 2000 was remade to suit the file: 6 columns for its 3 scans and 10 points
  // for the longest, which has 5.
  EXPECT_EQ(p.Max_Patterns, 6);
  EXPECT_EQ(p.Max_Points, 10);
  EXPECT_EQ(p.nb_patterns, 3);
  EXPECT_EQ(p.current_pattern, 1);
  EXPECT_EQ(p.keep_pattern_index, 1);
  // All three scans are held but only the first is drawn; the trace flags say which.
  EXPECT_EQ(p.nb_patterns_shown, 1);
  EXPECT_EQ(p.pattern_features(1).colour, 255);
  EXPECT_EQ(p.trace_pattern(1), 1);
  EXPECT_EQ(p.trace_pattern(2), 0);
  EXPECT_EQ(p.data_file_features(1).name.trimmed(), "#1 (   1   0   3)");
  EXPECT_EQ(p.data_file_features(3).name.trimmed(), "#3 (  -1   0   3)");
  EXPECT_EQ(p.data_file_features(2).extra.trimmed(), "FILE scan 2");
  EXPECT_EQ(p.main_legend.trimmed(), "FILE scan 1");
  EXPECT_EQ(N(3), 5);
  EXPECT_FLOAT_EQ(Y(5, 3), 34);
  EXPECT_FLOAT_EQ(S(5, 3), std::sqrt(34.0f));   // each scan its own sigma column
  EXPECT_FLOAT_EQ(p.thmin, 1.0f);
  EXPECT_NEAR(p.step, 0.01f, 1e-6f);
  // A one-scan file into the last slot of the store.
  store(2, 10);
  p.nb_patterns = p.nb_patterns_shown = 1;
  // Unlike the UXD scans, which leave one column free, a single 2R9 scan may take the last one.
  ASSERT_EQ(read("last.001", r9_scan("s", 1, "2", 0, 0, 1, "0 1 0 0 1\n"), 57), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "#2 (   0   0   1)");
  // A label of pattern 12.
  store(15, 10);
  std::string twelve;
  for (int j = 1; j <= 12; ++j) twelve += r9_scan("s", 1, "2", j == 12 ? -1 : 0, 0, 3, "0 1 0 0 1\n");
  ASSERT_EQ(read("twelve.dat", twelve, 57), 1);
  EXPECT_EQ(p.data_file_features(12).name.trimmed(), "#12 (  -1   0   3)");
}

TEST_F(scans, Refused2r9Files) {
  auto& p = vexmira_params;
  struct row {
    const char* what;
    std::string file;
    const char* box;
  };
  // The axis of a Q scan is the index in which the data leave the reflection. A distance of 0.02
  // counts as a move, one of 0.005 does not. The monitor row steps k from 1 to 1.5, so that it has
  // an axis and fails on its monitor alone.
  const row rows[] = {
      {"no FILE line", "a file of something else\n1 2 3\n", "=> Erroneous format !"},
      {"L4 without a colon", "FILE a\nl1\n3\nl3\nscan type 2\nl5\nl6\n0 0 0 0 1 0 0\n", "=> Erroneous format !"},
      {"L2 not a number", "FILE a\nl1\nthree\nl3\ntype:2\nl5\nl6\n0 0 0 0 1 0 0\n", "=> Erroneous format !"},
      {"a bad data line", r9_scan("a", 2, "2", 1, 0, 0, "0 1 0 0 5\n0 x 0 0 6\n"), "! Problem !"},
      {"a monitor below 0.01", r9_scan("a", 1, "0", 1, 1, 1, q_line(1, 1.5f, 1, 5, 0)), "! Problem with monitor value !"},
      {"a Q scan without an axis", r9_scan("a", 1, "0", 1, 1, 1, q_line(1, 1.005f, 1, 5, 10)), "! Problem with Q scan"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    store(8, 100);
    s.answer(1, r.box);
    EXPECT_EQ(read("a.001", r.file, 57), 0);
    EXPECT_EQ(p.nb_patterns, 0);
    EXPECT_EQ(p.scan_2r9_mode, 0);
    EXPECT_TRUE(s.done());
  }
  // A store of more than 64 million points is refused before it is made.
  store(8, 100);
  // The second block makes this a multi-scan file, for which a store is made from the sizes in the
  // headers. The data are one line each; only the claimed 20 million points exceed the limit.
  std::string big = r9_scan("a", 20000000, "2", 0, 0, 0, "0 1 0 0 1\n") + r9_scan("b", 1, "2", 0, 0, 0, "0 1 0 0 1\n");
  s.answer(1, "64 million");
  EXPECT_EQ(read("big.dat", big, 57), 0);
  // The store held before is still there with its 8 columns.
  EXPECT_EQ(p.Max_Patterns, 8);
}

// .001 to .004 in a temporary folder, one scan each.
class browsing : public scans {
 protected:
  // File k holds a single count of 10 * k, from which shown() tells the number of the file on
  // display.
  void files(int from, int to) {
    for (int k = from; k <= to; ++k)
      put(dir / fmt("scan.%03d", k), r9_scan(fmt("number %d", k), 1, "2", 0, 0, k, fmt("0 %d 0 0 %d\n", k, 10 * k)));
  }
  int shown() { return static_cast<int>(std::lround(Y(1) / 10)); }
};

TEST_F(browsing, StepsByFileNumber) {
  auto& p = vexmira_params;
  // Numbers 5 to 8 and 11 are left out, so both ends of the numbering can be reached.
  files(0, 4);
  files(9, 10);
  ASSERT_EQ(read("scan.001", read_all(dir / "scan.001"), 57), 1);
  // Neither 0 nor 1, so the 0 checked next must have been written by the call.
  int reached = -1;
  rd::plot_another_hkl(1, reached);
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(shown(), 2);
  // A step replaces the pattern shown instead of appending to it.
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nb_patterns_shown, 1);
  EXPECT_EQ(fs::path(std::string(p.data_file_name.trimmed())).filename(), "scan.002");
  rd::plot_another_hkl(-2, reached);
  EXPECT_EQ(shown(), 0);
  // Back from .000: the end, the name kept.
  rd::plot_another_hkl(-1, reached);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(fs::path(std::string(p.data_file_name.trimmed())).filename(), "scan.000");
  // From .009 to .010; .011 does not exist.
  p.data_file_name = (dir / "scan.009").string();
  rd::plot_another_hkl(1, reached);
  EXPECT_EQ(shown(), 10);
  rd::plot_another_hkl(1, reached);
  EXPECT_EQ(reached, 1);
  // When the next file does not exist, the pattern on display stays.
  EXPECT_EQ(shown(), 10);
  // A name without a dot, or without a number after it: nothing.
  for (const char* name : {"scan", "scan.abc"}) {
    reached = 7;
    p.data_file_name = (dir / name).string();
    rd::plot_another_hkl(1, reached);
    EXPECT_EQ(reached, 7);
  }
}

TEST_F(browsing, StepsThroughTheScansOfOneFileAndPicksFromTheList) {
  auto& p = vexmira_params;
  std::string file;
  for (int j = 1; j <= 8; ++j) file += r9_scan("s", 1, "2", j, 0, 0, fmt("0 %d 0 0 %d\n", j, 10 * j));
  ASSERT_EQ(read("all.dat", file, 57), 1);
  // Among the scans of one file a step stops at the first or last scan and leaves this argument
  // alone, so the 5 must survive.
  int reached = 5;
  rd::plot_another_hkl(-1, reached);
  EXPECT_EQ(p.current_pattern, 1);
  EXPECT_EQ(reached, 5);
  p.current_pattern = 3;
  // Scan 7 picked while 3 is shown: a step of +4.
  s.choose(dlg, 1001, 7).button(dlg, 1);
  rd::select_hkl_reflexion();
  EXPECT_EQ(p.current_pattern, 7);
  EXPECT_EQ(p.trace_pattern(7), 1);
  EXPECT_EQ(p.trace_pattern(3), 0);
  // The copy used for drawing has to follow the choice: scan 7 holds 70.
  EXPECT_FLOAT_EQ(p.tmp_y(1), 70);
  // Cancel changes nothing; past the last scan stays on it.
  s.button(dlg, 2);
  rd::select_hkl_reflexion();
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_EQ(p.current_pattern, 7);
  // From 7 a step of 5 would lead to 12; it is cut to the last scan, 8.
  rd::plot_another_hkl(5, reached);
  EXPECT_EQ(p.current_pattern, 8);
  // The tool bar's previous and next reflection buttons step through the scans.
  EXPECT_EQ(p.scan_2r9_mode, 1);
  vexmira::rw_control(2013);
  EXPECT_EQ(p.current_pattern, 7);
  vexmira::rw_control(2014);
  EXPECT_EQ(p.current_pattern, 8);
  EXPECT_TRUE(s.done());
}

TEST_F(browsing, TheAnimationShowsAFileASecondAndEndsAfterTheLast) {
  auto& p = vexmira_params;
  files(1, 4);
  ASSERT_EQ(read("scan.001", read_all(dir / "scan.001"), 57), 1);
  std::vector<int> seen;
  bool box_open = false;
  // Each round notes what is on display and then moves the clock on by one second. The lambda
  // holds references, so the variables it fills are declared before the loop and live until
  // hklrama returns.
  for (int k = 0; k < 4; ++k)
    s.then([&] {
      seen.push_back(shown());
      box_open = box_open || (kit::gui::dialog_loaded(rd::hklrama_box_dialog) && p.button_box_window > 0 &&
                              kit::rw::window_exists(p.button_box_window));
    }).advance(1000);
  rd::hklrama("forward");
  EXPECT_TRUE(s.done());
  // The first step is taken before the first look, hence 2 and not 1. The second 4 is the round in
  // which no further file is found; the animation then closes by itself.
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 4}));
  EXPECT_TRUE(box_open);
  EXPECT_EQ(shown(), 4);
  EXPECT_FALSE(kit::gui::dialog_loaded(rd::hklrama_box_dialog));
  // Both handles must be back at 0, not merely the box closed.
  EXPECT_EQ(p.button_box_dialog, 0);
  EXPECT_EQ(p.button_box_window, 0);
}

TEST_F(browsing, TheStopButtonEndsTheAnimationOfAMultiScanFile) {
  auto& p = vexmira_params;
  std::string file;
  for (int j = 1; j <= 3; ++j) file += r9_scan("s", 1, "2", j, 0, 0, fmt("0 %d 0 0 %d\n", j, 10 * j));
  ASSERT_EQ(read("all.dat", file, 57), 1);
  // Three seconds: scans 2, 3, then 3 again (the last is shown once a second),
  // then the button.
  s.advance(1000).advance(1000).advance(1000).button(rd::hklrama_box_dialog, rd::hklrama_stop_button);
  // In a multi-scan file the animation does not end at the last scan but keeps showing it, so
  // without the button press queued last this call would have nothing to stop it.
  rd::hklrama("forward");
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.current_pattern, 3);
  EXPECT_EQ(p.hklrama_stop, 1);
  EXPECT_FALSE(kit::gui::dialog_loaded(rd::hklrama_box_dialog));
  // "stop" only turns the direction: a later animation starts afresh.
  rd::hklrama("stop");
  EXPECT_EQ(p.hklrama_stop, 0);
  // The button is already queued when the rewind starts, yet one step is taken first: from scan 3
  // to scan 2.
  s.button(rd::hklrama_box_dialog, rd::hklrama_stop_button);
  rd::hklrama("rewind");
  EXPECT_EQ(p.current_pattern, 2);
  EXPECT_TRUE(s.done());
}

}  // namespace
