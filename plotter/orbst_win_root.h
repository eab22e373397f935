// orbst_win_root: the handlers of Vexmira-2006's main window (commands of the
// menu, the tool bars and the navigation bar; mouse, expose, resize, close),
// of its text-editor child window and of the ClipBoard dialog 128; the start
// of other programs and the shutdown sequence.
#pragma once
#include <string>
#include <string_view>

#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// The last message (orbst_param_global.message) of the main window.
void ihand_winroot();
void ihand_wineditor();
void ihand_winrefle();

// The About dialog 103: the program's name, its version followed by its date.
void about();

// Stores the working directory in vexmira.dir (its first line; the older
// plotter's lines after it are kept), asks "Are you sure?" and, on Yes,
// writes the recent-file list, closes the window and stops the program.
void shutdown_sequence();

// The program start rule: program, a blank and the file (in double quotes
// when it holds a blank), started from its argument vector; a program that
// does not start gets a box naming it and the setting it comes from. A run
// waited for waits in the running box. False when it did not start, or when
// the user stopped it.
bool start_program(std::string_view program, std::string_view file, bool wait, std::string_view setting);
// A suite program: from the suite directory (QUORVEL) when it is there, else
// beside this executable, else the suite directory's path (or the bare name).
std::string suite_program(std::string_view name);
// The job base of last_pcr_file with ext, when the job is set, has a point
// and that file exists; "" otherwise.
std::string job_file(std::string_view ext);

}  // namespace vexmira2006
