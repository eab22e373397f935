// Powder CIF profiles read through the profile-file dispatcher (format 105):
// small files written here, one and two diffractograms, time of flight and
// its switch to d-spacing, and the files refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"
#include "library/patterns/tests/shared_data.h"

namespace vx = vexmira;
namespace rd = vexmira::readers;
using vexmira::vexmira_params;
using vexmira_test::put;

namespace {

const std::string problem = "Problem reading the data file: erroneous format ?";

// A 2theta diffractogram: three points (one of them "." and skipped, an
// observed value with its uncertainty), three reflections (the last d = 0).
std::string block_2theta(const std::string& id, float shift = 0.0f, bool with_wavelength = true) {
  auto n = [&](float v) { return std::to_string(v + shift); };
  std::string s = "data_" + id + "\n_pd_block_id " + id + "|NaCl\n";
  if (with_wavelength) s += "_diffrn_radiation_wavelength 1.5406\n";
  s += "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n";
  s += n(10.0f) + " 100(12) 90\n" + n(10.5f) + " . 95\n" + n(11.0f) + " 300 310\n" + n(11.5f) + " 120 100\n\n";
  s += "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n_refln_F_squared_meas\n"
       "_refln_F_squared_calc\n_refln_phase_calc\n";
  s += "1 0 0 5.0 10.5 11.0 0\n-1 1 12 4.0 2 3 180\n2 0 0 0 1 1 0\n";
  return s;
}

class cif_profiles : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    vexmira_test::small_store(8, 50, 1);
    auto& p = vexmira_params;
    p.Max_Refl = 0;
    p.H_ref.allocate(0);
    p.eps = 1.0e-6f;
    p.data_2theta = 1;
    p.multi_pattern = 0;
    p.wavelength_known = 0;
  }
  void TearDown() override {
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
  int read(const std::string& content) {
    auto& p = vexmira_params;
    put(dir / "pattern.cif", content);
    p.data_file_name = (dir / "pattern.cif").string();
    p.data_file_format = 105;
    rd::lecture_rietveld_file();
    return p.read_ok;
  }
  static float x(int i, int n) { return vexmira_params.X(i, n); }
  static float y(int i, int n) { return vexmira_params.Y(i, n); }
  static int points(int n) { return vexmira_params.nombre_de_points(n); }
};

float two_theta(float lambda, float d) {
  return static_cast<float>(2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / 3.14159265358979323846);
}

TEST_F(cif_profiles, OneDiffractogramFillsTheFourPatterns) {
  auto& p = vexmira_params;
  ASSERT_EQ(read(block_2theta("first")), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.multi_pattern, 0);
  EXPECT_EQ(p.fmt_cif, 1);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.main_legend.trimmed(), "first|NaCl");
  EXPECT_EQ(p.x_legend.trimmed(), "2 Theta (deg.)");
  EXPECT_EQ(p.wavelength_known, 1);
  for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(p.longueur_d_onde(k), 1.5406f);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(points(n), 3);  // the "." line is no point
  const float xs[3] = {10.0f, 11.0f, 11.5f}, yo[3] = {100, 300, 120}, yc[3] = {90, 310, 100};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(x(i, 1), xs[i - 1]);
    EXPECT_EQ(x(i, 2), x(i, 1));
    EXPECT_EQ(x(i, 3), x(i, 1));
    EXPECT_FLOAT_EQ(y(i, 1), yo[i - 1]);  // "100(12)": the uncertainty dropped
    EXPECT_FLOAT_EQ(y(i, 2), yc[i - 1]);
  }
  EXPECT_FLOAT_EQ(p.plot_x_min, 10.0f);
  EXPECT_FLOAT_EQ(p.plot_x_max, 11.5f);
  ASSERT_EQ(points(4), 3);
  EXPECT_NEAR(x(1, 4), two_theta(1.5406f, 5.0f), 1e-4);
  EXPECT_NEAR(x(2, 4), two_theta(1.5406f, 4.0f), 1e-4);
  EXPECT_EQ(x(3, 4), x(2, 4));  // d = 0 repeats the reflection before
  EXPECT_EQ(p.H_ref(1).label.trimmed(), "(   1   0   0)");
  EXPECT_EQ(p.H_ref(2).label.trimmed(), "(  -1   1  12)");
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(rd::ref::phase_number(p.H_ref(j)), 1);
  EXPECT_FLOAT_EQ(p.H_ref(1).r[1], 10.5f);
  EXPECT_FLOAT_EQ(p.H_ref(2).r[2], 3.0f);
  EXPECT_FLOAT_EQ(p.H_ref(2).r[3], 180.0f);
  EXPECT_EQ(p.nb_phases, 1);
  // The difference curve below the profile.
  EXPECT_FLOAT_EQ(y(1, 3) - y(2, 3), (100.0f - 90.0f) - (300.0f - 310.0f));
}

