// Tests of the index operations, asymmetric units, reflection lists and
// reflection conditions. Groups are built by the test fixture from operator
// texts (standard settings from the generator table).
#include "reflections/reflections_utilities.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/units.h"
#include "group_fixture.h"

namespace {

vec3i H(int h, int k, int l) { return vec3i{{h, k, l}}; }

crystal_cell make_cell(float a, float b, float c, float al = 90, float be = 90, float ga = 90) {
  crystal_cell cell;
  set_crystal_cell(vec3f{{a, b, c}}, vec3f{{al, be, ga}}, cell);
  return cell;
}

// The capture points at the local string until the second call, so f has to return normally,
// without an exception.
std::string captured(auto&& f) {
  std::string s;
  unit_capture_stdout(&s);
  f();
  unit_capture_stdout(nullptr);
  return s;
}

// ---- index operations ----

TEST(IndexOperations, RealEqualityUsesTheFourByteTolerance) {
  EXPECT_TRUE(hkl_equalr(vec3f{{1, 2, 3}}, vec3f{{1.00005f, 2, 3}}));
  EXPECT_FALSE(hkl_equalr(vec3f{{1, 2, 3}}, vec3f{{1.0002f, 2, 3}}));
  EXPECT_TRUE(hkl_equali(H(1, -2, 3), H(1, -2, 3)));
  EXPECT_FALSE(hkl_equali(H(1, -2, 3), H(1, 2, 3)));
}

TEST(IndexOperations, ImagesAreRowVectorTimesRotation) {
  // 4-fold along c, x,y,z -> -y,x,z: rows (0,-1,0), (1,0,0), (0,0,1).
  const mat3i r = mat3i::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
  // The row product is 1*(0,-1,0) + 2*(1,0,0) + 3*(0,0,1) = (2,-1,3). The column product would
  // give (-2,1,3), so this vector tells the two conventions apart.
  EXPECT_EQ(hr_i(H(1, 2, 3), r), H(2, -1, 3));
  const vec3f hr = hr_r(vec3f{{1.5f, 0, 0}}, r);
  EXPECT_FLOAT_EQ(hr(2), -1.5f);
}

TEST(IndexOperations, SinThetaOverLambdaAndDirection) {
  const crystal_cell cubic = make_cell(4, 4, 4);
  // The value is 1/(2d), here 1/(2*4) = 0.125.
  EXPECT_FLOAT_EQ(hs_i(H(1, 0, 0), cubic), 0.125f);
  EXPECT_NEAR(hs_i(H(1, 1, 1), cubic), 0.125f * std::sqrt(3.0f), 1e-6f);
  const crystal_cell hex = make_cell(3, 3, 5, 90, 90, 120);
  // d(100) = a sin(60) in a hexagonal cell.
  EXPECT_NEAR(hs_i(H(1, 0, 0), hex), 1.0f / (2.0f * 3.0f * std::sqrt(3.0f) / 2.0f), 1e-6f);
  EXPECT_NEAR(hs_r(vec3f{{1, 0, 0}}, hex), hs_i(H(1, 0, 0), hex), 1e-7f);
  // The direction has unit length whatever the order of the reflection, so (0 0 2) gives 1 and not
  // 2 along z.
  const vec3f u = unit_cart_hkli(H(0, 0, 2), hex);
  EXPECT_NEAR(u(3), 1.0f, 1e-6f);
  EXPECT_NEAR(u(1), 0.0f, 1e-6f);
}

// Large indices (a fine grid or a long superstructure axis): the index
// products no longer fit an int; integer and real forms agree.
TEST(IndexOperations, SinThetaOverLambdaOfLargeIndices) {
  const crystal_cell hex = make_cell(3, 3, 5, 90, 90, 120);
  const crystal_cell tric = make_cell(5, 6, 7, 80, 95, 105);
  struct Case {
    int h, k, l;
  };
  // The indices go past the int limit of 2147483647 in different ways: 100000 squared is 10^10,
  // and 32768 squared taken twice is 2^31, just one too many. The case 1 2 3 checks that small
  // indices keep their result.
  const Case cases[] = {{40000, 0, 0},     {-40000, 40000, 0}, {40000, 40000, 40000},
                        {32768, 32768, 1}, {-32768, 32768, 1}, {1, 2, 3},
                        {100000, -70000, 50000}};
  for (const Case& c : cases) {
    for (const crystal_cell* cell : {&hex, &tric}) {
      const vec3f r{{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)}};
      const float si = hs_i(H(c.h, c.k, c.l), *cell);
      // A wrapped sum could turn negative and its root into a NaN, which fails this comparison
      // too.
      EXPECT_GT(si, 0.0f);
      // The tolerance is relative, since s runs from below 1 to several thousands in these cases.
      EXPECT_NEAR(si, hs_r(r, *cell), 1e-6f * hs_r(r, *cell)) << c.h << ' ' << c.k << ' ' << c.l;
    }
  }
  // Cubic a = 4: s = |h| / 8 exactly.
  EXPECT_FLOAT_EQ(hs_i(H(40000, 0, 0), make_cell(4, 4, 4)), 5000.0f);
  EXPECT_FLOAT_EQ(hs_i(H(0, -40000, 0), make_cell(4, 4, 4)), 5000.0f);
}

TEST(IndexOperations, AbsencesOfScrewAxisAndCentring) {
  // The screw axis maps (0 k 0) onto itself with a phase of k/2 turns, so odd k cancels. It moves
  // (1 1 0) to another reflection, and then there is nothing to cancel.
  const space_group p21 = fixture::standard(4);
  EXPECT_TRUE(hkl_absenti(H(0, 1, 0), p21));
  EXPECT_FALSE(hkl_absenti(H(0, 2, 0), p21));
  EXPECT_FALSE(hkl_absenti(H(1, 1, 0), p21));
  const space_group c2 = fixture::standard(5);
  // The C translation gives a phase of (h+k)/2 turns. The parity is compared with zero because the
  // remainder of a negative odd sum is -1 in C++.
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k) EXPECT_EQ(hkl_absenti(H(h, k, 1), c2), (h + k) % 2 != 0) << h << k;
  EXPECT_TRUE(hkl_absentr(vec3f{{0, 1, 0}}, p21));
  EXPECT_FALSE(hkl_absentr(vec3f{{0.5f, 1, 0}}, p21));  // not invariant: no absence
  // The small deviation makes the phase 0.500025 turns, so the absence has to be judged with a
  // tolerance as well.
  EXPECT_TRUE(hkl_absentr(vec3f{{0, 1.00005f, 0}}, p21));
}

