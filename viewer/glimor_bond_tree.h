// glimor_bond_tree: the bond specifications of the scene (BOND by atom label,
// CONN by chemical symbol), a singly linked list in insertion order. Each
// node keeps the pairs of atoms the bond search found and a display list that
// draws every segment in every cell of the box as two cylinder halves
// coloured after the two atoms; the main list calls the shown nodes' lists.
//
// The segments follow the scene: after a change of the cell, the space group
// or any atom they are searched again at the next frame (a bond whose atoms
// are gone draws nothing, but keeps its line in the scene file); a change of
// the box only recompiles the lists.
#pragma once
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/glimor_glbond.h"

namespace glimor_bond_tree {

using glimor_glbond::gl_bond;
using glimor_glatom::rgba;

struct bond_node {
  text<10> label1;           // first atom label, or first symbol (CONN)
  text<10> label2;
  float dmin = 0.0f, dmax = 0.0f;
  int by_symbol = 0;         // 1: CONN
  int color_given = 0;       // 1: both halves take `color`
  rgba color{};              // the given colour (kept for the searches to come)
  float radius = 1.0f;       // thickness factor of the cylinders
  std::vector<gl_bond> bond;
  int plotting_status = 0;   // 0 shown, else hidden
  unsigned dlist = 0;
  std::unique_ptr<bond_node> next;
};

inline std::unique_ptr<bond_node> bond_list_head;
inline bond_node* current_node = nullptr;
inline std::optional<unsigned> main_bond_list;
inline std::vector<std::string> label_array;
// Set when a bond is added or removed or the bonds are searched again; the
// polyhedra are built again at the next frame, which clears it.
inline int bonds_changed = 0;

// Nothing is added when either label (symbol) names no atom.
void push_bond_by_label(std::string_view label1, std::string_view label2, float dmin, float dmax, float radius,
                        int plotting_status, const rgba* color = nullptr);
void push_bond_by_symbol(std::string_view symbol1, std::string_view symbol2, float dmin, float dmax, float radius,
                         int plotting_status, const rgba* color = nullptr);
// Removes node n and recompiles the main list (it must not name the deleted id).
void pop_bond(int n);
void empty_bond_list();
void change_bonds_plotting_status(int status);
void create_main_bond_dlist();
void construct_bond_dlist(bond_node& node);
// The node's pairs searched again from the atoms as they now are.
void search_bond_again(bond_node& node);
void update_all_bonds();
void draw_bonds();

// Copies of every record of the nodes whose first label is `label`.
void search_bond_list_by_label(std::string_view label, int& found, std::vector<gl_bond>& bonds);

struct bond_info {
  text<10> label1, label2;
  float dmin = 0.0f, dmax = 0.0f, radius = 0.0f;
  int by_symbol = 0, color_given = 0, plotting_status = 0;
  rgba color{};
};
// Node n, or "???", "???", 0, 2, 1, 1, 1, 0, (1, 1, 1, 1).
bond_info get_bond_info(int n);
// "Fe1--O1" per node (22 characters) and "-New bond-" last; n = nodes + 1.
void generate_bond_label_array(int& n, std::vector<std::string>& labels);
// The BOND and CONN lines of the scene file.
void write_bond_list(std::ostream& out);
int bond_count();

}  // namespace glimor_bond_tree
