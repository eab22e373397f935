// glimor_chull3d: the convex hull of a small set of points (the neighbours of
// one polyhedron centre, cartesian), built incrementally on three circular,
// doubly linked lists of vertices, edges and triangular faces, and drawn into
// the display list the caller has open: each face a lit triangle with its
// normal, and on request the true edges as unlit lines (the diagonals between
// two faces in one plane are left out).
#pragma once
#include <array>
#include <span>
#include <string>

#include "base/fixed_text.h"
#include "base/small_matrix.h"

namespace glimor_chull3d {

struct hull_edge;
struct hull_face;

// A member of each record that counts the records alive (made and not yet
// deleted) of the three kinds together; hull_records() reads the count.
inline int hull_records_alive = 0;
struct hull_record_count {
  hull_record_count() { ++hull_records_alive; }
  hull_record_count(const hull_record_count&) { ++hull_records_alive; }
  hull_record_count& operator=(const hull_record_count&) { return *this; }
  ~hull_record_count() { --hull_records_alive; }
};

struct hull_vertex {
  vec3f coords{};
  int index = 0;       // position in the input, from 1
  int on_hull = 0;     // an end of a remaining edge (clean-up)
  int processed = 0;   // added to the hull
  int horizon = 0;     // edges of the horizon ending here (addone)
  hull_edge* cone_edge = nullptr;
  hull_vertex* prev = nullptr;
  hull_vertex* next = nullptr;
  hull_record_count counted;
};

struct hull_edge {
  std::array<hull_face*, 2> faces{};
  std::array<hull_vertex*, 2> ends{};
  hull_face* new_face = nullptr;
  int remove = 0;
  hull_edge* prev = nullptr;
  hull_edge* next = nullptr;
  hull_record_count counted;
};

struct hull_face {
  std::array<hull_edge*, 3> edges{};
  std::array<hull_vertex*, 3> corners{};  // counterclockwise seen from outside
  int visible = 0;
  hull_face* prev = nullptr;
  hull_face* next = nullptr;
  hull_record_count counted;
};

// The hull of the last construct_poly, each list reached through its first record.
inline hull_vertex* vertex_list = nullptr;
inline hull_edge* edge_list = nullptr;
inline hull_face* face_list = nullptr;
inline int hull_error = 0;
inline text<120> hull_message{"No error in chull3D"};

// Builds the hull of the points and draws it into the open display list;
// on failure hull_error = 1, hull_message says why, and nothing is drawn.
// `dimension` is the first extent of the caller's array (3 for points).
void construct_poly(std::span<const vec3f> points, const std::array<float, 4>& color, int edge,
                    const std::array<float, 3>& edge_color, float edge_width, int dimension = 3);
// Empties the three lists (edges, then faces, then vertices).
void clean_up_hull();
// The records alive: the lengths of the three lists while a hull stands, 0
// after clean_up_hull.
inline int hull_records() { return hull_records_alive; }

// The steps, by their names.
void read_vertices(std::span<const vec3f> points, int dimension);
void doubletriangle();
void constructhull();
bool addone(hull_vertex* p);
float volumesign(const hull_face* f, const hull_vertex* p);
hull_face* makeconeface(hull_edge* e, hull_vertex* p);
void makeccw(hull_face* f, hull_edge* e, hull_vertex* p);
void cleanup(hull_vertex*& pnext);
void cleanedges();
void cleanfaces();
void cleanvertices(hull_vertex*& pnext);
hull_face* makeface(hull_vertex* a, hull_vertex* b, hull_vertex* c, hull_face* fold);
bool colinear(const hull_vertex* a, const hull_vertex* b, const hull_vertex* c);
void swap(hull_edge*& a, hull_edge*& b);
hull_vertex* makenullvertex();
hull_edge* makenulledge();
hull_face* makenullface();
void addvertex(hull_vertex* v);
void addedge(hull_edge* e);
void addface(hull_face* f);
void delvertex(hull_vertex* v);
void deledge(hull_edge* e);
void delface(hull_face* f);

// (c2 - c1) x (c3 - c2) of a face's corners, not normalised.
vec3f face_normal(const hull_face& f);
// An edge between two faces whose unit normals differ by more than 0.01 in
// some component: a true edge of the polyhedron, drawn.
bool edge_is_drawn(const hull_edge& e);

}  // namespace glimor_chull3d