TEST_F(cif_profiles, RealIndicesAndPhasesOfTheLoop) {
  auto& p = vexmira_params;
  std::string f = "data_r\n_pd_block_id r\n_diffrn_radiation_wavelength 1.0\nloop_\n_pd_proc_2theta_corrected\n"
                  "_pd_meas_intensity_total\n_pd_calc_intensity_total\n10 1 1\n20 2 2\n"
                  "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_pd_refln_phase_id\n_refln_d_spacing\n"
                  "_refln_F_squared_meas\n_refln_F_squared_calc\n_refln_phase_calc\n"
                  "0.5 1 -2 2 3.0 1 1 0\n1 1 1 1 2.0 1 1 0\n";
  ASSERT_EQ(read(f), 1);
  EXPECT_EQ(p.H_ref(1).label.trimmed(), "(   0.50   1.00  -2.00)");
  EXPECT_EQ(p.H_ref(2).label.trimmed(), "(   1   1   1)");
  EXPECT_EQ(rd::ref::phase_number(p.H_ref(1)), 2);
  EXPECT_EQ(p.nb_phases, 2);
}

TEST_F(cif_profiles, TwoDiffractogramsAreWalkedOneAtATime) {
  auto& p = vexmira_params;
  const std::string f = "data_list\nloop_\n_pd_block_diffractogram_id\nfirst\nsecond\n\n" + block_2theta("first") +
                        block_2theta("second", 20.0f);
  ASSERT_EQ(read(f), 1);
  EXPECT_EQ(p.nb_multi_patterns, 2);
  EXPECT_EQ(p.multi_pattern, 1);
  EXPECT_EQ(p.current_multi_pattern, 1);
  EXPECT_EQ(p.cif_pattern_counter, 1);
  EXPECT_EQ(p.main_legend.trimmed(), "first|NaCl");
  EXPECT_FLOAT_EQ(x(1, 1), 10.0f);
  // The next pattern: read on from where the first ended.
  rd::lecture_fichier_cif_profile();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.cif_pattern_counter, 2);
  EXPECT_EQ(p.main_legend.trimmed(), "second|NaCl");
  EXPECT_FLOAT_EQ(x(1, 1), 30.0f);
  // The previous pattern: rewound, read until the counter reaches it.
  ASSERT_TRUE(rd::reopen_unit(1, p.data_file_name.trimmed()));
  p.cif_pattern_counter = 0;
  rd::lecture_fichier_cif_profile();
  EXPECT_EQ(p.cif_pattern_counter, 1);
  EXPECT_EQ(p.main_legend.trimmed(), "first|NaCl");
  EXPECT_FLOAT_EQ(x(1, 1), 10.0f);
  EXPECT_TRUE(s.done());
}

// The previous and next pattern commands (2015, 2016) over a file of three
// diffractograms: next reads on, previous rewinds and reads up to the one
// wanted; at either end nothing is read.
TEST_F(cif_profiles, PreviousAndNextCommandsWalkTheDiffractograms) {
  auto& p = vexmira_params;
  const std::string f = "data_list\nloop_\n_pd_block_diffractogram_id\nfirst\nsecond\nthird\n\n" +
                        block_2theta("first") + block_2theta("second", 20.0f) + block_2theta("third", 40.0f);
  ASSERT_EQ(read(f), 1);
  ASSERT_EQ(p.nb_multi_patterns, 3);
  struct step {
    int command;
    int place;          // current_multi_pattern after the command
    const char* title;  // the diffractogram shown after it; nullptr: nothing read
    float x1;           // its first X
  };
  const step steps[] = {{2016, 2, "second|NaCl", 30.0f}, {2016, 3, "third|NaCl", 50.0f}, {2016, 3, nullptr, 50.0f},
                        {2015, 2, "second|NaCl", 30.0f}, {2015, 1, "first|NaCl", 10.0f}, {2015, 1, nullptr, 10.0f},
                        {2016, 2, "second|NaCl", 30.0f}, {2015, 1, "first|NaCl", 10.0f}};
  std::string shown = "first|NaCl";
  for (const auto& st : steps) {
    SCOPED_TRACE(std::to_string(st.command) + " to " + std::to_string(st.place));
    p.read_ok = -1;
    vx::rw_control(st.command, 0, 0, 0);
    EXPECT_EQ(p.current_multi_pattern, st.place);
    EXPECT_EQ(p.read_ok, st.title != nullptr ? 1 : -1);
    if (st.title != nullptr) shown = st.title;
    EXPECT_EQ(p.main_legend.trimmed(), shown);
    EXPECT_FLOAT_EQ(x(1, 1), st.x1);
    EXPECT_EQ(points(1), 3);
    EXPECT_EQ(points(4), 3);
    if (st.title != nullptr) EXPECT_EQ(p.cif_pattern_counter, st.place);
  }
  EXPECT_TRUE(s.done());
}

