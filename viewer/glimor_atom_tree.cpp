/*
 * Keeps the scene's atoms and turns them into OpenGL display lists in two layers. push_atom and
 * modify_atom fill a node, construct_atom_dlist compiles its spheres under the node's own id, and
 * create_main_atom_list compiles the list that calls the shown nodes. Hiding needs only the main
 * list compiled again, while a new position, radius or colour needs only the node's list, since
 * the main one calls it by id. Changed atom data raises atoms_changed for the bond search, and
 * draw_atoms refreshes outdated lists before it draws.
 */
#include "viewer/glimor_atom_tree.h"

#include <GL/gl.h>

#include <cmath>

#include "base/fortran_format.h"
#include "viewer/glimor_atomic_table.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_scene_list.h"

namespace glimor_atom_tree {

namespace {

atom_node* node_at(int n) { return glimor_scene_list::node_at(atom_list_head, n); }

std::string cut_pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The key passes through the same fixed-width text as the stored field, so the full width is
// compared: "O" is looked up as "O " and does not match "Os".
void search(bool by_label, std::string_view key, int& found, std::vector<gl_atom>& atoms) {
  found = 0;
  atoms.clear();
  for (atom_node* p = atom_list_head.get(); p; p = p->next.get()) {
    const bool hit = by_label ? p->atom.label == text<10>(key).view() : p->atom.symbol == text<2>(key).view();
    if (hit) {
      atoms.push_back(p->atom);
      found = 1;
    }
  }
}

}  // namespace

void push_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius, int plotting_status,
               const rgba* color) {
  auto node = std::make_unique<atom_node>();
  // append takes the ownership away from node, so this pointer is what remains for filling the
  // record in.
  atom_node* raw = node.get();
  // The shared sphere has to exist before construct_atom_dlist compiles a call to its number.
  if (glimor_scene_list::append(atom_list_head, current_node, std::move(node)) &&
      glimor_objects_definition::atom_definition == 0)
    glimor_objects_definition::init_atom();
  if (!glimor_metrix::current_space_group) glimor_metrix::init_spacegroup();
  rgba c;
  if (color) {
    c = *color;
    raw->atom.color_from_table = 0;
  } else {
    c = glimor_atomic_table::get_color_from_symbol(text<2>(symbol).view());
    raw->atom.color_from_table = 1;
  }
  glimor_glatom::new_gl_atom(label, symbol, xf, radius, c, *glimor_metrix::current_space_group, raw->atom);
  raw->plotting_status = plotting_status;
  raw->dlist = glGenLists(1);
  construct_atom_dlist(*raw);
  create_main_atom_list();
  atoms_changed = 1;
}

namespace {
// Unlinks and releases node n; false when it does not exist.
bool unlink_atom(int n) {
  const std::unique_ptr<atom_node> gone = glimor_scene_list::unlink(atom_list_head, current_node, n);
  if (!gone) return false;
  // Destroying the node frees memory only; the GL list must be released while its id is still
  // known.
  glDeleteLists(gone->dlist, 1);
  atoms_changed = 1;
  return true;
}
}  // namespace

void pop_atom(int n) {
  if (!unlink_atom(n)) return;
  glimor_scene_list::main_after_pop(atom_list_head, main_atom_list);
}

// Node 1 is removed until the head is null, and the main list is dropped once at the end. An
// already empty list leaves atoms_changed as it was.
void empty_atom_list() {
  while (atom_list_head) unlink_atom(1);
  current_node = nullptr;
  glimor_scene_list::forget_main(main_atom_list);
}

void modify_atom(int n, const atom_changes& c) {
  atom_node* p = node_at(n);
  if (!p) return;
  gl_atom& a = p->atom;
  // A new label or symbol alone compiles nothing again, as neither is drawn; it still sets
  // atoms_changed, because bonds find their atoms by these texts.
  if (c.label) a.label = *c.label;
  if (c.symbol) a.symbol = *c.symbol;
  if (c.plotting_status) {
    p->plotting_status = *c.plotting_status;
    create_main_atom_list();
  }
  if (c.xf || c.radius || c.color || c.from_table) {
    if (c.radius) a.radius = *c.radius;
    if (c.xf) {
      a.xf = *c.xf;
      if (!glimor_metrix::current_space_group) glimor_metrix::init_spacegroup();
      glimor_glatom::calculate_eq_positions(a, *glimor_metrix::current_space_group);
    }
    if (c.color) {
      a.color = *c.color;
      a.color_from_table = 0;
    }
    // Runs after the symbol and the explicit colour are stored, so the lookup uses the new symbol
    // and the table wins when both are requested.
    if (c.from_table) {
      a.color = glimor_atomic_table::get_color_from_symbol(a.symbol.view());
      a.color_from_table = 1;
    }
    construct_atom_dlist(*p);
  }
  atoms_changed = 1;
}

