// The space-group report, the Wyckoff report and the Wyckoff orbits.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "symmetry/crystallographic_symmetry.h"

namespace {

// Captures what a call writes on unit 6.
template <class F>
std::string captured(F f) {
  // The capture is ended before the string is returned, so later output on unit 6 no longer goes
  // into a local that is about to vanish. Whatever f writes is kept as one text, newlines
  // included.
  std::string s;
  unit_capture_stdout(&s);
  f();
  unit_capture_stdout(nullptr);
  return s;
}

// Splits on newlines with getline, so a closing newline adds no empty element: "a\n" and "a" both
// give one line, while "a\n\n" gives "a" and "". Line counts in the tests follow this rule, and a
// comparison of vectors can't tell whether the last line ended with a newline.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// resize works both ways: a shorter text is filled with blanks up to n, a longer one is cut to n.
// Nested calls lay out columns, as in pad(pad(a, 50) + b, 100), which puts b at offset 50 of a
// 100-wide line.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Returns the group whether or not the symbol was accepted; the outcome stays in the global
// symm_error, which a caller has to test itself.
std::unique_ptr<space_group> build(std::string_view symbol) {
  auto g = std::make_unique<space_group>();
  set_spacegroup(symbol, *g);
  return g;
}

// The head of the report as the layout of every group gives it.
std::vector<std::string> head(const std::string& number, const std::string& hm, const std::string& hall,
                              const std::string& note, const std::string& setting, const std::string& system,
                              const std::string& laue, const std::string& pg, const std::string& letter,
                              const std::string& lsym, const std::string& nops, const std::string& mult,
                              const std::string& centre, const std::string& ngen) {
  // Nineteen lines, indices 0 to 18. The fixed-width texts are padded here, but the number,
  // operator count, multiplicity and generator count must arrive already right-justified in three
  // columns, such as " 14" or "  2". With the three lines of the asymmetric unit after it, the
  // next block starts at index 22, the index the later tests use.
  return {"",
          "",
          "        Information on Space Group: ",
          "        --------------------------- ",
          "",
          " =>  Number of Space group: " + number,
          " => Hermann-Mauguin Symbol: " + pad(hm, 20),
          " =>            Hall Symbol: " + pad(hall, 16),
          " =>   Table Setting Choice: " + pad(note, 5),
          " =>           Setting Type: " + pad(setting, 80),
          " =>         Crystal System: " + pad(system, 12),
          " =>             Laue Class: " + pad(laue, 5),
          " =>            Point Group: " + pad(pg, 5),
          " =>        Bravais Lattice: " + letter,
          " =>         Lattice Symbol: " + lsym,
          " => Reduced Number of S.O.: " + nops,
          " =>   General multiplicity: " + mult,
          " =>         Centrosymmetry: " + pad(centre, 80),
          " => Generators (exc. -1&L): " + ngen};
}

TEST(space_group_report, monoclinic_short_listing) {
  auto g = build("P 1 21/c 1");
  std::vector<std::string> expect =
      head(" 14", "P 1 21/C 1", "-P 2ybc", "b1", "IT (Generated from Hermann-Mauguin symbol)", "Monoclinic", "2/m",
           "2/m", "P", "mP", "  2", "  4", "Centric (-1 at origin)", "  1");
  // Operators stand two to a line, each in a half of 50 columns. An even count is followed by a
  // line of 100 blanks, so n operators take n/2+1 lines: here 2/2+1 = 2. The multiplicity 4 in the
  // head is 2 reduced operators times 2 for the inversion.
  expect.insert(expect.end(), {" =>        Asymmetric unit:  0.000 <= x <=  1.000",
                               "                             0.000 <= y <=  0.250",
                               "                             0.000 <= z <=  1.000",
                               " => List of S.O. without inversion and lattice centring translations",
                               pad(pad(" => SYMM( 1): x,y,z", 50) + " => SYMM( 2): -x,y+1/2,-z+1/2", 100),
                               std::string(100, ' ')});
  EXPECT_EQ(lines_of(captured([&] { write_spacegroup(*g); })), expect);
}

TEST(space_group_report, hexagonal_short_listing) {
  auto g = build("P 63/m m c");
  std::vector<std::string> expect =
      head("194", "P 63/M M C", "-P 6c 2c", "", "IT (Generated from Hermann-Mauguin symbol)", "Hexagonal", "6/mmm",
           "6/mmm", "P", "hP", " 12", " 24", "Centric (-1 at origin)", "  2");
  // Two operators share a line; b starts at offset 50 and the line is filled to 100, trailing
  // blanks included, since the comparison is exact.
  auto two = [](const std::string& a, const std::string& b) { return pad(pad(a, 50) + b, 100); };
  // Twelve operators fill six lines, and the seventh is the blank one (12/2+1 = 7).
  expect.insert(expect.end(), {" =>        Asymmetric unit:  0.000 <= x <=  0.667",
                               "                             0.000 <= y <=  0.667",
                               "                             0.000 <= z <=  0.250",
                               " => List of S.O. without inversion and lattice centring translations",
                               two(" => SYMM( 1): x,y,z", " => SYMM( 2): x-y,x,z+1/2"),
                               two(" => SYMM( 3): -y,x-y,z", " => SYMM( 4): -x,-y,z+1/2"),
                               two(" => SYMM( 5): -x+y,-x,z", " => SYMM( 6): y,-x+y,z+1/2"),
                               two(" => SYMM( 7): -y,-x,z", " => SYMM( 8): -x,-x+y,z+1/2"),
                               two(" => SYMM( 9): -x+y,y,z", " => SYMM(10): y,x,z+1/2"),
                               two(" => SYMM(11): x,x-y,z", " => SYMM(12): x-y,-y,z+1/2"),
                               std::string(100, ' ')});
  EXPECT_EQ(lines_of(captured([&] { write_spacegroup(*g); })), expect);
}

TEST(space_group_report, centred_monoclinic_full_listing) {
  auto g = build("C 1 2/m 1");
  std::vector<std::string> expect =
      head(" 12", "C 1 2/M 1", "-C 2y", "b1", "IT (Generated from Hermann-Mauguin symbol)", "Monoclinic", "2/m", "2/m",
           "C", "mC", "  2", "  8", "Centric (-1 at origin)", "  1");
  // In the full listing each operator has its own line, with the symbol at offset 49 and no blanks
  // after it.
  auto op = [](const std::string& a, const std::string& symbol) { return pad(a, 49) + "Symbol: " + symbol; };
  // The eight operators are 2 reduced x 2 for the inversion x 2 lattice points. Numbers 1 and 2
  // are the reduced set, 3 and 4 their products with the inversion (-x,y,-z becomes x,-y,z), and 5
  // to 8 repeat those four with 1/2,1/2,0 added. The shift changes the element: x,-y,z is a mirror
  // at y = 0, but x+1/2,-y+1/2,z is an a glide at y = 1/4, where y = -y+1/2.
  expect.insert(expect.end(),
                {" =>        Asymmetric unit:  0.000 <= x <=  0.500",
                 "                             0.000 <= y <=  0.250",
                 "                             0.000 <= z <=  1.000",
                 " => Centring vectors:  1",
                 pad(" => Latt( 1): ( 1/2, 1/2, 0  )", 100),
                 "",
                 " => List of all Symmetry Operators and Symmetry Symbols",
                 "",
                 op(" => SYMM(  1): x,y,z", "1"),
                 op(" => SYMM(  2): -x,y,-z", "2 0,y,0"),
                 op(" => SYMM(  3): -x,-y,-z", "-1 0,0,0"),
                 op(" => SYMM(  4): x,-y,z", "m x,0,z"),
                 op(" => SYMM(  5): x+1/2,y+1/2,z", "t (1/2,1/2,0)"),
                 op(" => SYMM(  6): -x+1/2,y+1/2,-z", "2 (0,1/2,0) 1/4,y,0"),
                 op(" => SYMM(  7): -x+1/2,-y+1/2,-z", "-1 1/4,1/4,0"),
                 op(" => SYMM(  8): x+1/2,-y+1/2,z", "a x,1/4,z"),
                 "",
                 " => Special Wyckoff Positions for C 1 2/M 1",
                 "",
                 "    Multp     Site        Representative Coordinates (centring translations excluded)"});
  // Orbits are printed from the last letter back to a. The multiplicity counts the centring
  // although the coordinates leave it out: i has 2 coordinates x 2 lattice points = 4, and a has 1
  // x 2 = 2.
  const char* orbits[][4] = {{"4", "i", "x,0,z", "-x,0,-z"},         {"4", "h", "0,y,1/2", "0,-y,1/2"},
                             {"4", "g", "0,y,0", "0,-y,0"},          {"4", "f", "1/4,1/4,1/2", "3/4,1/4,1/2"},
                             {"4", "e", "1/4,1/4,0", "3/4,1/4,0"},   {"2", "d", "0,1/2,1/2", ""},
                             {"2", "c", "0,0,1/2", ""},              {"2", "b", "0,1/2,0", ""},
                             {"2", "a", "0,0,0", ""}};
  for (const auto& o : orbits) {
    std::string l = pad(std::string("      ") + o[0], 25) + o[1] + "   " + o[2];
    // Coordinates start at offset 29 in fields of 20, which puts the second at 49. The last one on
    // a line is not padded, so an orbit with a single position must end without blanks.
    if (*o[3] != 0) l = pad(l, 49) + o[3];
    expect.push_back(l);
    expect.push_back("");
  }
  EXPECT_EQ(lines_of(captured([&] { write_spacegroup(*g, 6, true); })), expect);
}

TEST(space_group_report, families) {
  // One group of each family: the head, and where the listing starts.
  struct c {
    std::string_view symbol;
    std::string number, system, lsym, nops, mult;
    // Lines taken by the operator list, n/2+1 with the blank half or blank line included: 1 gives
    // 1, 4 gives 3, 6 gives 4, 24 gives 13.
    int operator_lines;
  } cases[] = {
      {"P -1", "  2", "Triclinic", "aP", "  1", "  2", 1},
      {"P n m a", " 62", "Orthorhombic", "oP", "  4", "  8", 3},
      {"I 41/a m d", "141", "Tetragonal", "tI", "  8", " 32", 5},
      {"R -3 m", "166", "Rhombohedral", "hR", "  6", " 36", 4},
      {"P 63/m m c", "194", "Hexagonal", "hP", " 12", " 24", 7},
      {"F m -3 m", "225", "Cubic", "cF", " 24", "192", 13},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    auto g = build(k.symbol);
    const std::vector<std::string> l = lines_of(captured([&] { write_spacegroup(*g); }));
    // Guards the fixed indices below. The shortest case, P -1, has exactly 24 lines: 22 before the
    // listing, its title and one operator line.
    ASSERT_GE(l.size(), 24u);
    EXPECT_EQ(l[5], " =>  Number of Space group: " + k.number);
    EXPECT_EQ(l[10], " =>         Crystal System: " + pad(k.system, 12));
    EXPECT_EQ(l[14], " =>         Lattice Symbol: " + k.lsym);
    EXPECT_EQ(l[15], " => Reduced Number of S.O.: " + k.nops);
    EXPECT_EQ(l[16], " =>   General multiplicity: " + k.mult);
    const std::size_t listing = 22;  // after the asymmetric unit
    EXPECT_EQ(l[listing], " => List of S.O. without inversion and lattice centring translations");
    EXPECT_EQ(l.size(), listing + 1 + static_cast<std::size_t>(k.operator_lines));
    // Padding holds for the half-filled and the wholly blank last line too.
    for (std::size_t i = listing + 1; i < l.size(); ++i) EXPECT_EQ(l[i].size(), 100u);
  }
}

TEST(space_group_report, centre_centring_block_and_short_pages) {
  // Setting 1 of this group has its inversion centre away from the origin, which brings in a line
  // with its position. The newlines at both ends of the searched text pin the whole line, not just
  // a part of it.
  auto g = build("P N N N:1");
  std::string s = captured([&] { write_spacegroup(*g); });
  EXPECT_NE(s.find("\n =>              Centre at: ( 1/4, 1/4, 1/4)\n"), std::string::npos);

  // A P group with the full flag: no centring translation, one blank line.
  g = build("P 1");
  // The long listing is expected here although the third argument is false; the calls that leave
  // the argument out expect the short one.
  std::vector<std::string> l = lines_of(captured([&] { write_spacegroup(*g, 6, false); }));
  ASSERT_GE(l.size(), 28u);
  // The centring block follows the same n/2+1 rule as the operators: no vector still gives one
  // line of 100 blanks, one vector gives one line, and three give two.
  EXPECT_EQ(l[22], " => Centring vectors:  0");
  EXPECT_EQ(l[23], std::string(100, ' '));
  EXPECT_EQ(l[24], "");
  EXPECT_EQ(l[25], " => List of all Symmetry Operators and Symmetry Symbols");
  EXPECT_EQ(l[27].substr(0, 49), pad(" => SYMM(  1): x,y,z", 49));
  EXPECT_EQ(l[27].substr(49, 8), "Symbol: ");

  // F: three translations on two lines, the second with one in its left half.
  g = build("F m -3 m");
  l = lines_of(captured([&] { write_spacegroup(*g, 6, true); }));
  EXPECT_EQ(l[22], " => Centring vectors:  3");
  EXPECT_EQ(l[23], pad(pad(" => Latt( 1): ( 0  , 1/2, 1/2)", 50) + " => Latt( 2): ( 1/2, 0  , 1/2)", 100));
  EXPECT_EQ(l[24], pad(" => Latt( 3): ( 1/2, 1/2, 0  )", 100));

  // Five reduced operators: three lines, the third with operator 5 on the left.
  space_group five;
  // Only the count and the texts are filled in, and the rest keeps its defaults, so the listing
  // must come from op_texts alone. The total is 22 lines of head, one title and 5/2+1 = 3 operator
  // lines, 26 in all.
  five.num_ops = 5;
  for (int i = 0; i < 5; ++i) five.op_texts[static_cast<std::size_t>(i)] = "x,y,z";
  l = lines_of(captured([&] { write_spacegroup(five); }));
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[25], pad(" => SYMM( 5): x,y,z", 100));
}

