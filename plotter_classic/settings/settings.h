// The settings file vexmira.set: its reader, and the reading of vexmira.dir
// that follows every reading.
#pragma once
#include <string_view>

namespace vexmira {

// Reads settings_file into the state (defaults where the file or a section
// is missing); show_messages 1 lets it warn (start-up), 0 keeps it quiet
// (re-initialisations).
void read_vexmira_set(int show_messages);
// The log of an earlier run is deleted by the first reading only; tests make
// the next reading a first one again.
void forget_log_clearing();

// One font line ("label:  typeface(20) 5X size(I3) 4(10X, T/F)"): a new font
// in `font`; unchanged when the line holds nothing after its colon or does not read.
void read_font_params(std::string_view line, int& font);
// One legend line ("label: x y angle"): false, values unchanged, when nothing
// follows the colon; ok 0 when they do not read.
bool read_legende_positions(std::string_view line, float& x, float& y, float& angle, int& ok);
// One colour line ("label: RGB(r,g,b)" or an integer after the colon): ok 0
// when it does not decode; a blank value changes nothing.
void read_color(std::string_view line, int& colour, int& ok);
// The command line (up to three words): a file to load, "last", a command
// file or a buffer list; nothing without arguments.
void ligne_commande();
// The format number of a file name by its extension (case blind); unchanged
// when the extension is not one of the table.
void get_numero_format(std::string_view name, int& format);
// ok 1 for a format number the command line and command files accept.
void test_format(int format, int& ok);
// Reads data_file_name with the reader of the format; error 1 only for a
// number outside the numbering.
void lecture_fichier_cmd(int format, int& error);
// Carries out a command file (FILE, SAVE_AS_XY, SAVE_AS_INSTRM_0 and the
// single-peak fits) without a window; returns at its end, at a blank line or
// at the first error (shown in a box).
void run_command_file(std::string_view name);

// Not built yet (settings_pending.cpp): choosing another settings file, and
// writing the settings in use back to it.
void open_settings_file();
void save_vexmira_setup();

}  // namespace vexmira
