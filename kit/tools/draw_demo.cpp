// kit_draw_demo: draws a powder pattern into a window through kit::draw, the
// way the plotters do (the picture drawn into a bitmap of the window's size and
// put into the window in one step), and writes the same bitmap as a PNG.
//
//   kit_draw_demo <pattern file> <picture.png> [--stay]
//
// --stay keeps the window open until it is closed; without it the program ends
// once the picture is shown and written. Exit status 1 when the pattern does
// not read or the PNG cannot be written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_start.h"
#include "patterns/diffraction_patterns_mod.h"

namespace draw = kit::draw;
namespace gui = kit::gui;

namespace {

// A step of 1, 2 or 5 x 10^n giving about `n` intervals over [lo, hi].
double nice_step(double lo, double hi, int n) {
  const double raw = (hi - lo) / n;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

std::string number(double v, double step) {
  char b[32];
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::snprintf(b, sizeof b, "%.*f", decimals, std::abs(v) < 0.5 * step * 1e-6 ? 0.0 : v);
  return b;
}

void plot(const diffraction_pattern& pat, const std::string& name) {
  // The drawing surface: 1200 x 800 units; the frame on 0.12 .. 0.95 x 0.14 .. 0.9.
  draw::palette(0, draw::colour_of(250, 250, 247));
  draw::clear();
  const double fx1 = 0.12, fx2 = 0.95, fy1 = 0.14, fy2 = 0.9;
  const double xlo = pat.xmin, xhi = pat.xmax;
  const double ystep = nice_step(0, pat.ymax, 6);
  const double ylo = 0, yhi = std::ceil(pat.ymax / ystep) * ystep;
  const double xstep = nice_step(xlo, xhi, 8);

  draw::text_style label;
  label.family = 102;
  label.height = 0.028;
  label.width = 0.012;
  // Ticks and numbers, in the frame's data units.
  draw::area(fx1, fy1, fx2, fy2);
  draw::units(xlo, ylo, xhi, yhi);
  draw::colour(draw::colour_of(225, 225, 225));
  draw::pen(1);
  for (double y = ylo; y <= yhi + 1e-9 * yhi; y += ystep) draw::line({xlo, y}, {xhi, y});
  draw::colour(0);
  const double tick_y = 0.012 * (yhi - ylo) / (fy2 - fy1), tick_x = 0.008 * (xhi - xlo) / (fx2 - fx1);
  label.justify = 'C';
  label.vertical = 'T';
  draw::font(label);
  for (double x = std::ceil(xlo / xstep) * xstep; x <= xhi + 1e-9; x += xstep) {
    draw::line({x, ylo}, {x, ylo + tick_y});
    draw::text({x, ylo - tick_y}, number(x, xstep));
  }
  label.justify = 'R';
  label.vertical = 'M';
  draw::font(label);
  for (double y = ylo; y <= yhi + 1e-9 * yhi; y += ystep) {
    draw::line({xlo, y}, {xlo + tick_x, y});
    draw::text({xlo - tick_x, y}, number(y, ystep));
  }
  // The pattern.
  std::vector<draw::point> pts;
  pts.reserve(pat.x.size());
  for (int i = 0; i < pat.npts; ++i) pts.push_back({pat.x[i], pat.y[i]});
  draw::colour(draw::colour_of(200, 30, 30));
  draw::pen(1.5);
  draw::polyline(pts);
  draw::colour(0);
  draw::pen(2);
  draw::rect({xlo, ylo}, {xhi, yhi});
  // Axis labels and the title, on the whole surface.
  draw::area(0, 0, 1, 1);
  label.justify = 'C';
  label.vertical = 'B';
  label.height = 0.034;
  label.family = 104;   // the Symbol family's q is a theta
  draw::font(label);
  draw::text({0.5 * (fx1 + fx2) * 1200, 0.03 * 800}, "2q (\xB0)");
  label.family = 102;
  label.angle = 90;
  draw::font(label);
  draw::text({0.035 * 1200, 0.5 * (fy1 + fy2) * 800}, "Intensity (counts)");
  label.angle = 0;
  label.flags = draw::style_bold;
  label.height = 0.04;
  draw::font(label);
  draw::text({0.5 * (fx1 + fx2) * 1200, 0.93 * 800}, name + "  (" + std::to_string(pat.npts) + " points)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kit_draw_demo <pattern file> <picture.png> [--stay]\n");
    return 2;
  }
  const std::string file = argv[1], png = argv[2];
  const bool stay = argc > 3 && std::string(argv[3]) == "--stay";
  diffraction_pattern pat;
  read_pattern_one(file, pat, "XYSIGMA");   // columns of x, y (and sigma)
  if (diffpatt_error || pat.npts < 2) {
    std::fprintf(stderr, "kit_draw_demo: %s: %s\n", file.c_str(), diffpatt_error ? std::string(diffpatt_message.trimmed()).c_str() : "no points");
    return 1;
  }
  kit::qt::install(argc, argv);
  gui::start(kit::res::bundle{});
  gui::window_spec w;
  const std::string name = file.substr(file.find_last_of('/') + 1);
  w.title = "Pattern " + name;
  w.width = 1000, w.height = 650;
  gui::open_root(w);
  int bmp = 0;
  auto redraw = [&] {
    const draw::size z = draw::target_size(draw::window(0));
    draw::bitmap_destroy(bmp);
    bmp = draw::bitmap_create(z.width, z.height);
    draw::select(draw::bitmap(bmp));
    plot(pat, name);
    draw::select(draw::window(0));
    draw::bitmap_put(bmp, draw::window(0));
  };
  redraw();
  gui::pump();
  const bool written = draw::save_png(bmp, png);
  if (!written) std::fprintf(stderr, "kit_draw_demo: %s\n", draw::image_error().c_str());
  else std::printf("kit_draw_demo: %s drawn (%d points), picture in %s\n", name.c_str(), pat.npts, png.c_str());
  while (stay && gui::window_exists(0)) {
    const gui::msg m = gui::wait_message();
    if (m.kind == gui::msg_kind::close_request) gui::close_window(0);
    else if (m.kind == gui::msg_kind::resize) redraw();
  }
  kit::qt::uninstall();
  return written ? 0 : 1;
}
