/*
 * Keeps one shared record that the wrappers at the end fill and the query functions read.
 * glNewList and glEndList switch the list under which calls are filed, and the drawing wrappers
 * add an entry there before passing their arguments on. Generated and deleted ids are kept in
 * sequences of their own, not among the calls.
 */
#include "gl_shim.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <string_view>

namespace gl_shim {

namespace {

// compiling is the id of the open list, or 0 between lists, which makes it directly the key under
// which a call is filed.
struct state {
  std::map<unsigned, std::vector<call>> lists;
  std::vector<unsigned> compiled, generated, deleted;
  unsigned compiling = 0;
};
// Built on first use, so a wrapped call made during static initialisation already finds it.
state& st() {
  static state s;
  return s;
}
// The indexing creates the record when this is the first call filed under that id.
void add(const char* name, std::vector<double> args, std::string text = {}) {
  st().lists[st().compiling].push_back({name, std::move(args), std::move(text)});
}

}  // namespace

const std::map<unsigned, std::vector<call>>& lists() { return st().lists; }
// An unknown id gives a shared empty vector and leaves no entry behind in the map. The reference
// is to the live record: a new glNewList on the id empties it, and clear ends its life.
const std::vector<call>& list(unsigned id) {
  static const std::vector<call> none;
  auto it = st().lists.find(id);
  return it == st().lists.end() ? none : it->second;
}
const std::vector<unsigned>& compiled() { return st().compiled; }
const std::vector<unsigned>& generated() { return st().generated; }
const std::vector<unsigned>& deleted() { return st().deleted; }
// The open list's id survives the reset, so clearing between glNewList and glEndList still files
// the remaining calls under that list.
void clear() {
  const unsigned c = st().compiling;
  st() = state{};
  st().compiling = c;
}

// Returns copies, in call order, which stay usable after clear.
std::vector<call> named(unsigned id, const std::string& name) {
  std::vector<call> out;
  for (const call& c : list(id))
    if (c.name == name) out.push_back(c);
  return out;
}

// Direct calls only: lists called by those lists are not followed. A list called twice appears
// twice. The id went through a double, which holds a 32-bit id exactly.
std::vector<unsigned> called_lists(unsigned id) {
  std::vector<unsigned> out;
  for (const call& c : named(id, "glCallList")) out.push_back(static_cast<unsigned>(c.args[0]));
  return out;
}

}  // namespace gl_shim

