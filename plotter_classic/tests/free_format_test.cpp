// The free-format X,Y reader on small files that show each rule, and on the
// measured files of shared/data (their values are checked against numpy by
// free_format_numpy_check.py from the dump written here).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"
#include "library/patterns/tests/shared_data.h"

namespace vx = vexmira;
using vexmira::vexmira_params;
using vexmira_test::put;

namespace {

// shared/data/realfiles beside the project root (or under SUITE_SHARED_DATA).
std::string realfile(const std::string& name) { return shared_data::realfile(name); }

class free_format : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    store(3, 50, 0);
  }
  void TearDown() override {
    vx::readers::close_unit(1);
    folder_fixture::TearDown();
  }
  // An empty store of the given dimensions.
  static void store(int patterns, int points, int sigma_arrays) {
    auto& p = vexmira_params;
    p.Max_Patterns = patterns;
    p.Max_Points = points;
    p.sigma_arrays_on = sigma_arrays;
    vx::allocate_arrays();
    p.sigY.allocate(points, sigma_arrays == 1 ? patterns : 1);
    p.sigma.allocate(patterns);
    p.raw_sigma.allocate(patterns);
  }
  // Reads a file as the dispatcher does: the next slot reserved, unit 1 open
  // after the leading comments.
  int read_path(const std::string& path) {
    auto& p = vexmira_params;
    p.data_file_name = path;
    p.nb_patterns += 1;
    EXPECT_TRUE(vx::readers::reopen_unit(1, path));
    vx::readers::lecture_lignes_commentaires(1, path);
    vx::readers::lecture_fichier_format1();
    vx::readers::close_unit(1);
    if (p.read_ok == 0) p.nb_patterns -= 1;  // the dispatcher takes the counters back
    return p.read_ok;
  }
  int read(const std::string& name, const std::string& content) {
    put(dir / name, content);
    return read_path((dir / name).string());
  }
  static float x(int i, int n = 1) { return vexmira_params.X(i, n); }
  static float y(int i, int n = 1) { return vexmira_params.Y(i, n); }
  static float sig(int i) { return vexmira_params.sigY(i, 1); }
  static int points(int n = 1) { return vexmira_params.nombre_de_points(n); }
};

struct column_case {
  const char* what;
  std::string content;
  std::vector<float> xs, ys, sigmas;
  int zqp, raw;
};

TEST_F(free_format, ColumnFilesGiveTheirPointsSigmasAndCodes) {
  const column_case cases[] = {
      {"two columns, three lines", "10.0 4\n10.5 9\n11.0 0\n", {10, 10.5, 11}, {4, 9, 0}, {2, 3, 1}, 10, 0},
      {"a blank line at the end", "10.0 4\n10.5 9\n11.0 16\n\n", {10, 10.5, 11}, {4, 9, 16}, {2, 3, 4}, 10, 0},
      {"second X closer than 1E-6", "10.0 4\n10.0000001 9\n11.0 16\n", {10, 11}, {4, 16}, {2, 4}, 10, 0},
      {"commas and tabs after the first line", "10.0 4\n10.5,9\n11\t1\n", {10, 10.5, 11}, {4, 9, 1}, {2, 3, 1}, 10, 0},
      // commas do not count as separators on the first line: one column
      {"a comma on the first line", "10.0,4\n10.5,9\n", {1, 2}, {10, 10.5}, {std::sqrt(10.f), std::sqrt(10.5f)}, 0, 0},
      {"a pair spanning two lines", "10.0 4\n10.5\n9\n11 1\n", {10, 10.5, 11}, {4, 9, 1}, {2, 3, 1}, 10, 0},
      {"intensities only", "5\n6\n7\n8\n9\n", {1, 2, 3, 4, 5}, {5, 6, 7, 8, 9}, {std::sqrt(5.f), std::sqrt(6.f), std::sqrt(7.f), std::sqrt(8.f), 3}, 0, 0},
      {"three columns, a zero sigma", "20.0 49 0.5\n20.02 39 0\n20.04 31 1E-6\n", {20, 20.02f, 20.04f}, {49, 39, 31}, {0.5, 1, 1}, 10, 1},
      {"tiny intensity", "1 1E-12\n2 -4\n", {1, 2}, {1e-12f, -4}, {1, 2}, 10, 0},
      {"ten dashes under a title", "my title\n----------\n1 4\n2 9\n", {1, 2}, {4, 9}, {2, 3}, 10, 0},
      {"leading comments", "! a comment\n# another\nREM and a third\n\n1 4\n2 9\n", {1, 2}, {4, 9}, {2, 3}, 10, 0},
      {"lone CR line ends", "1 4\r2 9\r3 16\r", {1, 2, 3}, {4, 9, 16}, {2, 3, 4}, 10, 0},
      // the 9 past column 512 is cut: the pair takes its Y from the next line, and the lone 16 ends the file
      {"a line cut at 512 characters", "1 4\n2" + std::string(520, ' ') + "9\n3 16\n", {1, 2}, {4, 3}, {2, std::sqrt(3.f)}, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vexmira_params.nb_patterns = 0;
    vexmira_params.ZQP_Format.fill(0);
    vexmira_params.raw_sigma.fill(0);
    ASSERT_EQ(read("a.dat", c.content), 1);
    ASSERT_EQ(points(), static_cast<int>(c.xs.size()));
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      EXPECT_FLOAT_EQ(x(k), c.xs[i]) << k;
      EXPECT_FLOAT_EQ(y(k), c.ys[i]) << k;
      EXPECT_FLOAT_EQ(sig(k), c.sigmas[i]) << k;
    }
    EXPECT_EQ(vexmira_params.ZQP_Format(1), c.zqp);
    EXPECT_EQ(vexmira_params.raw_sigma(1), c.raw);
  }
  EXPECT_TRUE(s.done());
}

