// Operator texts: reading "x,y,z", "u,v,w,phase" and symmetry codes; writing
// operators, real matrices, symmetry codes, products and point sets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "symmetry/crystallographic_symmetry.h"

namespace {

// Checks both directions between operators and their texts: the readers fill a rotation and a
// translation, phase or cell shift, and the writers turn such values back into text. Tables of
// cases cover the accepted spellings, the error messages and what the outputs hold after a
// failure. Two tests close the loop by writing a value, reading it back and comparing. Results are
// often preset to values no case expects, so an output that was not written is noticed.
mat3i rows(std::array<int, 9> r) { return mat3i::from_rows(r); }
const std::array<int, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// ---- read_xsym ----

struct xsym_case {
  std::string_view text;
  // Counted from 1: in "SYMM -x,-y,z" position 6 is the first minus sign. A start behind the end,
  // such as 7 for "x,y,z", counts as a blank field.
  int start;
  std::string_view error;  // empty: no error; otherwise the message
  // Compared after errors too. Rows read before the failure keep their values and later ones are
  // zero, so "x, y, a" leaves rows 1 and 2 filled.
  std::array<int, 9> rot;
  // Compared for accepted texts only; the zeros in the error cases are placeholders.
  std::array<float, 3> t;
};

// Translations are kept unreduced, so 3/2 stays 1.5 and 1/6 + 1 gives 7/6. The operators called
// wrong have determinant 0: "x, y" repeats y as its third row, and "x y z" puts all three letters
// into each row. A determinant of 2 from "2x, y, z" is accepted. An asterisk separates fields like
// a comma, and a missing denominator, as in "1/", is treated as zero.
const xsym_case xsym_cases[] = {
    {"x,y,z", 1, "", identity, {0, 0, 0}},
    {"X, Y, Z", 1, "", identity, {0, 0, 0}},
    {"-x+1/2, y, -z+1/4", 1, "", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0.5f, 0, 0.25f}},
    {"x-y, x, z+1/6", 1, "", {1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1.0f / 6}},
    {"1/2-x, y, z", 1, "", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, 0, 0}},
    {"-1/2+x, y, z", 1, "", identity, {-0.5f, 0, 0}},
    {"x+0.5, y, z", 1, "", identity, {0.5f, 0, 0}},
    {"x+.5, y, z", 1, "", identity, {0.5f, 0, 0}},
    {"x+1/12, y, z", 1, "", identity, {1.0f / 12, 0, 0}},
    {"x+3/2, y, z", 1, "", identity, {1.5f, 0, 0}},
    {"x-1/4, y, z", 1, "", identity, {-0.25f, 0, 0}},
    {"x-0.125,y+0.25,z-1", 1, "", identity, {-0.125f, 0.25f, -1.0f}},
    {"2x, y, z", 1, "", {2, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
    {"-2X+y,y,z", 1, "", {-2, 1, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
    {"SYMM -x,-y,z", 6, "", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0}},
    {"x*y*z", 1, "", identity, {0, 0, 0}},
    {"x,y,z,+1", 1, "", identity, {0, 0, 0}},          // a fourth item is ignored
    {"x,y,-x+z+1/3,abc", 1, "", {1, 0, 0, 0, 1, 0, -1, 0, 1}, {0, 0, 1.0f / 3}},
    {"-y , x-y ,  z + 2/3  ", 1, "", {0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 2.0f / 3}},
    // A field's translation is the sum of its terms (it was read as z+1/21).
    {"-x,-y,z+1/2+1", 1, "", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 1.5f}},
    {"x-y,x,z+1/6+1", 1, "", {1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 7.0f / 6}},
    {"1/2+x-1/4,y-0.5+1,z", 1, "", identity, {0.25f, 0.5f, 0}},
    {"x,x,z", 1, " The above operator is wrong: x,x,z", {1, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}},
    {"x, y", 1, " The above operator is wrong: x, y", {1, 0, 0, 0, 1, 0, 0, 1, 0}, {0, 0, 0}},
    {"x y z", 1, " The above operator is wrong: x y z", {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0}},
    {"x,,z", 1, " Blank operator field", {1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
    {"x,y,", 1, " Blank operator field", {1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0}},
    {"x,y,z", 7, " Blank operator field", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
    {"   ", 1, " Blank operator field", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
    {"x, y, a", 1, " Invalid character... a in Sym. Op.", {1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0}},
    {"x,y,z;", 1, " Invalid character... ; in Sym. Op.", identity, {0, 0, 0}},
    {"x\t,y,z", 1, " Invalid character... \t in Sym. Op.", {1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
    // A stray character in the field of the translation is an error, never a
    // silently lost translation.
    {"-x,y,-z+1/2}", 1, " Invalid character... } in Sym. Op.", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0}},
    // A zero denominator has no value.
    {"x+1/0,y,z", 1, " Zero denominator in Sym. Op.: x+1/0,y,z", {1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
    {"x,y+1/,z", 1, " Zero denominator in Sym. Op.: x,y+1/,z", {1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0}},
    // A run of digits far beyond any translation neither overflows nor fails.
    {"x+123456789012345678901234567890,y,z", 1, "", identity, {1.2345679e29f, 0, 0}},
};

TEST(operator_texts, read_xsym_cases) {
  for (const auto& c : xsym_cases) {
    SCOPED_TRACE(std::string(c.text));
    mat3i r;
    // No case expects 9, so a component left unwritten would fail the comparison.
    vec3f t{{9, 9, 9}};
    // Starts raised so that an accepted text must lower it.
    symm_error = true;
    read_xsym(c.text, c.start, r, t);
    EXPECT_EQ(symm_error, !c.error.empty()) << symm_error_message.str();
    if (!c.error.empty()) {
      EXPECT_EQ(symm_error_message, c.error);
    }
    EXPECT_EQ(r, rows(c.rot));
    // After an error the content of the translation is left open, so only the rotation above is
    // checked.
    if (c.error.empty()) {
      for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(t[i], c.t[i]);
    }
  }
}

// Without a translation argument the text may still contain one; it is parsed and dropped.
TEST(operator_texts, read_xsym_without_translation) {
  mat3i r;
  read_xsym("-y+1/2,x,z+3/4", 1, r);
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(r, rows({0, -1, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(operator_texts, read_xsym_long_text_is_cut_in_message) {
  const std::string long_text = "x,x," + std::string(130, 'z');
  mat3i r;
  read_xsym(long_text, 1, r);
  EXPECT_TRUE(symm_error);
  // The message holds 150 characters and its fixed part takes 30, so 120 of the 134 characters of
  // the input fit. The operator fails because rows 1 and 2 are both x.
  EXPECT_EQ(symm_error_message.view(), " The above operator is wrong: " + long_text.substr(0, 120));
}

// ---- read_msymm ----

TEST(operator_texts, read_msymm_cases) {
  struct c {
    std::string_view text;
    std::string_view error;
    std::array<int, 9> rot;
    float phase;
  };
  // A leading MSYM or DSYM is skipped in either case. The item after the last comma is the phase:
  // "u,v,w" gives w to it, reads 0 and leaves two components, so the matrix repeats v and is
  // singular. A phase that is no number gives 0, and words behind a number are ignored. The phase
  // is set even if the rotation is rejected, as for "x,y,z,1". Unlike in read_xsym, a numeric
  // coefficient is an invalid character.
  const c cases[] = {
      {"MSYM -u,-v,w,-1", "", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, -1.0f},
      {"  dsym u,-w,v, 0.5", "", {1, 0, 0, 0, 0, -1, 0, 1, 0}, 0.5f},
      {"u,v,w,+1.0", "", identity, 1.0f},
      {"U, V, W, 1", "", identity, 1.0f},
      {"u,v,w,abc", "", identity, 0.0f},
      {"-v,u,w,-1 extra", "", {0, -1, 0, 1, 0, 0, 0, 0, 1}, -1.0f},
      {"x,y,z,1", " Invalid character... x in Sym. Op.", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f},
      {"2u,v,w,1", " Invalid character... 2 in Sym. Op.", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f},
      {"u,v,w", " The above operator is wrong u,v,w", {1, 0, 0, 0, 1, 0, 0, 1, 0}, 0.0f},
      {"u v w", " Blank operator field u v w", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0f},
      {"u,,w,1", " Blank operator field u,,w,1", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.text));
    mat3i r;
    // No case expects 7, so the phase must be written on errors as well.
    float phase = 7;
    read_msymm(k.text, r, phase);
    EXPECT_EQ(symm_error, !k.error.empty()) << symm_error_message.str();
    if (!k.error.empty()) {
      EXPECT_EQ(symm_error_message, k.error);
    }
    EXPECT_EQ(r, rows(k.rot));
    EXPECT_FLOAT_EQ(phase, k.phase);
  }
}

// ---- symmetry codes ----

TEST(operator_texts, symmetry_codes_read) {
  struct c {
    std::string_view code;
    int number;
    std::array<float, 3> t;
  };
  // The digits behind the point are cell shifts with 5 added: "_2.565" is operator 2 moved by (0,
  // 1, 0). Missing digits mean no shift, and the underscore is optional. A blank or malformed code
  // gives operator 1 without shift, and not part of what it contains.
  const c cases[] = {
      {"_2.565", 2, {0, 1, 0}}, {"_3", 3, {0, 0, 0}},      {"4.456", 4, {-1, 0, 1}}, {"", 1, {0, 0, 0}},
      {"   ", 1, {0, 0, 0}},    {"  _12.654", 12, {1, 0, -1}}, {"_192", 192, {0, 0, 0}},
      {"_ab", 1, {0, 0, 0}},    {"_2.x", 1, {0, 0, 0}},    {"_.565", 1, {0, 0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.code));
    int n = -1;
    vec3f t{{9, 9, 9}};
    read_symtrans_code(k.code, n, t);
    EXPECT_EQ(n, k.number);
    EXPECT_EQ(t, (vec3f{{k.t[0], k.t[1], k.t[2]}}));
  }
}

TEST(operator_texts, symmetry_codes_write_and_read_back) {
  struct c {
    int number;
    std::array<float, 3> t;
    std::string_view code;
  };
  // Each shift is rounded and has 5 added, so 0.9999 becomes 6 and -1.0001 becomes 4. Halves round
  // away from zero: 0.5 gives 6 and -0.5 gives 4. Shifts from -5 to 4 fit one digit, while 6 would
  // need 11 and prints an asterisk. Numbers wider than three digits print asterisks too. Operator
  // 1 without shift, and numbers below 1, give an empty code.
  const c cases[] = {
      {2, {0, 0, 0}, "_2"},           {1, {0, 0, 0}, ""},           {1, {1, 0, 0}, "_1.655"},
      {3, {0, -1, 0}, "_3.545"},      {12, {0.9999f, 0, -1.0001f}, "_12.654"}, {0, {1, 0, 0}, ""},
      {-4, {0, 0, 0}, ""},            {192, {-5, 4, 0}, "_192.095"}, {1000, {0, 0, 0}, "_***"},
      {7, {6, 0, 0}, "_7.*55"},       {5, {0.5f, -0.5f, 0.49f}, "_5.645"},
  };
  for (const auto& k : cases) {
    const vec3f t{{k.t[0], k.t[1], k.t[2]}};
    const std::string code = write_symtrans_code(k.number, t);
    EXPECT_EQ(code, k.code) << k.number;
    // An empty code does not tell its number, and asterisks have lost theirs, so neither can be
    // read back.
    if (k.code.empty() || k.code.find('*') != std::string_view::npos) continue;
    int n = 0;
    vec3f back;
    read_symtrans_code(code, n, back);
    EXPECT_EQ(n, k.number);
    // The code stores whole cells, so the value read back equals the rounded shift and not the
    // original one.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(back(i), static_cast<float>(std::lround(t(i))));
  }
}

// ---- writing ----

TEST(operator_texts, get_symsymbi_cases) {
  struct c {
    std::array<int, 9> rot;
    std::array<float, 3> t;
    std::string_view text;
  };
  // Coefficients of 1 lose their digit and larger ones keep it, as in "-2x+y+1/2". A row without
  // letters starts with its translation and no plus sign. Whole cells are kept, so 1.0 gives
  // "x+1". A translation of 0.0002 counts as zero, and 0.123, which matches no listed fraction,
  // prints asterisks.
  const c cases[] = {
      {identity, {0, 0, 0}, "x,y,z"},
      {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0.5f}, "-x,-y,z+1/2"},
      {{1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1.0f / 6}, "x-y,x,z+1/6"},
      {{0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 0}, "-y,x-y,z"},
      {{-1, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 2.0f / 3}, "-x+y,-x,z+2/3"},
      {identity, {1.0f / 12, 0, 0}, "x+1/12,y,z"},
      {identity, {1.0f, 0, 0}, "x+1,y,z"},
      {identity, {-1.0f, 0, -0.25f}, "x-1,y,z-1/4"},
      {identity, {0.0002f, 0, 0}, "x,y,z"},
      {identity, {0.123f, 0, 0}, "x***/**,y,z"},
      {{2, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, "2x,y,z"},
      {{-2, 1, 0, 0, -1, 0, 0, 0, 1}, {0.5f, 0, 0}, "-2x+y+1/2,-y,z"},
      {{0, 2, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 0}, "2y,z,x"},
      {{0, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5f, 0, 0}, "1/2,y,z"},
      {{0, 0, -1, -1, 0, 0, 0, 1, 0}, {0.25f, 0.75f, 0.25f}, "-z+1/4,-x+3/4,y+1/4"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(get_symsymbi(rows(k.rot), vec3f{{k.t[0], k.t[1], k.t[2]}}), k.text);
  }
  // The target holds eight characters, so the text ends after the second comma.
  text<8> cut;
  get_symsymbi(rows({-1, 1, 0, -1, 0, 0, 0, 0, 1}), vec3f{{0, 0, 2.0f / 3}}, cut);
  EXPECT_EQ(cut.view(), "-x+y,-x,");
}

TEST(operator_texts, get_symsymbr_cases) {
  struct c {
    std::array<float, 9> m;
    std::array<float, 3> t;
    std::string_view text;
  };
  // Real coefficients are written as fractions around the letter: -1.5 gives "-3x/2". A row with
  // neither letter nor translation gives "0". Here 1/12 prints asterisks, although get_symsymbi
  // can write it. Equal rows are accepted, as in "x,x,1/4".
  const c cases[] = {
      {{1, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0.25f}, "x,x,1/4"},
      {{0.5f, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, "x/2,y,z"},
      {{-1.5f, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, "-3x/2,y,z"},
      {{0, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, "0,y,z"},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.0f / 12, 0, 0}, "x**/*,y,z"},
      {{1, -1, 0, 0, 2, 0, 0, 0, -1}, {0, -0.5f, 1}, "x-y,2y-1/2,-z+1"},
      {{0, -0.5f, 0, 0, 0, 0, 0, 0, 1}, {0, 0.5f, 0}, "-y/2,1/2,z"},
      {{1, 0.5f, 0, 0, 0, 0, 0, 0, -1}, {0, -1, 0}, "x+y/2,-1,-z"},
      {{-1, 0, 0, 0, 0.3333333f, 0, 0, 0, 1}, {0, 0, 0}, "-x,y/3,z"},
  };
  for (const auto& k : cases) {
    mat3f m = mat3f::from_rows(k.m);
    EXPECT_EQ(get_symsymbr(m, vec3f{{k.t[0], k.t[1], k.t[2]}}), k.text);
  }
}

// Both texts are read, multiplied with the second operator applied first, and written. -x turns
// the shift 1/2 into -1/2, which is reduced to 1/2 unless the third argument is false. In the
// third product the factors are inverses and 1/3 - 1/3 leaves no translation.
TEST(operator_texts, sym_prod_st) {
  EXPECT_EQ(sym_prod_st("-x,-y,z", "x+1/2,y,z"), "-x+1/2,-y,z");
  EXPECT_EQ(sym_prod_st("-x,-y,z", "x+1/2,y,z", false), "-x-1/2,-y,z");
  EXPECT_EQ(sym_prod_st("-y,x-y,z+1/3", "-x+y,-x,z-1/3"), "x,y,z");
  EXPECT_FALSE(symm_error);
  // A rejected first text is reported, and nothing is written; so is a
  // rejected second one.
  EXPECT_EQ(sym_prod_st("-x,y,-z+1/2}", "x,y,z"), "");
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " Invalid character... } in Sym. Op.");
  // The second operator is singular, so reading it fails and the product stays empty.
  EXPECT_EQ(sym_prod_st("x,y,z", "x,x,z"), "");
  EXPECT_TRUE(symm_error);
}

TEST(operator_texts, get_string_resolv_cases) {
  struct c {
    std::array<float, 3> t, cf;
    std::array<int, 3> v;
    std::string_view text;
  };
  // Each item is a coefficient times the variable numbered 1 to 3, plus a translation; with a zero
  // coefficient the translation stands alone. Coefficients 0.5 and 1 on the same variable become
  // "x,2x": their ratio is kept and the half is scaled away.
  const c cases[] = {
      {{0, 0, 0.25f}, {1, 1, 0}, {1, 1, 1}, "x,x,1/4"},
      {{0, 0, 0}, {1, -1, 1}, {1, 1, 3}, "x,-x,z"},
      {{0, 0, 0}, {0.5f, 1, 0}, {1, 1, 1}, "x,2x,0"},
      {{0.25f, 0, -0.5f}, {1, 2, 0}, {1, 1, 0}, "x+1/4,2x,-1/2"},
      {{0, 0.5f, 0}, {0, -1, 0}, {0, 2, 0}, "0,-y+1/2,0"},
      {{1.0f / 3, 2.0f / 3, 0}, {0, 0, 1}, {0, 0, 3}, "1/3,2/3,z"},
      {{0, 0, 0}, {1, 1, 1}, {1, 1, 4}, "x,x,"},  // no letter for an unknown variable
  };
  for (const auto& k : cases) {
    EXPECT_EQ(get_string_resolv(vec3f{{k.t[0], k.t[1], k.t[2]}}, vec3f{{k.cf[0], k.cf[1], k.cf[2]}},
                                vec3i{{k.v[0], k.v[1], k.v[2]}}),
              k.text);
  }
}

TEST(operator_texts, written_texts_read_back) {
  // Every operator of the holohedries with the translations that occur in
  // space groups survives writing and reading.
  const float ts[] = {0.0f, 0.5f, 0.25f, 0.75f, 1.0f / 3, 2.0f / 3, 1.0f / 6, 5.0f / 6, 1.0f / 8, 7.0f / 8};
  // 36 rotations, two signs and ten translations give 720 operators. The four matrices shared by
  // both families are covered twice.
  for (int n = 1; n <= 36; ++n) {
    for (int s = -1; s <= 1; s += 2) {
      mat3i r = reference_rotation(n);
      for (auto& e : r.a) e *= s;
      for (float t1 : ts) {
        // Mixes signs and brings in further fractions: 1/8 gives 1/8, -1/8 and 3/8, while 5/6
        // gives 5/6, -5/6 and -1/3.
        const vec3f t{{t1, -t1, 0.5f - t1}};
        const std::string txt = get_symsymbi(r, t);
        mat3i r2;
        vec3f t2;
        read_xsym(txt, 1, r2, t2);
        // Stops the test at once, since the matrix and translation of a text that was not read
        // mean nothing.
        ASSERT_FALSE(symm_error) << txt << ": " << symm_error_message.str();
        EXPECT_EQ(r2, r) << txt;
        // Thirds and sixths are rebuilt by division after the round trip, so a small float
        // difference is allowed; the integer rotation must match exactly.
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(t2(i), t(i), 1e-6) << txt;
      }
    }
  }
}

}  // namespace
