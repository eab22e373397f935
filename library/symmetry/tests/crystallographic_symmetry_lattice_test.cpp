// Lattice and centring, crystal system, Laue class and point group, setting text.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"

namespace {

// Drops the translation and does not look at symm_error; a caller that needs to know of a failed
// reading has to test the flag itself.
mat3i xyz(std::string_view s) {
  mat3i r;
  read_xsym(s, 1, r);
  return r;
}
sym_oper xyz_op(std::string_view s) {
  sym_oper o;
  read_xsym(s, 1, o.rotation, o.translation);
  return o;
}
vec3f v3(float a, float b, float c) { return vec3f{{a, b, c}}; }

// Leading blanks and a minus sign are skipped, either case is accepted, and the first letter alone
// decides, so a whole Hermann-Mauguin or Hall symbol can be passed. The result is left in the
// current_lattice_* globals.
TEST(lattice, latsym_letters) {
  struct c {
    std::string_view symbol;
    int type;
    char letter;
    // Counts the null vector too: 1 for P, 2 for I, 4 for F.
    int count;
  };
  const c cases[] = {
      {"-P 2ac 2n", 1, 'P', 1}, {"f m -3 m", 7, 'F', 4}, {"  I 4/m", 5, 'I', 2}, {"R -3 m", 6, 'R', 3},
      {"a", 2, 'A', 2},         {"B", 3, 'B', 2},        {"-C 2y", 4, 'C', 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.symbol));
    // Raised on purpose, so that the check below proves that a successful latsym clears the flag.
    symm_error = true;
    latsym(k.symbol);
    EXPECT_FALSE(symm_error);
    EXPECT_EQ(current_lattice_type, k.type);
    EXPECT_EQ(current_lattice_letter[0], k.letter);
    EXPECT_EQ(current_num_lattice, k.count);
    EXPECT_EQ(current_lattice_vectors[0], v3(0, 0, 0));
  }
  // The order of the vectors is part of what is checked: for F the null vector comes first, (0,
  // 1/2, 1/2) second and (1/2, 1/2, 0) last.
  latsym("F");
  EXPECT_EQ(current_lattice_vectors[1], v3(0, 0.5f, 0.5f));
  EXPECT_EQ(current_lattice_vectors[3], v3(0.5f, 0.5f, 0));
  latsym("R");
  EXPECT_EQ(current_lattice_vectors[1], v3(2.0f / 3, 1.0f / 3, 1.0f / 3));
}

TEST(lattice, latsym_z_and_failures) {
  std::vector<vec3f> many(15, v3(0.25f, 0.25f, 0.25f));
  // Differs from the other fourteen, so that finding it at index 1 shows that the given vectors
  // follow the null vector in their own order.
  many[0] = v3(0.5f, 0.5f, 0.5f);
  latsym("z", 15, many);
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(current_lattice_type, 8);
  EXPECT_EQ(current_lattice_letter, "Z");
  // Fifteen vectors are offered, but the list ends at 12 entries: the null vector and the first
  // eleven.
  EXPECT_EQ(current_num_lattice, 12);
  EXPECT_EQ(current_lattice_vectors[1], v3(0.5f, 0.5f, 0.5f));
  // A count larger than the vectors passed takes only those passed.
  latsym("Z", 5, std::span<const vec3f>(many).first(2));
  // The count says 5 but the span holds 2, which with the null vector makes 3.
  EXPECT_EQ(current_num_lattice, 3);

  // Sets type 5 first, so that the failure after it can be seen to leave the type alone while it
  // resets the count to 1. The letter is stored as typed, "z", whereas the successful call above
  // stored "Z".
  latsym("I");
  latsym("z");
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, "Unconventional Lattice Symbol Z needs centring vectors");
  EXPECT_EQ(current_lattice_letter, "z");
  EXPECT_EQ(current_num_lattice, 1);
  EXPECT_EQ(current_lattice_type, 5);  // left as it was

  latsym("Q 2");
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, "Wrong Lattice Symbol Q");
  EXPECT_EQ(current_lattice_letter, "Q");
  EXPECT_EQ(current_num_lattice, 1);

  // No letter at all: the letter of the previous call.
  latsym("C");
  latsym(" - ");
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(current_lattice_letter, "C");
}

