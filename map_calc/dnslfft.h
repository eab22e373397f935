// dnslfft: the synthesis coefficients and the map by FFT.
//
// The map is rho(x) = scale * (F000 + sum over all h of F(h) exp(-2 pi i h.x)) / V
// in e/A^3: both Friedel mates enter, F(-h) = conj F(h), and F000 is divided by
// the cell volume V. Each reflection is spread over its images h.R with the
// phase shift -2 pi h.t (none for the Patterson kinds, |F(hR)|^2 = |F(h)|^2);
// an index that several operators of one reflection reach takes the mean of
// their values (zero for a systematically absent reflection), and an index
// met again through a later reflection takes the later one's value.
#pragma once

namespace dnslfft {

// The name of a synthesis kind in the listing ("Fourier Fo", ...).
const char* synthesis_name(int kind);
// aa and bb of every reflection from the kind's coefficient.
void init_load_fft();
// i modulo n in 0 .. n-1, for either sign of i.
int lmod(int i, int n);
// The map, its limits and steps, the count of reflections used and the
// statistics.
void do_fft();

}  // namespace dnslfft
