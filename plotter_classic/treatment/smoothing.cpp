// The derivative, the conventional smoothing and the Fourier filter of the
// shown pattern, each into the calculated curve.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/shell/macros.h"
#include "numerics/fft_harm.h"
#include "numerics/math_gen.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
// The largest transform the filter takes.
constexpr int largest_transform = 1 << 20;

bool current_ok() {
  const auto& p = P();
  return p.current_pattern >= 1 && p.current_pattern <= std::min(p.X.columns(), p.nombre_de_points.size());
}
// Limited to the rows that the arrays hold, so loops over the result stay inside the columns.
int current_count() { return std::clamp(P().nombre_de_points(P().current_pattern), 0, P().X.rows()); }
std::string current_name() { return std::string(P().data_file_features(P().current_pattern).name.trimmed()); }
void comment_logged() {
  auto& p = P();
  if (p.log_file_on == 1) write_log_file("          " + std::string(p.calc_comment.trimmed()));
}
// Returns true, after a message box, when the caller has to give up; this comes before a result
// slot is requested.
bool too_few(int n, int least, const char* what, const char* caption) {
  if (n >= least) return false;
  P().message_answer = kit::rw::message_box(macros::line_of(ffmt("(A,I1,3A)", "! At least ", least, " points are needed for the ", what, " !")), caption);
  return true;
}
}  // namespace

void calcul_derivative() {
  auto& p = P();
  if (!current_ok()) return;
  const int n = current_count();
  if (too_few(n, 3, "derivative", "Derivative curve")) return;
  const int r = result_slot("Derivative curve");
  if (r == 0) return;
  const float* xs = p.X.column(p.current_pattern);
  const float* ys = p.Y.column(p.current_pattern);
  std::vector<float> x(xs, xs + n), y(ys, ys + n), dy(static_cast<std::size_t>(n), 0.0f),
      y2(static_cast<std::size_t>(n), 0.0f);
  // The second derivatives have to be computed first, as derivee_premiere takes them as input. The
  // error flag is tested straight after, before y2 is used. The first derivative has one value
  // fewer than the pattern, hence n - 1 when it is stored.
  math::derivee_seconde(x.data(), y.data(), n, y2.data());
  if (mathgen_error) {
    p.message_answer = kit::rw::message_box("! X values must increase for the derivative !", "Derivative curve");
    return;
  }
  math::derivee_premiere(x.data(), y.data(), n - 1, dy.data(), y2.data());
  store_calculated_curve(r, p.current_pattern, dy.data(), n - 1, "derivative_curve");
  p.calc_comment = "! " + current_name() + " derivative_curve";
  comment_logged();
}

void calcul_smoothing() {
  auto& p = P();
  dialogs::dialog_box_enter_integer("iterations", p.nb_iterations_smoothing);
  if (p.dialog_ok == 0 || p.nb_iterations_smoothing == 0 || !current_ok()) return;
  const int n = current_count();
  if (too_few(n, 6, "smoothing", "Smoothed curve")) return;
  const int r = result_slot("Smoothed curve");
  if (r == 0) return;
  const float* ys = p.Y.column(p.current_pattern);
  // The smoothing works in place, so it is given a copy and the measured pattern stays unchanged.
  std::vector<float> y(ys, ys + n);
  math::smoothing_proc(y.data(), n, p.nb_iterations_smoothing);
  store_calculated_curve(r, p.current_pattern, y.data(), n, "smoothed_curve");
  p.calc_comment = macros::line_of(ffmt("(3A,I2,A)", "! ", current_name(), " smoothed_curve with ", p.nb_iterations_smoothing, " iterations:"));
  comment_logged();
}

void calcul_fourier_filtering() {
  auto& p = P();
  dialogs::dialog_box_enter_integer("points in window", points_in_window);
  if (p.dialog_ok == 0 || points_in_window <= 0 || !current_ok()) return;
  const int n = current_count();
  if (n < 1) return;
  const int r = result_slot("Fourier filtering");
  if (r == 0) return;
  // The work array holds the whole transform (a power of two).
  const long long need = 2LL * n + 2LL * points_in_window;
  long long m = 2;
  while (m < need) m *= 2;
  // At least 2n values are allocated even when the transform size is capped. Beyond the n data the
  // array stays zero, and smooft is told that it holds 2n values.
  std::vector<float> w(static_cast<std::size_t>(std::max<long long>(std::min<long long>(m, largest_transform), 2LL * n)),
                       0.0f);
  std::copy_n(p.Y.column(p.current_pattern), n, w.begin());
  if (!smooft(w.data(), 2 * n, static_cast<float>(points_in_window), std::min(static_cast<int>(w.size()), largest_transform)))
    return;   // refused: no curve
  store_calculated_curve(r, p.current_pattern, w.data(), n, "Fourier_smoothed_curve");
  p.calc_comment =
      macros::line_of(ffmt("(3A,I2,A)", "! ", current_name(), " smoothed_curve with a window of ", points_in_window, " points"));
  comment_logged();
}

