// lumbrix_map: the Fourier map of a phase set, from the job's .FAS file to the
// work file FOU.TMP, with the map's maximum, average and standard deviation.
#pragma once
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The map file of the peak search.
inline const std::string fou_file = "FOU.TMP";

// Reads code + ".FAS" (records h, k, l, F, phase as 3I4, F10.2, I5), expands
// every reflection over its equivalents (equivalents outside the grid are
// skipped), transforms, sets srch.NX, NY, NZ, ROMAX, ROAVE, ROSIG and writes
// fou_path (FOU.TMP by default; it must not exist): NZ + 2 sections k = -1 ..
// NZ, each (NX + 2) x (NY + 2) single-precision values, i fastest, j = -1 ..
// NY, native byte order, no record markers; index -1 repeats N - 1 and index
// N repeats 0 along every axis. False, with lumbrix_error raised naming the
// file (and the line), on a missing or bad .FAS file or a FOU.TMP that exists
// or cannot be written.
bool fft3d(const std::string& code, const std::string& fou_path = fou_file);

// Section k (-1 .. NZ) of a map file written by fft3d for an nx x ny x nz
// grid; empty (lumbrix_error raised) when it cannot be read.
std::vector<float> fou_section(const std::string& path, int nx, int ny, int nz, int k);

}  // namespace lumbrix
