// The space-group constructor: routes by mode, fields of the record, the
// completed operator list, failures, and the multiplication table.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/views.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace {

std::unique_ptr<space_group> build(std::string_view symbol) {
  auto g = std::make_unique<space_group>();
  set_spacegroup(symbol, *g);
  return g;
}

TEST(space_group_constructor, routes_without_mode) {
  struct c {
    std::string_view symbol;
    int number;
    std::string_view hall;
    std::string_view setting;
    int num_gen;
  } cases[] = {
      {"62", 62, "-P 2ac 2n", "Generated from Hall symbol", 2},
      {"P n m a", 62, "-P 2ac 2n", "IT (Generated from Hermann-Mauguin symbol)", 2},
      {"p 21/c", 14, "-P 2ybc", "IT (Generated from Hermann-Mauguin symbol)", 1},
      {"-p 2ac 2n", 62, "-P 2ac 2n", "Generated from Hall symbol", 2},   // Hall symbol in lower case
      {"P N M 21", 31, "P 2bc -2bc", "Generated from Hall symbol", 2},  // one of the seven rows built from Hall
      {"P N N N:1", 48, "P 2 2 -1n", "IT (Generated from Hermann-Mauguin symbol)", 2},
      {"F m -3 m", 225, "-F 4 2 3", "IT (Generated from Hermann-Mauguin symbol)", 3},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g->number, k.number);
    EXPECT_EQ(g->hall_symbol.str(), k.hall);
    if (k.symbol != "P N N N:1") EXPECT_EQ(g->setting_text.str(), k.setting);
    EXPECT_EQ(g->num_gen, k.num_gen);
  }
  // A ":" symbol of the table goes through the row's Hall symbol.
  EXPECT_EQ(build("P N N N:1")->setting_text.str(), "Generated from Hall symbol");
}

