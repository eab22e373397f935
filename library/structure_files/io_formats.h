// io_formats: crystal structures read from text files (keyword structure
// files, CIF, SHELX) into a cell, a space group and atoms, or a crystal of
// free atoms and molecules; the job block of a keyword structure file.
//
// Conventions of the module:
//   - A file is first loaded whole into lines of 132 characters (a longer line
//     is cut, a shorter one blank-padded); every reader then searches those
//     lines. Line numbers count from 1; a range n_ini..n_end is inclusive and
//     never reaches past the last line.
//   - Keywords are the first word of a line, compared without regard to case;
//     blank lines and lines whose first non-blank character is "!" or "#" are
//     passed over (the keyword services of text/string_utilities.h).
//   - One module error state (err_form, err_form_mess): every entry point and
//     every line reader clears it first; a failing reader sets it and returns.
//   - Displacement values: after an assembly every anisotropic atom holds beta
//     coefficients in u and in u_sigma (u_type "beta").
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "atoms/atom_module.h"          // atom_type, atom_list
#include "atoms/geom_calculations.h"    // point_list
#include "base/error_state.h"           // set_error
#include "base/fixed_text.h"            // text<N>
#include "base/small_matrix.h"          // mat3f, vec3f
#include "molecules/molecular_crystals.h"  // molecule, molecular_crystal
#include "symmetry/crystallographic_symmetry.h"  // space_group
#include "text/crystal_types.h"         // crystal_cell

// ==== ERROR STATE ====

inline thread_local bool err_form = false;
inline thread_local text<150> err_form_mess;
// Warnings of the last CIF, SHELX or keyword-file assembly: the file was read, but with
// something its reader should be told (an anisotropic record for no atom, a
// symbol that disagrees with the operators, a label cut to the record's
// length). Emptied when an assembly starts; callers show them.
inline thread_local std::vector<std::string> io_formats_warnings;

// err_form = false, err_form_mess = 150 blanks.
void init_err_form();

// ==== RECORDS ====

// One line of a structure file as the readers hold it.
using file_line = text<132>;

// A file held in memory: line(i), i = 1..nlines.
struct file_list {
  int nlines = 0;
  std::vector<file_line> line;

  file_line& operator()(int i) { return line[static_cast<std::size_t>(i - 1)]; }
  const file_line& operator()(int i) const { return line[static_cast<std::size_t>(i - 1)]; }
};

// A pair of limits.
struct value_range {
  float low = 0;
  float high = 0;
};

// The job block of a keyword structure file: title, phases, patterns with
// their kinds and ranges, command lines. Entry k of every per-pattern array
// belongs to pattern k (index k - 1).
struct job_info {
  text<120> title;
  int n_phas = 0;
  int n_patt = 0;
  int n_cmd = 0;
  std::vector<text<16>> Patt_typ;
  std::vector<text<128>> Phas_nam;
  std::vector<text<128>> cmd;
  std::vector<value_range> range_stl;     // sin(theta)/lambda, 1/A
  std::vector<value_range> range_q;       // 4 pi sin(theta)/lambda
  std::vector<value_range> range_d;       // d-spacing, A
  std::vector<value_range> range_2theta;  // degrees
  std::vector<value_range> range_Energy;
  std::vector<value_range> range_tof;
  std::vector<value_range> Lambda;        // low: lambda1, high: lambda2 (A)
  std::vector<float> ratio;               // intensity ratio lambda2 / lambda1
  std::vector<float> dtt1;
  std::vector<float> dtt2;
};

// Empties the thirteen arrays; the counts and the title stay.
void clear_job_info(job_info& job);

// ==== ENTRY POINTS ====

// Reads the structure of a file: mode "cif" (first three letters, any case)
// CIF, "shx" SHELX, anything else (none included) a keyword structure file.
// phase (default 1) chooses the phase or data block. The job block is read
// only from keyword structure files; file_lines, when given, receives every
// line of the file (also when the reading fails).
void readn_set_xtal_structure_split(std::string_view filename, crystal_cell& cell, space_group& spg,
                                    atom_list& atoms, std::optional<std::string_view> mode = std::nullopt,
                                    std::optional<int> phase = std::nullopt, job_info* job = nullptr,
                                    file_list* file_lines = nullptr);

