// Pendrask's shell on the scripted model: start-up with no, a missing and a
// good argument; the menu and tool-bar commands and the main dialog's buttons;
// greying; the status bar; the picture; help; the outside-change check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::write_text;

constexpr std::array<int, 9> job_commands = {40041, 40008, 40009, 40036, 40022, 40002, 40023, 40025, 40013};

// The job buttons and commands; the items of the output-file scan (.pcr and
// .out views) are enabled by the scan after a read, so they are checked only
// for greying.
void expect_job_state(bool on) {
  for (int b : pendrask::job_buttons)
    EXPECT_EQ(gui::get_state(181, b), on ? gui::field_state::enabled : gui::field_state::disabled) << "button " << b;
  for (int c : job_commands)
    if (!on || (c != 40023 && c != 40025)) {
      EXPECT_EQ(gui::command(c).enabled, on) << "command " << c;
    }
}

class shell : public pendrask_session {
 protected:
  // A one-pattern job "job.pcr" in the folder, written by the editor's writer.
  void write_job_file() {
    make_job();
    write("job.pcr");
    job_code = "";
  }
};

TEST_F(shell, started_without_an_argument_has_no_job_and_greys_the_job_commands) {
  kit::model::script s;
  s.then([] {
     expect_job_state(false);
     EXPECT_EQ(gui::status_text(0, 1), " ");
     EXPECT_EQ(gui::status_text(0, 2), "Profiles:  0   ");
     EXPECT_EQ(gui::status_text(0, 3), "Phases:  0     ");
     EXPECT_EQ(gui::status_text(0, 4), "28/12/2026     ");
     EXPECT_EQ(gui::status_text(0, 5), "09:05:03       ");
     EXPECT_EQ(gui::window(0)->spec.title, "Editor of PCR Files");
     EXPECT_EQ(gui::window(0)->spec.client_dialog, 181);
     EXPECT_FALSE(gui::get_text(181, 1389).empty());
     // No user tools: the popup is greyed and keeps its placeholder.
     EXPECT_FALSE(gui::command(40042).enabled);
     // The picture is the built-in one.
     EXPECT_EQ(gui::dialog(181)->find(1287)->picture_bitmap, 1287);
   })
      .close(0);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
  // The settings were written at exit.
  EXPECT_TRUE(std::filesystem::exists(dir + "/.pendrask_set"));
}