TEST(space_group_constructor, explicit_hms_mode_follows_the_rules_for_the_seven_rows) {
  // Without a mode these rows are built from their Hall symbols (another
  // origin than the rules give); an explicit HMS mode keeps the rules.
  for (std::string_view symbol : {"P N M 21", "P 21 N M", "P M 21 N", "B B M B", "C 4 2 21", "C -4 B 2", "F -4 D 2"}) {
    SCOPED_TRACE(symbol);
    auto g = std::make_unique<space_group>();
    set_spacegroup(symbol, *g, "HMS");
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g->setting_text.str(), "IT (Generated from Hermann-Mauguin symbol)");
    EXPECT_EQ(g->hm_symbol.str(), symbol);
    int cs = 0, cc = 0, lt = 0, n = 0;
    std::array<mat3i, max_reduced_ops> r{};
    std::array<vec3f, max_reduced_ops> t{};
    text<2> ls;
    get_so_from_hms(cs, cc, lt, n, r, t, ls, symbol);
    ASSERT_EQ(g->num_ops, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(g->ops[static_cast<std::size_t>(i)].rotation, r[static_cast<std::size_t>(i)]) << i;
      EXPECT_EQ(g->ops[static_cast<std::size_t>(i)].translation, t[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(build(symbol)->setting_text.str(), "Generated from Hall symbol");
  }
}

TEST(space_group_constructor, a_second_build_leaves_nothing_of_the_first) {
  // A group with many Wyckoff orbits, then one with none, in the same record:
  // every field as in a record built fresh.
  auto g = build("F m -3 m");
  ASSERT_GT(g->wyckoff.num_orbits, 10);
  for (std::string_view second : {"P 1", "P 21/c"}) {
    SCOPED_TRACE(second);
    set_spacegroup(second, *g);
    auto fresh = build(second);
    EXPECT_EQ(g->multiplicity, fresh->multiplicity);
    EXPECT_EQ(g->centre_text, fresh->centre_text);
    EXPECT_EQ(g->wyckoff.num_orbits, fresh->wyckoff.num_orbits);
    for (int i = 0; i < max_sym_ops; ++i) {
      EXPECT_EQ(g->op_texts[static_cast<std::size_t>(i)], fresh->op_texts[static_cast<std::size_t>(i)]) << i;
      EXPECT_EQ(g->ops[static_cast<std::size_t>(i)].rotation, fresh->ops[static_cast<std::size_t>(i)].rotation) << i;
    }
    for (int k = 0; k < max_wyckoff_orbits; ++k) {
      const wyckoff_site& a = g->wyckoff.orbits[static_cast<std::size_t>(k)];
      const wyckoff_site& b = fresh->wyckoff.orbits[static_cast<std::size_t>(k)];
      EXPECT_EQ(a.multiplicity, b.multiplicity) << k;
      EXPECT_EQ(a.num_positions, b.num_positions) << k;
      for (int p = 0; p < max_orbit_positions; ++p)
        EXPECT_EQ(a.positions[static_cast<std::size_t>(p)], b.positions[static_cast<std::size_t>(p)]) << k << " " << p;
    }
  }
}

TEST(space_group_constructor, hall_flag_and_unknown_hall_symbol) {
  auto g = std::make_unique<space_group>();
  set_spacegroup("P n m a", *g, force_hall);
  EXPECT_EQ(g->setting_text.str(), "Generated from Hall symbol");
  // A Hall symbol outside the table: no row, the symbol read upper-cased.
  set_spacegroup("p 2 -2z", *g);
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(g->number, 0);
  EXPECT_EQ(g->hm_symbol.str(), "unknown");
  EXPECT_EQ(g->hall_symbol.str(), "P 2 -2Z");
  EXPECT_EQ(g->centric_code, 2);  // the generators imply the inversion
  EXPECT_EQ(g->multiplicity, 4);
  EXPECT_EQ(g->laue_class.str(), "2/m");
}

// The operators of the cell as texts of one set, to compare two builds.
std::set<std::string> cell_ops(const space_group& g) {
  std::set<std::string> out;
  for (int i = 0; i < std::min(g.multiplicity, max_sym_ops); ++i)
    out.insert(g.op_texts[static_cast<std::size_t>(i)].str());
  return out;
}

// Symbols outside the table, without a mode: a setting suffix that the table
// leaves out (":2" and ":H" are its plain rows) or a full symbol with its
// "1" fields are read by the Hermann-Mauguin rules, not as Hall symbols.
TEST(space_group_constructor, suffix_and_full_symbols_outside_the_table) {
  struct c {
    std::string_view symbol, same_as;
  } cases[] = {
      {"R 3 2:H", "R 3 2\""},        {"r -3 m:h", "-R 3 2\""},   {"R 3:H", "R 3"},
      {"P n n n:2", "-P 2ab 2bc"},    {"P 4/n:2", "-P 4a"},        {"I 41/a m d:2", "-I 4bd 2"},
      {"F d -3 m:2", "-F 4vw 2vw 3"}, {"C 1 1 2", "C 2"},          {"C 1 1 21", "C 2c"},
      {"I 1 21 1", "I 2yb"},          {"C 1 1 2:1", "C 2"},        {"C 1 1 2 :2", "C 2"},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g->setting_text.str(), "IT (Generated from Hermann-Mauguin symbol)");
    auto ref = std::make_unique<space_group>();
    set_spacegroup(k.same_as, *ref, "HAL");
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(cell_ops(*g), cell_ops(*ref));
    EXPECT_EQ(g->multiplicity, ref->multiplicity);
    // The tables give the generators of their rows only.
    if (k.symbol.starts_with("C 1 1 2")) EXPECT_EQ(g->num_gen, 0);
  }
}

// A setting suffix names its setting whatever the blanks around its colon,
// and compact symbols name the row they abbreviate; the group is that of the
// row's Hall symbol and the record keeps the table's label.
TEST(space_group_constructor, setting_suffixes_with_blanks_and_compact_symbols) {
  struct c {
    std::string_view symbol, hall, hm;
  } cases[] = {
      {"F d -3 m :1", "F 4d 2 3 -1d", "F D -3 M:1"}, {"F d -3 m:1", "F 4d 2 3 -1d", "F D -3 M:1"},
      {"F d -3 m : 2", "-F 4vw 2vw 3", "F D -3 M"},  {"P 42/n :1", "P 4n -1n", "P 42/N:1"},
      {"P 42/n :2", "-P 4bc", "P 42/N"},             {"R -3 m :R", "-P 3* 2", "R -3 M:R"},
      {"R -3 m :H", "-R 3 2\"", "R -3 M"},           {"r -3 m:r", "-P 3* 2", "R -3 M:R"},
      {"P21/c", "-P 2ybc", "P 21/C"},                {"C2/c", "-C 2yc", "C 2/C"},
      {"Pnma", "-P 2ac 2n", "P N M A"},              {"Fm-3m", "-F 4 2 3", "F M -3 M"},
      {"P-1", "-P 1", "P -1"},                       {"P6_3/mmc", "-P 6c 2c", "P 63/M M C"},
      {"I41/amd", "-I 4bd 2", "I 41/A M D"},         {"Fd-3m:1", "F 4d 2 3 -1d", "F D -3 M:1"},
      {"R-3m", "-R 3 2\"", "R -3 M"},                {"R-3m:R", "-P 3* 2", "R -3 M:R"},
      {"Ia3d", "-I 4bd 2c 3", "I A 3 D"},  // the table's last row
      // Full symbols of every system, with their suffixes, spaced, compact
      // and with bracketed screws: the rows of their short symbols.
      {"F 41/d -3 2/m :1", "F 4d 2 3 -1d", "F D -3 M:1"}, {"F41/d-32/m", "-F 4vw 2vw 3", "F D -3 M"},
      {"P 4/m 2/m 2/m", "-P 4 2", "P 4/M M M"},           {"P4/m2/m2/m", "-P 4 2", "P 4/M M M"},
      {"I 41/a 2/m 2/d :1", "I 4bw 2bw -1bw", "I 41/A M D:1"}, {"P 4(2)/n 2/b 2/c", "-P 4ac 2b", "P 42/N B C"},
      {"R -3 2/m :R", "-P 3* 2", "R -3 M:R"},             {"R -3 2/c", "-R 3 2\"c", "R -3 C"},
      {"P -3 1 2/m", "-P 3 2", "P -3 1 M"},               {"P-32/m1", "-P 3 2\"", "P -3 M 1"},
      {"P 63/m 2/m 2/c", "-P 6c 2c", "P 63/M M C"},       {"P 2/m -3", "-P 2 2 3", "P M -3"},
      {"P 4/m 3 2/m", "-P 4 2 3", "P M 3 M"},             {"P4/m32/m", "-P 4 2 3", "P M 3 M"},
      {"I 41/a -3 2/d", "-I 4bd 2c 3", "I A -3 D"},
      // Other choices of a row named by its suffix, and a group of one origin.
      {"F d 3 :1", "F 2 2 3 -1d", "F D -3:1"},            {"C c c b :1", "C 2 2 -1bc", "C C C B:1"},
      {"P 21/c :1", "-P 2ybc", "P 21/C"},                 {"P 1 21/c 1 :b1", "-P 2ybc", "P 1 21/C 1"},
      {"A 1 2/n 1:b2", "-A 2yac", "A 1 2/N 1"},
      // B b m b, the bca setting of C c c m, and the name the table gave it once.
      {"B b m b", "-B 2b 2b", "B B M B"},                 {"Bbmb", "-B 2b 2b", "B B M B"},
      {"B A M B", "-B 2b 2b", "B B M B"},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g->hm_symbol.trimmed(), k.hm);
    auto ref = std::make_unique<space_group>();
    set_spacegroup(k.hall, *ref, "HAL");
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(cell_ops(*g), cell_ops(*ref));
  }
  // What only looks like a full symbol is not read as a short one: a sixfold
  // axis before a cubic plane, a centred unique axis of no table row.
  for (std::string_view symbol : {"P 6/m -3 2/m", "C 1 1 2/m"}) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(build(symbol)->number, 0);
  }
  // Both kinds of axis of one direction, where the group has both: the 41
  // and 43 axes along a of F d -3 m, the 2 and 21 axes along [110] of
  // P 4/m m m and along a of P 63/m m c.
  EXPECT_EQ(build("F 43/d -3 2/m")->number, 227);
  EXPECT_EQ(build("P 4/m 2/m 21/m")->number, 123);
  EXPECT_EQ(build("P 63/m 21/m 2/c")->number, 194);
  // Hall symbols and numbers are not taken for compact symbols.
  EXPECT_EQ(build("-P 2ybc")->number, 14);
  EXPECT_EQ(build("62")->number, 62);
}