TEST_F(free_format, ManyColumnsAreAppendedAsPatternsWithoutSigmas) {
  auto& p = vexmira_params;
  store(5, 50, 0);
  ASSERT_EQ(read("one.dat", "1 4\n2 9\n"), 1);
  ASSERT_EQ(read("multi.dat", "10 1 2 3\n11 4 5 6\n"), 1);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.multi_column_file, 1);
  EXPECT_FLOAT_EQ(y(1, 1), 4);  // the pattern held before is kept
  for (int k = 2; k <= 4; ++k) {
    EXPECT_EQ(points(k), 2);
    EXPECT_EQ(p.sigma(k), 0);
    EXPECT_FLOAT_EQ(x(2, k), 11);
    EXPECT_FLOAT_EQ(y(1, k), static_cast<float>(k - 1));
    EXPECT_FLOAT_EQ(y(2, k), static_cast<float>(k + 2));
  }
}

TEST_F(free_format, ManyColumnsThatDoNotFitAreRefused) {
  auto& p = vexmira_params;
  s.answer(1, "no room for them in the store");
  EXPECT_EQ(read("five.dat", "1 2 3 4 5\n2 3 4 5 6\n"), 0);  // four patterns, room for three
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(free_format, TimeOfFlightSwitchesTheStoreAndIsNotMixed) {
  auto& p = vexmira_params;
  p.data_in_energy = 1;
  ASSERT_EQ(read("tof.dat", "2500.0 4\n2510 9\n"), 1);
  EXPECT_EQ(p.data_in_tof, 1);
  EXPECT_EQ(p.data_2theta, 0);
  EXPECT_EQ(p.data_in_energy, 0);
  s.answer(1, "! Constant wavelength data cannot be mixed with time of flight data !");
  EXPECT_EQ(read("cw.dat", "20.0 4\n21 9\n"), 0);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_TRUE(s.done());

  p = vx::params{};
  store(3, 50, 0);
  ASSERT_EQ(read("cw.dat", "20.0 4\n21 9\n"), 1);
  s.answer(1, "! Constant wavelength data cannot be mixed with time of flight data !");
  EXPECT_EQ(read("tof.dat", "2500.0 4\n2510 9\n"), 0);
  EXPECT_EQ(p.data_in_tof, 0);
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(s.boxes()[1].request.title, (dir / "tof.dat").string());
  EXPECT_TRUE(s.done());
}

TEST_F(free_format, PastMaxPointsOneWarningAndTheFirstPointsKept) {
  store(3, 4, 0);
  s.answer(1, "! Increase MaxPoints in \"Vexmira.set\" to plot all data points !");
  ASSERT_EQ(read("long.dat", "1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n"), 1);
  EXPECT_EQ(points(), 4);
  EXPECT_FLOAT_EQ(x(4), 4);
  EXPECT_TRUE(s.done());
  // Exactly Max_Points points: nothing is lost, no warning.
  vexmira_params.nb_patterns = 0;
  ASSERT_EQ(read("four.dat", "1 1\n2 2\n3 3\n4 4\n\n"), 1);
  EXPECT_EQ(points(), 4);
  EXPECT_EQ(s.boxes().size(), 1u);
}

TEST_F(free_format, HeadersOfXydataGeneralIgorAndChi) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("a.dat", "XYDATA my sample\nl2\nl3\nl4\nl5\nl6\n! c1\n! c2\n1 4\n2 9\n"), 1);
  EXPECT_EQ(p.main_legend.str(), "XYDATA my sample");
  EXPECT_EQ(points(), 2);
  EXPECT_FLOAT_EQ(x(1), 1);

  p.nb_patterns = 0;
  ASSERT_EQ(read("b.INT", "GENERAL\nsecond line\n5 4\n6 9\n7 1\n"), 1);
  EXPECT_EQ(points(), 3);
  EXPECT_FLOAT_EQ(x(1), 5);

  p.nb_patterns = 0;
  store(3, 2, 0);
  s.answer(1, "Increase MaxPoints");
  ASSERT_EQ(read("c.int", "IGOR\nh1\nh2\n1 4\n1.0000001 5\n2 9\n3 16\n4 25\n5 36\nEND\n"), 1);
  EXPECT_EQ(points(), 2);  // the equal X dropped; one box for the three lines past the store
  EXPECT_FLOAT_EQ(y(2), 9);
  EXPECT_TRUE(s.done());

  p.nb_patterns = 0;
  store(3, 50, 0);
  ASSERT_EQ(read("d.chi", "title\nh2\nh3\n  3\n1 4\n2 9\n3 16\n"), 1);
  EXPECT_EQ(points(), 3);
  EXPECT_FLOAT_EQ(sig(3), 4);
  p.nb_patterns = 0;
  s.answer(1, "!! Continuous points have same X =      2.00000 values !!");
  EXPECT_EQ(read("e.chi", "title\nh2\nh3\n  3\n1 4\n2 9\n2 16\n"), 0);
  EXPECT_EQ(s.boxes().back().request.title, "Vexmira:");
  p.nb_patterns = 0;
  s.answer(1, "!! Continuous points have same X = ************ values !!");  // too wide for its field
  EXPECT_EQ(read("f.chi", "title\nh2\nh3\n  2\n1E9 4\n1E9 9\n"), 0);
  p.nb_patterns = 0;
  ASSERT_EQ(read("g.chi", "title\nh2\nh3\n  -2\n1 4\n2 9\n"), 1);  // no positive count: no points
  EXPECT_EQ(points(), 0);
  EXPECT_TRUE(s.done());
}

