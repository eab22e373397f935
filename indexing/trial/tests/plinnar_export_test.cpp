// The export of a solution: the condensed listing read back (the refined block
// by its labels, the stage heading searched backwards), the Laue symbol, the
// full listing's refined blocks and the cell summary records, the CRY, EXPO
// and profile-matching files against lines written from their layouts, and
// the export road with its dialogs on the scripted model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>

#include "base/fixed_text.h"
#include "base/paths.h"
#include "indexing/trial/plinnar_export.h"
#include "indexing/trial/plinnar_window.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"

using namespace plinnar;
namespace fs = std::filesystem;
namespace gui = kit::gui;
namespace rw = kit::rw;
namespace ws = window_services;

namespace {

constexpr int dlg = rw::first_dialog_id;

// The refined block of the listings: a blank first column, then the labels.
const char* const block_a = "   A =  4.123456  0.000123 A   ALFA = 90.000000  0.000000 DEG";
const char* const block_b = "   B =  5.234567  0.000234 A   BETA = 91.250000  0.010000 DEG";
const char* const block_c = "   C =  6.345678  0.000345 A  GAMMA = 89.500000  0.020000 DEG";

std::vector<std::string> listing(bool with_heading, bool with_c, int extra_lines_before_block) {
  std::vector<std::string> l = {" TITLE LINE"};
  if (with_heading) l.push_back(" ** ORTHORHOMBIC TEST ************** MAX. VOLUME=  800.");
  l.push_back(" some trial lines");
  l.push_back("! CYCLE RESULTS in a comment do not count");
  l.push_back(" CYCLE RESULTS");
  for (int i = 0; i < extra_lines_before_block; ++i) l.push_back("   a further line of the block");
  l.push_back("   NUMBER OF SINGLE INDEXED LINES =   15");
  l.push_back("   TOTAL NUMBER OF LINES =   17");
  l.push_back(block_a);
  l.push_back(block_b);
  if (with_c) l.push_back(block_c);
  l.push_back("   UNIT CELL VOLUME =    136.96 A**3");
  return l;
}

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

}  // namespace

TEST(PlinnarExport, CondensedListingBlockByLabels) {
  // The block is found wherever it starts after the CYCLE RESULTS line: the
  // fixed place of seven skipped lines is not assumed (a refinement of fewer
  // cycles writes fewer coefficient lines).
  for (int extra : {0, 1, 3, 7, 12}) {
    cnd_solution s;
    std::string problem;
    read_cnd_lines(listing(true, true, extra), s, problem);
    EXPECT_EQ(s.solution_found, 1) << extra;
    EXPECT_TRUE(problem.empty());
    EXPECT_FLOAT_EQ(s.solution_cell[0], 4.123456f);
    EXPECT_FLOAT_EQ(s.solution_cell[1], 5.234567f);
    EXPECT_FLOAT_EQ(s.solution_cell[2], 6.345678f);
    EXPECT_FLOAT_EQ(s.solution_cell[3], 90.0f);
    EXPECT_FLOAT_EQ(s.solution_cell[4], 91.25f);
    EXPECT_FLOAT_EQ(s.solution_cell[5], 89.5f);
    EXPECT_EQ(s.solution_system, "ORTHORHOMBIC");
  }
  // The window's form of the block (no blank first column) reads the same.
  auto bare = listing(true, true, 0);
  for (auto& l : bare)
    if (l.rfind("   ", 0) == 0 && l[3] != ' ' && l.find(" =") == 4) l.erase(0, 1);
  cnd_solution s;
  std::string problem;
  read_cnd_lines(bare, s, problem);
  EXPECT_EQ(s.solution_found, 1);
  EXPECT_FLOAT_EQ(s.solution_cell[2], 6.345678f);
  EXPECT_FLOAT_EQ(s.solution_cell[5], 89.5f);
  // The heading nearest before the block names the system.
  auto two = listing(true, true, 0);
  two.insert(two.begin() + 3, " ** MONOCLINIC TEST **************** MAX. VOLUME=  800.");
  read_cnd_lines(two, s, problem);
  EXPECT_EQ(s.solution_system, "MONOCLINIC");
}

TEST(PlinnarExport, CondensedListingWithoutASolution) {
  struct row {
    std::vector<std::string> lines;
    bool problem;
    const char* what;
  };
  auto no_cycle = listing(true, true, 0);
  no_cycle.erase(no_cycle.begin() + 4);
  auto bad_number = listing(true, true, 0);
  bad_number[8] = "   B =  5.2x4567  0.000234 A   BETA = 91.250000  0.010000 DEG";
  auto stars = listing(true, true, 0);
  stars[7] = "   A =**********  0.000123 A   ALFA = 90.000000  0.000000 DEG";
  auto no_labels = listing(true, true, 0);
  for (auto& l : no_labels)
    if (l.find(" =  ") == 4) l[3] = 'X';
  auto short_c = listing(true, true, 0);
  short_c[9] = "   C =  6.345678  0.000345";  // the line ends before its angle
  auto apart = listing(true, true, 0);
  apart.insert(apart.begin() + 8, " a line between the A and B lines");
  const row rows[] = {
      {no_cycle, false, "no CYCLE RESULTS line (only a comment)"},
      {listing(true, false, 0), true, "no C line"},
      {no_labels, true, "no labelled line at all: no export"},
      {apart, true, "the B line does not follow the A line"},
      {listing(false, true, 0), true, "no stage heading before the block: the search stops at the start"},
      {bad_number, true, "a number that does not read"},
      {stars, true, "an edge too wide for its field"},
      {short_c, true, "a C line without its angle"},
      {{}, false, "an empty listing"},
  };
  for (const auto& r : rows) {
    cnd_solution s;
    s.solution_found = 1;
    std::string problem;
    read_cnd_lines(r.lines, s, problem);
    EXPECT_EQ(s.solution_found, 0) << r.what;
    EXPECT_EQ(!problem.empty(), r.problem) << r.what;
    EXPECT_FLOAT_EQ(s.solution_cell[0], 0.0f) << r.what;
  }
}

