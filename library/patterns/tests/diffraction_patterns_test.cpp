// The pattern record, the reader dispatch, the free-format, XYSIGMA and
// time-variable readers, background points and the XYSIGMA writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "patterns/diffraction_patterns_mod.h"

namespace {

std::string temp_path(const std::string& name) { return ::testing::TempDir() + "/dp_" + std::to_string(::getpid()) + "_" + name; }

std::string write_file(const std::string& name, const std::string& content) {
  const std::string p = temp_path(name);
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

diffraction_pattern read_text(const std::string& content, const char* mode, const std::string& name = "p.dat") {
  diffraction_pattern pat;
  read_pattern_one(write_file(name, content), pat, mode);
  return pat;
}

std::string lines_of_values(int n, float first, float inc, int per_line = 8) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += std::to_string(first + inc * static_cast<float>(i));
    s += (i + 1) % per_line == 0 ? "\n" : " ";
  }
  return s + "\n";
}

// ==== RECORD ====

TEST(PatternRecord, AllocateSizes) {
  diffraction_pattern p;
  init_err_diffpatt();
  allocate_diffraction_pattern(p, 5);
  EXPECT_FALSE(diffpatt_error);
  p.y[2] = 7;
  allocate_diffraction_pattern(p, 3);  // a new size: cleared arrays
  ASSERT_EQ(p.y.size(), 3u);
  EXPECT_EQ(p.y[2], 0.0f);
  EXPECT_EQ(p.istat, std::vector<int>(3, 1));
  EXPECT_TRUE(p.has_x && p.has_y && p.has_sigma && p.has_istat && p.has_ycalc && p.has_bgr);
  EXPECT_TRUE(p.use_y && p.use_sigma && p.use_ycalc && p.use_bgr);

  p.npts = 4;
  allocate_diffraction_pattern(p);  // the size already in the record
  EXPECT_EQ(p.x.size(), 4u);

  allocate_diffraction_pattern(p, 0);
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message, " Attempt to allocate Diffraction_Pattern with 0-dimension");
  EXPECT_EQ(p.npts, 0);
  EXPECT_EQ(p.x.size(), 4u);  // arrays kept
}

TEST(PatternRecord, PurgeModes) {
  struct row {
    const char* mode;
    bool ycalc, bgr, sigma, istat;
  };
  const row rows[] = {
      {"DATA", false, false, false, false}, {"data", false, false, false, false}, {"Data", false, false, false, false},
      {"DATAS", false, false, true, false}, {"RIETV", true, true, true, false},   {"GRAPH", false, false, true, true},
      {"PRF", true, true, false, true},     {"DAT", true, true, true, true},      {"DATAX", true, true, true, true},
  };
  for (const row& r : rows) {
    diffraction_pattern p;
    allocate_diffraction_pattern(p, 3);
    purge_diffraction_pattern(p, r.mode);
    EXPECT_TRUE(p.has_x && p.has_y) << r.mode;
    EXPECT_EQ(p.npts, 3) << r.mode;
    EXPECT_EQ(p.has_ycalc, r.ycalc) << r.mode;
    EXPECT_EQ(p.use_ycalc, r.ycalc) << r.mode;
    EXPECT_EQ(p.has_bgr, r.bgr) << r.mode;
    EXPECT_EQ(p.has_sigma, r.sigma) << r.mode;
    EXPECT_EQ(p.use_sigma, r.sigma) << r.mode;
    EXPECT_EQ(p.has_istat, r.istat) << r.mode;
    EXPECT_EQ(p.sigma.empty(), !r.sigma) << r.mode;
  }
  diffraction_pattern empty;
  init_err_diffpatt();
  purge_diffraction_pattern(empty, "DATA");
  EXPECT_FALSE(diffpatt_error);
}

// ==== DISPATCH ====

