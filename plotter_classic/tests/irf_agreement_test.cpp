// The plotter's small resolution-file reader against the refinement job's
// full one on the same files: the six numbers of the constant-wavelength
// layouts, the asymmetry, the tabulated widths and the time-of-flight
// sigmas and d-to-TOF coefficient agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <cstdint>
#include <fstream>
#include <string>

#include "job/instrumental_resolution.h"
#include "job/quorvel_params.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/treatment.h"

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;

// Our reader on text for the type; the job's reader on the same bytes.
void read_both(const std::string& text, int ireso, int uni) {
  auto& p = vexmira::vexmira_params;
  // One file a test and a process: ctest runs the cases side by side.
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = testing::TempDir() + "agreement_" + (info ? info->name() : "none") + "_" +
                           std::to_string(::getpid()) + ".irf";
  std::ofstream(path, std::ios::binary) << text;
  p.irf_file = path;
  p.ireso = ireso;
  p.data_in_tof = uni;
  p.data_2theta = 1 - uni;
  p.multi_bank_file = 0;
  vexmira::treatment::read_irf_file("no");
  fuzz_resolution_file(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), ireso, uni);
  std::remove(path.c_str());
}

TEST(IrfAgreement, SixNumbersAndAsymmetryOfTheConstantWavelengthTypes) {
  kit::model::script s;
  for (int type : {1, 2, 3, -1}) {
    SCOPED_TRACE(type);
    read_both("Resolution of a diffractometer\n! comment\nJOBT  X\nASYM 0.0213 0.0107\n"
              "0.0123 -0.0045 0.0067 0.081 0.0012 0.0005\n",
              type, 0);
    auto& p = vexmira::vexmira_params;
    EXPECT_EQ(p.read_ok, 1);
    const float ours[6] = {p.u_inst, p.v_inst, p.w_inst, p.x_inst, p.y_inst, p.z_inst};
    for (int c = 1; c <= 6; ++c) EXPECT_FLOAT_EQ(ours[c - 1], irf_row(1)(1)(c)) << c;
    EXPECT_FLOAT_EQ(cw::job().cw_state.param_values[1], irf_list(1)(1)(4));
    EXPECT_FLOAT_EQ(cw::job().cw_state.param_values[2], irf_list(1)(1)(5));
  }
}

TEST(IrfAgreement, TabulatedWidths) {
  kit::model::script s;
  read_both("Table\nWAVE 1.5406 1.5444 0.5\n4\n10.0 0.021 0.002\n40.0 0.025 0.004\n 80.0 0.031\n 0.007\n120.0 0.05 0.011\n",
            4, 0);
  auto& p = vexmira::vexmira_params;
  ASSERT_EQ(p.read_ok, 1);
  ASSERT_EQ(p.irf_table_points, irf_count(1));
  for (int r = 1; r <= p.irf_table_points; ++r) {
    EXPECT_FLOAT_EQ(p.irf_table_2theta(r), irf_list(1)(r)(1));
    EXPECT_FLOAT_EQ(p.irf_table_hg(r), irf_list(1)(r)(2));
    EXPECT_FLOAT_EQ(p.irf_table_hl(r), irf_list(1)(r)(3));
  }
}

TEST(IrfAgreement, TimeOfFlightSigmasAndCoefficient) {
  kit::model::script s;
  read_both("TOF bank\n! bank 1\nD2TOF 7450.25 -1.5\nTWOTH 145.0\nSIGMA 12.5 3.25 0.75\nGAMMA 0.0 1.5 0.0\n"
            "ALFBE 0.1 0.02 0.3 0.04\nEND\n",
            5, 1);
  auto& p = vexmira::vexmira_params;
  ASSERT_EQ(p.read_ok, 1);
  auto& pat = job.pattern(1);
  EXPECT_FLOAT_EQ(p.irf_sigma(1), pat.Sig2_i());
  EXPECT_FLOAT_EQ(p.irf_sigma(2), pat.Sig1_i());
  EXPECT_FLOAT_EQ(p.irf_sigma(3), pat.Sig0_i());
  EXPECT_FLOAT_EQ(vexmira::fit_tof::tof_diffraction::job().dtt1, pat.Dtt1_i);
  EXPECT_FLOAT_EQ(p.irf_gamma(2), pat.Gamma1_i());
}

}  // namespace
