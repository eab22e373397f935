// The Qt tests' start-up of Vexmira-2006.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_param_global.h"
#include "text/command_line.h"

namespace vexmira2006 {

// Start-up on Qt in a folder of its own with a suite folder holding the
// example's settings file (no box to answer); the working folder before.
inline std::string start_in(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "suite");
  {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/examples/vexmira-2006/qelvo040.set", std::ios::binary);
    std::ofstream(dir / "suite/qelvo040.set", std::ios::binary) << in.rdbuf();
  }
  const std::string old = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("QUORVEL", (dir / "suite").string());
  const char* argv0[] = {"vexmira-2006"};
  init_command_line(1, argv0);
  static int argc = 1;
  static char name[] = "vexmira-2006";
  static char* argv[] = {name, nullptr};
  kit::qt::install(argc, argv);
  reset_orbst_param_global();
  startup();
  kit::gui::pump();
  return old;
}

}  // namespace vexmira2006
