// karep_proc: the irreducible representations of the little group G_k of a
// propagation vector k, by Zak's method (KAREP).
//
// One call of karep builds the space group from a symbol or from generators,
// lists its translational coset representatives, picks out those that leave
// k invariant, chooses a chain of generators H_0 < H_1 < ... < G_k, each group
// normal and of index 2 or 3 in the next, and climbs the chain: at every step
// each representation of the smaller group either extends (with an
// intertwining matrix) or induces. The results stay in the module data below.
//
// Symmetry operations are integer augmented matrices (R t; 0 0 0 1) with the
// translation in 1/24 of a cell edge. Inside the module phases are counted in
// phase steps of 1/24 of a turn; the module data hold them in turns. A lattice
// translation tau is represented by exp(+2 pi i k.tau).
//
// Everything lives in namespace karep_proc (several names would clash with the
// library's). Failures (a space group that cannot be built, a case beyond the
// fixed limits) raise karep_error with a message; karep then stops its work
// and the caller ends the run.
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "symmetry/crystallographic_symmetry.h"

namespace karep_proc {

// ==== LIMITS OF THE DATA MODEL ====
inline constexpr int max_group_ops = 48;    // coset representatives of a group
inline constexpr int max_set_reps = 12;     // representations in one work set
inline constexpr int max_irreps = 24;       // irreps kept in the module data
inline constexpr int max_dim = 6;           // dimension of a final irrep
inline constexpr int max_step_dim = 3;      // dimension of a representation extended or induced further
inline constexpr int max_equation_rows = 45;
inline constexpr int max_generator_texts = 10;
inline constexpr int max_chain = 5;         // generators of G_k

// ==== ERROR STATE ====
inline thread_local bool karep_error = false;
inline thread_local text<150> karep_error_message;

// ==== ARRAYS ====

// Column-major, 1-based fixed array of rank 1 to 5 (the module's work and
// result arrays, element (i, j, ...) as the procedures index them).
template <class T, int... N>
struct farray {
  static constexpr std::size_t extent = (static_cast<std::size_t>(N) * ...);
  std::array<T, extent> v{};
  template <class... I>
  T& operator()(I... i) { return v[offset(i...)]; }
  template <class... I>
  const T& operator()(I... i) const { return v[offset(i...)]; }
  void fill(const T& x) { v.fill(x); }

