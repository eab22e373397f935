// orbst_math: Vexmira-2006's numerical treatments of the profiles: the
// five-point smoothing and the Fourier low-pass filter with their commands
// (dialog 140), the real and complex fast Fourier transforms they run on,
// and the sums, averages, differences and products of profiles with their
// running totals and the efficiency file.
#pragma once
#include <string>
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

}  // namespace vexmira2006
