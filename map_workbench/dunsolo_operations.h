// dunsolo_operations: the Fourier control file of the workbench: its writer
// (fourier_filesave, over the lines of control_lines) and its reader
// (lee_datos), and the file-name rules the workbench shares with Dunsil.
#pragma once
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "map_workbench/dunsolo_parametros.h"

namespace dunsolo {

// The lines of the control file of a job, each without its line end. The
// names are written as the job holds them (fourier_filesave makes them
// relative to the control file's folder first).
std::vector<std::string> control_lines(const job_state& j);

// A real in Fw.d, an integer in Iw; a number that would fill its field (or
// overflow it) gets a field just wide enough for it and a leading blank, so
// that numbers written side by side never run together.
std::string real_field(float v, int w, int d);
std::string int_field(int v, int w);

// The words of the "Form" line: h k l fo fc si ph a b by column.
std::string column_words(const std::array<int, 9>& col_pos);
// True when the columns in use are exactly 1..n (no gap, no column twice):
// only then do the written words keep every column where the file has it.
bool columns_fill(const std::array<int, 9>& col_pos);

// Dunsil reads 80 columns of a line: the longest names its file lines keep.
inline constexpr std::size_t max_reflections_name = 70, max_atoms_name = 69;

// Asks for the file name and writes the job (temporary file, then renamed).
// job_error on failure, job_cancelled when a chooser is cancelled.
void fourier_filesave();

// Reads a control file into the job state (job_error on a malformed
// directive, with a box naming the line). `source` names the file in it.
void lee_datos(std::istream& in, std::string_view source = {});

// ---- File-name rules ----
// Position of the file name in a path (after the last "/" or "\").
std::size_t name_start(std::string_view path);
std::string folder_of(std::string_view path);   // "" when the path has none
std::string file_of(std::string_view path);
// The path up to and including the first "." of its file name (Dunsil's stem),
// or the path and a "." when the file name has none.
std::string stem_first_dot(std::string_view path);
// The extension after the last "." of the file name, lower case ("" none).
std::string last_extension(std::string_view path);
bool has_dot(std::string_view path);  // in the file name
// A name of the job as a path: as it is when absolute, else under work_dir
// (when set).
std::string job_path(std::string_view name);
// The control file's listing and binary map as Dunsil names them.
std::string dunsil_listing(std::string_view inp);
std::string dunsil_map(std::string_view inp);

}  // namespace dunsolo
