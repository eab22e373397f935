// The facility, institute and vendor readers on small fixtures in their
// layouts, and on the measured sample files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/fortran_format.h"
#include "patterns/diffraction_patterns_mod.h"
#include "shared_data.h"
#include "library/patterns/tests/shared_data.h"

namespace {

const std::string data_dir = std::string(SUITE_TEST_DIR) + "/data/";

diffraction_pattern read_text(const std::string& content, const char* mode, const std::string& name = "f.dat") {
  const std::string p = ::testing::TempDir() + "/dpf_" + std::to_string(::getpid()) + "_" + name;
  std::ofstream(p, std::ios::binary) << content;
  diffraction_pattern pat;
  read_pattern_one(p, pat, mode);
  return pat;
}

// n values of v0 + k inc in lines of ten 8-column fields.
std::string block_of_ten(int n, float v0, float inc) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(v0 + inc * static_cast<float>(k));
  return ffmt("(10f8.1)", v);
}

// ==== GSAS ====

TEST(Gsas, ConstantWavelengthLayouts) {
  // ESD: 5 points a line of (intensity, deviation); centidegrees of 2theta.
  std::string esd = "ESD title\nBANK 1 7 2 CONST 202.500 5.000 0 0 ESD\n" +
                    ffmt("(10f8.0)", std::vector<float>{10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 6, 70, 7});
  diffraction_pattern p = read_text(esd, "GSAS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.title, "ESD title");
  EXPECT_EQ(p.npts, 7);
  EXPECT_FLOAT_EQ(p.xmin, 2.025f);
  EXPECT_FLOAT_EQ(p.step, 0.05f);
  EXPECT_EQ(p.sigma[6], 49.0f);
  EXPECT_EQ(p.scat_var, "2theta");  // not time of flight
  EXPECT_EQ(p.kind, "unknown");
  EXPECT_TRUE(p.const_step);

  // STD: 10 (counters in 2 columns, intensity in 6) a line; a BANK line of
  // eight words reads as STD; "CONS" is the usual spelling of CONST.
  std::string std_data = "STD\nBANK 1 12 2 CONS 1000 5 0 0\n" +
                         ffmt("(10(i2,f6.0))", 2, 100.0f, 0, 0.0f, 1, 5.0f, 4, 40.0f, 1, 1.0f, 1, 2.0f, 1, 3.0f, 1,
                              4.0f, 1, 5.0f, 1, 6.0f, 1, 7.0f, 1, 8.0f);
  p = read_text(std_data, "GSAS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_FLOAT_EQ(p.xmin, 10.0f);
  EXPECT_FLOAT_EQ(p.step, 0.05f);
  EXPECT_EQ(p.y[1], 1.0f);  // an intensity of 0 becomes 1 with one counter
  EXPECT_EQ(p.sigma[1], 1.0f);
  EXPECT_EQ(p.sigma[0], 50.0f);
  EXPECT_EQ(p.sigma[3], 10.0f);

  // FXYE with CONS binning: one point a line, x in centidegrees. Comment
  // lines before the BANK line do not count against its 7-line window.
  std::string fxye = "11BM style\n";
  for (int i = 0; i < 8; ++i) fxye += "# comment\n";
  fxye += "Instrument parameter file: x.prm\nBANK 1 3 3 CONS 50.0 0.1 0 0 FXYE\n";
  fxye += "   50.0   120.0   11.0\n   50.1   130.0   12.0\n   50.2   140.0   13.0\n";
  p = read_text(fxye, "GSAS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 3);
  EXPECT_FLOAT_EQ(p.x[2], 0.502f);
  EXPECT_EQ(p.sigma[1], 144.0f);
  EXPECT_EQ(p.scat_var, "2theta");
}

TEST(Gsas, TimeOfFlightLayouts) {
  // ALT with RALF: 4 points a line (x 8, intensity 7 and deviation 5 with 4
  // implied decimals); normalised by the bin width, one point fewer.
  std::string alt = "ALT title\nBANK 1 4 1 RALF 32000 64 32000 0.0006 ALT\n" +
                    ffmt("(4(f8.0,i7,i5))", 32000.0f, 10000, 1000, 32064.0f, 20000, 2000, 32192.0f, 30000, 3000,
                         32256.0f, 40000, 4000);
  diffraction_pattern p = read_text(alt, "GSAS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  ASSERT_EQ(p.npts, 3);
  EXPECT_EQ(p.x[0], 1000.0f);
  EXPECT_FLOAT_EQ(p.y[0], 1000.0f * 1.0f / 2.0f);  // width 2 between 1000 and 1002
  EXPECT_FLOAT_EQ(p.sigma[0], std::pow(1000.0f * 0.1f / 2.0f, 2.0f));
  EXPECT_FLOAT_EQ(p.y[1], 1000.0f * 2.0f / 4.0f);
  EXPECT_EQ(p.scat_var, "TOF");
  EXPECT_EQ(p.kind, "neutrons_tof");
  EXPECT_FALSE(p.const_step);
  EXPECT_EQ(p.xmax, 1006.0f);  // the last point kept, not the dropped one

  // ALT with CONST: abscissae divided by 32, not normalised, every point kept;
  // the coefficients of the BANK line are taken as they stand.
  alt = "ALT title\nBANK 1 3 1 CONST 1000 64 0 0 ALT\n" +
        ffmt("(4(f8.0,i7,i5))", 32000.0f, 10000, 1000, 32064.0f, 20000, 2000, 32128.0f, 30000, 3000);
  p = read_text(alt, "GSAS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  ASSERT_EQ(p.npts, 3);
  EXPECT_TRUE(p.const_step);
  EXPECT_EQ(p.xmin, 1000.0f);
  EXPECT_EQ(p.step, 64.0f);
  EXPECT_EQ(p.x[1], 1002.0f);
  EXPECT_EQ(p.xmax, 1004.0f);
  EXPECT_FLOAT_EQ(p.y[2], 3.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 0.2f * 0.2f);

  // FXYE with SLOG binning: times as written.
  p = read_text("POWGEN\nBANK 1 2 2 SLOG 5000.0 20000.0 0.002 0 FXYE\n5000.0 3.0 1.0\n5010.0 4.0 2.0\n", "GSAS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.x[1], 5010.0f);
  EXPECT_EQ(p.scat_var, "TOF");
}

TEST(Gsas, Refusals) {
  struct row {
    std::string text;
    const char* message_start;
  };
  const std::string eight = "1\n2\n3\n4\n5\n6\n7\n";
  const row rows[] = {
      {eight + "BANK 1 2 1 CONST 100 5 0 0 ESD\n", " => Error in the input GSAS-file: BANK not found!"},
      {"t\nBANK 1 0 1 CONST 100 5 0 0 ESD\n", " Error in Intensity file, check your instr parameter!"},
      {"t\nBANK 1 2 1 RALF 100 5 0 0 ESD\n", " => Only BINTYP=CONST is allowed for ESD data"},
      {"t\nBANK 1 2 1 SLOG 100 5 0 0 ALT\n", " =>  Only BINTYP=RALF or CONST is allowed for ALT data"},
      {"t\nBANK 1 2 1 CONST 100 5 0 0 XYZ\n", " => Unknown data type in the GSAS-file: XYZ"},
      // Truncated data are an error, not a pattern of zeros.
      {"t\nBANK 1 20 2 CONST 100 5 0 0 ESD\n       1       1\n", " => Error reading the data of the GSAS-file"},
      // One RALF channel has no width: no point, an error naming the BANK line.
      {"t\n# c\nBANK 1 1 1 RALF 32000 64 32000 0.0006 ALT\n" + ffmt("(f8.0,i7,i5)", 32000.0f, 10000, 1000),
       " => Error in the input GSAS-file: the bank of line 3 gives no point (RALF needs two channels)"},
  };
  for (const row& r : rows) {
    read_text(r.text, "GSAS");
    EXPECT_TRUE(diffpatt_error) << r.text;
    EXPECT_EQ(diffpatt_message.str().substr(0, std::string(r.message_start).size()), r.message_start) << r.text;
  }
}

// ==== ISIS ====

TEST(Isis, BanksIntoRecords) {
  const std::string path = ::testing::TempDir() + "/dpf_" + std::to_string(::getpid()) + "_isis.dat";
  std::ofstream(path) << "Two banks\nfac_y 10\nBANK 1\n1000 1 0.1\n! c\n1010 2 0.2\n1020 3 0.3\n"
                         "BANK 2\n2000 5 0.5\n2020 6 0.6\n";
  std::vector<diffraction_pattern> pats(2);
  read_pattern_mult(path, pats, 1, "ISIS");
  EXPECT_EQ(diffpatt_message, " Error in Intensity file, wrong number of patterns !");
  read_pattern_mult(path, pats, 2, "ISIS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(pats[0].npts, 3);
  EXPECT_EQ(pats[1].npts, 2);
  EXPECT_EQ(pats[1].title, "Two banks");
  EXPECT_FLOAT_EQ(pats[0].y[1], 20.0f);  // fac_y 10
  EXPECT_FLOAT_EQ(pats[1].step, 20.0f);
  EXPECT_FLOAT_EQ(pats[0].sigma[2], 9.0f);
  // More patterns expected than records given: refused, nothing written.
  std::vector<diffraction_pattern> one(1);
  read_pattern_mult(path, one, 2, "ISIS");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(one[0].npts, 0);
}

TEST(Isis, RalfBanksAreNormalisedByTheirBinWidths) {
  // The first BANK line says RALF: each point is divided by the width of its
  // bin (its variance by the square), the last point is dropped, and an empty
  // line ends a bank.
  const std::string path = ::testing::TempDir() + "/dpf_" + std::to_string(::getpid()) + "_ralf.dat";
  std::ofstream(path) << "# RALF banks\nfac_y 1\nBANK 1 RALF\n1000 10 1\n1002 20 2\n1006 30 3\n\n"
                         "BANK 2\n2000 8 4\n2008 16 2\n2016 1 1\n";
  std::vector<diffraction_pattern> pats(2);
  read_pattern_mult(path, pats, 2, "ISIS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  ASSERT_EQ(pats[0].npts, 2);
  EXPECT_FLOAT_EQ(pats[0].y[0], 10.0f / 2.0f);
  EXPECT_FLOAT_EQ(pats[0].sigma[0], 1.0f / 4.0f);
  EXPECT_FLOAT_EQ(pats[0].y[1], 20.0f / 4.0f);
  EXPECT_FLOAT_EQ(pats[0].sigma[1], 4.0f / 16.0f);
  EXPECT_EQ(pats[0].xmin, 1000.0f);
  EXPECT_EQ(pats[0].xmax, 1002.0f);
  // The second bank is RALF too: the first BANK line decides for the file.
  ASSERT_EQ(pats[1].npts, 2);
  EXPECT_FLOAT_EQ(pats[1].y[0], 1.0f);
  EXPECT_FLOAT_EQ(pats[1].sigma[1], 4.0f / 64.0f);
  EXPECT_EQ(pats[1].kind, "neutrons_tof");
  // A RALF bank of one channel gives no point: an error naming its BANK line.
  std::ofstream(path) << "# RALF banks\nBANK 1 RALF\n1000 10 1\n1002 20 2\n1006 30 3\n\nBANK 2\n2000 8 4\n\n";
  read_pattern_mult(path, pats, 2, "ISIS");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message.trimmed(), " Error in Intensity file: the bank of line 7 gives no point (RALF needs two channels)");
  std::remove(path.c_str());
}

// ==== INSTITUTE LAYOUTS ====

// J5C data: lines of 10 (counter 2, intensity 6) pairs.
std::string j5c_lines(int data_lines, int counter) {
  std::string s;
  for (int l = 0; l < data_lines; ++l) {
    for (int k = 0; k < 10; ++k) s += ffmt("(i2,f6.0)", counter, static_cast<float>(10 * l + k + 1)).substr(0, 8);
    s += "\n";
  }
  return s;
}

TEST(Institute, J5cCountsEveryDataLine) {
  const std::string head = "J5C title\n" + std::string(16, ' ') + "      50\n   10000\n";
  const std::string end = ffmt("(i2,f6.0)", 0, -1000.0f);
  diffraction_pattern p = read_text(head + ffmt("(2f8.0)", 2000.0f, 1000.0f) + j5c_lines(100, 2) + end, "J5C");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_FLOAT_EQ(p.step, 0.05f);   // implied decimals
  EXPECT_FLOAT_EQ(p.xmin, 10.0f);
  EXPECT_EQ(p.npts, 1000);  // all 100 lines before the end line
  EXPECT_EQ(p.y[999], 1000.0f);
  EXPECT_FLOAT_EQ(p.sigma[3], 2.0f * 4.0f / 2.0f);  // factor m1/m2 = 2, two counters
  EXPECT_EQ(p.monitor, 2000.0f);
  EXPECT_FLOAT_EQ(p.xmax, 10.0f + 999 * 0.05f);

  // m2 below 1: factor 1; negative counter numbers count as one counter.
  p = read_text(head + ffmt("(2f8.0)", 2000.0f, 0.5f) + j5c_lines(2, -3) + end, "J5C");
  EXPECT_EQ(p.sigma[4], 5.0f);

  // An end line as the first data line: no points, an error.
  read_text(head + ffmt("(2f8.0)", 1.0f, 1.0f) + end, "J5C");
  EXPECT_EQ(diffpatt_message, " Error in Intensity file, Number of points negative or zero!");
  // The file ends before its end line.
  read_text(head + ffmt("(2f8.0)", 1.0f, 1.0f) + j5c_lines(3, 1), "J5C");
  EXPECT_EQ(diffpatt_message, " Error in Intensity file, check your instr parameter!");
}

TEST(Institute, OldJ5cAndJ5e) {
  std::string old = "10.0 0.1 20.0\n";
  for (int l = 0; l < 11; ++l) {
    for (int k = 0; k < 10 && 10 * l + k < 101; ++k) old += ffmt("(i2,f6.0)", 0, 7.0f).substr(0, 8);
    old += "\n";
  }
  diffraction_pattern p = read_text(old, "J5COLD");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 101);
  EXPECT_EQ(p.title, " No title: data format -> old J5C");
  EXPECT_EQ(p.sigma[100], 7.0f);  // counter 0 counts as 1
  EXPECT_EQ(p.xmax, 20.0f);

  // J5E: line 4 in fixed columns with implied decimals, count on line 5.
  std::string l4 = ffmt("(f13.0,10x,i8,45x,4i9)", 12345.0f, 15000, 50, 300000, 0, 301500);
  std::string j5e = "line1\nABC\nDEF\n" + l4 + "  12\n";
  j5e += ffmt("(10(i2,f8.0))", 1, 10.0f, -1, 20.0f, 2, 30.0f, 1, 1.0f, 1, 1.0f, 1, 1.0f, 1, 1.0f, 1, 1.0f, 1, 1.0f, 1,
              1.0f, 1, 1.0f, 1, 0.0f);
  p = read_text(j5e + "end\n", "J5E");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.title, "ABC DEF");
  EXPECT_EQ(p.monitor, 12345.0f);
  EXPECT_FLOAT_EQ(p.xmin, 15.0f);
  EXPECT_FLOAT_EQ(p.step, 0.05f);
  EXPECT_FLOAT_EQ(p.t_set, 300.0f);
  EXPECT_FLOAT_EQ(p.t_sample, 301.5f);
  EXPECT_EQ(p.npts, 12);
  EXPECT_EQ(p.sigma[1], 20.0f);  // negative counter number becomes 1
  EXPECT_EQ(p.sigma[2], 15.0f);
  EXPECT_EQ(p.y[11], 1.0f);
  read_text(j5e, "J5E");  // nothing after the data
  EXPECT_EQ(diffpatt_message, " Error in Intensity file, check your instr parameter!");
}

TEST(Institute, H73SigmaFlag) {
  auto h73 = [](int flag, float m1, float m2, const std::string& data) {
    return "H73 title\nl2\nl3\n" + ffmt("(i6,1x,2i10,i5,2i10)", 3, 295000, 296000, flag, static_cast<int>(m1 * 10),
                                       static_cast<int>(m2 * 10)) +
           ffmt("(3f10.3)", 5.0f, 0.1f, 5.2f) + data;
  };
  diffraction_pattern p = read_text(h73(0, 1000, 500, "10 20 0\n"), "H73");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_FLOAT_EQ(p.t_sample, 295.0f);
  EXPECT_FLOAT_EQ(p.t_set, 296.0f);
  EXPECT_EQ(p.monitor, 1000.0f);
  EXPECT_EQ(p.sigma, (std::vector<float>{20, 40, 0}));
  EXPECT_EQ(p.xmax, 5.2f);
  p = read_text(h73(0, 0.5f, 500, "10 20 0\n"), "H73");
  EXPECT_EQ(p.sigma, (std::vector<float>{10, 20, 0}));
  p = read_text(h73(1, 1000, 500, "10 20 0\n0 3 1\n"), "H73");
  EXPECT_EQ(p.sigma, (std::vector<float>{1, 9, 1}));
  EXPECT_EQ(p.y[2], 1.0e-4f);
}

// ==== DMC AND NLS ====

TEST(Dmc, BlocksOfTen) {
  const std::string head = "DMC title\nline 2\n";
  diffraction_pattern p = read_text(head + "10.0 0.1 11.9\n" + block_of_ten(20, 100, 1), "DMC");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 20);
  EXPECT_EQ(p.sigma[3], 103.0f);  // no deviations: variance = intensity
  EXPECT_EQ(p.xmax, 11.9f);
  read_text(head + "10.0 0.1 11.8\n" + block_of_ten(19, 100, 1), "DMC");
  EXPECT_EQ(diffpatt_message, " Number of points too low! check your instr parameter!");

  // A deviation block: variances are its squares.
  p = read_text(head + "10.0 0.1 11.9\n" + block_of_ten(20, 100, 1) + block_of_ten(20, 3, 0), "DMC");
  EXPECT_EQ(p.sigma[19], 9.0f);
  // Trailing empty lines are harmless.
  p = read_text(head + "10.0 0.1 11.9\n" + block_of_ten(20, 100, 1) + "\n\n", "DMC");
  EXPECT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  // A negative intensity without deviations gets a finite variance.
  p = read_text(head + "10.0 0.1 11.9\n" + block_of_ten(20, -5, 1), "DMC");
  EXPECT_EQ(p.sigma[0], 5.0f);
  // Implied-decimal free 8-column fields: whole numbers without a point.
  p = read_text(head + "10.0 0.1 11.9\n" + "     100     200\n" + block_of_ten(18, 1, 0), "DMC");
  EXPECT_EQ(p.y[1], 200.0f);
  EXPECT_EQ(p.y[2], 0.0f);  // blank fields of a short line read as 0
  // A file ending inside the intensities is refused.
  read_text(head + "10.0 0.1 11.9\n" + block_of_ten(10, 100, 1), "DMC");
  EXPECT_EQ(diffpatt_message, " Error in Intensity file (intensities), check your instr parameter!");
}

TEST(Dmc, PsiSample) {
  SHARED_DATA_OR_SKIP("samples");
  diffraction_pattern p;
  read_pattern_one(shared_data::sample("PSI_DMC.dat"), p, "HRPT");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 3200);
  EXPECT_EQ(p.y[0], 7444.0f);
  EXPECT_FLOAT_EQ(p.sigma[0], 81.5f * 81.5f);  // first value of the deviation block
  EXPECT_EQ(p.title, "HRPT, NdNi4MgDx_V_HI,a4=3.0,N18");
}

TEST(Nls, PairsOfLines) {
  std::string s = "  ! NLS title\n! comment\n1.0 0.5 13.0\n";
  std::vector<float> y(25, 10.0f), e(25, 2.0f);
  y[4] = y[5] = 0;
  y[3] = 7;
  e[7] = 0;
  for (int p = 0; p < 3; ++p) {
    const auto a = y.begin() + 10 * p, b = y.begin() + std::min(25, 10 * p + 10);
    s += ffmt("(10f8.1)", std::vector<float>(a, b));
    s += ffmt("(10f8.1)", std::vector<float>(e.begin() + 10 * p, e.begin() + std::min(25, 10 * p + 10)));
  }
  diffraction_pattern p = read_text(s, "NLS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.title, "! NLS title");
  EXPECT_EQ(p.npts, 25);
  EXPECT_EQ(p.y[4], 7.0f);
  EXPECT_EQ(p.y[5], 7.0f);
  EXPECT_EQ(p.sigma[0], 4.0f);
  EXPECT_EQ(p.sigma[7], 1.0f);
  read_text("! t\n1.0 0.5 13.0\n" + block_of_ten(10, 1, 1), "NLS");
  EXPECT_EQ(diffpatt_message, " Error in (NLS) Intensity file, check your instr parameter!2");
}

// ==== PANALYTICAL ====

TEST(Panalytical, CsvUdfJcp) {
  const std::string csv_head =
      "[Measurement conditions]\nTitle 1,Quartz\nK-Alpha1 wavelength,1.54060\nK-Alpha2 wavelength,1.54443\n"
      "Ratio K-Alpha2/K-Alpha1,0.5\nData angle range,10.0000,10.0400\nScan step size,0.02\nNo. of points,3\n"
      "[Scan points]\nAngle,Intensity\n";
  diffraction_pattern p = read_text(csv_head + "10.00,5\n10.02,0\n10.04,7\n", "PANALYTICAL", "a.CSV");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.title, ",Quartz");
  EXPECT_EQ(p.npts, 3);
  EXPECT_EQ(p.sigma, (std::vector<float>{5, 1, 7}));
  EXPECT_FLOAT_EQ(p.conv_coef[1], 1.54443f);
  EXPECT_FALSE(p.const_step);
  p = read_text(csv_head + "10.00,5\n10.02,0\n", "PANALYTICAL", "b.csv");
  EXPECT_FALSE(diffpatt_error);
  EXPECT_EQ(p.npts, 2);
  p = read_text(csv_head + "10.00 5\n10.02 6\n10.04 7\n", "PANALYTICAL", "c.csv");
  EXPECT_EQ(p.x[2], 10.04f);
  // An export without the "Data angle range" line: the range of its points.
  std::string no_range = csv_head;
  no_range.erase(no_range.find("Data angle range"), std::string("Data angle range,10.0000,10.0400\n").size());
  p = read_text(no_range + "10.00,5\n10.02,0\n10.04,7\n", "PANALYTICAL", "d.csv");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_FLOAT_EQ(p.xmin, 10.0f);
  EXPECT_FLOAT_EQ(p.xmax, 10.04f);

  read_pattern_one(data_dir + "small.udf", p, "PANALYTICAL");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 21);
  EXPECT_TRUE(p.const_step);
  EXPECT_EQ(p.y[20], 120.0f);
  EXPECT_EQ(p.sigma[18], 1.0f);  // a count of 0
  EXPECT_FLOAT_EQ(p.conv_coef[0], 1.5406f);  // "LabdaAlpha1, 1.54060,/"
  EXPECT_FLOAT_EQ(p.conv_coef[2], 0.5f);

  // JCAMP-DX: x in 9 columns, five intensities in 11, all with 3 implied decimals.
  std::string jcp = "JCP title\n##$WAVELENGTH ALPHA1=1.5406\n## FIRSTX=10.0\n## LASTX= 10.22\n## DELTAX=0.02\n"
                    "## NPOINTS=12\n## XYDATA= X++<Y..Y>\n";
  for (int l = 0; l < 3; ++l)
    jcp += ffmt("(i9,1x,5i11)", 10000 + 100 * l, 1000 * (5 * l + 1), 1000 * (5 * l + 2), 1000 * (5 * l + 3),
                1000 * (5 * l + 4), 1000 * (5 * l + 5));
  p = read_text(jcp + "## END=\n", "PANALYTICAL", "d.jcp");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 12);
  EXPECT_EQ(p.y[11], 12.0f);
  EXPECT_FLOAT_EQ(p.x[1], 10.02f);
  EXPECT_FLOAT_EQ(p.xmax, 10.22f);
  p = read_text("t\n## LASTX=99\n## NPOINTS=1\n## XYDATA= X++<Y..Y>\n    10000      5000\n## END=\n",
                "PANALYTICAL", "e.jcp");
  EXPECT_EQ(p.xmax, 0.0f);  // "## LASTX=" without its blank is not the keyword
  read_text("t\n##$WAVELENGTH ALPHA1=abc\n", "PANALYTICAL", "f.jcp");
  EXPECT_EQ(diffpatt_message, " Error reading a profile  file: end of file");
  read_text("t\n##$WAVELENGTH ALPHA2=abc\n", "PANALYTICAL", "g.jcp");
  EXPECT_EQ(diffpatt_message, " Error reading a profile JCP-DATA file: end of file");
}

TEST(Panalytical, Xrdml) {
  SHARED_DATA_OR_SKIP("samples");
  std::string head =
      "<sample>\n<id>S1</id>\n</sample>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
      "<startPosition>99</startPosition>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
      "<startPosition>10.0</startPosition>\n<endPosition>11.0</endPosition>\n</positions>\n";
  diffraction_pattern p = read_text(head + "<intensities unit=\"counts\">  5 7 9  </intensities>\n", "PANALYTICAL",
                                    "a.XrdMl");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 3);
  EXPECT_FLOAT_EQ(p.xmin, 10.0f);  // the start line before the 2Theta positions is not used
  EXPECT_FLOAT_EQ(p.step, 0.5f);
  EXPECT_EQ(p.title, "S1");
  EXPECT_FLOAT_EQ(p.conv_coef[0], 1.540598f);
  // Newer files name the data "counts".
  p = read_text(head + "<counts unit=\"counts\">1 2</counts>\n", "PANALYTICAL", "b.xrdml");
  EXPECT_EQ(p.npts, 2);
  read_text(head + "<intensities unit=\"counts\">1 2\n", "PANALYTICAL", "c.xrdml");
  EXPECT_EQ(diffpatt_message, " Error reading a profile XRDML-DATA file: end of file");

  read_pattern_one(shared_data::sample("empyrean.xrdml"), p, "PANALYTICAL");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 196);
  EXPECT_FLOAT_EQ(p.conv_coef[1], 1.544426f);
  EXPECT_TRUE(p.title.blank());  // the sample has no name or id
}

