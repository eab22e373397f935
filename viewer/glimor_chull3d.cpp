/*
 * Builds the convex hull of a point set and issues it as OpenGL triangles and lines.
 * construct_poly empties the shared lists, loads the points and has doubletriangle lay down a
 * two-sided triangle, which constructhull grows point by point. For a point outside, addone marks
 * the faces it sees and raises a cone of new faces on their border; cleanup then drops what the
 * cone covers. The steps communicate through the global lists, the marks on the records and
 * hull_error, so only one hull exists at a time.
 */
#include "viewer/glimor_chull3d.h"

#include <GL/gl.h>

#include <cmath>

#include "viewer/glimor_geometry.h"

namespace glimor_chull3d {

namespace {

// The place just before head is the end of the circle, so a walk from head meets the records in
// the order they were added. A lone record is its own neighbour.
template <class R>
void add_record(R*& head, R* p) {
  if (head) {
    p->next = head;
    p->prev = head->prev;
    head->prev = p;
    p->prev->next = p;
  } else {
    head = p;
    p->next = p->prev = p;
  }
}

// Unlinks p from its own list and frees it. Links to p held by records of another kind are not
// touched here; deledge and delface clear those first.
template <class R>
void del_record(R*& head, R* p) {
  if (head == p && p->next == p) {
    head = nullptr;
  } else {
    if (head == p) head = p->next;
    p->next->prev = p->prev;
    p->prev->next = p->next;
  }
  delete p;
}

// Removes every record marked by `marked`: the first one repeatedly, then the rest.
template <class R, class F, class B>
void remove_marked(R*& head, F marked, B before) {
  while (head && marked(head)) {
    before(head);
    del_record(head, head);
  }
  if (!head) return;
  R* p = head->next;
  while (p != head) {
    R* next = p->next;
    if (marked(p)) {
      before(p);
      del_record(head, p);
    }
    p = next;
  }
}

void fail(const char* why) {
  hull_error = 1;
  hull_message = why;
}

}  // namespace

void addvertex(hull_vertex* v) { add_record(vertex_list, v); }
void addedge(hull_edge* e) { add_record(edge_list, e); }
void addface(hull_face* f) { add_record(face_list, f); }

void delvertex(hull_vertex* v) { del_record(vertex_list, v); }
void deledge(hull_edge* e) {
  for (hull_face* f : e->faces)
    if (f)
      for (hull_edge*& x : f->edges)
        if (x == e) x = nullptr;
  del_record(edge_list, e);
}
void delface(hull_face* f) {
  for (hull_edge* e : f->edges)
    if (e)
      for (hull_face*& x : e->faces)
        if (x == f) x = nullptr;
  del_record(face_list, f);
}

hull_vertex* makenullvertex() {
  auto* v = new hull_vertex;
  addvertex(v);
  return v;
}
hull_edge* makenulledge() {
  auto* e = new hull_edge;
  addedge(e);
  return e;
}
hull_face* makenullface() {
  auto* f = new hull_face;
  addface(f);
  return f;
}

// Frees every record without following the links between edges and faces:
// after a hull of many coplanar points a face may still name an edge that
// an earlier clean-up freed, and unlinking would read it.
template <class R>
void free_all(R*& head) {
  if (!head) return;
  R* p = head->next;
  while (p != head) {
    R* next = p->next;
    delete p;
    p = next;
  }
  delete head;
  head = nullptr;
}

void clean_up_hull() {
  free_all(edge_list);
  free_all(face_list);
  free_all(vertex_list);
}

void swap(hull_edge*& a, hull_edge*& b) { std::swap(a, b); }

// The bound on the cross product is absolute, so the answer depends on the scale of the
// coordinates. Three points of which two are equal count as colinear.
bool colinear(const hull_vertex* a, const hull_vertex* b, const hull_vertex* c) {
  const vec3f u = b->coords - a->coords, w = c->coords - a->coords;
  const vec3f x = glimor_geometry::vect3d_vect_vect3d(u, w);
  return std::fabs(x[0]) < 0.0001f && std::fabs(x[1]) < 0.0001f && std::fabs(x[2]) < 0.0001f;
}

// Six times the signed volume of the tetrahedron of f and p, negative when p lies on the outer
// side of f. For corners (0, 0, 0), (1, 0, 0), (0, 1, 0) the point (0, 0, 1) gives -1 and (0, 0,
// -1) gives 1.
float volumesign(const hull_face* f, const hull_vertex* p) {
  const vec3f a = f->corners[0]->coords - p->coords, b = f->corners[1]->coords - p->coords,
              c = f->corners[2]->coords - p->coords;
  return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

void read_vertices(std::span<const vec3f> points, int dimension) {
  if (dimension == 3) {
    hull_error = 0;
  } else {
    fail(" Points not of dimension 3");
  }
  if (points.size() < 4) fail(" At least 4 points are required for 3D convex Hull");
  int i = 0;
  for (const vec3f& p : points) {
    hull_vertex* v = makenullvertex();
    v->coords = p;
    v->index = ++i;
  }
}

hull_face* makeface(hull_vertex* a, hull_vertex* b, hull_vertex* c, hull_face* fold) {
  hull_edge *ea, *eb, *ec;
  // With fold, the new face shares the three edges of fold, taken in reverse order, and rewrites
  // their ends. Called as (c, b, a, f1), edge 2 of f1, which joined c and a, now joins c and b;
  // the three edges together still cover the three sides.
  if (!fold) {
    ea = makenulledge();
    eb = makenulledge();
    ec = makenulledge();
  } else {
    ea = fold->edges[2];
    eb = fold->edges[1];
    ec = fold->edges[0];
  }
  ea->ends = {a, b};
  eb->ends = {b, c};
  ec->ends = {c, a};
  hull_face* f = makenullface();
  f->edges = {ea, eb, ec};
  f->corners = {a, b, c};
  ea->faces[0] = eb->faces[0] = ec->faces[0] = f;
  return f;
}

void doubletriangle() {
  hull_vertex* a = vertex_list;
  while (colinear(a, a->next, a->next->next)) {
    a = a->next;
    if (a == vertex_list) {
      fail("All points are colinear.");
      return;
    }
  }
  hull_vertex* b = a->next;
  hull_vertex* c = b->next;
  a->processed = b->processed = c->processed = 1;
  hull_face* f1 = makeface(a, b, c, nullptr);
  hull_face* f2 = makeface(c, b, a, f1);
  for (hull_edge* e : f1->edges) e->faces[1] = f2;
  for (hull_edge* e : f2->edges) e->faces[1] = f1;
  hull_vertex* d = c->next;
  while (!(std::fabs(volumesign(f1, d)) > 0.00001f)) {
    d = d->next;
    if (d == a) {
      fail("The Hull is coplanar.");
      return;
    }
  }
  // constructhull starts at the head, so this point off the plane is added first and turns the
  // flat pair of faces into a tetrahedron.
  vertex_list = d;
}

// Gives f the direction along e that the visible face fv has, since f takes the place of fv there.
// With fv corners numbered (7, 4, 9) and e ends (9, 4), the search stops at i = 2, the next corner
// is 7 and not 4, so f becomes (4, 9, p).
void makeccw(hull_face* f, hull_edge* e, hull_vertex* p) {
  hull_face* fv = (e->faces[0] && e->faces[0]->visible) ? e->faces[0] : e->faces[1];
  int i = 0;
  while (i < 2 && fv->corners[static_cast<std::size_t>(i)] != e->ends[0]) ++i;
  if (fv->corners[static_cast<std::size_t>((i + 1) % 3)] != e->ends[1]) {
    f->corners[0] = e->ends[1];
    f->corners[1] = e->ends[0];
  } else {
    f->corners[0] = e->ends[0];
    f->corners[1] = e->ends[1];
    // Keeps edges[i] between corners[i] and the corner after it.
    swap(f->edges[1], f->edges[2]);
  }
  f->corners[2] = p;
}

hull_face* makeconeface(hull_edge* e, hull_vertex* p) {
  std::array<hull_edge*, 2> cone{};
  for (int i = 0; i < 2; ++i) {
    hull_vertex* end = e->ends[static_cast<std::size_t>(i)];
    // The two border edges that meet at a vertex share one cone edge: the first makes it, the
    // second finds it in cone_edge. The field must be null again before the next point, which
    // cleanvertices sees to.
    if (!end->cone_edge) {
      hull_edge* n = makenulledge();
      n->ends = {end, p};
      end->cone_edge = n;
    }
    cone[static_cast<std::size_t>(i)] = end->cone_edge;
  }
  hull_face* f = makenullface();
  f->edges = {e, cone[0], cone[1]};
  makeccw(f, e, p);
  for (hull_edge* c : cone) {
    if (!c->faces[0])
      c->faces[0] = f;
    else
      c->faces[1] = f;
  }
  return f;
}

bool addone(hull_vertex* p) {
  bool any = false;
  hull_face* f = face_list;
  do {
    if (volumesign(f, p) < 0.0f) {
      f->visible = 1;
      any = true;
    }
    f = f->next;
  } while (f != face_list);
  // No face sees the point, so the hull does not change. The point is already marked processed and
  // no edge ends at it, so cleanvertices deletes it.
  if (!any) {
    p->on_hull = 0;
    return false;
  }
  // The faces the point sees must form one region whose border (the horizon)
  // passes each of its vertices once. Rounding in the signs of nearly
  // coplanar faces can make a region that touches itself at a vertex: its
  // cone would give an edge more than two faces and leave faces naming freed
  // records; a point that sees every face would leave none. Such a hull is
  // refused, as a coplanar one is.
  auto horizon = [](const hull_edge* x) {
    const bool v0 = x->faces[0] && x->faces[0]->visible, v1 = x->faces[1] && x->faces[1]->visible;
    return v0 != v1;
  };
  hull_edge* e = edge_list;
  int border = 0;
  do {
    if (horizon(e)) {
      ++border;
      for (hull_vertex* v : e->ends) ++v->horizon;
    }
    e = e->next;
  } while (e != edge_list);
  bool simple = border >= 3;
  do {
    if (horizon(e))
      for (hull_vertex* v : e->ends) simple = simple && v->horizon == 2;
    e = e->next;
  } while (e != edge_list);
  do {
    for (hull_vertex* v : e->ends) v->horizon = 0;
    e = e->next;
  } while (e != edge_list);
  if (!simple) {
    fail("The faces seen from a point do not form one region: the points lie too near to common planes.");
    return false;
  }
  e = edge_list;
  do {
    // Read before makeconeface appends cone edges to the list. Those met later in this walk touch
    // no visible face and are passed over.
    hull_edge* next = e->next;
    const bool v0 = e->faces[0] && e->faces[0]->visible, v1 = e->faces[1] && e->faces[1]->visible;
    if (v0 && v1)
      e->remove = 1;
    else if (v0 || v1)
      e->new_face = makeconeface(e, p);
    e = next;
  } while (e != edge_list);
  return true;
}

void cleanedges() {
  if (edge_list) {
    hull_edge* e = edge_list;
    do {
      // A border edge exchanges its visible face for the cone face. The visible mark tells which
      // slot to fill, so this must run before cleanfaces frees the marked faces.
      if (e->new_face) {
        if (e->faces[0] && e->faces[0]->visible)
          e->faces[0] = e->new_face;
        else
          e->faces[1] = e->new_face;
        e->new_face = nullptr;
      }
      e = e->next;
    } while (e != edge_list);
  }
  remove_marked(edge_list, [](hull_edge* e) { return e->remove == 1; }, [](hull_edge*) {});
  // The links deledge empties in the faces are set again by the new faces.
}

void cleanfaces() {
  remove_marked(face_list, [](hull_face* f) { return f->visible == 1; }, [](hull_face*) {});
}

void cleanvertices(hull_vertex*& pnext) {
  // Counts the edges still in the list, so it must follow cleanedges: a processed vertex at no
  // remaining edge is no longer a corner of the hull. Points not yet processed are kept whatever
  // their mark.
  if (edge_list) {
    hull_edge* e = edge_list;
    do {
      for (hull_vertex* v : e->ends) {
        v->on_hull = 1;
        v->cone_edge = nullptr;
      }
      e = e->next;
    } while (e != edge_list);
  }
  remove_marked(vertex_list, [](hull_vertex* v) { return v->processed != 0 && v->on_hull == 0; },
                [&](hull_vertex* v) {
                  // constructhull goes on from pnext, so it must not name a freed vertex. If pnext
                  // is also the head, both move to the same successor and the loop there still
                  // finds its end.
                  if (v == pnext) pnext = v->next;
                });
  if (vertex_list) {
    hull_vertex* v = vertex_list;
    do {
      v->cone_edge = nullptr;
      v->on_hull = 0;
      v = v->next;
    } while (v != vertex_list);
  }
}

void cleanup(hull_vertex*& pnext) {
  cleanedges();
  cleanfaces();
  cleanvertices(pnext);
}

void constructhull() {
  hull_vertex* p = vertex_list;
  do {
    hull_vertex* pnext = p->next;
    if (!p->processed) {
      p->processed = 1;
      addone(p);
      if (hull_error != 0) return;
      cleanup(pnext);
    }
    p = pnext;
  } while (p != vertex_list);
}

// Points outward, with a length of twice the face's area: corners (0, 0, 0), (1, 0, 0), (0, 1, 0)
// give (0, 0, 1).
vec3f face_normal(const hull_face& f) {
  const vec3f& c1 = f.corners[0]->coords;
  const vec3f& c2 = f.corners[1]->coords;
  const vec3f& c3 = f.corners[2]->coords;
  return glimor_geometry::vect3d_vect_vect3d(c2 - c1, c3 - c2);
}

// Unit normals are compared because the raw ones grow with the face's area. The two halves of a
// cube side both give (0, 0, 1), so their diagonal is left out.
bool edge_is_drawn(const hull_edge& e) {
  if (!e.faces[0] || !e.faces[1]) return false;
  const vec3f a = glimor_geometry::vect_unit_3d(face_normal(*e.faces[0]));
  const vec3f b = glimor_geometry::vect_unit_3d(face_normal(*e.faces[1]));
  return std::fabs(a[0] - b[0]) > 0.01f || std::fabs(a[1] - b[1]) > 0.01f || std::fabs(a[2] - b[2]) > 0.01f;
}

void construct_poly(std::span<const vec3f> points, const std::array<float, 4>& color, int edge,
                    const std::array<float, 3>& edge_color, float edge_width, int dimension) {
  clean_up_hull();
  read_vertices(points, dimension);
  // Each failure returns before the first GL call, so the open display list receives nothing from
  // this hull.
  if (hull_error != 0) return;
  doubletriangle();
  if (hull_error != 0) return;
  constructhull();
  if (hull_error != 0 || !face_list) return;
  hull_face* f = face_list;
  do {
    const vec3f n = face_normal(*f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color.data());
    glBegin(GL_TRIANGLES);
    glNormal3fv(n.v.data());
    for (hull_vertex* c : f->corners) glVertex3fv(c->coords.v.data());
    glEnd();
    f = f->next;
  } while (f != face_list);
  if (edge == 0) return;
  // With lighting on, the lines would be coloured by the material of the faces and not by
  // glColor3fv; the pop restores the lighting state.
  glPushAttrib(GL_LIGHTING_BIT);
  glDisable(GL_LIGHTING);
  glLineWidth(edge_width);
  glColor3fv(edge_color.data());
  hull_edge* e = edge_list;
  do {
    if (edge_is_drawn(*e)) {
      glBegin(GL_LINES);
      glVertex3fv(e->ends[0]->coords.v.data());
      glVertex3fv(e->ends[1]->coords.v.data());
      glEnd();
    }
    e = e->next;
  } while (e != edge_list);
  glPopAttrib();
}

}  // namespace glimor_chull3d
