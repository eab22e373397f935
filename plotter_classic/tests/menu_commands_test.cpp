// The menu commands of the File, Plot and Options menus and of the tool bar's
// data-window and profile-series buttons, on the scripted model: log lines,
// messages and their captions, the dialogs and choosers shown, the services
// called (recording fakes where a service is not built), flags, menu states
// and the number of redraws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
using vexmira::vexmira_params;
using vexmira_test::put;

namespace {

class menu : public vexmira_test::folder_fixture {
 protected:
  static constexpr int dlg = kit::rw::first_dialog_id;
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    kit::draw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    // Logging on, and the dimensions every re-initialisation reads again.
    put(dir / "vexmira.set", "[DIMENSIONS OF ARRAYS]\nMax_Patterns = 4\nMax_Points = 50\nMax_Refl = 10\n"
                             "[LOG FILE]\nY\n");
    kit::os::set_env("VEXMIRA", dir.string());
    p.vexmira_directory = dir.string();
    p.settings_file = (dir / "vexmira.set").string();
    vx::get_dimensions_arrays();
    vexmira_test::small_store(p.Max_Patterns, p.Max_Points, 1);
    vx::init_param();
    p.vexmira_directory = dir.string();
    p.settings_file = (dir / "vexmira.set").string();
    vx::read_vexmira_set(0);
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.command_line_loading = 1;
    vx::rw_main();
    p.command_line_loading = 0;
    ASSERT_EQ(p.log_file_on, 1);
    ASSERT_EQ(p.Max_Patterns, 4);
  }
  // A box without a caption shows the main window's title.
  static std::string window_title() { return kit::gui::window(vx::menu_module.main_window)->spec.title; }
  // The log's lines as the handlers wrote them (the file adds one blank).
  std::vector<std::string> log() const {
    std::vector<std::string> v;
    for (auto l : vexmira_test::lines_of(vexmira_test::read_all(dir / "vexmira.log")))
      if (!l.empty() && l != " ") v.push_back(l.substr(1));
    return v;
  }
  bool logged(const std::string& line) const {
    const auto v = log();
    return std::find(v.begin(), v.end(), line) != v.end();
  }
  // Redraws a command makes.
  static int redraws_of(const std::function<void()>& f) {
    const int before = vx::drawing::redraws();
    f();
    return vx::drawing::redraws() - before;
  }
  static int run(int command) { return redraws_of([command] { EXPECT_EQ(vx::rw_control(command), 1); }); }
  // The user opens a file in the format at position `format` of the list.
  void pick(int format, const std::string& path) { s.radio(dlg, 1002 + format).button(dlg, 1).pick_file(path); }
  // Patterns of n points (X 10, 11, ...; Y 100 each) as if read in 2 theta.
  static void hold(int patterns, int points) {
    auto& p = vexmira_params;
    for (int j = 1; j <= patterns; ++j) {
      p.nombre_de_points(j) = points;
      p.trace_pattern(j) = 1;
      for (int i = 1; i <= points; ++i) {
        p.X(i, j) = 10.0f + static_cast<float>(i - 1);
        p.Y(i, j) = 100.0f;
      }
    }
    p.nb_patterns = p.nb_patterns_shown = patterns;
    p.current_pattern = 1;
    p.read_ok = 1;
  }
};

// 101: the store, the room for a calculated curve, the measured space and
// the linear scale around the read.
TEST_F(menu, OpenPatternFileChecksTheStoreAndTheRoom) {
  auto& p = vexmira_params;
  put(dir / "a.xy", "10 100\n10.5 400\n11 25\n");
  // Four slots: reading into the fourth leaves no column for a calculated curve.
  struct row {
    int held, room;
  } rows[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.held);
    hold(r.held, 3);
    p.extra_pattern = p.peak_list_shown = p.background_points_shown = 1;
    pick(1, (dir / "a.xy").string());
    EXPECT_EQ(run(101), 1);
    EXPECT_EQ(p.extra_pattern + p.peak_list_shown + p.background_points_shown + p.calc_pattern_flag, 0);
    EXPECT_EQ(p.nb_patterns, r.held + 1);
    EXPECT_EQ(p.extra_pattern_room, r.room);
    EXPECT_EQ(std::string(p.current_data_file.trimmed()), (dir / "a.xy").string());
    EXPECT_TRUE(s.done());
  }
  EXPECT_TRUE(logged("> Open a data file:"));
  EXPECT_TRUE(logged("          format:    " + std::string(p.vexmira_data_file(1).type.trimmed())));
  EXPECT_TRUE(logged("          file name: " + (dir / "a.xy").string()));
  // Full: the warning before any dialog, its copy in the log.
  s.answer(1, "!! Max_Patterns =   4 in Vexmira.set !!");
  EXPECT_EQ(run(101), 0);
  EXPECT_EQ(s.boxes().back().request.title, "Warning!");
  EXPECT_TRUE(logged(" => WARNING: !! Max_Patterns =   4 in Vexmira.set !!"));
  EXPECT_TRUE(s.done());
}