TEST(PlinnarExport, CondensedListingFile) {
  const auto dir = fs::temp_directory_path() / ("plinnar_export_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto path = (dir / "run.cnd").string();
  {
    std::ofstream f(path);
    for (const auto& l : listing(false, true, 0)) f << l << "\r\n";
  }
  cnd_solution s;
  plinnar_io io;
  lecture_fichier_cnd(path, s, io);
  EXPECT_EQ(s.solution_found, 0);
  ASSERT_EQ(io.boxes.size(), 1u);
  EXPECT_NE(io.boxes[0].find("run.cnd"), std::string::npos);
  {
    std::ofstream f(path);
    for (const auto& l : listing(true, true, 2)) f << l << "\r\n";
  }
  plinnar_io io2;
  lecture_fichier_cnd(path, s, io2);
  EXPECT_EQ(s.solution_found, 1);
  EXPECT_EQ(s.solution_system, "ORTHORHOMBIC");
  EXPECT_TRUE(io2.boxes.empty());
  plinnar_io io3;
  lecture_fichier_cnd((dir / "absent.cnd").string(), s, io3);  // no listing: no solution, no box
  EXPECT_EQ(s.solution_found, 0);
  EXPECT_TRUE(io3.boxes.empty());
  fs::remove_all(dir);
}

TEST(PlinnarExport, LaueClassAndBlanksRemoved) {
  const char* rows[][3] = {{"CUBIC", "P m 3 m", "Pm3m"},          {"TETRAGONAL", "P 4/m m m", "P4/mmm"},
                           {"HEXAGONAL", "P 6/m m m", "P6/mmm"},  {"ORTHORHOMBIC", "P m m m", "Pmmm"},
                           {"MONOCLINIC", "P 2/m", "P2/m"},       {"TRICLINIC", "P -1", "P-1"},
                           {"MONOCLINIC (020)", "P 2/m", "P2/m"}};
  for (const auto& r : rows) {
    std::string laue;
    laue_class(r[0], laue);
    EXPECT_EQ(laue, r[1]) << r[0];
    std::string t = laue + std::string(3, ' ');
    chaine_sans_blanc(t, static_cast<int>(t.size()));
    EXPECT_EQ(t, std::string(r[2]) + std::string(t.size() - std::string(r[2]).size(), ' '));
  }
  std::string laue = "kept";
  laue_class("RHOMBOHEDRAL", laue);
  EXPECT_EQ(laue, "kept");
  // Only the first `length` characters are closed up.
  std::string t = "a b c d";
  chaine_sans_blanc(t, 4);
  EXPECT_EQ(t, "ab  c d");
}

// ---------------------------------------------------------------------------
// The full listing and the cell summary

namespace {

std::vector<std::string> refined_block(const char* total, const char* edge, const char* angle_b, const char* volume,
                                       const char* f) {
  return {std::string("   NUMBER OF SINGLE INDEXED LINES =   15"),
          std::string("   TOTAL NUMBER OF LINES =") + total,
          std::string("   A =") + edge + "  0.000100 A   ALFA = 90.000000  0.000000 DEG",
          std::string("   B =") + edge + "  0.000100 A   BETA =" + angle_b + "  0.000000 DEG",
          std::string("   C =") + edge + "  0.000100 A  GAMMA = 90.000000  0.000000 DEG",
          std::string("   UNIT CELL VOLUME =") + volume + " A**3",
          "      H   K   L  SST-OBS   SST-CALC    DELTA   2TH-OBS  2TH-CALC  D-OBS    FREE PARAM.",
          " NUMBER OF OBS. LINES =   17",
          " NUMBER OF CALC. LINES =   20",
          " M( 20)=  27  AV.EPS.= 0.0000123",
          std::string(" F 20 =") + f + "(0.012345,   25)",
          " M( 17)=  27  AV.EPS.= 0.0000123"};
}

}  // namespace

TEST(PlinnarExport, FullListingBlocksAndSummaryRecords) {
  std::vector<std::string> out = {" TITLE", " ** CUBIC TEST ********************* MAX. VOLUME=  800."};
  for (const auto& l : refined_block("   17", "  6.001000", " 90.000000", "    216.11", "  19.")) out.push_back(l);
  for (const auto& l : refined_block("   12", " 12.345678", "101.500000", "   1843.25", "   7.")) out.push_back(l);
  bool complete = false;
  const auto records = read_out_lines(out, complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].n, 17);
  EXPECT_FLOAT_EQ(records[0].F, 19.0f);
  EXPECT_FLOAT_EQ(records[0].volume, 216.11f);
  EXPECT_FLOAT_EQ(records[1].cell[0], 12.345678f);
  EXPECT_FLOAT_EQ(records[1].cell[4], 101.5f);
  // I2, F8.2, F11.3, F6.2, A2, A12, A9, A9, A7, 3F9.4, 3F8.3 with the fixed clock.
  const kit::os::date_time t{2026, 3, 4, 5, 6, 7, 0};
  EXPECT_EQ(summary_line(records[0], t),
            "17   19.00    216.110  1.00 P     Plinnar 04/03/26 05:06:07          6.0010   6.0010   6.0010  90.000  "
            "90.000  90.000\n");
  EXPECT_EQ(summary_line(records[1], t),
            "12    7.00   1843.250  1.00 P     Plinnar 04/03/26 05:06:07         12.3457  12.3457  12.3457  90.000 "
            "101.500  90.000\n");

  // A damaged block ends the reader there; the records before it stay.
  struct row {
    std::size_t line;
    const char* text;
    const char* what;
  };
  const row damaged[] = {{16, "   A =  nonsense", "an edge that does not read"},
                         {15, "   TOTAL NUMBER OF LINES = many", "a count that does not read"},
                         {19, "   UNIT CELL VOLUME =    ******", "a volume without its A"},
                         {24, " F 20 =  19.", "an F line without its ("}};
  for (const auto& d : damaged) {
    auto bad = out;
    bad[d.line] = d.text;
    const auto r = read_out_lines(bad, complete);
    EXPECT_FALSE(complete) << d.what;
    EXPECT_EQ(r.size(), 1u) << d.what;
  }
  // An F too large for the listing's field reads as the largest it holds.
  auto perfect = out;
  perfect[24] = " F 20 =*****(0.000002,   17)";
  const auto best = read_out_lines(perfect, complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(best.size(), 2u);
  EXPECT_FLOAT_EQ(best[1].F, 99999.0f);
  // The end of the file inside a block.
  auto cut = out;
  cut.resize(out.size() - 3);
  EXPECT_EQ(read_out_lines(cut, complete).size(), 1u);
  EXPECT_FALSE(complete);
  // No refined block: no record, a complete reading.
  EXPECT_TRUE(read_out_lines({" TITLE", " NOTHING"}, complete).empty());
  EXPECT_TRUE(complete);
}

TEST(PlinnarExport, SummaryAndBackgroundNamesFromThePrefix) {
  // A folder with a dot keeps its name: only the file name is cut at its first dot.
  struct row {
    const char* input;
    const char* summary;
  };
  const row rows[] = {{"data/v1.2/x.inp", "data/v1.2/x_plinnar_cell.sum"},
                      {"/a.b/x.y.INP", "/a.b/x_plinnar_cell.sum"},
                      {"plain", "plain_plinnar_cell.sum"}};
  for (const auto& r : rows) EXPECT_EQ(summary_file_name(result_names(r.input)), r.summary) << r.input;
}

// ---------------------------------------------------------------------------
// CRY, EXPO and the control file's texts

TEST(PlinnarExport, CryAndExpoTexts) {
  cnd_solution s;
  s.solution_system = "MONOCLINIC";
  const float cell[6] = {5.4321f, 7.1f, 9.87654f, 90.0f, 101.25f, 90.0f};
  for (int k = 0; k < 6; ++k) s.solution_cell[k] = cell[k];
  EXPECT_EQ(cry_text(s, "P 2/m"),
            "Plinnar solution (Automatic generated CRY file)\nMONO\nP2/m\n"
            "    5.4321    7.1000    9.8765   90.0000  101.2500   90.0000\n");
  EXPECT_EQ(expo_text("  quartz ", "Si3 O6  ", "P 2/m", 2.42f, cell),
            "%struct  quartz\n%job     quartz\n%init\n%data\n   cont  Si3 O6\n   wave   2.420000\n"
            "   cell     5.432100   7.100000   9.876540  90.000000 101.250000  90.000000\n   space P 2/m\n"
            "   ref2  expo.hkl\n%continue\n");
}

TEST(PlinnarExport, ExcludedRegions) {
  struct row {
    std::vector<float> pos;
    float lo1, hi1, lo2, hi2;
  };
  const row rows[] = {
      {{10, 40, 100}, 0.0f, 1.0f, 109.0f, 180.0f},      // margin 9
      {{100, 5, 60}, 0.0f, 0.1f, 109.5f, 180.0f},       // 5 - 9.5 < 0: 0.1; order does not matter
      {{20, 170}, 0.0f, 5.0f, 179.9f, 180.0f},          // 170 + 15 >= 180: 179.9
      {{70, 170}, 0.0f, 60.0f, 179.9f, 180.0f},         // 170 + 10 = 180 exactly: 179.9
      {{0.2f, 0.2f}, 0.0f, 0.2f, 0.2f, 180.0f},         // one position: no margin
  };
  for (const auto& r : rows) {
    float lo[2] = {7, 7}, hi[2] = {7, 7};
    excluded_regions(r.pos.data(), static_cast<int>(r.pos.size()), lo, hi);
    EXPECT_FLOAT_EQ(lo[0], r.lo1);
    EXPECT_NEAR(hi[0], r.hi1, 1e-5f);
    EXPECT_NEAR(lo[1], r.lo2, 1e-4f);
    EXPECT_FLOAT_EQ(hi[1], r.hi2);
  }
}

namespace {

// The lines of the control file that do not depend on the instrument or the
// points, in the file's order: the head, the ... the tail.
std::vector<std::string> pcr_golden(const std::string& line3, const std::string& ins_code_line,
                                    const std::string& wave_line, const std::string& ncy_line,
                                    const std::vector<std::string>& points, const std::string& region1,
                                    const std::string& region2, const std::string& phase_line,
                                    const std::string& laue_line, const std::string& scale_line,
                                    const std::string& uvw_line, const std::string& cell_line,
                                    const std::string& asym_line) {
  std::vector<std::string> g = {"COMM Plinnar solution (Automatic generated PCR file)",
                                "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
                                line3,
                                "!",
                                "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana ",
                                ins_code_line,
                                "! >>> WARNING: Is there a single wavelength or a K-alpha doublet? <<<",
                                "! lambda1 Lambda2    Ratio   Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz",
                                wave_line,
                                "!",
                                "!NCY  Eps R_at R_an R_pr R_gl     Thmin      Step     Thmax       PSD    Sent0",
                                ncy_line,
                                "!"};
  if (!points.empty()) {
    g.push_back("! >>> WARNING: Select manually background points to improve the quality of the background <<<");
    g.push_back("!  2Theta/TOF   Background");
    for (const auto& p : points) g.push_back(p);
  }
  for (const char* l : {"!", "! >>> WARNING: Extend the angular range to the whole measured pattern <<<",
                        "! Excluded regions (LowT  HighT)"})
    g.push_back(l);
  g.push_back(region1);
  g.push_back(region2);
  for (const char* l : {"!", "   0          !Number of refined parameters", "!",
                        "!  Zero   Code   Sycos    Code   Sysin    Code  Lambda     Code",
                        "0.0000  0.0000  0.0000  0.0000  0.0000  0.0000"})
    g.push_back(l);
  if (points.empty())
    for (const char* l : {"!", "! Background coefficients", "   50.0", "    0.0"}) g.push_back(l);
  for (const char* l : {"!", " phase 1:", "!", "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More"})
    g.push_back(l);
  g.push_back(phase_line);
  g.push_back("! >>> WARNING: The following space group corresponds to the Lau\xEB group     <<<");
  g.push_back("! >>> in the crystal system that has been found by PLINNAR. Please check <<<");
  g.push_back("! >>> carrefully possible extinctions and Bravais lattice to find the      <<<");
  g.push_back("! >>> correct space group.                                                   <<<");
  g.push_back(laue_line);
  g.push_back("!  Scale       Shape1      Bov     Str1     Str2     Str3    Strain-Model");
  g.push_back(scale_line);
  g.push_back("     0.00000    0.00     0.00     0.00     0.00     0.00");
  g.push_back("!      U       V       W         X         Y     GauSiz   LorSiz Size-Model");
  g.push_back(uvw_line);
  g.push_back("   0.00    0.00    0.00      0.00      0.00      0.00      0.00");
  g.push_back("!     a          b         c        alpha      beta       gamma");
  g.push_back(cell_line);
  g.push_back("       0.00       0.00       0.00       0.00       0.00       0.00");
  g.push_back("!  Pref1  Pref2   Asy1    Asy2    Asy3     Asy4");
  g.push_back(asym_line);
  g.push_back("    0.00    0.00    0.00    0.00    0.00    0.00");
  return g;
}

const std::string cubic_cell_line = "   6.000000   6.000000   6.000000  90.000000  90.000000  90.000000";
const std::string cubic_laue_line = "P m 3 m" + std::string(35, ' ') + "<--Space group symbol";

// The X-ray control file of the conventional diffractometer (choice 1) for
// the cubic cell, without points.
std::vector<std::string> xray_choice1_golden(const std::string& region1, const std::string& region2) {
  return pcr_golden("   0   5   1   0   2   0   1   1   0   0    1   0   0   0   0   0   0   0   1",
                    "   0   0   1   0   1   0   0   0   0   3   0   0   0  -2   0   0   0",
                    " 1.540598 1.540598  1.0000 40.0000  7.0000  0.0000  0.0000 30.0000  0.0000",
                    "  10 0.30 1.00 1.00 1.00 1.00", {}, region1, region2,
                    "   0   0   0 0.0 0.0 0.0   2   0   0   0   0        0.00   0   5   0", cubic_laue_line,
                    ".10000E-03    0.25   0.0000   0.0000   0.0000   0.0000       0",
                    "  0.0080 -0.0080  0.0090  0.0000  0.0000   0.00000   0.00000   0", cubic_cell_line,
                    " 1.00000 0.00000 0.00000 0.00000 0.00000 0.00000");
}

}  // namespace

TEST(PlinnarExport, ControlFileTextOfTheXrayPreset) {
  ws::services sv;
  float wave = 1.5405981f;
  pcr_content c;
  c.ins = instrument_values(0, 1, sv, wave);
  EXPECT_FLOAT_EQ(wave, 1.5405981f);  // X-rays keep the input's wavelength
  c.instrm_code = 0;
  const float pos[3] = {10, 55, 100};
  excluded_regions(pos, 3, c.alow, c.ahigh);
  for (int k = 0; k < 3; ++k) c.cell[k] = 6.0f, c.cell[k + 3] = 90.0f;
  c.laue_symbol = "P m 3 m";
  EXPECT_EQ(fichier_pcr_text(c), joined(xray_choice1_golden("        0.00        1.00", "      109.00      180.00")));
}

TEST(PlinnarExport, InstrumentValuesByChoice) {
  ws::services sv;
  sv.user_u = 0.01f, sv.user_v = -0.02f, sv.user_w = 0.03f;
  struct row {
    int radiation, choice;
    int job, npr;
    float scale, shape1, wdt, u, v, w, wave;
  };
  const row rows[] = {
      {0, 1, 0, 5, 0.0001f, 0.25f, 7, 0.008f, -0.008f, 0.009f, 1.5f},
      {0, 2, 0, 5, 0.0001f, 0.25f, 7, 0.0f, 0.0f, 0.002f, 1.5f},
      {0, 3, 0, 5, 0.0001f, 0.25f, 7, 0.01f, -0.02f, 0.03f, 1.5f},
      {1, 1, 1, 0, 1.0f, 0.0f, 3, 0.113f, -0.208f, 0.223f, 2.343f},
      {1, 2, 1, 0, 1.0f, 0.0f, 3, 0.81f, -0.28f, 0.08f, 2.42f},
      {1, 3, 1, 0, 1.0f, 0.0f, 3, 0.306f, -0.468f, 0.236f, 1.225f},
      {1, 4, 1, 0, 1.0f, 0.0f, 3, 0.086f, -0.229f, 0.254f, 1.59f},
      {1, 5, 1, 0, 1.0f, 0.0f, 3, 0.01f, -0.02f, 0.03f, 1.5f},
  };
  for (const auto& r : rows) {
    float wave = 1.5f;
    const pcr_instrument p = instrument_values(r.radiation, r.choice, sv, wave);
    const std::string what = std::to_string(r.radiation) + "/" + std::to_string(r.choice);
    EXPECT_EQ(p.job, r.job) << what;
    EXPECT_EQ(p.npr, r.npr) << what;
    EXPECT_FLOAT_EQ(p.scale, r.scale) << what;
    EXPECT_FLOAT_EQ(p.shape1, r.shape1) << what;
    EXPECT_FLOAT_EQ(p.wdt, r.wdt) << what;
    EXPECT_FLOAT_EQ(p.u, r.u) << what;
    EXPECT_FLOAT_EQ(p.v, r.v) << what;
    EXPECT_FLOAT_EQ(p.w, r.w) << what;
    EXPECT_FLOAT_EQ(wave, r.wave) << what;
    EXPECT_FLOAT_EQ(p.lambda1, r.wave) << what;
    EXPECT_FLOAT_EQ(p.lambda2, r.wave) << what;
    EXPECT_FLOAT_EQ(p.ratio, 1.0f) << what;
    EXPECT_FLOAT_EQ(p.asylim, 30.0f) << what;
  }
  // A resolution file: the width by its profile code.
  const std::pair<int, float> widths[] = {{0, 3.0f}, {5, 8.0f}, {7, 10.0f}, {12, 7.0f}, {6, 7.0f}};
  for (const auto& [prof, wdt] : widths) {
    ws::services f;
    f.irf.prof = prof;
    f.irf.job = 1;
    float wave = 1.5f;
    const pcr_instrument p = instrument_values(0, -1, f, wave);
    EXPECT_FLOAT_EQ(p.wdt, wdt) << prof;
    EXPECT_EQ(p.npr, prof);
    EXPECT_FLOAT_EQ(p.scale, 1.0f);
    EXPECT_FLOAT_EQ(wave, 1.5f);
  }
}

// ---------------------------------------------------------------------------
// The export road on the scripted model

namespace {

// A finished run beside its listings: a cubic (or other) solution in the
// condensed listing and one refined block in the full listing, observed
// positions 10, 55 and 100 with intensities 100, 200, 300.
class export_road : public ::testing::Test {
 protected:
  kit::model::script s;
  fs::path dir;
  std::string home;
  plinnar_run run;
  plinnar_front_end fe;
  void SetUp() override {
    rw::reset();
    home = kit::os::cwd();
    kit::os::set_env("VEXMIRA", "");
    dir = fs::temp_directory_path() / ("plinnar_export_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kit::os::change_dir(dir.string());
    rw::initialize();
    run.in.path = (dir / "sol.inp").string();
    run.dd.instrm_code = 0;
    run.dd.export_wave = 1.5405981f;
    const float pos[3] = {10, 55, 100}, inten[3] = {100, 200, 300};
    for (int i = 0; i < 3; ++i) run.dd.pos_input[i + 1] = pos[i], run.dd.int_input[i + 1] = inten[i];
    run.dd.n_points = run.dd.n_peaks_read = 3;
    run.dd.has_intensities = 0;
    fe.settings.pcr_key_present = 1;  // the question is answered by the settings
    fe.settings.create_pcr = 1;
    fe.settings.create_cry = 1;
    fe.settings.create_expo = 0;
    fe.exports.now = [] { return kit::os::date_time{2026, 3, 4, 5, 6, 7, 0}; };
    solution("CUBIC", "  6.000000", " 90.000000");
  }
  void TearDown() override {
    kit::os::change_dir(home);
    kit::os::set_env("VEXMIRA", "");
    rw::reset();
    fs::remove_all(dir);
  }
  std::string p(const char* name) const { return (dir / name).string(); }
  void put(const char* name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }
  void solution(const char* system, const char* edge, const char* beta) const {
    std::string cnd = " VERSION JANUARY 1990 \n SOL\n ** " + std::string(system) +
                      " TEST ********************* MAX. VOLUME=  800.\n\n\n CYCLE RESULTS\n\n\n";
    for (int k = 0; k < 3; ++k) cnd += "  0.016481  0.016481  0.016481  0.000000  0.000000  0.000000\n";
    cnd += "   NUMBER OF SINGLE INDEXED LINES =   17\n   TOTAL NUMBER OF LINES =   17\n";
    cnd += std::string("   A =") + edge + "  0.000012 A   ALFA = 90.000000  0.000000 DEG\n";
    cnd += std::string("   B =") + edge + "  0.000012 A   BETA =" + beta + "  0.000000 DEG\n";
    cnd += std::string("   C =") + edge + "  0.000012 A  GAMMA = 90.000000  0.000000 DEG\n";
    cnd += "   UNIT CELL VOLUME =    216.00 A**3\n";
    put("sol.cnd", cnd);
    std::string out;
    for (const auto& l : refined_block("   17", edge, beta, "    216.00", "  19.")) out += l + "\n";
    put("sol.out", out);
  }
  // A further export in the same test: the boxes are counted from here; the
  // earlier exports are gone, as in a fresh folder, unless they are kept.
  std::size_t first_box = 0;
  void again(bool keep_exports = false) {
    rw::reset();
    rw::initialize();
    first_box = s.boxes().size();
    if (!keep_exports)
      for (const char* name : {"sol_plinnar.pcr", "sol_plinnar.cry", "sol_expo.in"}) fs::remove(dir / name);
  }
  // The boxes shown, as "title|text".
  std::vector<std::string> boxes() const {
    std::vector<std::string> b;
    for (std::size_t i = first_box; i < s.boxes().size(); ++i)
      b.push_back(s.boxes()[i].request.title + "|" + s.boxes()[i].request.text);
    return b;
  }
  std::vector<std::string> lines_of(const char* name) const { return split_lines(read(dir / name)); }
  static std::vector<std::string> captions(int d) {
    std::vector<std::string> out;
    for (const auto& f : gui::dialog(d)->fields) out.push_back(f.text);
    return out;
  }
  std::string created(const char* name, const char* what = "") const {
    return "PLINNAR| ==> " + p(name) + " file has been created" + what;
  }
  std::string summary_box() const { return "PLINNAR| ==>> " + p("sol_plinnar_cell.sum") + " file has been created"; }
};

// Controls of the diffractometer dialog: the radios 1002-1004 under the X-ray
// heading, 1006-1011 under the neutron heading.
int radio_control(int b) { return b < 3 ? 1002 + b : 1003 + b; }

}  // namespace

TEST_F(export_road, XrayChoiceOneWritesTheControlFileTheCryAndTheSummary) {
  s.then([] {
     EXPECT_EQ(gui::dialog(dlg)->title, "Select your diffractometer:");
     EXPECT_TRUE(gui::get_check(dlg, radio_control(0)));  // no resolution file: the first button
     EXPECT_FALSE(gui::get_check(dlg, radio_control(8)));
   })
      .button(dlg, 1)
      .answer(1, "sol_plinnar.pcr")
      .answer(1, "sol_plinnar.cry")
      .answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(boxes(), (std::vector<std::string>{created("sol_plinnar.pcr"), created("sol_plinnar.cry"), summary_box()}));
  EXPECT_EQ(lines_of("sol_plinnar.pcr"), xray_choice1_golden("        0.00        1.00", "      109.00      180.00"));
  EXPECT_EQ(read(dir / "sol_plinnar.cry"),
            "Plinnar solution (Automatic generated CRY file)\nCUBI\nPm3m\n"
            "    6.0000    6.0000    6.0000   90.0000   90.0000   90.0000\n");
  EXPECT_EQ(read(dir / "sol_plinnar_cell.sum"),
            "17   19.00    216.000  1.00 P     Plinnar 04/03/26 05:06:07          6.0000   6.0000   6.0000  90.000  "
            "90.000  90.000\n");
  EXPECT_FALSE(fs::exists(dir / "sol_expo.in"));  // EXPO is off
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr.tmp"));
}

TEST_F(export_road, NeutronPresetTwoWithTheObservedLinesAsPointsAndTheExpoFile) {
  run.dd.has_intensities = 1;
  fe.settings.create_expo = 1;
  fe.settings.expo_structure = "struct";
  fe.settings.expo_cell_content = "C 4  H 9  O 6  N 1";
  fe.settings.expo_space_group = "";
  std::vector<std::string> expo_fields;
  s.radio(dlg, radio_control(4))
      .button(dlg, 1)
      .answer(1, "sol_plinnar.pcr")
      .then([&] { expo_fields = captions(dlg); })
      // The user empties the three fields: the defaults take their places.
      .type(dlg, 1002, "")
      .type(dlg, 1004, "")
      .type(dlg, 1006, "")
      .button(dlg, 1)
      .answer(1, "EXPO input file")
      .answer(1, "sol_plinnar.cry")
      .answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  const auto golden = pcr_golden(
      "   1   0   1   3   2   0   1   1   0   0   1   0   0   0   0   0   0   0   1",
      "   0   0   1   0   1   0   0   0   0   3   0   0   0  -2   0   0   0",
      " 2.420000 2.420000  1.0000 40.0000  3.0000  0.0000  0.0000 30.0000  0.0000", "  10 0.30 1.00 1.00 1.00 1.00",
      {"       10.000      100.000", "       55.000      200.000", "      100.000      300.000"},
      "        0.00        1.00", "      109.00      180.00",
      "   0   0   0 0.0 0.0 0.0   2   0   0   0   0        0.00   0   0   0", cubic_laue_line,
      ".10000E+01    0.00   0.0000   0.0000   0.0000   0.0000       0",
      "  0.8100 -0.2800  0.0800  0.0000  0.0000   0.00000   0.00000   0", cubic_cell_line,
      " 1.00000 0.00000 0.00000 0.00000 0.00000 0.00000");
  EXPECT_EQ(lines_of("sol_plinnar.pcr"), golden);
  // The EXPO dialog proposed the settings' values and the Laue symbol.
  EXPECT_EQ(expo_fields, (std::vector<std::string>{" Name of the structure:", "struct", " Space group:", "P m 3 m",
                                                    " Cell contents:", "C 4  H 9  O 6  N 1", "OK", "Cancel"}));
  // The preset's wavelength goes to the EXPO file too.
  EXPECT_EQ(read(dir / "sol_expo.in"),
            "%struct  expo structure\n%job     expo structure\n%init\n%data\n   cont  C4 O6 H9 N1\n"
            "   wave   2.420000\n   cell     6.000000   6.000000   6.000000  90.000000  90.000000  90.000000\n"
            "   space P 21 21 21\n   ref2  expo.hkl\n%continue\n");
  EXPECT_EQ(boxes()[1], created("sol_expo.in", " (EXPO input file)"));
  // The values entered are the settings' from now on.
  EXPECT_EQ(fe.settings.expo_structure, "expo structure");
  EXPECT_EQ(fe.settings.expo_space_group, "P 21 21 21");
  EXPECT_EQ(fe.settings.expo_cell_content, "C4 O6 H9 N1");
}

TEST_F(export_road, ResolutionFileOfTheSettings) {
  // The suite's own job word NEUT, a PSD geometry, profile 7 (no shape values
  // taken), asymmetry, the 2-theta range and the resolution line.
  put("d1b.irf", "D1B resolution\n! comment\nJOBT NEUT\nGEOM PSD 2.5\nTHRG 5.0 0.05 160.0\nPROF 7 0.1 0.2 0.3\n"
                 "ASYM 0.01 0.02 25.0\nWAVE 1.5940 1.5950 0.5\n 0.15 -0.35 0.30 0.01 0.02 0.0\n");
  fe.settings.irf_file = p("d1b.irf");
  fe.settings.create_expo = 1;
  s.answer(1, "sol_plinnar.pcr")
      .button(dlg, 1)  // the EXPO values as proposed
      .answer(1, "EXPO input file")
      .answer(1, "sol_plinnar.cry")
      .answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());  // no diffractometer dialog: the file is named
  const auto golden = pcr_golden(
      "   1   7   1   0   2   0   1   1   0   1    1   0   0   0   0   0   0   0   1",
      "   0   0   1   0   1   0   0   0   0   3   0   0   0  -2   0   0   0",
      " 1.594000 1.595000  0.5000 40.0000 10.0000  0.0000  0.0000 25.0000  0.0000",
      "  10 0.30 1.00 1.00 1.00 1.00    5.0000    0.0500  160.0000      2.50", {}, "        0.00        1.00",
      "      109.00      180.00", "   0   0   0 0.0 0.0 0.0   2   0   0   0   0        0.00   0   7   0",
      cubic_laue_line, ".10000E+01    0.00   0.0000   0.0000   0.0000   0.0000       0",
      "  0.1500 -0.3500  0.3000  0.0100  0.0200   0.00000   0.00000   0", cubic_cell_line,
      " 1.00000 0.00000 0.00000 0.00000 0.01000 0.02000");
  EXPECT_EQ(lines_of("sol_plinnar.pcr"), golden);
  // The EXPO file takes the file's first wavelength.
  EXPECT_NE(read(dir / "sol_expo.in").find("   wave   1.594000\n"), std::string::npos);
}

TEST_F(export_road, ResolutionFileJobWords) {
  // By prefix and blind to case: NEUT, Neutrons, XRC, xray are known; TOF
  // gives the box and keeps the job of X-rays.
  struct row {
    const char* word;
    int job;
    bool box;
  };
  const row rows[] = {{"NEUT", 1, false}, {"Neutrons", 1, false}, {"neu", 1, false},
                      {"XRC", 0, false},  {"xray", 0, false},     {"TOF", 0, true}};
  for (const auto& r : rows) {
    ws::services sv = plinnar_front_services();
    if (r.box) s.answer(1, "JOBT item not defined");
    ws::read_irf_lines(sv, {"t", std::string("JOBT ") + r.word, "0.1 0.2 0.3 0 0 0"});
    EXPECT_EQ(sv.irf.job, r.job) << r.word;
    EXPECT_EQ(sv.irf_read, 1) << r.word;
  }
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "PLINNAR");
  EXPECT_EQ(s.boxes()[0].request.text, " !! JOBT item not defined !!");
  EXPECT_TRUE(s.done());
}