TEST(space_group_report, unconventional_centring_without_full_flag) {
  // A Z lattice writes its block (counting the zero vector) even in the
  // short report, which then lists the reduced set.
  auto g = std::make_unique<space_group>();
  // The pure translation makes the lattice a Z one, and the twofold is what remains in the reduced
  // set beside the identity.
  const std::vector<std::string> gens = {"x+1/2,y,z", "-x,-y,z"};
  set_spacegroup("", *g, gens, 2, "GEN");
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  const std::vector<std::string> l = lines_of(captured([&] { write_spacegroup(*g); }));
  ASSERT_EQ(l.size(), 27u);
  // The count is 2 with one vector printed, because the zero vector is counted but not listed; the
  // F block above counts 3 and prints 3. No empty line separates this block from the operator
  // list.
  EXPECT_EQ(l[22], " => Non-conventional Centring vectors:  2");
  EXPECT_EQ(l[23], pad(" => Latt( 1): ( 1/2, 0  , 0  )", 100));
  EXPECT_EQ(l[24], " => List of S.O. without inversion and lattice centring translations");
  EXPECT_EQ(l[25], pad(pad(" => SYMM( 1): x,y,z", 50) + " => SYMM( 2): -x,-y,z", 100));
  EXPECT_EQ(l[26], std::string(100, ' '));
}

