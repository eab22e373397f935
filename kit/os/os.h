// os: the operating-system services of the suite's programs, console and GUI alike.
//
// Paths may use "\" or "/" between folders (users' files come from Windows
// habits); every procedure here accepts both. File patterns match without regard
// to letter case. Programs are started from an argument vector, never through a
// command interpreter, so no file name can change what runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::os {

// COMMAND LINE
// Stores main's arguments (argument 0 is the program name). Until called the
// program has no arguments.
void init(int argc, const char* const* argv);
// Number of arguments after the program name.
int arg_count();
// Argument n (0: the program name); "" when n is out of range.
std::string arg(int n);
// Arguments 1 to n joined by single blanks.
std::string command_line();

// ENVIRONMENT AND SYSTEM
// Value of an environment variable, "" when it is unset.
std::string env(std::string_view name);
// Sets (or with an empty value removes) an environment variable of this process.
void set_env(std::string_view name, std::string_view value);
enum class os_kind { unix_like = 4, windows = 6 };  // the numbers programs branch on
os_kind kind();
char dir_separator();

// DIRECTORIES AND FILES
// Current directory, without a trailing separator.
std::string cwd();
// Makes dir current; false (and nothing changed) when it cannot.
bool change_dir(std::string_view dir);
bool dir_exists(std::string_view dir);
bool file_exists(std::string_view path);  // a file, not a folder
// Creates a folder and the missing ones above it; true when it exists afterwards.
bool make_dir(std::string_view dir);

// Size and local modification time of a file, from one status query; size -1
// (and the time zero) when the file is missing or is no file.
struct file_stamp {
  std::int64_t size = -1;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const file_stamp&) const = default;
};
file_stamp stamp(std::string_view path);

// True when name matches one of the patterns, separated by ";" ("*.prf;*.new"):
// "*" any run of characters, "?" one character, letter case ignored.
bool pattern_match(std::string_view patterns, std::string_view name);
enum class entry_kind { files, folders };
// Names (not paths) in dir that match the patterns, sorted; empty when dir cannot
// be read.
std::vector<std::string> list(std::string_view dir, std::string_view patterns,
                              entry_kind kind = entry_kind::files);

// Copies a file; false (destination untouched) when the source is missing or
// the destination exists and overwrite is false.
bool copy_file(std::string_view from, std::string_view to, bool overwrite = true);
// Removes a file; false when there was none to remove.
bool remove_file(std::string_view path);
bool rename_file(std::string_view from, std::string_view to);
// Writes content as the whole file: into a temporary file beside it, then
// renamed over it, so that a failed write leaves the old file as it was.
// False (and no temporary left) when the file cannot be written; reason
// then holds the system's reason ("No space left on device"). A file that
// is replaced keeps its permission bits.
bool replace_file(std::string_view path, std::string_view content);
bool replace_file(std::string_view path, std::string_view content, std::string& reason);
// Why a save may not write over the file at path: "" when it may. A file
// without any write bit is protected as the user left it, for root too
// (whom the system lets write it): "the file is read-only". Otherwise the
// system's answer for the file, or for its folder when there is no file
// ("Permission denied", "Read-only file system").
std::string write_refusal(std::string_view path);

// CLOCK
struct date_time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, centisecond = 0;
};
date_time now();                 // local time
std::int64_t clock_centis();     // a steady clock in 1/100 s, for elapsed times
double cpu_seconds();            // processor time of this process

