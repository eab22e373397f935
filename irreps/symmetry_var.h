// symmetry_var: the program state of Irvanta, shared by its steps.
//
// The reader fills it, the irreps listing adds the operator texts and
// determinants, the orbit step the atoms of each site, the representation
// step the work data of the current site. Single instance, for the whole run;
// arrays are indexed from 1 (farray).
#pragma once
#include <array>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "irreps/karep_proc.h"
#include "reflections/propagation_vectors.h"

namespace symmetry_var {

using karep_proc::farray;

inline constexpr int max_sites = 24;
inline constexpr int max_site_atoms = 48;
inline constexpr int max_ops = 48;
inline constexpr int max_irreps = 24;

// flags
inline bool kvec_given = false;
inline bool basir_given = false;
inline bool spgr_given = false;
inline bool atoms_ok = false;
inline bool gen_given = false;
inline bool too_many_sites = false;

inline bool polar = true;

// text and parsing fields
inline text<120> line;
inline text<120> gen_text;
inline int nlong = 0;
inline int iv = 0;
inline std::array<int, 10> ivet{};
inline std::array<float, 10> vet{};
inline text<20> spgr_symbol;
inline text<132> title;

// operator table of G_k
inline std::array<text<30>, max_ops> op_symbol{};  // op_symbol[g - 1]
inline farray<int, max_ops> op_det;
inline vec3f kv{};

// sites
inline int nsites = 0;
inline farray<int, max_sites> nat;
inline farray<float, 3, max_site_atoms, max_sites> xyz;
inline farray<text<8>, max_site_atoms, max_sites> atom_label;
inline farray<text<60>, max_site_atoms, max_sites> atom_op_text;
inline farray<text<60>, max_site_atoms, max_sites> atom_op_symbol;

// work data of the current site
inline text<48> atom_sign;
inline farray<int, max_ops, max_site_atoms> atom_perm;
inline farray<float, max_ops, max_site_atoms> atom_phase;
inline farray<float, max_ops> perm_chi_re;
inline farray<float, max_ops> perm_chi_im;
inline farray<float, max_ops> vec_chi;
inline farray<float, 3, max_ops, max_site_atoms> atom_shift;
inline farray<int, max_irreps> irrep_mult;
inline farray<int, max_irreps> irrep_mult_perm;
inline farray<int, 3, 3, max_ops> rot_vec;
inline bool k_minus_k = false;

// the group of the propagation vector (owned by the main module)
inline group_k gk;

}  // namespace symmetry_var
