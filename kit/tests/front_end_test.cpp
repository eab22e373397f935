// The front ends' shared rules on the scripted model: a console run (its start
// options, the busy cursor, the box of a program that does not start), the mark
// of a result file, and the unsaved-changes test of a dialog.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kit/gui/backend.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "base/parallel_runner.h"
#include "base/run_locks.h"
#include "kit/os/os.h"
#include "temp_folder.h"
#include "other_run.h"

namespace gui = kit::gui;
namespace fe = kit::front_end;
namespace fs = std::filesystem;
using kit::model::script;

const kit::res::embedded& fields_resources();

namespace {
constexpr int dlg = 110;

class front_end : public ::testing::Test {
 protected:
  script s;
  fs::path dir;
  void SetUp() override {
    ASSERT_TRUE(gui::start(fields_resources())) << gui::start_error();
    ASSERT_TRUE(gui::load_dialog(dlg));
    dir = fs::temp_directory_path() / ("kit_front_end_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    gui::stop();
    fs::remove_all(dir);
  }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
};

TEST_F(front_end, a_run_starts_the_argument_vector_in_its_folder_and_waits_with_a_busy_cursor) {
  gui::open_root({});
  gui::cursor_shape during = gui::cursor_shape::arrow;
  s.program("tool", [&](const std::vector<std::string>&, const std::string&) {
    during = gui::window(0)->cursor;
    return 3;
  });
  const fe::run_result r = fe::run_console_program({{"tool", "a b", "c"}, dir.string(), 0, "Box"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  ASSERT_EQ(s.starts().size(), 1u);
  const auto& rec = s.starts()[0];
  EXPECT_EQ(rec.argv, (std::vector<std::string>{"tool", "a b", "c"}));
  EXPECT_EQ(rec.dir, dir.string());
  EXPECT_TRUE(rec.wait);
  EXPECT_TRUE(rec.hidden);
  EXPECT_TRUE(rec.empty_input);
  EXPECT_EQ(during, gui::cursor_shape::busy);
  EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(front_end, a_program_that_does_not_start_gets_a_box_naming_it_without_its_folder) {
  s.answer(1, "nothere is not installed or cannot be started");
  const fe::run_result r = fe::run_console_program({{"/opt/suite/bin/nothere", "x"}, "", 0, "Box"});
  EXPECT_FALSE(r.started);
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "Box");
  EXPECT_EQ(s.boxes()[0].request.text.rfind("nothere is not installed or cannot be started", 0), 0u);
  EXPECT_EQ(fe::not_installed_text("C:\\suite\\tool.exe", "no such file"),
            "tool.exe is not installed or cannot be started: no such file");
}

// A run stopped from its box's Stop button or from the close box: the program
// ends, the result files are put back as they stood (a new one removed); a run
// the user lets go keeps what it wrote.
TEST_F(front_end, a_stopped_run_puts_the_earlier_result_files_back) {
  gui::open_root({});
  const fs::path out = dir / "job.out", sum = dir / "job.sum";
  struct way {
    const char* name;
    std::function<void()> stop;  // the user's steps during the run
    bool stops;
  };
  const std::vector<way> ways = {
      {"Stop button", [&] { s.button(fe::running_box, 2).in_work(); }, true},
      {"close box, Yes", [&] { s.close(0).in_work().answer(1, "Stop the running calculation?"); }, true},
      {"close box, No", [&] { s.close(0).in_work().answer(2, "Stop the running calculation?"); }, false},
      {"nothing", [] {}, false},
      // A stop asked for during earlier work is not this run's.
      {"an earlier stop", [] { request_run_stop(); }, false},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    write(out, "earlier listing\n");
    const auto t = fs::last_write_time(out) - std::chrono::hours(1);
    fs::last_write_time(out, t);
    fs::remove(sum);
    std::string shown;
    s.program("tool", [&](const std::vector<std::string>&, const std::string& d) {
      shown = gui::get_text(fe::running_box, 1001);
      write(fs::path(d) / "job.out", "half a listi");
      write(fs::path(d) / "job.sum", "half");
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
      return 0;
    });
    w.stop();
    const fe::run_result r =
        fe::run_console_program({{"tool", "job"}, dir.string(), 0, "Box", {out.string(), sum.string()}});
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(r.started);
    EXPECT_EQ(shown, "Running tool: 0 s");
    EXPECT_EQ(r.stopped, w.stops);
    EXPECT_EQ(r.exit_code, w.stops ? -1 : 0);
    std::ifstream f(out, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, w.stops ? "earlier listing\n" : "half a listi");
    if (w.stops) EXPECT_EQ(fs::last_write_time(out), t);
    EXPECT_EQ(fs::exists(sum), !w.stops);
    EXPECT_FALSE(gui::dialog_loaded(fe::running_box));
    EXPECT_EQ(gui::stop_box(), 0);
    EXPECT_FALSE(gui::stop_requested());
    EXPECT_TRUE(kit::gui::queued().empty());  // the close request was the stop question's
  }
}

std::string read(const fs::path& p) { return kit_test::read_file(p.string()); }

long read_pid_file(const fs::path& p) {
  std::ifstream in(p);
  long pid = 0;
  in >> pid;
  return pid;
}

// The files a folder holds, by name.
std::vector<std::string> names_in(const fs::path& d) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A stopped run that filled its disk (a small tmpfs; without the right to
// mount one, a file-size limit) before the stop: every earlier file comes
// back whole with its time, the one the run began goes, no copy is left,
// no box beyond the one that says the listing was not written.
TEST_F(front_end, a_stop_puts_back_the_earlier_files_when_the_stopped_run_filled_the_disk) {
  gui::open_root({});
  kit_test::full_disk disk(dir.string());
  const fs::path d = disk.folder();
  const fs::path out = d / "mnp.ivrs", blk = d / "mnp.zqp", fresh = d / "mnp.new";
  const std::string earlier(200000, 'e');  // more than the limit lets be written
  write(out, earlier);
  write(blk, "earlier block\n");
  const auto t = fs::last_write_time(out) - std::chrono::hours(2);
  fs::last_write_time(out, t);
  s.program("irvanta", [&](const std::vector<std::string>&, const std::string&) {
    EXPECT_GT(disk.fill(out.string()), 0);  // a limit stays for the put back
    write(blk, "15 bytes block\n");
    write(fresh, "x");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  s.button(fe::running_box, 2).in_work().answer(1, "The file mnp.ivrs was not written by this run (irvanta was stopped)");
  const fe::file_mark before = fe::mark_file(out.string());
  const fe::run_result r =
      fe::run_console_program({{"irvanta", "mnp.smb"}, d.string(), 0, "Box", {out.string(), blk.string(), fresh.string()}});
  const bool shown = fe::written_by_run(before, r, "irvanta", "Box");
  disk.release();
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(r.not_put_back.empty());
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.boxes().size(), 1u);
  EXPECT_TRUE(read(out) == earlier) << fs::file_size(out) << " bytes";
  EXPECT_EQ(fs::last_write_time(out), t);
  EXPECT_EQ(read(blk), "earlier block\n");
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"mnp.ivrs", "mnp.zqp"}));
}

// A stop that cannot put the files back: the folder remounted read-only
// during the run (where the test may mount), or a folder left where the
// listing was. The box says which files, why, and where the earlier one is
// kept (its copy beside it, whole); the stopped run's listing is never
// shown as the result, and no second box names it.
TEST_F(front_end, a_stop_that_cannot_put_a_file_back_names_it_the_reason_and_the_kept_copy) {
  gui::open_root({});
  struct way {
    const char* name;
    bool mounts;
    const char* reason;
  };
  for (const way& w : {way{"the folder remounted read-only", true, "Read-only file system"},
                       way{"a folder left in the listing's place", false, "Is a directory"}}) {
    SCOPED_TRACE(w.name);
    script& t = s;
    const std::size_t boxes_before = t.boxes().size();
    kit_test::small_disk disk(1 << 20);
    if (w.mounts && !disk.ok()) {
      std::printf("no right to mount a file system here: %s not tried\n", w.name);
      continue;
    }
    const fs::path d = w.mounts ? fs::path(disk.path()) : dir / "folder";
    fs::create_directories(d);
    const fs::path out = d / "p21n.out", fresh = d / "p21n.int";
    write(out, "earlier listing\n");
    t.program("sorvane", [&](const std::vector<std::string>&, const std::string&) {
      if (w.mounts) {
        write(out, "cut listi");
        write(fresh, "cut");
        EXPECT_TRUE(disk.read_only());
      } else {
        fs::remove(out);
        fs::create_directories(out);
        write(out / "inside", "x");
      }
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
      return 0;
    });
    t.button(fe::running_box, 2).in_work().answer(1, "sorvane was stopped, but not every file is as it was before the run:");
    const fe::file_mark before = fe::mark_file(out.string());
    const fe::run_result r =
        fe::run_console_program({{"sorvane", "p21n"}, d.string(), 0, "Box", {out.string(), fresh.string()}});
    EXPECT_TRUE(r.stopped);
    const std::string kept = (d / "p21n.out.kept").string();
    ASSERT_FALSE(r.not_put_back.empty());
    EXPECT_EQ(r.not_put_back[0].file, out.string());
    EXPECT_TRUE(r.not_put_back[0].earlier);
    EXPECT_EQ(r.not_put_back[0].reason, w.reason);
    EXPECT_EQ(r.not_put_back[0].kept, kept);
    EXPECT_EQ(read(kept), "earlier listing\n");
    ASSERT_EQ(t.boxes().size(), boxes_before + 1);
    const std::string& text = t.boxes().back().request.text;
    EXPECT_EQ(t.boxes().back().request.title, "Box");
    EXPECT_NE(text.find("p21n.out: the earlier file could not be put back (" + std::string(w.reason) +
                        "); it is kept as " + kept),
              std::string::npos)
        << text;
    if (w.mounts) {
      ASSERT_EQ(r.not_put_back.size(), 2u);
      EXPECT_FALSE(r.not_put_back[1].earlier);
      EXPECT_NE(text.find("p21n.int: the file of the stopped run could not be removed (Read-only file system)"),
                std::string::npos)
          << text;
    }
    EXPECT_FALSE(fe::written_by_run(before, r, "sorvane", "Box"));  // no second box
    EXPECT_EQ(t.boxes().size(), boxes_before + 1);
    EXPECT_TRUE(t.done());
    if (w.mounts) EXPECT_TRUE(disk.writable());
  }
}

// A run that had ended when the user answered Yes to "Stop the running
// calculation?": a finished run. Its files stay as it wrote them (no copy
// left), and the box says it had ended.
TEST_F(front_end, a_run_that_ended_while_the_stop_was_asked_is_a_finished_run) {
  gui::open_root({});
  const fs::path out = dir / "job.out";
  write(out, "earlier listing\n");
  // The outside program's end as the system tells it: it ended while the
  // question was open, so the wait was not stopped.
  kit::os::set_process_runner([&](const std::vector<std::string>&, const kit::os::start_options& o) {
    kit::os::call_wait_hook(kit::os::wait_phase::begin);
    write(out, "finished listing\n");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user closes, answers Yes
    EXPECT_TRUE(o.stop());
    kit::os::call_wait_hook(kit::os::wait_phase::end);
    kit::os::start_result r;
    r.started = true;
    r.exit_code = 0;
    return r;
  });
  s.close(0).in_work().answer(1, "Stop the running calculation?").answer(1, "tool had ended before the stop (exit status 0): its results are kept");
  const fe::file_mark before = fe::mark_file(out.string());
  const fe::run_result r = fe::run_console_program({{"tool", "job"}, dir.string(), 0, "Box", {out.string()}});
  kit::os::set_process_runner({});
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(r.stopped);
  EXPECT_TRUE(r.ended_before_stop);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read(out), "finished listing\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"job.out"}));
  EXPECT_TRUE(fe::written_by_run(before, r, "tool", "Box"));
  EXPECT_FALSE(gui::stop_requested());
}

// A text shown for reading leaves the program's own windows working: the
// call returns with the window open, the user's commands reach the program
// meanwhile, and the kit closes the window on its close box (the program
// never sees that request). The same file shown again replaces its window.
TEST_F(front_end, a_text_window_leaves_the_main_window_working) {
  gui::window_spec root;
  root.menu = 30001;
  gui::open_root(root);
  const fs::path f = dir / "job.out";
  write(f, "listing\n");
  EXPECT_TRUE(fe::view_file("Viewer", f.string()));
  ASSERT_EQ(gui::windows().size(), 2u);
  const int viewer = gui::windows()[1];
  EXPECT_EQ(gui::window(viewer)->view.text, "listing\n");
  write(f, "listing again\n");
  EXPECT_TRUE(fe::view_file("Viewer", f.string()));
  ASSERT_EQ(gui::windows().size(), 2u);
  EXPECT_EQ(gui::window(gui::windows()[1])->view.text, "listing again\n");
  s.command(40001).close(gui::windows()[1]).expose(0);
  gui::msg m = gui::wait_message();
  EXPECT_EQ(m.kind, gui::msg_kind::command);
  EXPECT_EQ(m.v1, 40001);
  EXPECT_EQ(gui::windows().size(), 2u);  // open while the command runs
  m = gui::wait_message();
  EXPECT_EQ(m.kind, gui::msg_kind::expose) << gui::describe(m);
  EXPECT_EQ(gui::windows().size(), 1u);
  EXPECT_FALSE(fe::view_file("Viewer", (dir / "none.out").string()));
  EXPECT_EQ(gui::windows().size(), 1u);
  // The closed window's number now shows another file: showing the first
  // file again leaves that window open.
  const fs::path other = dir / "job.sum";
  write(other, "summary\n");
  EXPECT_TRUE(fe::view_file("Viewer", other.string()));
  EXPECT_TRUE(fe::view_file("Viewer", f.string()));
  EXPECT_EQ(gui::windows().size(), 3u);
}

// A program started without waiting: watched for a moment, so that one that
// fails at once is told with its exit status (no box: the caller names its
// setting), one that ends well or goes on is no failure, and one that cannot
// start gives the reason. Started in its folder, with its input as asked.
TEST_F(front_end, a_launched_program_that_fails_at_once_is_told) {
  s.program("fails", [](const std::vector<std::string>&, const std::string&) { return 3; });
  s.program("ends", [](const std::vector<std::string>&, const std::string&) { return 0; });
  const struct {
    const char* program;
    bool started, failed;
    int exit_code;
  } rows[] = {{"fails", true, true, 3}, {"ends", true, false, 0}, {"/opt/none/missing", false, false, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.program);
    const fe::launch_result l = fe::launch_program({r.program, "page"}, dir.string(), true);
    EXPECT_EQ(l.started, r.started);
    EXPECT_EQ(l.failed, r.failed);
    EXPECT_EQ(l.exit_code, r.exit_code);
    EXPECT_EQ(l.error.empty(), r.started);
    ASSERT_FALSE(s.starts().empty());
    EXPECT_EQ(s.starts().back().dir, dir.string());
    EXPECT_FALSE(s.starts().back().wait);
    EXPECT_TRUE(s.starts().back().empty_input);
  }
  EXPECT_FALSE(fe::launch_program({}).started);
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(fe::failed_at_once_text("/usr/bin/xdg-open", 4), "The program xdg-open ended at once with exit status 4");
  EXPECT_EQ(fe::failed_at_once_text("viewer", -1), "The program viewer was ended at once by a signal");
  EXPECT_EQ(fe::failed_late_text("/usr/bin/xdg-open", 2), "The program xdg-open failed: it ended with exit status 2");
}

TEST_F(front_end, a_result_file_counts_as_written_only_when_it_changed) {
  const fs::path f = dir / "job.out";
  const fe::run_result ok{true, 0, ""};
  // Missing before and after: not written, and the box names the file and the status.
  fe::file_mark m = fe::mark_file(f.string());
  EXPECT_FALSE(m.existed);
  s.answer(1, "The file job.out was not written by this run (prog ended with exit status 0)");
  EXPECT_FALSE(fe::written_by_run(m, ok, "/usr/bin/prog", "Box"));
  EXPECT_EQ(fe::not_written_text((dir / "x.lst").string(), "p", -1), "The file x.lst was not written by this run (p was stopped)");
  // New file: written.
  write(f, "first\n");
  EXPECT_TRUE(fe::rewritten(m));
  m = fe::mark_file(f.string());
  EXPECT_FALSE(fe::rewritten(m));
  // Same size and time of change, other bytes: written (the digest tells).
  const auto t = fs::last_write_time(f);
  write(f, "other\n");
  fs::last_write_time(f, t);
  EXPECT_TRUE(fe::rewritten(m));
  // Bytes exchanged in place, the first one among them.
  m = fe::mark_file(f.string());
  write(f, "Other\n");
  fs::last_write_time(f, t);
  EXPECT_TRUE(fe::rewritten(m));
  // The same bytes in another order (so of the same sum and XOR): written.
  m = fe::mark_file(f.string());
  write(f, "rehtO\n");
  fs::last_write_time(f, t);
  EXPECT_TRUE(fe::rewritten(m));
  // A file of one byte, changed in place.
  const fs::path one = dir / "one.out";
  write(one, "a");
  m = fe::mark_file(one.string());
  const auto t1 = fs::last_write_time(one);
  write(one, "b");
  fs::last_write_time(one, t1);
  EXPECT_TRUE(fe::rewritten(m));
  // A listing of some hundred bytes whose first or second byte alone changed
  // in place: the bytes that follow do not wash an early one out.
  for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
    const fs::path lst = dir / "long.out";
    std::string text;
    for (int line = 0; text.size() < 400; ++line) text += " Cycle " + std::to_string(line) + "  R = 0.0412\n";
    write(lst, text);
    const auto tl = fs::last_write_time(lst);
    m = fe::mark_file(lst.string());
    text[at] = 'X';
    write(lst, text);
    fs::last_write_time(lst, tl);
    EXPECT_TRUE(fe::rewritten(m)) << "byte " << at;
  }
  // Only the file's own bytes count: marks of other files taken between
  // leave a file's mark as it was, and a file of exactly one read's length
  // (64 KiB) and one of a byte more mark and compare as any other.
  const fs::path before = dir / "before.out", after = dir / "after.out", two = dir / "two.out";
  write(before, std::string(100, 'y'));
  write(after, std::string(100, 'z'));
  write(two, "ab");
  fe::mark_file(before.string());
  const fe::file_mark short_mark = fe::mark_file(two.string());
  fe::mark_file(after.string());
  EXPECT_FALSE(fe::rewritten(short_mark));
  for (const std::size_t size : {std::size_t{65536}, std::size_t{65537}}) {
    const fs::path big = dir / "big.out";
    std::string text(size, 'q');
    write(big, text);
    const auto tb = fs::last_write_time(big);
    m = fe::mark_file(big.string());
    EXPECT_FALSE(fe::rewritten(m)) << size;
    text[size - 1] = 'r';
    write(big, text);
    fs::last_write_time(big, tb);
    EXPECT_TRUE(fe::rewritten(m)) << size;
  }
  // A run that did not start shows no second box.
  EXPECT_FALSE(fe::written_by_run(fe::mark_file((dir / "none").string()), fe::run_result{}, "p", "Box"));
  EXPECT_EQ(s.boxes().size(), 1u);
}

TEST_F(front_end, a_dialog_changed_since_its_mark_by_any_value_the_user_sees) {
  fe::dialog_marks marks;
  EXPECT_FALSE(marks.changed(dlg));  // never marked
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"text", [] { gui::put_text(dlg, 1002, "other"); }},
      {"check", [] { gui::put_check(dlg, 1005, true); }},
      {"radio", [] { gui::put_radio(dlg, 1008); }},
      {"combo", [] { gui::put_choice(dlg, 1011, 3); }},
      {"integer", [] { gui::put_integer(dlg, 1003, 7); }},
      {"grid cell", [] { gui::put_cell_text(dlg, 1017, 3, 2, "Fe"); }},
      {"grid check", [] { gui::put_cell_check(dlg, 1017, 4, 1, true); }},
      {"grid rows", [] { gui::grid_rows(dlg, 1017, 5); }},
  };
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    marks.mark(dlg);
    EXPECT_FALSE(marks.changed(dlg));
    edit();
    EXPECT_TRUE(marks.changed(dlg));
  }
  // Labels, colours and a progress bar are no values.
  marks.mark(dlg);
  gui::put_text(dlg, 1001, "New title");
  gui::put_colours(dlg, 1002, 255, -1);
  gui::put_bar(dlg, 1016, 20);
  EXPECT_FALSE(marks.changed(dlg));
  marks.forget(dlg);
  EXPECT_FALSE(marks.changed(dlg));
}