TEST_F(export_road, AResolutionFileWithoutItsResolutionLineWritesNoControlFile) {
  put("cut.irf", "title\nJOBT XRAY\nWAVE 1.54 1.54 0.5\n");
  fe.settings.irf_file = p("cut.irf");
  s.answer(1, "NO RESOLUTION LINE").answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
  EXPECT_TRUE(fs::exists(dir / "sol_plinnar.cry"));
  // A named file that has gone: its opening error, no control file.
  again();
  fe.settings.irf_file = p("gone.irf");
  fe.services.irf_read = 0;
  s.answer(1, "ERROR OPENING").answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
}

TEST_F(export_road, BackgroundFilePresentWithCommentsOrOnlyComments) {
  // Twelve points with comment lines among them, no intensities in the input:
  // Nba 12, the points listed, no background coefficients.
  std::string bg = "! background points\n# picked by hand\n";
  for (int i = 0; i < 12; ++i) {
    bg += "  " + std::to_string(10 + 8 * i) + ".5 " + std::to_string(100 + i) + "\n";
    if (i == 5) bg += "   ! halfway\n\n";
  }
  put("sol_background.xy", bg);
  s.button(dlg, 1).answer(1, "sol_plinnar.pcr").answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  const auto pcr = lines_of("sol_plinnar.pcr");
  ASSERT_GT(pcr.size(), 30u);
  EXPECT_EQ(pcr[2], "   0   5   1  12   2   0   1   1   0   0   1   0   0   0   0   0   0   0   1");
  auto at = std::find(pcr.begin(), pcr.end(), "!  2Theta/TOF   Background");
  ASSERT_NE(at, pcr.end());
  EXPECT_EQ(*(at + 1), "       10.500      100.000");
  EXPECT_EQ(*(at + 12), "       98.500      111.000");
  EXPECT_EQ(*(at + 13), "!");
  EXPECT_EQ(std::find(pcr.begin(), pcr.end(), "! Background coefficients"), pcr.end());
  // The excluded regions stay those of the observed lines.
  EXPECT_NE(std::find(pcr.begin(), pcr.end(), "      109.00      180.00"), pcr.end());
  EXPECT_EQ(fe.exports.n_points, 12);
  EXPECT_EQ(fe.exports.has_intensities, 1);

  // A file of comments only: the observed lines stay the points (here without
  // intensities: no list, the background coefficients).
  again();
  put("sol_background.xy", "! nothing picked yet\n# really\n\n");
  s.button(dlg, 1).answer(1, "sol_plinnar.pcr").answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(lines_of("sol_plinnar.pcr"), xray_choice1_golden("        0.00        1.00", "      109.00      180.00"));
}

