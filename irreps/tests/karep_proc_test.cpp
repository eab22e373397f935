// The irreps engine: augmented-matrix arithmetic, phases, generation, the
// space group of the run, the little group and Zak's method on small cases.
// The exhaustive checks (all table rows, cctbx, numpy properties, GAP) are in
// karep_proc_oracle.py.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "base/units.h"
#include "irreps/karep_proc.h"
#include "symmetry/symmetry_tables.h"

namespace kp = karep_proc;

namespace {

// Fills the 4x4 matrix form of x' = Rx + t from nine rotation entries in row order and a
// translation in 24ths of a cell. The engine's matrices index from 1 and the arrays from 0, so
// R(2,3) is rows[5] and a half translation is passed as 12.
kp::aug_matrix aug(std::array<int, 9> rows, std::array<int, 3> t = {0, 0, 0}) {
  kp::aug_matrix m;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) m(i, j) = rows[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
    m(i, 4) = t[static_cast<std::size_t>(i - 1)];
  }
  // The corner 1 makes a matrix product carry the translation along: (R1|t1)(R2|t2) becomes
  // (R1R2|R1t2 + t1).
  m(4, 4) = 1;
  return m;
}

const std::array<int, 9> two_z{-1, 0, 0, 0, -1, 0, 0, 0, 1};
const std::array<int, 9> two_y{-1, 0, 0, 0, 1, 0, 0, 0, -1};
// As a triplet this is z,x,y: the first row picks z, the second x, the third y.
const std::array<int, 9> three_111{0, 0, 1, 1, 0, 0, 0, 1, 0};
// As a triplet this is y,x,-z.
const std::array<int, 9> two_110{0, 1, 0, 1, 0, 0, 0, 0, -1};
const std::array<int, 9> minus_one{-1, 0, 0, 0, -1, 0, 0, 0, -1};

// Runs karep with the listing captured in a string.
std::string run(const vec3f& k, std::string_view text, int n_gen_text = 0, int print = 0,
                std::optional<std::string_view> symbol = std::nullopt) {
  std::string listing, console;
  // Capture has to start before karep and be switched off with nullptr afterwards, or later test
  // output would go into the string as well. Only the listing is returned; the numerical results
  // stay in karep_proc's globals, which tests read after the call and the next call replaces.
  unit_capture_stdout(&listing);
  // The last arguments change order here: run takes the number of generator texts before the print
  // flag, karep takes the print flag first.
  kp::karep(unit_stdout, k, 0, "GM", text, print, n_gen_text, symbol);
  unit_capture_stdout(nullptr);
  return listing;
}

// Joins the stored modulus and phase into a complex number. Irrep phases are kept as fractions of
// a turn, so 0.5 gives -1. The work arrays rep1 and rep2 used further down count the same angle in
// 24 steps per turn.
std::complex<double> element(int a, int b, int nu, int g) {
  return std::polar(static_cast<double>(kp::irrep_mod(a, b, nu, g)), 2 * M_PI * kp::irrep_phase(a, b, nu, g));
}

}  // namespace

// The expected value is k.(ta - tb)/24 taken modulo one turn and counted in 24 steps. For k = 1/2
// and ta = 12 it is a quarter turn, so 6; with ta = -12 it is minus a quarter, which wraps to 18.
TEST(KarepArithmetic, ExponTable) {
  struct row {
    vec3f k;
    std::array<int, 3> ta, tb;
    float steps;
  } rows[] = {
      {{{0.5f, 0, 0}}, {12, 0, 0}, {0, 0, 0}, 6},
      {{{0.5f, 0, 0}}, {-12, 0, 0}, {0, 0, 0}, 18},
      {{{0.5f, 0.5f, 0.5f}}, {24, 24, 24}, {0, 0, 0}, 12},
      {{{1.0f / 3, 0, 0}}, {24, 0, 0}, {0, 0, 0}, 8},
      {{{0.25f, 0, 0}}, {0, 0, 0}, {24, 0, 0}, 18},
      {{{0, 0, 0}}, {13, 7, 5}, {0, 0, 0}, 0},
      {{{1, 0, 0}}, {24, 0, 0}, {0, 0, 0}, 0},  // a whole turn is 0, never 24
  };
  for (const auto& r : rows) {
    kp::op_list a{}, b{};
    a[1] = aug(two_z, r.ta);
    // The second operand sits in slot 2 of its own list, so mixing up the two lists or the two
    // indices would change the result.
    b[2] = aug(two_z, r.tb);
    EXPECT_NEAR(kp::expon(r.k, a, 1, b, 2), r.steps, 1e-4);
  }
}

