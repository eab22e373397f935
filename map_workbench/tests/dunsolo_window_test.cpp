// The workbench from start to exit on the scripted model: start-up with no
// file, a control file, a map and a file of another kind; the commands' states;
// Dunsil's run (its argument vector, the busy state, a failing and a missing
// program); the listing viewer; the exit questions; help and About.
#include "dunsolo_test_util.h"
#include "kit/draw/draw.h"
#include "kit/gui/front_end.h"
#include "map_workbench/dunsolo.h"
#include "map_workbench/menu_calc.h"

namespace {

using namespace dunsolo_test;
namespace gui = kit::gui;
namespace cmd = dunsolo::cmd;
using dunsolo::job;
using kit::model::script;

constexpr int dlg_input = 116;
bool enabled(int c) { return gui::command(c).enabled; }

class window_run : public workbench {};

TEST_F(window_run, start_without_a_file_restores_the_directory_and_shows_the_banner) {
  const std::string last = dir / "last";
  fs::create_directories(last);
  write_file(dir / ".dunsolo_dir", last + "\n");
  script s;
  s.then([&] {
     ASSERT_TRUE(gui::window_exists(0));
     EXPECT_EQ(gui::window(0)->spec.title, "Dunsolo Program");
     EXPECT_EQ(gui::window(0)->spec.menu, dunsolo::menu_main);
     EXPECT_EQ(gui::window(0)->spec.toolbars, std::vector<int>{dunsolo::toolbar_main});
     EXPECT_EQ(gui::window(0)->status.size(), 3u);
     const kit::os::date_time now = kit::os::now();
     EXPECT_EQ(gui::status_text(0, 3), dunsolo::date_text(now.day, now.month, now.year));
     EXPECT_EQ(kit::os::cwd(), last);
     EXPECT_EQ(job.work_dir, last);
     // Only what needs no job is usable.
     for (int c : {cmd::file_new, cmd::file_open, cmd::file_print, cmd::file_exit, cmd::help, cmd::about, cmd::quit})
       EXPECT_TRUE(enabled(c)) << c;
     for (int c : {cmd::popup_edit, cmd::edit_title, cmd::edit_cell, cmd::popup_calc, cmd::plot, cmd::file_save,
                   cmd::calc_dunsil, cmd::calc_output})
       EXPECT_FALSE(enabled(c)) << c;
     const auto& shown = kit::draw::recorded(kit::draw::window(0));
     EXPECT_TRUE(shown.has_text("Dunsolo Program 04.06"));
     EXPECT_TRUE(shown.has_text("A graphical tool for Fourier Maps"));
     EXPECT_TRUE(shown.has_text("(X-ray & Neutron Data)"));
     EXPECT_EQ(job.job_title, "****---- Dunsolo Program ----****");
     EXPECT_FLOAT_EQ(job.scale, 1.0f);
   })
      .resize(0, 640, 400)
      .then([] { EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("Dunsolo Program 04.06")); })
      .expose(0)
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
  // The exit stores the directory it ends in.
  EXPECT_EQ(read_lines(dir / ".dunsolo_dir"), std::vector<std::string>{last});
}

TEST(window_texts, date_is_blank_padded) {
  EXPECT_EQ(dunsolo::date_text(5, 3, 2007), "Date:  5- 3-2007");
  EXPECT_EQ(dunsolo::date_text(28, 12, 2026), "Date: 28-12-2026");
}

