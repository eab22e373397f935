/*
 * Draws the lit two-atom scene with fixed-function OpenGL into whatever context is current, and
 * computes where a world point lands in that picture. Both jobs take their centred square from the
 * same helper, so a pixel computed for a point matches the drawing at the same width and height.
 * Each draw sets up its own projection, light and display lists and does not swap buffers; that is
 * left to the caller.
 */
#include "kit/tools/gl_example.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "kit/gl/gl.h"

namespace kit_gl_example {

namespace {

// x0 and y0 count from the top left. A 640 x 480 area gives side 480, x0 80, y0 0; an empty area
// still gets side 1.
void viewport(int width, int height, int& x0, int& y0, int& side) {
  side = std::max(1, std::min(width, height));
  x0 = (width - side) / 2, y0 = (height - side) / 2;
}

void material(float r, float g, float b) {
  const GLfloat c[4] = {r, g, b, 1}, spec[4] = {0.4f, 0.4f, 0.4f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40);
}

}  // namespace

// y is flipped because pixel rows grow downwards. At 640 x 480 the point (1.5, 1.5) gives px = 80
// + 360 = 440 and py = 120; x = half lands one pixel past the square.
void to_pixel(int width, int height, double x, double y, int& px, int& py) {
  int x0 = 0, y0 = 0, side = 1;
  viewport(width, height, x0, y0, side);
  px = x0 + static_cast<int>(std::floor((x + half) / (2 * half) * side));
  py = y0 + static_cast<int>(std::floor((half - y) / (2 * half) * side));
}

void draw_scene(int width, int height) {
  int x0 = 0, y0 = 0, side = 1;
  viewport(width, height, x0, y0, side);
  glViewport(0, 0, width, height);
  glClearColor(background[0], background[1], background[2], 1);
  // Clearing ignores the viewport, so the margins beside the square get the background too.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // GL's viewport counts from the bottom.
  glViewport(x0, height - y0 - side, side, side);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-half, half, -half, half, -2 * half, 2 * half);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  // The glScaled calls below also change the normals' length; without renormalising, the shading
  // would vary with object size.
  glEnable(GL_NORMALIZE);

  const GLfloat light_pos[4] = {-1, 1, 1, 0}, ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.9f, 0.9f, 0.9f, 1};
  const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1}, none[4] = {0, 0, 0, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  // w = 0 makes this a direction, not a place. The modelview matrix is the identity here, so the
  // light stays fixed to the view.
  glLightfv(GL_LIGHT0, GL_POSITION, light_pos);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);

  // Template lists: a unit sphere and a unit cylinder along z.
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  const GLuint lists = glGenLists(2);
  glNewList(lists, GL_COMPILE);
  gluSphere(q, 1, 32, 24);
  glEndList();
  glNewList(lists + 1, GL_COMPILE);
  gluCylinder(q, 1, 1, 1, 16, 1);
  glEndList();
  // The lists hold the compiled geometry, so the quadric is no longer needed.
  gluDeleteQuadric(q);

  for (const atom& a : {red_atom, blue_atom}) {
    material(a.r, a.g, a.b);
    glPushMatrix();
    glTranslated(a.x, a.y, a.z);
    glScaled(a.radius, a.radius, a.radius);
    glCallList(lists);
    glPopMatrix();
  }
  // The bond: a grey rod from the red atom to the blue one.
  const double dx = blue_atom.x - red_atom.x, dy = blue_atom.y - red_atom.y, dz = blue_atom.z - red_atom.z;
  // With these atoms d = (1.2, 0, -3), len is about 3.23 and the turn below about 158 degrees,
  // around z cross d.
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  material(0.6f, 0.6f, 0.6f);
  glPushMatrix();
  glTranslated(red_atom.x, red_atom.y, red_atom.z);
  // Turn +z onto the bond's direction.
  glRotated(std::acos(dz / len) * 180 / 3.14159265358979323846, -dy, dx, 0);
  glScaled(0.25, 0.25, len);
  glCallList(lists + 1);
  glPopMatrix();
  glDeleteLists(lists, 2);

  // Axis lines and letters, unlit, in the lower left corner.
  glPushAttrib(GL_LIGHTING_BIT);
  glDisable(GL_LIGHTING);
  glColor3f(0, 0, 0);
  glLineWidth(2);
  const double ox = -2.6, oy = -2.6;
  glBegin(GL_LINES);
  glVertex3d(ox, oy, 2), glVertex3d(ox + 0.8, oy, 2);
  glVertex3d(ox, oy, 2), glVertex3d(ox, oy + 0.8, 2);
  glVertex3d(ox, oy, 2), glVertex3d(ox + 0.4, oy + 0.4, 2);
  glEnd();
  struct label {
    const char* text;
    double x, y;
  };
  for (const label& l : {label{"a", ox + 0.9, oy - 0.1}, label{"b", ox - 0.1, oy + 0.9}, label{"c", ox + 0.5, oy + 0.5}}) {
    glPushMatrix();
    glTranslated(l.x, l.y, 2);
    kit::gl::stroke_text(l.text, 0.3);
    glPopMatrix();
  }
  // The line width is not in the GL_LIGHTING_BIT group, so glPopAttrib would not restore it.
  glLineWidth(1);
  glPopAttrib();
}

}  // namespace kit_gl_example
