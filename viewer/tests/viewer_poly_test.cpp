// Coordination polyhedra and their list through the recording shim: rutile's
// TiO6 octahedra around both centres and their copies over the box, BOND-only
// and unbonded atoms, too few and coplanar neighbours, the polyhedra built
// again when the bonds change, the main list after pop, the POLY lines.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "viewer/glimor_chull3d.h"
#include "viewer/glimor_glpoly.h"
#include "viewer_test_util.h"

namespace {

namespace at = glimor_atom_tree;
namespace bt = glimor_bond_tree;
namespace mx = glimor_metrix;
namespace pt = glimor_poly_tree;

int triangles(unsigned id) {
  int n = 0;
  for (const auto& c : gl_shim::list(id)) n += c.name == "glBegin" && c.args[0] == GL_TRIANGLES;
  return n;
}

class polyhedra : public viewer_scene {
 protected:
  void rutile() {
    mx::define_cell({4.5937f, 4.5937f, 2.9582f}, {90, 90, 90});
    mx::define_spacegroup("P 42/m n m");
    at::push_atom("Ti1", "Ti", {{0, 0, 0}}, 1, 0);
    at::push_atom("O1", "O", {{0.30506f, 0.30506f, 0}}, 1, 0);
  }
  void TearDown() override {
    glimor_chull3d::clean_up_hull();
    viewer_scene::TearDown();
  }
};

TEST_F(polyhedra, rutile_octahedra_around_both_centres) {
  rutile();
  bt::push_bond_by_symbol("Ti", "O", 0, 2.1f, 1, 0);
  pt::push_poly("Ti1", 0);
  ASSERT_EQ(pt::poly_count(), 1);
  const glimor_glpoly::poly_set& p = pt::poly_list_head->poly.at(0);
  ASSERT_EQ(p.x_center.size(), 2u);
  EXPECT_EQ(p.nv, 6);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_EQ(p.xf[j].size(), 6u) << "centre " << j;
    EXPECT_EQ(triangles(p.dlist[j]), 8) << "centre " << j;
  }
  EXPECT_EQ(p.color, (std::array<float, 4>{0.28f, 0.38f, 0.48f, 1}));  // the Ti colour
  // The default box: the corner centre at the 8 corners, the body centre once.
  EXPECT_EQ(gl_shim::called_lists(pt::poly_list_head->dlist).size(), 9u);
  std::ostringstream out;
  pt::write_poly_list(out);
  EXPECT_EQ(out.str(), "POLY Ti1        COLOR 0.280 0.380 0.480 1.000           EDGE EDGECOL 0.000 0.000 0.000 RADIUS 1.000\n");
  // A box -0.5..1.5 on x: translations -1..1 on x; the corner centre keeps
  // its 8 places, the body centre has 3 (x = -0.5, 0.5 and 1.5).
  mx::define_box(-0.5f, 1.5f, 0, 1, 0, 1);
  glimor_display::display();
  EXPECT_EQ(gl_shim::called_lists(pt::poly_list_head->dlist).size(), 8u + 3u);
}