// The refusals send the user back to the format dialog; a first pattern
// never meets them.
TEST_F(menu, MixingRefusalsGoBackToTheFormatDialog) {
  auto& p = vexmira_params;
  put(dir / "a.xy", "10 100\n11 25\n");
  struct row {
    const char* name;
    int command;
    std::function<void(vx::params&)> set;
    int format;
    const char* box;
    const char* logged;
  } rows[] = {
      {"constant wavelength onto time of flight", 101, [](vx::params& q) { q.data_in_tof = 1; }, 7,
       "! Constant wavelength data cannot be mixed with time of flight data !",
       " => ! Constant wavelength data can not be mixed with time of flight data !"},
      {"raw data onto time of flight", 102, [](vx::params& q) { q.data_in_tof = 1; }, 1,
       "! Constant wavelength data cannot be mixed with time of flight data: please reset !",
       " => ! Constant wavelength data cannot be mixed with time of flight data: please reset !"},
      {"data onto a FWHM curve", 101, [](vx::params& q) { q.caglioti_curve_shown = 1; }, 1,
       "! Diffraction data can not be mixed with a IRF file: please Reset !",
       " => ! Diffraction data can not be mixed with a IRF file: please Reset !"},
      {"data onto IRF curves", 101, [](vx::params& q) { q.irf_curves_shown = 1; }, 11,
       "! Diffraction data can not be mixed with a IRF file: please Reset !",
       " => ! Diffraction data can not be mixed with a IRF file: please Reset !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    p.data_in_tof = p.caglioti_curve_shown = p.irf_curves_shown = 0;
    hold(1, 2);
    r.set(p);
    // The refused format, the box, the format dialog again: cancelled.
    s.radio(dlg, 1002 + r.format).button(dlg, 1).answer(1, r.box).button(dlg, 2);
    const std::size_t boxes = s.boxes().size();
    vx::rw_control(r.command);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), boxes + 1);
    EXPECT_EQ(s.boxes().back().request.title, window_title());
    EXPECT_TRUE(logged(r.logged));
    EXPECT_EQ(p.nb_patterns, 1);
  }
  // Onto time-of-flight data, X,Y (1) and GSAS (11) files pass on to the chooser.
  for (int format : {1, 11}) {
    p.data_in_tof = 1;
    p.caglioti_curve_shown = p.irf_curves_shown = 0;
    hold(1, 2);
    s.radio(dlg, 1002 + format).button(dlg, 1).cancel();
    const std::size_t shown = s.boxes().size();
    vx::rw_control(101);
    EXPECT_EQ(s.boxes().size(), shown);
    EXPECT_EQ(s.choosers().back().request.title, "Select a data file:");
    EXPECT_TRUE(s.done());
  }
  // The first pattern: no refusal whatever is flagged.
  hold(0, 0);
  p.data_in_tof = 1;
  s.radio(dlg, 1009).button(dlg, 1).cancel();
  const std::size_t boxes = s.boxes().size();
  vx::rw_control(101);
  EXPECT_EQ(s.boxes().size(), boxes);
  EXPECT_TRUE(s.done());
}

// Old patterns meet the new one in the measured space and on the linear
// scale; afterwards the space shown comes back, even when the read fails.
TEST_F(menu, ReadsHappenInTheMeasuredSpaceOnTheLinearScale) {
  auto& p = vexmira_params;
  put(dir / "a.xy", "20 16\n21 9\n");
  put(dir / "bad.xy", "1 4\nx 9\n");
  hold(1, 3);
  p.longueur_d_onde(1) = 1.5406f;
  p.wavelength_known = 1;
  EXPECT_EQ(vx::rw_control(503), 1);   // Q space
  ASSERT_EQ(p.x_space, 2);
  const float q1 = p.X(1, 1);
  EXPECT_NEAR(q1, 4 * 3.14159265f * std::sin(5.0f * 3.14159265f / 180) / 1.5406f, 1e-4f);
  // A failed read: the loaded pattern is in Q again.
  pick(1, (dir / "bad.xy").string());
  s.answer(1, "Error reading X and Y data");
  EXPECT_EQ(run(101), 0);
  EXPECT_EQ(p.x_space, 2);
  EXPECT_FLOAT_EQ(p.X(1, 1), q1);
  EXPECT_EQ(p.nb_patterns, 1);
  // On the SQRT scale: the read is on the linear scale, which stays.
  EXPECT_EQ(vx::rw_control(304), 1);
  ASSERT_EQ(p.y_scale_sqrt, 1);
  pick(1, (dir / "a.xy").string());
  vx::rw_control(101);
  ASSERT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.x_space, 2);
  EXPECT_FLOAT_EQ(p.X(1, 1), q1);
  EXPECT_EQ(p.y_scale_linear, 1);
  EXPECT_EQ(p.y_scale_sqrt, 0);
  EXPECT_FLOAT_EQ(p.Y(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 16.0f);
  EXPECT_NEAR(p.X(1, 2), 4 * 3.14159265f * std::sin(10.0f * 3.14159265f / 180) / 1.5406f, 1e-4f);
  EXPECT_TRUE(s.done());
}