TEST(space_group_wyckoff, orbits) {
  // 48 is the largest order of a crystallographic point group, enough for the images of one
  // position when centring copies are left out.
  std::array<text<40>, 48> pos;
  // Starts at a value no orbit can have, so a call that left the count alone would fail the check
  // for 0.
  int n = -1;
  auto g = build("P 1 21/c 1");
  wyckoff_orbit(*g, "", n, pos);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(pos[0].blank());

  // The representative is kept as written; its image under the site symmetry
  // is written without blanks and so counted as a further text.
  wyckoff_orbit(*g, "  0, 0, 0", n, pos);
  // The four operators send the origin to two points, 0,0,0 and 0,1/2,1/2. The kept text "0, 0, 0"
  // differs from the generated "0,0,0", which adds one: 3. Leading blanks are dropped, inner ones
  // stay.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pos[0].str(), "0, 0, 0");

  // Centred group: images that differ by a centring translation are one.
  g = build("C 1 2/m 1");
  wyckoff_orbit(*g, "0,y,0", n, pos);
  // The operators without centring give 0,y,0 and 0,-y,0, each twice. The copies at 1/2,y+1/2,0
  // and 1/2,-y+1/2,0 are not counted.
  EXPECT_EQ(n, 2);

  // The twofold positions of P 61 2 2 and P 65 2 2 have images at z = 1/12,
  // 5/12, ...: written so that they read back.
  for (std::string_view symbol : {"P 61 2 2", "P 65 2 2"}) {
    g = build(symbol);
    ASSERT_FALSE(symm_error);
    // Records that at least one twelfth was met; without it the loop could pass on positions that
    // never exercise this case.
    bool twelfths = false;
    for (int k = 0; k < g->wyckoff.num_orbits; ++k)
      for (int p = 0; p < g->wyckoff.orbits[static_cast<std::size_t>(k)].num_positions; ++p) {
        const std::string t = g->wyckoff.orbits[static_cast<std::size_t>(k)].positions[static_cast<std::size_t>(p)].str();
        EXPECT_EQ(t.find('*'), std::string::npos) << symbol << " " << t;
        twelfths = twelfths || t.find("/12") != std::string::npos;
        mat3i r;
        vec3f v;
        read_xsym(t, 1, r, v);
        (void)r;
        // Looks only at how the message begins; symm_error itself is not tested for these texts.
        EXPECT_NE(symm_error_message.str().find("Invalid"), 0u) << t;
      }
    EXPECT_TRUE(twelfths) << symbol;
  }
  // A constant no position can have (its 240ths are no int) is refused:
  // count 0 and the error; 1000 is still a position.
  g = build("P 1 21/c 1");
  // 100000000 x 240 is 2.4e10, beyond the int limit of about 2.1e9. The others would fit and are
  // refused by the range itself: -1001 and -1000.5 lie just outside, and 5000/3 is judged by its
  // value, about 1666.7.
  for (std::string_view bad : {"x,100000000,z", "0,0,-1001", "5000/3,y,z", "x,y,-1000.5"}) {
    SCOPED_TRACE(bad);
    // Clears the error left by the previous text, so the flag seen below comes from this call.
    init_err_symm();
    n = -1;
    wyckoff_orbit(*g, bad, n, pos);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(pos[0].blank());
    EXPECT_TRUE(symm_error);
    EXPECT_EQ(symm_error_message.str(), " The position " + std::string(bad) + " has a constant outside -1000 to 1000");
  }
  // The last refused text left symm_error set, and wyckoff_orbit keeps an error it finds, so the
  // check for no error needs a fresh state.
  init_err_symm();
  wyckoff_orbit(*g, "0,0,1000", n, pos);
  EXPECT_FALSE(symm_error);
  EXPECT_GT(n, 1);
  // The error state of the caller survives the expansion of a representative.
  symm_error = true;
  symm_error_message = " earlier failure";
  wyckoff_orbit(*g, "0,0,0", n, pos);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message.str(), " earlier failure");
}

