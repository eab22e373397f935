// Staggered shifts and offsets of the patterns, the layout of a Rietveld
// plot (difference curve and tick rows) and the two calibration helpers of
// the profile readers.
#include <algorithm>
#include <cmath>

#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
// The phase number is the third integer of a reflection record.
constexpr int reflection_phase_field = 2;
float* column_of(std::string_view axis, int i) {
  auto& p = P();
  if (axis == "X" || axis == "x") return p.X.column(i);
  if (axis == "Y" || axis == "y") return p.Y.column(i);
  return nullptr;
}
int count_of(int i) { return std::clamp(P().nombre_de_points(i), 0, P().X.rows()); }
}  // namespace

void shift_calc(std::string_view axis, float step) {
  auto& p = P();
  for (int i = 2; i <= slots_held(); ++i) {
    if (p.trace_pattern(i) == 0) continue;
    float* v = column_of(axis, i);
    if (v == nullptr) return;
    // The multiplier is the pattern's number less one, hidden ones counted.
    const float by = static_cast<float>(i - 1) * step;
    for (int j = 0; j < count_of(i); ++j) v[j] += by;
  }
}

void offset_calc(std::string_view axis, float value, int i) {
  auto& p = P();
  if (i < 1 || i > std::min(p.X.columns(), p.nombre_de_points.size())) return;
  float* v = column_of(axis, i);
  if (v == nullptr) return;
  for (int j = 0; j < count_of(i); ++j) v[j] += value;
}

void position_y3y4() {
  auto& p = P();
  if (p.X.columns() < 4 || p.nombre_de_points.size() < 4) return;
  float ymin = 1.0e9f, ymax = -1.0e9f;
  const int n = count_of(1);
  auto scan = [&](bool window) {
    for (int k = 1; k <= 2; ++k)
      for (int j = 1; j <= n; ++j) {
        if (window) {
          if (p.nb_excluded_regions > 0) {
            int flag = 0;
            drawing::test_zone_exclue(j, k, flag);
            if (flag == 1) continue;
          }
          const float x = p.X(j, k);
          if (!(x > p.plot_x_min && x < p.plot_x_max)) continue;
        }
        ymin = std::min(ymin, p.Y(j, k));
        ymax = std::max(ymax, p.Y(j, k));
      }
  };
  scan(true);
  // No point strictly inside the window (two points, the window on their
  // ends): the start values would place the curve near 1.0E9; every point
  // counts then.
  if (ymin > ymax) scan(false);
  if (ymin > ymax) ymin = ymax = 0.0f;
  const float r = ymax - ymin;
  p.difference_zero = ymin - (0.1875f * static_cast<float>(p.nb_phases) + 1.0f) * r * 0.2f;
  for (int j = 1; j <= n; ++j) p.Y(j, 3) = p.Y(j, 1) - p.Y(j, 2) + p.difference_zero;
  // A format-104 (Debvin) pattern 4 and a sin(theta)/lambda profile keep the
  // Y they were read with. The Debvin reader marks its files with fmt_debvin.
  if (p.short_profile_plot != 0 || p.fmt_debvin != 0 || p.single_crystal_prf != 0) return;
  const int m = std::min(count_of(4), p.H_ref.size());
  for (int j = 1; j <= m; ++j)
    p.Y(j, 4) = ymin - r * static_cast<float>(p.H_ref(j).i[reflection_phase_field]) * 0.05f;
}

void decalage_angulaire(float tth, float& shift) {
  constexpr float pi = 3.14159265f;
  const auto& p = P();
  shift = p.GLB1 + p.GLB8 * std::cos(tth * pi / 360.0f) + p.GLB9 * std::sin(tth * pi / 180.0f);
}

void calcul_tof(float tof, float& t_lin, float& d) {
  const auto& p = P();
  const float zero = p.GLB1, c1 = p.GLB8, c2 = p.GLB9;
  if (tof < 0.1f) {
    t_lin = 0, d = 0;
    return;
  }
  if (std::fabs(c1) <= p.eps) {
    // No linear constant: tof = zero + c2 d^2. The time less its zero
    // stands for the linearised time (a profile without calibration keeps
    // its times).
    t_lin = tof - zero;
    d = c2 > p.eps && tof > zero ? std::sqrt((tof - zero) / c2) : 0.0f;
    return;
  }
  const float a = c2 / (c1 * c1), c = zero - tof;
  if (std::fabs(a) <= 1.0e-4f) {
    t_lin = tof - zero;
  } else {
    const float disc = 1.0f - 4.0f * a * c;
    if (disc < 0) {
      t_lin = tof - zero;   // no real root: the linear estimate
    } else {
      const float s = std::sqrt(disc);
      float rp = (s - 1.0f) / (2.0f * a), rm = (-1.0f - s) / (2.0f * a);
      // The root of smaller magnitude from the product of the roots.
      if (std::fabs(rp) < std::fabs(rm)) {
        if (rm != 0) rp = (c / a) / rm;
      } else if (rp != 0) {
        rm = (c / a) / rp;
      }
      t_lin = rp > 0 ? rp : rm;
    }
  }
  d = t_lin / c1;
}

}  // namespace vexmira::treatment