// ==== SOCABIM UXD ====

TEST(Socabim, Layouts) {
  // No _STEPCOUNT: every count of the file is a point.
  std::string counts = "_2THETA=10.0\n_STEPSIZE=0.02\n_COUNTS\n";
  for (int l = 0; l < 3; ++l) counts += "   1   2   3   4   5   6   7   8\n";
  diffraction_pattern p = read_text(counts, "SOCABIM");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 24);
  EXPECT_FLOAT_EQ(p.x[23], 10.0f + 23 * 0.02f);
  EXPECT_EQ(p.sigma[7], 8.0f);
  EXPECT_EQ(p.kind, "xrays_cw");
  // An empty line after the data is harmless.
  EXPECT_EQ(read_text(counts + "\n", "SOCABIM").npts, 24);

  // Counts per second: variance rate / step time.
  p = read_text("_STEPTIME=2.0\n_2THETA=5\n_STEPSIZE=0.1\n_2THETACPS\n5.0\t10.0\n5.1\t0\n", "SOCABIM");
  EXPECT_EQ(p.sigma, (std::vector<float>{5, 1}));
  // A later file without a step time does not take this one's.
  p = read_text("_2THETA=5\n_STEPSIZE=0.1\n_2THETACPS\n5.0\t10.0\n", "SOCABIM");
  EXPECT_EQ(p.sigma[0], 10.0f);

  // Comma-separated counts without an angle: both counts of each line.
  p = read_text("_2THETA=5\n_STEPSIZE=0.1\n_COUNTS\n1,2\n3,4\n", "SOCABIM");
  EXPECT_EQ(p.y, (std::vector<float>{1, 2, 3, 4}));

  read_text("_2THETA=5\n", "SOCABIM");
  EXPECT_EQ(diffpatt_message, " Error on Socabim UXD Intensity file, check your mode parameter!");
  read_text("_2THETA=5\n_COUNTS\n1 2\n", "SOCABIM");
  EXPECT_EQ(diffpatt_message, " Error in Intensity file, Number of points negative or zero!");
  read_text("_STEPSIZE=0.1\n_COUNTS\n", "SOCABIM");
  EXPECT_EQ(diffpatt_message, " Error on Socabim UXD Intensity file, check your instr parameter!");
}