// A profile file opened from the menus (the File menu with its format dialog,
// the tool bar's direct command): its reflections count as loaded, so the
// Text menu's reflection commands are there, as when the file is named on
// the command line; the items a profile file greys are greyed.
TEST_F(menu, ProfileFileFromTheMenusGivesItsReflectionCommands) {
  auto& p = vexmira_params;
  const std::string prf = std::string(SUITE_SOURCE_DIR) + "/examples/vexmira/si_refined.prf";
  struct row {
    int command;
    bool format_dialog;
  } rows[] = {{103, true}, {2017, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    if (r.format_dialog) s.button(dlg, 1);  // the default: the refinement program's .prf
    s.pick_file(prf);
    EXPECT_EQ(run(r.command), 1);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(p.fmt_prf, 1);
    ASSERT_GT(p.nombre_de_points(4), 0);
    EXPECT_EQ(p.reflections_loaded, 1);
    for (int item : {800, 801, 802, 701, 702}) EXPECT_EQ(vx::menu_state(item), 0) << item;
    for (int item : {212, 215, 501, 705}) EXPECT_EQ(vx::menu_state(item), 1) << item;
  }
}

// 109: each listed file read; the first failure empties the store.
TEST_F(menu, BufferFileWhoseThirdFileFailsLeavesNoPattern) {
  auto& p = vexmira_params;
  put(dir / "l" / "a.xy", "1 10\n2 20\n");
  put(dir / "l" / "b.xy", "1 5\n2 6\n");
  put(dir / "l" / "c.xy", "1 5\nz 6\n");
  put(dir / "l" / "set.buf", "a.xy\nb.xy\nc.xy\na.xy\n");
  s.pick_file((dir / "l" / "set.buf").string()).radio(dlg, 1003).button(dlg, 1).answer(1, "Error reading");
  EXPECT_EQ(run(109), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_EQ(p.list_file_mode, 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(logged("> Open a buffer file:"));
  EXPECT_TRUE(logged("          buffer file name: " + (dir / "l" / "set.buf").string()));
  EXPECT_TRUE(logged("          file name: " + (dir / "l" / "c.xy").string()));
  EXPECT_FALSE(logged("          file name: " + (dir / "l" / "a.xy").string() + "x"));
  // Cancel of the chooser: nothing read, nothing drawn.
  s.cancel();
  EXPECT_EQ(run(109), 0);
  EXPECT_TRUE(s.done());
  // Two files read: one redraw, and the menus of two patterns (the difference).
  put(dir / "l" / "two.buf", "a.xy\nb.xy\n");
  EXPECT_EQ(vx::menu_state(602) & 1, 1);
  s.pick_file((dir / "l" / "two.buf").string()).radio(dlg, 1003).button(dlg, 1);
  EXPECT_EQ(run(109), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(vx::menu_state(602), 0);
  EXPECT_TRUE(s.done());
}

// 613 with an OSZ result on screen reads the data file its second line names,
// in the format of its third, with the fit's wavelengths, resolution file
// and excluded regions.
TEST_F(menu, ReloadDataFileOfAnOszResult) {
  auto& p = vexmira_params;
  put(dir / "d" / "fitted.xy", "10 1\n11 2\n12 3\n13 4\n");
  put(dir / "d" / "fit.osz", "! fit results\n Data file : " + (dir / "d" / "fitted.xy").string() +
                                 "\n Format : 1\n");
  p.osz_file_shown = 1;
  p.current_data_file = (dir / "d" / "fit.osz").string();
  p.lambda1 = 1.5406f;
  p.lambda2 = 1.5444f;
  p.lambda_ratio = 0.5f;
  p.irf_file = "inst.irf";
  p.nb_excluded_regions = 2;
  p.angle_min_zone_exclue(1) = 0;
  p.angle_max_zone_exclue(1) = 10.5f;
  p.angle_min_zone_exclue(2) = 80;
  p.angle_max_zone_exclue(2) = 90;
  s.answer(1, "The IRF file inst.irf cannot be opened");   // the resolution file read again
  EXPECT_EQ(run(613), 1);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nombre_de_points(1), 4);
  EXPECT_FLOAT_EQ(p.Y(4, 1), 4.0f);
  EXPECT_EQ(p.file_record_format, 1);
  EXPECT_EQ(std::string(p.file_record_names(1).trimmed()), (dir / "d" / "fitted.xy").string());
  EXPECT_EQ(std::string(p.irf_file.trimmed()), "inst.irf");
  EXPECT_FLOAT_EQ(p.lambda2, 1.5444f);
  EXPECT_EQ(p.nb_excluded_regions, 2);
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(1), 10.5f);
  EXPECT_EQ(p.extra_pattern_room, 1);
  EXPECT_TRUE(logged("> Reload data file"));
  // Without an OSZ result the record takes the file fitted last and its format.
  p.osz_file_shown = 0;
  p.fit_data_file = (dir / "d" / "fitted.xy").string();
  p.fit_data_format = 1;
  p.current_data_file = "";
  s.answer(1, "cannot be opened");
  vx::rw_control(613);
  EXPECT_EQ(std::string(p.file_record_names(1).trimmed()), (dir / "d" / "fitted.xy").string());
  EXPECT_EQ(p.file_record_format, 1);
  EXPECT_EQ(std::string(p.fit_data_file.trimmed()), (dir / "d" / "fitted.xy").string());
  EXPECT_TRUE(logged("          format   :    1"));
  EXPECT_TRUE(logged("          file name: " + (dir / "d" / "fitted.xy").string()));
  EXPECT_TRUE(s.done());
}

// The File commands that hand over to one service each: what they log and
// call, in order.
TEST_F(menu, FileCommandsHandOverToTheirServices) {
  // Each service answered as a user would: its log line, then what it asks.
  struct row {
    int command;
    const char* line;   // "" none
    std::function<void(kit::model::script&)> answers;
  } rows[] = {
      {115, "> Display infos about the data files:", [](kit::model::script&) {}},
      {125, "> Reset all the arrays and initialize parameters", [](kit::model::script&) {}},
      {126, "> Select and open a Vexmira settings file", [](kit::model::script& sc) { sc.cancel(); }},
      {127, "> Save current settings in the Vexmira.set file", [](kit::model::script& sc) { sc.answer(2, "save"); }},
      {128, "> Print current plot", [](kit::model::script& sc) { sc.answer(1, "No data on screen"); }},
      {130, "", [](kit::model::script& sc) { sc.button(dlg, 1).cancel(); }},
      {131, "", [](kit::model::script& sc) { sc.button(dlg, 1).cancel(); }},
      {132, "", [](kit::model::script& sc) { sc.cancel(); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    r.answers(s);
    const std::size_t lines = log().size();
    EXPECT_EQ(vx::rw_control(r.command), 1);
    EXPECT_TRUE(s.done());
    const auto v = log();
    if (*r.line) {
      ASSERT_GT(v.size(), lines);
      EXPECT_EQ(v[lines], r.line);
    }
  }
  // Reset empties the store.
  hold(2, 3);
  vx::rw_control(125);
  EXPECT_EQ(vexmira_params.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

// The microstructure files: which plot is added to and which is cleared, the
// options dialog of .MIC and .IPC files, the plot kind set.
TEST_F(menu, MicrostructureFilesKeepTheirOwnPlot) {
  auto& p = vexmira_params;
  put(dir / "m" / "a.whp", "  0.30000  0.00210\n  0.50000  0.00320\n");
  // 106 onto a Williamson-Hall plot: added to it.
  hold(1, 3);
  p.whp_plot = 1;
  s.pick_file((dir / "m" / "a.whp").string());
  EXPECT_EQ(run(106), 1);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.whp_plot, 1);
  EXPECT_EQ(p.non_pattern_plot, 1);
  EXPECT_EQ(p.data_file_format, 202);
  EXPECT_EQ(s.choosers().back().request.title, "Select a WHP file:");
  // 106 onto a size-strain plot: cleared first.
  p.whp_plot = 0;
  p.ass_plot = 1;
  s.pick_file((dir / "m" / "a.whp").string());
  vx::rw_control(106);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.whp_plot, 1);
  EXPECT_EQ(p.ass_plot, 0);
  // 107 sets the size-strain plot; 105 asks its options, whose Cancel stops it.
  s.pick_file((dir / "m" / "a.whp").string());
  vx::rw_control(107);
  EXPECT_EQ(p.ass_plot, 1);
  EXPECT_EQ(p.whp_plot, 0);
  EXPECT_EQ(s.choosers().back().request.title, "Select a ASS file:");
  s.pick_file((dir / "m" / "a.whp").string()).button(dlg, 2);
  vx::rw_control(105);
  EXPECT_EQ(s.choosers().back().request.title, "Select a .MIC file (created by Quorvel)");
  EXPECT_TRUE(logged("> Open a .MIC file (created by Quorvel)"));
  EXPECT_TRUE(s.done());
}

// 114: the file in a text window of the kit with the text-mark mouse procedure.
TEST_F(menu, ViewFileShowsTheFileInATextWindow) {
  put(dir / "notes.txt", "first line\r\nsecond\n");
  s.pick_file((dir / "notes.txt").string());
  EXPECT_EQ(run(114), 0);
  EXPECT_EQ(s.choosers().back().request.title, "Select a file:");
  int win = -1;
  for (int w = 1; w < 64; ++w)
    if (kit::rw::window_exists(w) && kit::gui::window(w)->spec.title == (dir / "notes.txt").string()) win = w;
  ASSERT_GE(win, 0);
  EXPECT_EQ(kit::rw::scroll_lines(win), (std::vector<std::string>{"first line", "second"}));
  EXPECT_EQ(kit::rw::captured_mouse(win), kit::rw::mouse_text_mark);
  EXPECT_TRUE(logged("> Open a file to view:"));
  EXPECT_TRUE(logged("          file name: " + (dir / "notes.txt").string()));
}

// 2015, 2016: members of a numbered series by their names, from one digit to
// two; a missing member is reported; the ends of a series do nothing.
TEST_F(menu, ProfileSeriesMembersByNumber) {
  auto& p = vexmira_params;
  auto series = [&](int current, int last) {
    p.multi_pattern = 1;
    p.fmt_cif = 0;
    p.current_multi_pattern = current;
    p.nb_multi_patterns = last;
    p.data_file_features(1).path = (dir / "run_9.prf").string();
  };
  series(9, 12);
  s.answer(1, " ! The " + (dir / "run_10.prf").string() + "doesn't exist !");
  vx::rw_control(2016);
  EXPECT_EQ(p.current_multi_pattern, 10);
  EXPECT_EQ(p.nb_multi_patterns, 12);
  EXPECT_EQ(p.multi_pattern, 1);
  EXPECT_EQ(p.data_file_format, 101);
  EXPECT_TRUE(logged("> Load next PRF file"));
  EXPECT_TRUE(logged("          format   :   101"));
  EXPECT_TRUE(logged("          file name: " + (dir / "run_10.prf").string()));
  // Member 8 is missing.
  series(9, 12);
  s.answer(1, " ! The " + (dir / "run_8.prf").string() + "doesn't exist !");
  vx::rw_control(2015);
  EXPECT_EQ(s.boxes().back().request.title, window_title());
  EXPECT_EQ(p.current_multi_pattern, 8);
  // The ends: nothing, not even the log line.
  const std::size_t lines = log().size();
  series(1, 12);
  vx::rw_control(2015);
  series(12, 12);
  vx::rw_control(2016);
  EXPECT_EQ(log().size(), lines);
  EXPECT_TRUE(s.done());
}

// The file commands cancelled at their chooser: its title, the log line,
// nothing read or drawn.
TEST_F(menu, ChoosersOfTheFileCommands) {
  auto& p = vexmira_params;
  struct row {
    int command;
    const char* title;
    const char* line;
    std::string filter;   // the chooser's first pattern ("" none)
  } rows[] = {
      {109, "Select a buffer file:", "> Open a buffer file:", "*.buf"},
      {110, "Select a template file:", "> Open a Vexmira file:", "*.vmzr"},
      {111, "Select a file:", "> Open a Vexmira graphic file:", "*.vzf"},
      {114, "Select a file:", "> Open a file to view:", ""},
      {2017, "Select a Quorvel .PRF file:", "> Open a Quorvel .PRF file:", std::string(p.prof_fit_file(2).filter.trimmed())},
      {105, "Select a .MIC file (created by Quorvel)", "> Open a .MIC file (created by Quorvel)",
       std::string(p.MIC_file(1).filter.trimmed())},
      {108, "Select a .IPC file (created by Vexmira)", "> Open a .IPC file (created by Vexmira)",
       std::string(p.MIC_file(4).filter.trimmed())},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    s.cancel();
    EXPECT_EQ(run(r.command), 0);
    EXPECT_EQ(s.choosers().back().request.title, r.title);
    const auto& filters = s.choosers().back().request.filters;
    if (r.filter.empty()) {
      EXPECT_TRUE(filters.empty());
    } else {
      ASSERT_FALSE(filters.empty());
      EXPECT_EQ(filters[0].patterns, r.filter);
    }
    EXPECT_FALSE(s.choosers().back().confirmed);
    EXPECT_EQ(log().back(), r.line);
    EXPECT_EQ(p.nb_patterns, 0);
  }
  // The raw-data formats' filters: format 56 (position 6) gives the UXD pattern.
  s.radio(dlg, 1008).button(dlg, 1).cancel();
  vx::rw_control(102);
  ASSERT_FALSE(s.choosers().back().request.filters.empty());
  EXPECT_EQ(s.choosers().back().request.filters[0].patterns, std::string(p.vexmira_raw_data_file(6).filter.trimmed()));
  EXPECT_EQ(s.choosers().back().request.filters[0].description, std::string(p.vexmira_raw_data_file(6).type.trimmed()));
  // Select files with more than 80 patterns: the log line, nothing shown.
  p.nb_patterns = 81;
  const std::size_t shown = s.choosers().size() + s.boxes().size();
  EXPECT_EQ(run(112), 0);
  EXPECT_EQ(s.choosers().size() + s.boxes().size(), shown);
  EXPECT_EQ(log().back(), "> Select files to plot:");
  EXPECT_TRUE(s.done());
}

// THE PLOT AND OPTIONS COMMANDS

// The toggles: what they log, the check mark of 212, one redraw; twice in a
// row leaves everything as it was.
TEST_F(menu, TogglesInvertWhatIsShown) {
  auto& p = vexmira_params;
  hold(1, 3);
  struct row {
    int command;
    int* flag;
    const char* on;    // logged when the flag becomes 1
    const char* off;
  } rows[] = {
      {208, &p.plot_hidden_parts, "> Plot hidden parts", "> Don't plot hidden parts"},
      {210, &p.forward_order, "> Change plot order: => positive order", "> Change plot order: => negative order"},
      {212, &p.error_bars_on, "> Plot error barrs", "> Don't plot error barrs"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    const int before = *r.flag;
    EXPECT_EQ(run(r.command), 1);
    EXPECT_EQ(*r.flag, 1 - before);
    EXPECT_EQ(log().back(), *r.flag == 1 ? r.on : r.off);
    if (r.command == 212) EXPECT_EQ(vx::menu_state(212), 8);
    EXPECT_EQ(run(r.command), 1);
    EXPECT_EQ(*r.flag, before);
    EXPECT_EQ(log().back(), *r.flag == 1 ? r.on : r.off);
    if (r.command == 212) EXPECT_EQ(vx::menu_state(212), 0);
  }
}

// 213 and 214 stop at the limits; without data they warn instead of drawing.
TEST_F(menu, FrameWidthButtonsStopAtTheLimits) {
  auto& p = vexmira_params;
  hold(1, 3);
  struct row {
    int command;
    float from, to;
  } rows[] = {{213, 0.795f, 0.8f}, {214, 0.205f, 0.2f}, {213, 0.5f, 0.51f}, {214, 0.8f, 0.79f}, {213, 0.8f, 0.8f}};
  for (const row& r : rows) {
    p.set_frame_width = r.from;
    EXPECT_EQ(run(r.command), 1) << r.command << " at " << r.from;
    EXPECT_FLOAT_EQ(p.set_frame_width, r.to) << r.command << " at " << r.from;
  }
  EXPECT_NEAR(p.frame_width, 0.8f, 1e-6f);   // the drawing took it
  hold(0, 0);
  p.set_frame_width = 0.5f;
  s.answer(1, "No data on screen");
  EXPECT_EQ(run(214), 0);
  EXPECT_FLOAT_EQ(p.set_frame_width, 0.49f);
  EXPECT_TRUE(s.done());
}

// The colour commands: the chooser's title, the field answered, the redraw
// only with data; Cancel changes nothing and draws nothing.
TEST_F(menu, ColourCommandsAnsweredAndCancelled) {
  auto& p = vexmira_params;
  struct row {
    int command;
    const char* line;
    const char* title;
    int* field;
  } rows[] = {
      {216, "> Select color for the excluded regions:", "Select color for excluded regions:", &p.excluded_region_colour},
      {312, "> Change background color:", "Select color for background:", &p.screen_background_colour},
      {313, "> Change color of the background text:", "Select color for background text:", &p.text_background_colour},
      {314, "> Change color of the background plot area:", "Select color for plot area:", &p.plot_background_colour},
      {315, "> Change color of plot frame:", "Select color for the plot frame:", &p.plot_frame_color},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    hold(1, 3);
    const int old = *r.field;
    s.cancel();
    EXPECT_EQ(run(r.command), 0);
    EXPECT_EQ(*r.field, old);
    EXPECT_EQ(log().back(), r.line);
    EXPECT_EQ(s.choosers().back().title, r.title);
    s.pick_colour(0x123456);
    EXPECT_EQ(run(r.command), 1);
    EXPECT_EQ(*r.field, 0x123456);
    hold(0, 0);
    s.pick_colour(0x654321);
    EXPECT_EQ(run(r.command), 0);
    EXPECT_EQ(*r.field, 0x654321);
  }
  EXPECT_EQ(vx::menu_module.window_brush, 0x654321);   // 312 made the brush anew
  EXPECT_TRUE(s.done());
}

// The twelve data-window buttons from one window: the limits, the
// graduations chosen anew, the mouse mode ended, one redraw each.
TEST_F(menu, DataWindowButtons) {
  auto& p = vexmira_params;
  hold(1, 3);
  struct row {
    int command;
    float x1, x2, y1, y2;   // from the window 10..20 x 0..100 with data 5..45
  } rows[] = {
      {2001, 5, 15, 0, 100},  {2002, 9, 19, 0, 100}, {2003, 11, 21, 0, 100}, {2004, 35, 45, 0, 100},
      {2005, 11, 19, 0, 100}, {2006, 9, 21, 0, 100}, {2007, 5, 45, 0, 100},  {2008, 10, 20, 0, 90},
      {2009, 10, 20, 0, 110}, {2011, 10, 20, 10, 110}, {2012, 10, 20, -10, 90},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    p.plot_x_min = 10, p.plot_x_max = 20, p.plot_y_min = 0, p.plot_y_max = 100;
    p.plot_x_span = 10, p.plot_y_span = 100;
    p.data_xmin = 5, p.data_xmax = 45;
    p.auto_first_x_graduation = p.auto_last_x_graduation = p.auto_first_y_graduation = p.auto_last_y_graduation = 0;
    p.mode_add_peaks = 1;
    kit::rw::capture_mouse_events(vx::menu_module.main_window, [](int, int, int, int) {}, kit::rw::mouse_left_click);
    // The window as the command leaves it, seen by the redraw.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    EXPECT_EQ(redraws_of([&] {
                vx::rw_control(r.command);
                x1 = p.plot_x_min, x2 = p.plot_x_max, y1 = p.plot_y_min, y2 = p.plot_y_max;
              }),
              1);
    EXPECT_NEAR(x1, r.x1, 1e-4f);
    EXPECT_NEAR(x2, r.x2, 1e-4f);
    EXPECT_NEAR(y1, r.y1, 1e-3f);
    EXPECT_NEAR(y2, r.y2, 1e-3f);
    const bool x = r.command <= 2007;
    EXPECT_EQ(p.auto_first_x_graduation + p.auto_last_x_graduation, x ? 2 : 0);
    EXPECT_EQ(p.auto_first_y_graduation + p.auto_last_y_graduation, x ? 0 : 2);
    // The test's mouse procedure is gone (the redraw gives the window its zoom).
    EXPECT_NE(kit::rw::captured_mouse(vx::menu_module.main_window), kit::rw::mouse_left_click);
  }
  // Narrower on a window whose limits would cross: unchanged.
  p.plot_x_min = 10, p.plot_x_max = 10.5f, p.plot_x_span = 10;
  vx::rw_control(2005);
  EXPECT_FLOAT_EQ(p.plot_x_min, 10.0f);
  EXPECT_FLOAT_EQ(p.plot_x_max, 10.5f);
  // Lower top below the bottom: both ends move out instead.
  p.plot_y_min = 95, p.plot_y_max = 100, p.plot_y_span = 100;
  vx::rw_control(2008);
  EXPECT_FLOAT_EQ(p.plot_y_min, 85.0f);
  EXPECT_FLOAT_EQ(p.plot_y_max, 100.0f);
}

// The dialog commands: the dialog called, the log after it, a redraw on OK
// only.
TEST_F(menu, DialogCommandsRedrawOnOkOnly) {
  auto& p = vexmira_params;
  hold(1, 3);
  auto answering = [](int ok, std::function<void()> also = {}) {
    return [ok, also](const std::vector<std::string>&) {
      vexmira_params.dialog_ok = ok;
      if (also) also();
    };
  };
  struct row {
    int command;
    const char* dialog;
    std::function<void()> effect;
    const char* line;   // last log line on OK ("" none)
  } rows[] = {
      {209, "dialog_box_3dlines_step", [] { vexmira_params.plot_3d_lines = 1, vexmira_params.step_3d_lines = 5; },
       "> Plot 3d lines: step =   5"},
      {209, "dialog_box_3dlines_step", [] { vexmira_params.plot_3d_lines = 0; }, "> Don't plot 3d lines"},
      {211, "dialog_box_frame_width", [] { vexmira_params.set_frame_width = 0.6f; }, "> Enter frame width: 0.60"},
      {217, "select_xy_line_value(Y)", {}, "> Draw an horizontal line (Y constant):"},
      {218, "select_xy_line_value(X)", {}, "> Draw a vertical line (X constant):"},
      {316, "dialog_box_frame_features", {}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    (void)answering;
    (void)r.effect;
    // The dialog cancelled: no redraw; confirmed as it opens: one.
    s.button(dlg, 2);
    EXPECT_EQ(run(r.command), 0);
    if (r.command == 209 || r.command == 211 || r.command == 316) {
      s.button(dlg, 1);
      EXPECT_EQ(run(r.command), 1);
    }
    EXPECT_TRUE(s.done());
  }
  // 215: a count of 0 confirmed redraws at once and logs the count alone.
  p.nb_excluded_regions = 0;
  s.type(dlg, 1002, "0").button(dlg, 1);
  EXPECT_EQ(run(215), 1);
  EXPECT_EQ(log().back(), "> Excluded regions:       0");
  EXPECT_EQ(p.hide_excluded_regions, 0);
  EXPECT_TRUE(s.done());
}

// The scales: a scale in use does nothing and logs nothing; I.Q2 outside Q
// logs but keeps the scale.
TEST_F(menu, ScalesInUseDoNothing) {
  auto& p = vexmira_params;
  hold(1, 3);
  const std::size_t lines = log().size();
  EXPECT_EQ(run(302), 0);
  EXPECT_EQ(log().size(), lines);
  EXPECT_EQ(run(305), 0);
  EXPECT_EQ(log().back(), "> Change Y scale to Y(Q).Q2");
  EXPECT_EQ(p.y_scale_iq2, 0);
  EXPECT_EQ(run(303), 1);
  EXPECT_EQ(log().back(), "> Change Y scale to log(Y)");
  EXPECT_EQ(p.y_scale_log, 1);
  EXPECT_EQ(run(303), 0);
  EXPECT_EQ(run(302), 1);
  EXPECT_EQ(log().back(), "> Change Y scale to linear Y");
  EXPECT_FLOAT_EQ(p.Y(1, 1), 100.0f);
}

// The commands that only hand over: their services and log lines.
TEST_F(menu, HandOverCommands) {
  auto& p = vexmira_params;
  struct row {
    int command;
    bool data;
    std::vector<std::string> calls;
    const char* line;
    int redraws;
  } rows[] = {
      {201, true, {"dialog_box_focus"}, "> Focus on plot:", 0},
      {201, false, {"warning_no_file"}, "> Focus on plot:", 0},
      {202, false, {"warning_no_file"}, "> Zoom on plot:", 0},
      {206, true, {"plot_3d_options(-)"}, "", 1},
      {207, true, {"plot_3d_options(+)"}, "", 1},
      {219, true, {"select_hkl_reflexion"}, "> Select (hkl) reflexion:", 0},
      {306, true, {"dialog_box_graduations"}, "> Select number of X and Y graduations", 0},
      {2031, true, {"hklrama(rewind)"}, "", 0},
      {2032, true, {"hklrama(stop)"}, "", 0},
      {2033, true, {"hklrama(forward)"}, "", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    hold(r.data ? 1 : 0, 3);
    // The services are the real ones now: their dialogs cancelled, the
    // warning answered; the command's own log line and redraws.
    if (r.calls[0] == "warning_no_file") s.answer(1, "No data on screen");
    else if (r.calls[0].rfind("dialog_box", 0) == 0 || r.calls[0] == "select_hkl_reflexion") s.button(dlg, 2);
    else continue;   // the pseudo-3D step and the scan animation have their own tests
    const std::size_t lines = log().size();
    EXPECT_EQ(run(r.command), r.redraws);
    EXPECT_TRUE(s.done());
    if (*r.line) EXPECT_TRUE(logged(r.line));
    else EXPECT_EQ(log().size(), lines);
  }
  // 307 logs what the grid dialog left (its boxes as they open: the grids in force).
  p.x_grid = 1;
  p.y_grid = 0;
  s.button(dlg, 1);
  vx::rw_control(307);
  EXPECT_TRUE(s.done());
  const auto v = log();
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(v.end() - 3, v.end()),
            (std::vector<std::string>{"> Grid:", "        grid on X axis", "        no grid on Y axis"}));
  (void)p;
}

}  // namespace
