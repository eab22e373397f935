// The plot description and plot-list files, the pattern data files, and the
// dialogs before them (formats, ranges, columns, selections, shifts and
// offsets), each command from its number through its dialogs and choosers
// on the model back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace ex = vexmira::exports;
namespace dl = vexmira::dialogs;
using vexmira::vexmira_params;
namespace fs = std::filesystem;
using vexmira_test::lines_of;
using vexmira_test::read_all;

namespace {
constexpr int dlg = kit::rw::first_dialog_id;

class exports : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    start();
  }
  // The program as started: settings (sigma arrays on), store, main window.
  void start() {
    vexmira_params = vx::params{};
    kit::rw::reset();
    kit::draw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    vexmira_test::put(dir / "vexmira.set", "[SIGMA ARRAYS]\nY\n[DIMENSIONS OF ARRAYS]\n6 3000 60\n");
    p.settings_file = (dir / "vexmira.set").string();
    p.Max_Patterns = 6, p.Max_Points = 3000, p.Max_Refl = 60;
    vx::reinitialisation();
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.log_file = (dir / "vexmira.log").string();
    p.command_line_loading = 1;
    vx::rw_main();
    p.command_line_loading = 0;
    p.trace_pattern.fill(0);
  }
  // Pattern n shown, from its points; its file in the test's folder.
  static void load(int n, const std::vector<float>& xs, const std::vector<float>& ys, const std::string& name = {}) {
    auto& p = vexmira_params;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      p.X(static_cast<int>(i) + 1, n) = xs[i];
      p.Y(static_cast<int>(i) + 1, n) = ys[i];
    }
    p.nombre_de_points(n) = static_cast<int>(xs.size());
    p.trace_pattern(n) = 1;
    p.data_file_features(n).name = name.empty() ? "pattern" + std::to_string(n) + ".dat" : name;
    p.data_file_features(n).path = (fs::current_path() / p.data_file_features(n).name.str()).string();
    p.data_file_features(n).format = 1;
    p.longueur_d_onde(n) = 1.5406f;
    p.nb_patterns = std::max(p.nb_patterns, n);
    p.nb_patterns_shown = 0;
    for (int k = 1; k <= p.nb_patterns; ++k) p.nb_patterns_shown += p.trace_pattern(k) != 0;
    p.current_pattern = 1;
    p.data_loaded = 1;
    p.read_ok = 1;   // as after a read: the redraw goes on
  }
  static vx::fixed<float, 3> fixed_of(float a, float b, float c) {
    vx::fixed<float, 3> f;
    f(1) = a, f(2) = b, f(3) = c;
    return f;
  }
  static std::vector<float> ramp(int n, float first, float step) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + step * static_cast<float>(i);
    return v;
  }
  std::string log_text() { return read_all(dir / "vexmira.log"); }
  // The text without its date line.
  static std::string undated(const std::string& t) {
    auto l = lines_of(t);
    if (l.size() > 1) l.erase(l.begin() + 1);
    std::string out;
    for (const auto& x : l) out += x + "\n";
    return out;
  }
};

// ---- The plot description file ----

// A table of plots, each written, read back into a fresh program and
// written again: the two files are the same but for the date.
TEST_F(exports, PlotFilesReadBackAsTheyWereSaved) {
  struct plot {
    const char* what;
    int x_space, base;      // base 0 2theta, 1 tof, 2 energy
    int scale;              // 0 linear, 1 log, 2 sqrt
    int regions;
    bool sigma;
    const char* x_legend;
  };
  const std::vector<plot> plots = {
      {"2theta, two regions, sigmas", 1, 0, 0, 2, true, "2 Theta (deg.)"},
      {"tof in d", 3, 1, 1, 0, false, "d-spacing (A)"},
      {"energy in Q", 2, 2, 2, 1, true, "Q (A-1)"},
      {"powder in sin(theta)/lambda", 4, 0, 0, 0, false, "sin(theta)/lambda"},
      {"1/d", 5, 0, 0, 0, false, "1/d (A-1)"},
      {"time of flight", 1, 1, 0, 0, false, "TOF (microsec.)"},
  };
  for (const plot& r : plots) {
    SCOPED_TRACE(r.what);
    start();
    auto& p = vexmira_params;
    load(1, ramp(30, 10, 0.5f), ramp(30, 100, 3), "first.dat");
    load(2, ramp(20, 11, 0.5f), ramp(20, -5.25f, 0.125f), "second.dat");
    p.data_file_features(1).extra = "Silicon";
    for (int i = 1; i <= 30; ++i) p.sigY(i, 1) = 0.5f + 0.01f * i;
    for (int i = 1; i <= 20; ++i) p.sigY(i, 2) = 2.0f + 0.1f * i;
    p.sigma(1) = p.sigma(2) = r.sigma ? 1 : 0;
    p.x_space = r.x_space;
    p.data_2theta = r.base == 0, p.data_in_tof = r.base == 1, p.data_in_energy = r.base == 2;
    p.y_scale_linear = r.scale == 0, p.y_scale_log = r.scale == 1, p.y_scale_sqrt = r.scale == 2;
    p.nb_excluded_regions = r.regions;
    for (int i = 1; i <= r.regions; ++i) p.angle_min_zone_exclue(i) = 12.0f + i, p.angle_max_zone_exclue(i) = 12.5f + i;
    p.x_legend = r.x_legend;
    p.main_legend = "A plot title";
    p.y_legend = "Intensity (arb. units)";
    p.pattern_features(2) = {255, 3, 2.5f, 1, 2};
    p.marker_changed = p.color_changed = p.style_changed = p.pen_width_changed = 1;
    p.x_grid = 1;
    vx::drawing::dessin();
    const std::string first = ex::vzf_text(false);
    vexmira_test::put(dir / "plot.vzf", first);

    start();
    p.plot_file_name = (dir / "plot.vzf").string();
    ex::lecture_fichier_vzf("VZF");
    ASSERT_EQ(p.read_ok, 1);
    EXPECT_EQ(p.nb_patterns, 2);
    EXPECT_EQ(p.x_space, r.x_space);
    EXPECT_EQ(p.plot_i_sinthl, 0);   // a powder plot stays a powder plot
    EXPECT_EQ(p.data_in_tof, r.base == 1 ? 1 : 0);
    EXPECT_EQ(p.data_in_energy, r.base == 2 ? 1 : 0);
    // Each pattern keeps its own standard deviations.
    if (r.sigma) {
      EXPECT_FLOAT_EQ(p.sigY(3, 1), 0.53f);
      EXPECT_FLOAT_EQ(p.sigY(3, 2), 2.3f);
    }
    EXPECT_EQ(p.pattern_features(2), (vx::plot_features{255, 3, 2.5f, 1, 2}));
    EXPECT_EQ(p.marker_changed + p.color_changed + p.style_changed + p.pen_width_changed, 4);
    p.trace_pattern(1) = p.trace_pattern(2) = 1;
    vx::drawing::dessin();
    EXPECT_EQ(undated(ex::vzf_text(false)), undated(first)) << first;
  }
}

