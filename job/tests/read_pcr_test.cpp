// The control file's frame, job section and pattern section: jobs written,
// read back and written again byte for byte over the branches of the layout;
// bad files with their messages and line numbers; every cut of a file reads
// to an error or to the job, never a crash; the save that leaves the old file
// whole; the trace of a read.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fortran_format.h"
#include "base/units.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "control_file_folder.h"
#include "job_test_support.h"
#include "text/string_utilities.h"

namespace {

class control_file : public control_file_folder {
 protected:
};

// A new job of n patterns with one phase and nothing refined.
void new_job(int npatt, const char* title) {
  deallocate_all();
  job.dims = job_dimensions{};
  job.NPATT = npatt;
  allocate_arrays();
  init_val();
  // What init_val keeps from job to job.
  for (int n = 1; n <= max_phases; ++n) {
    job.phase(n).Ext_Model = 0;
    job.phase(n).domain_set = 0;
    job.phase(n).size_conditions = {};
    job.phase(n).shift_conditions = {};
  }
  job.title = title;
  job.single_pattern_form = npatt == 1 && std::string_view(title).substr(0, 4) == "COMM" ? 1 : 0;
  job.Nph = 1;
  job.phase(1).spg_symbol = "P 1";
  job.Chi2 = 0;  // init_val keeps what a read takes before it
  job.Opt = job.Aut = 0;
  job.Cry = 0;
  job.NCY = 5;
  job.Eps = 0.2f;
  job.R_at = job.R_an = job.R_pr = job.R_gl = 1.0f;
  for (int p = 1; p <= npatt; ++p) {
    pcr_pattern& r = job.pattern(p);
    r.refine_flag = 1;
    r.Job = 0;
    r.W_PAT = 1.0f / static_cast<float>(npatt);  // the weights as the reader normalises them
    r.Nba_sign = 1;
    r.lambda1 = 1.54056f;
    r.Lambda2 = 1.54439f;
    r.Ratio = 0.5f;
    r.Wdt = 8.0f;
    r.Thmin = 10.0f;
    r.Step = 0.02f;
    r.Thmax = 120.0f;
    r.lambda_weight = 1.0f;
  }
}

// The editor's protocol around a write: Nba positive again.
void unsign_nba() {
  for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
}

// The phase of these jobs as a read completes it from the patterns (they
// test the job and pattern sections; the phase tests are elsewhere).
void complete_phase() {
  pcr_phase& ph = job.phase(1);
  for (int p = 1; p <= job.NPATT; ++p) {
    pcr_phase_pattern& q = ph.pat(p);
    if (p == 1 || job.single_pattern_form == 0) q.contrib = 1;
    if (Int(p) != 0 || (job.Cry != 0 && job.Cry != 4)) q.Irf = 4;
    if (std::fabs(q.Pr1()) + std::fabs(q.Pr2()) + std::fabs(q.Pr3()) < 0.01f) q.Pr3() = 1.0f;
    if (q.Brind < 1.0e-15f) q.Brind = 1.0f;
    if (std::abs(q.Irf) == 4 && q.RMua < 1.0e-5f) q.RMua = 1.0f;
    if (q.Npr == 0) q.Npr = job.pattern(p).Npr;
    if (q.Jtyp == 0) q.Jtyp = job.pattern(p).Job;
  }
}

std::string write_text() {
  complete_phase();
  const std::string t = pcr_text(0, 0);
  unsign_nba();
  return t;
}

struct layout_case {
  const char* what;
  int npatt;
  const char* title;
  std::function<void()> setup;
  std::function<void()> check;  // on the job read back
};

void background_points(int p, int n, bool codes) {
  pcr_pattern& r = job.pattern(p);
  r.Nba = n;
  for (int j = 1; j <= n; ++j) {
    r.bkg_pos(j) = 10.0f + 5.0f * static_cast<float>(j);
    r.value(12 + j) = 100.0f + static_cast<float>(j);
    r.code(12 + j) = codes ? 10.0f * static_cast<float>(j) + 1.0f : 0.0f;
  }
}

const std::vector<layout_case>& layout_cases() {
  static const std::vector<layout_case> cases = {
      {"single form, angle dispersive, points, regions, analytic factors, micro-absorption", 1, "COMM one pattern",
       [] {
         pcr_pattern& r = job.pattern(1);
         background_points(1, 4, true);
         r.Nex = 2;
         r.excluded(1) = {0.0f, 10.0f};
         r.excluded(2) = {118.5f, 180.0f};
         r.Nsc = 2;
         r.scattering(1).symbol = "fe+3";
         r.scattering(1).Dfp = -1.17f;
         for (int c = 1; c <= 9; ++c) r.scattering(1).values(c) = 0.5f * static_cast<float>(c);
         r.scattering(2).symbol = "O";
         r.scattering(2).kind = 2;
         r.MORE = 1;
         r.value(10) = 0.25f;
         r.code(10) = 31.0f;
         r.Ratio_sign = 1;
         r.Iabscor = 4;
         r.muR = 0.5f;
         job.pattern(1).value(9) = 1.54056f;
         job.n_refined = 3;
         job.Chi2 = 12.5f;
       },
       [] {
         const pcr_pattern& r = job.pattern(1);
         EXPECT_EQ(job.single_pattern_form, 1);
         EXPECT_EQ(r.Nba, 4);
         EXPECT_EQ(r.Nba_sign, 1);
         EXPECT_EQ(r.value(14), 102.0f);
         EXPECT_EQ(r.code(16), 41.0f);
         EXPECT_EQ(r.excluded(2).low, 118.5f);
         EXPECT_EQ(r.scattering(1).values(9), 4.5f);
         EXPECT_EQ(r.scattering(2).kind, 2);
         EXPECT_EQ(r.Ratio, 0.5f);
         EXPECT_EQ(r.Ratio_sign, 1);
         EXPECT_EQ(r.Iabscor, 4);
         EXPECT_EQ(r.muR, 0.5f);
         EXPECT_EQ(r.code(10), 31.0f);
         EXPECT_EQ(job.n_refined, 3);
         EXPECT_NEAR(job.Chi2, 12.5f, 1e-3);
       }},
      {"single form, time of flight", 1, "COMM tof",
       [] {
         pcr_pattern& r = job.pattern(1);
         r.Uni = 1;
         r.Npr = 9;
         r.Prf = 3;
         r.Wdt = 2.0f;
         r.Thmin = 1000.0f;
         r.Step = 5.0f;
         r.Thmax = 20000.0f;
         r.TwoThetaBank = 145.0f;
         r.value(2) = 7000.0f;
         r.code(2) = 21.0f;
       },
       [] {
         const pcr_pattern& r = job.pattern(1);
         EXPECT_EQ(r.Wdt, 2.0f);  // no floor on a time-of-flight line
         EXPECT_NEAR(r.TwoThetaBank, 145.0f, 1e-3);
         EXPECT_NEAR(r.value(9), 2.0f * std::sin(72.5 * 3.14159265358979 / 180.0), 1e-5);
         EXPECT_EQ(r.Thmax, 20000.0f);
       }},
      {"one pattern without COMM: multi-pattern form", 1, "plain title", nullptr,
       [] { EXPECT_EQ(job.single_pattern_form, 0); }},
      {"three patterns: each Uni, profiles with file codes, both micro-absorption and profiles", 3, "three",
       [] {
         job.pattern(2).Uni = 1;
         job.pattern(2).Npr = 10;
         job.pattern(2).Prf = 3;
         for (int k = 4; k <= 8; ++k) {
           job.pattern(2).value(k) = 0.5f * static_cast<float>(k);
           job.pattern(2).code(k) = 10.0f * static_cast<float>(k) + 1.0f;
         }
         job.pattern(2).TwoThetaBank = 90.0f;
         job.pattern(3).Uni = 2;
         job.pattern(3).TwoThetaBank = 10.0f;
         job.pattern(3).value(2) = 5.0f;
         job.pattern(1).MORE = 2;
         job.pattern(1).n_bkg_profiles = 2;
         job.pattern(1).value(213) = 1.5f;
         job.pattern(1).code(214) = 51.0f;
         bkg_profile_file(1)(1) = "bkg1";
         bkg_profile_file(1)(2) = "bkg2";
         job.pattern(2).MORE = 0;
         job.pattern(3).MORE = 0;
         job.pattern(1).MORE = 3;
         job.pattern(1).value(12) = 0.75f;
         job.pattern(2).refine_flag = 0;
         for (int p = 1; p <= 3; ++p) job.pattern(p).W_PAT = 0.5f;
       },
       [] {
         EXPECT_EQ(job.pattern(1).n_bkg_profiles, 2);
         EXPECT_EQ(bkg_profile_file(1)(2), text<9>("bkg2"));
         EXPECT_EQ(job.pattern(1).code(214), 51.0f);
         EXPECT_EQ(job.pattern(2).code(8), 81.0f);
         EXPECT_EQ(job.pattern(2).refine_flag, 0);
         EXPECT_NEAR(job.pattern(1).W_PAT + job.pattern(3).W_PAT, 1.0f, 1e-6);
       }},
      {"seven patterns, every background mode", 7, "seven",
       [] {
         const int modes[7] = {0, 1, -1, -2, -3, -4, -5};
         for (int p = 1; p <= 7; ++p) {
           pcr_pattern& r = job.pattern(p);
           const int m = modes[p - 1];
           if (m == -5) {
             background_points(p, 5, false);
           } else {
             r.Nba = std::abs(m);
           }
           r.Nba_sign = m < 0 ? -1 : 1;
           for (int k = 13; k <= 36; ++k) {
             r.value(k) = 1.0f + 0.25f * static_cast<float>(k);
             r.code(k) = k % 2 ? 0.0f : 10.0f * static_cast<float>(k) + 1.0f;
           }
           r.fourier_window = 3.5f;
         }
       },
       [] {
         EXPECT_EQ(job.pattern(3).Nba_sign, -1);
         EXPECT_EQ(job.pattern(4).fourier_window, 3.5f);
         EXPECT_EQ(job.pattern(7).Nba, 5);
         EXPECT_EQ(job.pattern(6).value(24), 7.0f);
       }},
      {"table scattering factors", 2, "tables",
       [] {
         pcr_pattern& r = job.pattern(2);
         r.Nsc = -1;
         r.scattering(1).symbol = "Mn";
         r.scattering(1).kind = 1;
         r.scattering(1).npoints = 3;
         for (int j = 1; j <= 3; ++j) {
           r.scattering(1).stl(j) = 0.1f * static_cast<float>(j);
           r.scattering(1).values(j) = 10.0f - static_cast<float>(j);
         }
         r.scattering(1).stl(4) = -100.0f;
       },
       [] {
         EXPECT_EQ(job.pattern(2).scattering(1).npoints, 3);
         EXPECT_EQ(job.pattern(2).scattering(1).stl(4), -100.0f);
         EXPECT_EQ(job.pattern(2).scattering(1).values(3), 7.0f);
       }},
      {"single crystal: no wavelength, range or background lines", 1, "COMM crystal",
       [] {
         job.Cry = 1;
         job.pattern(1).Nba = 0;
         job.pattern(1).Npr = 0;  // single-crystal jobs hold no profile function
       },
       [] { EXPECT_EQ(job.Cry, 1); }},
      {"no background profile under MORE 2 and 3: the blank codes record is read as such", 3, "no profiles",
       [] {
         job.pattern(1).MORE = 2;
         job.pattern(1).n_bkg_profiles = 0;
         job.pattern(2).MORE = 3;
         job.pattern(2).n_bkg_profiles = 0;
         job.pattern(2).value(12) = 0.75f;
         job.pattern(3).MORE = 2;
         job.pattern(3).n_bkg_profiles = 1;
         job.pattern(3).value(213) = 2.5f;
         job.pattern(3).code(213) = 41.0f;
       },
       [] {
         EXPECT_EQ(job.pattern(1).n_bkg_profiles, 0);
         EXPECT_EQ(job.pattern(2).n_bkg_profiles, 0);
         EXPECT_EQ(job.pattern(2).value(12), 0.75f);
         EXPECT_EQ(job.pattern(3).n_bkg_profiles, 1);
         EXPECT_EQ(job.pattern(3).value(213), 2.5f);
         EXPECT_EQ(job.pattern(3).code(213), 41.0f);
       }},
  };
  return cases;
}

TEST_F(control_file, written_read_and_written_again_byte_for_byte) {
  for (const layout_case& c : layout_cases()) {
    SCOPED_TRACE(c.what);
    new_job(c.npatt, c.title);
    if (c.setup) c.setup();
    const std::string first = write_text();
    read_text(first);
    ASSERT_EQ(findfmt_error, 0) << messages() << first;
    ASSERT_EQ(error_flag, 0) << error_text.view();
    c.check();
    const std::string second = write_text();
    EXPECT_EQ(second, first);
    // Two reads in turn give the second alone.
    read_text(second);
    EXPECT_EQ(write_text(), first);
  }
}

// The written text of each layout, comment lines included (the reader skips
// those, so no read-back sees them), against its reviewed copy in golden/.
// SUITE_WRITE_GOLDEN=1 rewrites the copies.
TEST_F(control_file, written_texts_are_the_reviewed_ones) {
  const std::vector<layout_case>& cases = layout_cases();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const layout_case& c = cases[n];
    SCOPED_TRACE(c.what);
    new_job(c.npatt, c.title);
    if (c.setup) c.setup();
    const std::string text = write_text();
    const std::string path = std::string(SUITE_TEST_DIR) + "/golden/control_file_layout_" + std::to_string(n + 1) + ".pcr";
    const char* rewrite = std::getenv("SUITE_WRITE_GOLDEN");
    if (rewrite && std::string(rewrite) == "1") {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream(path, std::ios::binary) << text;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << path;
  }
}

// The refine flags of the NPATT line are read from column 15 on.
TEST_F(control_file, npatt_flags_start_at_column_15) {
  new_job(2, "flags");
  const std::string t = write_text();
  const std::size_t at = t.find("\nNPATT");
  ASSERT_NE(at, std::string::npos) << t;
  const std::size_t end = t.find('\n', at + 1);
  //                     123456789012345678
  const std::string line = "NPATT   2     0 1";
  read_text(t.substr(0, at + 1) + line + t.substr(end));
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.NPATT, 2);
  EXPECT_EQ(job.pattern(1).refine_flag, 0);
  EXPECT_EQ(job.pattern(2).refine_flag, 1);
}

