// Written by tools/gen_symmetry_element_texts.py; do not edit. Rerun and diff to check.
// Rotation orders, reference centring vectors and Seitz translation values.
#include <iterator>

#include "symmetry/crystallographic_symmetry.h"

namespace symmetry_detail {

// Rotation order by trace, for determinant +1 and -1 (0: none).
const axes_order_row axes_order_rows[] = {
    { 3,  1,  0},
    { 2,  6,  0},
    { 1,  4, -2},
    { 0,  3, -3},
    {-1,  2, -4},
    {-2,  0, -6},
    {-3,  0, -1},
};
static_assert(std::size(axes_order_rows) == 7, "rotation orders: 7 traces");

// Reference centring vectors in twelfths, in the order they are tried.
const centring_ref_row centring_ref_rows[] = {
    {{0, 6, 6}, 'A'},
    {{6, 0, 6}, 'B'},
    {{6, 6, 0}, 'C'},
    {{6, 6, 6}, 'I'},
    {{8, 4, 4}, 'R'},
    {{4, 8, 8}, 'R'},
};
static_assert(std::size(centring_ref_rows) == 6, "reference centring vectors: 6");

// Translation values of Seitz symbols, in the order they are tried, and their texts.
const seitz_value_row seitz_value_rows[] = {
    {0.0f / 1.0f, " 0 "},
    {1.0f / 2.0f, "1/2"},
    {1.0f / 3.0f, "1/3"},
    {2.0f / 3.0f, "2/3"},
    {1.0f / 4.0f, "1/4"},
    {3.0f / 4.0f, "3/4"},
    {1.0f / 6.0f, "1/6"},
    {5.0f / 6.0f, "5/6"},
    {1.0f / 8.0f, "1/8"},
    {3.0f / 8.0f, "3/8"},
    {5.0f / 8.0f, "5/8"},
    {7.0f / 8.0f, "7/8"},
    {1.0f / 1.0f, "1  "},
    {2.0f / 1.0f, "2  "},
    {3.0f / 1.0f, "3  "},
    {4.0f / 1.0f, "4  "},
};
static_assert(std::size(seitz_value_rows) == 16, "Seitz translation values: 16");

}  // namespace symmetry_detail
