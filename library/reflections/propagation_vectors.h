// propagation_vectors: a propagation vector k (reciprocal-lattice units) and a
// space group: equivalence of vectors modulo the reciprocal lattice of a
// centring, the little group G_k (operators that leave k invariant), the star
// of k (its distinct images) with the coset decomposition of the group over
// G_k, and the equivalence of reflections shifted by k under G_k.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "base/small_matrix.h"                   // vec3f: vectors
#include "symmetry/crystallographic_symmetry.h"  // space_group

inline constexpr int max_k_arms = 48;
inline constexpr int max_k_ops_per_arm = 48;
inline constexpr int max_gk_ops = 192;

// The little group and the star of k, as k_star builds them.
struct group_k {
  space_group group;           // a copy of the space group
  int num_gk = 0;              // operators of G_k, at least 1 after k_star
  bool minus_k_equiv = false;  // -k equivalent to k
  // Used from both ends: gk(1..num_gk) are the indices (into group.ops) of the
  // operators of G_k in increasing order, gk(1) = 1; gk(193 - j) is the index
  // of the coset representative of arm j (so gk(192) = 1); 0 between.
  std::array<int, max_gk_ops> gk_ops{};
  // coset_ops[j-1][r-1]: row r of column j, the operators that map k onto arm
  // j in increasing order, the representative first; column 1 is G_k; 0 unused.
  std::array<std::array<int, max_k_ops_per_arm>, max_k_arms> coset_ops{};
  int num_arms = 0;
  std::array<vec3f, max_k_arms> arms{};  // arm j in arms[j-1]; arm 1 is k

  int& gk(int i) { return gk_ops[static_cast<std::size_t>(i - 1)]; }
  int gk(int i) const { return gk_ops[static_cast<std::size_t>(i - 1)]; }
  int& coset(int r, int j) { return coset_ops[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(r - 1)]; }
  int coset(int r, int j) const { return coset_ops[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(r - 1)]; }
};

// k1 - k2 is a vector of the reciprocal lattice of the centring named by the
// first non-blank character of lattice (P, A, B, C, I, R, F in either case);
// any other letter gives false.
bool k_equiv(const vec3f& k1, const vec3f& k2, std::string_view lattice);
// The same for any centring, given by its translations (column 1 the zero
// vector): k1 - k2 integral with an integral product with every translation.
bool k_equiv(const vec3f& k1, const vec3f& k2, std::span<const vec3f> lattice_vectors);
// 2k is a reciprocal-lattice vector of the centring (true for unknown letters).
bool k_equiv_minus_k(const vec3f& k, std::string_view lattice);
// Builds G_k, the star and the cosets of k in the group (reduced set, and the
// inverted half of a centric group; one operator per rotation of a list given
// in full). Vectors are compared modulo the reciprocal lattice of the group's
// centring (its lattice vectors when the letter is Z).
void k_star(const vec3f& k, const space_group& group, group_k& gk);
// True when k = h.R for an operator R of G_k, or (friedel true, the group not
// centric at the origin, -k equivalent to k) when -k is.
bool hk_equiv(const vec3f& h, const vec3f& k, const group_k& gk, bool friedel = false);
// Writes the group-of-k report (unit 6 when absent).
void write_group_k(const group_k& gk, std::optional<int> unit = std::nullopt);