// Every written line with its positive real values pushed to the full width
// of their fields (the whole part all 9s, the exponent kept): the line still
// passes its template, and the job read from it writes the same line again.
std::string widened(const std::string& line) {
  std::string out = line;
  // Comment lines carry no values; the weights are renormalised after reading.
  if ((!line.empty() && line[0] == '!') || line.rfind("W_PAT", 0) == 0) return out;
  for (std::size_t i = 0; i < out.size();) {
    // Negative values are left alone: they stand for switches and end marks.
    const bool starts = (std::isdigit(static_cast<unsigned char>(out[i])) || out[i] == '.') &&
                        (i == 0 || out[i - 1] == ' ');
    if (!starts) {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool point = false;
    while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == '.')) point |= out[j++] == '.';
    const bool exponent = j < out.size() && (out[j] == 'E' || out[j] == 'e');
    // The whole part all 9s, the fraction 0s (a value a single-precision real holds exactly).
    if (point && (j == out.size() || out[j] == ' ' || exponent)) {
      bool fraction = false;
      for (std::size_t k = i; k < j; ++k) {
        if (out[k] == '.') fraction = true;
        else if (exponent) out[k] = k == i ? '0' : (fraction && k > i + 2 ? '0' : '9');
        else out[k] = fraction ? '0' : '9';
      }
    }
    while (j < out.size() && out[j] != ' ') ++j;  // the exponent stays as written
    i = j;
  }
  return out;
}