TEST_F(front_end, the_save_question_has_yes_no_and_cancel) {
  s.answer(1, "Save the changes to job?").answer(2).answer(3).answer(0);
  EXPECT_EQ(fe::ask_save_changes("job", "T"), fe::save_answer::yes);
  EXPECT_EQ(s.boxes()[0].request.buttons, gui::box_buttons::yes_no_cancel);
  EXPECT_EQ(s.boxes()[0].request.title, "T");
  EXPECT_EQ(fe::ask_save_changes("job", "T"), fe::save_answer::no);
  EXPECT_EQ(fe::ask_save_changes("job", "T"), fe::save_answer::cancel);
  EXPECT_EQ(fe::ask_save_changes("job", "T"), fe::save_answer::cancel);  // closed without a button
}

// Two windows on one job in one folder: while a run of it goes, a second
// (in this program or in another process) is refused at once with a box
// naming the one that is going, and touches nothing; the finished run keeps
// its results. The lock goes with its holder, however it ends.
TEST_F(front_end, a_second_run_of_one_job_in_one_folder_is_refused_while_one_goes) {
  gui::open_root({});
  const fs::path out = dir / "mnp.ivrs", blk = dir / "mnp.zqp";
  write(out, "earlier listing\n");
  write(blk, "earlier\n");
  const fe::run_request req{{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string(), blk.string()}};
  int started = 0;
  fe::run_result second;
  s.program("irvanta", [&](const std::vector<std::string>&, const std::string& d) {
    if (++started == 1) second = fe::run_console_program(req);  // the other window's Run, meanwhile
    write(fs::path(d) / "mnp.ivrs", "finished listing\n");
    write(fs::path(d) / "mnp.zqp", "finished\n");
    return 0;
  });
  s.answer(1, "A run of irvanta on mnp is going in this folder (process " + std::to_string(::getpid()) + ")");
  const fe::run_result first = fe::run_console_program(req);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(first.started);
  EXPECT_FALSE(second.started);
  EXPECT_TRUE(second.busy);
  EXPECT_EQ(read(out), "finished listing\n");
  EXPECT_EQ(read(blk), "finished\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs", "mnp.zqp"}));

  // A run that names no job: the program's name stands for it.
  EXPECT_EQ(fe::run_job({{"/opt/bin/tool"}, dir.string()}), (fs::canonical(dir) / "tool").string());

  // Another job, or the same name in another folder, runs beside it.
  std::vector<std::string> beside;
  fs::create_directories(dir / "other");
  s.program("irvanta", [&](const std::vector<std::string>& a, const std::string& d) {
    const bool outer = beside.empty();
    beside.push_back(a[1] + " in " + d);
    if (outer)
      for (const auto& [job, folder] : {std::pair{"fe2.smb", dir}, std::pair{"mnp.smb", dir / "other"}}) {
        const fe::run_result r = fe::run_console_program({{"irvanta", job}, folder.string(), 0, "Box"});
        EXPECT_TRUE(r.started) << job << " in " << folder;
      }
    return 0;
  });
  EXPECT_TRUE(fe::run_console_program(req).started);
  EXPECT_EQ(beside.size(), 3u);

  // A lock held by another process (a second window program): refused, no
  // file touched; once that process is gone (killed), the run goes.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const fe::run_lock held = fe::run_lock::take(req, nullptr);
    const char c = held.held() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  started = 0;
  s.program("irvanta", [&](const std::vector<std::string>&, const std::string&) { ++started; return 0; });
  s.answer(1, "(process " + std::to_string(other) + "): this run is not started");
  const fe::run_result refused = fe::run_console_program(req);
  EXPECT_TRUE(refused.busy);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(read(out), "finished listing\n");
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(fe::run_console_program(req).started);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(s.done());
}

