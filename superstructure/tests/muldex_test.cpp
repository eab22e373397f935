// Muldex's core: the input file and its errors, the supercell search on
// supercells of known multiples, the reflection generator, the index sort and
// the k search, through the program shell on a string io.
#include <gtest/gtest.h>

#include "base/parallel_runner.h"

#include <unistd.h>

#include <numeric>
#include <random>
#include <set>

#include "base/units.h"
#include "superstructure/muldex.h"
#include "superstructure/zandrel_var.h"
#include "superstructure/tests/muldex_test_util.h"

namespace fs = std::filesystem;
using namespace muldex_testing;

namespace {

// The two texts one run leaves: the lines shown in the window and the lines of the result file.
// They are copies, so a test can examine them after the run's folder object is gone.
struct run_result {
  std::vector<std::string> window, sup;
};

// Runs the program on the lines of sample.sat in a fresh folder.
run_result run_lines(const std::vector<std::string>& lines, std::vector<std::string> typed = {""},
                     const std::string& name = "sample") {
  // The file names below are relative, so this object has to exist before the input is written and
  // until the result file has been read.
  temp_dir d("core");
  write_file(name + ".sat", lines);
  string_io s;
  s.typed = std::move(typed);
  muldex_io io = s.io();
  // The status is dropped here; a test that needs it calls the program itself. The numeric results
  // are not returned either: tests read them from the supercell_var and zandrel_var globals, where
  // they stay until another run replaces them.
  muldex_program(io, name);
  // Every way out closes the input and the result file.
  EXPECT_FALSE(unit_connected(10));
  EXPECT_FALSE(unit_connected(11));
  run_result r;
  r.window = s.shown;
  r.sup = read_file(name + ".sup");
  return r;
}

// Builds the input of a k search in the order the program reads it: title, counts and tolerance,
// cell and wavelength, one 2theta per satellite, lattice code with harmonic, conditions, the
// optional grid, and last the highest R to report. The satellites come from the job's own k, so a
// test knows the answer in advance.
std::vector<std::string> k_job_lines(const satellite_jobs::job& j, int lattice_code, const std::string& conditions,
                                     const std::string& ranges, const std::string& ndiv, double r_admis,
                                     int harmonic = 0) {
  const auto sats = satellite_jobs::satellites(j);
  char b[256];
  std::vector<std::string> l{"k search test"};
  // After the number of observations and the tolerance come 5 solutions to keep, 1 for positions
  // given as 2theta, and a last 1 that selects the k search; inputs of the supercell search have 0
  // there. The tolerance is written with four decimals, so a smaller one would reach the program
  // as zero.
  std::snprintf(b, sizeof b, "%d %.4f 5 1 1 1", static_cast<int>(sats.size()), j.tol);
  l.emplace_back(b);
  std::snprintf(b, sizeof b, "%.4f %.4f %.4f %.2f %.2f %.2f %.5f", j.cell[0], j.cell[1], j.cell[2], j.cell[3],
                j.cell[4], j.cell[5], j.lambda);
  l.emplace_back(b);
  for (double s : sats) l.push_back(two_theta_text(s, j.lambda));
  l.push_back(std::to_string(lattice_code) + " " + std::to_string(harmonic));
  l.push_back("!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions");
  l.push_back(conditions);
  // Ranges and divisions belong together and are written or left out as a pair. The last number of
  // the conditions must agree: 1 when the two lines follow, 0 when the grid is to be derived from
  // the tolerance. Otherwise the program would take the R limit for the ranges, or the ranges for
  // the R limit.
  if (!ranges.empty()) {
    l.push_back(ranges);
    l.push_back(ndiv);
  }
  std::snprintf(b, sizeof b, "%.3f", r_admis);
  l.emplace_back(b);
  return l;
}

}  // namespace

// In these cases an extension of three letters is kept for the input, while a name without one
// gets .sat: a.b is read from a.b.sat. The result name drops what follows the last dot of the file
// part, giving a.sup. The dots of data.v2 and of the leading .. must not count as extensions, and
// ab and sat check names too short to hold one.
TEST(muldex, file_names) {
  const struct {
    const char* arg;
    const char* in;
    const char* out;
  } cases[] = {
      {"sample", "sample.sat", "sample.sup"},
      {"sample.sat", "sample.sat", "sample.sup"},
      {"sample.SAT", "sample.SAT", "sample.sup"},
      {"run1.pic", "run1.pic", "run1.sup"},
      {"my job", "my job.sat", "my job.sup"},
      {"../data.v2/a.b", "../data.v2/a.b.sat", "../data.v2/a.sup"},
      {"..\\runs\\x", "..\\runs\\x.sat", "..\\runs\\x.sup"},
      {"ab", "ab.sat", "ab.sup"},
      {"sat", "sat.sat", "sat.sup"},
  };
  for (const auto& c : cases) {
    const auto n = muldex_file_names(c.arg);
    EXPECT_EQ(n.first, c.in) << c.arg;
    EXPECT_EQ(n.second, c.out) << c.arg;
  }
  std::string file, dir;
  window_module::get_name_directory("C:\\data\\run1.sat  ", file, dir);
  EXPECT_EQ(dir, "C:\\data\\");
  EXPECT_EQ(file, "run1.sat");
  window_module::get_name_directory("/home/u/x/run2.sat", file, dir);
  EXPECT_EQ(dir, "/home/u/x/");
  EXPECT_EQ(file, "run2.sat");
  window_module::get_name_directory("run3.sat", file, dir);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(file, "run3.sat");
}

TEST(muldex, a_result_file_that_cannot_be_written_ends_the_run) {
  temp_dir d("no_result");
  // The input is complete and readable, so the only thing that can end this run is the result
  // file.
  write_file("sample.sat", {"t", "2 0.02 5 1 3 0", "4.1 5.3 3.7 90 90 90 1.5406", "20", "21", "1 1 1"});
  fs::create_directories("sample.sup");  // a folder in the result file's place
  string_io s;
  muldex_io io = s.io();
  EXPECT_EQ(muldex_program(io, "sample"), 1);
  EXPECT_EQ(s.shown.back(), " => The result file sample.sup cannot be written: Is a directory");
  EXPECT_FALSE(unit_connected(10));
  EXPECT_FALSE(unit_connected(11));
  // The temporary cannot be created (a folder of its name): the run does not
  // start, status 1, and the message names the temporary, the file in the way.
  fs::remove("sample.sup");
  // The temporary's name ends in the process number, so it has to be put together here at run time
  // and cannot be a fixed text.
  const std::string tmp = "sample.sup.tmp" + std::to_string(::getpid());
  fs::create_directories(tmp);
  string_io t;
  muldex_io tio = t.io();
  EXPECT_EQ(muldex_program(tio, "sample"), 1);
  EXPECT_EQ(t.shown.back(), " => The result file " + tmp + " cannot be written: Is a directory");
  EXPECT_FALSE(fs::exists("sample.sup"));
  EXPECT_FALSE(unit_connected(10));
}

TEST(muldex, window_lines_of_a_text_of_several_lines) {
  string_io s;
  muldex_io io = s.io();
  // The message functions write to whichever io this global points to. It points to a local here
  // and is set back to null before that local ends, or a later message would go through a dangling
  // pointer.
  window_module::io = &io;
  // Blanks at the end of a line are cut, those at its start are kept, and the empty line in the
  // middle counts as a line. The final newline closes "  third" without adding another line, so
  // with the blank message after it there are four lines in all.
  window_module::mess_lines("first   \n\n  third\n");
  window_module::mess("   ");
  window_module::io = nullptr;
  EXPECT_EQ(s.shown, (std::vector<std::string>{"first", "", "  third", ""}));
}