// Low-pass filter done in place: transform, multiply by a falling parabola, transform back. pts
// sets how early the parabola reaches zero. y must have room for nmax values, because the tail up
// to m is overwritten with zeros.
bool smooft(float* y, int n, float pts, int nmax) {
  int m = 2;
  const long long nmin = static_cast<long long>(static_cast<float>(n) + 2.0f * pts);
  while (m < nmin && m <= largest_transform) m *= 2;
  // Refused before anything is written to y.
  if (m > nmax) {
    P().message_answer = kit::rw::message_box(macros::line_of(ffmt("(2(A,I8))", " M is too big! ....m = ", m, "  Maximun: ", nmax)));
    return false;
  }
  for (int j = n; j < m; ++j) y[j] = 0.0f;
  // The transform covers only the first m / 2 values. As the caller passes twice its count, they
  // still include all the data and some zeros: 1000 points with a window of 10 give m = 2048 and l
  // = 1024.
  const int l = m / 2;
  realft(y, l, 1);
  // Unit gain: the forward and inverse transforms give l/2 times the data.
  const float norm = 2.0f / static_cast<float>(l);
  const float c = (pts / static_cast<float>(m)) * (pts / static_cast<float>(m));
  // The zero-frequency term is only normalised, never damped, so the filter keeps the mean level.
  y[0] *= norm;
  float fac = 1.0f;
  for (int j = 1; j < l / 2; ++j) {
    const int k = 2 * j;
    // The factor reaches zero at j = m / pts; with m = 2048 and pts = 10 that is from j = 205 on.
    // After that the remaining terms are simply cleared.
    if (fac > 1.0e-8f) {
      fac = std::max(0.0f, (1.0f - c * static_cast<float>(j) * static_cast<float>(j)) * norm);
      y[k] *= fac;
      y[k + 1] *= fac;
    } else {
      y[k] = y[k + 1] = 0.0f;
    }
  }
  // realft packs the highest frequency, which is real, beside the zero-frequency term, so the loop
  // does not reach it and it is filtered here.
  y[1] *= fac > 1.0e-8f ? std::max(0.0f, (1.0f - 0.25f * pts * pts) * norm) : 0.0f;
  realft(y, l, -1);
  return true;
}

// Transforms n real values, n a power of two, as n / 2 complex ones. Forward, the complex
// transform comes first and its result is then separated into the real spectrum; backward, the
// spectrum is recombined first and transformed last.
void realft(float* data, int n, int isign) {
  if (n < 2) return;
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  const float c1 = 0.5f;
  float c2;
  if (isign == 1) {
    c2 = -0.5f;
    fourier(data, n / 2, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  // 1-based positions of the published recurrence.
  auto d = [data](int i) -> float& { return data[i - 1]; };
  const int np3 = n + 3;
  // Handles each frequency together with its mirror image from the other end. The middle pair
  // would come out unchanged, so the loop stops before it.
  for (int i = 2; i <= n / 4; ++i) {
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = np3 - i2, i4 = i3 + 1;
    const float h1r = c1 * (d(i1) + d(i3)), h1i = c1 * (d(i2) - d(i4));
    const float h2r = -c2 * (d(i2) + d(i4)), h2i = c2 * (d(i1) - d(i3));
    const float fwr = static_cast<float>(wr), fwi = static_cast<float>(wi);
    d(i1) = h1r + fwr * h2r - fwi * h2i;
    d(i2) = h1i + fwr * h2i + fwi * h2r;
    d(i3) = h1r - fwr * h2r + fwi * h2i;
    d(i4) = -h1i + fwr * h2i + fwi * h2r;
    // The old wr is saved because the update of wi needs it too.
    wtemp = wr;
    wr = wtemp * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  const float h1r = d(1);
  if (isign == 1) {
    d(1) = h1r + d(2);
    d(2) = h1r - d(2);
  } else {
    // The halves undo the sum and difference formed by the forward direction.
    d(1) = c1 * (h1r + d(2));
    d(2) = c1 * (h1r - d(2));
    fourier(data, n / 2, -1);
  }
}

// data holds nn pairs of real and imaginary parts. Neither direction is scaled: the factor nn
// below cancels the library's division, and smooft's norm relies on this.
void fourier(float* data, int nn, int isign) {
  if (nn < 2) return;
  // The library's transform: forward is exp(-), "INV" exp(+) scaled by 1/nn.
  vec_view<std::complex<float>> a(reinterpret_cast<std::complex<float>*>(data), nn);
  if (isign == 1) {
    sfft(a, "INV");
    const float s = static_cast<float>(nn);
    for (int i = 0; i < 2 * nn; ++i) data[i] *= s;
  } else {
    sfft(a);
  }
}

}  // namespace vexmira::treatment