// One phase step is 15 degrees, so (0.5, -0.5) at 315 degrees is step 21 and its negative at 135
// degrees is step 9. Zero has no angle and is expected to give phase 0.
TEST(KarepArithmetic, DecmplTable) {
  struct row {
    std::complex<float> z;
    float mod, phase;
  } rows[] = {
      {{1, 0}, 1, 0},  {{-1, 0}, 1, 12}, {{0, 1}, 1, 6},   {{0, -1}, 1, 18},
      {{0, 0}, 0, 0},  {{0.5f, -0.5f}, std::sqrt(0.5f), 21}, {{-0.5f, 0.5f}, std::sqrt(0.5f), 9},
  };
  for (const auto& r : rows) {
    float m = -1, p = -1;
    kp::decmpl(r.z, m, p);
    EXPECT_NEAR(m, r.mod, 1e-5);
    EXPECT_NEAR(p, r.phase, 1e-3);
  }
  // Below a modulus of 0.05 the half-plane test cannot tell the two phases
  // apart: the phase stays in [0, 12].
  float m = 0, p = 0;
  // The modulus is 0.03 times the square root of 2, about 0.042 and so under the limit. The angle
  // of 315 degrees then comes back as its mirror image, 45 degrees, which is 3 steps and not 21.
  kp::decmpl({0.03f, -0.03f}, m, p);
  EXPECT_NEAR(p, 3.0f, 1e-3);
}

TEST(KarepArithmetic, EqualInvertMatmultReduce) {
  kp::op_list l{};
  l[1] = aug(three_111, {12, 6, 0});
  // Same rotation as slot 1, with translations that differ by whole cells (24, -24, 24). Mode 3 of
  // equal has to overlook that difference and mode 4 has to see it.
  l[2] = aug(three_111, {36, -18, 24});
  EXPECT_TRUE(kp::equal(3, l, 1, l, 2));
  EXPECT_FALSE(kp::equal(4, l, 1, l, 2));
  EXPECT_TRUE(kp::equal(0, l, 1, l, 2));
  kp::invert(l, 1, l, 3);
  // The inverse of z+12,x+6,y has translation (-6, 0, -12). The rotation turns it into (-12, -6,
  // 0), which cancels (12, 6, 0), so the product is the exact identity, translation included.
  kp::matmult(l, 1, l, 3, l, 4);
  EXPECT_EQ(l[4], kp::aug_matrix::identity());
  // The result slot is also the left operand, so matmult must not overwrite entries it still has
  // to read.
  kp::matmult(l, 3, l, 1, l, 3);  // in place
  EXPECT_EQ(l[3], kp::aug_matrix::identity());
  kp::op_list r{};
  // Brings translations into the range 0 to 23: 36 becomes 12, -18 becomes 6 and 24 becomes 0.
  kp::reduce(l, r, 2);
  EXPECT_EQ(r[2](1, 4), 12);
  EXPECT_EQ(r[2](2, 4), 6);
  EXPECT_EQ(r[2](3, 4), 0);
}

TEST(KarepArithmetic, GetIpos) {
  int count = 0;
  // Starting from 9 shows that get_ipos itself writes the 0 after the last separator found.
  // Positions count from 1: in "x,y;z;" the semicolons are characters 4 and 6.
  std::array<int, 5> pos{9, 9, 9, 9, 9};
  kp::get_ipos("x,y;z;", ';', count, pos);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pos[0], 4);
  EXPECT_EQ(pos[1], 6);
  EXPECT_EQ(pos[2], 0);
}