TEST(space_group_wyckoff, report) {
  wyckoff_list w;
  // An empty list writes nothing at all, not even the title.
  EXPECT_EQ(captured([&] { write_wyckoff(w, "P 1"); }), "");
  w.num_orbits = 3;
  const char* texts[] = {"0,0,0", "1/2,0,0", "x,y,z"};
  for (int k = 0; k < 3; ++k) {
    wyckoff_site& s = w.orbits[static_cast<std::size_t>(k)];
    // The letter comes from the index (0 is a, 2 is c). The last orbit gets four positions so that
    // its coordinates, three to a line, run over onto a second line, which starts at offset 29
    // under the first coordinate.
    s.num_positions = k == 2 ? 4 : 1;
    s.multiplicity = s.num_positions * 2;
    for (int p = 0; p < s.num_positions; ++p) s.positions[static_cast<std::size_t>(p)] = texts[k];
  }
  const std::vector<std::string> expect = {
      "",
      " => Special Wyckoff Positions for P 2/m",
      "",
      "    Multp     Site        Representative Coordinates (centring translations excluded)",
      // The letter is right-justified in its field of 12 (columns 15-26).
      pad("      8", 25) + "c   " + pad("x,y,z", 20) + pad("x,y,z", 20) + "x,y,z",
      pad("", 29) + "x,y,z",
      "",
      pad("      2", 25) + "b   1/2,0,0",
      "",
      pad("      2", 25) + "a   0,0,0",
      "",
  };
  // The blanks after the symbol must not reach the title line.
  EXPECT_EQ(lines_of(captured([&] { write_wyckoff(w, "P 2/m   "); })), expect);
}