// A translation belongs to the lattice when it is a whole number of cells or differs by whole
// cells from a centring vector of the letter. (-1/3, 1/3, 1/3), for example, is (2/3, 1/3, 1/3)
// less one cell along x, so R accepts it.
TEST(lattice, lattice_trans_and_equiv_symop) {
  struct c {
    vec3f t;
    std::string_view letter;
    bool yes;
  };
  // The two Q and P rows with (1, 0, -2) show that whole-cell translations pass whatever the
  // letter. The last two rows bracket the tolerance: a deviation of 0.000005 passes, one of 0.0001
  // does not.
  const c cases[] = {
      {v3(0.5f, 0.5f, 1.5f), "I", true},   {v3(0.5f, 0.5f, 1.5f), "P", false}, {v3(1, 0, -2), "Q", true},
      {v3(1, 0, -2), "P", true},           {v3(0, 0.5f, -0.5f), "a", true},    {v3(0.5f, 0, 0.5f), "A", false},
      {v3(0.5f, 0.5f, 0), "c", true},      {v3(-1.0f / 3, 1.0f / 3, 1.0f / 3), "R", true},
      {v3(1.0f / 3, 2.0f / 3, 2.0f / 3), "r", true}, {v3(1.0f / 3, 1.0f / 3, 2.0f / 3), "R", false},
      {v3(0.5f, 1.5f, 0), "F", true},      {v3(0.5f, 0.5f, 0.5f), "F", false}, {v3(0.5f, 0.5f, 0.500005f), "I", true},
      {v3(0.5f, 0.5f, 0.5001f), "I", false},
  };
  for (const auto& k : cases) EXPECT_EQ(lattice_trans(k.t, k.letter), k.yes) << k.letter << k.t(1) << k.t(2) << k.t(3);

  const std::vector<vec3f> z = {v3(0.25f, 0.25f, 0.25f)};
  // For "Z" lattice_trans compares with the vectors that latsym stored last, so this call has to
  // come before the three checks.
  latsym("Z", 1, z);
  EXPECT_TRUE(lattice_trans(v3(0.25f, 1.25f, 0.25f), "Z"));
  EXPECT_FALSE(lattice_trans(v3(0.25f, 1.25f, 0.25f), "z"));  // upper case only
  // Twice the stored vector is not accepted: the vectors are compared as given, without forming
  // their multiples.
  EXPECT_FALSE(lattice_trans(v3(0.5f, 0.5f, 0.5f), "Z"));

  // Two operators are equivalent when their rotations are equal and their translations differ by a
  // lattice translation. The same pair differs by (1/2, 1/2, 0), which C has and P has not.
  EXPECT_TRUE(equiv_symop(xyz_op("x,y,z"), xyz_op("x+1/2,y+1/2,z"), "C"));
  EXPECT_FALSE(equiv_symop(xyz_op("x,y,z"), xyz_op("x+1/2,y+1/2,z"), "P"));
  // The translations (0, 0, 1/2) and (1, 0, -1/2) differ by (-1, 0, 1), whole cells, so P is
  // enough.
  EXPECT_TRUE(equiv_symop(xyz_op("-x,y,-z+1/2"), xyz_op("-x+1,y,-z-1/2"), "P"));
  EXPECT_FALSE(equiv_symop(xyz_op("-x,y,-z"), xyz_op("x,y,z"), "P"));
  // The translation part is a C centring vector, but the rotations differ in y, and that alone
  // makes the pair inequivalent.
  EXPECT_FALSE(equiv_symop(xyz_op("-x,y,-z"), xyz_op("-x+1/2,-y+1/2,-z"), "C"));
}