TEST(PatternDispatch, LabelsByModeWord) {
  // A file no reader accepts: the rows other than the free format and XYSIGMA
  // label the record all the same, with the mode word as the caller wrote it.
  struct row {
    const char* mode;
    const char* format_id;
    const char* kind;
  };
  const row rows[] = {
      {"j5e", "  3  - j5e", "neutrons_cw"},      {"J62", "  3  - J62", "neutrons_cw"},
      {"NLS", "  4  - NLS", "xrays_cw"},         {"H73", "  5  - H73", "neutrons_cw"},
      {"8R5", "  6  - 8R5", "neutrons_cw"},      {"OldJ7E", "  1  - OldJ7E", "neutrons_cw"},
      {"HRPT", "  8  - HRPT", "neutrons_cw"},    {"socabim", "  9  - socabim", "xrays_cw"},
      {"GSAS", " 12  - GSAS", "neutrons_tof"},   {"TIMEVARIABLEXYZ", " 11  - TIMEVARIABLEX", "xrays_cw"},
  };
  const std::string path = write_file("junk.dat", "junk\n");
  for (const row& r : rows) {
    diffraction_pattern p;
    read_pattern_one(path, p, r.mode);
    EXPECT_TRUE(diffpatt_error) << r.mode;
    EXPECT_EQ(p.format_id, r.format_id) << r.mode;
    EXPECT_EQ(p.kind, r.kind) << r.mode;
    EXPECT_EQ(p.file_name, path);
  }
  diffraction_pattern p;
  read_pattern_one(path, p, "DMC");
  EXPECT_TRUE(p.const_step);
  EXPECT_EQ(p.scat_var, "2theta");
}

TEST(PatternDispatch, FreeFormatForUnknownWords) {
  const std::string body = "title line\n10.0 0.5 20.0\n" + lines_of_values(21, 1, 1);
  for (const char* mode : {"FreeFormat", "FREEFORMA", "", "DEFAULT", "nonsense"}) {
    const diffraction_pattern p = read_text(body, mode);
    ASSERT_FALSE(diffpatt_error) << mode << diffpatt_message.trimmed();
    EXPECT_EQ(p.format_id, "  0  - Free format  ");
    EXPECT_EQ(p.kind, "unknown");
    EXPECT_EQ(p.npts, 21);
  }
  // The last abscissa chooses the scattering variable.
  EXPECT_EQ(read_text("t\n160.0 1.0 180.0\n" + lines_of_values(21, 1, 1), "").scat_var, "2theta");
  EXPECT_EQ(read_text("t\n160.5 1.0 180.5\n" + lines_of_values(21, 1, 1), "").scat_var, "TOF");
  // Mode words are compared in upper case, without trailing blanks.
  const std::string xy = "T\n1 2 1\n2 3 1\n3 4 1\n";
  for (const char* mode : {"XYSIGMA", "xysigma", "XySigma  "}) {
    const diffraction_pattern p = read_text(xy, mode);
    EXPECT_EQ(p.npts, 3) << mode;
    EXPECT_EQ(std::string(p.format_id.trimmed()).substr(0, 7), " 10  - ");
  }
}

TEST(PatternDispatch, FilesNotReadLeaveNoStalePattern) {
  diffraction_pattern p;
  read_pattern_one(write_file("good.dat", "T\n1 2 1\n2 3 1\n3 4 1\n"), p, "XYSIGMA");
  ASSERT_EQ(p.npts, 3);

  // A missing file: error, record untouched.
  read_pattern_one(temp_path("no_such_file.dat"), p, "XYSIGMA");
  EXPECT_EQ(diffpatt_message.str(), " The file " + temp_path("no_such_file.dat") + " doesn't exist");
  EXPECT_EQ(p.npts, 3);

  // PANalytical with an extension it has no reader for: an error, no points.
  const std::string txt = write_file("scan.txt", "1 2\n");
  read_pattern_one(txt, p, "PANALYTICAL");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(p.npts, 0);
  EXPECT_TRUE(p.y.empty());
  EXPECT_EQ(p.file_name, txt);

  // A reader failing before it sizes the record: the old points are gone too.
  read_pattern_one(write_file("good2.dat", "T\n1 2 1\n2 3 1\n3 4 1\n"), p, "XYSIGMA");
  read_pattern_one(write_file("bad.dat", "title\nline 2\n"), p, "DMC");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(p.npts, 0);
  EXPECT_FALSE(p.has_y);
  EXPECT_EQ(p.format_id, "  8  - DMC");
}

TEST(PatternDispatch, MultipleIsisLabelsEveryRecord) {
  const std::string path = write_file("isis.dat", "ISIS title\nBANK 1\n1000 1 0.1\n1010 2 0.1\n1020 3 0.1\n");
  std::vector<diffraction_pattern> pats(3);
  read_pattern_mult(path, pats, 2, "ISIS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  for (const diffraction_pattern& p : pats) {
    EXPECT_EQ(p.format_id, " 14  - ISIS");
    EXPECT_EQ(p.kind, "neutrons_tof");
    EXPECT_EQ(p.file_name, path);
  }
  EXPECT_EQ(pats[0].npts, 3);
  read_pattern_mult(path, pats, 1, "NOPE");
  EXPECT_EQ(diffpatt_message, "Invalid Mode");
  read_pattern_mult(path, pats, 1, "GSAS");
  EXPECT_FALSE(diffpatt_error);
}