TEST(muldex, sort_gives_an_ascending_permutation) {
  std::mt19937 g(7);
  // The sizes start with the empty and the one-element list and go on to lists long enough to be
  // partitioned; the next test shows that 8 keys already are, since their ties come out moved.
  for (int n : {0, 1, 2, 7, 8, 9, 50, 1000, 20000}) {
    std::vector<float> keys(static_cast<std::size_t>(n));
    // With 1000 keys the values run from 0 to 334, so there are at most 335 different ones and
    // many keys must be equal. They are small whole numbers, which a float holds exactly.
    std::uniform_int_distribution<int> d(0, n / 3 + 1);  // many ties
    for (auto& k : keys) k = static_cast<float>(d(g));
    std::vector<int> idx;
    ASSERT_TRUE(supercell_var::sort(n, keys.data(), idx));
    ASSERT_EQ(static_cast<int>(idx.size()), n);
    std::vector<int> sorted = idx;
    std::sort(sorted.begin(), sorted.end());
    // The sort leaves the keys alone and returns positions counted from 1. Put in order, these
    // must be exactly 1 to n, which shows that no entry was lost or doubled; the ascending order
    // of the keys is checked separately below, with 1 taken off each position.
    for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i + 1);
    for (int i = 1; i < n; ++i)
      ASSERT_LE(keys[static_cast<std::size_t>(idx[static_cast<std::size_t>(i - 1)] - 1)],
                keys[static_cast<std::size_t>(idx[static_cast<std::size_t>(i)] - 1)]);
  }
}

TEST(muldex, sort_tie_order) {
  // Worked by hand through the index sort: straight insertion keeps equal
  // keys in input order for short pieces; the partitioning of a longer list
  // moves them.
  const struct {
    // For the keys {2, 1, 2, 1} the order {2, 4, 1, 3} means: first the ones at places 2 and 4,
    // then the twos at places 1 and 3.
    std::vector<float> keys;
    std::vector<int> order;
  } cases[] = {
      {{2, 1, 2, 1}, {2, 4, 1, 3}},
      {{5, 5, 5}, {1, 2, 3}},
      {{3, 1, 2, 1, 3, 1, 2, 1}, {8, 6, 4, 2, 3, 7, 5, 1}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 6, 8, 7, 5, 2, 4, 3, 9}},
  };
  for (const auto& c : cases) {
    std::vector<int> idx;
    ASSERT_TRUE(supercell_var::sort(static_cast<int>(c.keys.size()), c.keys.data(), idx));
    // The order is compared exactly. Another sorting method could still give ascending keys and
    // pass the test above, yet fail here because it leaves equal keys in a different order.
    EXPECT_EQ(idx, c.order);
  }
}

TEST(muldex, genh_counts_every_reflection_once) {
  // Brute force: every (h, k, l) with q <= Smax, one of each +- pair, and
  // for modes 2 and 3 the asymmetric units of 2/m (b unique) and mmm.
  const struct {
    // The cells cover right angles, one oblique angle, a rhombohedral and a hexagonal shape, and a
    // cell with three different oblique angles, since the index limits of the generator depend on
    // the shape.
    std::array<float, 6> cell;
    int mode;
    float smax;
  } cases[] = {
      {{5, 6, 7, 90, 90, 90}, 1, 1.2037f},  {{5, 6, 7, 90, 90, 90}, 2, 1.2037f}, {{5, 6, 7, 90, 90, 90}, 3, 1.2037f},
      {{5, 6, 7, 90, 120, 90}, 1, 1.6043f}, {{5, 6, 7, 90, 120, 90}, 2, 1.6043f}, {{10, 10, 10, 60, 60, 60}, 1, 1.0031f},
      {{4, 4, 9, 90, 90, 120}, 1, 1.6043f}, {{6, 7, 8, 75, 100, 110}, 1, 0.9047f},
  };
  for (const auto& c : cases) {
    // The generator takes no cell or limit as arguments; it works from these globals. The order
    // matters: the cell is set first, recip then turns it into the reciprocal cell, and genh
    // generates from that.
    supercell_var::input.smax = c.smax;
    supercell_var::current_cell = c.cell;
    supercell_var::recip();
    supercell_var::genh(c.mode);
    std::array<double, 6> dc{c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]};
    int expected = 0;
    // An index cannot exceed its axis times the limit on d*. The largest case here is 9 x 1.6043 =
    // 14.4, so 40 leaves ample room; a much longer axis or a higher limit would need a larger
    // cube, or the expected count would be too low.
    for (int h = -40; h <= 40; ++h)
      for (int k = -40; k <= 40; ++k)
        for (int l = -40; l <= 40; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          // The generator works with float and this count with double, so a reflection lying right
          // on the limit may fall on either side. The slightly lowered limit settles it here, and
          // the comparison below allows the counts to differ by 2.
          if (dstar(dc, h, k, l) > c.smax * (1 - 1e-6)) continue;
          // one representative: the first non-zero index of the triple positive
          if (c.mode == 1 && !(h > 0 || (h == 0 && (l > 0 || (l == 0 && k > 0))))) continue;
          // In 2/m with b unique, (h, k, l), (-h, k, -l) and (h, -k, l) are equivalent, so k is
          // kept at zero or above and the sign of h, or of l when h is 0, picks one of the
          // remaining two. For example (-1, 2, 3) is counted as (1, 2, -3).
          if (c.mode == 2 && !(k >= 0 && (h > 0 || (h == 0 && (l > 0 || (l == 0 && k > 0)))))) continue;
          // In mmm the sign of each index is free, so the triples without a negative index stand
          // for all of them.
          if (c.mode == 3 && !(h >= 0 && k >= 0 && l >= 0)) continue;
          ++expected;
        }
    const int n = static_cast<int>(supercell_var::reflections.size());
    EXPECT_NEAR(n, expected, 2) << c.cell[0] << " " << c.cell[4] << " mode " << c.mode;
    std::set<std::array<int, 3>> seen;
    for (const auto& r : supercell_var::reflections) {
      // The opposite triple is looked up before the reflection itself is added. These two checks
      // catch what the count cannot: a reflection listed twice, or with its opposite, that makes
      // up for one left out.
      EXPECT_FALSE(seen.count({-r.h, -r.k, -r.l}));
      EXPECT_TRUE(seen.insert({r.h, r.k, r.l}).second);
      EXPECT_LE(r.q, c.smax);
    }
  }
}

TEST(muldex, supercell_two_one_three_is_the_fom_best) {
  supercell_job j;
  const auto r = run_lines(sat_lines(j));
  // This refers to the global result of the run just made, so it has to be read before another run
  // replaces it.
  const auto& res = supercell_var::result;
  ASSERT_FALSE(res.store.empty());
  // The stored position counts from 1, hence the subtraction. The check that the store is not
  // empty has to come first.
  const auto& fb = res.store[static_cast<std::size_t>(res.fom_best - 1)];
  EXPECT_TRUE(fb.ia == 2 && fb.ib == 1 && fb.ic == 3) << fb.ia << fb.ib << fb.ic;
  // Its multiples explain the peaks too, with more reflections and a lower F.O.M.
  int multiples = 0;
  for (const auto& c : res.store) {
    // Each reflection of the 2 x 1 x 3 cell is also one of a cell built from it, such as 4 x 2 x
    // 3. Such a cell fits the peaks too, and only its larger number of reflections puts it behind.
    // The stored figure is the inverse, so a worse F.O.M. is a larger number.
    if (c.ia % 2 == 0 && c.ic % 3 == 0 && !(c.ia == 2 && c.ib == 1 && c.ic == 3)) {
      ++multiples;
      EXPECT_GT(c.nref, fb.nref);
      EXPECT_GT(c.inv_fom, fb.inv_fom);
    }
  }
  EXPECT_EQ(multiples, 2 * 4 - 1);  // IA 2 or 4, IB 1..4, IC 3
  EXPECT_TRUE(contains(r.window, " => The best cell is: 2a x 1b x 3c  (R_factor = "));
  EXPECT_TRUE(contains(r.sup, " => ORDERING by F.O.M."));
  EXPECT_TRUE(contains(r.sup, "   N    Cell indices       R_factor   No.of Reflections   F.O.M."));
  // The CPU block (the fixed clock gives 1.25 s), twice, and the last line.
  EXPECT_EQ(std::count(r.window.begin(), r.window.end(), "             CPU-seconds:           1.25"), 2);
  // The 1.25 seconds make 1.25 / 60 = 0.0208 minutes, shown as 0.02, and 1.25 / 3600 = 0.0003
  // hours, shown as 0.00.
  EXPECT_EQ(std::count(r.window.begin(), r.window.end(), "             CPU-minutes:           0.02"), 2);
  EXPECT_EQ(std::count(r.window.begin(), r.window.end(), "             CPU-hours  :           0.00"), 2);
  EXPECT_EQ(std::count(r.window.begin(), r.window.end(), "                  Total CPU-Time"), 2);
  EXPECT_EQ(r.window.back(), " ==> Results stored in the sample.sup file");
}

