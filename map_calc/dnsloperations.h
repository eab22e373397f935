// dnsloperations: the steps of Dunsil's run that read and write files: the
// command line, the control file, the data checks with the atoms and
// reflections files, the binary map file, and the run itself.
//
// Every step clears dnslparametros::err_dnsl when it starts and sets it when
// it fails, after writing its own message (to the console before the listing
// is open, to the listing after).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"  // space_group
#include "text/crystal_types.h"                  // crystal_cell
#include "map_calc/dnslrecords.h"                // the stored records of the binary map file

namespace dnsloperations {

// The job state at its initial values; an empty atom list with room for 800.
void init_var();

// The file names from the command line (init_command_line first), or from two
// prompts on the console when there is no argument.
void getinfo_command();
// The names of a run given the control-file name and, when not empty, the
// listing name: the control file gets ".inp" when its file name has no ".";
// the stem is the name up to and including the first "." of the file name
// (a "." in a folder name does not count). Sets file_inp, file_out,
// file_fou, file_pks and file_bin.
void derive_names(std::string_view control, std::string_view listing);

// Opens the control file and creates the listing.
void open_files();
// Reads the control file into the job state; opens the data files it names.
void load_data();
// Checks the job, reads the atoms and the reflections, fixes the s range and
// the grid.
void testing_data();
// Writes the binary map file.
void generate_filebin();
// Renames the staged peak and map files over those of an earlier run, all or
// none, once the listing written so far is whole; on a failure the error is
// said on the console and in the listing and err_dnsl is set.
void commit_results();
// Frees the map and the peak list.
void deallocating_array();
// Closes every file of the run.
void close_files();

// The whole run on the command line given to init_command_line: the steps in
// order while no error is set, then freeing, the closing block and closing.
// Returns the exit status: 0 when the run ended "finished OK", 1 when it ended
// "in Error".
int run_dunsil();

// The grid of one axis from the largest |index| hm of the expanded list and
// the cell length a: four points per angstrom, more than 2 hm, raised to a
// power of two from 8.
int auto_grid(int hm, float a);
// A value raised to the smallest power of two not below it, 8 at least; a
// value above 2^20 stays.
int raise_power2(int n);

// Entry points for a fuzz target: the control file, the atoms file and the
// reflections file given as texts (each written to a scratch folder by the
// caller), read as a run reads them. Returns err_dnsl.
bool read_job_files(const std::string& control_path);

}  // namespace dnsloperations
