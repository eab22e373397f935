// readers: the older plotter's pattern readers. Each reads unit 1, opened by
// the dispatcher and standing after the file's leading comment lines, into
// the pattern store of vexmira_params, and leaves read_ok 1 or 0. Lines end
// at LF, CR LF or a lone CR.
#pragma once
#include <string>
#include <string_view>

#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::readers {

// The free-format "X,Y data" files: one, two (X Y), three (X Y sigma) or more
// columns (X and one Y per pattern), with the XYDATA, GENERAL and IGOR (.int),
// .chi and dashed-line headers.
void lecture_fichier_format1();

// The copy of pattern n after its read (tmp_x, tmp_y, tmp_sigY, npts, the
// kind of data, the title, the file): get_data_file_features puts it back.
void copy_current_pattern(int n);

// The axis legends from the kind of data, unless fixed_legends.
void definition_legendes();

// Skips the leading comment lines of the unit (blank, "!", "#" or "REM"
// first): the unit is opened again on file_name and stands at the first other
// line. read_ok 0 after a read error.
void lecture_lignes_commentaires(int unit, std::string_view file_name);

// The box (and log line) asking for a larger MaxPoints; one per call.
void increase_maxpoints();

// The next line of the unit with a lone CR taken as a line end too; false at
// the end of the file. Opening or closing the unit through the two calls
// below forgets the pieces held back.
bool read_unit_line(int unit, std::string& line);
bool reopen_unit(int unit, std::string_view file_name);
void close_unit(int unit);

}  // namespace vexmira::readers
