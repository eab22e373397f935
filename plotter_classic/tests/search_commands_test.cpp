// The automatic peak search (401) and background search (404) from the menu
// on the model: the dialogs, the files written, the slot of the points found,
// the messages, the fitter's start values, and the slot a search gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"
#include "plotter_classic/treatment/treatment.h"

namespace vx = vexmira;
namespace tr = vexmira::treatment;
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
using vexmira::vexmira_params;
namespace fs = std::filesystem;

namespace {
constexpr int dlg = kit::rw::first_dialog_id;
// Controls of the peak dialog and of the background dialog.
constexpr int peak_field = 1002, shoulder_field = 1004, background_field = 1006, single = 1007, cu = 1008,
              mo = 1009, passes_field = 1012, positions_box = 1013;
constexpr int bg_field = 1002, bg_passes = 1004;

float pv(float x, float c, float a, float w) {
  const float t = (x - c) / w;
  return a * (0.5f * std::exp(-4.0f * std::log(2.0f) * t * t) + 0.5f / (1.0f + 4.0f * t * t));
}

class search_commands : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    p.Max_Refl = 60;
    vexmira_test::small_store(5, 4000, 5);
    vx::init_param();
    p.settings_file = (dir / "none.set").string();
    vx::read_vexmira_set(0);
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.command_line_loading = 1;
    vx::rw_main();
    p.command_line_loading = 0;
    p.trace_pattern.fill(0);
    tr::last_search_slot = 0;
  }
  // Pattern n: five pseudo-Voigt peaks on 100 + 0.5 (x - 20), 20 to 80 by 0.02.
  static void load(int n) {
    auto& p = vexmira_params;
    const float centres[5] = {28.44f, 47.30f, 56.12f, 69.13f, 76.38f}, heights[5] = {1000, 600, 350, 90, 140};
    for (int i = 1; i <= 3001; ++i) {
      const float x = 20.0f + 0.02f * static_cast<float>(i - 1);
      float y = 100.0f + 0.5f * (x - 20.0f);
      for (int k = 0; k < 5; ++k) y += pv(x, centres[k], heights[k], 0.15f);
      p.X(i, n) = x;
      p.Y(i, n) = y;
    }
    p.nombre_de_points(n) = 3001;
    p.trace_pattern(n) = 1;
    p.data_file_features(n).name = "pattern" + std::to_string(n) + ".dat";
    p.data_file_features(n).path = (fs::current_path() / p.data_file_features(n).name.str()).string();
    p.data_file_features(n).format = 1;
    p.nb_patterns = std::max(p.nb_patterns, n);
    p.nb_patterns_shown = 1;
    p.current_pattern = n;
    p.data_loaded = 1;
    p.x_grad_first = 20;
    p.x_grad_last = 80;
  }
  // The peak dialog answered with every field typed.
  void peak_dialog(const std::string& peak = "0.02", const std::string& passes = "3", int kind = single) {
    s.type(dlg, peak_field, peak)
        .type(dlg, shoulder_field, "2.")
        .type(dlg, background_field, "0.05")
        .radio(dlg, kind)
        .type(dlg, passes_field, passes)
        .button(dlg, 1);
  }
};

