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
#include <utility>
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
  // The job the run works on, as the busy box names it: a name taken in dir,
  // without its extension ("" the first argument after the program, else the
  // program).
  std::string job;
  // Results that are also the job's own files (Pendrask's .pcr: the window
  // saves it and a person may edit it meanwhile). Named in results too, or
  // only here (then they count as results). After a stop, one that changed
  // during the run is not put back at once: the question job_file_text
  // names it, No (the default) keeps the file as it is and leaves the
  // earlier one beside it under its copy's name (in kept_job_files, and said
  // in a box); Yes puts it back as any result.
  std::vector<std::string> job_files;
};
// A result file a stop could not put back as it stood before the run.
struct unrestored_file {
  std::string file;    // the result file, as the request named it
  bool earlier = true;  // it existed before the run (else: the stopped run's file is left)
  std::string reason;  // the system's reason ("Read-only file system")
  std::string kept;    // where the earlier file is kept (a whole path); "" when nowhere
};
// A job's own file kept as it is after a stop (the person's answer), and
// where its earlier one is.
struct kept_job_file {
  std::string file;  // as the request named it
  std::string copy;  // the earlier file (a whole path); "" when the run began it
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
  bool busy = false;  // not started: a run writing one of its results is going (error: busy_text)
  // The signal that ended the program when the window did not send it (kill
  // -9 of the run, the out-of-memory killer); 0 otherwise. Said in a box
  // (killed_text), then its copies are offered as a stopped run's.
  int signal = 0;
  bool put_back = false;  // after such a signal: the earlier files were put back (Yes)
  std::vector<kept_job_file> kept_job_files;  // after a stop: job files kept as they are
};
// Starts the program and waits for its end (the window's cursor busy, then
// restored). Meanwhile a box titled box_title says "Running <program>: <n> s"
// with a Stop button; Stop, or Yes to the close box's "Stop the running
// calculation?", ends the program (SIGTERM to its process group, SIGKILL
// after 3 s), waits until it and every process it started have ended, and
// only then puts the result files back as they stood before the run (those
// it had not, removed): what the stopped program wrote as it ended (a line
// on SIGTERM) is the stopped run's, and goes. The earlier files are copied
// beside themselves before the run ("<file>.kept", or ".kept2" ... where
// that name is taken) and renamed back by a stop, so a stopped run that
// filled the disk cannot keep them from coming back; where no copy can be
// made (a full disk at the start) their bytes are held and written back
// whole. A file that cannot be put back (a folder made read-only meanwhile)
// is named in a box with the reason and the place of its earlier copy
// (unrestored_text), and listed in not_put_back. A program that had ended
// when the stop was asked is a finished run: the box says so
// (ended_before_stop_text) and its results stay. When it does not start: the
// box "<program> is not installed or cannot be started: <reason>" and
// started = false.
//
// Locks: every result name (each of results and job_files, in its folder;
// the job's name when there are none) has one lock, shared with every run
// of the suite, window or console (base/run_locks.h). They are all taken
// before the run writes (none when one is held elsewhere: busy, the box
// busy_text naming the holder, nothing started), and the program inherits
// them (TALVANOR_RUN_LOCKS tells it so): they are held by the run's own
// processes for as long as any lives, whatever becomes of the window.
//
// Between the window and the program a small keeper process waits for the
// program's end and records it, so the copies of a run whose window died are
// told for a finished run's at the next start. The copies are the kit's own:
// a record in the lock folder names the run (program, job, process, start)
// and each file's state at the start, and how the run ended once it has; a
// file of a copy's name that no record claims is the person's, and is never
// offered, moved or removed. Before the run, the copies left by a run that
// did not end are offered back (offer_left_copies).
run_result run_console_program(const run_request& request);

// The names a request's run locks: the whole paths of its results and job
// files (run_lock_key), or of its job when it names none.
std::vector<std::string> run_lock_names(const run_request& request);
run_result run_console_program(const run_request& request);

// The job a request's run works on, as the busy box names it:
// "<folder>/<name>", the folder whole.
std::string run_job(const run_request& request);
// Who holds a lock of a job's runs.
struct run_holder {
  long pid = 0;
  std::string program;
  std::string job;
};
// The locks of a run's result names (run_lock_names), held while the object
// lives or until release: all or none. take does not wait: a name held
// elsewhere gives an object that holds nothing, with that name's holder.
// unguarded: a lock could not be made (no lock folder of the user's); the
// run goes unguarded (held too).
class run_lock {
 public:
  run_lock() = default;
  ~run_lock();
  run_lock(run_lock&& o) noexcept;
  run_lock& operator=(run_lock&& o) noexcept;
  // names: whole paths (run_lock_names); job: what the busy box names.
  static run_lock take(const std::vector<std::string>& names, const std::string& program, const std::string& job,
                       run_holder* holder);
  // The locks of a request's run.
  static run_lock take(const run_request& request, run_holder* holder);
  bool held() const { return held_; }
  bool unguarded() const { return unguarded_; }
  // The descriptors of the locks taken here (for a program to inherit).
  std::vector<int> descriptors() const;
  void release();

 private:
  bool held_ = false;
  bool unguarded_ = false;
  std::vector<std::pair<int, std::string>> locks_;  // descriptor, lock file
};
std::string busy_text(const run_holder& holder);

// The copies the kit made of a run's result files, as their records tell
// them: one per result, of the latest run that left one.
struct left_copy {
  std::string file;                 // the result, as named
  std::vector<std::string> copies;  // the copies claimed by records, the latest run's last
  std::string program;              // the run that made the latest one
  long pid = 0;                     // its process (the keeper's program)
  bool ended = false;               // that run ended by itself (its exit status in exit_code)
  int exit_code = -1;
  int signal = 0;                   // it was ended by this signal (not the window's stop)
  bool stopped = false;             // the window asked it to stop
};
// The copies of the request's results whose records are left (runs that
// are going are skipped: their copies are their own).
std::vector<left_copy> left_copies(const std::vector<std::string>& results);
// "A run that did not end left copies of files as they were before it:",
// a line for each file and copy with their times, and the question.
std::string left_copies_text(const std::vector<left_copy>& copies);
// "A run of <program> ended while its window was gone: its results are kept
// and the copies of the earlier files removed:", a line for each copy.
std::string finished_copies_text(const std::vector<left_copy>& copies);
// A window program at its start, and every run before it starts: a finished
// run's copies are removed with the box finished_copies_text; when copies of
// a run that did not end (or was killed) are left and no run holding their
// names is going, the box left_copies_text names each file and its copy and
// asks whether to put them back. Yes renames the latest copy of each over its
// file (into a link's target) and removes the others; No keeps the files as
// they are and leaves the copies where they are (named in the box, the
// person's files from then on). True when they were put back.
bool offer_left_copies(const run_request& request);
// "<program> was ended by signal <n> (<name>), not by its window: the result
// files may be cut short." The box of a run killed from outside.
std::string killed_text(const std::string& program, int signal);
// The question about a job file changed during a stopped run: "The job file
// <name> was changed during the run (<time>): put back the earlier one of
// <time>? (No keeps it as it is; the earlier one stays as <copy>)".
std::string job_file_text(const std::string& file, const std::string& copy);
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
// A run killed from outside (result.signal) wrote none either: false, without
// a box beyond the one that named the signal.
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
