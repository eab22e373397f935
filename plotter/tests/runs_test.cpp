// The refinement runs: Run Quorvel with the refinement program faked (its
// argument vector, folder and the profile file it leaves), and the cyclic
// mode's arguments from dialog 151.
#include <sys/stat.h>

#include "kit/gui/front_end.h"
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_main.h"
#include "prf_fixtures.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
// The tests read and change the store that the plotter code fills, so what one case leaves there
// is seen by the next case in the same test unless ready() or the case itself sets it again.
auto& g = orbst_param_global;

// Gives a small profile file with three points from 10 to 11 and one reflection at 10.4. The title
// becomes the first line of the text, so a test can tell from g.bas[0].title which file was read.
std::string profile_text(const std::string& title = "refined") {
  prf_fixture::column_file f;
  f.title = title;
  f.points = {{10, 100, 90}, {10.5, 200, 190}, {11, 150, 160}};
  f.refls = {{10.4, 1, 1, 1, 0}};
  return f.text();
}

// The line after !Job begins with 0. With this text the program is expected to get a data file's
// name after the job's name; the table in control_files_and_their_data_argument holds texts that
// drop that argument.
const char* const control_lines = "COMM a job\n! Files => DAT-file: job\n!Job Npr Nph\n   0   5   1\n";

class runs : public plotter_test {
 protected:
  // Opens the window, sets the start values and names the programs. A test that wants another
  // program or folder has to set it after this call, because the names here overwrite what was
  // there.
  void ready(int profiles = 0) {
    open_window();
    init_val();
    set_mode_none();
    g.refinement_program = "wquorvex";
    g.console_prefix = "konsole -e";
    // The count is set even when no profile is made. In a loop ready() thus puts it back to 0, and
    // a later count of 1 shows that this case's run was read, not the one before.
    for (int i = 1; i <= profiles; ++i) put_profile(i, 5, 10, 1, [](int k) { return k; });
    g.number_of_profiles = profiles;
  }
  // Queues the exit command and its question behind the steps already in the script, then works
  // through them all in the message loop. Steps must therefore be queued before this call, and
  // s.boxes() holds one box more than the test asked for, the exit question.
  void run(script& s) {
    s.command(40005).answer(1, "Are you sure?");
    EXPECT_EQ(message_loop(), 0);
    EXPECT_TRUE(s.done());
  }
  // A refinement program that writes `out` (a name in its folder) with `text`.
  static kit::model::fake_program writes(std::string out, std::string text) {
    // The name and the text are captured by value, since the program is started long after this
    // function has returned. The second argument is the folder the run was started in.
    return [out, text](const std::vector<std::string>&, const std::string& d) {
      // An empty name stands for a program that ends with status 0 and leaves no file.
      if (!out.empty()) write_file(d + "/" + out, text);
      return 0;
    };
  }
};

TEST_F(runs, the_window_program_gets_the_job_and_its_data_file) {
  write_file(dir / "w/job.pcr", control_lines);
  write_file(dir / "w/job.dat", "x");
  script s;
  ready(2);
  s.program("wquorvex", writes("job.prf", profile_text()));
  s.command(40135).pick_file(dir / "w/job.pcr").then([&] {
    // The run's profile is the one profile now.
    ASSERT_EQ(g.number_of_profiles, 1);
    // This title occurs only in the file the faked program writes, so finding it shows that the
    // store was filled after the run. The two profiles made by ready(2) have been replaced, not
    // added to.
    EXPECT_EQ(g.bas[0].title.trimmed(), "refined");
    EXPECT_EQ(g.add[0].profile_type.trimmed(), "PRF");
    EXPECT_EQ(g.prf_loaded, 1);
    EXPECT_EQ(g.plot_mode.trimmed(), "single");
    EXPECT_EQ(g.current_xspace.trimmed(), "2theta");
    // The control file is remembered by its bare name, the data file with its folder.
    EXPECT_EQ(g.last_pcr_file.trimmed(), "job.pcr");
    EXPECT_EQ(g.last_data_file.trimmed(), dir / "w/job.dat");
  });
  run(s);
  ASSERT_EQ(s.starts().size(), 1u);
  const auto& st = s.starts()[0];
  // Both names go without folder and extension, job.pcr and job.dat each giving "job". That works
  // because the program is started in the folder of the control file, as checked next.
  EXPECT_EQ(st.argv, (std::vector<std::string>{"wquorvex", "job", "job"}));
  EXPECT_EQ(st.dir, dir / "w");
  EXPECT_TRUE(st.wait);
  const auto& r = s.choosers().at(0).request;
  EXPECT_EQ(r.title, "Quorvel Program");
  EXPECT_EQ(r.filters.at(0).patterns, "*.pcr;*.new");
}