// Hall symbols whose generators do not fit their lattice name no group in the
// cell: refused, never read as another group (the closure's lattice patterns
// would drop or keep the misfits). Names with a trailing origin letter, as some
// programs write shifted settings, fall here.
TEST(space_group_constructor, hall_symbols_that_name_no_group) {
  for (std::string_view s :
       {"C 2 2 2a", "F 2 2 2a", "I 2 2 2a", "P 2 2 2a", "A 2 2 2a", "R 3 2", "-P 41", "P 41 -1c"}) {
    SCOPED_TRACE(s);
    auto g = std::make_unique<space_group>();
    set_spacegroup(s, *g, "HAL");
    EXPECT_TRUE(symm_error);
    EXPECT_EQ(symm_error_message.str(), " The Hall symbol does not describe a space group: " + u_case(s));
    EXPECT_EQ(g->multiplicity, 0);
    if (s.back() == 'a') {  // not in the table: read as a Hall symbol without a mode too
      set_spacegroup(s, *g);
      EXPECT_TRUE(symm_error);
    }
  }
  // Their neighbours that do: settings with a shifted origin, a screw with a
  // centre away from it, the twofold axes of R 3 2 along a + b.
  for (std::string_view s : {"C 2ab 2b", "F 2 2c", "P 2 2 (1 1 1)", "-I 4ad", "P 4n -1n", "R 3 2\""}) {
    SCOPED_TRACE(s);
    auto g = std::make_unique<space_group>();
    set_spacegroup(s, *g, "HAL");
    EXPECT_FALSE(symm_error) << symm_error_message.str();
  }
}

