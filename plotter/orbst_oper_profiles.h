// orbst_oper_profiles: resetting, copying, exchanging, shortening and sorting
// the records of Vexmira-2006's profile store.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "plotter/orbst_param_global.h"  // typebas, typeadd and the store

namespace vexmira2006 {

// Blanks the title and X space, zeroes the ranges, points and wave constants
// and releases x, y and ycalc; every other field keeps its value.
void flush_typebas(typebas& rec);
// Blanks the four texts, zeroes the counts and regions, releases the arrays.
void flush_typeadd(typeadd& rec);
// dst becomes a deep copy of src (arrays not allocated in src are not in dst).
void copy_typebas(const typebas& src, typebas& dst);
void copy_typeadd(const typeadd& src, typeadd& dst);
// xmin, xmax, ymin, ymax from the record's points.
void profile_ranges(typebas& rec);
// Exchange two records: each ends with the other's fields and arrays.
void swap_typebas(typebas& a, typebas& b);
void swap_typeadd(typeadd& a, typeadd& b);
// Cuts x, y and ycalc (where allocated) to npts points, keeping the first ones.
void resize_typebas(typebas& rec);
// Sorts profiles 1..number_of_profiles by keys (one per profile; reordered
// alike): order 1 ascending, 2 descending, any other does nothing. The order
// is that of the stable exchange sort (equal keys keep their order; a NaN key
// is never passed by any profile), reached by moving each record once.
// The shown marks (profile_shown) and the refinement profile's number
// (prf_index) move with their profiles.
void sorting_types(int order, std::span<float> keys);
// Profiles 1..perm.size() put in the order perm gives (position i, 0-based,
// takes the profile at perm[i]), with their shown marks and prf_index.
void reorder_profiles(const std::vector<int>& perm);
// Entries by increasing x with the plain exchange sort (each later entry of
// smaller x exchanged with the current one; equal x may change order), y and
// z (when given) moved alike.
void sort_by_increasing_order(std::span<float> x, std::span<float> y, std::vector<float>* z = nullptr);

}  // namespace vexmira2006

namespace vexmira2006 {
// The number the next profile takes (number_of_profiles + 1), or 0 with the
// message "The maximum number of profiles has been attained!" when the store
// is full. Every command that adds profiles asks it first.
int next_profile_number(std::string& message);
}  // namespace vexmira2006
