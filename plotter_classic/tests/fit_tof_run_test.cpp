// The time-of-flight fitting command on the model: the input-file route end
// to end, its refusals, the dialog's buttons and the d-to-TOF refusal, the
// mouse entry, the height-to-intensity step and the saved job read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_profile_fitting.h"
#include "plotter_classic/fit_tof/tof_profiles.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace {
namespace td = vexmira::fit_tof::tof_diffraction;
namespace ft = vexmira::fit_tof;
namespace fs = std::filesystem;
using vexmira_test::lines_of;
using vexmira_test::read_all;
constexpr int dlg = kit::rw::first_dialog_id;

float& pv(int k) { return td::job().tof_state.param_values[static_cast<std::size_t>(k - 1)]; }
int& code(int k) { return td::job().tof_state.param_codes[static_cast<std::size_t>(k - 1)]; }

// Controls of the parameter dialog for n peaks (14n + 43 items).
struct controls {
  int n;
  static int id(int item) { return 1001 + item; }
  int xmin() const { return id(1); }
  int xmax() const { return id(3); }
  int coefficient() const { return id(5); }
  int position(int i) const { return id(38 + 13 * (i - 1)); }
  int cycles() const { return id(38 + 13 * n); }
  int add() const { return id(41 + 13 * n); }
  int load() const { return id(42 + 13 * n); }
  int keep(int i) const { return id(43 + 13 * n + (i - 1)); }
};

// The truth: background 40, alpha 0.3, beta 0.04, Sig-1 40, Sig-0 15, eta
// 0, peaks (t, I) at dtt1 5000; nothing refined.
void truth(const std::vector<std::pair<float, float>>& peaks) {
  auto& j = td::job();
  j = td::job_record{};
  j.dtt1 = 5000;
  j.n_bkg = 2;
  j.bkg_pos(1) = 8000, j.bkg_pos(2) = 12000;
  j.xmin = 8000, j.xmax = 12000;
  j.n_peaks = static_cast<int>(peaks.size());
  j.tof_state.param_count = 8 + 6 * j.n_peaks;
  const float g[8] = {0.3f, 0.04f, 0, 40, 15, 0, 40, 40};
  for (int k = 1; k <= 8; ++k) pv(k) = g[k - 1];
  for (int i = 1; i <= j.n_peaks; ++i) {
    pv(td::peak_param(i)) = peaks[static_cast<std::size_t>(i - 1)].first;
    pv(td::peak_param(i) + 1) = peaks[static_cast<std::size_t>(i - 1)].second;
  }
}

struct TofRun : vexmira_test::folder_fixture {
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    vexmira_test::small_store(15, 2200, 15);
    auto& p = vexmira::vexmira_params;
    p.tof_prf_format = 101;
    p.data_in_tof = 1;
    p.irf_file = "none.irf";
  }
  // The pattern of the truth's peaks at 8000 .. 12000 step 2 as sample.dat
  // in slot 1, sigma sqrt(y).
  void load(const std::vector<std::pair<float, float>>& peaks) {
    auto& p = vexmira::vexmira_params;
    truth(peaks);
    std::vector<float> none;
    const int n = 2001;
    std::string data;
    for (int i = 1; i <= n; ++i) {
      const float x = 8000 + 2.0f * static_cast<float>(i - 1);
      float y;
      td::sum_jorgensen_vondreele_peaks(i, x, y, vec_view<const float>(none), nullptr);
      p.X(i, 1) = x, p.Y(i, 1) = y, p.sigY(i, 1) = std::sqrt(y);
      data += vexmira_test::fmt("%10.2f %12.4f\n", x, y);
    }
    p.nombre_de_points(1) = n;
    p.nb_patterns = 1;
    p.current_pattern = 1;
    p.data_file_features(1).path = (dir / "sample.dat").string();
    p.data_file_features(1).name = "sample.dat";
    p.data_file_features(1).format = 1;
    // The reader's copy of the pattern, which the run takes back.
    p.current_record = p.data_file_features(1);
    p.current_tof = 1;
    p.tmp_x.allocate(n), p.tmp_y.allocate(n), p.tmp_sigY.allocate(n);
    for (int i = 1; i <= n; ++i) p.tmp_x(i) = p.X(i, 1), p.tmp_y(i) = p.Y(i, 1), p.tmp_sigY(i) = p.sigY(i, 1);
    p.npts = n;
    vexmira_test::put(dir / "sample.dat", data);
  }
};