TEST_F(shell, an_argument_naming_a_missing_file_shows_the_box_and_starts_with_no_job) {
  kit::model::script s;
  s.answer(1, "The required input file wasn't found").then([] { expect_job_state(false); }).command(40005);
  EXPECT_EQ(run(s, {"absent.pcr"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "Error Message");
  EXPECT_TRUE(job_code.blank());
}

TEST_F(shell, a_good_argument_reads_the_job_and_enables_the_job_commands) {
  std::filesystem::create_directories(dir + "/a.b");
  make_job();
  write(dir + "/a.b/x.y.pcr");
  write_text(dir + "/a.b/p1.dat", "");
  kit::os::change_dir(dir + "/..");
  kit::model::script s;
  s.then([this] {
     expect_job_state(true);
     // The argument keeps its folder (made current); the code is cut at the
     // last "." of the file name.
     EXPECT_EQ(std::string(job_code.trimmed()), dir + "/a.b/x.y");
     EXPECT_EQ(kit::os::cwd(), dir + "/a.b");
     EXPECT_EQ(gui::status_text(0, 1), dir + "/a.b/x.y");
     EXPECT_EQ(gui::status_text(0, 2), "Profiles:  1   ");
     EXPECT_EQ(gui::status_text(0, 3), "Phases:  1     ");
   })
      .command(40012);
  EXPECT_EQ(run(s, {std::filesystem::path(dir).filename().string() + "/a.b/x.y.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
}

// Every menu and tool-bar command with an action of its own, and what it does.
struct command_case {
  int id;
  const char* box;      // the box it shows ("" none)
  const char* started;  // the program it starts ("" none)
  const char* help;     // the help page it opens ("" none)
};

TEST_F(shell, every_command_does_its_action) {
  const command_case cases[] = {
      {40038, "Sorry! This option is under construction!", "", ""},
      {40040, "Sorry! This option is under construction!", "", ""},
      {40039, "", "irvantex", ""},
      {40102, "", "dunsolo", ""},
      {40020, "", "", "pendrask_htman/index.htm"},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.id);
    kit::model::script s;
    s.program("irvantex", [](auto&, auto&) { return 0; }).program("dunsolo", [](auto&, auto&) { return 0; });
    s.command(c.id);
    if (*c.box) s.answer(1, c.box);
    s.command(40005);
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done());
    if (*c.started) {
      ASSERT_EQ(s.starts().size(), 1u);
      EXPECT_EQ(s.starts()[0].argv, std::vector<std::string>{c.started});
      EXPECT_FALSE(s.starts()[0].wait);
    } else {
      EXPECT_TRUE(s.starts().empty());
    }
    if (*c.help) {
      ASSERT_EQ(s.helps().size(), 1u);
      EXPECT_EQ(s.helps()[0], dir + "/" + c.help);
    }
    EXPECT_EQ(s.boxes().size(), *c.box ? 1u : 0u);
  }
}

// Without QUORVEL the manual has no folder: a box says so instead of a page
// under "/pendrask_htman/".
TEST_F(shell, the_manual_without_quorvel_says_what_is_missing) {
  kit::os::set_env("QUORVEL", "");
  kit::model::script s;
  s.command(40020);
  s.answer(1, "The environment variable QUORVEL is not set: it should name the suite's folder, which holds the "
              "manual in its folder pendrask_htman.");
  s.command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.helps().empty());
}

TEST_F(shell, the_tool_bar_carries_the_commands_of_the_menu) {
  const auto& r = gui::resources();
  (void)r;
  kit::model::script s;
  s.then([] {
     const auto& tb = gui::resources().toolbars.at(30102);
     std::vector<int> ids;
     for (const auto& b : tb.buttons)
       if (!b.separator) ids.push_back(b.id);
     EXPECT_EQ(ids, (std::vector<int>{40006, 40036, 40007, 40008, 40009, 40023, 40025, 40022, 40013, 40039, 40040,
                                      40102, 40038, 40015, 40017, 40020, 40005}));
     for (const auto& b : tb.buttons)
       if (b.id == 40039) {
         EXPECT_EQ(b.tip, "Run Irvanta profram");
       }
     EXPECT_EQ(tb.size, 24);
   })
      .command(40005);
  EXPECT_EQ(run(s), 0);
}

TEST_F(shell, the_job_buttons_and_the_imports_show_that_their_dialogs_are_not_built_yet) {
  write_job_file();
  kit::model::script s;
  for (int b : pendrask::job_buttons)
    if (b == pendrask::btn_general)
      s.button(181, b).button(103, 2);  // built: it opens and is cancelled
    else if (b == pendrask::btn_output)
      s.button(181, b).button(326, 2);
    else if (b == pendrask::btn_patterns)
      s.button(181, b).button(107, 2);
    else if (b == pendrask::btn_phases)
      s.button(181, b).button(101, 2);
    else if (b == pendrask::btn_refinement)
      s.button(181, b).button(104, 2);
    else if (b == pendrask::btn_constraints)
      s.button(181, b).answer(1, "Nor refinable parameters were found!");  // the job refines nothing
    else if (b == pendrask::btn_restraints)
      s.button(181, b).button(139, 2);
    else
      s.button(181, b).answer(1, "This dialog is not built yet");
  // The imports: the conversion (its chooser cancelled: no template after
  // it), then the template, cancelled.
  s.command(40015).cancel();
  s.command(40017).cancel();
  s.command(40018).button(213, 2);
  s.then([] { gui::user_button(181, 9); });
  s.command(40021).button(102, 1);
  s.command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.helps().size(), 1u);
  EXPECT_EQ(s.helps()[0], dir + "/pendrask_htman/dialog_main.htm");
}

// The import follow-up enables the job commands and buttons only for a job
// with patterns and phases; otherwise they keep their state.
TEST_F(shell, the_import_follow_up_enables_a_job_of_patterns_and_phases_only) {
  struct row {
    int npatt, nph;
    bool enabled;
  };
  const row rows[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {2, 3, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.npatt) + " patterns, " + std::to_string(r.nph) + " phases");
    kit::model::script s;
    s.then([&] {
       expect_job_state(false);
       job.NPATT = r.npatt;
       job.Nph = r.nph;
       pendrask::import_follow_up();
       expect_job_state(r.enabled);
       if (r.enabled) {
         EXPECT_EQ(gui::status_text(0, 2), "Profiles: " + std::string(r.npatt < 10 ? " " : "") +
                                               std::to_string(r.npatt) + "   ");
       }
       pendrask::active_menuoptions(0);  // no job to save at Exit
     })
        .command(40005);
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done());
  }
}