TEST_F(export_road, BackgroundFileWithMoreThanFiveHundredPointsOrAnUnreadableLine) {
  std::string bg;
  for (int i = 0; i < 520; ++i) bg += std::to_string(i) + " 1\n";
  put("sol_background.xy", bg);
  s.button(dlg, 1).answer(1, "sol_plinnar.pcr").answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_EQ(fe.exports.n_points, 500);
  EXPECT_EQ(lines_of("sol_plinnar.pcr")[2].substr(0, 16), "   0   5   1 500");
  // A line that is not two numbers: the error names the file and the line,
  // and nothing more is written.
  again();
  fs::remove(dir / "sol_plinnar.pcr");
  fs::remove(dir / "sol_plinnar.cry");
  put("sol_background.xy", "! points\n10.0 5.0\nten five\n");
  s.button(dlg, 1).answer(1, "");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(boxes(), std::vector<std::string>{"Plinnar| ! ERROR READING THE " + p("sol_background.xy") +
                                              " FILE AT LINE  3!"});
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.cry"));
}

TEST_F(export_road, OwnValuesPrefilledFromThePlotterSettings) {
  fs::create_directories(dir / "vx");
  put("vx/vexmira.set", "[WINDOW]\nx=1\n MY RESOLUTION PARAMETERS (U,V,W,...)\n! U V W\n 0.0034 -0.0012 0.005 0 0 0\n");
  kit::os::set_env("VEXMIRA", (dir / "vx").string());
  std::vector<std::string> fields;
  s.radio(dlg, radio_control(2))
      .button(dlg, 1)
      .then([&] { fields = captions(dlg); })
      .button(dlg, 1)
      .answer(1, "sol_plinnar.pcr")
      .answer(1, "sol_plinnar.cry")
      .answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(fields, (std::vector<std::string>{"U:", "0.0034", "V:", "-0.0012", "W:", "0.005", "OK", "Cancel"}));
  EXPECT_EQ(lines_of("sol_plinnar.pcr")[41], "  0.0034 -0.0012  0.0050  0.0000  0.0000   0.00000   0.00000   0");
  // Without the plotter's file: 0, 0, 0.02; an emptied field counts as 0.
  again();
  kit::os::set_env("VEXMIRA", "");
  s.radio(dlg, radio_control(7))
      .button(dlg, 1)
      .then([&] { fields = captions(dlg); })
      .type(dlg, 1006, "")
      .button(dlg, 1)
      .answer(1, "sol_plinnar.pcr")
      .answer(1, "sol_plinnar.cry")
      .answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(fields, (std::vector<std::string>{"U:", "0", "V:", "0", "W:", "0.02", "OK", "Cancel"}));
  const auto pcr = lines_of("sol_plinnar.pcr");
  EXPECT_EQ(pcr[2].substr(0, 8), "   1   0");  // my neutron diffractometer
  EXPECT_EQ(pcr[41], "  0.0000  0.0000  0.0000  0.0000  0.0000   0.00000   0.00000   0");
}

