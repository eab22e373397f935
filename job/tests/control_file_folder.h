// A scratch folder holding the seven empty data files a control file of job
// "job" names (p1.dat ... p7.dat), with the job's file names set for them and
// cleared again after the test.
#pragma once
#include <fstream>
#include <string>

#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "job_test_support.h"
#include "text/string_utilities.h"

// The reader's message lines, one a line.
inline std::string messages() {
  std::string s;
  for (int k = 0; k < findfmt_message.line_count; ++k) s += std::string(findfmt_message.lines[k].trimmed()) + "\n";
  return s;
}

// Reads the text as job.pcr in the current folder.
inline void read_text(const std::string& text) {
  std::ofstream("job.pcr", std::ios::binary) << text;
  ASSERT_TRUE(unit_open_file(channel_pcr, "job.pcr", unit_status::old_file, unit_action::read));
  read_pcr();
  unit_close(channel_pcr);
}

class control_file_folder : public scratch_folder {
 protected:
  void SetUp() override {
    scratch_folder::SetUp();
    job_code = "job";
    for (int p = 1; p <= 7; ++p) {
      data_file(p) = "p" + std::to_string(p);
      data_ext(p) = ".dat";
      write_file("p" + std::to_string(p) + ".dat", "");
      Int(p) = 0;
      for (int k = 1; k <= 16; ++k) hkl_file(k)(p) = "";
    }
  }
  void TearDown() override {
    unit_close(channel_pcr);
    job_code = "";
    for (int p = 1; p <= 7; ++p) data_file(p) = "";
    scratch_folder::TearDown();
  }
  // Reads the text as job.pcr; true when it read without error.
  static bool read_job_text(const std::string& text) {
    read_text(text);
    return findfmt_error == 0 && error_flag == 0;
  }
};