TEST(lattice, lattice_type_names) {
  struct c {
    // The centring vectors without the null vector; an empty list therefore means a primitive
    // lattice.
    std::vector<vec3f> v;
    // type is what get_lattice_type gives for the set as it stands, 'Z' when no standard letter
    // fits; conventional is the letter that max_conv_lattice_type finds inside the set. (1/4, 1/4,
    // 1/4) with (1/2, 1/2, 1/2) is 'Z' for the first and 'I' for the second.
    char type, conventional;
  };
  // Two of the three F vectors already give F. Where the set holds both a face centring and (1/2,
  // 1/2, 1/2), the expected letter is I.
  const c cases[] = {
      {{}, 'P', 'P'},
      {{v3(0, 0.5f, 0.5f)}, 'A', 'A'},
      {{v3(0, 0.5f, 0.5f), v3(0.5f, 0.5f, 0.5f)}, 'I', 'I'},
      {{v3(0, 0.5f, 0.5f), v3(0.5f, 0, 0.5f)}, 'F', 'F'},
      {{v3(0, 0.5f, 0.5f), v3(0.5f, 0, 0.5f), v3(0.5f, 0.5f, 0)}, 'F', 'F'},
      {{v3(2.0f / 3, 1.0f / 3, 1.0f / 3), v3(1.0f / 3, 2.0f / 3, 2.0f / 3)}, 'R', 'R'},
      {{v3(0, -0.5f, 0.5f)}, 'Z', 'P'},
      {{v3(0.25f, 0.25f, 0.25f), v3(0.5f, 0.5f, 0.5f)}, 'Z', 'I'},
      {{v3(0.5f, 0.5f, 0), v3(0.5f, 0.5f, 0.5f), v3(0, 0, 0.5f), v3(0.5f, 0, 0)}, 'Z', 'I'},
  };
  for (const auto& k : cases) {
    // "?" is no lattice letter, so an output that was not written fails the comparison.
    text<1> a("?"), b("?");
    get_lattice_type(static_cast<int>(k.v.size()), k.v, a);
    max_conv_lattice_type(static_cast<int>(k.v.size()), k.v, b);
    EXPECT_EQ(a[0], k.type) << k.v.size();
    EXPECT_EQ(b[0], k.conventional) << k.v.size();
  }
}

// get_centring_vectors completes a set in place: multiples and sums, reduced into the cell, are
// added behind the given vectors, and n grows to the new count. The null vector is never listed.
TEST(lattice, centring_vectors_closure) {
  struct c {
    std::vector<vec3f> given;
    int capacity;
    std::vector<vec3f> result;
  };
  // In the first row, doubling (1/3, 2/3, 2/3) gives (2/3, 4/3, 4/3), which reduces to (2/3, 1/3,
  // 1/3); the third multiple is the null vector and ends the series. In the last row three
  // independent halves generate eight translations, seven of them listed.
  const c cases[] = {
      {{v3(1.0f / 3, 2.0f / 3, 2.0f / 3)}, 4, {v3(1.0f / 3, 2.0f / 3, 2.0f / 3), v3(2.0f / 3, 1.0f / 3, 1.0f / 3)}},
      {{v3(0.5f, 0.5f, 0.5f)}, 4, {v3(0.5f, 0.5f, 0.5f)}},
      // The order of (3/4, 3/4, 0) is 4, not the rounded 4/3 of its largest inverse.
      {{v3(0.75f, 0.75f, 0)}, 4, {v3(0.75f, 0.75f, 0), v3(0.5f, 0.5f, 0), v3(0.25f, 0.25f, 0)}},
      {{v3(0.5f, 0.75f, 0)}, 4, {v3(0.5f, 0.75f, 0), v3(0, 0.5f, 0), v3(0.5f, 0.25f, 0)}},
      {{v3(0, 0.5f, 0.5f), v3(0.5f, 0, 0.5f)}, 4, {v3(0, 0.5f, 0.5f), v3(0.5f, 0, 0.5f), v3(0.5f, 0.5f, 0)}},
      // Never beyond the capacity.
      {{v3(0.25f, 0, 0)}, 2, {v3(0.25f, 0, 0), v3(0.5f, 0, 0)}},
      {{v3(0, 0.5f, 0.5f), v3(0.5f, 0, 0.5f), v3(0.5f, 0.5f, 0.5f)}, 7,
       {v3(0, 0.5f, 0.5f), v3(0.5f, 0, 0.5f), v3(0.5f, 0.5f, 0.5f), v3(0, 0.5f, 0), v3(0.5f, 0, 0),
        v3(0.5f, 0.5f, 0), v3(0, 0, 0.5f)}},
  };
  for (const auto& k : cases) {
    // The vector's size is the capacity that the routine may fill. The value 9 occurs in no
    // expected result, so a slot that is counted but not written shows up.
    std::vector<vec3f> v(static_cast<std::size_t>(k.capacity), v3(9, 9, 9));
    std::copy(k.given.begin(), k.given.end(), v.begin());
    int n = static_cast<int>(k.given.size());
    get_centring_vectors(n, v);
    // Has to stop the test on a mismatch, because the loop below indexes k.result up to n.
    ASSERT_EQ(n, static_cast<int>(k.result.size()));
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(v[i](j), k.result[i](j), 1e-6) << i;
  }
  // With a count of 0 the contents of the slots must not matter: (1/2, 0, 0) stands there and
  // still nothing is generated.
  std::vector<vec3f> none(3, v3(0.5f, 0, 0));
  int zero = 0;
  get_centring_vectors(zero, none);
  EXPECT_EQ(zero, 0);
}

