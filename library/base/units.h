// units: Fortran-style integer units mapped to open files and the console.
//
// Unit 6 (and the pseudo-unit -1, "*") is standard output, unit 5 standard
// input, unit 0 standard error; they are always connected. Units 1 to 499 may be
// connected to files by unit_open. Text read through a unit has its line ends
// removed, whether LF or CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

inline constexpr int unit_stdout = 6;
inline constexpr int unit_stdin = 5;
inline constexpr int unit_stderr = 0;
inline constexpr int unit_max = 499;

enum class unit_mode { read, write, append };

// The fuller open of job files, as Fortran's OPEN states it:
//   status  old      the file must exist (nothing is truncated)
//           replace  created, or emptied when it exists
//           unknown  opened when it exists, else created (never emptied)
//   action  read, write or readwrite
//   append  position after the last line (else at the first line)
enum class unit_status { old_file, replace, unknown };
enum class unit_action { read, write, readwrite };

// Connects unit (1..499, not 0, 5 or 6) to the file at path. A unit already
// connected is closed first. Returns false when the file cannot be opened or
// is a folder; for reading, also when the path is no regular file (a named
// pipe, a device: refused before it is opened, so that nothing waits or reads
// without end). A result named to unit_keep_earlier is opened as the run's
// temporary of it.
bool unit_open(int unit, const std::string& path, unit_mode mode);
// Connects unit to path with a status, an action and a position. A unit already
// connected is closed first. Returns false when the file cannot be opened so
// (missing with old, a folder, no permission, no regular file to read); the
// unit is then not connected.
bool unit_open_file(int unit, const std::string& path, unit_status status, unit_action action,
                    bool append = false);
// Connects unit for writing to a temporary of this process beside the file
// path stands for (PATH.tmpPID; a symbolic link at path is followed, so that
// the link stays and its target gets the result): the file is replaced only
// by unit_commit, so that a run that stops before it, however it stops,
// leaves an earlier file of that name as it was. Temporaries and copies left
// beside it by runs whose process is gone are removed first, with a console
// line naming each (only the suite's marks: NAME.tmpPID, NAME.keepPID,
// NAME.backPID; NAME.tmp, NAME.bak and the like are the person's). In a
// console run an earlier file the running user may not write (read-only as
// the person set it) is not replaced: false, the reason saying it is
// protected. Every name made beside the file fits the folder's longest name
// (a shortened stem where the result's own name is long). False as
// unit_open (unit_failure tells the file, the temporary when it is the
// temporary that cannot be made, and the reason). unit_path gives path.
bool unit_open_staged(int unit, const std::string& path);
// Closes a staged unit and renames its temporary over its file (an earlier
// file there keeps its permission bits). False (the temporary removed, the
// file as it was) when a write, the close or the rename fails; a unit that is
// not a staged one gives false and stays as it was. unit_failure tells the
// file and the system's reason.
bool unit_commit(int unit);
// The staged units of one result set, committed all or none: every one is
// closed, and only when each was written whole are they renamed over their
// files, one rename each; when one rename fails, the files already replaced
// get their earlier contents back (or are removed when there was none). Where
// the file system can exchange two names every name holds its earlier file
// whole or its new one whole at each instant; where it cannot (FAT, exFAT)
// each earlier file is first renamed to NAME.keepPID and stays there until
// the whole set is in place, so that a failure or a kill in the middle leaves
// every earlier file at its name or at that one (the next run puts it back
// where its name is empty). No hard link is made (FAT and exFAT have none).
// A permission the file system refuses to copy (EPERM, ENOTSUP, ENOSYS and
// others) does not stop the commit. A file at NAME.keepPID bearing this
// process's number was left by an earlier process of that number and is
// replaced. In a console run an earlier file the running user may not write
// stops the commit before anything is replaced (its reason: protected).
// Two processes committing into one folder
// do so one after the other. Every temporary is removed whatever the outcome.
// The commit is one step as far as interrupts go: they are held while it
// runs and acted on after it (see unit_catch_interrupts). False when a unit
// is not staged (the others are then left as they were).
bool unit_commit_set(const std::vector<int>& units);
// Why the last open, staged open or commit of this thread failed: the file
// (for a staged unit the result's own name, or its temporary when that is
// what cannot be made) and the system's reason ("No space left on device",
// "Permission denied", "Is a directory", "Is a named pipe (FIFO), not a file").
struct unit_fault {
  std::string path, reason;
  std::string text() const { return path + ": " + reason; }
};
unit_fault unit_failure();

