// The job file commands on the scripted model: the harness (a script ending in
// Save, the job read back and compared field by field, the bytes), the job
// code rules, Save As and its Cancel, write errors, and the question about
// unsaved changes before a job is dropped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "fuzz/tests/bad_file_kinds.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using namespace pendrask_test;

class files : public pendrask_session {
 protected:
  void data_files() {
    for (int p = 1; p <= 7; ++p) write_text("p" + std::to_string(p) + ".dat", "");
  }
  // A corpus job written as job.pcr beside its data files and read as the
  // editor reads it; its bytes in generated.
  saved_job generated_file(const char* name, std::string& generated) {
    generated = generated_job(name);
    EXPECT_FALSE(generated.empty());
    data_files();
    write_text("job.pcr", generated);
    return read_pcr_file("job.pcr");
  }
};

TEST_F(files, job_code_rules) {
  struct row {
    const char* path;
    const char* code;
    const char* folder;
  };
  const row rows[] = {
      {"C:\\jobs\\abc.def.pcr", "C:\\jobs\\abc.def", "C:\\jobs"},
      {"/data/run.v2/sample", "/data/run.v2/sample", "/data/run.v2"},  // no dot in the file name
      {"/data/run.v2/sample.pcr", "/data/run.v2/sample", "/data/run.v2"},
      {"job.pcr", "job", ""},
      {"job", "job", ""},
      {"my job.pcr", "my job", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(pendrask::code_from_path(r.path), r.code) << r.path;
    EXPECT_EQ(pendrask::folder_of(r.path), r.folder) << r.path;
  }
}

TEST_F(files, a_job_saved_by_the_editor_reads_back_as_the_same_job_and_saving_twice_writes_the_same_bytes) {
  make_job([] {
    job.pattern(1).W_PAT = 1.0f;
    job.NCY = 7;
  });
  write("job.pcr");
  const saved_job first = read_pcr_file("job.pcr");
  ASSERT_EQ(first.failure, "");
  const std::string bytes = file_text("job.pcr");
  EXPECT_EQ(first.bytes, bytes);
  EXPECT_EQ(first.editor_bytes, bytes);
  kit::model::script s;
  s.command(40008).command(40008).command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(file_text("job.pcr"), bytes);
  const saved_job again = read_pcr_file("job.pcr");
  EXPECT_EQ(job_diff(first.job, again.job), std::vector<std::string>{});
}

TEST_F(files, the_diff_names_exactly_the_fields_that_differ) {
  make_job();
  const pendrask::job_snapshot a = pendrask::take_snapshot();
  job.pattern(1).Nba = 7;
  job.atom(3).value(5) = 0.5f;
  job.phase(2).pat(1).Irf = 4;
  job.phase(1).name = "Other";
  data_file(2) = "other";
  const pendrask::job_snapshot b = pendrask::take_snapshot();
  EXPECT_EQ(job_diff(a, b), (std::vector<std::string>{"pattern(1).Nba", "phase(1).name", "phase(2).pat(1).Irf",
                                                       "atom(3).value(5)", "data_file(2)"}));
  pendrask::restore_snapshot(a);
  EXPECT_EQ(job_diff(a, pendrask::take_snapshot()), std::vector<std::string>{});
}

// Generated control files (written apart from the program's writer): the
// editor opens each and saves it; the file keeps its bytes, and the job read
// back is the job read first. Nba -2 and Nvk -1 survive repeated saves.
TEST_F(files, generated_jobs_survive_open_and_save_byte_for_byte) {
  for (const char* name : {"npatt2", "nba_modes", "vectors_magnetic", "nex_nsc"}) {
    SCOPED_TRACE(name);
    std::string generated;
    const saved_job read = generated_file(name, generated);
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.bytes, generated);  // the reader and the writer agree with the generator
    kit::model::script s;
    s.then([] { EXPECT_EQ(job.Aut, 1); });  // the generated files have Aut 0; a read makes it 1
    s.command(40008).command(40009).pick_file(dir + "/again.pcr").command(40008).command(40005);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done());
    // Save writes what the Write steps give (Aut 1, the codes numbered), the
    // same bytes however often it saves.
    EXPECT_EQ(file_text("job.pcr"), read.editor_bytes);
    EXPECT_EQ(file_text("again.pcr"), read.editor_bytes);
    const saved_job back = read_pcr_file("again.pcr");
    EXPECT_EQ(back.bytes, read.editor_bytes);
    EXPECT_EQ(back.editor_bytes, read.editor_bytes);
    const saved_job once = read_pcr_file("job.pcr");
    EXPECT_EQ(job_diff(once.job, back.job), std::vector<std::string>{});
    if (std::string(name) == "nba_modes") {
      EXPECT_EQ(pendrask::snapshot_job(back.job).pattern(4).Nba, -2);  // the dialogs' signed value
    }
    if (std::string(name) == "vectors_magnetic") {
      // The phases given with Nvk -2 and -1 hold their vectors and the
      // opposites, and are written with Nvk -2 and -1 again.
      const pcr_job& j = pendrask::snapshot_job(back.job);
      EXPECT_EQ(j.phase(5).Nvk_sign, "Y");
      EXPECT_EQ(j.phase(5).Nvk, 4);
      EXPECT_EQ(j.phase(9).Nvk, 2);
    }
  }
}