// The two blocks of observed and calculated values are those of the best
// solution by R and of the best by F.O.M.: each observation beside its
// closest reflection, their R summed from the block is the solution's, and
// the R said for the best is the lowest of all.
TEST(muldex, the_blocks_of_the_best_solutions) {
  supercell_job j;
  j.nobs = 8;
  const auto r = run_lines(sat_lines(j));
  const auto& res = supercell_var::result;
  ASSERT_FALSE(res.store.empty());
  // The lowest R is worked out again from the stored solutions. Exact comparison is right here,
  // because the best value has to be one of the stored floats and not a rounded copy.
  float lowest = res.store[0].r;
  for (const auto& c : res.store) lowest = std::min(lowest, c.r);
  EXPECT_EQ(res.best_r, lowest);
  EXPECT_EQ(res.store[static_cast<std::size_t>(res.r_best - 1)].r, lowest);
  char said[64];
  std::snprintf(said, sizeof said, " => Best solution for  R_factor = %8.4f", lowest);
  EXPECT_TRUE(contains(r.sup, said)) << said;
  const std::string head = "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff";
  std::vector<std::size_t> blocks;
  for (std::size_t i = 0; i < r.sup.size(); ++i)
    if (r.sup[i] == head) blocks.push_back(i);
  // There are two blocks even when a single solution is best in both respects. The number is
  // asserted because the loop below indexes both.
  ASSERT_EQ(blocks.size(), 2u);
  // The first block belongs to the best by R and the second to the best by F.O.M.; the expected
  // values have to stand in the same order.
  const float want[2] = {lowest, res.store[static_cast<std::size_t>(res.fom_best - 1)].r};
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b == 0 ? "best by R" : "best by F.O.M.");
    double sum = 0;
    // The counter starts at 1 because offset 0 from the block's start is the heading itself; the
    // observations follow without a blank line.
    for (int i = 1; i <= j.nobs; ++i) {
      const std::string& l = r.sup[blocks[static_cast<std::size_t>(b)] + static_cast<std::size_t>(i)];
      int h = 0, k = 0, m = 0;
      float tobs = 0, tcal = 0, sobs = 0, scal = 0, diff = 0;
      ASSERT_EQ(std::sscanf(l.c_str(), "%d %d %d %f %f %f %f %f", &h, &k, &m, &tobs, &tcal, &sobs, &scal, &diff), 8) << l;
      EXPECT_FALSE(h == 0 && k == 0 && m == 0) << l;
      EXPECT_NEAR(tcal, tobs, j.tol) << l;
      // The three numbers are rounded separately when printed, so the printed difference may be
      // off from the difference of the printed values by a step of the last digit.
      EXPECT_NEAR(diff, sobs - scal, 2e-5f) << l;
      sum += std::fabs(sobs - scal) / sobs;
    }
    // The R is a plain sum of relative errors, not divided by the number of observations. The
    // margin takes up the rounding of the printed values, added up over eight lines.
    EXPECT_NEAR(sum, want[b], 1e-3);
  }
}

TEST(muldex, window_and_result_texts) {
  supercell_job j;
  j.nobs = 6;
  // The search is held to 2 x 1 x 3 at most, so the expected cell is solution number 1 and its
  // line can be checked in full.
  j.maxima = {2, 1, 3};
  const auto r = run_lines(sat_lines(j));
  ASSERT_GE(r.window.size(), 3u);
  EXPECT_EQ(r.window[0], "   *******************************************");
  EXPECT_EQ(r.window[1], "   *            PROGRAM MULDEX            *");
  EXPECT_EQ(r.window[2], r.window[0]);
  // The heading of the file starts at its third line and has a frame of its own, so the strings of
  // the window cannot be used for it.
  EXPECT_EQ(r.sup[2], "   *********************************************");
  EXPECT_EQ(r.sup[3], "   *            PROGRAM MULDEX              *");
  // The title is filled up to 80 characters, 14 of text and 66 blanks. Unlike the lines of the
  // window, those of the file keep their blanks at the end.
  EXPECT_EQ(r.sup[6], " => Title: " + std::string("Supercell test").append(66, ' '));
  // This and the next lines are checked by position, so a line added to or taken from the head of
  // the listing shows up here even when the texts themselves are right.
  EXPECT_EQ(r.sup[7], " => NO. of observations:    6");
  EXPECT_EQ(r.sup[8], " => Angular tolerance (degrees 2theta):  0.0200");
  EXPECT_EQ(r.sup[9], " => Cell parameters & Lambda:");
  EXPECT_EQ(r.sup[10], "              a=    4.1000    b=    5.3000      c=    3.7000");
  EXPECT_EQ(r.sup[12], "     Wavelength= 1.54060");
  EXPECT_TRUE(contains(r.sup, " => Maximum cell: 2a x 1b x 3c"));
  EXPECT_TRUE(contains(r.sup, "    2*Theta      Dstar      Error"));
  EXPECT_TRUE(contains(r.sup, "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d"));
  EXPECT_TRUE(contains(r.sup, "    (where the sum is extended to  6 terms)"));
  EXPECT_TRUE(contains(r.window, " => The expected maximum R-factor for a solution is: "));
  EXPECT_TRUE(contains(r.window, " => Writing partial results ..."));
  EXPECT_TRUE(contains(r.window, " => SOLUTION No:    1 (  2  1  3 )  R_factor:"));
  EXPECT_TRUE(contains(r.sup, "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff"));
  // One block is written for the best by R and one for the best by F.O.M. Both are the same cell
  // here, and it is still listed twice.
  EXPECT_EQ(std::count(r.sup.begin(), r.sup.end(), " => The observed and calculated values are:"), 2);
  EXPECT_TRUE(contains(r.sup, " => The basic cell is:    4.1000    5.3000    3.7000   90.0000   90.0000   90.0000"));
}

TEST(muldex, an_exact_fit_has_an_infinite_fom) {
  // d* input of exact reflections of the (1,1,2) cell: R = 0.
  std::vector<std::string> l{"exact", "3 0.0005 5 2 3 0", "5 5 5 90 90 90 1.5406", "0.1", "0.2", "0.3", "1 1 2"};
  const auto r = run_lines(l);
  EXPECT_TRUE(contains(r.window, " => SOLUTION No:    1 (  1  1  2 )  F.O.M.:      infinite"));
  EXPECT_TRUE(contains(r.sup, " => Best solution for  F.O.M = infinite"));
  EXPECT_TRUE(contains(r.sup, " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):0.000500"));
  // d* input: the 2theta column from d*, the same error for every line, and
  // R_expected = 100 sum(err/d*).
  for (int i = 1; i <= 3; ++i) {
    char b[80];
    const double ds = 0.1 * i;
    // The angle follows from 2 asin(lambda d* / 2). For d* = 0.1 that is 2 asin(0.07703), or 8.84
    // degrees.
    std::snprintf(b, sizeof b, "     %6.2f     %6.4f     %6.4f%5d", 2 * std::asin(1.5406 * ds / 2) * 180 / M_PI, ds,
                  0.0005, i);
    EXPECT_TRUE(contains(r.sup, b)) << b;
  }
  // The three terms are 0.0005 / 0.1 + 0.0005 / 0.2 + 0.0005 / 0.3 = 0.005 + 0.0025 + 0.00167,
  // which times 100 gives 0.9167.
  EXPECT_TRUE(contains(r.window, " => The expected maximum R-factor for a solution is: 0.9167"));
}

