// The viewer's model: the element table, the vector functions, equivalent
// positions, the cell, box and group, quaternions and the trackball, the bond
// search. The oracle comparisons (cctbx, gemmi, scipy) are in viewer_oracle.py.
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/glimor_atomic_table.h"
#include "viewer/glimor_geometry.h"
#include "viewer/glimor_glatom.h"
#include "viewer/glimor_glbond.h"
#include "viewer/glimor_quaternion.h"
#include "viewer_test_util.h"

using namespace glimor_geometry;

namespace {

space_group group(const char* symbol) {
  space_group g;
  set_spacegroup(symbol, g);
  EXPECT_FALSE(symm_error) << symbol;
  return g;
}

void expect_vec(const vec3f& got, const vec3f& want, float tol, const char* where) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << where << " component " << i;
}

TEST(atomic_table, symbols_are_matched_exactly) {
  struct row {
    const char* symbol;
    std::array<float, 4> color;
    float radius;
  };
  const row rows[] = {
      {"Fe", {0.62f, 0.31f, 0.01f, 1}, 0.75f}, {"FE", {0.62f, 0.31f, 0.01f, 1}, 0.75f},
      {"fe", {0.5f, 0.5f, 0.5f, 1}, 1.0f},     {"O ", {0.8f, 0.1f, 0.1f, 1}, 1.26f},
      {"O", {0.8f, 0.1f, 0.1f, 1}, 1.26f},     {"o ", {0.5f, 0.5f, 0.5f, 1}, 1.0f},
      {"Os", {0.85f, 0.95f, 0.59f, 1}, 0.7f},  {"Rb", {0.55f, 0.05f, 0.59f, 1}, 1.7f},
      {"RB", {0.55f, 0.05f, 0.59f, 1}, 1.7f},  {"U ", {0.5f, 0.5f, 0.5f, 1}, 1.0f},
      {"Pu", {0.5f, 0.5f, 0.5f, 1}, 1.0f},     {"  ", {0.5f, 0.5f, 0.5f, 1}, 1.0f},
      {"Au", {0.55f, 0.45f, 0.59f, 1}, 1.0f},  {"O2", {0.5f, 0.5f, 0.5f, 1}, 1.0f},
      {"F-", {0.5f, 0.5f, 0.5f, 1}, 1.0f},     {"H ", {0.8f, 0.8f, 0.8f, 1}, 0.37f},
      {"HE", {0.8f, 0.8f, 0.8f, 1}, 0.32f},    {"Rn", {0.35f, 0.35f, 0.59f, 1}, 1.2f},
  };
  for (const row& r : rows) {
    EXPECT_EQ(glimor_atomic_table::get_color_from_symbol(r.symbol), r.color) << r.symbol;
    EXPECT_EQ(glimor_atomic_table::get_radius_from_symbol(r.symbol), r.radius) << r.symbol;
  }
  EXPECT_EQ(glimor_atomic_table::element_rows().size(), 86u);
}

TEST(geometry, vector_functions) {
  expect_vec(cart2spher({{0, 0, -2}}), {{2, 0, -90}}, 1e-5f, "-2z");
  expect_vec(cart2spher({{1, 1, 0}}), {{1.41421f, 45, 0}}, 1e-4f, "x+y");
  expect_vec(cart2spher({{0, 0, 0}}), {{0, 0, 90}}, 0, "zero");
  expect_vec(cart2spher({{0, -3, 0}}), {{3, -90, 0}}, 1e-4f, "-y");
  expect_vec(vect3d_vect_vect3d({{1, 0, 0}}, {{0, 1, 0}}), {{0, 0, 1}}, 0, "x cross y");
  EXPECT_FLOAT_EQ(vect3d_scal_vect3d({{1, 2, 3}}, {{4, -5, 6}}), 12);
  EXPECT_FLOAT_EQ(vect_norm_3d({{3, 4, 12}}), 13);
  expect_vec(vect_unit_3d({{0, 0, 5}}), {{0, 0, 1}}, 0, "unit");
}