TEST_F(control_file, values_that_fill_their_fields_read_and_write_back) {
  int lines_widened = 0;
  for (const layout_case& c : layout_cases()) {
    SCOPED_TRACE(c.what);
    new_job(c.npatt, c.title);
    if (c.setup) c.setup();
    std::istringstream in(write_text());
    std::string text, line;
    while (std::getline(in, line)) {
      const std::string w = widened(line);
      lines_widened += w != line;
      text += w + "\n";
    }
    read_text(text);
    ASSERT_EQ(findfmt_error, 0) << messages() << text;
    ASSERT_EQ(error_flag, 0) << error_text.view();
    const std::string second = write_text();
    // The reader's corrections of an integrated-intensity block (its cell
    // codes 0, Ext-Model 1 with a refined Ext1) change a widened file once;
    // what it writes then stays.
    if (job.Cry == 0) EXPECT_EQ(second, text);
    read_text(second);
    EXPECT_EQ(write_text(), second);
  }
  EXPECT_GT(lines_widened, 20);
}

TEST_F(control_file, resolution_files_are_named_and_read) {
  write_file("inst.irf", "Diffractometer ireso 2\nJOBT xrc\nWAVE 1.5405 1.5443 0.48\nCTHM 0.8\n");
  new_job(1, "COMM irf");
  job.pattern(1).Res = 2;
  job.pattern(1).Job = 2;  // as the resolution file's JOBT gives it
  resolution_file(1) = "inst.irf";
  job.pattern(1).Cthm = 0.8f;
  job.pattern(1).Ioc = 1;
  job.pattern(1).lambda1 = 1.5405f;  // the resolution file's wavelengths win
  job.pattern(1).Lambda2 = 1.5443f;
  job.pattern(1).Ratio = 0.48f;
  job.pattern(1).Thmax = 150.0f;  // a range below the resolution file's keeps the file's
  const std::string first = write_text();
  EXPECT_NE(first.find("!  Resolution file for Pattern#   1\ninst.irf\n"), std::string::npos);
  read_text(first);
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.pattern(1).Cthm, 0.8f);
  const std::string again = write_text();
  EXPECT_EQ(again, first);
  for (std::size_t k = 0; k < again.size() && k < first.size(); ++k)
    if (again[k] != first[k]) {
      ADD_FAILURE() << "first difference: " << first.substr(k > 40 ? k - 40 : 0, 80) << "\n" << again.substr(k > 40 ? k - 40 : 0, 80);
      break;
    }
  std::filesystem::remove("inst.irf");
  read_text(first);
  EXPECT_EQ(findfmt_error, 100);
  EXPECT_NE(messages().find("The IRF file: inst.irf does not exist! -> Pattern#  1"), std::string::npos);
}