// The run waits in the running box; Stop ends it, the job's files are put
// back as they were (a listing it began removed) and no profile is read.
TEST_F(runs, a_run_stopped_from_the_running_box_puts_the_job_files_back_and_reads_nothing) {
  write_file(dir / "w/job.pcr", control_lines);
  write_file(dir / "w/job.dat", "x");
  // A profile from an earlier run is there before the start, so putting the files back means
  // restoring this text and not just deleting what the stopped run wrote.
  write_file(dir / "w/job.prf", profile_text("earlier"));
  script s;
  ready(1);
  std::string shown;
  s.program("wquorvex", [&](const std::vector<std::string>&, const std::string& d) {
    // The box's text is taken while the program is running and compared after the loop has ended.
    shown = gui::get_text(kit::front_end::running_box, 1001);
    // One file is overwritten and the other is new, which covers both halves of the clean-up:
    // job.prf must get its old text back and job.out must disappear.
    write_file(d + "/job.prf", "half a profile");
    write_file(d + "/job.out", "half a listing");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
    return 0;
  });
  // Button 2 of the running box is Stop. Its press is meant for the time the run is at work, when
  // the tick above gives the script its turn, and not for the message loop afterwards.
  s.command(40135).pick_file(dir / "w/job.pcr").button(kit::front_end::running_box, 2).in_work();
  s.then([&] { EXPECT_EQ(g.number_of_profiles, 1); });
  run(s);
  EXPECT_EQ(shown, "Running wquorvex: 0 s");
  EXPECT_EQ(read_file(dir / "w/job.prf"), profile_text("earlier"));
  EXPECT_FALSE(std::filesystem::exists(dir / "w/job.out"));
  EXPECT_TRUE(s.boxes().size() == 1u);  // the exit question only
}

TEST_F(runs, control_files_and_their_data_argument) {
  struct run_case {
    std::string control;           // file chosen
    std::string text;              // its lines
    std::vector<std::string> data; // data files present
    std::string pick;              // the data chooser's answer ("" none shown)
    std::vector<std::string> args; // after the program
    std::string last_data;
  };
  const run_case cases[] = {
      {"run.pcr", control_lines, {"run.dat", "run.int"}, "", {"run", "run"}, "run.dat"},
      {"run.pcr", control_lines, {"run.int"}, "", {"run", "run"}, "run.int"},
      {"run.pcr", control_lines, {}, "other/scan.xrdml", {"run", "scan.xrdml"}, "other/scan.xrdml"},
      {"run.pcr", "a\nb\nNPATT 2\n", {"run.dat"}, "", {"run"}, ""},
      {"run.pcr", "1\n2\n3\n4\n!Job\n -3\n", {"run.dat"}, "", {"run"}, ""},
      {"run.pcr", "1\n2\n3\n4\n!Job\n  2 0\n", {"run.dat"}, "", {"run"}, ""},
      {"run.pcr", "1\n2\n!Job\n  1\n!Job\n  3\n", {"run.dat"}, "", {"run"}, ""},
      {"run.pcr", "1\n2\n3\n4\n5\n6\n!Job\n 3\n", {"run.dat"}, "", {"run", "run"}, "run.dat"},
      {"run.pcr", "!Job\n", {"run.dat"}, "", {"run", "run"}, "run.dat"},
      {"run.pcr", "", {"run.dat"}, "", {"run", "run"}, "run.dat"},
      {"my run.pcr", control_lines, {"my run.dat"}, "", {"my run", "my run"}, "my run.dat"},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.control + " " + c.text);
    // A new folder for each row keeps the data files of earlier rows from being found.
    temp_folder w;
    write_file(w / c.control, c.text);
    for (const std::string& d : c.data) write_file(w / d, "x");
    // The cut is at the last dot, so "my run.pcr" gives "my run". The blank stays inside one
    // argument, as the last row expects.
    const std::string job = c.control.substr(0, c.control.rfind('.'));
    // Cleared so that an empty name expected below means this run set none, and not that an
    // earlier row's name happened to be there.
    g.last_data_file.clear();
    script s;
    ready();
    s.program("wquorvex", writes(job + ".prf", profile_text()));
    s.command(40135).pick_file(w / c.control);
    // The second chooser is answered only in the row that has no data file beside the control
    // file; in the other rows it must not open.
    if (!c.pick.empty()) s.pick_file(w / c.pick);
    s.then([&] { EXPECT_EQ(g.number_of_profiles, 1); });
    run(s);
    ASSERT_EQ(s.starts().size(), 1u);
    std::vector<std::string> want = {"wquorvex"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(s.starts()[0].argv, want);
    EXPECT_EQ(g.last_data_file.trimmed(), c.last_data.empty() ? "" : w / c.last_data);
    // Chooser 0 is the one for the control file, so the data chooser is number 1.
    if (!c.pick.empty()) EXPECT_EQ(s.choosers().at(1).request.filters.at(0).patterns, "*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml");
  }
}