TEST(glatom, equivalent_positions) {
  using glimor_glatom::gl_atom;
  gl_atom a;
  glimor_glatom::new_gl_atom("Fe1", "Fe", {{0.1f, 0.2f, 0.3f}}, 0.75f, {1, 0, 0, 1}, group("P 1"), a);
  EXPECT_EQ(a.n_eq, 1);
  EXPECT_EQ(a.label.view(), "Fe1       ");
  // The origin of F m -3 m: itself first, then the three centring images.
  glimor_glatom::new_gl_atom("Na", "Na", {{0, 0, 0}}, 1, {1, 1, 1, 1}, group("F m -3 m"), a);
  ASSERT_EQ(a.n_eq, 4);
  EXPECT_EQ(a.xf_eq[0], (vec3f{{0, 0, 0}}));
  for (int i = 1; i < 4; ++i) {
    const vec3f& p = a.xf_eq[static_cast<std::size_t>(i)];
    EXPECT_FLOAT_EQ(p[0] + p[1] + p[2], 1.0f) << i;
  }
  // A position outside the cell is stored reduced.
  glimor_glatom::new_gl_atom("O1", "O", {{1.25f, -0.5f, 0.0f}}, 1, {1, 1, 1, 1}, group("P 1"), a);
  EXPECT_EQ(a.xf, (vec3f{{0.25f, 0.5f, 0.0f}}));
  EXPECT_EQ(a.xf_eq[0], a.xf);
  // Images 0.0001 apart merge, 0.0003 apart stay (P -1: 2x apart on x).
  glimor_glatom::new_gl_atom("A", "C", {{0.00005f, 0.5f, 0.5f}}, 1, {1, 1, 1, 1}, group("P -1"), a);
  EXPECT_EQ(a.n_eq, 1);
  glimor_glatom::new_gl_atom("A", "C", {{0.00015f, 0.5f, 0.5f}}, 1, {1, 1, 1, 1}, group("P -1"), a);
  EXPECT_EQ(a.n_eq, 2);
}

TEST(glatom, images_a_lattice_translation_apart_at_a_face_are_one) {
  // -1e-6 reduces to 0.999999 in single precision: the same position as 0.
  glimor_glatom::gl_atom a;
  glimor_glatom::new_gl_atom("A", "C", {{1e-6f, 0.5f, 0.5f}}, 1, {1, 1, 1, 1}, group("P -1"), a);
  EXPECT_EQ(a.n_eq, 1) << "the centre of symmetry at (0, 1/2, 1/2)";
  glimor_glatom::new_gl_atom("Cl", "Cl", {{0.5f, 0.5f, 0.99999f}}, 1, {1, 1, 1, 1}, group("F m -3 m"), a);
  EXPECT_EQ(a.n_eq, 4);
}

class metrix : public viewer_scene {};

TEST_F(metrix, cells_and_their_matrices) {
  using namespace glimor_metrix;
  struct row {
    std::array<float, 3> l, a;
    std::array<float, 9> rows;
    float volume;
  };
  const row rows[] = {
      {{10, 10, 10}, {90, 90, 90}, {10, 0, 0, 0, 10, 0, 0, 0, 10}, 1000},
      {{3, 3, 5}, {90, 90, 120}, {3, -1.5f, 0, 0, 2.59808f, 0, 0, 0, 5}, 38.9711f},
      {{5, 6, 7}, {90, 100, 90}, {5, 0, -1.21554f, 0, 6, 0, 0, 0, 6.89365f}, 206.8096f},
  };
  for (const row& r : rows) {
    define_cell(r.l, r.a);
    ASSERT_TRUE(current_cell);
    EXPECT_NEAR(current_cell->volume, r.volume, 2e-3f);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(current_cell->orth_matrix(i + 1, j + 1), r.rows[static_cast<std::size_t>(3 * i + j)], 1e-4f)
            << r.l[0] << " " << i << j;
    EXPECT_EQ(cell_changed, 1);
  }
  // Refusals change nothing, not even the flag.
  cell_changed = 0;
  define_cell({5, 6, 7}, {90, 90, 0});
  define_cell({-1, 6, 7}, {90, 90, 90});
  EXPECT_EQ(cell_changed, 0);
  EXPECT_EQ(current_cell->angles[1], 100.0f);
}

