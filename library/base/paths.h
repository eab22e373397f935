// paths: file names as the suite's users write them, and whole files read and written.
//
// Users' files come from Windows habits: "\" or "/" between folders, extensions
// in either letter case, CR LF line ends (and lone CRs from older Macintosh
// programs). These helpers hide the differences.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The path with every "\" turned into "/" (a drive prefix "C:" is kept as is).
std::string normal_path(std::string_view path);
// Folder part of a path, with its trailing separator ("" when there is none).
std::string path_folder(std::string_view path);
// File name part of a path (after the last separator).
std::string path_file_name(std::string_view path);
// The path without its extension (the part after the last "." of the file name).
std::string path_stem(std::string_view path);
// The extension with its dot (".pcr"), "" when there is none.
std::string path_extension(std::string_view path);
// Joins a folder and a name with one "/".
std::string path_join(std::string_view folder, std::string_view name);
// True when a file (not a folder) exists at the path.
bool file_exists(std::string_view path);
// What stands at the path when it is no regular file: "a folder", "a FIFO
// (named pipe)", "a character device", "a block device", "a socket"; "" for
// a regular file (a link is followed) or when nothing is there. Found without
// opening it, so a FIFO never holds the caller up.
std::string describe_non_regular_file(std::string_view path);

// Finds the file at path whatever the letter case of its file name ("job.PRF"
// finds "job.prf" or "JOB.Prf"); the exact name wins when it exists. Returns the
// name found, or nothing.
std::optional<std::string> find_file_any_case(std::string_view path);

// Reads a whole text file into lines without their line ends (LF, CR LF or a
// lone CR; a last line without a line end counts). Nothing when the file
// cannot be read or is no regular file (a folder, a named pipe, a device:
// never opened). A result named to unit_keep_earlier is read where the run
// writes it. A line longer than 1 MiB stops the reading before the rest of
// the file is read (base/long_lines.h): a console run ends as at
// unit_read_line's, a window program gets nothing and its notice is told.
std::optional<std::vector<std::string>> read_text_lines(std::string_view path);
// False when the file's last line has no line end (a file cut short in a
// transfer, or one whose last line was simply written without one); true for
// an empty file, one whose last byte is LF or CR, and one that cannot be read.
bool file_ends_with_line_end(std::string_view path);
// The words said of such a file: "Line 9, the last line of the file x.zkf,
// has no line end: the file may be cut short inside it".
std::string unended_last_line(std::string_view path, std::size_t line);
// Splits a text into lines the same way.
std::vector<std::string> split_lines(std::string_view text);
// The number (from 1) of the first line holding a byte that no text holds (a
// NUL, another control character but tab, CR and form feed, or DEL), 0 when
// every line is text: a binary file given in place of a text file.
std::size_t first_binary_line(const std::vector<std::string>& lines);

// Whole files written: what replace_whole_file did. error is 0 when the file
// holds the content; otherwise the system's code (errno) and reason its text
// ("No space left on device"). temporary_made tells whether the temporary
// could be made at all: false when the failure was at its creation, before
// anything was written.
struct file_replacement {
  int error = 0;
  std::string reason;
  bool temporary_made = false;
};
// Writes content as the whole file at path (taken as it is: no "\" turned):
// into path + ".tmp" (a link there is not followed), which takes the
// permission bits of the regular file it replaces, then renamed over path.
// On failure the old file is as it was and no temporary of this call is left.
file_replacement replace_whole_file(std::string_view path, std::string_view content);
