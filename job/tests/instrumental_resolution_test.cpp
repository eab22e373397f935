// Resolution files: the three readings, the keep-open chain, the faults of a
// file, the instrumental widths and the listing.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/units.h"
#include "job/instrumental_resolution.h"
#include "job/pseudo_voigt_mod.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job_test_support.h"

namespace {

class resolution : public scratch_folder {
 protected:
  // The order matters: the arrays are sized from dims and NPATT, and Nph is set after init_val,
  // which puts it back to 1. resolution_file survives later calls of init_val, so tests that call
  // it again still read inst.irf.
  void SetUp() override {
    scratch_folder::SetUp();
    deallocate_all();
    job.dims = {10, 20, 10, 10};
    job.NPATT = 3;
    allocate_arrays();
    init_val();
    job.Nph = 2;
    reset_irf_chain();
    for (int p = 1; p <= 7; ++p) resolution_file(p) = "inst.irf";
  }
  // Units 13 (the resolution file) and 7 (the listing) are closed before the base class tears down
  // its folder, so that a test that stopped early leaves no file open there.
  void TearDown() override {
    reset_irf_chain();
    unit_close(13);
    unit_close(7);
    deallocate_all();
    scratch_folder::TearDown();
  }
  static std::string err() { return std::string(error_text.trimmed()); }
};

// Walks one file through the keywords. The first line is the title, the comment and the blank line
// are passed over, and the second row of six numbers ends the reading: the closing WAVE 9 9 9 must
// leave lambda1 at 1.5405.
TEST_F(resolution, constant_wavelength_reading) {
  write_file("inst.irf",
             "Diffractometer D2 ireso 2\n! comment\n\nJOBT xrc\nWAVE 1.5405 1.5443 0.48\nTHRG 5 0.05 120\nCTHM 0.8\n"
             "RKK 0.3\nGEOM trmf 0.25\nPROF 5 0.1 0.2 0.3\nASYM 0.02 0.03\n 0.1 -0.2 0.3 0.01 0.02 0.03\n"
             " 0.4 -0.5 0.6 0.04 0.05 0.06\nWAVE 9 9 9\n");
  job.pattern(1).Res = 2;
  job.NPATT = 1;
  read_irf(1);
  ASSERT_EQ(error_flag, 0) << err();
  const pcr_pattern& p = job.pattern(1);
  EXPECT_EQ(std::string(irf_title.trimmed()), "Diffractometer D2 ireso 2");
  EXPECT_EQ(p.Job, 2);
  EXPECT_EQ(p.lambda1, 1.5405f);
  EXPECT_EQ(p.Ratio, 0.48f);
  EXPECT_EQ(p.lambda_weight, 1.0f);
  EXPECT_EQ(p.Thmax, 120.0f);
  EXPECT_EQ(p.Cthm, 0.8f);
  EXPECT_EQ(p.Rpolarz, 0.3f);
  EXPECT_EQ(p.Ilo, 4);
  EXPECT_EQ(p.PSD, 0.25f);
  EXPECT_EQ(p.Npr, 5);
  // The three numbers after PROF 5 go to profile values 17, 15 and 16, in that order. Checking
  // both phase 1 and phase 2 shows that they are handed to the phases of the job and not just to
  // the first.
  EXPECT_EQ(job.phase(2).pat(1).profile_value(17), 0.1f);
  EXPECT_EQ(job.phase(2).pat(1).profile_value(15), 0.2f);
  EXPECT_EQ(job.phase(1).pat(1).profile_value(16), 0.3f);
  EXPECT_EQ(irf_row(1)(1)(2), -0.2f);
  EXPECT_EQ(irf_row(1)(2)(6), 0.06f);
  // ASYM fills columns 4 and 5 of the first list row, the columns that an asymmetry table would
  // use, so 0.03 lands in column 5.
  EXPECT_EQ(irf_list(1)(1)(5), 0.03f);
  EXPECT_EQ(wave_given(1) + range_given(1) + cthm_given(1) + rkk_given(1) + geom_given(1) + asym_given(1), 6);
  EXPECT_FALSE(unit_connected(13));
}

// Each case starts from init_val, so a value the file does not give shows its default. Job 2 after
// the empty file is such a default, while neutrons replace both Job and the 0.7 given by CTHM.
TEST_F(resolution, constant_wavelength_cases) {
  struct c {
    const char* what;
    const char* file;
    std::function<void()> check;
  };
  const std::vector<c> cases = {
      {"neutrons: Cthm 0 at the end", "t\nJOBT neutrons\nCTHM 0.7\n", [] {
         EXPECT_EQ(job.pattern(1).Job, 1);
         EXPECT_EQ(job.pattern(1).Cthm, 0.0f);
       }},
      {"profile 7 leaves the phases alone", "t\nPROF 7 0.5 0.5 0.5\n", [] {
         EXPECT_EQ(job.pattern(1).Npr, 7);
         EXPECT_EQ(job.phase(1).pat(1).profile_value(17), 0.0f);
       }},
      {"one row: row 2 is row 1 and the next line is consumed", "t\n1 2 3 4 5 6\nWAVE 2 2 0.5\n", [] {
         // A first row of numbers makes the reader take the next line as the second row. WAVE is
         // not one, so row 1 is copied to row 2 and the WAVE line is lost.
         EXPECT_EQ(irf_row(1)(2)(3), 3.0f);
         EXPECT_EQ(wave_given(1), 0);
       }},
      {"trmb alone", "t\nGEOM trmb\n", [] { EXPECT_EQ(job.pattern(1).Ilo, 2); }},
      {"synchrotron value", "t\nGEOM SYNC 0.9\n", [] {
         EXPECT_EQ(job.pattern(1).Ilo, 3);
         EXPECT_EQ(job.pattern(1).Rpolarz, 0.9f);
         EXPECT_EQ(rkk_given(1), 1);
       }},
      {"psd without its value keeps PSD", "t\nGEOM psd\n", [] {
         EXPECT_EQ(job.pattern(1).Ilo, 1);
         EXPECT_EQ(job.pattern(1).PSD, 0.0f);
       }},
      {"an empty file reads as empty", "", [] {
         EXPECT_EQ(job.pattern(1).Job, 2);
         EXPECT_EQ(geom_given(1), 0);
       }},
  };
  for (const c& x : cases) {
    SCOPED_TRACE(x.what);
    init_val();
    job.NPATT = 1;
    // init_val has just set Nph to 1, so it is raised again for each case.
    job.Nph = 2;
    write_file("inst.irf", x.file);
    read_irf(1);
    EXPECT_EQ(error_flag, 0) << err();
    x.check();
    reset_irf_chain();
  }
}

TEST_F(resolution, faults_name_the_file_line_and_what_was_expected) {
  struct c {
    // Copied to Res and Uni of pattern 1; they decide which reading the text gets. Uni 1 with Res
    // 5 selects the time-of-flight keywords.
    int res, uni;
    const char* file;
    const char* error;
  };
  const c cases[] = {
      {0, 0, "t\nWAVE 1.5 x 0.5\n", " => Error in the resolution file inst.irf at line 2: three numbers after WAVE"},
      {0, 0, "t\n! c\n1 2 three 4 5 6\n",
       " => Error in the resolution file inst.irf at line 3: a keyword or six numbers U V W X Y Z"},
      {4, 0, "t\nmany\n", " => Error in the resolution file inst.irf at line 2: the number of table entries"},
      {4, 0, "t\n101\n",
       " => Error in the resolution file inst.irf at line 2: the number of table entries of at most 100"},
      {4, 0, "t\n2\n10 0.1 0.2\n20 0.1\n",
       " => Error in the resolution file inst.irf at line 4: 2 entries of 3 numbers"},
      {5, 1, "t\nSIGMA 1 2\n", " => Error in the resolution file inst.irf at line 2: 3 numbers after SIGMA"},
      {5, 1, "t\nTOFRG 1 2 3\nsomething else\n",
       " => Error in the resolution file inst.irf at line 3: a keyword, a comment or END"},
      {5, 1, "t\nLISTALFBET 200\n",
       " => Error in the resolution file inst.irf at line 2: the number of entries after LISTALFBET of at most 100"},
  };
  for (const c& x : cases) {
    SCOPED_TRACE(x.file);
    init_val();
    job.NPATT = 1;
    job.pattern(1).Res = x.res;
    job.pattern(1).Uni = x.uni;
    write_file("inst.irf", x.file);
    read_irf(1);
    EXPECT_EQ(error_flag, 1);
    EXPECT_EQ(err(), x.error);
    // A fault must also release the unit and end the chain, or the next read could go on in the
    // middle of the bad file.
    EXPECT_FALSE(unit_connected(13));
    EXPECT_EQ(irf_keep_open, 0);
  }
  init_val();
  read_irf(8);
  EXPECT_EQ(err(), "The external instrumental function can be given only for   7 patterns!");
  init_val();
  resolution_file(1) = "missing.irf";
  read_irf(1);
  EXPECT_EQ(err(), "Error opening Instrumental Resolution File: missing.irf");
}

// Patterns 1 and 2 share a file with two banks, each closed by END, and pattern 3 names another.
// The calls must follow pattern order, since the second read goes on where the first one stopped.
TEST_F(resolution, time_of_flight_and_the_keep_open_chain) {
  write_file("inst.irf",
             "TOF bank\nJOBT tofc\nNPROF 9\nD2TOF 7000 -2 5\nTOFRG 1000 5 20000\nTWOTH 145\nSIGMA 1 2 3\n"
             "GAMMA 4 5 6\nALFBE 0.1 0.2 0.3 0.4\nD2TOT 1 2 3 4\nALFBT 5 6 7 8\nLISTALFBET 2\n1.0 0.1 0.01\n"
             "2.0 0.2 0.02\nEND\n! second bank\nJOBT tof\nD2TOF 6000 -1\nEND\n");
  write_file("other.irf", "title\nJOBT tof\nEND\n");
  for (int p = 1; p <= 3; ++p) {
    job.pattern(p).Uni = 1;
    job.pattern(p).Res = 5;
  }
  resolution_file(3) = "other.irf";
  read_irf(1);
  ASSERT_EQ(error_flag, 0) << err();
  const pcr_pattern& a = job.pattern(1);
  EXPECT_EQ(a.Job, -3);
  EXPECT_EQ(a.Npr, 9);
  EXPECT_EQ(a.Dtt1_i, 7000.0f);
  EXPECT_EQ(a.Zero_i, 5.0f);
  EXPECT_EQ(a.Thmax, 20000.0f);
  EXPECT_EQ(job.pattern(1).irf_tof_max(), 20000.0f);
  EXPECT_EQ(a.TwoThetaBank, 145.0f);
  EXPECT_EQ(job.pattern(1).Gamma0_i(), 6.0f);
  EXPECT_EQ(job.pattern(1).Beta1_i(), 0.4f);
  EXPECT_EQ(job.pattern(1).Beta1t_i(), 8.0f);
  EXPECT_EQ(a.wcross_i, 4.0f);
  EXPECT_EQ(irf_count(1), 2);
  EXPECT_EQ(irf_list(1)(2)(3), 0.02f);
  EXPECT_EQ(list_given(1), 1);
  EXPECT_EQ(irf_keep_open, 1);  // pattern 2 names the same file
  EXPECT_TRUE(unit_connected(13));
  // Set before the read because D2TOF 6000 -1 has no third number; the 9 has to come through
  // unchanged.
  job.pattern(2).Zero_i = 9;
  read_irf(2);  // goes on after END, without a title
  EXPECT_EQ(job.pattern(2).Job, -1);
  EXPECT_EQ(job.pattern(2).Dtt1_i, 6000.0f);
  EXPECT_EQ(job.pattern(2).Zero_i, 9.0f);  // two numbers keep Zero_i
  // Pattern 3 names other.irf, so nothing is left to continue and the unit is closed after pattern
  // 2.
  EXPECT_EQ(irf_keep_open, 0);
  EXPECT_FALSE(unit_connected(13));
  read_irf(3);
  EXPECT_EQ(std::string(irf_title.trimmed()), "title");

  // A chain left by a read that stopped does not lead another read astray.
  read_irf(1);
  EXPECT_EQ(irf_keep_open, 1);
  // The chain now waits for pattern 2. Going on from there would give pattern 1 the second bank
  // and 6000; opening the file again gives 7000.
  read_irf(1);  // not the pattern the chain expects: the file opens afresh
  EXPECT_EQ(job.pattern(1).Dtt1_i, 7000.0f);
  reset_irf_chain();
  EXPECT_FALSE(unit_connected(13));
  // A sticky error flag does not stop a good read.
  error_flag = 1;
  read_irf(3);
  EXPECT_EQ(std::string(irf_title.trimmed()), "title");
}

TEST_F(resolution, tables_and_widths) {
  write_file("inst.irf", "t\nWAVE 1.54 1.54 0.5\n3\n10 0.1 0.01 0.5 0.6\n20 0.3 0.02 0.7 0.8\n40 0.5 0.04 0.9 1.0\n");
  // Res 8 reads entries of five numbers: position, Gaussian width, Lorentzian width and two
  // asymmetry values.
  job.pattern(1).Res = 8;
  read_irf(1);
  ASSERT_EQ(error_flag, 0) << err();
  EXPECT_EQ(wave_given(1), 1);
  EXPECT_EQ(irf_count(1), 3);
  struct w { float tt, g, c, sl; };
  // Outside the table the end entries hold: 5 takes the values at 10, and 50 those at 40. Between
  // entries the widths are linear: 30 is halfway from 20 to 40, so g is (0.3 + 0.5) / 2 = 0.4 and
  // GGI becomes 0.16.
  const w cases[] = {{5, 0.1f, 0.01f, 0.5f}, {20, 0.3f, 0.02f, 0.7f}, {30, 0.4f, 0.03f, 0.8f}, {50, 0.5f, 0.04f, 0.9f}};
  for (const w& x : cases) {
    apply_irf_cw(1, 1, 3, x.tt, 0, 0, 1);
    EXPECT_FLOAT_EQ(job.w.GGI(3, 1), x.g * x.g) << x.tt;
    EXPECT_FLOAT_EQ(job.w.CCI(3, 1), x.c) << x.tt;
    EXPECT_FLOAT_EQ(job.w.SL_I(3, 1), x.sl) << x.tt;
  }
  // Reflection indices outside the arrays are refused.
  error_flag = 0;
  // The arrays were sized for 20 reflections and 3 patterns, so reflection 21 here and pattern 4
  // in the next call are each one too far.
  apply_irf_cw(1, 1, 21, 20, 0, 0, 1);
  EXPECT_EQ(error_flag, 1);
  error_flag = 0;
  apply_irf_tof(4, 1, 1.0f);
  EXPECT_EQ(error_flag, 1);

  // The formulas of Res -1, 1, 2 and 3.
  const float U = 0.01f, V = 0.02f, W = 0.03f, X = 0.04f, Y = 0.05f, Z = 0.06f;
  const float row[6] = {U, V, W, X, Y, Z};
  // The rows are filled directly, without a file, so only the formulas are under test. asym_given
  // and column 4 then supply the 0.2 expected in SL_I.
  for (int j = 1; j <= 6; ++j) irf_row(2)(1)(j) = row[j - 1];
  asym_given(2) = 1;
  irf_list(2)(1)(4) = 0.2f;
  // Plain inputs, not the tangent and cosine of one angle. Res 1 gives GGI = 0.0009 + 0.006 + 0.03
  // = 0.0369. The comparisons are exact, so the expected expressions must keep the order of
  // operations used by apply_irf_cw.
  const float tt = 30, t = 0.3f, t2 = t * t, c = 0.95f;
  job.pattern(2).Res = 1;
  apply_irf_cw(2, 1, 1, tt, t2, t, c);
  EXPECT_EQ(job.w.GGI(1, 2), U * t2 + V * t + W);
  EXPECT_EQ(job.w.CCI(1, 2), X * t + Y / c + Z);
  EXPECT_EQ(job.w.SL_I(1, 2), 0.2f);
  job.pattern(2).Res = 2;
  apply_irf_cw(2, 1, 1, tt, t2, t, c);
  // Res 2 takes the Lorentzian width as a polynomial in the angle itself: (0.04 * 30 + 0.05) * 30
  // + 0.06 = 37.56.
  EXPECT_EQ(job.w.CCI(1, 2), (X * tt + Y) * tt + Z);
  job.pattern(2).Res = 3;
  apply_irf_cw(2, 1, 1, tt, t2, t, c);
  EXPECT_EQ(job.w.GGI(1, 2), (U * tt + V) * tt + W);
  job.pattern(2).Res = -1;
  apply_irf_cw(2, 1, 1, tt, t2, t, c);
  float hg, hl;
  // For Res -1 the Gaussian width sqrt(0.0369) and the Lorentzian width 0.04 + 0.05 * 30 = 1.54
  // first go through keijser; what it returns is stored, the Gaussian part squared.
  keijser(std::sqrt(U * t2 + V * t + W), X + Y * tt, hg, hl);
  EXPECT_EQ(job.w.GGI(1, 2), hg * hg);
  EXPECT_EQ(job.w.CCI(1, 2), hl);

  // Time of flight: alpha and beta interpolated by d-spacing, not squared.
  irf_count(3) = 2;
  irf_list(3)(1)(1) = 1; irf_list(3)(1)(2) = 0.1f; irf_list(3)(1)(3) = 0.01f;
  irf_list(3)(2)(1) = 2; irf_list(3)(2)(2) = 0.3f; irf_list(3)(2)(3) = 0.03f;
  // 1.5 is halfway between the entries at 1 and 2, which gives 0.2 and 0.02.
  apply_irf_tof(3, 2, 1.5f);
  EXPECT_FLOAT_EQ(job.w.GGI(2, 3), 0.2f);
  EXPECT_FLOAT_EQ(job.w.CCI(2, 3), 0.02f);
}

// Comment lines between a table's count and its entries, and among them, are
// passed over (the template editor writes a column heading there).
TEST_F(resolution, comments_inside_a_table) {
  write_file("inst.irf", "t ireso 4\n!   Points\n   3\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n"
                         "  10 0.1 0.01\n# the middle\n  20 0.3 0.02\n  40 0.5 0.04\n");
  job.pattern(1).Res = 4;
  read_irf(1);
  ASSERT_EQ(error_flag, 0) << err();
  // The count covers entries only. If a comment line used up one of the three, the entry at 40
  // would be missing.
  EXPECT_EQ(irf_count(1), 3);
  EXPECT_FLOAT_EQ(irf_list(1)(2)(1), 20.0f);
  EXPECT_FLOAT_EQ(irf_list(1)(3)(3), 0.04f);
}

TEST_F(resolution, listing) {
  write_file("inst.irf", "Title line\n2\n10 0.1 0.01\n20 0.3 0.02\n");
  job.pattern(1).Res = 4;
  job.pattern(1).Npr = 7;
  read_irf(1);
  ASSERT_TRUE(unit_open(7, "list.out", unit_mode::write));
  write_irf_info(1);
  // Closed before read_file, so that the whole listing is in the file when it is compared.
  unit_close(7);
  EXPECT_EQ(read_file("list.out"),
            " => Instrumental Resolution read from file: inst.irf\n"
            " => Title of data: Title line\n\n"
            " => The resolution function is IRESOL:   4 for profile function #   7\n"
            "    Input resolution parameters:\n\n"
            "    2-Theta    Gaussian-HW   Lorentzian-HW\n\n"
            "     10.0000      0.100000       0.010000\n"
            "     20.0000      0.300000       0.020000\n"
            " \n");
}

// Every fixture cut after each of its lines, and some bytes that are no
// resolution file: a fault or a partial read, never a crash.
TEST_F(resolution, cut_files_and_noise) {
  const std::string files[] = {
      "t\nJOBT xrc\nWAVE 1.5405 1.5443 0.48\nGEOM psd 3\nPROF 5 0.1 0.2 0.3\n1 2 3 4 5 6\n7 8 9 10 11 12\n",
      "t\nJOBT tof\nD2TOF 7000 -2 5\nLISTALFBET 3\n1 2 3\n4 5 6\n7 8 9\nALFBE 1 2 3 4\nEND\n",
      "t\nWAVE 1 1 1\n3\n10 1 2 3 4\n20 1 2 3 4\n30 1 2 3 4\n",
      "\xff\x00\nLISTALFBET -1\n=\n\t\t\n", std::string(500, '9') + "\n" + std::string(300, ' ') + "JOBT"};
  // Runs parallel to files through f: the pair at index f goes with the text at index f, so a new
  // text needs a new pair.
  const int kinds[][2] = {{2, 0}, {5, 1}, {8, 0}, {5, 1}, {0, 0}};
  int f = 0;
  for (const std::string& text : files) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      // Cuts at the full length, just before each newline and at every seventh byte, so lines end
      // early in the middle of keywords and numbers as well.
      if (cut != text.size() && text[cut] != '\n' && cut % 7 != 0) continue;
      init_val();
      job.NPATT = 1;
      fuzz_resolution_file(reinterpret_cast<const std::uint8_t*>(text.data()), cut, kinds[f][0], kinds[f][1]);
      EXPECT_FALSE(unit_connected(13));
    }
    ++f;
  }
}

// Runs of blanks count as one separator, and blanks at either end add nothing. With a comma the
// empty item in "a,b,,c" is not counted, hence 3 and not 4.
TEST(resolution_items, num_items) {
  EXPECT_EQ(num_items("  1.0   2.0    3.0   "), 3);
  EXPECT_EQ(num_items(""), 0);
  EXPECT_EQ(num_items("   "), 0);
  EXPECT_EQ(num_items("7000 -2"), 2);
  EXPECT_EQ(num_items("a,b,,c", ','), 3);
}

}  // namespace
