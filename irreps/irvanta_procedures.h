// irvanta_procedures: the input file of the representation analysis as the
// front end holds it (irvanta_parameters), its reader and its writer.
//
// The front end keeps one title, one symmetry field (a space-group symbol or a
// list of generators), k with its zone label, the kind of vector, the CEL
// option and up to ten atoms of four-character names, given either one per
// site (ATOM) or as explicit sublattice positions (SUBL).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"

namespace irvanta_procedures {

inline constexpr int max_front_atoms = 10;

struct front_atom {
  text<4> name;
  float x = 0, y = 0, z = 0;
};

// The front end's data (one instance for the whole run).
struct irvanta_parameters {
  text<150> path;               // input file with its directory, without extension
  text<150> code;               // names the input and result files
  text<150> working_directory;
  text<150> suite_directory;    // QUORVEL
  int error_flag = 0;
  text<80> title;
  text<80> symmetry;            // SPGR symbol or GEN generators
  text<2> zone_label;
  int polar = 1;                // 1 polar, 0 axial
  int cell_option = 0;          // 1: CEL
  int sublattice_mode = 0;      // 1: SUBL blocks, 0: ATOM lines
  vec3f k{};
  std::array<front_atom, max_front_atoms> atoms{};
  int n_atoms = 0;
  // What the last read warned of (a last line without its line end), "" when nothing.
  std::string warning;
};

inline irvanta_parameters parameters;

// Defaults; the sublattice mode keeps its value.
void init_values(irvanta_parameters& p);

// Reads an input file already open on unit, from its first line to its end.
// What the program refuses is refused here too, naming the line: a KVEC, ATOM
// or sublattice position that does not read (NaN and values beyond 1000
// included), a sublattice count that does not read or exceeds 48, a file that
// ends within a sublattice, a file without any keyword (empty, binary). So is
// a file without a KVEC line, an ATOM or SUBL line before the first KVEC. So is
// a file the front end cannot hold (more than ten atoms, a name or a
// sublattice label of more than four characters): false, with the reason in
// message, and p holds what was read before. A line of a keyword the front
// end does not know and a last line without its line end are read past and
// said in p.warning (a line each).
bool read_smb_file(int unit, irvanta_parameters& p, std::string& message);
// The lines (1-based) of a keyword the front end's reader does not know: not
// a comment, a number or a position line of a SUBL block. A tab is a blank.
std::vector<int> unknown_smb_lines(const std::vector<std::string>& lines);
// The same on the lines of a file (the entry point for a fuzz target).
bool read_smb_lines(const std::vector<std::string>& lines, irvanta_parameters& p, std::string& message);

// Writes <file> from p (through a temporary renamed over the old file).
// False with a message when the file cannot be written.
bool save_smb_file(const std::string& file, const irvanta_parameters& p, std::string& message);

}  // namespace irvanta_procedures