// Rotations of operator texts separated by ";".
std::vector<mat3i> rotations_of(std::string_view list) {
  std::vector<mat3i> r;
  std::size_t p = 0;
  // The bound is inclusive so that a text without ";" is still read; after the last piece p is one
  // past the length.
  while (p <= list.size()) {
    const std::size_t q = std::min(list.find(';', p), list.size());
    r.push_back(xyz(list.substr(p, q - p)));
    p = q + 1;
  }
  return r;
}

// Each operator list is classified twice, as rotation matrices and as texts, and both ways must
// agree.
TEST(crystal_class, crystal_system_codes) {
  struct c {
    std::string_view ops;
    // Codes 5 and 6 share the letter 'h', so only the code separates a threefold from a sixfold
    // group. A threefold axis along the cell diagonal (z,x,y) also counts as 5.
    int code;
    char letter;
  };
  const c cases[] = {
      {"x,y,z", 1, 'a'},
      {"x,y,z;-x,-y,-z", 1, 'a'},
      {"x,y,z;-x,y,-z", 2, 'm'},
      {"x,y,z;x,-y,z", 2, 'm'},
      {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z", 3, 'o'},
      {"x,y,z;-y,x,z;-x,-y,z;y,-x,z", 4, 't'},
      {"x,y,z;-y,x-y,z;-x+y,-x,z", 5, 'h'},
      {"x,y,z;z,x,y;y,z,x", 5, 'h'},
      {"x,y,z;-y,x-y,z;-x+y,-x,z;-x,-y,z;y,-x+y,z;x-y,x,z", 6, 'h'},
      {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z;z,x,y;z,-x,-y;-z,-x,y;-z,x,-y;y,z,x;-y,z,-x;y,-z,-x;-y,-z,x", 7, 'c'},
      // A full list (centring and inversion copies included) names the same
      // system as its reduced set.
      {"x,y,z;-x,y,-z;-x,-y,-z;x,-y,z;x+1/2,y+1/2,z;-x+1/2,y+1/2,-z;-x+1/2,-y+1/2,-z;x+1/2,-y+1/2,z", 2, 'm'},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.ops));
    const auto r = rotations_of(k.ops);
    int code = 0;
    text<1> letter("?");
    // Clears whatever earlier calls left in the flag, so that the check after the classification
    // speaks for that call alone.
    init_err_symm();
    get_crystal_system_r_op(static_cast<int>(r.size()), r, code, letter);
    EXPECT_FALSE(symm_error);
    EXPECT_EQ(code, k.code);
    EXPECT_EQ(letter[0], k.letter);
    // The same from the texts.
    std::vector<std::string> texts;
    std::size_t p = 0;
    while (p <= k.ops.size()) {
      const std::size_t q = std::min(k.ops.find(';', p), k.ops.size());
      texts.emplace_back(k.ops.substr(p, q - p));
      p = q + 1;
    }
    int code2 = 0;
    text<1> letter2("?");
    get_crystal_system_r_st(static_cast<int>(texts.size()), texts, code2, letter2);
    EXPECT_EQ(code2, k.code);
    EXPECT_EQ(letter2, letter);
  }
}