std::string tof_pik(const char* nbac_npeak = "    2    2", int cont = 0) {
  std::string t = "TITLE: sample.dat\n"
                  "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent \n";
  t += vexmira_test::fmt("      8000.0000     12000.0000%s    30    10     1     %d     0   100     0     0\n",
                         nbac_npeak, cont);
  t += "   5000.000000  <=  d to T.O.F. coefficient\n!  Global Profile Parameters:\n"
       "        0.3000     0      <= Global-Alpha &  Flag  \n"
       "        0.0400     0      <= Global-Beta  &   ''   \n"
       "        0.0000     0      <= Sig-2        &   ''   \n"
       "       36.0000     1      <= Sig-1        &   ''   \n"
       "       15.0000     0      <= Sig-0        &   ''   \n"
       "        0.0000     0      <= Global-Eta   &   ''   \n"
       "!  Background Parameters:\n!       TOF        Background   Flag \n"
       "     8000.0000       38.0000     1\n    12000.0000       42.0000     1\n"
       "!  Reflection Parameters:\n"
       "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags\n"
       "     9003.0000    45000.0000        0.0000        0.0000        0.0000        0.0000   1 1 0 0 0 0\n"
       "    10498.0000    32000.0000        0.0000        0.0000        0.0000        0.0000   1 1 0 0 0 0\n";
  return t;
}

TEST_F(TofRun, AnInputFileFitsEndToEndAndItsResultIsFoundBesideTheData) {
  auto& p = vexmira::vexmira_params;
  load({{9000, 50000}, {10500, 30000}});
  p.nb_patterns = 0;  // the run reads the pattern file it asks for
  vexmira_test::put(dir / "job.pik", tof_pik());
  s.pick_file((dir / "job.pik").string()).pick_file((dir / "sample.dat").string());
  s.answer(1, "Convergence Reached");
  p.fit_from_file = 1;
  ft::tof_ostrel_procedure();
  p.fit_from_file = 0;
  EXPECT_TRUE(s.done()) << s.steps_left();
  // The cycle and result windows: their titles, the plotter's icon, and the
  // marked text handed to the plotter's drag call-back.
  ASSERT_NE(kit::gui::window(p.fit_window), nullptr);
  ASSERT_NE(kit::gui::window(p.fit_output_window), nullptr);
  EXPECT_EQ(kit::gui::window(p.fit_window)->spec.title, "L.S. refinement of T.O.F. data: ");
  EXPECT_EQ(kit::gui::window(p.fit_output_window)->spec.title, "Time of flight data profile refinement: ");
  for (int win : {p.fit_window, p.fit_output_window}) {
    EXPECT_EQ(kit::gui::window(win)->spec.icon, vexmira::vexmira_icon) << win;
    EXPECT_EQ(kit::rw::captured_mouse(win), kit::rw::mouse_text_mark) << win;
  }
  // The refined values are the truth (a noiseless pattern).
  EXPECT_NEAR(pv(4), 40, 0.05);
  EXPECT_NEAR(pv(td::peak_param(1)), 9000, 0.01);
  EXPECT_NEAR(pv(td::peak_param(2) + 1), 30000, 30);
  EXPECT_NEAR(pv(7), 40, 0.05);
  EXPECT_TRUE(fs::exists(dir / "sample_PF.new"));
  EXPECT_TRUE(fs::exists(dir / "sample_PF.REF"));
  EXPECT_TRUE(fs::exists(dir / "sample_PF.OUT"));
  // The result profile is the file written, read in the time-of-flight format.
  EXPECT_EQ(p.data_file_name.str(), (dir / "sample_TOF.prf").string());
  EXPECT_EQ(p.data_file_format, 101);
  const auto out = read_all(dir / "sample_PF.OUT");
  EXPECT_NE(out.find("                  --- PROGRAM: DAV-URO ---"), std::string::npos);
  EXPECT_NE(out.find(" => TOF(init)       :       8000.000"), std::string::npos);
  EXPECT_NE(out.find(" => Sig-1            36.000000  1"), std::string::npos) << out;
  EXPECT_NE(out.find("      Scatt. Variable     Background  Flag"), std::string::npos);
  // A fit from an input file draws no final plot (its last pattern is the peak positions).
  for (int k = 1; k <= p.nb_patterns; ++k) EXPECT_NE(p.data_file_features(k).name.str(), "peaks positions") << k;
  // The refined job reads back as a job of the same layout.
  const auto l = lines_of(read_all(dir / "sample_PF.new"));
  std::size_t pos = 0;
  std::string message;
  const float fitted = pv(4);
  ASSERT_TRUE(ft::read_tof_pik_job(l, pos, message)) << message;
  EXPECT_NEAR(pv(4), fitted, 1e-4);
  EXPECT_EQ(code(4), 1);
}

