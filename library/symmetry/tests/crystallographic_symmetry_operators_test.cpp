// Records, error state, operator algebra and the symbol predicates.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "symmetry/crystallographic_symmetry.h"

namespace {

// Checks default records, the global error state, the operator algebra and the symbol and axis
// predicates against literal values. Operands are built row by row from nine integers, with a zero
// translation unless one is given. Halves and quarters are exact in binary and can be compared
// exactly, while thirds and tenths need a float tolerance. Failures come back through the shared
// globals symm_error and symm_error_message, so they have to be read before another call changes
// them.
mat3i rows(std::array<int, 9> r) { return mat3i::from_rows(r); }
sym_oper op(std::array<int, 9> r, vec3f t = {}) { return sym_oper{rows(r), t}; }

const std::array<int, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// No reset call is made: a freshly constructed record must already hold the unset state.
TEST(symmetry_records, reset_space_group) {
  const auto g = std::make_unique<space_group>();
  EXPECT_EQ(g->number, 0);
  EXPECT_EQ(g->hm_symbol, "unknown");
  EXPECT_EQ(g->hall_symbol, "unknown");
  EXPECT_EQ(g->crystal_system, "unknown");
  // The braced list needs pointers of one type, so the members looped over here must share a text
  // type.
  for (const auto* t : {&g->laue_class, &g->point_group, &g->table_setting}) EXPECT_EQ(*t, "?");
  EXPECT_EQ(g->setting_text, "?");
  EXPECT_EQ(g->lattice_letter, "?");
  EXPECT_EQ(g->lattice_symbol, "?");
  EXPECT_EQ(g->bravais_text, "?");
  EXPECT_EQ(g->centre_text, "?");
  EXPECT_EQ(g->centric_code, -1);
  EXPECT_FALSE(g->hexagonal);
  EXPECT_EQ(g->num_lattice + g->num_ops + g->multiplicity + g->num_gen + g->wyckoff.num_orbits, 0);
  // Runs over the full capacity rather than num_ops, which is 0 here, so the slots behind the
  // count are checked as well.
  for (int k = 0; k < max_sym_ops; ++k) {
    EXPECT_EQ(g->ops[k].rotation, mat3i{});
    EXPECT_EQ(g->ops[k].translation, vec3f{});
    EXPECT_EQ(g->op_texts[k], "?");
  }
  // The default asymmetric unit is the whole cell, from 0 to 1 on each axis.
  EXPECT_EQ(g->asym_unit[0], (vec3f{{0, 0, 0}}));
  EXPECT_EQ(g->asym_unit[1], (vec3f{{1, 1, 1}}));
  // Indices 25 and 47 need room for at least 26 orbits of 48 positions.
  EXPECT_TRUE(g->wyckoff.orbits[25].positions[47].blank());
}

TEST(symmetry_records, error_state_clears_to_blanks) {
  symm_error = true;
  symm_error_message = "something";
  init_err_symm();
  EXPECT_FALSE(symm_error);
  // view() shows the full width of 150 characters, so a cleared message is all blanks and not a
  // zero-length text.
  EXPECT_EQ(symm_error_message.view(), std::string(150, ' '));
}

// Types 1 and 8 have a text, while 0 and 9 just outside them give a blank one.
TEST(symmetry_records, bravais_texts_by_lattice_type) {
  EXPECT_EQ(bravais_text_of(1), "  P: { 000 }");
  EXPECT_EQ(bravais_text_of(5), "  I: { 000; 1/2 1/2 1/2 }+");
  EXPECT_EQ(bravais_text_of(8), "  Z: { 000;  Unconventional Z-centering vectors  }+");
  EXPECT_TRUE(bravais_text_of(0).blank());
  EXPECT_TRUE(bravais_text_of(9).blank());
}

// The result is R·p + t as it stands. In the second case the rows give -0.2 and 0.1 - 0.2 = -0.1,
// which stay negative, and z = 0.9 + 1/3 stays above 1.
TEST(operator_algebra, applyso_does_not_reduce) {
  const vec3f p = applyso(op({-1, 0, 0, 0, -1, 0, 0, 0, -1}), vec3f{{0.25f, 0.25f, 0.25f}});
  EXPECT_EQ(p, (vec3f{{-0.25f, -0.25f, -0.25f}}));
  const vec3f q = applyso(op({0, -1, 0, 1, -1, 0, 0, 0, 1}, {{0, 0, 1.0f / 3}}), vec3f{{0.1f, 0.2f, 0.9f}});
  EXPECT_FLOAT_EQ(q(1), -0.2f);
  EXPECT_FLOAT_EQ(q(2), -0.1f);
  EXPECT_FLOAT_EQ(q(3), 0.9f + 1.0f / 3);
}

// The order follows from determinant and trace. With determinant 1 the traces 3, -1, 0, 1, 2 mean
// 1, 2, 3, 4, 6; with determinant -1 the trace changes sign and so does the order, so a mirror
// with trace 1 gives -2. Other combinations give 0.
TEST(operator_algebra, axes_rotation_orders) {
  struct c { std::array<int, 9> r; int order; };
  const c cases[] = {
      {identity, 1},
      {{-1, 0, 0, 0, -1, 0, 0, 0, -1}, -1},
      {{1, 0, 0, 0, 1, 0, 0, 0, -1}, -2},
      {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, 2},
      {{0, 0, 1, 1, 0, 0, 0, 1, 0}, 3},    // z,x,y
      {{0, 0, -1, -1, 0, 0, 0, -1, 0}, -3},
      {{0, -1, 0, 1, 0, 0, 0, 0, 1}, 4},   // -y,x,z
      {{0, 1, 0, -1, 0, 0, 0, 0, -1}, -4},
      {{1, -1, 0, 1, 0, 0, 0, 0, 1}, 6},   // x-y,x,z
      {{-1, 1, 0, -1, 0, 0, 0, 0, -1}, -6},
      {{1, 0, 0, 0, 1, 0, 0, 0, 0}, 0},    // determinant 0
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{2, 1, 0, 1, 0, 0, 0, 0, 1}, 0},    // trace 3, determinant -1
      {{2, 0, 0, 0, 1, 0, 0, 0, 1}, 0},    // determinant 2
      {{1, 1, 0, 0, 1, 0, 0, 0, 1}, 1},    // only trace and determinant count
  };
  for (const auto& k : cases)
    EXPECT_EQ(axes_rotation(rows(k.r)), k.order) << k.r[0] << k.r[1] << k.r[2] << " " << k.r[3] << k.r[4]
                                                 << k.r[5] << " " << k.r[6] << k.r[7] << k.r[8];
}

