// The constant-wavelength fitting command on the model: its routes through
// the dialog's buttons, the mouse entry, the input-file reader, the final
// plot, single peaks, resolution files, simulation and the input files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/tests/vexmira_fixture.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
namespace fc = vexmira::fit_cw;
namespace tr = vexmira::treatment;
namespace fs = std::filesystem;
using vexmira_test::lines_of;
using vexmira_test::read_all;
constexpr int dlg = kit::rw::first_dialog_id;

float& pv(int k) { return cw::job().cw_state.param_values[static_cast<std::size_t>(k - 1)]; }
int& code(int k) { return cw::job().cw_state.param_codes[static_cast<std::size_t>(k - 1)]; }

// Controls of the parameter dialog for n peaks.
struct controls {
  int n;
  int xmin() const { return 1002; }
  int xmax() const { return 1004; }
  int lambda2() const { return 1008; }
  int position(int i) const { return 1048 + 9 * (i - 1); }
  int cycles() const { return 1048 + 9 * n; }
  int add() const { return 1051 + 9 * n; }
  int load_irf() const { return 1052 + 9 * n; }
  int keep(int i) const { return 1053 + 9 * n + (i - 1); }
  int radio(int r) const { return 1053 + 10 * n + r; }
};

// A Gaussian of FWHM 0.2 and area `area` at each position on a flat 100.
float pattern_at(float x, const std::vector<float>& positions, float area) {
  float y = 100;
  const float h = 0.2f, c = 4 * std::log(2.0f) / (h * h);
  for (float p0 : positions) y += area * std::sqrt(c / 3.14159265f) * std::exp(-c * (x - p0) * (x - p0));
  return y;
}

struct FitRun : vexmira_test::folder_fixture {
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    cw::job() = cw::job_record{};
    vexmira_test::small_store(15, 1200, 15);
    auto& p = vexmira::vexmira_params;
    p.osz_format = 100;
    p.lambda1 = 1.5406f;
    p.lambda2 = 1.5444f;
    p.lambda_ratio = 0.5f;
    p.irf_file = "none.irf";  // no resolution file is asked for
  }
  // n points from x0 with step dx of the Gaussians, sigma sqrt(y), as the
  // pattern of "sample.dat" in slot 1.
  void load(const std::vector<float>& positions, float x0 = 28, float dx = 0.01f, int n = 401, float area = 100) {
    auto& p = vexmira::vexmira_params;
    for (int i = 1; i <= n; ++i) {
      const float x = x0 + dx * static_cast<float>(i - 1);
      p.X(i, 1) = x;
      p.Y(i, 1) = pattern_at(x, positions, area);
      p.sigY(i, 1) = std::sqrt(p.Y(i, 1));
    }
    p.nombre_de_points(1) = n;
    p.nb_patterns = 1;
    p.current_pattern = 1;
    p.data_file_features(1).path = (dir / "sample.dat").string();
    p.data_file_features(1).name = "sample.dat";
    p.data_file_features(1).format = 1;
    p.current_record = p.data_file_features(1);
    p.tmp_x.allocate(n), p.tmp_y.allocate(n), p.tmp_sigY.allocate(n);
    for (int i = 1; i <= n; ++i) p.tmp_x(i) = p.X(i, 1), p.tmp_y(i) = p.Y(i, 1), p.tmp_sigY(i) = p.sigY(i, 1);
    p.npts = n;
    std::string data;
    for (int i = 1; i <= n; ++i) data += vexmira_test::fmt("%10.4f %12.4f\n", p.X(i, 1), p.Y(i, 1));
    vexmira_test::put(dir / "sample.dat", data);
  }
  // The job as the mouse entry leaves it: background 28..32 at 100, peaks
  // of width 0.2 at the positions.
  void entered(const std::vector<float>& positions) {
    auto& p = vexmira::vexmira_params;
    auto& j = cw::job();
    j.n_bkg = 2;
    j.xmin = 28, j.xmax = 32;
    j.bkg_pos(1) = 28, j.bkg_pos(2) = 32;
    pv(10) = pv(11) = 100;
    int i = 0;
    for (float x : positions) {
      ++i;
      const int k = cw::peak_param(i);
      pv(k) = x + 0.01f, pv(k + 1) = 80, pv(k + 2) = 0.15f, pv(k + 3) = 0;
    }
    pv(6) = positions.size() > 1 ? 0.04f : 0.0f;
    p.fit_peak_count = static_cast<int>(positions.size());
    p.click_count = 2 * p.fit_peak_count + 2;
    p.fit_entry_active = 1;
  }
};

// ---- The routes, one case per transition from the dialog ----

TEST_F(FitRun, TheRouteTableHasEveryStepAndEndsOnUnlistedPairs) {
  using rs = fc::route_step;
  using ro = fc::route_outcome;
  const struct {
    rs from;
    ro outcome;
    rs to;
  } cases[] = {
      {rs::start, ro::plot, rs::before_dialog},   {rs::start, ro::peak_set, rs::peak_set_run},
      {rs::start, ro::from_file, rs::file_run},   {rs::file_run, ro::stopped, rs::end},
      {rs::file_run, ro::go, rs::load_result},    {rs::file_run, ro::error, rs::failed},
      {rs::dialog, ro::ok_with_peaks, rs::fit},   {rs::dialog, ro::add, rs::add_peaks},
      {rs::dialog, ro::cancel, rs::cancelled},    {rs::dialog, ro::again, rs::dialog},
      {rs::dialog, ro::unreadable, rs::end},      {rs::add_peaks, ro::ok_with_peaks, rs::fit},
      {rs::fit, ro::go, rs::end},                 {rs::fit, ro::add, rs::end},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fc::next_step(c.from, c.outcome), c.to) << static_cast<int>(c.from) << " " << static_cast<int>(c.outcome);
}