// A stop judges the files once the stopped program has ended: what it
// wrote as it ended (a line on SIGTERM) is the stopped run's, and the
// earlier file comes back; a result the stopped run never touched is not
// named, and its copy goes.
TEST_F(front_end, a_stop_puts_back_only_what_the_stopped_run_left) {
  gui::open_root({});
  // A folder made read-only during the run: only the file the run wrote is
  // named as not put back.
  kit_test::small_disk disk(1 << 20);
  if (!disk.ok()) std::printf("no right to mount a file system here: the read-only folder not tried\n");
  if (disk.ok()) {
    const fs::path d = disk.path();
    for (const char* n : {"ab12.bvs", "ab12_sum.bvs", "Talv_Restraints.tpcr"}) write(d / n, "earlier\n");
    s.program("kelvaro", [&](const std::vector<std::string>&, const std::string&) {
      write(d / "ab12.bvs", "stopped");
      EXPECT_TRUE(disk.read_only());
      kit::os::call_wait_hook(kit::os::wait_phase::tick);
      return 0;
    });
    s.button(fe::running_box, 2).in_work().answer(1, "kelvaro was stopped, but not every file is as it was before the run:");
    const fe::run_result ro = fe::run_console_program(
        {{"kelvaro", "ab12"}, d.string(), 0, "Box",
         {(d / "ab12.bvs").string(), (d / "ab12_sum.bvs").string(), (d / "Talv_Restraints.tpcr").string()}});
    EXPECT_TRUE(disk.writable());
    EXPECT_TRUE(s.done());
    ASSERT_EQ(ro.not_put_back.size(), 1u);
    EXPECT_EQ(ro.not_put_back[0].file, (d / "ab12.bvs").string());
    const std::string& text = s.boxes().back().request.text;
    EXPECT_EQ(text.find("Talv_Restraints"), std::string::npos) << text;
    EXPECT_EQ(text.find("ab12_sum"), std::string::npos) << text;
  }

  // The stopped program writes on to its end after the stop was asked for.
  const fs::path out = dir / "mnp.ivrs", blk = dir / "mnp.zqp", untouched = dir / "Talv_Restraints.tpcr";
  write(out, "earlier listing\n");
  write(blk, "earlier\n");
  write(untouched, "restraints\n");
  kit::os::set_process_runner([&](const std::vector<std::string>&, const kit::os::start_options& o) {
    kit::os::call_wait_hook(kit::os::wait_phase::begin);
    write(out, "stopped listi");
    write(blk, "stopped");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    EXPECT_TRUE(o.stop());
    write(out, "stopped listing, with its last line as it ended\n");
    kit::os::call_wait_hook(kit::os::wait_phase::end);
    kit::os::start_result r;
    r.started = true;
    r.stopped = true;
    return r;
  });
  s.button(fe::running_box, 2).in_work();
  const fe::run_result r = fe::run_console_program(
      {{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string(), blk.string(), untouched.string()}});
  kit::os::set_process_runner({});
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(r.not_put_back.empty());
  EXPECT_EQ(read(out), "earlier listing\n");
  EXPECT_EQ(read(blk), "earlier\n");
  EXPECT_EQ(read(untouched), "restraints\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Talv_Restraints.tpcr", "mnp.ivrs", "mnp.zqp"}));
}