// A control file named on the command line is run through Dunsil in its own
// folder (a dotted one here), and the plot window opens on the map it wrote.
TEST_F(window_run, start_with_a_control_file_runs_dunsil_and_opens_the_plot) {
  const std::string folder = dir / "runs/v1.2";
  write_file(folder + "/quartz.inp", quartz_inp());
  script s;
  bool busy_seen = false;
  s.program("dunsil", [&](const std::vector<std::string>& argv, const std::string& d) {
    const gui::dialog_rec* box = gui::dialog(kit::front_end::running_box);
    busy_seen = box && box->shown && box->title == "Dunsil" &&
                gui::get_text(kit::front_end::running_box, 1001) == "Running dunsil: 0 s" &&
                gui::status_text(0, 1) == "Dunsil Program is running..." &&
                gui::window(0)->cursor == gui::cursor_shape::busy;
    return fake_dunsil()(argv, d);
  });
  s.command(40033)  // the plot window opens on the map; the user leaves it
      .then([&] {
        EXPECT_TRUE(dunsolo::maps.map_loaded);
        EXPECT_TRUE(enabled(cmd::plot));
        EXPECT_TRUE(enabled(cmd::calc_output));
        EXPECT_FALSE(gui::dialog_loaded(kit::front_end::running_box));
        EXPECT_EQ(gui::status_text(0, 1), std::string(14, ' '));  // written by leaving the plot window
        EXPECT_EQ(gui::status_text(0, 2), "File: quartz.inp");
        EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
        EXPECT_EQ(kit::os::cwd(), folder);
        EXPECT_EQ(job.bin_name, "quartz.bin");
      })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(folder + "/quartz.inp"), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(busy_seen);
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"dunsil", "quartz.inp"}));
  EXPECT_EQ(s.starts()[0].dir, folder);
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_TRUE(s.starts()[0].hidden);
}

// Dunsil stopped from the running box: its listing and map are as they were
// before the run (a map it began where there was none is removed), and no
// plot window opens on them.
TEST_F(window_run, a_dunsil_run_stopped_from_its_box_leaves_the_earlier_files) {
  const std::string folder = dir / "runs";
  write_file(folder + "/quartz.inp", quartz_inp());
  write_file(folder + "/quartz.fout", "earlier listing\n");
  script s;
  s.program("dunsil", [&](const std::vector<std::string>& argv, const std::string& d) {
    fake_dunsil()(argv, d);
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
    return 0;
  });
  s.button(kit::front_end::running_box, 2).in_work();
  s.then([&] {
     EXPECT_FALSE(dunsolo::maps.map_loaded);
     EXPECT_FALSE(gui::dialog_loaded(kit::front_end::running_box));
     EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
   })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(folder + "/quartz.inp"), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(read_file(folder + "/quartz.fout"), "earlier listing\n");
  EXPECT_FALSE(fs::exists(folder + "/quartz.bin"));
}

TEST_F(window_run, start_with_a_map_opens_the_plot_without_a_run) {
  write_file(dir / "maps/rutile.BIN", small_map_file(0, "", "rutile.BIN"));
  script s;
  s.command(40033)
      .then([] {
        EXPECT_EQ(job.file_kind, 1);
        EXPECT_EQ(job.bin_name, "rutile.BIN");
        EXPECT_TRUE(job.inp_name.empty());
        EXPECT_TRUE(enabled(cmd::plot));
      })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(dir / "maps/rutile.BIN"), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.starts().empty());
}

TEST_F(window_run, a_file_of_another_kind_or_a_missing_one_leaves_the_banner) {
  struct row {
    const char* file;
    bool exists;
    const char* message;
  };
  const row rows[] = {{"model.xyz", true, "Input file type is unknown"},
                      {"absent.inp", false, "Not Found the Input Control File"},
                      {"absent", false, "Not Found the Input Control File"}};
  for (const auto& r : rows) {
    fresh_job();
    if (r.exists) write_file(dir / r.file, "x\n");
    script s;
    s.answer(1, r.message)
        .then([] {
          EXPECT_FALSE(dunsolo::maps.map_loaded);
          EXPECT_FALSE(enabled(cmd::plot));
          EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("Dunsolo Program 04.06"));
        })
        .close(0);
    EXPECT_EQ(dunsolo::run_dunsolo(dir / r.file), 0) << r.file;
    EXPECT_TRUE(s.done()) << r.file;
    EXPECT_TRUE(s.starts().empty()) << r.file;
  }
}

