// Written by tools/gen_symmetry_element_texts.py; do not edit. Rerun and diff to check.
// Symmetry element and location of each symbol index of the cubic family
// (1-24 the proper rotations of m-3m, 25-48 the same times the inversion).
#include <iterator>

#include "symmetry/crystallographic_symmetry.h"

const text<14> cubic_element_texts_data[] = {
    "  1           ",  //  1
    "  2 ( 0, 0, z)",  //  2
    "  2 ( 0, y, 0)",  //  3
    "  2 ( x, 0, 0)",  //  4
    " 3+ ( x, x, x)",  //  5
    " 3+ (-x, x,-x)",  //  6
    " 3+ ( x,-x,-x)",  //  7
    " 3+ (-x,-x, x)",  //  8
    " 3- ( x, x, x)",  //  9
    " 3- ( x,-x,-x)",  // 10
    " 3- (-x,-x, x)",  // 11
    " 3- (-x, x,-x)",  // 12
    "  2 ( x, x, 0)",  // 13
    "  2 ( x,-x, 0)",  // 14
    " 4- ( 0, 0, z)",  // 15
    " 4+ ( 0, 0, z)",  // 16
    " 4- ( x, 0, 0)",  // 17
    "  2 ( 0, y, y)",  // 18
    "  2 ( 0, y,-y)",  // 19
    " 4+ ( x, 0, 0)",  // 20
    " 4+ ( 0, y, 0)",  // 21
    "  2 ( x, 0, x)",  // 22
    " 4- ( 0, y, 0)",  // 23
    "  2 (-x, 0, x)",  // 24
    " -1           ",  // 25
    "  m ( x, y, 0)",  // 26
    "  m ( x, 0, z)",  // 27
    "  m ( 0, y, z)",  // 28
    "-3+ ( x, x, x)",  // 29
    "-3+ (-x, x,-x)",  // 30
    "-3+ ( x,-x,-x)",  // 31
    "-3+ (-x,-x, x)",  // 32
    "-3- ( x, x, x)",  // 33
    "-3- ( x,-x,-x)",  // 34
    "-3- (-x,-x, x)",  // 35
    "-3- (-x, x,-x)",  // 36
    "  m ( x,-x, z)",  // 37
    "  m ( x, x, z)",  // 38
    "-4- ( 0, 0, z)",  // 39
    "-4+ ( 0, 0, z)",  // 40
    "-4- ( x, 0, 0)",  // 41
    "  m ( x, y,-y)",  // 42
    "  m ( x, y, y)",  // 43
    "-4+ ( x, 0, 0)",  // 44
    "-4+ ( 0, y, 0)",  // 45
    "  m (-x, y, x)",  // 46
    "-4- ( 0, y, 0)",  // 47
    "  m ( x, y, x)",  // 48
};
static_assert(std::size(cubic_element_texts_data) == 48, "cubic element texts: 48 rows");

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