// Time-of-flight patterns whose resolution file gives the instrumental
// constants: the shifted values are shown as comments, the shifts are kept.
TEST_F(control_file, time_of_flight_resolution_files) {
  write_file("tof.irf", "TOF bank\nJOBT tofc\nNPROF 9\nD2TOF 7000 -2 5\nTOFRG 1000 5 20000\nTWOTH 145\nEND\n");
  for (int res : {5, 6}) {
    SCOPED_TRACE(res);
    new_job(1, "COMM tof resolution");
    pcr_pattern& r = job.pattern(1);
    r.Uni = 1;
    r.Res = res;
    r.Job = -3;  // as the resolution file gives them
    r.Npr = 9;
    r.Prf = 3;
    r.Ioc = 1;
    r.Wdt = 2.0f;
    r.Thmin = 1000.0f;
    r.Step = 5.0f;
    r.Thmax = 20000.0f;
    r.value(1) = 1.5f;   // shifts
    r.value(2) = -2.0f;
    r.value(5) = 0.25f;
    r.TwoThetaBank = 145.0f;
    resolution_file(1) = "tof.irf";
    read_irf(1);  // the job as a read leaves it: the file's constants held
    ASSERT_EQ(error_flag, 0) << error_text.view();
    const std::string first = write_text();
    read_text(first);
    ASSERT_EQ(findfmt_error, 0) << messages() << first;
    ASSERT_EQ(error_flag, 0) << error_text.view();
    EXPECT_EQ(job.pattern(1).value(1), 1.5f);
    if (res == 5) EXPECT_EQ(job.pattern(1).Dtt1_i, 7000.0f);
    const std::string second = write_text();
    EXPECT_EQ(second, first);
    if (res == 5)
      EXPECT_NE(second.find("!       6.50000    6998.00000      -2.00000     145.00000\n"), std::string::npos) << second;
    else
      EXPECT_NE(second.find("! Instrumental    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF\n"
                            "!                    0.25000"),
                std::string::npos)
          << second;
  }
}

