// lumbrix_cdrplot: the copy of the control file's head at the end of the
// listing.
#pragma once
#include <string>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Writes a rule and the caption "  COPY OF FILE.CDR:" to the listing, then
// every line of code + ".CDR" (80 characters, blank-padded) up to the first
// line after the title that starts with MODE, or to the end of the file.
// False (lumbrix_error raised) when the control file cannot be read.
bool cdrplot(const std::string& code);

}  // namespace lumbrix
