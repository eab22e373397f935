// The four interpreters: Hermann-Mauguin rules, Hall symbols, closure of
// generators and explicit operator lists. The oracle tests compare every
// table group with cctbx; these cases pin the documented details.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"

namespace {

struct result {
  int crystal = 0, centric = 0, lattice = 0, n = 0, kept = 0;
  text<2> symbol;
  text<1> letter;
  vec3f centre{};
  std::array<mat3i, max_reduced_ops> r{};
  std::array<vec3f, max_reduced_ops> t{};
  std::string op(int k) const { return get_symsymbi(r[static_cast<std::size_t>(k)], t[static_cast<std::size_t>(k)]); }
  std::vector<std::string> texts() const {
    std::vector<std::string> v;
    for (int k = 0; k < n; ++k) v.push_back(op(k));
    return v;
  }
};

result hms(std::string_view symbol) {
  result x;
  get_so_from_hms(x.crystal, x.centric, x.lattice, x.n, x.r, x.t, x.symbol, symbol);
  return x;
}
result hall(std::string_view symbol) {
  result x;
  get_so_from_hall(x.crystal, x.centric, x.lattice, x.n, x.r, x.t, x.symbol, x.centre, x.kept, symbol);
  return x;
}
result gener(const std::vector<std::string>& gens) {
  result x;
  for (std::size_t k = 0; k < gens.size(); ++k) read_xsym(gens[k], 1, x.r[k], x.t[k]);
  x.n = static_cast<int>(gens.size());
  get_so_from_gener(x.crystal, x.centric, x.lattice, x.n, x.r, x.t, x.symbol, x.centre, x.kept, x.letter);
  return x;
}
result fix(const std::vector<std::string>& ops) {
  result x;
  for (std::size_t k = 0; k < ops.size(); ++k) read_xsym(ops[k], 1, x.r[k], x.t[k]);
  x.n = static_cast<int>(ops.size());
  get_so_from_fix(x.crystal, x.centric, x.lattice, x.n, x.r, x.t, x.symbol, x.centre, x.letter);
  return x;
}

using texts = std::vector<std::string>;

// Generators whose translations lie far outside the cell (a file's
// operator written with a huge shift) are the same operators: the group they
// build is that of their shifts within the cell, with no overflow on the way
// (2^29 cells is 2^31 times 3 twelfths, which wraps to the lowest int).
TEST(space_group_generators, translations_far_outside_the_cell) {
  const result near = gener({"-x,-y,z", "-x+1/2,-y,z+1/2"});
  result far;
  read_xsym("-x,-y,z", 1, far.r[0], far.t[0]);
  read_xsym("-x+1/2,-y,z+1/2", 1, far.r[1], far.t[1]);
  far.t[0] = vec3f{{536870912.0f, -536870912.0f, 4.0e30f}};
  far.n = 2;
  get_so_from_gener(far.crystal, far.centric, far.lattice, far.n, far.r, far.t, far.symbol, far.centre, far.kept,
                    far.letter);
  EXPECT_EQ(far.n, near.n);
  EXPECT_EQ(far.lattice, near.lattice);
  EXPECT_EQ(far.texts(), near.texts());
}

TEST(space_group_hm, symbol_checks) {
  struct c {
    std::string_view symbol, message;
  } cases[] = {
      {"P 5", " The fivefold axis is not allowed"},
      {"P 23", " Screw axis: 2 3 not allowed"},
      {"P 4m", " A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction"},
      {"P m4", " A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry direction"},
      {"P mc", " There is more than one plane within the same symmetry direction"},
      // The planes of every field are checked before any screw subscript.
      {"P 23 mc", " There is more than one plane within the same symmetry direction"},
      {"P 2/m 2/m 2/2", " The symbol: 2 has been repeated within the same symmetry direction"},
      {"P e", " The symbol: E is not allowed"},
      {"x 2 2 2", " Wrong space-group symbol: x 2 2 2"},
      {"P 2 2 m", " The symbol does not describe a space group: P 2 2 m"},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    hms(k.symbol);
    EXPECT_TRUE(symm_error);
    EXPECT_EQ(symm_error_message.str(), k.message);
  }
  hms("P 65 2 2");
  EXPECT_FALSE(symm_error) << symm_error_message.str();
}

TEST(space_group_hm, rules) {
  struct c {
    std::string_view symbol;
    int crystal, centric, n;
    std::string_view lattice_symbol;
    texts first;  // leading operators of the reduced set
  } cases[] = {
      {"P 21/c", 2, 2, 2, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
      {"P 1 21/c 1", 2, 2, 2, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
      {"P -1", 1, 2, 1, "aP", {"x,y,z"}},
      {"P 1", 1, 1, 1, "aP", {"x,y,z"}},
      {"p 21 21 21", 3, 1, 4, "oP", {"x,y,z", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}},
      {"P 21 21 2", 3, 1, 4, "oP", {"x,y,z", "x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z", "-x,-y,z"}},
      {"P c a 21", 3, 1, 4, "oP", {"x,y,z", "-x+1/2,y,z+1/2", "x+1/2,-y,z", "-x,-y,z+1/2"}},
      {"P m n 21", 3, 1, 4, "oP", {"x,y,z", "-x,y,z", "x+1/2,-y,z+1/2", "-x+1/2,-y,z+1/2"}},
      {"F d d 2", 3, 1, 4, "oF", {"x,y,z", "-x+1/4,y+1/4,z+1/4", "x+1/4,-y+1/4,z+1/4", "-x,-y,z"}},
      {"F d d d", 3, 2, 4, "oF", {"x,y,z", "x,-y+1/4,-z+1/4", "-x+1/4,y,-z+1/4", "-x+1/4,-y+1/4,z"}},
      {"P n m a", 3, 2, 4, "oP", {"x,y,z", "x+1/2,-y+1/2,-z+1/2", "-x,y+1/2,-z", "-x+1/2,-y,z+1/2"}},
      {"C m c a", 3, 2, 4, "oC", {"x,y,z", "x+1/2,-y+1/2,-z", "-x+1/2,y,-z+1/2", "-x,-y+1/2,z+1/2"}},
      {"R 3", 5, 1, 3, "hR", {"x,y,z", "-y,x-y,z", "-x+y,-x,z"}},
      {"P 63/m m c", 6, 2, 12, "hP", {"x,y,z", "x-y,x,z+1/2"}},
      {"F m -3 m", 7, 2, 24, "cF", {"x,y,z"}},
      {"P 2 3", 7, 1, 12, "cP", {"x,y,z"}},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    const result x = hms(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(x.crystal, k.crystal);
    EXPECT_EQ(x.centric, k.centric);
    EXPECT_EQ(x.n, k.n);
    EXPECT_EQ(x.symbol.str(), k.lattice_symbol);
    for (std::size_t i = 0; i < k.first.size(); ++i) EXPECT_EQ(x.op(static_cast<int>(i)), k.first[i]);
  }
  EXPECT_EQ(current_lattice_letter.str(), "P");
  EXPECT_EQ(hms("P 31 1 2").op(3), "-y,-x,-z+2/3");
  EXPECT_EQ(hms("P 32 1 2").op(3), "-y,-x,-z+1/3");
  EXPECT_EQ(hms("P 31 2 1").op(3), "y,x,-z");
  EXPECT_EQ(hms("P 41 3 2").op(12), "y+3/4,x+1/4,-z+1/4");
  EXPECT_EQ(hms("P 43 3 2").op(12), "y+1/4,x+3/4,-z+3/4");
}

// Settings that the table does not list: full symbols read as their short
// symbols, the F cell of I 4 c m, and centrings that a rotation does not keep.
TEST(space_group_hm, settings_outside_the_table) {
  struct same {
    std::string_view full, short_symbol;
    int crystal;
  } pairs[] = {
      {"P 4/m 2/c 2/c", "P 4/m c c", 4},   {"P 42/n 21/m 2/c", "P 42/n m c", 4}, {"I 41/a 2/c 2/d", "I 41/a c d", 4},
      {"P -3 1 2/c", "P -3 1 c", 5},       {"R -3 2/c", "R -3 c", 5},            {"P 63/m 2/c 2/m", "P 63/m c m", 6},
      {"P 2/n -3", "P n -3", 7},           {"I 21/a 3", "I a -3", 7},
      // The 4 of the first field stands a position before the 3.
      {"P 4/m -3 2/m", "P m -3 m", 7},     {"F 41/d -3 2/c", "F d -3 c", 7},     {"P 42/m -3 2/n", "P m -3 n", 7},
  };
  for (const same& k : pairs) {
    SCOPED_TRACE(k.full);
    const result f = hms(k.full);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    const result s = hms(k.short_symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(f.crystal, k.crystal);
    EXPECT_EQ(f.centric, 2);
    EXPECT_EQ(f.texts(), s.texts());
  }
  // F 4 m c: the mirror across a lies at x = 1/4 (reflection moved by c/2 with
  // the centring 1/2, 0, 1/2); without the c the diagonals would be mirrors.
  for (std::string_view symbol : {"F 4 m c", "F 4/m m c"}) {
    SCOPED_TRACE(symbol);
    const result x = hms(symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(x.n, 8);
    EXPECT_EQ(x.op(4), "-x,y,z+1/2");
    EXPECT_EQ(x.op(7), "-y,-x,z+1/2");
  }
  for (std::string_view symbol : {"R 6", "R 6/m m m", "R 3 1 2", "C 3", "F 3 2 1", "I 6/m"}) {
    SCOPED_TRACE(symbol);
    hms(symbol);
    EXPECT_TRUE(symm_error);
    EXPECT_EQ(symm_error_message.str(), " The symbol does not describe a space group: " + std::string(symbol));
  }
  hms("H 3");
  EXPECT_EQ(symm_error_message.str(), " Wrong space-group symbol: H 3");
}

TEST(space_group_hall, symbols) {
  struct c {
    std::string_view symbol;
    int centric, lattice, n, kept;
    texts first;
  } cases[] = {
      {"P 1", 1, 1, 1, 1, {"x,y,z"}},
      {"-P 1", 2, 1, 1, 1, {"x,y,z"}},
      {"P 2 2 -1n", 0, 1, 4, 2, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}},
      {"P 61 2 (0 0 -1)", 1, 1, 12, 2, {"x,y,z", "x-y,x,z+1/6"}},
      {"I 4bw 2bw", 1, 5, 8, 2,
       {"x,y,z", "-y,x+1/2,z+1/4", "x,-y+1/2,-z+1/4", "-x,-y,z", "y,x,-z", "y,-x+1/2,z+1/4", "-x,y+1/2,-z+1/4",
        "-y,-x,-z"}},
      {"-P 2ac 2n", 2, 1, 4, 2, {"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z+1/2", "-x,y+1/2,-z"}},
      {"R 3 2\"", 1, 6, 6, 2, {"x,y,z", "-y,x-y,z"}},
      {"F 4d 2 3 -1d", 0, 7, 24, 3, {"x,y,z"}},
      {"P 3 -2\"c (0 0 11)", 1, 1, 6, 2, {"x,y,z", "-y,x-y,z"}},   // shift of eleven twelfths
      {"-P 2 2 (1 1 1)", 0, 1, 4, 2, {"x,y,z", "-x+1/6,-y+1/6,z"}},  // the centre moves with the origin
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    const result x = hall(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(x.centric, k.centric);
    EXPECT_EQ(x.lattice, k.lattice);
    EXPECT_EQ(x.n, k.n);
    EXPECT_EQ(x.kept, k.kept);
    for (std::size_t i = 0; i < k.first.size(); ++i) EXPECT_EQ(x.op(static_cast<int>(i)), k.first[i]);
  }
  EXPECT_FLOAT_EQ(hall("P 2 2 -1n").centre(1), 0.25f);
  EXPECT_FLOAT_EQ(hall("F 4d 2 3 -1d").centre(3), 0.125f);
  EXPECT_FLOAT_EQ(hall("-P 2 2 (1 1 1)").centre(2), 1.0f / 12.0f);
  EXPECT_EQ(hall("R 3 2\"").symbol.str(), "hR");
  // A centre whose translation is a centring vector is at the origin.
  for (std::string_view s : {"B 2ab 2c -1ac", "C 2bc 2n -1ab"}) {
    SCOPED_TRACE(s);
    const result x = hall(s);
    EXPECT_EQ(x.centric, 2);
    EXPECT_EQ(x.n, 4);
  }

  struct e {
    std::string_view symbol, message;
  } errors[] = {
      {"X 2", " IBRAVL is Equal Zero"},
      {"P 5", " Wrong rotation order in Hall symbol: P 5"},
      {"P 4'", " Wrong axis in Hall symbol: P 4'"},
      {"P 21", " Screw subscript on a one- or twofold axis in Hall symbol: P 21"},
      {"P 4 2 2 2 2", " Too many generators in Hall symbol: P 4 2 2 2 2"},
  };
  for (const e& k : errors) {
    hall(k.symbol);
    EXPECT_TRUE(symm_error) << k.symbol;
    EXPECT_EQ(symm_error_message.str(), k.message);
  }
}

TEST(space_group_generators, closure_cases) {
  struct c {
    texts gens;
    int n, centric, lattice, kept;
    std::string_view symbol;
    texts ops;  // leading operators of the result
  } cases[] = {
      {{}, 1, 1, 1, 0, "aP", {"x,y,z"}},
      {{"x,y,z"}, 1, 1, 1, 0, "aP", {"x,y,z"}},
      {{"-x,-y,-z"}, 1, 2, 1, 0, "aP", {"x,y,z"}},
      {{"-x+1/2,-y+1/2,-z+1/2"}, 1, 0, 1, 0, "aP", {"x,y,z"}},
      {{"-y,x,z", "x,-y,-z"}, 8, 1, 1, 2, "tP",
       {"x,y,z", "-y,x,z", "x,-y,-z", "-x,-y,z", "y,x,-z", "y,-x,z", "-x,y,-z", "-y,-x,-z"}},
      {{"-x,-y,z", "x,y,-z"}, 2, 2, 1, 1, "mP", {"x,y,z", "-x,-y,z"}},
      {{"-x,y,z", "x,-y,z", "x,y,-z"}, 4, 2, 1, 3, "oP", {"x,y,z", "-x,y,z", "x,-y,z", "x,y,-z"}},
      {{"x+1/2,y+1/2,z"}, 1, 1, 4, 0, "aC", {"x,y,z"}},
      {{"x+1/2,y+1/2,z+1/2"}, 1, 1, 5, 0, "aI", {"x,y,z"}},
      {{"x+1/2,y,z+1/2", "x,y+1/2,z+1/2"}, 1, 1, 7, 0, "aF", {"x,y,z"}},
      {{"x+2/3,y+1/3,z+1/3"}, 1, 1, 6, 0, "aR", {"x,y,z"}},
      {{"x+1/2,y,z"}, 1, 1, 8, 0, "aZ", {"x,y,z"}},
      {{"x-1/2,y+1/2,z"}, 1, 1, 4, 0, "aC", {"x,y,z"}},  // a centring written outside the cell is still C
      {{"x+1/2,y+1/2,z+1/2", "-x+1/2,-y,z+1/2", "-y+1/4,x+3/4,z+1/4", "-x+1/2,y,-z+1/2", "-x,-y,-z"},
       8, 2, 5, 3, "tI", {"x,y,z"}},
      {{"x+1/3,y+2/3,z+2/3", "-y,x-y,z", "y,x,-z+1/2", "-x,-y,-z"}, 6, 2, 6, 2, "hR", {"x,y,z"}},
      {{"-x,-y,z", "-x+1,-y,z"}, 2, 1, 1, 1, "mP", {"x,y,z", "-x,-y,z"}},
      {{"-y,x,z", "z,x,y"}, 24, 1, 1, 2, "cP", {"x,y,z"}},
      // The inversion arises from the products: 48 operators, 24 of them kept.
      {{"-y,x,z", "z,x,y", "x,y,-z"}, 24, 2, 1, 3, "cP", {"x,y,z"}},
      // Same rotation: the implied translation is their difference (C, not I).
      {{"-y,x,z+1/4", "-y+1/2,x+1/2,z+1/4"}, 4, 1, 4, 1, "tC", {"x,y,z", "-y,x,z+1/4"}},
      // (R, t) and (-R, t): the inversion (-1, 2t) centred at t; with the
      // twofold it implies the C centring (the glide squared).
      {{"-x+1/4,-y+1/4,z", "x+1/4,y+1/4,-z"}, 2, 0, 4, 1, "mC", {"x,y,z", "-x+1/4,-y+1/4,z"}},
      // R centring with a generator given as its centred copy (translation
      // (2/3,1/3,5/6)): products are reduced by subtracting the centring
      // vector, (8,4,10)/12 -> (0,0,6)/12, not by remainders (0,0,2)/12.
      {{"x+2/3,y+1/3,z+1/3", "-y,x-y,z", "y+2/3,x+1/3,-z+5/6"}, 6, 1, 6, 2, "hR",
       {"x,y,z", "-y,x-y,z", "y+2/3,x+1/3,-z+5/6", "-x+y,-x,z", "-x,-x+y,-z+1/2", "x-y,-y,-z+1/2"}},
      // Three twofold screws that imply the B centring.
      {{"-x,y+1/2,-z", "-x+1/2,-y,z+1/2", "x,-y+1/2,-z"}, 4, 1, 3, 3, "oB", {"x,y,z"}},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.gens));
    const result x = gener(k.gens);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(x.n, k.n);
    EXPECT_EQ(x.centric, k.centric);
    EXPECT_EQ(x.lattice, k.lattice);
    EXPECT_EQ(x.kept, k.kept);
    EXPECT_EQ(x.symbol.str(), k.symbol);
    for (std::size_t i = 0; i < k.ops.size(); ++i) EXPECT_EQ(x.op(static_cast<int>(i)), k.ops[i]);
  }
  EXPECT_FLOAT_EQ(gener({"-x+1/2,-y+1/2,-z+1/2"}).centre(1), 0.25f);
  const result c = gener({"-x+1/4,-y+1/4,z", "x+1/4,y+1/4,-z"});
  EXPECT_FLOAT_EQ(c.centre(1), 0.25f);
  EXPECT_FLOAT_EQ(c.centre(3), 0.0f);
  EXPECT_FLOAT_EQ(gener({"-x,-y,z+0.33"}).t[1](3), 4.0f / 12.0f);
}

TEST(space_group_generators, reduced_set_keeps_one_of_each_pair) {
  // The inversion comes seventh: the reduced set must still hold one member
  // of each {g, -g} pair, not the first half of the list.
  const result x = gener({"-y,x,z", "x,y,-z"});
  ASSERT_EQ(x.n, 4);
  EXPECT_EQ(x.centric, 2);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      if (i == j) continue;
      mat3i neg = x.r[static_cast<std::size_t>(j)];
      for (int& e : neg.a) e = -e;
      EXPECT_FALSE(x.r[static_cast<std::size_t>(i)] == neg) << x.op(i) << " and " << x.op(j);
    }
  EXPECT_EQ(x.crystal, 4);
}

TEST(space_group_generators, failures) {
  const result x = gener({"x+y,y,z"});  // no finite order
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message.str(), " Dimension of Table exceeded (II)");
  EXPECT_EQ(x.n, 1);
  std::vector<std::string> many = {"x,y+1/2,z"};
  for (int k = 1; k <= 11; ++k) many.push_back("x+" + std::to_string(k) + "/12,y,z");
  gener(many);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message.str(), " Too many centring translations among the generators");
}

TEST(space_group_fix, lists) {
  struct c {
    texts ops;
    int lattice, centric;
    char letter;
  } cases[] = {
      {{"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z",
        "x+1/2,-y+1/2,z"},
       4, 2, 'C'},
      {{"x,y,z", "x+1/2,y+1/2,z", "x,y+1/2,z+1/2"}, 7, 1, 'F'},
      {{"x,y,z", "x+1/4,y,z"}, 8, 1, 'Z'},
      {{"x,y,z", "-x+1/2,-y,-z+1/2"}, 1, 0, 'P'},
      {{"x,y,z", "-x,-y,z"}, 1, 1, 'P'},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.ops));
    const result x = fix(k.ops);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(x.lattice, k.lattice);
    EXPECT_EQ(x.centric, k.centric);
    EXPECT_EQ(x.letter[0], k.letter);
    EXPECT_EQ(x.symbol[1], k.letter);
  }
  const result x = fix({"x,y,z", "-x+1/2,-y,-z+1/2"});
  EXPECT_FLOAT_EQ(x.centre(1), 0.25f);
  EXPECT_FLOAT_EQ(x.centre(3), 0.25f);
}

}  // namespace
