// Reading the solution back from the condensed listing: the refined block by
// its labels, the stage heading searched backwards, the Laue symbol.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "indexing/trial/plinnar_export.h"

using namespace plinnar;

namespace {

std::vector<std::string> listing(bool with_heading, bool with_c, int extra_lines_before_block) {
  std::vector<std::string> l = {" TITLE LINE"};
  if (with_heading) l.push_back(" ** ORTHORHOMBIC TEST ************** MAX. VOLUME=  800.");
  l.push_back(" some trial lines");
  l.push_back("! CYCLE RESULTS in a comment do not count");
  l.push_back("         CYCLE RESULTS");
  for (int i = 0; i < extra_lines_before_block; ++i) l.push_back("   a further line of the block");
  l.push_back("  A =  4.123456  0.000123 A   ALFA = 90.000000  0.000000 DEG");
  l.push_back("  B =  5.234567  0.000234 A   BETA = 91.250000  0.010000 DEG");
  if (with_c) l.push_back("  C =  6.345678  0.000345 A  GAMMA = 89.500000  0.020000 DEG");
  l.push_back("  UNIT CELL VOLUME =    136.96 A**3");
  return l;
}

}  // namespace

TEST(PlinnarExport, CondensedListingBlockByLabels) {
  // The block is found wherever it starts after the CYCLE RESULTS line (the
  // fixed place of seven skipped lines is not assumed).
  for (int extra : {0, 3, 7, 12}) {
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
  bad_number[6] = "  B =  5.2x4567  0.000234 A   BETA = 91.250000  0.010000 DEG";
  const row rows[] = {
      {no_cycle, false, "no CYCLE RESULTS line (only a comment)"},
      {listing(true, false, 0), true, "no C line"},
      {listing(false, true, 0), true, "no stage heading before the block: the search stops at the start"},
      {bad_number, true, "a number that does not read"},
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
  const auto dir = std::filesystem::temp_directory_path() / "plinnar_export_test";
  std::filesystem::create_directories(dir);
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
  std::filesystem::remove_all(dir);
}

TEST(PlinnarExport, LaueClass) {
  const char* rows[][2] = {{"CUBIC", "P m 3 m"},      {"TETRAGONAL", "P 4/m m m"}, {"HEXAGONAL", "P 6/m m m"},
                           {"ORTHORHOMBIC", "P m m m"}, {"MONOCLINIC", "P 2/m"},     {"TRICLINIC", "P -1"},
                           {"MONOCLINIC (020)", "P 2/m"}};
  for (const auto& r : rows) {
    std::string laue;
    laue_class(r[0], laue);
    EXPECT_EQ(laue, r[1]) << r[0];
  }
  std::string laue = "kept";
  laue_class("RHOMBOHEDRAL", laue);
  EXPECT_EQ(laue, "kept");
}
