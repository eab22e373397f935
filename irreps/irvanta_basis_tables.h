// Written by tools/gen_irvanta_basis_tables.py; do not edit. Rerun and diff to check.
// Symbols of the coefficients of the basis vectors (no i: the imaginary unit)
// and names of the real constants of the basis functions.
#pragma once
#include <array>
#include <string_view>

namespace mod_irvanta {

inline constexpr std::string_view coef_letter = "uvwpqrabcdefglmnstUVWPQRABCDEFGLMNST";
static_assert(coef_letter.size() == 36, "coef_letter: 36 symbols");

inline constexpr std::array<std::string_view, 50> const_name = {
    "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9",
    "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9",
    "q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9",
    "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9",
    "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9",
};

}  // namespace mod_irvanta
