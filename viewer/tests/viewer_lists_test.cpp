// The display lists through the recording shim: the templates and their
// resolutions, each node list's template calls and translations, the main
// lists after hide, show and pop, the bonds' halves and their searches after
// a change, the cell and axes drawing, and the frame's viewport.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "viewer_test_util.h"

namespace {

using gl_shim::call;
namespace ot = glimor_objects_definition;
namespace at = glimor_atom_tree;
namespace bt = glimor_bond_tree;
namespace mx = glimor_metrix;

using vec = std::array<double, 3>;

// x to 1e-4 (cos 90 degrees is not 0 in single precision), -0 as 0.
double r4(double x) { return std::round(x * 1e4) / 1e4 + 0.0; }

// The translations of a node list, each followed by the call of `tmpl`.
std::vector<vec> placed(unsigned id, unsigned tmpl) {
  std::vector<vec> out;
  vec last{};
  for (const call& c : gl_shim::list(id)) {
    if (c.name == "glTranslatef") last = {r4(c.args[0]), r4(c.args[1]), r4(c.args[2])};
    if (c.name == "glCallList" && c.args[0] == tmpl) out.push_back(last);
  }
  return out;
}

bool contains(const std::vector<unsigned>& v, unsigned x) { return std::find(v.begin(), v.end(), x) != v.end(); }

unsigned node_list(int n) {
  at::atom_node* p = at::atom_list_head.get();
  for (int i = 1; i < n; ++i) p = p->next.get();
  return p->dlist;
}

class lists : public viewer_scene {};

TEST_F(lists, templates_and_their_resolutions) {
  at::push_atom("Fe1", "Fe", {{0, 0, 0}}, 1, 0);
  const auto sphere = gl_shim::named(ot::atom_definition, "gluSphere");
  ASSERT_EQ(sphere.size(), 1u);
  EXPECT_EQ(sphere[0].args, (std::vector<double>{0.3, 20, 20}));
  const unsigned atom_list = node_list(1);
  gl_shim::clear();
  // While the mouse is held: 6 x 6 spheres, 2-slice cylinders; no atom list
  // is compiled again, yet every atom's list calls the rebuilt sphere.
  ot::switch_lowres_objects();
  EXPECT_EQ(gl_shim::compiled(), (std::vector<unsigned>{ot::atom_definition, ot::moment_definition, ot::bond_definition}));
  EXPECT_EQ(gl_shim::named(ot::atom_definition, "gluSphere")[0].args, (std::vector<double>{0.3, 6, 6}));
  for (const call& c : gl_shim::named(ot::bond_definition, "gluCylinder")) EXPECT_EQ(c.args[3], 2) << "slices";
  for (const call& c : gl_shim::named(ot::bond_definition, "gluDisk")) EXPECT_EQ(c.args[2], 2) << "slices";
  for (const call& c : gl_shim::named(ot::moment_definition, "gluCylinder")) EXPECT_EQ(c.args[3], 6);
  EXPECT_FALSE(contains(gl_shim::compiled(), atom_list));
  EXPECT_FALSE(ot::high_resolution);
  ot::switch_highres_objects();
  EXPECT_EQ(gl_shim::named(ot::atom_definition, "gluSphere")[0].args, (std::vector<double>{0.3, 20, 20}));
  // The quality: 0 and 5 are refused, 6 makes 6 x 6 spheres at high resolution.
  gl_shim::clear();
  ot::change_res_objects(0);
  ot::change_res_objects(5);
  ot::change_res_objects(61);
  EXPECT_TRUE(gl_shim::compiled().empty());
  ot::change_res_objects(6);
  EXPECT_EQ(gl_shim::named(ot::atom_definition, "gluSphere")[0].args, (std::vector<double>{0.3, 6, 6}));
  EXPECT_TRUE(ot::high_resolution);
  // The moment arrow's proportions.
  ot::change_moment_length(30);
  EXPECT_DOUBLE_EQ(ot::shaft, 0.7);
  ot::change_moment_length(95);
  EXPECT_DOUBLE_EQ(ot::shaft, 0.05);
  ot::change_moment_length(96);
  EXPECT_DOUBLE_EQ(ot::shaft, 0.05);
  ot::change_moment_width(6);  // below the thickness 0.07
  EXPECT_DOUBLE_EQ(ot::width, 0.27);
  ot::change_moment_thickness(30);
  EXPECT_DOUBLE_EQ(ot::thickness, 0.3);
  const auto shaft = gl_shim::named(ot::moment_definition, "gluCylinder");
  ASSERT_EQ(shaft.size(), 2u);
  EXPECT_EQ(shaft[0].args[0], 0.3);   // the shaft
  EXPECT_EQ(shaft[1].args[0], 0.27);  // the head, narrower
  EXPECT_NEAR(shaft[0].args[2], 0.05, 1e-12);
}

TEST_F(lists, node_lists_repeat_the_atom_over_the_box) {
  mx::define_cell({10, 10, 10}, {90, 90, 90});
  at::push_atom("Fe1", "Fe", {{0, 0, 0}}, 0.75f, 0);
  // Box 0..1: the eight corners.
  std::vector<vec> got = placed(node_list(1), ot::atom_definition);
  std::set<vec> corners(got.begin(), got.end());
  EXPECT_EQ(got.size(), 8u);
  for (double x : {0.0, 10.0})
    for (double y : {0.0, 10.0})
      for (double z : {0.0, 10.0}) EXPECT_TRUE(corners.count({x, y, z})) << x << " " << y << " " << z;
  for (const call& c : gl_shim::named(node_list(1), "glScalef")) EXPECT_EQ(c.args, (std::vector<double>{0.75, 0.75, 0.75}));
  const auto mat = gl_shim::named(node_list(1), "glMaterialfv");
  ASSERT_EQ(mat.size(), 1u);
  EXPECT_EQ(mat[0].args[1], GL_AMBIENT_AND_DIFFUSE);
  EXPECT_FLOAT_EQ(float(mat[0].args[2]), 0.62f);
  // Box -0.5..0.5: trunc(-0.5) = 0, yet the loop starts one cell lower.
  at::push_atom("O1", "O", {{0.75f, 0, 0}}, 1, 0);
  mx::define_box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
  glimor_display::display();
  EXPECT_EQ(placed(node_list(2), ot::atom_definition), (std::vector<vec>{{-2.5, 0, 0}}));
  EXPECT_EQ(mx::box_changed, 0) << "the frame clears the flags";
  // A position changed to (1.25, 0, 0) stays so and is drawn where its
  // translations fall in the box.
  mx::define_box(0, 2, 0, 0.5f, 0, 0.5f);
  at::modify_atom(2, {.xf = vec3f{{1.25f, 0, 0}}});
  EXPECT_EQ(at::get_atom_info(2).xf, (vec3f{{1.25f, 0, 0}}));
  const auto p = placed(node_list(2), ot::atom_definition);
  EXPECT_EQ(std::set<vec>(p.begin(), p.end()), (std::set<vec>{{2.5, 0, 0}, {12.5, 0, 0}}));
  // Each loop's upper end is trunc(max) + 1: a position below the cell needs it.
  mx::define_box(0, 1, 0, 2, 0, 0.5f);
  at::modify_atom(2, {.xf = vec3f{{-0.5f, -0.75f, -0.75f}}});
  const auto q = placed(node_list(2), ot::atom_definition);
  EXPECT_EQ(std::set<vec>(q.begin(), q.end()), (std::set<vec>{{5, 2.5, 2.5}, {5, 12.5, 2.5}}));
  // Every sphere is placed inside its own push and pop.
  for (int n = 1; n <= 2; ++n) {
    int depth = 0, calls = 0;
    for (const call& c : gl_shim::list(node_list(n))) {
      if (c.name == "glPushMatrix") ++depth;
      if (c.name == "glPopMatrix") --depth;
      if (c.name == "glCallList") {
        EXPECT_EQ(depth, 1) << "atom " << n;
        ++calls;
      }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_GT(calls, 0);
  }
}

TEST_F(lists, a_group_change_recomputes_positions_at_the_next_frame) {
  at::push_atom("Na", "Na", {{0, 0, 0}}, 1, 0);
  EXPECT_EQ(at::get_atom_info(1).n_eq, 1);
  mx::define_spacegroup("F m -3 m");
  gl_shim::clear();
  glimor_display::display();
  EXPECT_EQ(at::get_atom_info(1).n_eq, 4);
  EXPECT_TRUE(contains(gl_shim::compiled(), node_list(1)));
  gl_shim::clear();
  glimor_display::display();
  EXPECT_TRUE(gl_shim::compiled().empty()) << "one change, one rebuild";
}

TEST_F(lists, main_list_after_hide_show_and_pop) {
  for (const char* l : {"A1", "A2", "A3"}) at::push_atom(l, "C", {{0.5f, 0.5f, 0.5f}}, 1, 0);
  const unsigned id1 = node_list(1), id2 = node_list(2), id3 = node_list(3);
  const unsigned main = *at::main_atom_list;
  EXPECT_EQ(gl_shim::called_lists(main), (std::vector<unsigned>{id1, id2, id3}));
  // Hide and show: only the main list is compiled.
  gl_shim::clear();
  at::change_atoms_plotting_status(1);
  EXPECT_EQ(gl_shim::compiled(), std::vector<unsigned>{main});
  EXPECT_TRUE(gl_shim::called_lists(main).empty());
  at::change_atoms_plotting_status(0);
  EXPECT_EQ(gl_shim::called_lists(main), (std::vector<unsigned>{id1, id2, id3}));
  // Pop: the main list no longer names the deleted id, even when GL hands
  // it out again to an atom pushed hidden.
  gl_shim::clear();
  at::pop_atom(2);
  EXPECT_EQ(gl_shim::deleted(), std::vector<unsigned>{id2});
  EXPECT_EQ(gl_shim::called_lists(main), (std::vector<unsigned>{id1, id3}));
  at::push_atom("H1", "H", {{0, 0, 0}}, 1, 1);
  EXPECT_EQ(gl_shim::called_lists(main), (std::vector<unsigned>{id1, id3}));
  EXPECT_EQ(at::atom_count(), 3);
  // Missing nodes: nothing happens.
  gl_shim::clear();
  at::pop_atom(0);
  at::pop_atom(9);
  at::modify_atom(9, {.radius = 2.0f});
  EXPECT_TRUE(gl_shim::compiled().empty());
  // Popping the last node moves the end: a push appends after its predecessor.
  at::pop_atom(3);
  at::push_atom("A4", "C", {{0, 0, 0}}, 1, 0);
  EXPECT_EQ(at::get_atom_info(3).label, "A4");
  for (int n = at::atom_count(); n > 0; --n) at::pop_atom(1);
  EXPECT_TRUE(gl_shim::called_lists(main).empty()) << "the last pop leaves an empty main list";
  at::empty_atom_list();
  EXPECT_FALSE(at::main_atom_list);
}

TEST_F(lists, atom_records_texts_and_placeholders) {
  at::push_atom("Fe1", "Fe", {{0.1f, 0.2f, 0.3f}}, 0.75f, 0);
  const std::array<float, 4> blue{0, 0, 1, 1};
  at::push_atom("O1", "O", {{0.5f, 0, 0.25f}}, 1.26f, 1, &blue);
  at::push_atom("H1", "H", {{0, 0, 0}}, 0.37f, 0);
  at::push_atom("D1", "D", {{0, 0, 0}}, 0.37f, 0);
  at::push_atom("h2", "h", {{0, 0, 0}}, 0.37f, 0);
  EXPECT_EQ(at::get_atom_info(1).color_from_table, 1);
  EXPECT_EQ(at::get_atom_info(2).color_from_table, 0);
  // Only "H " and "D " are hydrogen.
  at::change_hatoms_plotting_status(1);
  const int want[] = {0, 1, 1, 1, 0};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(at::get_atom_info(n).plotting_status, want[n - 1]) << n;
  at::change_hatoms_plotting_status(0);
  at::modify_atom(2, {.plotting_status = 0});
  at::pop_atom(5);
  at::pop_atom(4);
  at::pop_atom(3);
  std::ostringstream out;
  at::write_atom_list(out);
  EXPECT_EQ(out.str(),
            "ATOM Fe1       Fe  0.1000  0.2000  0.3000 RADIUS 0.750          \n"
            "ATOM O1        O   0.5000  0.0000  0.2500 COLOR 0.000 0.000 1.000 1.000 RADIUS 1.260          \n");
  int n = 0;
  std::vector<std::string> labels;
  at::generate_atom_label_array(n, labels);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(labels, (std::vector<std::string>{"Fe Fe1       ", "O O1         ", "-New atom-   "}));
  // Back to the table's colour; a new symbol alone keeps the colour.
  at::modify_atom(2, {.symbol = std::string("Fe")});
  EXPECT_EQ(at::get_atom_info(2).color, blue);
  at::modify_atom(1, {.color = std::array<float, 4>{0, 1, 0, 1}});
  EXPECT_EQ(at::get_atom_info(1).color_from_table, 0) << "a colour of its own";
  at::modify_atom(2, {.from_table = 0});
  EXPECT_EQ(at::get_atom_info(2).color, (std::array<float, 4>{0.62f, 0.31f, 0.01f, 1}));
  EXPECT_EQ(at::get_atom_info(2).color_from_table, 1);
  const at::atom_info none = at::get_atom_info(0);
  EXPECT_EQ(none.label.view(), "???       ");
  EXPECT_EQ(none.symbol.view(), "??");
  EXPECT_EQ(none.radius, 1.0f);
  EXPECT_EQ(none.color, (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(none.n_eq, 0);
  EXPECT_EQ(none.color_from_table, 1);
  int found = 1;
  std::vector<glimor_glatom::gl_atom> atoms;
  at::search_atom_list_by_label("Fe", found, atoms);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(atoms.empty());
  at::search_atom_list_by_symbol("Fe", found, atoms);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(atoms.size(), 2u);
}

TEST_F(lists, nothing_is_cut_at_the_old_table_sizes) {
  for (int i = 0; i < 450; ++i) at::push_atom("C" + std::to_string(i), "C", {{0.5f, 0.5f, 0.5f}}, 1, 0);
  int found = 0, n = 0;
  std::vector<glimor_glatom::gl_atom> atoms;
  at::search_atom_list_by_symbol("C", found, atoms);
  EXPECT_EQ(atoms.size(), 450u);
  std::vector<std::string> labels;
  at::generate_atom_label_array(n, labels);
  EXPECT_EQ(n, 451);
  at::push_atom("O1", "O", {{0.5f, 0.5f, 0.9f}}, 1, 0);
  mx::define_cell({2, 2, 2}, {90, 90, 90});
  for (int i = 0; i < 3; ++i) bt::push_bond_by_symbol("C", "O", 0, 1, 1, 0);
  std::vector<glimor_glbond::gl_bond> bonds;
  bt::search_bond_list_by_label("C", found, bonds);
  EXPECT_EQ(bonds.size(), 1350u);
}

TEST_F(lists, bond_halves_and_texts) {
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  at::push_atom("Fe1", "Fe", {{0.25f, 0.5f, 0.5f}}, 1, 0);
  at::push_atom("O1", "O", {{0.75f, 0.5f, 0.5f}}, 1, 0);
  bt::push_bond_by_label("Fe1", "Xx", 0, 2.5f, 1, 0);
  EXPECT_EQ(bt::bond_count(), 0) << "a label that names no atom adds nothing";
  bt::push_bond_by_label("Fe1", "O1", 0, 2.5f, 2, 0);
  ASSERT_EQ(bt::bond_count(), 1);
  const unsigned id = bt::bond_list_head->dlist;
  // One segment inside the box: from Fe at x = 1 to O at x = 3 (the other
  // image, at x = -1, falls outside), two halves of 1 A each.
  EXPECT_EQ(placed(id, ot::bond_definition), (std::vector<vec>{{1, 2, 2}, {2, 2, 2}}));
  const auto mats = gl_shim::named(id, "glMaterialfv");
  ASSERT_EQ(mats.size(), 2u);
  EXPECT_FLOAT_EQ(float(mats[0].args[2]), 0.62f);  // the Fe half first
  EXPECT_FLOAT_EQ(float(mats[1].args[2]), 0.8f);
  for (const call& c : gl_shim::named(id, "glScalef")) EXPECT_EQ(c.args, (std::vector<double>{1, 2, 2}));
  const std::array<float, 4> red{1, 0, 0, 1};
  bt::push_bond_by_symbol("Fe", "O", 0, 2.5f, 1, 0, &red);
  std::ostringstream out;
  bt::write_bond_list(out);
  EXPECT_EQ(out.str(),
            "BOND Fe1       O1         0.000 2.500 RADIUS 2.000          \n"
            "CONN Fe        O           0.000  2.500 RADIUS  1.000 COLOR 1.000 0.000 0.000 1.000          \n");
  int n = 0;
  std::vector<std::string> labels;
  bt::generate_bond_label_array(n, labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"Fe1--O1" + std::string(15, ' '), "Fe--O" + std::string(17, ' '),
                                              "-New bond-" + std::string(12, ' ')}));
  // Hide and show: the main list only.
  gl_shim::clear();
  bt::change_bonds_plotting_status(1);
  bt::change_bonds_plotting_status(0);
  EXPECT_EQ(gl_shim::compiled(), (std::vector<unsigned>{*bt::main_bond_list, *bt::main_bond_list}));
  // Pop leaves no deleted id in the main list.
  bt::pop_bond(1);
  EXPECT_EQ(gl_shim::called_lists(*bt::main_bond_list), std::vector<unsigned>{bt::bond_list_head->dlist});
  const bt::bond_info none = bt::get_bond_info(5);
  EXPECT_EQ(none.label1, "???");
  EXPECT_EQ(none.dmax, 2.0f);
  EXPECT_EQ(none.by_symbol, 1);
  EXPECT_EQ(none.color, (std::array<float, 4>{1, 1, 1, 1}));
}

TEST_F(lists, bonds_follow_the_cell_and_the_atoms) {
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  at::push_atom("Fe1", "Fe", {{0.25f, 0.5f, 0.5f}}, 1, 0);
  at::push_atom("O1", "O", {{0.75f, 0.5f, 0.5f}}, 1, 0);
  bt::push_bond_by_label("Fe1", "O1", 0, 2.5f, 1, 0);
  glimor_display::display();
  ASSERT_EQ(bt::bond_list_head->bond[0].xf.size(), 2u);
  // A longer a axis: the 2.5 A range no longer reaches O.
  mx::define_cell({6, 4, 4}, {90, 90, 90});
  glimor_display::display();
  EXPECT_EQ(bt::bond_list_head->bond[0].xf[0], (std::array<float, 6>{0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(placed(bt::bond_list_head->dlist, ot::bond_definition).empty());
  // The atom moved closer: found again at the next frame.
  at::modify_atom(2, {.xf = vec3f{{0.6f, 0.5f, 0.5f}}});
  glimor_display::display();
  EXPECT_EQ(placed(bt::bond_list_head->dlist, ot::bond_definition).size(), 2u);
  // The atom removed: the bond draws nothing but keeps its line.
  at::pop_atom(2);
  glimor_display::display();
  EXPECT_TRUE(bt::bond_list_head->bond.empty());
  EXPECT_TRUE(placed(bt::bond_list_head->dlist, ot::bond_definition).empty());
  std::ostringstream out;
  bt::write_bond_list(out);
  EXPECT_EQ(out.str(), "BOND Fe1       O1         0.000 2.500 RADIUS 1.000          \n");
  // A box change alone recompiles without a search.
  at::push_atom("O1", "O", {{0.6f, 0.5f, 0.5f}}, 1, 0);
  glimor_display::display();
  bt::bond_list_head->bond[0].color1 = {0, 1, 0, 1};
  mx::define_box(0, 2, 0, 1, 0, 1);
  glimor_display::display();
  EXPECT_EQ(bt::bond_list_head->bond[0].color1, (std::array<float, 4>{0, 1, 0, 1}));
  EXPECT_EQ(placed(bt::bond_list_head->dlist, ot::bond_definition).size(), 4u);
}

// Every translation of the loops' range whose two ends both lie in the box
// draws the segment, in the order record, translation (i, j, k), segment:
// boxes beside, across and far from the cell, thin and wide.
TEST_F(lists, bond_segments_over_the_box) {
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  at::push_atom("Fe1", "Fe", {{0.25f, 0.5f, 0.5f}}, 1, 0);
  at::push_atom("O1", "O", {{0.75f, 0.5f, 0.5f}}, 1, 0);
  at::push_atom("O2", "O", {{0.5f, 0.9f, 0.1f}}, 1, 0);
  bt::push_bond_by_symbol("Fe", "O", 0, 2.5f, 1, 0);
  const std::array<float, 6> boxes[] = {
      {0, 1, 0, 1, 0, 1},       {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, {0, 2, 0, 1, 0, 1},
      {-1.2f, 0.3f, -2, 2, 0, 1}, {0.25f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f},   {3.1f, 4.9f, -1, 1, -1, 1},
      {-3, 3, -3, 3, -3, 3},    {0.8f, 0.9f, 0, 1, 0, 1},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(::testing::Message() << box[0] << " " << box[1] << " " << box[2] << " " << box[3] << " " << box[4]
                                      << " " << box[5]);
    mx::define_box(box[0], box[1], box[2], box[3], box[4], box[5]);
    glimor_display::display();
    std::vector<vec> want;
    const auto inside = [&](float x, float y, float z) {
      return box[0] <= x && x <= box[1] && box[2] <= y && y <= box[3] && box[4] <= z && z <= box[5];
    };
    for (const auto& rec : bt::bond_list_head->bond)
      for (int i = int(std::trunc(box[0])) - 1; i <= int(std::trunc(box[1])) + 1; ++i)
        for (int j = int(std::trunc(box[2])) - 1; j <= int(std::trunc(box[3])) + 1; ++j)
          for (int k = int(std::trunc(box[4])) - 1; k <= int(std::trunc(box[5])) + 1; ++k)
            for (const auto& sg : rec.xf) {
              const float a[3] = {sg[0] + float(i), sg[1] + float(j), sg[2] + float(k)};
              const float b[3] = {sg[3] + float(i), sg[4] + float(j), sg[5] + float(k)};
              if (!inside(a[0], a[1], a[2]) || !inside(b[0], b[1], b[2]) || (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]))
                continue;
              want.push_back({r4(4.0 * a[0]), r4(4.0 * a[1]), r4(4.0 * a[2])});
              want.push_back({r4(2.0 * (a[0] + b[0])), r4(2.0 * (a[1] + b[1])), r4(2.0 * (a[2] + b[2]))});
            }
    EXPECT_EQ(placed(bt::bond_list_head->dlist, ot::bond_definition), want);
  }
}

TEST_F(lists, cell_edges_and_axes) {
  mx::define_cell({3, 3, 5}, {90, 90, 120});
  EXPECT_EQ(gl_shim::named(mx::current_cell->dlist, "glVertex3f").size(), 24u);
  EXPECT_TRUE(gl_shim::named(mx::current_cell->dlist, "glColor4fv").empty()) << "the list sets no colour";
  // Each letter at its own arrow's tip; b at 120 degrees from x.
  const unsigned axes = mx::current_axes->dlist;
  const auto letters = gl_shim::named(axes, "stroke_text");
  ASSERT_EQ(letters.size(), 3u);
  EXPECT_EQ(letters[0].text + letters[1].text + letters[2].text, "abc");
  std::vector<vec> tips;
  vec last{};
  for (const call& c : gl_shim::list(axes)) {
    if (c.name == "glTranslatef") last = {c.args[0], c.args[1], c.args[2]};
    if (c.name == "glColor3fv") tips.push_back(last);
  }
  ASSERT_EQ(tips.size(), 3u);
  const vec want[3] = {{2, 0, 0}, {-1, std::sqrt(3.0), 0}, {0, 0, 2}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(tips[i][k], want[i][k], 1e-5) << "letter " << i;
  EXPECT_EQ(placed(axes, ot::axes_definition).size(), 3u);
  // Several cells: one per lattice translation inside the box.
  auto cells = [&](float lo, float hi) {
    mx::define_box(lo, hi, 0, 1, 0, 1);
    mx::current_cell->several_cells = 1;
    gl_shim::clear();
    mx::draw_cell();
    std::vector<vec> out = placed(0, mx::current_cell->dlist);
    return out;
  };
  mx::define_cell({10, 10, 10}, {90, 90, 90});
  EXPECT_EQ(cells(0, 2), (std::vector<vec>{{0, 0, 0}, {10, 0, 0}}));
  EXPECT_EQ(cells(-0.5f, 1.5f), (std::vector<vec>{{0, 0, 0}}));
  EXPECT_EQ(cells(-1, 1), (std::vector<vec>{{-10, 0, 0}, {0, 0, 0}}));
  EXPECT_TRUE(cells(1, 0).empty());
  EXPECT_EQ(gl_shim::named(0, "glLineWidth")[0].args[0], double(1.45f));
  EXPECT_EQ(gl_shim::named(0, "glColor4fv")[0].args, (std::vector<double>{0.5, 0.5, 0.5, 1}));
  mx::current_cell->hidden = 1;
  gl_shim::clear();
  mx::draw_cell();
  EXPECT_TRUE(gl_shim::list(0).empty());
}

TEST(frame, square_viewport_and_pan) {
  using namespace glimor_display;
  struct row {
    int w, h, ox, oy;
    viewport_box want;
  };
  // The square lies inside the field (centred on its longer side): the first
  // view is cut neither at the top and bottom of a wide window nor at the
  // sides of a tall one.
  const row rows[] = {{400, 300, 0, 0, {50, 0, 300}}, {300, 400, 0, 0, {0, 50, 300}},
                      {400, 300, 10, 20, {60, 20, 300}}, {301, 300, 0, 0, {0, 0, 300}}};
  for (const row& r : rows) {
    current_screen_width = r.w;
    current_screen_height = r.h;
    current_centroffset = {r.ox, r.oy};
    const viewport_box v = square_viewport();
    EXPECT_EQ(v.x, r.want.x) << r.w << "x" << r.h;
    EXPECT_EQ(v.y, r.want.y);
    EXPECT_EQ(v.side, r.want.side);
    if (r.ox == 0 && r.oy == 0) {
      EXPECT_GE(v.x, 0);
      EXPECT_GE(v.y, 0);
      EXPECT_LE(v.x + v.side, r.w);
      EXPECT_LE(v.y + v.side, r.h);
    }
  }
  current_centroffset = {0, 0};
  calculate_offset(100, 100, 110, 105);
  EXPECT_EQ(current_centroffset, (std::array<int, 2>{10, -5}));
  current_centroffset = {0, 0};
}

}  // namespace