TEST_F(FitRun, DialogButtonsRouteTheCommand) {
  auto& p = vexmira::vexmira_params;
  struct row {
    const char* name;
    std::function<void(kit::model::script&, const controls&)> answer;
    int entry_active, add_peaks, load_irf, fit_done, peaks;
    bool fitted;
  };
  const std::vector<row> rows = {
      {"OK", [](kit::model::script& s, const controls& c) { s.type(dlg, c.lambda2(), "0").button(dlg, 1); }, 0, 0, 0, 1,
       1, true},
      {"Cancel", [](kit::model::script& s, const controls&) { s.button(dlg, 2); }, 0, 0, 0, 0, 0, false},
      {"Add peak(s)", [](kit::model::script& s, const controls& c) { s.button(dlg, c.add()); }, 1, 1, 0, 0, 1, false},
      {"Load IRF file, then Cancel",
       [](kit::model::script& s, const controls& c) { s.button(dlg, c.load_irf()).cancel().button(dlg, 2); }, 0, 0, 0,
       0, 0, false},
      {"a bad field", [](kit::model::script& s, const controls& c) { s.type(dlg, c.xmax(), "abc").button(dlg, 1); }, 1,
       0, 0, 0, 1, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(dir / "out");
    load({30});
    cw::job() = cw::job_record{};
    entered({30});
    p.fit_done = 0;
    p.fit_add_peaks = p.fit_load_irf = 0;
    p.nb_excluded_regions = 0;
    p.data_pattern_read = 0;
    r.answer(s, controls{1});
    if (r.fitted) s.answer(1, "Convergence Reached");
    fc::cwl_ostrel_procedure("");
    EXPECT_TRUE(s.done());
    EXPECT_EQ(p.fit_entry_active, r.entry_active);
    EXPECT_EQ(p.fit_add_peaks, r.add_peaks);
    EXPECT_EQ(p.fit_load_irf, r.load_irf);
    EXPECT_EQ(p.fit_done, r.fit_done);
    EXPECT_EQ(p.fit_peak_count, r.peaks);
    EXPECT_EQ(fs::exists(dir / "sample_PF.new"), r.fitted);
    if (r.fitted) {
      // One wavelength typed: no second component; the fit found the peak.
      EXPECT_EQ(cw::job().job_mode, 2);
      EXPECT_NEAR(pv(cw::peak_param(1)), 30.0f, 1e-3f);
      EXPECT_NEAR(pv(cw::peak_param(1) + 1), 100.0f, 0.5f);
      // The range is an excluded region; the plot is the fit's: Yobs, the
      // calculated curve, the difference, the position.
      EXPECT_EQ(p.nb_excluded_regions, 1);
      EXPECT_EQ(p.nb_patterns, 4);
      EXPECT_EQ(p.data_file_features(1).name.str(), "Yobs");
      EXPECT_EQ(p.data_file_features(4).name.str(), "peaks positions");
      EXPECT_TRUE(fs::exists(dir / "sample_PF.OUT"));
      const auto out = read_all(dir / "sample_PF.OUT");
      EXPECT_NE(out.find("--- PROGRAM: OSTREL ---"), std::string::npos);
      EXPECT_NE(out.find(" => Number of peaks :     1"), std::string::npos);
      EXPECT_NE(out.find(" => Parameter  X           :"), std::string::npos);
      // The free-format pattern is Inst 10 in the refined file.
      EXPECT_EQ(cw::job().data_format, 10);
      fs::remove(dir / "sample_PF.new");
    }
  }
}

// The converged range becomes an excluded region shown in its colour, and
// every curve of the final plot lies in it: the curves keep the colours the
// final plot gives them (red points, black profile, blue difference, green
// position), and a pattern read afterwards is drawn by the region's rule.
TEST_F(FitRun, TheFinalPlotKeepsItsColoursOverTheFittedRange) {
  namespace d = kit::draw;
  namespace dr = vexmira::drawing;
  auto& p = vexmira::vexmira_params;
  load({30});
  entered({30});
  p.fit_done = 0;
  p.nb_excluded_regions = 0;
  p.excluded_region_colour = d::colour_of(192, 192, 192);
  p.plot_background_colour = d::colour_of(255, 255, 255);
  const controls c{1};
  s.type(dlg, c.lambda2(), "0").button(dlg, 1).answer(1, "Convergence Reached");
  fc::cwl_ostrel_procedure("");
  ASSERT_TRUE(s.done());
  ASSERT_EQ(p.nb_excluded_regions, 1);
  ASSERT_EQ(p.nb_patterns, 4);
  ASSERT_EQ(dr::show_excluded_regions, 1);
  p.frame_top = 0.15f, p.frame_bottom = 0.85f, p.frame_height = 0.7f;
  auto drawn = [&] {
    const int bmp = d::bitmap_create(800, 600);
    dr::set_drawing_order();
    dr::calcul_extrema();
    dr::prepare_plot();
    d::select(d::bitmap(bmp));
    d::use_fractions();
    d::clear();
    dr::trace_des_points();
    d::display_list l = d::recorded(d::bitmap(bmp));
    d::bitmap_destroy(bmp);
    return l;
  };
  const d::display_list l = drawn();
  std::size_t red = 0, grey = 0;
  for (const auto& q : l.items) {
    if (q.colour == 255 && q.fill == 255 && d::is_marker_batch(q)) red += q.device.size();   // the open circles
    if (q.colour == p.excluded_region_colour || q.fill == p.excluded_region_colour) ++grey;
  }
  EXPECT_EQ(red, static_cast<std::size_t>(p.nombre_de_points(1)));
  EXPECT_EQ(grey, 0u);
  EXPECT_EQ(l.lines_of(0).size(), 1u);          // the calculated profile
  EXPECT_EQ(l.lines_of(16711680).size(), 1u);   // the difference
  EXPECT_EQ(l.lines_of(32768).size(), 1u);      // the position: a bar (marker 8)
  // A file read into the next slot is a pattern like any other.
  vexmira_test::put(dir / "more.xy", "29.9 5\n30.0 6\n30.1 5\n");
  p.data_file_format = 1;
  p.data_file_name = (dir / "more.xy").string();
  vexmira::readers::lecture_fichier();
  ASSERT_EQ(p.read_ok, 1);
  ASSERT_EQ(p.nb_patterns, 5);
  EXPECT_FALSE(p.data_file_features(5).fit_curve);
  EXPECT_TRUE(p.data_file_features(1).fit_curve);
}

TEST_F(FitRun, ContinueIsAskedUntilConvergedOrRefused) {
  auto& p = vexmira::vexmira_params;
  for (int yes : {1, 2}) {
    SCOPED_TRACE(yes);
    load({29.5f, 30.5f});
    cw::job() = cw::job_record{};
    entered({29.5f, 30.5f});
    p.fit_done = 0;
    const controls c{2};
    s.type(dlg, c.lambda2(), "0").type(dlg, c.cycles(), "1").button(dlg, 1);
    s.answer(yes, "Continue ?");
    if (yes == 1) s.answer(2, "Continue ?");
    fc::cwl_ostrel_procedure("");
    EXPECT_TRUE(s.done());
    // Refused: the fit is written as it stands and not an excluded region.
    EXPECT_TRUE(fs::exists(dir / "sample_PF.new"));
    EXPECT_EQ(p.nb_excluded_regions, 0);
    // Two peaks: a curve each (slots 2 and 3) before the calculated profile.
    EXPECT_EQ(p.nb_patterns, 6);
    EXPECT_EQ(p.data_file_features(2).name.str(), "peak_1.xy");
    EXPECT_TRUE(fs::exists(dir / "peak_2.xy"));
    fs::remove(dir / "sample_PF.new");
  }
}

TEST_F(FitRun, TheDialogKeepsTicksDropsRowsWithTheirCodesAndCapsCycles) {
  auto& p = vexmira::vexmira_params;
  load({29.5f, 30.0f, 30.5f});
  entered({29.5f, 30.0f, 30.5f});
  p.fit_done = 0;
  code(cw::peak_param(3) + 3) = 1;  // the third peak's eta shift refined
  const controls c{3};
  // Keep peaks 1 and 3; 150 cycles; then Cancel before the fit runs? No:
  // the dialog alone.
  s.check(dlg, c.keep(1), true).check(dlg, c.keep(3), true).type(dlg, c.cycles(), "150");
  s.type(dlg, c.position(3), "30.6").type(dlg, 1040, "0.004").type(dlg, 1013, "123");
  s.check(dlg, 1017, false).check(dlg, 1020, true).button(dlg, 1);  // right background fixed, S_L refined
  fc::cwl_dialog_box_ostrel_parameters();
  EXPECT_TRUE(s.done());
  EXPECT_FLOAT_EQ(pv(9), 0.004f);  // X, read after Eta0
  EXPECT_FLOAT_EQ(pv(10), 123);    // the left background height
  EXPECT_EQ(code(10), 1);
  EXPECT_EQ(code(11), 0);
  EXPECT_EQ(code(2), 1);
  EXPECT_EQ(code(3), 0);
  EXPECT_EQ(p.fit_peak_count, 2);
  EXPECT_EQ(p.click_count, 6);
  EXPECT_EQ(cw::job().cw_conditions.cycle_count, 99);
  EXPECT_FLOAT_EQ(pv(cw::peak_param(2)), 30.6f);
  // The third peak's codes came with it: eta shift refined, and with no fit
  // done the position and intensity ticks were on.
  EXPECT_EQ(code(cw::peak_param(2) + 3), 1);
  EXPECT_EQ(code(cw::peak_param(2)), 1);
  EXPECT_EQ(code(cw::peak_param(2) + 2), 0);
  // W ticked for more than one peak without a resolution file.
  EXPECT_EQ(code(6), 1);
  EXPECT_EQ(cw::job().job_mode, 1);
  EXPECT_NEAR(cw::job().lambda_ratio, 1.5444f / 1.5406f, 1e-6f);
  EXPECT_EQ(p.fit_entry_active, 1);

  // A peak on a limit is outside: the range 29.6 .. 30.6 keeps none.
  s.type(dlg, controls{2}.xmin(), "29.6").type(dlg, controls{2}.xmax(), "30.6").button(dlg, 1);
  s.answer(1, "No reflexions in the angular range");
  fc::cwl_dialog_box_ostrel_parameters();
  EXPECT_EQ(p.fit_peak_count, 0);
  EXPECT_TRUE(s.done());

  // "Create .IPC file" without a resolution: the warning, ipc stays on;
  // data_file_name is never the resolution file.
  entered({30.0f});
  p.data_file_name = "sample.dat";
  p.irf_loaded = 0;
  s.radio(dlg, controls{1}.radio(2)).button(dlg, 1);
  s.answer(1, "!! I.R.F. missing !!");
  fc::cwl_dialog_box_ostrel_parameters();
  EXPECT_EQ(p.ipc_output, 1);
  EXPECT_EQ(p.data_file_name.str(), "sample.dat");
  EXPECT_TRUE(s.done());

  // A blank cycles field reads as 0.0, which ends nothing.
  entered({30.0f});
  p.ipc_output = 0;
  s.type(dlg, controls{1}.cycles(), "").button(dlg, 1);
  fc::cwl_dialog_box_ostrel_parameters();
  EXPECT_EQ(cw::job().cw_conditions.cycle_count, 0);
  EXPECT_EQ(p.io_status, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(FitRun, TheDialogsPreparationClearsWhatNoResolutionGives) {
  auto& p = vexmira::vexmira_params;
  const struct {
    int irf_loaded, ireso;
    float u_after, x_after;
  } cases[] = {{0, 0, 0, 0}, {1, -1, 0.02f, 0.003f}, {1, 1, 0.02f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ireso);
    entered({30});
    p.irf_loaded = c.irf_loaded, p.ireso = c.ireso;
    pv(4) = 0.02f, code(4) = 1;
    pv(5) = -0.01f;
    pv(7) = 0.5f, code(7) = 1;
    pv(9) = 0.003f, code(9) = 1;
    pv(8) = 1.0e-5f, code(8) = 1;
    pv(1) = 0;
    cw::job().cw_conditions.cycle_count = 0;
    s.button(dlg, 2);
    fc::cwl_dialog_box_ostrel_parameters();
    EXPECT_FLOAT_EQ(pv(4), c.u_after);
    EXPECT_EQ(code(4), c.irf_loaded);
    EXPECT_EQ(pv(7), 0);
    EXPECT_EQ(code(7), 0);
    EXPECT_FLOAT_EQ(pv(9), c.x_after);
    EXPECT_EQ(code(9), 0);
    EXPECT_FLOAT_EQ(pv(8), 0.0001f);  // shown as 0.0001 and fixed
    EXPECT_EQ(code(8), 0);
    EXPECT_FLOAT_EQ(pv(1), 0.5f);     // the plotter's ratio
    EXPECT_EQ(cw::job().cw_conditions.cycle_count, 30);
  }
  EXPECT_TRUE(s.done());
}

// ---- Mouse entry ----

struct MouseEntry : FitRun {
  void SetUp() override {
    FitRun::SetUp();
    vexmira_test::click_plot(s, 20, 40);  // X = 20 + 20 f, Y = 1000 (1 - f)
  }
  // The pixel of a data point.
  void click(float x, float y, int event = kit::rw::mouse_left_click) {
    fc::cwl_ostrel_proc(event, static_cast<int>(std::lround((x - 20) * 50)),
                        static_cast<int>(std::lround((1000 - y))));
  }
};

TEST_F(MouseEntry, BackgroundThenTopAndHalfHeightPerPeak) {
  auto& p = vexmira::vexmira_params;
  auto& j = cw::job();
  click(22, 100);
  click(38, 260);  // background 100 + 10 (X - 22)
  click(30, 600);  // top: net 600 - 180 = 420
  click(29.9f, 400);  // half height on the left flank: FWHM 0.2
  EXPECT_EQ(p.click_count, 4);
  EXPECT_EQ(p.fit_peak_count, 1);
  EXPECT_NEAR(j.xmin, 22, 1e-3f);
  EXPECT_NEAR(j.xmax, 38, 1e-3f);
  EXPECT_NEAR(pv(cw::peak_param(1) + 1), 420, 1.5f);
  EXPECT_NEAR(j.fwhm_ka1(1), 0.2f, 0.021f);
  // The other flank gives the same width.
  click(32, 600);
  click(32.1f, 400);
  EXPECT_EQ(p.fit_peak_count, 2);
  EXPECT_NEAR(j.fwhm_ka1(2), j.fwhm_ka1(1), 1e-3f);
  // A click outside the frame is ignored; one on its edge counts.
  click(20, 1200);
  EXPECT_EQ(p.click_count, 6);
  // Right button with the entry off: widths folded into the intensities, W
  // the squared mean width, shifts 0.
  const float i1 = pv(cw::peak_param(1) + 1), w1 = j.fwhm_ka1(1);
  click(0, 0, kit::rw::mouse_right_click);
  EXPECT_NEAR(pv(cw::peak_param(1) + 1), i1 * w1, 1e-3f);
  EXPECT_NEAR(pv(6), w1 * w1, 1e-4f);
  EXPECT_EQ(pv(cw::peak_param(2) + 2), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(MouseEntry, OnePeakCarriesItsWidthAndASixteenthIsRefused) {
  auto& p = vexmira::vexmira_params;
  auto& j = cw::job();
  click(22, 100);
  click(38, 100);
  click(30, 600);
  click(30.1f, 350);
  click(0, 0, kit::rw::mouse_right_click);
  EXPECT_EQ(pv(6), 0);
  EXPECT_NEAR(pv(cw::peak_param(1) + 2), j.fwhm_ka1(1), 1e-6f);
  // Fifteen peaks complete; the next left click is refused with a box.
  p.fit_peak_count = 15;
  p.click_count = 32;
  s.answer(1, "!! Maximum peaks number = 15 !!");
  click(31, 500);
  EXPECT_EQ(p.click_count, 32);
  EXPECT_TRUE(s.done());
}

TEST_F(MouseEntry, RightButtonAtOnceCancelsTheEntry) {
  auto& p = vexmira::vexmira_params;
  p.fit_entry_active = 1;
  p.fit_done = 1;
  click(0, 0, kit::rw::mouse_right_click);
  EXPECT_EQ(p.fit_entry_active, 0);
  EXPECT_EQ(p.fit_done, 0);
  EXPECT_TRUE(s.done());
}

// ---- Input files ----

std::string pik_job(int cont, float x0 = 28, float x1 = 32, const char* nbac_npeak = "  2  1") {
  return vexmira_test::fmt(
      "  ! a comment line after blanks\n"
      "Title of the job\n"
      "%8.3f %8.3f %s  30  1  10  2  %d  0  100  0  5.0  0\n"
      "1.5406 1.5406  <= Lambda1 & Lambda2\n"
      "0.0 0\n0.0 0\n0.0 0\n0.0 0\n0.0 0\n0.0 0\n0.0 0\n0.05 1\n0.0 0\n"
      "%8.3f 100 1\n%8.3f 100 1\n"
      "30.01 80 0.15 0.0 1 1 1 0\n",
      x0, x1, nbac_npeak, cont, x0, x1);
}

TEST_F(FitRun, AnInputFileWithTwoJobsFitsBothAndLoadsTheLastResult) {
  auto& p = vexmira::vexmira_params;
  load({30});
  // The pattern is read from the data file the run asks for.
  p.nb_patterns = 0;
  vexmira_test::put(dir / "two.pik", pik_job(1) + pik_job(0));
  s.pick_file((dir / "two.pik").string()).pick_file((dir / "sample.dat").string());
  s.answer(1, "Convergence Reached").answer(1, "Convergence Reached");
  p.fit_from_file = 1;
  fc::cwl_ostrel_procedure("");
  p.fit_from_file = 0;
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(p.fit_input_file.str(), "two.pik");
  // The peak line went to the peak's parameters and was refined there.
  EXPECT_NEAR(pv(cw::peak_param(1)), 30.0f, 0.005f);
  EXPECT_NEAR(pv(cw::peak_param(1) + 1), 100.0f, 1.0f);
  // Both jobs ran: the last one's result is the pattern shown.
  EXPECT_TRUE(fs::exists(dir / "sample_PF.OSZ"));
  EXPECT_EQ(p.data_file_name.str(), (dir / "sample_PF.OSZ").string());
  EXPECT_EQ(p.data_file_format, 100);
  // The result profile read: the curves and the one fitted peak.
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.osz_file_shown, 1);
  EXPECT_EQ(p.nombre_de_points(5), 1);
  EXPECT_NEAR(p.X(1, 5), 30.0f, 0.005f);
  // Inst 10 is the free format 1.
  EXPECT_EQ(p.fit_data_format, 1);
  const auto out = read_all(dir / "sample_PF.OUT");
  EXPECT_NE(out.find(" => TITLE: Title of the job"), std::string::npos);
}

TEST_F(FitRun, RefusedInputFilesNameTheLineAndLoadNoOlderResult) {
  auto& p = vexmira::vexmira_params;
  vexmira_test::put(dir / "sample_PF.OSZ", "an older result\n");
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"format", "T\n 28 32 2 1 30 1 2 1 0 0 100 0 5 0\n", "!  Format non compatible with Vexmira !"},
      {"lambda", "T\n 28 32 2 1 30 1 10 1 0 0 100 0 5 0\nx y\n", " ! Wrong PIK file format !"},
      {"too many background", "T\n 28 32 101 1 30 1 10 1 0 0 100 0 5 0\n1 1\n", "too many background"},
      {"one background point", "T\n 28 32 1 1 30 1 10 1 0 0 100 0 5 0\n1 1\n", "! Line 2: at least 2 background"},
      {"101 peaks", "T\n 28 32 2 101 30 1 10 1 0 0 100 0 5 0\n1 1\n", "! Line 2: at most 100 peaks"},
      {"short line 2", "T\n 28 32 2 1 30 1 10 1 0 0 100\n1 1\n", "! Line 2: 14 values wanted, 11 read"},
      {"bad global", "T\n 28 32 2 1 30 1 10 1 0 0 100 0 5 0\n1 1\n0 0\nzz 0\n", "! Line 5: value 1 (\"zz\")"},
      {"bad peak", pik_job(0).substr(0, pik_job(0).rfind("30.01")) + "30.01 80 0.15\n", "! Line 16: 8 values wanted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vexmira_test::put(dir / "bad.pik", c.text);
    load({30});
    s.pick_file((dir / "bad.pik").string());
    if (std::string(c.name) != "format") s.pick_file((dir / "sample.dat").string());
    s.answer(1, c.message);
    if (std::string(c.name) == "format") s.answer(1, "bad.pik");
    p.fit_from_file = 1;
    p.data_file_name = "kept";
    fc::cwl_ostrel_procedure("");
    p.fit_from_file = 0;
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_NE(p.data_file_name.str(), (dir / "sample_PF.OSZ").string());
  }
}

TEST_F(FitRun, AFailedRunOfAnInputFileLoadsNoResult) {
  auto& p = vexmira::vexmira_params;
  load({30});
  // The job's range holds no point of the pattern.
  vexmira_test::put(dir / "far.pik", pik_job(0, 50, 60));
  s.pick_file((dir / "far.pik").string()).pick_file((dir / "sample.dat").string());
  s.answer(1, "! No data point in the fit range");
  p.fit_from_file = 1;
  fc::cwl_ostrel_procedure("");
  p.fit_from_file = 0;
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_NE(p.data_file_format, 100);
}

TEST_F(FitRun, ThePeakSetIsFittedOnlyWithADiffractometer) {
  auto& p = vexmira::vexmira_params;
  load({29.5f, 30.0f, 30.5f});
  entered({29.5f, 30.0f, 30.5f});
  p.points_selected = 1;
  p.my_diffracto(1) = 0;
  // The diffractometer dialog cancelled: nothing is fitted.
  s.button(dlg, 2);
  fc::cwl_ostrel_procedure("");
  EXPECT_FALSE(fs::exists(dir / "sample_PF.new"));
  EXPECT_TRUE(s.done());
  // With one, the peaks are fitted directly (20 cycles), no dialog; the
  // result profile is then read.
  p.my_diffracto(1) = 1;
  cw::job().cw_conditions.cycle_count = 0;
  s.answer(1, "Convergence Reached");
  fc::cwl_ostrel_procedure("");
  EXPECT_TRUE(fs::exists(dir / "sample_PF.new"));
  EXPECT_EQ(cw::job().cw_conditions.cycle_count, 20);
  EXPECT_EQ(p.data_file_format, 100);
  EXPECT_EQ(p.nombre_de_points(5), 3);   // the result profile read with its three peaks
  EXPECT_TRUE(s.done()) << s.steps_left();
}

TEST_F(FitRun, ASimulationJobAsksForNoPatternAndLoadsNothing) {
  auto& p = vexmira::vexmira_params;
  std::string job = pik_job(0);
  // Jobt 4: one wavelength, simulated.
  job.replace(job.find("  10  2  "), 9, "  10  4  ");
  vexmira_test::put(dir / "sim.pik", job);
  s.pick_file((dir / "sim.pik").string());
  p.fit_from_file = 1;
  fc::cwl_ostrel_procedure("");
  p.fit_from_file = 0;
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_TRUE(fs::exists(dir / "profile.som"));
  EXPECT_FALSE(fs::exists(dir / "vmzr_PF.new"));
  EXPECT_NE(p.data_file_format, 100);
}

TEST_F(FitRun, ResultNamesOfTheFittedFile) {
  EXPECT_EQ(fc::osz_result_name("/d/sample_PF.dat"), "/d/sample_PF.OSZ");
  EXPECT_EQ(fc::osz_result_name("/d/sample.dat"), "/d/sample_PF.OSZ");
  EXPECT_EQ(fc::osz_result_name("/d.x/sample"), "vmzr_PF.OSZ");
  EXPECT_EQ(fc::format_of_inst(10), 1);
  EXPECT_EQ(fc::format_of_inst(11), 10);
  EXPECT_EQ(fc::format_of_inst(2), 0);
  EXPECT_EQ(fc::format_of_inst(7), 0);
}

TEST_F(FitRun, ThePointsOfTheRangeWeighUnusableSigmasAsOne) {
  auto& p = vexmira::vexmira_params;
  load({30}, 28, 1.0f, 5);
  p.sigY(2, 1) = 0;
  p.sigY(3, 1) = -2;
  const auto f = fc::take_fit_points(1, 29, 31);
  ASSERT_EQ(f.n(), 3);  // both ends in
  EXPECT_FLOAT_EQ(f.w[0], 1.0f);
  EXPECT_FLOAT_EQ(f.w[1], 1.0f);
  EXPECT_FLOAT_EQ(f.w[2], 1.0f / (p.sigY(4, 1) * p.sigY(4, 1)));
  EXPECT_EQ(fc::take_fit_points(1, 40, 50).n(), 0);
}

TEST_F(FitRun, AnEmptyRangeIsABoxAndNoFit) {
  auto& p = vexmira::vexmira_params;
  load({30});
  entered({30});
  cw::job().xmin = 50, cw::job().xmax = 60;
  s.answer(1, "! No data point in the fit range");
  int error = 0;
  fc::cwl_profile_fitting(error);
  EXPECT_EQ(error, 1);
  EXPECT_FALSE(fs::exists(dir / "sample_PF.new"));
  EXPECT_TRUE(s.done());
  (void)p;
}

// ---- Single peak ----

TEST_F(FitRun, SinglePeakStartValuesFromTheWindow) {
  auto& p = vexmira::vexmira_params;
  load({30});
  // A falling background under the peak.
  for (int i = 1; i <= 401; ++i) p.Y(i, 1) -= 10 * (p.X(i, 1) - 28);
  p.plot_x_min = 29.0f, p.plot_x_max = 31.0f;
  int i_s = 0, i_e = 0;
  float pos = 0, h = 0, w = 0;
  ASSERT_TRUE(tr::single_peak_start(i_s, i_e, pos, h, w));
  EXPECT_NEAR(p.X(i_s, 1), 29.01f, 1e-4f);  // strictly above the left limit
  EXPECT_NEAR(p.X(i_e, 1), 30.98f, 1e-4f);  // one before the last point below the right limit
  EXPECT_NEAR(pos, 30.0f, 1e-4f);
  const float peak_height = 100 * std::sqrt(4 * std::log(2.0f) / (0.04f * 3.14159265f));
  EXPECT_NEAR(h, peak_height, 0.01f * peak_height);
  // The width of the start is sqrt(2 ln 2) times the spread: half the FWHM
  // of a Gaussian (the fit refines it).
  EXPECT_NEAR(w, 0.1f, 0.003f);
  // Too narrow a window, or a net sum of zero: refused.
  p.plot_x_min = 29.995f, p.plot_x_max = 30.02f;
  EXPECT_FALSE(tr::single_peak_start(i_s, i_e, pos, h, w));
  for (int i = 1; i <= 401; ++i) p.Y(i, 1) = 5;
  p.plot_x_min = 29.0f, p.plot_x_max = 31.0f;
  EXPECT_FALSE(tr::single_peak_start(i_s, i_e, pos, h, w));
  s.answer(1, "The plot window must frame a peak");
  tr::fit_single_peak_procedure("");
  EXPECT_TRUE(s.done());
}

TEST_F(FitRun, DoubletModesTakeTheAnodesWavelengthsAndFitWithoutDialog) {
  auto& p = vexmira::vexmira_params;
  const struct {
    const char* mode;
    float l1, l2;
    int job_mode;
  } cases[] = {{"Cu", 1.5406f, 1.5444f, 1}, {"CMD_CU", 1.5406f, 1.5444f, 1}, {"CMD_MO", 0.70932f, 0.71361f, 1},
               {"Co", 1.789f, 1.7929f, 1}, {"CMD", 0, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    load({30});
    cw::job() = cw::job_record{};
    p.plot_x_min = 29.0f, p.plot_x_max = 31.0f;
    p.fit_done = 1;  // no excluded region, no box about it
    p.command_file_mode = 1;  // as from a command file: no question, no final plot
    for (int k = 1; k <= 15; ++k) code(k) = 0;
    tr::fit_single_peak_procedure(c.mode);
    // The two background heights, the peak's position, intensity and width
    // and Eta0 refined; its eta shift not.
    const int k = cw::peak_param(1);
    EXPECT_EQ(code(10) + code(11) + code(k) + code(k + 1) + code(k + 2) + code(8), 6);
    EXPECT_EQ(code(k + 3), 0);
    EXPECT_EQ(cw::job().job_mode, c.job_mode);
    if (c.job_mode == 1) {
      EXPECT_FLOAT_EQ(cw::job().lambda1, c.l1);
      EXPECT_FLOAT_EQ(cw::job().lambda2, c.l2);
    }
    EXPECT_EQ(cw::job().cw_conditions.cycle_count, 99);
    EXPECT_TRUE(fs::exists(dir / "sample_PF.new"));
    fs::remove(dir / "sample_PF.new");
    EXPECT_TRUE(s.done());
  }
}

// ---- Simulation ----

TEST_F(FitRun, SimulationPointCountsAndRefusals) {
  auto& p = vexmira::vexmira_params;
  auto& j = cw::job();
  j.n_bkg = 2;
  j.xmin = 20, j.xmax = 40;
  j.bkg_pos(1) = 20, j.bkg_pos(2) = 40;
  pv(6) = 0.01f;  // W: FWHM 0.1
  p.fit_peak_count = 2;
  j.cw_state.param_count = 9 + 2 + 8;
  pv(cw::peak_param(1)) = 25, pv(cw::peak_param(1) + 1) = 10;
  pv(cw::peak_param(2)) = 35, pv(cw::peak_param(2) + 1) = 10;
  int n = 0;
  tr::determination_nombre_de_points(n);
  EXPECT_EQ(n, 4000);
  ASSERT_TRUE(tr::cwl_profile_simulation());
  EXPECT_EQ(lines_of(read_all("profile.som")).size(), 4000u);
  EXPECT_EQ(lines_of(read_all("profile_2.sim")).size(), 4000u);
  EXPECT_EQ(lines_of(read_all("profile.som"))[0].size(), 30u);
  // A width of zero and too many points are refused.
  pv(6) = 0;
  s.answer(1, "FWHM <= 0");
  EXPECT_FALSE(tr::cwl_profile_simulation());
  pv(6) = 1.0e-10f;
  s.answer(1, "1000000 at most");
  EXPECT_FALSE(tr::cwl_profile_simulation());
  EXPECT_TRUE(s.done());
}

// ---- Input files of the fitters ----

TEST_F(FitRun, TheFittersInputFilesHaveSevenAndTwentyTwoLines) {
  auto& p = vexmira::vexmira_params;
  auto& j = cw::job();
  p.current_file_name = "sample.dat";
  j.n_bkg = 2;
  j.xmin = 20, j.xmax = 40;
  j.lambda1 = 1.5406f, j.lambda2 = 1.5444f;
  pv(6) = 0.01f;
  p.fit_peak_count = 3;
  for (int i = 1; i <= 3; ++i) pv(cw::peak_param(i)) = 20 + 5 * i, pv(cw::peak_param(i) + 2) = 0.01f * i;
  vexmira::exports::save_as_ostrel_cwl_file();
  const auto l = lines_of(read_all("old_ostrel_CWL.pik"));
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "TITLE: sample.dat");
  EXPECT_EQ(l[3].substr(0, 24), std::string(24, ' '));
  // The mean FWHM: 0.1 + the mean shift 0.02.
  EXPECT_NEAR(std::stof(l[2].substr(72, 12)), 0.12f, 1e-5f);

  auto& t = vexmira::fit_tof::tof_diffraction::job();
  t.n_bkg = 2;
  t.bkg_pos(1) = 5000, t.bkg_pos(2) = 9000;
  p.fit_peak_count = 5;
  t.tof_conditions.limit_percent = 4.6f;
  vexmira::exports::save_as_ostrel_tof_file();
  const auto m = lines_of(read_all("old_ostrel_TOF.pik"));
  ASSERT_EQ(m.size(), 22u);
  EXPECT_EQ(m[1].back(), ' ');
  EXPECT_EQ(m[2].size(), 30u + 60u);  // ten integers: the line ends after Percent
  EXPECT_EQ(m[2].substr(84), "     5");
  EXPECT_EQ(m[5].substr(14 + 4 + 2 + 5), " <= Global-Alpha &  Flag  ");
  p.current_file_name = "";
  vexmira::exports::save_as_ostrel_tof_file();
  EXPECT_EQ(lines_of(read_all("old_ostrel_TOF.pik"))[0], "TITLE: ");
  EXPECT_TRUE(s.done());
}

// ---- Resolution files ----

TEST_F(FitRun, ResolutionFilesOfEachLayout) {
  auto& p = vexmira::vexmira_params;
  p.data_2theta = 1, p.data_in_tof = 0;
  p.fit_peak_count = 1;
  cw::job().n_bkg = 2;
  pv(cw::peak_param(1) + 2) = 0.3f;
  code(4) = 1;
  vexmira_test::put(dir / "a.irf",
                    "title\n! comment\nJOBT  X-rays\nWAVE 1.5406 1.5444\nASYM 0.02 0.01\n"
                    "0.01 -0.002 0.003 0.1 0.02 0\nnot read\n");
  p.irf_file = (dir / "a.irf").string();
  p.ireso = 1;
  tr::read_irf_file("no");
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_FLOAT_EQ(p.u_inst, 0.01f);
  EXPECT_FLOAT_EQ(pv(4), 0.01f);
  EXPECT_FLOAT_EQ(pv(2), 0.02f);
  EXPECT_FLOAT_EQ(p.lambda_ratio, 0.5f);
  EXPECT_EQ(pv(cw::peak_param(1) + 2), 0);
  EXPECT_EQ(code(4), 0);  // the globals are not refined
  EXPECT_EQ(p.intrinsic_profile, 1);
  // Type -1 takes Eta0 and X from X and Y.
  p.ireso = -1;
  tr::read_irf_file("no");
  EXPECT_FLOAT_EQ(pv(8), 0.1f);
  EXPECT_FLOAT_EQ(pv(9), 0.02f);

  const struct {
    const char* name;
    int ireso;
    std::string text;
    const char* message;
  } failures[] = {
      {"blank line", 1, "t\n\n", "Problem reading "},
      {"count", 4, "t\nxx\n", "Problem reading number of points in "},
      {"101 rows", 4, "t\n101\n", "100 at most"},
      {"a count past the integers", 4, "t\n21474836473\n", "100 at most"},
      {"row", 4, "t\n2\n10 0.1 0.01\n20 zz 0.02\n", "Problem reading values of HG,HL in "},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    vexmira_test::put(dir / "b.irf", f.text);
    p.irf_file = (dir / "b.irf").string();
    p.ireso = f.ireso;
    s.answer(1, f.message);
    tr::read_irf_file("no");
    EXPECT_EQ(p.read_ok, 0);
  }
  // A file that cannot be opened is said.
  p.irf_file = (dir / "missing.irf").string();
  s.answer(1, "cannot be opened");
  tr::read_irf_file("no");
  EXPECT_EQ(p.read_ok, 0);
  // A table with WAVE first, rows over two lines.
  vexmira_test::put(dir / "c.irf", "t\n# c\nWAVE 1.54\n2\n10 0.1\n 0.01\n20 0.2 0.02\n");
  p.irf_file = (dir / "c.irf").string();
  p.ireso = 4;
  tr::read_irf_file("no");
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.irf_table_points, 2);
  EXPECT_FLOAT_EQ(p.irf_table_hl(1), 0.01f);
  EXPECT_FLOAT_EQ(p.irf_table_2theta(2), 20);
  EXPECT_FLOAT_EQ(p.lambda2, 1.54f);
  EXPECT_TRUE(s.done());
}

TEST_F(FitRun, TimeOfFlightBanksAndTheReport) {
  auto& p = vexmira::vexmira_params;
  p.data_in_tof = 1, p.data_2theta = 0;
  p.ireso = 5;
  p.multi_bank_file = 1;
  vexmira_test::put(dir / "t.irf",
                    "t\nD2TOF 7000\nSIGMA 1 2 3\nGAMMA 0 0 0\nEND\nSIGMA 4 5 6\nALFBE 1 2 3 4\nEND\nSIGMA 9 9 9\n");
  p.irf_file = (dir / "t.irf").string();
  p.bank_number = 2;
  tr::read_irf_file("yes");
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_FLOAT_EQ(p.irf_sigma(1), 4);
  EXPECT_FLOAT_EQ(vexmira::fit_tof::tof_diffraction::job().dtt1, 7000);
  EXPECT_FLOAT_EQ(vexmira::fit_tof::tof_diffraction::job().tof_state.param_values[3], 5);  // Sig-1 of bank 2
  EXPECT_FLOAT_EQ(p.irf_alfbe(4), 4);
  const auto lines = kit::rw::scroll_lines(p.irf_info_window);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], " => Instrumental Resolution read from file: " + p.irf_file.str());
  EXPECT_EQ(lines[2], " D2TOT  7000");  // the text from the keyword's sixth column
  p.bank_number = 4;
  s.answer(1, "! NO IRF defined for the BANK #4 in the ");
  tr::read_irf_file("no");
  EXPECT_EQ(p.read_ok, 0);
  p.bank_number = 12;
  s.answer(1, "BANK #* in the");
  tr::read_irf_file("no");
  EXPECT_TRUE(s.done());
}