struct error_case {
  const char* what;
  const char* name;
  const char* content;
  const char* text;  // the box's text, then the line where it happened
};

TEST_F(free_format, ReadErrorsNameTheFileAndTheLine) {
  const error_case cases[] = {
      {"a word among X Y pairs", "a.dat", "1 4\n2 9\nthree 16\n", "Error reading X and Y data\n Line 3 of the file"},
      {"a bad sigma", "a.dat", "1 4 1\n2 9 x\n", "Error reading X, Y and sigmas data\n Line 2 of the file"},
      {"a bad Y after the first", "a.dat", "1\n2\nz\n", "Error reading Y data\n Line 3 of the file"},
      {"a bad first Y", "a.dat", "z\n", "Error reading X and Y data\n Line 1 of the file"},
      {"after comment lines", "a.dat", "! c\n# c\n1 4\n2 q\n", "Error reading X and Y data\n Line 4 of the file"},
      {"a NaN value", "a.dat", "1 4\n2 NaN\n",
       "! A value is not a number of single precision (NaN, infinite or beyond 3.4E38) !\n Line 2 of the file"},
      {"an infinity on the first line", "a.dat", "1 inf\n2 9\n",
       "! A value is not a number of single precision (NaN, infinite or beyond 3.4E38) !\n Line 1 of the file"},
      {"no points", "a.dat", "! only comments\n", "! No data points in the file !"},
      {"XYDATA without its lines", "a.dat", "XYDATA t\nl2\n", "Error reading comment line\n Line 3 of the file"},
      {"XYDATA without data", "a.dat", "XYDATA t\nl2\nl3\nl4\nl5\nl6\n! c\n", "! No data points in the file !"},
      {"chi without its count", "a.chi", "title\nh2\nh3\nmany\n", " ! Error reading the number of points (line 4) !\n Line 4 of the file"},
      {"a quoted header (Mantid)", "a.xye", "' File generated\n1 2 3\n", "Error reading X, Y and sigmas data\n Line 1 of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = s.boxes().size();
    s.answer(1, c.text);
    vexmira_params.nb_patterns = 0;
    EXPECT_EQ(read(c.name, c.content), 0);
    EXPECT_EQ(vexmira_params.nb_patterns, 0);
    EXPECT_EQ(vexmira_params.io_status, 0);
    ASSERT_EQ(s.boxes().size(), before + 1);
    EXPECT_EQ(s.boxes().back().request.text, c.text);
    EXPECT_EQ(s.boxes().back().request.title, "ERROR in file " + (dir / c.name).string());
  }
}

TEST_F(free_format, TheErrorIsLoggedWhenLoggingIsOn) {
  vexmira_params.log_file_on = 1;
  vexmira_params.log_file = (dir / "vexmira.log").string();
  s.answer(1, "Increase MaxPoints");
  store(3, 1, 0);
  ASSERT_EQ(read("a.dat", "1 1\n2 2\n"), 1);
  EXPECT_NE(vexmira_test::read_all(dir / "vexmira.log").find(" => ! Increase MaxPoints in \"Vexmira.set\" to plot all data points !"),
            std::string::npos);
}

TEST_F(free_format, OneSigmaColumnHoldsThePatternReadLast) {
  ASSERT_EQ(read("a.dat", "1 4\n2 9\n"), 1);
  ASSERT_EQ(read("b.dat", "1 16 0.25\n2 25 0.5\n"), 1);
  EXPECT_EQ(vexmira_params.sigY.v.size(), 50u);  // one column of Max_Points
  EXPECT_FLOAT_EQ(sig(1), 0.25f);
}

// The dispatcher on format 1: the slot, the record, the labels, the legends,
// the wavelength, the sigma columns, and the counters taken back on failure.
class dispatcher : public free_format {
 protected:
  int load(const std::string& name, const std::string& content, int format = 1) {
    put(dir / name, content);
    vexmira_params.data_file_name = "  " + (dir / name).string();
    vexmira_params.data_file_format = format;
    vx::readers::lecture_fichier();
    return vexmira_params.read_ok;
  }
};

TEST_F(dispatcher, AFileBecomesTheNextPatternWithItsRecord) {
  auto& p = vexmira_params;
  store(4, 50, 1);
  p.lambda1 = 1.5406f;
  ASSERT_EQ(load("first.dat", "! head\n10 4\n11 9\n"), 1);
  ASSERT_EQ(load("Second.XY", "10 16 0.5\n11 25 0.25\n"), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(p.current_pattern, 1);
  EXPECT_EQ(p.data_file_features(2).path.str(), (dir / "Second.XY").string());
  EXPECT_EQ(p.data_file_features(2).name.str(), "Second.XY");
  EXPECT_EQ(p.data_file_features(2).format, 1);
  EXPECT_EQ(p.sigma(2), 1);
  EXPECT_EQ(p.raw_sigma(2), 1);
  EXPECT_EQ(p.raw_sigma(1), 0);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(2), 1.5406f);
  EXPECT_FLOAT_EQ(p.sigY(2, 2), 0.25f);  // one sigma column a pattern: copied from the first
  EXPECT_FLOAT_EQ(p.sigY(1, 1), 0.5f);
  EXPECT_EQ(p.x_legend.str(), "2 Theta (deg.)");
  EXPECT_EQ(p.y_legend.str(), "Intensity (arb. units)");
}

TEST_F(dispatcher, TheCopyOfTheLastPatternComesBackAsTheOnlyOneUnderItsOwnFile) {
  auto& p = vexmira_params;
  store(4, 50, 1);
  ASSERT_EQ(load("first.dat", "10 4\n11 9\n12 1\n"), 1);
  ASSERT_EQ(load("data/Second.XY", "20 16 0.5\n21 25 0.25\n"), 1);
  EXPECT_EQ(p.npts, 2);
  EXPECT_EQ(p.current_file.str(), (dir / "first.dat").string());   // the current pattern's file
  p.main_legend = "changed since";
  p.nb_patterns = 3;
  p.X(1, 1) = -1;
  vx::readers::get_data_file_features();
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nb_patterns_shown, 1);
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.nombre_de_points(1), 2);
  EXPECT_EQ(p.X(1, 1), 20);
  EXPECT_EQ(p.Y(2, 1), 25);
  EXPECT_FLOAT_EQ(p.sigY(2, 1), 0.25f);
  // The pattern keeps the record of its own file, not the first one's.
  EXPECT_EQ(p.data_file_features(1).path.str(), (dir / "data" / "Second.XY").string());
  EXPECT_EQ(p.data_file_features(1).name.str(), "Second.XY");
  EXPECT_EQ(p.working_directory.str(), (dir / "data").string() + "/");
  EXPECT_EQ(p.main_legend.str(), "");
  EXPECT_EQ(p.x_space, 1);
}