TEST(space_group_constructor, failures_report_their_message) {
  struct c {
    std::string_view symbol;
    std::optional<std::string_view> mode;
    std::string_view message;
  } cases[] = {
      {"0", std::nullopt, " Number of Space Group out of limits"},
      {"231", std::nullopt, " Number of Space Group out of limits"},
      {"P 21/c", "XYZ", " Problems in SpaceGroup"},
      {"", "FIX", " Generators should be provided if FIX option is Used"},
      {"", "GEN", " Generators should be provided in GEN calling Set_SpaceGroup"},
      {"Q 1", "ITC", " Problems in SpaceGroup: Q 1 => the HM symbol or the number is incorrect"},
      {"P 5", std::nullopt, " Wrong rotation order in Hall symbol: P 5"},
      // A full symbol must write the axes of its group.
      {"P 4/m 21/m 2/m", std::nullopt, " The axes of the full symbol P 4/m 21/m 2/m are not those of its group P 4/M M M"},
      {"P21/m21/m21/m", std::nullopt, " The axes of the full symbol P21/m21/m21/m are not those of its group P M M M"},
      {"F 4/d -3 2/m :1", std::nullopt,
       " The axes of the full symbol F 4/d -3 2/m :1 are not those of its group F D -3 M:1"},
      {"P 42/m -3 2/m", std::nullopt, " The axes of the full symbol P 42/m -3 2/m are not those of its group P M -3 M"},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    auto g = std::make_unique<space_group>();
    if (k.mode) set_spacegroup(k.symbol, *g, *k.mode);
    else set_spacegroup(k.symbol, *g);
    EXPECT_TRUE(symm_error);
    EXPECT_EQ(symm_error_message.str(), k.message);
    EXPECT_EQ(g->multiplicity, 0);
  }
  // "1 2" holds two numbers: not a number, and no symbol either.
  build("1 2");
  EXPECT_TRUE(symm_error);
}

TEST(space_group_constructor, unreadable_generator_fails_the_build) {
  // The text is not used as far as it was read: the build fails with the
  // reader's message, and nothing after the reading clears it.
  auto g = std::make_unique<space_group>();
  const std::vector<std::string> gens = {"-x,-y,z", "-x,y,-z+1/2}"};
  set_spacegroup("", *g, gens, 2, "GEN");
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message.str(), " Invalid character... } in Sym. Op.");
  EXPECT_EQ(g->multiplicity, 0);
  set_spacegroup("", *g, gens, 2, "FIX");
  EXPECT_TRUE(symm_error);
}

