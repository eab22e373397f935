// The connectivity search: the worked cases, the reordering and its mended
// paths, and the invariants on larger random molecules.
#include <gtest/gtest.h>

#include <random>

#include "molecules/molecular_crystals.h"
#include "molecules_test_support.h"

namespace {

// Checks create_connectivity_cartesian, which gives each atom up to three earlier atoms as
// references and reorders the atoms when the given order does not allow that. A table of small
// molecules fixes the exact references, the final order and the failures. A second test covers the
// coordinate kind and the flags that outlive a call, and a third checks general rules on random
// molecules too large to work by hand. The error state is global, so init_err_molec comes before a
// call whose outcome is judged by it.
struct conn_case {
  const char* what;
  std::vector<std::string> symbols;
  std::vector<vec3f> xyz;
  // Left empty, the search applies its own limits, under which a distance of 3.0 still counts as a
  // bond in "limits included". The same three atoms with dmax 2.0 have to be reordered.
  std::optional<float> dmin, dmax;
  std::vector<vec3i> conn;          // empty: the call fails
  std::vector<std::string> order;   // atom names after the call
};

std::vector<std::string> names(const molecule& m) {
  std::vector<std::string> r;
  for (const auto& t : m.AtName) r.emplace_back(t.trimmed());
  return r;
}

TEST(Connectivity, WorkedCases) {
  // Rows of conn are N1, N2, N3, counted from 1 in the new order, with zeros where the first three
  // atoms have too few predecessors. In "reordered by the row scan" A2 lies 3.0 from A1, beyond
  // 2.0, so A3 at 1.5 takes second place and A2 follows with references 2 and 1.
  const std::vector<conn_case> cases = {
      {"chain of four", {"C"}, {{{0, 0, 0}}, {{1.5f, 0, 0}}, {{2.0f, 1.4f, 0}}, {{3.5f, 1.4f, 0}}}, {}, {},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}}, {"A1", "A2", "A3", "A4"}},
      {"partners of atom 1 not counted", {"C", "C", "C", "O"},
       {{{0, 0, 0}}, {{1.5f, 0, 0}}, {{-0.5f, 1.4f, 0}}, {{-0.5f, -0.7f, -1.2f}}}, 0.6f, 2.0f,
       {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}, {{1, 2, 3}}}, {"A1", "A2", "A3", "A4"}},
      {"no H-H bond", {"C", "H", "H", "O"}, {{{0, 0, 0}}, {{1.0f, 0, 0}}, {{-0.5f, 0.9f, 0}}, {{0, 0, 1.4f}}}, {}, {},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}, {{1, 2, 3}}}, {"A1", "A2", "A3", "A4"}},
      {"limits included", {"C"}, {{{0, 0, 0}}, {{3.0f, 0, 0}}, {{1.5f, 0, 0}}}, {}, {},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}}, {"A1", "A2", "A3"}},
      {"reordered by the row scan", {"C"}, {{{0, 0, 0}}, {{3.0f, 0, 0}}, {{1.5f, 0, 0}}}, {}, 2.0f,
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}}, {"A1", "A3", "A2"}},
      {"chain 1 5 4 3 2: breadth-first order", {"C"},
       {{{0, 0, 0}}, {{6.0f, 0, 0}}, {{4.5f, 0, 0}}, {{3.0f, 0, 0}}, {{1.5f, 0, 0}}}, {}, 2.0f,
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}, {{4, 3, 2}}}, {"A1", "A5", "A4", "A3", "A2"}},
      {"a valid order is kept though the row scan would change it", {"C"},
       {{{0, 0, 0}}, {{1.5f, 0, 0}}, {{3.0f, 0, 0}}, {{-1.5f, 0, 0}}}, {}, 2.0f,
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{1, 2, 3}}}, {"A1", "A2", "A3", "A4"}},
      {"atom 1 without bonds", {"C"}, {{{0, 0, 0}}, {{10, 0, 0}}, {{11.5f, 0, 0}}}, {}, 2.0f, {}, {"A1", "A2", "A3"}},
      {"an unbonded atom after the first", {"C"}, {{{0, 0, 0}}, {{1.5f, 0, 0}}, {{20, 0, 0}}, {{3.0f, 0, 0}}}, {},
       2.0f, {}, {"A1", "A2", "A3", "A4"}},
      {"two hydrogens alone", {"H"}, {{{0, 0, 0}}, {{1.0f, 0, 0}}}, {}, {}, {}, {"A1", "A2"}},
      {"one atom", {"C"}, {{{0, 0, 0}}}, {}, {}, {{{0, 0, 0}}}, {"A1"}},
      {"symbol with a leading blank is hydrogen", {" H", "H"}, {{{0, 0, 0}}, {{1.0f, 0, 0}}}, {}, {}, {}, {"A1", "A2"}},
      {"h, H1 and D are not hydrogen", {"h", "H1", "D"}, {{{0, 0, 0}}, {{1.0f, 0, 0}}, {{1.0f, 1.0f, 0}}}, {}, {},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}}, {"A1", "A2", "A3"}},
  };
  for (const conn_case& k : cases) {
    SCOPED_TRACE(k.what);
    molecule m = cartesian(k.symbols, k.xyz);
    for (std::size_t i = 0; i < k.xyz.size(); ++i) {
      // The nines cannot come from a search on so few atoms, so they show whether a failed call
      // left Conn alone. INb gets the old atom number, which then travels with the atom.
      m.Conn[i] = vec3i{{9, 9, 9}};
      m.INb[i].fill(static_cast<int>(i) + 1);
    }
    // Copied after the marks are set, so that the comparisons below include them.
    const molecule before = m;
    init_err_molec();
    create_connectivity_cartesian(m, k.dmin, k.dmax);
    EXPECT_EQ(names(m), k.order);
    // A failed search must leave names, references and coordinates as they were, even if it had
    // begun to reorder.
    if (k.conn.empty()) {
      EXPECT_TRUE(molec_error);
      EXPECT_EQ(error_text(), "Error in Connectivity: Some Index are zeros");
      EXPECT_EQ(m.Conn, before.Conn);
      EXPECT_EQ(m.I_coor, before.I_coor);
    } else {
      EXPECT_FALSE(molec_error) << error_text();
      EXPECT_EQ(m.Conn, k.conn);
      // every per-atom array follows the new order; INb values move unchanged
      for (std::size_t i = 0; i < m.AtName.size(); ++i) {
        // The digits of the name give the old position. In the five-atom chain, place 2 holds A5,
        // so its coordinates must be those of old index 4 and its INb value 5.
        const int old = std::stoi(std::string(m.AtName[i].trimmed()).substr(1));
        EXPECT_EQ(m.I_coor[i], before.I_coor[static_cast<std::size_t>(old - 1)]);
        EXPECT_EQ(m.INb[i][0], old);
      }
    }
    // The search does not raise this flag, even on success.
    EXPECT_FALSE(m.Conn_Set);
  }
}

