// scene3d: the kit's 3D layer on OpenGL. A scene holds vertices, facets (by
// vertex numbers), materials, solids of revolution and 3D texts; one light
// and an eye that looks at the origin with +Y up; it renders in four ways
// into the current GL surface, or into an open hard copy.
//
//   scene3d::reset(50000, 150000);
//   scene3d::vertices(x, y, z);              // numbered from 1
//   scene3d::use_material(1);
//   scene3d::facet({1, 2, 12, 11, 1});       // a quad, the first repeated
//   scene3d::identity(); scene3d::rotate(-90, 3); scene3d::translate(0.8, 0, 1.1);
//   scene3d::revolve(radius, position, 8);   // about the local Y axis
//   scene3d::material(1, draw::colour_of(160, 50, 192));
//   scene3d::light(0, 8.49, 8.49); scene3d::eye(-13.07, 7.65, 13.07);
//   scene3d::show(surface, scene3d::render_method::gouraud);   // draw and swap
//
// The current transformation applies to what is given after it (vertices,
// revolved solids, texts): each of rotate, scale and translate multiplies it
// on the right, so the last one given acts first on the object, as on
// OpenGL's matrix stack. Colours are packed red + 256 green + 65536 blue.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gl/gl.h"

namespace kit::scene3d {

using draw::rgb;

// A new, empty scene: capacities for vertices and facets (counting those of
// solids of revolution), identity transformation, material 1 current, texts
// starting at their origin, light and eye where a new scene has them (light
// at (0, 10, 10), eye at (0, 0, 20)). `option` is kept for the counts only.
// False (the scene stays empty, with capacity 0) for a negative capacity.
bool reset(int vertex_capacity, int facet_capacity, int option = 30);

// Appends vertices (transformed by the current transformation); the first
// scene vertex is number 1. False (nothing added) when the arrays differ in
// length or the capacity would be exceeded.
bool vertices(std::span<const float> x, std::span<const float> y, std::span<const float> z);
// One facet through the listed vertices (at least 3; a closing repeat of the
// first is dropped) in the current material, edged in the current edge
// colour. False (nothing added) for a vertex number outside the scene, too
// few corners, or a full scene.
bool facet(std::span<const int> indices);
bool facet(std::initializer_list<int> indices);

// MATERIALS: numbers 1..255; a material never defined is grey.
void material(int n, rgb c);
void use_material(int n);
// The colour of edge lines and wire frames (the kit's current colour).
void edge_colour(rgb c);

// THE CURRENT TRANSFORMATION
void identity();
void rotate(double degrees, int axis);   // axis 1 = X, 2 = Y, 3 = Z; right-handed
void scale(double sx, double sy, double sz);
void translate(double tx, double ty, double tz);
std::array<double, 16> transformation();  // column-major, as OpenGL's

// A solid of revolution about the local Y axis: n profile points (radius,
// position along Y), `steps` steps around; n x steps vertices and
// (n - 1) x steps facets. False (nothing added) for fewer than 2 points,
// fewer than 3 steps, arrays of different length, or a full scene.
bool revolve(std::span<const float> radius, std::span<const float> position, int steps);

// 3D TEXT: at the local origin, along local X, up along local Y, capital
// height 1 in local units, in the current material's colour. Justification
// 0 starts at the origin, 1 is centred on it, 2 ends at it.
void text_font(int font);
void text_justify(int justify);
void text(std::string_view latin1);

// LIGHT AND EYE (world positions); the eye looks at the origin, up +Y.
void light(double x, double y, double z);
void eye(double x, double y, double z);
// The colour the scene is drawn on (white in a new scene).
void background(rgb c);

enum class render_method { wireframe = 0, hidden_lines = 1, solid = 2, flat = 3, gouraud = 4, phong = 5 };
// Draws the scene into the current GL surface over a viewport of w x h
// pixels, in perspective from the eye. Hidden lines and Phong shading are not
// offered: false and nothing drawn for them (and with no surface current).
bool render(render_method m, int width, int height);
// Makes s current, renders over its whole size and swaps. While a hard copy
// is open (kit::hardcopy), renders off-screen at the page's size instead and
// puts the picture on the page.
bool show(gl::surface s, render_method m);
bool show_hardcopy(render_method m);

struct counts_rec {
  int vertices = 0, facets = 0, texts = 0;
  int vertex_capacity = 0, facet_capacity = 0, option = 0;
};
counts_rec counts();

// The scene as held (tests).
struct vertex {
  float x = 0, y = 0, z = 0;
};
struct facet_rec {
  std::vector<int> corners;    // 0-based vertex positions
  int material = 1;
  rgb edge = 0;
};
struct text_rec {
  std::string text;
  int font = 102, justify = 0, material = 1;
  std::array<double, 16> m{};  // the transformation it was given under
};
const std::vector<vertex>& scene_vertices();
const std::vector<facet_rec>& scene_facets();
const std::vector<text_rec>& scene_texts();
rgb material_colour(int n);
const std::string& error();

}  // namespace kit::scene3d