// A fit that has not converged after its cycles asks "Continue ?" (a Yes/No
// question): Yes runs the cycles again, No ends the fit with what it has.
TEST_F(TofRun, AFitNotConvergedAsksWhetherToGoOn) {
  auto& p = vexmira::vexmira_params;
  load({{9000, 50000}, {10500, 30000}});
  p.nb_patterns = 0;
  std::string job = tof_pik();
  job.replace(job.find("    30    10"), 12, "     1    10");  // one cycle a round
  vexmira_test::put(dir / "job.pik", job);
  s.pick_file((dir / "job.pik").string()).pick_file((dir / "sample.dat").string());
  s.answer(1, "Continue ?").answer(2, "Continue ?");
  p.fit_from_file = 1;
  ft::tof_ostrel_procedure();
  p.fit_from_file = 0;
  EXPECT_TRUE(s.done()) << s.steps_left();
  int asked = 0;
  for (const auto& b : s.boxes())
    if (b.request.text == "Continue ?") {
      ++asked;
      EXPECT_EQ(b.request.buttons, kit::gui::box_buttons::yes_no);
      EXPECT_EQ(b.request.icon, kit::gui::box_icon::question);
    }
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(td::job().tof_conditions.converged);
  EXPECT_TRUE(fs::exists(dir / "sample_PF.new"));  // the result files all the same
}

TEST_F(TofRun, InputFilesAreRefusedByTheirLines) {
  struct row {
    std::string text, message;
  } rows[] = {
      {"", "! Unknown format !"},
      {"TITLE\n 8000 12000 2 2\n", "! Unknown format !"},
      {tof_pik("   61    2"), " ! WARNING: too many background parameters !"},
      {[] {
         std::string t = tof_pik();
         return t.replace(t.find("     8000.0000       38.0000     1"), 34, "     8000.0000       abc     1");
       }(),
       " ! Wrong PIK file format !"},
      {[] {
         std::string t = tof_pik();
         std::size_t at = 0;
         for (int k = 0; k < 3; ++k) at = t.find('\n', at) + 1;
         return t.substr(0, at);  // title and header only
       }(),
       "! The file ends before the d to T.O.F. coefficient !"},
  };
  for (const auto& r : rows) {
    const auto l = lines_of(r.text);
    std::size_t pos = 0;
    std::string message;
    EXPECT_FALSE(ft::read_tof_pik_job(l, pos, message)) << r.message;
    EXPECT_EQ(message, r.message);
  }
  // 60 background points are taken.
  std::string t = tof_pik("   60    2");
  std::string bkg;
  for (int i = 0; i < 60; ++i) bkg += vexmira_test::fmt("%14.4f %13.4f     1\n", 8000.0 + 60 * i, 40.0);
  t.replace(t.find("     8000.0000       38.0000     1\n"), 70, bkg);
  const auto l = lines_of(t);
  std::size_t pos = 0;
  std::string message;
  EXPECT_TRUE(ft::read_tof_pik_job(l, pos, message)) << message;
  EXPECT_EQ(td::job().n_bkg, 60);
  // The range is held to the span of the background points.
  EXPECT_FLOAT_EQ(td::job().xmax, 8000 + 60 * 59);
}

TEST_F(TofRun, TheDialogsButtonsAddPeaksComesBackAndTheCoefficientIsRequired) {
  auto& p = vexmira::vexmira_params;
  load({{9000, 50000}, {10500, 30000}});
  truth({{9003, 45000}, {10498, 32000}});
  p.fit_peak_count = 2;
  p.fit_entry_active = 1;
  p.fit_done = 1;  // no resolution file asked for
  const controls c{2};
  // Add peak(s): the box, the dialog again; a coefficient of 0 refused (and
  // the dialog again); then Cancel.
  s.button(dlg, c.add());
  s.answer(1, "! This option is not currenly available !");
  s.type(dlg, c.coefficient(), "0").button(dlg, 1);
  s.answer(1, " d to TOF coefficient must absolutely be entered !");
  s.button(dlg, 2);
  ft::tof_ostrel_procedure();
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(p.p1(1), 0);  // stored for the pattern all the same
  EXPECT_EQ(p.fit_entry_active, 0);
  EXPECT_EQ(p.fit_peak_count, 0);
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_FALSE(fs::exists(dir / "sample_PF.new"));  // nothing was fitted
}

