// The whole lattice stage with its report on lists of the shared set: the
// ranking, the solutions in full, the direct cells, the verdict, the all-lines
// refinement or the high-symmetry report; the same listings at any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "indexing/zones/tests/seraphy_test_util.h"

using namespace seraphy;
using namespace seraphy::testing;

namespace {

struct run_result {
  std::unique_ptr<fixture> f;
  int pass = 0, runs = 0;
};

std::vector<std::string> cards_of(const peak_list& p, const std::string& card2 = "") {
  const std::string card1 = card_builder().at(1, "9").at(21, "  1.540598").str();
  std::vector<double> tth(p.tth.begin(), p.tth.begin() + std::min<std::size_t>(40, p.tth.size()));
  auto cards = problem(p.name, card1, card2, tth);
  cards.emplace_back("END");
  return cards;
}

// One problem as the program runs it: zone search, lattice stage, and the second
// pass when the first one ends without its report.
run_result solve(const std::string& name, int threads = 0) {
  run_result r;
  r.f = std::make_unique<fixture>(cards_of(find_list(name)));
  seraphy_state& st = *r.f->st;
  st.threads = threads;
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0, given = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  EXPECT_TRUE(reader(st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST)) << name;
  for (;;) {
    given = 0;
    ++r.pass;
    ++r.runs;
    aaito1(st, NZ1, NZ2, NR, zone_rows, NTST, r.pass);
    if (st.temres.n_combos == 0) break;
    anito2(st, given, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST, r.pass);
    if (r.pass != 1) break;
    NR = 0;
  }
  return r;
}

std::string strip(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Window lines lose their trailing blanks.
bool has_screen_line(const fixture& f, const std::string& line) {
  return std::find(f.screen.begin(), f.screen.end(), line) != f.screen.end();
}

TEST(seraphy_report, an_orthorhombic_list_ends_with_the_all_lines_refinement) {
  auto r = solve("oP_1_exact");
  seraphy_state& st = *r.f->st;
  EXPECT_EQ(r.pass, 2);
  EXPECT_EQ(r.runs, 1);
  for (const char* text : {"TRIAL LATTICES AFTER INDEXING AND LS REFINEMENT", " NOTES ",
                           " THE  4 BEST SOLUTIONS ARE NOW PRINTED MORE EXTENSIVELY. ", "THE  4 MOST PROBABLE SOLUTIONS ",
                           "THE DIRECT CONSTANTS OF THESE LATTICES", " 1. ANY *SOLUTION* WITH A FIGURE OF MERIT LESS THAN 4.0 IS W",
                           " *     W  IT IS ENTIRELY THE USERS RESPONSIBILITY TO DECIDE    W     *",
                           " THE BEST SOLUTION IS NOW USED TO TRY AND INDEX ALL LINES. "})
    EXPECT_TRUE(contains(st.out, text)) << "[" << text << "]";
  for (const char* text : {"  THE BEST SOLUTION IS NOW USED TO TRY AND INDEX ALL GIVEN LINES", "    SOLUTION NR. 1  ",
                           " ZEROSHIFT=", " *  THIS ZEROSHIFT COULD CORRESPOND TO A SPECIMEN DISPLACEMENT OF  *",
                           " *  ONLY THE \"OWNER\" OF THE DATA CAN JUDGE ITS PROBABILITY.        *"})
    EXPECT_TRUE(contains(st.sum, text)) << text;
  EXPECT_TRUE(has_screen_line(*r.f, " STUDY ALSO THE RESULTS IN THE OTHER OUTPUT FILES!!"));
  EXPECT_TRUE(has_screen_line(*r.f, " THE BEST RESULT IS:"));
  // The rows shown are ranked by score; row 1 is the true cell, all lines indexed.
  for (int i = 1; i < 4; ++i) EXPECT_GE(st.temres.ros(i, 12), st.temres.ros(i + 1, 12)) << i;
  std::vector<float> q = {st.temres.ros(1, 1), st.temres.ros(1, 2), st.temres.ros(1, 3)};
  std::sort(q.begin(), q.end());
  EXPECT_NEAR(q[0], 1e4 / (7.3018 * 7.3018), 0.05);
  EXPECT_NEAR(q[1], 1e4 / (6.1044 * 6.1044), 0.05);
  EXPECT_NEAR(q[2], 1e4 / (5.2031 * 5.2031), 0.05);
  EXPECT_EQ(st.temres.ros(1, 7), 20.0f);
  EXPECT_EQ(lattice_letter(st.temres.ros(1, 9)), "P");
  // The final direct cell (record after untcel): the true edges.
  std::vector<float> e = {st.lines.work[1], st.lines.work[2], st.lines.work[3]};
  std::sort(e.begin(), e.end());
  EXPECT_NEAR(e[0], 5.2031f, 2e-3f);
  EXPECT_NEAR(e[1], 6.1044f, 2e-3f);
  EXPECT_NEAR(e[2], 7.3018f, 2e-3f);
  // Zero shift 3 x (degrees) = millimetres of specimen displacement, as printed.
  const float z = st.thetas.theta_zero * st.consts.deg2t_per_rad;
  EXPECT_TRUE(contains(st.sum, ffmt("(' ZEROSHIFT=',F9.4,' DEGREES TWOTHETA')", z))) << z;
  EXPECT_TRUE(contains(st.sum, strip(ffmt("(' *',F7.2,'  MILLIMETER IN A ')", 3.0f * z))));
}

TEST(seraphy_report, a_tetragonal_list_is_settled_by_the_symmetry_tests) {
  // The accepted lattices of this list include a centred supercell ranked first;
  // the tests find the tetragonal lattice that indexes every line.
  auto r = solve("tP_2_errors");
  seraphy_state& st = *r.f->st;
  EXPECT_EQ(r.pass, 2);
  EXPECT_TRUE(contains(st.sum, " INDEXED ON HIGH-SYMMETRY LATTICE"));
  EXPECT_TRUE(contains(st.sum, " TETRAGONAL INDEXING "));
  EXPECT_TRUE(contains(st.out, "     W           SIMPLE SUB- OR SUPERLATTICE        W"));
  EXPECT_TRUE(contains(st.sum, " LIST OF ALL OBSERVED AND CALCULATED LINES UP TO THE"));
  const float* sc = st.hisym.sym_cand;
  EXPECT_EQ(sc[2 * 12], 4.0f);
  EXPECT_NEAR(100.0f / std::sqrt(sc[0]), 6.8810f, 0.01f);
  EXPECT_NEAR(100.0f / std::sqrt(sc[12]), 9.1204f, 0.015f);
  EXPECT_GT(sc[3 * 12], 0.9f * static_cast<float>(st.lines.n_lines));
  EXPECT_TRUE(has_screen_line(*r.f, " TETRAGONAL INDEXING"));
  EXPECT_TRUE(contains(st.sum, strip(ffmt("(' THE DIRECT CONSTANTS ARE  A=',F10.4,'  C=',F10.4)", 100.0f / std::sqrt(sc[0]),
                                          100.0f / std::sqrt(sc[12])))));
}

TEST(seraphy_report, a_first_pass_without_report_runs_the_problem_again) {
  auto r = solve("mP_1_zero");
  EXPECT_EQ(r.runs, 2);
  EXPECT_EQ(r.pass, 2);
  EXPECT_TRUE(contains(r.f->st->sum, " NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND. "));
  EXPECT_TRUE(contains(r.f->st->out, "THE DIRECT CONSTANTS OF THESE LATTICES"));
}

TEST(seraphy_report, the_listings_do_not_depend_on_the_thread_count) {
  // The lattices are refined on several threads (four or more per thread).
  for (const char* name : {"hP_1_errors", "aP_2_errors", "oC_1_impurity"}) {
    auto one = solve(name, 1);
    auto many = solve(name, 6);
    EXPECT_EQ(one.f->st->out, many.f->st->out) << name;
    EXPECT_EQ(one.f->st->sum, many.f->st->sum) << name;
    EXPECT_EQ(one.f->screen, many.f->screen) << name;
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(one.f->st->temres.ros(i, 12), many.f->st->temres.ros(i, 12)) << name;
  }
}

// A refinement-only run on the orthorhombic list with given trial lattices.
struct given_run {
  std::unique_ptr<fixture> f;
  int pass = 1, NR = 0;
};

given_run refine_given(const std::vector<std::vector<float>>& lattices, float PRNTMR, float PRNTLN, int NSOLMX = 4,
                       const std::string& card2 = "") {
  given_run g;
  g.f = std::make_unique<fixture>(cards_of(find_list("oP_1_errors"), card2));
  seraphy_state& st = *g.f->st;
  int NZ1 = 0, NZ2 = 0, NR = 0, ns = 0, NTST = 0;
  float WMOL = 0, DOBS = 0, pm = 0, pl = 0;
  EXPECT_TRUE(reader(st, NZ1, NZ2, NR, ns, WMOL, DOBS, pm, pl, NTST));
  for (std::size_t i = 0; i < lattices.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    for (int c = 1; c <= 6; ++c) st.temres.ros(row, c) = lattices[i][static_cast<std::size_t>(c - 1)];
    st.temres.ros(row, 7) = 99.0f;
    st.temres.ros(row, 8) = static_cast<float>(row);
  }
  g.NR = static_cast<int>(lattices.size());
  int given = 1;
  anito2(st, given, g.NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST, g.pass);
  return g;
}

const std::vector<float> oP_true = {268.36f, 187.56f, 369.38f, 0, 0, 0};

TEST(seraphy_report, a_weak_best_solution_ends_without_an_acceptable_lattice) {
  // The true lattice with its c axis halved in direct space: the lines of odd l
  // stay unindexed, fewer than 18 of the first 20 lines are indexed.
  const std::vector<float> weak = {268.36f, 187.56f, 369.38f * 4.0f, 0, 0, 0};
  auto g = refine_given({weak}, 1.0f, 5.0f);
  seraphy_state& st = *g.f->st;
  ASSERT_EQ(g.NR, 1);
  EXPECT_LT(st.temres.ros(1, 7), 17.9f);
  EXPECT_EQ(g.pass, 1);  // unchanged: the driver would rerun a zone search
  EXPECT_TRUE(contains(st.sum, "\n NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND. \n"));
  EXPECT_TRUE(has_screen_line(*g.f, " ********  END OF PROGRAM  ********"));
  EXPECT_FALSE(contains(st.sum, "  THE BEST SOLUTION IS NOW USED TO TRY AND INDEX"));
}

TEST(seraphy_report, repeated_solutions_are_not_printed_twice_and_count) {
  auto g = refine_given({oP_true, oP_true, {268.36f, 187.56f, 369.38f / 4.0f, 0, 0, 0}}, 1.0f, 5.0f, 2);
  seraphy_state& st = *g.f->st;
  ASSERT_EQ(g.NR, 3);
  EXPECT_TRUE(contains(st.out, " SOLUTION  2 IS NOT PRINTED, IT IS THE SAME AS SOLUTION  1")) << st.out;
  EXPECT_TRUE(contains(st.out, "THE  2 MOST PROBABLE SOLUTIONS "));
  // The repeated row counted toward the two: no second solution report.
  EXPECT_TRUE(contains(st.out, "SOLUTION NR  1"));
  EXPECT_FALSE(contains(st.out, "SOLUTION NR  2"));
  EXPECT_EQ(g.pass, 2);
}

TEST(seraphy_report, the_crystal_system_preference) {
  const std::vector<float> mono = {268.36f, 187.56f, 369.38f, 0, 40.0f, 0};
  // Columns 5-10: NSYST = (0, -1, 0): monoclinic lattices are passed over.
  const std::string card1 = card_builder().at(1, "9").at(21, "  1.540598").at(7, "-1").str();
  fixture f([&] {
    auto c = cards_of(find_list("oP_1_errors"));
    c[1] = card1;
    return c;
  }());
  seraphy_state& st = *f.st;
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0;
  float WMOL = 0, DOBS = 0, pm = 0, pl = 0;
  ASSERT_TRUE(reader(st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, pm, pl, NTST));
  ASSERT_EQ(st.parms.NSYST[2], -1);
  const float q_high_before = st.parms.q_high[5], q_low_before = st.parms.q_low[5];
  for (int c = 1; c <= 6; ++c) st.temres.ros(1, c) = oP_true[static_cast<std::size_t>(c - 1)];
  st.temres.ros(1, 7) = 99.0f, st.temres.ros(1, 8) = 1;
  NR = 1;
  int given = 1, pass = 1;
  float PRNTMR = 4.0f, PRNTLN = 14.0f;
  (void)mono;
  anito2(st, given, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST, pass);
  EXPECT_TRUE(contains(st.out, "  THE PRINTING OF SOME  LATTICES IS SUPPRESSED    "));
  EXPECT_TRUE(has_screen_line(f, " In the following, we try to force a certain crystal system"));
  // The limits are widened by their own width on each side.
  EXPECT_NEAR(st.parms.q_high[5] - st.lines.q_obs[5], 2 * (q_high_before - st.lines.q_obs[5]), 1e-3);
  EXPECT_NEAR(st.lines.q_obs[5] - st.parms.q_low[5], 2 * (st.lines.q_obs[5] - q_low_before), 1e-3);
  // The orthorhombic lattice (class 1) is still printed in full.
  EXPECT_TRUE(contains(st.out, "SOLUTION NR  1"));
}

}  // namespace