TEST(crystal_class, crystal_system_failures) {
  // The second matrix doubles x: its determinant is 2, so it cannot be a symmetry rotation.
  std::vector<mat3i> r = {xyz("x,y,z"), mat3i::from_rows({2, 0, 0, 0, 1, 0, 0, 0, 1})};
  // Neither -5 nor "?" is a possible result; finding both unchanged shows that a failure leaves
  // the outputs alone.
  int code = -5;
  text<1> letter("?");
  get_crystal_system_r_op(2, r, code, letter);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " Axes rotation wrong");
  EXPECT_EQ(code, -5);
  EXPECT_EQ(letter, "?");
  // A text that does not read is reported, not classified.
  const std::array<text<40>, 3> texts = {text<40>("x,y,z"), text<40>("-x,y,-z+1/2}"), text<40>("x,-y,z")};
  get_crystal_system_r_st(3, texts, code, letter);
  EXPECT_TRUE(symm_error);
  // The flag is still up from the first half of the test, so it is the new message that ties the
  // error to the unreadable text.
  EXPECT_EQ(symm_error_message, " Invalid character... } in Sym. Op.");
  EXPECT_EQ(code, -5);
}

struct laue_case {
  std::string_view ops;  // the reduced set
  // With 1 the operators are the whole point group; with 0 or 2 the inversion is added to them.
  // "x,y,z" alone is thus "1" with 1 and "-1" with 2.
  int centric;
  // True for threefold and sixfold axes along z in hexagonal axes; false for the threefold axis
  // along the cell diagonal.
  bool hexagonal;
  std::string_view laue, pg;
};

