// kit_gl_demo: the GL example scene (two atoms and a bond, lit, with the axis
// letters) drawn through a kit GL surface in the main window, and the frame
// read back and written as a PNG.
//
//   kit_gl_demo <picture.png> [--stay]
//
// --stay keeps the window open (redrawn on expose and resize) until it is
// closed. Exit status 1 when no GL surface can be made or the PNG cannot be
// written.
#include <cstdio>
#include <string>

#include "kit/gl/gl.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_start.h"
#include "kit/tools/gl_example.h"

namespace gl = kit::gl;
namespace gui = kit::gui;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kit_gl_demo <picture.png> [--stay]\n");
    return 2;
  }
  const std::string png = argv[1];
  const bool stay = argc > 2 && std::string(argv[2]) == "--stay";
  kit::qt::install(argc, argv);
  gui::start(kit::res::bundle{});
  gui::window_spec w;
  w.title = "GL example: two atoms and a bond";
  w.width = 640, w.height = 480;
  gui::open_root(w);
  const gl::surface s = gl::in_window(0);
  if (!s) {
    std::fprintf(stderr, "kit_gl_demo: %s\n", gl::error().c_str());
    kit::qt::uninstall();
    return 1;
  }
  auto redraw = [&] {
    if (!gl::make_current(s)) return;
    const kit::draw::size z = gl::size_px(s);
    kit_gl_example::draw_scene(z.width, z.height);
    gl::swap(s);
  };
  gui::pump();
  redraw();
  gui::pump();
  const bool written = gl::save_png(s, png);
  if (!written) std::fprintf(stderr, "kit_gl_demo: %s\n", gl::error().c_str());
  else std::printf("kit_gl_demo: scene drawn at %d x %d, picture in %s\n", gl::size_px(s).width, gl::size_px(s).height, png.c_str());
  while (stay && gui::window_exists(0)) {
    const gui::msg m = gui::wait_message();
    if (m.kind == gui::msg_kind::close_request) gui::close_window(0);
    else if (m.kind == gui::msg_kind::resize || m.kind == gui::msg_kind::expose) redraw();
  }
  gl::release(s);
  kit::qt::uninstall();
  return written ? 0 : 1;
}
