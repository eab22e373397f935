// Shared fixture of the plotter's tests: a temporary folder made current, the
// environment variables cleared, the global state reset, the program's stop
// turned into an exception, the placeholders' fakes cleared.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira_test {
namespace fs = std::filesystem;

inline std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
// The lines of a text, without their ends.
inline std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> v;
  std::istringstream in(t);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}
// printf into a string (512 characters at most).
template <class... A>
std::string fmt(const char* f, A... a) {
  char b[512];
  std::snprintf(b, sizeof b, f, a...);
  return b;
}
inline void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An empty store: the arrays of the given dimensions, one sigma column a
// pattern or one in all.
inline void small_store(int patterns, int points, int sigma_columns) {
  auto& p = vexmira::vexmira_params;
  p.Max_Patterns = patterns;
  p.Max_Points = points;
  vexmira::allocate_arrays();
  p.sigY.allocate(points, sigma_columns);
  p.sigma.allocate(patterns);
  p.raw_sigma.allocate(patterns);
}

// The defaults and the settings file read, then the main window opened as at
// start-up (without the loop), its log in log_file.
inline void main_window_on_model(const std::string& settings_file, const std::string& log_file) {
  auto& p = vexmira::vexmira_params;
  vexmira::init_param();
  p.settings_file = settings_file;
  vexmira::read_vexmira_set(0);
  p.main_window_x = p.main_window_y = 0.1f;
  p.main_window_width = p.main_window_height = 0.8f;
  p.log_file = log_file;
  p.command_line_loading = 1;
  vexmira::rw_main();
  p.command_line_loading = 0;
}

// The mouse entries' plot: a main window of the whole 1000 x 1000 screen
// whose click fractions f map to data as X = x0 + (x1 - x0) f and
// Y = 1000 (1 - f), the plot spanning x0..x1 by 0..1000; no peak entered.
inline void click_plot(kit::model::script& s, float x0, float x1) {
  auto& p = vexmira::vexmira_params;
  s.screen(1000, 1000);
  kit::rw::window_spec w;
  w.title = "main";
  w.left = 0, w.top = 0, w.width = 1, w.height = 1;
  vexmira::menu_module.main_window = kit::rw::create_window(w);
  p.frame_left = 0, p.frame_bottom = 1;
  p.x_scale = 1 / (x1 - x0), p.y_scale = 0.001f;
  p.axis_x_origin = x0;
  vexmira::drawing::axis_y_origin = 0;
  p.plot_x_min = x0, p.plot_x_max = x1, p.plot_y_min = 0, p.plot_y_max = 1000;
  p.fit_peak_count = p.click_count = 0;
}

// A free-format file read into pattern 1 as the dispatcher reads it: unit 1
// open, the leading comment lines skipped, closed after; read_ok.
inline int read_free_format(const std::string& path) {
  auto& p = vexmira::vexmira_params;
  p.data_file_name = path;
  p.nb_patterns = 1;
  EXPECT_TRUE(vexmira::readers::reopen_unit(1, path));
  vexmira::readers::lecture_lignes_commentaires(1, path);
  vexmira::readers::lecture_fichier_format1();
  vexmira::readers::close_unit(1);
  return p.read_ok;
}

class folder_fixture : public ::testing::Test {
 protected:
  fs::path dir, old;
  void SetUp() override {
    old = fs::current_path();
    char tmpl[] = "/tmp/vexmira_test_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::current_path(dir);
    kit::os::set_env("VEXMIRA", "");
    kit::os::set_env("QUORVEL", "");
    vexmira::vexmira_params = vexmira::params{};
    vexmira::set_stop_handler([] { throw vexmira::program_stopped{}; });
    vexmira::fail_allocation_of("");
    vexmira::dialogs::forget_search_dialogs();
    vexmira::dialogs::forget_format_dialogs();
  }
  void TearDown() override {
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(dir, ec);
    vexmira::deallocate_arrays();
    vexmira::vexmira_params = vexmira::params{};
  }
};

}  // namespace vexmira_test
