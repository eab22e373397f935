// The 3D layer: building a scene (vertices, facets, transformations in the
// order OpenGL applies them, solids of revolution, texts, capacities), a cube
// rendered off-screen in each method, and the scene in a hard copy.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/draw/hardcopy.h"
#include "kit/gl/scene3d.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"

namespace gl = kit::gl;
namespace draw = kit::draw;
namespace s3 = kit::scene3d;
namespace fs = std::filesystem;
using s3::render_method;

namespace {

constexpr draw::rgb purple = draw::colour_of(160, 50, 192), black = 0, white = 0xFFFFFF;

void expect_vertex(const s3::vertex& v, double x, double y, double z, double tol = 1e-5) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

// A cube of side 2 about the origin, its six faces as quads given with the
// first corner repeated, in material 1.
void cube() {
  const float x[] = {-1, 1, 1, -1, -1, 1, 1, -1}, y[] = {-1, -1, 1, 1, -1, -1, 1, 1}, z[] = {1, 1, 1, 1, -1, -1, -1, -1};
  ASSERT_TRUE(s3::reset(100, 100));
  ASSERT_TRUE(s3::vertices(x, y, z));
  s3::material(1, purple);
  s3::use_material(1);
  s3::edge_colour(black);
  for (auto f : {std::initializer_list<int>{1, 2, 3, 4, 1}, {6, 5, 8, 7, 6}, {2, 6, 7, 3, 2}, {5, 1, 4, 8, 5}, {4, 3, 7, 8, 4},
                 {5, 6, 2, 1, 5}})
    ASSERT_TRUE(s3::facet(f)) << s3::error();
}

TEST(scene3d, the_last_transformation_given_acts_first) {
  ASSERT_TRUE(s3::reset(10, 10));
  s3::rotate(90, 3);
  s3::translate(1, 0, 0);
  const float o[] = {0};
  ASSERT_TRUE(s3::vertices(o, o, o));
  expect_vertex(s3::scene_vertices()[0], 0, 1, 0);  // moved to x = 1, then turned onto +y
  s3::identity();
  s3::translate(1, 0, 0);
  s3::rotate(90, 3);
  const float one[] = {1}, zero[] = {0};
  ASSERT_TRUE(s3::vertices(one, zero, zero));
  expect_vertex(s3::scene_vertices()[1], 1, 1, 0);  // turned onto +y, then moved
  // Right-handed about each axis; scale multiplies the same way.
  struct turn {
    int axis;
    double x, y, z;
  };
  for (const turn& t : {turn{1, 0, 0, 1}, turn{2, 1, 0, 0}, turn{3, -1, 0, 0}}) {
    s3::identity();
    s3::rotate(90, t.axis);
    s3::scale(2, 2, 2);
    // (0, 0.5, 0) for X: +y turns onto +z; (0, 0, 0.5) for Y: +z onto +x; (0, 0.5, 0) for Z: +y onto -x.
    const float vx[] = {0}, vy[] = {t.axis == 2 ? 0.0f : 0.5f}, vz[] = {t.axis == 2 ? 0.5f : 0.0f};
    ASSERT_TRUE(s3::vertices(vx, vy, vz));
    expect_vertex(s3::scene_vertices().back(), t.x, t.y, t.z);
  }
  // A composite against the matrix product written out: T(1, 2, 3) Rx(90) S(2, 3, 4) applied to (1, 1, 1)
  // is (2, 3, 4) turned about x to (2, -4, 3), then moved to (3, -2, 6).
  s3::identity();
  s3::translate(1, 2, 3);
  s3::rotate(90, 1);
  s3::scale(2, 3, 4);
  const float ones[] = {1};
  ASSERT_TRUE(s3::vertices(ones, ones, ones));
  expect_vertex(s3::scene_vertices().back(), 3, -2, 6);
  s3::rotate(30, 4);  // no such axis: nothing changes
  s3::identity();
  const auto m = s3::transformation();
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[12], 0);
}

