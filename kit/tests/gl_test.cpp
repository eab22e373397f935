// The GL surfaces without a display: off-screen Mesa contexts drawing with
// OpenGL 1.1 and GLU (a lit sphere, a cylinder, a display list called twice,
// depth), read-back that leaves the GL state alone, PNG and BMP files read
// back, the stroke font, and window and field surfaces on the scripted model.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "kit/gl/gl.h"
#include "kit/gui/backend.h"
#include "kit/gui/script.h"

namespace gl = kit::gl;
namespace gui = kit::gui;
namespace draw = kit::draw;
namespace fs = std::filesystem;

const kit::res::embedded& gl3d_resources();

namespace {

struct rgba {
  int r = 0, g = 0, b = 0;
};
// The pixel at (x, y), y from the top.
rgba at(const std::vector<std::uint8_t>& px, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {px[i], px[i + 1], px[i + 2]};
}
void expect_colour(rgba got, rgba want, int tol, const char* where) {
  EXPECT_NEAR(got.r, want.r, tol) << where;
  EXPECT_NEAR(got.g, want.g, tol) << where;
  EXPECT_NEAR(got.b, want.b, tol) << where;
}

fs::path scratch(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("kit_gl_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

class gl_surfaces : public ::testing::Test {
 protected:
  void TearDown() override {
    gl::release_all();
    gl::clear_calls();
  }
};

// 200 x 200 pixels over -10..10 in x and y: a world unit is 10 pixels; pixel
// (px, py) from the top is world (px / 10 - 10, 10 - py / 10).
constexpr int side = 200;
int px_of(double x) { return static_cast<int>(std::lround((x + 10) * 10)); }
int py_of(double y) { return static_cast<int>(std::lround((10 - y) * 10)); }

void ortho_scene() {
  glViewport(0, 0, side, side);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -20, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.1f, 0.2f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
}

void one_light_from_the_viewer() {
  const GLfloat pos[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_SPECULAR, none);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
}

void diffuse(float r, float g, float b) {
  const GLfloat c[4] = {r, g, b, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

TEST_F(gl_surfaces, an_offscreen_context_draws_lit_quadrics_and_display_lists) {
  const gl::surface s = gl::offscreen(side, side);
  ASSERT_TRUE(s) << gl::error();
  EXPECT_EQ(gl::kind_of(s), gl::surface_kind::offscreen);
  EXPECT_EQ(gl::size_px(s), (draw::size{side, side}));
  ASSERT_TRUE(gl::make_current(s));
  EXPECT_EQ(gl::current(), s);
  ortho_scene();
  one_light_from_the_viewer();
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  // A red sphere of radius 4 at (-5, 4).
  diffuse(1, 0, 0);
  glPushMatrix();
  glTranslatef(-5, 4, 0);
  gluSphere(q, 4, 32, 24);
  glPopMatrix();
  // A green cylinder of radius 1 along x from 2 to 8 at y = 5.
  diffuse(0, 1, 0);
  glPushMatrix();
  glTranslatef(2, 5, 0);
  glRotatef(90, 0, 1, 0);
  gluCylinder(q, 1, 1, 6, 24, 2);
  glPopMatrix();
  // A blue disk as a display list, called at two places.
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  diffuse(0, 0, 1);
  gluDisk(q, 0, 1.5, 24, 1);
  glEndList();
  for (float x : {-5.0f, 5.0f}) {
    glPushMatrix();
    glTranslatef(x, -5, 0);
    glCallList(list);
    glPopMatrix();
  }
  glDeleteLists(list, 1);
  gluDeleteQuadric(q);
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const auto px = gl::read_rgba(s);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(side) * side * 4);
  expect_colour(at(px, side, 2, 2), {26, 51, 77}, 2, "background");
  expect_colour(at(px, side, px_of(0), py_of(-8)), {26, 51, 77}, 2, "background between the disks");
  // The sphere's centre faces the light: full red; near its rim it turns dark.
  expect_colour(at(px, side, px_of(-5), py_of(4)), {255, 0, 0}, 6, "sphere centre");
  const rgba rim = at(px, side, px_of(-5 + 3.8), py_of(4));
  EXPECT_GT(rim.r, 20);
  EXPECT_LT(rim.r, 130);
  EXPECT_LT(rim.g + rim.b, 6);
  // The cylinder's near side faces the light; its edges fall off.
  expect_colour(at(px, side, px_of(5), py_of(5)), {0, 255, 0}, 8, "cylinder axis");
  const rgba edge = at(px, side, px_of(5), py_of(5.9));
  EXPECT_LT(edge.g, 150);
  EXPECT_GT(edge.g, 30);
  // The display list drew at both places.
  expect_colour(at(px, side, px_of(-5), py_of(-5)), {0, 0, 255}, 4, "first call");
  expect_colour(at(px, side, px_of(5), py_of(-5)), {0, 0, 255}, 4, "second call");
}

TEST_F(gl_surfaces, the_fixed_function_calls_of_opengl_1_1_work_unchanged) {
  const gl::surface s = gl::offscreen(side, side);
  ASSERT_TRUE(s) << gl::error();
  ASSERT_TRUE(gl::make_current(s));
  GLint profile = 0;
  glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &profile);
  glGetError();  // a context before 3.2 has no profile to tell
  EXPECT_EQ(profile & 1 /* core */, 0);
  ortho_scene();
  // Blending, source alpha over one minus it: half red over blue.
  glDisable(GL_DEPTH_TEST);
  glColor3f(0, 0, 1);
  glRectf(-10, -10, 0, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 0, 0, 0.5f);
  glRectf(-10, -10, 0, 0);
  glDisable(GL_BLEND);
  // The lighting bit saved and given back around unlit lines.
  one_light_from_the_viewer();
  glPushAttrib(GL_LIGHTING_BIT);
  glDisable(GL_LIGHTING);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(3);
  glColor3f(0, 0, 0);
  glBegin(GL_LINES);
  glVertex3f(2, -5, 0), glVertex3f(8, -5, 0);
  glEnd();
  glPopAttrib();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  // A cone through glMultMatrixf in column order (a move to (5, 5), then the
  // cone along +z toward the viewer, seen as a disc lit at its centre).
  glEnable(GL_DEPTH_TEST);
  const GLfloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 0, 1};
  glPushMatrix();
  glMultMatrixf(m);
  diffuse(1, 1, 0);
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluCylinder(q, 3, 0, 3, 32, 4);
  gluDeleteQuadric(q);
  glPopMatrix();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const auto px = gl::read_rgba(s);
  expect_colour(at(px, side, px_of(-5), py_of(-5)), {128, 0, 128}, 2, "half red over blue");
  const rgba line = at(px, side, px_of(5), py_of(-5));
  EXPECT_LT(line.r + line.g + line.b, 60);
  const rgba tip = at(px, side, px_of(5.3), py_of(5.3)), side_of_cone = at(px, side, px_of(7.6), py_of(5));
  // The slope is 45 degrees everywhere: cos 45 of full yellow.
  expect_colour(tip, {180, 180, 0}, 6, "cone near its tip");
  expect_colour(side_of_cone, {180, 180, 0}, 6, "cone near its rim");
  expect_colour(at(px, side, px_of(5), py_of(9.5)), {26, 51, 77}, 2, "above the cone");
}

TEST_F(gl_surfaces, depth_keeps_the_nearer_of_two_squares_in_either_order) {
  const gl::surface s = gl::offscreen(side, side);
  ASSERT_TRUE(s) << gl::error();
  ASSERT_TRUE(gl::make_current(s));
  ortho_scene();
  auto square = [](float x, float z, float r, float g, float b) {
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex3f(x - 3, -3, z), glVertex3f(x + 3, -3, z), glVertex3f(x + 3, 3, z), glVertex3f(x - 3, 3, z);
    glEnd();
  };
  // Left: near first, far after; right: far first, near after (z toward the viewer).
  square(-4, 5, 1, 0, 0), square(-2, -5, 0, 1, 0);
  square(2, -5, 0, 1, 0), square(4, 5, 1, 0, 0);
  const auto px = gl::read_rgba(s);
  expect_colour(at(px, side, px_of(-3), py_of(0)), {255, 0, 0}, 1, "near drawn first");
  expect_colour(at(px, side, px_of(3), py_of(0)), {255, 0, 0}, 1, "near drawn last");
  expect_colour(at(px, side, px_of(0.5), py_of(0)), {0, 255, 0}, 1, "far square where it is alone");
}

TEST_F(gl_surfaces, read_back_leaves_the_current_surface_and_pixel_store_alone) {
  const gl::surface a = gl::offscreen(40, 30), b = gl::offscreen(50, 20);
  ASSERT_TRUE(a && b) << gl::error();
  ASSERT_TRUE(gl::make_current(b));
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // A display list made in a's context lives there.
  ASSERT_TRUE(gl::make_current(a));
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEndList();
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  glPixelStorei(GL_PACK_ROW_LENGTH, 7);
  glPixelStorei(GL_PACK_SKIP_ROWS, 2);

  const auto other = gl::read_rgba(b);
  ASSERT_EQ(other.size(), 50u * 20 * 4);
  expect_colour(at(other, 50, 49, 19), {0, 255, 0}, 0, "the other surface");
  EXPECT_EQ(gl::current(), a);
  GLint v = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &v);
  EXPECT_EQ(v, 8);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &v);
  EXPECT_EQ(v, 7);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &v);
  EXPECT_EQ(v, 2);
  // Still a's context: its list draws there.
  EXPECT_TRUE(glIsList(list));
  glCallList(list);
  const auto own = gl::read_rgba(a);
  expect_colour(at(own, 40, 0, 0), {255, 0, 0}, 0, "the current surface");
  glGetIntegerv(GL_PACK_ALIGNMENT, &v);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(gl_surfaces, rows_come_from_the_top_and_files_read_back_equal) {
  const gl::surface s = gl::offscreen(30, 20);
  ASSERT_TRUE(s) << gl::error();
  ASSERT_TRUE(gl::make_current(s));
  glViewport(0, 0, 30, 20);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 30, 0, 20, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(200, 10, 40);  // the top five rows, GL's y from the bottom
  glRectf(0, 15, 30, 20);
  const draw::image im = gl::read_image(s);
  ASSERT_EQ(im.width, 30);
  ASSERT_EQ(im.height, 20);
  EXPECT_EQ(im.at(3, 0), draw::colour_of(200, 10, 40));
  EXPECT_EQ(im.at(3, 4), draw::colour_of(200, 10, 40));
  EXPECT_EQ(im.at(3, 5), 0xFFFFFF);

  const fs::path d = scratch("files");
  ASSERT_TRUE(gl::save_png(s, (d / "frame.png").string())) << gl::error();
  ASSERT_TRUE(gl::save_bmp(s, (d / "frame.bmp").string())) << gl::error();
  for (const char* name : {"frame.png", "frame.bmp"}) {
    const auto back = draw::load_image((d / name).string());
    ASSERT_TRUE(back) << draw::image_error();
    EXPECT_EQ(back->width, 30) << name;
    EXPECT_EQ(back->height, 20) << name;
    EXPECT_EQ(back->pixels, im.pixels) << name;
  }
  EXPECT_FALSE(gl::save_png(s, (d / "no" / "such" / "frame.png").string()));
  EXPECT_FALSE(gl::error().empty());
  fs::remove_all(d);
}

