// glimor_objects_definition: the template display lists every object of the
// scene is drawn with (sphere, capped cylinder, moment arrow, axis arrow),
// built with GLU quadrics at a high or a low resolution. The per-object lists
// call a template by its id, so rebuilding a template changes every object
// that uses it without recompiling their lists.
#pragma once

namespace glimor_objects_definition {

// Template ids: 0 until first built, then kept (the content is replaced).
inline unsigned atom_definition = 0;    // sphere of radius 0.3 at the origin
inline unsigned bond_definition = 0;    // rod of radius 0.05 from x = 0 to 1
inline unsigned moment_definition = 0;  // arrow of length 1 along +x from arrow_start
inline unsigned axes_definition = 0;    // arrow of length 1 along +x from -0.5

// Tessellation in force: A moment-arrow slices, B its stacks and loops, C
// cylinder slices, D its stacks and loops, E sphere slices and stacks.
struct tessellation {
  int a = 20, b = 1, c = 20, d = 1, e = 20;
};
inline tessellation settings;
// The high values of A, C and E (the graphics quality); the low ones are 6, 2, 6.
inline int high_a = 20, high_c = 20, high_e = 20;
inline bool high_resolution = true;

// Moment-arrow proportions, in units of the arrow's length.
inline double thickness = 0.07;  // shaft radius
inline double width = 0.27;      // head radius at its base
inline double shaft = 0.7;       // shaft length; the head is 1 - shaft
inline float arrow_start = -0.5f;

void init_atom();
void init_bond();
void init_moment();
void init_axes();

// Low: A, B, C, D, E = 6, 1, 2, 1, 6; high: the high values. Both rebuild the
// sphere, the moment arrow and the cylinder, in this order.
void switch_lowres_objects();
void switch_highres_objects();
// 6 <= v <= 60: the high A, C and E become v, then the high set is made current.
void change_res_objects(int v);
// 5 <= v <= 95: shaft = (100 - v) / 100 (v is the head length in hundredths).
void change_moment_length(int v);
// v >= 5 and v / 100 not below the thickness: width = v / 100.
void change_moment_width(int v);
// v >= 5: thickness = v / 100 (not compared with the width).
void change_moment_thickness(int v);

// Forgets the template ids (the GL context they lived in is gone) and sets
// every setting back to its start value.
void forget_templates();

}  // namespace glimor_objects_definition