TEST_F(metrix, box_group_and_conversions) {
  using namespace glimor_metrix;
  // Without a cell the conversion is the identity and sizes are fractions.
  expect_vec(f2c_r({{0.5f, 2, -1}}), {{0.5f, 2, -1}}, 0, "no cell");
  define_box(0, 2, 0, 1, -1, 0.5f);
  EXPECT_EQ(box_changed, 1);
  EXPECT_DOUBLE_EQ(*current_maxsize, 2.0);
  define_cell({5, 6, 7}, {90, 90, 90});
  EXPECT_DOUBLE_EQ(*current_maxsize, 10.5);
  expect_vec(*current_baricentre, {{5, 3, -1.75f}}, 1e-5f, "centre");
  EXPECT_TRUE(in_limit({{2, 1, 0.5f}}));   // on the faces
  EXPECT_FALSE(in_limit({{2.0001f, 1, 0}}));
  EXPECT_FALSE(in_limit({{NAN, 0.5f, 0}}));
  // Reversed limits: nothing is inside and the size is negative.
  define_box(1, 0, 1, 0, 1, 0);
  EXPECT_FALSE(in_limit({{0.5f, 0.5f, 0.5f}}));
  EXPECT_LT(*current_maxsize, 0.0);
  box_changed = 0;
  init_box();
  EXPECT_EQ(box_changed, 0);
  const auto iv = intersect_volume({{0.5f, 0.25f, 0.75f}}, {{1, 0, 1}});
  expect_vec(iv[0], {{0, 0.25f, 0.75f}}, 0, "x low");
  expect_vec(iv[1], {{1, 0.25f, 0.75f}}, 0, "x high");
  expect_vec(iv[2], {{0, 0, 0}}, 0, "no y");
  expect_vec(iv[5], {{0.5f, 0.25f, 1}}, 0, "z high");
  // An unknown symbol gives P 1 and still sets the flag; generators build a group.
  define_spacegroup("P 21/c");
  EXPECT_EQ(current_space_group->multiplicity, 4);
  spacegroup_changed = 0;
  define_spacegroup("Q 7 7 7");
  EXPECT_EQ(spacegroup_changed, 1);
  EXPECT_EQ(current_space_group->multiplicity, 1);
  const std::vector<std::string> ops{"-x,-y,z", "-x,y,-z"};
  define_spacegroup("gen", ops, 2);
  EXPECT_EQ(current_space_group->multiplicity, 4);
  define_spacegroup("gen", std::vector<std::string>{"x,y,q"}, 1);
  EXPECT_EQ(current_space_group->multiplicity, 1);
}