TEST_F(runs, a_new_control_file_goes_over_the_pcr_file) {
  struct new_case {
    std::string chosen;
    bool copied;
  };
  // The extension counts as new when it is all small or all capital letters. With run.New the old
  // run.pcr stays as it is, yet the job is still called run and run.pcr is still the file
  // remembered.
  const new_case cases[] = {{"run.new", true}, {"run.NEW", true}, {"run.New", false}};
  for (const new_case& c : cases) {
    temp_folder w;
    write_file(w / c.chosen, "the new one\n");
    write_file(w / "run.pcr", "the old one\n");
    write_file(w / "run.dat", "x");
    script s;
    ready();
    s.program("wquorvex", writes("run.prf", profile_text()));
    s.command(40135).pick_file(w / c.chosen);
    run(s);
    EXPECT_EQ(read_file(w / "run.pcr"), c.copied ? "the new one\n" : "the old one\n") << c.chosen;
    ASSERT_EQ(s.starts().size(), 1u);
    EXPECT_EQ(s.starts()[0].argv.at(1), "run") << c.chosen;
    EXPECT_EQ(g.last_pcr_file.trimmed(), "run.pcr");
  }
}

TEST_F(runs, the_console_program_gets_the_prefix_and_lprompt) {
  // The NPATT line leaves out the data argument, so the test needs no data file and the argument
  // vector below holds just the prefix, the program, the job and lprompt.
  write_file(dir / "job.pcr", "x\nNPATT\n");
  script s;
  ready();
  g.refinement_program = "quorvex";
  // The fake goes by the name konsole because the prefix "konsole -e" is split at the blank and
  // its first word is the program that gets started.
  s.program("konsole", writes("job.prf", profile_text()));
  s.command(40135).pick_file(dir / "job.pcr");
  run(s);
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"konsole", "-e", "quorvex", "job", "lprompt"}));
}

TEST_F(runs, what_the_program_leaves_behind) {
  struct output_case {
    std::string file, text;
    std::vector<std::string> boxes;
  };
  // Each row leaves at most one file, so the table shows which names are accepted but not which
  // would win if two were there. The failing rows bring two boxes, first the reason and then the
  // general message.
  const output_case cases[] = {
      {"job.prf", profile_text("one"), {}},
      {"job_1.prf", profile_text("first pattern"), {}},
      {"JOB.PRF", profile_text("upper case"), {}},
      {"job_1.PRF", profile_text("upper case first"), {}},
      {"", "", {"PRF File not found", "Error loading PRF file ..."}},
      {"job.prf", "title\n  1  2  3\n", {"Unknown PRF Format", "Error loading PRF file ..."}},
  };
  for (const output_case& c : cases) {
    SCOPED_TRACE(c.file);
    temp_folder w;
    write_file(w / "job.pcr", control_lines);
    write_file(w / "job.dat", "x");
    script s;
    ready(2);
    s.program("wquorvex", writes(c.file, c.text));
    s.command(40135).pick_file(w / "job.pcr");
    // The answers are queued in the order the boxes appear.
    for (const std::string& b : c.boxes) s.answer(1, b);
    s.then([&] {
      if (c.boxes.empty()) {
        ASSERT_EQ(g.number_of_profiles, 1);
        // The expected title is the text up to the first line end, for example "first pattern" for
        // job_1.prf.
        EXPECT_EQ(g.bas[0].title.trimmed(), c.text.substr(0, c.text.find('\n')));
      } else {
        // Nothing read: the profiles held before stay.
        EXPECT_EQ(g.number_of_profiles, 2);
        EXPECT_EQ(g.prf_loaded, 0);
      }
    });
    run(s);
  }
}