TEST_F(exports, ThePlotFileLayout) {
  auto& p = vexmira_params;
  load(1, {10, 10.5f}, {0, 1000}, "si.dat");
  load(2, {10, 10.5f}, {1, 2}, "hidden.dat");
  p.trace_pattern(2) = 0;
  p.data_file_features(1).extra = "Two words";
  p.x_legend = "2 Theta (deg.) of the sample";
  p.main_legend_colour = 0;
  p.sigma(1) = 1;
  p.sigma_arrays_on = 0;   // the sigmas are not written then
  p.x_space = 1, p.data_2theta = 1;
  const auto l = lines_of(ex::vzf_text(false));
  EXPECT_EQ(l[0], "# .VZF (Vexmira Graphics file) created by Vexmira:");
  EXPECT_EQ(l[3], "# X SPACE:" + std::string(9 + 2, ' ') + "1  0");
  EXPECT_EQ(l[4], "# Y SCALE:         LINEAR");
  EXPECT_EQ(l[6], "# X LEGEND TEXT   : 2q (\xB0)");
  const std::string text = ex::vzf_text(false);
  EXPECT_EQ(text.find("NUMBER OF EXCLUDED REGIONS"), std::string::npos);
  EXPECT_NE(text.find("# MAIN TITLE COLOR       :  RGB(  0,  0,  0)\n"), std::string::npos);
  // Only the typeface of a legend that is exactly "2 Theta (deg.)" is Symbol.
  EXPECT_EQ(text.find("Symbol"), std::string::npos);
  EXPECT_NE(text.find("#        FILE NAME  : " + (dir / "si.dat").string() + "\n"), std::string::npos);
  EXPECT_NE(text.find("#            TITLE  : Two words\n"), std::string::npos);
  EXPECT_NE(text.find("#  NUMBER OF POINTS :          2\n#            MARKER :"), std::string::npos);
  EXPECT_NE(text.find("#        DATA: X Y \n     10.0000000      0.0000000\n     10.5000000   1000.0000000\n"),
            std::string::npos);
  EXPECT_EQ(text.find("hidden.dat"), std::string::npos);
  EXPECT_EQ(l.back(), "# END OF FILE");
  // The template holds the hidden pattern without file, count or data.
  const std::string tpl = ex::vzf_text(true);
  EXPECT_EQ(lines_of(tpl)[0], "# PRF template file created by Vexmira:");
  EXPECT_NE(tpl.find("# >>>>>>>> PATTERN #:      2\n"), std::string::npos);
  EXPECT_EQ(tpl.find("FILE NAME  :"), std::string::npos);
  EXPECT_EQ(tpl.find("NUMBER OF POINTS"), std::string::npos);
  EXPECT_EQ(tpl.find("DATA:"), std::string::npos);
  // A microstructural plot: codes 0 and -1, x_space 0 in memory.
  p.MIC_plot = 1, p.whp_plot = 1;
  EXPECT_EQ(lines_of(ex::vzf_text(false))[3], "# X SPACE:" + std::string(9 + 2, ' ') + "0 -1");
  EXPECT_EQ(p.x_space, 0);
}

// The data sections with comments: the reflections of a profile (pattern 4),
// its background points (pattern 5), read back as labels.
TEST_F(exports, LabelledDataSections) {
  auto& p = vexmira_params;
  for (int n = 1; n <= 5; ++n) load(n, {10, 11}, {5, 6});
  p.fmt_prf = 1;
  p.background_points_loaded = 1;
  p.H_ref(1).label = "(1 1 1)";
  p.H_ref(1).i[2] = 1;
  p.H_ref(2).label = "(2 0 0)";
  p.H_ref(2).i[2] = 2;
  p.Profile_parameter.allocate(2);
  p.Profile_parameter(1) = fixed_of(1.5f, 0.25f, 0.125f);
  p.Profile_parameter(2) = fixed_of(2.5f, 0.5f, 0.0625f);
  const std::string text = ex::vzf_text(false);
  EXPECT_NE(text.find("#   DATA: X Y COMM\n     10.0000000      5.0000000     (1 1 1)  1\n"
                      "     11.0000000      6.0000000     (2 0 0)  2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("     10.0000000      5.0000000     10.0000         1.50  0.2500  0.1250\n"
                      "     11.0000000      6.0000000     11.0000         2.50  0.5000  0.0625\n"),
            std::string::npos)
      << text;
  // Read back: a plain plot with a labelled pattern (the last labelled block).
  vexmira_test::put(dir / "l.vzf", text);
  start();
  p.plot_file_name = (dir / "l.vzf").string();
  ex::lecture_fichier_vzf("VZF");
  ASSERT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.bragg_labels_loaded, 1);
  EXPECT_EQ(p.bragg_pattern, 5);
  EXPECT_EQ(p.H_ref(2).label.str(), "11.0000         2.50  0.5000  0.0625");
  EXPECT_FLOAT_EQ(p.Y(2, 4), 6);
}

