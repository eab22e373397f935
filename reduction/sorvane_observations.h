// sorvane_observations: the observation table of a data-reduction run, the
// readers of the nine kinds of reflection file, the sort by angle and the
// transformation of the indices.
//
// Kinds (HKL_T): 0 SHELX-like (3I4,2F8.2); 1 free format; 2 two lines per
// reflection with real indices; 3 the suite's own .int (format on line 2,
// wavelength on line 3); 4, 5, 6 one line per reflection with integer or real
// indices; 7 time-of-flight files with their own record format and header;
// 8 flipping ratios.
#pragma once
#include <string>
#include <vector>

#include "base/small_matrix.h"
#include "reduction/line_reader.h"
#include "reduction/sorvane_job.h"

// Parallel columns, index 0..n-1 (observation number i + 1).
struct observation_table {
  int n = 0;
  std::vector<int> numor, arm, code;
  std::vector<vec3f> h;
  std::vector<float> intensity, sigma, slot, ang1, ang2, ang3;
  std::vector<float> lambda, tth, absorption, tbar;  // kind 7
  std::string record_format;   // kind 3 and 7: the file's record format
  std::string int_header;      // kind 7: the lines copied to the .int file, each with "\n"
  std::string last_line;       // the last line read from the file

  void clear();
  void resize(int count);
};

enum class read_status { ok, stop };

// The text that names a kind of file in the front end (kinds 0-8), blank-padded
// as the front end shows it; empty outside 0-8.
std::string kind_label(int kind);

// Reads the reflection file of the job's kind into the table. Needs the
// integer tolerance set (set_epsg). Prints the console messages of the readers
// (cell or wavelength missing, removed reflections). Returns stop when the run
// must stop before merging (cell or wavelength missing, more observations than
// the table holds, more than 7 extra propagation vectors). An unreadable record
// ends the reading with what was read before it.
read_status read_reflections(sorvane_job& job, line_reader& in, observation_table& t);

// Orders every column by ascending angle slot (equal slots keep file order).
void sort_observations(observation_table& t);

// New indices T.h for every observation and T.k for propagation vector 0.
void transform_indices(sorvane_job& job, observation_table& t);

// Multiplies every intensity and sigma by the factor.
void apply_scale(observation_table& t, float factor);
