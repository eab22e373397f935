// glimor_io: the scene file (".zvt"): one statement a line, read into the
// scene lists, the cell, box and group, the background and the view, and
// written back from them.
//
// A statement is the first word of its line (its keyword in any letter case,
// numbers glued to it allowed: "ATOM1000" is ATOM with "1000" first); options
// (COLOR, RADIUS, NODISPLAY, MULTIPLE, SCALE, GROUP, EDGE, EDGECOL,
// ARROW_DISP) are whole words anywhere on the line, their values right after
// them. A word inside a label or a symbol never counts: an atom labelled
// "Cell1" is an atom, a magnetic atom of symbol K a magnetic atom. Runs
// (GENR, K, MSYM and the SKP lines of a magnetic atom, with COLOR lines
// between them) go on while lines begin with their keyword.
#pragma once
#include <optional>
#include <set>
#include <vector>
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "viewer/glimor_quaternion.h"

namespace glimor_io {

using glimor_quaternion::quaternion;

inline int io_error = 0;
inline text<80> io_message;

// The files the program itself holds open for editing (the shell's Edit
// window): the writer refuses them.
inline std::set<std::string> files_in_edit;

// Empties the scene and rebuilds it from the file. With q given, the view of
// the file is returned in it ((1, 0, 0, 0) when the file has none). A file
// that cannot be read changes nothing (the scene and the group stay as they
// were) and gives the message naming the file and, where there is one, the
// line: missing, a folder, no statement in it (empty, or not a scene file),
// a NUL byte, a statement whose numbers do not read (cut, NaN, beyond single
// precision), an option whose values do not read (COLOR, EDGECOL, RADIUS,
// SCALE), a cell of no volume, a box beyond -50 to 50, a colour beyond 0 to
// 1, a group that does not build (SPACEG, or the first run of GENR lines).
// Lines end at LF, CR LF or a lone CR. The message is also set in io_error
// and io_message; "" on success.
std::string read_zvt_file(std::string_view file_name, quaternion* q = nullptr);
// What the last read that succeeded warned of, naming the file and the line:
// a line whose first word is no statement or option of a scene file (passed
// over), a magnetic block that the file ends inside, a last line without its
// line end (a file that may be cut short inside it).
inline std::vector<std::string> read_warnings;
// The lines of the file last read that the reader passed over (their first
// word no statement or option), as written: the writer writes them again at
// the end of the file, so that a Save never drops a line the person wrote.
// Emptied with the scene.
inline std::vector<std::string> passed_over_lines;
// Writes the scene to a temporary beside the file and renames it over the
// file, so a failed write leaves the old file whole. Failure sets io_error
// and io_message; success leaves them as they were.
void write_zvt_file(std::string_view file_name, const quaternion& q);

// The first word of a line as a statement keyword (upper case), and where its
// values begin; "" for a line without one. Shared with the shell's tests.
std::string statement_of(std::string_view line, std::size_t& values_at);

}  // namespace glimor_io