TEST(muldex, lines_are_read_up_to_120_characters) {
  // The wavelength starts in column 119: "1." is read, the rest is cut.
  std::string cell = "4.1 5.3 3.7 90 90 90";
  // Filling up to 118 characters puts the wavelength in columns 119 to 124, so two of its six
  // characters lie inside the limit. They still form a number, which is why the run goes on and
  // shows 1.00000 instead of an error.
  cell.resize(118, ' ');
  cell += "1.5406";
  const auto r = run_lines({"t", "2 0.02 5 1 3 0", cell, "20", "21", "1 1 1"});
  EXPECT_TRUE(contains(r.sup, "     Wavelength= 1.00000"));
}

TEST(muldex, k_search_header_lines) {
  // Each condition that is on gets its line, in the fixed order; the ranges
  // and the centring as read.
  satellite_jobs::job j;
  j.n_sat = 4;
  const struct {
    // The switches stand in the file as axis, x=y, z=0, y=z, x=0, x=z, y=0 and ranges given. The
    // listing has its own order: the axis, the three equalities, then the zeros of x, y and z. The
    // expected lines therefore do not follow the order of the input.
    std::string conditions;
    int code;
    std::vector<std::string> expected;
  } cases[] = {
      {"3 1 1 1 1 1 1 1", 4,
       {" => Lattice =  4 => Harmonic index =  0", " => I-Centered lattice", "",
        " => Propagation vector to be searched between:", "     (Kxmin, Kxmax) =  (  0.1000  0.4000)",
        "     (Kymin, Kymax) =  (  0.2000  0.5000)", "     (Kzmin, Kzmax) =  (  0.0000  0.2500)", "", "",
        " => Propagation vector : // C*", "", " => Propagation vector : Components X & Y equal", "",
        " => Propagation vector : Components Y & Z equal", "", " => Propagation vector : Components X & Z equal", "",
        " => Propagation vector : Component X zero ", "", " => Propagation vector : Component Y zero ", "",
        " => Propagation vector : Component Z zero "}},
      {"1 0 0 0 0 1 1 1", 2,
       {" => Lattice =  2 => Harmonic index =  0", " => Rhombohedral lattice on hexagonal indices", "",
        " => Propagation vector to be searched between:", "     (Kxmin, Kxmax) =  (  0.1000  0.4000)",
        "     (Kymin, Kymax) =  (  0.2000  0.5000)", "     (Kzmin, Kzmax) =  (  0.0000  0.2500)", "", "",
        " => Propagation vector : // A*", "", " => Propagation vector : Components X & Z equal", "",
        " => Propagation vector : Component Y zero "}},
      {"0 0 1 0 1 0 0 1", 3,
       {" => Lattice =  3 => Harmonic index =  0", " => F-Centered lattice", "",
        " => Propagation vector to be searched between:", "     (Kxmin, Kxmax) =  (  0.1000  0.4000)",
        "     (Kymin, Kymax) =  (  0.2000  0.5000)", "     (Kzmin, Kzmax) =  (  0.0000  0.2500)", "", "",
        " => Propagation vector : Component X zero ", "", " => Propagation vector : Component Z zero "}},
      // Codes outside the tables: no centring line (P), no axis line.
      {"4 0 0 0 0 0 0 1", 9,
       {" => Lattice =  9 => Harmonic index =  0", "", " => Propagation vector to be searched between:",
        "     (Kxmin, Kxmax) =  (  0.1000  0.4000)", "     (Kymin, Kymax) =  (  0.2000  0.5000)",
        "     (Kzmin, Kzmax) =  (  0.0000  0.2500)", ""}},
  };
  for (const auto& c : cases) {
    const auto r = run_lines(k_job_lines(j, c.code, c.conditions, "0.1 0.4 0.2 0.5 0 0.25", "3 3 3", 50.0));
    // The block is found by its first line and not by a fixed position, because the observations
    // are listed ahead of it and their number is the job's.
    const auto at = std::find_if(r.sup.begin(), r.sup.end(),
                                 [](const std::string& l) { return l.rfind(" => Lattice = ", 0) == 0; });
    ASSERT_NE(at, r.sup.end()) << c.conditions;
    // The smaller of the two ends keeps the copy inside the listing when it is shorter than
    // expected; the comparison then fails and shows both texts.
    const std::vector<std::string> got(at, std::min(r.sup.end(), at + static_cast<long>(c.expected.size())));
    EXPECT_EQ(got, c.expected) << c.conditions;
    // The next lines are the R_admis one's successors: the partial results.
    const auto next = at + static_cast<long>(c.expected.size());
    // One line stands between the block and the partial results. Finding the latter exactly there
    // shows that no further condition was printed, which the comparison of the block alone would
    // miss.
    ASSERT_LT(next + 1, r.sup.end());
    EXPECT_EQ(*(next + 1), " => Writing partial results ...") << c.conditions;
  }
}

TEST(muldex, no_solution_ends_after_a_line) {
  supercell_job j;
  // With these limits only the basic cell can be tried, and it cannot explain peaks that need a
  // doubled and a tripled axis.
  j.maxima = {1, 1, 1};
  // More lines are supplied than the run is expected to ask for: one is enough to leave it when
  // nothing was found.
  const auto r = run_lines(sat_lines(j), {"x", "never read"});
  EXPECT_EQ(r.window.back(), " => There is no SOLUTION!");
  EXPECT_TRUE(contains(r.sup, " => There is no SOLUTION!"));
}

TEST(muldex, random_trial_cells_find_the_true_cell) {
  // A perturbed cell with tolerances around it: the F.O.M.-best basic cell
  // lies inside the tolerances of the true one, and a run repeats exactly.
  supercell_job j;
  j.tol = 0.1;
  j.nobs = 8;
  // Each axis is a little off the true cell, by less than the tolerance of 0.02 given below, so
  // the true cell lies inside the range of the draws.
  j.file_cell = {4.11, 5.29, 3.71, 90, 90, 90};
  j.maxima = {2, 1, 3};
  // This asks for 200 trials in crystal system 3, in which the three axes are drawn independently
  // and the angles are held at 90 degrees.
  j.trials_line = "200 3";
  j.tolerances_line = "0.02 0.02 0.02 0 0 0";
  const auto r1 = run_lines(sat_lines(j));
  const auto& res = supercell_var::result;
  ASSERT_FALSE(res.store.empty());
  const auto fb = res.store[static_cast<std::size_t>(res.fom_best - 1)];
  EXPECT_TRUE(fb.ia == 2 && fb.ib == 1 && fb.ic == 3) << fb.ia << fb.ib << fb.ic;
  for (int p = 0; p < 3; ++p) {
    // The small extra margin is for the rounding of the limits, which are worked out here in
    // double and in the search as floats.
    EXPECT_GE(fb.basic[static_cast<std::size_t>(p)], j.file_cell[static_cast<std::size_t>(p)] - 0.02 - 1e-4);
    EXPECT_LE(fb.basic[static_cast<std::size_t>(p)], j.file_cell[static_cast<std::size_t>(p)] + 0.02 + 1e-4);
    EXPECT_NEAR(fb.basic[static_cast<std::size_t>(p)], j.cell[static_cast<std::size_t>(p)], 0.015);
  }
  // Every trial, the first included, draws its cell: the file's cell is never
  // tried, and the stored cells come from many trials.
  std::set<std::array<float, 6>> basics;
  const std::array<float, 6> file_cell{4.11f, 5.29f, 3.71f, 90, 90, 90};
  for (const auto& c : res.store) {
    EXPECT_NE(c.basic, file_cell);
    basics.insert(c.basic);
  }
  EXPECT_GT(basics.size(), 5u);
  EXPECT_TRUE(contains(r1.sup, "   N    Cell indices       R_factor   No.of Reflections   F.O.M.      Basic Cell"));
  const auto r2 = run_lines(sat_lines(j));
  // Equal listings require the random numbers to start again from the same point in each run. What
  // is read through the reference to the global result has to be read before this second run.
  EXPECT_EQ(r1.sup, r2.sup);
}