// ==== FREE FORMAT ====

TEST(FreeFormat, HeaderAndIntensities) {
  // The title is column 30 on of the first line, even when it is a comment.
  const std::string comment = "!" + std::string(28, '-') + "Sample NaCl\n";  // column 30 on
  diffraction_pattern p = read_text(comment + "10.0 0.05 100.0\n" + lines_of_values(1801, 1, 1, 10), "");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 1801);
  EXPECT_EQ(p.title, "Sample NaCl");
  EXPECT_FLOAT_EQ(p.x[1800], 10.0f + 1800 * 0.05f);
  EXPECT_EQ(p.xmax, 100.0f);
  EXPECT_EQ(p.sigma[5], p.y[5]);
  EXPECT_EQ(p.ymin, 1.0f);
  EXPECT_EQ(p.ymax, 1801.0f);

  // TSAMP in the header gives the temperature; commas separate too.
  p = read_text("t\n1,1,11 TSAMP 295.5\n" + lines_of_values(11, 5, 0), "");
  EXPECT_EQ(p.t_sample, 295.5f);
  EXPECT_EQ(p.npts, 11);
  p = read_text("t\n1,1,11 TSAMP4.2\n" + lines_of_values(11, 5, 0), "");  // the value right after the word
  EXPECT_EQ(p.t_sample, 4.2f);

  // The BANK form: count and start/step in their columns.
  const std::string bank = std::string("BANK 1 12") + std::string(46 - 9, ' ') + "5000.0 10.0\n";
  p = read_text("t\n" + bank + lines_of_values(12, 2, 0), "");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.npts, 12);
  EXPECT_EQ(p.xmax, 5110.0f);
  EXPECT_EQ(p.scat_var, "TOF");
}

TEST(FreeFormat, RefusedHeaders) {
  struct row {
    std::string text;
    const char* message;
  };
  const std::string ok = lines_of_values(30, 1, 1);
  const row rows[] = {
      {"t\n1 1 10\n" + ok, " Error in Intensity file, check your instr parameter!"},  // 10 points
      {"t\n1 0 10\n" + ok, " Error in Intensity file: a step of zero or below at line 2"},
      {"t\n10 -0.5 1\n" + ok, " Error in Intensity file: a step of zero or below at line 2"},
      {"t\nA\nB\nC\nD\nE\nF\nG\n1 1 11\n" + ok, " Error on Intensity file, check your instr parameter"},
      {"t\n1 1 20\n1 2 3\n", " Error in Intensity file, check your instr parameter"},  // short data
      {"\n", " End of file *.dat"},  // (an empty file is refused as empty before)
  };
  for (const row& r : rows) {
    read_text(r.text, "");
    EXPECT_EQ(diffpatt_message, r.message) << r.text.substr(0, 30);
  }
  // Seven unreadable lines (the title among them) before the header pass.
  diffraction_pattern p = read_text("t\nA\nB\nC\nD\nE\nF\n1 1 11\n" + ok, "");
  EXPECT_FALSE(diffpatt_error);
  EXPECT_EQ(p.npts, 11);
}

// ==== XYSIGMA ====