TEST_F(dispatcher, TimeOfFlightLegendUnlessTheLegendsAreFixed) {
  auto& p = vexmira_params;
  ASSERT_EQ(load("tof.dat", "2500 4\n2600 9\n"), 1);
  EXPECT_EQ(p.x_legend.str(), "t.o.f. (microsec.)");
  p = vx::params{};
  store(3, 50, 0);
  p.fixed_legends = 1;
  p.x_legend = "my X";
  ASSERT_EQ(load("tof.dat", "2500 4\n2600 9\n"), 1);
  EXPECT_EQ(p.x_legend.str(), "my X");
}

TEST_F(dispatcher, FailuresTakeTheCountersBack) {
  auto& p = vexmira_params;
  ASSERT_EQ(load("a.dat", "1 4\n2 9\n"), 1);
  s.answer(1, "Error reading X and Y data");
  EXPECT_EQ(load("b.dat", "1 4\nx 9\n"), 0);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nb_patterns_shown, 1);
  s.answer(1, "! ERROR OPENING THE " + (dir / "none.dat").string() + " FILE !");
  p.data_file_name = (dir / "none.dat").string();
  vx::readers::lecture_fichier();
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_EQ(p.nb_patterns, 1);
  // A raw file that fails to read takes its counters back too.
  s.answer(1, "ERROR in file " + (dir / "c.h73").string());
  EXPECT_EQ(load("c.h73", "x\n", 54), 0);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nb_patterns_shown, 1);
  // A number no reader has (the profile files' own, or none at all): a
  // failed read that names the number and the file.
  for (int format : {0, 16, 58, 101}) {
    s.answer(1, "! No reader of data file format " + std::to_string(format) + " for " + (dir / "d.dat").string() + " !");
    EXPECT_EQ(load("d.dat", "1 4\n2 9\n", format), 0) << format;
    EXPECT_EQ(p.nb_patterns, 1) << format;
    EXPECT_EQ(p.nb_patterns_shown, 1) << format;
  }
  EXPECT_TRUE(s.done());
}