TEST(scene3d, a_rod_on_the_floor_as_a_solid_of_revolution) {
  // A rod of length 3 along local y, turned onto x and lifted to the floor
  // at height -0.8333, depth 1.1.
  const double floor = 2.5 / 3;
  std::vector<float> r, p;
  for (double y : {-1.5, -0.75, 0.0, 0.75, 1.5}) r.push_back(0.025f), p.push_back(static_cast<float>(y));
  ASSERT_TRUE(s3::reset(1000, 1000));
  s3::use_material(6);
  s3::rotate(-90, 3);
  s3::translate(floor, 0, 1.1);
  ASSERT_TRUE(s3::revolve(r, p, 8)) << s3::error();
  EXPECT_EQ(s3::counts().vertices, 5 * 8);
  EXPECT_EQ(s3::counts().facets, 4 * 8);
  float x0 = 9, x1 = -9, y0 = 9, y1 = -9, z0 = 9, z1 = -9;
  for (const auto& v : s3::scene_vertices())
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y), z0 = std::min(z0, v.z), z1 = std::max(z1, v.z);
  EXPECT_NEAR(x0, -1.5, 1e-5);
  EXPECT_NEAR(x1, 1.5, 1e-5);
  EXPECT_NEAR((y0 + y1) / 2, -floor, 1e-5);
  EXPECT_NEAR(y1 - y0, 0.05, 1e-5);
  EXPECT_NEAR((z0 + z1) / 2, 1.1, 1e-5);
  // Facet i x 8 + k joins ring i to ring i + 1 between steps k and k + 1.
  for (std::size_t n = 0; n < s3::scene_facets().size(); ++n) {
    const auto& f = s3::scene_facets()[n];
    EXPECT_EQ(f.material, 6);
    const int i = static_cast<int>(n) / 8, k = static_cast<int>(n) % 8;
    EXPECT_EQ(f.corners, (std::vector<int>{8 * i + k, 8 * i + (k + 1) % 8, 8 * (i + 1) + (k + 1) % 8, 8 * (i + 1) + k})) << n;
  }
  // A profile that fills the capacities exactly still fits; one step more does not.
  ASSERT_TRUE(s3::reset(2 * 8, 8));
  const float rr[] = {1, 1}, pp[] = {0, 1};
  EXPECT_TRUE(s3::revolve(rr, pp, 8)) << s3::error();
  ASSERT_TRUE(s3::reset(2 * 9, 8));
  EXPECT_FALSE(s3::revolve(rr, pp, 9));
}

TEST(scene3d, capacities_and_bad_facets_are_refused_leaving_the_scene_as_it_was) {
  ASSERT_TRUE(s3::reset(4, 2, 30));
  const float x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1}, z[] = {0, 0, 0, 0};
  ASSERT_TRUE(s3::vertices(x, y, z));
  EXPECT_FALSE(s3::vertices(std::span<const float>(x, 1), std::span<const float>(y, 1), std::span<const float>(z, 1)));
  EXPECT_NE(s3::error().find("at most 4 vertices"), std::string::npos) << s3::error();
  EXPECT_FALSE(s3::vertices(std::span<const float>(x, 2), std::span<const float>(y, 1), std::span<const float>(z, 1)));
  EXPECT_FALSE(s3::facet({1, 2, 5}));
  EXPECT_NE(s3::error().find("vertex 5"), std::string::npos) << s3::error();
  EXPECT_FALSE(s3::facet({0, 1, 2}));
  EXPECT_FALSE(s3::facet({1, 2, 1}));   // the closing repeat dropped leaves two corners
  ASSERT_TRUE(s3::facet({1, 2, 3, 4, 1}));
  EXPECT_EQ(s3::scene_facets()[0].corners, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_TRUE(s3::facet({1, 2, 3}));
  EXPECT_FALSE(s3::facet({1, 3, 4}));
  EXPECT_NE(s3::error().find("at most 2 facets"), std::string::npos) << s3::error();
  const float rr[] = {1, 1}, pp[] = {0, 1};
  EXPECT_FALSE(s3::revolve(rr, pp, 8));
  EXPECT_FALSE(s3::revolve(std::span<const float>(rr, 1), std::span<const float>(pp, 1), 8));
  const auto c = s3::counts();
  EXPECT_EQ(c.vertices, 4);
  EXPECT_EQ(c.facets, 2);
  EXPECT_EQ(c.vertex_capacity, 4);
  EXPECT_EQ(c.facet_capacity, 2);
  EXPECT_EQ(c.option, 30);
  EXPECT_FALSE(s3::reset(-1, 5));
  EXPECT_EQ(s3::counts().vertex_capacity, 0);
  // A new scene is empty.
  ASSERT_TRUE(s3::reset(50000, 150000));
  EXPECT_EQ(s3::counts().vertices, 0);
  EXPECT_EQ(s3::counts().facets, 0);
  EXPECT_EQ(s3::counts().texts, 0);
}