TEST(space_group_constructor, gen_and_fix_modes) {
  auto g = std::make_unique<space_group>();
  const std::vector<std::string> gens = {"x+1/2,y+1/2,z", "-x,y,-z", "-x,-y,-z"};
  set_spacegroup("", *g, gens, 3, "gen");
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(g->number, 0);
  EXPECT_EQ(g->hm_symbol.str(), "unknown");
  EXPECT_EQ(g->lattice_symbol.str(), "mC");
  EXPECT_EQ(g->multiplicity, 8);
  EXPECT_EQ(g->num_gen, 1);
  EXPECT_EQ(g->laue_class.str(), "2/m");
  EXPECT_EQ(g->wyckoff.num_orbits, 0);
  EXPECT_EQ(g->setting_text.str(), "Non-Conventional (user-given operators)");

  // FIX lists exactly what it is given, even when it is no group.
  const std::vector<std::string> ops = {"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z"};
  set_spacegroup("", *g, ops, 3, "FIX");
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(g->multiplicity, 3);
  EXPECT_EQ(g->num_ops, 3);
  EXPECT_EQ(g->lattice_letter.str(), "C");
  EXPECT_EQ(g->op_texts[2].str(), "x+1/2,y+1/2,z");
  EXPECT_EQ(g->setting_text.str(), "Non-Conventional (user-given operators)");
}

TEST(space_group_constructor, completed_operator_list) {
  // I 4/m m m: 8 reduced, the inverted 8, then all 16 moved by (1/2,1/2,1/2).
  auto g = build("I 4/m m m");
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  ASSERT_EQ(g->num_ops, 8);
  ASSERT_EQ(g->multiplicity, 32);
  for (int i = 0; i < 8; ++i) {
    const sym_oper& o = g->ops[static_cast<std::size_t>(i)];
    const sym_oper& v = g->ops[static_cast<std::size_t>(8 + i)];
    for (int e = 0; e < 9; ++e) EXPECT_EQ(v.rotation.a[static_cast<std::size_t>(e)], -o.rotation.a[static_cast<std::size_t>(e)]);
  }
  for (int i = 0; i < 16; ++i) {
    const sym_oper& o = g->ops[static_cast<std::size_t>(i)];
    const sym_oper& c = g->ops[static_cast<std::size_t>(16 + i)];
    EXPECT_EQ(c.rotation, o.rotation);
    for (int k = 1; k <= 3; ++k) {
      float expect = o.translation(k) + 0.5f;
      if (expect >= 1.0f) expect -= 1.0f;
      EXPECT_FLOAT_EQ(c.translation(k), expect);
      EXPECT_LT(c.translation(k), 1.0f);  // 1/2 + 1/2 is stored as 0
    }
  }
  // The largest group fills every entry.
  g = build("F m -3 m");
  EXPECT_EQ(g->num_ops, 24);
  EXPECT_EQ(g->multiplicity, 192);
  EXPECT_NE(g->op_texts[191].str(), "?");
}

TEST(space_group_constructor, centre_away_from_origin) {
  auto g = build("P N N N:1");
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(g->centric_code, 0);
  EXPECT_FLOAT_EQ(g->inversion_centre(1), 0.25f);
  EXPECT_EQ(g->centre_text.str(), "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y+1/2,-z+1/2");
  EXPECT_EQ(g->op_texts[static_cast<std::size_t>(g->num_ops)].str(), "-x+1/2,-y+1/2,-z+1/2");
}

// The centre of each kind of group, by every route that builds one.
TEST(space_group_constructor, centre_text_of_each_kind) {
  struct c {
    std::string_view symbol, mode, text;
    int code;
  } cases[] = {
      {"P 21 21 21", "", "Acentric", 1},          {"19", "", "Acentric", 1},
      {"P 21 21 21", "ITC", "Acentric", 1},       {"P 1 1 21", "", "Acentric", 1},
      {"P -1", "", "Centric (-1 at origin)", 2},  {"-P 2ybc", "HAL", "Centric (-1 at origin)", 2},
      {"P m m m", "ITC", "Centric (-1 at origin)", 2},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(std::string(k.symbol) + " " + std::string(k.mode));
    auto g = std::make_unique<space_group>();
    if (k.mode.empty()) set_spacegroup(k.symbol, *g);
    else set_spacegroup(k.symbol, *g, k.mode);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g->centre_text.str(), k.text);
    EXPECT_EQ(g->centric_code, k.code);
  }
}