TEST(KarepGeneration, SymgenOrdersOfMThreeBarM) {
  kp::op_list l{};
  // symgen expects the generators at the end of the list, the first in slot 48 and the others
  // below it, while the group is built from slot 1 upwards.
  l[48] = aug(two_z);
  l[47] = aug(two_y);
  l[46] = aug(three_111);
  l[45] = aug(two_110);
  l[44] = aug(minus_one);
  std::array<int, 5> start{};
  int order = 0;
  kp::symgen(start, 5, order, l);
  EXPECT_EQ(order, 48);
  // An entry is the position of the first element its generator added, which is the order reached
  // before it plus one. The orders run 1, 2, 4, 12, 24, 48, so the three-fold starts at 5 and the
  // inversion at 25.
  EXPECT_EQ(start, (std::array<int, 5>{2, 3, 5, 13, 25}));  // 1, 2, 8, 12, 24 added

  kp::op_list one{};
  one[48] = aug(minus_one);
  std::array<int, 1> s1{};
  kp::symgen(s1, 1, order, one);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(one[2], aug(minus_one));
}

TEST(KarepGeneration, GenerBlocksAndRedundantGenerator) {
  kp::op_list l{};
  l[48] = aug(two_z);
  l[47] = aug(two_z, {0, 0, 12});  // same rotation: adds nothing
  std::array<int, 2> start{};
  int order = 0;
  kp::symgen(start, 2, order, l);
  EXPECT_EQ(order, 2);
  // A generator that adds nothing still gets a start, one past the last element: the order is 2,
  // so the start is 3. Code that uses a start as an index has to allow for this.
  EXPECT_EQ(start[1], 3);
}

TEST(KarepSpaceGroup, GeneratorsThatDoNotNormaliseAreCompleted) {
  // 2z then a three-fold: gener alone gives 6 of the 12 cosets of P 2 3.
  run({{0, 0, 0}}, "-x,-y,z;z,x,y", 1);
  ASSERT_FALSE(kp::karep_error) << kp::karep_error_message.trimmed();
  EXPECT_EQ(kp::sg_order, 12);
  EXPECT_EQ(kp::n_ops_k, 12);
  // The reverse order must end at 12 as well. The three-fold group is not normalised by 2z, just
  // as the group of 2z is not normalised by the three-fold, so both orders need the completion.
  run({{0, 0, 0}}, "z,x,y;-x,-y,z", 1);
  EXPECT_EQ(kp::sg_order, 12);
}

TEST(KarepSpaceGroup, MistypedSymbolStops) {
  std::string console;
  unit_capture_stdout(&console);
  kp::karep(unit_stdout, {{0, 0, 0}}, 0, "GM", "P 4/q b m", 0, 0);
  unit_capture_stdout(nullptr);
  EXPECT_TRUE(kp::karep_error);
  EXPECT_NE(console.find(" => Generators of the Space group: P 4/q b m not determined!\n"), std::string::npos);
  EXPECT_NE(console.find(" => Please provide the generators in a XX.in file\n"), std::string::npos);
  EXPECT_EQ(console.find("REPRESENTATIVE ELEMENTS"), std::string::npos);
  // The error path must leave no little group behind and must release the work arrays, just as a
  // successful run does.
  EXPECT_EQ(kp::n_ops_k, 0);
  EXPECT_FALSE(kp::work);
}

TEST(KarepSpaceGroup, GeneratorTextsAndInversionAppended) {
  const std::string listing = run({{0, 0, 0}}, "x+1/2,y,-z; -x,-y,-z", 1);
  ASSERT_FALSE(kp::karep_error) << kp::karep_error_message.trimmed();
  // A mirror-type operation and the inversion generate their product too, a two-fold, so with the
  // identity there are 4 representatives. The blank after the semicolon in the input must be
  // accepted.
  EXPECT_EQ(kp::sg_order, 4);
  EXPECT_NE(listing.find(" => Number of generators of space group:"), std::string::npos);
  const std::string p21c = run({{0, 0, 0}}, "P 1 21/c 1");
  EXPECT_NE(p21c.find("\n => Number of generators of space group:   2\n\n"), std::string::npos);
  EXPECT_NE(p21c.find(" GEN(2): -x,-y,-z"), std::string::npos);
}

