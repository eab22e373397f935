// The job block: title, phases, commands and the ranges of every pattern kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/math_gen.h"
#include "structure_files_test_support.h"

using sf_test::lines_of;
using sf_test::message;

namespace {

// Clears the error state before the parse, so that err_form and message() afterwards speak of this
// text alone. Lines are counted from 1 up to the count, which is also how the error texts number
// them. The result is returned whether or not the parse succeeded, so each test looks at err_form
// itself before or beside the values.
job_info read_job(const std::string& file) {
  const auto lines = lines_of(file);
  job_info job;
  init_err_form();
  get_job_info(lines, 1, sf_test::count(lines), job);
  return job;
}

// The factor from sin(theta)/lambda to q. The product is formed in double and narrowed once.
constexpr float four_pi = static_cast<float>(4.0 * M_PI);

}  // namespace

TEST(JobInfo, RangeWithoutJobLines) {
  job_info job = read_job("CELL 1 1 1 90 90 90\n");
  EXPECT_FALSE(err_form);
  EXPECT_EQ(job.title, " General Job: Talvanor");
  EXPECT_EQ(job.n_phas, 1);
  EXPECT_EQ(job.Phas_nam[0], " General Job: Talvanor");
  EXPECT_EQ(job.n_cmd, 0);
  EXPECT_TRUE(job.cmd.empty());
  ASSERT_EQ(job.n_patt, 1);
  EXPECT_EQ(job.Patt_typ[0], "XRAY_2THE");
  EXPECT_EQ(job.Lambda[0].low, 1.5405f);
  EXPECT_EQ(job.Lambda[0].high, 1.5405f);
  EXPECT_EQ(job.range_2theta[0].high, 120.0f);
  EXPECT_EQ(job.range_stl[0].low, 0.0f);
  // Half of the highest 2theta is 60 degrees: sin(60) / 1.5405 = 0.56217. The two lines below
  // follow from it, q = 4 pi * 0.56217 = 7.0645 and d = 0.5 / 0.56217 = 0.8894.
  EXPECT_NEAR(job.range_stl[0].high, 0.5621716f, 1e-7f);
  EXPECT_NEAR(job.range_q[0].high, 7.064457f, 1e-6f);
  EXPECT_NEAR(job.range_d[0].low, 0.8894081f, 1e-6f);
  // The lowest angle 0 gives sin(theta)/lambda = 0, and d = 0.5 / 0 is kept as infinity, not as an
  // error.
  EXPECT_EQ(job.range_d[0].high, std::numeric_limits<float>::infinity());
}

TEST(JobInfo, TitlePhasesAndCommands) {
  job_info job = read_job(
      "Title  Quartz at room temperature\n"
      "  PHASE_1 NaCl at 300K\n"
      "PHASE_12 Salt\n"
      "CMDL   -v --grid 0.5 Out.Dat\n"
      "NPATT 5\n"
      "PATT_1 XRAY_2THE 1.5406 1.5444 0.5 5\n"
      "PATT_2 NEUT_CW 1.5\n");
  ASSERT_FALSE(err_form) << message();
  // The title is stored in capitals, while phase names and commands below keep their case.
  EXPECT_EQ(job.title.trimmed(), " QUARTZ AT ROOM TEMPERATURE");
  ASSERT_EQ(job.n_phas, 2);
  EXPECT_EQ(job.Phas_nam[0].trimmed(), " NaCl at 300K");
  // The name is what follows the seven characters PHASE_1, so PHASE_12 counts as a phase line and
  // leaves its 2 in the name.
  EXPECT_EQ(job.Phas_nam[1].trimmed(), "2 Salt");
  ASSERT_EQ(job.n_cmd, 1);
  EXPECT_EQ(job.cmd[0].trimmed(), "-v --grid 0.5 Out.Dat");
  ASSERT_EQ(job.n_patt, 2);  // the pattern lines, whatever NPATT says
  EXPECT_EQ(job.range_2theta[0].low, 5.0f);
  EXPECT_EQ(job.range_2theta[0].high, 120.0f);  // a highest 2theta of 0 is 120
  EXPECT_EQ(job.ratio[0], 0.5f);
  EXPECT_EQ(job.Patt_typ[1].trimmed(), "NEUT_CW");
  EXPECT_EQ(job.Lambda[1].low, 0.0f);  // a kind without ranges
  EXPECT_EQ(job.range_stl[1].high, 0.0f);
}