TEST_F(dispatcher, ColumnsAreLabelledAndAFullStoreRefused) {
  auto& p = vexmira_params;
  store(4, 50, 0);
  p.trace_pattern.fill(1);  // as the start values leave it
  ASSERT_EQ(load("a.dat", "1 4\n2 9\n"), 1);
  s.button(kit::rw::first_dialog_id, 1);  // the columns' choice: all kept
  ASSERT_EQ(load("m.dat", "1 4 5\t6\n2 9 8 7\n"), 1);  // a tab separates too: three patterns
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.nb_patterns_shown, 4);
  EXPECT_EQ(p.data_file_features(1).name.str(), "a.dat");
  EXPECT_EQ(p.data_file_features(2).name.str(), "column  2");
  EXPECT_EQ(p.data_file_features(4).name.str(), "column  4");
  EXPECT_EQ(p.data_file_features(4).path.str(), (dir / "m.dat").string());
  EXPECT_EQ(p.sigma(3), 0);
  s.answer(1, "! No room for another pattern in the store !");
  EXPECT_EQ(load("b.dat", "1 4\n2 9\n"), 0);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_TRUE(s.done());
}

// After a file of many columns the user chooses the patterns shown: every
// pattern of the store has its box and its text, OK takes the ticks, Cancel
// keeps the flags and the count.
TEST_F(dispatcher, TheColumnsShownAreChosenAfterTheRead) {
  auto& p = vexmira_params;
  store(5, 50, 0);
  p.trace_pattern.fill(1);  // as the start values leave it
  ASSERT_EQ(load("a.dat", "1 4\n2 9\n"), 1);
  const int d = kit::rw::first_dialog_id;
  // items: a box and a text for a.dat and columns 2..4, OK, Cancel
  s.then([&] {
     const auto* items = kit::rw::current_dialog_items();
     ASSERT_NE(items, nullptr);
     ASSERT_EQ(items->size(), 10u);
     EXPECT_EQ((*items)[1].caption, " 1- a.dat");
     EXPECT_EQ((*items)[7].caption, " 4- column  4");
     EXPECT_TRUE((*items)[2].on);
     // the columns are chosen while the reading box still says so
     EXPECT_EQ(kit::rw::scroll_lines(vexmira_params.reading_box_window),
               std::vector<std::string>{"Vexmira is reading the data"});
   })
      .check(d, 1001, false)   // a.dat
      .check(d, 1005, false)   // column 3
      .button(d, 1);
  ASSERT_EQ(load("m.dat", "1 4 5 6\n2 9 8 7\n"), 1);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.dialog_rows, (4 + 0) * 2 + 2);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(p.trace_pattern(1), 0);
  EXPECT_EQ(p.trace_pattern(2), 1);
  EXPECT_EQ(p.trace_pattern(3), 0);
  EXPECT_EQ(p.trace_pattern(4), 1);
  EXPECT_EQ(p.current_pattern, 2);
  EXPECT_TRUE(s.done());

  // Cancel: the count the reader left stays (the flags are unchanged).
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.button(d, 2);
  ASSERT_EQ(load("n.dat", "1 4 5 6\n2 9 8 7\n"), 1);
  EXPECT_EQ(p.nb_patterns, 3);
  EXPECT_EQ(p.nb_patterns_shown, 1);
  EXPECT_TRUE(s.done());
}