TEST(muldex, cell_setup_keeps_each_crystal_system) {
  // Per system, each parameter is drawn inside its own limits (D), copied
  // from another ('a' = a, 'A' = alpha) or fixed; the cell before the draw
  // has none of the fixed values, so a parameter left alone shows.
  auto& in = supercell_var::input;
  in = supercell_var::muldex_input{};
  // More than one trial is what makes the setup draw a cell; the end of this test shows that with
  // one trial it leaves the cell as it is.
  in.ntrials = 5;
  // The six ranges do not overlap, and none contains 90 or 120. A value copied from the wrong
  // parameter, or drawn where it should be fixed, therefore cannot pass for the right one.
  in.lower = {4, 5, 6, 80, 85, 95};
  in.upper = {4.5, 5.5, 6.5, 82, 87, 97};
  const struct {
    // The numbers run from triclinic (1) through monoclinic, orthorhombic, tetragonal,
    // rhombohedral and hexagonal to cubic (7). 0 is expected to behave like triclinic, with all
    // six parameters drawn.
    int system;
    std::array<const char*, 6> rule;  // "D", "a", "A" or a fixed value
  } cases[] = {
      {1, {"D", "D", "D", "D", "D", "D"}},       {2, {"D", "D", "D", "90", "D", "90"}},
      {3, {"D", "D", "D", "90", "90", "90"}},    {4, {"D", "a", "D", "90", "90", "90"}},
      {5, {"D", "a", "a", "D", "A", "A"}},       {6, {"D", "a", "D", "90", "90", "120"}},
      {7, {"D", "a", "a", "90", "90", "90"}},    {0, {"D", "D", "D", "D", "D", "D"}},
  };
  supercell_var::reset_random();
  for (const auto& c : cases) {
    in.csystem = c.system;
    for (int trial = 0; trial < 20; ++trial) {
      // The setup overwrites the cell, so it is filled again before each draw. Without this a
      // parameter that was set once and then left alone would still look right.
      in.cell = {1, 2, 3, 10, 20, 30};
      supercell_var::cell_setup();
      for (std::size_t p = 0; p < 6; ++p) {
        const std::string rule = c.rule[p];
        const float v = in.cell[p];
        // The lower limit may be drawn and the upper one may not.
        if (rule == "D")
          EXPECT_TRUE(v >= in.lower[p] && v < in.upper[p]) << "system " << c.system << " parameter " << p << ": " << v;
        else if (rule == "a")
          EXPECT_EQ(v, in.cell[0]) << "system " << c.system << " parameter " << p;
        else if (rule == "A")
          EXPECT_EQ(v, in.cell[3]) << "system " << c.system << " parameter " << p;
        else
          EXPECT_EQ(v, std::stof(rule)) << "system " << c.system << " parameter " << p;
      }
    }
  }
  // The draws cover each range: 400 triclinic cells reach both ends.
  in.csystem = 1;
  std::array<float, 6> lo{}, hi{};
  // The extremes start far outside the ranges, so the first draw replaces them.
  lo.fill(1e9f);
  hi.fill(-1e9f);
  for (int trial = 0; trial < 400; ++trial) {
    supercell_var::cell_setup();
    for (std::size_t p = 0; p < 6; ++p) {
      lo[p] = std::min(lo[p], in.cell[p]);
      hi[p] = std::max(hi[p], in.cell[p]);
    }
  }
  for (std::size_t p = 0; p < 6; ++p) {
    const float span = in.upper[p] - in.lower[p];
    // The chance that 400 even draws all miss the last twentieth of a range is 0.95 to the power
    // 400, about one in a billion. The sequence was also reset above, so the outcome is the same
    // in each run of the test.
    EXPECT_LT(lo[p], in.lower[p] + 0.05f * span) << p;
    EXPECT_GT(hi[p], in.upper[p] - 0.05f * span) << p;
  }
  // One trial: the basic cell as read.
  in.ntrials = 1;
  in.cell = {1, 2, 3, 10, 20, 30};
  supercell_var::cell_setup();
  EXPECT_EQ(in.cell, (std::array<float, 6>{1, 2, 3, 10, 20, 30}));
}

