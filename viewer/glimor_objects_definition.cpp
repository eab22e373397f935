/*
 * Compiles the unit shapes of the scene (sphere, bond cylinder, moment arrow and axis arrow) into
 * display lists that other code scales and places. Each builder runs between begin_template and
 * end_template, and the setters change the shared sizes or resolution and then recompile the
 * shapes concerned. Compiling needs a current GL context.
 */
#include "viewer/glimor_objects_definition.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace glimor_objects_definition {

namespace {

// A new quadric with smooth normals and filled polygons; compiling `id`
// (made when 0) begins.
GLUquadric* begin_template(unsigned& id) {
  // An existing id is kept and its contents replaced, so lists that call the template by id show
  // the new shape without being recompiled.
  if (id == 0) id = glGenLists(1);
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  glNewList(id, GL_COMPILE);
  return q;
}

void end_template(GLUquadric* q) {
  glEndList();
  gluDeleteQuadric(q);
}

// Shaft from the origin along +z, then the head: the moment and axis arrows.
void arrow(GLUquadric* q, double tail, double shaft_radius, double shaft_length, double head_radius, int slices,
           int stacks) {
  // A GLU disc faces +z by default; the inside orientation turns its normals to -z, outward at the
  // tail and at the back of the head.
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0.0, tail, slices, stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluCylinder(q, shaft_radius, shaft_radius, shaft_length, slices, stacks);
  // This shift stays in the matrix after the return, so callers wrap the arrow in a push and pop.
  glTranslatef(0.0f, 0.0f, static_cast<float>(shaft_length));
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0.0, head_radius, slices, stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  // The head takes what the shaft leaves of the unit length: a shaft of 0.7 gives a head of 0.3.
  gluCylinder(q, head_radius, 0.005, 1.0 - shaft_length, slices, stacks);
}

}  // namespace

void init_atom() {
  GLUquadric* q = begin_template(atom_definition);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluSphere(q, 0.3, settings.e, settings.e);
  end_template(q);
}

void init_bond() {
  GLUquadric* q = begin_template(bond_definition);
  glPushMatrix();
  // Turns the +z that GLU builds along into +x, so the bond runs from 0 to 1 on x.
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0.0, 0.05, settings.c, settings.d);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluCylinder(q, 0.05, 0.05, 1.0, settings.c, settings.d);
  glTranslatef(0.0f, 0.0f, 1.0f);
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0.0, 0.05, settings.c, settings.d);
  glPopMatrix();
  end_template(q);
}

void init_moment() {
  GLUquadric* q = begin_template(moment_definition);
  glPushMatrix();
  glTranslatef(arrow_start, 0.0f, 0.0f);
  glPushMatrix();
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  // The tail disc closes the shaft (its radius is the shaft's).
  arrow(q, thickness, thickness, shaft, width, settings.a, settings.b);
  glPopMatrix();
  glPopMatrix();
  end_template(q);
}

void init_axes() {
  GLUquadric* q = begin_template(axes_definition);
  glPushMatrix();
  // Centres the unit arrow on the origin, from -0.5 to 0.5 along x; compile_axes_list relies on
  // this when it shifts by 0.5.
  glTranslatef(-0.5f, 0.0f, 0.0f);
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  arrow(q, 0.05, 0.07, 0.7, 0.27, 15, 1);
  glPopMatrix();
  end_template(q);
}

namespace {
// The axis arrow is left out because its slices are fixed and do not follow the settings.
void rebuild_three() {
  init_atom();
  init_moment();
  init_bond();
}
}  // namespace

void switch_lowres_objects() {
  settings = {6, 1, 2, 1, 6};
  high_resolution = false;
  rebuild_three();
}

void switch_highres_objects() {
  settings = {high_a, 1, high_c, 1, high_e};
  high_resolution = true;
  rebuild_three();
}

void change_res_objects(int v) {
  if (v < 6 || v > 60) return;
  high_a = high_c = high_e = v;
  switch_highres_objects();
}

void change_moment_length(int v) {
  if (v < 5 || v > 95) return;
  // v is the head's share of the arrow in percent: 30 gives a shaft of 0.7.
  shaft = 0.01 * (100 - v);
  init_moment();
}

void change_moment_width(int v) {
  // The head's radius may not fall below the shaft's.
  if (v < 5 || 0.01 * v < thickness) return;
  width = 0.01 * v;
  init_moment();
}

void change_moment_thickness(int v) {
  if (v < 5) return;
  thickness = 0.01 * v;
  init_moment();
}

void forget_templates() {
  // Zeroed ids make begin_template generate new lists, and define_cell build the axis arrow again.
  atom_definition = bond_definition = moment_definition = axes_definition = 0;
  settings = {};
  high_a = high_c = high_e = 20;
  high_resolution = true;
  thickness = 0.07;
  width = 0.27;
  shaft = 0.7;
  arrow_start = -0.5f;
}

}  // namespace glimor_objects_definition