// As readn_set_xtal_structure_split, into a crystal of free atoms and
// molecules; a keyword structure file also gives its molecule blocks.
void readn_set_xtal_structure_molcr(std::string_view filename, molecular_crystal& crystal,
                                    std::optional<std::string_view> mode = std::nullopt,
                                    std::optional<int> phase = std::nullopt, job_info* job = nullptr,
                                    file_list* file_lines = nullptr);

// ==== KEYWORD STRUCTURE FILE: RANGE READERS ====
// Each searches lines n_ini..n_end for the first line whose first word begins
// with its keyword and reads the numbers after that word; the numbers end at
// the first word that is not one (a trailing comment is allowed).

// "CELL a b c alpha beta gamma", each with an optional deviation; the cell is
// built with the frame "A". Not exactly six numbers: " Bad Cell Parameters...".
void read_file_cellt(std::span<const file_line> lines, int n_ini, int n_end, crystal_cell& cell);
// The six CELL values without deviations.
void read_file_cellc(std::span<const file_line> lines, int n_ini, int n_end, std::array<float, 6>& celda);
// The text after SPGR (after SUBG with sub), case kept; none or blank:
// " Problems reading the Space Group symbol/number" and a blank text.
void read_file_spg(std::span<const file_line> lines, int n_ini, int n_end, std::string& spg_symb, bool sub = false);
template <std::size_t N>
void read_file_spg(std::span<const file_line> lines, int n_ini, int n_end, text<N>& spg_symb, bool sub = false) {
  std::string s;
  read_file_spg(lines, n_ini, n_end, s, sub);
  spg_symb = s;
}
// WAVE: none 1.54056, 1.54056, 0; one value both wavelengths, ratio 0; two
// values with ratio 0.5; three as read (further values are ignored).
void read_file_lambda(std::span<const file_line> lines, int n_ini, int n_end, float& v1, float& v2, float& v3);
// RNGSL: none 0 to 1; one value 0 to it; two values as read (further ones ignored).
void read_file_rngsintl(std::span<const file_line> lines, int n_ini, int n_end, float& v1, float& v2);
// TRANS: a matrix by rows and an origin, exactly twelve numbers, else
// " Bad matrix/origin setting...".
void read_file_transf(std::span<const file_line> lines, int n_ini, int n_end, mat3f& matrix, vec3f& origin);
// The ATOM lines (columns 1 to 4) of the range, each with the anisotropic line
// right after it, into atoms(1), atoms(2), ... of an array that has room for
// every ATOM line; natoms = the atoms read. The first line that fails stops
// the reading with its message (the atoms before it stay).
void read_file_atomlist(std::span<const file_line> lines, int n_ini, int n_end, atom_list& atoms);
// The ATOM lines as named points (tag 0) into an allocated point list; np =
// the points read. The first line that fails stops the reading.
void read_file_pointlist(std::span<const file_line> lines, int n_ini, int n_end, point_list& pl);

// ==== KEYWORD STRUCTURE FILE: LINE READERS ====

// "ATOM label species x y z [B [occ [moment [charge]]]]": label up to 10
// characters, species up to 5 (chem_symbol and scatt_symbol from it), the
// charge from the species when none is given.
void read_atom(std::string_view line, atom_type& atom);
// "U_IJ|B_IJ|BETA u11 u22 u33 u12 u13 u23", each with an optional deviation;
// u_type = ulabel, th_type "aniso".
void read_uvals(std::string_view line, atom_type& atom, std::string_view ulabel);
// "CELL a b c alpha beta gamma" from one line, without deviations.
void read_cell(std::string_view line, std::array<float, 6>& celda);

