// instrumental_resolution: the instrumental resolution files (.irf) of a job's
// patterns, the widths they give single reflections, and a listing of them.
//
// read_irf fills the job's per-pattern values (job kind, profile function,
// geometry, wavelengths, ranges, time-of-flight constants) and the resolution
// record below. Consecutive patterns that name the same file read its
// sections one after the other: the file then stays open on channel 13 for
// the next pattern (the keep-open chain), which read_pcr resets before a read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fixed_text.h"
#include "job/job_array.h"

// ==== MODULE STATE ====
inline text<132> irf_title;
inline int irf_keep_open = 0;     // 1 while the file stays open for pattern irf_keep_pattern
inline int irf_keep_pattern = 0;
inline text<512> irf_keep_file;
inline int irf_line = 0;          // lines read from the open file
inline job_array<int, 7> wave_given{}, rkk_given{}, range_given{}, cthm_given{}, geom_given{}, asym_given{},
    list_given{};
inline job_array<job_array<job_array<float, 6>, 2>, 7> irf_row{};  // U V W X Y Z by row and pattern
inline job_array<int, 7> irf_count{};
inline job_array<job_array<job_array<float, 5>, 100>, 7> irf_list{};  // L1..L5 by entry and pattern

inline constexpr int max_irf_entries = 100;

// Reads the resolution file of pattern n. Failures set error_flag and
// error_text (the file, the line and what was expected).
void read_irf(int n);
// Ends the keep-open chain: the next read_irf opens its file.
void reset_irf_chain();
// Writes the listing of pattern n on channel 7.
void write_irf_info(int n);
// Instrumental widths of reflection i of pattern n (row j of the table):
// GGI (squared Gaussian width), CCI (Lorentzian width), SL_I and DL_I.
void apply_irf_cw(int n, int j, int i, float tt, float t2, float t, float c);
// Decay parameters alpha and beta of reflection i of a time-of-flight pattern.
void apply_irf_tof(int n, int i, float d);
// Entry point for a fuzz target over resolution files: the bytes are written
// to a scratch file that pattern 1 (with Res and Uni as given) then reads.
void fuzz_resolution_file(const std::uint8_t* data, std::size_t size, int res, int uni);
// Items of text separated by sep (runs of it count once).
int num_items(std::string_view text, char sep = ' ');