TEST_F(search_commands, PeakSearchAddsThePeaksWritesTheFilesAndStartsTheFitter) {
  auto& p = vexmira_params;
  load(1);
  peak_dialog();
  s.answer(1, "  5 peaks have been found");
  vx::rw_control(401);
  EXPECT_EQ(p.peaks_searched, 1);
  EXPECT_EQ(p.peak_list_shown, 1);
  ASSERT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nombre_de_points(2), 5);
  EXPECT_NEAR(p.X(1, 2), 28.44f, 0.03f);
  EXPECT_NEAR(p.X(5, 2), 76.38f, 0.03f);
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "peaks.aps");
  EXPECT_EQ(p.data_file_features(2).path.trimmed(), std::string(p.working_directory.trimmed()) + "peak.aps");
  EXPECT_EQ(p.pattern_features_in_setting_file(2).colour, 32768);
  EXPECT_EQ(p.pattern_features_in_setting_file(2).style, 4);
  EXPECT_EQ(p.nb_selected_points, 5);
  EXPECT_EQ(p.nb_fit_peaks, 5);
  EXPECT_FLOAT_EQ(p.step, 0.01f);
  EXPECT_FALSE(p.background_X.allocated()) << "freed after a peak list";
  const auto aps = vexmira_test::lines_of(vexmira_test::read_all("peak.aps"));
  ASSERT_EQ(aps.size(), 7u);
  EXPECT_EQ(aps[0], "! pattern1.dat");
  EXPECT_EQ(aps[1], "! peak_position   peak_intensity   background");
  EXPECT_EQ(aps[2].size(), 45u);
  const auto bgr = vexmira_test::lines_of(vexmira_test::read_all("background.xy"));
  ASSERT_GE(bgr.size(), 5u);
  EXPECT_EQ(bgr[0], "! Data file: " + std::string(p.data_file_features(1).path.trimmed()));
  EXPECT_EQ(bgr[1], "! Format:       1");
  EXPECT_EQ(bgr[2], "! position      background_value");
  EXPECT_EQ(bgr.size() - 3, static_cast<std::size_t>(p.nb_background_points));
  // The fitter's job: fixed globals, the net intensities refined, one wavelength.
  const cw::job_record& j = cw::job();
  EXPECT_EQ(j.n_peaks, 5);
  EXPECT_FLOAT_EQ(j.xmin, 20.0f);
  EXPECT_NEAR(j.xmax, 80.0f, 1e-4f);
  EXPECT_EQ(j.job_mode, 2);
  EXPECT_EQ(j.cw_state.param_count, 9 + j.n_bkg + 20);
  const float globals[9] = {0, 0, 0, 0.2f, -0.1f, 0.2f, 0, 0.1f, 0};
  for (std::size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(j.cw_state.param_values[k], globals[k]) << k;
  ASSERT_GT(p.nb_background_points, 10);
  EXPECT_EQ(j.n_bkg, p.nb_background_points / 5) << "the lowest of each whole group of five";
  const auto first = static_cast<std::size_t>(cw::peak_param(1) - 1);
  EXPECT_NEAR(j.cw_state.param_values[first], 28.44f, 0.03f);
  EXPECT_NEAR(j.cw_state.param_values[first + 1], 1000.0f, 30.0f);
  EXPECT_EQ(j.cw_state.param_codes[first + 1], 1);
  for (std::size_t k = 0; k < first; ++k) EXPECT_EQ(j.cw_state.param_codes[k], 0) << k;
  EXPECT_EQ(j.cw_state.param_names[first].trimmed(), "Bragg_Pos_1");
}

TEST_F(search_commands, DoubletKindSetsTwoWavelengthsAndLeavesThePatternsOwn) {
  auto& p = vexmira_params;
  load(1);
  p.longueur_d_onde(1) = 1.5406f;
  peak_dialog("0.02", "3", cu);
  s.answer(1, "peaks have been found");
  vx::rw_control(401);
  EXPECT_EQ(p.peak_kind, 2);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.5406f);
  const cw::job_record& j = cw::job();
  EXPECT_EQ(j.job_mode, 1);
  EXPECT_FLOAT_EQ(j.lambda1, 1.540598f);
  EXPECT_FLOAT_EQ(j.lambda2, 1.544390f);
  EXPECT_FLOAT_EQ(j.cw_state.param_values[0], 0.5f);
}

TEST_F(search_commands, DialogsReadTheirFieldsInOrderAndKeepThem) {
  auto& p = vexmira_params;
  load(1);
  // Cancel at the first opening: no search, the passes already 3.
  p.nb_iterations_smoothing = 7;
  s.button(dlg, 2);
  vx::rw_control(401);
  EXPECT_EQ(p.nb_iterations_smoothing, 3);
  EXPECT_EQ(p.peaks_searched, 0);
  EXPECT_EQ(p.nb_patterns, 1);
  // Letters in the peak threshold: nothing after it read, no search.
  p.shoulder_threshold = 9;
  s.type(dlg, peak_field, "abc").type(dlg, shoulder_field, "5").button(dlg, 1);
  vx::rw_control(401);
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_EQ(p.shoulder_threshold, 9.0f);
  EXPECT_EQ(p.nb_patterns, 1);
  // Passes outside 0 .. 10 are 3; 0 and 10 kept; a blank shoulder is 2.
  struct row {
    const char* typed;
    int stored;
  };
  for (const row r : {row{"11", 3}, row{"-1", 3}, row{"0", 0}, row{"10", 10}}) {
    s.type(dlg, peak_field, "0.02").type(dlg, shoulder_field, "").radio(dlg, mo).type(dlg, passes_field, r.typed)
        .check(dlg, positions_box, true).button(dlg, 1).answer(1, "Automatic peaks search results:");
    vx::rw_control(401);
    EXPECT_EQ(p.nb_iterations_smoothing, r.stored) << r.typed;
    EXPECT_EQ(p.shoulder_threshold, 2.0f);
    EXPECT_EQ(p.peak_kind, 3);
    EXPECT_EQ(p.write_positions, 1);
  }
  // The dialog shows what it held: Mo chosen, "2." in the shoulder field.
  s.then([] {
     auto* items = kit::rw::current_dialog_items();
     ASSERT_NE(items, nullptr);
     EXPECT_TRUE((*items)[8].on);
     EXPECT_EQ((*items)[3].text, "2.");
   }).button(dlg, 2);
  vx::rw_control(401);
  // The background dialog: a blank threshold is 0.05.
  s.type(dlg, bg_field, "").type(dlg, bg_passes, "4").button(dlg, 1);
  vx::rw_control(404);
  EXPECT_FLOAT_EQ(p.background_threshold, 0.05f);
  EXPECT_EQ(p.nb_iterations_smoothing, 4);
}