TEST(muldex, input_errors_end_the_run_with_their_message) {
  // With this wavelength 2theta exists only while 1.5406 d* / 2 is below 1, that is for d* under
  // about 1.298. The d* of 1.4 in one case gives 1.078 and is refused with the same message as an
  // angle out of range.
  const std::string cell = "4.1 5.3 3.7 90 90 90 1.5406";
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> messages;
  } cases[] = {
      {{"title only"}, {" => Error reading NOBS, Nsol, Idat, Ind & Kvt"}},
      {{"t", "2 0.02 5 1 3 0"}, {" => Error reading cell parameters & Wavelength"}},
      {{"t", "2 0.02 5 1 3 0", cell, "20.0"}, {" => Error reading list of input data (2theta/ d*)"}},
      {{"t", "2 0.02 5 1 3 0", cell, "20.0", "21.0"}, {" => IaMax, IbMax & IcMax"}},
      {{"t", "41 0.02 5 1 3 0", cell}, {" => Too many lines!, the maximum is: 40"}},
      {{"t", "2 0.02 five 1 3 0", cell},
       {" => Error reading NOBS, Nsol, Idat, Ind & Kvt", " => Line 2 of sample.sat cannot be read: 2 0.02 five 1 3 0"}},
      {{"t", "! comment", "2 0.02 5 1 3 0", "4.1 5.3 x 90 90 90 1.5406"},
       {" => Error reading cell parameters & Wavelength", " => Line 4 of sample.sat cannot be read: 4.1 5.3 x 90 90 90 1.5406"}},
      {{"t", "2 0.02 5 1 3 0", "4.1 0 3.7 90 90 90 1.5406"},
       {" => Error reading cell parameters & Wavelength",
        " => Line 3 of sample.sat: cell parameters and wavelength must be positive"}},
      // Cells of no volume: a search over them finds anything.
      {{"t", "2 0.02 5 1 3 0", "4.1 5.3 3.7 90 90 180 1.5406"},
       {" => Error reading cell parameters & Wavelength",
        " => Line 3 of sample.sat: the cell has no volume (angles between 0 and 180 degrees, not in a plane)"}},
      {{"t", "2 0.02 5 1 3 0", "4.1 5.3 3.7 60 60 120 1.5406"},
       {" => Error reading cell parameters & Wavelength",
        " => Line 3 of sample.sat: the cell has no volume (angles between 0 and 180 degrees, not in a plane)"}},
      {{"t", "2 0.02 5 1 3 0", "4.1 5.3 3.7 90 200 90 1.5406"},
       {" => Error reading cell parameters & Wavelength",
        " => Line 3 of sample.sat: the cell has no volume (angles between 0 and 180 degrees, not in a plane)"}},
      {{"t", "2 0.02 5 1 3 0", cell, "20", "abc"},
       {" => Error reading list of input data (2theta/ d*)", " => Line 5 of sample.sat cannot be read: abc"}},
      {{"t", "2 0.02 5 1 3 0", cell, "20", "21", "2 two 3"},
       {" => IaMax, IbMax & IcMax", " => Line 6 of sample.sat cannot be read: 2 two 3"}},
      // A selected-points file of the plotters: "#" lines are not comments.
      {{"# Selected points", "# 2theta intensity", "20.0 100", "21.0 120"},
       {" => Error reading NOBS, Nsol, Idat, Ind & Kvt", " => Line 2 of sample.sat cannot be read: # 2theta intensity"}},
      {{"t", "0 0.02 5 1 3 0", cell},
       {" => Error reading NOBS, Nsol, Idat, Ind & Kvt",
        " => Line 2 of sample.sat: the number of observations and of solutions must be at least 1"}},
      {{"t", "2 0.02 5 3 3 0", cell},
       {" => Error reading NOBS, Nsol, Idat, Ind & Kvt",
        " => Line 2 of sample.sat: Idat must be 1 (2theta in degrees) or 2 (d* in 1/angstroms)"}},
      {{"t", "2 0.02 6001 1 3 1", cell},
       {" => Error reading NOBS, Nsol, Idat, Ind & Kvt",
        " => Line 2 of sample.sat: the number of solutions of the k search is at most 6000"}},
      {{"t", "2 0.02 5 1 3 0", cell, "20", "0.0"},
       {" => Error reading list of input data (2theta/ d*)",
        " => Line 5 of sample.sat: the position 0.0 lies outside 0 < 2theta < 180 degrees"}},
      {{"t", "2 0.02 5 1 3 0", cell, "190", "20"},
       {" => Error reading list of input data (2theta/ d*)",
        " => Line 4 of sample.sat: the position 190 lies outside 0 < 2theta < 180 degrees"}},
      {{"t", "2 0.001 5 2 3 0", cell, "0.2", "1.4"},
       {" => Error reading list of input data (2theta/ d*)",
        " => Line 5 of sample.sat: the position 1.4 lies outside 0 < 2theta < 180 degrees"}},
      {{"t", "2 0.02 5 1 3 0", cell, "20", "180"},
       {" => Error reading list of input data (2theta/ d*)",
        " => Line 5 of sample.sat: the position 180 lies outside 0 < 2theta < 180 degrees"}},
      {{"t", "2 0.001 5 2 3 0", cell, "0.2", "0"},
       {" => Error reading list of input data (2theta/ d*)",
        " => Line 5 of sample.sat: the position 0 lies outside 0 < 2theta < 180 degrees"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21"}, {" => Error reading lattice and harmonic index"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "P 0"},
       {" => Error reading lattice and harmonic index", " => Line 6 of sample.sat cannot be read: P 0"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0", "0 0 x 0 0 0 0 0"},
       {" => Error reading conditions on k-vector search", " => Line 7 of sample.sat cannot be read: 0 0 x 0 0 0 0 0"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0", "0 0 0 0 0 0 0 1", "0 1 0 1 0 one"},
       {" => Error reading k-vector ranges", " => Line 8 of sample.sat cannot be read: 0 1 0 1 0 one"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0", "0 0 0 0 0 0 0 1", "0 1 0 1 0 1", "10 10 ten"},
       {" => Error reading number of divisions of k-vector ranges",
        " => Line 9 of sample.sat cannot be read: 10 10 ten"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0"}, {" => Error reading conditions on k-vector search"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0", "0 0 0 0 0 0 0 1"}, {" => Error reading k-vector ranges"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0", "0 0 0 0 0 0 0 1", "0 1 0 1 0 1"},
       {" => Error reading number of divisions of k-vector ranges"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0", "0 0 0 0 0 0 0 0"},
       {" => Error reading R-max to output solutions"}},
      {{"t", "2 0.02 5 1 3 1", cell, "20", "21", "1 0", "0 0 0 0 0 0 0 0", "R"},
       {" => Error reading R-max to output solutions", " => Line 8 of sample.sat cannot be read: R"}},
  };
  for (const auto& c : cases) {
    const auto r = run_lines(c.lines);
    ASSERT_GE(r.window.size(), c.messages.size());
    // The last lines of the window are compared as a whole, so the messages must come in this
    // order and nothing may be shown after them.
    const std::vector<std::string> tail(r.window.end() - static_cast<long>(c.messages.size()), r.window.end());
    // A failure is labelled with the second input line, which tells most cases apart, or with the
    // title when there is no second line.
    EXPECT_EQ(tail, c.messages) << c.lines[1 < c.lines.size() ? 1 : 0];
    EXPECT_FALSE(contains(r.window, " ==> Results stored in the"));
  }
  // An empty file, and a missing one.
  EXPECT_EQ(run_lines({}).window.back(), " => Error reading the title: the file sample.sat is empty");
  temp_dir d("missing");
  string_io s;
  muldex_io io = s.io();
  muldex_program(io, "nothing");
  EXPECT_EQ(s.shown.back(), " => Warning! ... File not found!");
  // The input is looked for before a result is made, so a mistyped name leaves no empty result
  // file behind.
  EXPECT_FALSE(fs::exists("nothing.sup"));
}

TEST(muldex, optional_lines_of_the_supercell_search) {
  // Without the NTRIALS line, or with one that cannot be read: one trial
  // with the basic cell; comments may stand between the positions.
  supercell_job j;
  j.nobs = 6;
  j.maxima = {2, 1, 3};
  auto base = sat_lines(j);
  // Title, counts and cell take the first three places, so this puts the comment after the third
  // of the six positions. The count of six must still be met from the lines around it.
  base.insert(base.begin() + 6, "   ! a comment among the positions");
  // The four endings are: no further line, a number of trials that is not a number, trials without
  // tolerances, and trials with tolerances that cannot be read. Even a readable request for 5
  // trials falls back to one when the tolerances fail.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, {"many 3"}, {"5 3"}, {"5 3", "0.1 nothing"}}) {
    auto lines = base;
    lines.insert(lines.end(), extra.begin(), extra.end());
    run_lines(lines);
    EXPECT_EQ(supercell_var::input.ntrials, 1);
    // One stored solution shows that the search went on with the basic cell and did not stop at
    // the bad line.
    EXPECT_EQ(supercell_var::result.store.size(), 1u);
  }
}

TEST(muldex, invalid_kv_gives_the_header_and_the_normal_end) {
  // The last number of the second line is neither 0 (supercells) nor 1 (k search). The file ends
  // after the positions, since neither search gets as far as asking for more.
  const auto r = run_lines({"t", "2 0.02 5 1 3 2", "4.1 5.3 3.7 90 90 90 1.5406", "20", "21"});
  EXPECT_TRUE(contains(r.window, " => Invalid KV parameter!"));
  EXPECT_EQ(r.window.back(), " ==> Results stored in the sample.sup file");
  EXPECT_EQ(r.sup.back(), "");
  EXPECT_TRUE(contains(r.sup, " => Writing partial results ..."));
}

// K SEARCH

TEST(muldex, k_search_finds_the_true_k_on_a_given_grid) {
  const struct {
    // Each job generates its satellites with its own centring letter, and the code beside it is
    // the number the input file uses for that centring: 5 for C, 4 for I, 6 for A.
    satellite_jobs::job j;
    int code;
  } cases[] = {
      {satellite_jobs::job{}, 1},
      {[] {
         satellite_jobs::job j;
         j.lattice = 'C';
         j.k = {0.25, 0.0, 0.15};
         return j;
       }(),
       5},
      {[] {
         satellite_jobs::job j;
         j.lattice = 'I';
         j.k = {0.1, 0.2, 0.0};
         return j;
       }(),
       4},
      {[] {
         satellite_jobs::job j;
         j.lattice = 'A';
         j.k = {0.3, 0.0, 0.05};
         return j;
       }(),
       6},
  };
  for (const auto& c : cases) {
    // The grid has steps of 0.5 / 20 = 0.025, and the vectors set above are multiples of that
    // (0.15 is step 6). The true k is thus a grid point and can be found exactly, not just nearby.
    const auto lines = k_job_lines(c.j, c.code, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 20 20", 100.0);
    const auto r = run_lines(lines);
    const auto& row = zandrel_var::result.solution_table.at(0);
    bool ok = false;
    // The same satellites are explained when components of k change sign or when whole numbers are
    // added, so 0.7 and -0.3 are both accepted for 0.3. All three components have to agree for one
    // choice of signs.
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (int sz : {1, -1}) {
          const double d[3] = {row.k[0] - sx * c.j.k[0], row.k[1] - sy * c.j.k[1], row.k[2] - sz * c.j.k[2]};
          bool here = true;
          for (double x : d) here = here && std::fabs(x - std::round(x)) < 1e-4;
          ok = ok || here;
        }
    EXPECT_TRUE(ok) << row.k[0] << " " << row.k[1] << " " << row.k[2] << " code " << c.code;
    EXPECT_LT(row.r, 1.0f);
    EXPECT_TRUE(contains(r.sup, " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:"));
    EXPECT_TRUE(contains(r.window, "     Kx        Ky        Kz       R-factor"));
    EXPECT_TRUE(contains(r.sup, "     I from    0 to   20  for (Kxmin, Kxmax) = (  0.0000  0.5000)"));
    char parents[80];
    std::snprintf(parents, sizeof parents, " => Total number of generated parent reflections: %5d",
                  static_cast<int>(zandrel_var::result.parent_list.size()));
    EXPECT_TRUE(contains(r.sup, parents)) << parents;
    // Each candidate's progress is 100 P / points, P the number of the grid
    // point (k = 0.5 i / 20 ...; 21 x 21 x 21 points).
    int candidates = 0;
    for (const auto& l : r.window) {
      if (l.find("%  S:") == std::string::npos) continue;
      float pr = 0, k[3] = {};
      std::sscanf(l.c_str(), "%7f", &pr);
      // The 5 skips the text " k =(", after which the three components follow in fields of seven
      // characters.
      std::sscanf(l.c_str() + l.find(" k =(") + 5, "%7f%7f%7f", &k[0], &k[1], &k[2]);
      // The first component runs slowest and the last fastest, and numbering starts at 1. For k =
      // (0.25, 0, 0.15) the steps are 10, 0 and 6, so the number is 10 x 441 + 0 x 21 + 6 + 1 =
      // 4417, and the progress shown is 47.69.
      const long p = std::lround(k[0] * 40) * 441 + std::lround(k[1] * 40) * 21 + std::lround(k[2] * 40) + 1;
      char want[16];
      std::snprintf(want, sizeof want, "%7.2f", 100.0f * static_cast<float>(p) / 9261.0f);
      EXPECT_EQ(l.substr(0, 7), want) << l;
      ++candidates;
    }
    EXPECT_GT(candidates, 0);
    // The satellites of the best solution: one line per observation, its
    // 2theta(cal) within the tolerance of 2theta(obs).
    const auto head = std::find(r.sup.begin(), r.sup.end(),
                                "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
    ASSERT_NE(head, r.sup.end());
    const int n_obs = static_cast<int>(satellite_jobs::satellites(c.j).size());
    for (int i = 0; i < n_obs; ++i) {
      // The first satellite stands two lines below the heading.
      const std::string& l = *(head + 2 + i);
      float cal = 0, obs = 0;
      // The first 20 characters hold the indices and the harmonic; the two d* values are read and
      // dropped, which leaves the calculated and the observed angle.
      ASSERT_EQ(std::sscanf(l.c_str() + 20, "%*f %*f %f %f", &cal, &obs), 2) << l;
      EXPECT_NEAR(cal, obs, c.j.tol) << l;
    }
    // The blank line directly after the last observation shows that none is listed twice.
    EXPECT_EQ(*(head + 2 + n_obs), "");
  }
}

// A stop asked for during the grid (the window's close box) ends it at the
// next point; the candidates found before it are listed as usual, the listing
// says where the grid stopped, and the request ends with the search.
TEST(muldex, a_stop_asked_for_ends_the_grid_and_keeps_what_was_found) {
  const auto lines = k_job_lines(satellite_jobs::job{}, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 20 20", 100.0);
  // The grid point of the first candidate, from a whole run.
  const auto whole = run_lines(lines);
  // The number of the point is worked out from the printed k as in the test above. The stops below
  // are placed around it, so they adapt when the job's first candidate moves.
  long long first = 0;
  for (const auto& l : whole.window)
    if (first == 0 && l.find("%  S:") != std::string::npos) {
      float k[3] = {};
      std::sscanf(l.c_str() + l.find(" k =(") + 5, "%7f%7f%7f", &k[0], &k[1], &k[2]);
      first = std::lround(k[0] * 40) * 441 + std::lround(k[1] * 40) * 21 + std::lround(k[2] * 40) + 1;
    }
  ASSERT_GT(first, 0);
  ASSERT_LT(first, 9261);
  EXPECT_FALSE(contains(whole.sup, "stopped"));
  // A case gives the number of the grid point at which the stop is asked for, and whether a
  // candidate has been found by then.
  struct row { long long stop_at; bool found; };
  // The point at which the stop is asked for is no longer searched. A stop at the first
  // candidate's own point therefore finds nothing, while one point later it has been found.
  for (const row r : {row{1, false}, row{first, false}, row{first + 1, true}, row{first + 500, true}}) {
    SCOPED_TRACE(r.stop_at);
    temp_dir d("stop");
    write_file("sample.sat", lines);
    string_io s;
    s.typed = {""};
    muldex_io io = s.io();
    long long calls = 0;
    // The grid calls this once per point before searching it, which lets the test choose the exact
    // point of the stop.
    io.keep_alive = [&] {
      if (++calls == r.stop_at) request_run_stop();
    };
    muldex_program(io, "sample");
    // The request has to be cleared at the end, or the next search in the same process would stop
    // at its first point.
    EXPECT_FALSE(run_stop_requested());
    const auto sup = read_file("sample.sup");
    char want[80];
    // The point being entered does not count as done, so a stop at the first point reports 0 of
    // 9261.
    std::snprintf(want, sizeof want, " => The search was stopped after %10lld of       9261 grid points", r.stop_at - 1);
    EXPECT_TRUE(contains(sup, want)) << want;
    EXPECT_TRUE(contains(s.shown, want));
    // No further call may follow the one that asked for the stop; a higher count would mean that
    // the grid had gone on.
    EXPECT_EQ(calls, r.stop_at);
    EXPECT_EQ(zandrel_var::result.grid_points, r.stop_at - 1);
    EXPECT_EQ(contains(sup, " => List of the best"), r.found);
    EXPECT_EQ(contains(sup, " => No solution found within the given tolerance"), !r.found);
    EXPECT_EQ(contains(s.shown, " ==> Results stored in the sample.sup file"), true);
  }
}

TEST(muldex, k_search_with_a_harmonic) {
  // Satellites of k and of 2k: found with Harmonics 2, and the listing
  // names the harmonic; some observations are explained by 2k alone.
  satellite_jobs::job j;
  // Both k and 2k = (0.3, 0, 0.2) are points of the 0.025 grid used below, so the fit can be
  // exact.
  j.k = {0.15, 0.0, 0.1};
  j.harmonic = 2;
  j.n_sat = 12;
  const auto r = run_lines(k_job_lines(j, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 20 20", 100.0, 2));
  const auto& row = zandrel_var::result.solution_table.at(0);
  EXPECT_NEAR(row.k[0], 0.15f, 1e-4f);
  EXPECT_NEAR(row.k[1], 0.0f, 1e-4f);
  EXPECT_NEAR(row.k[2], 0.1f, 1e-4f);
  EXPECT_LT(row.r, 1.0f);
  EXPECT_TRUE(contains(r.sup, " => Lattice =  1 => Harmonic index =  2"));
  EXPECT_TRUE(contains(r.sup, "     and its harmonic of order  2, kn = (  0.3000  0.0000  0.2000) "));
  // In the list of satellites the harmonic stands in characters 13 to 16. The length is tested
  // first, because taking a part that begins beyond the end of a string throws.
  int second_order = 0;
  for (const auto& l : r.sup)
    if (l.size() > 16 && l.rfind("   ", 0) == 0 && l.substr(12, 4) == "   2") ++second_order;
  EXPECT_GT(second_order, 0);
  // Without the harmonic the same list has no solution of R below 1.
  const auto plain = run_lines(k_job_lines(j, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 20 20", 1.0, 0));
  EXPECT_TRUE(contains(plain.window, " => No solution found within the given tolerance: Error < 0.03000"));
}

TEST(muldex, k_search_conditions) {
  // Axis and zero conditions on the derived grid, equal components on a
  // given grid of unequal divisions: every scanned k keeps the condition.
  satellite_jobs::job j;
  j.tol = 2.0;  // a coarse derived grid
  j.n_sat = 4;
  const struct {
    std::string conditions, ranges, ndiv;
    // The check is applied to each k the window reports, read back from its line.
    std::function<bool(const std::array<float, 3>&)> holds;
  } cases[] = {
      {"2 0 0 0 0 0 0 0", "", "", [](const auto& k) { return k[0] == 0 && k[2] == 0; }},
      {"0 0 1 0 1 0 0 0", "", "", [](const auto& k) { return k[0] == 0 && k[2] == 0; }},
      {"0 1 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "10 20 5", [](const auto& k) { return k[0] == k[1]; }},
      {"0 0 0 1 0 0 0 1", "0 0.5 0 0.5 0 0.5", "10 20 5", [](const auto& k) { return k[1] == k[2]; }},
      {"0 0 0 0 0 1 0 1", "0 0.5 0 0.5 0 0.5", "10 20 5", [](const auto& k) { return k[0] == k[2]; }},
  };
  for (const auto& c : cases) {
    // The very high limit on R lets poor fits through as well. Only candidates are printed, so
    // without it there might be no k to check.
    auto lines = k_job_lines(j, 1, c.conditions, c.ranges, c.ndiv, 1000.0);
    const auto r = run_lines(lines, {"n", ""});
    int rows = 0;
    for (const auto& l : r.window)
      if (l.find("%  S:") != std::string::npos) {
        const std::size_t p = l.find(" k =(");
        std::array<float, 3> k{};
        std::sscanf(l.c_str() + p + 5, "%7f%7f%7f", &k[0], &k[1], &k[2]);
        // Exact comparison works because equal components are printed with the same digits. With
        // divisions 10, 20 and 5 the steps are 0.05, 0.025 and 0.1, so copying the step number and
        // not the value from one axis to another would give unequal components.
        EXPECT_TRUE(c.holds(k)) << c.conditions << ": " << l;
        ++rows;
      }
    // Without a candidate the check above would never run and the case would pass without testing
    // anything.
    EXPECT_GT(rows, 0) << c.conditions;
  }
}

TEST(muldex, k_search_grid_question) {
  // y, 0.005, n: the question comes again with fewer points for the larger
  // tolerance; a typed text that is not a number is asked again.
  satellite_jobs::job j;
  j.tol = 0.2;
  j.n_sat = 4;
  const auto lines = k_job_lines(j, 1, "0 0 0 0 0 0 0 0", "", "", 1000.0);
  // The answers are used up in this order: y opens the question for a new tolerance, abc and 0 are
  // refused, 0.05 is taken; Y and 0.005 change it again, and n accepts the grid.
  const auto r = run_lines(lines, {"y", "abc", "0", "0.05", "Y", "0.005", "n", ""});
  std::vector<long long> points;
  for (const auto& l : r.window)
    if (l.rfind(" => The number of points is ", 0) == 0) points.push_back(std::stoll(l.substr(28, 10)));
  ASSERT_EQ(points.size(), 3u);
  // The number of points falls with the tolerance of 0.05 and rises again with 0.005, since a
  // finer tolerance needs smaller steps.
  EXPECT_LT(points[1], points[0]);
  EXPECT_GT(points[2], points[1]);
  EXPECT_TRUE(contains(r.window, " => Not a number: abc"));
  EXPECT_TRUE(contains(r.window, " => The tolerance must be positive"));
  EXPECT_EQ(std::count(r.window.begin(), r.window.end(), " => Do you want to chage the tolerance? (y/n):"), 3);
  // Cell 4 x 5 x 6, tolerance 0.005: n = nint(a*/tol) + 1 = 51, 41, 34; the
  // primitive lattice scans n/2 + 1 along each axis.
  EXPECT_TRUE(contains(r.window, " => The number of points is      11286 for tolerance 0.0050"));
  // The steps are counted from 0 up to n / 2 + 1 in whole numbers, so 51, 41 and 34 give the last
  // steps 26, 21 and 18, and 27 x 22 x 19 = 11286 points.
  EXPECT_TRUE(contains(r.window, " =>  Total number of points in the grid :   11286"));
  EXPECT_TRUE(contains(r.sup, " =>  Total number of points in the grid :   11286"));
  EXPECT_TRUE(contains(r.sup, " => Brillouin Zone divided in       51 steps along a*"));
  EXPECT_TRUE(contains(r.sup, " => Brillouin Zone divided in       41 steps along b*"));
  EXPECT_TRUE(contains(r.sup, " => Brillouin Zone divided in       34 steps along c*"));
  EXPECT_TRUE(contains(r.sup, "     I from    0 to   26  for (Kxmin, Kxmax) = (  0.0000  1.0000)"));
  EXPECT_TRUE(contains(r.sup, "     K from    0 to   18  for (Kzmin, Kzmax) = (  0.0000  1.0000)"));
  // The end of the typed lines during the question ends the run.
  const auto early = run_lines(lines, {});
  EXPECT_FALSE(contains(early.window, " ==> Results stored in the"));
}

// A large grid says how far it has come at every twentieth of its points,
// with the solutions found so far; a small one says nothing of it.
TEST(muldex, k_search_progress_lines_on_a_large_grid) {
  satellite_jobs::job j;
  // Fifty divisions make 51 points along each axis, 51 x 51 x 51 = 132651 in all, enough for the
  // progress lines to appear.
  const auto big = run_lines(k_job_lines(j, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "50 50 50", 10.0));
  ASSERT_TRUE(contains(big.window, " =>  Total number of points in the grid :  132651"));
  std::vector<std::string> progress;
  for (const auto& l : big.window)
    if (l.find("% of the grid done (") != std::string::npos) progress.push_back(l);
  // A line comes after each 6633 points, a twentieth (6632.55) rounded up. The nineteenth is at 19
  // x 6633 = 126027 points, or 95.01%; a twentieth would be due at 132660, beyond the end of the
  // grid.
  ASSERT_EQ(progress.size(), 19u);
  EXPECT_EQ(progress.front().rfind(" =>   5.00% of the grid done (      6633 of     132651 points),", 0), 0u);
  EXPECT_EQ(progress.back().rfind(" =>  95.01% of the grid done (    126027 of     132651 points),", 0), 0u);
  EXPECT_NE(progress.back().find(" solutions so far"), std::string::npos);
  EXPECT_FALSE(contains(big.sup, "% of the grid done"));  // the window's, not the listing's
  // The second range has no width, which leaves 21 x 1 x 21 = 441 points.
  const auto small = run_lines(k_job_lines(j, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0 0 0.5", "20 0 20", 100.0));
  for (const auto& l : small.window) EXPECT_EQ(l.find("% of the grid done"), std::string::npos) << l;
}

TEST(muldex, k_search_r_admis_and_refusals) {
  satellite_jobs::job j;
  // A limit of zero admits no solution, although the same grid finds the true k in the tests
  // above. The normal message has to appear, and the listing must hold no solution.
  const auto none = run_lines(k_job_lines(j, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 20 20", 0.0));
  EXPECT_TRUE(contains(none.window, " => No solution found within the given tolerance: Error < 0.03000"));
  EXPECT_FALSE(contains(none.sup, "  Solution: "));
  // ndiv 0 for a range wider than 1.0E-6.
  const auto zero = run_lines(k_job_lines(j, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 0 20", 10.0));
  EXPECT_TRUE(contains(zero.window, " => Error: the number of divisions along b* must be positive"));
  // A narrow range needs no division.
  const auto narrow = run_lines(k_job_lines(j, 1, "0 0 0 0 0 0 0 1", "0 0.5 0 0 0 0.5", "20 0 20", 100.0));
  EXPECT_TRUE(contains(narrow.window, " =>  Total number of points in the grid :     441"));
  // A zero tolerance gives no derived grid.
  auto lines = k_job_lines(j, 1, "0 0 0 0 0 0 0 0", "", "", 10.0);
  // The second line begins with the number of observations; the seven characters from its first
  // blank are the tolerance with its four decimals. Replacing just these keeps the remaining
  // fields in place.
  lines[1].replace(lines[1].find(' '), 7, " 0.0000");
  const auto tol0 = run_lines(lines);
  EXPECT_TRUE(contains(tol0.window, " => The grid tolerance (the smallest error of the observations) is zero"));
}

TEST(muldex, k_search_lattice_codes_a_and_b) {
  // An A-centred parent: satellites of an A lattice are explained with code 6;
  // with code 6 the header names the centring.
  satellite_jobs::job j;
  // The parent is B-centred and goes with lattice code 7. The components 0.3 and 0.1 are steps 12
  // and 4 of the grid used below.
  j.lattice = 'B';
  j.k = {0.0, 0.3, 0.1};
  const auto r = run_lines(k_job_lines(j, 7, "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 20 20", 100.0));
  EXPECT_TRUE(contains(r.sup, " => B-Centered lattice"));
  // B centring allows only reflections with h + l even: (1, 0, 1) may be a parent, (1, 0, 0) may
  // not. The remainder test also holds for negative sums, since an even one leaves 0 whatever its
  // sign.
  for (const auto& hkl : zandrel_var::result.parent_list) EXPECT_EQ((hkl[0] + hkl[2]) % 2, 0);
}