// The reading box: shown while a file is read, replaced by the processing box
// after it, closed after a failure; none while the command line loads.
TEST_F(dispatcher, TheReadingBoxTellsWhatIsDone) {
  auto& p = vexmira_params;
  ASSERT_EQ(load("a.dat", "1 4\n2 9\n"), 1);
  ASSERT_GT(p.reading_box_window, 0);
  ASSERT_TRUE(kit::rw::window_exists(p.reading_box_window));
  EXPECT_EQ(kit::rw::scroll_lines(p.reading_box_window),
            std::vector<std::string>{"Processing data for plot. Please wait ..."});
  const int first = p.reading_box_window;

  s.answer(1, "Error reading X and Y data");
  EXPECT_EQ(load("b.dat", "1 4\nx 9\n"), 0);
  EXPECT_FALSE(kit::rw::window_exists(first));  // the earlier box was replaced
  EXPECT_EQ(p.reading_box_window, 0);            // and the failed read's closed
  EXPECT_TRUE(s.done());

  p.command_line_loading = 1;
  ASSERT_EQ(load("c.dat", "1 4\n2 9\n"), 1);
  EXPECT_EQ(p.reading_box_window, 0);
}

TEST_F(dispatcher, ListFilesNameTheirPatternsInTheirFolder) {
  auto& p = vexmira_params;
  p.working_directory = (dir / "data").string();  // no final separator
  put(dir / "a.buf", "  one.dat\n'with blank.xy' 2\n\nafter_blank.dat\n");
  p.data_file_name = (dir / "a.buf").string();
  vx::readers::lecture_fichier_tampon();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.list_file_mode, 1);
  EXPECT_EQ(p.nb_patterns_shown, 2);  // the blank line ends the list
  EXPECT_EQ(p.data_file_features(1).path.str(), (dir / "data/one.dat").string());
  EXPECT_EQ(p.data_file_features(2).path.str(), (dir / "data/with blank.xy").string());
  EXPECT_EQ(p.extra_pattern_room, 1);
  EXPECT_EQ(p.current_pattern, 1);

  // An entry that does not read ends the list; a full list leaves no spare column.
  put(dir / "b.buf", "a\nb\n,\nc\n");
  p.data_file_name = (dir / "b.buf").string();
  vx::readers::lecture_fichier_tampon();
  EXPECT_EQ(p.nb_patterns_shown, 2);
  put(dir / "c.buf", "a\nb\nc\nd\ne\n");
  p.data_file_name = (dir / "c.buf").string();
  p.current_pattern = 0;
  vx::readers::lecture_fichier_tampon();
  EXPECT_EQ(p.nb_patterns_shown, 3);
  EXPECT_EQ(p.extra_pattern_room, 0);
  EXPECT_EQ(p.current_pattern, 0);

  s.answer(1, "! ERROR OPENING THE " + (dir / "none.buf").string() + " FILE !");
  p.data_file_name = (dir / "none.buf").string();
  vx::readers::lecture_fichier_tampon();
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_TRUE(s.done());
}