// ==== KEYWORD STRUCTURE FILE: ASSEMBLY ====

// The cell, the space group and the atoms of phase phase (default 1) of a
// keyword structure file held in lines(1..n); the job block of the phase when
// job is given. Multiplicities from the group, anisotropic values as betas.
void readn_set_xtal_zkf(std::span<const file_line> lines, int n, crystal_cell& cell, space_group& spg,
                        atom_list& atoms, std::optional<int> phase = std::nullopt, job_info* job = nullptr);

// The molecule blocks (MOLE, MOLEX) of the whole file into crystal.Mol, each
// with its XYZ_FRAME line when one follows; mol_count = the molecules read.
// crystal.cell must be set.
void readn_set_xtal_zkf_molec(std::span<const file_line> lines, int n, molecular_crystal& crystal);

// ==== JOB BLOCK ====

// The job keywords (TITLE, NPATT, PHASE_, PATT_, CMDL) of lines n_ini..n_end.
// A PATT_ line that does not read sets the module error state naming the line.
void get_job_info(std::span<const file_line> lines, int n_ini, int n_end, job_info& job);

// ==== CIF PARSER ====
// CIF 1.1 as other software writes it: data blocks, save frames (passed over),
// items and loops in any column order, values spanning lines, quoted values
// (' or ", closed only by a quote before white space), semicolon text fields,
// comments, "?" and ".", CR LF line ends. Names are compared without regard
// to case, and the dotted names of newer dictionaries ("_cell.length_a") as
// the classic ones.

// One value: its text (without quotes; a text field without its semicolons
// and with its lines joined by line ends) and the line it starts on.
struct cif_value {
  std::string text;
  int line = 0;
  bool quoted = false;      // written in quotes or as a text field
  bool text_field = false;
  // "?" or "." unquoted: the value is not known or does not apply.
  bool is_null() const { return !quoted && (text == "?" || text == "."); }
};

// A single item (name in lower case, "." read as "_").
struct cif_item {
  std::string name;
  cif_value value;
  int line = 0;
  std::string spelled;  // the name in lower case as written, its dot kept
};

// A loop: its names (lower case) and its values row by row.
struct cif_loop {
  std::vector<std::string> names;
  std::vector<std::string> spelled;  // each name in lower case as written
  std::vector<cif_value> values;
  int line = 0;      // the loop_ line
  int last_line = 0; // the line of its last value
  int rows() const { return names.empty() ? 0 : static_cast<int>(values.size() / names.size()); }
  // Column (0-based) of the name, or -1.
  int column(std::string_view name) const;
  const cif_value& at(int row, int col) const {
    return values[static_cast<std::size_t>(row) * names.size() + static_cast<std::size_t>(col)];
  }
};

// A data block: its name (after "data_") and its first line.
struct cif_block {
  std::string name;
  int line = 0;
};

// A parsed file (or range of lines). Items and loops are kept in file order
// with their lines; blocks mark where each data block starts. A file without
// any data_ line is one block from line 1.
struct cif_document {
  std::vector<cif_block> blocks;
  std::vector<cif_item> items;
  std::vector<cif_loop> loops;
  bool ok = true;
  std::string error;  // the first syntax error, naming its line
  int error_line = 0;
};

// Parses lines first..last (1-based) of the array. A syntax error (an
// unterminated quote or text field, a loop whose values are not a multiple of
// its names, a value where a name is due, a name without a value) ends the
// parsing: ok false, and what came before it is kept.
// With keep given, a loop for whose names it is false is read for its
// syntax and its lines, its values not kept (rows() 0): the loops of a
// powder profile or of reflections beside a structure that is read.
using cif_loop_filter = bool (*)(const std::vector<std::string>& names);
void cif_parse(std::span<const std::string> lines, int first, int last, cif_document& doc,
               cif_loop_filter keep = nullptr);
// Hands the document's large value arrays, emptied, to the next parses of
// this thread (the document keeps its other contents).
void cif_recycle(cif_document& doc);