// A text no row of the table names, read by the Hermann-Mauguin rules, must
// build the point group its fields state: "P 1 1 1" is no symbol (the rules
// alone gave a mirror), nor a symbol of four fields or of axes that stand in
// no crystal system. Settings the table leaves out still build. (A text
// without a plane or a field 1, "P 4 4 4", is a Hall symbol.)
TEST(space_group_constructor, texts_of_no_group_are_refused) {
  for (std::string_view s : {"P 1 1 1", "P 1 1", "P 1 1 1 1", "C 1 1 1 1", "P 3 1 1 1", "P 4/n 4/n 4/n",
                             "P 6/m -3 2/m", "P 4/m m m m", "P -1 1 1", "P 2/m 2/m", "P 4/m 4/m 4/m",
                             // a glide along the normal of its plane; one the centring makes a mirror
                             "P 2/c 2/c 2/c", "P 4/m -3 2/b", "P 1 1 2/c", "I 2/m 2/m 2/n", "A 2/n 2/m 2/m"}) {
    SCOPED_TRACE(s);
    auto g = build(s);
    EXPECT_TRUE(symm_error);
    EXPECT_EQ(symm_error_message.str(),
              " The symbol " + std::string(s) + " names no space group: its fields state no point group that its "
              "operators build");
    EXPECT_EQ(g->multiplicity, 0);
    EXPECT_EQ(g->number, 0);
  }
  struct c {
    std::string_view symbol;
    int multiplicity;
  } built[] = {{"P 1", 1}, {"P 2 m m", 4}, {"I 1 1 2/b", 8}, {"P 2/m 1 1", 4}, {"C 4/m m m", 32},
               {"P 1 1 21/b", 4}, {"R 3 m 1", 18}, {"P 4/m 2/m 2/m", 16}};
  for (const c& k : built) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g->multiplicity, k.multiplicity);
  }
}