// A file edited by hand in the ways the reader tolerates reads as the same job.
TEST_F(control_file, tolerated_variants_read_as_the_same_job) {
  new_job(2, "variants");
  background_points(1, 3, true);
  job.pattern(2).Nba = 0;
  const std::string first = write_text();
  std::istringstream in(first);
  std::string line, edited;
  int n = 0;
  bool phase = false;  // the phase lines stay as written
  while (std::getline(in, line)) {
    ++n;
    phase = phase || line.rfind("!---", 0) == 0;
    const bool direct = phase || n == 1 || line.rfind("NPATT", 0) == 0 || line.rfind("W_PAT", 0) == 0 || line.rfind("p", 0) == 0;
    if (!direct && !line.empty() && line[0] != '!') {
      std::string t;
      for (char ch : line) t += ch == ' ' ? '\t' : ch;  // tabs for blanks
      line = "  " + t + "   ! a note";
      for (std::size_t q = line.find("E+"); q != std::string::npos; q = line.find("E+", q)) line[q] = 'D';
    }
    edited += line + "\n";
  }
  read_text(edited);
  ASSERT_EQ(findfmt_error, 0) << messages() << edited;
  EXPECT_EQ(write_text(), first);
}

struct bad_case {
  const char* what;
  std::function<std::string(std::string)> edit;
  int code;
  const char* message;
  int line;  // the line named, 0 when none
};

std::string replace_line(std::string text, int n, const std::string& with) {
  std::istringstream in(text);
  std::string line, out;
  int k = 0;
  while (std::getline(in, line)) out += (++k == n ? with : line) + "\n";
  return out;
}