TEST_F(TofRun, OkFitsTheEditedJobWithTheTypedCoefficientAndDropsAPeak) {
  auto& p = vexmira::vexmira_params;
  load({{9000, 50000}, {10500, 30000}});
  truth({{9003, 45000}, {10498, 32000}, {11500, 100}});
  td::job().dtt1 = 0;
  for (int i = 1; i <= 3; ++i) code(td::peak_param(i)) = code(td::peak_param(i) + 1) = 1;
  p.fit_peak_count = 3;
  p.fit_entry_active = 1;
  p.fit_done = 1;
  p.data_pattern_read = 1;
  const controls c{3};
  s.type(dlg, c.coefficient(), "5000").check(dlg, c.keep(1), true).check(dlg, c.keep(2), true);
  s.button(dlg, 1);
  s.answer(1, "Convergence Reached");
  ft::tof_ostrel_procedure();
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_FLOAT_EQ(p.p1(1), 5000);
  EXPECT_FLOAT_EQ(td::job().dtt1, 5000);
  EXPECT_EQ(p.fit_peak_count, 2);
  EXPECT_NEAR(pv(td::peak_param(1)), 9000, 0.05);
  // The final plot: observed, calculated, difference, the two positions.
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.data_file_features(4).name.str(), "peaks positions");
  EXPECT_EQ(p.nombre_de_points(4), 2);
  // The saved start reads back as the same job.
  const auto saved = lines_of(read_all("old_ostrel_TOF.pik"));
  std::size_t pos = 0;
  std::string message;
  ASSERT_TRUE(ft::read_tof_pik_job(saved, pos, message)) << message;
  EXPECT_EQ(td::job().n_peaks, 2);
  EXPECT_FLOAT_EQ(td::job().dtt1, 5000);
  EXPECT_FLOAT_EQ(pv(td::peak_param(2)), 10498);
}

// The dialog's start: alpha and beta from the resolution's ALFBE terms at
// the range's middle d, eta the TCH mixing of the resolution's Gaussian and
// Lorentzian widths there. OK with the fields as shown keeps every value and
// box in its place; a typed field and a ticked box land in theirs. "Load IRF
// file" leaves the entry for the resolution file's chooser.
TEST_F(TofRun, TheDialogStartsFromTheResolutionAndReadsEachFieldAndBoxIntoItsPlace) {
  auto& p = vexmira::vexmira_params;
  load({{9000, 50000}, {10500, 30000}});
  truth({{9003, 45000}, {10498, 32000}});  // 8000 to 12000 at dtt1 5000: the middle d is 2
  p.fit_peak_count = 2;
  p.fit_entry_active = 1;
  p.fit_done = 1;
  p.data_pattern_read = 0;
  p.irf_alfbe(1) = 0.1f, p.irf_alfbe(2) = 0.02f, p.irf_alfbe(3) = 0.4f, p.irf_alfbe(4) = 0.32f;
  p.irf_sigma(1) = 0, p.irf_sigma(2) = 0, p.irf_sigma(3) = 100;
  p.irf_gamma(1) = 1, p.irf_gamma(2) = 2, p.irf_gamma(3) = 3;
  code(8) = 1, code(2) = 1;  // boxes on beside neighbours that are off
  const controls c{2};
  const int sig_1 = controls::id(22), first_position_box = controls::id(39);
  s.type(dlg, sig_1, "41").check(dlg, first_position_box, true).button(dlg, 1);
  ft::tof_dialog_box_ostrel_parameters();
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_NEAR(pv(1), 0.1 + 0.4 / 2, 1e-5);
  EXPECT_NEAR(pv(2), 0.02 + 0.32 / 16, 1e-6);
  const double hg = std::sqrt(8 * std::log(2.0) * 100), hl = 1 * 4 + 2 * 2 + 3;
  const double h = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                                4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                            0.2);
  const double q = hl / h;
  EXPECT_NEAR(pv(6), 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 1e-4);
  EXPECT_FLOAT_EQ(pv(4), 41);
  EXPECT_FLOAT_EQ(pv(5), 15);
  EXPECT_EQ(code(8), 1);
  EXPECT_EQ(code(2), 1);
  EXPECT_EQ(code(3), 0);
  EXPECT_EQ(code(td::peak_param(1)), 1);
  EXPECT_EQ(code(td::peak_param(1) + 1), 0);
  EXPECT_EQ(p.fit_entry_active, 1);
  // Load IRF file: the resolution chooser (cancelled here), the entry left.
  s.button(dlg, c.load()).cancel();
  ft::tof_dialog_box_ostrel_parameters();
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(p.fit_load_irf, 1);
  EXPECT_EQ(p.fit_entry_active, 0);
  EXPECT_EQ(p.fit_add_peaks, 0);
}

