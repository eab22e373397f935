// orbst_math: smoothing, Fourier filtering, profile arithmetic (orbst_math.h).
#include "plotter/orbst_math.h"

#include <cmath>

#include "kit/gui/gui.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_param_global.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {

auto& g = orbst_param_global;

// Runs a semi-modeless dialog's loop: fn gets each message of the dialog and
// returns false to end it; the main window repaints meanwhile.
template <class F>
void own_loop(int dlg, F fn) {
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.kind == gui::msg_kind::expose && m.source != dlg) {
      plot_expose();
      continue;
    }
    if (m.source != dlg) continue;
    if (!fn(m)) break;
  }
}

}  // namespace

void smooth_convolution(float* y, int n) {
  if (n < 5) return;
  const std::vector<float> w(y, y + n);
  for (int j = 2; j <= n - 3; ++j)
    y[j] = (-3.0f * w[j - 2] + 12.0f * w[j - 1] + 17.0f * w[j] + 12.0f * w[j + 1] - 3.0f * w[j + 2]) / 35.0f;
}

void fourier(float* data, int nn, int isign) {
  // 1-based as the transform is written.
  float* d = data - 1;
  const int n = 2 * nn;
  int j = 1;
  for (int i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(d[j], d[i]);
      std::swap(d[j + 1], d[i + 1]);
    }
    int m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  int mmax = 2;
  while (n > mmax) {
    const int istep = 2 * mmax;
    const double theta = 6.28318530717959 / (isign * mmax);
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
      for (int i = m; i <= n; i += istep) {
        const int k = i + mmax;
        const float tr = wrs * d[k] - wis * d[k + 1];
        const float ti = wrs * d[k + 1] + wis * d[k];
        d[k] = d[i] - tr;
        d[k + 1] = d[i + 1] - ti;
        d[i] += tr;
        d[i + 1] += ti;
      }
      const double t = wr;
      wr = t * wpr - wi * wpi + wr;
      wi = wi * wpr + t * wpi + wi;
    }
    mmax = istep;
  }
}