 private:
  template <class... I>
  static constexpr std::size_t offset(I... i) {
    static_assert(sizeof...(I) == sizeof...(N));
    constexpr int dims[] = {N...};
    const int idx[] = {static_cast<int>(i)...};
    std::size_t off = 0, stride = 1;
    for (std::size_t d = 0; d < sizeof...(N); ++d) {
      off += static_cast<std::size_t>(idx[d] - 1) * stride;
      stride *= static_cast<std::size_t>(dims[d]);
    }
    return off;
  }
};

// ==== AUGMENTED MATRICES ====

// (R t; 0 0 0 1): element (i, j) 1-based, R in the upper-left 3 x 3 block,
// t in column 4 in 24ths of a cell edge.
struct aug_matrix {
  std::array<int, 16> a{};
  int& operator()(int i, int j) { return a[static_cast<std::size_t>((i - 1) + 4 * (j - 1))]; }
  int operator()(int i, int j) const { return a[static_cast<std::size_t>((i - 1) + 4 * (j - 1))]; }
  static aug_matrix identity() {
    aug_matrix m;
    m(1, 1) = m(2, 2) = m(3, 3) = m(4, 4) = 1;
    return m;
  }
  friend bool operator==(const aug_matrix& x, const aug_matrix& y) { return x.a == y.a; }
};

// An operation list: positions 0 to 49; a group of order n fills 1 to n.
inline constexpr int op_list_size = 50;
using op_list = std::array<aug_matrix, op_list_size>;

// Rotation and translation (cell fractions) of an augmented matrix.
mat3i rotation_of(const aug_matrix& m);
vec3f translation_of(const aug_matrix& m);
// (R | t) with t rounded to 24ths (nearest, halves away from zero).
aug_matrix aug_of(const mat3i& rotation, const vec3f& translation);

// ==== 39.121-LEVEL OPERATIONS: ARITHMETIC, PHASES, GENERATION ====

// True when the leading n x n blocks of A(i) and B(j) agree; n <= 0 gives true.
bool equal(int n, const op_list& a, int i, const op_list& b, int j);
// C(k) = A(i) B(j), the full 4 x 4 product (C(k) may be A(i) or B(j)).
void matmult(const op_list& a, int i, const op_list& b, int j, op_list& c, int k);
// B(j) = A(i)^-1: adjugate over the determinant, translation -R^-1 t.
void invert(const op_list& a, int i, op_list& b, int j);
// Phase, in steps in [0, 24), of exp(2 pi i k.(tA - tB)).
float expon(const vec3f& k, const op_list& a, int i, const op_list& b, int j);
// Modulus and phase (steps, [0, 24)) of z; the sign of the phase comes from a
// half-plane test within 0.1.
void decmpl(std::complex<float> z, float& modulus, float& phase);
// The group generated by n_gen generators waiting in L at positions 48, 47, ...
// (generator i at 49 - i); start(i) (1-based, start[i-1]) is where the cosets
// of generator i begin.
void symgen(std::span<int> start, int n_gen, int& order, op_list& l);
// Appends to L the cosets g H, g^2 H, ... of g = S(ig) over H = L(1..s-1).
void gener(const op_list& s_list, int ig, op_list& l, int& n, int s);
// B(1..n) = A(1..n) with each translation component t -> mod(t + 24, 24).
void reduce(const op_list& a, op_list& b, int n);
// Every position (1-based) of c in text, in pos(1), pos(2), ...; count their number.
void get_ipos(std::string_view text, char c, int& count, std::span<int> pos);

// ==== SPACE GROUP OF THE RUN ====

// The space-group record of the run.
inline space_group spg;

// Builds spg (by generators when n_gen_text > 0, by the ITC form of
// group_symbol when given, else from the symbol with the Hall form forced)
// and returns its generators as augmented matrices, the inversion appended
// for centric groups. ierr = 1 when the group cannot be built.
void get_generatorsk(int lun, std::string_view group_text, int& number, int& n_gen,
                     std::array<aug_matrix, max_generator_texts + 1>& gens, int& ierr, int n_gen_text,
                     std::optional<std::string_view> group_symbol = std::nullopt);
// The translational coset representatives of spg in sg_ops(1..order), one per
// rotation part, and their listing (unless quiet_group is 1). A group that
// cannot be built prints its two console lines and raises karep_error.
void space_group(int lun, std::string_view group_text, int quiet_group, std::span<int> start, int& n_gen, int& order,
                 op_list& sg_ops, int n_gen_text, std::optional<std::string_view> group_symbol = std::nullopt);

// ==== LITTLE GROUP OF k ====

// The members of sg_ops(1..n_sg) that leave k invariant modulo the reciprocal
// lattice, a generator chain (gen_start(1) = 1, gen_start(i + 1) = position of
// generator i), and G_k regenerated into gk_ops(1..n_k). n_gen0 is the number
// of generators before the trivial group is patched to one generator.
void little_group(int lun, std::string_view lattice, std::string_view label, const vec3f& k, int n_sg,
                  const op_list& sg_ops, std::span<int> gen_start, int& n_gen, int& n_k, int& n_gen0,
                  op_list& gk_ops);

// ==== REPRESENTATIONS BY ZAK'S METHOD ====

// Work arrays: two sets of representations (moduli and phases in steps).
struct zak_work {
  farray<float, 6, 6, 12, 48, 2> rep1;  // modulus of a matrix element (row, col, rep, element, set)
  farray<float, 6, 6, 12, 48, 2> rep2;  // its phase in steps
  farray<float, 12, 48, 2> ch1;         // character modulus
  farray<float, 12, 48, 2> ch2;         // character phase in steps
  farray<int, 12, 2> drep;              // dimensions
};
inline std::unique_ptr<zak_work> work;  // exists during a call of karep

// Climbs the chain of gk_ops; returns the number of elements, the set that
// holds the final representations and the number in each set.
void zak(const vec3f& k, std::span<const int> gen_start, int n_gen, int n_k, int n_gen0, const op_list& gk_ops,
         int& n_elem, int& cur_set, std::array<int, 2>& n_rep);

// ==== INTERTWINING MATRIX ====

// Complex equation matrix of the extension step (rows x columns).
using equation_matrix = farray<std::complex<float>, max_equation_rows, 9>;

// U with U^-1 D(h) U = D(g^-1 h g) on the generators of H_(i-1): moduli and
// phases (steps) of U, the first non-zero element (ia, ib) of U^p and its phase.
// conj and conj_phase are (m, l) tables, m = 1..3, l = 1..48.
void unitrn(int n_gen_prev, int d, int r, std::span<const int> gen_start, const farray<int, 3, 48>& conj, int set,
            farray<float, 3, 3>& u_mod, farray<float, 3, 3>& u_phase, int& ia, int& ib, float& phi_u, int p,
            const farray<int, 3, 48>& conj_phase);
// Reduced row-echelon form with scaled partial pivoting; pivots(1..rank).
void gausz(equation_matrix& e, int rows, int cols, int& rank, std::span<int> pivots);
// U from the first free variable of the reduced matrix, first row of unit
// length; written into e's upper-left d x d corner. False when there is no
// free column.
bool getout(equation_matrix& e, int cols, int rank, std::span<const int> pivots, int d);

// ==== RESULTS (module data left by karep) ====

inline int n_ops_k = 0;
inline int n_irreps = 0;
inline farray<int, 24> irrep_dim;
inline farray<int, 3, 3, 48> op_rot;
inline farray<float, 3, 48> op_trans;
inline farray<float, 48> op_phase;
inline std::array<text<10>, 48> op_name;
inline farray<float, 6, 6, 24, 48> irrep_mod;
inline farray<float, 6, 6, 24, 48> irrep_phase;
inline farray<float, 24, 48> chi_re;
inline farray<float, 24, 48> chi_im;

// The engine's lists of the last call (for the listing steps and the checks).
inline op_list sg_ops{};
inline int sg_order = 0;
inline op_list gk_ops{};
inline std::array<int, max_chain + 2> gen_start{};
inline int n_gen_k = 0;

// The whole job for one space group and one k; see the file head.
void karep(int lun, const vec3f& k, int quiet_group, std::string_view label, std::string_view group_text,
           int print_irreps, int n_gen_text, std::optional<std::string_view> group_symbol = std::nullopt);

}  // namespace karep_proc
