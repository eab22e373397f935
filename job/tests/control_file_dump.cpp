// Answers pcr_fixture_generator.py on stdin, one request per line:
//   R <path>   -> the control file read (job code: the file's name without
//                 ".pcr", in its folder) and written again: the text written,
//                 or "error <code>" and the message lines; then a NUL line.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.size() < 3 || line[0] != 'R') continue;
    const std::filesystem::path path(line.substr(2));
    std::filesystem::current_path(path.parent_path());
    job_code = path.stem().string();
    for (int p = 1; p <= 7; ++p) data_file(p) = "";
    if (!unit_open_file(channel_pcr, path.string(), unit_status::old_file, unit_action::read)) {
      std::cout << "error cannot open\n" << '\0' << '\n';
      continue;
    }
    read_pcr();
    unit_close(channel_pcr);
    if (findfmt_error != 0 || error_flag != 0) {
      std::cout << "error " << findfmt_error << ' ' << error_text.trimmed() << '\n';
      for (int k = 0; k < findfmt_message.line_count; ++k) std::cout << findfmt_message.lines[k].trimmed() << '\n';
    } else {
      // The atom-model level that the code routines give each phase before a
      // save (without renumbering the codes).
      int base = 0;
      for (int k = 1; k <= job.Nph && k <= max_phases; ++k) {
        int level = 0;
        for (int i = 1; i <= job.phase(k).Nat && base + i <= max_atoms; ++i) {
          const int nt = job.atom(base + i).N_t;
          if (nt == 2 || nt == 3) level = std::max(level, 1);
          if (nt == 4 || nt == 5) level = std::max(level, 3);
        }
        job.phase(k).atom_line_kind = level;
        base += std::max(0, job.phase(k).Nat);
      }
      std::cout << pcr_text(0, 0);
      for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
    }
    std::cout << '\0' << '\n';
  }
  return 0;
}
