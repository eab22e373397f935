// lumbrix_reflections: the single-crystal reflections: the .HKL reader, the
// Laue class and asymmetric unit taken from the operators, the absence tests
// and the reduction to one averaged reflection per unique triple
// (LUMXASI.HKL) with the absent ones apart (LUMXEXT.HKL).
#pragma once
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// One reflection of a .HKL file.
struct hkl_record {
  int h = 0, k = 0, l = 0;
  float f = 0, sigma = 0;
};

// Reads a .HKL file: h, k, l, F, sigma in free format, one reflection a line
// (values after the fifth ignored; a shorter line continues on the next).
// False (error state naming the file and line) when the file cannot be read,
// holds a value that is not a number, indices beyond 2-byte integers, or ends
// inside a reflection.
bool read_hkl(const std::string& path, std::vector<hkl_record>& out);

// The Laue class (0..12) of the operators with the start indices of the scan;
// for class 2, unique_axis (0 a, 1 b, 2 c) is the operators' unique axis,
// and the start indices follow it. False (error state) for monoclinic
// operators whose two-fold axis lies along no cell axis.
bool laue(int& laue_class, int hmax, int kmax, int lmax, int& h0, int& k0, int& l0, int* unique_axis = nullptr);

// Sets flag = 1 when h, k, l belongs to the asymmetric unit of the class (the
// caller sets flag = 0 before); for class 2 the unique axis counts.
void asiuni(int laue_class, int h, int k, int l, int& flag, int unique_axis = 1);
// Sets flag = 1 when the lattice type allows h, k, l.
void exlatt(int h, int k, int l, int& flag);
// Sets flag = 1 when no operator makes h, k, l absent: an operator that maps
// the indices onto themselves (or, with the inversion implied, onto their
// negatives) with a phase shift that is not a multiple of 360.
void extras(int h, int k, int l, int& flag);

// The key of a reflection with s = sin(theta)/lambda, for q = smax / sin(60).
int resolution_key(float q, float s);

// Reads .HKL (job + ".HKL", any letter case of the extension), reduces it and
// writes LUMXASI.HKL and LUMXEXT.HKL in the working directory. s2max is the
// largest (sin(theta)/lambda)^2 of the file, nmax its capacity. False (error
// state) when a file cannot be read or written, or s2max lies beyond 0.866
// (0.54 A).
bool xecref(const std::string& job, float s2max, int nmax);

// What the last xecref did, for the listing and the tests.
struct xecref_counts {
  int read = 0;       // records of .HKL
  int binned = 0;     // records with a key in 1..NBIN
  int used = 0;       // records that went into a written mean
  int unique = 0;     // lines of LUMXASI.HKL
  int absent = 0;     // lines of LUMXEXT.HKL
  int laue_class = 0;
  int unique_axis = 1;
};
inline xecref_counts xecref_last;

}  // namespace lumbrix