// The measured files: counts and ends here, every value against numpy in the
// dump; the Mantid file with its quoted header is refused.
TEST_F(free_format, MeasuredFiles) {
  SHARED_DATA_OR_SKIP("realfiles");
  store(3, 50000, 0);
  struct measured {
    const char* file;
    int n, cols;
  };
  const measured files[] = {{"x3lactos.xye", 4776, 3}, {"pesa.txt", 41, 2}, {"with_sigma.txt", 3, 3}};
  const std::filesystem::path out = VEXMIRA_ORACLE_DIR;
  std::filesystem::create_directories(out);
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    vexmira_params.nb_patterns = 0;
    vexmira_params.raw_sigma.fill(0);
    ASSERT_EQ(read_path(realfile(f.file)), 1);
    ASSERT_EQ(points(), f.n);
    std::ofstream d(out / (std::string(f.file) + ".dump"));
    char b[128];
    for (int i = 1; i <= f.n; ++i) {
      std::snprintf(b, sizeof b, "%.9g %.9g %.9g\n", static_cast<double>(x(i)), static_cast<double>(y(i)),
                    static_cast<double>(sig(i)));
      d << b;
    }
    EXPECT_EQ(vexmira_params.raw_sigma(1), f.cols == 3 ? 1 : 0);
  }
  s.answer(1, "Error reading X and Y data");
  vexmira_params.nb_patterns = 0;
  EXPECT_EQ(read_path(realfile("PG3_20255-4_10K.xye")), 0);
  EXPECT_TRUE(s.done());
}

}  // namespace

// The axis legends follow what is shown: each row sets the kind flags and
// expects the first legend that applies, as a reader leaves them.
TEST(definition_legendes, TheFirstRuleThatAppliesGivesEachLegend) {
  struct row {
    int tof, energy, single_crystal, sinthl, caglioti, irf, fixed;
    const char *x, *y;
  };
  const row rows[] = {
      {0, 0, 0, 0, 0, 0, 0, "2 Theta (deg.)", "Intensity (arb. units)"},
      {1, 1, 0, 0, 0, 0, 0, "t.o.f. (microsec.)", "Intensity (arb. units)"},
      {0, 1, 0, 0, 0, 0, 0, "Energy (Kev)", "Intensity (arb. units)"},
      {0, 0, 1, 1, 0, 0, 0, "sin Theta / lambda (\xC5-1)", "Intensity (arb. units)"},
      {0, 0, 1, 0, 0, 0, 0, "F2obs", "F2calc"},
      {0, 0, 0, 0, 1, 0, 0, "2 Theta (deg.)", "Fwhm (deg.)"},
      {0, 0, 0, 0, 0, 1, 0, "2 Theta (deg.)", "Fwhm (deg.)"},
      {0, 0, 1, 0, 0, 1, 0, "F2obs", "Fwhm (deg.)"},  // the width curve comes first
      {1, 0, 0, 0, 1, 0, 1, "my x", "my y"},           // legends the user fixed stay
  };
  auto& p = vexmira_params;
  for (const row& r : rows) {
    p.data_in_tof = r.tof;
    p.data_in_energy = r.energy;
    p.single_crystal_prf = r.single_crystal;
    p.plot_i_sinthl = r.sinthl;
    p.caglioti_curve_shown = r.caglioti;
    p.irf_curves_shown = r.irf;
    p.fixed_legends = r.fixed;
    p.x_legend = "my x";
    p.y_legend = "my y";
    vx::readers::definition_legendes();
    EXPECT_EQ(p.x_legend.trimmed(), r.x) << r.x << " / " << r.y;
    EXPECT_EQ(p.y_legend.trimmed(), r.y) << r.x << " / " << r.y;
  }
  p.data_in_tof = p.data_in_energy = p.single_crystal_prf = p.plot_i_sinthl = 0;
  p.caglioti_curve_shown = p.irf_curves_shown = p.fixed_legends = 0;
}