// The reader's refusals and rules, each on a small file.
TEST_F(exports, PlotFileReaderRules) {
  auto& p = vexmira_params;
  const std::string head = "# X SPACE:           1  0\n";
  auto block = [](int n, const std::string& data) {
    return "#>>>>> PATTERN #: " + std::to_string(n) + "\n# NUMBER OF POINTS : 2\n" + data;
  };
  const std::string two = "# DATA: X Y\n 1 2\n 3 4\n";
  struct row {
    const char* what;
    std::string text;
    int read_ok;
    const char* box;   // expected box text, or nullptr
  };
  std::string many;
  for (int k = 1; k <= 7; ++k) many += block(k, two);
  std::string regions = "# NUMBER OF EXCLUDED REGIONS: 101\n";
  for (int k = 1; k <= 101; ++k) regions += "#  EXCLUDED REGION  1:  1.0 2.0\n";
  const std::vector<row> rows = {
      {"complete", head + block(1, two) + "# END OF FILE\n", 1, nullptr},
      {"no END OF FILE", head + block(1, two), 0, nullptr},
      {"marker before any pattern", head + "#   MARKER : 3\n# END OF FILE\n", 0, "PATTERN NUMBER NOT DEFINED !"},
      {"more announced than slots", head + "# NUMBER OF PATTERNS: 7\n# END OF FILE\n", 0,
       "to plot all the data files !!"},
      {"more pattern blocks than slots", head + many + "# END OF FILE\n", 0, "to plot all the data files !!"},
      {"more regions than the arrays", head + regions + "# END OF FILE\n", 0, nullptr},
      {"data without a count", head + "#>>> PATTERN #: 1\n# DATA: X Y\n 1 2\n# END OF FILE\n", 0,
       "NUMBER OF POINTS NOT DEFINED !"},
      {"fewer points than announced", head + "#>>> PATTERN #: 1\n# NUMBER OF POINTS : 3\n# DATA: X Y\n 1 2\n", 0,
       nullptr},
      {"an unreadable point", head + block(1, "# DATA: X Y\n 1 2\n x 4\n") + "# END OF FILE\n", 0, nullptr},
      {"six frame fields", head + "# FRAME FEATURES: 0.5 1 2 3 4 5\n" + block(1, two) + "# END OF FILE\n", 1,
       nullptr},
      {"seven frame fields", head + "# FRAME FEATURES: 0.5 1 2 3 4 5 6\n" + block(1, two) + "# END OF FILE\n", 0,
       nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start();
    vexmira_test::put(dir / "t.vzf", r.text);
    p.plot_file_name = (dir / "t.vzf").string();
    if (r.box) s.answer(1, r.box);
    ex::lecture_fichier_vzf("VZF");
    EXPECT_EQ(p.read_ok, r.read_ok);
    EXPECT_TRUE(s.done());
  }
  // Values: mixed-case scale, frame width, both FILE NAME lines, the title's
  // first word, a legend longer than 132 characters, the window from the points.
  start();
  const std::string legend(200, 'L');
  std::string face = "Courier New";
  face.resize(20, ' ');
  const std::string font = "#     FILE NAME:  " + face + "      12          F          F          F          T\n";
  p.working_directory = dir.string() + "/";
  p.plot_file_name = (dir / "t.vzf").string();
  vexmira_test::put(dir / "t.vzf", head + "# Y SCALE:  Log\n# MAIN LEGEND TEXT: " + legend +
                                       "\n# FRAME FEATURES: 0.85\n" + font +
                                       "#>>> PATTERN #: 1\n#   FILE NAME  : raw.dat\n#  TITLE : Two words\n"
                                       "# NUMBER OF POINTS : 2\n# DATA: X Y SIGY\n 1 -2 0.5\n 3 40 0.25\n"
                                       "# END OF FILE\n");
  p.y_scale_linear = 0;
  ex::lecture_fichier_vzf("VZF");
  ASSERT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.y_scale_log, 1);
  EXPECT_FLOAT_EQ(p.frame_width, 0.7f);
  EXPECT_FLOAT_EQ(p.frame_width_read, 0.85f);
  EXPECT_FLOAT_EQ(p.frame_left, 0.15f);
  EXPECT_FLOAT_EQ(p.frame_right, 0.85f);
  EXPECT_EQ(p.main_legend.str(), legend);
  EXPECT_EQ(kit::rw::font_data(p.file_names_font).face, "Courier New");
  EXPECT_EQ(p.data_file_features(1).path.str(), (dir / "raw.dat").string());
  EXPECT_EQ(p.data_file_features(1).extra.str(), "Two");
  EXPECT_FLOAT_EQ(p.plot_x_min, 1);
  EXPECT_FLOAT_EQ(p.plot_x_max, 3);
  EXPECT_FLOAT_EQ(p.plot_y_min, -2);
  EXPECT_FLOAT_EQ(p.plot_y_max, 40);
  EXPECT_FLOAT_EQ(p.sigY(2, 1), 0.25f);
  EXPECT_EQ(p.sigma(1), 1);
  // 0.8 stays; an old file's code 4 is the single-crystal plot.
  start();
  p.plot_file_name = (dir / "t.vzf").string();
  vexmira_test::put(dir / "t.vzf", "# X SPACE:   4  0\n# FRAME FEATURES: 0.8\n" + block(1, two) + "# END OF FILE\n");
  ex::lecture_fichier_vzf("VZF");
  EXPECT_FLOAT_EQ(p.frame_width, 0.8f);
  EXPECT_EQ(p.plot_i_sinthl, 1);
}

// Save, template and last: the chooser, the extension, the message, the
// folder of last.vzf, the loop bounds left alone, a failed write.
TEST_F(exports, SavingThePlot) {
  auto& p = vexmira_params;
  load(1, ramp(5, 1, 1), ramp(5, 1, 1), "a.dat");
  load(2, ramp(5, 1, 1), ramp(5, 2, 1), "b.dat");
  // a calculated curve in slot 3
  p.calc_pattern_flag = 1;
  p.nombre_de_points(3) = 5;
  p.trace_pattern(3) = 1;
  vx::drawing::dessin();
  const int first = p.draw_first, last = p.draw_last;
  s.pick_file((dir / "mine").string()).answer(1, "mine.VZF file has been created");
  vx::rw_control(124);
  ASSERT_TRUE(fs::exists(dir / "mine.VZF"));
  EXPECT_EQ(p.draw_first, first);
  EXPECT_EQ(p.draw_last, last);
  // The second save writes both patterns again, and not the calculated curve.
  ex::save_as_vzf("last");
  const std::string text = read_all(dir / "last.vzf");   // VEXMIRA is blank: the current folder
  EXPECT_NE(text.find("PATTERN #:      2"), std::string::npos);
  EXPECT_EQ(text.find("PATTERN #:      3"), std::string::npos);
  // With a plotter folder, last.vzf goes there.
  fs::create_directories(dir / "inst");
  p.vexmira_directory = (dir / "inst").string() + "/";
  ex::save_as_vzf("last");
  EXPECT_TRUE(fs::exists(dir / "inst" / "last.vzf"));
  // A template keeps its own extension; a name with a dot stays as typed.
  s.pick_file((dir / "look").string()).answer(1, "look.TPL file has been created");
  vx::rw_control(706);
  EXPECT_TRUE(fs::exists(dir / "look.TPL"));
  s.pick_file((dir / "x.y.z").string()).answer(1, "created");
  vx::rw_control(124);
  EXPECT_TRUE(fs::exists(dir / "x.y.z"));
  s.cancel();
  vx::rw_control(124);
  // A folder that cannot be written: a box, no file.
  s.pick_file((dir / "no" / "such" / "f.vzf").string()).answer(1, "Problem writing");
  vx::rw_control(124);
  EXPECT_EQ(p.io_status, 1);
  EXPECT_TRUE(s.done());
}

// The open command: the chooser, the plot drawn, the failure's message.
TEST_F(exports, OpeningAPlotFile) {
  auto& p = vexmira_params;
  load(1, ramp(5, 1, 1), ramp(5, 1, 1), "a.dat");
  vexmira_test::put(dir / "p.vzf", ex::vzf_text(false));
  vexmira_test::put(dir / "bad.vzf", "# X SPACE: 1 0\n");
  s.pick_file((dir / "p.vzf").string());
  vx::rw_control(111);
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.nb_patterns, 1);
  s.pick_file((dir / "bad.vzf").string()).answer(1, "! Error reading the bad.vzf file ! ");
  vx::rw_control(111);
  EXPECT_TRUE(s.done());
}

// ---- The plot-list file ----