// Dunsil ends in error: its listing is offered, and the map of an earlier run
// lying beside the control file is not taken for this one.
TEST_F(window_run, a_failed_run_offers_the_listing_and_loads_no_map) {
  write_file(dir / "quartz.inp", quartz_inp());
  write_file(dir / "quartz.bin", "an old map");
  script s;
  s.program("dunsil", fake_dunsil(1));
  s.answer(1, "Error executing Fourier Calculations")
      .then([] {
        EXPECT_FALSE(dunsolo::maps.map_loaded);
        EXPECT_FALSE(enabled(cmd::plot));
        EXPECT_TRUE(enabled(cmd::calc_output));
        EXPECT_EQ(job.run_done, 0);
        EXPECT_EQ(job.job_error, 1);
      })
      .command(cmd::calc_output)
      .then([] {
        ASSERT_GT(job.listing_window, 0);
        EXPECT_NE(gui::editor_text(job.listing_window).find("In Grid values"), std::string::npos);
      })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(dir / "quartz.inp"), 0);
  EXPECT_TRUE(s.done());
}

// Dunsil ends with 2: the map is made without the lines it could not read; a
// box says so and the map is taken.
TEST_F(window_run, a_run_that_skipped_reflection_lines_loads_its_map_and_says_so) {
  write_file(dir / "quartz.inp", quartz_inp());
  script s;
  s.program("dunsil", fake_dunsil(2));
  s.answer(1, "Dunsil skipped reflection lines it could not read: see Output Fourier")
      .command(40033)
      .then([] {
        EXPECT_TRUE(dunsolo::maps.map_loaded);
        EXPECT_EQ(job.run_done, 1);
        EXPECT_EQ(job.job_error, 0);
        EXPECT_TRUE(enabled(cmd::calc_output));
      })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(dir / "quartz.inp"), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(window_run, a_missing_dunsil_gets_a_box_naming_it) {
  write_file(dir / "quartz.inp", quartz_inp());
  script s;  // no program "dunsil": it cannot be started
  s.answer(1, "dunsil is not installed")
      .then([] {
        EXPECT_EQ(job.job_error, 1);
        EXPECT_EQ(job.run_done, 0);
        EXPECT_FALSE(enabled(cmd::plot));
        EXPECT_FALSE(enabled(cmd::calc_output));
      })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(dir / "quartz.inp"), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_FALSE(s.starts()[0].started);
}

// While an error of an earlier step stands, or after a cancel, the run does nothing.
TEST_F(window_run, dunsil_does_nothing_after_an_error_or_a_cancel) {
  script s;
  ASSERT_TRUE(gui::start(dunsolo_resources()));
  job.inp_name = "quartz.inp";
  for (int flag = 0; flag < 2; ++flag) {
    job.job_error = flag == 0;
    job.job_cancelled = flag == 1;
    job.run_done = 1;
    dunsolo::menu_c_dunsil();
    EXPECT_EQ(job.run_done, 0);
  }
  EXPECT_TRUE(s.starts().empty());
  EXPECT_EQ(dunsolo::dunsil_command(), (std::vector<std::string>{"dunsil", "quartz.inp"}));
}

// Output Fourier twice shows the listing in one viewer; closing the viewer
// closes only it, and the next Output Fourier opens a new one. A listing
// ".out" serves when there is no ".fout"; with neither, a chooser is offered.
TEST_F(window_run, the_listing_viewer_is_reused_and_closed_alone) {
  write_file(dir / "quartz.inp", quartz_inp());
  script s;
  s.program("dunsil", fake_dunsil());
  int first = 0;
  s.command(40033)
      .command(cmd::calc_output)
      .then([&] {
        first = job.listing_window;
        ASSERT_GT(first, 0);
        EXPECT_EQ(gui::window(first)->spec.title, "View of calculations");
        EXPECT_EQ(gui::editor_text(first), " Listing of the run\n");
        EXPECT_EQ(job.listing_name, "quartz.fout");
      })
      .command(cmd::calc_output)
      .then([&] {
        EXPECT_EQ(job.listing_window, first);
        EXPECT_EQ(gui::windows().size(), 2u);
      })
      .close(1)
      .then([] {
        EXPECT_EQ(job.listing_window, -1);
        EXPECT_TRUE(gui::window_exists(0));
        EXPECT_EQ(gui::windows().size(), 1u);
        fs::remove(fs::path(kit::os::cwd()) / "quartz.fout");
        write_file(kit::os::cwd() + "/quartz.out", " Older listing\n");
      })
      .command(cmd::calc_output)
      .then([] {
        ASSERT_GT(job.listing_window, 0);
        EXPECT_EQ(job.listing_name, "quartz.out");
        EXPECT_EQ(gui::editor_text(job.listing_window), " Older listing\n");
        fs::remove(fs::path(kit::os::cwd()) / "quartz.out");
      })
      .command(cmd::calc_output)
      .cancel()
      .then([] { EXPECT_TRUE(job.listing_name.empty()); })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(dir / "quartz.inp"), 0);
  EXPECT_TRUE(s.done());
  ASSERT_FALSE(s.choosers().empty());
  EXPECT_EQ(s.choosers().back().request.title, "Load Output Fourier File");
}

