// io_messages: the one channel through which programs tell the user about
// errors, warnings and information.
//
// The module is built twice on this one header, and each program links one
// build: the console build (io_messages_console.cpp, library talvanor::io_console)
// writes to standard output or to a unit the caller opened; the window build
// (on the GUI kit) shows modal message boxes and keeps a scrolling "Info Window".
// Procedures that only one build provides are declared here too, marked below;
// calling one from a program linked with the other build fails at link time,
// which is the intended diagnostic. The library modules never call this module:
// programs hand it the messages of the module error states.
//
// A unit argument names a unit the caller opened for writing (base/units.h); the
// module never opens or closes units. No procedure reports a failure.
#pragma once
#include <optional>
#include <string_view>

// ---- Both builds ----

// Console: four lines " ****", " **** ERROR: "+message, " ****", "  " to the unit,
// or to standard output without one. Window: a modal "Error Message" box, then
// the same four lines to the unit when one is given.
void error_message(std::string_view message, std::optional<int> unit = std::nullopt);

// Console: one line, two blanks and the message, to the unit or to standard
// output; when to_console is present (its value is not used) the line goes to
// standard output whatever the unit. Window: a modal "Information Message" box,
// then "  ", "  "+message, "  " to the unit when one is given; to_console is
// ignored there.
void info_message(std::string_view message, std::optional<int> unit = std::nullopt,
                  std::optional<int> to_console = std::nullopt);

// Console: the text without trailing blanks as one line on standard output.
// Window: appends that line to the "Info Window", opening it on first use; the
// editor kind (absent or 0: plain read-only view; 1: with a one-line input field)
// is read only by the call that opens the window. The console build ignores it.
void write_scroll_text(std::string_view text, std::optional<int> editor_kind = std::nullopt);

// ---- Console build only ----

// One line on standard output from the text without trailing blanks: "  " for a
// blank text; the text itself when its first or second character is "="; else
// " =>" glued to the text.
void print_mess(std::string_view text);

// Writes a line holding one blank, then the message (when given) without ending
// the line, and reads one line from standard input, which it discards.
void wait(std::optional<std::string_view> message = std::nullopt);

// ---- Window build only ----

// Modal "Warning Message" box; with a unit, then " ****", " **** WARNING: "+message,
// " ****" to the unit.
void warning_message(std::string_view message, std::optional<int> unit = std::nullopt);

// Modal Yes/No box with the question icon, titled by the first 80 characters of
// title. The answer is read from the kit (the button that closed the last box).
void question_message(std::string_view message, std::string_view title = {});

// As question_message, with the stop icon.
void stop_message(std::string_view message, std::string_view title = {});

// Closes the "Info Window" if it is open; afterwards info_window_handle is -1.
void close_scroll_window();

// Handle of the "Info Window", -1 while it is closed; callers only read it.
// Defined by the window build.
extern int info_window_handle;