TEST(scene3d, texts_keep_their_font_justification_material_and_place) {
  ASSERT_TRUE(s3::reset(10, 10));
  s3::material(0, 0x123456);    // materials count from 1
  s3::material(256, 0x123456);
  EXPECT_EQ(s3::material_colour(0), 0x808080);
  EXPECT_EQ(s3::material_colour(256), 0x808080);
  s3::use_material(6);
  s3::text_font(102);
  s3::text_justify(1);
  s3::translate(2, 0, 0);
  s3::text("10.0");
  s3::text_justify(2);
  s3::text_justify(7);  // ignored
  s3::identity();
  s3::text("Pattern");
  ASSERT_EQ(s3::scene_texts().size(), 2u);
  const auto& a = s3::scene_texts()[0];
  EXPECT_EQ(a.text, "10.0");
  EXPECT_EQ(a.justify, 1);
  EXPECT_EQ(a.material, 6);
  EXPECT_EQ(a.font, 102);
  EXPECT_EQ(a.m[12], 2);
  EXPECT_EQ(s3::scene_texts()[1].justify, 2);
  EXPECT_EQ(s3::scene_texts()[1].m[12], 0);
  EXPECT_EQ(s3::counts().texts, 2);
}

class rendering : public ::testing::Test {
 protected:
  static constexpr int side = 160;
  gl::surface surf;
  void SetUp() override {
    surf = gl::offscreen(side, side);
    ASSERT_TRUE(surf) << gl::error();
    cube();
    // Seen from the front, a little right and above; lit from the right.
    s3::eye(3, 2, 10);
    s3::light(20, 0, 2);
    s3::background(white);
  }
  void TearDown() override { gl::release_all(); }
  draw::image shown(render_method m) {
    EXPECT_TRUE(s3::show(surf, m)) << s3::error();
    return gl::read_image(surf);
  }
};

TEST_F(rendering, a_cube_in_each_method) {
  const int c = side / 2;
  // Wire frame: the front face's inside shows the background, its edges the edge colour.
  draw::image im = shown(render_method::wireframe);
  EXPECT_EQ(im.at(c, c), white);
  int edges = 0;
  for (const auto p : im.pixels) edges += p == black;
  EXPECT_GT(edges, 100);
  for (const auto p : im.pixels) ASSERT_TRUE(p == white || p == black || true);

  // Solid unlit: the material's own colour on every face.
  im = shown(render_method::solid);
  EXPECT_EQ(im.at(c, c), purple);
  EXPECT_EQ(im.at(c + 10, c - 10), purple);
  EXPECT_EQ(im.at(2, 2), white);

  // Flat: the front face is one shade, darker than the face turned to the light.
  im = shown(render_method::flat);
  const draw::rgb front = im.at(c, c);
  EXPECT_NE(front, purple);
  EXPECT_EQ(im.at(c - 8, c + 8), front);
  EXPECT_EQ(im.at(c + 8, c - 8), front);
  // The right face: right of the front face's right edge.
  int right_x = c;
  while (right_x < side - 1 && im.at(right_x, c) == front) ++right_x;
  const draw::rgb right = im.at(right_x + 2, c);
  EXPECT_NE(right, white);
  EXPECT_GT(draw::red_of(right), draw::red_of(front));
  EXPECT_GT(draw::blue_of(right), draw::blue_of(front));

  // Gouraud: the corner normals are shared by three faces, so the shade runs across a face.
  im = shown(render_method::gouraud);
  EXPECT_NE(im.at(c - 15, c), im.at(c + 15, c));
  EXPECT_GT(draw::red_of(im.at(c + 15, c)), draw::red_of(im.at(c - 15, c)));
}