TEST(IndexOperations, MultiplicityAndListOfEquivalents) {
  const space_group p2m = fixture::standard(10);  // P 1 2/m 1: centric_code 2, num_ops 2
  ASSERT_EQ(p2m.centric_code, 2);
  ASSERT_EQ(p2m.num_ops, 2);
  // The zero vector is its own negative, yet it counts twice when the group has a centre or the
  // Friedel law is asked for. A caller that includes 000 in sums must know this.
  EXPECT_EQ(hkl_multi(H(0, 0, 0), p2m, false), 2);
  EXPECT_EQ(hkl_multi(H(0, 0, 0), fixture::standard(3), false), 1);
  EXPECT_EQ(hkl_multi(H(0, 0, 0), fixture::standard(3), true), 2);
  // The filler (9 9 9) is no equivalent of (1 2 3), so a slot left unwritten would show in the
  // comparison.
  std::vector<vec3i> list(4, H(9, 9, 9));
  int mult = 0;
  hkl_equiv_listi(H(1, 2, 3), p2m, false, mult, list);
  EXPECT_EQ(mult, 4);
  // The order is fixed: first the images by the rotations, then their negatives in the same order.
  const std::vector<vec3i> want{H(1, 2, 3), H(-1, 2, -3), H(-1, -2, -3), H(1, -2, 3)};
  EXPECT_EQ(list, want);
  // In the h0l plane the twofold image is already the negative, so the four images collapse to
  // two.
  EXPECT_EQ(hkl_multi(H(1, 0, 3), p2m, false), 2);
  EXPECT_EQ(hkl_multi(H(1, 2, 3), fixture::standard(221), false), 48);
  // Special positions divide the 48 rotations of the group: (1 1 1) is kept by six of them, which
  // leaves 8 members.
  EXPECT_EQ(hkl_multi(H(1, 1, 1), fixture::standard(221), false), 8);
  EXPECT_EQ(hkl_multr(vec3f{{1, 2, 3}}, fixture::standard(221), false), 48);
  EXPECT_TRUE(hkl_equivi(H(1, 2, 3), H(-3, 1, 2), fixture::standard(221)));
  EXPECT_FALSE(hkl_equivi(H(1, 2, 3), H(1, 2, 4), fixture::standard(221)));
}

// The inversion maps h onto -h wherever the centre lies: both origin choices
// of Pnnn give the same multiplicities and equivalences.
TEST(IndexOperations, MultiplicityDoesNotDependOnTheOriginChoice) {
  const space_group origin1 = fixture::table("P N N N:1");
  const space_group origin2 = fixture::table("P N N N");
  // Code 0 marks a centre that is not at the origin and code 2 a centre at the origin. Both count
  // as centric for the multiplicity, so a check for 2 alone would halve the result for the first
  // setting.
  ASSERT_EQ(origin1.centric_code, 0);
  ASSERT_EQ(origin2.centric_code, 2);
  for (const vec3i& h : {H(1, 2, 3), H(1, 0, 3), H(0, 0, 2), H(2, 2, 0)}) {
    EXPECT_EQ(hkl_multi(h, origin1, false), hkl_multi(h, origin2, false));
    EXPECT_TRUE(hkl_equivi(h, -h, origin1));
  }
  EXPECT_EQ(hkl_multi(H(1, 2, 3), origin1, false), 8);
}

// Without the Friedel law an acentric group still identifies h with -h when a
// rotation maps one onto the other: h0l of P2 has two members.
TEST(IndexOperations, AcentricMultiplicityCountsImagesThatAreNegatives) {
  // The twofold axis takes (1 0 1) to (-1 0 -1), so the Friedel law adds nothing and the count
  // stays 2. For (1 2 1) the image is (-1 2 -1), and the law doubles 2 to 4.
  const space_group p2 = fixture::standard(3);
  EXPECT_EQ(hkl_multi(H(1, 0, 1), p2, false), 2);
  EXPECT_EQ(hkl_multi(H(1, 2, 1), p2, false), 2);
  EXPECT_EQ(hkl_multi(H(1, 2, 1), p2, true), 4);
  EXPECT_EQ(hkl_multi(H(1, 0, 1), p2, true), 2);
  int mult = 0;
  std::vector<vec3i> list(2);
  hkl_equiv_listi(H(1, 0, 1), p2, false, mult, list);
  EXPECT_EQ(mult, 2);
  EXPECT_EQ(list[1], H(-1, 0, -1));
  EXPECT_EQ(hkl_multi(H(1, 2, 3), fixture::standard(195), false), 12);  // P23
  EXPECT_EQ(hkl_multi(H(1, 0, 0), fixture::standard(195), false), 6);
}

// The returned multiplicity is that of the whole class, 4, even when the array holds 3. A caller
// must not use it as the number of entries written without comparing it with the size of the
// array.
TEST(IndexOperations, EquivalentsListedInAShortArrayAreCutNotOverrun) {
  int mult = 0;
  std::vector<vec3i> list(3);
  hkl_equiv_listi(H(1, 2, 3), fixture::standard(10), false, mult, list);
  EXPECT_EQ(mult, 4);
  EXPECT_EQ(list[2], H(-1, -2, -3));
}