TEST(KarepSpaceGroup, CosetRowsShowTheirOwnSymbols) {
  const std::string listing = run({{0, 0, 0}}, "P 1 21/c 1");
  // The later searches start at this heading, so an equal line printed earlier in the listing
  // cannot satisfy them.
  const std::size_t head = listing.find("  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: P 1 21/c 1\n\n");
  ASSERT_NE(head, std::string::npos);
  // Each row's symbol belongs to that row's triplet.
  for (int i = 1; i <= kp::sg_order; ++i) {
    const kp::aug_matrix& m = kp::sg_ops[static_cast<std::size_t>(i)];
    const std::string sym = symmetry_symbol_str(kp::rotation_of(m), kp::translation_of(m));
    const std::string trip(trim_right(get_symsymbi(kp::rotation_of(m), kp::translation_of(m))));
    char num[16];
    std::snprintf(num, sizeof num, " (%3d)   ", i);
    const std::string row = std::string(num) + padded(sym, 40) + trip + "\n";
    EXPECT_NE(listing.find(row, head), std::string::npos) << row;
  }
}

TEST(KarepLittleGroup, TrivialGroup) {
  const std::string listing = run({{0.123f, 0.231f, 0.317f}}, "P -1");
  ASSERT_FALSE(kp::karep_error);
  // The inversion sends k to -k, and the difference 2k = (0.246, 0.462, 0.634) is not a reciprocal
  // lattice vector, so only the identity is left.
  EXPECT_EQ(kp::n_ops_k, 1);
  EXPECT_EQ(kp::n_irreps, 1);
  EXPECT_EQ(kp::irrep_dim(1), 1);
  EXPECT_FLOAT_EQ(kp::irrep_mod(1, 1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(kp::irrep_phase(1, 1, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(kp::chi_re(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(kp::chi_im(1, 1), 0.0f);
  EXPECT_NE(listing.find(" The little group can be generated from the following elements: \n\n  => GENk(1): x,y,z\n"),
            std::string::npos);
}

TEST(KarepLittleGroup, ChainOfMThreeBarMAtGamma) {
  const std::string listing = run({{0, 0, 0}}, "P m -3 m");
  ASSERT_FALSE(kp::karep_error);
  EXPECT_EQ(kp::n_ops_k, 48);
  EXPECT_EQ(kp::n_gen_k, 5);
  // gen_start carries a leading 1 for the identity, so generator i starts at gen_start[i]. The
  // rest matches what symgen gives for the same point group.
  EXPECT_EQ((std::array<int, 6>{1, 2, 3, 5, 13, 25}),
            (std::array<int, 6>{kp::gen_start[0], kp::gen_start[1], kp::gen_start[2], kp::gen_start[3],
                                kp::gen_start[4], kp::gen_start[5]}));
  EXPECT_NE(listing.find(" The little group can be generated from the following 5 elements:-\n\n"), std::string::npos);
  EXPECT_EQ(kp::n_irreps, 10);
  // op_name counts from 0 while the printed number counts from 1 and is padded to two characters.
  EXPECT_EQ(kp::op_name[11].view(), "SYMM_K(12)");
  EXPECT_EQ(kp::op_name[2].view(), "SYMM_K( 3)");
  for (int g = 1; g <= 48; ++g) EXPECT_FLOAT_EQ(kp::op_phase(g), 0.0f);
}

// The first difference is (1, 0, 0), whose mixed parity is no reciprocal vector of an F lattice;
// the second is (1, 1, 1), all odd, which is one.
TEST(KarepLittleGroup, FaceCentredRejectsOddParity) {
  // F m -3 m at L: the operators sending k to (-1/2,1/2,1/2) are out, those
  // sending it to -k are in: G_k is -3m, order 12.
  run({{0.5f, 0.5f, 0.5f}}, "F m -3 m");
  ASSERT_FALSE(kp::karep_error);
  EXPECT_EQ(kp::n_ops_k, 12);
  int dims = 0;
  // The squares of the irrep dimensions must add up to the order of G_k, so a missing or repeated
  // irrep shows up here.
  for (int nu = 1; nu <= kp::n_irreps; ++nu) dims += kp::irrep_dim(nu) * kp::irrep_dim(nu);
  EXPECT_EQ(dims, 12);
}

TEST(KarepZak, PTwoOverMAtGammaInOrder) {
  run({{0, 0, 0}}, "P 1 2/m 1");
  ASSERT_FALSE(kp::karep_error);
  ASSERT_EQ(kp::n_irreps, 4);
  // generators: the two-fold (position 2), then -1 (position 3)
  const double expect[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int nu = 1; nu <= 4; ++nu) {
    EXPECT_NEAR(element(1, 1, nu, 2).real(), expect[nu - 1][0], 1e-5);
    EXPECT_NEAR(element(1, 1, nu, 3).real(), expect[nu - 1][1], 1e-5);
  }
}

TEST(KarepZak, FirstStepTakesRootsOfTheScrewPhase) {
  // P 31 at (0,0,1/3): 3_1^3 = (1|0,0,1), f = 1/3, values exp(2 pi i (f + j - 1)/3).
  run({{0, 0, 1.0f / 3}}, "P 31");
  ASSERT_FALSE(kp::karep_error);
  ASSERT_EQ(kp::n_irreps, 3);
  // The phases are 1/9, 4/9 and 7/9 of a turn. Three times any of them is 1/3 modulo 1, the phase
  // of the cell translation that the cubed screw leaves.
  for (int j = 1; j <= 3; ++j)
    EXPECT_NEAR(kp::irrep_phase(1, 1, j, 2), (1.0f / 3 + static_cast<float>(j - 1)) / 3.0f, 1e-4);
}

TEST(KarepZak, InducedCharactersVanishOutsideSubgroup) {
  // P 1 21/c 1 at (0,1/2,0): one irrep of dimension 2, induced at the last step.
  run({{0, 0.5f, 0}}, "P 1 21/c 1");
  ASSERT_FALSE(kp::karep_error);
  ASSERT_EQ(kp::n_irreps, 1);
  EXPECT_EQ(kp::irrep_dim(1), 2);
  EXPECT_NEAR(kp::chi_re(1, 1), 2.0f, 1e-5);
  // chi_re holds the modulus of the character and chi_im its phase, so this says the whole
  // character is zero. Elements outside the subgroup swap the two blocks of an induced irrep,
  // which leaves nothing on the diagonal.
  for (int g = 3; g <= 4; ++g) EXPECT_NEAR(kp::chi_re(1, g), 0.0f, 1e-5);
}

// Checks D(g1) D(g2) = f D(g3) for all pairs, where g3 is the listed element with the product's
// rotation and f is the phase of the translation left over.
TEST(KarepZak, TwistedHomomorphismOnSmallCases) {
  struct cas {
    const char* group;
    vec3f k;
  } cases[] = {{"P 1 21/c 1", {{0, 0.5f, 0}}}, {"P n m a", {{0.5f, 0, 0}}}, {"P 42/m n m", {{0.5f, 0.5f, 0}}},
               {"I a -3 d", {{0.5f, 0.5f, 0.5f}}}, {"P 63/m m c", {{0, 0, 0.5f}}}};
  for (const auto& c : cases) {
    run(c.k, c.group);
    ASSERT_FALSE(kp::karep_error) << c.group;
    const int n = kp::n_ops_k;
    for (int g1 = 1; g1 <= n; ++g1)
      for (int g2 = 1; g2 <= n; ++g2) {
        kp::op_list l{};
        kp::matmult(kp::gk_ops, g1, kp::gk_ops, g2, l, 1);
        // Matched on the rotation alone, because the product's translation may differ from the
        // listed one by whole cells; that difference is what f accounts for.
        int g3 = 0;
        for (int g = 1; g <= n; ++g)
          if (kp::equal(3, l, 1, kp::gk_ops, g)) g3 = g;
        ASSERT_GT(g3, 0);
        double kt = 0;
        // In P 1 21/c 1 the screw squared is the identity moved by (0, 24, 0). With k = (0, 1/2,
        // 0) this gives kt = 1/2 and f = -1.
        for (int i = 1; i <= 3; ++i) kt += c.k(i) * (l[1](i, 4) - kp::gk_ops[static_cast<std::size_t>(g3)](i, 4)) / 24.0;
        const std::complex<double> f = std::polar(1.0, 2 * M_PI * kt);
        for (int nu = 1; nu <= kp::n_irreps; ++nu) {
          const int d = kp::irrep_dim(nu);
          for (int a = 1; a <= d; ++a)
            for (int b = 1; b <= d; ++b) {
              std::complex<double> s = 0;
              for (int x = 1; x <= d; ++x) s += element(a, x, nu, g1) * element(x, b, nu, g2);
              EXPECT_NEAR(std::abs(s - f * element(a, b, nu, g3)), 0.0, 2e-4) << c.group << " " << g1 << " " << g2;
            }
        }
      }
  }
}

TEST(KarepIntertwining, PublishedTwoByTwoCase) {
  // H with generators diag(1,-1) and ((0,1),(1,0)); conjugation by g takes
  // them to diag(-1,1) and ((0,1),(1,0)).
  kp::work = std::make_unique<kp::zak_work>();
  kp::zak_work& w = *kp::work;
  // elements 1 (identity), 2 = h1, 3 = h2 of representation 1 in set 1, and
  // their conjugates at 4 (g^-1 h1 g) and 5 (g^-1 h2 g = h2).
  auto put = [&](int e, std::array<float, 4> mod, std::array<float, 4> ph) {
    for (int a = 1; a <= 2; ++a)
      for (int b = 1; b <= 2; ++b) {
        // rep1 takes moduli and rep2 phases in 24 steps per turn, so the 12 in element 2 turns
        // diag(1, 1) into diag(1, -1). The last index is the set and the third the representation.
        w.rep1(a, b, 1, e, 1) = mod[static_cast<std::size_t>((a - 1) * 2 + b - 1)];
        w.rep2(a, b, 1, e, 1) = ph[static_cast<std::size_t>((a - 1) * 2 + b - 1)];
      }
  };
  put(1, {1, 0, 0, 1}, {0, 0, 0, 0});
  put(2, {1, 0, 0, 1}, {0, 0, 0, 12});
  put(3, {0, 1, 1, 0}, {0, 0, 0, 0});
  put(4, {1, 0, 0, 1}, {12, 0, 0, 0});
  std::array<int, 4> gs{1, 2, 3, 0};
  kp::farray<int, 3, 48> conj, conj_phase;
  // conj(2, l) is the position of g^-1 l g for the element at position l.
  conj(2, 2) = 4;
  conj(2, 3) = 3;
  kp::farray<float, 3, 3> um, up;
  int ia = 0, ib = 0;
  float phi = 0;
  // The flag is a global that karep may have left set in an earlier run, and karep is not called
  // here.
  kp::karep_error = false;
  kp::unitrn(2, 2, 1, gs, conj, 1, um, up, ia, ib, phi, 2, conj_phase);
  ASSERT_FALSE(kp::karep_error);
  // The first pair of matrices forces U11 = U22 = 0 and the second U12 = U21, so U is fixed up to
  // one factor. The phases below pin the factor the engine picks, -1.
  const double expect_mod[2][2] = {{0, 1}, {1, 0}};
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) EXPECT_NEAR(um(a, b), expect_mod[a - 1][b - 1], 1e-5);
  EXPECT_NEAR(up(1, 2), 12.0f, 1e-3);  // -1
  EXPECT_NEAR(up(2, 1), 12.0f, 1e-3);
  EXPECT_EQ(ia, 1);  // U^2 = 1: first non-zero element (1, 1)
  EXPECT_EQ(ib, 1);
  kp::work.reset();

  // The rank and the pivots of the same system.
  kp::equation_matrix e;
  // rows of U A - B U for (A, B) = (diag(-1,1), diag(1,-1)) and (X, X)
  // rebuilt directly: variables U11, U12, U21, U22.
  const std::complex<float> rows[8][4] = {{-2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2},
                                          {0, 1, -1, 0}, {1, 0, 0, -1}, {-1, 0, 0, 1}, {0, -1, 1, 0}};
  for (int r = 1; r <= 8; ++r)
    for (int c = 1; c <= 4; ++c) e(r, c) = rows[r - 1][c - 1];
  int rank = 0;
  std::array<int, 9> piv{};
  kp::gausz(e, 8, 4, rank, piv);
  // Rank 3 for 4 unknowns leaves one free, the overall factor of U. The pivots are U11, U12 and
  // U22; column 3, U21, is the free one and U12 follows from it.
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(piv[0], 1);
  EXPECT_EQ(piv[1], 2);
  EXPECT_EQ(piv[2], 4);
}

TEST(KarepDriver, ListingHeadsAndSecondCall) {
  const std::string listing = run({{0, 0.5f, 0}}, "P 1 21/c 1", 0, 1);
  ASSERT_FALSE(kp::karep_error);
  EXPECT_EQ(listing.substr(0, 6), "  \n  \n");
  EXPECT_NE(listing.find("\n => The lattice symbol is mP\n"), std::string::npos);
  EXPECT_NE(listing.find("  The conventional k-vector is\n     0.00000     0.50000     0.00000\n"), std::string::npos);
  EXPECT_NE(listing.find("\n REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT GM\n\n"
                         "  Operator of Gk Number( 1): x,y,z\n"),
            std::string::npos);
  EXPECT_NE(listing.find(" There are  1 little-group representations for this k-vector.\n\n"
                         " The dimensions are, respectively:  2\n"),
            std::string::npos);
  EXPECT_NE(listing.find("  IRREP Number( 1) for operator( 1): x,y,z\n      1.000000  0.000000      0.000000  0.000000\n"),
            std::string::npos);
  EXPECT_FALSE(kp::work);  // released
  // The first run left one irrep of dimension 2; four here shows that a second call does not keep
  // the earlier count.
  run({{0, 0, 0}}, "P 1 21/c 1");
  EXPECT_EQ(kp::n_irreps, 4);
}

// Extension steps taken from real groups: an irrep of G_k whose restriction
// to the last subgroup of the chain stays irreducible (d >= 2) was made by
// extension from that restriction. unitrn, run on the restriction, must give
// a unitary U with U^-1 D(h) U = D(g^-1 h g) for every h of the subgroup.
TEST(KarepIntertwining, UnitaryOnExtensionStepsOfTableRows) {
  set_spgr_info();
  const vec3f ks[] = {{{0, 0, 0}}, {{0.5f, 0.5f, 0.5f}}, {{0, 0, 0.5f}}, {{0.5f, 0.5f, 0}}, {{0, 1, 0}}};
  int steps = 0;
  for (int row = 1; row <= spgr_info_rows_count; row += 3) {
    const std::string hm(spgr_info(row).hm.trimmed());
    for (const vec3f& k : ks) {
      std::string sink;
      unit_capture_stdout(&sink);
      kp::karep(unit_stdout, k, 1, "K", hm, 0, 0);
      unit_capture_stdout(nullptr);
      ASSERT_FALSE(kp::karep_error) << hm;
      if (kp::n_gen_k < 2 || kp::gen_start[1] == 1) continue;
      // The last generator's first element directly follows the subgroup it extends. For m-3m at k
      // = 0 it is at 25, so h = 24 and the index p is 2.
      const int ig = kp::gen_start[static_cast<std::size_t>(kp::n_gen_k)];  // last generator
      const int h = ig - 1, p = kp::n_ops_k / h;
      for (int nu = 1; nu <= kp::n_irreps; ++nu) {
        const int d = kp::irrep_dim(nu);
        if (d < 2 || d > 3) continue;
        double norm = 0;
        for (int l = 1; l <= h; ++l) {
          std::complex<double> c = 0;
          for (int a = 1; a <= d; ++a) c += element(a, a, nu, l);
          norm += std::norm(c);
        }
        // The sum of |character|^2 over the subgroup equals h only if the restriction is
        // irreducible; two different parts would give 2h. unitrn's equations have a solution
        // unique up to a factor only in the irreducible case.
        if (std::abs(norm - h) > 1e-3) continue;  // reducible on the subgroup: induced
        // the restriction as set 1, representation 1, and the conjugation tables
        kp::work = std::make_unique<kp::zak_work>();
        for (int l = 1; l <= h; ++l)
          for (int a = 1; a <= d; ++a)
            for (int b = 1; b <= d; ++b) {
              kp::work->rep1(a, b, 1, l, 1) = kp::irrep_mod(a, b, nu, l);
              // Turns become 24ths of a turn, the unit of the work arrays: 0.5 is stored as 12.
              kp::work->rep2(a, b, 1, l, 1) = kp::irrep_phase(a, b, nu, l) * 24.0f;
            }
        kp::farray<int, 3, 48> conj, conj_phase;
        kp::op_list s{};
        // Slots of s: 1 is g, 2 is g^-1, 3 is g^-1 h and 4 is g^-1 h g.
        s[1] = kp::gk_ops[static_cast<std::size_t>(ig)];
        kp::invert(s, 1, s, 2);
        for (int l = 1; l <= h; ++l) {
          kp::matmult(s, 2, kp::gk_ops, l, s, 3);
          kp::matmult(s, 3, s, 1, s, 4);
          for (int q = 1; q <= h; ++q)
            if (kp::equal(3, s, 4, kp::gk_ops, q)) conj(2, l) = q;
          // The conjugate may differ from the listed element by a lattice translation, and this is
          // its phase in steps. It needs conj(2, l) from the loop just above.
          conj_phase(2, l) = static_cast<int>(std::lround(kp::expon(k, s, 4, kp::gk_ops, conj(2, l))));
        }
        kp::farray<float, 3, 3> um, up;
        int ia = 0, ib = 0;
        float phi = 0;
        // The count is one less than n_gen_k because U must be tested against the subgroup's
        // generators, without the one that extends it.
        kp::unitrn(kp::n_gen_k - 1, d, 1, kp::gen_start, conj, 1, um, up, ia, ib, phi, p, conj_phase);
        ASSERT_FALSE(kp::karep_error) << hm;
        kp::work.reset();
        std::complex<double> u[3][3];
        for (int a = 0; a < d; ++a)
          for (int b = 0; b < d; ++b) u[a][b] = std::polar(static_cast<double>(um(a + 1, b + 1)), M_PI * up(a + 1, b + 1) / 12);
        for (int a = 0; a < d; ++a)
          for (int b = 0; b < d; ++b) {
            std::complex<double> s2 = 0;
            for (int c = 0; c < d; ++c) s2 += std::conj(u[c][a]) * u[c][b];
            EXPECT_NEAR(std::abs(s2 - (a == b ? 1.0 : 0.0)), 0, 1e-4) << hm << " U not unitary";
          }
        // The relation is multiplied through by U, so no inverse is needed. The phase ph belongs
        // on the right, since the stored matrix is that of the listed element and not of the
        // conjugate itself.
        for (int l = 1; l <= h; ++l) {  // D(h) U = U D(g^-1 h g)
          const std::complex<double> ph = std::polar(1.0, M_PI * conj_phase(2, l) / 12);
          for (int a = 0; a < d; ++a)
            for (int b = 0; b < d; ++b) {
              std::complex<double> left = 0, right = 0;
              for (int c = 0; c < d; ++c) {
                left += element(a + 1, c + 1, nu, l) * u[c][b];
                right += u[a][c] * ph * element(c + 1, b + 1, nu, conj(2, l));
              }
              EXPECT_NEAR(std::abs(left - right), 0, 1e-3) << hm << " element " << l;
            }
        }
        ++steps;
      }
    }
  }
  // The filters above can skip every case, and the test would then pass without checking anything;
  // this demands more than 20 real extension steps.
  EXPECT_GT(steps, 20);
  std::printf("extension steps checked: %d\n", steps);
}