atom_info get_atom_info(int n) {
  const atom_node* p = node_at(n);
  if (!p) return {text<10>("???"), text<2>("??"), vec3f{}, 1.0f, 0, rgba{0, 0, 0, 0}, 0, 1};
  const gl_atom& a = p->atom;
  return {a.label, a.symbol, a.xf, a.radius, p->plotting_status, a.color, a.n_eq, a.color_from_table};
}

void search_atom_list_by_label(std::string_view label, int& found, std::vector<gl_atom>& atoms) {
  search(true, label, found, atoms);
}

void search_atom_list_by_symbol(std::string_view symbol, int& found, std::vector<gl_atom>& atoms) {
  search(false, symbol, found, atoms);
}

// atoms_changed stays untouched: the bond search does not look at plotting_status, so hidden atoms
// keep their bonds.
void change_atoms_plotting_status(int status) {
  for (atom_node* p = atom_list_head.get(); p; p = p->next.get()) p->plotting_status = status;
  create_main_atom_list();
}

void change_hatoms_plotting_status(int status) {
  for (atom_node* p = atom_list_head.get(); p; p = p->next.get())
    if (p->atom.symbol.view() == "H " || p->atom.symbol.view() == "D ") p->plotting_status = status;
  create_main_atom_list();
}

void update_all_atoms() {
  for (atom_node* p = atom_list_head.get(); p; p = p->next.get()) construct_atom_dlist(*p);
}

void create_main_atom_list() { glimor_scene_list::compile_main(atom_list_head, main_atom_list); }

void construct_atom_dlist(atom_node& node) {
  using namespace glimor_metrix;
  if (!current_box) init_box();
  // The equivalent positions depend on the space group, so they are renewed before the loops below
  // read them.
  if (spacegroup_changed != 0 && current_space_group) glimor_glatom::calculate_eq_positions(node.atom, *current_space_group);
  const gl_atom& a = node.atom;
  glNewList(node.dlist, GL_COMPILE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, a.color.data());
  const box_limits& b = *current_box;
  // One cell of margin on each side of the truncated bounds; in_limit then decides per position. A
  // box from 0 to 1 gives -1 to 2, four translations per axis and 64 cells in all.
  const int i0 = int(std::trunc(b[0])) - 1, i1 = int(std::trunc(b[1])) + 1;
  const int j0 = int(std::trunc(b[2])) - 1, j1 = int(std::trunc(b[3])) + 1;
  const int k0 = int(std::trunc(b[4])) - 1, k1 = int(std::trunc(b[5])) + 1;
  const float r = a.radius;
  for (int i = i0; i <= i1; ++i)
    for (int j = j0; j <= j1; ++j)
      for (int k = k0; k <= k1; ++k)
        for (const vec3f& e : a.xf_eq) {
          const vec3f p = e + vec3f{{float(i), float(j), float(k)}};
          if (!in_limit(p)) continue;
          const vec3f c = f2c_r(p);
          glPushMatrix();
          // GL applies the scaling to the sphere first and the translation after it. In the other
          // order the centre would be multiplied by the radius too.
          glTranslatef(c[0], c[1], c[2]);
          glScalef(r, r, r);
          glCallList(glimor_objects_definition::atom_definition);
          glPopMatrix();
        }
  glEndList();
}

void draw_atoms() {
  using namespace glimor_metrix;
  // The flags are only read here, since draw_bonds tests the same ones.
  if (cell_changed != 0 || box_changed != 0 || spacegroup_changed != 0) update_all_atoms();
  if (main_atom_list) glCallList(*main_atom_list);
}

void write_atom_list(std::ostream& out) {
  for (atom_node* p = atom_list_head.get(); p; p = p->next.get()) {
    const gl_atom& a = p->atom;
    // Both alternatives are 10 characters long, so the lines keep their length whether or not the
    // atom is shown.
    const std::string flag = p->plotting_status != 0 ? " NODISPLAY" : std::string(10, ' ');
    using glimor_scene_list::name_field, glimor_scene_list::real_field;
    std::string line = "ATOM " + name_field(a.label.view(), 10) + std::string(a.symbol.view());
    for (int i = 0; i < 3; ++i) line += real_field(a.xf[i], 8, 4);
    // A table colour is left out of the line; only an explicitly given one is written, with all
    // four components.
    if (a.color_from_table == 0) {
      line += " COLOR";
      for (float c : a.color) line += real_field(c, 6, 3);
    }
    out << line << " RADIUS" << real_field(a.radius, 6, 3) << flag << "\n";
  }
}

void generate_atom_label_array(int& n, std::vector<std::string>& labels) {
  labels.clear();
  // Symbol, blank and label need at most 2 + 1 + 10 = 13 characters, so nothing is cut; "Fe Fe1"
  // gets 7 blanks.
  for (atom_node* p = atom_list_head.get(); p; p = p->next.get())
    labels.push_back(cut_pad(std::string(p->atom.symbol.trimmed()) + " " + std::string(p->atom.label.trimmed()), 13));
  labels.push_back(cut_pad("-New atom-", 13));
  n = static_cast<int>(labels.size());
  label_array = labels;
}

int atom_count() { return glimor_scene_list::count(atom_list_head); }

}  // namespace glimor_atom_tree