TEST(IndexOperations, PhaseShiftOfAnOperator) {
  sym_oper op;
  op.rotation = mat3i::identity();
  op.translation = vec3f{{0.25f, 0, 0}};
  vec3i out;
  float phase = 0;
  // The phase changes by -360 times h.t: with t = 1/4 the shift is 90 degrees, so 10 becomes -80
  // and is brought to 280, while 100 becomes 10.
  hkl_rpi(H(1, 0, 0), 10.0f, op, out, phase);
  EXPECT_FLOAT_EQ(phase, 280.0f);
  hkl_rpi(H(1, 0, 0), 100.0f, op, out, phase);
  EXPECT_FLOAT_EQ(phase, 10.0f);
  EXPECT_EQ(out, H(1, 0, 0));
  // More than ten turns of phase still lands in [0, 360).
  hkl_rpi(H(41, 0, 0), 0.0f, op, out, phase);
  EXPECT_GE(phase, 0.0f);
  EXPECT_LT(phase, 360.0f);
  // The shift is 41/4 = 10.25 turns, or 3690 degrees. Adding 11 turns gives 270, which a single
  // correction by 360 would not reach.
  EXPECT_NEAR(phase, 270.0f, 1e-3f);
  vec3f outr;
  hkl_rpr(vec3f{{0.5f, 0, 0}}, 0.0f, op, outr, phase);
  // Half an index gives half the angle: 0.5 * 0.25 * 360 = 45, and -45 becomes 315.
  EXPECT_FLOAT_EQ(phase, 315.0f);
}

TEST(Records, InitReflist) {
  reflection_list list;
  init_reflist(list, 3);
  ASSERT_EQ(list.count, 3);
  ASSERT_EQ(list.refs.size(), 3u);
  EXPECT_EQ(list.refs[2].mult, 0);
  EXPECT_EQ(list.refs[2].reserved[5], 0.0f);
  // Without a size the call empties a list that was filled before.
  init_reflist(list);
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(list.refs.empty());
  init_reflist(list, -2);
  // A negative size is kept in count as given while no record is made, so count and refs.size()
  // differ in this case.
  EXPECT_EQ(list.count, -2);
  EXPECT_TRUE(list.refs.empty());
}

// ---- size estimate ----

int unique_count(const crystal_cell& cell, const space_group& g, float smax) {
  // The generator stops at the size of the array. The room must therefore exceed any count met
  // here, or the estimate would be compared with a number that is too small.
  std::vector<reflect> refs(200000);
  int n = 0;
  hkl_gen(cell, g, true, 0.0f, smax, n, refs);
  return n;
}

TEST(SizeEstimate, NeverBelowTheCountOfClasses) {
  struct row {
    int number;
    float a, b, c, al, be, ga;
  };
  // The rows mix compact, long and oblique cells, because the count strays from the volume average
  // when the sphere is thin against a reciprocal axis.
  const row rows[] = {{221, 4, 4, 4, 90, 90, 90},   {62, 5, 6, 7, 90, 90, 90},    {194, 3, 3, 5, 90, 90, 120},
                      {2, 3, 10, 30, 70, 80, 100},  {14, 5, 12, 7, 90, 110, 90},  {123, 3.9f, 3.9f, 25, 90, 90, 90},
                      {225, 10, 10, 10, 90, 90, 90}, {166, 5, 5, 30, 90, 90, 120}, {1, 2.5f, 2.5f, 2.5f, 60, 60, 60}};
  for (const row& r : rows) {
    const crystal_cell cell = make_cell(r.a, r.b, r.c, r.al, r.be, r.ga);
    const space_group g = fixture::standard(r.number);
    // The smallest limits matter most: at 0.05 the sphere in a 4 A cube has the volume of about
    // 0.27 reciprocal cells, so a plain average says little about the count.
    for (float smax : {0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.8f, 1.0f}) {
      const int n = unique_count(cell, g, smax);
      EXPECT_GE(get_maxnumref(smax, cell.direct_volume, std::nullopt, g.multiplicity), n)
          << r.number << " smax " << smax;
      // The largest cell has a volume of 1000 and holds about 4/3 * pi * 2^3 * 1000 = 33500
      // reflections at smax = 1, far below this size.
      std::vector<reflect> all(400000);
      int total = 0;
      // Space group 1 has no absences and joins no reflections, so this counts the lattice points
      // in the sphere, which the estimate without multiplicity has to cover.
      hkl_gen_sxtal_reflection(cell, fixture::standard(1), smax, total, all);
      EXPECT_GE(get_maxnumref(smax, cell.direct_volume), total) << r.number << " smax " << smax;
    }
  }
  EXPECT_EQ(get_maxnumref(0.0f, 100.0f), 0);
  // The third argument may lower the estimate but not raise it.
  EXPECT_GE(get_maxnumref(0.5f, 100.0f), get_maxnumref(0.5f, 100.0f, 0.25f));
}

// ---- asymmetric units ----

struct asu_case {
  const char* rule;
  // A wanted (0 0 0) means that the rule accepts neither the reflection nor its negative. It is a
  // refusal, not a member of the unit.
  vec3i h, want;
};

