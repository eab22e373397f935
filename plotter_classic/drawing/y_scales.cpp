// The four Y scales. The stored Y values are transformed in place (every
// drawing, limit and export reads them so); the linear values are kept aside
// when a scale is left, and a value still as this code left it comes back
// exactly. A value changed meanwhile (a treatment) is brought back by the
// inverse transform.
#include <cmath>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::drawing {

namespace {
enum class scale { linear, sqrt, log, iq2 };
scale active() {
  const auto& p = vexmira_params;
  return p.y_scale_sqrt != 0 ? scale::sqrt : p.y_scale_log != 0 ? scale::log : p.y_scale_iq2 != 0 ? scale::iq2 : scale::linear;
}
float forward(scale s, float y, float x) {
  switch (s) {
    case scale::sqrt: return y > 0 ? std::sqrt(y) : -std::sqrt(std::fabs(y));
    case scale::log: return y > 1.0e-5f ? std::log(y) : 0.0f;
    case scale::iq2: return y * x * x;
    default: return y;
  }
}
float inverse(scale s, float y, float x) {
  switch (s) {
    case scale::sqrt: return y > 0 ? y * y : -(y * y);
    case scale::log: return std::exp(y);
    case scale::iq2: return y / (x * x);
    default: return y;
  }
}
// The linear values kept when the linear scale was left, and the values the
// transform wrote, per pattern.
struct kept_column {
  std::vector<float> linear, written;
};
std::vector<kept_column>& kept() {
  static std::vector<kept_column> k;
  return k;
}
int held() { return patterns_held(); }
int points(int n) { return std::min(vexmira_params.nombre_de_points(n), vexmira_params.Y.rows()); }

// Every stored value back to its linear intensity.
void undo(scale s) {
  auto& p = vexmira_params;
  if (s == scale::linear) return;
  auto& k = kept();
  for (int n = 1; n <= held(); ++n) {
    const kept_column* c = n <= static_cast<int>(k.size()) ? &k[static_cast<std::size_t>(n - 1)] : nullptr;
    for (int i = 1; i <= points(n); ++i) {
      float& y = p.Y(i, n);
      const auto at = static_cast<std::size_t>(i - 1);
      if (c && at < c->written.size() && c->written[at] == y)
        y = c->linear[at];
      else
        y = inverse(s, y, p.X(i, n));
    }
  }
  k.clear();
}
void apply(scale s) {
  auto& p = vexmira_params;
  auto& k = kept();
  k.assign(static_cast<std::size_t>(std::max(0, held())), {});
  for (int n = 1; n <= held(); ++n) {
    auto& c = k[static_cast<std::size_t>(n - 1)];
    c.linear.resize(static_cast<std::size_t>(std::max(0, points(n))));
    c.written.resize(c.linear.size());
    for (int i = 1; i <= points(n); ++i) {
      float& y = p.Y(i, n);
      c.linear[static_cast<std::size_t>(i - 1)] = y;
      y = forward(s, y, p.X(i, n));
      c.written[static_cast<std::size_t>(i - 1)] = y;
    }
  }
}
void set_flags(scale s, const char* legend) {
  auto& p = vexmira_params;
  p.y_scale_linear = s == scale::linear, p.y_scale_sqrt = s == scale::sqrt;
  p.y_scale_log = s == scale::log, p.y_scale_iq2 = s == scale::iq2;
  y_legend_text = legend;
  if (p.fmt_prf != 0) treatment::position_y3y4();
  dessin();
}
void change_to(scale s, const char* legend) {
  const scale from = active();
  if (from != s) {
    undo(from);
    apply(s);
  }
  set_flags(s, legend);
}
}  // namespace

float intensity_of(float y, int i, int n) { return inverse(active(), y, vexmira_params.X(i, n)); }
float y_of_intensity(float v, int i, int n) { return forward(active(), v, vexmira_params.X(i, n)); }
void forget_linear_values() { kept().clear(); }

void linear_y_scale() {
  const scale from = active();
  undo(from);
  set_flags(scale::linear, "Intensity (arb. units)");
}
void sqrt_y_scale() { change_to(scale::sqrt, "SQRT[Intensity (arb. units)]"); }
void y_q2_scale() { change_to(scale::iq2, "Y(Q).Q**2"); }

void log_y_scale() {
  auto& p = vexmira_params;
  const scale from = active();
  // Every value the logarithm would change is tested, shown or not, as a
  // linear intensity.
  bool negative = false;
  for (int n = 1; n <= held() && !negative; ++n)
    for (int i = 1; i <= points(n) && !negative; ++i)
      negative = inverse(from, p.Y(i, n), p.X(i, n)) < 0;
  if (negative) {
    kit::rw::message_box(" >> At least one point has a negative Y value: LOG(Y) can not be calculated !",
                         "From linear to LOG scale:");
    return;
  }
  change_to(scale::log, "log[Intensity (arb. units)]");
}

}  // namespace vexmira::drawing
