// Vexmira-2006 on the Qt back end, off-screen: start-up with a suite folder
// (no box to answer) up to the window with its banner, pictured; then a
// pattern in the store drawn by the redraw cycle, pictured again. The pixels
// are checked: the banner's background and blue texts, the red curve of the
// first style on the plot area's grey, the tool bars of mode "single".
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_main.h"
#include "text/command_line.h"

namespace {

namespace fs = std::filesystem;
using namespace vexmira2006;
auto& g = orbst_param_global;

std::map<int, int> colours(const kit::draw::image& im) {
  std::map<int, int> n;
  for (std::uint32_t p : im.pixels) ++n[static_cast<int>(p & 0xFFFFFF)];
  return n;
}

TEST(vexmira2006_qt, the_banner_then_a_pattern_drawn) {
  const fs::path dir = fs::temp_directory_path() / ("vexmira2006_qt_" + std::to_string(::getpid()));
  fs::create_directories(dir / "suite");
  {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/examples/vexmira-2006/qelvo040.set", std::ios::binary);
    std::ofstream(dir / "suite/qelvo040.set", std::ios::binary) << in.rdbuf();
  }
  const std::string old = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("QUORVEL", (dir / "suite").string());
  const char* argv0[] = {"vexmira-2006"};
  init_command_line(1, argv0);
  int argc = 1;
  char name[] = "vexmira-2006";
  char* argv[] = {name, nullptr};
  kit::qt::install(argc, argv);
  reset_orbst_param_global();
  startup();
  kit::gui::pump();
  const std::string start = (dir / "start.png").string();
  ASSERT_TRUE(kit::qt::save_window_picture(0, start));
  auto im = kit::draw::load_image(start);
  ASSERT_TRUE(im) << kit::draw::image_error();
  auto n = colours(*im);
  const int banner = kit::draw::colour_of(150, 200, 150), blue = kit::draw::colour_of(0, 0, 255);
  EXPECT_GT(n[banner], im->width * im->height / 2);
  EXPECT_GT(n[blue], 500);
  EXPECT_EQ(kit::gui::window(0)->spec.title, "Vexmira-2006 Version: 0.40b");

  // A pattern of 2,000 points with a peak, as the data-file reader leaves it.
  typebas& b = g.bas[0];
  b.npts = 2000;
  b.x.resize(2000);
  b.y.resize(2000);
  for (int k = 0; k < 2000; ++k) {
    b.x[k] = 10 + 0.05f * k;
    b.y[k] = 100 + 900 * std::exp(-0.5f * std::pow((b.x[k] - 60) / 0.5f, 2.0f));
  }
  b.has_x = b.has_y = true;
  b.xmin = b.x.front(), b.xmax = b.x.back(), b.ymin = 100, b.ymax = 1000;
  b.scat_var = "2theta";
  g.add[0].file_name = "peak.dat";
  g.add[0].profile_type = "DATA";
  g.number_of_profiles = 1;
  plot_remake();
  kit::gui::pump();
  const std::string graph = (dir / "graph.png").string();
  ASSERT_TRUE(kit::qt::save_window_picture(0, graph));
  im = kit::draw::load_image(graph);
  ASSERT_TRUE(im);
  n = colours(*im);
  EXPECT_GT(n[kit::draw::colour_of(255, 0, 0)], 400);            // the curve in the first style's red
  EXPECT_GT(n[kit::draw::colour_of(235, 235, 235)], 100000);     // the plot area
  EXPECT_EQ(g.plot_mode, "single");
  EXPECT_EQ(kit::gui::window(0)->spec.toolbars, (std::vector<int>{toolbar_single, toolbar_navigation}));
  kit::qt::uninstall();
  kit::os::change_dir(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