// Every axis and plane a Hermann-Mauguin text writes must be an element of the
// group built, along or normal to its field's direction; an axis written
// alone says no plane stands normal to it.
TEST(space_group_constructor, texts_whose_group_lacks_an_element_they_write) {
  struct c {
    std::string_view symbol, missing;
  } refused[] = {
      // An orthorhombic symbol with some planes written with their axes is
      // read as its short symbol, whose group must have those axes.
      {"P 21/b m m", "full symbol P 21/b m m are not those of its group P B M M"},
      {"P 2/m m a", "full symbol P 2/m m a are not those of its group P M M A"},
      {"P 21/m c m", "full symbol P 21/m c m are not those of its group P M C M"},
      {"P 21 21/n n", "no 21 axis along [100]"},          {"I 41/a d m", "no d plane normal to [100]"},
      {"C 4/m c m", "no m plane normal to [1-10]"},       {"P 42/n d m", "no d plane normal to [100]"},
      {"C 41/a c d", "no a plane normal to [001]"},       {"C 43/a m m", "no a plane normal to [001]"},
      {"R 3 2/m :R", "no 2 axis along [1-10]"},           {"R 3 2/c :R", "no 2 axis along [1-10]"},
      {"P 4 3 2/m", "a plane normal to [001] that the symbol does not write"},
      {"P 2/c 2 2", "a plane normal to [010] that the symbol does not write"},
      {"P 4/b 2 2", "no b plane normal to [001]"},        {"I 41/n", "no n plane normal to [001]"},
      {"I 41/m", "no m plane normal to [001]"},           {"P -4 m 2/n", "no n plane normal to [1-10]"},
      {"P 4/m m c", "no c plane normal to [1-10]"},       {"P 21/c 21 2", "no 21 axis along [100]"},
      {"P 2/b 2 2", "no 2 axis along [010]"},             {"F 41/a 3 2", "no 41 axis along [001]"},
      {"P 43/b 3 2", "no 43 axis along [001]"},           {"P 42/m 3 2", "no 42 axis along [001]"},
      {"P 2/m -3 4/m", "no 4 axis along [1-10]"},         {"C 1 d 1", "no d plane normal to [010]"},
      {"C 1 e 1", "no e plane normal to [010]"},          {"P 4/a", "no a plane normal to [001]"},
  };
  for (const c& k : refused) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    EXPECT_TRUE(symm_error);
    const std::string m = symm_error_message.str();
    EXPECT_NE(m.find(k.symbol), std::string::npos) << m;
    EXPECT_TRUE(m.ends_with(std::string(k.missing))) << m;
    EXPECT_EQ(g->multiplicity, 0);
  }
  // Texts whose every element the group holds: the F centring puts 21 axes
  // beside the twofold ones; the older full cubic symbol; full symbols on
  // rhombohedral axes; e glides normal to c and to a; the inversion of a
  // symbol with an origin choice that its group has one of.
  struct b {
    std::string_view symbol, as;
  } built[] = {{"F 21/d d d", "F d d d"}, {"P 4/m 3 2/m", "P m -3 m"},
               {"R -3 2/m :R", "R -3 m :R"},   {"R -3 2/c :R", "R -3 c :R"}, {"C m c e", "C m c a"},
               {"P 21/c", "P 1 21/c 1"},       {"P 42/n 2/b 2/c", "P 42/n b c"},
               {"P -1 :1", "P -1"},            {"A e a 2", "A b a 2"}};
  for (const b& k : built) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    auto want = build(k.as);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    std::set<std::string> ours, theirs;
    for (int i = 0; i < g->multiplicity; ++i) ours.insert(std::string(g->op_texts[static_cast<std::size_t>(i)].trimmed()));
    for (int i = 0; i < want->multiplicity; ++i)
      theirs.insert(std::string(want->op_texts[static_cast<std::size_t>(i)].trimmed()));
    EXPECT_EQ(ours, theirs);
  }
}

// The lattice letter, a blank and the fields written compactly are the
// compact symbol, never a Hall symbol of a smaller group.
TEST(space_group_constructor, fields_written_compactly_after_the_letter) {
  struct c {
    std::string_view symbol;
    int number, multiplicity;
  } cases[] = {{"R 32", 155, 18}, {"R 3m", 160, 18}, {"R -3m", 166, 36},  {"R -3c", 167, 36}, {"P 4mm", 99, 8},
               {"P 4322", 95, 8}, {"P 622", 177, 12}, {"P 6322", 182, 12}, {"R  32", 155, 18}, {"P 21/c", 14, 4}};
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g->number, k.number);
    EXPECT_EQ(g->multiplicity, k.multiplicity);
  }
  // Blanks inside the fields are not taken out: "P 42 2" is no P 4 2 2.
  auto g = build("P 42 2");
  EXPECT_NE(g->number, 89);
}

TEST(space_group_constructor, more_centring_translations_than_four) {
  // Six centring translations along a: every one is combined into ops.
  auto g = std::make_unique<space_group>();
  const std::vector<std::string> gens = {"x+1/6,y,z", "-x,-y,z"};
  set_spacegroup("", *g, gens, 2, "GEN");
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(g->lattice_letter.str(), "Z");
  EXPECT_EQ(g->num_lattice, 6);
  EXPECT_EQ(g->multiplicity, 12);
  EXPECT_EQ(g->op_texts[11].str(), "-x+5/6,-y,z");
}

TEST(space_group_constructor, multiplication_table) {
  auto g = build("P 1 21/c 1");
  matrix<int> t(4, 4);
  set_spg_mult_table(*g, t);
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(t(1, i), i);
    EXPECT_EQ(t(i, 1), i);
  }
  EXPECT_EQ(t(2, 2), 1);  // the screw twice is a lattice translation
  EXPECT_EQ(t(2, 3), 4);
  matrix<int> small(2, 2);
  set_spg_mult_table(*g, small);
  EXPECT_TRUE(symm_error);
}

}  // namespace