TEST_F(gl_surfaces, surfaces_that_cannot_be_made_say_why) {
  EXPECT_FALSE(gl::offscreen(0, 10));
  EXPECT_NE(gl::error().find("0 x 10"), std::string::npos) << gl::error();
  EXPECT_FALSE(gl::in_window(7));
  EXPECT_NE(gl::error().find("window 7"), std::string::npos) << gl::error();
  EXPECT_FALSE(gl::make_current(gl::surface{999}));
  EXPECT_TRUE(gl::read_rgba(gl::surface{999}).empty());
  EXPECT_EQ(gl::size_px(gl::surface{999}), (draw::size{0, 0}));
  const gl::surface s = gl::offscreen(8, 8);
  ASSERT_TRUE(s);
  ASSERT_TRUE(gl::make_current(s));
  gl::release(s);  // the current one: none is current afterwards
  EXPECT_EQ(gl::current(), gl::surface{});
  EXPECT_FALSE(gl::make_current(s));
}

TEST_F(gl_surfaces, an_offscreen_surface_takes_a_new_size_and_keeps_its_lists) {
  const gl::surface s = gl::offscreen(20, 20);
  ASSERT_TRUE(gl::make_current(s));
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEndList();
  ASSERT_TRUE(gl::resize(s, 64, 48)) << gl::error();
  EXPECT_EQ(gl::size_px(s), (draw::size{64, 48}));
  ASSERT_TRUE(gl::make_current(s));
  EXPECT_TRUE(glIsList(list));
  glViewport(0, 0, 64, 48);
  glCallList(list);
  const auto px = gl::read_rgba(s);
  ASSERT_EQ(px.size(), 64u * 48 * 4);
  expect_colour(at(px, 64, 63, 47), {0, 0, 255}, 0, "corner of the larger buffer");
  EXPECT_FALSE(gl::resize(s, -1, 5));
}

