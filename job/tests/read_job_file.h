// The dump tools' reading of a control file: the job is named after the
// file and read in the file's folder; on a failure the error code, text and
// message lines go to standard output after "error".
#pragma once
#include <filesystem>
#include <iostream>

#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

inline bool read_job_file(const std::filesystem::path& path) {
  std::filesystem::current_path(path.parent_path());
  job_code = path.stem().string();
  for (int p = 1; p <= 7; ++p) data_file(p) = "";
  if (!unit_open_file(channel_pcr, path.string(), unit_status::old_file, unit_action::read)) {
    std::cout << "error cannot open\n";
    return false;
  }
  read_pcr();
  unit_close(channel_pcr);
  if (findfmt_error != 0 || error_flag != 0) {
    std::cout << "error " << findfmt_error << ' ' << error_text.trimmed() << '\n';
    for (int k = 0; k < findfmt_message.line_count; ++k) std::cout << findfmt_message.lines[k].trimmed() << '\n';
    return false;
  }
  return true;
}