// Translations 0.0002 apart count as equal and 0.0003 apart do not. Whole cells are not removed
// first, so 0 and 1 differ.
TEST(operator_algebra, equal_symop_tolerance) {
  struct c { float t1, t2; bool equal; };
  const c cases[] = {{0.5f, 0.5002f, true}, {0.5f, 0.5003f, false}, {0.0f, 1.0f, false}, {0.25f, 0.25f, true}};
  for (const auto& k : cases) {
    EXPECT_EQ(equal_symop(op(identity, {{0, k.t1, 0}}), op(identity, {{0, k.t2, 0}})), k.equal) << k.t1 << " " << k.t2;
  }
  EXPECT_FALSE(equal_symop(op(identity), op({1, 0, 0, 0, 1, 0, 0, 0, -1})));
}

// The count limits the search to the leading entries: list[1] is new against one entry and known
// against two. Zero and negative counts search nothing. Matching has the tolerance of equal_symop,
// so 0.50015 is known, but 1.5 is new because no lattice vector is taken off.
TEST(operator_algebra, is_new_op) {
  const sym_oper list[] = {op(identity), op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {{0, 0, 0.5f}}),
                           op({1, 0, 0, 0, -1, 0, 0, 0, 1})};
  EXPECT_TRUE(is_new_op(list[1], 0, list));
  EXPECT_TRUE(is_new_op(list[1], -3, list));
  EXPECT_TRUE(is_new_op(list[1], 1, list));
  EXPECT_FALSE(is_new_op(list[1], 2, list));
  EXPECT_FALSE(is_new_op(op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {{0, 0, 0.50015f}}), 3, list));
  EXPECT_TRUE(is_new_op(op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {{0, 0, 1.5f}}), 3, list));
  EXPECT_FALSE(is_new_op(list[2], 10, list));  // the count is clipped to the list
}

