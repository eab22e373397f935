/*
 * Turns bond specifications into drawn cylinders. A node holds the search criteria; find_pairs
 * asks the atom list for both atom sets and stores the resulting pairs, and construct_bond_dlist
 * compiles them into the node's display list, which the main list calls by id. At each frame
 * draw_bonds checks the change flags of the cell, box, space group and atoms, and update_all_bonds
 * searches again or merely recompiles. A new search raises bonds_changed in turn, for whatever is
 * built on the bonds.
 */
#include "viewer/glimor_bond_tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "base/fortran_format.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_geometry.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_scene_list.h"

namespace glimor_bond_tree {

namespace {

bond_node* node_at(int n) { return glimor_scene_list::node_at(bond_list_head, n); }

// The pairs of the node's two atom sets; false when either set is empty.
bool find_pairs(const bond_node& node, std::vector<gl_bond>& out) {
  std::vector<glimor_glatom::gl_atom> list1, list2;
  int f1 = 0, f2 = 0;
  if (node.by_symbol != 0) {
    // Symbols occupy the first two characters of the 10-character label field.
    glimor_atom_tree::search_atom_list_by_symbol(node.label1.sub(1, 2), f1, list1);
    glimor_atom_tree::search_atom_list_by_symbol(node.label2.sub(1, 2), f2, list2);
  } else {
    glimor_atom_tree::search_atom_list_by_label(node.label1.view(), f1, list1);
    glimor_atom_tree::search_atom_list_by_label(node.label2.view(), f2, list2);
  }
  // Cleared before the early return, so a node whose atoms have gone ends up without pairs instead
  // of keeping old ones. A true result says that both atom sets exist, not that some pair lies
  // within dmin and dmax.
  out.clear();
  if (f1 == 0 || f2 == 0) return false;
  glimor_glbond::new_gl_bonds(list1, list2, node.dmin, node.dmax, out, node.by_symbol,
                              node.color_given != 0 ? &node.color : nullptr);
  return true;
}

void push_bond(int by_symbol, std::string_view l1, std::string_view l2, float dmin, float dmax, float radius,
               int plotting_status, const rgba* color) {
  auto node = std::make_unique<bond_node>();
  node->label1 = by_symbol != 0 ? l1.substr(0, 2) : l1;
  node->label2 = by_symbol != 0 ? l2.substr(0, 2) : l2;
  node->dmin = dmin;
  node->dmax = dmax;
  node->by_symbol = by_symbol;
  node->color_given = color ? 1 : 0;
  if (color) node->color = *color;
  node->radius = radius;
  node->plotting_status = plotting_status;
  // Leaving here drops the node before it is linked or owns a GL list, so there is nothing to
  // undo.
  if (!find_pairs(*node, node->bond)) return;
  bond_node* raw = node.get();
  if (glimor_scene_list::append(bond_list_head, current_node, std::move(node)) &&
      glimor_objects_definition::bond_definition == 0)
    glimor_objects_definition::init_bond();
  raw->dlist = glGenLists(1);
  construct_bond_dlist(*raw);
  create_main_bond_dlist();
  bonds_changed = 1;
}

// Unlike its counterpart for atoms, this does not set bonds_changed; pop_bond and empty_bond_list
// do so themselves.
bool unlink_bond(int n) {
  const std::unique_ptr<bond_node> gone = glimor_scene_list::unlink(bond_list_head, current_node, n);
  if (!gone) return false;
  glDeleteLists(gone->dlist, 1);
  return true;
}

// Draws one half of a bond, starting at from. The shared cylinder lies along x: it is scaled to
// half the length, tilted towards z by sph[2] degrees, turned about z by sph[1] and moved last,
// the reverse of the call order. A bond of length 3 gets an x scale of 1.5, while radius affects
// only the thickness.
void half(const vec3f& from, float length, const vec3f& sph, const rgba& colour, float radius) {
  glPushMatrix();
  glTranslatef(from[0], from[1], from[2]);
  glRotatef(sph[1], 0.0f, 0.0f, 1.0f);
  glRotatef(-sph[2], 0.0f, 1.0f, 0.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
  glScalef(length / 2, radius, radius);
  glCallList(glimor_objects_definition::bond_definition);
  glPopMatrix();
}

}  // namespace

void push_bond_by_label(std::string_view label1, std::string_view label2, float dmin, float dmax, float radius,
                        int plotting_status, const rgba* color) {
  push_bond(0, label1, label2, dmin, dmax, radius, plotting_status, color);
}

void push_bond_by_symbol(std::string_view symbol1, std::string_view symbol2, float dmin, float dmax, float radius,
                         int plotting_status, const rgba* color) {
  push_bond(1, symbol1, symbol2, dmin, dmax, radius, plotting_status, color);
}

void pop_bond(int n) {
  if (!unlink_bond(n)) return;
  bonds_changed = 1;
  glimor_scene_list::main_after_pop(bond_list_head, main_bond_list);
}

void empty_bond_list() {
  if (bond_list_head) bonds_changed = 1;
  while (bond_list_head) unlink_bond(1);
  current_node = nullptr;
  glimor_scene_list::forget_main(main_bond_list);
}

void change_bonds_plotting_status(int status) {
  for (bond_node* p = bond_list_head.get(); p; p = p->next.get()) p->plotting_status = status;
  create_main_bond_dlist();
}

void create_main_bond_dlist() { glimor_scene_list::compile_main(bond_list_head, main_bond_list); }

void construct_bond_dlist(bond_node& node) {
  using namespace glimor_metrix;
  if (!current_box) init_box();
  glNewList(node.dlist, GL_COMPILE);
  const box_limits& b = *current_box;
  const int i0 = int(std::trunc(b[0])) - 1, i1 = int(std::trunc(b[1])) + 1;
  const int j0 = int(std::trunc(b[2])) - 1, j1 = int(std::trunc(b[3])) + 1;
  const int k0 = int(std::trunc(b[4])) - 1, k1 = int(std::trunc(b[5])) + 1;
  // The translations that can bring both ends of a segment into the box,
  // one cell wider on each side than the exact bounds (in_limit decides);
  // segments of zero length are never drawn. The order of the drawing stays
  // record, translation, segment.
  struct reach {
    std::array<int, 6> t;  // lowest and highest i, j, k
  };
  std::vector<reach> spans;
  for (const gl_bond& p : node.bond) {
    spans.clear();
    // Starts inverted, lowest above highest, so the loops below do not run when no segment can
    // reach the box.
    std::array<int, 6> all{i1 + 1, i0 - 1, j1 + 1, j0 - 1, k1 + 1, k0 - 1};
    for (const auto& s : p.xf) {
      reach r{};
      if (s[0] == s[3] && s[1] == s[4] && s[2] == s[5]) {
        r.t = {1, 0, 1, 0, 1, 0};  // empty
      } else {
        const std::array<int, 6> limit{i0, i1, j0, j1, k0, k1};
        for (int ax = 0; ax < 3; ++ax) {
          const double lo = std::min(s[ax], s[ax + 3]), hi = std::max(s[ax], s[ax + 3]);
          // A translation t must satisfy lo + t >= lower bound and hi + t <= upper bound. For a
          // segment from 0.2 to 0.6 in a box from 0 to 1 this gives floor(-0.2) - 1 = -2 and
          // ceil(0.4) + 1 = 2, clamped to -1 and 2.
          const double from = std::floor(double(b[2 * ax]) - lo) - 1, to = std::ceil(double(b[2 * ax + 1]) - hi) + 1;
          // Clamped before the conversion (a far or unreadable end is in no cell).
          const double l0 = limit[2 * ax], l1 = limit[2 * ax + 1];
          // Written as a negation so that a NaN bound, which fails every comparison, also counts
          // as empty and never reaches the conversion to int.
          if (!(from <= l1 && to >= l0)) {
            r.t = {1, 0, 1, 0, 1, 0};
            break;
          }
          r.t[2 * ax] = int(std::max(l0, from));
          r.t[2 * ax + 1] = int(std::min(l1, to));
        }
        if (r.t[0] <= r.t[1] && r.t[2] <= r.t[3] && r.t[4] <= r.t[5])
          for (int q = 0; q < 6; q += 2) {
            // all becomes the smallest range enclosing the reach of every drawable segment of this
            // pair record.
            all[q] = std::min(all[q], r.t[q]);
            all[q + 1] = std::max(all[q + 1], r.t[q + 1]);
          }
      }
      // Empty reaches are stored as well, because spans[n] must belong to p.xf[n].
      spans.push_back(r);
    }
    for (int i = all[0]; i <= all[1]; ++i)
      for (int j = all[2]; j <= all[3]; ++j)
        for (int k = all[4]; k <= all[5]; ++k)
          for (std::size_t n = 0; n < p.xf.size(); ++n) {
            const std::array<int, 6>& r = spans[n].t;
            // The common range may be wider than this segment's own. An empty reach of 1 to 0
            // rejects every integer here.
            if (i < r[0] || i > r[1] || j < r[2] || j > r[3] || k < r[4] || k > r[5]) continue;
            const auto& s = p.xf[n];
            const vec3f t{{float(i), float(j), float(k)}};
            const vec3f a = vec3f{{s[0], s[1], s[2]}} + t, bb = vec3f{{s[3], s[4], s[5]}} + t;
            // Both ends must lie in the box, so a segment crossing its border is left out whole.
            // The length is tested again after the shift, since adding t can round two very close
            // ends to the same value.
            if (!in_limit(a) || !in_limit(bb) || !(glimor_geometry::vect_norm_3d(a - bb) > 0.0f)) continue;
            const vec3f A = f2c_r(a), B = f2c_r(bb);
            const vec3f M = 0.5f * (A + B);
            const vec3f sph = glimor_geometry::cart2spher(B - A);
            // Each half gets the full length, as half() divides it by two: the first runs from A
            // to the midpoint, the second from there to B.
            half(A, sph[0], sph, p.color1, node.radius);
            half(M, sph[0], sph, p.color2, node.radius);
          }
  }
  glEndList();
}

void search_bond_again(bond_node& node) {
  // The result can be ignored: a failed search has emptied the pairs, and the node itself stays in
  // the list.
  find_pairs(node, node.bond);
  bonds_changed = 1;
}

void update_all_bonds() {
  using namespace glimor_metrix;
  // The box does not affect which atoms are bonded, so a change of it alone skips the search.
  const bool search = cell_changed != 0 || spacegroup_changed != 0 || glimor_atom_tree::atoms_changed != 0;
  if (!search && box_changed == 0) return;
  for (bond_node* p = bond_list_head.get(); p; p = p->next.get()) {
    // The search comes first because the display list is compiled from the pairs it stores. The
    // main list stays valid, as the ids do not change.
    if (search) search_bond_again(*p);
    construct_bond_dlist(*p);
  }
}

void draw_bonds() {
  using namespace glimor_metrix;
  // The atom copies searched carry the equivalent positions last computed, and after a space group
  // change construct_atom_dlist renews those, so draw_atoms has to run earlier in the frame.
  if (cell_changed != 0 || box_changed != 0 || spacegroup_changed != 0 || glimor_atom_tree::atoms_changed != 0)
    update_all_bonds();
  if (main_bond_list) glCallList(*main_bond_list);
}

void search_bond_list_by_label(std::string_view label, int& found, std::vector<gl_bond>& bonds) {
  found = 0;
  bonds.clear();
  // found tells that a node matched, even if that node has no pairs at present and adds nothing to
  // bonds.
  for (bond_node* p = bond_list_head.get(); p; p = p->next.get())
    if (p->label1 == text<10>(label).view()) {
      bonds.insert(bonds.end(), p->bond.begin(), p->bond.end());
      found = 1;
    }
}

bond_info get_bond_info(int n) {
  const bond_node* p = node_at(n);
  if (!p) return {text<10>("???"), text<10>("???"), 0.0f, 2.0f, 1.0f, 1, 1, 0, rgba{1, 1, 1, 1}};
  // Without pairs the node's own colour is reported, which is all zeros unless one was given.
  const rgba c = !p->bond.empty() ? p->bond.front().color1 : p->color;
  return {p->label1, p->label2, p->dmin, p->dmax, p->radius, p->by_symbol, p->color_given, p->plotting_status, c};
}

void generate_bond_label_array(int& n, std::vector<std::string>& labels) {
  labels.clear();
  auto cut_pad = [](std::string s) {
    s.resize(22, ' ');
    return s;
  };
  // Two labels of up to 10 characters and the dashes fill 22 at most, so nothing is cut.
  for (bond_node* p = bond_list_head.get(); p; p = p->next.get())
    labels.push_back(cut_pad(std::string(p->label1.trimmed()) + "--" + std::string(p->label2.trimmed())));
  labels.push_back(cut_pad("-New bond-"));
  n = static_cast<int>(labels.size());
  label_array = labels;
}

void write_bond_list(std::ostream& out) {
  for (bond_node* p = bond_list_head.get(); p; p = p->next.get()) {
    const char* key = p->by_symbol != 0 ? "CONN " : "BOND ";
    const std::string flag = p->plotting_status != 0 ? " NODISPLAY" : std::string(10, ' ');
    using glimor_scene_list::name_field, glimor_scene_list::real_field;
    std::string line = key + name_field(p->label1.view(), 10) + name_field(p->label2.view(), 10);
    // The numeric fields are one character wider in the form with a colour.
    if (p->color_given == 0) {
      line += real_field(p->dmin, 6, 3) + real_field(p->dmax, 6, 3) + " RADIUS" + real_field(p->radius, 6, 3);
    } else {
      // If the atoms are gone, the colour kept in the node still gets written, so the
      // specification survives saving.
      const rgba c = !p->bond.empty() ? p->bond.front().color1 : p->color;
      line += real_field(p->dmin, 7, 3) + real_field(p->dmax, 7, 3) + " RADIUS" + real_field(p->radius, 7, 3) + " COLOR";
      for (float v : c) line += real_field(v, 6, 3);
    }
    out << line << flag << "\n";
  }
}

int bond_count() { return glimor_scene_list::count(bond_list_head); }

}  // namespace glimor_bond_tree