// The Dunsil Program command after an edit: the run, its map, the plot.
TEST_F(window_run, the_run_command_loads_the_new_map) {
  write_file(dir / "quartz.inp", quartz_inp());
  script s;
  std::vector<std::string> argv;
  s.program("dunsil", fake_dunsil(0, &argv));
  s.command(cmd::file_open)
      .pick_file(dir / "quartz.inp")
      .then([] {
        EXPECT_TRUE(enabled(cmd::calc_dunsil));
        EXPECT_FALSE(enabled(cmd::plot));
        EXPECT_EQ(job.job_title, "quartz test");
      })
      .command(cmd::calc_dunsil)
      .command(40033)
      .then([] {
        EXPECT_EQ(job.run_done, 1);
        EXPECT_TRUE(dunsolo::maps.map_loaded);
        EXPECT_TRUE(enabled(cmd::plot));
      })
      .command(cmd::plot)
      .command(40033)
      .command(cmd::file_exit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(argv, (std::vector<std::string>{"dunsil", "quartz.inp"}));
}

// The exit asks to save the modifications first, then the settings; a Yes
// to the second writes the settings file in HOME.
TEST_F(window_run, the_exit_questions_in_order) {
  for (const int quit : {cmd::quit, cmd::file_exit, 0}) {
    fresh_job();
    fs::remove(dir / ".dunsolo_set");
    script s;
    s.then([] {
      job.job_modified = 1;
      job.settings_changed = 1;
    });
    if (quit) s.command(quit);
    else s.close(0);
    s.answer(2, "Do you want to save the last modifications?").answer(1, "Do you want to save the present settings?");
    EXPECT_EQ(dunsolo::run_dunsolo(), 0);
    EXPECT_TRUE(s.done()) << quit;
    ASSERT_EQ(s.boxes().size(), 2u);
    EXPECT_EQ(s.boxes()[0].request.buttons, gui::box_buttons::yes_no);
    EXPECT_TRUE(fs::exists(dir / ".dunsolo_set")) << quit;
    EXPECT_FALSE(gui::window_exists(0));
  }
  // Nothing changed: no question.
  fresh_job();
  script s;
  s.command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(window_run, help_opens_the_suite_page_and_about_shows_the_release) {
  {
    script s;
    s.command(cmd::help).command(cmd::about).button(113, 1).command(cmd::quit);
    EXPECT_EQ(dunsolo::run_dunsolo(), 0);
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s.helps().empty());  // no suite folder: nothing
  }
  scoped_env q("QUORVEL", dir / "suite");
  fresh_job();
  script s;
  s.command(cmd::help)
      .command(cmd::about)
      .then([] {
        EXPECT_EQ(gui::get_text(113, 1033), "04.06");
        EXPECT_EQ(gui::get_text(113, 1058), "March - 2007");
        EXPECT_EQ(gui::dialog(113)->title, "Dunsolo Program");
      })
      .button(113, 1)
      .command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.helps(), std::vector<std::string>{dir / "suite/docs/dunsolo.htm"});
}

