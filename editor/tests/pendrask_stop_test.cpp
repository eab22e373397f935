// Tools > Quorvel with a real refinement program in its place: small shell
// scripts named by the Quorvel setting, which write their files, tell the
// test they are running (a file of their own folder) and wait for it to go on
// (another file), and Pendrask's windows on the scripted model. The cases
// are those a person meets: a Stop while the program writes as it ends, a
// stop of a two-pattern job, an edit of the job during the run, a run beside
// another program's run in the folder, and the window killed while its run
// goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/pendrask_initialize.h"
#include "job/quorvel_inout.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "kit/tests/other_run.h"
#include "kit/tests/temp_folder.h"
#include "pendrask_harness.h"

namespace {

namespace fe = kit::front_end;
namespace fs = std::filesystem;
using namespace pendrask_test;

// Waits for a file a stand-in makes (a handshake, not a time): false only
// when it never comes (a stand-in that failed), after two minutes.
bool wait_for_file(const std::string& path) {
  for (int k = 0; k < 12000; ++k) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The folder's names but the stand-in's folder and the settings.
std::vector<std::string> job_names(const std::string& folder) {
  std::vector<std::string> out = names_in(folder);
  std::erase_if(out, [](const std::string& n) { return n == "bin" || n == ".pendrask_set"; });
  return out;
}

class stop : public pendrask_session {
 protected:
  std::string bin, ready, go;
  void SetUp() override {
    pendrask_session::SetUp();
    bin = dir + "/bin";
    ready = bin + "/ready";
    go = bin + "/go";
    fs::create_directories(bin);
  }
  // The stand-in for the refinement program: the shell lines given, run in
  // the job's folder with the job's name in $1. "$READY" and "$GO" name the
  // handshake files; wait_go waits for the test's go.
  void stand_in(const std::string& lines) {
    const std::string script = "#!/bin/sh\nREADY='" + ready + "'\nGO='" + go +
                               "'\nwait_go() { n=0; while [ ! -e \"$GO\" ] && [ $n -lt 4800 ]; do sleep 0.05; n=$((n+1)); done; }\n" + lines;
    write_text(bin + "/quorvex", script);
    fs::permissions(bin + "/quorvex", fs::perms::owner_all);
    write_text(dir + "/.pendrask_set", "  Quorvel = " + bin + "/quorvex\n");
  }
  // The two-pattern example job, with the files of an earlier run.
  void rutile_job() {
    const std::string ex = std::string(SUITE_SOURCE_DIR) + "/examples/pendrask/";
    for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
      write_text(dir + "/" + f, file_text(ex + f));
    write_text(dir + "/rutile.out", "earlier listing\n");
  }
  // The script's waits for the stand-in, during the run.
  static void until(kit::model::script& s, const std::string& file) {
    s.then([file] { ASSERT_TRUE(wait_for_file(file)) << file; }).in_work();
  }
  int run_pendrask(kit::model::script& s) { return run(s, {"mnp.pcr"}); }
  static std::vector<std::string> box_texts(const kit::model::script& s) {
    std::vector<std::string> out;
    for (const auto& b : s.boxes()) out.push_back(b.request.text);
    return out;
  }
  // Waits until no run holds the name (the run and every process of it have
  // ended).
  static bool until_free(const std::string& file) {
    fe::run_request r;
    r.argv = {"test"};
    r.results = {file};
    for (int k = 0; k < 12000; ++k) {
      fe::run_lock lock = fe::run_lock::take(r, nullptr);
      if (lock.held() || lock.unguarded()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// A program that writes one more line to its listing when it gets the
// signal (a handler, or output it had buffered): after Stop the listing is
// the earlier one byte for byte, and the only box is the one saying the
// listing is not this run's (no file "written by another run").
TEST_F(stop, a_program_that_writes_as_it_ends_leaves_the_earlier_listing_after_stop) {
  rutile_job();
  stand_in(
      "trap 'echo \"ended by the signal\" >> \"$1.out\"; exit 143' TERM\n"
      "echo \"the stopped run's listing\" > \"$1.out\"\n"
      ": > \"$READY\"\n"
      "while :; do sleep 1; done\n");
  const std::vector<std::string> names = job_names(dir);
  kit::model::script s;
  kit::os::set_process_runner({});  // real starts
  s.command(40013);
  until(s, ready);
  s.button(fe::running_box, 2)
      .in_work()
      .answer(1, "The file rutile.out was not written by this run (quorvex was stopped)")
      .command(40005);
  EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(file_text(dir + "/rutile.out"), "earlier listing\n");
  EXPECT_EQ(box_texts(s), (std::vector<std::string>{
                              "The file rutile.out was not written by this run (quorvex was stopped)"}));
  EXPECT_EQ(job_names(dir), names);
}

// A stop of the two-pattern job puts back every file the refinement writes:
// the listing and the job's other files, each pattern's profile, background,
// reflections and structure factors, each phase's profiles and reflections
// in each pattern, its atoms and the viewer's scene; those the stopped run
// began are removed.
TEST_F(stop, a_stop_of_a_two_pattern_job_puts_back_every_file_the_refinement_writes) {
  rutile_job();
  struct result {
    const char* name;
    const char* earlier;  // nullptr: none before the run
  };
  const result results[] = {
      {"rutile.out", "earlier listing\n"},
      {"rutile.sum", "earlier summary\n"},
      {"rutile.new", nullptr},
      {"rutile.sym", nullptr},
      {"rutile_1.prf", "earlier profile of the X-ray pattern\n"},
      {"rutile_2.prf", "earlier profile of the neutron pattern\n"},
      {"rutile_1.sub", "earlier calculated profile, X-ray\n"},
      {"rutile_2.sub", nullptr},
      {"rutile_1.hkl", "earlier reflections, X-ray\n"},
      {"rutile_2.hkl", "earlier reflections, neutrons\n"},
      {"rutile_1.bac", nullptr},
      {"rutile_2.fou", "earlier structure factors\n"},
      {"rutile1_1.hkl", "earlier reflections of the phase, X-ray\n"},
      {"rutile1_2.sub", nullptr},
      {"rutile_11.prf", "earlier profile of the phase, X-ray\n"},
      {"rutile1_1.mic", nullptr},
      {"rutile1_2.int", "earlier intensities of the phase, neutrons\n"},
      {"rutile1_cltr.int", nullptr},
      {"rutile1_2_cltr.int", "earlier cluster intensities, neutrons\n"},
      {"rutile1.sch", nullptr},
      {"rutile1.atm", "earlier atoms\n"},
      {"rutile1.zvt", "earlier scene\n"},
  };
  std::string writes;
  for (const result& r : results) {
    if (r.earlier) write_text(dir + "/" + r.name, r.earlier);
    writes += std::string("echo \"the stopped run's half file\" > ") + r.name + "\n";
  }
  stand_in(writes + ": > \"$READY\"\nwhile :; do sleep 1; done\n");
  const std::vector<std::string> names = job_names(dir);
  kit::model::script s;
  kit::os::set_process_runner({});
  s.command(40013);
  until(s, ready);
  s.button(fe::running_box, 2).in_work().answer(1, "rutile.out was not written by this run").command(40005);
  EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  for (const result& r : results) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(fs::exists(dir + "/" + r.name), r.earlier != nullptr);
    if (r.earlier) EXPECT_EQ(file_text(dir + "/" + r.name), r.earlier);
  }
  EXPECT_EQ(job_names(dir), names);
}

// The job file edited during the run (a line added in an editor and saved),
// then Stop: a question names it and the copy the earlier job would stay in;
// its default, No, keeps the edit and leaves the earlier job there; the
// window then offers to re-read the changed job. Yes puts the earlier job
// back and leaves no copy.
TEST_F(stop, an_edit_of_the_job_during_the_run_is_kept_unless_the_question_puts_the_earlier_job_back) {
  for (const int answer : {2, 1}) {
    SCOPED_TRACE(answer == 2 ? "No" : "Yes");
    fs::remove_all(dir + "/rutile.pcr.kept");
    fs::remove(ready);
    fs::remove(go);
    rutile_job();
    stand_in(
        "cp \"$1.pcr\" \"$GO.job\"\n"
        "echo \"the stopped run's listing\" > \"$1.out\"\n"
        ": > \"$READY\"\n"
        "while :; do sleep 1; done\n");
    const std::string edited = file_text(dir + "/rutile.pcr") + "! my change\n";
    kit::model::script s;
    kit::os::set_process_runner({});
    int default_button = 0;
    s.command(40013);
    until(s, ready);
    s.then([&] { write_text(dir + "/rutile.pcr", edited); }).in_work();
    s.button(fe::running_box, 2).in_work().answer(answer, "The job file rutile.pcr was changed during the run");
    s.answer(1, "rutile.out was not written by this run");
    if (answer == 2) s.answer(2, "modified by external program");
    s.command(40005);
    EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    const std::string at_start = file_text(go + ".job");  // as the run found it (saved first)
    EXPECT_FALSE(at_start.empty());
    for (const auto& b : s.boxes())
      if (b.request.text.find("was changed during the run") != std::string::npos) {
        default_button = b.request.default_button;
        EXPECT_NE(b.request.text.find(dir + "/rutile.pcr.kept"), std::string::npos) << b.request.text;
      }
    EXPECT_EQ(default_button, 2);
    EXPECT_EQ(file_text(dir + "/rutile.pcr"), answer == 2 ? edited : at_start);
    EXPECT_EQ(fs::exists(dir + "/rutile.pcr.kept"), answer == 2);
    if (answer == 2) EXPECT_EQ(file_text(dir + "/rutile.pcr.kept"), at_start);
    EXPECT_EQ(file_text(dir + "/rutile.out"), "earlier listing\n");
  }
}

// The refinement killed from outside while its window lives (kill -9, the
// out-of-memory killer): a box names the signal, then the earlier files are
// offered back as a stopped run's. Yes puts them back (the listing is said
// not to be this run's, and no re-load is asked); No keeps the files the
// killed run left and its copies beside them.
TEST_F(stop, a_refinement_killed_from_outside_is_named_with_its_signal_and_its_copies_are_offered) {
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer == 1 ? "Yes" : "No");
    for (const auto& n : job_names(dir)) fs::remove(dir + "/" + n);
    fs::remove(ready);
    rutile_job();
    stand_in(
        "echo \"the killed run's listing\" > \"$1.out\"\n"
        "echo $$ > \"$READY.tmp\"; mv \"$READY.tmp\" \"$READY\"\n"
        "while :; do sleep 1; done\n");
    kit::model::script s;
    kit::os::set_process_runner({});
    s.command(40013);
    until(s, ready);
    s.then([&] { ::kill(static_cast<pid_t>(std::atol(file_text(ready).c_str())), SIGKILL); })
        .in_work()
        .answer(1, "quorvex was ended by signal 9")
        .answer(answer, "rutile.out");
    if (answer == 1) s.answer(1, "The file rutile.out was not written by this run");
    s.command(40005);
    EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(s.boxes().size(), answer == 1 ? 3u : 2u);
    EXPECT_NE(s.boxes()[1].request.text.find(dir + "/rutile.out.kept"), std::string::npos) << s.boxes()[1].request.text;
    EXPECT_EQ(file_text(dir + "/rutile.out"), answer == 1 ? "earlier listing\n" : "the killed run's listing\n");
    EXPECT_EQ(fs::exists(dir + "/rutile.out.kept"), answer == 2);
  }
}

// Another run in the folder that writes none of the job's files does not
// hold up the refinement of the one-pattern, one-phase job mnp.pcr: Irvanta
// on mnp.smb (mnp.ivrs, mnp.zqp), the refinement of a job mnp_1 (its profile
// mnp_1.prf is no name of a one-pattern mnp), of a job mnp0 (its atoms
// mnp0.atm are no name of mnp's phase 1). Both run, and each keeps its
// results.
TEST_F(stop, a_refinement_runs_beside_another_programs_run_on_other_files_of_the_folder) {
  struct other {
    const char* name;
    fe::run_request request;
  };
  const other others[] = {
      {"irvanta on mnp.smb", {{"irvanta", "mnp.smb"}, dir, 0, "Irvantex", {dir + "/mnp.ivrs", dir + "/mnp.zqp"}}},
      {"a job mnp_1", {{"quorvex", "mnp_1"}, dir, 0, "Pendrask", {dir + "/mnp_1.prf", dir + "/mnp_1.out"}}},
      {"a job mnp0", {{"quorvex", "mnp0"}, dir, 0, "Pendrask", {dir + "/mnp0.atm", dir + "/mnp0.out"}}},
  };
  for (const other& o : others) {
    SCOPED_TRACE(o.name);
    make_job();
    write(dir + "/mnp.pcr");
    job_code = "";
    fs::remove(dir + "/mnp.out");
    stand_in("echo \"the refinement's listing\" > \"$1.out\"\n");
    kit_test::other_run going(o.request, {{o.request.results.front(), "the other run's result\n"}});
    ASSERT_TRUE(going.held);
    kit::model::script s;
    kit::os::set_process_runner({});
    s.command(40013).answer(2, "Re-load PCR File?").command(40005);
    EXPECT_EQ(run_pendrask(s), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    going.finish();
    EXPECT_EQ(box_texts(s), std::vector<std::string>{"Re-load PCR File?"});
    EXPECT_EQ(file_text(dir + "/mnp.out"), "the refinement's listing\n");
    EXPECT_EQ(file_text(o.request.results.front()), "the other run's result\n");
  }
}

// Pendrask killed while its refinement goes on: the run lives and holds its
// files. A new Pendrask offers nothing at its start (the copies are the
// live run's) and its Run is refused at once naming the running one; after
// that run's normal end the next start keeps its results and removes the
// copies of the earlier files with a line.
TEST_F(stop, a_run_whose_window_was_killed_goes_on_holds_its_files_and_its_end_is_told_at_the_next_start) {
  rutile_job();
  stand_in(
      "echo \"the half listing\" > \"$1.out\"\n"
      "echo $$ > \"$READY.tmp\"; mv \"$READY.tmp\" \"$READY\"\n"
      "wait_go\n"
      "echo \"the finished listing\" > \"$1.out\"\n");
  const pid_t window = ::fork();
  if (window == 0) {
    // The window program of its own, in a process the test kills.
    kit::model::script s;
    kit::os::set_process_runner({});
    s.command(40013).then([] { ::pause(); }).in_work();
    run(s, {"rutile.pcr"});
    ::_exit(1);
  }
  ASSERT_GT(window, 0);
  ASSERT_TRUE(wait_for_file(ready));
  const long runner = std::atol(file_text(ready).c_str());
  ASSERT_EQ(::kill(window, SIGKILL), 0);
  ASSERT_EQ(::waitpid(window, nullptr, 0), window);
  EXPECT_TRUE(kit_test::process_lives(runner));

  const auto job_time = fs::last_write_time(dir + "/rutile.pcr");
  const std::string job_text = file_text(dir + "/rutile.pcr");
  {
    kit::model::script s;
    kit::os::set_process_runner({});
    s.command(40013)
        .answer(1, "is going")
        .command(40005);
    EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    const std::vector<std::string> boxes = box_texts(s);
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes[0]);  // no offer of the live run's copies
    EXPECT_NE(boxes[0].find("quorvex"), std::string::npos) << boxes[0];
    EXPECT_TRUE(s.starts().empty());
    // The refused Run saved nothing over the running job's file.
    EXPECT_EQ(file_text(dir + "/rutile.pcr"), job_text);
    EXPECT_EQ(fs::last_write_time(dir + "/rutile.pcr"), job_time);
    EXPECT_EQ(file_text(dir + "/rutile.out"), "the half listing\n");
    EXPECT_TRUE(fs::exists(dir + "/rutile.out.kept"));
  }

  write_text(go, "");
  ASSERT_TRUE(until_free(dir + "/rutile.out"));
  kit::model::script s;
  s.answer(1, "while its window was gone").command(40005);
  EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(file_text(dir + "/rutile.out"), "the finished listing\n");
  const std::vector<std::string> boxes = box_texts(s);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(dir + "/rutile.out.kept"), std::string::npos) << boxes[0];
  for (const std::string& n : job_names(dir)) EXPECT_EQ(n.find(".kept"), std::string::npos) << n;
}

// Pendrask and its refinement killed together (a crash, a power cut): the
// next start names each file with its copy before the job is opened; Yes
// puts the earlier files back and opens the earlier job, No opens the job
// that is there and leaves the copies, named, as the person's.
TEST_F(stop, after_window_and_run_were_killed_together_the_start_offers_the_earlier_files) {
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer == 1 ? "Yes" : "No");
    for (const auto& n : names_in(dir))
      if (n != "bin" && n != ".pendrask_set") fs::remove(dir + "/" + n);
    fs::remove(ready);
    rutile_job();
    write_text(dir + "/rutile_1.prf", "earlier profile of the X-ray pattern\n");
    stand_in(
        "cp \"$1.pcr\" \"$GO.job\"\n"
        "sed '1s/.*/Killed run'\"'\"'s job/' \"$1.pcr\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1.pcr\"\n"
        "echo \"the killed run's profile\" > \"$1_1.prf\"\n"
        "echo \"$$ $PPID\" > \"$READY.tmp\"; mv \"$READY.tmp\" \"$READY\"\n"
        "while :; do sleep 1; done\n");
    const pid_t window = ::fork();
    if (window == 0) {
      kit::model::script s;
      kit::os::set_process_runner({});
      s.command(40013).then([] { ::pause(); }).in_work();
      run(s, {"rutile.pcr"});
      ::_exit(1);
    }
    ASSERT_GT(window, 0);
    ASSERT_TRUE(wait_for_file(ready));
    long runner = 0, keeper = 0;
    {
      std::istringstream in(file_text(ready));
      in >> runner >> keeper;
    }
    // Every process at once: the window, the one between it and the
    // program, and the program.
    ::kill(window, SIGKILL);
    if (keeper > 1 && keeper != ::getpid()) ::kill(static_cast<pid_t>(keeper), SIGKILL);
    ::kill(static_cast<pid_t>(runner), SIGKILL);
    ::waitpid(window, nullptr, 0);
    ASSERT_TRUE(until_free(dir + "/rutile.out"));

    std::string title;
    kit::model::script s;
    s.answer(answer, "rutile.pcr")
        .then([&] { title = std::string(job.title.trimmed()); })
        .command(40005);
    EXPECT_EQ(run(s, {"rutile.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    ASSERT_FALSE(s.boxes().empty());
    const std::string& offer = s.boxes()[0].request.text;
    for (const char* f : {"rutile.pcr", "rutile_1.prf"})
      EXPECT_NE(offer.find(dir + "/" + f + ".kept"), std::string::npos) << offer;
    EXPECT_EQ(title, answer == 1 ? "Rutile TiO2: X-ray and neutron patterns" : "Killed run's job");
    EXPECT_EQ(file_text(dir + "/rutile_1.prf"),
              answer == 1 ? "earlier profile of the X-ray pattern\n" : "the killed run's profile\n");
    EXPECT_EQ(fs::exists(dir + "/rutile.pcr.kept"), answer == 2);
    EXPECT_EQ(fs::exists(dir + "/rutile_1.prf.kept"), answer == 2);
    if (answer == 2) EXPECT_EQ(file_text(dir + "/rutile.pcr.kept"), file_text(go + ".job"));
  }
}

}  // namespace
