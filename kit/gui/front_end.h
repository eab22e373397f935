// front_end: the rules the suite's front ends share around the console programs
// they edit jobs for and run (Irvantex, Sorvanex, Kelvarox, Quorbar).
//
//   const auto listing = kit::front_end::mark_file(dir + "/job.out");
//   const auto r = kit::front_end::run_console_program({{"sorvane", "job"}, dir, 0, "GUI Sorvane Program"});
//   if (r.started && kit::front_end::written_by_run(listing, r, "GUI Sorvane Program")) show(listing.path);
//
//   kit::front_end::dialog_marks marks;
//   marks.mark(102);                      // after a fill from a file, or a save
//   if (marks.changed(102))
//     switch (kit::front_end::ask_save_changes("job", "GUI Sorvane Program")) { ... }
//
// A program is started from its argument vector (never through a shell), in
// the working directory given, with standard input at its end (its prompts and
// "press Enter" waits end at once), and waited for while the windows keep being
// repainted; the window's cursor is busy meanwhile. A program that cannot be
// started gets a box naming it as not installed, with the reason. A result file
// is shown only when this run wrote it; otherwise a box names it with the exit
// status, so an old file is never taken for the new result.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kit::front_end {

// RUNS
struct run_request {
  std::vector<std::string> argv;  // argv[0]: the program, a bare name or a path
  std::string dir;                // working directory; "" the current one
  int window = 0;                 // the window whose cursor is busy during the run
  std::string box_title;          // title of the boxes about the run
  std::vector<std::string> results;  // files the run writes: put back as they were when it is stopped
  int box = 0;                    // a dialog the caller shows meanwhile in place of the kit's box; its buttons stop
  bool own_start_box = false;     // a program that does not start: the caller says so in its own words (no kit box)
  std::string output;             // a file for what the program writes on its standard output and error ("" none)
  // The job the run works on, for its lock: a name taken in dir, without its
  // extension ("" the first argument after the program, else the program).
  std::string job;
};
// A result file a stop could not put back as it stood before the run.
struct unrestored_file {
  std::string file;    // the result file, as the request named it
  bool earlier = true;  // it existed before the run (else: the stopped run's file is left)
  std::string reason;  // the system's reason ("Read-only file system")
  std::string kept;    // where the earlier file is kept (a whole path); "" when nowhere
  bool newer = false;  // another run has written it since the stop: kept as it is
};
struct run_result {
  bool started = false;
  int exit_code = -1;             // -1 when it was killed by a signal
  std::string error;              // why it did not start
  bool stopped = false;           // the user stopped it
  // A stop asked for when the program had ended already: a finished run
  // (stopped false), its results kept.
  bool ended_before_stop = false;
  std::vector<unrestored_file> not_put_back;  // after a stop: the files not as they were
  bool busy = false;  // not started: a run of the job in its folder is going (error: busy_text)
};
// Starts the program and waits for its end (the window's cursor busy, then
// restored). Meanwhile a box titled box_title says "Running <program>: <n> s"
// with a Stop button; Stop, or Yes to the close box's "Stop the running
// calculation?", ends the program, waits for it, and puts the result files
// back as they stood before the run (those it had not, removed). The earlier
// files are copied beside themselves before the run ("<file>.kept") and
// renamed back by a stop, so a stopped run that filled the disk cannot keep
// them from coming back; a file that cannot be put back (a folder made
// read-only meanwhile) is named in a box with the reason and the place of its
// earlier copy (unrestored_text), and listed in not_put_back. A program that
// had ended when the stop was asked is a finished run: the box says so
// (ended_before_stop_text) and its results stay. When it does not start: the
// box "<program> is not installed or cannot be started: <reason>" and
// started = false.
//
// Only one run of a job in a folder goes at a time, in every window program
// (a lock per job and folder, released when its holder ends however it
// ends): a second is refused at once with the box busy_text, naming the
// one that is going (busy, started false). A stop puts back only what the
// stopped run touched, and only while each file is still the one the stop
// found (the same file, size and time): one that another run has finished
// since is kept, and the box says so. A result that is a symbolic link stays
// one: its target gets the earlier bytes back. Before the run, copies left
// by a run that did not end are offered back (offer_left_copies).
run_result run_console_program(const run_request& request);

// The job a request's run works on, as its lock names it: "<folder>/<name>",
// the folder whole.
std::string run_job(const run_request& request);
// Who holds the lock of a job's runs.
struct run_holder {
  long pid = 0;
  std::string program;
  std::string job;
};
// The lock of a job's runs in one folder (job: "<folder>/<name>"), held
// while the object lives or until release. take does not wait: a lock held
// elsewhere gives an object that is not held, with its holder. unguarded:
// no lock could be made (no temporary folder); the run goes unguarded.
class run_lock {
 public:
  run_lock() = default;
  ~run_lock();
  run_lock(run_lock&& o) noexcept;
  run_lock& operator=(run_lock&& o) noexcept;
  static run_lock take(const std::string& job, const std::string& program, run_holder* holder);
  bool held() const { return fd_ >= 0; }
  bool unguarded() const { return unguarded_; }
  void release();

