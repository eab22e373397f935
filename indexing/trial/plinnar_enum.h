// plinnar_enum: what the trial search tries and in which order. The index
// enumerators, the base-line set generators and the triclinic index
// assignment are resumable: the caller keeps their state and calls again for
// the next item; `more` (or a zero state) tells that a sequence has ended.
#pragma once
#include "indexing/trial/plinnar.h"

namespace plinnar {

// Triples with h >= k from (0, 0, 0): mode 0 gives h >= k >= l >= 0 (not all
// zero) with h + k + l <= smax; mode 1 gives h >= k >= 0 for every l up to lmax,
// (0, 0, l) included without the sum test.
void ghkla(int hmax, int kmax, int lmax, int smax, int mode, int& more, int& h, int& k, int& l);
// Every triple within the limits and h + k + l <= smax ((0, 0, l) without the
// sum test), h fastest; in mode 2 a triple with h l != 0 is followed by its twin
// with -h.
void gehkl(int hmax, int kmax, int lmax, int smax, int mode, int& more, int& h, int& k, int& l);
// The same for pairs (h, k); mode 2 adds the twin with -h when h k != 0.
void gmhl(int hmax, int kmax, int smax, int mode, int& more, int& h, int& k);
// The ordering test of two triples.
void imp(int h1, int k1, int l1, int h2, int k2, int l2, int& ok);

// Orthorhombic base-line triples; set_no counts up and is 0 at the end. Sets
// that name a line beyond n_lines are passed over.
void sel(int& i1, int& i2, int& i3, int& set_no, int select, int n_lines = max_lines);
// Monoclinic base-line quadruples; sets 4 to 7 only while set_no <= monoset,
// each announced in the listings and the info window.
void sele(int& i1, int& i2, int& i3, int& i4, int& set_no, int select, int monoset, plinnar_io& io,
          int n_lines = max_lines);
// Triclinic line sets: a_line is line 1, q5 the five lines of the set (1-based,
// q5[1..5]); state 0 starts, 9 sets in all, then state 0 and q5 unchanged.
void lines(const float* sin2_obs, float& a_line, float* q5, int& state, float* q5_prev, int n_lines = max_lines);

// The reflection table of the triclinic assignments: (h, k, l) of rows 1..12.
extern const int amb_rows[13][3];
// Next assignment of table rows to the five lines of the set (assign[1..5]);
// builds the changed equations of the 5 x 5 system (matrix, leading dimension
// 6, columns B, C, hk, hl, kl) and its right-hand side. on = 0 starts; on is 0
// again when the assignments are exhausted.
void amb(float* matrix, float* rhs, const float* q5, int& on, float a_line, int* assign);
// The whole system of one assignment (assign[1..5]) as amb leaves it: the
// same equations, built at once.
void amb_system(float* matrix, float* rhs, const float* q5, float a_line, const int* assign);

}  // namespace plinnar