// A result that is a symbolic link stays one after a stop: the file it names
// gets the earlier bytes back, whether the stopped run wrote through the
// link or put a file of its own in its place; no copy is left.
TEST_F(front_end, a_stop_keeps_a_linked_result_a_link_and_puts_its_target_back) {
  gui::open_root({});
  struct way {
    const char* name;
    std::function<void(const fs::path&)> write_result;
  };
  const std::vector<way> ways = {
      {"written through the link", [&](const fs::path& f) { write(f, "stopped listi"); }},
      {"a file renamed over the link",
       [&](const fs::path& f) {
         write(f.string() + ".tmp", "stopped listi");
         fs::rename(f.string() + ".tmp", f);
       }},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "store");
    const fs::path out = dir / "mnp.ivrs", stored = dir / "store" / "mnp.ivrs";
    write(stored, "earlier listing\n");
    const auto t = fs::last_write_time(stored) - std::chrono::hours(1);
    fs::last_write_time(stored, t);
    fs::create_symlink("store/mnp.ivrs", out);
    s.program("irvanta", [&](const std::vector<std::string>&, const std::string&) {
      w.write_result(out);
      kit::os::call_wait_hook(kit::os::wait_phase::tick);
      return 0;
    });
    s.button(fe::running_box, 2).in_work();
    const fe::run_result r = fe::run_console_program({{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string()}});
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.not_put_back.empty());
    ASSERT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(fs::read_symlink(out), "store/mnp.ivrs");
    EXPECT_EQ(read(stored), "earlier listing\n");
    EXPECT_EQ(fs::last_write_time(stored), t);
    EXPECT_EQ(names_in(dir / "store"), (std::vector<std::string>{"mnp.ivrs"}));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs", "store"}));
  }
}

