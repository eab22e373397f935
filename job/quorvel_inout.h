// quorvel_inout: the names of a job's files, the opening of any job file by
// its kind on the fixed channel of that kind, the job library's error state
// and its console routines.
//
// The job library never shows anything and never stops the program: a failing
// routine sets error_flag to 1 and error_text to the message and returns; the
// caller tests the flag. Only the job defaults (init_val) clear it.
#pragma once
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "job/job_array.h"

// ==== ERROR STATE ====
inline thread_local int error_flag = 0;
inline thread_local text<512> error_text;

// Records an error: error_flag 1, error_text the message (cut or blank-padded).
void set_job_error(std::string_view message);

// ==== JOB FILE NAMES ====
inline text<512> job_code;                          // base name of every job file
inline job_array<text<512>, 7> resolution_file{};   // full name of each pattern's resolution file
inline text<512> file_name;                         // the name openfile built last
inline job_array<text<512>, 7> data_file{};         // data-file code of each pattern (no extension)
inline job_array<text<6>, 7> data_ext{};            // extension of the data file with its dot
inline job_array<int, 7> Int{};                     // 1: the pattern holds integrated intensities
inline int hkl_fallback = 0;                        // 1: the last reflection input came from a fallback name
inline int message_unit = 6;                        // channel of message_cons
inline job_array<text<90>, 7> pattern_text{};       // a text per pattern, owned by the control-file reader
inline job_array<job_array<text<512>, 7>, 16> hkl_file{};  // FILE_HKL name by phase and pattern
inline job_array<job_array<text<9>, 10>, 7> bkg_profile_file{};  // background-profile file codes by pattern

// The fixed channels of the job files that are not opened by kind.
inline constexpr int channel_pcr = 1;
inline constexpr int channel_new = 19;
inline constexpr int channel_dimensions = 99;
inline constexpr int channel_trace = 111;

// ==== OPERATIONS ====

// Opens the job file of kind nopf (1 control file, 2 output and summary, 5
// data, 6 reflections, 13 resolution file ... 1000 switches the pattern
// suffix on) for pattern and phase on the kind's channel. On success the
// channel is open on file_name; on failure error_flag is 1 with the kind's
// message and the channel is not open. A kind that uses a pattern's names
// needs pattern 1..7, one that uses a phase number 1..16 (option 11 a phase
// argument of -1 or more, or -2..-16): others are refused like an illegal
// option.
void openfile(int nopf, int pattern, int phase);
// Records the failure to open file_name on unit.
void stop_err(int unit);
// Passes text to mess_cons. With stop not 0 the failure goes to the readers'
// error state (findfmt_error 100 and text as its one message line); nothing
// stops.
void stop_cond(std::string_view text, int stop);
// The console message routine: nothing is shown in the editor.
inline void mess_cons(std::string_view) {}
// The console input routine: the text is left as it was.
inline void read_cons(std::string&) {}
// Writes one line on message_unit: " =>" (three blanks when the text's first
// or second character is "=") and the text, then by option 1 ival (I8), 2 rval
// (F16.4), 3 both with "and " between.
void message_cons(std::string_view text, int ival, float rval, int option);
// The line message_cons writes, without its line end.
std::string message_cons_line(std::string_view text, int ival, float rval, int option);

// Pattern-suffix switch of openfile (set by option 1000, never reset); for tests.
int openfile_suffix_switch();
void reset_openfile_suffix_switch();
