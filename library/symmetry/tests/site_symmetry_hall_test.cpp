// Hall symbols derived from the operators of a group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "site_symmetry_groups.h"
#include "symmetry/symmetry_tables.h"  // get_generators

namespace {

using site_test::make_group;

struct hall_case {
  char letter;
  int centric_code;
  vec3f centre;
  std::vector<std::string_view> ops;
  const char* symbol;  // the working text, trailing blanks not counting
};

const hall_case hall_cases[] = {
    {'P', 1, {}, {"x,y,z"}, "P 1"},
    {'P', 2, {}, {"x,y,z"}, "-P 1"},
    {'P', 0, {{0.25f, 0, 0}}, {"x,y,z"}, "P 1 -1a"},
    {'P', 2, {}, {"x,y,z", "-x,y+1/2,-z+1/2"}, "-P 2ybc"},
    {'P', 1, {}, {"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, "P 2 -2"},
    {'P', 1, {}, {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"}, "P 2ac 2ab"},
    {'P', 1, {}, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z", "y,x,-z", "x-y,-y,-z",
                  "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, "P 6 2"},
    {'P', 1, {}, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, "P 3 2"},
    {'P', 1, {}, {"x,y,z", "x-y,x,z+1/6", "-y,x-y,z+1/3", "-x,-y,z+1/2", "-x+y,-x,z+2/3", "y,-x+y,z+5/6"}, "P 61"},
    {'P', 1, {}, {"x,y,z", "z,x,y", "y,z,x"}, "P 3*"},
    {'P', 1, {}, {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z"}, "P -4"},
    {'P', 1, {}, {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x",
                  "-y,z,-x", "y,-z,-x", "-y,-z,x"}, "P 2 2 3"},
    {'R', 1, {}, {"x,y,z", "-y+2/3,x-y+1/3,z+1/3", "-x+y,-x,z"}, "R 3"},
    {'I', 1, {}, {"x,y,z", "-y+1/2,x,z+3/4", "-x+1/2,-y+1/2,z+1/2", "y,-x+1/2,z+1/4"}, "I 4bw"},
    {'P', 1, {}, {"x,y,z", "-y,x,z+1/4", "-x,-y,z+1/2", "y,-x,z+3/4"}, "P 4w"},
    {'P', 1, {}, {"x,y,z", "-y,x,z+3/4", "-x,-y,z+1/2", "y,-x,z+1/4"}, "P 4cw"},
    // Two improper generators of an acentric group keep both signs (P -4 m 2).
    {'P', 1, {}, {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-x,y,z", "x,-y,z", "-y,-x,-z", "y,x,-z"}, "P -4 -2"},
    // Mirrors of a centric group are written as their proper twofolds.
    {'P', 2, {}, {"x,y,z", "-x,y,z", "x,-y,z", "-x,-y,z"}, "-P 2 2"},
    // Rhombohedral axes: 3* and the twofold the reader puts after it.
    {'P', 1, {}, {"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x"}, "P 3* 2"},
    // An origin the plain notation cannot reach gets a shift (P 31 1 2).
    {'P', 1, {}, {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3", "-y,-x,-z+2/3", "-x+y,y,-z+1/3", "x,x-y,-z"},
     "P 31 2c (0 0 1)"},
};

TEST(HallSymbolOfGroup, SymbolsOfSmallGroups) {
  for (const auto& c : hall_cases) {
    space_group g = make_group(c.letter, c.centric_code, c.ops, c.centre);
    std::string out;
    get_hallsymb_from_gener(g, &out);
    EXPECT_FALSE(symm_error) << c.symbol << ": " << symm_error_message.str();
    EXPECT_EQ(trim_both(out), c.symbol);
    // hall_symbol: a leading blank unless the symbol begins with "-" (and fits).
    const std::string stored = std::string(c.symbol[0] == '-' || std::string(c.symbol).size() >= 16 ? "" : " ") + c.symbol;
    EXPECT_EQ(g.hall_symbol, stored.substr(0, 16));
  }
}

TEST(HallSymbolOfGroup, TableRowFillsTheRecord) {
  space_group g = make_group('P', 2, {"x,y,z", "-x,y+1/2,-z+1/2"});
  get_hallsymb_from_gener(g);
  ASSERT_FALSE(symm_error);
  EXPECT_EQ(g.number, 14);
  EXPECT_EQ(g.hm_symbol, "P 1 21/C 1");
  EXPECT_EQ(g.laue_class, "2/m");
  EXPECT_EQ(g.point_group, "2/m");
  // The centre off the origin matches no table row: the record keeps its fields.
  space_group h = make_group('P', 0, {"x,y,z"}, vec3f{{0.25f, 0, 0}});
  get_hallsymb_from_gener(h);
  ASSERT_FALSE(symm_error);
  EXPECT_EQ(h.hall_symbol, " P 1 -1a");
  EXPECT_EQ(h.number, 0);
  EXPECT_EQ(h.hm_symbol, "unknown");
}

TEST(HallSymbolOfGroup, GroupsFromTheTabulatedGeneratorsAreKnownByTheirOperators) {
  // Every standard group built from its tabulated generators is found in the
  // table, also where the derived symbol is spelled otherwise than the row's
  // ("A 2 -2b" for the row "A 2 -2c" of number 39; likewise 41, 68, 219, 226, 228).
  for (int n = 1; n <= 230; ++n) {
    SCOPED_TRACE(n);
    text<130> list;
    get_generators(std::to_string(n), list);
    std::vector<std::string> gens;
    std::string piece;
    for (char ch : std::string(list.trimmed()) + ";") {
      if (ch == ';') {
        gens.push_back(std::string(trim_both(piece)));
        piece.clear();
      } else {
        piece += ch;
      }
    }
    space_group g;
    set_spacegroup("", g, gens, static_cast<int>(gens.size()), "GEN");
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    ASSERT_EQ(g.number, 0);
    get_hallsymb_from_gener(g);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g.number, n) << g.hall_symbol.str();
    EXPECT_FALSE(g.hm_symbol.trimmed() == "unknown") << g.hall_symbol.str();
  }
}

TEST(HallSymbolOfGroup, FifthGeneratorIsAnErrorAndChangesNothing) {
  // An F orthorhombic group with its centring copies still in the reduced set.
  space_group g = make_group('F', 1, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "x,y+1/2,z+1/2", "-x,-y+1/2,z+1/2",
                                      "x,-y+1/2,-z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,y,z+1/2", "-x+1/2,-y,z+1/2",
                                      "x+1/2,-y,-z+1/2", "-x+1/2,y,-z+1/2"});
  g.hall_symbol = "previous";
  std::string out = "kept";
  get_hallsymb_from_gener(g, &out);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " Error in generators");
  EXPECT_EQ(g.hall_symbol, "previous");
  EXPECT_EQ(out, "kept");
}

TEST(HallSymbolOfGroup, SymbolThatDoesNotGiveTheGroupIsAnError) {
  // A twofold with a third of a translation: no letters express it.
  space_group g = make_group('P', 1, {"x,y,z", "-x,-y,z+1/3"});
  g.hall_symbol = "previous";
  get_hallsymb_from_gener(g);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(g.hall_symbol, "previous");
  EXPECT_EQ(g.number, 0);
}

}  // namespace
