// vexmira2006_shot: Vexmira-2006's start-up as the program runs it, up to the
// main window with its banner, then the window's picture as a PNG file
// instead of the message loop; with a pattern file, that pattern is then put
// into the store as the data-file reader will put it and drawn, and the window
// is pictured again; with a profile file and a list file, each is then opened
// by its file command into an emptied store and pictured (the demo runs it
// off-screen). With three more names, the profile file is opened again,
// zoomed by a left drag over its middle as the mouse gives it, pictured, and
// that view written as PostScript and SVG with the stamp (the sequence of
// File > Print and Save graphic into file, without their choosers). With three
// more, a series of eight runs is drawn as the stacked 3D view, the 3D surface
// and the 2D contour.
//
//   vexmira2006_shot <start.png> [<pattern file> <graph.png> [<job.prf> <prf.png> <list.buf> <buf.png>
//                    [<zoom.png> <zoom.ps> <zoom.svg> [<stack.png> <surface.png> <contour.png>]]]]
//
// Exit status 1 when a picture cannot be written or the pattern not read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "patterns/diffraction_patterns_mod.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_mousebehavior.h"
#include "plotter/orbst_param_global.h"
#include "plotter/orbst_peaks.h"
#include "plotter/orbst_win_hklgen.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 8 && argc != 11 && argc != 14 && argc != 17) {
    std::fprintf(stderr,
                 "usage: vexmira2006_shot <start.png> [<pattern file> <graph.png> [<job.prf> <prf.png> <list.buf> "
                 "<buf.png> [<zoom.png> <zoom.ps> <zoom.svg> [<stack.png> <surface.png> <contour.png> "
                 "[<peaks.png> <peaks.bxr04> <hkl.png>]]]]]\n");
    return 2;
  }
  init_command_line(1, argv);
  kit::os::init(1, argv);
  kit::qt::install(argc, argv);
  int status = 0;
  try {
    vexmira2006::startup();
    kit::gui::pump();
    const bool ok = kit::qt::save_window_picture(0, argv[1]);
    std::printf("vexmira-2006: %s %s\n", ok ? "start screen in" : "cannot write", argv[1]);
    if (!ok) status = 1;
    if (argc >= 4) {
      auto& g = vexmira2006::orbst_param_global;
      vexmira2006::typebas& b = g.bas[0];
      read_pattern_one(argv[2], b, "XYSIGMA");   // columns of x and y
      if (diffpatt_error) {
        std::printf("vexmira-2006: %s\n", diffpatt_message.str().c_str());
        status = 1;
      } else {
        purge_diffraction_pattern(b, "DATA");
        g.add[0] = {};
        const std::string path = argv[2];
        g.add[0].file_name = path.substr(path.find_last_of("/\\") + 1);
        g.add[0].profile_type = "DATA";
        g.add[0].format_label = "XYSIGMA";
        g.number_of_profiles = 1;
        g.xaxis_label = "2Theta (degrees)";
        g.yaxis_label = "Intensity (arb. units)";
        vexmira2006::plot_remake();
        kit::gui::pump();
        const bool ok2 = kit::qt::save_window_picture(0, argv[3]);
        std::printf("vexmira-2006: %d points of %s drawn in %s\n", b.npts, g.add[0].file_name.str().c_str(), argv[3]);
        if (!ok2) status = 1;
      }
    }
    if (argc >= 8) {
      auto& g = vexmira2006::orbst_param_global;
      const auto shot = [&](const char* what, const char* png) {
        vexmira2006::plot_remake();
        kit::gui::pump();
        const bool ok3 = kit::qt::save_window_picture(0, png);
        std::printf("vexmira-2006: %s: %d profile(s) in %s, drawn in %s\n", what, g.number_of_profiles,
                    g.current_xspace.str().c_str(), png);
        if (!ok3 || g.number_of_profiles == 0) status = 1;
      };
      vexmira2006::init_val();
      vexmira2006::set_mode_none();
      vexmira2006::open_prf_file(argv[4]);   // File > Open Rietveld/profile file
      shot(argv[4], argv[5]);
      vexmira2006::init_val();
      vexmira2006::set_mode_none();
      vexmira2006::read_buf_list(argv[6], 9);  // File > Open Buffer file, format XYSIGMA
      shot(argv[6], argv[7]);
      if (argc >= 11) {
        vexmira2006::init_val();
        vexmira2006::set_mode_none();
        vexmira2006::open_prf_file(argv[4]);
        vexmira2006::plot_remake();
        // A left drag from 40 % to 60 % across and from 20 % to 90 % down.
        const kit::gui::window_rec* w = kit::gui::window(0);
        const int wd = w != nullptr ? w->client.width : 800, ht = w != nullptr ? w->client.height : 600;
        const auto mouse = [&](kit::gui::msg_kind k, int button, double fx, double fy) {
          g.message = {};
          g.message.kind = k;
          g.message.v1 = button;
          g.message.px = static_cast<int>(fx * wd);
          g.message.py = static_cast<int>(fy * ht);
          vexmira2006::mousemovement_normal();
        };
        mouse(kit::gui::msg_kind::mouse_down, 1, 0.4, 0.2);
        mouse(kit::gui::msg_kind::mouse_move, 0, 0.5, 0.5);
        mouse(kit::gui::msg_kind::mouse_move, 0, 0.6, 0.9);
        mouse(kit::gui::msg_kind::mouse_up, 1, 0.6, 0.9);
        kit::gui::pump();
        const bool ok4 = kit::qt::save_window_picture(0, argv[8]);
        std::printf("vexmira-2006: zoomed to %.3f..%.3f, drawn in %s\n", vexmira2006::win_xmin, vexmira2006::win_xmax, argv[8]);
        if (!ok4) status = 1;
        for (int k = 9; k <= 10; ++k) {
          const auto d = k == 9 ? kit::hardcopy::driver::postscript : kit::hardcopy::driver::svg;
          bool ok5 = kit::hardcopy::begin(d, argv[k]);
          if (ok5) {
            vexmira2006::plot_redraw();
            vexmira2006::plot_stamp();
            ok5 = kit::hardcopy::end();
          }
          vexmira2006::plot_redraw();
          std::printf("vexmira-2006: the zoomed view in %s%s\n", argv[k], ok5 ? "" : (" failed: " + kit::hardcopy::message()).c_str());
          if (!ok5) status = 1;
        }
      }
      if (argc >= 14) {
        // A series of eight runs on one grid, a peak moving as the
        // temperature falls: the stacked 3D view, the surface and the
        // contour (custom fill) as their commands draw them.
        vexmira2006::init_val();
        vexmira2006::set_mode_none();
        for (int j = 0; j < 8; ++j) {
          vexmira2006::typebas& b = g.bas[j];
          b = {};
          b.npts = 301;
          b.x.resize(301);
          b.y.resize(301);
          for (int k = 0; k < 301; ++k) {
            b.x[k] = 10.0f + 0.1f * static_cast<float>(k);
            const double d = (b.x[k] - (20.0 + 0.6 * j)) / 0.8, e = (b.x[k] - 32.0) / 1.2;
            b.y[k] = static_cast<float>(100 + 900 * std::exp(-d * d) + (300 + 60 * j) * std::exp(-e * e));
          }
          b.has_x = b.has_y = b.use_y = true;
          b.xmin = b.x.front(), b.xmax = b.x.back();
          b.ymin = *std::min_element(b.y.begin(), b.y.end());
          b.ymax = *std::max_element(b.y.begin(), b.y.end());
          b.scat_var = "2theta";
          b.t_sample = 300.0f - 20.0f * static_cast<float>(j);
          g.add[j] = {};
          g.add[j].file_name = "run" + std::to_string(j + 1) + ".dat";
          g.add[j].profile_type = "DATA";
        }
        g.number_of_profiles = 8;
        g.xaxis_label = "2Theta (degrees)";
        vexmira2006::plot_remake();
        const auto picture = [&](const char* what, const char* png) {
          kit::gui::pump();
          const bool ok6 = kit::qt::save_window_picture(0, png);
          std::printf("vexmira-2006: %s of 8 runs drawn in %s\n", what, png);
          if (!ok6) status = 1;
        };
        vexmira2006::set_mode_graph3d();
        vexmira2006::plot_data_3d(8, vexmira2006::win_xmin, vexmira2006::win_xmax, g.data_ymin, g.data_ymax, 0, 22);
        picture("the stacked 3D view", argv[11]);
        int failed = 1;
        std::string message;
        vexmira2006::prep_zmatrix(vexmira2006::win_xmin, vexmira2006::win_xmax, 1, 8, failed, message);
        if (failed != 0) {
          std::printf("vexmira-2006: %s\n", message.c_str());
          status = 1;
        } else {
          vexmira2006::set_mode_graph3dsurf();
          vexmira2006::plot_graph3dsurf(0, 22);
          picture("the 3D surface", argv[12]);
          vexmira2006::set_mode_graph2dcontour();
          g.contour_type = 5;
          vexmira2006::plot_graph2dcontour(8, vexmira2006::win_xmin, vexmira2006::win_xmax, 1, 8);
          picture("the 2D contour", argv[13]);
        }
      }
      if (argc == 17) {
        // Run 1 alone: the automatic peak search over the window shown (its
        // peak.aps in the working directory), the peaks drawn, the peak list
        // as the dichotomy program's input with the dialog's presets, and
        // the hkl generator's markers of a cubic cell.
        g.number_of_profiles = 1;
        g.bas[0].conv_coef = {1.5406f, 1.5444f, 0.5f};
        g.add[0].file_folder = ".";
        g.bas[0].format_id = "  0  - Free format";
        g.current_xspace = "2theta";
        vexmira2006::set_mode_single();
        vexmira2006::plot_remake();
        const auto picture = [&](const char* what, const char* png) {
          kit::gui::pump();
          const bool ok7 = kit::qt::save_window_picture(0, png);
          std::printf("vexmira-2006: %s drawn in %s\n", what, png);
          if (!ok7) status = 1;
        };
        vexmira2006::set_mode_calculation(2);
        vexmira2006::pkb_list r;
        vexmira2006::automatic_pkb_search(g.bas[0], vexmira2006::win_xmin, vexmira2006::win_xmax, " ", r);
        g.peak_list_count = std::min(r.n, 200);
        for (int k = 0; k < g.peak_list_count; ++k) g.peak_list[k] = {r.x[k], r.y[k], r.bkg[k]};
        vexmira2006::plot_redraw();
        picture("the peaks found", argv[14]);
        std::printf("vexmira-2006: %d peaks found, listed in peak.aps\n", r.n);
        if (vexmira2006::search_points.search_error || r.n == 0) status = 1;
        vexmira2006::bextral_input in;
        in.title = "run 1";
        in.wave = 1.5406f;
        if (!kit::os::replace_file(argv[15], vexmira2006::bextral_file_text(in))) status = 1;
        std::printf("vexmira-2006: the peaks as the dichotomy program's input in %s\n", argv[15]);
        vexmira2006::set_mode_calculation(0);
        vexmira2006::set_mode_single();
        vexmira2006::set_mode_calculation(4);
        g.hkl_spacegroup = "F m -3 m";
        g.crystal_system = "Cubic";
        kit::gui::load_dialog(156);
        vexmira2006::hklgen.hkl_cell = {5.64f, 5.64f, 5.64f, 90, 90, 90};
        vexmira2006::hklgen_initvalues();
        vexmira2006::hklgen_configdialog();
        vexmira2006::hklgen_putdialogvalues();
        int failed = 1;
        std::string text;
        vexmira2006::hklgen_getdialogvalues(failed, text);
        kit::gui::unload_dialog(156);
        vexmira2006::plot_redraw();
        picture("the hkl markers of F m -3 m, a = 5.64", argv[16]);
        if (failed != 0) std::printf("vexmira-2006: %s\n", text.c_str()), status = 1;
      }
    }
  } catch (const vexmira2006::program_stop& s) {
    status = s.status != 0 ? s.status : 1;
  }
  kit::qt::uninstall();
  return status;
}