TEST(Socabim, FirstRangeOnly) {
  SHARED_DATA_OR_SKIP("samples");
  diffraction_pattern p;
  read_pattern_one(data_dir + "counts_blank.uxd", p, "SOCABIM");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 6);
  EXPECT_EQ(p.sigma[2], 1.0f);
  read_pattern_one(shared_data::sample("BT86_.UXD"), p, "SOCABIM");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 2374);
  EXPECT_FLOAT_EQ(p.step, 0.015592f);
}

}  // namespace

// ==== ABSURD POINT COUNTS ====

// A count computed from a file's numbers that is not a number or beyond any
// pattern's size is refused: converting it to an integer is undefined (and
// saturates on some processors, asking for billions of points).
TEST(PointCounts, ComputedCountsOutsideAnyPatternAreRefused) {
  const struct {
    float v;
    int want;
  } counts[] = {{11.7f, 11}, {0.5f, 0}, {-3.9f, -3}, {1.0e8f, 100000000}, {1.5e8f, -1},
                {3.0e9f, -1}, {-1.0e12f, -1}, {NAN, -1}, {INFINITY, -1}};
  for (const auto& c : counts) EXPECT_EQ(diffpatt_detail::point_count(c.v), c.want) << c.v;

  const struct {
    std::string text;
    const char* mode;
    const char* name;
    const char* message;
  } rows[] = {
      {"t\n0 0.001 1e9\n1 2 3\n", "", "f.dat", " Error in Intensity file, check your instr parameter!"},
      {"t\nBANK 1       3000000000 0     0   0.1\n", "", "f.dat", " Error in Intensity file, check your instr parameter!"},
      {"t\nl2\nl3\nl4\n10 1e-30 20\n", "TIMEVARIABLE", "f.dat", " Error in  Intensity file, check your instr parameter!"},
      {"t\nBANK 1 1e20 3 CONST 100 5 0 0 ESD\n", "GSAS", "f.dat", " Error in Intensity file, check your instr parameter!"},
      {"t\nl2\n0 1e-7 1e12\n", "DMC", "f.dat", " Number of points too low! check your instr parameter!"},
      {"t\nl2\n0 1e-7 -1e12\n", "DMC", "f.dat", " Number of points too low! check your instr parameter!"},
      {"! t\n0 1e-7 1e12\n", "NLS", "f.dat", " Error in Intensity file, Number of points negative or zero!"},
      {"0 1e-7 1e12\n", "J5COLD", "f.dat", " Error in Intensity file, Number of points negative or zero!"},
      {"t\n                -1e-30\n   10.000\n 1000.0  500.0\n", "J5C", "f.dat",
       " Error in Intensity file: a step of zero or below at line 2"},
      {"t\n                 1e-30\n   10.000\n 1000.0  500.0\n", "J5C", "f.dat",
       " Error in Intensity file, Number of points negative or zero!"},
      {"S,x,/\nDataAngleRange, 1e30, -1e30,/\nScanStepSize, 1e-30,/\nRawScan\n", "PANALYTICAL", "f.udf",
       " Error in Intensity file: the 2theta range ends before it starts at line 2"},
      {"S,x,/\nDataAngleRange, -1e30, 1e30,/\nScanStepSize, 1e-30,/\nRawScan\n", "PANALYTICAL", "f.udf",
       " Error in Intensity file: 2theta -1e+30 lies outside -180 to 180 degrees at line 2"},
  };
  for (const auto& r : rows) {
    const diffraction_pattern p = read_text(r.text, r.mode, r.name);
    EXPECT_TRUE(diffpatt_error) << r.text;
    EXPECT_EQ(diffpatt_message, r.message) << r.text;
    EXPECT_TRUE(p.y.empty()) << r.text;
  }
}