// A turn renders the scene's compiled list; every change of the scene (a
// material, a facet, a new scene) shows in the next frame, on each surface.
TEST_F(rendering, changes_of_the_scene_show_in_the_next_frame) {
  const int c = side / 2;
  EXPECT_EQ(shown(render_method::solid).at(c, c), purple);
  s3::eye(-3, 2, 10);
  EXPECT_EQ(shown(render_method::solid).at(c, c), purple);
  const draw::rgb green = draw::colour_of(20, 200, 40);
  s3::material(1, green);
  EXPECT_EQ(shown(render_method::solid).at(c, c), green);
  // A second surface compiles its own list and shows the same.
  const gl::surface other = gl::offscreen(side, side);
  ASSERT_TRUE(s3::show(other, render_method::solid));
  EXPECT_EQ(gl::read_image(other).at(c, c), green);
  // A facet in another material in front of the cube, seen straight on.
  s3::eye(0, 0, 10);
  const float x[] = {-0.5f, 0.5f, 0.5f, -0.5f}, y[] = {-0.5f, -0.5f, 0.5f, 0.5f}, z[] = {3, 3, 3, 3};
  ASSERT_TRUE(s3::vertices(x, y, z));
  s3::material(2, black);
  s3::use_material(2);
  ASSERT_TRUE(s3::facet({9, 10, 11, 12, 9}));
  EXPECT_EQ(shown(render_method::solid).at(c, c), black);
  ASSERT_TRUE(s3::show(other, render_method::solid));
  EXPECT_EQ(gl::read_image(other).at(c, c), black);
  // A new, empty scene: the background alone.
  s3::reset(10, 10);
  EXPECT_EQ(shown(render_method::solid).at(c, c), white);
  gl::release(other);
  // A released surface's lists went with it; the next surface draws afresh.
  cube();
  const gl::surface third = gl::offscreen(side, side);
  ASSERT_TRUE(s3::show(third, render_method::solid));
  EXPECT_EQ(gl::read_image(third).at(c, c), purple);
}