TEST(XySigma, PointsAndVariances) {
  // Two columns: variances from counting statistics.
  diffraction_pattern p = read_text("Title A\n! comment\n1.0 4\n\n2.0 9\n3.0 16\n", "XYSIGMA");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.title, "Title A");
  ASSERT_EQ(p.npts, 3);
  EXPECT_EQ(p.sigma, (std::vector<float>{4, 9, 16}));
  EXPECT_FALSE(p.const_step);
  EXPECT_FLOAT_EQ(p.step, 1.0f);

  // A zero deviation on one line gives variance 1; an intensity below
  // 1.0E-6 (zero, negative, a trace) is raised to 1.0E-6 with variance 1,
  // whatever its deviation.
  p = read_text("T\n1 4 2\n2 0 3\n3 5 0\n", "XYSIGMA");
  EXPECT_EQ(p.y, (std::vector<float>{4, 1.0e-6f, 5}));
  EXPECT_EQ(p.sigma, (std::vector<float>{4, 1, 1}));
  EXPECT_EQ(p.ymin, 1.0e-6f);
  p = read_text("title\n1 0 2\n2 5 2\n3 4 2\n", "XYSIGMA");
  EXPECT_EQ(p.y, (std::vector<float>{1.0e-6f, 5, 4}));
  EXPECT_EQ(p.sigma, (std::vector<float>{1, 4, 4}));
  p = read_text("T\n1 -3 2\n2 5e-7 2\n3 1e-6 2\n", "XYSIGMA");
  EXPECT_EQ(p.y, (std::vector<float>{1.0e-6f, 1.0e-6f, 1.0e-6f}));
  EXPECT_EQ(p.sigma, (std::vector<float>{1, 1, 4}));

  // Without deviations the variance is the intensity as raised: negative
  // (difference) data and zeros become 1.0E-6 of variance 1.0E-6.
  p = read_text("T\n1 -4\n2 -9\n3 0\n4 7\n", "XYSIGMA");
  EXPECT_EQ(p.y, (std::vector<float>{1.0e-6f, 1.0e-6f, 1.0e-6f, 7}));
  EXPECT_EQ(p.sigma, (std::vector<float>{1.0e-6f, 1.0e-6f, 1.0e-6f, 7}));

  // A bare file: the first line is a point too.
  p = read_text("1 2 1\n2 3 1\n", "XYSIGMA");
  EXPECT_EQ(p.npts, 2);
}

TEST(XySigma, ZeroLineEndsDataOnlyAfterTenPoints) {
  std::string early = "T\n";
  for (int i = 1; i <= 5; ++i) early += std::to_string(i) + " 10 1\n";
  early += "0 0 0\n6 10 1\n";
  EXPECT_EQ(read_text(early, "XYSIGMA").npts, 7);
  std::string late = "T\n";
  for (int i = 1; i <= 11; ++i) late += std::to_string(i) + " 10 1\n";
  late += "0 0 0\n99 10 1\n";
  EXPECT_EQ(read_text(late, "XYSIGMA").npts, 11);
}

TEST(XySigma, HeaderAndInterpolation) {
  std::string s =
      "XYDATA\nTITLE Interpolated\nCOND: x\nFILE: x\nTEMP    300.000\n"
      "INTER   2.0000  1.0000  1 0.20000 <- internal multipliers\n";
  for (int i = 0; i <= 20; ++i) s += ffmt("(3f10.3)", 0.05f * static_cast<float>(i), 100.0f + i, 2.0f);
  const diffraction_pattern p = read_text(s, "XYSIGMA");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.title, "Interpolated");
  EXPECT_EQ(p.t_sample, 300.0f);
  EXPECT_EQ(p.t_set, 300.0f);
  EXPECT_TRUE(p.const_step);
  // x doubled: 0 to 2 in 21 points, interpolated at step 0.2 gives 11.
  ASSERT_EQ(p.npts, 11);
  EXPECT_FLOAT_EQ(p.x[10], 2.0f);
  EXPECT_NEAR(p.y[5], 110.0f, 1e-3);  // linear data stay linear
  EXPECT_NEAR(p.sigma[5], 4.0f, 1e-4);
  EXPECT_FLOAT_EQ(p.xmax, 2.0f);
}

// ==== TIME-VARIABLE ====

TEST(TimeVariable, NormalisedCounts) {
  // Five pairs a line, 16 columns each: time in 6, counts in 10.
  std::string head = "Time title\nl2\nl3\nl4\n10.0 1.0 14.0\n";
  std::string pairs = ffmt("(5(f6.1,f10.0))", 1.0f, 100.0f, 2.0f, 100.0f, 1.0f, 50.0f, 4.0f, 400.0f, 2.0f, 200.0f);
  diffraction_pattern p = read_text(head + pairs, "TIMEVARIABLE");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  ASSERT_EQ(p.npts, 5);
  EXPECT_EQ(p.title, "Time title");
  // Mean time 2: y = 2 c / t, variance = y 2 / t.
  EXPECT_EQ(p.y, (std::vector<float>{200, 100, 100, 200, 200}));
  EXPECT_EQ(p.sigma, (std::vector<float>{400, 100, 200, 100, 200}));
  EXPECT_EQ(p.x[4], 14.0f);

  // Whole numbers without a point in the counts columns.
  p = read_text(head + "   2.0       100   2.0        50   2.0         7   2.0         8   2.0         9\n",
                "TIMEVARIABLE");
  EXPECT_EQ(p.y, (std::vector<float>{100, 50, 7, 8, 9}));
  EXPECT_EQ(p.sigma, p.y);

  read_text(head + ffmt("(5(f6.1,f10.0))", 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f),
            "TIMEVARIABLE");
  EXPECT_EQ(diffpatt_message, " Zero time in *.DAT");
}