TEST_F(exports, PlotListsReloadTheirFilesWithTheShifts) {
  auto& p = vexmira_params;
  fs::create_directories(dir / "elsewhere");
  const std::string long_name = "a_data_file_name_longer_than_24.dat";
  vexmira_test::put(dir / long_name, "10 1\n11 2\n12 3\n");
  vexmira_test::put(dir / "elsewhere" / "b.dat", "10 5\n11 6\n12 7\n");
  p.x_space = 1, p.data_2theta = 1;
  load(1, {10, 11, 12}, {1, 2, 3}, long_name);
  load(2, {10, 11, 12}, {5, 6, 7}, "b.dat");
  p.data_file_features(2).path = (dir / "elsewhere" / "b.dat").string();
  p.pattern_features(1) = p.pattern_features(2) = {255, 2, 1.5f, 1, 1};
  p.marker_changed = p.color_changed = p.style_changed = p.pen_width_changed = 1;
  // a shift of 100 in Y: the second pattern moves by 100
  s.type(dlg, 1002, "0").type(dlg, 1004, "100").button(dlg, 1);
  vx::rw_control(203);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 105);
  vx::drawing::dessin();
  s.pick_file((dir / "list").string()).answer(1, "list.VMZR file has been created");
  vx::rw_control(123);
  const std::string text = read_all(dir / "list.VMZR");
  EXPECT_NE(text.find("  " + long_name + "    1  RGB(255,  0,  0)"), std::string::npos) << text;
  EXPECT_NE(text.find("\"" + (dir / "elsewhere").string() + "/b.dat\""), std::string::npos) << text;
  EXPECT_EQ(lines_of(text)[4].substr(0, 21 + 2 + 15), "[Xmin Xmax]:" + std::string(9 + 2 + 7, ' ') + "10.00000");
  EXPECT_NE(text.find("[X_shift Y_shift]:" + std::string(3 + 2 + 8, ' ') + "0.00000" + std::string(2 + 6, ' ') +
                      "100.00000\n"),
            std::string::npos)
      << text;

  // Opened again: both files read, the shift applied once more, one colour.
  s.pick_file((dir / "list.VMZR").string());
  vx::rw_control(110);
  ASSERT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(p.nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(p.Y(1, 1), 1);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 105);
  EXPECT_FLOAT_EQ(p.y_shift, 100);
  EXPECT_EQ(p.all_patterns_color, 255);
  EXPECT_EQ(p.window_from_list, 0);
  EXPECT_TRUE(s.done());

  // Not in the measured space: refused, nothing written.
  p.x_space = 2;
  p.log_file_on = 1;
  s.answer(1, "Please plot in 2Theta/TOF/Energy space !");
  vx::rw_control(123);
  EXPECT_NE(log_text().find("WARNING: Please plot in 2Theta/TOF/Energy space !"), std::string::npos);
  EXPECT_TRUE(s.done());
}

TEST_F(exports, PlotListReaderRules) {
  auto& p = vexmira_params;
  load(1, {10, 11}, {1, 2}, "a.dat");
  p.x_space = 1;
  vx::drawing::dessin();
  p.working_directory = dir.string() + "/";
  const std::string whole = ex::vmzr_text();
  auto cut = [&](int lines_kept) {
    std::string out;
    const auto l = lines_of(whole);
    for (int i = 0; i < lines_kept && i < static_cast<int>(l.size()); ++i) out += l[static_cast<std::size_t>(i)] + "\n";
    return out;
  };
  struct row {
    const char* what;
    std::string text;
    int read_ok;
    const char* step;
  };
  const std::vector<row> rows = {
      {"whole", whole, 1, nullptr},
      {"cut in the pattern list", cut(17), 1, nullptr},
      {"cut before the list", cut(8), 0, "line 9 (X and Y graduations)"},
      {"X space 2", "[X_space]:  2  0\n", 0, "line 1 (X_space:)"},
      {"cut in the colours", cut(21), 0, "Y legend color"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    vexmira_test::put(dir / "t.vmzr", r.text);
    p.plot_file_name = (dir / "t.vmzr").string();
    ex::lecture_fichier_vmzr();
    EXPECT_EQ(p.read_ok, r.read_ok);
    if (r.step) {
      EXPECT_EQ(p.reading_step.str(), r.step);
    }
  }
  // A failed read named in the open command's message.
  vexmira_test::put(dir / "t.vmzr", cut(8));
  s.pick_file((dir / "t.vmzr").string())
      .answer(1, "! Error reading the t.vmzr file: line 9 (X and Y graduations) line !");
  vx::rw_control(110);
  EXPECT_TRUE(s.done());
}

// ---- Pattern data files ----

TEST_F(exports, XYFilesKeepTheirDecimalsAndTheirRange) {
  auto& p = vexmira_params;
  load(1, {10, 10.5f, 11, 11.5f}, {100, 200, 300, 400}, "sample.dat");
  p.data_xmin = 10, p.data_xmax = 11.5f;
  s.button(dlg, 1).answer(1, " The sample_dat.XY has been created: it contains     4 points");
  vx::rw_control(119);
  EXPECT_EQ(read_all(dir / "sample_dat.XY"),
            "    10.0000      100.\n    10.5000      200.\n    11.0000      300.\n    11.5000      400.\n");
  // The range proposed again; a derivative keeps its decimals.
  p.Y(2, 1) = -0.125f;
  s.type(dlg, 1002, "10.4").button(dlg, 1).answer(1, "contains     3 points");
  vx::rw_control(119);
  EXPECT_EQ(lines_of(read_all(dir / "sample_dat.XY"))[0], "    10.5000     -0.125000");
  // Nothing in range: an empty file, 0 points.
  s.type(dlg, 1002, "11.4").type(dlg, 1004, "11.45").button(dlg, 1).answer(1, "contains     0 points");
  vx::rw_control(119);
  EXPECT_EQ(read_all(dir / "sample_dat.XY"), "");
  // Refusals of the range dialog, and a name without a dot.
  s.type(dlg, 1002, "12").type(dlg, 1004, "11").button(dlg, 1).answer(1, "!! 2theta_min > 2theta_max !!");
  vx::rw_control(119);
  s.type(dlg, 1002, "9").type(dlg, 1004, "11").button(dlg, 1).answer(1, " !! 2theta_min < 9 !!");
  vx::rw_control(119);
  p.data_file_features(1).path = (dir / "sample").string();
  s.type(dlg, 1002, "10").button(dlg, 1).answer(1, "_sample.XY");
  vx::rw_control(119);
  EXPECT_TRUE(fs::exists(dir / "_sample.XY"));
  EXPECT_TRUE(s.done());
}

TEST_F(exports, InstrmZeroFilesResampleOnTheirStep) {
  auto& p = vexmira_params;
  // 101 points from 10 to 20: a line, so the spline gives the line.
  std::vector<float> y(101);
  for (int i = 0; i < 101; ++i) y[static_cast<std::size_t>(i)] = 1000.0f + 10.0f * static_cast<float>(i);
  load(1, ramp(101, 10, 0.1f), y, "scan.dat");
  p.main_legend = "Sample A";
  p.data_xmin = 10, p.data_xmax = 20;
  // The proposed step, and 9.95 accepted (limit 9.9), 9.85 refused.
  s.type(dlg, 1002, "9.85").button(dlg, 1).answer(1, " !! 2theta_min < 9.85 !!");
  vx::rw_control(120);
  s.type(dlg, 1002, "10").type(dlg, 1004, "20.02").type(dlg, 1006, "0.05").button(dlg, 1).answer(1, "201 points");
  vx::rw_control(120);
  const auto l = lines_of(read_all(dir / "scan_INSTRM0.dat"));
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0], "! INSTRM_0 file created by Vexmira:");
  EXPECT_EQ(l[1], "!   Initial file:   " + (dir / "scan.dat").string());
  EXPECT_EQ(l[2].substr(0, 44), "!   Initial format:  1. X,Y data + INSTRM=10");
  EXPECT_EQ(l[2].size(), 20u + 256u);
  EXPECT_EQ(l[5], "      10.000000       0.050000      20.000000Sample A");
  EXPECT_EQ(l[6], "    1000    1005    1010    1015    1020    1025    1030    1035    1040    1045");
  EXPECT_EQ(l.size(), 6u + 21u);   // 200 counts in 20 lines, one in the last
  EXPECT_EQ(l.back(), "    2000");
  EXPECT_FLOAT_EQ(p.xout_max, 20.0f);
  // The second layout: four empty lines; 25 counts: 10, 10 and 5.
  s.type(dlg, 1002, "10").type(dlg, 1004, "11.2").type(dlg, 1006, "0.05").radio(dlg, 1008).button(dlg, 1).answer(1);
  vx::rw_control(120);
  const auto m = lines_of(read_all(dir / "scan_INSTRM0.dat"));
  ASSERT_EQ(m.size(), 8u);
  EXPECT_EQ(m[0], "");
  EXPECT_EQ(m[7].size(), 40u);
  // A step of 0 and a pattern of one point are refused.
  s.type(dlg, 1006, "0").button(dlg, 1).answer(1, "!! Step in 2theta <= 0 !!");
  vx::rw_control(120);
  p.nombre_de_points(1) = 1;
  s.answer(1, "! At least 2 points are needed for an INSTRM_0 file !");
  vx::rw_control(120);
  // The command files' form with a step of 0 writes nothing.
  fs::remove(dir / "scan_INSTRM0.dat");
  p.plot_file_name = (dir / "scan.dat").string();
  p.xout_min = 10, p.xout_max = 20, p.xout_step = 0;
  p.nombre_de_points(1) = 101;
  ex::save_as_instrm_0_file("CMD");
  EXPECT_FALSE(fs::exists(dir / "scan_INSTRM0.dat"));
  // A raw data format is named by its own text.
  p.data_file_features(1).format = 54;
  p.xout_step = 0.5f;
  ex::save_as_instrm_0_file("CMD");
  EXPECT_EQ(lines_of(read_all(dir / "scan_INSTRM0.dat"))[2].substr(0, 42), "!   Initial format: 54. H73/H53 (Tarnholt)");
  p.data_file_features(1).format = 1;
  // Raw sigmas: the warning first.
  p.nombre_de_points(1) = 101;
  p.raw_sigma(1) = 1;
  s.answer(1, " !! Warning: Sigmas will not be rigourously right !!").button(dlg, 2);
  vx::rw_control(120);
  EXPECT_TRUE(s.done());
}