TEST_F(files, a_cancelled_save_as_writes_nothing) {
  make_job();
  write("job.pcr");
  kit::os::remove_file("job.pcr");
  make_job();
  write("job.pcr");
  const auto before = std::filesystem::last_write_time("job.pcr");
  kit::model::script s;
  s.command(40009).cancel().command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(std::filesystem::last_write_time("job.pcr"), before);
  EXPECT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.title, "Quorvel Files (PCR)");
  EXPECT_TRUE(s.choosers()[0].request.save);
}

TEST_F(files, a_failed_write_is_shown_and_keeps_the_old_file_and_the_saved_state) {
  make_job();
  write("job.pcr");
  const std::string bytes = file_text("job.pcr");
  kit::model::script s;
  std::array<int, 7> info{};
  s.then([&] {
     info = pendrask::win.pcr_file_info;
     job.NCY = 9;  // an edit
     std::filesystem::create_directory("job.pcr.tmp");  // the temporary cannot be made
   })
      .command(40008)
      .answer(1, "Error opening file")
      .then([&] {
        EXPECT_EQ(pendrask::win.pcr_saved, 0);
        EXPECT_EQ(pendrask::win.pcr_file_info, info);
        EXPECT_EQ(job.NCY, 9);
        std::filesystem::remove("job.pcr.tmp");
      })
      .command(40005)
      .answer(2, "Save the changes to");
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(file_text("job.pcr"), bytes);
  EXPECT_EQ(s.boxes()[0].request.title, "Error Message");
}