// ==== WRITER AND BACKGROUND ====

TEST(XySigmaWriter, RoundTrip) {
  diffraction_pattern p;
  allocate_diffraction_pattern(p, 4);
  p.title = "Round trip";
  p.kind = "neutrons_cw";
  p.scat_var = "2theta";
  p.t_sample = 10.5f;
  p.t_set = 11.0f;
  p.monitor = 1000;
  p.const_step = true;
  for (int i = 0; i < 4; ++i) {
    p.x[i] = 5.0f + 0.25f * i;
    p.y[i] = 100.0f + 10.0f * i;
    p.sigma[i] = 4.0f * (i + 1);
  }
  const std::string path = temp_path("written.xys");
  write_pattern_xysig(path, p);
  ASSERT_FALSE(diffpatt_error);
  const auto lines = read_text_lines(path);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 13u);
  EXPECT_EQ((*lines)[5], "INTER   1.0000  1.0000  2 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
  EXPECT_EQ((*lines)[4], "TEMP    10.500    11.000");
  EXPECT_EQ((*lines)[6], "! MONITOR & N POINTS      1000.00       4");
  EXPECT_EQ((*lines)[9], "       5.00000     100.00000       2.00000");

  diffraction_pattern q;
  read_pattern_one(path, q, "XYSIGMA");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(q.title, "Round trip");
  EXPECT_EQ(q.t_sample, 10.5f);
  EXPECT_TRUE(q.const_step);
  ASSERT_EQ(q.npts, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q.x[i], p.x[i]);
    EXPECT_FLOAT_EQ(q.y[i], p.y[i]);
    EXPECT_NEAR(q.sigma[i], p.sigma[i], 1e-4);
  }
  write_pattern_xysig(temp_path("no_dir/x.xys"), p);
  EXPECT_TRUE(diffpatt_error);
}

TEST(Background, PolynomialAndInterpolation) {
  diffraction_pattern p;
  allocate_diffraction_pattern(p, 9);
  p.xmin = 10;
  p.xmax = 90;
  p.step = 10;
  p.const_step = true;
  for (int i = 0; i < 9; ++i) p.x[i] = 10.0f + 10.0f * i;

  read_background_file(write_file("b1.bgr", "! head\n! head\n100 0\n"), "POL", p);
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  EXPECT_EQ(p.bgr, std::vector<float>(9, 100.0f));
  // Header lines without "!" and empty lines take no place in the list.
  read_background_file(write_file("b2.bgr", "head\nhead\n100 0\n\n10 0\n"), "pol", p);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(p.bgr[i], 100.0f + 10.0f * (p.x[i] / 50.0f - 1.0f));

  read_background_file(write_file("b3.bgr", "h\nh\n20 5\n80 7\n"), "INT", p);
  ASSERT_FALSE(diffpatt_error);
  EXPECT_EQ(p.bgr[0], 5.0f);
  EXPECT_EQ(p.bgr[1], 5.0f);
  EXPECT_FLOAT_EQ(p.bgr[4], 6.0f);  // x = 50 on the line from (20,5) to (80,7)
  EXPECT_EQ(p.bgr[7], 7.0f);
  EXPECT_EQ(p.bgr[8], 7.0f);  // through the point appended at xmax

  // Two points closer than 1.0E-4: a flat piece at the first intensity.
  std::vector<float> pos = {10.0f, 50.0f, 50.00005f, 0}, bkg = {1.0f, 2.0f, 9.0f, 0};
  set_background_inter(p, bkg, pos, 3);
  EXPECT_EQ(p.bgr[4], 2.0f);

  read_background_file(write_file("b4.bgr", "h\nh\n1 2\n"), "XYZ", p);
  EXPECT_EQ(diffpatt_message, " Not a valid mode");
  read_background_file(write_file("b5.bgr", "h\nh\n1 zz\n"), "INT", p);
  EXPECT_EQ(diffpatt_message, " Error reading background file!");
  read_background_file(temp_path("none.bgr"), "INT", p);
  EXPECT_EQ(diffpatt_message.str(), " The file " + temp_path("none.bgr") + " doesn't exist");
}

}  // namespace