TEST(quaternion, algebra) {
  using namespace glimor_quaternion;
  const quaternion q = q_from_rot(90, {{0, 0, 2}});
  EXPECT_NEAR(q[0], 0.70711f, 1e-5f);
  EXPECT_NEAR(q[3], 0.70711f, 1e-5f);
  float angle;
  vec3f axis;
  rot_from_q(q, angle, axis);
  EXPECT_NEAR(angle, 90, 1e-3f);
  expect_vec(axis, {{0, 0, 1}}, 1e-5f, "axis");
  rot_from_q({1, 0, 0, 0}, angle, axis);
  EXPECT_EQ(angle, 0);
  expect_vec(axis, {{0, 0, 0}}, 0, "identity axis");
  EXPECT_EQ(q_from_rot(30, {{0, 0, 0}}), (quaternion{1, 0, 0, 0}));
  std::array<float, 16> m;
  quat2mat({1, 0, 0, 0}, m);
  EXPECT_EQ(m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  quat2mat(q, m);  // x onto y: column 1 is (0, 1, 0)
  EXPECT_NEAR(m[0], 0, 1e-6f);
  EXPECT_NEAR(m[1], 1, 1e-6f);
  expect_vec(q_rot_vect(q, {{1, 0, 0}}), {{0, 1, 0}}, 1e-6f, "rotated x");
  // Not commutative: dq after q.
  const quaternion x90 = q_from_rot(90, {{1, 0, 0}});
  EXPECT_NE(q_mult_q(x90, q), q_mult_q(q, x90));
  expect_vec(q_rot_vect(q_mult_q(x90, q), {{1, 0, 0}}), {{0, 0, 1}}, 1e-6f, "z90 then x90");
}

TEST(trackball, hemisphere_and_drag) {
  using namespace glimor_trackball;
  vec3f p;
  viewport2hemi(100, 50, 200, 100, p);
  expect_vec(p, {{0, 0, 1}}, 0, "centre");
  viewport2hemi(200, 50, 200, 100, p);
  expect_vec(p, {{1, 0, 0}}, 0, "right edge");
  viewport2hemi(-5, 50, 200, 100, p);
  EXPECT_EQ(p[0], -1);
  viewport2hemi(200, 0, 200, 100, p);
  expect_vec(p, {{0.70711f, 0.70711f, 0}}, 1e-5f, "corner");
  quaternion dq;
  calc_rot_param({{0.3f, 0.2f, 0.1f}}, {{0.3f, 0.2f, 0.1f}}, dq);
  EXPECT_EQ(dq, (quaternion{1, 0, 0, 0}));
  // Opposite rim points have no axis: no turn, and the view stays valid.
  calc_rot_param({{1, 0, 0}}, {{-1, 0, 0}}, dq);
  EXPECT_EQ(dq, (quaternion{1, 0, 0, 0}));
  // Centre to the middle of the right edge: 159.1 degrees about y.
  calc_rot_param({{0, 0, 1}}, {{1, 0, 0}}, dq);
  float angle;
  vec3f axis;
  glimor_quaternion::rot_from_q(dq, angle, axis);
  EXPECT_NEAR(angle, 159.1f, 0.05f);
  expect_vec(axis, {{0, 1, 0}}, 1e-5f, "about y");
  // Many drag steps keep the view a unit quaternion.
  quaternion view{1, 0, 0, 0};
  for (int i = 0; i < 2000; ++i) drag_view(view, 100 + i % 7, 50, 103 + i % 7, 52, 200, 100);
  EXPECT_NEAR(view[0] * view[0] + view[1] * view[1] + view[2] * view[2] + view[3] * view[3], 1.0f, 1e-6f);
  drag_view(view, 200, 50, 0, 50, 200, 100);
  for (float v : view) EXPECT_TRUE(std::isfinite(v));
}

class bond_search : public viewer_scene {};

TEST_F(bond_search, pairs_ranges_and_order) {
  using glimor_glatom::gl_atom;
  using glimor_glbond::gl_bond;
  glimor_metrix::define_cell({3, 3, 3}, {90, 90, 90});
  const space_group p1 = group("P 1");
  gl_atom a, b;
  glimor_glatom::new_gl_atom("A", "Fe", {{0, 0, 0}}, 1, {1, 0, 0, 1}, p1, a);
  glimor_glatom::new_gl_atom("B", "O", {{0.5f, 0, 0}}, 1, {0, 0, 1, 1}, p1, b);
  std::vector<gl_bond> bonds;
  // Two images of B at 1.5 A, found by -x and +x translations, in t order.
  glimor_glbond::new_gl_bonds(std::vector{a}, std::vector{b}, 0, 1.5f, bonds, 0);
  ASSERT_EQ(bonds.size(), 1u);
  ASSERT_EQ(bonds[0].xf.size(), 2u);
  EXPECT_EQ(bonds[0].xf[0], (std::array<float, 6>{0, 0, 0, -0.5f, 0, 0}));
  EXPECT_EQ(bonds[0].xf[1], (std::array<float, 6>{0, 0, 0, 0.5f, 0, 0}));
  EXPECT_EQ(bonds[0].color1, (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(bonds[0].color2, (std::array<float, 4>{0, 0, 1, 1}));
  // Exactly dmin and dmax are in; a range that misses gives one zero segment.
  glimor_glbond::new_gl_bonds(std::vector{a}, std::vector{b}, 1.5f, 1.5f, bonds, 0);
  EXPECT_EQ(bonds[0].xf.size(), 2u);
  glimor_glbond::new_gl_bonds(std::vector{a}, std::vector{b}, 1.6f, 2.0f, bonds, 0);
  ASSERT_EQ(bonds[0].xf.size(), 1u);
  EXPECT_EQ(bonds[0].xf[0], (std::array<float, 6>{0, 0, 0, 0, 0, 0}));
  // The same atom: its translations onto itself (+t and -t), never itself at 0.
  glimor_glbond::new_gl_bonds(std::vector{a}, std::vector{a}, 0, 3.0f, bonds, 0);
  ASSERT_EQ(bonds.size(), 1u);
  EXPECT_EQ(bonds[0].xf.size(), 6u);
  // A given colour for both halves; CONN counts with the same symbols.
  const std::array<float, 4> red{1, 0, 0, 1};
  glimor_glbond::new_gl_bonds(std::vector{a}, std::vector{b}, 0, 1.5f, bonds, 0, &red);
  EXPECT_EQ(bonds[0].color2, red);
  std::vector<gl_atom> fe(2, a), o(3, b);
  glimor_glbond::new_gl_bonds(fe, o, 0, 2, bonds, 1);
  EXPECT_EQ(bonds.size(), 6u);
  glimor_glbond::new_gl_bonds(o, o, 0, 2, bonds, 1);
  EXPECT_EQ(bonds.size(), 6u);
  // Two cells away is out of reach.
  glimor_metrix::define_cell({0.5f, 10, 10}, {90, 90, 90});
  glimor_glbond::new_gl_bonds(std::vector{a}, std::vector{a}, 0, 1.2f, bonds, 0);
  EXPECT_EQ(bonds[0].xf.size(), 2u) << "+-1 cell only, not +-2";
}

// Two atoms within 0.01 of each other count as one, even when one sits on a
// centre of symmetry (one position) and the other just off it (two): the
// second's positions pair only with the first's that exist.
TEST_F(bond_search, one_atom_of_fewer_positions) {
  using glimor_glatom::gl_atom;
  glimor_metrix::define_cell({3, 3, 3}, {90, 90, 90});
  const space_group pb = group("P -1");
  gl_atom on, off;
  glimor_glatom::new_gl_atom("A", "Fe", {{0, 0, 0}}, 1, {1, 0, 0, 1}, pb, on);
  glimor_glatom::new_gl_atom("B", "Fe", {{0.005f, 0, 0}}, 1, {1, 0, 0, 1}, pb, off);
  ASSERT_EQ(on.n_eq, 1);
  ASSERT_EQ(off.n_eq, 2);
  std::vector<glimor_glbond::gl_bond> bonds;
  glimor_glbond::new_gl_bonds(std::vector{off}, std::vector{on}, 0, 3.0f, bonds, 0);
  ASSERT_EQ(bonds.size(), 1u);
  // Each of B's positions meets A at 0.015 A and at 2.985 A (across a face).
  ASSERT_EQ(bonds[0].xf.size(), 4u);
  for (const auto& s : bonds[0].xf) EXPECT_EQ(s[4], 0.0f);
}

}  // namespace