 private:
  int fd_ = -1;
  bool unguarded_ = false;
  std::string file_;
};
std::string busy_text(const run_holder& holder);

// The copies ("<file>.kept", ".kept2", ...) beside a run's result files that
// a run which did not end (the window program killed) has left.
struct left_copy {
  std::string file;                 // the result, as named
  std::vector<std::string> copies;  // the copies found, the latest last
};
std::vector<left_copy> left_copies(const std::vector<std::string>& results);
std::string left_copies_text(const std::vector<left_copy>& copies);
// A window program at its start, and every run before it starts: when
// copies are left beside the request's results (and no run of the job is
// going, whose copies they would be), the box left_copies_text names each
// file and its copy and asks whether to put them back. Yes renames the
// latest copy of each over its file (into a link's target); either answer
// removes the copies. True when they were put back.
bool offer_left_copies(const run_request& request);
std::string unrestored_text(const std::string& program, const std::vector<unrestored_file>& files);
std::string ended_before_stop_text(const std::string& program, int exit_code);
// The dialog of that box (a label 1001 and the Stop button 2), and its text.
constexpr int running_box = 32700;
std::string running_text(const std::string& program, long seconds);
// The text of that box (the program's own name, without its folder).
std::string not_installed_text(const std::string& program, const std::string& reason);

// A program started without waiting for its end (an editor, a browser, another
// window program), in the working directory given, then watched for half a
// second: one that ends meanwhile with a status other than 0 failed at once
// (failed, with its exit_code; -1 when a signal ended it). started = false,
// with the reason in error, when it could not be started. empty_input: its
// standard input at its end at once. No box: the caller names its own setting.
// One that fails later (ends with a status other than 0 after the watch but
// within os::late_failure_centis of its start; a desktop opener that finds no
// program may take seconds) is told from the event loop, when it is reaped: to late_failure with its exit status, or
// without one in the box failed_late_text titled as the main window.
struct launch_result {
  bool started = false;
  bool failed = false;
  int exit_code = 0;
  std::string error;
};
launch_result launch_program(const std::vector<std::string>& argv, const std::string& dir = {},
                             bool empty_input = false, std::function<void(int exit_code)> late_failure = {});
// "The program <program> ended at once with exit status <n>" (the program's own
// name, without its folder; "was ended at once by a signal" for -1).
std::string failed_at_once_text(const std::string& program, int exit_code);
// "The program <program> failed: it ended with exit status <n>".
std::string failed_late_text(const std::string& program, int exit_code);

// A file as it stood before a run: whether it existed, its size, its time of
// last change (to the file system's resolution) and a digest of its bytes.
struct file_mark {
  std::string path;
  bool existed = false;
  std::int64_t size = -1;
  std::int64_t time_ns = 0;
  std::uint64_t digest = 0;
};
file_mark mark_file(const std::string& path);
// True when the file exists now and differs from its mark (time, size or bytes).
bool rewritten(const file_mark& before);
// After a run: true when the run wrote the file; else the box "The file <name>
// was not written by this run (<program> ended with exit status <n>)" (or "was
// stopped" for a program killed by a signal) and false. A stopped run wrote
// no result: false, and no second box for a file its stop could not put back.
bool written_by_run(const file_mark& before, const run_result& result, const std::string& program,
                    const std::string& box_title);
std::string not_written_text(const std::string& file, const std::string& program, int exit_code);

// A file shown read-only in a child window of that title, which stays open
// beside the program's other windows (they go on working) until the user
// closes it; the kit closes it then (gui::close_on_request). A file shown
// again replaces its earlier window. False, with nothing left open, when the
// file does not exist or cannot be read: the caller says so in its own words.
// (When no child window can be opened nothing is shown, and the answer is true.)
bool view_file(const std::string& title, const std::string& file);

// UNSAVED CHANGES
// The values a dialog shows (texts, checks, choices, grid cells and rows), as
// one text; two equal texts mean the user sees the same data.
std::string dialog_values(int dlg);
// Remembers what dialogs showed at the last read or save.
class dialog_marks {
 public:
  void mark(int dlg) { marks_[dlg] = dialog_values(dlg); }
  void forget(int dlg) { marks_.erase(dlg); }
  // True when the dialog shows other values than at its last mark (false when
  // it was never marked).
  bool changed(int dlg) const;

 private:
  std::map<int, std::string> marks_;
};
enum class save_answer { yes = 1, no = 2, cancel = 3 };
// The question "Save the changes to <code>?" with Yes, No and Cancel.
save_answer ask_save_changes(std::string_view code, std::string_view box_title);

}  // namespace kit::front_end
