// read_pcr_mod: the refinement control file (.pcr) read into the job model
// and written back, section by section in file order.
//
// The frame: read_pcr reads the title, the job section and the pattern
// section up to the additional scattering factors, then read_phases reads the
// rest of the pattern section, every phase and the closing sections, and the
// automatic symmetry constraints end the read. write_pcr writes the same
// sections in the same order, each data line under the comment line that
// names its fields, into a temporary file beside the target that is renamed
// over it only when every byte was written.
//
// Lines are read in two ways: directly (the title, NPATT, W_PAT, file names,
// pattern ranges) and through findfmt against a template of field letters.
// Failures go to the text utilities' error state (findfmt_error,
// findfmt_message): findfmt's own codes, -2 for an unreadable title, 100 for
// the reader's checks. A templated line that does not fit gets, after
// findfmt's lines, one naming the fields expected.
//
// The phase sections and the closing sections are read and written by the
// section procedures declared at the end (read_phcond ... write_closing);
// each section's reader and writer live in one source file.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// ==== MODULE STATE ====
inline std::string pcr_line;      // the line findfmt returned last
inline std::string pcr_template;  // the template of the next findfmt call
inline std::string pcr_format;    // the layout findfmt built for pcr_line
inline int pcr_trace_unit = 0;    // 111 while the trace file "debug_PCR.lst" is written
inline int pcr_line_count = 0;    // lines read directly and not yet passed to the line counter
inline std::string pcr_direct;    // the line read directly last
inline int pcr_read_mode = 0;     // the mode read_pcr was called with

inline constexpr int channel_pcr_trace = 111;

// ==== DRIVERS ====

// Reads the control file open on channel 1 (from its first line) into a new
// job. mode 1 sets Ls2 of pattern 1 to 4 after the output flags. On return
// the caller tests error_flag, then findfmt_error; the job holds what was
// read up to a failure.
void read_pcr(int mode = 0);
// The rest of the pattern section, every phase, the closing sections.
void read_phases();
// Writes the job: over the file open on channel 1 when Pcr is 1 (else over
// "<job code>.pcr"), otherwise into "<job code>.new"; a temporary beside the
// target is renamed over it when complete. A failure (open, write, rename)
// leaves the old file whole: findfmt_error 100 and one message line.
void write_pcr(int iscale, int idif);
// The text write_pcr writes (every line with its line end).
std::string pcr_text(int iscale, int idif);
// Writes text as the whole file at target, through a temporary renamed over
// it (the file keeps its permission bits); false, with code 100 and a line
// naming the file and the system's reason, when it cannot.
bool write_pcr_text(const std::string& target, const std::string& text);

// ==== LINES ====

// Reads the next line of channel 1 directly (132 characters kept), copies it
// to the trace, removes its leading blanks and, with skip_comments, goes on
// while it begins with '!'. False at the end of the file.
bool read_direct(std::string& line, bool skip_comments);
// Steps back over the line read directly last (on the trace too).
void step_back();
// The next templated line: findfmt with the template; false (the error state
// set, with a line naming the fields expected) when it does not fit.
bool read_templated(std::string_view templ, std::string_view expected);
// Values of the current templated line, read with the built layout.
std::vector<double> templated_values();
// The same with its text fields, each kind in line order.
struct pcr_fields {
  std::vector<double> v;         // numbers
  std::vector<std::string> t;    // texts
  int i(std::size_t k) const;    // number k as an integer, 0 beyond the line
  float f(std::size_t k) const;  // number k as a real, 0 beyond the line
  std::string s(std::size_t k) const;  // text k, empty beyond the line
};
pcr_fields templated_fields();
// A templated line into its values; false (the error state set) when it does
// not fit, or when the file ends inside it (no line end) before the first
// `required` fields of its record (0: a record whose fields may all be left
// out, as the blanks of a short line).
bool read_fields_line(std::string_view templ, std::string_view expected, pcr_fields& f, int required = 0);
// Reads the next line of channel 1 as it stands (keep characters kept),
// copies it to the trace and counts it as read directly. False at the end of
// the file.
bool read_raw_line(std::string& line, std::size_t keep);
// Passes the lines read directly to the findfmt line counter.
void pass_line_count();
// Records a failure of the reader's own checks: code 100 and the lines.
void pcr_fail(const std::vector<std::string>& lines);
// Appends a line to the text being written.
void pcr_put(std::string_view line);
// The text the section writers gave pcr_put since the last pcr_text or
// pcr_take_output, which empties it (a section written on its own).
std::string pcr_take_output();
// The number of the last line consumed.
int pcr_current_line();