TEST_F(FitRun, TheTypeDialogAndTheFileChooser) {
  auto& p = vexmira::vexmira_params;
  vexmira_test::put(dir / "a.irf", "t\n0.01 0 0.003 0 0 0\n");
  p.data_in_tof = 0;
  // The chooser, then the type: 1 (the second radio button).
  s.pick_file((dir / "a.irf").string()).radio(dlg, 1002).button(dlg, 1);
  tr::select_irf_file("fit");
  EXPECT_EQ(p.ireso, 1);
  EXPECT_EQ(p.irf_loaded, 1);
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_FLOAT_EQ(p.w_inst, 0.003f);
  // Cancel of the type leaves ireso 0 and reads nothing.
  p.w_inst = 0;
  s.pick_file((dir / "a.irf").string()).button(dlg, 2);
  tr::select_irf_file("fit");
  EXPECT_EQ(p.ireso, 0);
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_EQ(p.w_inst, 0);
  EXPECT_TRUE(s.done());
}

// ---- Pseudo-3D ----

TEST_F(FitRun, PseudoThreeDimensionalStepsUndoEachOther) {
  auto& p = vexmira::vexmira_params;
  load({30}, 28, 1.0f, 3);
  for (int i = 1; i <= 3; ++i) p.X(i, 2) = p.X(i, 1), p.Y(i, 2) = p.Y(i, 1);
  p.nombre_de_points(2) = 3;
  p.nb_patterns = 2;
  p.trace_pattern(1) = p.trace_pattern(2) = 1;
  p.span_3d_x = 10, p.span_3d_y = 1000;
  const float x0 = p.X(1, 2), y0 = p.Y(1, 2);
  fc::plot_3d_options("+");
  EXPECT_NEAR(p.X(1, 2), x0 + 0.1f, 1e-5f);
  EXPECT_NEAR(p.Y(1, 2), y0 + 20, 1e-3f);
  EXPECT_FLOAT_EQ(p.X(1, 1), 28);  // the first pattern never moves
  EXPECT_EQ(p.pattern_features(1).colour, 255);
  EXPECT_EQ(p.forward_order, 1);
  fc::plot_3d_options("-");
  EXPECT_NEAR(p.X(1, 2), x0, 1e-5f);
  EXPECT_NEAR(p.x_shift, 0, 1e-6f);
  EXPECT_EQ(p.forward_order, 0);
}

}  // namespace