TEST_F(export_road, CancelAtEachDialog) {
  struct row {
    const char* what;
    std::function<void()> steps;
    bool pcr, expo;
  };
  fe.settings.create_expo = 1;
  const row rows[] = {
      {"diffractometer", [&] { s.button(dlg, 2); }, false, false},
      {"U V W", [&] { s.radio(dlg, radio_control(2)).button(dlg, 1).button(dlg, 2); }, false, false},
      {"resolution file chooser", [&] { s.radio(dlg, radio_control(8)).button(dlg, 1).cancel(); }, false, false},
      {"EXPO", [&] { s.button(dlg, 1).answer(1, "sol_plinnar.pcr").button(dlg, 2); }, true, false},
  };
  for (const auto& r : rows) {
    again();
    for (const char* f : {"sol_plinnar.pcr", "sol_expo.in", "sol_plinnar.cry"}) fs::remove(dir / f);
    r.steps();
    s.answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
    export_solution(fe, run);
    EXPECT_TRUE(s.done()) << r.what;
    EXPECT_EQ(fs::exists(dir / "sol_plinnar.pcr"), r.pcr) << r.what;
    EXPECT_EQ(fs::exists(dir / "sol_expo.in"), r.expo) << r.what;
    EXPECT_TRUE(fs::exists(dir / "sol_plinnar.cry")) << r.what;  // the other files are written
  }
}

