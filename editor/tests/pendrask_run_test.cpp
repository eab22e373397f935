// Running the refinement program and other programs, viewing the job's files
// and the job in memory, and the scan of the output files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "kit/tests/temp_folder.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using namespace pendrask_test;

class runs : public pendrask_session {
 protected:
  // kind: Job of the first pattern (0 X-ray data: the data dialog is possible).
  void job_file(const std::string& name, bool single, int kind = 0) {
    make_job([single, kind] {
      job.single_pattern_form = single ? 1 : 0;
      job.pattern(1).Job = kind;
      if (single) job.title = "COMM single pattern";
    });
    write(name + ".pcr");
    job_code = "";
  }
};

TEST_F(runs, the_refinement_program_gets_the_job_code_and_the_data_argument) {
  struct row {
    const char* name;
    bool single;
    int kind;  // Job of the first pattern
    bool dat_present;
    const char* data_choice;  // "" cancel; nullptr no data dialog expected
    std::vector<std::string> argv;
  };
  const row rows[] = {
      {"my job with its .dat", true, 0, true, nullptr, {"quorvex", "my job"}},
      {"no .dat: the data dialog", true, 0, false, "/data/run 5.xy", {"quorvex", "my job", "run 5"}},
      {"no .dat, neutrons: the data dialog", true, 1, false, "/data/run6", {"quorvex", "my job", "run6"}},
      {"no .dat, dialog cancelled", true, 0, false, "", {"quorvex", "my job"}},
      {"multi-pattern layout: no dialog", false, 0, false, nullptr, {"quorvex", "my job"}},
      {"a calculated pattern: no dialog", true, 2, false, nullptr, {"quorvex", "my job"}},
      {"time of flight: no dialog", true, -3, false, nullptr, {"quorvex", "my job"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    job_file("my job", r.single, r.kind);
    if (r.dat_present) write_text("my job.dat", "");
    else kit::os::remove_file("my job.dat");
    std::string ran_in;
    kit::model::script s;
    s.program("quorvex", [&](const std::vector<std::string>&, const std::string& d) {
      ran_in = d;
      return 0;
    });
    s.then([&] {
      EXPECT_EQ(job.single_pattern_form, r.single ? 1 : 0);
      EXPECT_EQ(job.pattern(1).Job, r.kind);
    });
    s.command(40013);
    if (r.data_choice) {
      if (*r.data_choice) s.pick_file(r.data_choice);
      else s.cancel();
    }
    s.answer(2, "Re-load PCR File?").command(40005);
    EXPECT_EQ(run(s, {"my job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    ASSERT_EQ(s.starts().size(), 1u);
    EXPECT_EQ(s.starts()[0].argv, r.argv);
    EXPECT_TRUE(s.starts()[0].wait);
    EXPECT_TRUE(s.starts()[0].empty_input);
    EXPECT_EQ(ran_in, dir);
  }
}

// The refinement run waits in the running box: Stop, or Yes to the close
// box's question, ends it and puts the job's files back as they stood (a
// listing it began is removed; the job file it rewrote after Yes to the
// question naming it), with no question about re-loading and a box saying
// the listing is not this run's; a run let go asks it.
TEST_F(runs, the_refinement_run_stops_from_the_running_box_and_puts_the_job_files_back) {
  namespace fe = kit::front_end;
  struct way {
    const char* name;
    std::function<void(kit::model::script&)> act;  // the user's steps during the run
    bool stops;
  };
  const way ways[] = {
      {"Stop", [](kit::model::script& s) {
         s.button(fe::running_box, 2)
             .in_work()
             .answer(1, "The job file job.pcr was changed during the run")
             .answer(1, "The file job.out was not written by this run (quorvex was stopped)");
       }, true},
      {"close box, Yes", [](kit::model::script& s) {
         s.close(0)
             .in_work()
             .answer(1, "Stop the running calculation?")
             .answer(1, "The job file job.pcr was changed during the run")
             .answer(1, "job.out was not written by this run");
       }, true},
      {"nothing", [](kit::model::script& s) { s.answer(2, "Re-load PCR File?").answer(2, "modified by external program"); }, false},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    job_file("job", false);
    kit::os::remove_file("job.out");
    const std::string before = file_text("job.pcr");
    std::string shown;
    kit::model::script s;
    s.program("quorvex", [&](const std::vector<std::string>&, const std::string& d) {
      shown = gui::get_text(fe::running_box, 1001);
      write_text(d + "/job.out", "half a listing");
      write_text(d + "/job.pcr", "half a job");
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
      return 0;
    });
    s.command(40013);
    w.act(s);
    s.command(40005);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(shown, "Running quorvex: 0 s");
    EXPECT_EQ(file_text("job.pcr"), w.stops ? before : "half a job");
    EXPECT_EQ(kit::os::file_exists("job.out"), !w.stops);
  }
}

// The two-pattern example job in a folder, with the files of an earlier run.
void rutile_job(const std::string& folder) {
  const std::string ex = std::string(SUITE_SOURCE_DIR) + "/examples/pendrask/";
  for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
    write_text(folder + "/" + f, file_text(ex + f));
  write_text(folder + "/rutile_1.prf", "earlier profile of the X-ray pattern\n");
  write_text(folder + "/rutile_2.prf", "earlier profile of the neutron pattern\n");
  write_text(folder + "/rutile.out", "earlier listing\n");
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The stop of a two-pattern refinement puts back every file the run wrote:
// the profile of each pattern (rutile_1.prf, rutile_2.prf), the listing and
// the job, and leaves no copy.
TEST_F(runs, the_stop_of_a_two_pattern_refinement_puts_back_the_profile_of_each_pattern) {
  namespace fe = kit::front_end;
  rutile_job(dir);
  const std::vector<std::string> names = names_in(dir);
  std::string job_before;  // as the run found it (saved first)
  kit::model::script s;
  s.program("quorvex", [&](const std::vector<std::string>&, const std::string& d) {
    job_before = file_text(d + "/rutile.pcr");
    for (const char* f : {"rutile_1.prf", "rutile_2.prf", "rutile.out", "rutile.pcr", "rutile.sum"})
      write_text(d + "/" + f, "the stopped run's half file");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  s.command(40013)
      .button(fe::running_box, 2)
      .in_work()
      .answer(1, "The job file rutile.pcr was changed during the run")
      .answer(1, "The file rutile.out was not written by this run (quorvex was stopped)")
      .command(40005);
  EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(file_text("rutile_1.prf"), "earlier profile of the X-ray pattern\n");
  EXPECT_EQ(file_text("rutile_2.prf"), "earlier profile of the neutron pattern\n");
  EXPECT_EQ(file_text("rutile.out"), "earlier listing\n");
  EXPECT_EQ(file_text("rutile.pcr"), job_before);
  std::vector<std::string> now = names_in(dir);
  std::erase(now, ".pendrask_set");
  EXPECT_EQ(now, names);
}

// A stop whose put back fails (the folder remounted read-only during the
// run): the box names the job file, and the next click asks nothing about
// an outside change of the job: the person was told of it.
TEST_F(runs, after_a_stop_whose_put_back_failed_no_reload_of_the_stopped_job_is_offered) {
  namespace fe = kit::front_end;
  kit_test::small_disk disk(1 << 20);
  if (!disk.ok()) {
    std::printf("no right to mount a file system here: the read-only folder not tried\n");
    return;
  }
  rutile_job(disk.path());
  kit::model::script s;
  s.program("quorvex", [&](const std::vector<std::string>&, const std::string& d) {
    write_text(d + "/rutile.pcr", file_text(d + "/rutile.pcr") + "! rewritten by the stopped run\n");
    EXPECT_TRUE(disk.read_only());
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  s.command(40013)
      .button(fe::running_box, 2)
      .in_work()
      .answer(1, "The job file rutile.pcr was changed during the run")
      .answer(1, "rutile.pcr: the earlier file could not be put back (Read-only file system)")
      .answer(1, "The file rutile.out was not written by this run (quorvex was stopped)")
      .command(40005);
  EXPECT_EQ(run(s, {disk.path() + "/rutile.pcr"}), 0);
  EXPECT_TRUE(disk.writable());
  EXPECT_TRUE(s.done()) << s.steps_left();
  for (const auto& b : s.boxes()) EXPECT_EQ(b.request.text.find("modified by external program"), std::string::npos);
}

// Files named as the kit names its copies ("rutile.pcr.kept") that no run
// of the kit made are the person's (a job copied by hand, with a note): a
// start offers nothing and leaves them, and a run and its stop leave them.
TEST_F(runs, copies_a_person_made_by_hand_are_never_offered_moved_or_removed) {
  namespace fe = kit::front_end;
  rutile_job(dir);
  write_text("rutile.pcr.kept", "my own copy of the job, with a note\n");
  write_text("rutile_1.prf.kept", "my own copy of a profile\n");
  write_text("rutile.out.kept", "my own copy of a listing\n");
  kit::model::script s;
  s.program("quorvex", [&](const std::vector<std::string>&, const std::string& d) {
    write_text(d + "/rutile.out", "the stopped run's listing");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  s.command(40013)
      .button(fe::running_box, 2)
      .in_work()
      .answer(1, "The file rutile.out was not written by this run (quorvex was stopped)")
      .command(40005);
  EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(file_text("rutile.out"), "earlier listing\n");
  EXPECT_EQ(file_text("rutile.pcr.kept"), "my own copy of the job, with a note\n");
  EXPECT_EQ(file_text("rutile_1.prf.kept"), "my own copy of a profile\n");
  EXPECT_EQ(file_text("rutile.out.kept"), "my own copy of a listing\n");
  EXPECT_EQ(file_text("rutile_1.prf"), "earlier profile of the X-ray pattern\n");
}

// A refinement that fails is named with its status and what it said on its
// standard output and error (the editor has no console); the job is offered
// again only when the failed run rewrote it. A run that ends well says
// nothing more than the question.
TEST_F(runs, a_failed_refinement_is_named_with_its_status_and_what_it_said) {
  struct row {
    const char* name;
    int status;
    const char* said;
    bool rewrites;
    const char* box;  // "" no box
  };
  const row rows[] = {
      {"fails at once", 3, "Quorvel: reading job.pcr\n => Error in line 12: no atoms\n", false,
       "quorvex ended with exit status 3:\r\nQuorvel: reading job.pcr\r\n => Error in line 12: no atoms"},
      {"fails after rewriting the job", 2, "cycle 1\ndiverged\n", true,
       "quorvex ended with exit status 2:\r\ncycle 1\r\ndiverged"},
      {"fails saying nothing", 1, "", false, "quorvex ended with exit status 1 and said nothing"},
      {"ends well", 0, "Quorvel: 10 cycles\n", true, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    job_file("job", false);
    const std::string before = file_text("job.pcr");
    kit::model::script s;
    std::string output;
    s.program("quorvex", [&](const std::vector<std::string>&, const std::string& d) {
      output = s.starts().back().output;
      if (!output.empty()) write_text(output, r.said);
      if (r.rewrites) write_text(d + "/job.pcr", before + "! rewritten\n");
      return r.status;
    });
    s.command(40013);
    if (*r.box) s.answer(1, r.box);
    if (r.rewrites) s.answer(2, "Re-load PCR File?").answer(2, "modified by external program");
    s.command(40005);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    ASSERT_EQ(s.boxes().size(), (*r.box ? 1u : 0u) + (r.rewrites ? 2u : 0u));
    if (*r.box) EXPECT_EQ(s.boxes()[0].request.text, r.box);
    EXPECT_FALSE(output.empty());
    EXPECT_FALSE(kit::os::file_exists(output)) << "the file of what it said is removed";
  }
}

TEST_F(runs, a_refinement_program_that_does_not_start_is_named_with_its_setting_and_no_reload_is_asked) {
  job_file("job", false);
  write_text(dir + "/.pendrask_set", "  Quorvel = /nowhere/quorvex_missing\n");
  kit::model::script s;
  s.command(40013).answer(1, "could not be started").command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  const std::string& t = s.boxes()[0].request.text;
  EXPECT_NE(t.find("/nowhere/quorvex_missing"), std::string::npos);
  EXPECT_NE(t.find("\"Quorvel\""), std::string::npos);
}

TEST_F(runs, absent_programs_are_each_shown_in_a_box) {
  for (int id : {40039, 40102}) {
    kit::model::script s;
    s.command(id).answer(1, "could not be started").command(40005);
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_NE(s.boxes()[0].request.text.find(id == 40039 ? "irvantex" : "dunsolo"), std::string::npos);
  }
}

// A program started without waiting that fails at once is named with its
// exit status and its setting; one that keeps running (or ends well) says nothing.
TEST_F(runs, a_tool_that_fails_at_once_is_named_with_its_status) {
  write_text(dir + "/.pendrask_set", "  Tools Defined = mytool --x Text= My tool\n");
  for (const int status : {0, 3}) {
    SCOPED_TRACE(status);
    kit::model::script s;
    s.program("mytool", [status](const std::vector<std::string>&, const std::string&) { return status; });
    s.command(40043);  // the first user tool
    if (status != 0) s.answer(1, "The program mytool ended at once with exit status 3");
    s.command(40005);
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(s.boxes().size(), status != 0 ? 1u : 0u);
    if (status != 0) EXPECT_NE(s.boxes()[0].request.text.find("\"Tools\""), std::string::npos) << s.boxes()[0].request.text;
  }
}

TEST_F(runs, run_of_a_never_saved_job_asks_for_its_name_first_and_cancel_stops) {
  kit::model::script s;
  s.program("quorvex", [](auto&, auto&) { return 0; });
  s.command(40006).command(40013).cancel().then([] { EXPECT_TRUE(job_code.blank()); }).command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.starts().empty());
}

TEST_F(runs, a_rereading_after_the_run_takes_the_rewritten_file) {
  job_file("job", false);
  kit::model::script s;
  s.program("quorvex", [](const std::vector<std::string>&, const std::string& d) {
    // The refinement rewrites the job with another cycle count.
    std::string t = file_text(d + "/job.pcr");
    write_text(d + "/job.out", "listing\n");
    write_text(d + "/job.pcr", t);
    return 0;
  });
  s.then([] { EXPECT_FALSE(gui::command(40025).enabled); })
      .command(40013)
      .answer(1, "Re-load PCR File?")
      .then([] { EXPECT_TRUE(gui::command(40025).enabled); })
      .command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(runs, the_scan_enables_the_items_of_the_files_beside_the_job_and_the_job_own_file_is_viewed_first) {
  job_file("abc", false);
  write_text("abc1.out", "other job\n");
  write_text("abc.out", "this job\n");
  write_text("abc.sum", "");
  write_text(dir + "/.pendrask_set", "  Editor = myedit\n");
  kit::model::script s;
  s.program("myedit", [](auto&, auto&) { return 0; });
  s.then([] {
     EXPECT_TRUE(gui::command(40025).enabled);   // out
     EXPECT_TRUE(gui::command(40024).enabled);   // sum
     EXPECT_TRUE(gui::command(40023).enabled);   // pcr
     EXPECT_FALSE(gui::command(40028).enabled);  // hkl
     EXPECT_FALSE(gui::command(40029).enabled);  // dat
   })
      .command(40025)
      .command(40005);
  EXPECT_EQ(run(s, {"abc.pcr"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"myedit", dir + "/abc.out"}));
  EXPECT_TRUE(s.starts()[0].wait);
}

// Without an Editor setting the kit's editor shows the file in a window of
// its own; closing a changed text asks whether to save it: Yes writes it back,
// No leaves the file as it was, Cancel keeps the window open. The window is
// gone once closed; an untouched text closes without a question.
TEST_F(runs, the_built_in_editor_asks_before_it_writes_an_edited_file_back) {
  struct row {
    const char* name;
    bool edit;
    std::vector<int> answers;  // to the questions on closing, in turn
    const char* saved;
  };
  const row rows[] = {
      {"Yes", true, {1}, "this job, annotated\n"},
      {"No", true, {2}, "this job\n"},
      {"Cancel, then Yes", true, {3, 1}, "this job, annotated\n"},
      {"Cancel, then No", true, {3, 2}, "this job\n"},
      {"untouched", false, {}, "this job\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    job_file("abc", false);
    write_text("abc.out", "this job\n");
    kit::model::script s;
    s.command(40025)
        .then([&] {
          const auto ws = gui::windows();
          ASSERT_EQ(ws.size(), 2u);
          EXPECT_EQ(gui::editor_text(ws[1]), "this job\n");
          if (r.edit) gui::editor_put(ws[1], "this job, annotated\n");
        })
        .expose(0)  // the editor's loop goes on until its window is closed
        .then([] { EXPECT_EQ(gui::windows().size(), 2u); });
    for (int a : r.answers) {
      s.close(1).answer(a, "Save the changes to " + dir + "/abc.out?");
      if (a == 3) s.then([] { EXPECT_EQ(gui::windows().size(), 2u); });  // still open
    }
    if (r.answers.empty()) s.close(1);
    s.then([] { EXPECT_EQ(gui::windows().size(), 1u); }).command(40005);
    EXPECT_EQ(run(s, {"abc.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(file_text("abc.out"), r.saved);
    EXPECT_EQ(s.boxes().size(), r.answers.size());
    for (const auto& b : s.boxes()) {
      EXPECT_EQ(b.request.buttons, gui::box_buttons::yes_no_cancel);
      EXPECT_EQ(b.request.title, "External Pendrask Text Editor");
    }
    EXPECT_TRUE(s.starts().empty());
  }
}

// The run saves the job first while no Save came after the last read; after a
// Save it runs the file as saved (later edits in memory are not written).
// The editor's window closed from outside while the editor waits on it (no
// close box, no message of its own): the editor's loop ends, and the next
// command reaches the main window.
TEST_F(runs, the_built_in_editor_ends_when_its_window_is_closed_from_outside) {
  job_file("abc", false);
  write_text("abc.out", "this job\n");
  kit::model::script s;
  s.command(40025)
      .then([] {
        ASSERT_EQ(gui::windows().size(), 2u);
        gui::close_window(gui::windows()[1]);
      })
      .command(40005);
  EXPECT_EQ(run(s, {"abc.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_FALSE(gui::window_exists(0));
}

// The built-in editor never holds the main window: with a text open, the
// menus still work (a second text opens beside it), and Exit asks for the
// changed text before the program ends. The job shown from memory is a file
// of its own, removed once its window has gone.
TEST_F(runs, the_built_in_editor_leaves_the_main_window_working) {
  job_file("abc", false);
  write_text("abc.out", "this job\n");
  kit::model::script s;
  std::string unsaved;
  s.command(40025)
      .then([] { gui::editor_put(gui::windows()[1], "this job, annotated\n"); })
      .command(40025)
      .then([] { EXPECT_EQ(gui::windows().size(), 3u); })
      .close(2)
      .then([] { EXPECT_EQ(gui::windows().size(), 2u); })
      .command(40005)
      .answer(3, "Save the changes to " + dir + "/abc.out?")  // Cancel: the program goes on
      .then([] { EXPECT_EQ(gui::windows().size(), 2u); })
      .command(40005)
      .answer(1, "Save the changes to " + dir + "/abc.out?");
  EXPECT_EQ(run(s, {"abc.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(file_text("abc.out"), "this job, annotated\n");
  EXPECT_FALSE(gui::window_exists(0));
}

TEST_F(runs, the_run_saves_first_unless_a_save_came_after_the_read) {
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved, then edited" : "edited after the read");
    job_file("job", false);
    std::string seen;
    kit::model::script s;
    s.program("quorvex", [&](const std::vector<std::string>&, const std::string&) {
      seen = file_text("job.pcr");
      return 0;
    });
    if (saved) s.command(40008);
    s.then([] { job.NCY = 77; }).command(40013).answer(2, "Re-load PCR File?").command(40005);
    if (saved) s.answer(2, "Save the changes");  // the edit was never written
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(seen.find("\n 77 ") != std::string::npos, !saved) << seen.substr(0, 800);
  }
}

TEST_F(runs, the_unsaved_job_is_shown_from_a_file_of_its_own_which_is_removed_afterwards) {
  job_file("job", false);
  write_text("Unsaved.pcr", "a file of the user's\n");
  const std::string on_disk = file_text("job.pcr");
  std::string shown, shown_file;
  kit::model::script s;
  s.then([] { job.NCY = 77; })
      .command(40037)
      .then([&] {
        // The kit's own editor in a child window with the job as it would be written.
        const auto ws = gui::windows();
        ASSERT_EQ(ws.size(), 2u);
        EXPECT_EQ(gui::window(ws[1])->spec.title, "External Pendrask Text Editor");
        shown = gui::editor_text(ws[1]);
        shown_file = gui::window(ws[1])->view.file;
      })
      .close(1)
      .command(40005)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_NE(shown.find("\n 77  0.10"), std::string::npos) << shown.substr(0, 2000);
  EXPECT_FALSE(std::filesystem::exists(shown_file));
  EXPECT_EQ(file_text("Unsaved.pcr"), "a file of the user's\n");
  EXPECT_EQ(file_text("job.pcr"), on_disk);
}

}  // namespace