// The window program and its run killed in the middle: the earlier files
// sit in their copies. The next start (offer_left_copies) or the next run
// names each file and its copy with their times and offers them back: Yes
// puts them back (into a link's target), No keeps the files as they are and
// the copies where they are, claimed no more (never offered again); the
// next run goes (the killed one's locks went with it).
TEST_F(front_end, copies_left_by_a_killed_run_are_named_and_offered_back_at_the_next_start_or_run) {
  gui::open_root({});
  struct way {
    const char* name;
    bool at_start;  // else before the next run
    int answer;
  };
  for (const way& w : {way{"the next start, Yes", true, 1}, way{"the next run, Yes", false, 1},
                       way{"the next run, No", false, 2}}) {
    SCOPED_TRACE(w.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "store");
    const fs::path out = dir / "mnp.ivrs", blk = dir / "mnp.zqp", stored = dir / "store" / "mnp.zqp";
    write(out, "earlier listing\n");
    write(stored, "earlier block\n");
    fs::create_symlink("store/mnp.zqp", blk);
    const fe::run_request req{{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string(), blk.string()}};
    kit_test::killed_run(req, {{"mnp.ivrs", "killed"}, {"mnp.zqp", "killed"}});
    ASSERT_EQ(read(out), "killed");
    ASSERT_EQ(read(dir / "mnp.ivrs.kept"), "earlier listing\n");
    ASSERT_EQ(read(dir / "store" / "mnp.zqp.kept"), "earlier block\n");

    const std::string named = (dir / "mnp.ivrs.kept").string();
    s.answer(w.answer, named);
    int ran = 0;
    if (w.at_start) {
      EXPECT_EQ(fe::offer_left_copies(req), w.answer == 1);
    } else {
      s.program("irvanta", [&](const std::vector<std::string>&, const std::string&) {
        ++ran;
        EXPECT_EQ(read(out), w.answer == 1 ? "earlier listing\n" : "killed");  // before the run: answered
        write(out, "new listing\n");
        return 0;
      });
      fe::run_request next = req;
      next.argv = {"irvanta", "mnp.smb"};
      EXPECT_TRUE(fe::run_console_program(next).started);
      EXPECT_EQ(ran, 1);
    }
    EXPECT_TRUE(s.done());
    const gui::box_request& offer = s.boxes().back().request;
    EXPECT_EQ(offer.buttons, gui::box_buttons::yes_no);
    // Each file named with its time, beside its copy's.
    for (const fs::path& copy : {dir / "mnp.ivrs.kept", dir / "store" / "mnp.zqp.kept"})
      EXPECT_NE(offer.text.find(": " + copy.string() + " (20"), std::string::npos) << offer.text;
    EXPECT_NE(offer.text.find("mnp.ivrs (20"), std::string::npos) << offer.text;
    const char* listing = w.at_start ? "earlier listing\n" : "new listing\n";
    EXPECT_EQ(read(out), listing);
    EXPECT_EQ(read(stored), w.answer == 1 ? "earlier block\n" : "killed");
    EXPECT_TRUE(fs::is_symlink(blk));
    // No: the copies stay where the box named them, the person's files.
    using names = std::vector<std::string>;
    const names here = w.answer == 1 ? names{"mnp.ivrs", "mnp.zqp", "store"}
                                     : names{"mnp.ivrs", "mnp.ivrs.kept", "mnp.zqp", "store"};
    const names stored_names = w.answer == 1 ? names{"mnp.zqp"} : names{"mnp.zqp", "mnp.zqp.kept"};
    EXPECT_EQ(names_in(dir), here);
    EXPECT_EQ(names_in(dir / "store"), stored_names);
    // Nothing left to offer.
    const std::size_t boxes = s.boxes().size();
    EXPECT_FALSE(fe::offer_left_copies(req));
    EXPECT_EQ(s.boxes().size(), boxes);
  }
}


// REAL RUNS: a stand-in shell for the program, the keeper between the
// window and it, the locks of its result names and the records of its copies.