// A list naming more diffractograms than the file holds: next past the last
// one finds no block; previous from there reads what there is and stops (the
// counter no longer grows) instead of reading for ever.
TEST_F(cif_profiles, PreviousStopsWhenTheFileHoldsFewerDiffractograms) {
  auto& p = vexmira_params;
  const std::string f = "data_list\nloop_\n_pd_block_diffractogram_id\nfirst\nsecond\nthird\nfourth\n\n" +
                        block_2theta("first") + block_2theta("second", 20.0f);
  ASSERT_EQ(read(f), 1);
  ASSERT_EQ(p.nb_multi_patterns, 4);
  vx::rw_control(2016, 0, 0, 0);
  EXPECT_EQ(p.main_legend.trimmed(), "second|NaCl");
  const std::string none = "'_pd_block_id' not detected";
  s.answer(1, none);
  vx::rw_control(2016, 0, 0, 0);
  EXPECT_EQ(p.current_multi_pattern, 3);
  EXPECT_EQ(p.read_ok, 0);
  s.answer(1, none);
  vx::rw_control(2016, 0, 0, 0);
  EXPECT_EQ(p.current_multi_pattern, 4);
  // Back to the third: the first and second are read, then a read that finds
  // no diffractogram (its box), and the walk stops there.
  s.answer(1, none);
  vx::rw_control(2015, 0, 0, 0);
  EXPECT_EQ(p.current_multi_pattern, 3);
  EXPECT_EQ(p.cif_pattern_counter, 2);
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_TRUE(s.done());
  // Back to the second: found.
  vx::rw_control(2015, 0, 0, 0);
  EXPECT_EQ(p.current_multi_pattern, 2);
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.main_legend.trimmed(), "second|NaCl");
  EXPECT_FLOAT_EQ(x(1, 1), 30.0f);
  EXPECT_TRUE(s.done());
}

// Profile and reflection columns in another order, reflections without F2
// and phase columns (read as 0); only the first 12 characters of an index count.
TEST_F(cif_profiles, ColumnsInAnyOrder) {
  auto& p = vexmira_params;
  std::string f = "data_o\n_pd_block_id o\n_diffrn_radiation_wavelength 1.0\nloop_\n_pd_meas_intensity_total\n"
                  "_pd_calc_intensity_total\n_pd_proc_2theta_corrected\n1 3 10\n2 4 20\n"
                  "loop_\n_refln_d_spacing\n_pd_refln_phase_id\n_refln_index_l\n_refln_index_k\n_refln_index_h\n"
                  "2.0 3 0000000000012 0 1\n1.0 1 -2 1 3\n";
  ASSERT_EQ(read(f), 1);
  ASSERT_EQ(points(1), 2);
  EXPECT_EQ(x(2, 1), 20.0f);
  EXPECT_EQ(y(2, 1), 2.0f);
  EXPECT_EQ(y(2, 2), 4.0f);
  ASSERT_EQ(points(4), 2);
  EXPECT_NEAR(x(1, 4), two_theta(1.0f, 2.0f), 1e-4);
  EXPECT_NEAR(x(2, 4), two_theta(1.0f, 1.0f), 1e-4);
  EXPECT_EQ(p.H_ref(1).label.trimmed(), "(   1   0   1)");
  EXPECT_EQ(p.H_ref(2).label.trimmed(), "(   3   1  -2)");
  EXPECT_EQ(rd::ref::phase_number(p.H_ref(1)), 3);
  EXPECT_EQ(p.nb_phases, 3);
  for (int j = 1; j <= 2; ++j)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(p.H_ref(j).r[k], 0.0f) << "reflection " << j << " field " << k;
  EXPECT_TRUE(s.done());
}