TEST_F(control_file, bad_files_name_the_line_and_what_was_expected) {
  new_job(2, "bad");
  job.pattern(1).Nex = 1;
  job.pattern(1).excluded(1) = {0.0f, 5.0f};
  const std::string good = write_text();
  // Line 5 is the global job line, 7 and 8 the pattern job lines, 11 the
  // second data file.
  ASSERT_EQ(replace_line(good, 5, "   1   0   0   0   0   0   0"), good);
  const std::vector<bad_case> cases = {
      {"NPATT not a number", [](std::string t) { return replace_line(t, 2, "NPATT  x"); }, 100,
       "not a number from 1 to 7", 2},
      {"NPATT 8", [](std::string t) { return replace_line(t, 2, "NPATT  8  1 1 1 1 1 1 1 1"); }, 100,
       "not a number from 1 to 7", 2},
      {"a letter in the job line", [](std::string t) { return replace_line(t, 5, "   1   0   x   0   0   0   0"); }, 7,
       "Fields expected: Nph Dum Ias Nre Cry Opt Aut", 5},
      {"Nph 17", [](std::string t) { return replace_line(t, 5, "  17   0   0   0   0   0   0"); }, 100,
       "Number of phases (Nph):     17 is outside   0 to  16", 5},
      {"Uni 3", [](std::string t) {
         return replace_line(t, 7, "   0   0   0   1   0   0   0   0   0   0   3   0   0   0  !-> Patt#: 1");
       }, 100, "Kind of pattern (Uni):      3 is outside   0 to   2", 7},
      {"Nsc 17", [](std::string t) {
         return replace_line(t, 7, "   0   0   0   1  17   0   0   0   0   0   0   0   0   0  !-> Patt#: 1");
       }, 100, "(|Nsc|):     17 is outside   0 to  16", 7},
      {"Nba 201", [](std::string t) {
         return replace_line(t, 7, "   0   0 201   1   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1");
       }, 100, "Too many background points", 0},
      {"Nex 31", [](std::string t) {
         return replace_line(t, 7, "   0   0   0  31   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1");
       }, 100, "Too many excluded regions", 0},
      {"a missing data file", [](std::string t) { return replace_line(t, 11, "nofile.xy"); }, 100,
       "The data file: nofile.xy does not exist! -> Pattern#  2", 11},
      {"a limits line the file does not hold", [](std::string t) {
         return replace_line(t, 5, "   1   0   0   1   0   0   0");
       }, -1, "Fields expected: Parameter Low High Step BoundCond Name", 0},
      {"an empty file", [](std::string) { return std::string(); }, -2, "Error reading the *.PCR at the first line", 0},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    read_text(c.edit(good));
    EXPECT_EQ(findfmt_error, c.code) << messages();
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    if (c.line > 0) {
      char at[64];
      std::snprintf(at, sizeof at, "at line: %4d !", c.line);
      EXPECT_NE(messages().find(at), std::string::npos) << messages();
    }
    EXPECT_FALSE(unit_connected(channel_pcr_trace));
  }
}

// A cell that spans no volume is an error of its line; six zeros are a cell
// not typed yet (the editor's own blank phase) and read.
TEST_F(control_file, a_cell_without_volume_names_its_line) {
  new_job(1, "COMM cells");
  const std::string good = write_text();
  const std::string head = "#Cell Info\n";
  const std::size_t at = good.find(head);
  ASSERT_NE(at, std::string::npos);
  const int line = static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(at), '\n')) + 2;
  const struct {
    const char* cell;
    bool reads;
  } rows[] = {
      {"   0.000000   0.000000   0.000000  90.000000  90.000000  90.000000", false},
      {"   5.000000   5.000000   5.000000  90.000000  90.000000 180.000000", false},
      {"   5.000000   5.000000   5.000000   0.000000  90.000000  90.000000", false},
      {"   5.000000  -5.000000   5.000000  90.000000  90.000000  90.000000", false},
      {"   5.000000   5.000000   5.000000 120.000000 120.000000 120.000000", false},  // flat
      {"   5.000000   5.000000   5.000000 -90.000000  90.000000  90.000000", false},
      {"   5.000000   5.000000   5.000000  90.000000   0.000000   0.000000", false},
      {"   5.000000   5.000000   5.000000  60.000000  60.000000  91.000000", true},  // triclinic, near no cross term
      {"   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000", true},
      {"   5.000000   6.000000   7.000000  90.000000 100.000000  90.000000", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cell);
    read_text(replace_line(good, line, r.cell));
    if (r.reads) {
      EXPECT_EQ(findfmt_error, 0) << messages();
      continue;
    }
    EXPECT_EQ(findfmt_error, 100);
    EXPECT_NE(messages().find("The cell of phase  1 (pattern 1) has no volume: edges must be positive, angles between 0 "
                              "and 180 degrees"),
              std::string::npos)
        << messages();
    char where[64];
    std::snprintf(where, sizeof where, "at line: %4d !", line);
    EXPECT_NE(messages().find(where), std::string::npos) << messages();
  }
  // A number beyond single precision, in the cell or any other line read by
  // its fields, would be infinity.
  for (const std::string& bad : {replace_line(good, line, "   5.000000   5.000000      1e39  90.000000  90.000000  90.000000"),
                                 replace_line(good, line - 4, "   1e39   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000    0")}) {
    read_text(bad);
    EXPECT_EQ(findfmt_error, 100);
    EXPECT_NE(messages().find("A number on this line is beyond single precision"), std::string::npos) << messages();
  }
}