void realft(float* data, int n, int isign) {
  float* d = data - 1;
  const float c1 = 0.5f;
  float c2;
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  if (isign == 1) {
    c2 = -0.5f;
    fourier(data, n / 2, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const double s = std::sin(0.5 * theta);
  const double wpr = -2.0 * s * s, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  for (int i = 2; i <= n / 4; ++i) {
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = n + 3 - i2, i4 = i3 + 1;
    const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
    const float h1r = c1 * (d[i1] + d[i3]), h1i = c1 * (d[i2] - d[i4]);
    const float h2r = -c2 * (d[i2] + d[i4]), h2i = c2 * (d[i1] - d[i3]);
    d[i1] = h1r + wrs * h2r - wis * h2i;
    d[i2] = h1i + wrs * h2i + wis * h2r;
    d[i3] = h1r - wrs * h2r + wis * h2i;
    d[i4] = -h1i + wrs * h2i + wis * h2r;
    const double t = wr;
    wr = t * wpr - wi * wpi + wr;
    wi = wi * wpr + t * wpi + wi;
  }
  const float h1r = d[1];
  if (isign == 1) {
    d[1] = h1r + d[2];
    d[2] = h1r - d[2];
  } else {
    d[1] = c1 * (h1r + d[2]);
    d[2] = c1 * (h1r - d[2]);
    fourier(data, n / 2, -1);
  }
}

void smooft(float* y, int n, float pts) {
  if (n < 3) return;
  int m = 2;
  const int want = static_cast<int>(2.0f * pts + 2.0f * static_cast<float>(n));
  while (m < want) m *= 2;
  const int L = m / 2;
  std::vector<float> w(static_cast<std::size_t>(m), 0.0f);
  for (int j = 0; j < n; ++j) w[static_cast<std::size_t>(j)] = y[j];
  realft(w.data(), L, 1);
  const float fl = static_cast<float>(L);
  w[0] /= fl;
  const float c = (pts / static_cast<float>(m)) * (pts / static_cast<float>(m));
  float f = 1.0f;
  for (int j = 1; j <= L - 1; ++j) {
    const std::size_t k = static_cast<std::size_t>(2 * j);   // 0-based index of pair j
    if (std::fabs(f) <= 1.0E-8f) {
      w[k] = w[k + 1] = 0.0f;
      continue;
    }
    f = (1.0f - c * static_cast<float>(j) * static_cast<float>(j)) / fl;
    if (!(f > 0)) f = 0.0f;
    w[k] *= f;
    w[k + 1] *= f;
  }
  const float nyquist = (1.0f - 0.25f * pts * pts) / fl;
  w[1] *= nyquist > 0 ? nyquist : 0.0f;
  realft(w.data(), L, -1);
  for (int j = 1; j <= n - 2; ++j) y[j] = 2.0f * w[static_cast<std::size_t>(j)];
}

namespace {

enum class smoothing { polynomial, fourier };

bool type_accepted(smoothing kind, std::string_view type) {
  if (kind == smoothing::polynomial) return type != "PRF" && type != "MONO";
  return type == "DATA" || type == "SMOO";
}

void filter(smoothing kind, typebas& b, float pts) {
  const int n = std::min<int>(b.npts, static_cast<int>(b.y.size()));
  if (kind == smoothing::polynomial) smooth_convolution(b.y.data(), n);
  else smooft(b.y.data(), n, pts);
}

void smoothing_command(smoothing kind) {
  constexpr int dlg = 140;
  gui::load_dialog(dlg);
  gui::put_text(dlg, 1329, kind == smoothing::polynomial ? "Select order polynomial" : "No. points for Fourier window");
  const gui::field_state radios =
      g.plot_mode.trimmed() == "single" ? gui::field_state::disabled : gui::field_state::enabled;
  gui::put_radio(dlg, 1020);
  gui::put_check(dlg, 1330, true);
  gui::put_state(dlg, 1020, radios);
  gui::put_state(dlg, 1021, radios);
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  if (kind == smoothing::polynomial) gui::put_state(dlg, 1282, gui::field_state::disabled);
  own_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == 1020 || m.v2 == 1020) gui::put_state(dlg, 1330, gui::field_state::enabled);
      if (m.v1 == 1021 || m.v2 == 1021) gui::put_state(dlg, 1330, gui::field_state::disabled);
      return true;
    }
    if (m.kind != gui::msg_kind::button) return true;
    if (m.v1 == 2) return false;
    if (m.v1 != 1) return true;
    float pts = 0;
    if (kind == smoothing::fourier) {
      const long p = gui::get_integer(dlg, 1282).value_or(0);
      if (p < 1 || p > 20) {
        error_message("Incorrect value of parameter ");
        return false;
      }
      pts = static_cast<float>(p);
    }
    const bool all = gui::get_radio(dlg, 1020) == 1021;
    const bool copy = gui::get_check(dlg, 1330);
    if (!all) {
      if (!type_accepted(kind, g.add[0].profile_type.trimmed())) {
        error_message("Operation not permitted over this profile type");
        return false;
      }
      if (!copy) {
        filter(kind, g.bas[0], pts);
        return false;
      }
      std::string message;
      const int k = next_profile_number(message);
      if (k == 0) {
        error_message(message);
        return false;
      }
      typebas& b = g.bas[static_cast<std::size_t>(k - 1)];
      typeadd& a = g.add[static_cast<std::size_t>(k - 1)];
      flush_typebas(b);
      flush_typeadd(a);
      copy_typebas(g.bas[0], b);
      copy_typeadd(g.add[0], a);
      filter(kind, b, pts);
      a.profile_type = "SMOO";
      b.title = "Smoothing Fourier of " + std::string(a.file_name.view().substr(0, 59));
      a.file_name = "<smoothing>";
      g.number_of_profiles = k;
      return false;
    }
    for (int i = 0; i < g.number_of_profiles; ++i) {
      typeadd& a = g.add[static_cast<std::size_t>(i)];
      if (type_accepted(kind, a.profile_type.trimmed())) {
        filter(kind, g.bas[static_cast<std::size_t>(i)], pts);
        continue;
      }
      error_message("Profile " + std::string(a.file_name.trimmed()) + "\r" +
                    (kind == smoothing::polynomial ? "is of PRF type. It will be ignored" : "is not of DATA type. It will be ignored"));
    }
    return false;
  });
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg);
}

}  // namespace

void smooth_polynomial() { smoothing_command(smoothing::polynomial); }
void smooth_fourier() { smoothing_command(smoothing::fourier); }

}  // namespace vexmira2006