TEST_F(runs, nothing_happens_without_a_run) {
  // There is no job.dat yet, which is what makes the second try open the data chooser. The file is
  // written by a later step, so that the last try gets past that point to the start of the
  // program.
  write_file(dir / "job.pcr", control_lines);
  // A folder with a control file's name can be picked but not read as a file, and this holds for
  // root as well, whom file permissions would not stop.
  fs::create_directories(dir / "folder.pcr");
  script s;
  ready(2);
  // Cancelled chooser: no box, the store as it was.
  s.command(40135).cancel().then([] { EXPECT_EQ(g.number_of_profiles, 2); });
  // The data chooser cancelled.
  s.command(40135).pick_file(dir / "job.pcr").cancel().then([] { EXPECT_EQ(g.number_of_profiles, 2); });
  // A control file that cannot be read.
  s.command(40135).pick_file(dir / "folder.pcr").answer(1, "Unable to read the control file:").then([] {
    EXPECT_EQ(g.number_of_profiles, 2);
  });
  // The refinement program is not installed here: the kit's box names it.
  s.then([&] { write_file(dir / "job.dat", "x"); });
  s.command(40135).pick_file(dir / "job.pcr").answer(1, "wquorvex").then([] {
    EXPECT_EQ(g.number_of_profiles, 2);
    EXPECT_EQ(g.plot_mode.trimmed(), "multi");
  });
  run(s);
  // The three are the unreadable control file, the program that did not start and the exit
  // question. The two cancelled choosers brought no box, which makes the failed start number 1 in
  // the list.
  EXPECT_EQ(s.boxes().size(), 3u);
  EXPECT_NE(s.boxes()[1].request.text.find("is not installed or cannot be started"), std::string::npos);
  EXPECT_NE(s.boxes()[1].request.text.find("(setting refinement_program)"), std::string::npos);
}

TEST_F(runs, a_failed_copy_of_the_new_file_runs_nothing) {
  write_file(dir / "ro/run.new", "new\n");
  write_file(dir / "ro/run.pcr", "old\n");
  ::chmod((dir / "ro/run.pcr").c_str(), 0444);
  ::chmod((dir / "ro").c_str(), 0555);
  script s;
  ready();
  s.program("wquorvex", writes("run.prf", profile_text()));
  // Permissions do not hold root back, so the copy succeeds for root and the script has to expect
  // something else.
  const bool root = ::geteuid() == 0;
  s.command(40135).pick_file(dir / "ro/run.new");
  if (!root) s.answer(1, "Unable to copy");
  else s.cancel();  // root copies anyway; the data chooser comes next
  run(s);
  ::chmod((dir / "ro").c_str(), 0755);
  if (!root) EXPECT_TRUE(s.starts().empty());
}

// A real program that takes its time before it writes the profile file: the
// plotter reads the file only after the program has ended.
TEST_F(runs, a_real_program_is_waited_for) {
  const std::string stub = dir / "suite/wquorvex";
  // The finished profile waits under another name and the stub copies it after a second. Reading
  // too early would find no job.prf. The stub writes to a relative name, so it also depends on
  // being started in the job's folder.
  write_file(dir / "job.prf.ready", profile_text("after the wait"));
  write_file(stub, "#!/bin/sh\nsleep 1\ncp \"" + dir / "job.prf.ready" + "\" job.prf\n");
  ::chmod(stub.c_str(), 0755);
  write_file(dir / "job.pcr", "x\nNPATT\n");
  script s;
  ready();
  g.suite_directory = dir / "suite";
  // An empty runner takes the place of the scripted one, so that the stub in the suite folder is
  // really started.
  kit::os::set_process_runner({});
  s.command(40135).pick_file(dir / "job.pcr").then([] {
    ASSERT_EQ(g.number_of_profiles, 1);
    EXPECT_EQ(g.bas[0].title.trimmed(), "after the wait");
  });
  run(s);
}

