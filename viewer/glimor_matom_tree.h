// glimor_matom_tree: the magnetic structure of the scene. The magnetic phase
// (lattice letter, propagation vectors, symmetry operators and their magnetic
// operators) and the magnetic atoms, a singly linked list in insertion order.
// Each atom is expanded with the phase's operators and centring translations
// (coincident images stay separate columns), each Fourier component carried to
// every position through the magnetic operator of that position; the atom's
// display list draws the moment m = A cos T + B sin T (no factor 2 for k not
// equivalent to -k) as an arrow at every position in every cell of the box.
//
// A component whose propagation vector or magnetic-operator set is not (or no
// longer, after an erased vector) in the phase draws nothing, and its line of
// the moment list says which is missing.
#pragma once
#include <array>
#include <complex>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"

namespace glimor_matom_tree {

using cplx = std::complex<float>;
using rgba = std::array<float, 4>;

// ---- the magnetic phase ----

inline std::optional<text<1>> current_magnetic_lattice;
inline std::optional<std::vector<vec3f>> current_k_list;
inline std::optional<std::vector<text<80>>> current_xsym_list;
// Element [s][m]: the m-th magnetic operator ("MSYM u,v,w,phase") of symmetry operator s.
inline std::optional<std::vector<std::vector<text<80>>>> current_msym_list;

// Replaces the whole phase with the leading nk, nsym and nsym x nmsym entries.
void define_magnetic_phase(std::string_view lattice, std::span<const vec3f> k, std::span<const std::string> xsym,
                           const std::vector<std::vector<std::string>>& msym, int nk, int nsym, int nmsym);
void erase_magnetic_phase();
void append_k_vector(const vec3f& k);
// Nothing outside 1..nk.
void modify_k_vector(int n, const vec3f& k);
// Vectors n + 1.. move down; nothing without a list or outside 1..nk.
void erase_k_vector(int n);

// ---- the magnetic atoms ----

struct gl_moment {
  int ik = 0;                       // propagation vector, from 1
  int im = 0;                       // magnetic-operator set, from 1
  std::array<cplx, 3> Sk{};         // along the unit vectors of a, b, c
  float phase = 0.0f;               // cycles
  std::vector<std::array<cplx, 3>> Skj_eq;  // carried to each position (zeros when ik or im was missing)
  rgba color{};
};

struct gl_matom {
  text<10> label;
  text<2> symbol;
  vec3f xf{};                       // as given (written back so)
  std::vector<vec3f> xf_eq;         // n_eq = nsym x nlat, centring outer, operators inner
  std::vector<gl_moment> moment;
  int plotting_status = 0;
  int group = 0;                    // non-zero: one arrow, the components' sum
  float scale = 1.0f;
  unsigned dlist = 0;
  std::unique_ptr<gl_matom> next;
};

inline std::unique_ptr<gl_matom> matom_list_head;
inline gl_matom* current_node = nullptr;
inline std::optional<unsigned> main_matom_list;

struct component {
  int ik = 0, im = 0;
  std::array<cplx, 3> Sk{};
  float phase = 0.0f;
  rgba color{1, 1, 1, 1};
};
// Needs a defined phase (without one the atom has no positions).
void push_matom(std::string_view label, std::string_view symbol, const vec3f& xf, std::span<const component> moments,
                float scale, int plotting_status, int group);
// Removes node n and recompiles the main list (it must not name the deleted id).
void pop_matom(int n);
void empty_matom_list();
void construct_matom_dlist(gl_matom& node);
void create_main_matom_list();
void change_matoms_plotting_status(int status);
void update_all_matoms();
void draw_matoms();
int matom_count();

// The moment of component q at position j in the cell R, along a, b, c;
// nothing when its vector or operator set is missing from the phase.
std::optional<vec3f> moment_at(const gl_matom& atom, std::size_t q, std::size_t j, const vec3i& r);

// The magnetic block of the scene file, "{" to "}".
void write_magnetic_structure(std::ostream& out);
// The listing of the phase and of every moment in the box (temp.dat).
void write_magnetic_moment_list(std::ostream& out);

}  // namespace glimor_matom_tree
