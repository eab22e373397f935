// quorvel_code_limits: the limits by which the code-word rules tell a fixed
// value from a refined one. They differ from rule to rule on purpose; keep
// them here, side by side, so that one is never taken for another.
#pragma once

// A code word whose absolute value is below this counts as zero (fixed).
inline constexpr float code_zero_limit = 0.001f;

// The four "refined" tests of the symmetry rules:
// cell a (and alpha of rhombohedral cells): refined when abs(w) >= this;
inline constexpr float cell_refined_limit = 0.01f;
// coordinates: refined when abs(w) - 10*abs(p) is above this;
inline constexpr float position_refined_limit = 0.0f;
// betas: refined when the multiplier's absolute value is above this (and a
// beta whose multiplier is below it is not refined);
inline constexpr float beta_refined_limit = 0.01f;
// propagation-vector components: refined when abs(w) is above this.
inline constexpr float vector_refined_limit = 0.0001f;

// Two atoms of a phase share a site when each coordinate differs by no more
// than this (the numerical library's equality tolerance while the symmetry
// constraints run).
inline constexpr float shared_site_tolerance = 0.001f;
