// The start-up of the picture tools: Vexmira as the program starts, on Qt,
// up to its main window shown without the message loop, and one pattern file
// read into the store.
#pragma once

#include <cstdio>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "text/command_line.h"

namespace vexmira::shots {

// The program's start-up, its main window shown.
inline void start(int argc, char** argv) {
  init_command_line(1, argv);
  kit::os::init(1, argv);
  kit::qt::install(argc, argv);
  auto& p = vexmira_params;
  initialize_realwin();
  read_dimensions();
  allocate_arrays();
  init_param();
  read_vexmira_set(1);
  definition_couleurs();
  p.command_line_loading = 1;  // the window without its loop
  rw_main();
  kit::gui::pump();
}

// An X,Y file read into the store; false (and a line on stderr, Qt taken
// down) when it does not read.
inline bool read_pattern(const char* file) {
  auto& p = vexmira_params;
  p.data_file_format = 1;
  p.data_file_name = file;
  readers::lecture_fichier();
  if (p.read_ok == 1) return true;
  std::fprintf(stderr, "vexmira: %s does not read\n", file);
  kit::qt::uninstall();
  return false;
}

}  // namespace vexmira::shots