// Print File: a Fourier file chosen, then the printer's options; the text is
// printed (as PostScript into the file the options name). Cancelling either
// chooser prints nothing.
TEST_F(window_run, print_file_prints_the_chosen_text) {
  write_file(dir / "quartz.inp", quartz_inp());
  script s;
  s.command(cmd::file_print)
      .pick_file(dir / "quartz.inp")
      .pick_file(dir / "quartz.ps")
      .command(cmd::file_print)
      .cancel()
      .command(cmd::file_print)
      .pick_file(dir / "quartz.inp")
      .cancel()
      .command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.choosers().size(), 5u);
  EXPECT_EQ(s.choosers()[0].request.title, "Print Fourier Files");
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.inp;*.out;*.fout");
  const std::string ps = read_file(dir / "quartz.ps");
  EXPECT_EQ(ps.substr(0, 4), "%!PS");
  EXPECT_NE(ps.find("Quartz test"), std::string::npos);
  EXPECT_TRUE(s.boxes().empty());
}

// The initial values: the job state (also after a job had its own), the plot
// state, the level styles and palette, the status-bar parts.
TEST_F(window_run, initial_values_of_the_state) {
  job.dmin = job.dmax = 3;
  job.n_peaks = 9;
  job.list_mode = 2;
  job.col_pos[3] = 4;
  job.fou_type = 5;
  job.ngrid = {8, 8, 8};
  job.refl_name = "old.fou";
  dunsolo::plot.layer = {4, 5, 6};
  dunsolo::plot.nlevels = 7;
  dunsolo::plot.iso_level = 9;
  script s;
  s.then([] {
     const auto& j = job;
     EXPECT_EQ(j.os_kind, "UNIX");
     EXPECT_EQ(j.dir_sep, '/');
     EXPECT_FLOAT_EQ(j.dmin, 0);
     EXPECT_FLOAT_EQ(j.dmax, 0);
     EXPECT_EQ(j.n_peaks, 0);
     EXPECT_EQ(j.list_mode, 0);
     EXPECT_EQ(j.col_pos, (std::array<int, 9>{}));
     EXPECT_EQ(j.fou_type, 0);
     EXPECT_EQ(j.ngrid, (std::array<int, 3>{}));
     EXPECT_TRUE(j.refl_name.empty());
     EXPECT_FLOAT_EQ(j.f000, 0);
     const auto& p = dunsolo::plot;
     EXPECT_EQ(p.layer, (std::array<int, 3>{1, 1, 1}));
     EXPECT_EQ(p.plot_kind, 1);
     EXPECT_EQ(p.view_dir, 1);
     EXPECT_EQ(p.n_sum, 1);
     EXPECT_EQ(p.nlevels, 20);
     EXPECT_FLOAT_EQ(p.iso_level, 1.5f);
     EXPECT_FLOAT_EQ(p.surf_rotation, -90.0f);
     EXPECT_FLOAT_EQ(p.surf_elevation, 22.5f);
     EXPECT_EQ(p.level_colour_set, 1);
     for (int i = 0; i < 20; ++i) {
       const auto& st = p.level_style[static_cast<std::size_t>(i)];
       EXPECT_EQ(st.colour, 197 + i);
       EXPECT_EQ(st.type, 0);
       EXPECT_EQ(st.width, 1);
       EXPECT_EQ(kit::draw::palette(197 + i), dunsolo::colour_set_1[static_cast<std::size_t>(i)]);
     }
     const auto& parts = gui::window(0)->status;
     ASSERT_EQ(parts.size(), 3u);
     EXPECT_EQ(parts[0].width, 5000);
     EXPECT_EQ(parts[1].width, 3000);
     EXPECT_EQ(parts[2].width, -1);
     // The banner in the window's 0..1 units: the title centred at (0.5, 0.6).
     for (const auto& item : kit::draw::recorded(kit::draw::window(0)).items)
       if (item.kind == kit::draw::prim_kind::text && item.text == "Dunsolo Program 04.06") {
         ASSERT_GE(item.user.size(), 1u);  // the position, then the text's box
         EXPECT_DOUBLE_EQ(item.user[0].x, 0.5);
         EXPECT_DOUBLE_EQ(item.user[0].y, 0.6);
         const gui::size c = gui::window(0)->client;
         EXPECT_NEAR(item.device[0].x, 0.5 * c.width, 1);
         EXPECT_NEAR(item.device[0].y, 0.4 * c.height, 1);
       }
   })
      .command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
}