TEST(AsymmetricUnit, RulesOfTheVariants) {
  // The rules look at h and at -h but do not apply the rotations. For axis b (-1 2 0) fails
  // because l = 0 asks for h >= 0, and its negative (1 -2 0) fails because of k < 0. With l = 3
  // the sign of h is free, and (-1 2 3) passes.
  const asu_case cases[] = {
      {"-1", H(1, 2, -3), H(-1, -2, 3)},   {"-1", H(-1, 2, 0), H(1, -2, 0)},    {"-1", H(0, -1, 0), H(0, 1, 0)},
      {"-1", H(0, 0, 0), H(0, 0, 0)},      {"b", H(-1, 2, 0), H(0, 0, 0)},      {"b", H(1, -2, 0), H(0, 0, 0)},
      {"b", H(1, 2, 0), H(1, 2, 0)},       {"b", H(-1, 2, 3), H(-1, 2, 3)},     {"mmm", H(1, -2, 3), H(0, 0, 0)},
      {"mmm", H(-1, -2, -3), H(1, 2, 3)},  {"4/mmm", H(2, 1, 0), H(2, 1, 0)},   {"4/mmm", H(1, 2, 0), H(0, 0, 0)},
      {"m-3m", H(3, 2, 1), H(3, 2, 1)},    {"m-3m", H(1, 2, 3), H(0, 0, 0)},    {"-3", H(-1, 2, 3), H(0, 0, 0)},
      {" 4/MMM", H(2, 1, 0), H(2, 1, 0)},  {"", H(2, 1, 0), H(0, 0, 0)},        {"-3m", H(2, 1, -1), H(0, 0, 0)},
      {"-3m", H(1, 2, 1), H(1, 2, 1)},     {"a", H(1, -2, 3), H(1, -2, 3)},     {"a", H(1, 2, 0), H(1, 2, 0)},
      {"a", H(1, -2, 0), H(0, 0, 0)},
  };
  for (const asu_case& c : cases) {
    const std::string r = c.rule;
    vec3i got;
    // The rule text selects the function, and whatever is not named in this chain goes to the
    // tetragonal one. The variant " 4/MMM" arrives there unchanged, so that function itself must
    // deal with the blank and the capitals.
    if (r == "-1") got = asu_hkl_triclinic(c.h);
    else if (r == "a" || r == "b") got = asu_hkl_monoclinic(c.h, r);
    else if (r == "mmm") got = asu_hkl_orthorhombic(c.h);
    else if (r == "m-3m") got = asu_hkl_cubic(c.h, r);
    else if (r == "-3" || r == "-3m") got = asu_hkl_trigonal(c.h, r);
    else got = asu_hkl_tetragonal(c.h, r);
    EXPECT_EQ(got, c.want) << r << " " << c.h(1) << c.h(2) << c.h(3);
  }
  // An unknown axis gives zero, as a refused reflection does, so the caller cannot tell the two
  // apart from the result.
  EXPECT_EQ(asu_hkl_monoclinic(H(1, 2, 0), "q"), H(0, 0, 0));
  EXPECT_EQ(asu_hkl_monoclinic(H(1, 2, 0)), H(1, 2, 0));
  EXPECT_EQ(asu_hkl_hexagonal(H(1, 1, 0), "6/mmm"), H(1, 1, 0));
  // Here the rotations are applied: the class of (1 2 3) is searched for the member with h >= k >=
  // l.
  EXPECT_EQ(get_hequiv_asu(H(1, 2, 3), fixture::standard(225)), H(3, 2, 1));
  // A group outside the table (P -1 from its operators): the member of the
  // class greatest in (l, h, k), so k decides when l and h are equal.
  const space_group p1bar = fixture::from_operators("x,y,z;-x,-y,-z");
  // For (3 1 -1) the negative wins by l = 1. For (-1 5 0) l is equal and h = 1 decides, although k
  // then becomes -5. For (0 -2 0) only k is left to decide.
  const struct {
    vec3i h, want;
  } general[] = {{H(0, -2, 0), H(0, 2, 0)}, {H(0, 2, 0), H(0, 2, 0)}, {H(-1, 5, 0), H(1, -5, 0)}, {H(3, 1, -1), H(-3, -1, 1)}};
  for (const auto& c : general) EXPECT_EQ(get_hequiv_asu(c.h, p1bar), c.want) << c.h(1) << c.h(2) << c.h(3);
}

// Groups in which every class of equivalent reflections (Laue classes, in
// -6..6) must have exactly one member accepted by the rule, inside the box
// that the list generators scan.
struct asu_group {
  const char* name;
  // A function instead of a finished group, so that the group is built when its test runs and not
  // while the table is initialised.
  space_group (*make)();
};

// The texts list generators rather than full groups: three operators stand for m-3m, which has 48
// rotations.
space_group number0(const char* ops) { return fixture::from_operators(ops); }

const asu_group asu_groups[] = {
    {"P-1", [] { return fixture::standard(2); }},
    {"P2/m", [] { return fixture::standard(10); }},
    {"P 1 1 2/m", [] { return fixture::table("P 1 1 2/M"); }},
    {"P 2/m 1 1", [] { return fixture::table("P 2/M 1 1"); }},
    {"B 2/b 1 1", [] { return fixture::table("B 2/B 1 1"); }},
    {"Pnma", [] { return fixture::standard(62); }},
    {"P4/m", [] { return fixture::standard(83); }},
    {"I41/amd", [] { return fixture::standard(141); }},
    {"R-3", [] { return fixture::standard(148); }},
    {"R-3:R", [] { return fixture::table("R -3:R"); }},
    {"R-3m:R", [] { return fixture::table("R -3 M:R"); }},
    {"R3m:R", [] { return fixture::table("R 3 M:R"); }},
    {"P-3m1", [] { return fixture::standard(164); }},
    {"P321", [] { return fixture::standard(150); }},
    {"P-31m", [] { return fixture::standard(162); }},
    {"P6/m", [] { return fixture::standard(175); }},
    {"P63/mmc", [] { return fixture::standard(194); }},
    {"Pa-3", [] { return fixture::standard(205); }},
    {"Fm-3m", [] { return fixture::standard(225); }},
    {"no row, 2/m c", [] { return number0("-x,-y,z; -x,-y,-z"); }},
    {"no row, 2/m a", [] { return number0("x,-y,-z; -x,-y,-z"); }},
    {"no row, -31m", [] { return number0("-y,x-y,z; -y,-x,-z; -x,-y,-z"); }},
    {"no row, m-3m", [] { return number0("-y,x,z; z,x,y; -x,-y,-z"); }},
    {"no row, Pbnm", [] { return number0("-x+1/2,y+1/2,-z+1/2; x,y,-z+1/2; -x,-y,-z"); }},
};

class AsymmetricUnitClasses : public ::testing::TestWithParam<asu_group> {};