// The next diffractogram, of one point, has no reflection loop: the ticks of
// the one before go.
TEST_F(cif_profiles, ADiffractogramWithoutReflectionsShowsNoTicks) {
  auto& p = vexmira_params;
  const std::string f = "data_list\nloop_\n_pd_block_diffractogram_id\nfirst\nsecond\n\n" + block_2theta("first") +
                        "data_second\n_pd_block_id second\nloop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n"
                        "_pd_calc_intensity_total\n40 1 1\n";
  ASSERT_EQ(read(f), 1);
  EXPECT_EQ(points(4), 3);
  rd::lecture_fichier_cif_profile();  // the reader alone: the plot's drawing widens the window
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.main_legend.trimmed(), "second");
  EXPECT_EQ(points(1), 1);
  EXPECT_EQ(points(4), 0);
  EXPECT_FLOAT_EQ(p.plot_x_min, 40.0f);  // the window of its one point
  EXPECT_FLOAT_EQ(p.plot_x_max, 40.0f);
  EXPECT_TRUE(s.done());
}

// Loops without rows give nothing (the title comes from the item before);
// a file with items only reads no point.
TEST_F(cif_profiles, LoopsWithoutRowsAndFilesWithoutLoops) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("data_n\n_pd_block_id n\n_pd_proc_number_of_points 0\n"), 1);
  EXPECT_EQ(p.main_legend.trimmed(), "n");
  EXPECT_EQ(points(1), 0);
  rd::close_unit(1);
  ASSERT_EQ(read("data_e\n_pd_block_id e\nloop_\n_diffrn_radiation_wavelength\nloop_\n_pd_block_id\n"
                 "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n1 2 3\n2 3 4\n"),
            1);
  EXPECT_EQ(p.main_legend.trimmed(), "e");
  EXPECT_EQ(p.wavelength_known, 0);
  EXPECT_EQ(points(1), 2);
  EXPECT_TRUE(s.done());
}