TEST_F(control_file, every_cut_of_a_file_reads_to_an_error_or_the_job) {
  new_job(3, "cuts");
  background_points(1, 3, true);
  job.pattern(2).Nba = 1;
  job.pattern(3).Nsc = -1;
  job.pattern(3).scattering(1).kind = 1;
  job.pattern(3).scattering(1).symbol = "Mn";
  job.pattern(3).scattering(1).npoints = 2;
  job.pattern(1).MORE = 3;
  job.pattern(1).n_bkg_profiles = 1;
  const std::string full = write_text();
  std::size_t pos = 0;
  int lines = 0;
  while ((pos = full.find('\n', pos)) != std::string::npos) {
    ++pos;
    ++lines;
    read_text(full.substr(0, pos));
    const bool complete = pos == full.size();
    if (complete) EXPECT_EQ(findfmt_error, 0) << messages() << full;
    else if (findfmt_error == 0) {
      // Only the trailing comment lines may be missing.
      EXPECT_EQ(full.substr(pos).find_first_not_of("!- \n"), std::string::npos) << lines;
    }
  }
  EXPECT_GT(lines, 40);
}

TEST_F(control_file, the_save_replaces_the_file_only_when_complete) {
  new_job(1, "COMM save");
  write_file("job.pcr", "old contents\n");
  job.Pcr = 1;
  write_pcr(0, 0);
  unsign_nba();
  EXPECT_EQ(findfmt_error, 0);
  EXPECT_EQ(read_file("job.pcr").substr(0, 9), "COMM save");
  EXPECT_FALSE(std::filesystem::exists("job.pcr.tmp"));
  // Into job.new when Pcr is not 1.
  job.Pcr = 0;
  write_pcr(0, 0);
  unsign_nba();
  EXPECT_TRUE(std::filesystem::exists("job.new"));
  // A folder that cannot be written: code 100, the old file whole.
  std::filesystem::create_directory("locked");
  write_file("locked/job.new", "old\n");
  std::filesystem::permissions("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  job_code = "locked/job";
  write_pcr(0, 0);
  unsign_nba();
  std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_EQ(findfmt_error, 100);
    EXPECT_NE(messages().find("Error opening file: locked/job.new"), std::string::npos);
    EXPECT_EQ(read_file("locked/job.new"), "old\n");
  }
  job_code = "job";
  // A target that is a folder cannot be replaced either.
  std::filesystem::create_directory("dir.new");
  job_code = "dir";
  write_pcr(0, 0);
  unsign_nba();
  EXPECT_EQ(findfmt_error, 100);
  EXPECT_TRUE(std::filesystem::is_directory("dir.new"));
  job_code = "job";
}

TEST_F(control_file, the_trace_holds_every_line_consumed_and_is_closed) {
  new_job(2, "trace print_pcr");
  background_points(2, 2, true);
  const std::string text = write_text();
  read_text(text);
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_FALSE(unit_connected(channel_pcr_trace));
  // Every line of the file, once and in order (trailing blanks trimmed).
  std::string expected;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) expected += std::string(trim_right(line)) + "\n";
  EXPECT_EQ(read_file("debug_PCR.lst"), expected);
  // The single-pattern form steps back over its job line: it is traced once.
  new_job(1, "COMM print_pcr");
  const std::string one = write_text();
  read_text(one);
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(read_file("debug_PCR.lst"), one);
}

TEST_F(control_file, weights_and_job_flags_after_reading) {
  new_job(2, "weights");
  job.pattern(1).refine_flag = 0;
  job.pattern(2).refine_flag = 0;
  job.pattern(1).W_PAT = 0.3f;
  job.pattern(2).W_PAT = 0.6f;
  job.Opt = 5;
  const std::string t = write_text();
  read_text(replace_line(t, 5, "   1   0   0   0   0   5   2"));
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.pattern(1).W_PAT, 0.3f);  // no refined pattern: weights as read
  EXPECT_EQ(job.pattern(2).W_PAT, 0.6f);
  EXPECT_EQ(job.Opt, 0);                   // only 1 switches them on
  EXPECT_EQ(job.Aut, 0);
  // Weights that do not read are an error of their line, never 1.0.
  for (const char* w : {"W_PAT  x y", "W_PAT   0.600 0.400Q", "W_PAT   0.6x00 0.400", "W_PAT   0.600 Q",
                        "W_PAT   nan 0.400", "W_PAT   0.600 1e39"}) {
    SCOPED_TRACE(w);
    read_text(replace_line(t, 3, w));
    EXPECT_EQ(findfmt_error, 100);
    EXPECT_NE(messages().find("The weights of the patterns on the W_PAT line do not read as 2 numbers"),
              std::string::npos)
        << messages();
    EXPECT_NE(messages().find("at line:    3 !"), std::string::npos) << messages();
  }
}

