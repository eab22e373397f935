// The whole start-up on the scripted model: the main program from the kit to
// the event loop and out through the quit question; the re-initialisation.
#include <gtest/gtest.h>

#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
using vexmira::menu_module;
using vexmira::vexmira_params;
using vexmira_test::put;
using vexmira_test::read_all;

namespace {
// Runs the program from its environment and settings files through a queue of scripted events,
// then reads back the parameters, windows and files that result. SetUp clears the kit, the menu
// record and the memory of the log's clearing. The two full runs queue their events and answers
// before main_program, which ends by throwing program_stopped. The third test performs the
// start-up steps itself, puts data and windows in place and then calls reinitialisation.
class startup : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    menu_module = {};
    vx::forget_log_clearing();
  }
};
}  // namespace

TEST_F(startup, WithoutVexmiraTheProgramSaysSoAndRuns) {
  // The order must match the run: the start-up box comes before the loop's first event. Command
  // 104 has no menu item and no handler, so it brings up the dispatcher's box.
  s.answer(1, "The VEXMIRA/QUORVEL environment variable has not been set")
      .command(104)
      .answer(1, "Command not yet implemented")
      .close(0)
      .answer(1, "Do you really want to quit Vexmira?");
  EXPECT_THROW(vx::main_program(), vx::program_stopped);
  // An unused step would mean that an expected box never appeared.
  EXPECT_TRUE(s.done());
  const auto& p = vexmira_params;
  EXPECT_EQ(p.Max_Points, 15000);   // no settings file anywhere
  EXPECT_EQ(p.X.rows(), 15000);
  EXPECT_EQ(p.tmp_x.size(), 15000);
  EXPECT_FLOAT_EQ(p.main_window_width, 0.8f);
  EXPECT_FALSE(std::filesystem::exists("vexmira.log"));
}

TEST_F(startup, WithAnInstallationTheSettingsShapeTheWindow) {
  const std::string inst = (dir / "inst").string();
  put(dir / "inst/vexmira.set",
      "[MAIN WINDOW POSITION AND SIZE]\n     0.200  0.100  0.500  0.600\n[LOG FILE]\n  Y\n"
      "[DIMENSIONS OF ARRAYS]\n 4\n 1000\n 50\n[BACKGROUND SCREEN]\n  a: RGB(10,20,30)\n  b: RGB(200,0,0)\n");
  put(dir / "inst/vexmira.log", "an earlier run\n");
  kit::os::set_env("VEXMIRA", inst);
  // The window's description is copied while the loop still runs, because it is compared only
  // after the program has stopped.
  kit::gui::window_spec seen;
  s.then([&] {
     const auto* w = kit::gui::window(0);
     ASSERT_NE(w, nullptr);
     seen = w->spec;
   })
      .expose(0)
      .then([&] {
        EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("a graphic tool for powder diffraction"));
      })
      .close(0)
      .answer(2, "Do you really want to quit Vexmira?")
      .close(0)
      .answer(1, "Do you really want to quit Vexmira?");
  // The first close is answered No and the loop goes on; the second is answered Yes and ends it.
  EXPECT_THROW(vx::main_program(), vx::program_stopped);
  EXPECT_TRUE(s.done());
  const auto& p = vexmira_params;
  EXPECT_EQ(seen.title, vx::main_window_title());
  EXPECT_EQ(p.Max_Patterns, 4);
  // This array has one element more than the limit from the settings file: 4 + 1 = 5.
  EXPECT_EQ(p.PRF_attern_features.size(), 5);
  // Red is in the lowest byte: 10 + 5120 + 1966080 = 1971210.
  EXPECT_EQ(p.screen_background_colour, 10 + 256 * 20 + 65536 * 30);
  // The kit converts the same fractions to pixels, so no screen size is assumed.
  kit::rw::window_spec placed;
  placed.left = 0.2, placed.top = 0.1, placed.width = 0.5, placed.height = 0.6;
  const kit::rw::rect r = kit::rw::placement(placed);
  EXPECT_EQ(seen.x, r.x);
  EXPECT_EQ(seen.width, r.width);
  EXPECT_EQ(seen.height, r.height);
  const std::string log = read_all(inst + "/vexmira.log");
  EXPECT_EQ(log.find("an earlier run"), std::string::npos);
  EXPECT_NE(log.find("*  a graphic tool for powder diffraction *"), std::string::npos);
  EXPECT_NE(log.find(" > Quit Vexmira"), std::string::npos);
}

TEST_F(startup, ReinitialisationBringsBackTheStateWithoutData) {
  auto& p = vexmira_params;
  const std::string inst = (dir / "inst").string();
  put(dir / "inst/vexmira.set", "[DIMENSIONS OF ARRAYS]\n 5\n 300\n 20\n[LOG FILE]\n  Y\n");
  kit::os::set_env("VEXMIRA", inst);
  // The dimensions must be read before the arrays are allocated from them.
  vx::read_dimensions();
  vx::allocate_arrays();
  vx::init_param();
  vx::read_vexmira_set(1);
  vx::definition_couleurs();
  p.command_line_loading = 1;
  vx::rw_main();
  p.command_line_loading = 0;
  // Data shown, some windows open.
  p.nb_patterns = p.nb_patterns_shown = 2;
  vx::modification_menus();
  vx::modif_powder_toolbar();
  vx::write_log_file("> Open a data file:");
  const int log = p.log_window;
  kit::rw::window_spec w;
  w.title = "list";
  p.hkl_list_window = kit::rw::create_window(w);
  p.bextral_guide_window = kit::rw::create_window(w);
  p.working_directory = "/data/";
  p.current_data_file = "/data/a.dat";
  p.current_format = 3;
  // The limits change on disk after the start, so the 7 and 400 below show that the file is read
  // again.
  put(dir / "inst/vexmira.set", "[DIMENSIONS OF ARRAYS]\n 7\n 400\n 20\n[LOG FILE]\n  Y\n");

  vx::reinitialisation();
  EXPECT_TRUE(kit::rw::window_exists(log));
  EXPECT_TRUE(kit::rw::window_exists(p.bextral_guide_window));
  EXPECT_FALSE(kit::rw::window_exists(p.hkl_list_window));
  // Here the working directory and the full data path are written as they stand, unlike at
  // quitting, where the path is split.
  EXPECT_EQ(read_all(inst + "/vexmira.dir"), "/data/\n/data/a.dat\n   3\n");
  EXPECT_EQ(p.Max_Patterns, 7);
  EXPECT_EQ(p.tmp_y.size(), 400);
  EXPECT_EQ(p.nb_patterns, 0);
  // The log is not cleared a second time, so lines from before the call are still there.
  EXPECT_NE(read_all(inst + "/vexmira.log").find("> Open a data file:"), std::string::npos);
  for (int cmd : {201, 601, 115}) EXPECT_EQ(vx::menu_state(cmd), 1) << cmd;
  for (int cmd : {125, 126, 127}) EXPECT_EQ(vx::menu_state(cmd), 0) << cmd;
  EXPECT_EQ(vx::tool_state(2001), 8);
  // Six fields belong to the general status layout.
  EXPECT_EQ(menu_module.status_count, 6);
  EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("Vexmira,"));
}
