/*
 * Runs one byte string through the control-file reader, the reflection reader, sorting, merging,
 * statistics and the front end's reader. Separate jobs serve the first two readings, so that
 * keywords found in the text cannot change how it is read as reflections. The second job gets its
 * cell, wavelength and space group by hand, as the reflection reader and the merge need them.
 */
#include "reduction/sorvane_fuzz.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/paths.h"
#include "base/units.h"
#include "numerics/math_gen.h"
#include "reduction/data_param.h"
#include "reduction/sorvane_job.h"
#include "reduction/sorvane_merge.h"
#include "reduction/sorvane_observations.h"

void sorvane_fuzz_one(std::string_view data) {
  if (data.empty()) return;
  // The cast keeps bytes above 127 from giving a negative remainder where char is signed: byte 200
  // gives kind 2.
  const int kind = static_cast<unsigned char>(data[0]) % 9;
  const std::string text(data.substr(1));
  std::string console;
  unit_capture_stdout(&console);
  auto job = std::make_unique<sorvane_job>();
  line_reader control{split_lines(text), 0, "fuzz.red"};
  read_control_file(*job, control);
  auto reflections = std::make_unique<sorvane_job>();
  reflections->cell_given = reflections->lambda_given = true;
  set_crystal_cell(vec3f{{5, 6, 7}}, vec3f{{90, 95, 90}}, reflections->cell);
  reflections->lambda = 1.0f;
  reflections->kind = kind;
  set_epsg(0.01f);
  line_reader in{split_lines(text), 0, "fuzz.hkl"};
  observation_table t;
  if (read_reflections(*reflections, in, t) == read_status::ok) {
    sort_observations(t);
    set_spacegroup("P 21/c", reflections->group);
    merge_result r;
    merge_reflections(*reflections, t, r, -1, -1, merge_scan::keys, false);
    merge_statistics(t, r);
  }
  // The front end's reader takes a file.
  const std::string path = "/tmp/sorvane_fuzz_" + std::to_string(getpid()) + ".red";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    data_param::front_state s;
    data_param::read_sorvane_file(path, s);
    std::remove(path.c_str());
  }
  unit_capture_stdout(nullptr);
}
