// sorvane_job: the state of one data-reduction run and the console reader of
// its control file (.red): title, reflection file, output code, keyword lines
// and the twin-law block.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "reduction/line_reader.h"
#include "reduction/twin_mod.h"
#include "reflections/propagation_vectors.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

inline constexpr int max_observations = 400000;
inline constexpr int max_extra_kvectors = 7;

struct sorvane_job {
  text<132> title;
  text<256> input_file, output_code;
  std::string control_file;       // name of the control file, empty in interactive mode
  crystal_cell cell;
  bool cell_given = false;
  float lambda = 0;
  bool lambda_given = false;
  text<20> spg_symbol;
  space_group group;
  int kind = 1;                   // kind of reflection file, 0-8
  float scale = 1;
  bool scale_given = false;
  float epsil = 0.01f;
  bool epsil_given = false;
  float warn = 0.25f;             // dubious threshold
  std::array<vec3f, 1 + max_extra_kvectors> kvec{};  // 0: the KVEC vector; 1..7 from a kind 7 file
  bool kvec_given = false;
  int num_extra_k = 0;
  group_k gk;
  mat3f trans = mat3f::identity();
  bool trans_given = false;
  char change_index = 'n';        // answer to the change of indexation
  bool friedel = true, powder = false, domain = false, twin = false;
  bool real_indices = false, control_mode = false;
  twin_mod::twin_law law;
  int lines_passed_over = 0;      // keyword lines of the control file no reader knows, each said
};

// Reads the control file after its first line (the title, which the caller
// took): the reflection-file and code lines, then the keyword lines with the
// twin block. Console messages as the run prints them. Returns false when the
// run must stop (an unreadable value names the keyword, the line and the file;
// an incomplete twin block stops the run too). A line of a keyword the file
// does not know (a misspelt WARN) is said, naming the file and the line, and
// counted in lines_passed_over. A tab is a blank between words.
bool read_control_file(sorvane_job& job, line_reader& in);

// Opens and reads a whole control file: title, then read_control_file.
// Prints " => File: NAME not found!" and returns false when it cannot be read.
bool load_control_file(sorvane_job& job, const std::string& file_name);