// The INSTRM_0 dialog proposes the pattern's range and its mean step in
// their fields; a pattern of two points is written.
TEST_F(exports, TheInstrmZeroDialogProposesTheMeanStepAndTakesTwoPoints) {
  auto& p = vexmira_params;
  load(1, ramp(101, 10, 0.1f), std::vector<float>(101, 5.0f), "scan.dat");
  p.data_xmin = 10, p.data_xmax = 20;
  std::string min, max, step;
  s.then([&] {
     const auto* d = kit::gui::dialog(dlg);
     ASSERT_NE(d, nullptr);
     min = d->find(1002)->text, max = d->find(1004)->text, step = d->find(1006)->text;
   }).button(dlg, 2);
  vx::rw_control(120);
  EXPECT_EQ(min, "   10.000000");
  EXPECT_EQ(max, "   20.000000");
  EXPECT_EQ(step, "    0.100000");
  EXPECT_FALSE(fs::exists(dir / "scan_INSTRM0.dat"));
  p.nombre_de_points(1) = 2;
  p.data_xmax = 10.1f;
  s.button(dlg, 1).answer(1);
  vx::rw_control(120);
  EXPECT_TRUE(fs::exists(dir / "scan_INSTRM0.dat"));
  EXPECT_TRUE(s.done());
}

TEST_F(exports, MulticolumnFilesFillTheShorterPatterns) {
  auto& p = vexmira_params;
  load(1, ramp(100, 1, 1), ramp(100, 10, 1), "long.dat");
  load(2, ramp(50, 1, 1), ramp(50, 20, 1), "short.dat");
  p.axis_x_origin = 0, p.axis_x_end = 200;
  s.button(dlg, 1).pick_file((dir / "two").string()).answer(1, " The multicolumns two.XYN file has been created");
  vx::rw_control(118);
  const auto l = lines_of(read_all(dir / "two.XYN"));
  ASSERT_EQ(l.size(), 102u);
  const std::string x = std::string(11, ' ') + "X_ ", y = std::string(12, ' ') + "Y_ ";
  EXPECT_EQ(l[0], "!" + x + "1" + y + "1" + x + "2" + y + "2");
  EXPECT_EQ(l[1], "!" + std::string(64, '-'));
  EXPECT_EQ(l[2], "         1.00000        10.00000         1.00000        20.00000");
  EXPECT_EQ(l[52], "        51.00000        60.00000 000000000000000 000000000000000");
  // No column ticked: refused. The ticks stay for the next opening.
  s.check(dlg, 1003, false).check(dlg, 1004, false).check(dlg, 1006, false).check(dlg, 1007, false)
      .button(dlg, 1)
      .answer(1, "! No selected column !");
  vx::rw_control(118);
  s.check(dlg, 1004, true).button(dlg, 1).pick_file((dir / "one.xyn").string()).answer(1);
  vx::rw_control(118);
  EXPECT_EQ(lines_of(read_all(dir / "one.xyn"))[0], "!" + y + "1");
  EXPECT_TRUE(s.done());
}

TEST_F(exports, SingleScansAndTheCalculatedCurve) {
  auto& p = vexmira_params;
  p.main_legend = "Scan set";
  load(1, {1, 2}, {4, 9}, "one.uxd");
  s.answer(1, "   1 individual scan files have been created");
  vx::rw_control(121);
  EXPECT_TRUE(fs::exists(dir / "one_s1.dat"));
  for (int k = 1; k <= 6; ++k) load(k, {1, 2}, {4, 9}, "multi.uxd");
  s.answer(1, "   6 individual scan files have been created (INSTRM10 format).");
  vx::rw_control(121);
  EXPECT_EQ(lines_of(read_all(dir / "multi_scans.buf")).size(), 6u);
  const auto l = lines_of(read_all(dir / "multi_s6.dat"));
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[3], "! SAMPLE:            Scan set");
  EXPECT_EQ(l[5], "! WAVE (A):" + std::string(10 + 3, ' ') + "1.54060");
  EXPECT_EQ(l[8], "     2.0000    9.0000    3.0000");
  // The calculated curve when there is one.
  p.calc_pattern_flag = 1;
  p.calc_comment = "! smoothed";
  s.pick_file((dir / "curve").string()).answer(1, "The curve.XY has been created");
  vx::rw_control(116);
  const auto c = lines_of(read_all(dir / "curve.XY"));
  EXPECT_EQ(c[0], "! ! smoothed");
  EXPECT_EQ(c[4], "!  File:curve.XY");
  EXPECT_EQ(c.size(), 6u);   // slot 7 has no points
  EXPECT_TRUE(s.done());
}

// ---- Selections, shifts, offsets, formats ----

