// glimor_metrix: the crystallographic frame of the scene: the unit cell and
// its drawing, the crystal axes, the space group and the box (the part of the
// crystal that is drawn). Fractional coordinates become cartesian ones (Å, a
// along x, b in the xy plane) here. The define operations set change flags;
// the lists rebuild their display lists while a flag is set, and the frame
// clears the flags after drawing.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/small_matrix.h"
#include "symmetry/crystallographic_symmetry.h"  // space_group

namespace glimor_metrix {

struct gl_cell {
  std::array<float, 3> lengths{};  // a, b, c in Å
  std::array<float, 3> angles{};   // alpha, beta, gamma in degrees
  float volume = 0.0f;
  mat3f orth_matrix{};             // cartesian = M . fractional
  mat3f axes_matrix{};             // M with its columns divided by a, b and c
  std::array<float, 4> color{0.5f, 0.5f, 0.5f, 1.0f};
  float line_width = 1.45f;
  int hidden = 0;                  // non-zero: not drawn
  int several_cells = 0;           // non-zero: one cell per lattice translation in the box
  unsigned dlist = 0;              // the twelve edges
};

struct gl_axes {
  vec3f origin{{-0.3f, -0.3f, -0.3f}};  // fractional start of the three arrows
  float axis_length = 2.0f;             // Å
  int hidden = 0;
  unsigned dlist = 0;                   // arrows and letters
};

// The box: xmin, xmax, ymin, ymax, zmin, zmax in fractional coordinates; with
// current_baricentre and current_maxsize it makes the box limits.
using box_limits = std::array<float, 6>;

inline std::optional<gl_cell> current_cell;
inline std::optional<gl_axes> current_axes;
inline std::optional<space_group> current_space_group;
inline std::optional<box_limits> current_box;
inline std::optional<vec3f> current_baricentre;   // cartesian centre of the box
inline std::optional<double> current_maxsize;     // largest edge of the box
inline int cell_changed = 0, box_changed = 0, spacegroup_changed = 0;

// Refused silently (nothing changes) when any value is <= 0. Recompiles the
// cell and axes lists, sets cell_changed and recomputes the box centre and size.
void define_cell(const std::array<float, 3>& lengths, const std::array<float, 3>& angles);
// Stored as given (reversed limits too); sets box_changed.
void define_box(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
// The box 0 to 1 on every axis; no flag.
void init_box();
// "P 1"; sets spacegroup_changed.
void init_spacegroup();
// The group of the symbol, or (operators given) the group they generate; "P 1"
// when the symmetry library refuses either. Sets spacegroup_changed.
void define_spacegroup(std::string_view symbol);
void define_spacegroup(std::string_view symbol, std::span<const std::string> operators, int count);
// Whether the symbol (operators empty) or the operators give a group, without
// touching the scene's group: a scene file's reader refuses one that does not.
bool spacegroup_builds(std::string_view symbol, std::span<const std::string> operators = {});

// Cartesian from fractional (unchanged without a cell).
vec3f f2c_r(const vec3f& x);
void f2c_array(std::span<vec3f> x);
vec3f f2c_i(const vec3i& t);
// Inside the box, limits included (the default box made when none exists).
bool in_limit(const vec3f& x);

void draw_cell();
void draw_axes();
// The points where the lines through p parallel to the axes meet the box
// faces: columns 1-2 for x (when d(1) != 0), 3-4 for y, 5-6 for z; zeros else.
std::array<vec3f, 6> intersect_volume(const vec3f& p, const vec3f& d);

// The start of the run: no cell, axes, group or box, flags clear (the GL lists
// of the old records are not touched: their context may be gone).
void forget_scene();

}  // namespace glimor_metrix