// ==== JOB AND PATTERN SECTIONS ====

// Job section: title and header comments, the job lines, data-file and
// resolution-file names with their checks and resolution files, output flags.
void read_job_title();
void read_job_lines();
void read_job_files_and_flags();
void write_job_section();
// Pattern section: P1 to P5 (read_pcr) and P6 to P11 (read_phases).
void read_pattern_lines();
void read_pattern_rest();
void write_pattern_section();

// ==== PHASE AND CLOSING SECTIONS ====
// One phase k: header and symmetry (s: a value handed to the atom reader),
// atoms, profile blocks, soft constraints; then what follows the last phase.
void read_phcond(int k, int& s);
void read_phatom(int k, int& s);
void read_phprof(int k);
void read_constraint(int k);
void read_closing_sections();
// The pattern ranges and final corrections after the symmetry constraints.
void read_pattern_ranges();
void write_phase_sections(int k);
void write_closing_sections(int iscale, int idif);

// The phase header ends with the space-group line; read_symmetry reads the
// symmetry block that follows it (symbol: the phase's symbol as read, n: the
// room for magnetic and displacement matrices of one operator, 8).
void read_symmetry(int k, std::string_view symbol, int n);
// The writer's parts of one phase, in file order (write_phase_sections calls
// them): header lines, space-group line and symmetry block, atoms with the
// multiple-cell lines, profile blocks, soft constraints.
void write_phcond(int k);
void write_symmetry(int k);
void write_phatom(int k);
void write_phprof(int k);
void write_constraint(int k);
// The part of the table of 36 reference rotations searched for the operators
// of a phase of Laue class laue (1-14): 25-36 for the trigonal and hexagonal
// classes in hexagonal axes (8-12), 1-24 for every other class, the
// rhombohedral axes (6, 7) included.
void phase_rotation_range(int laue, int& first, int& last);
// Whether the atom block of phase k is read (and its multiple-cell lines
// written): every phase but those of Jbt +-3 and those of Jbt +-2 without
// atoms.
bool phase_has_atom_block(int k);
// The line naming the line last consumed, for the reader's own failures:
// " => Please check your input file at line: " + n (I4) + " !".
std::string pcr_at_line();

// ==== PHASE PARTS ====
// The special reflections that close the profile block of phase k for a
// pattern, and the phase's propagation vectors after all its blocks.
void read_special_refl(int k, int pattern);
void write_special_refl(int k, int pattern);
void read_phase_vectors(int k);
void write_phase_vectors(int k);
// Gives hkl_sp (h, k, l, nvk by reflection, phase and pattern) room for at
// least the reflections, phases and patterns given, keeping what it holds: at
// first use max(80, reflections) per phase and pattern. The job's count of
// allocated bytes follows (16 bytes a reflection). False when the memory is
// not there (hkl_sp is then as it was).
bool grow_hkl_sp(int reflections, int phases, int patterns);
// Rigid-body labels (the first four characters count): a first atom of a
// group (C1, Ca1, O01), a free atom (no digit 1-9: O, Ca, C0); any other
// label is a member of the latest group head.
bool is_first(std::string_view label);
bool is_free(std::string_view label);
// The internal coordinates (slots 9-11) of a rigid-body atom turned by a
// negative KIND (-1, -2, -10, -12, -20, -21) into those of the kind it names,
// angles in degrees when deg is at least 1, else in radians.
void rigid_kind_convert(int kind, int deg, float& c1, float& c2, float& c3);
// The atom lines of phase k (its Nat atoms after those of the phases before
// it) in the rigid-body form (Jbt +-4) and in the magnetic forms (Jbt +-10,
// +-15, and every Jbt other than 0, +-2, +-4); the readers stop at the first
// failure with the text utilities' error state set.
void read_rigid_atoms(int k);
void write_rigid_atoms(int k);
void read_magnetic_atoms(int k);
void write_magnetic_atoms(int k);
// The five factors the atom writers multiply slots 1-5 by: 1, except that
// the layer axis (1, 2 or 3) of a layer phase takes the cell length a, b or c.
float layer_factor(int k, int slot);

// Entry point for a fuzz target over control files: the bytes are written to
// a scratch file that read_pcr then reads.
void fuzz_control_file(const unsigned char* data, std::size_t size);
