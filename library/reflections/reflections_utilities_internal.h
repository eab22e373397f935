// Helpers shared by the sources of reflections_utilities and propagation_vectors.
#pragma once
#include "symmetry/crystallographic_symmetry.h"  // space_group

namespace refl_detail {
// Operators scanned for equivalence: the reduced set, and the inverted half of
// a centric group (centre at the origin or not), within the stored list.
int scanned_inverted_count(const space_group& g);
// Entries of the reduced set, within the 192 of ops.
int reduced_count(const space_group& g);
// Entries of the full list, within the 192 of ops.
int full_count(const space_group& g);
// Centric, with the inversion centre at the origin or elsewhere.
bool is_centric(const space_group& g);

// The rule of the reciprocal asymmetric unit that a group uses.
enum class asu_rule {
  none, triclinic, mono_a, mono_b, mono_c, ortho, t4m, t4mmm, tri3, tri3m, tri31m, h6m, h6mmm, c_m3, c_m3m, general
};
asu_rule rule_of(const space_group& g, bool strip_setting_blanks);
}  // namespace refl_detail

namespace refl_detail {
// Descriptions of the asymmetric units, in this order: -1, 2/m axis b, axis c,
// axis a, mmm, 4/m, 4/mmm, -3, -31m, -3m, 6/m, 6/mmm, m-3, m-3m (generated).
inline constexpr int num_asu_texts = 14;
extern const char* const asu_texts[num_asu_texts];
}  // namespace refl_detail