TEST_F(runs, the_cyclic_mode_arguments) {
  struct cyc_case {
    std::string chosen;  // through button 1400
    std::string code;
    std::string first, last;
    std::array<bool, 4> boxes;
    std::string arguments;
    std::vector<std::string> argv;
  };
  const std::string ni = dir / "ni";
  // In the text each number takes six places after a blank, so 1 follows ni_ after six blanks and
  // 100000 after one. An empty code leaves no gap of its own. The vector keeps the numbers as
  // typed: 1000000 is whole there but ****** in the text, while -99999 just fits. The extension
  // .pcr is cut from the name.
  const cyc_case cases[] = {
      {dir / "ni.pcr", "ni_", "1", "12", {true, false, false, false},
       "cyc " + ni + " ni_      1     12 Y N N N", {"cyc", ni, "ni_", "1", "12", "Y", "N", "N", "N"}},
      {dir / "ni.pcr", "", "1", "2", {false, true, true, true},
       "cyc " + ni + "      1      2 N Y Y Y", {"cyc", ni, "1", "2", "N", "Y", "Y", "Y"}},
      {dir / "noext", "c.dat", "100000", "999999", {true, true, true, true},
       "cyc " + dir / "noext" + " c.dat 100000 999999 Y Y Y Y",
       {"cyc", dir / "noext", "c.dat", "100000", "999999", "Y", "Y", "Y", "Y"}},
      // A number too wide for I6 is written as asterisks in the text.
      {dir / "ni.pcr", "c", "1000000", "-99999", {false, false, false, false},
       "cyc " + ni + " c ****** -99999 N N N N", {"cyc", ni, "c", "1000000", "-99999", "N", "N", "N", "N"}},
  };
  for (const cyc_case& c : cases) {
    script s;
    ready();
    // The whole dialog is scripted beforehand because run_zqpcyc opens it and returns only when it
    // is closed. No message loop is run here.
    s.button(151, 1400).pick_file(c.chosen).type(151, 1407, c.code).type(151, 1401, c.first).type(151, 1402, c.last);
    // Controls 1403 to 1406 give the four Y or N letters in that order.
    for (int k = 0; k < 4; ++k) s.check(151, 1403 + k, c.boxes[static_cast<std::size_t>(k)]);
    s.button(151, 1);
    // The text and the status start with values other than those expected, so the checks show that
    // the call set them.
    std::string arguments, text = "x";
    std::vector<std::string> argv;
    int status = -1;
    run_zqpcyc(arguments, status, text, &argv);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(arguments, c.arguments);
    EXPECT_EQ(argv, c.argv);
    EXPECT_FALSE(gui::dialog_loaded(151));
  }
  script s;
  ready();
  s.button(151, 2);
  std::string arguments, text;
  int status = -1;
  run_zqpcyc(arguments, status, text);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "Cancelled");
}

TEST_F(runs, the_cyclic_command_starts_the_program_and_waits) {
  script s;
  ready(1);
  g.suite_directory = dir / "suite";
  // The fake is registered by its bare name although the program is started by its full path in
  // the suite folder.
  s.program("wquorvex", [](const std::vector<std::string>&, const std::string&) { return 0; });
  s.command(40161).type(151, 1326, "job").type(151, 1407, "d_").button(151, 1).then([&] {
    ASSERT_EQ(s.starts().size(), 1u);
    // Only the job and the code were typed. The numbers 1 and 2 and the four N are what the dialog
    // holds when it opens.
    EXPECT_EQ(s.starts()[0].argv,
              (std::vector<std::string>{dir / "suite/wquorvex", "cyc", "job", "d_", "1", "2", "N", "N", "N", "N"}));
    EXPECT_TRUE(s.starts()[0].wait);
    // Nothing is read back.
    EXPECT_EQ(g.number_of_profiles, 1);
  });
  // Cancel: no start, no box.
  s.command(40161).button(151, 2);
  run(s);
  EXPECT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.boxes().size(), 1u);
}

TEST_F(runs, the_cyclic_command_without_the_program) {
  script s;
  ready();
  // No fake is registered, so accepting the dialog as it stands leads to a start that fails and to
  // the box that names the setting.
  s.command(40161).button(151, 1).answer(1, "(setting refinement_program)");
  run(s);
  EXPECT_NE(s.boxes()[0].request.text.find("wquorvex"), std::string::npos);
}

}  // namespace