// Yes to the first exit question saves the job through the save chooser.
TEST_F(window_run, yes_at_the_exit_saves_the_job) {
  write_file(dir / "quartz.inp", quartz_inp());
  script s;
  s.command(cmd::file_open)
      .pick_file(dir / "quartz.inp")
      .then([] { job.job_modified = 1; })
      .command(cmd::quit)
      .answer(1, "Do you want to save the last modifications?")
      .pick_file(dir / "kept.inp");
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  const auto lines = read_lines(dir / "kept.inp");
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 19), " Title  quartz test");
}

#ifdef DUNSIL_EXE
// The real Dunsil on the rutile example in a dotted folder: the job is opened,
// edited, saved by the workbench's writer and run; the listing and the map
// land beside the control file, under its name.
TEST_F(window_run, the_real_dunsil_runs_the_saved_rutile_job) {
  const std::string examples = std::string(SUITE_SOURCE_DIR) + "/examples/dunsil/";
  const std::string folder = dir / "runs/v1.2";
  fs::create_directories(folder);
  for (const char* f : {"rutile.inp", "rutile.fou", "rutile.atm"})
    fs::copy_file(examples + f, folder + "/" + f);
  const std::string bin_dir = fs::path(DUNSIL_EXE).parent_path().string();
  scoped_env path("PATH", bin_dir + ":" + kit::os::env("PATH"));
  script s;
  kit::os::set_process_runner({});  // real programs
  s.command(cmd::file_open)
      .pick_file(folder + "/rutile.inp")
      .command(cmd::edit_title)
      .type(dlg_input, 1147, "Rutile through the workbench")
      .button(dlg_input, 1)
      .command(cmd::file_save)
      .pick_file(folder + "/job.inp")
      .command(cmd::calc_dunsil)
      .command(40033)
      .then([] {
        EXPECT_EQ(job.run_done, 1);
        EXPECT_EQ(job.job_error, 0);
        EXPECT_TRUE(dunsolo::maps.map_loaded);
      })
      .command(cmd::calc_output)
      .then([] {
        ASSERT_GT(job.listing_window, 0);
        EXPECT_NE(gui::editor_text(job.listing_window).find("rutile through the workbench"), std::string::npos);
      })
      .command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  for (const char* f : {"job.fout", "job.pks", "job.bin"}) EXPECT_TRUE(fs::exists(folder + "/" + f)) << f;
  EXPECT_FALSE(fs::exists(dir / "runs/v1.fout"));
  const std::string pks = read_file(folder + "/job.pks");
  EXPECT_NE(pks.find("Number of Peaks"), std::string::npos) << pks;
}
#endif

}  // namespace