// Point-group symbols depend on the orientation of the elements, not just on the type: a twofold
// axis along y between two mirrors is m2m. With threefold axes along z, y,x,-z gives 32 in class
// -3m, while -y,-x,-z gives 312 in class -31m. Several rows list the same operators in another
// order, since the answer must not depend on which one is met first.
const laue_case laue_cases[] = {
    {"x,y,z", 1, false, "-1", "1"},
    {"x,y,z", 2, false, "-1", "-1"},
    {"x,y,z;-x,y,-z", 1, false, "2/m", "2"},
    {"x,y,z;x,-y,z", 1, false, "2/m", "m"},
    {"x,y,z;-x,y,-z+1/2", 0, false, "2/m", "2/m"},
    {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z", 1, false, "mmm", "222"},
    {"x,y,z;-x,-y,z;x,-y,z;-x,y,z", 1, false, "mmm", "mm2"},
    {"x,y,z;-x,y,-z;x,y,-z;-x,y,z", 1, false, "mmm", "m2m"},
    {"x,y,z;x,-y,-z;x,-y,z;x,y,-z", 1, false, "mmm", "2mm"},
    {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z", 2, false, "mmm", "mmm"},
    {"x,y,z;-y,x,z;-x,-y,z;y,-x,z", 1, false, "4/m", "4"},
    {"x,y,z;y,-x,-z;-x,-y,z;-y,x,-z", 1, false, "4/m", "-4"},
    {"x,y,z;-y,x,z;-x,-y,z;y,-x,z;-x,y,-z;x,-y,-z;y,x,-z;-y,-x,-z", 1, false, "4/mmm", "422"},
    {"x,y,z;-y,x,z;-x,-y,z;y,-x,z;x,-y,z;-x,y,z;-y,-x,z;y,x,z", 1, false, "4/mmm", "4mm"},
    {"x,y,z;y,-x,-z;-x,-y,z;-y,x,-z;-x,y,-z;x,-y,-z;-y,-x,z;y,x,z", 1, false, "4/mmm", "-42m"},
    {"x,y,z;y,-x,-z;-x,-y,z;-y,x,-z;x,-y,z;-x,y,z;y,x,-z;-y,-x,-z", 1, false, "4/mmm", "-4m2"},
    // The mirror met first is -x,y,z (28) or x,-y,z (27): both are -4m2.
    {"x,y,z;y,-x,-z;-x,-y,z;-y,x,-z;y,x,-z;-y,-x,-z;-x,y,z;x,-y,z", 1, false, "4/mmm", "-4m2"},
    {"x,y,z;y,-x,-z;-x,-y,z;-y,x,-z;y,x,-z;-y,-x,-z;x,-y,z;-x,y,z", 1, false, "4/mmm", "-4m2"},
    {"x,y,z;-y,x,z;-x,-y,z;y,-x,z;-x,y,-z;x,-y,-z;y,x,-z;-y,-x,-z", 2, false, "4/mmm", "4/mmm"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z", 1, true, "-3", "3"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z", 2, true, "-3", "-3"},
    {"x,y,z;z,x,y;y,z,x", 1, false, "-3", "3"},
    {"x,y,z;z,x,y;y,z,x;-y,-x,-z;-x,-z,-y;-z,-y,-x", 1, false, "-3m", "32"},
    {"x,y,z;z,x,y;y,z,x;y,x,z;x,z,y;z,y,x", 1, false, "-3m", "3m"},
    {"x,y,z;z,x,y;y,z,x;y,x,z;x,z,y;z,y,x", 2, false, "-3m", "-3m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;y,x,-z;x-y,-y,-z;-x,-x+y,-z", 1, true, "-3m", "32"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-y,-x,-z;-x+y,y,-z;x,x-y,-z", 1, true, "-31m", "312"},
    // The first twofold axis is 35 or 36, not 34: still 312.
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-x+y,y,-z;x,x-y,-z;-y,-x,-z", 1, true, "-31m", "312"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-y,-x,z;-x+y,y,z;x,x-y,z", 1, true, "-3m", "3m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;y,x,z;x-y,-y,z;-x,-x+y,z", 1, true, "-31m", "31m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;x-y,-y,z;-x,-x+y,z;y,x,z", 1, true, "-31m", "31m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;y,x,z;x-y,-y,z;-x,-x+y,z", 2, true, "-31m", "-31m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-x,-x+y,z;x-y,-y,z;y,x,z", 2, true, "-31m", "-31m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-y,-x,z;-x+y,y,z;x,x-y,z", 2, true, "-3m", "-3m"},
    // A centric reduced set that holds the twofold axes instead of the mirrors.
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-y,-x,-z;-x+y,y,-z;x,x-y,-z", 2, true, "-31m", "-31m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;y,x,-z;x-y,-y,-z;-x,-x+y,-z", 2, true, "-3m", "-3m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-x,-y,z;y,-x+y,z;x-y,x,z", 1, true, "6/m", "6"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;x,y,-z;-y,x-y,-z;-x+y,-x,-z", 1, true, "6/m", "-6"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;x,y,-z;-y,x-y,-z;-x+y,-x,-z;y,x,-z;x-y,-y,-z;-x,-x+y,-z;y,x,z;x-y,-y,z;-x,-x+y,z",
     1, true, "6/mmm", "-62m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;x,y,-z;-y,x-y,-z;-x+y,-x,-z;-y,-x,z;-x+y,y,z;x,x-y,z;-y,-x,-z;-x+y,y,-z;x,x-y,-z",
     1, true, "6/mmm", "-6m2"},
    // The first twofold axis is 32 or 33: still -62m.
    {"x,y,z;-y,x-y,z;-x+y,-x,z;x,y,-z;-y,x-y,-z;-x+y,-x,-z;x-y,-y,-z;-x,-x+y,-z;y,x,-z;y,x,z;x-y,-y,z;-x,-x+y,z",
     1, true, "6/mmm", "-62m"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-x,-y,z;y,-x+y,z;x-y,x,z;y,x,-z;x-y,-y,-z;-x,-x+y,-z;-y,-x,-z;-x+y,y,-z;x,x-y,-z",
     1, true, "6/mmm", "622"},
    {"x,y,z;-y,x-y,z;-x+y,-x,z;-x,-y,z;y,-x+y,z;x-y,x,z;-y,-x,z;-x+y,y,z;x,x-y,z;y,x,z;x-y,-y,z;-x,-x+y,z",
     1, true, "6/mmm", "6mm"},
    {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z;z,x,y;z,-x,-y;-z,-x,y;-z,x,-y;y,z,x;-y,z,-x;y,-z,-x;-y,-z,x", 1, false,
     "m-3", "23"},
    {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z;z,x,y;z,-x,-y;-z,-x,y;-z,x,-y;y,z,x;-y,z,-x;y,-z,-x;-y,-z,x", 0, false,
     "m-3", "m-3"},
    {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z;z,x,y;z,-x,-y;-z,-x,y;-z,x,-y;y,z,x;-y,z,-x;y,-z,-x;-y,-z,x;"
     "y,x,-z;-y,-x,-z;y,-x,z;-y,x,z;x,z,-y;-x,z,y;-x,-z,-y;x,-z,y;z,y,-x;z,-y,x;-z,y,x;-z,-y,-x",
     1, false, "m-3m", "432"},
    {"x,y,z;-x,-y,z;-x,y,-z;x,-y,-z;z,x,y;z,-x,-y;-z,-x,y;-z,x,-y;y,z,x;-y,z,-x;y,-z,-x;-y,-z,x;"
     "y,x,z;-y,-x,z;y,-x,-z;-y,x,-z;x,z,y;-x,z,-y;-x,-z,y;x,-z,-y;z,y,x;z,-y,-x;-z,y,-x;-z,-y,x",
     1, false, "m-3m", "-43m"},
    // A full list of C2/m (centring and inversion copies included).
    {"x,y,z;-x,y,-z;-x,-y,-z;x,-y,z;x+1/2,y+1/2,z;-x+1/2,y+1/2,-z;-x+1/2,-y+1/2,-z;x+1/2,-y+1/2,z", 2, false,
     "2/m", "2/m"},
    // No branch: six operators that are not a point group.
    {"x,y,z;-y,x,z", 1, false, "", ""},
};

TEST(crystal_class, get_laue_pg_cases) {
  for (const auto& k : laue_cases) {
    SCOPED_TRACE(std::string(k.ops));
    // A new group for each case starts with num_ops at 0, so no operator of the previous case
    // remains.
    auto g = std::make_unique<space_group>();
    std::size_t p = 0;
    while (p <= k.ops.size()) {
      const std::size_t q = std::min(k.ops.find(';', p), k.ops.size());
      g->ops[static_cast<std::size_t>(g->num_ops++)] = xyz_op(k.ops.substr(p, q - p));
      // Stops at a text that was not read, since the classification would otherwise be judged on a
      // different group.
      ASSERT_FALSE(symm_error);
      p = q + 1;
    }
    // Both properties come from the table and are not derived from the operators, so a failure
    // here points to get_laue_pg.
    g->centric_code = k.centric;
    g->hexagonal = k.hexagonal;
    text<5> laue("?"), pg("?");
    // Raised so that the next check shows get_laue_pg clearing it. The row that matches no branch
    // also expects no error, just two blank texts.
    symm_error = true;
    get_laue_pg(*g, laue, pg);
    EXPECT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(laue, k.laue);
    EXPECT_EQ(pg, k.pg);
  }
}

TEST(crystal_class, get_laue_pg_failures) {
  auto g = std::make_unique<space_group>();
  text<5> laue("?"), pg("?");
  // The new group has no operators. Unlike the crystal-system routines, this one blanks its
  // outputs on that error, replacing the "?" marks.
  get_laue_pg(*g, laue, pg);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " No symmetry operators are given");
  EXPECT_TRUE(laue.blank());
  EXPECT_TRUE(pg.blank());
  g->num_ops = 2;
  g->ops[0] = xyz_op("x,y,z");
  // The last row is zero, so the determinant is 0 and the matrix matches no rotation.
  g->ops[1].rotation = mat3i::from_rows({1, 1, 0, 0, 1, 0, 0, 0, 0});
  get_laue_pg(*g, laue, pg);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " Rotation Not Determined");
}

