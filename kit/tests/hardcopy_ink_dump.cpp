// Answers the ink check of the hard copies: `kit_hardcopy_ink_dump <folder>`
// draws a picture with a one-pixel red data line and writes it as PostScript
// (line.ps) and through the printer as PDF (line.pdf), under Qt.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/draw/chart.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_start.h"

namespace chart = kit::chart;
namespace draw = kit::draw;
namespace gui = kit::gui;
namespace hc = kit::hardcopy;

namespace {

void picture() {
  draw::select(draw::window(0));
  draw::area(0, 0, 1, 1);
  draw::clear(draw::colour_of(255, 255, 255));
  chart::frame f;
  f.xmin = 10, f.xmax = 90, f.ymin = -1.2, f.ymax = 1.2;
  chart::begin(f);
  chart::x_axis();
  chart::y_axis();
  std::vector<double> x, y;
  for (int i = 0; i <= 400; ++i) x.push_back(10 + 0.2 * i), y.push_back(std::sin(0.05 * i));
  chart::series_style s;
  s.colour = draw::colour_of(255, 0, 0);
  chart::plot(x, y, s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kit_hardcopy_ink_dump <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  kit::qt::install(argc, argv);
  gui::start(kit::res::bundle{});
  gui::window_spec w;
  w.title = "Ink";
  w.width = 600, w.height = 400;
  gui::open_root(w);
  gui::pump();
  int failed = 0;
  const struct { hc::driver d; const char* name; } outputs[] = {{hc::driver::postscript, "/line.ps"}, {hc::driver::printer, "/line.pdf"}};
  hc::options o;
  o.width = 600, o.height = 400;
  for (const auto& out : outputs) {
    const std::string path = dir + out.name;
    if (!hc::begin(out.d, path, o) || (picture(), !hc::end())) {
      std::fprintf(stderr, "kit_hardcopy_ink_dump: %s: %s\n", path.c_str(), hc::message().c_str());
      ++failed;
    }
  }
  kit::qt::uninstall();
  return failed ? 1 : 0;
}
