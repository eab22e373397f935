// sorvanex_demo: Sorvanex on the Qt back end, driven as a user would drive it:
// Open the control file, Run Sorvane, look at the listing, open About, Exit.
// Pictures of the main window with its dialog, of the listing's viewer and of
// the About dialog go to the folder given.
//   sorvanex_demo <control file> <picture folder>
// Sorvane is found beside this program (or on PATH).
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "reduction/data_proc.h"
#include "text/command_line.h"

namespace demo = kit::qt::demo;
namespace gui = kit::gui;
namespace di = data_init;

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: sorvanex_demo <control file> <picture folder>\n");
    return 2;
  }
  const std::string red = std::filesystem::absolute(argv[1]).string();
  const std::string pictures = std::filesystem::absolute(argv[2]).string();
  const std::string code = std::filesystem::path(red).stem().string();
  kit::qt::install(argc, argv);
  int viewer = -1;
  bool pictures_ok = true;
  const auto picture = [&](bool written) {
    pictures_ok = pictures_ok && written;
    return true;
  };
  demo::drive({
      [] { return demo::window_shown(0); },
      [] {
        demo::command(di::cmd_open);
        return true;
      },
      [&] { return demo::answer_file(red); },
      [&] { return gui::get_text(di::dlg_main, di::fld_code) == code && gui::command(di::cmd_run).enabled; },
      [&] { return picture(demo::save_window(0, pictures + "/sorvanex_main.png")); },
      [] {
        demo::command(di::cmd_run);
        return true;
      },
      [&] {
        viewer = demo::newest_child();
        return viewer > 0 && demo::window_shown(viewer);
      },
      [&] { return picture(demo::save_window(viewer, pictures + "/sorvanex_listing.png")); },
      [&] {
        demo::close(viewer);
        return true;
      },
      [] { return demo::newest_child() < 0; },
      [] {
        demo::command(di::cmd_about);
        return true;
      },
      [] { return demo::dialog_shown(di::dlg_about); },
      [&] { return picture(demo::save_dialog(di::dlg_about, pictures + "/sorvanex_about.png")); },
      [] {
        demo::button(di::dlg_about, 1);
        return true;
      },
      [] { return !gui::dialog_loaded(di::dlg_about); },
      [] {
        demo::command(di::cmd_exit);
        return true;
      },
  });
  const int status = data_proc::sorvanex_program({});
  kit::qt::uninstall();
  if (!demo::done() || !pictures_ok) {
    std::fprintf(stderr, "sorvanex_demo: the run did not go through (pictures %s)\n", pictures_ok ? "written" : "missing");
    return 1;
  }
  return status;
}