TEST_F(exports, SelectingTheFilesPlotted) {
  auto& p = vexmira_params;
  for (int k = 1; k <= 3; ++k) load(k, {1, 2}, {1, 2}, "f" + std::to_string(k) + ".dat");
  p.trace_pattern(3) = 0;
  p.nb_patterns_shown = 2;
  // Cancel: flags and count stay.
  s.button(dlg, 2);
  vx::rw_control(112);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(p.selection_changed, 0);
  // OK with 2 and 3: the first ticked is current, its name the Y legend.
  s.check(dlg, 1001, false).check(dlg, 1003, true).button(dlg, 1);
  vx::rw_control(112);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(p.current_pattern, 2);
  EXPECT_EQ(p.y_legend.str(), "f2.dat");
  EXPECT_EQ(p.trace_pattern(1), 0);
  // None ticked: no pattern plotted, current kept.
  s.check(dlg, 1002, false).check(dlg, 1003, false).button(dlg, 1);
  vx::rw_control(112);
  EXPECT_EQ(p.nb_patterns_shown, 0);
  EXPECT_EQ(p.current_pattern, 2);
  EXPECT_TRUE(s.done());
}

TEST_F(exports, SectionsAndCounters) {
  auto& p = vexmira_params;
  p.trace_section.fill(0);
  struct row {
    std::vector<int> ticked;
    const char* legend;
  };
  const std::vector<row> rows = {{{2, 5}, "Sections no: 2,5"}, {{1, 2, 3, 4, 5, 6, 7}, " "}, {{3}, "Section no:  3"}};
  for (const row& r : rows) {
    for (int sct = 1; sct <= 7; ++sct)
      s.check(dlg, 1000 + sct, std::find(r.ticked.begin(), r.ticked.end(), sct) != r.ticked.end());
    s.button(dlg, 1);
    dl::dialog_box_select_sections();
    EXPECT_EQ(p.main_legend.str(), std::string(r.legend).substr(0, std::string(r.legend).find_last_not_of(' ') + 1));
    EXPECT_EQ(p.nb_sections_selected, static_cast<int>(r.ticked.size()));
  }
  EXPECT_EQ(p.selected_section, 3);
  EXPECT_EQ(p.trace_pattern(1), 0);
  // None ticked: the flags all 0, the count kept.
  for (int sct = 1; sct <= 7; ++sct) s.check(dlg, 1000 + sct, false);
  s.button(dlg, 1);
  dl::dialog_box_select_sections();
  EXPECT_EQ(p.nb_sections_selected, 1);
  EXPECT_EQ(p.trace_section(3), 0);
  EXPECT_TRUE(s.done());
}