TEST_F(search_commands, BackgroundSearchKeepsItsPointsAsAPattern) {
  auto& p = vexmira_params;
  load(1);
  s.type(dlg, bg_field, "0.05").type(dlg, bg_passes, "3").button(dlg, 1);
  vx::rw_control(404);
  EXPECT_EQ(p.background_search_done, 1);
  EXPECT_EQ(p.background_points_shown, 1);
  ASSERT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nombre_de_points(2), p.nb_background_points);
  EXPECT_GE(p.nb_background_points, 2);
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "background");
  EXPECT_EQ(p.pattern_features_in_setting_file(2).marker, 5);
  EXPECT_TRUE(p.background_X.allocated()) << "kept in background mode";
  EXPECT_FALSE(fs::exists("peak.aps"));
  EXPECT_TRUE(fs::exists("background.xy"));
  // A threshold of 0 finds no point: the message, no new slot.
  s.type(dlg, bg_field, "0").button(dlg, 1).answer(1, "! Not enough data points to determine correctly background points !");
  vx::rw_control(404);
  EXPECT_EQ(p.nb_patterns, 1) << "the previous search's slot given back, none added";
}

// A search takes back only the slot a search added.
TEST_F(search_commands, ASearchNeverDropsALoadedPattern) {
  auto& p = vexmira_params;
  // After a calculated curve (which leaves background_search_done set).
  load(1);
  load(2);
  p.trace_pattern(1) = 0;
  p.calc_pattern_flag = 1;
  p.background_search_done = 1;
  peak_dialog();
  s.answer(1, "peaks have been found");
  vx::rw_control(401);
  EXPECT_EQ(p.nb_patterns, 3) << "both loaded patterns kept";
  EXPECT_EQ(p.calc_pattern_flag, 0);
  // Twice: the second search reuses the first one's slot.
  peak_dialog();
  s.answer(1, "peaks have been found");
  vx::rw_control(401);
  EXPECT_EQ(p.nb_patterns, 3);
  // A pattern loaded after the search: the search's slot is no longer the last.
  load(4);
  p.trace_pattern(2) = 0;
  p.trace_pattern(3) = 0;
  peak_dialog();
  s.answer(1, "peaks have been found");
  vx::rw_control(401);
  EXPECT_EQ(p.nb_patterns, 5);
  EXPECT_EQ(p.nombre_de_points(4), 3001);
  // A failed search (too few background points) gives back the last
  // search's slot and adds none; the next search then keeps every pattern.
  p.trace_pattern(4) = 0;
  p.trace_pattern(5) = 1;
  p.current_pattern = 5;
  s.type(dlg, peak_field, "0.02").type(dlg, background_field, "0").button(dlg, 1).answer(1, "Not enough data points");
  vx::rw_control(401);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.peaks_searched, 0);
  p.trace_pattern(5) = 0;
  p.trace_pattern(4) = 1;
  p.current_pattern = 4;
  p.peaks_searched = 1;   // as a failure elsewhere may leave it
  s.type(dlg, background_field, "0.05").button(dlg, 1).answer(1, "peaks have been found");
  vx::rw_control(401);
  EXPECT_EQ(p.nb_patterns, 5);
  EXPECT_EQ(p.nombre_de_points(4), 3001);
}

TEST_F(search_commands, RangesOfFewPointsAndNoPeakAreAnswered) {
  auto& p = vexmira_params;
  load(1);
  // Four points inside the frame: refused with the background message.
  p.x_grad_first = 30.0f;
  p.x_grad_last = 30.07f;
  peak_dialog();
  s.answer(1, "! Not enough data points to determine correctly background points !");
  vx::rw_control(401);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.peaks_searched, 0);
  // A range of background only: no peak.
  p.x_grad_first = 32.0f;
  p.x_grad_last = 44.0f;
  peak_dialog();
  s.answer(1, " ! No peak detected !");
  vx::rw_control(401);
  EXPECT_EQ(p.peaks_searched, 0);
  EXPECT_EQ(p.nb_selected_points, 0);
  EXPECT_EQ(p.nb_patterns, 1);
}

