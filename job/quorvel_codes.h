// quorvel_codes: the code words of the job's refinable values and their
// numbering into refined parameters.
//
// A code word c = sign(m)*(10*p + |m|) holds the refined-parameter number p
// (0: not refined) and the multiplier m. In code-word form each code slot
// holds c; in decoded form (job.codes_decoded 1) it holds m and the
// parameter-number slot holds p. mod_codes decodes (and with Aut numbers
// automatically), restore_codes rebuilds the code words.
//
// The five families of values, each value with a code slot and a parameter
// number: pattern values (222 per pattern), phase-pattern values (350 per
// phase and pattern), propagation-vector components, magnetic-domain values
// (population and chirality population of each domain of a phase's domain
// set; their parameter numbers held as reals) and atom values (64 per atom).
#pragma once
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "symmetry/crystallographic_symmetry.h"

// ==== MODULE STATE ====
inline int highest_param = 0;  // the highest parameter number in use after mod_codes

// Decodes every code word, numbers automatically where the job asks for it
// (Aut, or a pattern left out of the refinement), records highest_param and
// sets job.codes_decoded. A code word whose parameter number exceeds the
// maximum (job.dims.max_params) changes nothing at all: the job stays in
// code-word form and the text utilities' error state holds code 100 with two
// lines. The error state is cleared first.
void mod_codes();
// Rebuilds every code word from its parameter number and multiplier (0 for a
// value without a number while Aut is 0) and clears job.codes_decoded. A job
// already in code-word form is left alone.
void restore_codes();
// The highest parameter number carried by the code words (code-word form).
void get_code_max(int& max);
// Sets the fixed-structure flag of each phase none of whose atom values and
// further parameters carries a parameter number (decoded form).
void check_structure_codes();

// Steps of mod_codes.
// The decoding pass: exclusion flags, atoms (treat_atomcodes), vectors,
// domains, then per pattern the phase-pattern and pattern values. max becomes
// the highest parameter number met. False, with nothing changed, when a code
// word names a parameter above the maximum (the error state is then set).
bool treat_codes(int& max);
// Decodes the atoms of one phase (atoms offset+1 .. offset+nat) and sets its
// atom-line kind; applies the helical rules.
void treat_atomcodes(int phase, int nat, int offset, int& max, int excluded);
// Renumbers the parameters of a decoded job into 1..count, numbering fresh
// refined values; n is the highest number treat_codes found.
void modify_codes(int n);

// A code word of parameter p and multiplier m; the parts of a code word.
float code_word(int p, float m);
void split_code(float c, int& p, float& m);

// ==== SYMMETRY CONSTRAINTS ====
// The rules that tie code words (in code-word form) by the symmetry of a phase
// or of one atom, and hand out new parameter numbers: each takes the running
// highest parameter number n and raises it by one for every number it gives.
// The limits of "refined" differ from rule to rule (quorvel_code_limits.h).

// Six betas: beta11, beta22, beta33, beta12, beta13, beta23.
using beta6 = std::array<float, 6>;

// The Laue-class relations of the phase (its space group's Laue class) among
// the working cell cellx.cell and the six cell code words (k 6..11 of the
// phase in that pattern): 2/m by the unique axis of the table setting, mmm,
// 4/m and 4/mmm, -3 R and -3m R (b, c follow a; beta, gamma follow alpha),
// the trigonal and hexagonal classes (gamma 120, every angle code 0), m-3 and
// m-3m. With n, a refined cell a without a number (and alpha of a
// rhombohedral cell) is numbered 10n + 1 first. Without n (the reader's
// call), the constrained cell is then built and its reciprocal metric
// coefficients put into cellx.derived; the first such cell of a phase is kept
// in the phase (cell, cell_kept). A cell that does not build leaves the
// coefficients 0 and keeps nothing.
void cell_const(int phase, int pattern);
void cell_const(int phase, int pattern, int& n);

// The code words of the coordinates of an atom at x: refined coordinates
// without a number are numbered (X, Y, Z in order); on a special position a
// coordinate is fixed (0) or follows another with the factor that the
// location texts of the site's symmetry elements give (x,x,z: Y = X;
// x,-x,z: Y = -X; x,2x,z: Y = 2X; 2x,x,z: Y = X/2). The site's operators
// (indices into g.ops, identity first) are found when ops is empty.
void get_atompos_ctr(const vec3f& x, const space_group& g, int& n, vec3f& codes, int order = 0,
                     std::span<const int> ops = {});

// The betas equivalent to biso in the phase's kept cell (biso/4 G*), and
// their code words: beta11 takes biso's code, the five others 1.0 when biso's
// code is not zero, else 0.
void get_betas_from_biso(int phase, float biso, float biso_code, beta6& betas, beta6& codes);

// The code words (and values) of the betas of an atom at x made to obey its
// site symmetry: refined betas without a number are numbered; a beta that
// symmetry makes vanish is 0 with code 0, one tied to another takes that
// one's number with the symmetry factor as multiplier (and the value the
// factor gives), and is fixed when the beta it follows was. Nothing refined,
// or an operator whose relations cannot be built: betas, codes and n stay as
// they were. The site's operators are found when ops is empty.
void get_atombet_ctr(const vec3f& x, beta6& betas, const space_group& g, int& n, beta6& codes, int order = 0,
                     std::span<const int> ops = {});

// Brings the code words of every phase into line with its symmetry and with
// the DLIM, VARY and FIX commands of its name and command lines: opposite
// propagation vectors of the phases flagged 'Y' (Nvk doubled; a phase of more
// than 24 vectors is left as it is), the DLIM values, then (when Aut is set
// and Cry is not 3) the cell rules, and for the atoms of phases with Jbt 0 or
// +-10 shared sites, Biso turned into betas (N_t -2, -5), the VARY and FIX
// selectors and the site rules. New numbers go on from the highest one the
// code words carry; highest_param ends at the last one given. With trace not
// 0 the steps are written to "<job code>_debug.inf" (channel 98). Works on
// code-word form; reports nothing and leaves the text utilities' error state
// alone.
void set_symmetryconstraints(int trace = 0);

// The phase commands that set_symmetryconstraints reads from a phase's name
// and command lines.
struct phase_commands {
  bool vary_xyz = false, vary_b = false, vary_cell = false;
  bool fix_xyz = false, fix_b = false, fix_cell = false;
  float xyz_mult = 0, b_mult = 0;  // 0 until a VARY sets them
  // atom selectors, VARY then FIX: xyz_, x_, y_, z_, b_ (48 labels each)
  std::array<std::array<std::vector<text<4>>, 5>, 2> lists;
  std::vector<std::array<float, 2>> dlim;  // (pattern, limit) of every DLIM read
  int dlim_refused = 0;                    // DLIMs whose values did not read or named no pattern
};
// Reads the commands of phase i (name, then command lines); the DLIM values
// of patterns 1..NPATT are stored in the phase. No other change.
phase_commands read_phase_commands(int i);

// The reader of numbers after a command word: list-directed items (blanks or
// commas between them) from the start of s. False when an item is missing or
// is not a number of its kind; nothing else is touched.
bool read_free_int_real(std::string_view s, int& i, float& r);
bool read_free_real(std::string_view s, float& r);