std::string text_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A stopped program that writes as it ends (a line on SIGTERM), and a
// process it started that writes after it has ended: the files are judged
// once all of them have ended, and the earlier ones come back byte for byte
// with their times; no copy, record or box is left.
TEST_F(front_end, a_stop_judges_the_files_once_the_stopped_program_and_all_it_started_have_ended) {
  gui::open_root({});
  kit::os::set_process_runner({});
  const fs::path out = dir / "mnp.ivrs", blk = dir / "mnp.zqp";
  const std::string listing = "earlier listing of 30 bytes..\n", block = "earlier block\n";
  write(out, listing);
  write(blk, block);
  const auto t = fs::last_write_time(out) - std::chrono::hours(1);
  fs::last_write_time(out, t);
  fs::last_write_time(blk, t);
  const std::string ready = kit_test::ready_name();
  kit_test::stand_in_options o;
  o.on_term = {"mnp.ivrs", "a last line written at the signal\n"};
  o.late = {"mnp.zqp", "a line written after the program ended\n"};
  o.locks_to = ready + ".locks";
  const fe::run_request req{kit_test::stand_in({{"mnp.ivrs", "the stopped run's listing\n"}}, ready, o), dir.string(),
                            0, "Box", {out.string(), blk.string()}};
  s.then([&] { EXPECT_GT(kit_test::wait_ready(ready), 0); }).in_work().button(fe::running_box, 2).in_work();
  const fe::run_result r = fe::run_console_program(req);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(r.not_put_back.empty());
  EXPECT_TRUE(text_of(out) == listing) << text_of(out);
  EXPECT_TRUE(text_of(blk) == block) << text_of(blk);
  EXPECT_EQ(fs::last_write_time(out), t);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs", "mnp.zqp"}));
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_TRUE(fe::left_copies(req.results).empty());
  // The program held the locks of both names, and was told so.
  std::ifstream held(o.locks_to);
  std::vector<std::string> files;
  for (std::string line; std::getline(held, line);) files.push_back(line);
  fs::remove(o.locks_to);
  std::sort(files.begin(), files.end());
  std::vector<std::string> locks = {run_lock_file(run_lock_key(out.string())), run_lock_file(run_lock_key(blk.string()))};
  std::sort(locks.begin(), locks.end());
  EXPECT_EQ(files, locks);
}

// A program that cannot be started, run with its locks and records: the
// box names it and the system's reason, and no copy or record is left.
TEST_F(front_end, a_real_program_that_does_not_start_is_named_with_the_reason) {
  gui::open_root({});
  kit::os::set_process_runner({});
  const fs::path out = dir / "job.out";
  write(out, "earlier listing\n");
  s.answer(1, "nothere is not installed or cannot be started: No such file or directory");
  const fe::run_result r =
      fe::run_console_program({{(dir / "bin" / "nothere").string(), "job"}, dir.string(), 0, "Box", {out.string()}});
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, "No such file or directory");
  EXPECT_EQ(text_of(out), "earlier listing\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"job.out"}));
  EXPECT_TRUE(fe::left_copies({out.string()}).empty());
}

// A run killed from outside while its window lives (kill -9, the
// out-of-memory killer): a box names the signal, then the copies are
// offered as a stopped run's. Yes puts the earlier files back; No keeps the
// killed run's files and leaves the copies where the box named them, the
// person's from then on (never offered again). Its listing is no result.
TEST_F(front_end, a_run_killed_from_outside_is_said_with_its_signal_and_its_copies_offered) {
  gui::open_root({});
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer == 1 ? "Yes" : "No");
    fs::remove_all(dir);
    fs::create_directories(dir);
    kit::os::set_process_runner({});
    const fs::path out = dir / "mnp.ivrs", blk = dir / "mnp.zqp", untouched = dir / "mnp.sum";
    write(out, "earlier listing\n");
    write(untouched, "untouched\n");
    const std::string ready = kit_test::ready_name();
    const fe::run_request req{
        kit_test::stand_in({{"mnp.ivrs", "killed listi"}, {"mnp.zqp", "killed"}}, ready), dir.string(), 0, "Box",
        {out.string(), blk.string(), untouched.string()}};
    s.then([&] {
       const long pid = kit_test::wait_ready(ready);
       ASSERT_GT(pid, 0);
       ::kill(static_cast<pid_t>(-pid), SIGKILL);
     }).in_work();
    s.answer(1, "was ended by signal 9").answer(answer, "Put the earlier files back?");
    fe::run_request named = req;
    const fe::file_mark before = fe::mark_file(out.string());
    const fe::run_result r = fe::run_console_program(req);
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.put_back, answer == 1);
    const auto& boxes = s.boxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_NE(boxes[boxes.size() - 2].request.text.find("was ended by signal 9 (Killed), not by its window"),
              std::string::npos)
        << boxes[boxes.size() - 2].request.text;
    EXPECT_NE(boxes.back().request.text.find(": " + (dir / "mnp.ivrs.kept").string() + " ("), std::string::npos)
        << boxes.back().request.text;
    EXPECT_FALSE(fe::written_by_run(before, r, "irvanta", "Box"));
    EXPECT_EQ(s.boxes().size(), boxes.size());
    using names = std::vector<std::string>;
    EXPECT_EQ(boxes.back().request.text.find("mnp.sum"), std::string::npos) << boxes.back().request.text;
    EXPECT_EQ(text_of(untouched), "untouched\n");
    if (answer == 1) {
      EXPECT_EQ(text_of(out), "earlier listing\n");
      EXPECT_EQ(names_in(dir), (names{"mnp.ivrs", "mnp.sum"}));
    } else {
      EXPECT_EQ(text_of(out), "killed listi");
      EXPECT_EQ(text_of(dir / "mnp.ivrs.kept"), "earlier listing\n");
      EXPECT_EQ(names_in(dir), (names{"mnp.ivrs", "mnp.ivrs.kept", "mnp.sum", "mnp.zqp"}));
    }
    const std::size_t shown = s.boxes().size();
    EXPECT_FALSE(fe::offer_left_copies(req));
    EXPECT_EQ(s.boxes().size(), shown);
  }
}

// The window program killed while its run goes on: the run holds its locks
// (inherited), so a next start offers nothing and leaves the run's copies,
// and a next Run, even in a window started with another temporary folder,
// is refused naming the run's process. Once the run has ended normally (its
// keeper records it), a start removes the finished run's copies with a
// line, offers nothing, and the finished results stay.
TEST_F(front_end, a_run_outlives_its_window_holding_its_locks_and_its_normal_end_is_recorded) {
  gui::open_root({});
  const fs::path out = dir / "mnp.ivrs", blk = dir / "mnp.zqp";
  write(out, "earlier listing\n");
  write(blk, "earlier block\n");
  const fe::run_request req{{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string(), blk.string()}};
  kit_test::stand_in_options o;
  o.end_status = 0;
  kit_test::window_run w(req, {{"mnp.ivrs", "finished listing\n"}, {"mnp.zqp", "finished block\n"}}, o);
  ASSERT_GT(w.run, 0);
  w.kill_window();
  ASSERT_TRUE(kit_test::lives(w.run));

  EXPECT_FALSE(fe::offer_left_copies(req));
  EXPECT_TRUE(fe::left_copies(req.results).empty());
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(text_of(dir / "mnp.ivrs.kept"), "earlier listing\n");

  // A window started with another temporary folder.
  struct tmpdir_back {
    std::string was = kit::os::env("TMPDIR");
    ~tmpdir_back() { kit::os::set_env("TMPDIR", was); }
  } tmpdir;
  fs::create_directories(dir / "elsewhere");
  kit::os::set_env("TMPDIR", (dir / "elsewhere").string());
  int started = 0;
  s.program("irvanta", [&](const std::vector<std::string>&, const std::string&) {
    ++started;
    return 0;
  });
  s.answer(1, "A run of sh on mnp is going in this folder (process " + std::to_string(w.run) + ")");
  const fe::run_result refused = fe::run_console_program(req);
  kit::os::set_env("TMPDIR", tmpdir.was);
  EXPECT_TRUE(refused.busy);
  EXPECT_FALSE(refused.started);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(text_of(dir / "mnp.ivrs.kept"), "earlier listing\n");

  w.finish();
  s.answer(1, "A run of sh (process " + std::to_string(w.run) + ") ended while its window was gone");
  EXPECT_FALSE(fe::offer_left_copies(req));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.boxes().back().request.buttons, gui::box_buttons::ok);
  EXPECT_NE(s.boxes().back().request.text.find((dir / "mnp.ivrs.kept").string()), std::string::npos);
  EXPECT_EQ(text_of(out), "finished listing\n");
  EXPECT_EQ(text_of(blk), "finished block\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"elsewhere", "mnp.ivrs", "mnp.zqp"}));
  const std::size_t shown = s.boxes().size();
  EXPECT_FALSE(fe::offer_left_copies(req));
  EXPECT_EQ(s.boxes().size(), shown);
}