// ==== CIF ITEM READERS ====
// Each parses the lines from n_ini to the end of the array and uses the items
// whose name stands on lines n_ini..n_end; n_ini moves to the line of the item
// found. Both families of names are known (_symmetry_* and _space_group_*).

// The six cell values (default 1, 1, 1, 90, 90, 90) and their deviations.
void read_cif_cell(std::span<const std::string> lines, int& n_ini, int n_end, std::array<float, 6>& cell,
                   std::array<float, 6>* sigma = nullptr);
// _diffrn_radiation_wavelength (default 0.71073).
void read_cif_lambda(std::span<const std::string> lines, int& n_ini, int n_end, float& lambda);
// _cell_formula_units_Z (default 0).
void read_cif_z(std::span<const std::string> lines, int& n_ini, int n_end, float& z);
// _publ_section_title (blank when absent, "?" or "#").
void read_cif_title(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title);
// The Hall symbol (blank when absent or unknown).
void read_cif_hall(std::span<const std::string> lines, int& n_ini, int n_end, std::string& hall);
// The Hermann-Mauguin symbol, its setting suffix rewritten ("F d -3 m Z" gives
// "F d -3 m", "R -3 m R" "R -3 m:R", "P n n n S1" "P n n n:1"; no blank before
// the colon).
void read_cif_hm(std::span<const std::string> lines, int& n_ini, int n_end, std::string& hm);
// The operators of the symmetry loop (_symmetry_equiv_pos_as_xyz or
// _space_group_symop_operation_xyz), at most oper.size(); n_oper the number stored.
void read_cif_symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_oper,
                   std::span<std::string> oper);
// The species of _chemical_formula_sum and their counts (at most elem.size()).
void read_cif_cont(std::span<const std::string> lines, int& n_ini, int n_end, int& n_elem,
                   std::span<std::string> elem, std::span<float> counts = {});
// The atom-site loop (label, type, coordinates, occupancy, U or B iso) and the
// anisotropic loop (U or B), each record given to the atom of the same label.
// No loop with the three coordinates: " Error reading atoms".
void read_cif_atom(std::span<const std::string> lines, int& n_ini, int n_end, int& natoms, atom_list& atoms);

// ==== CIF AND SHELX ASSEMBLIES ====

// Data block `block` (default 1; the first block is the first not named
// "global") of a CIF: cell, group (H-M, else Hall, else operators; operators
// that differ from the symbol's group build it), atoms with multiplicities,
// occupancy x multiplicity / general multiplicity and betas.
void readn_set_xtal_cif(std::span<const std::string> lines, int n, crystal_cell& cell, space_group& spg,
                        atom_list& atoms, std::optional<int> block = std::nullopt);

// ==== SHELX ITEM READERS ====
// Instruction and result files (.ins, .res) as the SHELX programs write
// them: lines read to 80 characters, instructions known by the first four
// letters of their first word, "=" at the end of a line continues it on the
// next, REM lines and "!" comments passed over. Each reader looks from line
// n_ini to n_end and moves n_ini to the line it used, so that a chain of
// readers takes the instructions in the SHELX order (TITL, CELL, ZERR, LATT,
// SYMM, SFAC, UNIT, FVAR, atoms). Bad values set the module error naming
// the line.

// The text after TITL (blank when there is none).
void read_shx_titl(std::span<const file_line> lines, int& n_ini, int n_end, std::string& title);
// CELL lambda a b c alpha beta gamma (any other count is ignored: the cell
// stays zero), then from that line ZERR Z and six sigmas.
void read_shx_cell(std::span<const file_line> lines, int& n_ini, int n_end, std::array<float, 6>& cell,
                   std::array<float, 6>* sigma = nullptr, float* lambda = nullptr, int* z = nullptr);