TEST_F(export_road, TheQuestionAndItsAnswers) {
  fe.settings.pcr_key_present = 0;
  std::vector<std::string> question;
  std::string title;
  // No: no control file, the answer kept for the settings file.
  bool parent = false;
  s.then([&] {
     question = captions(dlg);
     title = gui::dialog(dlg)->title;
     // The question stands over an empty window at 0.4, 0.5 of the screen.
     for (int w : gui::windows())
       if (gui::window(w)->spec.x == 640 && gui::window(w)->spec.y == 600) parent = true;
   })
      .button(dlg, 7)
      .answer(1, "sol_plinnar.cry")
      .answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(title, "Plinnar");
  EXPECT_TRUE(parent);
  EXPECT_EQ(question, (std::vector<std::string>{" Create PCR input file (profile matching mode)", " for Quorvel?", "Yes", "No"}));
  EXPECT_EQ(fe.settings.create_pcr, 0);
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
  EXPECT_NE(settings_text(fe.settings).find("create_PCR_input_file=n\n"), std::string::npos);
  // Yes: the diffractometer, then the file; the question's parent window is gone.
  again();
  s.button(dlg, 6).button(dlg, 1).answer(1, "sol_plinnar.pcr").answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(fe.settings.create_pcr, 1);
  EXPECT_TRUE(fs::exists(dir / "sol_plinnar.pcr"));
  for (int w : gui::windows()) EXPECT_FALSE(gui::window(w)->spec.x == 640 && gui::window(w)->spec.y == 600) << w;
  // A condensed listing without a refinement: no question.
  again();
  fs::remove(dir / "sol_plinnar.pcr");
  put("sol.cnd", " ** CUBIC TEST ********************* MAX. VOLUME=  800.\n NOTHING REFINED\n");
  fe.settings.pcr_key_present = 0;
  fe.settings.create_pcr = 1;
  // The instrument dialog still comes (before the listing is read); then only the CRY box.
  s.button(dlg, 1).answer(1, "No solution has been found !");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(boxes(), std::vector<std::string>{"PLINNAR:|No solution has been found !"});
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
}

