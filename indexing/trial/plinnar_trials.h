// plinnar_trials: the trial cells of the search. Solvers that turn assumed
// base-line indices into quadratic-form coefficients, the counters of indexed
// test lines (each with its own boundary rule), the three trial stores and the
// small Gauss-Jordan solver.
//
// Integer units: a value x becomes int(x * 100000 + 0.5).
#pragma once
#include "indexing/trial/plinnar.h"

namespace plinnar {

// ---------------------------------------------------------------------------
// Counting.

// Test lines indexed by a monoclinic form (hl: the h l coefficient), all in
// integer units; a line counts when |isq(i) - Q| < tolerance (strictly). A
// form whose scaled A, B or C is not positive indexes nothing.
void maeg(const int* isq, float A, float B, float C, float hl, int n, int isq_lim, int& n_indexed, int itol1,
          int itol2, int isq_switch);

// State of the calculated-line generator `hkl` between calls.
struct hkl_gen {
  int h = 0, k = 0, l = 0;
  float hh = 0, kk = 0, ll = 0, hk = 0, hl = 0, kl = 0;
};
// Next calculated line of a general form, one of each Friedel pair; state 0
// starts, state 0 on return means the enumeration is exhausted (q unchanged).
void hkl(float h_max, float k_max, float l_max, const quad_form& f, float& q, int& state, hkl_gen& g);
// Lines of sin2(1..n) indexed by a general form (|difference| <= tolerance),
// in two stages: the first on the first 2n/3 + 3 lines ends early when the
// trial can no longer reach iq.
void count(const float* sin2, const quad_form& f, float q_limit, float D1, float D2, float SSQTL, int n, int iq,
           int& n_indexed);
// First line from line 3 on that the zone A h² + B k² does not index, or 0.
int inoti(const float* sin2, float A, float B, int n, float D1, float D2, float SSQTL);

// ---------------------------------------------------------------------------
// Solvers (ok = 1 when the trial meets every bound; outputs are written as
// they are computed).

void ekva(int h1, int k1, int l1, int h2, int k2, int l2, int stage, int& ok, float Q1, float Q2, float& A, float& C,
          float a_min, float c_min);
void ortsh(int h1, int k1, int h2, int k2, int& ok, float Q1, float Q2, float& A, float& B, float a_min);
// Triples are (h, k, l); first1 and first2 flag a changed triple 1 or 2 and are
// cleared.
void ort(const int* t1, const int* t2, const int* t3, int& ok, float Q1, float Q2, float Q3, float& A, float& B,
         float& C, int& first1, int& first2, float a_min);
void moc(const int* t1, const int* t2, const int* t3, const int* t4, float Q1, float Q2, float Q3, float Q4, float& A,
         float& B, float& C, float& hl, int& first1, int& first2, int& first3, int& ok, float a_min,
         float cos2_beta_x4, float det_min, float DENS, int n_z, const float* det_lo, const float* det_hi, float& P);
// Re-solves the triclinic system for a changed line set with the kept inverse.
void matmul(const float* inverse, const float* q5, const float* q5_prev, float* rhs0, float& B, float& C, float& hk,
            float& hl, float& kl);
// Test lines indexed by a cubic (stage 1), tetragonal (2) or hexagonal (4)
// form in integer units (|difference| <= tolerance); stage 3 leaves nind.
void tetal(float A, float C, int n, int isq_limit, int& nind, const int* isq_test, int stage, int id1, int id2,
           int split_isq);
void ortal(float A, float B, float C, int n, int isq_limit, int& nind, const int* isq_test, int id1, int id2,
           int split_isq);
// First line of start..last that the zone A h² + B k² + hk·h k leaves
// unexplained, or 0.
int iserch(const float* sin2_obs, float A, float B, float hk, int start, int last, float D1, float D2, float SSQTL);

// ---------------------------------------------------------------------------
// Trial stores: ranked by indexed lines, then by the determinant (smaller
// cell first) or the volume; duplicates dropped.

void lagra(trial_state& ts, int nind);
void lagrm(trial_state& ts, int nind, float hl);
void store(float V, float A, float B, float C, float hk, float hl, float kl, int& count, int nind,
           float (*rows)[8], int* keys);

// ---------------------------------------------------------------------------
// a x = b by Gauss-Jordan elimination with full pivoting (n = 1..6, a by
// columns with leading dimension 6); a becomes its inverse, b the solution.
void pw84(float* a, int n, float* b, int& ok);

}  // namespace plinnar