// The end of a console run. Once called, SIGINT, SIGTERM, SIGHUP (a closed
// terminal), SIGQUIT (Ctrl-\) and SIGPIPE (a closed pipe) end the program
// with status 1 after removing every staged temporary still open and every
// file named to unit_remove_on_interrupt, and writing
//   " => Run interrupted: the files of earlier runs are kept"
// on the console (on the error stream when the console is gone); the result
// files of earlier runs stay as they were. A first run (no result it named
// had a file of an earlier run at its name) says instead
//   " => Run interrupted: nothing was written"
// or, when it had written a file outside its staged set (a listing),
//   " => Run interrupted: no result was written" SIGHUP, SIGINT and SIGQUIT that
// the program was started with ignored (nohup, the background of a script)
// stay ignored. A signal that comes while a result set is put in place is
// held (blocked in the committing thread, noted when another thread takes
// it) and acted on once the commit is done: when the set is in place and no
// other result is still being written, the program ends with status 0 (or
// the one given to unit_results_written) and
//   " => Run interrupted after its results were written: the new results are in place"
// and when the commit failed (every earlier file back) with status 1 and the
// line above. The same holds for a signal after the commit. A file-size limit
// makes writes fail (SIGXFSZ ignored), so that the run says which file could
// not be written. Inputs refused as no regular file are said on the console.
void unit_catch_interrupts();
// The run's results are in place and its status is status; it goes on to
// write a listing. An interrupt from now on ends the program with status and
// the line that it came after the results were written, adding that the
// listing may end short.
void unit_results_written(int status);
// The run's status is settled (its results committed, or kept as they were):
// an interrupt from now on (at a closing prompt) ends the program with this
// status and without the line of an interrupted run.
void unit_run_ended(int status);
// True once unit_catch_interrupts was called (a console run).
bool unit_run_is_console();
// A console run names a result before it opens it: when an earlier run's
// file stands there, an interrupt before the commit says that the files of
// earlier runs are kept (not that nothing was written), whatever work file
// without an earlier one the run opens first.
void unit_note_earlier_result(const std::string& path);
// Ends a console run at once with status 1: the line " => text", every
// temporary and work file of the run removed, the earlier results as they
// were. For an input that cannot be read to its end.
[[noreturn]] void unit_end_run(const std::string& text);
// Work or lock files of a run, removed when the run is interrupted (at most
// 128 paths at a time; longer paths than 4095 bytes are not kept).
void unit_remove_on_interrupt(const std::string& path);
// Names a result of the run's set: on failure it keeps its earlier contents.
// For a run that rewrites its results as it goes: the name is never touched
// while the run works; every open of it through the units (and
// read_text_lines, and unit_result_name) reaches a temporary of this process
// instead (PATH.tmpPID beside the file a link at path stands for), which
// starts absent. unit_drop_earlier renames the temporaries into place (a name
// the run wrote nothing to loses its file); unit_restore_earlier or any end
// of the process before it leaves every name as it was. Files left beside it
// by runs that have ended are removed first, with a line each: a file whose
// number is held by a process that started after the file was last changed,
// or that runs no program of this folder's (a sleep), is a leftover too. An
// earlier file set aside as NAME.keepPID is put back where its name is empty;
// beside a newer file at its name it is named and left. False (unit_failure
// tells why) when the name is a folder or the folder cannot take the
// temporary.
bool unit_keep_earlier(const std::string& path);
// What runs that have ended left beside the result path (a link followed),
// removed or put back with a line each, as unit_keep_earlier does first: for
// a run that takes over from a killed one before it knows that it will write
// the result.
void unit_clear_leftovers(const std::string& path);
// The file to write (or read back) for path: the run's temporary of a result
// named to unit_keep_earlier, path itself for any other.
std::string unit_result_name(const std::string& path);
// The run failed: every result named to unit_keep_earlier keeps its earlier
// file; the run's temporaries are removed.
void unit_restore_earlier();
// One result of the set keeps its earlier file whatever becomes of the others
// (the run has no new one for it: a search that found no solution); the
// run's temporary of it is removed. Nothing for a name not kept.
void unit_restore_earlier(const std::string& path);
// The run succeeded: its results replace the earlier ones, all or none, one
// rename each (as unit_commit_set). False (unit_failure tells the file and
// the reason; every name then holds its earlier file) when that fails.
bool unit_drop_earlier();
// The path is no longer removed on an interrupt (the run has removed it or
// kept it on purpose).
void unit_keep_on_interrupt(const std::string& path);
// True when path is a regular file or nothing at all; false for a folder, a
// named pipe, a device or a socket (unit_failure tells which; a console run
// says it). For inputs a program opens by its own means.
bool unit_input_file(const std::string& path);

// Flushes a unit; false when a write to it failed so far (unit_failure tells
// the file and the reason). True for the console and unconnected units.
bool unit_written(int unit);
// Disconnects a unit as unit_close does; false when a write to it or its
// close failed (unit_failure tells the file and the reason). For listings,
// whose loss a run must report.
bool unit_close_checked(int unit);
// Disconnects a unit; closing an unconnected unit does nothing. A staged unit
// closed without its commit leaves its file as it was.
void unit_close(int unit);
// True when the unit is connected (the console units always are).
bool unit_connected(int unit);
// Path of a connected file unit, empty for the console units.
std::string unit_path(int unit);
// Lowest unit >= first (and <= unit_max) that is not connected, or -1.
int unit_find_free(int first = 1);

// Writes text as it is (the formatter's lines carry their "\n").
// Returns false when the unit is not connected for writing.
bool unit_write(int unit, std::string_view s);
// Writes s followed by a line end.
bool unit_write_line(int unit, std::string_view s);
// Reads the next line, without its line end. False at end of file or when
// the unit is not connected for reading. A line longer than 1 MiB, no line
// of any input, stops the reading before the rest is read: a console run
// (after unit_catch_interrupts) ends there with the file and the line said
// (unit_end_run); in a window program the reads give false from there on and
// the notice of base/long_lines.h names the file.
bool unit_read_line(int unit, std::string& line);
// False when the line last read from the file unit is its last line and the
// file ends inside it, without a line end (a file cut short, or one whose
// last line simply has none); true otherwise, and for the console units.
bool unit_line_ended(int unit);
// Back to the start of a file unit (Fortran REWIND).
void unit_rewind(int unit);
// Steps back over the line last read (Fortran BACKSPACE): the next read
// returns it again. At the start of the file it does nothing. False when the
// unit is not a connected file.
bool unit_backspace(int unit);
// Flushes a unit.
void unit_flush(int unit);

// When set, everything written to unit 6 goes to this string instead of the
// console (for tests of console output); nullptr restores the console.
void unit_capture_stdout(std::string* sink);
// When set, lines read from unit 5 come from this text (for tests of prompts);
// nullptr restores the console.
void unit_feed_stdin(const std::string* text);