// PROGRAMS
struct start_options {
  bool wait = false;     // return when the program has ended; the windows keep being repainted
  bool hidden = false;   // no console window of its own (nothing to hide on Unix)
  std::string dir;       // working directory of the program; "" = the current one
  bool empty_input = false;  // standard input at its end at once (/dev/null): prompts
                             // and "press Enter" waits of a console program end at once
  // With wait: asked about every 100 ms; true ends the program (asked to end,
  // then killed when it has not ended within 3 s) and waits for its end and
  // for the end of every process of its group before it returns; a
  // program that has ended meanwhile (while a question was asked) is a
  // finished run, not stopped. Such
  // a program leads a process group of its own, and the stop ends every
  // process of that group: what it started ends with it.
  std::function<bool()> stop;
  // Without wait: the call watches the program this long (milliseconds) and
  // tells whether it ended meanwhile (a program that fails at once).
  int watch_ms = 0;
  // Standard output and standard error into this file (made anew); "" keeps
  // the caller's. A front end that has no console shows what a failed run said.
  std::string output;
  // Without wait: called from reap_ended with the exit status (-1 for a
  // signal) of a program that ends after the call has returned (one that
  // fails after the watch).
  std::function<void(int exit_code)> on_end;
  // With wait, for a run that must outlive its caller's death:
  // descriptors the program inherits (held open for as long as it lives:
  // its locks), variables added to its environment ("NAME", "value"), and
  // files where its end is recorded. With any of these, a small keeper
  // process stands between the caller and the program: it waits for the
  // program's end and appends to each record the line "ended <status>" or
  // "signal <number>", whether or not the caller still lives. The keeper
  // holds the descriptors too, ignores the ending signals (SIGTERM, SIGINT,
  // SIGHUP, SIGQUIT, SIGPIPE; the program gets them as usual) and leaves the
  // caller's other descriptors behind.
  std::vector<int> inherit_fds;
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> end_records;
  // Descriptors of files the keeper rewrites, once the program runs, to its
  // process number followed by holder_text (who holds a lock: the run, not
  // the caller). The records get the line "run <number>" then too.
  std::vector<int> holder_fds;
  std::string holder_text;
};
// How long after its start a program that ends with a status other than 0
// failed to start (a desktop opener that finds no viewer takes seconds);
// one that ends later ran, and its status is its own (an editor closed hours
// later is no failure to report).
inline constexpr std::int64_t late_failure_centis = 3000;
struct start_result {
  bool started = false;  // false: the program could not be started (see error)
  int exit_code = -1;    // with wait: the exit status, or -1 when killed by a signal
  std::string error;
  bool stopped = false;  // ended by options.stop
  bool ended = false;    // without wait: it ended within watch_ms, with exit_code
  int signal = 0;        // with wait: the signal that ended the program (0 when it exited)
};
// Starts argv[0] with the arguments argv[1..]. Never through a shell. A bare
// name (no separator) is looked for beside the running executable first, so the
// suite's programs find each other where they are installed together, then on PATH.
start_result start(const std::vector<std::string>& argv, const start_options& options = {});
// Reaps the programs started without waiting that have ended (none is left a
// zombie), then, with report, calls the on_end of each reaped so far (of this
// call and of earlier ones without report). The number reaped by this call.
// A wait for a program reaps them too; the GUI layer calls it from its event
// loop.
int reap_ended(bool report = true);
// The folder of the running executable ("" when it cannot be told).
std::string executable_dir();
// Splits a command line into an argument vector: blanks separate arguments,
// double quotes group blanks into one argument and are removed; nothing else is
// special (no variables, redirections or pipes).
std::vector<std::string> split_command_line(std::string_view line);
// The inverse: arguments joined by blanks, those holding a blank (or empty ones)
// in double quotes.
std::string join_command_line(const std::vector<std::string>& argv);
// start(split_command_line(line), options).
start_result start_command(std::string_view line, const start_options& options = {});

// Replaces the way programs are started (tests fake outside programs);
// an empty function restores the real one.
using process_runner = std::function<start_result(const std::vector<std::string>&, const start_options&)>;
void set_process_runner(process_runner runner);
// Called while start() waits for a program: once at the start, about every
// 100 ms, and once after the end (the GUI layer repaints its windows there and
// drops the user's input); empty: no call.
enum class wait_phase { begin, tick, end };
void set_wait_hook(std::function<void(wait_phase)> hook);
// The hook installed, for runners that wait themselves.
void call_wait_hook(wait_phase phase);

}  // namespace kit::os