extern "C" {

// kit::gl::stroke_text, by its linker name.
void __real__ZN3kit2gl11stroke_textESt17basic_string_viewIcSt11char_traitsIcEEd(std::string_view, double);

// With the linker's --wrap, a reference to glX is bound to __wrap_glX and __real_glX to the
// library's own function. The names must match exactly, hence the C linkage; a new wrapper needs
// this declaration, its definition and its link option.
GLuint __real_glGenLists(GLsizei);
void __real_glDeleteLists(GLuint, GLsizei);
void __real_glNewList(GLuint, GLenum);
void __real_glEndList();
void __real_glCallList(GLuint);
void __real_glTranslatef(GLfloat, GLfloat, GLfloat);
void __real_glScalef(GLfloat, GLfloat, GLfloat);
void __real_glRotatef(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glMaterialfv(GLenum, GLenum, const GLfloat*);
void __real_glColor3fv(const GLfloat*);
void __real_glColor4fv(const GLfloat*);
void __real_glVertex3f(GLfloat, GLfloat, GLfloat);
void __real_glLineWidth(GLfloat);
void __real_glVertex3fv(const GLfloat*);
void __real_glNormal3fv(const GLfloat*);
void __real_glBegin(GLenum);
void __real_glPushMatrix();
void __real_glPopMatrix();
void __real_gluSphere(GLUquadric*, GLdouble, GLint, GLint);
void __real_gluCylinder(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint);
void __real_gluDisk(GLUquadric*, GLdouble, GLdouble, GLint, GLint);

// glGenLists returns the first of n consecutive ids, and each is noted: n = 3 with a result of 5
// records 5, 6 and 7.
GLuint __wrap_glGenLists(GLsizei n) {
  const GLuint id = __real_glGenLists(n);
  for (GLsizei i = 0; i < n; ++i) gl_shim::st().generated.push_back(id + static_cast<GLuint>(i));
  return id;
}
// Only the ids are noted. The calls filed under a deleted list stay readable until the id is
// compiled again or clear is called.
void __wrap_glDeleteLists(GLuint id, GLsizei n) {
  for (GLsizei i = 0; i < n; ++i) gl_shim::st().deleted.push_back(id + static_cast<GLuint>(i));
  __real_glDeleteLists(id, n);
}
// Emptying the record mirrors GL, where compiling an id again replaces its content. The entry
// exists from here on, even if no call follows.
void __wrap_glNewList(GLuint id, GLenum mode) {
  gl_shim::st().lists[id].clear();
  gl_shim::st().compiled.push_back(id);
  gl_shim::st().compiling = id;
  __real_glNewList(id, mode);
}
void __wrap_glEndList() {
  gl_shim::st().compiling = 0;
  __real_glEndList();
}
// Filed as a single entry under the open list, or under 0; the content of the called list is not
// copied in.
void __wrap_glCallList(GLuint id) {
  gl_shim::add("glCallList", {double(id)});
  __real_glCallList(id);
}
// Floats widen to double unchanged, so 0.3f is recorded as about 0.30000001 and equals 0.3f, not
// 0.3.
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  gl_shim::add("glTranslatef", {x, y, z});
  __real_glTranslatef(x, y, z);
}
void __wrap_glScalef(GLfloat x, GLfloat y, GLfloat z) {
  gl_shim::add("glScalef", {x, y, z});
  __real_glScalef(x, y, z);
}
void __wrap_glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) {
  gl_shim::add("glRotatef", {a, x, y, z});
  __real_glRotatef(a, x, y, z);
}
void __wrap_glMaterialfv(GLenum face, GLenum what, const GLfloat* v) {
  gl_shim::add("glMaterialfv", {double(face), double(what), v[0], v[1], v[2], v[3]});
  __real_glMaterialfv(face, what, v);
}
void __wrap_glColor3fv(const GLfloat* v) {
  gl_shim::add("glColor3fv", {v[0], v[1], v[2]});
  __real_glColor3fv(v);
}
void __wrap_glColor4fv(const GLfloat* v) {
  gl_shim::add("glColor4fv", {v[0], v[1], v[2], v[3]});
  __real_glColor4fv(v);
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  gl_shim::add("glVertex3f", {x, y, z});
  __real_glVertex3f(x, y, z);
}
// Kept under its own name, so a count of vertices has to ask for glVertex3f as well.
void __wrap_glVertex3fv(const GLfloat* v) {
  gl_shim::add("glVertex3fv", {v[0], v[1], v[2]});
  __real_glVertex3fv(v);
}
void __wrap_glNormal3fv(const GLfloat* v) {
  gl_shim::add("glNormal3fv", {v[0], v[1], v[2]});
  __real_glNormal3fv(v);
}
void __wrap_glPushMatrix() {
  gl_shim::add("glPushMatrix", {});
  __real_glPushMatrix();
}
void __wrap_glPopMatrix() {
  gl_shim::add("glPopMatrix", {});
  __real_glPopMatrix();
}
// The mode is kept as its number. glEnd has no wrapper here, so the end of a primitive leaves no
// entry.
void __wrap_glBegin(GLenum mode) {
  gl_shim::add("glBegin", {double(mode)});
  __real_glBegin(mode);
}
void __wrap_glLineWidth(GLfloat w) {
  gl_shim::add("glLineWidth", {w});
  __real_glLineWidth(w);
}
// The quadric pointer is left out of the record; the numbers keep the order of the GLU parameters,
// here radius, slices, stacks.
void __wrap_gluSphere(GLUquadric* q, GLdouble r, GLint slices, GLint stacks) {
  gl_shim::add("gluSphere", {r, double(slices), double(stacks)});
  __real_gluSphere(q, r, slices, stacks);
}
void __wrap_gluCylinder(GLUquadric* q, GLdouble base, GLdouble top, GLdouble h, GLint slices, GLint stacks) {
  gl_shim::add("gluCylinder", {base, top, h, double(slices), double(stacks)});
  __real_gluCylinder(q, base, top, h, slices, stacks);
}
void __wrap_gluDisk(GLUquadric* q, GLdouble inner, GLdouble outer, GLint slices, GLint loops) {
  gl_shim::add("gluDisk", {inner, outer, double(slices), double(loops)});
  __real_gluDisk(q, inner, outer, slices, loops);
}

// The text is copied into the record because the view's characters may be gone once the caller
// returns.
void __wrap__ZN3kit2gl11stroke_textESt17basic_string_viewIcSt11char_traitsIcEEd(std::string_view s, double h) {
  gl_shim::add("stroke_text", {h}, std::string(s));
  __real__ZN3kit2gl11stroke_textESt17basic_string_viewIcSt11char_traitsIcEEd(s, h);
}

}  // extern "C"