TEST_P(AsymmetricUnitClasses, OneMemberPerClassInsideTheScannedBox) {
  const space_group g = GetParam().make();
  // The cube is used for hexagonal and trigonal groups too, since the rules depend on indices
  // alone. Members of one class may then differ in s, which is why the limit is tested below on
  // the accepted member.
  const crystal_cell cell = make_cell(6, 6, 6);
  // The members that the unsorted generator lists (sin(theta)/lambda up to 6.5
  // reaches every index of -6..6 in a 6 A cube, nothing beyond).
  std::vector<reflect> refs(20000);
  int n = 0;
  // In this cell s is the length of (h k l) divided by 12, so the corner (6 6 6) has s = 0.866 and
  // the limit 1.0 takes in the whole cube.
  hkl_gen(cell, g, true, 0.0f, 1.0f, n, refs);
  std::set<std::array<int, 3>> listed;
  for (int i = 0; i < n; ++i) listed.insert(refs[static_cast<std::size_t>(i)].hkl.v);
  // Room for the image by each operator and for its negative, so the list of a class is not cut.
  std::vector<vec3i> eq(2 * max_sym_ops);
  // All members of a class are entered here when its first one is met, so the loops over the cube
  // handle a class once.
  std::set<std::array<int, 3>> done;
  int classes = 0;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        const vec3i t = H(h, k, l);
        if (t == H(0, 0, 0) || done.count(t.v)) continue;
        int m = 0;
        // With the Friedel law on, the class is that of the Laue group, the one for which the
        // units are defined.
        hkl_equiv_listi(t, g, true, m, eq);
        int accepted = 0;
        vec3i member{};
        bool inside = true;
        for (int i = 0; i < m; ++i) {
          const vec3i& e = eq[static_cast<std::size_t>(i)];
          // In hexagonal axes an image can be longer in one index: (6 6 0) goes to (6 -12 0) under
          // the threefold axis.
          if (std::abs(e(1)) > 6 || std::abs(e(2)) > 6 || std::abs(e(3)) > 6) inside = false;
          // The insertion must come first, because it has to happen for rejected members as well.
          // The comparison with e itself counts only members accepted as they stand; a rule may
          // also return the negative of its argument.
          if (done.insert(e.v).second && asu_hkl(e, g) == e) {
            ++accepted;
            member = e;
          }
        }
        if (!inside) continue;  // classes leaving the cube are checked from a member inside
        ++classes;
        // A count of 0 is a gap in the unit, whose reflections would be missing from the lists. A
        // count of 2 or more is an overlap, which would list a class twice.
        ASSERT_EQ(accepted, 1) << GetParam().name << " class of " << h << " " << k << " " << l;
        // The search must end at the same member from whichever equivalent it starts.
        EXPECT_EQ(get_hequiv_asu(t, g), member) << GetParam().name;
        // The generator leaves out absent reflections, so only present ones inside the limit can
        // be asked for.
        if (hs_i(member, cell) <= 1.0f && !hkl_absenti(member, g)) {
          EXPECT_TRUE(listed.count(member.v)) << GetParam().name << " " << member(1) << member(2) << member(3);
        }
      }
  // Guards against passing with hardly any class examined. Even m-3m, which has the fewest, keeps
  // 83: the 84 triples with 6 >= h >= k >= l >= 0 less the origin.
  EXPECT_GT(classes, 50);
}