// Both lookups give 0 for a name they do not know. The two lists differ: "-3m" is a point group
// but no Laue name, whereas "-3m1" is the reverse.
TEST(crystal_class, laue_and_point_group_numbers) {
  struct c {
    std::string_view symbol;
    int laue, pg;
  };
  // Leading blanks are dropped and text after the fifth character does not count: "  4/mmm" is
  // found, and "6/mmm xx" is read as "6/mmm". "m3m" and "m-3m" share Laue number 14, but only the
  // second is a point-group name.
  const c cases[] = {
      {"m3m", 14, 0}, {"m-3m", 14, 39}, {"m3", 13, 0},  {"-3m", 0, 23}, {"  4/mmm", 5, 18}, {"-3m1", 9, 0},
      {"-3 R", 6, 0}, {"-3m R", 7, 0},  {"-1", 1, 2},   {"1", 0, 1},    {"mm2", 0, 7},      {"6/mmm xx", 12, 34},
      {"", 0, 0},     {"-43m", 0, 38},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(get_laue_num(k.symbol), k.laue) << k.symbol;
    EXPECT_EQ(get_pointgroup_num(k.symbol), k.pg) << k.symbol;
  }
  text<5> t("keep");
  // Number 16 is valid and gives the older spelling "m3m", although get_laue_num turns that name
  // into 14; going from number to name and back need not return the same number.
  get_laue_str(16, t);
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(t, "m3m");
  // An invalid number raises the error and leaves t with the text of the last successful call.
  get_laue_str(0, t);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " Laue Number Incorrect");
  EXPECT_EQ(t, "m3m");
  get_pointgroup_str(33, t);
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(t, "-6m2");
  // One past the 39 point-group names, the smallest number that is too large.
  get_pointgroup_str(40, t);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " Point Group Number Incorrect");
  EXPECT_EQ(t, "-6m2");
}

