/*
 * Sets up the GL state and draws whole frames from the shared view variables. display_init needs a
 * current GL context and comes before display, which sets viewport, projection and light anew each
 * time, turns the scene about the barycentre and calls the draw function of each kind of object.
 * calculate_offset only changes the pan, which the next frame reads through square_viewport.
 */
#include "viewer/glimor_display.h"

#include <GL/gl.h>

#include <algorithm>

#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_poly_tree.h"
#include "viewer/glimor_trackball.h"

namespace glimor_display {

// The square fits the shorter side, so the first view shows the whole scene
// (the projection spans the scene's largest size) in a window of any shape.
viewport_box square_viewport() {
  // A window of 800 by 600 without pan gives side 600 at x = 100, y = 0.
  const int s = std::min(current_screen_width, current_screen_height);
  return {current_centroffset[0] + (current_screen_width - s) / 2,
          current_centroffset[1] + (current_screen_height - s) / 2, s};
}

void display_init() {
  using namespace glimor_metrix;
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  if (!current_maxsize) current_maxsize = 0.0;
  if (!current_baricentre) current_baricentre = vec3f{};
  glimor_trackball::init_rot_matrix();
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  // The polyhedron faces pass normals that are not of unit length; GL rescales them before
  // lighting.
  glEnable(GL_NORMALIZE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The axis letters are the kit's stroke font: nothing to prepare.
}

void display() {
  using namespace glimor_metrix;
  glClearColor(background_color[0], background_color[1], background_color[2], background_color[3]);
  const float shine = float(shininess);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular_color.data());
  glMaterialf(GL_FRONT, GL_SHININESS, shine);
  const viewport_box v = square_viewport();
  glViewport(v.x, v.y, v.side, v.side);
  const double z = current_zoomfactor, m = current_maxsize ? *current_maxsize : 0.0;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-z * m, z * m, -z * m, z * m, -2 * z * m, 2 * z * m);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient_light.data());
  glLightfv(GL_LIGHT0, GL_DIFFUSE, lamp_color.data());
  // Set while the modelview matrix is the identity, so the lamp stays fixed to the viewer when the
  // scene turns.
  glLightfv(GL_LIGHT0, GL_POSITION, lamp_position.data());
  const vec3f b = current_baricentre ? *current_baricentre : vec3f{};
  // This shift and the one by b after the push cancel, which leaves a shift by -b followed by the
  // rotation: the barycentre lands on the origin, the centre of the volume, at every angle.
  glTranslatef(-b[0], -b[1], -b[2]);
  glPushMatrix();
  glTranslatef(b[0], b[1], b[2]);
  if (!glimor_trackball::current_rot_matrix) glimor_trackball::init_rot_matrix();
  glMultMatrixf(glimor_trackball::current_rot_matrix->data());
  glTranslatef(-b[0], -b[1], -b[2]);
  draw_cell();
  draw_axes();
  glimor_atom_tree::draw_atoms();
  glimor_matom_tree::draw_matoms();
  glimor_bond_tree::draw_bonds();
  glimor_poly_tree::draw_polys();
  glPopMatrix();
  if (current_surface) kit::gl::swap(current_surface);
  cell_changed = box_changed = spacegroup_changed = 0;
  glimor_atom_tree::atoms_changed = 0;
  glimor_bond_tree::bonds_changed = 0;
}

void calculate_offset(int x0, int y0, int x1, int y1) {
  // A drag from (10, 10) to (15, 4) adds 5 to x and 6 to y.
  current_centroffset[0] += x1 - x0;
  current_centroffset[1] += y0 - y1;
}

}  // namespace glimor_display