// The lattice code of LATT (1 without one): sign + centric, magnitude 1 P,
// 2 I, 3 R, 4 F, 5 A, 6 B, 7 C.
void read_shx_latt(std::span<const file_line> lines, int& n_ini, int n_end, int& latt);
// Every SYMM operator from n_ini on; n_ini the line after the last one.
void read_shx_symm(std::span<const file_line> lines, int& n_ini, int n_end, int& n_oper,
                   std::vector<std::string>& oper);
// The species of every SFAC line (the long form, a species with its
// coefficients, gives one), then the numbers of UNIT when counts is given.
void read_shx_cont(std::span<const file_line> lines, int& n_ini, int n_end, int& n_elem,
                   std::vector<std::string>& elem, std::vector<float>* counts = nullptr);
// The values of every FVAR line before HKLF or END (one value 1.0 without).
void read_shx_fvar(std::span<const file_line> lines, int& n_ini, int n_end, int& n_fvar, std::vector<float>& fvar);
// The atom lines from n_ini to HKLF or END: label (cut to four characters),
// species number (0 to the number of species; 0 a blank symbol), x, y, z,
// then sof, then Uiso or U11 U22 U33 U23 U13 U12. Free-variable codes
// 10m + p decode (m = 1 fixed p; m >= 2 p fv(m), negative p (1 - fv(m)));
// a Uiso from -5 to -0.5 is that multiple of the Ueq of the last non-hydrogen
// atom before it. Occupancy 1 and U 0.05 when not given; n_ini is not moved.
void read_shx_atom(std::span<const file_line> lines, int& n_ini, int n_end, int n_fvar, std::span<const float> fvar,
                   std::span<const std::string> elem, const crystal_cell& cell, atom_list& atoms);

// ==== SHELX ASSEMBLY ====

// The cell (with its sigmas), the group (SYMM with the LATT centring and
// inversion) and the atoms of a SHELX file held in lines(1..n): multiplicities
// from the group, occupancies as the sof stands (it already carries the site's
// multiplicity), anisotropic values as betas. No cell, a bad LATT or a group
// that does not build set the module error.
void readn_set_xtal_shx(std::span<const file_line> lines, int n, crystal_cell& cell, space_group& spg,
                        atom_list& atoms);

// ==== TEMPLATES ====

// A CIF submission form with "?" placeholders: kind 0 single crystal, 1
// powder (other kinds: the items common to both); the block code names the
// structure's data block (blank: "data_?"). Written through a temporary; a
// file that cannot be written sets the module error.
void write_cif_template(std::string_view filename, int kind, std::string_view code);
// The data block of a powder profile ("data_profile") with its loop of
// placeholders; block 0 writes "_pd_block_id ?", else the number.
void write_cif_powder_profile(std::string_view filename, int block);

// A SHELX instruction file to complete: TITL, CELL (wavelength, cell), ZERR
// (Z, sigmas), LATT (+ centric at the origin, - otherwise, times 1 P, 2 I,
// 3 R, 4 F, 5 A, 6 B, 7 C), SYMM for each operator but the identity (every
// operator, the centre's included, when the centre is off the origin), empty
// SFAC and UNIT, then by kind: 0 PATT, 1 TREF, 2 L.S./FVAR/WGHT/FMAP and one
// line per atom (label, species 0, x, y, z, 10 + occupancy); HKLF 4 and END.
// Written through a temporary; a file that cannot be written sets the
// module error.
void write_shx_template(std::string_view filename, int kind, std::string_view title, float lambda, int z,
                        const crystal_cell& cell, const space_group& spg, const atom_list& atoms);

// ==== FUZZ ENTRY POINT ====

// Reads the bytes as the lines of a keyword structure file (every phase and
// the molecules, with the job block). For the fuzz target.
void fuzz_read_zkf(const std::uint8_t* data, std::size_t size);
// Reads the bytes as a CIF: the parser, every item reader and the assembly of
// the first blocks. For the fuzz target.
void fuzz_read_cif(const std::uint8_t* data, std::size_t size);
// Reads the bytes as a SHELX file: the assembly and every reader in a chain.
void fuzz_read_shx(const std::uint8_t* data, std::size_t size);
