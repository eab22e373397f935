// The magnetic phase and the magnetic atoms: the propagation-vector edits,
// the moment pattern of k = (1/2, 0, 0), purely imaginary components, sums,
// centring and refused lattice letters, components left without their vector,
// the position kept as given, the arrows through the shim, the magnetic block
// and the moment list byte for byte. The numpy and spglib checks are in
// viewer_oracle.py.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "viewer_test_util.h"

namespace {

namespace mt = glimor_matom_tree;
namespace mx = glimor_metrix;
namespace ot = glimor_objects_definition;
using mt::cplx;

// One symmetry operator and one operator set, so with lattice P an atom gets a single position and
// a component's `im` can only be 1. The vector count is taken from `k`, so a test may pass several
// and let each component choose one by `ik`, counted from 1.
void p1_phase(std::vector<vec3f> k, std::string lattice = "P") {
  mt::define_magnetic_phase(lattice, k, std::vector<std::string>{"x,y,z"},
                            {{"MSYM u,v,w,0.0"}}, static_cast<int>(k.size()), 1, 1);
}

// The parameter `im` is the imaginary part of the amplitude along a, while the member `c.im` is
// the number of the magnetic operator set, counted from 1. The two are unrelated despite the
// shared name.
mt::component along_a(float re, float im, int ik = 1) {
  mt::component c;
  c.ik = ik;
  c.im = 1;
  c.Sk = {cplx(re, im), cplx(0, 0), cplx(0, 0)};
  return c;
}

class magnetic : public viewer_scene {};

// Vectors are numbered from 1. Appending works with no phase defined and creates the list; erasing
// the last vector leaves an empty list, not a missing one.
TEST_F(magnetic, propagation_vector_edits) {
  mt::append_k_vector({{0.5f, 0, 0}});
  ASSERT_TRUE(mt::current_k_list);
  EXPECT_EQ(mt::current_k_list->size(), 1u);
  mt::erase_k_vector(1);
  ASSERT_TRUE(mt::current_k_list);
  EXPECT_TRUE(mt::current_k_list->empty());
  p1_phase({{{0.1f, 0, 0}}, {{0.2f, 0, 0}}, {{0.3f, 0, 0}}});
  // The third vector moves down to number 2, so its 0.3 is found at index 1.
  mt::erase_k_vector(2);
  ASSERT_EQ(mt::current_k_list->size(), 2u);
  EXPECT_EQ((*mt::current_k_list)[1][0], 0.3f);
  // With two vectors left, 0 and 3 lie just outside the valid numbers 1 to 2 and must change
  // nothing.
  mt::modify_k_vector(0, {{9, 9, 9}});
  mt::modify_k_vector(3, {{9, 9, 9}});
  mt::modify_k_vector(2, {{0, 0, 0.5f}});
  EXPECT_EQ((*mt::current_k_list)[0][0], 0.1f);
  EXPECT_EQ((*mt::current_k_list)[1], (vec3f{{0, 0, 0.5f}}));
  // A new definition replaces everything, also with smaller counts.
  mt::define_magnetic_phase("I", std::vector<vec3f>{{{0, 0, 0}}}, std::vector<std::string>{"x,y,z", "-x,-y,z"},
                            {{"MSYM u,v,w,0", "MSYM -u,v,w,0"}, {"MSYM -u,-v,w,0", "MSYM u,-v,w,0"}}, 1, 2, 2);
  EXPECT_EQ(mt::current_magnetic_lattice->view(), "I");
  EXPECT_EQ(mt::current_k_list->size(), 1u);
  // The first index is the symmetry operator and the second the set, so [1][1] is the second
  // operator's entry in set 2.
  EXPECT_EQ((*mt::current_msym_list)[1][1].trimmed(), "MSYM u,-v,w,0");
}

// With k = 1/2 along a, the phase in cell na is half a turn per cell, so the moment is +1 for even
// na and -1 for odd. The atom's own x = 0.2 does not enter the phase: cell 0 gives exactly the
// amplitude.
TEST_F(magnetic, half_vector_along_a_alternates_by_cell) {
  p1_phase({{{0.5f, 0, 0}}});
  const mt::component c = along_a(1, 0);
  mt::push_matom("Fe1", "Fe", {{0.2f, 0.3f, 0.4f}}, std::span(&c, 1), 1, 0, 0);
  const mt::gl_matom& a = *mt::matom_list_head;
  ASSERT_EQ(a.xf_eq.size(), 1u);
  for (int na = -1; na <= 2; ++na) {
    // Component and position are counted from 0 here, unlike `ik` and `im`, which count from 1.
    const auto m = mt::moment_at(a, 0, 0, {{na, 0, 0}});
    ASSERT_TRUE(m);
    EXPECT_NEAR((*m)[0], na % 2 == 0 ? 1.0f : -1.0f, 1e-6f) << na;
    EXPECT_NEAR((*m)[1], 0.0f, 1e-6f);
  }
  // Default box: one position inside, one arrow, pointing along +a (no turn about z).
  const auto rot = gl_shim::named(a.dlist, "glRotatef");
  // Each arrow makes two rotations, the turn about z first. With two arrows the second one's turn
  // is therefore entry 2 of four.
  ASSERT_EQ(rot.size(), 2u);
  EXPECT_NEAR(rot[0].args[0], 0.0, 1e-4);
  EXPECT_EQ(gl_shim::called_lists(a.dlist), std::vector<unsigned>{ot::moment_definition});
  // Box 0..2 on x: cells 0 and 1, the second arrow turned by 180 degrees.
  mx::define_box(0, 2, 0, 1, 0, 1);
  glimor_display::display();
  const auto rot2 = gl_shim::named(a.dlist, "glRotatef");
  ASSERT_EQ(rot2.size(), 4u);
  // The absolute value is taken because +180 and -180 degrees are the same turn, and a rounding
  // error in the b component can decide the sign.
  EXPECT_NEAR(std::fabs(rot2[2].args[0]), 180.0, 1e-3);
}

TEST_F(magnetic, imaginary_components_sums_and_missing_vectors) {
  p1_phase({{{0.25f, 0, 0}}, {{0, 0, 0}}});
  // An amplitude of i gives the moment sin(2 pi k.n): with k = 1/4 it is 0 in cell 0 and 1 in cell
  // 1. The default box holds only cell 0, so the list has no arrow.
  const mt::component im = along_a(0, 1);
  mt::push_matom("Fe1", "Fe", {{0.5f, 0.5f, 0.5f}}, std::span(&im, 1), 1, 0, 0);
  const mt::gl_matom& a = *mt::matom_list_head;
  EXPECT_NEAR((*mt::moment_at(a, 0, 0, {{0, 0, 0}}))[0], 0.0f, 1e-6f) << "sin 0";
  EXPECT_NEAR((*mt::moment_at(a, 0, 0, {{1, 0, 0}}))[0], 1.0f, 1e-6f) << "sin pi/2";
  EXPECT_TRUE(gl_shim::called_lists(a.dlist).empty()) << "a zero moment draws no arrow";
  // Two components: two arrows; grouped, one arrow of their sum in the first colour.
  mt::component c1 = along_a(1, 0, 2), c2 = along_a(0, 0, 2);
  // Replaces the zero amplitude with a unit one along b, at right angles to c1. Both use vector 2,
  // which is zero, so no phase alters the sum.
  c2.Sk = {cplx(0, 0), cplx(1, 0), cplx(0, 0)};
  c1.color = {1, 0, 0, 1};
  c2.color = {0, 0, 1, 1};
  const mt::component two[] = {c1, c2};
  mt::push_matom("Co1", "Co", {{0.5f, 0.5f, 0.5f}}, two, 1, 0, 0);
  // The last three arguments are the scale, the hidden flag and the group flag, so this atom is
  // shown and grouped at scale 2.
  mt::push_matom("Co2", "Co", {{0.5f, 0.5f, 0.5f}}, two, 2, 0, 1);
  const mt::gl_matom& b = *a.next;
  const mt::gl_matom& g = *b.next;
  EXPECT_EQ(gl_shim::called_lists(b.dlist).size(), 2u);
  ASSERT_EQ(gl_shim::called_lists(g.dlist).size(), 1u);
  const auto mat = gl_shim::named(g.dlist, "glMaterialfv");
  EXPECT_EQ(mat[0].args[2], 1.0);  // red
  const auto rot = gl_shim::named(g.dlist, "glRotatef");
  EXPECT_NEAR(rot[0].args[0], 45.0, 1e-3) << "a + b";
  // The sum (1, 1, 0) has length sqrt(2), and the scale doubles it to about 2.828.
  EXPECT_NEAR(gl_shim::named(g.dlist, "glScalef")[0].args[0], 2 * std::sqrt(2.0), 1e-5) << "scale 2";
  // Vector 2 erased: the components naming it draw nothing and say so.
  mt::erase_k_vector(2);
  mx::define_box(0, 1, 0, 1, 0, 1);
  glimor_display::display();
  EXPECT_TRUE(gl_shim::called_lists(b.dlist).empty());
  EXPECT_FALSE(mt::moment_at(b, 0, 0, {{0, 0, 0}}));
  std::ostringstream out;
  mt::write_magnetic_moment_list(out);
  // The line starts with the component's vector number and then its operator set, so the reader
  // can tell which component is left out.
  EXPECT_NE(out.str().find("    2    1 no propagation vector 2\n"), std::string::npos) << out.str();
  // An operator set the phase does not have: nothing drawn, and said so.
  mt::component bad = along_a(1, 0);
  bad.im = 2;
  mt::push_matom("Ni1", "Ni", {{0.5f, 0.5f, 0.5f}}, std::span(&bad, 1), 1, 0, 0);
  EXPECT_TRUE(gl_shim::called_lists(g.next->dlist).empty());
  std::ostringstream out2;
  mt::write_magnetic_moment_list(out2);
  EXPECT_NE(out2.str().find("    1    2 no magnetic operator set 2\n"), std::string::npos);
}

TEST_F(magnetic, arrows_over_the_box_and_after_a_cell_change) {
  p1_phase({{{0, 0, 0}}});
  const mt::component c = along_a(1, 0);
  mt::push_matom("Fe1", "Fe", {{0.5f, 0.5f, 0.75f}}, std::span(&c, 1), 1, 0, 0);
  const mt::gl_matom& a = *mt::matom_list_head;
  // z from -0.5 to 1.5: the cells start one below trunc(zmin) (z = -0.25 needs nc = -1).
  mx::define_box(0, 1, 0, 1, -0.5f, 1.5f);
  glimor_display::display();
  std::vector<double> zs;
  int depth = 0;
  for (const auto& call : gl_shim::list(a.dlist)) {
    // Depth 1 is inside the position's push only. A translation made inside the arrow's own push
    // is at depth 2 and must not be counted as a position.
    if (call.name == "glTranslatef" && depth == 1) zs.push_back(call.args[2]);
    if (call.name == "glPushMatrix") ++depth;
    if (call.name == "glPopMatrix") --depth;
    if (call.name == "glCallList") EXPECT_EQ(depth, 2) << "the arrow inside its own push, inside the position's";
  }
  EXPECT_EQ(zs, (std::vector<double>{-0.25, 0.75}));  // no cell: fractional = cartesian
  EXPECT_EQ(depth, 0);
  // A cell change recompiles at the next frame, and only then.
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  // Cleared after the cell change, so that the count below covers only what the frame itself
  // compiles.
  gl_shim::clear();
  glimor_display::display();
  EXPECT_EQ(std::count(gl_shim::compiled().begin(), gl_shim::compiled().end(), a.dlist), 1);
  gl_shim::clear();
  glimor_display::display();
  EXPECT_TRUE(gl_shim::compiled().empty());
}

TEST_F(magnetic, positions_centring_and_lattice_letters) {
  const std::vector<std::string> ops{"x,y,z", "-x,-y,z"};
  const std::vector<std::vector<std::string>> msym{{"MSYM u,v,w,0"}, {"MSYM -u,-v,w,0"}};
  mt::define_magnetic_phase("I", std::vector<vec3f>{{{0, 0, 0}}}, ops, msym, 1, 2, 1);
  const mt::component c = along_a(1, 0);
  mt::push_matom("Mn1", "Mn", {{1.2f, 0.1f, 0.1f}}, std::span(&c, 1), 1, 0, 0);
  const mt::gl_matom& a = *mt::matom_list_head;
  ASSERT_EQ(a.xf_eq.size(), 4u) << "2 operators x 2 centrings";
  // The operators run fastest and the centrings slowest: entries 0 and 1 are the two operators
  // uncentred, entry 2 is the identity with the centring, 1.2 + 0.5 = 1.7, reduced to 0.7.
  EXPECT_NEAR(a.xf_eq[2][0], 0.7f, 1e-5f) << "(1.2, .1, .1) + (1/2, 1/2, 1/2) reduced";
  EXPECT_EQ(a.xf, (vec3f{{1.2f, 0.1f, 0.1f}})) << "kept as given";
  // The operator -x,-y,z turns the moment: m at position 2 is along -a.
  EXPECT_NEAR((*mt::moment_at(a, 0, 1, {{0, 0, 0}}))[0], -1.0f, 1e-6f);
  // A letter the group builder refuses: P.
  mt::define_magnetic_phase("Q", std::vector<vec3f>{{{0, 0, 0}}}, ops, msym, 1, 2, 1);
  mt::push_matom("Mn2", "Mn", {{0.1f, 0.1f, 0.1f}}, std::span(&c, 1), 1, 0, 0);
  // The new phase keeps the atoms already pushed, so `a` still heads the list. Without centring,
  // two operators give two positions.
  EXPECT_EQ(a.next->xf_eq.size(), 2u);
  // Coincident images stay separate: an atom on the 2-fold axis.
  mt::push_matom("Mn3", "Mn", {{0, 0, 0.3f}}, std::span(&c, 1), 1, 0, 0);
  // The operator -x,-y,z maps (0, 0, 0.3) onto itself, but its moment is the opposite of the
  // identity's, so merging the two entries would lose one of them.
  EXPECT_EQ(a.next->next->xf_eq.size(), 2u);
}

TEST_F(magnetic, hide_show_and_pop) {
  p1_phase({{{0, 0, 0}}});
  const mt::component c = along_a(1, 0);
  for (const char* l : {"A", "B", "C"}) mt::push_matom(l, "Fe", {{0.5f, 0.5f, 0.5f}}, std::span(&c, 1), 1, 0, 0);
  const unsigned main = *mt::main_matom_list;
  // The ids are read before any pop, while all three nodes are still linked.
  const unsigned id1 = mt::matom_list_head->dlist, id3 = mt::matom_list_head->next->next->dlist;
  gl_shim::clear();
  mt::change_matoms_plotting_status(1);
  mt::change_matoms_plotting_status(0);
  EXPECT_EQ(gl_shim::compiled(), (std::vector<unsigned>{main, main}));
  mt::pop_matom(2);
  EXPECT_EQ(gl_shim::called_lists(main), (std::vector<unsigned>{id1, id3}));
  mt::pop_matom(1);
  // The numbers close up after a pop: C was third, then second, and is now first.
  mt::pop_matom(1);
  EXPECT_TRUE(gl_shim::called_lists(main).empty());
  EXPECT_EQ(mt::matom_count(), 0);
}

TEST_F(magnetic, block_and_moment_list_texts) {
  std::ostringstream none;
  mt::write_magnetic_moment_list(none);
  EXPECT_EQ(none.str(), "No moments found\n");
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  p1_phase({{{0.5f, 0, 0}}});
  mt::component c = along_a(1.5f, 0);
  c.color = {1, 0, 0, 1};
  // Scaled by 1.5, hidden and grouped: the block must write all three settings, and the moment
  // list must still include the atom.
  mt::push_matom("Fe1", "Fe", {{0, 0.5f, 0.5f}}, std::span(&c, 1), 1.5f, 1, 1);
  std::ostringstream block;
  mt::write_magnetic_structure(block);
  const std::string pad80 = std::string(80 - 5, ' ');
  // Operator texts are padded to 80 characters. The MSYM keyword is part of its text (14 + 66),
  // whereas SYMM is written in front of a padded "x,y,z" (5 + 75).
  EXPECT_EQ(block.str(), "{\nLATTICE P\nK   0.5000  0.0000  0.0000\nSYMM x,y,z" + std::string(75, ' ') +
                             "\nMSYM u,v,w,0.0" + std::string(66, ' ') +
                             "\nMATOM Fe1       Fe  0.0000  0.5000  0.5000 SCALE  1.50 GROUP NODISPLAY\n"
                             "SKP   1  1    1.500    0.000    0.000    0.000    0.000    0.000    0.000 COLOR  1.000 "
                             "0.000 0.000 1.000\n}\n");
  std::ostringstream list;
  mt::write_magnetic_moment_list(list);
  // With k = 1/2 the pattern repeats after two cells, so the list shows translations 0 and 1 along
  // a, with moments 1.5 and -1.5.
  const std::string t0 = std::string(30, ' ') + "(   0,   0,   0)" + std::string(64, ' ');
  const std::string t1 = std::string(30, ' ') + "(   1,   0,   0)" + std::string(64, ' ');
  // The rule starts at column 56, after the 46 columns up to the end of the translation and two
  // numbers of width 5, and spans the four 9-wide moment columns.
  const std::string rule = std::string(56, ' ') + std::string(36, '-');
  // The moments are listed unscaled: m(a) stays 1.500 although the atom's scale is 1.5. Mtot is a
  // length, so it is positive in both cells.
  EXPECT_EQ(list.str(),
            " Magnetic lattice type : P\n \n Magnetic k-vectors :\n   0.500   0.000   0.000\n \n"
            " Symmetry operations :\nSYMM x,y,z" + std::string(75, ' ') + "\nMSYM u,v,w,0.0" + std::string(66, ' ') +
                "\n \nAtom : Fe1       Fe\n" + std::string(84, '-') +
                "\n        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n"
                "    0.000    0.500    0.500\n" +
                t0 + "\n" + std::string(46, ' ') + "    1    1    1.500    0.000    0.000\n" + rule + "\n" +
                std::string(56, ' ') + "    1.500    0.000    0.000    1.500\n" + t1 + "\n" + std::string(46, ' ') +
                "    1    1   -1.500    0.000    0.000\n" + rule + "\n" + std::string(56, ' ') +
                "   -1.500    0.000    0.000    1.500\n");
}

}  // namespace
