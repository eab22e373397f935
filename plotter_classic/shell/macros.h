// macros: the text, number, colour, plot-window and error-report helpers that
// every subsystem of the older plotter calls. Texts are the state's
// blank-padded texts; reals are single precision.
#pragma once
#include <string>
#include <string_view>

#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::macros {

// A formatted line without its line end.
std::string line_of(std::string s);
// Without its leading blanks (a TAB is a blank).
std::string left_adjusted(std::string_view t);
// Letters changed over the whole text, in place.
void lower_case(std::string& t);
void upper_case(std::string& t);
// Copies with the letters changed up to the last non-blank character.
std::string l_case(std::string_view t);
std::string u_case(std::string_view t);
// 1 for a letter a-z or A-Z, else 0.
int test_alpha_character(char c);
// "T" when the flag is not 0, else "F".
char verif_logical_item(int flag);
// Removes every occurrence of c. A blank is refused (nothing changes): the
// loop could not end on a blank-padded text.
void without_car(std::string& t, char c);
// Replaces every occurrence of old_text (trimmed) that starts at or before
// the last non-blank character by new_text. When new_text holds old_text the
// replacement is made once per occurrence of the original text (no endless
// loop).
void replace_car(std::string& t, std::string_view old_text, std::string_view new_text);
// While the first character is c, drops it. A blank c is refused.
void remove_character_left(char c, std::string& t);
// Splits a path at its last separator ("\" or "/"): the directory keeps the
// separator (empty when there is none), the name is the rest, trimmed. Case is
// kept.
void get_name_directory(std::string_view path, std::string& name, std::string& directory);
// Appends the extension (with its dot) when the name holds no ".".
void test_extension(std::string& name, std::string_view extension);
// Joins a directory and a file name. A blank directory gives the name alone
// (the current directory), never the root; a directory without a final
// separator gets one.
std::string join_path(std::string_view directory, std::string_view name);

// Words of a line: 1 plus one for every non-blank character after a blank
// (tabs count as blanks), from after the last double quote; a blank line
// gives 1 and read_ok 0. Unless skip_nan_check, a word "-NaN" is reported
// (" ==> Error reading: string  k is -NaN !!", caption "WARNING:") and gives
// read_ok 0; else read_ok 1.
int nombre_de_colonnes(std::string_view line, bool skip_nan_check = false);
// The next line of the unit, left-adjusted, that does not begin with "!".
// At the end of the file: read_ok 0 and an empty text (read_ok 1 otherwise).
std::string get_texte(int unit);
// Searches the unit from where it stands for a line holding the title (case
// blind); the title is lowered in place. found is 1 when that line does not
// begin with "!" or "#"; line holds the lowered line last read.
void recherche(int unit, std::string& title, int& found, std::string& line);
// Index of the first point of pattern current_pattern whose X is above x;
// index unchanged when there is none.
void determine_indice(float x, int& index);

// Decimals that show the fractional part of the value (single precision).
int determ_format(float value, int most = 8);
// The narrowest descriptor "(In)" or "(Fw.d)" for the value with d decimals.
std::string format_ecriture(float value, int decimals);
// The value as the shortest text for a dialog field: 0.05, 3, -2.5, 1.23000002.
std::string transf_variable_text_formate(float value);

// "RGB(r,g,b)" with each component in three columns.
std::string get_rgb_color(int colour);
// Reads "RGB(r,g,b)"; false (colour unchanged) when a component does not read
// or lies outside 0-255.
bool decode_rgb_color(std::string_view t, int& colour);

// Corrects a requested plot window against the data limits of the state.
void test_min_max(float& x1, float& x2, float& y1, float& y2);

// After a read: io_status 0 or negative gives read_ok 1; positive gives
// read_ok 0, a message box and (logging on) its copy in the log.
void gestion_des_erreurs(std::string_view file_name, std::string_view message = {});

}  // namespace vexmira::macros
