// Answers the oracle script: conversions, reduced cells and refinements of
// the dichotomy core, on what the script gives on standard input.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "indexing/dichotomy/bextral_subs.h"
#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;

namespace {

// State for the modes that never call read_input: pi and the two tolerances are set by hand, since
// no control file supplies them.
std::unique_ptr<dichotomy_state> fresh() {
  auto st = new_dichotomy_state();
  st->vpi.pi = 4.0f * std::atan(1.0f);
  st->err.tollen = 0.03f;
  st->err.tolang = 0.15f;
  return st;
}

int mode_pasaje() {
  auto st = fresh();
  float x[6];
  // Stops at end of input or at the first token that is not a number, so an incomplete last row
  // gives no output.
  while (std::cin >> x[0] >> x[1] >> x[2] >> x[3] >> x[4] >> x[5]) {
    // dpar counts from 1, hence the shift by one.
    for (int k = 0; k < 6; ++k) st->rec.dpar[k + 1] = x[k];
    float fom = 0;
    int nsol = 0, ierr = 0;
    // fom and nsol are only placeholders here, but pasaje changes them when it refuses a cell, so
    // they start afresh for each row. A refused cell still prints its line, with ierr in front.
    pasaje(*st, triclinic, 6, fom, nsol, ierr);
    std::printf("%d %.9g %.9g %.9g %.9g %.9g %.9g\n", ierr, st->rec.rcell[1], st->rec.rcell[2], st->rec.rcell[3],
                st->rec.rcell[4], st->rec.rcell[5], st->rec.rcell[6]);
  }
  return 0;
}

int mode_reduimai() {
  auto st = fresh();
  float x[6];
  while (std::cin >> x[0] >> x[1] >> x[2] >> x[3] >> x[4] >> x[5]) {
    float o[6], v = 0;
    reduimai(*st, x[0], x[1], x[2], x[3], x[4], x[5], o[0], o[1], o[2], o[3], o[4], o[5], v);
    std::printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", o[0], o[1], o[2], o[3], o[4], o[5], v);
  }
  return 0;
}

// affpar <bxr> <system> a b c alpha beta gamma: the candidate refined; prints
// the listing, then the line data and the final indexing for the script.
int mode_affpar(int argc, char** argv) {
  // Ten arguments are the program, the mode, the path, the system and six cell values. Exit code 2
  // means bad usage, 3 an input file that could not be read.
  if (argc < 10) return 2;
  const std::string path = argv[2];
  const int system = std::atoi(argv[3]);
  bextral_test::cell x{std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]),
                       std::atof(argv[7]), std::atof(argv[8]), std::atof(argv[9])};
  auto st = new_dichotomy_state();
  bxr_input in;
  if (!read_input(*st, path, in)) return 3;
  auto& c = st->c;
  // A constant clock keeps run time from making two outputs differ.
  st->clock = [] { return 0; };
  // Q grows as the squared sine of theta, so an error dtheta becomes 2 Q dtheta / tan(theta).
  // tthobs holds 2theta in degrees, hence the half and dtor. With Q = 0.1, 2theta = 60 and eps2th
  // = 0.01 the result is about 0.00006.
  auto tol = [&](int n) { return 2 * c.qobs[n] * st->jcount.eps2th * c.dtor / std::tan(c.tthobs[n] / 2 * c.dtor); };
  st->jcount.dqn = tol(c.nlines);
  st->jcount.dqall = tol(c.ntot);
  bextral_test::fill_level7(*st, system, x);
  const double s = std::sin(x.be * M_PI / 180);
  switch (system) {
    case cubic: c.cpar[1] = float(x.a); break;
    case tetragonal: case hexagonal: c.cpar[1] = float(x.a); c.cpar[3] = float(x.c); break;
    case orthorhombic: c.cpar[1] = float(x.a); c.cpar[2] = float(x.b); c.cpar[3] = float(x.c); break;
    // The edges a and c go in multiplied by sin(beta), that is as 1/a* and 1/c*: a = 5 with beta =
    // 100 is stored as 4.924.
    case monoclinic: c.cpar[1] = float(x.a * s); c.cpar[2] = float(x.b); c.cpar[3] = float(x.c * s); c.cpar[4] = float(x.be); break;
    default: {
      const double v[6] = {x.a, x.b, x.c, x.al, x.be, x.ga};
      for (int k = 0; k < 6; ++k) c.tcell[k + 1] = float(v[k]);
      for (int i = 1; i <= st->jcount.nfirst; ++i) {
        // The triclinic case copies the indexing of level 7, counts and triples together, into
        // level 8, the level printed below.
        st->baf.ncand[i][8] = st->baf.ncand[i][7];
        for (int n = 1; n <= st->baf.ncand[i][7]; ++n)
          for (int q = 1; q <= 3; ++q) st->baf.hklc[i][n][8][q] = st->baf.hklc[i][n][7][q];
      }
    }
  }
  // Number of cell parameters by system code; entry 0 is unused.
  const int np[7] = {0, 1, 2, 2, 3, 4, 6};
  affpar(*st, system, np[system]);
  std::printf("FOMM %.9g\n", st->baf.fomm);
  std::printf("WAVE %.9g\n", double(in.wave));
  std::printf("EPS2TH %.9g\n", double(st->jcount.eps2th));
  std::printf("LIMITS %d %d %d %d %d %d\n", c.hmax, c.kmax, c.lmax, c.hmaxall, c.kmaxall, c.lmaxall);
  std::printf("COUNTS %d %d %d\n", c.nlines, st->jcount.nfirst, c.ntot);
  for (int i = 1; i <= c.ntot; ++i) {
    std::printf("LINE %d %.9g %.9g %.9g %d", i, double(c.tthobs[i]), double(c.qobs[i]), double(c.dqobs[i]),
                st->baf.ncand[i][8]);
    // The count printed before the triples tells the reader how many follow.
    for (int n = 1; n <= st->baf.ncand[i][8]; ++n)
      std::printf(" %d %d %d", st->baf.hklc[i][n][8][1], st->baf.hklc[i][n][8][2], st->baf.hklc[i][n][8][3]);
    std::printf("\n");
  }
  std::printf("UCP\n%s", st->ucp.c_str());
  std::printf("IND\n%s", st->ind.c_str());
  return 0;
}

