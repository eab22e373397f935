// kit_chart_demo: a powder pattern as a chart (frame, axes with their numbers,
// labels, the pattern with a legend) through kit::chart, written through the
// hard copy as PNG, SVG and PostScript.
//
//   kit_chart_demo <pattern file> <output base>
//
// writes <base>.png, <base>.svg and <base>.ps, then on a screen shows the chart
// until its window is closed (off-screen it ends). Exit status 1 when the
// pattern does not read or a file cannot be written.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/draw/chart.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_start.h"
#include "patterns/diffraction_patterns_mod.h"

namespace chart = kit::chart;
namespace draw = kit::draw;
namespace gui = kit::gui;
namespace hc = kit::hardcopy;

namespace {

void draw_chart(const diffraction_pattern& pat, const std::string& name) {
  draw::select(draw::window(0));
  draw::area(0, 0, 1, 1);
  draw::clear(draw::colour_of(255, 255, 255));
  chart::frame f;
  f.x1 = 0.11, f.x2 = 0.96, f.y1 = 0.13, f.y2 = 0.9;
  f.xmin = pat.xmin, f.xmax = pat.xmax;
  const chart::ticks ty = chart::choose_ticks(0, pat.ymax * 1.05, 6);
  f.ymin = 0, f.ymax = ty.values.empty() ? pat.ymax : std::max(pat.ymax * 1.05, ty.values.back());
  f.title = name;
  chart::begin(f);
  chart::axis_style xs;
  xs.minor = 5;
  chart::x_axis(xs);
  chart::axis_style ys;
  ys.grid = true;
  ys.grid_colour = draw::colour_of(225, 225, 225);
  chart::y_axis(ys);
  chart::x_label("2theta (\xB0)");
  chart::y_label("Intensity (counts)", "C9");
  std::vector<double> x(pat.x.begin(), pat.x.begin() + pat.npts), y(pat.y.begin(), pat.y.begin() + pat.npts);
  chart::series_style s;
  s.colour = draw::colour_of(30, 60, 200);
  chart::plot(x, y, s);
  chart::legend({{"Yobs, " + std::to_string(pat.npts) + " points", s}}, 'R');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kit_chart_demo <pattern file> <output base>\n");
    return 2;
  }
  const std::string file = argv[1], base = argv[2];
  diffraction_pattern pat;
  read_pattern_one(file, pat, "XYSIGMA");  // columns of x, y (and sigma)
  if (diffpatt_error || pat.npts < 2) {
    std::fprintf(stderr, "kit_chart_demo: %s: %s\n", file.c_str(), diffpatt_error ? std::string(diffpatt_message.trimmed()).c_str() : "no points");
    return 1;
  }
  kit::qt::install(argc, argv);
  gui::start(kit::res::bundle{});
  gui::window_spec w;
  const std::string name = file.substr(file.find_last_of('/') + 1);
  w.title = "Chart " + name;
  w.width = 1000, w.height = 650;
  gui::open_root(w);
  draw_chart(pat, name);
  gui::pump();
  int failed = 0;
  const struct { hc::driver d; const char* ext; } outputs[] = {
      {hc::driver::bitmap, ".png"}, {hc::driver::svg, ".svg"}, {hc::driver::postscript, ".ps"}};
  for (const auto& o : outputs) {
    const std::string path = base + o.ext;
    if (!hc::begin(o.d, path) || (draw_chart(pat, name), !hc::end())) {
      std::fprintf(stderr, "kit_chart_demo: %s: %s\n", path.c_str(), hc::message().c_str());
      ++failed;
    } else {
      std::printf("kit_chart_demo: %s\n", path.c_str());
    }
  }
  // On a screen the chart stays until its window is closed, drawn anew on
  // every expose and resize; off-screen the files are the picture.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool offscreen = platform && std::string(platform).rfind("offscreen", 0) == 0;
  if (!failed && !offscreen) {
    draw_chart(pat, name);
    for (;;) {
      const gui::msg m = gui::wait_message();
      if (m.kind == gui::msg_kind::close_request && m.source == 0) break;
      if (m.kind == gui::msg_kind::expose || m.kind == gui::msg_kind::resize) draw_chart(pat, name);
    }
  }
  kit::qt::uninstall();
  return failed ? 1 : 0;
}
