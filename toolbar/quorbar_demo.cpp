// quorbar_demo: Quorbar on the Qt back end, driven as a user would drive it,
// on the working file given: the main window with the file kinds of its folder,
// the settings dialog (cancelled), About, Exit. Pictures of the main window, of
// the settings dialog and of the About dialog go to the folder given.
//   quorbar_demo <working file> <picture folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "text/command_line.h"
#include "toolbar/quorbar_parameters.h"

namespace demo = kit::qt::demo;
namespace gui = kit::gui;
namespace qp = quorbar_parameters;

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorbar_demo <working file> <picture folder>\n");
    return 2;
  }
  const std::string file = std::filesystem::absolute(argv[1]).string();
  const std::string pictures = std::filesystem::absolute(argv[2]).string();
  kit::qt::install(argc, argv);
  bool pictures_ok = true;
  const auto picture = [&](bool written) {
    pictures_ok = pictures_ok && written;
    return true;
  };
  demo::drive({
      [] { return demo::window_shown(0); },
      [] { return gui::command(40037).enabled && !gui::command(40018).enabled; },  // RED here, no PCR
      [&] { return picture(demo::save_window(0, pictures + "/quorbar_main.png")); },
      [] {
        demo::command(40010);
        return true;
      },
      [] { return demo::dialog_shown(qp::dlg_settings); },
      [&] { return picture(demo::save_dialog(qp::dlg_settings, pictures + "/quorbar_settings.png")); },
      [] {
        demo::button(qp::dlg_settings, 2);
        return true;
      },
      [] { return !gui::dialog_loaded(qp::dlg_settings); },
      [] {
        demo::command(40014);
        return true;
      },
      [] { return demo::dialog_shown(qp::dlg_about); },
      [&] { return picture(demo::save_dialog(qp::dlg_about, pictures + "/quorbar_about.png")); },
      [] {
        demo::button(qp::dlg_about, 1);
        return true;
      },
      [] { return !gui::dialog_loaded(qp::dlg_about); },
      [] {
        demo::command(40009);
        return true;
      },
  });
  const int status = qp::quorbar_program({file}, qp::current_system());
  kit::qt::uninstall();
  if (!demo::done() || !pictures_ok) {
    std::fprintf(stderr, "quorbar_demo: the run did not go through (pictures %s)\n", pictures_ok ? "written" : "missing");
    return 1;
  }
  const qp::quorbar_parameters& p = qp::state();
  std::printf("working directory %s, code %s, type %s\n", p.working_directory.c_str(), p.current_code.c_str(),
              p.current_ext.c_str());
  return status;
}