TEST_F(TofRun, ClicksGiveTheBackgroundThenOnePeakEach) {
  auto& p = vexmira::vexmira_params;
  vexmira_test::click_plot(s, 8000, 12000);  // X = 8000 + 4000 f, Y = 1000 (1 - f)
  kit::rw::set_status_bar(vexmira::menu_module.main_window, {{kit::rw::status_entry::plain, 0, ""}});
  const int xs[5] = {100, 900, 300, 500, 700};
  ft::tof_ostrel_proc(kit::rw::mouse_left_click, xs[0], 500);
  EXPECT_EQ(kit::gui::status_text(vexmira::menu_module.main_window, 1),
            "Mouse: Left : select right background / Right: cancel");
  for (int px : std::vector<int>(xs + 1, xs + 5)) ft::tof_ostrel_proc(kit::rw::mouse_left_click, px, 500);  // Y 500 everywhere
  EXPECT_EQ(p.click_count, 5);
  EXPECT_EQ(p.fit_peak_count, 3);
  EXPECT_EQ(td::job().n_bkg, 2);
  EXPECT_LT(td::job().xmin, pv(9));  // the first peak lies between the background points
  EXPECT_LT(pv(9), td::job().xmax);
  EXPECT_NEAR(pv(9), 9200, 1);
  EXPECT_NEAR(pv(10), 0, 1e-3);  // the height above the starting background line
  // A right click after one background click cancels the entry.
  p.fit_peak_count = 0, p.click_count = 0, p.fit_entry_active = 1;
  ft::tof_ostrel_proc(kit::rw::mouse_left_click, 100, 500);
  ft::tof_ostrel_proc(kit::rw::mouse_right_click, 100, 500);
  EXPECT_EQ(p.fit_entry_active, 0);
  EXPECT_EQ(p.fit_peak_count, 0);
}

TEST_F(TofRun, EnteredHeightsBecomeIntensitiesWithTheResolutionWidth) {
  auto& p = vexmira::vexmira_params;
  truth({{10000, 1000}});
  p.fit_peak_count = 1;
  p.fit_done = 0;
  // The resolution file's coefficient and sigma law go straight into the
  // job (the treatment's reader); a stand-in file.
  td::job().dtt1 = 7000;
  pv(3) = 1, pv(4) = 2;
  vexmira_test::put(dir / "bank.irf", "! TOF resolution\nTOFRG 5000 20000 5\nD2TOF 5000\nSIGMA 0 0 100\n");
  p.irf_file = (dir / "bank.irf").string();
  ASSERT_TRUE(ft::tof_before_dialog());
  EXPECT_EQ(p.ireso, 5);
  EXPECT_FLOAT_EQ(td::job().dtt1, 5000);
  EXPECT_FLOAT_EQ(pv(3), 0);
  EXPECT_FLOAT_EQ(pv(4), 0);
  EXPECT_FLOAT_EQ(pv(5), 100);
  EXPECT_NEAR(pv(td::peak_param(1) + 1), 1000 * std::sqrt(8 * std::log(2.0) * 100), 0.5);  // 23548
  // Every term of the law: at d 2, 1 x 16 + 8 x 4 + 20 = 68.
  pv(td::peak_param(1) + 1) = 1000;
  vexmira_test::put(dir / "bank2.irf", "! TOF resolution\nD2TOF 5000\nSIGMA 1 8 20\n");
  p.irf_file = (dir / "bank2.irf").string();
  ASSERT_TRUE(ft::tof_before_dialog());
  EXPECT_NEAR(pv(td::peak_param(1) + 1), 1000 * std::sqrt(8 * std::log(2.0) * 68), 0.5);
  // A file that cannot be read ends the entry, read_ok back on; the next
  // command asks the reader again.
  p.irf_file = (dir / "missing.irf").string();
  p.fit_entry_active = 1;
  s.answer(1, "missing.irf");
  EXPECT_FALSE(ft::tof_before_dialog());
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.fit_entry_active, 0);
}

}  // namespace