// Forms A..F on standard input, the candidate's direct cell (or "none") out.
int mode_tricell() {
  auto st = fresh();
  st->c.rtod = 180.0f / (4.0f * std::atan(1.0f));
  float q[7];
  while (std::cin >> q[1] >> q[2] >> q[3] >> q[4] >> q[5] >> q[6]) {
    float cell[7];
    // A form without a direct cell still prints one line, so output rows stay matched to input
    // rows.
    if (!tri_direct_cell(*st, q, cell)) {
      std::printf("none\n");
      continue;
    }
    std::printf("%.9g %.9g %.9g %.9g %.9g %.9g\n", cell[1], cell[2], cell[3], cell[4], cell[5], cell[6]);
  }
  return 0;
}

// The Laue symbol of the control files for each crystal-system word of the .ucp.
int mode_laue() {
  for (const char* word : {"Cubic", "Tetrag.", "Hexag.", "Orthorh.", "Monocl.", "Tricl."}) {
    std::string symbol;
    laue_class(word, symbol);
    std::printf("%s|%s\n", word, symbol.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (!std::strcmp(argv[1], "pasaje")) return mode_pasaje();
  if (!std::strcmp(argv[1], "reduimai")) return mode_reduimai();
  if (!std::strcmp(argv[1], "affpar")) return mode_affpar(argc, argv);
  if (!std::strcmp(argv[1], "tricell")) return mode_tricell();
  if (!std::strcmp(argv[1], "laue")) return mode_laue();
  // An unknown mode ends like a missing one, with code 2.
  return 2;
}