// Multi-detector data: the counters of the one section selected, then a
// section's ten slots up to the last slot of the store.
TEST_F(exports, CountersOfTheSelectedSection) {
  auto& p = vexmira_params;
  vexmira_test::small_store(30, 10, 1);
  p.trace_pattern.allocate(30);
  p.trace_pattern.fill(1);
  p.data_file_features.allocate(30);
  p.nb_patterns = 30;
  p.raw_qkd_data = 1;
  p.nb_sections_selected = 1;
  p.selected_section = 2;
  s.then([] {
     const auto* items = kit::rw::current_dialog_items();
     ASSERT_NE(items, nullptr);
     ASSERT_EQ(items->size(), 12u);
     EXPECT_EQ((*items)[0].caption, "counter 11");
     EXPECT_EQ((*items)[9].caption, "counter 20");
   })
      .check(dlg, 1001, false)
      .check(dlg, 1010, false)
      .button(dlg, 1);
  vx::rw_control(112);
  EXPECT_EQ(p.trace_pattern(11), 0);
  EXPECT_EQ(p.trace_pattern(20), 0);
  EXPECT_EQ(p.trace_pattern(12), 1);
  EXPECT_EQ(p.trace_pattern(21), 1);
  EXPECT_EQ(p.nb_patterns_shown, 8);
  // Cancel: the flags stay, the count is theirs.
  s.button(dlg, 2);
  vx::rw_control(112);
  EXPECT_EQ(p.nb_patterns_shown, 28);
  // Section 3 alone: slots 21 to 30 plotted, the others not.
  p.trace_section.allocate(7);
  for (int sct = 1; sct <= 7; ++sct) s.check(dlg, 1000 + sct, sct == 3);
  s.button(dlg, 1);
  vx::rw_control(113);
  EXPECT_EQ(p.trace_pattern(30), 1);
  EXPECT_EQ(p.trace_pattern(21), 1);
  EXPECT_EQ(p.trace_pattern(12), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(exports, ShiftsAndOffsets) {
  auto& p = vexmira_params;
  for (int k = 1; k <= 3; ++k) load(k, {1, 2}, {10, 20});
  // Twice 100 in Y: pattern 1 stays, 2 and 3 move by 200 and 400.
  for (int t = 0; t < 2; ++t) {
    s.type(dlg, 1002, "0").type(dlg, 1004, "100").button(dlg, 1);
    vx::rw_control(203);
  }
  EXPECT_FLOAT_EQ(p.Y(1, 1), 10);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 210);
  EXPECT_FLOAT_EQ(p.Y(1, 3), 410);
  EXPECT_FLOAT_EQ(p.y_shift, 200);
  EXPECT_FLOAT_EQ(p.shift_y, 100);
  // Both fields empty: nothing moves.
  s.type(dlg, 1002, "").type(dlg, 1004, "").button(dlg, 1);
  vx::rw_control(203);
  EXPECT_FLOAT_EQ(p.Y(1, 3), 410);
  EXPECT_EQ(p.dialog_ok, 1);
  // Offsets one pattern at a time: the first accepted, an empty field in
  // the second leaves it, the third cancelled.
  p.log_file_on = 1;
  s.radio(dlg, 1002).button(dlg, 1);   // one at a time
  s.type(dlg, 1002, "0.5").type(dlg, 1004, "1").button(dlg, 1);
  s.type(dlg, 1002, "").button(dlg, 1);
  s.button(dlg, 2);
  vx::rw_control(204);
  EXPECT_FLOAT_EQ(p.X(1, 1), 1.5f);
  EXPECT_FLOAT_EQ(p.Y(1, 1), 11);
  EXPECT_FLOAT_EQ(p.X(1, 2), 1);
  EXPECT_FLOAT_EQ(p.x_offset, 0.5f);
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_NE(log_text().find("      .  1- pattern1.dat\n                   X:    0.5000\n"), std::string::npos)
      << log_text();
  // The same for all.
  s.radio(dlg, 1001).button(dlg, 1);
  s.type(dlg, 1002, "0").type(dlg, 1004, "-10").button(dlg, 1);
  vx::rw_control(204);
  EXPECT_FLOAT_EQ(p.Y(1, 1), 1);
  EXPECT_FLOAT_EQ(p.Y(1, 3), 400);
  EXPECT_TRUE(s.done());
}

// The shift fields are of 16 characters; a shift in one axis marks that axis
// shifted, and Cancel clears both marks.
TEST_F(exports, TheShiftFieldsTakeSixteenCharactersAndMarkTheirAxis) {
  auto& p = vexmira_params;
  load(1, {1, 2}, {10, 20});
  load(2, {1, 2}, {10, 20});
  std::vector<int> lengths;
  s.then([&] {
     const auto* d = kit::gui::dialog(dlg);
     ASSERT_NE(d, nullptr);
     for (int ctl : {1002, 1004}) lengths.push_back(d->find(ctl)->spec.length);
   })
      .type(dlg, 1002, "0")
      .type(dlg, 1004, "5")
      .button(dlg, 1);
  vx::rw_control(203);
  EXPECT_EQ(lengths, (std::vector<int>{16, 16}));
  EXPECT_EQ(p.x_shift_applied, 0);
  EXPECT_EQ(p.y_shift_applied, 1);
  s.type(dlg, 1002, "2").type(dlg, 1004, "0").button(dlg, 1);
  vx::rw_control(203);
  EXPECT_EQ(p.x_shift_applied, 1);
  s.button(dlg, 2);
  vx::rw_control(203);
  EXPECT_EQ(p.x_shift_applied + p.y_shift_applied, 0);
  EXPECT_TRUE(s.done());
}

// The three format dialogs: their texts, the remembered default selected at
// the first opening, the last choice at the next, the chosen format's label
// and filter for the chooser; Cancel leaves the filter and gives format 0.
TEST_F(exports, FormatDialogsRememberTheirChoiceAndGiveTheChooserItsFilter) {
  auto& p = vexmira_params;
  struct row {
    const char* what;
    void (*dialog)(kit::rw::filter&);
    const char* title;
    const char* head;
    const char* group;
    int radios;
    int settings_default;      // the format the settings name
    int pick;                  // the radio chosen
    int format;
    const char* label;
    const char* filter;
    int vx::params::*remembered;
  };
  const row rows[] = {
      {"patterns", dl::dialog_box_format, "      Format of the data file      ", "Format of data file:",
       "the data files format:", 15, 1, 13, 13, "13. PANalytical / Philips formats", "*.UDF;*.XRDML;*.JCP;*.CSV",
       &vx::params::default_format},
      {"raw data", dl::dialog_box_format_raw_data, "      Format of the raw data file      ", "Format of raw data file:",
       "the raw data files format:", 7, 56, 4, 54, "54. H73/H53 (Tarnholt)", "*.00", &vx::params::default_raw_format},
      {"profiles", dl::select_rietveld_format, "      Format of Rietveld data file      ",
       "Format of Rietveld/profile data file:", "      Format of Rietveld data file      ", 6, 101, 6, 105,
       "105: powder CIF file", "*.CIF", &vx::params::default_rietveld_format},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    dl::forget_format_dialogs();
    p.*r.remembered = r.settings_default;
    std::string title, head, group;
    std::vector<int> on;
    auto look = [&] {
      const auto* d = kit::gui::dialog(dlg);
      ASSERT_NE(d, nullptr);
      title = d->title;
      head = d->find(1001)->text;
      group = d->find(1002)->text;
      on.clear();
      for (int k = 1; k <= r.radios; ++k) {
        const auto* f = d->find(1002 + k);
        ASSERT_NE(f, nullptr);
        if (f->checked) on.push_back(k);
      }
      EXPECT_EQ(d->find(1003 + r.radios), nullptr);
    };
    // Cancel: format 0, the caller's filter as it was; the settings' default shown.
    kit::rw::filter chosen{"kept", "*.KEPT"};
    s.then(look).button(dlg, 2);
    r.dialog(chosen);
    EXPECT_EQ(p.data_file_format, 0);
    EXPECT_EQ(chosen.description, "kept");
    EXPECT_EQ(chosen.pattern, "*.KEPT");
    EXPECT_EQ(title, r.title);
    EXPECT_EQ(head, r.head);
    EXPECT_EQ(group, r.group);
    const int first = r.settings_default > 50 ? r.settings_default - (r.settings_default > 99 ? 99 : 50) : r.settings_default;
    EXPECT_EQ(on, std::vector<int>{first});
    // OK on a radio: the number, the index remembered, the record's texts.
    s.radio(dlg, 1002 + r.pick).button(dlg, 1);
    r.dialog(chosen);
    EXPECT_EQ(p.data_file_format, r.format);
    EXPECT_EQ(p.*r.remembered, r.pick);
    EXPECT_EQ(chosen.description, r.label);
    EXPECT_EQ(chosen.pattern, r.filter);
    // The next opening shows that choice: OK alone takes it again.
    s.then(look).button(dlg, 1);
    r.dialog(chosen);
    EXPECT_EQ(on, std::vector<int>{r.pick});
    EXPECT_EQ(p.data_file_format, r.format);
  }
  EXPECT_EQ(p.fmt_cif, 1);
  EXPECT_EQ(p.fmt_prf, 0);
  EXPECT_TRUE(s.done());
}

// The open command hands the format's filter to its chooser; the guide's
// section shown beside the dialog is closed after it.
TEST_F(exports, TheOpenCommandsChooserTakesTheFormatsFilter) {
  auto& p = vexmira_params;
  vexmira_test::put(dir / "docs" / "vexmira.ins", "the data files format:\n 13. PANalytical\n1.2  open \n");
  p.vexmira_directory = dir.string() + "/";
  p.help_files_on = 1;
  int guide = 0;
  s.then([&] { guide = p.guide_window; }).radio(dlg, 1015).button(dlg, 1).cancel();
  vx::rw_control(101);
  ASSERT_NE(guide, 0);
  EXPECT_FALSE(kit::rw::window_exists(guide));
  EXPECT_EQ(p.guide_window, 0);
  ASSERT_EQ(s.choosers().size(), 1u);
  const auto& filters = s.choosers()[0].request.filters;
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].description, "13. PANalytical / Philips formats");
  EXPECT_EQ(filters[0].patterns, "*.UDF;*.XRDML;*.JCP;*.CSV");
  EXPECT_TRUE(s.done());
}

TEST_F(exports, FormatChoicesAndTheReadersQuestions) {
  auto& p = vexmira_params;
  // The table: 32 formats, the settings' defaults agree with it.
  const auto& table = dl::format_numbers();
  ASSERT_EQ(table.size(), 32u);
  for (const auto& f : table)
    if (f.number <= 15) {
      EXPECT_EQ(p.vexmira_data_file(f.number).filter.str(), f.filter) << f.number;
      EXPECT_EQ(p.vexmira_data_file(f.number).type.str(), std::string(f.label).substr(0, std::string(f.label).find_last_not_of(' ') + 1)) << f.number;
    }
  // Rietveld: the second radio gives 101 and its flag only; shown again next time.
  kit::rw::filter chosen;
  s.radio(dlg, 1004).button(dlg, 1);
  dl::select_rietveld_format(chosen);
  EXPECT_EQ(p.data_file_format, 101);
  EXPECT_EQ(p.fmt_prf, 1);
  EXPECT_EQ(p.fmt_jana + p.fmt_rietan + p.fmt_debvin + p.fmt_cif, 0);
  EXPECT_EQ(p.default_rietveld_format, 2);
  s.button(dlg, 2);
  dl::select_rietveld_format(chosen);
  EXPECT_EQ(p.data_file_format, 0);
  EXPECT_EQ(p.dialog_ok, 0);
  // The small questions.
  int r = -1;
  s.radio(dlg, 1002).button(dlg, 1);
  dl::instrm11_data_type(r);
  EXPECT_EQ(r, 0);
  s.radio(dlg, 1002).button(dlg, 1);
  dl::dialog_box_cps(r);
  EXPECT_EQ(r, 1);
  // GSAS: time of flight first is accepted; constant wavelength then refused.
  p.nb_patterns = 1, p.data_in_tof = 0;
  s.radio(dlg, 1002).button(dlg, 1);
  dl::dialog_box_2theta_tof();
  EXPECT_EQ(p.data_in_tof, 1);
  p.nb_patterns = 2, p.read_ok = 1;
  s.button(dlg, 1).answer(1, "! Constant wavelength data can not be midex with time of flight data !");
  dl::dialog_box_2theta_tof();
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_EQ(p.data_in_tof, 1);
  // Microstructure: a first choice, the same again, then the other refused.
  p.whp_plot = p.ass_plot = 0;
  s.button(dlg, 1);
  dl::zqpmic_dialog_box();
  EXPECT_EQ(p.whp_plot, 1);
  EXPECT_EQ(p.dialog_ok, 1);
  s.radio(dlg, 1002).button(dlg, 1).answer(1, "WHP and ASS plots can not be mixed: please Reset !!");
  dl::zqpmic_dialog_box();
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_EQ(p.ass_plot, 0);
  EXPECT_TRUE(s.done());
}

}  // namespace