TEST(JobInfo, ConstantWavelengthRanges) {
  job_info job = read_job("PATT_1 NEUT_2THE 1.54 0 0 10 150\nPATT_2 XRAY_SXTA 0 0 0 0 0\n");
  ASSERT_FALSE(err_form) << message();
  EXPECT_EQ(job.Lambda[0].low, 1.54f);
  // A second wavelength of 0 takes the value of the first.
  EXPECT_EQ(job.Lambda[0].high, 1.54f);
  EXPECT_EQ(job.ratio[0], 0.0f);
  EXPECT_FLOAT_EQ(job.range_stl[0].low, sind(5.0f) / 1.54f);
  EXPECT_FLOAT_EQ(job.range_stl[0].high, sind(75.0f) / 1.54f);
  EXPECT_FLOAT_EQ(job.range_q[0].low, four_pi * sind(5.0f) / 1.54f);
  // The ends of d swap against those of the angle: 2theta 150 gives the lowest d, about 0.797, and
  // 2theta 10 the highest, about 8.83.
  EXPECT_FLOAT_EQ(job.range_d[0].low, 0.5f / (sind(75.0f) / 1.54f));
  EXPECT_FLOAT_EQ(job.range_d[0].high, 0.5f / (sind(5.0f) / 1.54f));
  EXPECT_EQ(job.Lambda[1].low, 1.5405f);
  EXPECT_EQ(job.range_d[1].high, std::numeric_limits<float>::infinity());
}

TEST(JobInfo, TimeOfFlightAndEnergyRanges) {
  // d from t = dtt1 d + dtt2 d^2.
  job_info job = read_job(
      "PATT_1 NEUT_TOF 7476.5 0 5000 20000\n"
      "PATT_2 NEUT_TOF 7476.5 -2.5 5000 20000\n"
      "PATT_3 NEUT_TOF 0 0 3000\n"
      "PATT_4 XRAY_ENER 6.199 0 20 60\n"
      "PATT_5 XRAY_ENER 0 0 0 0\n");
  ASSERT_FALSE(err_form) << message();
  EXPECT_FLOAT_EQ(job.range_d[0].low, 5000.0f / 7476.5f);
  EXPECT_FLOAT_EQ(job.range_d[0].high, 20000.0f / 7476.5f);
  EXPECT_FLOAT_EQ(job.range_stl[0].low, 0.5f / (20000.0f / 7476.5f));
  EXPECT_FLOAT_EQ(job.range_stl[0].high, 0.5f / (5000.0f / 7476.5f));
  EXPECT_EQ(job.range_tof[0].low, 5000.0f);
  EXPECT_EQ(job.dtt1[0], 7476.5f);
  // With a quadratic term d is a root, so the test puts d back into the equation. One rounding of
  // a float near 2.675 already moves t by up to 0.0009, hence the tolerance of 1e-3.
  for (const float t : {5000.0f, 20000.0f}) {
    const float d = t == 5000.0f ? job.range_d[1].low : job.range_d[1].high;
    EXPECT_NEAR(7476.5 * d - 2.5 * d * d, t, 1e-3);
  }
  // A dtt1 of 0 becomes 1000, so the d of the highest time 6000 is 6.
  EXPECT_EQ(job.dtt1[2], 1000.0f);
  EXPECT_EQ(job.range_tof[2].high, 6000.0f);  // twice the lowest
  EXPECT_FLOAT_EQ(job.range_d[2].high, 6.0f);
  EXPECT_EQ(job.dtt1[3], 6.199f);
  EXPECT_EQ(job.range_Energy[3].low, 20.0f);
  EXPECT_FLOAT_EQ(job.range_d[3].low, 6.199f / 60.0f);
  EXPECT_FLOAT_EQ(job.range_d[3].high, 6.199f / 20.0f);
  EXPECT_FLOAT_EQ(job.range_q[3].high, four_pi * 0.5f / (6.199f / 60.0f));
  EXPECT_EQ(job.dtt1[4], 12.4f);
  EXPECT_EQ(job.range_Energy[4].high, 0.0f);
  // Energies of 0 stay 0 in range_Energy, but d is taken as if they ran from 0.01 to 2, which
  // avoids a division by zero.
  EXPECT_FLOAT_EQ(job.range_d[4].low, 12.4f / 2.0f);
  EXPECT_FLOAT_EQ(job.range_d[4].high, 12.4f / 0.01f);
}

TEST(JobInfo, PatternLinesThatDoNotRead) {
  // The first row has an unknown pattern kind, the second a word where a number belongs. The
  // message quotes the line in capitals, so abc comes back as ABC.
  const std::pair<const char*, const char*> rows[] = {
      {"PATT_1 XRAY_2THETA 1.54\n", " Error reading the pattern of line 1: PATT_1 XRAY_2THETA 1.54"},
      {"TITLE t\nPATT_1 XRAY_2THE 1.54 abc\n", " Error reading the pattern of line 2: PATT_1 XRAY_2THE 1.54 ABC"},
  };
  for (const auto& [file, error] : rows) {
    SCOPED_TRACE(file);
    job_info job = read_job(file);
    EXPECT_TRUE(err_form);
    EXPECT_EQ(message(), error);
  }
}