TEST_F(search_commands, PeakFilesAppendOneBlockASave) {
  auto& p = vexmira_params;
  load(1);
  // No peak list: nothing asked, nothing written, and a box says why.
  s.answer(1, "run an automatic peak search first").answer(1, "run an automatic peak search first");
  vx::rw_control(402);
  vx::rw_control(403);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.model().choosers.empty());
  EXPECT_EQ(s.model().boxes.at(1).request.title, "Save peaks as .PRN");
  s.model().boxes.clear();
  peak_dialog();
  s.answer(1, "peaks have been found");
  vx::rw_control(401);
  const std::string aps = (dir / "list").string();   // no extension: ".aps" added
  for (int k = 0; k < 2; ++k) {
    s.pick_file(aps);
    vx::rw_control(402);
  }
  const auto lines = vexmira_test::lines_of(vexmira_test::read_all(dir / "list.aps"));
  ASSERT_EQ(lines.size(), 16u) << "two blocks of three header lines and five peaks";
  EXPECT_EQ(lines[0], "! data file: pattern1.dat");
  EXPECT_EQ(lines[1], "! Results of the automatic peaks search:  position   intensity    background");
  EXPECT_EQ(lines[2], "!" + std::string(76, '-'));
  EXPECT_EQ(lines[3].size(), 52u);
  EXPECT_EQ(lines[3].substr(0, 12), std::string(12, ' '));
  EXPECT_EQ(lines[8], lines[0]);
  // .PRN: data lines only, and the switch is reset after the command.
  s.pick_file((dir / "list.prn").string());
  vx::rw_control(403);
  EXPECT_EQ(p.peaks_as_prn, 0);
  EXPECT_EQ(vexmira_test::lines_of(vexmira_test::read_all(dir / "list.prn")).size(), 5u);
  // Cancel: nothing more written.
  s.cancel();
  vx::rw_control(402);
  EXPECT_EQ(vexmira_test::lines_of(vexmira_test::read_all(dir / "list.aps")).size(), 16u);
  EXPECT_EQ(p.peaks_searched, 1) << "the list outlives its saving";
}

TEST_F(search_commands, APeakFileThatCannotBeWrittenStopsTheSearch) {
  auto& p = vexmira_params;
  load(1);
  fs::create_directory("peak.aps");   // a folder of that name: the file cannot be written
  peak_dialog();
  s.answer(1, " Problem opening the 'peak.aps' file: please check the file properties.");
  vx::rw_control(401);
  EXPECT_EQ(p.peaks_searched, 0);
  EXPECT_EQ(p.background_search_done, 0);
  EXPECT_FALSE(p.background_X.allocated());
  EXPECT_EQ(p.nb_patterns, 1);
}

TEST_F(search_commands, MoreThanAHundredPeaksLeaveTheFitterAlone) {
  auto& p = vexmira_params;
  // 101 peaks, 0.55 apart, FWHM 0.08.
  for (int i = 1; i <= 3001; ++i) {
    const float x = 20.0f + 0.02f * static_cast<float>(i - 1);
    float y = 100.0f;
    for (int k = 0; k < 101; ++k) y += pv(x, 20.5f + 0.55f * static_cast<float>(k), 500, 0.08f);
    p.X(i, 1) = x;
    p.Y(i, 1) = y;
  }
  p.nombre_de_points(1) = 3001;
  p.trace_pattern(1) = 1;
  p.data_file_features(1).name = "many.dat";
  p.nb_patterns = p.nb_patterns_shown = p.current_pattern = p.data_loaded = 1;
  p.x_grad_first = 20;
  p.x_grad_last = 80;
  cw::job().n_peaks = 7;
  p.nb_fit_peaks = 7;
  peak_dialog();
  s.answer(1, "101 peaks have been found")
      .answer(1, "! Number of peaks is greater than 100: automatic fit will not be allowed !");
  vx::rw_control(401);
  EXPECT_EQ(p.nombre_de_points(2), 101);
  EXPECT_EQ(cw::job().n_peaks, 7) << "the fitter untouched";
  EXPECT_EQ(p.nb_fit_peaks, 7);
  EXPECT_TRUE(p.background_X.allocated());
  EXPECT_EQ(vx::menu_state(612) & 1, 1);
  EXPECT_EQ(vx::tool_state(612), 8);
}

}  // namespace