TEST(space_group_report, operator_lines_of_improper_operations_in_both_families) {
  // Element, Kovalev symbol and Seitz symbol come from the operation's number
  // in the family: the improper ones stand after the proper ones.
  const struct {
    // With 24 proper operations in the cubic family and 12 in the hexagonal one, the inversion is
    // 24+1 = h25 or 12+1 = h13. The mirror across z is the inversion times the twofold along z,
    // number 4, hence h28 or h16.
    const char* op;
    bool hexagonal;
    const char* line;
  } cases[] = {
      {"-x,-y,-z", false, "   2 ::  -1 :: h25 :: -x,-y,-z :: {-x,-y,-z|  0   0   0 }"},
      {"-x,-y,-z", true, "   2 ::  -1 :: h13 :: -x,-y,-z :: {-x  ,  -y,-z|  0   0   0 }"},
      {"x,y,-z+1/2", false, "   2 ::   m ( x, y, 0) :: h28 :: x,y,-z+1/2 :: { x, y,-z|  0   0  1/2}"},
      {"x,y,-z+1/2", true, "   2 ::   m ( x, y, 0) :: h16 :: x,y,-z+1/2 :: { x  ,   y,-z|  0   0  1/2}"},
      {"y,-x,-z", false, "   2 :: -4+ ( 0, 0, z) :: h38 :: y,-x,-z :: { y,-x,-z|  0   0   0 }"},
      {"-x,-y,z+1/2", true, "   2 ::   2 ( 0, 0, z) ::  h4 :: -x,-y,z+1/2 :: {-x  ,  -y, z|  0   0  1/2}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    // write_sym is given no family; it takes it from this global, which must therefore be set
    // before the call.
    current_hexagonal = c.hexagonal;
    const std::string s = captured([&] {
      mat3i r;
      vec3f t;
      read_xsym(c.op, 1, r, t);
      write_sym(6, 2, r, t, 0.0f, false);
    });
    // With false as the last argument the operator gives one line, and comparing the whole text
    // shows that nothing follows it.
    EXPECT_EQ(s, std::string(c.line) + "\n");
  }
  // Puts the shared flag back for the tests that run later in the same process.
  current_hexagonal = false;
}

TEST(space_group_report, one_operator_line) {
  current_hexagonal = false;
  const std::string s = captured([&] {
    mat3i r;
    vec3f t;
    read_xsym("-x,-y,z+1/2", 1, r, t);
    // The last argument true adds a second line, which carries the phase 0.5.
    write_sym(6, 2, r, t, 0.5f, true);
  });
  const std::vector<std::string> l = lines_of(s);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].substr(0, 8), "   2 :: ");
  EXPECT_NE(l[0].find(" :: -x,-y,z+1/2 :: "), std::string::npos);
  EXPECT_EQ(l[1].substr(0, 12), "      ( 2): ");
  // The phase closes the line, with four decimals and no blanks after it. Only the start and end
  // of this line are pinned, not the part between.
  EXPECT_EQ(l[1].substr(l[1].size() - 20), " MPhas:       0.5000");
}

}  // namespace
