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
// is a folder.
bool unit_open(int unit, const std::string& path, unit_mode mode);
// Connects unit to path with a status, an action and a position. A unit already
// connected is closed first. Returns false when the file cannot be opened so
// (missing with old, a folder, no permission); the unit is then not connected.
bool unit_open_file(int unit, const std::string& path, unit_status status, unit_action action,
                    bool append = false);
// Connects unit for writing to a temporary beside path (path + ".tmp"): the
// file at path is replaced only by unit_commit, so that a run that stops
// before it leaves an earlier file of that name as it was. False as
// unit_open (unit_failure tells the file and the reason). unit_path gives path.
bool unit_open_staged(int unit, const std::string& path);
// Closes a staged unit and renames its temporary over its file (an earlier
// file there keeps its permission bits). False (the temporary removed, the
// file as it was) when a write, the close or the rename fails; a unit that is
// not a staged one gives false and stays as it was. unit_failure tells the
// file and the system's reason.
bool unit_commit(int unit);
// The staged units of one result set, committed all or none: every one is
// closed, and only when each was written whole are they renamed over their
// files; when one rename fails, the files already replaced get their earlier
// contents back (or are removed when there was none). Every temporary is
// removed whatever the outcome. False when a unit is not staged (the others
// are then left as they were).
bool unit_commit_set(const std::vector<int>& units);
// Why the last open, staged open or commit of this thread failed: the file
// (for a staged unit the result's own name, not its temporary) and the
// system's reason ("No space left on device", "Permission denied", "Is a
// directory").
struct unit_fault {
  std::string path, reason;
  std::string text() const { return path + ": " + reason; }
};
unit_fault unit_failure();

// Ctrl-C and termination. Once called, SIGINT and SIGTERM end the program
// with status 1 after removing every staged temporary still open and every
// file named to unit_remove_on_interrupt, and writing
//   " => Run interrupted: the files of earlier runs are kept"
// on the console; the result files of earlier runs stay as they were. A
// signal that comes while a result set is being renamed into place puts the
// earlier files back before the program ends.
void unit_catch_interrupts();
// Work or lock files of a run, removed when the run is interrupted (at most
// 64 paths at a time; longer paths than 4095 bytes are not kept).
void unit_remove_on_interrupt(const std::string& path);
// For a run that rewrites its results where they lie as it goes: the file at
// path (when there is one) is set aside under a name beside it, and
// unit_restore_earlier puts it back, over whatever the run wrote there (a
// path that had no file loses the run's). An interrupt restores them too.
// False (unit_failure tells why) when the file cannot be set aside.
bool unit_keep_earlier(const std::string& path);
// Puts back every file kept by unit_keep_earlier (a run that failed).
void unit_restore_earlier();
// Removes the kept files: the run's results stand.
void unit_drop_earlier();
// The path is no longer removed on an interrupt (the run has removed it or
// kept it on purpose).
void unit_keep_on_interrupt(const std::string& path);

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
// the unit is not connected for reading.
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
