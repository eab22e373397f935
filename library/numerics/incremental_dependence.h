// incremental_dependence: linear dependence of complex vectors added one by
// one, decided as linear_dependentc decides it (a singular value of the set at
// or below 1.0E-6), without a full decomposition for every candidate.
//
// The kept vectors are orthonormalised by modified Gram-Schmidt with one
// reorthogonalisation (Q R with R upper triangular); the inverse of R is kept
// too. For a candidate v with residual r = v - Q Q^H v, the smallest singular
// value s of the set with v satisfies
//     1 / ||[R c; 0 |r|]^-1||_F  <=  s  <=  |r|,
// so a residual clearly below the tolerance is dependent, a lower bound
// clearly above it independent, and only a candidate between the two bounds
// is decided by linear_dependentc itself on the kept vectors and v.
#pragma once
#include <complex>
#include <vector>

#include "base/views.h"

struct incremental_dependence {
  int dim = 0;                                // components of each vector
  std::vector<std::complex<float>> kept;      // accepted vectors, dim each (column-major)
  std::vector<std::complex<double>> q;        // orthonormal columns, dim each
  std::vector<std::complex<double>> rinv;     // inverse of R, k x k column-major (leading dimension capacity)
  double rinv_frob2 = 0;                      // ||R^-1||_F squared
  int count = 0;                              // kept vectors
  int capacity = 0;                           // leading dimension of rinv
  int full_tests = 0;                         // candidates decided by the full test
};

// Starts an empty set of vectors of dim components.
void dependence_start(incremental_dependence& d, int dim);
// Whether v(1..dim) is linearly dependent on the kept vectors, as
// linear_dependentc(v, dim, kept as columns, dim, count) answers; an
// independent v is kept when keep is true.
bool dependence_test(incremental_dependence& d, vec_view<const std::complex<float>> v, bool keep = true);
