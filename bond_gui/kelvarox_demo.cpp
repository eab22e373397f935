// kelvarox_demo: Kelvarox on the Qt back end, driven as a user would drive it:
// Import the CIF, Save the new job, Run Kelvaro (not installed here: its box),
// Exit. A picture of the main window with the imported job goes to the folder
// given.
//   kelvarox_demo <cif file> <picture folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bond_gui/kelvarox.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "text/command_line.h"

namespace demo = kit::qt::demo;
namespace gui = kit::gui;
namespace kp = kelvaro_procedures;

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelvarox_demo <cif file> <picture folder>\n");
    return 2;
  }
  const std::string cif = std::filesystem::absolute(argv[1]).string();
  const std::string pictures = std::filesystem::absolute(argv[2]).string();
  const std::string code = std::filesystem::path(cif).stem().string() + "_zkf";
  kit::qt::install(argc, argv);
  bool pictures_ok = true;
  std::string run_box;
  demo::drive({
      [] { return demo::window_shown(0); },
      [] {
        demo::command(kp::cmd_import);
        return true;
      },
      [&] { return demo::answer_file(cif); },
      [&] { return gui::get_text(kp::dlg_main, kp::fld_code) == code && demo::window_shown(0); },
      [&] {
        pictures_ok = demo::save_window(0, pictures + "/kelvarox_main.png");
        return true;
      },
      [] {
        demo::command(kp::cmd_save);
        return true;
      },
      [] {
        demo::command(kp::cmd_run);
        return true;
      },
      [&] {
        run_box = demo::box_text();
        return demo::answer_box("is not installed", 1);
      },
      [] {
        demo::command(kp::cmd_exit);
        return true;
      },
  });
  const int status = kp::kelvarox_program({});
  kit::qt::uninstall();
  if (!demo::done() || !pictures_ok) {
    std::fprintf(stderr, "kelvarox_demo: the run did not go through (pictures %s)\n", pictures_ok ? "written" : "missing");
    return 1;
  }
  std::printf("kelvarox_demo: Run answered \"%s\"\n", run_box.c_str());
  return status;
}
