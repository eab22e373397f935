// vexmira_export_shot: Vexmira's start-up as the program runs it, one X,Y
// file read and drawn, then the File menu's three exports as a user gives
// them (the orientation box, the chooser, the report, No to the viewer):
// plot.EPS, plot.HGL and plot.BMP in the output folder, and raster.png, the
// same plot drawn by the Qt raster on a bitmap of the bitmap's size (the demo
// runs it off-screen; graphics_oracle_check.py compares the two).
//
//   vexmira_export_shot <pattern file> <output folder>
//
// Exit status 1 when the file does not read or an export is not written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_export_shot <pattern file> <output folder>\n");
    return 2;
  }
  const std::string out = argv[2];
  std::filesystem::create_directories(out);
  // Files of an earlier run would make the chooser ask before replacing them.
  for (const char* name : {"plot.EPS", "plot.HGL", "plot.BMP", "raster.png"}) std::filesystem::remove(out + "/" + name);
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  if (!vexmira::shots::read_pattern(argv[1])) return 1;
  vexmira::drawing::dessin();
  kit::gui::pump();
  namespace demo = kit::qt::demo;
  const int dlg = kit::rw::first_dialog_id;
  auto press = [dlg](int button) {
    return [dlg, button] {
      if (!demo::dialog_shown(dlg)) return false;
      demo::button(dlg, button);
      return true;
    };
  };
  auto file = [](std::string path) { return [path] { return demo::answer_file(path); }; };
  auto report = [] { return demo::answer_box("has been created", 1); };
  demo::drive({press(1), file(out + "/plot.EPS"), report, press(2),
               press(1), file(out + "/plot.HGL"), report, press(2),
               file(out + "/plot.BMP"), report, press(2)});
  vexmira::rw_control(130);
  vexmira::rw_control(131);
  vexmira::rw_control(132);
  // The same plot by the Qt raster on a bitmap of the exported size.
  namespace d = kit::draw;
  const int bmp = d::bitmap_create(vexmira::exports::bitmap_width(), 768);
  const d::target before = d::selected();
  d::select(d::bitmap(bmp));
  vexmira::drawing::plot_patterns();
  d::select(before);
  const bool raster = d::save_png(bmp, out + "/raster.png");
  d::bitmap_destroy(bmp);
  bool ok = demo::done() && raster;
  for (const char* name : {"plot.EPS", "plot.HGL", "plot.BMP"}) {
    const bool there = std::filesystem::exists(out + "/" + name);
    std::printf("vexmira: %s/%s %s\n", out.c_str(), name, there ? "written" : "missing");
    ok = ok && there;
  }
  (void)p;
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