// An import asked about unsaved changes does not run when the Save chosen is
// cancelled: the job in memory stays.
TEST_F(shell, an_import_does_not_run_when_the_save_before_it_is_cancelled) {
  for (int id : {40015, 40017, 40018}) {
    SCOPED_TRACE(id);
    kit::model::script s;
    s.command(40006)
        .then([] { job.NCY = 42; })
        .command(id)
        .answer(1, "Save the changes to the new job?")
        .cancel()  // the Save dialog
        .then([] { EXPECT_EQ(job.NCY, 42); })
        .command(40005)
        .answer(2, "Save the changes");
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    for (const auto& b : s.boxes()) EXPECT_EQ(b.request.text.find("not built"), std::string::npos);
  }
}

TEST_F(shell, the_about_box_shows_the_version_and_release) {
  kit::model::script s;
  s.command(40021)
      .then([] {
        EXPECT_TRUE(gui::dialog(102)->shown);
        EXPECT_EQ(gui::dialog(102)->title, "About...");
        EXPECT_EQ(gui::get_text(102, 1351), pendrask::version_text);
        EXPECT_EQ(gui::get_text(102, 1312), pendrask::release_text);
      })
      .button(102, 1)
      .then([] { EXPECT_FALSE(gui::dialog_loaded(102)); })
      .command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(shell, close_greys_the_job_commands_and_puts_the_built_in_picture_back) {
  write_job_file();
  write_text("job.png", "not a picture the test reads");
  kit::model::script s;
  s.then([this] {
     EXPECT_EQ(gui::dialog(181)->find(1287)->picture_file, "job.png");
     expect_job_state(true);
   })
      .command(40041)  // Close after Open writes the job (no Save came after the read)
      .then([] {
        expect_job_state(false);
        EXPECT_EQ(gui::dialog(181)->find(1287)->picture_bitmap, 1287);
        EXPECT_EQ(gui::status_text(0, 1), " ");
      })
      .command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(shell, the_picture_is_the_png_beside_the_job_else_the_bmp) {
  write_job_file();
  write_text("job.bmp", "x");
  kit::model::script s;
  s.then([] { EXPECT_EQ(gui::dialog(181)->find(1287)->picture_file, "job.bmp"); })
      .then([] { write_text("job.png", "x"); })
      .expose(0)
      .then([] { EXPECT_EQ(gui::dialog(181)->find(1287)->picture_file, "job.png"); })
      .command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
}

// The outside-change check after each message: the file made newer, older,
// the same second with another size, or removed.
struct change_case {
  const char* name;
  int seconds;     // time moved by
  bool grow;       // size changed
  bool remove;     // file removed
  bool asked;
  bool empty = false;  // file emptied (size 0)
};

TEST_F(shell, an_outside_change_is_asked_about_once) {
  const change_case cases[] = {
      {"newer", 60, false, false, true},
      {"older", -3600, false, false, false},
      {"same second, other size", 0, true, false, true},
      {"same second, same size", 0, false, false, false},
      {"removed", 0, false, true, false},
      {"emptied, newer", 60, false, false, false, true},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_job_file();
    const auto t0 = std::filesystem::last_write_time("job.pcr");
    kit::model::script s;
    s.then([&] {
      if (c.remove) {
        std::filesystem::remove("job.pcr");
        return;
      }
      if (c.grow) std::ofstream("job.pcr", std::ios::app) << "\n";
      if (c.empty) std::ofstream("job.pcr", std::ios::trunc);
      std::filesystem::last_write_time("job.pcr", t0 + std::chrono::seconds(c.seconds));
    });
    s.expose(0);  // the check runs after each message
    if (c.asked) s.answer(2, "The PCR File was modified by external program");
    s.expose(0);  // not asked again
    s.command(40005);
    run(s, {"job.pcr"});
    EXPECT_TRUE(s.done());
    std::size_t questions = 0;
    for (const auto& b : s.boxes())
      if (b.request.text.find("modified by external program") != std::string::npos) ++questions;
    EXPECT_EQ(questions, c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_NE(s.boxes()[0].request.text.find("\r\nRe-load PCR File?"), std::string::npos);
    }
  }
}

}  // namespace