TEST_F(cif_profiles, TimeOfFlightSwitchesToDSpacingAndBack) {
  auto& p = vexmira_params;
  std::string f = "data_t\n_pd_block_id t\nloop_\n_pd_meas_time_of_flight\n_pd_proc_d_spacing\n"
                  "_pd_meas_intensity_total\n_pd_calc_intensity_total\n"
                  "1000 0.5 1 1\n2000 1.0 2 2\n3000 1.5 3 3\n"
                  "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n"
                  "_refln_F_squared_meas\n_refln_F_squared_calc\n_refln_phase_calc\n"
                  "1 1 1 1.2 1 1 0\n2 0 0 0.9 1 1 0\n";
  ASSERT_EQ(read(f), 1);
  EXPECT_EQ(p.data_in_tof, 1);
  EXPECT_EQ(p.data_2theta, 0);
  EXPECT_EQ(p.x_legend.trimmed(), "t.o.f. (microsec.)");
  EXPECT_EQ(points(4), 0);  // d-spacings are not drawn on the time axis
  EXPECT_EQ(p.npts, 2);
  EXPECT_EQ(p.nb_patterns, 3);
  EXPECT_FLOAT_EQ(x(2, 1), 2000.0f);
  rd::passage_tof_d_cif();
  EXPECT_FLOAT_EQ(x(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(x(2, 3), 1.0f);
  EXPECT_EQ(points(4), 2);
  EXPECT_FLOAT_EQ(x(1, 4), 1.2f);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.data_file_features(4).name.trimmed(), "Bragg_position");
  rd::passage_d_tof_cif();
  EXPECT_FLOAT_EQ(x(3, 1), 3000.0f);
  EXPECT_EQ(points(4), 0);
  EXPECT_EQ(p.nb_patterns, 3);
  EXPECT_TRUE(s.done());
  // A read that failed in its points gave no d-spacings: the switch names
  // that and leaves the times of flight.
  rd::close_unit(1);
  f.replace(f.find("3000 1.5 3 3"), 12, "3000 1.5 ? 3");
  s.answer(1, "Line 10 of the file").answer(1, problem);
  ASSERT_EQ(read(f), 0);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(points(n), 2) << "the points read before the failure, pattern " << n;
  const float before = x(2, 1);
  s.answer(1, "! The CIF file gives no d-spacing for its points !");
  rd::passage_tof_d_cif();
  EXPECT_EQ(x(2, 1), before);
  EXPECT_TRUE(s.done());
}

TEST_F(cif_profiles, EndOfFileWithoutReflectionsAndExactlyMaxPoints) {
  auto& p = vexmira_params;
  std::string f = "data_m\n_pd_block_id m\nloop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n"
                  "_pd_calc_intensity_total\n";
  for (int i = 0; i < 50; ++i) f += std::to_string(10 + i) + " 1 1\n";
  s.answer(1, "Increase MaxPoints");
  ASSERT_EQ(read(f), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(points(1), 50);
  EXPECT_FLOAT_EQ(x(50, 1), 59.0f);
  EXPECT_EQ(points(4), 0);
  // A store of no points: the warning, nothing stored.
  rd::close_unit(1);
  vexmira_test::small_store(8, 0, 1);
  s.answer(1, "Increase MaxPoints");
  read(f);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(points(1), 0);
}

struct refusal {
  const char* what;
  std::string content;
  std::vector<std::string> boxes;  // in order, each a part of the box's title or text
};

TEST_F(cif_profiles, FilesRefused) {
  const std::string points = "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
                             "10 1 1\n11 2 2\n";
  const refusal cases[] = {
      {"no _pd_block_id", "data_x\n" + points,
       {"'_pd_block_id' not detected: No profile data included in the CIF file !!", problem}},
      {"no wavelength for a 2theta file", block_2theta("w", 0.0f, false), {"Wavelength is missing in the CIF file.", problem}},
      {"no observed column (the read stops there)",
       "data_x\n_pd_block_id x\nloop_\n_pd_proc_2theta_corrected\n_pd_calc_intensity_total\n10 1\n11 2\n"
       "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n1 0 0 2.0\n",
       {"no observed intensity column", problem}},
      {"a value with letters after its number",
       "data_x\n_pd_block_id x\nloop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
       "10 1 1\n11 2x 2\n",
       {"Line 8 of the file", problem}},
      {"a value past single precision",
       "data_x\n_pd_block_id x\nloop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
       "10 1 1e39\n",
       {"Line 7 of the file", problem}},
      {"a point that is no number",
       "data_x\n_pd_block_id x\nloop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
       "10 1 1\n? 2 2\n",
       {"Line 8 of the file", problem}},
      {"an unterminated quote", "data_x\n_pd_block_id 'x\n", {"Error reading CIF file", problem}},
      {"a reflection loop without h", "data_x\n_pd_block_id x\n_diffrn_radiation_wavelength 1\n" + points +
                                          "loop_\n_refln_d_spacing\n_refln_index_k\n1 1\n",
       {"no h, k and l columns", problem}},
      {"an index that is no number", "data_x\n_pd_block_id x\n_diffrn_radiation_wavelength 1\n" + points +
                                         "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n"
                                         "1 0 0 2.0\n1 x 0 1.0\n",
       {"Line 16 of the file", problem}},
      {"a non-integer index that is no number", "data_x\n_pd_block_id x\n_diffrn_radiation_wavelength 1\n" + points +
                                                    "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
                                                    "_refln_d_spacing\n0.5 a 0 2.0\n",
       {"Line 15 of the file", problem}},
      {"an uncertainty without its closing parenthesis",
       "data_x\n_pd_block_id x\nloop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
       "10 1(2 1\n",
       {"Line 7 of the file", problem}},
      {"phase 17", "data_x\n_pd_block_id x\n_diffrn_radiation_wavelength 1\n" + points +
                       "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_pd_refln_phase_id\n_refln_d_spacing\n"
                       "1 0 0 17 2.0\n",
       {"Phase 17 of a reflection is not 1 to 16", problem}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = vexmira_params;
    p.nb_patterns = p.nb_patterns_shown = 1;
    p.wavelength_known = 0;
    for (const auto& b : c.boxes) s.answer(1, b);
    EXPECT_EQ(read(c.content), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(p.nb_patterns, 1);
    rd::close_unit(1);
  }
}

// A measured file whose profile loop has no X column (and "." values): refused
// with its message, read in place from shared/data beside the project root.
TEST_F(cif_profiles, AMeasuredFileWithoutXColumnIsRefused) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  const auto file = std::filesystem::path(shared_data::realfile("1517474.cif"));
  ASSERT_TRUE(std::filesystem::exists(file)) << file.string() << " is missing: measured files are read from shared/data";
  p.nb_patterns = p.nb_patterns_shown = 1;
  s.answer(1, "Error reading X, Yobs and Ycalc data in CIF file: no X column");
  s.answer(1, problem);
  p.data_file_name = file.string();
  p.data_file_format = 105;
  rd::lecture_rietveld_file();
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.nb_patterns, 1);
}

}  // namespace
