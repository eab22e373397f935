// spagorn_demo: Spagorn on the Qt back end without a user, for the example.
//
//   spagorn_demo CONTROL_FILE PICTURES_FOLDER
//
// Starts the program with the control file (whose folder becomes current, so
// the report <code>.spg lands beside it), presses Run, writes pictures of the
// dialog and of the Info Window (spagorn_dialog.png, spagorn_info.png) into
// the pictures folder, then presses Exit. Exit code 0 when the run wrote its
// report and both pictures.
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/gui/backend.h"  // user_button: the presses of the demo
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "sg_check/spagorn_param.h"
#include "text/command_line.h"
#include "text/io_messages.h"

namespace gui = kit::gui;
using namespace spagorn_param;

namespace {

// Presses a button of the dialog and serves messages until it is handled;
// false when the dialog loop ended.
bool press(int button) {
  gui::user_button(dlg_spagorn, button);
  for (;;) {
    const gui::msg m = gui::wait_message();
    const bool it = m.kind == gui::msg_kind::button && m.source == dlg_spagorn && m.v1 == button;
    if (!dialog_message(m)) return false;
    if (it) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: spagorn_demo CONTROL_FILE PICTURES_FOLDER\n");
    return 2;
  }
  const std::string pictures = std::filesystem::absolute(argv[2]).string();
  char* args[] = {argv[0], argv[1], nullptr};
  int n = 2;
  init_command_line(n, args);
  kit::os::init(n, args);
  kit::qt::install(n, args);
  initializing();
  if (!kit_ready()) return 1;
  line_arguments();
  if (!open_dialog()) {
    closing();
    return 1;
  }
  bool ok = press(btn_run);
  const std::string report = par.job_code + ".spg";
  ok = ok && kit::os::file_exists(report);
  ok = kit::qt::save_dialog_picture(dlg_spagorn, pictures + "/spagorn_dialog.png") && ok;
  ok = info_window_handle > 0 && kit::qt::save_window_picture(info_window_handle, pictures + "/spagorn_info.png") && ok;
  if (ok) press(btn_exit);
  closing();
  if (!ok) std::fprintf(stderr, "spagorn_demo: the run left no report or no pictures\n");
  return ok ? 0 : 1;
}
