/*
 * Three layers of GL lists stand behind one drawn polyhedron: the polyhedra made by build, the
 * node's own list that repeats them over the box, and the main list that calls the nodes. Each
 * layer refers to the one below by id, so a node's list must be compiled again once build has
 * replaced its polyhedra, while the main list stays valid as long as the node ids do. draw_polys
 * does this refresh before drawing; adding or removing a node recompiles or drops the main list.
 */
#include "viewer/glimor_poly_tree.h"

#include <GL/gl.h>

#include <cmath>

#include "base/fortran_format.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_scene_list.h"

namespace glimor_poly_tree {

namespace {

// Replaces the node's polyhedra from its stored request; found receives the count that push_poly
// tests. The node's own list still holds the old ids until construct_poly_dlist runs.
void build(gl_poly& node, int& found) {
  glimor_glpoly::release_polys(node.poly);
  glimor_glpoly::new_gl_polys(node.label.view(), node.poly, found, node.edge, node.edge_color, node.edge_width,
                              node.color ? &*node.color : nullptr);
  if (!node.poly.empty()) node.last_color = node.poly.front().color;
}

// The ids are plain numbers that die with the node, so its GL lists are deleted here while it is
// still at hand. The main list is left to the caller.
bool unlink_poly(int n) {
  std::unique_ptr<gl_poly> gone = glimor_scene_list::unlink(poly_list_head, current_node, n);
  if (!gone) return false;
  glDeleteLists(gone->dlist, 1);
  glimor_glpoly::release_polys(gone->poly);
  return true;
}

}  // namespace

void push_poly(std::string_view label, int plotting_status, const std::array<float, 4>* color, int edge,
               const std::array<float, 3>& edge_color, float edge_width) {
  auto node = std::make_unique<gl_poly>();
  node->label = label;
  node->plotting_status = plotting_status;
  if (color) node->color = *color;
  node->edge = edge;
  node->edge_color = edge_color;
  node->edge_width = edge_width;
  int found = 0;
  build(*node, found);
  // Leaving here drops the node before it is linked or given a list id.
  if (found == 0) return;
  gl_poly* raw = node.get();
  glimor_scene_list::append(poly_list_head, current_node, std::move(node));
  raw->dlist = glGenLists(1);
  construct_poly_dlist(*raw);
  create_main_poly_dlist();
}

void construct_poly_dlist(gl_poly& node) {
  using namespace glimor_metrix;
  if (!current_box) init_box();
  const box_limits& b = *current_box;
  glNewList(node.dlist, GL_COMPILE);
  // trunc rounds towards zero, hence the extra cell below: for a box starting at -0.5 it gives 0,
  // and only the shift -1 brings a centre at 0.7 to -0.3, inside the box.
  for (int ta = int(std::trunc(b[0])) - 1; ta <= int(std::trunc(b[1])); ++ta)
    for (int tb = int(std::trunc(b[2])) - 1; tb <= int(std::trunc(b[3])); ++tb)
      for (int tc = int(std::trunc(b[4])) - 1; tc <= int(std::trunc(b[5])); ++tc)
        for (const poly_set& p : node.poly)
          for (std::size_t j = 0; j < p.x_center.size(); ++j) {
            const vec3f t{{float(ta), float(tb), float(tc)}};
            if (!in_limit(p.x_center[j] + t)) continue;
            // The shift is in cell units, the GL translation in Cartesian ones.
            const vec3f c = f2c_r(t);
            glPushMatrix();
            glTranslatef(c[0], c[1], c[2]);
            glCallList(p.dlist[j]);
            glPopMatrix();
          }
  glEndList();
}

void create_main_poly_dlist() { glimor_scene_list::compile_main(poly_list_head, main_poly_list); }

void update_all_polys() {
  for (gl_poly* p = poly_list_head.get(); p; p = p->next.get()) construct_poly_dlist(*p);
}

void draw_polys() {
  using namespace glimor_metrix;
  const bool rebuild = cell_changed != 0 || spacegroup_changed != 0 || glimor_atom_tree::atoms_changed != 0 ||
                       glimor_bond_tree::bonds_changed != 0;
  if (rebuild) {
    // The bonds were searched again in this frame: new neighbours, new hulls.
    for (gl_poly* p = poly_list_head.get(); p; p = p->next.get()) {
      int found = 0;
      build(*p, found);
    }
  }
  // This must follow the builds above, since the node lists still call the replaced polyhedra.
  if (rebuild || box_changed != 0) update_all_polys();
  if (main_poly_list) glCallList(*main_poly_list);
}

void pop_poly(int n) {
  if (!unlink_poly(n)) return;
  glimor_scene_list::main_after_pop(poly_list_head, main_poly_list);
}

// Taking the head each time frees the nodes one by one, and the main list is dropped once at the
// end instead of being compiled after each removal.
void empty_poly_list() {
  while (poly_list_head) unlink_poly(1);
  current_node = nullptr;
  glimor_scene_list::forget_main(main_poly_list);
}

void write_poly_list(std::ostream& out) {
  // One line a node: a label carried by several atoms is still one request,
  // and reading it back must not make one entry per atom. The edges' flag,
  // colour and width go with it.
  using glimor_scene_list::name_field, glimor_scene_list::real_field;
  for (gl_poly* p = poly_list_head.get(); p; p = p->next.get()) {
    // The requested colour comes first, then that of the first polyhedron, then the one remembered
    // from an earlier build.
    const std::array<float, 4> c = p->color ? *p->color : !p->poly.empty() ? p->poly.front().color : p->last_color;
    std::string line = "POLY " + name_field(p->label.view(), 10) + " COLOR";
    for (float v : c) line += real_field(v, 6, 3);
    // Both choices are ten characters wide, so the fields after them keep their columns.
    line += p->plotting_status != 0 ? " NODISPLAY" : std::string(10, ' ');
    if (p->edge != 0) {
      line += " EDGE EDGECOL";
      for (float v : p->edge_color) line += real_field(v, 6, 3);
    }
    line += " RADIUS" + real_field(p->edge_width, 6, 3);
    out << line << "\n";
  }
}

int poly_count() { return glimor_scene_list::count(poly_list_head); }

}  // namespace glimor_poly_tree