TEST(crystal_class, setting_info) {
  const mat3f id = mat3f::identity();
  const std::string a = get_setting_info(id, vec3f{});
  EXPECT_EQ(a.substr(0, 16), "a'=a, b'=b, c'=c");
  // The axes part fills 16 characters here, so the origin label starts at position 16 and takes
  // 13.
  EXPECT_EQ(a.substr(16, 13), "  -> Origin: ");
  // Not symmetric, so that rows and columns give different texts. By default the new axes are read
  // from the rows, (1, 1, 0) giving a+b; with "IT" or "it" they are read from the columns, (1, -1,
  // 0) giving a-b. The mixed-case "It" is not recognised and gives the row form.
  const mat3f m = mat3f::from_rows({1, 1, 0, -1, 1, 0, 0, 0, 1});
  EXPECT_EQ(get_setting_info(m, vec3f{}).substr(0, 22), "a'=a+b, b'=-a+b, c'=c ");
  EXPECT_EQ(get_setting_info(m, vec3f{}, "IT matrix").substr(0, 22), "a'=a-b, b'=a+b, c'=c  ");
  EXPECT_EQ(get_setting_info(m, vec3f{}, "it").substr(0, 20), "a'=a-b, b'=a+b, c'=c");
  EXPECT_EQ(get_setting_info(m, vec3f{}, "It").substr(0, 20), "a'=a+b, b'=-a+b, c'=");
  // Fractional elements are written as divisions, 0.5 becoming a/2.
  const mat3f half = mat3f::from_rows({0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1});
  EXPECT_EQ(get_setting_info(half, vec3f{{0.25f, 0, 0}}).substr(0, 20), "a'=a/2, b'=b/2, c'=c");
  // The overload with a text output cuts the result to the field: "a'=a, b'=b" is exactly 10
  // characters.
  text<10> cut;
  get_setting_info(id, vec3f{}, cut);
  EXPECT_EQ(cut.view(), "a'=a, b'=b");
}

}  // namespace