namespace {
// Command files: the lines carried out in order, without a window.
TEST_F(exports, CommandFilesWriteTheirFiles) {
  auto& p = vexmira_params;
  vexmira_test::put(dir / "data.dat", "10 1\n10.5 2\n11 3\n");
  vexmira_test::put(dir / "more.dat", "20 5\n20.25 7\n20.5 9\n20.75 11\n");
  vexmira_test::put(dir / "one.dat", "12 4\n");
  struct row {
    const char* what;
    std::string text;
    std::vector<const char*> written, absent;
    const char* box;
  };
  const std::vector<row> rows = {
      {"one file", "FILE data.dat 1\nSAVE_AS_XY\n", {"data_dat.XY"}, {}, nullptr},
      {"format first, lower case", "file 1 data.dat\nsave_as_xy\n", {"data_dat.XY"}, {}, nullptr},
      {"a blank line ends", "FILE data.dat 1\n\nSAVE_AS_XY\n", {}, {"data_dat.XY"}, nullptr},
      {"comments skipped", "! a comment\nPRINT\nFILE data.dat 1\nSAVE_AS_INSTRM_0\n", {"data_INSTRM0.dat"}, {},
       nullptr},
      {"two files, two ranges", "FILE data.dat 1\nSAVE_AS_INSTRM_0\nFILE more.dat 1\nSAVE_AS_INSTRM_0\n",
       {"data_INSTRM0.dat", "more_INSTRM0.dat"}, {}, nullptr},
      {"format 0", "FILE data.dat 0\nSAVE_AS_XY\n", {}, {"data_dat.XY"}, "! Erroneous Vexmira format number !"},
      {"indented FILE", " FILE data.dat 1\n", {}, {}, " ! Error reading 'FILE' arguments in vexmira.cmd !"},
      {"FILE without arguments", "FILE\n", {}, {}, " ! Error reading 'FILE' arguments in vexmira.cmd !"},
      {"missing file", "FILE none.dat 1\n", {}, {}, " ==> none.dat does not exist in the current directory"},
      {"save before any file", "SAVE_AS_XY\nFILE data.dat 1\nSAVE_AS_XY\n", {}, {"_run.XY", "data_dat.XY"},
       "! SAVE_AS_XY in run.cmd: no pattern has been read by a FILE line before it !"},
      {"one point after three", "FILE data.dat 1\nFILE one.dat 1\nSAVE_AS_XY\nSAVE_AS_INSTRM_0\n", {"one_dat.XY"},
       {"data_dat.XY", "one_INSTRM0.dat"}, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start();
    for (const char* f : {"data_dat.XY", "data_INSTRM0.dat", "more_INSTRM0.dat", "one_dat.XY", "one_INSTRM0.dat"})
      fs::remove(dir / f);
    vexmira_test::put(dir / "run.cmd", r.text);
    p.command_line_loading = p.command_file_mode = 1;
    if (r.box) s.answer(1, r.box);
    vx::run_command_file("run.cmd");
    for (const char* f : r.written) EXPECT_TRUE(fs::exists(dir / f)) << f;
    for (const char* f : r.absent) EXPECT_FALSE(fs::exists(dir / f)) << f;
    EXPECT_TRUE(s.done());
  }
  // Each INSTRM_0 file has its own pattern's range and step.
  start();
  vexmira_test::put(dir / "run.cmd", rows[4].text);
  vx::run_command_file("run.cmd");
  ASSERT_TRUE(fs::exists(dir / "more_INSTRM0.dat") && fs::exists(dir / "data_INSTRM0.dat"));
  EXPECT_EQ(lines_of(read_all(dir / "more_INSTRM0.dat"))[5].substr(0, 45),
            "      20.000000       0.250000      20.750000");
  EXPECT_EQ(lines_of(read_all(dir / "data_INSTRM0.dat"))[5].substr(0, 45),
            "      10.000000       0.500000      11.000000");
  // One point: its range, and no step.
  start();
  vexmira_test::put(dir / "run.cmd", "FILE one.dat 1\n");
  vx::run_command_file("run.cmd");
  EXPECT_FLOAT_EQ(p.xout_min, 12.0f);
  EXPECT_FLOAT_EQ(p.xout_max, 12.0f);
  EXPECT_EQ(p.xout_step, 0.0f);
  start();
  s.answer(1, "! nothing.cmd command file does not exist !");
  vx::run_command_file("nothing.cmd");
  EXPECT_TRUE(s.done());
}

// A curved pattern on an uneven grid written as X,Y and INSTRM_0 files in
// VEXMIRA_ORACLE_DIR/export with its points, for export_oracle_check.py
// (scipy's CubicSpline with the end-chord slopes).
TEST_F(exports, FilesForTheSplineOracle) {
  auto& p = vexmira_params;
  const fs::path out = fs::path(VEXMIRA_ORACLE_DIR) / "export";
  fs::create_directories(out);
  fs::current_path(out);
  std::vector<float> x, y;
  std::string points;
  for (int i = 0; i < 400; ++i) {
    const float t = 10.0f + 0.05f * static_cast<float>(i) + 0.01f * std::sin(0.7f * static_cast<float>(i));
    const float v = 200.0f + 5000.0f * std::exp(-0.5f * std::pow((t - 18.0f) / 0.3f, 2.0f)) +
                    800.0f * std::exp(-0.5f * std::pow((t - 24.5f) / 0.15f, 2.0f)) + 0.3f * t * t;
    x.push_back(t), y.push_back(v);
    char b[64];
    std::snprintf(b, sizeof b, "%.9g %.9g\n", static_cast<double>(t), static_cast<double>(v));
    points += b;
  }
  load(1, x, y, "curve.dat");
  p.main_legend = "curve";
  p.plot_file_name = (out / "curve.dat").string();
  p.xout_min = 10.3f, p.xout_max = 29.6f, p.xout_step = 0.037f;
  ex::save_as_instrm_0_file("CMD");
  ex::save_as_xy_file("CMD");
  vexmira_test::put(out / "curve_points.txt", points);
  EXPECT_TRUE(fs::exists(out / "curve_INSTRM0.dat"));
  EXPECT_TRUE(fs::exists(out / "curve_dat.XY"));
  fs::current_path(dir);
}
}  // namespace
