// orbst_main: start-up, message loop, end.
#include "plotter/orbst_main.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_win_hklgen.h"
#include "plotter/orbst_win_qvprf.h"
#include "plotter/orbst_win_root.h"
#include "text/command_line.h"

// Brings the program up, then feeds window messages to their handlers until a program_stop
// exception carries out the exit status. Start-up fills the shared orbst_param_global first, since
// the main window's title, the settings search and the command-line file all read from it. Both
// start-up and the loop turn program_stop into a return value, so a stop during start-up never
// reaches the loop.
const kit::res::embedded& vexmira2006_resources();

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {
auto& g = orbst_param_global;

void info_box(const std::string& text) {
  gui::message_box({gui::box_buttons::ok, gui::box_icon::information, 1, text, "Loading preferences file"});
}
}  // namespace

void open_main_window() {
  gui::window_spec w;
  w.title = g.program_name.str() + " " + g.version_text.str();
  w.width = 800;
  w.height = 600;
  w.menu = menu_main;
  w.toolbars = {toolbar_none};
  w.status_bar = true;
  gui::open_root(w);
  gui::status_parts(0, {4500, 1500, 1500, 1500, -1});
}

void startup() {
  if (command_argument_count() >= 1) get_command_argument(1, g.command_argument);
  if (!gui::started() && !gui::start(vexmira2006_resources()))
    stop_program("The resources do not read: " + gui::start_error());
  init_configure();
  open_main_window();
  load_menulistfile();
  menulistfileupdate();
  plot_graphinit();
  init_quorvelenv();
  preferences_default();
  g.current_directory = kit::os::cwd();
  const std::string name = g.settings_file_name.str();
  std::string path = std::string(text<250>(g.current_directory.str()).trimmed()) + g.path_separator.str() + name;
  // The current directory wins over the suite directory, which is tried only when it is set. An
  // empty path afterwards means that no settings file was found.
  if (!kit::os::file_exists(path) && !g.suite_directory.blank()) {
    path = std::string(text<250>(g.suite_directory.str()).trimmed()) + g.path_separator.str() + name;
    if (!kit::os::file_exists(path)) path.clear();
  } else if (!kit::os::file_exists(path)) {
    path.clear();
  }
  if (path.empty()) {
    info_box("WARNING: No preferences file.\r\nDefault preferences will be used\r\nGo to <Options> menu, click on "
             "<Preferences>\r\nand then on <Save global preferences>");
    preferences_default();
  } else {
    int error = 1;
    std::string message;
    open_pref_file(path, error, message);
    if (error != 0) {
      info_box("ERROR: loading preferences file.\r\n" + message + "\r\nDefault preferences will be used");
      // A failed read keeps the groups stored before the failure, so the defaults are set again to
      // avoid a mix of file and default values.
      preferences_default();
    }
  }
  init_val();
  set_mode_none();
  plot_graphinit();
  const std::string arg(g.command_argument.trimmed());
  // A profile file by ".prf" in its name, in any letter case.
  std::string lower = arg;
  // Only this copy is lowered for the test; the file is opened under the name as typed. The cast
  // to unsigned char keeps tolower defined for negative char values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!arg.empty() && g.argument_pending != 0 && lower.find(".prf") != std::string::npos) {
    open_prf_file(arg);
    plot_remake();
    g.argument_pending = 0;
  }
}

int message_loop() {
  try {
    for (;;) {
      g.message = gui::wait_message();
      g.current_window = g.message.source;
      // The local copy keeps the routing of this message fixed even if a handler changes
      // g.current_window.
      const int w = g.current_window;
      if (w == 0) ihand_winroot();
      if (g.qv_open != 0 && w == g.qv_window) ihand_winqvprf();
      if (g.editor_window > 0 && w == g.editor_window) ihand_wineditor();
      if (w == 128) ihand_winrefle();
      if (w == 156) ihand_winhklgen();
    }
  } catch (const program_stop& s) {
    return s.status;
  }
}

int MAIN() {
  try {
    startup();
  } catch (const program_stop& s) {
    return s.status;
  }
  return message_loop();
}

}  // namespace vexmira2006
