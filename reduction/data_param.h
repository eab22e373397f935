// data_param: the state of the data-reduction front end and its own reader and
// writer of the control file (.red).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"

namespace data_param {

struct front_state {
  text<80> title;
  text<40> code;
  text<256> reflection_file;
  std::array<float, 6> cell{};
  bool cell_known = false;
  text<60> spg;
  float lambda = 0;
  bool lambda_known = false;
  int kind = 0;
  mat3f trans{};
  bool trans_known = false;
  bool friedel = true;
  float scale = 0;
  bool scale_known = false;
  bool powder = false;
  float epsil = 0;
  bool epsil_known = false;
  float warn = 0;
  bool warn_known = false;
  vec3f kvec{};
  bool kvec_valid = false;
  bool domain = false;
  bool twin = false;
  text<80> twin_name;
  int twin_type = 1;
  text<20> machine;
  text<40> domain_spg;
  bool domain_spg_known = false;
  int num_domains = 0;
  std::array<mat3f, 24> domains{};
  mat3f ub{};
  bool ub_known = false;
  mat3f ub_trf{};
  bool ub_trf_known = false;
  // The file as read: its lines, and the lines the writer would have written
  // for its values then (one entry a keyword, the twin block whole). Save
  // keeps every line it does not write itself (comments, keywords of no
  // reader) and every line whose values did not change, byte for byte.
  std::vector<std::string> source_lines;
  std::vector<std::pair<std::string, std::string>> source_units;
  // What the last read warned of (a last line without its line end): the
  // window shows it in a box.
  std::vector<std::string> warnings;
};

// Every value blank or zero, Friedel law obeyed, kind 0, no flags.
void init_variables(front_state& s);

// Reads the control file into the state. 0 on success, -1 (after an error box
// through error_message, naming the file, and the line where there is one,
// and the state untouched) when the file is missing, cannot be opened, holds
// no keyword line (empty, binary), or holds a value that does not read (the
// propagation vector, a cell, a number of a keyword line, a twin item).
int read_sorvane_file(const std::string& file_name, front_state& s);

// Why a b c alpha beta gamma make no cell the console program takes ("" when
// they do): the cell builder's message, or an edge beyond 1000000 angstroms.
std::string cell_refusal(const std::array<float, 6>& cell);
// Why the symbol builds no space group ("" when it does, or is blank).
std::string group_refusal(std::string_view symbol);

// Reads the twin block from line i (the line after "TWIN") up to "TWIN_end" or
// the end; i is left on the last line read. 0, or -1 after an error box.
int read_twinlaw(const std::vector<std::string>& lines, std::size_t& i, front_state& s);

// What the console program and Sorvanex say of a control file without a
// space group (no SPGR line, or a blank one).
std::string no_group_text(std::string_view file_name);

// Writes the state as a control file (through a temporary file renamed over the
// old one). 0 on success, -1 after "Save procedure was impossible for the
// Input Sorvane File!".
int write_sorvane_file(const std::string& file_name, const front_state& s);

}  // namespace data_param