// One lock per result name in its folder: runs that share no result go
// side by side (Irvantex on mnp.smb, Pendrask's run on mnp.pcr), two that
// share one exclude each other (two Kelvarox jobs and their shared
// restraints), and a start beside the live run leaves that run's copy of
// the shared file alone.
TEST_F(front_end, runs_exclude_each_other_on_the_result_names_they_share_and_only_on_those) {
  gui::open_root({});
  struct way {
    const char* name;
    std::vector<std::string> first, second;  // the results of the running job and of the next
    bool refused;
  };
  const std::vector<way> ways = {
      {"Irvantex on mnp.smb, Pendrask on mnp.pcr", {"mnp.ivrs", "mnp.zqp"}, {"mnp.pcr", "mnp.out", "mnp.prf"}, false},
      {"two Kelvarox jobs", {"ab12.bvs", "Talv_Restraints.tpcr"}, {"cd34.bvs", "Talv_Restraints.tpcr"}, true},
      {"one job, one result named through a link", {"mnp.ivrs"}, {"link.ivrs"}, true},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> first, second;
    for (const auto& n : w.first) write(dir / n, "earlier " + n + "\n");
    for (const auto& n : w.second) {
      if (n == "link.ivrs") fs::create_symlink("mnp.ivrs", dir / n);
      else if (!fs::exists(dir / n)) write(dir / n, "earlier " + n + "\n");
    }
    for (const auto& n : w.first) first.push_back((dir / n).string());
    for (const auto& n : w.second) second.push_back((dir / n).string());
    kit_test::other_run::files written;
    for (const auto& n : w.first) written.emplace_back(n, "running " + n + "\n");
    kit_test::window_run running({{"x", "first"}, dir.string(), 0, "Box", first}, written);
    ASSERT_GT(running.run, 0);
    const fe::run_request next{{"next", "second"}, dir.string(), 0, "Box", second};
    // The start beside it: the running job's copies are its own.
    EXPECT_FALSE(fe::offer_left_copies(next));
    for (const auto& n : w.first) EXPECT_EQ(text_of(dir / (n + ".kept")), "earlier " + n + "\n") << n;
    int ran = 0;
    s.program("next", [&](const std::vector<std::string>&, const std::string&) {
      ++ran;
      return 0;
    });
    if (w.refused) s.answer(1, "(process " + std::to_string(running.run) + "): this run is not started");
    const fe::run_result r = fe::run_console_program(next);
    EXPECT_EQ(r.busy, w.refused);
    EXPECT_EQ(ran, w.refused ? 0 : 1);
    EXPECT_TRUE(s.done());
    for (const auto& n : w.first) EXPECT_EQ(text_of(dir / (n + ".kept")), "earlier " + n + "\n") << n;
  }
}

// A file of a copy's name that no record claims is the person's: no start
// offers it, no run moves or removes it; the kit's own copy takes the next
// free name, and that one is offered after a kill.
TEST_F(front_end, a_hand_made_copy_is_never_offered_moved_or_removed) {
  gui::open_root({});
  const fs::path out = dir / "mnp.ivrs", own = dir / "mnp.ivrs.kept";
  const std::string note = "my copy of the listing, with a note\n";
  write(out, "earlier listing\n");
  write(own, note);
  const fe::run_request req{{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string()}};
  EXPECT_FALSE(fe::offer_left_copies(req));
  EXPECT_TRUE(fe::left_copies(req.results).empty());
  EXPECT_TRUE(s.boxes().empty());
  // A run that ends, and one that is stopped.
  for (const bool stop : {false, true}) {
    s.program("irvanta", [&](const std::vector<std::string>&, const std::string&) {
      write(out, "new listing\n");
      kit::os::call_wait_hook(kit::os::wait_phase::tick);
      return 0;
    });
    if (stop) s.button(fe::running_box, 2).in_work();
    const fe::run_result r = fe::run_console_program(req);
    EXPECT_EQ(r.stopped, stop);
    EXPECT_EQ(text_of(own), note);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs", "mnp.ivrs.kept"}));
  }
  EXPECT_EQ(text_of(out), "new listing\n");
  kit_test::killed_run(req, {{"mnp.ivrs", "killed"}});
  EXPECT_EQ(text_of(dir / "mnp.ivrs.kept2"), "new listing\n");
  s.answer(1, (dir / "mnp.ivrs.kept2").string());
  EXPECT_TRUE(fe::offer_left_copies(req));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.boxes().back().request.text.find(own.string() + " "), std::string::npos) << s.boxes().back().request.text;
  EXPECT_EQ(text_of(out), "new listing\n");
  EXPECT_EQ(text_of(own), note);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs", "mnp.ivrs.kept"}));
}

