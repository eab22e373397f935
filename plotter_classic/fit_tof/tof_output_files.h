// tof_output_files: the result files of a time-of-flight fit beside the
// fitted data: the refined job in the reader's layout (_PF.new) and the
// observed and calculated profiles, tab-separated, as the plotter's
// time-of-flight profile format reads them (_TOF.prf). Both are written whole
// by a temporary and a rename.
#pragma once
#include <string>
#include <string_view>

namespace vexmira::fit_tof {

// The job code of a data path: the whole path up to the last "." of its file
// name (a "." in a folder name does not count); the whole path when the file
// name has none, so the files still go beside the data under its name.
std::string tof_job_code_of(std::string_view data_path);

// The name of the profile file of a job code: code + "_TOF.prf", or, when
// only a file of that name in other letter cases exists beside it (a
// _TOF.PRF from elsewhere), that one.
std::string tof_profile_file_of(std::string_view job_code);

// Writes job code + "_PF.new" and job code + "_TOF.prf" from the job of
// tof_diffraction and the n fitted points; sets the job code from
// fit_data_file. A file that cannot be written gives the box
// "! Problem writing <file> !" and false.
bool tof_output_files(int n, const float* x, const float* yobs, const float* ycalc);

// The texts of the two files. The job lines of _PF.new (from the "!  Global
// Profile Parameters:" line on) are also the result window's.
std::string tof_pf_new_text();
std::string tof_job_lines();
std::string tof_prf_text(int n, const float* x, const float* yobs, const float* ycalc);

}  // namespace vexmira::fit_tof