// The product has translation Ra·tb + ta. With the fourfold rotation as first factor the shift
// (1/2, 0, 0) is turned to (0, 1/2, 0); with the shift as first factor it is added last and stays
// on x.
TEST(operator_algebra, products_apply_the_second_first) {
  const sym_oper four = op({0, -1, 0, 1, 0, 0, 0, 0, 1});
  const sym_oper shift = op(identity, {{0.5f, 0, 0}});
  const sym_oper ab = product_symop(four, shift);
  EXPECT_EQ(ab.rotation, four.rotation);
  EXPECT_EQ(ab.translation, (vec3f{{0, 0.5f, 0}}));
  const sym_oper ba = product_symop(shift, four);
  EXPECT_EQ(ba.rotation, four.rotation);
  EXPECT_EQ(ba.translation, (vec3f{{0.5f, 0, 0}}));

  // 0.75 + 0.75 = 1.5 tells the variants apart: sym_prod reduces it to 0.5 by default, while a
  // false third argument keeps 1.5 as product_symop does.
  const sym_oper q = op(identity, {{0.75f, 0, 0}});
  EXPECT_EQ(sym_prod(q, q).translation, (vec3f{{0.5f, 0, 0}}));
  EXPECT_EQ(sym_prod(q, q, true).translation, (vec3f{{0.5f, 0, 0}}));
  EXPECT_EQ(sym_prod(q, q, false).translation, (vec3f{{1.5f, 0, 0}}));
  EXPECT_EQ(product_symop(q, q).translation, (vec3f{{1.5f, 0, 0}}));
  // Negative translations land in [0, 1).
  const sym_oper inv = op({-1, 0, 0, 0, -1, 0, 0, 0, -1});
  EXPECT_EQ(sym_prod(inv, op(identity, {{0.25f, 0, 1.0f}})).translation, (vec3f{{0.75f, 0, 0}}));
}

TEST(operator_algebra, inverse_symm) {
  mat3i r;
  vec3f t;
  // Raised beforehand so that the check below shows a successful inversion lowering it.
  symm_error = true;
  inverse_symm(rows({0, -1, 0, 1, -1, 0, 0, 0, 1}), vec3f{{0, 0, 1.0f / 3}}, r, t);
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(r, rows({-1, 1, 0, -1, 0, 0, 0, 0, 1}));
  // The inverse translation is -R⁻¹·t and is not brought into [0, 1): 1/3 becomes -1/3 and not
  // 2/3.
  EXPECT_FLOAT_EQ(t(3), -1.0f / 3);
  EXPECT_EQ(t(1), 0.0f);
  EXPECT_EQ(t(2), 0.0f);
  // Operator times its inverse is the identity.
  const sym_oper g = op({0, 1, 0, -1, 0, 0, 0, 0, -1}, {{0.5f, 0.25f, 0.75f}});
  inverse_symm(g.rotation, g.translation, r, t);
  const sym_oper e = product_symop(g, sym_oper{r, t});
  EXPECT_EQ(e.rotation, rows(identity));
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(e.translation(i), 0.0f, 1e-6);

  // Rows 1 and 2 are equal, so the determinant is 0. The outputs still hold the previous inverse
  // and must come back as zeros.
  inverse_symm(rows({1, 0, 0, 1, 0, 0, 0, 0, 1}), vec3f{{0.5f, 0, 0}}, r, t);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, "Inversion Matrix Failed");
  EXPECT_EQ(r, mat3i{});
  EXPECT_EQ(t, vec3f{});
}

// Components move into [0, 1), as -0.25 to 0.75 and 2.25 to 0.25. The code is written even for a
// count of 0, and its pointer may be omitted. A negative count changes nothing.
TEST(operator_algebra, mod_trans) {
  std::array<vec3f, 2> t = {vec3f{{-0.25f, 1.0f, 0.5f}}, vec3f{{2.25f, -1.0f, 0.0f}}};
  int code = -7;
  mod_trans(2, 0, t, &code);
  EXPECT_EQ(t[0], (vec3f{{0.75f, 0.0f, 0.5f}}));
  EXPECT_EQ(t[1], (vec3f{{0.25f, 0.0f, 0.0f}}));
  EXPECT_EQ(code, 2);
  mod_trans(0, 1, t, &code);
  EXPECT_EQ(code, 1);
  std::array<vec3f, 1> u = {vec3f{{-0.5f, 0, 0}}};
  mod_trans(-1, 1, u);
  EXPECT_EQ(u[0](1), -0.5f);
  mod_trans(5, 1, u);  // count clipped to the array
  EXPECT_EQ(u[0](1), 0.5f);
}