// THE STROKE FONT

TEST(stroke_font, every_glyph_stays_in_its_cell) {
  for (int c = 32; c < 256; ++c) {
    const std::string t(1, static_cast<char>(c));
    const std::vector<float> v = gl::stroke_segments(t);
    ASSERT_EQ(v.size() % 4, 0u);
    if (c != ' ') EXPECT_FALSE(v.empty()) << "character " << c;
    for (std::size_t i = 0; i < v.size(); i += 2) {
      EXPECT_GE(v[i], 0.0f) << c;
      EXPECT_LE(v[i], 4.0f / 6) << c;
      EXPECT_GE(v[i + 1], -2.0f / 6) << c;
      EXPECT_LE(v[i + 1], 1.0f) << c;
    }
  }
  // Capitals reach the cap height and stand on the base line.
  for (char c : std::string("EHILT")) {
    const std::vector<float> v = gl::stroke_segments(std::string(1, c));
    float lo = 9, hi = -9;
    for (std::size_t i = 1; i < v.size(); i += 2) lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
    EXPECT_FLOAT_EQ(lo, 0) << c;
    EXPECT_FLOAT_EQ(hi, 1) << c;
  }
  // Each character moves the next along by 0.8 of the height; an unknown byte is a box.
  const std::vector<float> two = gl::stroke_segments("II");
  EXPECT_FLOAT_EQ(two[two.size() - 4], 0.8f + 1.0f / 6);
  EXPECT_DOUBLE_EQ(gl::stroke_width("abc", 0.6), 1.36);
  EXPECT_DOUBLE_EQ(gl::stroke_width("", 0.6), 0);
  EXPECT_EQ(gl::stroke_segments("\x01").size(), 16u);
}