// Two killed runs whose copies are both left (the second started where the
// first one's were not found: its records set aside meanwhile, as a crash
// of the lock folder's disk would): the offer names the latest run's copy,
// Yes puts it back and removes the earlier one.
TEST_F(front_end, where_two_killed_runs_left_copies_the_latest_goes_back) {
  gui::open_root({});
  const fs::path out = dir / "mnp.ivrs";
  write(out, "before both runs\n");
  const fe::run_request req{{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string()}};
  kit_test::killed_run(req, {{"mnp.ivrs", "the first killed run's listing\n"}});
  const fs::path aside = dir.parent_path() / (dir.filename().string() + ".records");
  fs::create_directories(aside);
  std::vector<fs::path> records;
  for (const auto& e : fs::directory_iterator(run_lock_folder()))
    if (e.path().extension() == ".run" && text_of(e.path()).find(run_lock_key(out.string())) != std::string::npos)
      records.push_back(e.path());
  ASSERT_EQ(records.size(), 1u);
  fs::rename(records[0], aside / records[0].filename());
  kit_test::killed_run(req, {{"mnp.ivrs", "the second killed run's listing\n"}});
  fs::rename(aside / records[0].filename(), records[0]);
  fs::remove_all(aside);
  EXPECT_EQ(text_of(dir / "mnp.ivrs.kept"), "before both runs\n");
  EXPECT_EQ(text_of(dir / "mnp.ivrs.kept2"), "the first killed run's listing\n");
  const std::vector<fe::left_copy> left = fe::left_copies(req.results);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].copies,
            (std::vector<std::string>{(dir / "mnp.ivrs.kept").string(), (dir / "mnp.ivrs.kept2").string()}));
  s.answer(1, "mnp.ivrs.kept2 (");
  EXPECT_TRUE(fe::offer_left_copies(req));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(text_of(out), "the first killed run's listing\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs"}));
}

// Two killed runs one after the other, No said to the first one's copies
// in between: the second start offers only the latest run's copy (the
// earlier one is the person's after No), and Yes puts that one back.
TEST_F(front_end, after_two_killed_runs_the_latest_runs_copy_goes_back) {
  gui::open_root({});
  const fs::path out = dir / "mnp.ivrs";
  write(out, "before both runs\n");
  const fe::run_request req{{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string()}};
  kit_test::killed_run(req, {{"mnp.ivrs", "the first killed run's listing\n"}});
  s.answer(2, (dir / "mnp.ivrs.kept").string());
  EXPECT_FALSE(fe::offer_left_copies(req));
  kit_test::killed_run(req, {{"mnp.ivrs", "the second killed run's listing\n"}});
  EXPECT_EQ(text_of(dir / "mnp.ivrs.kept2"), "the first killed run's listing\n");
  const std::vector<fe::left_copy> left = fe::left_copies(req.results);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].copies, (std::vector<std::string>{(dir / "mnp.ivrs.kept2").string()}));
  s.answer(1, (dir / "mnp.ivrs.kept2").string());
  EXPECT_TRUE(fe::offer_left_copies(req));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(text_of(out), "the first killed run's listing\n");
  EXPECT_EQ(text_of(dir / "mnp.ivrs.kept"), "before both runs\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs", "mnp.ivrs.kept"}));
}

// No copy could be made at the start (the disk full: a file-size limit
// here): the earlier bytes are held, and a stop writes them back whole once
// there is room again; no half copy is left, recorded or offered.
TEST_F(front_end, a_stop_after_a_start_without_room_for_a_copy_writes_the_earlier_bytes_back_whole) {
  gui::open_root({});
  const fs::path out = dir / "mnp.ivrs";
  const std::string earlier(200000, 'e');
  write(out, earlier);
  const auto t = fs::last_write_time(out) - std::chrono::hours(2);
  fs::last_write_time(out, t);
  const auto handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  s.program("irvanta", [&](const std::vector<std::string>&, const std::string&) {
    EXPECT_FALSE(fs::exists(dir / "mnp.ivrs.kept"));  // no half copy
    ::setrlimit(RLIMIT_FSIZE, &old);                  // room again
    write(out, "cut");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  s.button(fe::running_box, 2).in_work();
  const fe::run_request req{{"irvanta", "mnp.smb"}, dir.string(), 0, "Box", {out.string()}};
  const fe::run_result r = fe::run_console_program(req);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, handler);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(r.not_put_back.empty());
  EXPECT_TRUE(text_of(out) == earlier) << fs::file_size(out) << " bytes";
  EXPECT_EQ(fs::last_write_time(out), t);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"mnp.ivrs"}));
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_FALSE(fe::offer_left_copies(req));
  EXPECT_TRUE(s.boxes().empty());
}

// A result that is also the job's own file (the window saves it, a person
// may edit it during the run): after a stop, one that changed is put back
// only after the question naming it, whose default (No) keeps it as it is,
// the earlier one beside it under its copy's name; one the run left alone
// is not asked about. The other results come back as ever.
TEST_F(front_end, a_job_file_changed_during_a_stopped_run_is_put_back_only_when_the_person_says_so) {
  gui::open_root({});
  struct way {
    const char* name;
    bool edited;
    int answer;  // 0: no question
  };
  for (const way& w : {way{"edited, No", true, 2}, way{"edited, Yes", true, 1}, way{"not edited", false, 0}}) {
    SCOPED_TRACE(w.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path pcr = dir / "rutile.pcr", listing = dir / "rutile.out";
    const std::size_t boxes_before = s.boxes().size();
    write(pcr, "rutile job\n");
    write(listing, "earlier listing\n");
    s.program("quorvel", [&](const std::vector<std::string>&, const std::string&) {
      write(listing, "stopped listi");
      if (w.edited) std::ofstream(pcr, std::ios::app) << "! my change\n";
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
      return 0;
    });
    s.button(fe::running_box, 2).in_work();
    if (w.answer != 0) s.answer(w.answer, "The job file rutile.pcr was changed during the run");
    fe::run_request req{{"quorvel", "rutile"}, dir.string(), 0, "Box", {listing.string()}};
    req.job_files = {pcr.string()};
    const fe::run_result r = fe::run_console_program(req);
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(text_of(listing), "earlier listing\n");
    if (w.answer != 0) {
      const gui::box_request& q = s.boxes().back().request;
      EXPECT_EQ(q.buttons, gui::box_buttons::yes_no);
      EXPECT_EQ(q.default_button, 2);
      EXPECT_EQ(q.title, "Box");
      EXPECT_NE(q.text.find((dir / "rutile.pcr.kept").string()), std::string::npos) << q.text;
    }
    using names = std::vector<std::string>;
    if (w.answer == 2) {
      EXPECT_EQ(text_of(pcr), "rutile job\n! my change\n");
      EXPECT_EQ(text_of(dir / "rutile.pcr.kept"), "rutile job\n");
      ASSERT_EQ(r.kept_job_files.size(), 1u);
      EXPECT_EQ(r.kept_job_files[0].file, pcr.string());
      EXPECT_EQ(r.kept_job_files[0].copy, (dir / "rutile.pcr.kept").string());
      EXPECT_EQ(names_in(dir), (names{"rutile.out", "rutile.pcr", "rutile.pcr.kept"}));
      // Kept so, it is the person's: never offered.
      const std::size_t shown = s.boxes().size();
      EXPECT_FALSE(fe::offer_left_copies(req));
      EXPECT_EQ(s.boxes().size(), shown);
    } else {
      EXPECT_EQ(text_of(pcr), "rutile job\n");
      EXPECT_TRUE(r.kept_job_files.empty());
      EXPECT_EQ(names_in(dir), (names{"rutile.out", "rutile.pcr"}));
    }
    if (w.answer == 0) EXPECT_EQ(s.boxes().size(), boxes_before);
  }
}

}  // namespace