TEST(operator_algebra, spgr_equal_compares_operator_texts) {
  auto a = std::make_unique<space_group>();
  auto b = std::make_unique<space_group>();
  EXPECT_FALSE(spgr_equal(*a, *b));  // multiplicity 0
  const char* texts[] = {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"};
  a->multiplicity = b->multiplicity = 4;
  // The second list is the first in reverse, so equality must not depend on order.
  for (int k = 0; k < 4; ++k) {
    a->op_texts[k] = texts[k];
    b->op_texts[k] = texts[3 - k];
  }
  EXPECT_TRUE(spgr_equal(*a, *a));
  EXPECT_TRUE(spgr_equal(*a, *b));
  b->op_texts[0] = "x+1,-y,-z";  // same operator up to a lattice vector, other text
  EXPECT_FALSE(spgr_equal(*a, *b));
  b->op_texts[0] = "x,-y,-z";
  b->multiplicity = 3;
  EXPECT_FALSE(spgr_equal(*a, *b));
  // Duplicated texts do not make a smaller set equal.
  b->multiplicity = 4;
  // Now "-x,y,-z" stands twice and "x,-y,-z" is gone, so a text of the first group has no partner
  // although the counts agree.
  b->op_texts[0] = b->op_texts[1];
  EXPECT_FALSE(spgr_equal(*a, *b));
}

TEST(symbol_predicates, characters) {
  struct c { const char* s; bool axis, plane, xyz, digit; };
  // The leading character decides: "12" is a digit but no axis, "2   " is an axis, and " 2" is
  // neither. Plane letters need upper case, while x, y and z are taken in either case.
  const c cases[] = {
      {"6", true, false, false, true},  {"7", false, false, false, true}, {"0", false, false, false, true},
      {"2   ", true, false, false, true}, {"12", false, false, false, true}, {"M", false, true, false, false},
      {"m", false, false, false, false}, {"N", false, true, false, false}, {"x", false, false, true, false},
      {"Z", false, false, true, false},  {"w", false, false, false, false}, {" ", false, false, false, false},
      {" 2", false, false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.s);
    EXPECT_EQ(is_axis(k.s), k.axis);
    EXPECT_EQ(is_plane(k.s), k.plane);
    EXPECT_EQ(is_xyz(k.s), k.xyz);
    EXPECT_EQ(is_digit(k.s), k.digit);
  }
}

TEST(symbol_predicates, is_hexa) {
  const std::array<mat3i, 3> hexa = {rows(identity), rows({0, -1, 0, 1, -1, 0, 0, 0, 1}),
                                     rows({-1, 1, 0, -1, 0, 0, 0, 0, 1})};
  EXPECT_TRUE(is_hexa(3, hexa));
  EXPECT_FALSE(is_hexa(1, hexa));  // the first rotation is not looked at
  // The sixfold x-y,x,z, with two entries in column 1, would count in second place, as it does
  // below; in first place it is skipped.
  const std::array<mat3i, 2> first_only = {rows({1, -1, 0, 1, 0, 0, 0, 0, 1}), rows(identity)};
  EXPECT_FALSE(is_hexa(2, first_only));
  const std::array<mat3i, 3> cubic = {rows(identity), rows({0, 0, 1, 1, 0, 0, 0, 1, 0}),
                                      rows({0, -1, 0, 1, 0, 0, 0, 0, 1})};
  EXPECT_FALSE(is_hexa(3, cubic));
  // A column 3 with two entries does not count.
  const std::array<mat3i, 2> col3 = {rows(identity), rows({1, 0, 1, 0, 1, 1, 0, 0, 1})};
  EXPECT_FALSE(is_hexa(2, col3));
  std::array<sym_oper, 2> ops = {op(identity), op({1, -1, 0, 1, 0, 0, 0, 0, 1})};
  EXPECT_TRUE(is_hexa(2, ops));
  EXPECT_TRUE(is_hexa(9, ops));  // clipped
}

}  // namespace