TEST_F(export_road, NoHeaderWarnsAndWritesOnlyTheCry) {
  run.dd.instrm_code = -99;
  s.answer(1, "A solution has been found").answer(1, "sol_plinnar.cry").answer(1, "sol_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  const std::string pad(10, ' ');
  EXPECT_EQ(boxes()[0], "! Warning !|" + pad + "  A solution has been found but PCR file for Quorvel\n" + pad +
                            "can not be created because Plinnar input file has not been\n" + pad +
                            "            previously created by Vexmira. Sorry!");
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
  EXPECT_TRUE(fs::exists(dir / "sol_plinnar.cry"));
  // Without a solution: no warning; the CRY step says so.
  again();
  fs::remove(dir / "sol.cnd");
  s.answer(1, "No solution");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(boxes(), std::vector<std::string>{"PLINNAR:|No solution has been found !"});
  // CRY off: nothing at all.
  again();
  fe.settings.create_cry = 0;
  export_solution(fe, run);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(export_road, ADamagedCondensedListingIsReportedOnceAndExportsNothing) {
  // The refined block without its stage heading: one box that says why.
  std::string cnd = read(dir / "sol.cnd");
  cnd.erase(cnd.find(" ** CUBIC"), cnd.find('\n', cnd.find(" ** CUBIC")) + 1 - cnd.find(" ** CUBIC"));
  put("sol.cnd", cnd);
  s.button(dlg, 1).answer(1, "the search stage of the solution is missing");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(boxes().size(), 1u);
  for (const char* f : {"sol_plinnar.pcr", "sol_plinnar.cry", "sol_plinnar_cell.sum"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
}

TEST_F(export_road, MonoclinicSolutionAndTheSummaryOfADamagedFullListing) {
  solution("MONOCLINIC", "  6.000000", "101.250000");
  // A second refined block cut short: its record is not written, the first stays.
  std::string out = read(dir / "sol.out");
  out += "   NUMBER OF SINGLE INDEXED LINES =   15\n   TOTAL NUMBER OF LINES =   17\n   A =  nonsense\n";
  put("sol.out", out);
  fe.settings.pcr_key_present = 1;
  fe.settings.create_pcr = 0;
  s.answer(1, "sol_plinnar.cry");  // no box for a summary that stopped early
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(lines_of("sol_plinnar.cry")[1], "MONO");
  EXPECT_EQ(lines_of("sol_plinnar.cry")[2], "P2/m");
  EXPECT_EQ(lines_of("sol_plinnar_cell.sum").size(), 1u);
  // No full listing: an empty summary file and no box.
  again();
  fs::remove(dir / "sol.out");
  s.answer(1, "sol_plinnar.cry");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(fs::exists(dir / "sol_plinnar_cell.sum"));
  EXPECT_EQ(read(dir / "sol_plinnar_cell.sum"), "");
}

TEST_F(export_road, TheConsoleAsksNothing) {
  std::vector<std::string> said;
  fe.exports.interactive = false;
  fe.exports.box = [&](std::string_view t, std::string_view title) { said.push_back(std::string(title) + "|" + std::string(t)); };
  // The question would be needed: no control file; the CRY and the summary are written.
  fe.settings.pcr_key_present = 0;
  export_solution(fe, run);
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
  EXPECT_EQ(said, (std::vector<std::string>{created("sol_plinnar.cry"), summary_box()}));
  // Answered by the settings but no resolution file: the instrument cannot be chosen.
  said.clear();
  fe.settings.pcr_key_present = 1;
  export_solution(fe, run);
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
  // With a resolution file: the control file, no EXPO dialog.
  said.clear();
  put("x.irf", "X\nJOBT XRAY\nPROF 5 0.1 0.7 0.2\nWAVE 1.5406 1.5444 0.5\n 0.004 -0.003 0.002 0.01 0.02 0\n");
  fe.settings.irf_file = p("x.irf");
  fe.settings.create_expo = 1;
  export_solution(fe, run);
  EXPECT_EQ(said, (std::vector<std::string>{created("sol_plinnar.pcr"), created("sol_plinnar.cry"), summary_box()}));
  const auto pcr = lines_of("sol_plinnar.pcr");
  EXPECT_EQ(pcr[8], " 1.540600 1.544400  0.5000 40.0000  8.0000  0.0000  0.0000  0.0000  0.0000");
  EXPECT_EQ(pcr[38], ".10000E-03    0.10   0.0000   0.0000   0.0000   0.0000       0");
  EXPECT_EQ(pcr[41], "  0.0040 -0.0030  0.0020  0.7000  0.0200   0.00000   0.00000   0");  // X from PROF 5
  EXPECT_FALSE(fs::exists(dir / "sol_expo.in"));
}

namespace {
// A cubic pattern, a = 6 A, in 2-theta with intensities, as the plotter
// writes it (its two header lines give the instrument code).
std::string plotter_input() {
  std::string in = "! DATA FILE: cubic.dat\n! INSTRM:  0\nCUBIC FROM THE PLOTTER\n";
  const double lambda = 1.5405981;
  char b[64];
  for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}) {
    const double two_theta = 2 * std::asin(std::sqrt(lambda * lambda * n / 144.0)) * 180 / M_PI;
    std::snprintf(b, sizeof b, "  %10.5f   0  %6.1f\n", two_theta, 1000.0 / n);
    in += b;
  }
  return in + "0.0\nCHOICE=3,VOL=800.,END*\n";
}
}  // namespace

TEST_F(export_road, AWholeRunFromThePlotterInItsWindows) {
  put("run.inp", plotter_input());
  plinnar_run r;
  plinnar_front_end w;
  w.exports.now = fe.exports.now;
  s.button(dlg, 6)  // Yes, a control file
      .button(dlg, 1)  // the conventional X-ray diffractometer
      .answer(1, "run_plinnar.pcr")
      .answer(1, "run_plinnar.cry")
      .answer(1, "run_plinnar_cell.sum")
      .button(dlg, 1);  // Bye !
  EXPECT_EQ(plinnar_window_main(p("run.inp"), &r, &w), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(w.bye);
  EXPECT_EQ(r.dd.instrm_code, 0);
  EXPECT_EQ(read(dir / "run_plinnar.cry"),
            "Plinnar solution (Automatic generated CRY file)\nCUBI\nPm3m\n"
            "    6.0000    6.0000    6.0000   90.0000   90.0000   90.0000\n");
  const auto pcr = lines_of("run_plinnar.pcr");
  ASSERT_GT(pcr.size(), 60u);
  EXPECT_EQ(pcr[2], "   0   5   1  17   2   0   1   1   0   0   1   0   0   0   0   0   0   0   1");
  EXPECT_EQ(pcr[8], " 1.540598 1.540598  1.0000 40.0000  7.0000  0.0000  0.0000 30.0000  0.0000");
  EXPECT_EQ(pcr[15], "       14.752     1000.000");  // the first observed line and its intensity
  // One record per refined block: the candidate with 14 lines, then all 17.
  // Exact lines give an F too large for the listing: the largest it holds.
  const auto summary = lines_of("run_plinnar_cell.sum");
  ASSERT_EQ(summary.size(), 2u);
  for (const auto& l : summary)
    EXPECT_EQ(l.substr(2), "99999.00    216.000  1.00 P     Plinnar 04/03/26 05:06:07          6.0000   6.0000   "
                           "6.0000  90.000  90.000  90.000");
  EXPECT_EQ(summary[0].substr(0, 2), "14");
  EXPECT_EQ(summary[1].substr(0, 2), "17");
  // The answer is kept in the settings file written by "Bye !".
  EXPECT_NE(read(dir / "plinnar.ini").find("create_PCR_input_file=y\n"), std::string::npos);
}

// Whole runs over the control and cell files the person edited after the
// first: with the settings file that run wrote (its Yes to the control file
// remembered), each later run still asks before it replaces either file.
TEST_F(export_road, EditedExportsAreReplacedOnlyAfterAQuestionEachRun) {
  put("run.inp", plotter_input());
  const std::string edited_pcr = "COMM my own control file\n", edited_cry = "my cell\n";
  struct round {
    const char* name;
    bool first;               // no settings file yet, no file to replace
    int pcr_answer, cry_answer;  // 1 Yes, 2 No
  };
  const round rounds[] = {
      {"first run", true, 1, 1},
      {"second run, both kept", false, 2, 2},
      {"third run, the control file replaced", false, 1, 2},
  };
  for (const round& r : rounds) {
    SCOPED_TRACE(r.name);
    again(true);
    plinnar_run run_now;
    plinnar_front_end w;
    w.exports.now = fe.exports.now;
    if (r.first) s.button(dlg, 6);  // Yes, a control file
    s.button(dlg, 1);                // the conventional X-ray diffractometer
    if (!r.first) s.answer(r.pcr_answer, "run_plinnar.pcr already exists: replace it ?");
    if (r.pcr_answer == 1) s.answer(1, "run_plinnar.pcr file has been created");
    if (!r.first) s.answer(r.cry_answer, "run_plinnar.cry already exists: replace it ?");
    if (r.cry_answer == 1) s.answer(1, "run_plinnar.cry file has been created");
    s.answer(1, "run_plinnar_cell.sum").button(dlg, 1);  // Bye !
    EXPECT_EQ(plinnar_window_main(p("run.inp"), &run_now, &w), 0);
    ASSERT_TRUE(s.done());
    const auto shown = boxes();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& b) { return b.find("already exists: replace it ?") != std::string::npos; }),
              r.first ? 0 : 2);
    for (const std::string& b : shown)
      if (b.find("already exists") != std::string::npos) EXPECT_EQ(b.substr(0, 8), "PLINNAR|");
    const std::string pcr = read(dir / "run_plinnar.pcr"), cry = read(dir / "run_plinnar.cry");
    if (r.pcr_answer == 2) EXPECT_EQ(pcr, edited_pcr);
    else EXPECT_EQ(split_lines(pcr).at(2), "   0   5   1  17   2   0   1   1   0   0   1   0   0   0   0   0   0   0   1");
    if (r.cry_answer == 2) EXPECT_EQ(cry, edited_cry);
    else EXPECT_EQ(split_lines(cry).at(0), "Plinnar solution (Automatic generated CRY file)");
    EXPECT_NE(read(dir / "plinnar.ini").find("create_PCR_input_file=y\n"), std::string::npos);
    put("run_plinnar.pcr", edited_pcr);
    put("run_plinnar.cry", edited_cry);
  }
}