// A phase or pattern added in its dialog and left unfilled would make a file
// the reader refuses: Save names the record and what it lacks, writes nothing,
// and keeps the record; once filled, the job saves and reads back.
TEST_F(files, save_refuses_a_job_whose_added_phase_or_pattern_the_reader_would_refuse) {
  struct row {
    const char* name;
    int dialog_button, dialog;
    const char* box;
    std::function<void()> fill;
  };
  const row rows[] = {
      {"a phase without its space group", 1005, 101, "The job is not saved: Phase 2 has no space group symbol",
       [] { job.phase(2).spg_symbol = "P -1"; }},
      {"a pattern without its data file", 1004, 107, "The job is not saved: Pattern 2 has no data file",
       [] {
         data_file(2) = "p2";
         data_ext(2) = ".dat";
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    data_files();
    make_job();
    write("job.pcr");
    const std::string bytes = file_text("job.pcr");
    kit::model::script s;
    // Add, then Cancel: the phases dialog's OK refuses the blank phase (below).
    s.button(181, r.dialog_button).button(r.dialog, 1138).button(r.dialog, 2);
    s.command(40008)
        .answer(1, r.box)
        .then([&] {
          EXPECT_EQ(file_text("job.pcr"), bytes);  // nothing written
          EXPECT_EQ(r.dialog == 101 ? job.Nph : job.NPATT, 2);  // the record kept
          EXPECT_EQ(pendrask::win.pcr_saved, 0);
        })
        .command(40009)
        .pick_file(dir + "/other.pcr")
        .answer(1, r.box)
        .then([&] {
          EXPECT_FALSE(std::filesystem::exists("other.pcr"));
          r.fill();
        })
        .command(40008)
        .command(40005);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    ASSERT_EQ(s.boxes().size(), 2u);
    EXPECT_EQ(s.boxes()[0].request.title, "Error Message");
    const saved_job back = read_pcr_file("job.pcr");
    EXPECT_EQ(back.failure, "");
    EXPECT_EQ(r.dialog == 101 ? pendrask::snapshot_job(back.job).Nph : pendrask::snapshot_job(back.job).NPATT, 2);
  }
}

// OK of the Phases dialog keeps the dialog open on a phase without its space
// group, shown for the user to fill; Cancel leaves.
TEST_F(files, the_phases_dialog_ok_names_a_phase_without_its_space_group_and_stays_open) {
  make_job();
  write("job.pcr");
  kit::model::script s;
  s.button(181, 1005)
      .button(101, 1138)
      .button(101, 1136)  // back to phase 1
      .button(101, 1)
      .answer(1, "Phase 2 has no space group symbol: give it in the Symmetry dialog")
      .then([] {
        EXPECT_NE(kit::gui::dialog(101), nullptr);  // still open
        EXPECT_EQ(kit::gui::dialog(101)->title, "Phase Information: Phase 2");
      })
      .button(101, 2)
      .then([] { EXPECT_EQ(job.Nph, 2); })
      .command(40005)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
}

// A failed save gives back the job the user had, also the values the write
// converts on the way out (a pattern read with a negative Nba, phases read
// with a negative Nvk): the next save writes what the first would have.
TEST_F(files, a_failed_save_restores_the_values_the_write_converts) {
  for (const char* name : {"nba_modes", "vectors_magnetic"}) {
    SCOPED_TRACE(name);
    std::string generated;
    const saved_job read = generated_file(name, generated);
    ASSERT_EQ(read.failure, "");
    pendrask::job_snapshot before;
    kit::model::script s;
    s.then([&] {
       before = pendrask::take_snapshot();
       std::filesystem::create_directory("job.pcr.tmp");  // the temporary cannot be made
     })
        .command(40008)
        .answer(1, "Error opening file")
        .then([&] {
          EXPECT_EQ(job_diff(before, pendrask::take_snapshot()), std::vector<std::string>{});
          if (std::string(name) == "nba_modes") EXPECT_EQ(job.pattern(4).Nba, -2);
          if (std::string(name) == "vectors_magnetic") {
            EXPECT_EQ(job.phase(5).Nvk_sign, "Y");
            EXPECT_EQ(job.phase(5).Nvk, 4);
            EXPECT_EQ(job.phase(9).Nvk, 2);
          }
          std::filesystem::remove("job.pcr.tmp");
        })
        .command(40008)
        .command(40005);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(file_text("job.pcr"), read.editor_bytes);
  }
}

// Exit, New, Open and the imports ask before they drop edits; an untouched job
// is dropped without a question.
TEST_F(files, edits_are_not_dropped_without_a_question) {
  struct row {
    const char* name;
    int command;
    int answer;        // 1 Yes: saved first; 2 No: dropped; 3 Cancel: the job and the program stay
    bool edit;
  };
  const row rows[] = {
      {"exit, no edit", 40005, 0, false}, {"exit, yes", 40005, 1, true}, {"exit, no", 40012, 2, true},
      {"new, yes", 40006, 1, true},       {"open, no", 40007, 2, true},  {"template, no", 40018, 2, true},
      {"exit, cancel", 40005, 3, true},   {"new, cancel", 40006, 3, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    make_job();
    const int original = job.NCY;
    write("job.pcr");
    job_code = "";
    kit::model::script s;
    if (r.edit) s.then([] { job.NCY = 42; });
    s.command(r.command);
    if (r.answer) s.answer(r.answer, "Save the changes to job?");
    if (r.command == 40007) s.cancel();
    if (r.command == 40018) s.button(213, 2);
    if (r.answer == 3) s.then([] {
      EXPECT_EQ(job.NCY, 42);
      EXPECT_TRUE(kit::gui::window_exists(0));
    });
    if ((r.command != 40005 && r.command != 40012) || r.answer == 3) s.command(40005);
    if (r.command == 40007 || r.command == 40018 || r.answer == 3) s.answer(2, "Save the changes");  // asked again at Exit
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    const saved_job back = read_pcr_file("job.pcr");
    EXPECT_EQ(pendrask::snapshot_job(back.job).NCY, r.answer == 1 ? 42 : original);
  }
}

TEST_F(files, a_file_that_fails_to_read_is_never_written_over) {
  write_text("bad.pcr", "COMM a job that stops\n! Job Npr Nph Nba\n   x y z\n");
  kit::model::script s;
  s.answer(1).then([] { EXPECT_TRUE(job_code.blank()); }).command(40005);
  EXPECT_EQ(run(s, {"bad.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(file_text("bad.pcr"), "COMM a job that stops\n! Job Npr Nph Nba\n   x y z\n");
}

// A loaded job whose file is then replaced by one that fails to read, re-read
// by Reload or after the outside-change question: the job code is blanked, so
// Close and Run can only write the half-read job under a name chosen anew
// (the Save dialog, cancelled here), never over the file.
TEST_F(files, a_failed_re_read_leaves_nothing_that_close_or_run_writes_over_the_file) {
  const std::string bad = "COMM a job that stops\n! Job Npr Nph Nba\n   x y z\n";
  struct row {
    const char* name;
    bool outside;  // re-read after the outside-change question, else Reload
    int then;      // 40041 Close, 40013 Run
  };
  const row rows[] = {{"reload, close", false, 40041},
                      {"reload, run", false, 40013},
                      {"outside change, close", true, 40041},
                      {"outside change, run", true, 40013}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    make_job();
    write("job.pcr");
    job_code = "";
    kit::model::script s;
    s.program("quorvex", [](auto&, auto&) { return 0; });
    s.then([&] {
      const auto t = std::filesystem::last_write_time("job.pcr");
      write_text("job.pcr", bad);
      std::filesystem::last_write_time("job.pcr", t + std::chrono::seconds(5));
    });
    if (r.outside) s.expose(0).answer(1, "modified by external program");
    else s.command(40036);
    s.answer(1).then([] { EXPECT_TRUE(job_code.blank()); });
    s.command(r.then).cancel();  // the Save dialog
    s.command(40005);            // the half-read job is not offered for saving
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(file_text("job.pcr"), bad);
    EXPECT_TRUE(s.starts().empty());
  }
}

// Reload re-reads the file (kept: the data-file code) and makes it the job
// last read: no question at Exit, pcr_saved 0 after a Save, the scan run;
// Close clears the job and its data-file code.
TEST_F(files, reload_takes_the_file_as_the_job_last_read_and_close_clears_the_job) {
  make_job();
  write("job.pcr");
  job_code = "";
  kit::model::script s;
  s.command(40008)
      .then([] {
        EXPECT_EQ(pendrask::win.pcr_saved, 1);
        // Another program rewrites the file (the question comes and is
        // answered No) and leaves an output file.
        std::string t = file_text("job.pcr");
        t.replace(t.find("Pendrask test job"), 17, "Pendrask test job, rewritten");
        const auto time = std::filesystem::last_write_time("job.pcr");
        write_text("job.pcr", t);
        std::filesystem::last_write_time("job.pcr", time + std::chrono::seconds(5));
        write_text("job.out", "");
      })
      .expose(0)
      .answer(2, "modified by external program")
      .command(40036)
      .then([] {
        EXPECT_EQ(job.title.view().substr(0, 28), "Pendrask test job, rewritten");
        EXPECT_EQ(pendrask::win.pcr_saved, 0);
        EXPECT_TRUE(gui::command(40025).enabled);  // the scan saw job.out
        EXPECT_EQ(std::string(data_file(1).trimmed()), "p1");
      })
      .command(40041)  // Close saves (pcr_saved is 0) and clears
      .then([] {
        EXPECT_TRUE(job_code.blank());
        EXPECT_TRUE(data_file(1).blank());
        EXPECT_EQ(job.NPATT, 0);
      })
      .command(40006)
      .then([] {
        EXPECT_EQ(job.Pcr, 1);
        EXPECT_EQ(job.Aut, 1);
        EXPECT_EQ(job.single_pattern_form, 1);
      })
      .command(40005);  // nothing edited since New: no question
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
}

TEST_F(files, new_then_save_asks_for_a_name_and_cancel_writes_nothing) {
  kit::model::script s;
  s.command(40006)
      .then([] {
        EXPECT_EQ(pendrask::win.new_job, 1);
        EXPECT_EQ(job.title.view().substr(0, 4), "COMM");
      })
      .command(40008)
      .cancel()
      .then([] { EXPECT_EQ(pendrask::win.pcr_saved, 0); })
      .command(40008)
      .pick_file(dir + "/fresh.pcr")
      .then([this] {
        EXPECT_EQ(pendrask::win.pcr_saved, 1);
        EXPECT_EQ(std::string(job_code.trimmed()), dir + "/fresh");
      })
      .command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(std::filesystem::exists("fresh.pcr"));
}

TEST_F(files, open_sets_the_last_directory_and_reads_the_chosen_job) {
  std::filesystem::create_directories(dir + "/sub");
  make_job();
  write(dir + "/sub/other.pcr");
  write_text(dir + "/sub/p1.dat", "");
  kit::model::script s;
  s.command(40007)
      .pick_file(dir + "/sub/other.pcr")
      .then([this] {
        EXPECT_EQ(pendrask::win.LastDirectory, dir + "/sub");
        EXPECT_EQ(std::string(job_code.trimmed()), dir + "/sub/other");
      })
      .command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.initial, "/*.pcr");
  EXPECT_EQ(s.choosers()[0].request.filters.size(), 1u);
}

TEST_F(files, print_writes_the_chosen_file_as_postscript) {
  write_text("job.out", "a listing\nof two lines\n");
  kit::model::script s;
  s.command(40006).command(40022).pick_file(dir + "/job.out").command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.choosers()[0].request.title, "Print Quorvel Files");
  EXPECT_EQ(file_text("job.out.ps").substr(0, 4), "%!PS");
}

}  // namespace

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A job the user made read-only (mode 444) opens and shows; Save and Save As
// onto it say so and write nothing, and the file stays as it was, mode and
// bytes; Save As under another name saves. The decision is the file's mode,
// so it holds for root too, whom the system would let write the file.
TEST_F(files, a_read_only_job_opens_and_no_save_writes_over_it) {
  make_job([] { job.title = "COMM kept read-only"; });
  write("job.pcr");
  make_job([] { job.title = "COMM another read-only job"; });
  write("other.pcr");
  const std::string bytes = file_text("job.pcr"), other = file_text("other.pcr");
  ::chmod("job.pcr", 0444);
  ::chmod("other.pcr", 0444);
  const std::string refused = " is read-only: the job is not saved (Save As saves it under another name)";
  kit::model::script s;
  s.then([] {
     EXPECT_EQ(std::string(job.title.trimmed()), "COMM kept read-only");
     EXPECT_EQ(pendrask::win.new_job, 0);
     job.NCY = 9;  // an edit
   })
      .command(40008)
      .answer(1, "The file job.pcr" + refused)
      .then([] { EXPECT_EQ(pendrask::win.pcr_saved, 0); })
      .command(40009)
      .pick_file(dir + "/other.pcr")
      .answer(1, "The file " + dir + "/other.pcr" + refused)
      .then([] { EXPECT_EQ(std::string(job_code.trimmed()), "job"); })
      .command(40009)
      .pick_file(dir + "/copy.pcr")
      .then([this] { EXPECT_EQ(std::string(job_code.trimmed()), dir + "/copy"); })
      .command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(file_text("job.pcr"), bytes);
  EXPECT_EQ(file_text("other.pcr"), other);
  EXPECT_EQ(mode_of("job.pcr"), 0444u);
  EXPECT_EQ(mode_of("other.pcr"), 0444u);
  EXPECT_EQ(read_pcr_file("copy.pcr").failure, "");
  EXPECT_EQ(job.NCY, 9);
  EXPECT_FALSE(std::filesystem::exists("job.pcr.tmp"));
}

// A job saved over keeps the mode its owner gave it.
TEST_F(files, a_saved_job_keeps_its_mode) {
  make_job();
  write("job.pcr");
  ::chmod("job.pcr", 0640);
  kit::model::script s;
  s.then([] { job.NCY = 7; }).command(40008).command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(read_pcr_file("job.pcr").failure, "");
  EXPECT_EQ(job.NCY, 7);
  EXPECT_EQ(mode_of("job.pcr"), 0640u);
}

// A folder the program may not write: a read-only mount where the test runs
// as root (whom a folder's mode does not stop), the folder's mode otherwise.
// Save names the file and the system's reason and leaves the job unsaved.
TEST_F(files, a_save_into_a_folder_that_cannot_be_written_names_the_file_and_the_reason) {
  const std::string ro = dir + "/ro";
  std::filesystem::create_directories(ro);
  const bool root = ::geteuid() == 0;
  if (root && ::mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "running as root without the right to mount a read-only folder";
  make_job();
  write(ro + "/job.pcr");
  write_text(ro + "/p1.dat", "");
  const std::string bytes = file_text(ro + "/job.pcr");
  std::string reason;
  if (root) {
    ASSERT_EQ(::mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0);
    reason = "Read-only file system";
  } else {
    ::chmod(ro.c_str(), 0555);
    reason = "Permission denied";
  }
  kit::model::script s;
  s.then([] { job.NCY = 9; })
      .command(40008)
      .answer(1, "The job is not saved: " + ro + "/job.pcr cannot be written (" + reason + ")")
      .then([] { EXPECT_EQ(pendrask::win.pcr_saved, 0); })
      .command(40005)
      .answer(2, "Save the changes to");
  const int status = run(s, {ro + "/job.pcr"});
  kit::os::change_dir(dir);
  const std::string after = file_text(ro + "/job.pcr");
  if (root) ::umount(ro.c_str());
  else ::chmod(ro.c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(after, bytes);
}

}  // namespace

namespace {

// Every kind of bad control file, named on the command line and chosen with
// Open: its box names the file and the line, no job is loaded (the job
// commands stay grey, or the job shown before stays) and no file is written.
TEST_F(files, every_kind_of_bad_control_file_is_refused_with_its_box) {
  namespace bf = bad_files;
  make_job([] { job.title = "COMM the job shown"; });
  write("shown.pcr");
  make_job([] { job.title = "COMM a sound job"; });
  write("sound.pcr");
  const std::string good = file_text("sound.pcr");
  data_files();
  const std::size_t at = good.find("#Cell Info\n") + 11;
  const std::string cell = good.substr(at, good.find('\n', at) - at);  // line 55
  bf::variants v;
  v.nul = bf::with(good, "COMM a sound job", std::string("COMM a sound\0job", 16));
  v.nan = bf::with(good, cell, "   5.000000        nan   5.000000  90.000000  90.000000  90.000000");
  v.count = bf::with(good, "NPATT      1       1", "NPATT 2000000000  1");
  v.huge = bf::with(good, cell, "   5.000000   5.000000       1e39  90.000000  90.000000  90.000000");
  v.no_volume = bf::with(good, cell, "   0.000000   0.000000   0.000000  90.000000  90.000000  90.000000");
  v.bad_group = bf::with(good, "P 1                      <--Space group symbol", "P 99/q z z               <--Space group symbol");
  v.cut_required = bf::cut_inside(good, cell);
  const std::string in = "Error in the file bad.pcr:\r ";
  const std::string at55 = "\r => Please check your input file at line:   55 !";
  const std::string no_volume =
      in + "The cell of phase  1 (pattern 1) has no volume: edges must be positive, angles between 0 and 180 degrees" + at55;
  // The file ends inside a line (no line end) before the fields its record must hold.
  const auto ends_inside = [&](const std::string& text, int held, int required, const std::string& fields) {
    const int line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    char at[64];
    std::snprintf(at, sizeof at, "%4d", line);
    return in + "The file ends inside this line: it holds " + std::to_string(held) + " of the " +
           std::to_string(required) + " fields it must hold\r => Please check your input file at line: " + at +
           " !\r => Fields expected: " + fields;
  };
  const std::string cut = bf::truncate_last_line(good);
  const struct {
    bf::kind kind;
    std::string box;  // "" where the file reads
  } rows[] = {
      {bf::kind::empty, in + " Error reading the *.PCR at the first line"},
      // Its CR bytes end lines, as LF bytes do.
      {bf::kind::binary, "Error in the file bad.pcr, line 4: a NUL byte (not a text file)"},
      {bf::kind::long_line, "Line 1 of the file bad.pcr is longer than 4096 characters, the most a control file holds"},
      {bf::kind::utf16, "Error in the file bad.pcr, line 1: a NUL byte (not a text file)"},
      {bf::kind::nul, "Error in the file bad.pcr, line 1: a NUL byte (not a text file)"},
      {bf::kind::missing, "The required input file wasn't found: bad.pcr"},
      {bf::kind::folder, "The required input file bad.pcr is a folder"},
      {bf::kind::cut, ends_inside(cut, 4, 6, "codes of Pref1 Pref2 Asy1 Asy2 Asy3 Asy4 S_L D_L")},
      {bf::kind::nan, in + "FindFMT: invalid character in a numeric field !\r '" +
                          v.nan.substr(at, v.nan.find('\n', at) - at) + "'\r --------------------^" + at55 +
                          "\r => Fields expected: a b c alpha beta gamma"},
      {bf::kind::count, in + "The number of patterns on the NPATT line is not a number from 1 to 7\r => Please check "
                             "your input file at line:    2 !"},
      {bf::kind::huge, in + "A number on this line is beyond single precision" + at55 +
                           "\r => Fields expected: a b c alpha beta gamma"},
      {bf::kind::no_volume, no_volume},
      {bf::kind::bad_group, in + "The symbol: 9 is not allowed\r The space group of Phase:   1 cannot "
                                 "be built from its symbol\r => Please check your input file at line:   46 !"},
      {bf::kind::cut_required, ends_inside(v.cut_required, 3, 6, "a b c alpha beta gamma")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, dir + "/bad.pcr", good, v));
    std::filesystem::remove(dir + "/.pendrask_set");  // the settings, written at every exit
    const auto before = bf::entries(dir);
    {
      kit::model::script s;
      if (!r.box.empty()) s.answer(1, r.box);
      s.then([&] {
         EXPECT_EQ(job_code.blank(), !r.box.empty());
         EXPECT_EQ(gui::command(40008).enabled, r.box.empty()) << "Save greyed: no job";
       })
          .command(40005);
      EXPECT_EQ(run(s, {"bad.pcr"}), 0);
      EXPECT_TRUE(s.done());
      ASSERT_EQ(s.boxes().size(), r.box.empty() ? 0u : 1u);
      if (!r.box.empty()) EXPECT_EQ(s.boxes()[0].request.text, r.box);
    }
    if (!r.box.empty() && r.kind != bf::kind::missing) {
      kit::model::script s;
      s.command(40007)
          .pick_file(dir + "/bad.pcr")
          .answer(1, "bad.pcr")
          .then([this] {
            EXPECT_EQ(pendrask::win.LastDirectory, dir) << "the folder chosen is kept for the next Open";
            EXPECT_EQ(std::string(job_code.trimmed()), "shown");
            EXPECT_EQ(std::string(job.title.trimmed()), "COMM the job shown");
            EXPECT_TRUE(gui::command(40008).enabled);
          })
          .command(40005);
      EXPECT_EQ(run(s, {"shown.pcr"}), 0);
      EXPECT_TRUE(s.done()) << "the job shown before stays, unchanged";
      // Chosen, the file is named by its whole path.
      ASSERT_EQ(s.boxes().size(), 1u);
      EXPECT_EQ(s.boxes()[0].request.text, std::string(r.box).replace(r.box.find("bad.pcr"), 7, dir + "/bad.pcr"));
    }
    auto after = bf::entries(dir);
    after.erase(".pendrask_set");  // the settings, written at every exit
    EXPECT_EQ(after, before) << "no file written";
  }
  // A whole file whose last line has no line end opens, as with it.
  {
    write_text(dir + "/bad.pcr", good.substr(0, good.size() - 1));
    kit::model::script s;
    s.then([] { EXPECT_EQ(std::string(job_code.trimmed()), "bad"); }).command(40005);
    EXPECT_EQ(run(s, {"bad.pcr"}), 0);
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s.boxes().empty());
  }
  // A comment line of 4096 characters is a control file's; one more is not.
  for (const std::size_t length : {std::size_t{4096}, std::size_t{4097}}) {
    SCOPED_TRACE(length);
    write_text(dir + "/bad.pcr", bf::with(good, "COMM a sound job\n", "COMM a sound job\n!" + std::string(length - 1, 'c') + "\n"));
    kit::model::script s;
    if (length > 4096) s.answer(1, "Line 2 of the file bad.pcr is longer than 4096 characters, the most a control file holds");
    s.then([length] { EXPECT_EQ(job_code.blank(), length > 4096); }).command(40005);
    EXPECT_EQ(run(s, {"bad.pcr"}), 0);
    EXPECT_TRUE(s.done());
  }
  // A file of 2 GB of NUL bytes (sparse) is refused at its first byte, never
  // read whole first.
  std::filesystem::remove_all(dir + "/bad.pcr");
  write_text(dir + "/bad.pcr", "");
  std::filesystem::resize_file(dir + "/bad.pcr", 2ull << 30);
  kit::model::script s;
  s.answer(1, "Error in the file bad.pcr, line 1: a NUL byte (not a text file)").command(40005);
  EXPECT_EQ(run(s, {"bad.pcr"}), 0);
  EXPECT_TRUE(s.done());
  std::filesystem::remove(dir + "/bad.pcr");
}

// A job of 400 MB without a line end, named on the command line and chosen
// with Open: one box names the file, and the program (run in a child
// process) takes far less memory than the file.
TEST_F(files, a_file_without_line_ends_is_refused_within_bounded_memory) {
  ASSERT_TRUE(bad_files::put_sparse(dir + "/big.pcr", off_t{400} << 20));
  for (const bool from_menu : {false, true}) {
    SCOPED_TRACE(from_menu ? "File > Open" : "command line");
    const bad_files::child_use use = bad_files::run_in_child([&] {
      kit::model::script s;
      if (from_menu) s.command(40007).pick_file(dir + "/big.pcr");
      s.answer(1, "big.pcr").command(40005);
      if (run(s, from_menu ? std::vector<std::string>{} : std::vector<std::string>{"big.pcr"}) != 0) return 3;
      if (!s.done() || s.boxes().size() != 1) return 4;
      return s.boxes()[0].request.text.find("big.pcr") == std::string::npos || !job_code.blank() ? 5 : 0;
    });
    EXPECT_EQ(use.status, 0) << "3: the program failed, 4: not the one box, 5: the box names not the file, or a job loaded";
    EXPECT_LT(use.peak_above_kib, 100L << 10) << "peak above the test's own memory: " << use.peak_above_kib << " KiB";
  }
  std::filesystem::remove(dir + "/big.pcr");
}

}  // namespace

// ---- Line ends and the weights of the patterns ----

namespace {

class example_job : public files {
 protected:
  std::string good;
  void SetUp() override {
    files::SetUp();
    const std::string ex = std::string(SUITE_SOURCE_DIR) + "/examples/pendrask/";
    for (const char* f : {"rutile_neutron.dat", "rutile_xray.dat"}) write_text(dir + "/" + f, file_text(ex + f));
    good = file_text(ex + "rutile.pcr");
    ASSERT_NE(good.find("W_PAT   0.500 0.500\n"), std::string::npos);
  }
  static std::string line_ends(const std::string& text, const std::string& end) {
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  }
  // The file chosen with Open over the job shown.pcr: its box (holding
  // box_part), and the job shown stays as it was.
  void opened_over_the_job_shown(const std::string& file, const std::string& box_part) {
    kit::model::script s;
    s.command(40007)
        .pick_file(dir + "/" + file)
        .answer(1, box_part)
        .then([] {
          EXPECT_EQ(std::string(job_code.trimmed()), "shown");
          EXPECT_FLOAT_EQ(job.pattern(2).W_PAT, 0.5f);
        })
        .command(40005);
    EXPECT_EQ(run(s, {"shown.pcr"}), 0);
    EXPECT_TRUE(s.done());
  }
  // The folder's entries but the settings, written at every exit.
  std::set<std::string> entries() const {
    auto e = bad_files::entries(dir);
    e.erase(".pendrask_set");
    return e;
  }
};

TEST_F(example_job, a_control_file_reads_alike_with_lf_cr_lf_or_lone_cr_line_ends) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    write_text(dir + "/job.pcr", line_ends(good, end));
    kit::model::script s;
    s.then([] {
       EXPECT_EQ(std::string(job_code.trimmed()), "job");
       EXPECT_EQ(job.NPATT, 2);
       EXPECT_FLOAT_EQ(job.pattern(1).W_PAT, 0.5f);
       EXPECT_FLOAT_EQ(job.pattern(2).W_PAT, 0.5f);
       EXPECT_EQ(std::string(job.title.trimmed()), "Rutile TiO2: X-ray and neutron patterns");
     })
        .command(40005);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s.boxes().empty()) << s.boxes()[0].request.text;
  }
  // A lone-CR file still has lines: one of them too long is named by its number.
  write_text(dir + "/job.pcr", line_ends(bad_files::with(good, "W_PAT   0.500 0.500\n", "W_PAT   0.500 0.500\n!" +
                                                                std::string(5000, 'c') + "\n"),
                                         "\r"));
  kit::model::script s;
  s.answer(1, "Line 4 of the file job.pcr is longer than 4096 characters").command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(example_job, weights_below_zero_or_summing_to_zero_are_refused_at_their_line) {
  const std::string in = "Error in the file job.pcr:\r ";
  const std::string at3 = "\r => Please check your input file at line:    3 !";
  const struct {
    std::string w_pat, flags;
    std::string box;  // "" where the file reads
    float w1, w2;
  } rows[] = {
      {"W_PAT   0.600 -0.400", "1 1", in + "The weight of pattern 2 on the W_PAT line is -0.4: the weights must be 0 or above" + at3},
      {"W_PAT  -0.500 1.500", "1 1", in + "The weight of pattern 1 on the W_PAT line is -0.5: the weights must be 0 or above" + at3},
      {"W_PAT   0.500 -0.500", "1 1", in + "The weight of pattern 2 on the W_PAT line is -0.5: the weights must be 0 or above" + at3},
      {"W_PAT   0.000 0.000", "1 1", in + "The weights of the refined patterns on the W_PAT line sum to 0: nothing to normalise them by" + at3},
      // Only the refined patterns count in the sum.
      {"W_PAT   0.000 0.700", "1 0", in + "The weights of the refined patterns on the W_PAT line sum to 0: nothing to normalise them by" + at3},
      {"W_PAT   0.300 0.000", "1 0", "", 1.0f, 0.0f},
      {"W_PAT   0.000 0.400", "1 1", "", 0.0f, 1.0f},
      {"W_PAT   0.600 0.200", "1 1", "", 0.75f, 0.25f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.w_pat + " flags " + r.flags);
    std::string text = bad_files::with(good, "W_PAT   0.500 0.500", r.w_pat);
    text = bad_files::with(text, "NPATT      2       1 1", "NPATT      2       " + r.flags);
    write_text(dir + "/job.pcr", text);
    write_text(dir + "/shown.pcr", good);
    const auto before = entries();
    {
      kit::model::script s;
      if (!r.box.empty()) s.answer(1, r.box);
      s.then([&] {
         EXPECT_EQ(job_code.blank(), !r.box.empty());
         if (r.box.empty()) {
           EXPECT_FLOAT_EQ(job.pattern(1).W_PAT, r.w1);
           EXPECT_FLOAT_EQ(job.pattern(2).W_PAT, r.w2);
         }
       })
          .command(40005);
      EXPECT_EQ(run(s, {"job.pcr"}), 0);
      EXPECT_TRUE(s.done());
      ASSERT_EQ(s.boxes().size(), r.box.empty() ? 0u : 1u);
      if (!r.box.empty()) {
        EXPECT_EQ(s.boxes()[0].request.text, r.box);
      }
    }
    // Opened over a job shown, the refused file leaves that job as it was.
    if (!r.box.empty()) opened_over_the_job_shown("job.pcr", "W_PAT");
    EXPECT_EQ(entries(), before) << "no file written";
  }
}

// A FIFO (nothing writes into it) and an endless device named as the job:
// said for what they are, never opened; the job shown stays.
TEST_F(example_job, a_fifo_or_a_device_is_said_for_what_it_is_and_never_opened) {
  write_text(dir + "/shown.pcr", good);
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "device");
    ASSERT_TRUE(fifo ? bad_files::put_fifo(dir + "/pipe.pcr") : bad_files::put_device(dir + "/pipe.pcr"));
    const std::string box = std::string("The required input file pipe.pcr is ") +
                            (fifo ? "a FIFO (named pipe)" : "a character device") + ", not a file";
    const auto before = entries();
    kit::model::script s;
    s.answer(1, box).then([] { EXPECT_TRUE(job_code.blank()); }).command(40005);
    EXPECT_EQ(run(s, {"pipe.pcr"}), 0);
    EXPECT_TRUE(s.done());
    opened_over_the_job_shown("pipe.pcr", "pipe.pcr is");
    EXPECT_EQ(entries(), before) << "no file written";
  }
  std::filesystem::remove(dir + "/pipe.pcr");
}

}  // namespace