TEST_F(gl_surfaces, stroke_text_draws_lines_in_the_current_colour) {
  const gl::surface s = gl::offscreen(120, 40);
  ASSERT_TRUE(gl::make_current(s));
  glViewport(0, 0, 120, 40);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 120, 0, 40, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(10.5f, 10.5f, 0);  // pixel centres
  glColor3ub(0, 0, 0);
  gl::stroke_text("H", 20);
  const draw::image im = gl::read_image(s);
  // The left stem of the H at x = 10, from y = 10 to 30 (rows 10 to 30 from the top).
  int dark = 0;
  for (int y = 12; y < 28; ++y) dark += im.at(10, 40 - 1 - y) != 0xFFFFFF;
  EXPECT_GE(dark, 14);
  // Nothing right of the glyph's cell.
  for (int x = 30; x < 120; ++x)
    for (int y = 0; y < 40; ++y) ASSERT_EQ(im.at(x, y), 0xFFFFFF) << x << "," << y;
}

// WINDOW AND FIELD SURFACES ON THE SCRIPTED MODEL

class model_surfaces : public gl_surfaces {
 protected:
  kit::model::script script;
};

TEST_F(model_surfaces, a_window_surface_follows_the_client_size_and_keeps_the_shown_frame) {
  gui::window_spec w;
  w.width = 320, w.height = 240;
  gui::open_root(w);
  const gl::surface s = gl::in_window(0);
  ASSERT_TRUE(s) << gl::error();
  EXPECT_EQ(gl::in_window(0), s);  // the same surface again
  EXPECT_EQ(gl::kind_of(s), gl::surface_kind::window);
  EXPECT_EQ(gl::size_px(s), (draw::size{320, 240}));
  ASSERT_TRUE(gl::make_current(s));
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  gl::swap(s);
  // The frame shown by the swap is what reads back afterwards.
  auto px = gl::read_rgba(s);
  ASSERT_EQ(px.size(), 320u * 240 * 4);
  expect_colour(at(px, 320, 319, 239), {255, 0, 0}, 0, "shown frame");

  gui::user_resize(0, 480, 360);
  EXPECT_EQ(gl::size_px(s), (draw::size{480, 360}));
  ASSERT_TRUE(gl::make_current(s));
  glViewport(0, 0, 480, 360);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  px = gl::read_rgba(s);  // the frame being drawn, on the larger buffer
  ASSERT_EQ(px.size(), 480u * 360 * 4);
  expect_colour(at(px, 480, 479, 0), {0, 0, 255}, 0, "frame being drawn");
  gl::swap(s);
  gl::release(s);
  EXPECT_FALSE(gl::make_current(s));
  const std::string n = std::to_string(s.id);
  const std::vector<std::string> want = {"in_window 0 -> " + n, "make_current " + n, "swap " + n, "make_current " + n, "swap " + n, "release " + n};
  EXPECT_EQ(gl::calls(), want);
}

