// irvantex_demo: Irvantex on the Qt back end, driven as a user would drive it:
// Open the input file, Run Irvanta, look at the listing, Exit. Pictures of the
// main window with its dialog and of the listing's editor window go to the
// folder given.
//   irvantex_demo <input file .smb> <picture folder>
// Irvanta is found beside this program (or on PATH).
#include <cstdio>
#include <filesystem>
#include <string>

#include "irreps/irvantex.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "text/command_line.h"

namespace demo = kit::qt::demo;
namespace gui = kit::gui;
namespace ip = irvanta_procedures;

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: irvantex_demo <input file .smb> <picture folder>\n");
    return 2;
  }
  const std::string smb = std::filesystem::absolute(argv[1]).string();
  const std::string pictures = std::filesystem::absolute(argv[2]).string();
  const std::string code = std::filesystem::path(smb).stem().string();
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
        demo::command(ip::cmd_open);
        return true;
      },
      [&] { return demo::answer_file(smb); },
      [&] { return gui::get_text(ip::dlg_main, ip::fld_code) == code; },
      [&] { return picture(demo::save_window(0, pictures + "/irvantex_main.png")); },
      [] {
        demo::command(ip::cmd_run);
        return true;
      },
      [&] {
        viewer = demo::newest_child();
        return viewer > 0 && demo::window_shown(viewer);
      },
      [&] { return picture(demo::save_window(viewer, pictures + "/irvantex_listing.png")); },
      [&] {
        demo::close(viewer);
        return true;
      },
      [] { return demo::newest_child() < 0; },
      [] {
        demo::command(ip::cmd_exit);
        return true;
      },
  });
  const int status = ip::irvantex_program({});
  kit::qt::uninstall();
  if (!demo::done() || !pictures_ok) {
    std::fprintf(stderr, "irvantex_demo: the run did not go through (pictures %s)\n", pictures_ok ? "written" : "missing");
    return 1;
  }
  return status;
}