TEST_F(export_road, NamesFromThePrefixInADottedFolder) {
  // data.v2/x.y.inp: the background file and the summary lie beside the input
  // (x_background.xy, x_plinnar_cell.sum), not cut at the folder's dot.
  fs::create_directories(dir / "data.v2");
  const fs::path sub = dir / "data.v2";
  fs::rename(dir / "sol.cnd", sub / "x.cnd");
  fs::rename(dir / "sol.out", sub / "x.out");
  std::ofstream(sub / "x_background.xy") << "11.0 5.0\n12.0 6.0\n";
  std::ofstream(dir / "data_background.xy") << "99.0 9.0\n";  // what a cut at the first dot would find
  run.in.path = (sub / "x.y.inp").string();
  s.button(dlg, 1).answer(1, "x_plinnar.pcr").answer(1, "x_plinnar.cry").answer(1, "x_plinnar_cell.sum");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(fe.exports.n_points, 2);
  EXPECT_FLOAT_EQ(fe.exports.background_x[0], 11.0f);
  EXPECT_TRUE(fs::exists(sub / "x_plinnar_cell.sum"));
  EXPECT_TRUE(fs::exists(sub / "x_plinnar.pcr"));
  EXPECT_FALSE(fs::exists(dir / "data_plinnar_cell.sum"));
}

TEST_F(export_road, AResolutionLineReadIsNoSolution) {
  // The two meanings of one flag are two flags: reading the resolution file
  // does not make a listing without a solution export one.
  put("x.irf", "X\nJOBT XRAY\nWAVE 1.5406 1.5444 0.5\n 0.004 -0.003 0.002 0 0 0\n");
  fe.settings.irf_file = p("x.irf");
  fs::remove(dir / "sol.cnd");
  s.answer(1, "No solution has been found !");
  export_solution(fe, run);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(fe.services.irf_read, 1);
  EXPECT_EQ(fe.exports.solution.solution_found, 0);
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.pcr"));
  EXPECT_FALSE(fs::exists(dir / "sol_plinnar.cry"));
}