TEST_F(model_surfaces, a_dialog_field_surface_needs_a_gl_field_of_a_loaded_dialog) {
  ASSERT_TRUE(gui::start(gl3d_resources())) << gui::start_error();
  EXPECT_FALSE(gl::in_field(120, 1001));  // not loaded
  ASSERT_TRUE(gui::load_dialog(120));
  EXPECT_FALSE(gl::in_field(120, 1));     // a button
  EXPECT_NE(gl::error().find("not a GL field"), std::string::npos) << gl::error();
  const gl::surface s = gl::in_field(120, 1001);
  ASSERT_TRUE(s) << gl::error();
  EXPECT_EQ(gl::kind_of(s), gl::surface_kind::field);
  const draw::size z = gl::size_px(s);
  EXPECT_GT(z.width, 0);
  ASSERT_TRUE(gl::make_current(s));
  glClearColor(0, 0.5f, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  gl::swap(s);
  const fs::path d = scratch("field");
  ASSERT_TRUE(gl::save_bmp(s, (d / "field.bmp").string())) << gl::error();
  const auto back = draw::load_image((d / "field.bmp").string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, z.width);
  EXPECT_EQ(back->height, z.height);
  EXPECT_EQ(draw::red_of(back->at(0, 0)), 0);
  EXPECT_NEAR(draw::green_of(back->at(0, 0)), 128, 1);
  fs::remove_all(d);
}

TEST_F(model_surfaces, a_gl_field_reports_mouse_expose_and_resize) {
  ASSERT_TRUE(gui::start(gl3d_resources())) << gui::start_error();
  ASSERT_TRUE(gui::load_dialog(120));
  gui::show_dialog(120, gui::show_mode::modeless);
  const gl::surface s = gl::in_field(120, 1001);
  ASSERT_TRUE(s) << gl::error();
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  script.mouse_field(120, 1001, gui::msg_kind::mouse_down, 1, 10, 20)
      .mouse_field(120, 1001, gui::msg_kind::mouse_move, 0, 11, 22)
      .mouse_field(120, 1001, gui::msg_kind::mouse_down, 5, 11, 22)  // the wheel
      .mouse_field(120, 1, gui::msg_kind::mouse_down, 1, 0, 0)       // a button: nothing
      .expose_field(120, 1001)
      .resize_field(120, 1001, 160, 90);
  struct want {
    gui::msg_kind kind;
    int v1, px, py;
  } wants[] = {{gui::msg_kind::mouse_down, 1, 10, 20}, {gui::msg_kind::mouse_move, 0, 11, 22},
               {gui::msg_kind::mouse_down, 5, 11, 22}, {gui::msg_kind::expose, 0, 0, 0},
               {gui::msg_kind::resize, 160, 0, 0}};
  for (const want& w : wants) {
    const std::optional<gui::msg> m = gui::wait_message();
    EXPECT_EQ(m->kind, w.kind);
    EXPECT_EQ(m->source, 120);
    EXPECT_EQ(m->field, 1001);
    EXPECT_EQ(m->v1, w.v1);
    EXPECT_EQ(m->px, w.px);
    EXPECT_EQ(m->py, w.py);
  }
  EXPECT_TRUE(script.done());
  const draw::size z = gl::size_px(s);
  EXPECT_EQ(z.width, 160);
  EXPECT_EQ(z.height, 90);
  ASSERT_TRUE(gl::make_current(s));
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(gl::read_rgba(s).size(), 160u * 90 * 4);
  gl::release(s);
}

}  // namespace
