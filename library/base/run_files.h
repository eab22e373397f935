// run_files: the inputs a console run has read and the results it names,
// remembered so that no result of the run is ever written over one of its
// inputs (a person who names the reflection file p21n.int beside a job whose
// results are p21n.out, p21n.int and p21n.rej; a result name that is a link
// to, or another name of, an input).
//
// Two files are the same when they are on one device with one inode, when
// their paths are one once links and "." and ".." are resolved, or when their
// names differ only in letter case in a folder that folds case (it is asked:
// both spellings name something, its listing holds one). Only console
// runs (unit_catch_interrupts called) are watched: a window program that
// reads a file and saves it again edits it on purpose.
//
// The units call these themselves (every input opened for reading, checked by
// unit_input_file or read by read_text_lines; every result staged, kept by
// unit_keep_earlier or opened for writing), so a console program needs no
// call of its own; a program that reads or writes by its own means may call
// them.
#pragma once
#include <string>

// An input the run reads (path as the run names it). In a console run, when
// it is the same file as a result named so far, the run ends at once with
// status 1 and the line of run_files_clash_text, nothing written over it.
void run_note_input(const std::string& path);
// A result the run is about to write (path as the run names it). In a console
// run, when it is the same file as an input read so far, the run ends at once
// as run_note_input's does. remember: keep it for the inputs opened later
// (false for a listing the run writes at once: it is the run's own from then
// on, and reading it back is no input). When an earlier file stands there
// that the running user may not write (read-only as its owner set it; root
// as the system lets it), the run ends at once with status 1 and the line of
// run_files_protected_text, the earlier files as they were.
void run_note_result(const std::string& path, bool remember = true);
// The result is in place (written: committed) or given up: inputs read from
// now on may be it. A file the run has written is no input of it when the
// run reads it back (to list or export it) and writes it again.
void run_forget_result(const std::string& path, bool written);
// True when the two paths name one file (or one name once resolved), without
// ending anything: for a program that says it in its own words (a window's
// box). Any two paths, console run or not.
bool run_same_file(const std::string& a, const std::string& b);
// The words of that end: "The result p21n.int is the same file as the input
// p21n.int: the run stops without writing it, the input kept as it is".
std::string run_files_clash_text(const std::string& result, const std::string& input);
// "The file p21n.int is protected (read-only for this run): the run stops
// without writing it, the earlier file kept as it is".
std::string run_files_protected_text(const std::string& result);

// For an input the program is about to call missing: true when something is
// there that is no regular file (a folder, a named pipe, a device, a socket),
// said in its one line on the console (" => The input x is not read: Is a
// folder, not a file"; a pipe or a device said once, as the units say it);
// the program then says no line of a missing file. False when the path is a
// regular file or nothing is there.
bool unit_input_is_no_file(const std::string& path);