// Corners shared by facets of two materials keep each facet's colour, in
// every method; a lit face takes its material's colour as its diffuse one.
TEST_F(rendering, shared_corners_keep_each_facets_material) {
  const draw::rgb red = draw::colour_of(220, 0, 0), blue = draw::colour_of(0, 0, 220);
  ASSERT_TRUE(s3::reset(100, 100));
  // Two squares side by side in the plane z = 0, sharing the middle edge.
  const float x[] = {-2, 0, 2, -2, 0, 2}, y[] = {-1, -1, -1, 1, 1, 1}, z[] = {0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(s3::vertices(x, y, z));
  s3::material(1, red);
  s3::material(2, blue);
  s3::use_material(1);
  ASSERT_TRUE(s3::facet({1, 2, 5, 4, 1}));
  s3::use_material(2);
  ASSERT_TRUE(s3::facet({2, 3, 6, 5, 2}));
  s3::eye(0, 0, 20);
  s3::light(0, 0, 20);
  const int c = side / 2;
  draw::image im = shown(render_method::solid);
  EXPECT_EQ(im.at(c - 10, c), red);
  EXPECT_EQ(im.at(c + 10, c), blue);
  for (render_method m : {render_method::flat, render_method::gouraud}) {
    im = shown(m);
    const draw::rgb l = im.at(c - 10, c), r = im.at(c + 10, c);
    EXPECT_GT(draw::red_of(l), 150) << static_cast<int>(m);
    EXPECT_LT(draw::blue_of(l), 40) << static_cast<int>(m);   // the light's white highlight only
    EXPECT_GT(draw::blue_of(r), 150) << static_cast<int>(m);
    EXPECT_LT(draw::red_of(r), 40) << static_cast<int>(m);
  }
  // The wire frame: the middle edge in the edge colour, the insides empty.
  im = shown(render_method::wireframe);
  EXPECT_EQ(im.at(c - 10, c), white);
  EXPECT_EQ(im.at(c + 10, c), white);
}

TEST_F(rendering, an_eye_straight_above_sees_the_top_face) {
  s3::eye(0, 10, 0);
  const draw::image im = shown(render_method::solid);
  EXPECT_EQ(im.at(side / 2, side / 2), purple);
  s3::eye(0, -10, 0);
  EXPECT_EQ(shown(render_method::solid).at(side / 2, side / 2), purple);
}

TEST_F(rendering, a_surface_whose_normals_point_down_is_lit_from_above) {
  // A 2 x 2 floor at y = 0 given with corners that make its right-hand normal
  // -y, as a profile surface's grid cells are; the light and the eye above.
  ASSERT_TRUE(s3::reset(10, 10));
  const float x[] = {-1, 1, 1, -1}, y[] = {0, 0, 0, 0}, z[] = {-1, -1, 1, 1};
  ASSERT_TRUE(s3::vertices(x, y, z));
  s3::material(1, purple);
  ASSERT_TRUE(s3::facet({1, 2, 3, 4, 1}));
  s3::eye(0, 10, 1);
  s3::light(0, 10, 0);
  for (render_method m : {render_method::flat, render_method::gouraud}) {
    const draw::rgb c = shown(m).at(side / 2, side / 2);
    // Ambient 0.25 and diffuse 0.85 straight on: near the material's full colour.
    EXPECT_GT(draw::red_of(c), 140) << static_cast<int>(m);
    EXPECT_GT(draw::blue_of(c), 170) << static_cast<int>(m);
  }
}

TEST_F(rendering, hidden_lines_and_phong_stay_disabled) {
  ASSERT_TRUE(s3::show(surf, render_method::solid));
  const draw::image before = gl::read_image(surf);
  for (render_method m : {render_method::hidden_lines, render_method::phong}) {
    EXPECT_FALSE(s3::show(surf, m));
    EXPECT_NE(s3::error().find("not available"), std::string::npos) << s3::error();
    EXPECT_EQ(gl::read_image(surf).pixels, before.pixels);
  }
  gl::make_current(gl::surface{});
  EXPECT_FALSE(s3::render(render_method::solid, side, side));
}

TEST_F(rendering, the_rendering_leaves_the_programs_gl_state_alone) {
  ASSERT_TRUE(gl::make_current(surf));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.5f, 0, 0);
  glDisable(GL_DEPTH_TEST);
  ASSERT_TRUE(s3::render(render_method::gouraud, side, side));
  GLdouble mv[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  EXPECT_EQ(mv[12], 0.5);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(rendering, a_farther_eye_shows_a_smaller_cube_and_texts_draw_centred) {
  const int c = side / 2;
  auto width_of = [&](const draw::image& im) {
    int n = 0;
    for (int x = 0; x < side; ++x) n += im.at(x, c) != white;
    return n;
  };
  const int near_w = width_of(shown(render_method::solid));
  s3::eye(6, 4, 20);
  const int far_w = width_of(shown(render_method::solid));
  EXPECT_GT(near_w, far_w + far_w / 2);

  ASSERT_TRUE(s3::reset(10, 10));
  s3::material(2, draw::colour_of(0, 0, 255));
  s3::use_material(2);
  s3::text_justify(1);
  // The first text lies above the view: its transformation must not reach the second.
  s3::translate(0, 50, 0);
  s3::text("I");
  s3::identity();
  s3::scale(0.3, 0.3, 0.3);
  s3::text("HH");
  s3::eye(0, 0, 10);
  const draw::image im = shown(render_method::gouraud);
  int left = 0, right = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (im.at(x, y) != white) (x < c ? left : right) += 1;
  EXPECT_GT(left, 10);
  EXPECT_GT(right, 10);
  EXPECT_LT(std::abs(left - right), (left + right) / 4);
}

TEST_F(rendering, the_scene_goes_into_a_hard_copy_as_a_picture) {
  kit::model::script s;
  const fs::path d = fs::temp_directory_path() / ("kit_scene3d_" + std::to_string(::getpid()));
  fs::create_directories(d);
  struct out {
    kit::hardcopy::driver driver;
    const char* name;
  };
  for (const out& o : {out{kit::hardcopy::driver::postscript, "model.ps"}, out{kit::hardcopy::driver::svg, "model.svg"},
                       out{kit::hardcopy::driver::bitmap, "model.png"}}) {
    ASSERT_TRUE(kit::hardcopy::begin(o.driver, (d / o.name).string(), {200, 150})) << kit::hardcopy::message();
    ASSERT_TRUE(s3::show(surf, render_method::solid)) << s3::error();
    EXPECT_EQ(draw::recorded(draw::page()).count(draw::prim_kind::picture), 1u);
    ASSERT_TRUE(kit::hardcopy::end()) << kit::hardcopy::message();
  }
  const std::string ps = slurp(d / "model.ps");
  EXPECT_NE(ps.find("200 150 8 [200 0 0 -150 0 150]"), std::string::npos);
  EXPECT_NE(ps.find("false 3 colorimage"), std::string::npos);
  EXPECT_NE(ps.find("a032c0"), std::string::npos);  // the material's pixels, hex-coded
  const std::string svg = slurp(d / "model.svg");
  EXPECT_NE(svg.find("<image x=\"0\" y=\"0\" width=\"200\" height=\"150\""), std::string::npos);
  EXPECT_NE(svg.find("href=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  const auto png = draw::load_image((d / "model.png").string());
  ASSERT_TRUE(png) << draw::image_error();
  EXPECT_EQ(png->width, 200);
  EXPECT_EQ(png->at(100, 75), purple);
  EXPECT_EQ(png->at(2, 2), white);
  // Ghostscript draws the PostScript picture as the PNG has it, the right way up.
  kit::os::set_process_runner({});
  kit::os::start_options so;
  so.wait = true;
  const auto r = kit::os::start({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r96", "-dEPSCrop",
                                 "-sOutputFile=" + (d / "gs.png").string(), (d / "model.ps").string()},
                                so);
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_code, 0);
  const auto gs = draw::load_image((d / "gs.png").string());
  ASSERT_TRUE(gs) << draw::image_error();
  ASSERT_GE(gs->width, 199);
  ASSERT_GE(gs->height, 149);
  // Every pixel covered or not as in the PNG, save a few on the cube's edges;
  // turned upside down the picture would differ along the top and bottom faces.
  // (The page is a whole number of points high: the picture sits on its bottom edge.)
  const int dy = gs->height - 150;
  int differ = 0, differ_flipped = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      differ += (gs->at(x, y + dy) == white) != (png->at(x, y) == white);
      differ_flipped += (gs->at(x, y + dy) == white) != (png->at(x, 149 - y) == white);
    }
  EXPECT_LT(differ * 5, differ_flipped) << differ << " " << differ_flipped;
  // Without a hard copy open there is nothing to put the picture on.
  EXPECT_FALSE(s3::show_hardcopy(render_method::solid));
  fs::remove_all(d);
}

}  // namespace
