// Helpers of Vexmira-2006's tests: a temporary folder made current, files
// written into it, the module state reset, the kit started on the scripted
// model with the program's own resources, and small profiles for the store.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "kit/tests/temp_folder.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_param_global.h"

const kit::res::embedded& vexmira2006_resources();

namespace vexmira2006_test {

namespace fs = std::filesystem;
using namespace vexmira2006;

using kit_test::read_file;
using kit_test::temp_folder;
using kit_test::write_file;

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> l;
  std::string s;
  while (std::getline(in, s)) l.push_back(s);
  return l;
}

// A profile of n points x = x0 + k step, y given by a function of k.
template <class F>
void put_profile(int i, int n, float x0, float step, F y, std::string_view name = "p.dat",
                 std::string_view type = "DATA") {
  auto& g = orbst_param_global;
  typebas& b = g.bas[i - 1];
  b = typebas{};
  b.npts = n;
  b.x.resize(n);
  b.y.resize(n);
  for (int k = 0; k < n; ++k) {
    b.x[k] = x0 + step * static_cast<float>(k);
    b.y[k] = static_cast<float>(y(k));
  }
  b.has_x = b.has_y = b.use_y = true;
  b.xmin = b.x.front();
  b.xmax = b.x.back();
  b.ymin = *std::min_element(b.y.begin(), b.y.end());
  b.ymax = *std::max_element(b.y.begin(), b.y.end());
  b.scat_var = "2theta";
  g.add[i - 1] = typeadd{};
  g.add[i - 1].file_name = name;
  g.add[i - 1].profile_type = type;
  g.add[i - 1].alloc_ReflCode = g.add[i - 1].alloc_ReflNPhase = g.add[i - 1].alloc_ReflXpos =
      g.add[i - 1].alloc_ReflIndiceText = true;
}

// The state reset, the model installed, the resources read and (when asked)
// the main window open as start-up opens it, in the preferences' defaults.
class plotter_test : public ::testing::Test {
 protected:
  temp_folder dir;
  std::string quorvel_before = kit::os::env("QUORVEL");
  void SetUp() override {
    reset_orbst_param_global();
    kit::draw::reset();
    kit::os::change_dir(dir.path());
    kit::os::set_env("QUORVEL", "");
  }
  void TearDown() override { kit::os::set_env("QUORVEL", quorvel_before); }
  // Runs the message loop over the script, which ends with Exit answered Yes.
  static void run_to_exit(kit::model::script& s) {
    s.command(40005).answer(1, "Are you sure?");
    EXPECT_EQ(message_loop(), 0);
    EXPECT_TRUE(s.done());
  }
  // Within a script's scope: the kit started and the root window open.
  void open_window() {
    ASSERT_TRUE(kit::gui::start(vexmira2006_resources())) << kit::gui::start_error();
    init_configure();
    open_main_window();
    preferences_default();
  }
  // The window open with n small profiles p1.dat ... titled T1 ..., drawn.
  void titled_profiles_ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    for (int i = 1; i <= n; ++i) {
      put_profile(i, 5, 10, 10, [i](int k) { return 100 * i + k; }, "p" + std::to_string(i) + ".dat");
      orbst_param_global.bas[i - 1].title = "T" + std::to_string(i);
    }
    orbst_param_global.number_of_profiles = n;
    plot_remake();
  }
};

}  // namespace vexmira2006_test