TEST_F(polyhedra, bonds_decide_what_is_built) {
  rutile();
  pt::push_poly("Ti1", 0);
  EXPECT_EQ(pt::poly_count(), 0) << "no bond: nothing";
  pt::push_poly("Xx", 0);
  EXPECT_EQ(pt::poly_count(), 0) << "no atom: nothing";
  // A BOND naming the centre second adds no vertex; first, it does.
  bt::push_bond_by_label("O1", "Ti1", 0, 2.1f, 1, 0);
  pt::push_poly("Ti1", 0);
  EXPECT_EQ(pt::poly_count(), 0);
  bt::push_bond_by_label("Ti1", "O1", 0, 2.1f, 1, 0);
  const std::array<float, 4> blue{0, 0, 1, 0.5f};
  pt::push_poly("Ti1", 1, &blue, 0);
  ASSERT_EQ(pt::poly_count(), 1);
  EXPECT_EQ(pt::poly_list_head->poly[0].color, blue);
  EXPECT_TRUE(gl_shim::called_lists(*pt::main_poly_list).empty()) << "hidden";
  // Only the four equatorial O (1.9472 A): a square, coplanar, nothing drawn.
  bt::push_bond_by_label("Ti1", "O1", 0, 1.95f, 1, 0);
  bt::pop_bond(2);
  bt::pop_bond(1);
  pt::empty_poly_list();
  pt::push_poly("Ti1", 0);
  ASSERT_EQ(pt::poly_count(), 1);
  EXPECT_EQ(pt::poly_list_head->poly[0].nv, 4);
  EXPECT_EQ(triangles(pt::poly_list_head->poly[0].dlist[0]), 0);
  EXPECT_EQ(glimor_chull3d::hull_message.trimmed(), "The Hull is coplanar.");
}

TEST_F(polyhedra, rebuilt_when_the_bonds_change) {
  rutile();
  bt::push_bond_by_symbol("Ti", "O", 0, 2.1f, 1, 0);
  pt::push_poly("Ti1", 0);
  glimor_display::display();
  const unsigned first = pt::poly_list_head->poly[0].dlist[0];
  // A longer c: only the two O at 1.98 A in the ab plane stay in range, too
  // few for a hull.
  mx::define_cell({4.5937f, 4.5937f, 4.5f}, {90, 90, 90});
  gl_shim::clear();
  glimor_display::display();
  ASSERT_EQ(pt::poly_list_head->poly.size(), 1u);
  EXPECT_EQ(pt::poly_list_head->poly[0].nv, 2);
  EXPECT_EQ(triangles(pt::poly_list_head->poly[0].dlist[0]), 0);
  EXPECT_TRUE(std::count(gl_shim::deleted().begin(), gl_shim::deleted().end(), first)) << "old lists deleted";
  // No bond left at all: nothing drawn, the POLY line kept.
  at::pop_atom(2);
  glimor_display::display();
  EXPECT_TRUE(pt::poly_list_head->poly.empty());
  EXPECT_TRUE(gl_shim::called_lists(pt::poly_list_head->dlist).empty());
  std::ostringstream out;
  pt::write_poly_list(out);
  EXPECT_EQ(out.str(), "POLY Ti1        COLOR 0.280 0.380 0.480 1.000           EDGE EDGECOL 0.000 0.000 0.000 RADIUS 1.000\n");
}

TEST_F(polyhedra, pop_leaves_no_deleted_id_in_the_main_list) {
  rutile();
  bt::push_bond_by_symbol("Ti", "O", 0, 2.1f, 1, 0);
  pt::push_poly("Ti1", 0);
  pt::push_poly("Ti1", 0);
  const unsigned second = pt::poly_list_head->next->dlist;
  gl_shim::clear();
  pt::pop_poly(1);
  EXPECT_EQ(gl_shim::called_lists(*pt::main_poly_list), std::vector<unsigned>{second});
  EXPECT_EQ(gl_shim::deleted().size(), 1u + 2u) << "the node's list and its two centres'";
  pt::pop_poly(1);
  EXPECT_TRUE(gl_shim::called_lists(*pt::main_poly_list).empty());
  pt::pop_poly(1);
}

TEST_F(polyhedra, a_discarded_result_deletes_its_lists) {
  rutile();
  // The bond range finds no O: the pairs hold zero segments only.
  bt::push_bond_by_symbol("Ti", "O", 0, 0.5f, 1, 0);
  std::vector<glimor_glpoly::poly_set> out;
  int found = 1;
  gl_shim::clear();
  glimor_glpoly::new_gl_polys("Ti1", out, found, 1, {0, 0, 0}, 1);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(gl_shim::generated().size(), gl_shim::deleted().size());
}

}  // namespace
