// mol_param: Trelisk, the molecule to rigid-body converter.
//
// Reads up to ten molecules of a keyword structure file (.zkf), each with the
// XYZ_Frame line that places it in the crystal, and the cell; converts every
// molecule into its fractional, Cartesian, spherical and Z-matrix forms and
// writes, for each molecule with a frame, three rigid-body blocks in the atom
// layout of the refinement program's control file, with the listings of the
// forms, to a .tpcr file. The state of the run is the program's own, global
// and alive for the whole run; the procedures work on it.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "base/fixed_text.h"               // text<N>: the file names
#include "base/small_matrix.h"             // vec3f: the frame points
#include "molecules/molecular_crystals.h"  // molecule, the readers, the converters
#include "text/crystal_types.h"            // crystal_cell

namespace mol_param {

inline constexpr int max_molecules = 10;

// 0, or 1 after a bad command line or an empty input name.
inline int command_error = 0;
// True when the command line had three or more arguments.
inline bool too_many_arguments = false;
inline text<150> input_file;
inline text<150> output_file;
inline int molecule_count = 0;
inline std::array<molecule, max_molecules> molecules;
// The frame points of each molecule (fractional) from its XYZ_Frame line.
inline std::array<vec3f, max_molecules> P1{}, P2{}, P3{};
inline std::array<bool, max_molecules> frame_given{};
inline bool cell_given = false;
inline crystal_cell cell;
// The fractional, Cartesian, spherical and Z-matrix forms of the molecule in hand.
inline molecule molF, molc, moln, molz;

// The names from the command line (0 to 2 arguments) or the console prompts.
void getinfo_command();
// Reads the molecules with their frames and the cell. False when the input
// file cannot be opened (the reason is on the console). The output file is
// opened (as a temporary beside it) once the first molecule has been read.
bool load_data();
// Converts and lists every molecule, writing the blocks of those with a frame.
void calculation();
// The three rigid-body blocks of the molecule whose forms molF, moln, molc and
// molz hold.
void write_tpcr();
// Closes the files; the output replaces the earlier one only when kept.
// False (the console names the file and the reason, the earlier output as it
// was) when the output could not be written whole.
bool close_files(bool keep = true);

// The whole run after init_command_line: names, reading, conversion, listing.
// Returns the process exit status (0 when the run completed).
int run_trelisk();

// Resets the state to that of the program's start.
void reset_state();

// The input and output names from the names as given: ".zkf" added to an
// input whose file name has no "."; a blank output takes the input's name;
// the output is cut at the first "." of its file name and ends ".tpcr".
// Dots in the folder part do not count.
void derive_file_names(std::string& input, std::string& output);

// Reads the lines of a .zkf text (lines separated by LF) as load_data does
// and converts them as calculation does, the output going to a scratch file;
// what the fuzz target calls. Returns the number of molecules read.
int fuzz_trelisk_input(std::string_view text);

}  // namespace mol_param