INSTANTIATE_TEST_SUITE_P(Groups, AsymmetricUnitClasses, ::testing::ValuesIn(asu_groups),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "P2/m"
                           // becomes "P2_m". The names must remain distinct after this change. The
                           // cast is needed because isalnum is undefined for negative values of
                           // char.
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

TEST(AsymmetricUnit, Report) {
  const std::string s = captured([] { write_asu(fixture::standard(225)); });
  EXPECT_EQ(s, " => Reciprocal Asymmetric Unit \n         [m-3m ]  " +
                   padded("hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l", 110) + "\n");
  init_err_refl();
  // A group without a Laue class prints nothing, not even the heading, and reports through the
  // error flag.
  const std::string none = captured([] { write_asu(space_group{}); });
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(refl_error);
  // The leading blank belongs to the message, as trimmed() removes trailing blanks only.
  EXPECT_EQ(refl_error_message.trimmed(), " SpaceGroup Laue Wrong");
  init_err_refl();
  EXPECT_FALSE(refl_error);
  // Clearing the error also fills the message field of 150 characters with blanks.
  EXPECT_EQ(refl_error_message.view(), std::string(150, ' '));
}

// The second line of the report for each rule: the Laue class as stored and
// the description of the unit, blank-padded to 110 columns.
TEST(AsymmetricUnit, ReportTextOfEachRule) {
  struct row {
    const char* symbol;
    const char* line;
  };
  const row rows[] = {
      {"P -1", "[-1   ]  hkl: l >=0    hk0: h >=0    0k0: k >=0"},
      {"P 1 2/m 1", "[2/m  ]  hkl: k >=0, l >=0   hk0: h >=0"},
      {"P 1 1 2/m", "[2/m  ]  hkl: k >=0, l >=0   h0l: h >=0"},
      {"P 2/m 1 1", "[2/m  ]  hkl: h >=0, l >=0   hk0: k >=0"},
      {"P m m m", "[mmm  ]  hkl: h >=0, k >=0, l >=0"},
      {"P 4/m", "[4/m  ]  hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0"},
      {"P 4/m m m", "[4/mmm]  hkl: h >=0, k >=0, l >=0 and h >=k"},
      {"P -3", "[-3   ]  hkl: h+k>0, l>0    hk0: h>0, k>=0"},
      {"P -3 1 m", "[-31m ]  hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"},
      {"P -3 m 1", "[-3m1 ]  hkl: h >=0, k >=0, l >0   and  hk0: h >=k >=0"},
      {"P 6/m", "[6/m  ]  hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0"},
      {"P 6/m m m", "[6/mmm]  hkl: h >=0, k >=0, l >=0 with h >=k"},
      {"P m -3", "[m-3  ]  hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k"},
      {"P m -3 m", "[m-3m ]  hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"},
      {"R -3:R", "[-3 R ]  hkl: l >=0, the member of its class first in decreasing (l, h, k)"},
  };
  for (const row& r : rows) {
    const space_group g = fixture::table(r.symbol);
    // The flag keeps its value between calls, so it is cleared here to let the check below speak
    // for this symbol alone.
    init_err_refl();
    const std::string s = captured([&] { write_asu(g, unit_stdout); });
    const std::string line = std::string(r.line);
    // The first 9 characters are the bracketed class, five columns wide, and two blanks. Only the
    // description after them is padded to 110.
    EXPECT_EQ(s, " => Reciprocal Asymmetric Unit \n         " + line.substr(0, 9) + padded(line.substr(9), 110) + "\n")
        << r.symbol;
    EXPECT_FALSE(refl_error) << r.symbol;
  }
}

// ---- reflection lists ----

TEST(ReflectionLists, LimitsInEitherOrderInclusive) {
  const crystal_cell cell = make_cell(5, 6, 7);
  const space_group g = fixture::standard(62);
  std::vector<reflect> a(5000), b(5000);
  int na = 0, nb = 0;
  // The limits are given from high to low here and the other way round in the next call. Both must
  // list the same reflections in the same order.
  hkl_uni_reflect(cell, g, true, 0.5f, 0.1f, "s", na, a);
  hkl_uni_reflect(cell, g, true, 0.1f, 0.5f, "s", nb, b);
  ASSERT_EQ(na, nb);
  ASSERT_GT(na, 20);
  for (int i = 0; i < na; ++i) EXPECT_EQ(a[static_cast<std::size_t>(i)].hkl, b[static_cast<std::size_t>(i)].hkl);
  for (int i = 1; i < na; ++i) EXPECT_LE(a[static_cast<std::size_t>(i - 1)].s, a[static_cast<std::size_t>(i)].s);
  // A limit met exactly is inside: s(200) = 0.2 with a = 5.
  const float s200 = hs_i(H(2, 0, 0), cell);
  hkl_uni_reflect(cell, g, true, s200, 0.3f, "s", na, a);
  EXPECT_EQ(a[0].hkl, H(2, 0, 0));
  // d-spacings 2.0 and 1.0 are the shell 0.25..0.5.
  hkl_uni_reflect(cell, g, true, 2.0f, 1.0f, "R", na, a);
  // With s = 1/(2d), d = 2.0 gives 0.25 and d = 1.0 gives 0.5.
  hkl_uni_reflect(cell, g, true, 0.25f, 0.5f, "s", nb, b);
  EXPECT_EQ(na, nb);
  for (int i = 0; i < na; ++i) {
    EXPECT_GE(a[static_cast<std::size_t>(i)].s, 0.25f);
    EXPECT_LE(a[static_cast<std::size_t>(i)].s, 0.5f);
  }
  hkl_uni_reflect(cell, g, true, 0.0f, 1.0f, "r", na, a);  // d of 0: nothing
  EXPECT_EQ(na, 0);
}

// The unique axis is read from the setting note with leading blanks removed,
// for the box as for the asymmetric unit: a note " a" lists what "a" lists.
TEST(ReflectionLists, SettingNoteWithLeadingBlanksKeepsTheWholeUnit) {
  const crystal_cell cell = make_cell(5, 6, 7, 100, 90, 90);
  const space_group a = fixture::table("P 2/M 1 1");
  ASSERT_EQ(a.table_setting.trimmed(), "a");
  space_group blank = a;
  blank.table_setting = " a";
  std::vector<reflect> ra(5000), rb(5000);
  int na = 0, nb = 0;
  hkl_uni_reflect(cell, a, true, 0.0f, 0.4f, "s", na, ra);
  hkl_uni_reflect(cell, blank, true, 0.0f, 0.4f, "s", nb, rb);
  // For unique axis a the unit holds negative k when l > 0. A box chosen for another axis would
  // cut these off, and the counts would differ.
  ASSERT_GT(na, 50);
  ASSERT_EQ(nb, na);
  for (int i = 0; i < na; ++i) EXPECT_EQ(rb[static_cast<std::size_t>(i)].hkl, ra[static_cast<std::size_t>(i)].hkl);
  // The unsorted generator is checked apart from the sorted one, as both depend on the setting
  // note.
  hkl_gen(cell, blank, true, 0.0f, 0.4f, nb, rb);
  EXPECT_EQ(nb, na);
}

TEST(ReflectionLists, TriclinicListsOneMemberOfEachFriedelPair) {
  const crystal_cell cell = make_cell(4, 5, 6, 80, 85, 95);
  const space_group g = fixture::standard(2);
  std::vector<reflect> refs(5000);
  int n = 0;
  // The Friedel argument is false, yet the centre of the group joins h and -h by itself, hence the
  // multiplicity 2.
  hkl_gen(cell, g, false, 0.0f, 0.4f, n, refs);
  std::set<std::array<int, 3>> seen;
  for (int i = 0; i < n; ++i) {
    const reflect& r = refs[static_cast<std::size_t>(i)];
    EXPECT_GE(r.hkl(3), 0);
    EXPECT_EQ(r.mult, 2);
    EXPECT_FALSE(seen.count((-r.hkl).v));
    seen.insert(r.hkl.v);
  }
  // With l = 0 and k = 0 the sign of h decides, so (1 0 0) must be present and its negative
  // absent.
  EXPECT_NE(seen.count(std::array<int, 3>{1, 0, 0}), 0u);
}

TEST(ReflectionLists, EqualSinThetaNeighboursInCubic) {
  const crystal_cell cell = make_cell(4, 4, 4);
  std::vector<reflect> refs(500);
  int n = 0;
  hkl_uni_reflect(cell, fixture::standard(221), true, 0.0f, 0.45f, "s", n, refs);
  int i300 = -1, i221 = -1;
  for (int i = 0; i < n; ++i) {
    if (refs[static_cast<std::size_t>(i)].hkl == H(3, 0, 0)) i300 = i;
    if (refs[static_cast<std::size_t>(i)].hkl == H(2, 2, 1)) i221 = i;
  }
  ASSERT_GE(i300, 0);
  ASSERT_GE(i221, 0);
  // Both have h*h + k*k + l*l = 9 and s = 0.375, and no other class has this sum. Their order is
  // left open, but they must stand next to each other and not be merged: they are separate classes
  // with multiplicities 6 and 24.
  EXPECT_EQ(std::abs(i300 - i221), 1);
  EXPECT_EQ(refs[static_cast<std::size_t>(i300)].mult, 6);
  EXPECT_EQ(refs[static_cast<std::size_t>(i221)].mult, 24);
}

TEST(ReflectionLists, FullOutputIsReported) {
  const crystal_cell cell = make_cell(5, 6, 7);
  const space_group g = fixture::standard(62);
  std::vector<reflect> all(5000), few(10);
  int n_all = 0, n = 0;
  init_err_refl();
  hkl_gen(cell, g, true, 0.0f, 0.5f, n_all, all);
  EXPECT_FALSE(refl_error);
  hkl_gen(cell, g, true, 0.0f, 0.5f, n, few);
  // When the output is full the count stays at its size and the error flag is set. The records
  // written are the first ones of the full list.
  EXPECT_EQ(n, 10);
  EXPECT_TRUE(refl_error);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(few[static_cast<std::size_t>(i)].hkl, all[static_cast<std::size_t>(i)].hkl);
  init_err_refl();
  hkl_uni_reflect(cell, g, true, 0.0f, 0.5f, "s", n, few);
  EXPECT_EQ(n, 10);
  EXPECT_TRUE(refl_error);
  // The cut list is still in order of s. Nothing here says that it holds the ten lowest
  // reflections.
  for (int i = 1; i < 10; ++i) EXPECT_LE(few[static_cast<std::size_t>(i - 1)].s, few[static_cast<std::size_t>(i)].s);
  init_err_refl();
  reflection_list list;
  // A capacity of zero gives an empty list with the error flag set, so a caller can tell it from a
  // shell without reflections.
  hkl_uni_refllist(cell, g, true, 0.0f, 0.5f, "s", 0, list);
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(refl_error);
  init_err_refl();
  hkl_uni_refllist(cell, g, true, 0.0f, 0.5f, "s", 5000, list);
  EXPECT_FALSE(refl_error);
  EXPECT_EQ(list.count, n_all);
  // The capacity is only an upper limit: the stored records are reduced from 5000 to the number
  // found.
  EXPECT_EQ(list.refs.size(), static_cast<std::size_t>(n_all));
  std::vector<reflection> recs(5000);
  hkl_uni_reflection(cell, g, true, 0.0f, 0.5f, "s", n, recs);
  ASSERT_EQ(n, n_all);
  for (int i = 0; i < n; ++i) EXPECT_EQ(recs[static_cast<std::size_t>(i)].hkl, list.refs[static_cast<std::size_t>(i)].hkl);
}

TEST(ReflectionLists, SingleCrystalListsEveryPresentReflection) {
  const crystal_cell cell = make_cell(5, 5, 5);
  const space_group g = fixture::standard(229);  // I lattice
  std::vector<reflect> refs(5000);
  int n = 0;
  hkl_gen_sxtal_reflection(cell, g, 0.3f, n, refs);
  std::set<std::array<int, 3>> seen;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(refs[static_cast<std::size_t>(i)].mult, 1);
    seen.insert(refs[static_cast<std::size_t>(i)].hkl.v);
  }
  EXPECT_TRUE(seen.count({1, 1, 0}) && seen.count({-1, -1, 0}));
  EXPECT_FALSE(seen.count({1, 0, 0}));
  reflection_list list;
  int m = 0;
  hkl_gen_sxtal_list(cell, g, 0.3f, m, list);
  ASSERT_EQ(m, n);
  EXPECT_EQ(list.count, n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(list.refs[static_cast<std::size_t>(i)].hkl, refs[static_cast<std::size_t>(i)].hkl);
}

TEST(ReflectionLists, ReportOfAZeroList) {
  reflection_list list;
  init_reflist(list, 2);
  const std::string s = captured([&] { write_reflist_info(list); });
  const std::string row = "   0   0   0    0     0.00000     0.00000     0.00000     0.00000     0.00000\n";
  EXPECT_EQ(s, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"
               "    =================================================\n"
               "\n   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta\n\n" +
                   row + row +
                   " \n \n => Number of Reflections:      2\n"
                   " => H_max:    0    K_max:    0    L_max:    0\n"
                   " => H_min:    0    K_min:    0    L_min:    0\n \n");
  const std::string nuc = captured([&] { write_reflist_info(list, std::nullopt, "nuclear"); });
  // The 58 characters are two line ends, four blanks, the title of 51 characters and its line end.
  EXPECT_EQ(nuc.substr(0, 58), "\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n");
}

// A list with structure factors, written with each kind of mode: the title,
// the rows with Delta = |Fobs| - |Fc|, and the extremes over the records.
TEST(ReflectionLists, ReportOfAListWithStructureFactors) {
  reflection_list list;
  init_reflist(list, 2);
  // The values are exact in binary, so the five printed decimals involve no rounding. The signs
  // and sizes are chosen so that the extremes come from different records.
  list.refs[0].hkl = H(1, -2, 3);
  list.refs[0].mult = 4;
  list.refs[0].s = 0.25f;
  list.refs[0].fobs = 12.5f;
  list.refs[0].sigma_fobs = 0.5f;
  list.refs[0].fcalc = 11.25f;
  list.refs[1].hkl = H(-10, 0, 12);
  list.refs[1].mult = 2;
  list.refs[1].s = 1.03125f;
  list.refs[1].fobs = 1.0f;
  list.refs[1].sigma_fobs = 0.25f;
  list.refs[1].fcalc = 3.0f;
  // Delta is 12.5 - 11.25 = 1.25 and 1 - 3 = -2. L_min is 3, so the minimum has to come from the
  // records and not from a start value of 0.
  const std::string body =
      "\n   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta\n\n"
      "   1  -2   3    4     0.25000    12.50000     0.50000    11.25000     1.25000\n"
      " -10   0  12    2     1.03125     1.00000     0.25000     3.00000    -2.00000\n"
      " \n \n => Number of Reflections:      2\n"
      " => H_max:    1    K_max:    0    L_max:   12\n"
      " => H_min:  -10    K_min:   -2    L_min:    3\n \n";
  const std::string xray = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"
                           "    =================================================\n";
  const std::string neutron = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n"
                              "    ===================================================\n";
  struct row {
    std::optional<std::string_view> mode;
    std::string want;
  };
  // The neutron title is chosen for "NUC" and "nuc" but not for the mixed form "Nuc". A given
  // mode, whatever it is, puts two line ends before the title, and an absent one does not.
  const row rows[] = {{std::nullopt, xray + body},
                      {"NUC", "\n\n" + neutron + body},
                      {"nuc", "\n\n" + neutron + body},
                      {"Nuc", "\n\n" + xray + body},
                      {"XRAY", "\n\n" + xray + body},
                      {"", "\n\n" + xray + body}};
  for (const row& r : rows) {
    const std::string s = captured([&] { write_reflist_info(list, unit_stdout, r.mode); });
    EXPECT_EQ(s, r.want) << (r.mode ? std::string(*r.mode) : std::string("absent"));
  }
}

// ---- reflection conditions ----

TEST(ReflectionConditions, CatalogueMatchesItsTestSetSizes) {
  // The texts are printed in a field of 80 columns, so a longer one would not fit the record.
  for (const ref_condition& c : ref_condition_table) EXPECT_LE(std::string(c.text).size(), 80u);
  // The index starts at 0, so this is the 43rd condition, which shares with number 42. The next
  // line likewise looks at the 55th.
  EXPECT_EQ(ref_condition_table[42].shares, 42);
  EXPECT_EQ(ref_condition_table[54].shares, 53);
}

TEST(ReflectionConditions, TriclinicReportHasThreeClosingRecords) {
  const std::string s = captured([] { search_extinctions(fixture::standard(1), unit_stdout); });
  const std::string want =
      "  \n  >>> Integral reflections conditions for centred lattices:\n " + std::string(58, '-') +
      "\n  \n      =====>>> no general reflection condition\n"
      "  \n  >>> Zonal reflections conditions for glide planes:\n " + std::string(51, '-') +
      "\n  \n      =====>>> no zonal reflection condition\n"
      "  \n  >>> Serial reflections conditions for screw axes:\n " + std::string(51, '-') +
      "\n  \n      =====>>> no serial reflection condition\n";
  EXPECT_EQ(s, want);
  // Without an output unit the search prints nothing, even for a group that has conditions.
  EXPECT_EQ(captured([] { search_extinctions(fixture::standard(14)); }), "");
}

TEST(ReflectionConditions, ConditionsFoundForKnownGroups) {
  struct row {
    int number;
    std::vector<int> found;
  };
  // A condition is found when its reflections obey it, also when a wider one implies it. In P21/c
  // l = 2n on h0l covers 00l, so 48 appears beside 12. In 169 l = 6n implies 2n and 3n, so all of
  // 52 to 58 are found, whatever screw axis their texts name.
  const row rows[] = {
      {14, {12, 44, 48}},  // P21/c
      {225, {1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 40, 41, 44, 45, 48, 49}},
      {229, {4, 9, 13, 17, 25, 26, 27, 28, 30, 32, 34, 36, 38, 40, 41, 44, 45, 48, 49}},
      {194, {22, 23, 24, 25, 52}},
      {169, {52, 53, 54, 55, 56, 57, 58}},
  };
  for (const row& r : rows) EXPECT_EQ(reflection_conditions_found(fixture::standard(r.number)), r.found) << r.number;
}

TEST(ReflectionConditions, ConditionRecordsAndRepeatedCalls) {
  const space_group g = fixture::standard(14);
  // The texts are kept in shared storage with a ready flag, so a second call must neither add to
  // them nor change them.
  const std::string a = captured([&] { search_extinctions(g, unit_stdout); });
  const std::string b = captured([&] { search_extinctions(g, unit_stdout); });
  EXPECT_EQ(a, b);
  const std::string rec = "     #12: " + padded("(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)", 80) + "\n";
  EXPECT_NE(a.find(rec), std::string::npos);
  EXPECT_NE(a.find("     #44: (0 k 0)"), std::string::npos);
  EXPECT_TRUE(ref_cond_ready);
  // Position 57 holds the text of condition 58, as the array starts at 0.
  EXPECT_EQ(ref_cond_texts[57].trimmed(), "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)");
}

// The whole report of P21/c and of P6122, record by record: the heads, the
// condition records with their 80-column texts, the closing records.
TEST(ReflectionConditions, WholeReportOfAMonoclinicAndAHexagonalGroup) {
  // The underline has its own length because it does not follow that of the title: the zonal and
  // serial heads both use 51 dashes.
  auto head = [](const char* title, int underline) {
    return "  \n  >>> " + std::string(title) + "\n " + std::string(static_cast<std::size_t>(underline), '-') + "\n  \n";
  };
  auto rec = [](const char* text) { return padded(text, 80) + "\n"; };
  const std::string integral = head("Integral reflections conditions for centred lattices:", 58);
  const std::string zonal = head("Zonal reflections conditions for glide planes:", 51);
  const std::string serial = head("Serial reflections conditions for screw axes:", 51);
  // A closing sentence stands only in a section without a condition: here in the integral one,
  // while the zonal and serial sections go straight to their records.
  const std::string p21c =
      integral + "      =====>>> no general reflection condition\n" + zonal +
      "     #12: " + rec("(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)") + serial +
      "     #44: " + rec("(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)") +
      "     #48: " + rec("(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)");
  EXPECT_EQ(captured([] { search_extinctions(fixture::standard(14), unit_stdout); }), p21c);
  // This group has conditions only on (0 0 0 l). Its axis demands l = 6n, and the weaker 2n and 3n
  // conditions are printed along with it, in ascending number.
  const std::string p6122 =
      integral + "      =====>>> no general reflection condition\n" + zonal +
      "      =====>>> no zonal reflection condition\n" + serial +
      "     #52: " + rec("(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)") +
      "     #53: " + rec("(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)") +
      "     #54: " + rec("(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)") +
      "     #55: " + rec("(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)") +
      "     #56: " + rec("(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)") +
      "     #57: " + rec("(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)") +
      "     #58: " + rec("(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)");
  EXPECT_EQ(captured([] { search_extinctions(fixture::standard(178), unit_stdout); }), p6122);
}

}  // namespace
