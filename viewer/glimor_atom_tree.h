// glimor_atom_tree: the atoms of the scene, a singly linked list in insertion
// order (nodes numbered 1, 2, ... from the head). Each node owns a display
// list with a sphere at every equivalent position in every cell of the box;
// the main list calls the lists of the shown nodes, and the frame executes
// only the main list.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/glimor_glatom.h"

namespace glimor_atom_tree {

using glimor_glatom::gl_atom;
using glimor_glatom::rgba;

struct atom_node {
  gl_atom atom;
  int plotting_status = 0;  // 0 shown, else hidden
  unsigned dlist = 0;
  std::unique_ptr<atom_node> next;
};

inline std::unique_ptr<atom_node> atom_list_head;
inline atom_node* current_node = nullptr;        // the last node
inline std::optional<unsigned> main_atom_list;   // absent after empty_atom_list
inline std::vector<std::string> label_array;     // the atoms dialog's texts
// Set when an atom is added, removed or changed; the bond list searches its
// bonds again at the next frame, which clears it with the other change flags.
inline int atoms_changed = 0;

void push_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius, int plotting_status,
               const rgba* color = nullptr);
// Removes node n (nothing when it does not exist) and recompiles the main list,
// which must not name the deleted id: GL may hand it out again.
void pop_atom(int n);
void empty_atom_list();

struct atom_changes {
  std::optional<std::string> label, symbol;
  std::optional<vec3f> xf;
  std::optional<float> radius;
  std::optional<int> plotting_status;
  std::optional<rgba> color;
  std::optional<int> from_table;
};
void modify_atom(int n, const atom_changes& c);

struct atom_info {
  text<10> label;
  text<2> symbol;
  vec3f xf{};
  float radius = 0.0f;
  int plotting_status = 0;
  rgba color{};
  int n_eq = 0;
  int color_from_table = 0;
};
// Node n, or the placeholders "???", "??", (0, 0, 0), 1.0, 0, (0, 0, 0, 0), 0, 1.
atom_info get_atom_info(int n);

// Copies of every matching record in list order (all 10 or 2 characters);
// found 0 and an empty array when none matches.
void search_atom_list_by_label(std::string_view label, int& found, std::vector<gl_atom>& atoms);
void search_atom_list_by_symbol(std::string_view symbol, int& found, std::vector<gl_atom>& atoms);

void change_atoms_plotting_status(int status);
// Only the atoms whose symbol is exactly "H " or "D ".
void change_hatoms_plotting_status(int status);

void update_all_atoms();
void create_main_atom_list();
void construct_atom_dlist(atom_node& node);
void draw_atoms();

// The ATOM lines of the scene file.
void write_atom_list(std::ostream& out);
// "Fe Fe1" per node (13 characters) and "-New atom-" last; n = nodes + 1.
void generate_atom_label_array(int& n, std::vector<std::string>& labels);

// The number of nodes.
int atom_count();

}  // namespace glimor_atom_tree
