// lumbrix_output: the E-map file of a job, code + ".MAP", in the text map
// format of the suite's Fourier-map workbench, from the map in FOU.TMP.
#pragma once
#include <string>

#include "direct_methods/lumbrix_map.h"
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Replaces code + ".MAP" (trailing blanks of the code cut) with the header
// ("$$GAXYZ  A", the title " E-MAP FROM LUMBRIX", the cell in 6G10.4, the
// grid and index ranges in 9I5) and the core of every section of fou_path
// (srch.NX x NY x NZ), x fastest, eight G10.4 values a line, each section on
// new lines. The file is written to a temporary and renamed; fou_path stays.
// False (lumbrix_error raised, an earlier .MAP left as it was) when the map
// cannot be read or the file cannot be written.
bool output(const std::string& code, const std::string& fou_path = fou_file);

}  // namespace lumbrix
