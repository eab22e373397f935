// dunsolo_demo: a person at the workbench, off-screen. The user's actions are
// a script on the kit's in-memory back end: New, the eight pages of "Input
// Data" filled for rutile, OK, the control file saved, Dunsil Program (the
// real Dunsil, found beside this program). The plot window opens on the map:
// its first layer is shown as contour lines, filled contours and a surface,
// each picture kept, then written as PostScript and as an ASCII map; the map
// is shown as an isosurface and turned by a drag, and that picture kept; the
// user leaves the plot window and opens Output Fourier. Then the main window's picture is written as an SVG hard copy and
// the user quits.
//
//   dunsolo_demo <folder>
//
// The folder holds rutile.fou and rutile.atm; the control file rutile_job.inp,
// Dunsil's listing, peaks and map, the layer pictures dunsolo_layer_kind1.png
// (.svg), kind2 and kind3, dunsolo_layer.ps, dunsolo_layer.asc,
// dunsolo_isosurface.png (.svg) and dunsolo_window.svg are written there.
// Exit status 1 when a step of the script is not reached or a file is missing.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "kit/draw/draw.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "text/command_line.h"

namespace gui = kit::gui;
namespace cmd = dunsolo::cmd;

namespace {

// The plot window's picture: its pixels as PNG and its drawing (with the
// texts, which the kit's raster does not draw) as SVG. 1 when both are written.
int keep_picture(const std::string& stem, int kind) {
  const int bmp = dunsolo::plot.plot_bmp;
  if (dunsolo::plot.plot_kind != kind || !kit::draw::bitmap_exists(bmp)) return 0;
  const kit::draw::size sz = kit::draw::target_size(kit::draw::bitmap(bmp));
  std::ofstream svg(stem + ".svg", std::ios::binary);
  svg << kit::hardcopy::svg(kit::draw::recorded(kit::draw::bitmap(bmp)), sz.width, sz.height, false);  // as on screen
  return kit::draw::save_png(bmp, stem + ".png") && static_cast<bool>(svg) ? 1 : 0;
}
int keep_layer(const std::string& dir, int kind) {
  return keep_picture(dir + "/dunsolo_layer_kind" + std::to_string(kind), kind);
}

}  // namespace

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  const std::string folder = kit::os::arg(1);
  if (folder.empty() || !kit::os::file_exists(folder + "/rutile.fou")) {
    std::fprintf(stderr, "usage: dunsolo_demo <folder holding rutile.fou and rutile.atm>\n");
    return 1;
  }
  kit::os::change_dir(folder);
  const std::string dir = kit::os::cwd();
  constexpr int dlg = 116, tabs = 1002;
  std::string listing;
  bool shot = false;
  int layers = 0, iso = 0;
  try {
    kit::model::script s;
    kit::os::set_process_runner({});  // the real Dunsil
    s.command(cmd::file_new)
        .type(dlg, 1147, "Rutile TiO2 built at the workbench")
        .type(102, 1028, "rutile_job")
        .check(102, 1063, true)
        .tab(dlg, tabs, 103)
        .type(103, 1008, "4.594")
        .type(103, 1009, "4.594")
        .type(103, 1010, "2.959")
        .type(103, 1011, "90")
        .type(103, 1012, "90")
        .type(103, 1013, "90")
        .tab(dlg, tabs, 104)
        .type(104, 1020, "136")
        .tab(dlg, tabs, 106)
        .choose(106, 1016, 1)
        .type(106, 1014, "0")
        .type(106, 1015, "1")
        .tab(dlg, tabs, 118)
        .radio(118, 1004)
        .button(118, 1271)
        .pick_file(dir + "/rutile.atm")
        .tab(dlg, tabs, 115)
        .button(115, 1271)
        .pick_file(dir + "/rutile.fou")
        // The file's columns: h k l Fo Fc Phase.
        .type(115, 1140, "0")
        .type(115, 1131, "6")
        .tab(dlg, tabs, 109)
        .check(109, 1031, true)
        .type(109, 1030, "6")
        .tab(dlg, tabs, 105)
        .check(105, 1064, true)
        .check(105, 1118, true)
        .type(105, 1119, "1.0")
        .type(105, 1122, "2.2")
        .button(dlg, 1)
        .pick_file(dir + "/rutile_job.inp")
        .command(cmd::calc_dunsil)
        // The plot window on the map: each kind's picture of the first layer.
        .then([&] { layers += keep_layer(dir, 1); })
        .command(dunsolo::plot_cmd::fill_2d)
        .then([&] { layers += keep_layer(dir, 2); })
        .command(dunsolo::plot_cmd::contour_3d)
        .then([&] { layers += keep_layer(dir, 3); })
        .command(dunsolo::plot_cmd::contour_2d)
        // The layer as a PostScript file and as an ASCII map.
        .command(dunsolo::plot_cmd::postscript)
        .pick_file(dir + "/dunsolo_layer.ps")
        .command(dunsolo::plot_cmd::ascii)
        .pick_file(dir + "/dunsolo_layer.asc")
        // The isosurface at 1.5 sigmas, turned a little by a left drag.
        .command(dunsolo::plot_cmd::isosurface)
        .drag(0, 400, 300, 900, 150, 6)
        .then([&] { iso = keep_picture(dir + "/dunsolo_isosurface", 4); })
        .command(dunsolo::plot_cmd::exit)
        .command(cmd::calc_output)
        .then([&] {
          if (dunsolo::job.listing_window > 0) listing = gui::editor_text(dunsolo::job.listing_window);
          // A hard copy of the main window's picture (the kit's raster draws no
          // glyphs, its display list keeps the texts).
          const gui::size c = gui::window(0)->client;
          std::ofstream svg(dir + "/dunsolo_window.svg", std::ios::binary);
          svg << kit::hardcopy::svg(kit::draw::recorded(kit::draw::window(0)), c.width, c.height);
          shot = static_cast<bool>(svg);
          std::printf("dunsolo: %s; %s\n", gui::status_text(0, 2).c_str(),
                      dunsolo::maps.map_loaded ? "map loaded" : "no map");
        })
        .command(cmd::quit);
    const int status = dunsolo::run_dunsolo();
    if (status != 0 || !s.done()) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dunsolo_demo: %s\n", e.what());
    return 1;
  }
  if (!shot || layers != 3 || !iso || listing.empty() || !kit::os::file_exists(dir + "/rutile_job.bin") ||
      !kit::os::file_exists(dir + "/dunsolo_layer.ps") || !kit::os::file_exists(dir + "/dunsolo_layer.asc")) {
    std::fprintf(stderr, "dunsolo_demo: the run left no listing, map or picture in %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