// The reader's rarely used rules and the writer's choice of form.
TEST_F(control_file, output_flags_bank_angles_and_the_form_of_a_one_pattern_job) {
  // A pattern with a resolution file and Ioc 0 reads with Ioc 1, in both forms
  // of the output-flag line; a pattern without one keeps its 0.
  write_file("inst.irf", "Diffractometer ireso 2\nJOBT xrc\nWAVE 1.5405 1.5443 0.48\nCTHM 0.8\n");
  for (const int npatt : {1, 2}) {
    SCOPED_TRACE(npatt);
    new_job(npatt, npatt == 1 ? "COMM irf" : "two irf");
    for (int p = 1; p <= npatt; ++p) job.pattern(p).Ioc = 0;
    pcr_pattern& r = job.pattern(1);
    r.Res = 2;
    r.Job = 2;
    resolution_file(1) = "inst.irf";
    r.Cthm = 0.8f;
    r.lambda1 = 1.5405f;
    r.Lambda2 = 1.5443f;
    r.Ratio = 0.48f;
    r.Thmax = 150.0f;
    const std::string t = write_text();
    EXPECT_EQ(job.single_pattern_form, npatt == 1 ? 1 : 0);
    read_text(t);
    ASSERT_EQ(findfmt_error, 0) << messages() << t;
    EXPECT_EQ(job.pattern(1).Ioc, 1);
    if (npatt == 2) EXPECT_EQ(job.pattern(2).Ioc, 0);
  }
  resolution_file(1) = "";

  // A bank angle given as 2 sin(theta) (at most 2): the angle is found from it
  // and written back as the angle; the energy-dispersive constant follows
  // from 2 sin(theta) when none is given.
  for (const int uni : {1, 2}) {
    SCOPED_TRACE(uni);
    new_job(1, "COMM bank");
    pcr_pattern& r = job.pattern(1);
    r.Uni = uni;
    r.Npr = 9;
    r.Prf = 3;
    r.Wdt = 2.0f;
    r.Thmin = 1000.0f;
    r.Step = 5.0f;
    r.Thmax = 20000.0f;
    r.TwoThetaBank = 145.0f;
    r.value(2) = 0.0f;
    const std::string t = write_text();
    const std::string head = uni == 1 ? "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt# 1\n"
                                      : "!    Zero    Code      StE1    Code      StE2    Code    2sinTh  -> Patt# 1\n";
    const std::size_t at = t.find(head);
    ASSERT_NE(at, std::string::npos) << t;
    const std::size_t from = at + head.size(), end = t.find('\n', from);
    std::string zero_line = t.substr(from, end - from);
    ASSERT_EQ(zero_line.substr(zero_line.size() - 10), "   145.000") << zero_line;
    zero_line.replace(zero_line.size() - 10, 10, "     1.300");
    read_text(t.substr(0, from) + zero_line + t.substr(end));
    ASSERT_EQ(findfmt_error, 0) << messages();
    EXPECT_NEAR(job.pattern(1).TwoThetaBank, 81.0832f, 1e-3);  // 2 asin(0.65)
    EXPECT_NEAR(job.pattern(1).value(9), 1.3f, 1e-6);
    EXPECT_EQ(job.pattern(1).code(9), 0.0f);
    const float dtt1 = uni == 2 ? 12.398419f / 1.3f : 0.0f;
    EXPECT_NEAR(job.pattern(1).value(2), dtt1, 1e-4);
    const std::string again = write_text();
    const std::size_t at2 = again.find(head);
    ASSERT_NE(at2, std::string::npos) << again;
    const std::size_t from2 = at2 + head.size();
    const std::string written = again.substr(from2, again.find('\n', from2) - from2);
    EXPECT_EQ(written + "\n", ffmt("(3(F10.3,f8.2),f10.3)", 0.0f, 0.0f, dtt1, 0.0f, 0.0f, 0.0f, 81.0832f));
  }

  // A one-pattern job read in the single-pattern form is written in the
  // multi-pattern form (NPATT 1) unless its title begins "COMM"; a "COMM"
  // title keeps the form the job was read in.
  new_job(1, "COMM single");
  const std::string single = write_text();
  EXPECT_EQ(single.find("NPATT"), std::string::npos) << single;
  read_text(single);
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.single_pattern_form, 1);
  EXPECT_EQ(write_text(), single);
  job.title = "plain title";
  const std::string multi = write_text();
  EXPECT_EQ(job.single_pattern_form, 0);
  EXPECT_NE(multi.find("\nNPATT "), std::string::npos) << multi;
  read_text("COMM read as multi" + multi.substr(multi.find('\n')));
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.single_pattern_form, 0);
  EXPECT_NE(write_text().find("\nNPATT "), std::string::npos);
}

}  // namespace
