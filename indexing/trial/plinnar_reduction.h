// plinnar_reduction: the reduced cell of a direct cell, its reduced form among
// the 44 of the International Tables, and the conventional cell of the
// lattice's metric symmetry, with the block of text the listings receive.
//
// A cell is handled as its metric: A = a·a, B = b·b, C = c·c, D = b·c,
// E = a·c, F = a·b (Å²). These D, E, F are scalar products of the direct
// basis, not the cross terms of a quadratic form. A 3 × 3 integer matrix P
// gives the new basis by its rows (a' = P11 a + P12 b + P13 c); the metric
// becomes P G Pᵀ. Every equality test uses the caller's absolute tolerance.
#pragma once
#include "indexing/trial/plinnar.h"

namespace plinnar {

// Stored in the order A, D, B, E, C, F.
struct cell_metric {
  float A = 0, D = 0, B = 0, E = 0, C = 0, F = 0;
};

// The tolerance of the reduction (Å²).
constexpr float reduction_tolerance = 0.05f;

// Reduced form (1..44) and lattice class (1..14: 1 cF, 2 hR, 3 cP, 4 cI, 5 tI,
// 6 oI, 7 mC, 8 tP, 9 hP, 10 oC, 11 aP, 12 oF, 13 oP, 14 mP) of a reduced
// metric of the given type (1: D, E, F all positive; 2: none positive).
void form(const cell_metric& m, int type, int& form_no, int& lattice_class, float t);
// out = P m Pᵀ.
void tcell(const cell_metric& m, cell_metric& out, const int (&P)[3][3]);
// Forms 17, 27 and 43: the I-centred monoclinic cell re-chosen as C-centred.
void centr(int form_no, cell_metric& m);
// Classes 6, 11, 12, 13, 14: the final axis order; matrix_no 0 when the class
// has none (out is then m unchanged).
void transint(const cell_metric& m, cell_metric& out, int lattice_class, int type, int& matrix_no);
// Cell parameters (Å, degrees by the factor) with the axis conventions of the
// hexagonal (9) and monoclinic (7, 14) classes; other classes keep the axes.
void cell(const cell_metric& m, float& a, float& b, float& c, float& alpha, float& beta, float& gamma, float factor,
          int lattice_class);

// Zeroes near-zero products and normalises their signs; returns the type.
void trans(cell_metric& m, int& type);
void vol(const cell_metric& m, float& volume);
// Orders the axes so that A <= B <= C.
void ordna(cell_metric& m);
// The main conditions of a reduced cell.
void mcond(const cell_metric& m, float t, int type, int& ok);
// The special conditions; may change the type.
void scond(cell_metric& m, float t, int& type);

// The search for a reduced cell: unimodular matrices (diagonal 1, 2, -2; the
// rest 0, ±1, ±2, ±3) from the identity on; when a pass finds none, one more
// pass from the space-diagonal basis (its line to the full listing). found 0
// when that pass fails too (reduced is then the sign-normalised input).
void nycell(const cell_metric& in, cell_metric& reduced, float t, int& type, int& found, plinnar_io& io);

// What one reduction found (for callers and tests beside the block).
struct reduction_result {
  cell_metric input, reduced, conventional, final_metric;
  int reduced_type = 0, reduced_form = 0, lattice_class = 0, found = 0;
  float input_volume = 0, reduced_volume = 0, conventional_volume = 0;
  float reduced_cell[6]{};
};

// Reduces the cell (Å, degrees), writes the block to both listings and
// returns with the six values replaced by the conventional cell.
void reduct(plinnar_io& io, float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
            reduction_result* result = nullptr);

}  // namespace plinnar
