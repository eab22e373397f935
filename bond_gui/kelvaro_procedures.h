// kelvaro_procedures: the job of the bond-valence program Kelvaro as the front
// end holds it (kelvaro_job), its keyword file <code>.zkf (reader and writer)
// and the import of a CIF into a new keyword file.
//
// Most values are kept as the texts the user typed: the front end checks only
// that the structure can be read and holds atoms; errors in the cell, atom and
// parameter texts show when Kelvaro reads the file. The window procedures of
// the module are in kelvarox.h.
//
//   kelvaro_job job;
//   init_values(job);
//   std::string message;
//   if (!read_zkf_file(job, "ab12.zkf", message)) error_message(message);
//   save_zkf_file(job, "ab12.zkf", message);      // a temporary, then renamed
#pragma once
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "atoms/atom_module.h"
#include "base/fixed_text.h"
#include "structure_files/io_formats.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

namespace kelvaro_procedures {

// The atom spin's and the parameter spin's upper limits.
inline constexpr int max_atoms = 450000;
inline constexpr int max_bvpar = 1024;

inline constexpr const char* default_dmax = "  3.200  0.000";
inline constexpr const char* default_tol = "   20.00";
inline constexpr const char* zero_atoms_text = "The number of atoms is zero!, Check the CIF file";

struct kelvaro_job {
  text<150> file_code;    // file name without folder and extension
  text<150> path_code;    // file name without extension, folder included
  text<150> work_dir;
  text<150> suite_dir;    // QUORVEL
  text<80> job_title;
  text<80> spg_text;
  text<130> cell_text;
  text<130> dmax_text{default_dmax};
  text<130> tol_text{default_tol};
  bool distance_flag = false;
  bool restraints_flag = false;
  int n_atoms = 0;
  std::vector<text<130>> atom_lines;
  int n_bvpar = 0;
  std::vector<text<80>> bvpar_lines;
  bool input_error = false;
  // The lines of the file read that the job has no field for (comments,
  // keywords of other programs, lines whose keyword no program reads), as
  // written, each with the number of atom lines before it: Save writes each
  // again after that atom, so that no line the person wrote is lost.
  std::vector<std::pair<int, std::string>> kept_lines;
  // What the last read warned of: lines whose keyword no program of the
  // suite reads (passed over, kept), a last line without its line end.
  std::vector<std::string> warnings;
  // What the library read from the last file.
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  file_list job_lines;
};

// The program's one job.
inline kelvaro_job job;

// Back to the defaults: texts blank, DMAX and TOL their default texts, both
// line arrays freed, both counts 0, input_error off (suite_dir and work_dir
// stay).
void init_values(kelvaro_job& j);

// The two DMAX limits shown again: 2F6.3 of the numbers after "DMAX", kept
// apart (a value too wide, or one that would run into the first, takes the
// narrowest field with a blank before it); nothing when two numbers cannot be
// read there.
std::optional<std::string> dmax_shown(std::string_view line);
// The tolerance shown again: F8.3 of the number after "TOL", kept apart in the
// same way; nothing when none can be read.
std::optional<std::string> tol_shown(std::string_view line);

// Reads a keyword file into the job (the library's keyword reader for the
// structure, then the lines for the texts and the program's keywords). False
// with the library's message, or the zero-atom message, when the structure
// cannot be read or holds no atom, and with a message naming the line when a
// DMAX or TOL line does not hold its numbers; the job then keeps its values.
bool read_zkf_file(kelvaro_job& j, const std::string& file, std::string& message);

// The keyword file of the job, line by line, as save_zkf_file writes it.
std::vector<std::string> zkf_lines(const kelvaro_job& j);
// Writes zkf_lines to the file through a temporary beside it, renamed over the
// file only when it was written whole. False with a message otherwise (the old
// file is then untouched).
bool save_zkf_file(const kelvaro_job& j, const std::string& file, std::string& message);

// Reads the CIF (the library's CIF reader) and writes its structure as a new
// keyword file: the title line naming the CIF (cif_name), the structure by
// write_zkf, DISTANCE and the default DMAX line; through a temporary, renamed
// at the end. False with the library's message, the zero-atom message or a
// write failure; nothing is then written.
bool import_cif(kelvaro_job& j, const std::string& cif_file, const std::string& cif_name,
                const std::string& zkf_file, std::string& message);

// Writes text to file through file + ".tmp", renamed at the end.
bool write_whole_file(const std::string& file, const std::string& text, std::string& message);

}  // namespace kelvaro_procedures
