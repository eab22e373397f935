// The symmetry tests of the refined lattices: the orthogonal, rhombohedral and
// general tests with their tolerance levels, the constrained refinement and its
// line generation, the choice among candidates and the ranking helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "indexing/zones/tests/seraphy_test_util.h"

using namespace seraphy;
using namespace seraphy::testing;

namespace {

std::unique_ptr<fixture> problem_of(const std::string& name) {
  const peak_list p = find_list(name);
  const std::string card1 = card_builder().at(1, "9").at(21, "  1.540598").str();
  std::vector<double> tth(p.tth.begin(), p.tth.begin() + std::min<std::size_t>(40, p.tth.size()));
  auto cards = problem(p.name, card1, "", tth);
  cards.emplace_back("END");
  auto f = std::make_unique<fixture>(cards);
  EXPECT_TRUE(f->read()) << name;
  return f;
}

float& cand(seraphy_state& st, int row, int col) { return st.hisym.sym_cand[(col - 1) * 12 + (row - 1)]; }

void load(seraphy_state& st, std::initializer_list<float> v, float type = 6.0f) {
  int k = 1;
  for (float x : v) st.lines.work[k++] = x;
  for (; k <= 10; ++k) st.lines.work[k] = 0;
  st.lines.lat_type() = type;
  st.hisym.sym_slot = 1;
  for (int c = 1; c <= 12; ++c) st.temres.ros(1, c) = 0;
}

double q_of_edge(double a) { return 1e4 / (a * a); }

TEST(seraphy_symtst, orthogonal_lattices_give_their_system) {
  struct row {
    const char* list;
    int code;
    const char* text;
    double qx, qz;  // expected QX, QZ (0: not checked)
  };
  const double a_t = 4.5937, c_t = 2.9587, a_c = 7.4512, a_h = 4.7589, c_h = 12.991;
  const row rows[] = {
      {"cP_2_exact", 3, " IS PROBABLY CUBIC WITH A RECIPROCAL LATTICE CONSTANT OF", q_of_edge(a_c), q_of_edge(a_c)},
      {"tP_1_exact", 4, " IS PROBABLY TETRAGONAL WITH THE RECIPROCAL CONSTANTS ", q_of_edge(a_t), q_of_edge(c_t)},
      // Ratio 3: described as hexagonal with QX = B itself, an edge of 2a.
      {"hP_1_exact", 6, " IS PROBABLY HEXAGONAL WITH THE RECIPROCAL CONSTANTS ", 1e4 / (3 * a_h * a_h),
       q_of_edge(c_h)},
  };
  for (const row& r : rows) {
    auto f = problem_of(r.list);
    seraphy_state& st = *f->st;
    if (r.code == 3) load(st, {180.114f, 180.114f, 180.114f});
    if (r.code == 4) load(st, {473.887f, 473.887f, 1142.347f});
    if (r.code == 6) load(st, {441.557f, 147.186f, 59.254f});
    symtst(st);
    EXPECT_EQ(cand(st, 1, 3), static_cast<float>(r.code)) << r.list;
    EXPECT_NEAR(cand(st, 1, 1), r.qx, 2e-3 * r.qx) << r.list;
    EXPECT_NEAR(cand(st, 1, 2), r.qz, 2e-3 * r.qz) << r.list;
    EXPECT_EQ(cand(st, 1, 4), static_cast<float>(st.lines.n_lines)) << r.list;  // every line indexed
    EXPECT_TRUE(contains(st.out, r.text)) << r.list << st.out;
    EXPECT_TRUE(contains(st.sum, " THE SYMMETRICAL LATTICE WITH THE  CONSTANTS")) << r.list;
    // The window shows the lattice line except for the cubic result of the orthogonal test.
    bool lattice_line = false;
    for (auto& l : f->screen) lattice_line = lattice_line || l == " THE LATTICE WITH THE RECIPROCAL LATTICE CONSTANTS";
    EXPECT_EQ(lattice_line, r.code != 3) << r.list;
  }
  // The hexagonal description of the ratio-3 lattice has the edge 2a.
  auto f = problem_of("hP_1_exact");
  load(*f->st, {441.557f, 147.186f, 59.254f});
  symtst(*f->st);
  EXPECT_TRUE(contains(f->st->out, ffmt("('  A=',F7.2)", 2 * a_h).substr(0, 11))) << f->st->out;
}

// A centred ratio-3 lattice is the orthohexagonal cell of the hexagonal one:
// described with four times QX and half the edge, as the rhombohedral branch
// does, so that the hexagonal a is the true one (not 2a, a cell four times too large).
TEST(seraphy_symtst, a_centred_ratio_three_lattice_gives_the_true_hexagonal_edge) {
  const double a_h = 4.7589;
  for (const float type : {1.0f, 3.0f, 4.0f}) {
    auto f = problem_of("hP_1_exact");
    load(*f->st, {441.557f, 147.186f, 59.254f}, type);
    symtst(*f->st);
    EXPECT_EQ(cand(*f->st, 1, 3), 6.0f) << type;
    EXPECT_NEAR(cand(*f->st, 1, 1), 4e4 / (3 * a_h * a_h), 2e-3 * 4e4 / (3 * a_h * a_h)) << type;
    EXPECT_TRUE(contains(f->st->out, ffmt("(' PROBABLY X SHOULD BE',F10.1,'  AND A ',F8.2)", 4 * 147.186f,
                                          static_cast<float>(a_h)).substr(0, 21)))
        << f->st->out;
    EXPECT_NEAR(200 / std::sqrt(3 * cand(*f->st, 1, 1)), a_h, 2e-3) << type;
  }
}

TEST(seraphy_symtst, the_unique_axis_in_any_place) {
  // Tetragonal with the unique axis first (B and C the multiples) and last.
  auto f = problem_of("tP_1_exact");
  seraphy_state& st = *f->st;
  for (const auto& v : {std::vector<float>{1142.347f, 473.887f, 473.887f}, std::vector<float>{473.887f, 1142.347f, 473.887f}}) {
    load(st, {v[0], v[1], v[2]});
    symtst(st);
    EXPECT_EQ(cand(st, 1, 3), 4.0f);
    EXPECT_NEAR(cand(st, 1, 1), 473.887f, 0.1f);
    EXPECT_NEAR(cand(st, 1, 2), 1142.347f, 0.3f);
  }
}

TEST(seraphy_symtst, a_ratio_above_three_is_a_freak_without_candidate) {
  auto f = problem_of("oP_1_exact");
  seraphy_state& st = *f->st;
  st.parms.q_equal = 0.5f;
  load(st, {500.0f, 100.0f, 333.3f});
  symtst(st);
  EXPECT_EQ(cand(st, 1, 3), 0.0f);
  EXPECT_TRUE(contains(st.out, " IS PROBABLY A FREAK. THERE IS A RATIO IN THE CONSTANTS OF THE RECIPROCAL  LATTICE OF    5"))
      << st.out;
}

TEST(seraphy_symtst, the_wider_tolerance_says_might_be) {
  auto f = problem_of("hR_2_exact");
  seraphy_state& st = *f->st;
  st.parms.q_equal = 0.5f;
  // |E - 2B| = 2: missed at 3 x 0.5, caught at 9 x 0.5 (rule: E = 2B, C = 3B).
  load(st, {150.0f, 100.0f, 300.0f, 0.0f, 202.0f, 0.0f});
  symtst(st);
  EXPECT_EQ(cand(st, 1, 3), 5.0f);
  EXPECT_TRUE(contains(st.out, "    MIGHT BE  RHOMBOHEDRAL, WITH THE  (HEXAGONAL) RECIPROCAL LATTICE CONSTANTS  X=")) << st.out;
  EXPECT_FALSE(contains(st.out, " PROBABLY X SHOULD BE"));
  // Within 3 x q_equal: " IS PROBABLY"; a centred lattice gets four times QX and half a.
  load(st, {150.0f, 100.0f, 300.0f, 0.0f, 200.5f, 0.0f}, 3.0f);
  st.out.clear();
  symtst(st);
  EXPECT_TRUE(contains(st.out, " IS PROBABLY RHOMBOHEDRAL")) << st.out;
  const float qx = (100.0f + 300.0f + 200.5f) / 18.0f;
  EXPECT_TRUE(contains(st.out, ffmt("(' PROBABLY X SHOULD BE',F10.1,'  AND A ',F8.2)", 4 * qx, 100.0f / std::sqrt(100.0f))))
      << st.out;
}

TEST(seraphy_symtst, a_cubic_lattice_on_a_skewed_cell_is_found_by_the_general_test) {
  auto f = problem_of("cP_2_exact");
  seraphy_state& st = *f->st;
  const float X = 180.114f;
  // a* + b*, b*, c*: A = 2X, B = X, C = X, F = 2X.
  load(st, {2 * X, X, X, 0.0f, 0.0f, 2 * X});
  symtst(st);
  EXPECT_EQ(cand(st, 1, 3), 3.0f);
  EXPECT_NEAR(cand(st, 1, 1), X, 0.05f);
  EXPECT_EQ(cand(st, 1, 4), static_cast<float>(st.lines.n_lines));  // refined at once
  EXPECT_TRUE(contains(st.out, " IS PROBABLY CUBIC"));
  // A lattice of no higher symmetry: no candidate, nothing printed.
  load(st, {268.36f, 187.56f, 369.38f, 30.0f, 0.0f, 12.0f});
  st.out.clear();
  symtst(st);
  EXPECT_EQ(cand(st, 1, 3), 0.0f);
  EXPECT_TRUE(st.out.empty());
}

TEST(seraphy_refsym, the_rhombohedral_lines_obey_the_obverse_condition) {
  auto f = problem_of("hR_1_exact");
  seraphy_state& st = *f->st;
  st.hisym.sym_slot = 1;
  cand(st, 1, 1) = 552.30f, cand(st, 1, 2) = 34.395f, cand(st, 1, 3) = 5.0f;
  refsym(st);
  const auto& ls = st.linstr;
  ASSERT_GT(ls.n_calc, 10);
  bool negative = false;
  for (int i = 0; i < ls.n_calc; ++i) {
    EXPECT_EQ(((-ls.cand_h[i] + ls.cand_k[i] + ls.cand_l[i]) % 3 + 3) % 3, 0) << i;
    EXPECT_LE(ls.cand_h[i], ls.cand_k[i]);
    negative = negative || ls.cand_l[i] < 0;
  }
  EXPECT_TRUE(negative);
  EXPECT_EQ(cand(st, 1, 4), static_cast<float>(st.lines.n_lines));
  EXPECT_NEAR(cand(st, 1, 1), 552.30f, 0.5f);
  EXPECT_NEAR(cand(st, 1, 2), 34.395f, 0.05f);
  EXPECT_TRUE(contains(st.out, " THE RHOMBOHEDRAL LATTICE WITH THE (HEXAGONAL) CONSTANTS"));
  // Volume of the hexagonal cell: 2e6 / sqrt(3 QX^2 QZ).
  const float qx = cand(st, 1, 1), qz = cand(st, 1, 2);
  EXPECT_NEAR(cand(st, 1, 6), 2.0e6f / std::sqrt(3.0f * qx * qx * qz), 0.01f);
}

TEST(seraphy_refsym, a_full_store_and_singular_equations) {
  auto f = problem_of("cP_2_exact");
  seraphy_state& st = *f->st;
  st.hisym.sym_slot = 1;
  // A tiny constant: more than 200 calculated lines.
  cand(st, 1, 1) = 5.0f, cand(st, 1, 3) = 3.0f;
  refsym(st);
  EXPECT_EQ(st.linstr.n_calc, 200);
  EXPECT_TRUE(contains(st.out, " SUBR. REFSYM.  ARRAY INSTORE WAS FULL"));
  // A constant beyond every line: no line in any window, every cycle singular; the
  // candidate is withdrawn instead of keeping the values of another lattice.
  st.out.clear();
  st.hisym.sym_slot = 2;
  cand(st, 2, 1) = 1.0e5f, cand(st, 2, 3) = 3.0f, cand(st, 2, 4) = 17.0f;
  refsym(st);
  EXPECT_EQ(cand(st, 2, 3), 0.0f);
  EXPECT_EQ(cand(st, 2, 4), 0.0f);
  std::size_t n = 0;
  for (std::size_t at = 0; (at = st.out.find(" NOT REFINED, DETER LESS THAN 1.0E-30 ", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 5u);
}

TEST(seraphy_srtsym, most_lines_then_the_smaller_volume) {
  struct row {
    float code, lines, volume;
  };
  struct cse {
    std::vector<row> rows;
    int expect;  // the row copied to row 1 (0: row 1 unchanged)
  };
  const cse cases[] = {
      {{{4, 20, 300}, {3, 22, 500}, {6, 22, 400}}, 3},  // equal lines: the smaller volume
      {{{4, 25, 300}, {3, 22, 500}}, 1},
      {{{0, 30, 100}, {4, 20, 300}}, 2},                // no candidate in row 1
      {{{0, 30, 100}, {0, 20, 300}}, 0},                // none at all
      {{{3, 21.6f, 900}, {4, 22.4f, 100}}, 2},          // scores round: 22 and 22, volume decides
  };
  for (const cse& c : cases) {
    seraphy_state st;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      cand(st, r, 1) = 100.0f + static_cast<float>(r), cand(st, r, 3) = c.rows[i].code;
      cand(st, r, 4) = c.rows[i].lines, cand(st, r, 6) = c.rows[i].volume;
    }
    srtsym(st);
    EXPECT_EQ(cand(st, 1, 1), 100.0f + static_cast<float>(c.expect == 0 ? 1 : c.expect));
  }
}

TEST(seraphy_report, score_and_type_letter) {
  EXPECT_FLOAT_EQ(solution_score(12.0f, 20.0f), 12.0f);
  EXPECT_FLOAT_EQ(solution_score(30.0f, 18.0f), 10.0f);
  EXPECT_GT(solution_score(12.0f, 20.0f), solution_score(30.0f, 18.0f));
  EXPECT_EQ(lattice_letter(1.0f), "A");
  EXPECT_EQ(lattice_letter(4.0f), "I");
  EXPECT_EQ(lattice_letter(6.0f), "P");
  EXPECT_EQ(lattice_letter(7.0f), std::string(1, '\0'));
  EXPECT_EQ(lattice_letter(0.0f), std::string(1, '\0'));
}

}  // namespace

namespace {

std::string no_nl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(seraphy_symtst, each_rhombohedral_rule_gives_its_constants) {
  struct row {
    float A, B, C, E, QX, QZ;
  };
  const row rows[] = {
      {150, 100, 300, 200, 600.0f / 18, 150 - 600.0f / 18},  // E = 2B, C = 3B
      {300, 100, 170, 200, 600.0f / 18, 170 - 600.0f / 18},  // E = 2B, A = 3B
      {100, 130, 230, 60, 260.0f / 6, 170.0f / 3},           // A + B = C, E = 2|B - A|
      {100, 120, 280, 160, 40, 60},                          // B + C = 4A, E = |B - C|
      {60, 130, 150, 100, 130.0f / 6 + (60 - 250.0f / 15) / 2, 250.0f / 15},  // 2C = 3E, 2B + E = 6A
      {150, 130, 60, 100, 130.0f / 6 + (60 - 250.0f / 15) / 2, 250.0f / 15},  // 2A = 3E, 2B + E = 6C
  };
  auto f = problem_of("hR_2_exact");
  seraphy_state& st = *f->st;
  st.parms.q_equal = 0.5f;
  for (const row& r : rows) {
    load(st, {r.A, r.B, r.C, 0.0f, r.E, 0.0f});
    st.out.clear();
    symtst(st);
    EXPECT_TRUE(contains(st.out, " IS PROBABLY RHOMBOHEDRAL")) << r.A << " " << st.out;
    EXPECT_TRUE(contains(st.out, no_nl(ffmt("('X=',F9.1,'  Z=',F9.1)", r.QX, r.QZ)))) << r.A << " " << st.out;
    EXPECT_TRUE(contains(st.out, no_nl(ffmt("('A=',F7.2)", 200.0f / std::sqrt(r.B))))) << r.A;
  }
}

TEST(seraphy_refsym, a_hexagonal_start_converges_and_reports_its_zero) {
  const double a = 4.7589, c = 12.991;
  const float qx = static_cast<float>(4e4 / (3 * a * a)), qz = static_cast<float>(1e4 / (c * c));
  auto f = problem_of("hP_1_exact");
  seraphy_state& st = *f->st;
  st.hisym.sym_slot = 1;
  st.temres.ros(1, 11) = 0.0005f;  // the zero shift of the lattice, a start
  cand(st, 1, 1) = 1.003f * qx, cand(st, 1, 2) = 0.997f * qz, cand(st, 1, 3) = 6.0f, cand(st, 1, 5) = 99.0f;
  refsym(st);
  EXPECT_NEAR(cand(st, 1, 1), qx, 2e-4f * qx);
  EXPECT_NEAR(cand(st, 1, 2), qz, 2e-4f * qz);
  EXPECT_EQ(cand(st, 1, 4), static_cast<float>(st.lines.n_lines));
  EXPECT_NEAR(cand(st, 1, 5), 0.0f, 0.003f);  // degrees 2-theta
  EXPECT_NEAR(cand(st, 1, 5), st.thetas.theta_zero * st.consts.deg2t_per_rad, 1e-6f);
  EXPECT_NEAR(cand(st, 1, 6), 2.0e6f / std::sqrt(3.0f * qx * qx * qz), 0.5f);
}

}  // namespace