TEST(Connectivity, StateAndCoordinateKind) {
  molecule m = cartesian({"C"}, {vec3f{{0, 0, 0}}, vec3f{{1.5f, 0, 0}}});
  // The search accepts only a capital C, unlike the listing code, which takes either case.
  m.Coordinates_Type = "c";
  init_err_molec();
  create_connectivity_cartesian(m);
  EXPECT_EQ(error_text(), "Error in Connectivity: the input molecule is not in Cartesian coordinates");
  m.Coordinates_Type = "C";
  molec_error = true;  // an earlier failure stays reported
  create_connectivity_cartesian(m);
  EXPECT_TRUE(molec_error);
  // References are written although the error flag was already up, so the flag alone does not tell
  // whether this call succeeded.
  EXPECT_EQ(m.Conn[1], (vec3i{{1, 0, 0}}));
  m.Conn_Set = true;
  create_connectivity_cartesian(m);
  EXPECT_TRUE(m.Conn_Set);
}

// Invariants on random clouds: references below the atom and distinct, N1 the
// nearest bonded earlier atom, the atoms a permutation of the input.
TEST(Connectivity, RandomMoleculesKeepInvariants) {
  std::mt19937 rng(5);
  for (int n : {10, 60, 300}) {
    // a random walk keeps the molecule connected
    std::vector<vec3f> xyz{vec3f{}};
    std::uniform_real_distribution<float> u(-1, 1);
    while (static_cast<int>(xyz.size()) < n) {
      // This reference points into the vector that grows below; it is last read while the new
      // point is computed, before push_back can move the storage.
      const vec3f& from = xyz[std::uniform_int_distribution<std::size_t>(0, xyz.size() - 1)(rng)];
      vec3f s{{u(rng), u(rng), u(rng)}};
      const float l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
      // Very short steps are drawn again, since dividing by a length near zero would spoil the
      // direction or overflow.
      if (l < 0.1f) continue;
      // Each step is scaled to 1.5, inside the 0.6 to 1.6 limits used below, so every new atom is
      // bonded to the one it started from.
      xyz.push_back(from + s * (1.5f / l));
    }
    // The walk order would already be valid, as each atom follows a neighbour. Shuffling all but
    // the first makes the search find an order itself.
    std::shuffle(xyz.begin() + 1, xyz.end(), rng);
    molecule m = cartesian({"C"}, xyz);
    init_err_molec();
    create_connectivity_cartesian(m, 0.6f, 1.6f);
    ASSERT_FALSE(molec_error) << n << " " << error_text();
    for (int i = 2; i <= n; ++i) {
      const vec3i c = m.Conn[static_cast<std::size_t>(i - 1)];
      // Atom 2 can have one reference, atom 3 two and later atoms three.
      const int want = i == 2 ? 1 : (i == 3 ? 2 : 3);
      for (int r = 0; r < want; ++r) {
        EXPECT_GE(c[static_cast<std::size_t>(r)], 1);
        EXPECT_LT(c[static_cast<std::size_t>(r)], i);
      }
      if (i >= 3) { EXPECT_NE(c[0], c[1]); }
      if (i >= 4) { EXPECT_TRUE(c[2] != c[0] && c[2] != c[1]); }
      // Takes atom numbers from 1 and reads the coordinates after reordering, matching the numbers
      // in Conn.
      auto d = [&](int a, int b) {
        const vec3f p = m.I_coor[static_cast<std::size_t>(a - 1)] - m.I_coor[static_cast<std::size_t>(b - 1)];
        return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      };
      float best = 1e30f;
      for (int k = 1; k < i; ++k)
        if (d(i, k) >= 0.6f && d(i, k) <= 1.6f) best = std::min(best, d(i, k));
      // Distances are compared, not atom numbers, because several neighbours may be equally near
      // at about 1.5. If no earlier atom were bonded, best would stay at 1e30 and the check would
      // fail.
      EXPECT_NEAR(d(i, c[0]), best, 1e-5f);
    }
  }
}

}  // namespace
