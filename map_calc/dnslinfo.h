// dnslinfo: the texts Dunsil writes: the banner, the listing with its FFT and
// peak sections, the peak-file table and the closing block.
// A stream is a unit opened for writing (base/units.h); without one the text
// goes to the console.
#pragma once
#include <ctime>
#include <optional>
#include <string>

namespace dnslinfo {

// The seven banner lines.
void print_header(std::optional<int> stream = std::nullopt);
// The listing: banner, then the sections Files, Cell, Space Group, FFT and,
// as the job has them, Atoms, Scan Peaks, atoms in the cell and distances.
void print_info(std::optional<int> stream = std::nullopt);
void write_fft_info(std::optional<int> stream = std::nullopt);
// The peak-file table (also the listing's Scan Peaks section).
void write_peaks_info(std::optional<int> stream = std::nullopt);
// The closing block (the banner first when the run ended in error).
// The closing line of the run: OK, in error, or the reflection lines skipped.
std::string final_text();
void print_final(std::optional<int> stream = std::nullopt);
// Seconds on the steady clock, for the wall time of the closing block (the
// CPU time there is the process's, summed over its threads).
double wall_clock();

// The framed date line " !****  Date: dd/mm/yyyy ... Time: hh:mm:ss  ****!".
std::string date_line(const std::tm& t);
// The title as the listing shows it: cut to 75; over 72 characters, the first
// 72 followed by "...".
std::string shown_title(const std::string& title);

}  // namespace dnslinfo
