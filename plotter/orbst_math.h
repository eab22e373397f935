// orbst_math: Vexmira-2006's numerical treatments of the profiles: the
// five-point smoothing and the Fourier low-pass filter with their commands
// (dialog 140), the real and complex fast Fourier transforms they run on,
// and the sums, averages, differences and products of profiles with their
// running totals and the efficiency file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vexmira2006 {

// One pass of the five-point quadratic least-squares filter over y[0..n-1]
// in place (weights -3 12 17 12 -3, over 35); the two points at each end
// stay, and fewer than five points are left as they are.
void smooth_convolution(float* y, int n);
// The frequency-domain low-pass filter of width pts points over y[0..n-1]
// in place; the first and last points stay.
void smooft(float* y, int n, float pts);
// The real transform of n values (n a power of two, at least 2): forward
// (isign +1) leaves the zero-frequency term in data[0], the Nyquist term in
// data[1] and frequency k's real and imaginary parts in data[2k],
// data[2k+1]; the inverse (isign -1) undoes it and returns n/2 times the data.
void realft(float* data, int n, int isign);
// The complex radix-2 transform of nn values (re, im alternating, nn a power
// of two), sum_k data_k exp(2 pi i isign jk / nn); the inverse is not scaled.
void fourier(float* data, int nn, int isign);

// The commands of dialog 140: one pass of smooth_convolution, or smooft of
// the width chosen, over profile 1 (in place or on a new smoothed copy) or
// over every profile in place.
void smooth_polynomial();
void smooth_fourier();

// SUMS, AVERAGES, DIFFERENCES AND PRODUCTS
// Dialog 141: the profiles ticked (refinement profiles never) summed (mode
// 0) or averaged (mode 1) into a new profile; they must have the same X
// values. status 0 done; 1 with message ("Cancelled" or why).
void summation_average_profiles(int mode, int& status, std::string& message);
// Dialog 139: A - B into a new profile.
void difference_profiles(int& status, std::string& message);
// Dialog 159: the rows ticked get X + shift and Y times multiplier at each
// Apply (their ranges recomputed, their running totals kept), until Close
// (status 1, "Cancelled"); "Save Shifts/Mult" writes the efficiency file.
void multiply_profiles(int& status, std::string& message);

// THE EFFICIENCY FILE
// vexmira-2006.eff in the working directory: per profile k, (I5,2F14.5) k,
// its total X shift and 1 / its total Y multiplier. False when it cannot be
// written (an older file stays as it was).
bool write_efficiency_file(std::string& message);
// The file chosen applied to the profiles: X + shift, Y / efficiency (an
// efficiency below 1E-4 counts as 1), ranges recomputed. Records of a
// profile outside 1..number_of_profiles are skipped. status 1 with
// "Cancelled" when the chooser is cancelled.
void apply_effcorr(int& status, std::string& message);
// The records of an efficiency file's text for n profiles: shift (0) and
// efficiency (1, also for values below 1E-4) per profile; at most n records
// read, up to the first that cannot be read.
void read_efficiency_records(std::string_view text, int n, std::vector<float>& shift, std::vector<float>& eff);

}  // namespace vexmira2006
