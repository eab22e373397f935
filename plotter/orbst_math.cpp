// orbst_math: smoothing, Fourier filtering, profile arithmetic (orbst_math.h).
#include "plotter/orbst_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_param_global.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {

// Every command below reads and changes the profiles in this shared object. bas[i] and add[i]
// describe the same profile, so they must be written together. Profile numbers count from 1 and
// the arrays from 0, hence the "- 1" at each access: profile 1 is bas[0] and add[0].
auto& g = orbst_param_global;


}  // namespace

void smooth_convolution(float* y, int n) {
  if (n < 5) return;
  // The filter reads from a copy. Working straight on y would feed the already smoothed y[j - 2]
  // and y[j - 1] into the next point.
  const std::vector<float> w(y, y + n);
  // The bounds keep w[j - 2] and w[j + 2] inside the array. The weights add up to 35, so a
  // constant stretch keeps its value, while a lone 35 among zeros spreads into -3, 12, 17, 12, -3.
  for (int j = 2; j <= n - 3; ++j)
    y[j] = (-3.0f * w[j - 2] + 12.0f * w[j - 1] + 17.0f * w[j] + 12.0f * w[j + 1] - 3.0f * w[j + 2]) / 35.0f;
}

void fourier(float* data, int nn, int isign) {
  // Bit reversal, 1-based as the transform is written.
  float* d = data - 1;
  // n counts floats, two for each complex value: nn = 4 gives n = 8.
  const int n = 2 * nn;
  // j is the bit-reversed partner of i. For nn = 4, i takes 1, 3, 5, 7 while j takes 1, 5, 3, 7,
  // so the single exchange is between 3 and 5. Swapping only when j > i keeps a pair from being
  // exchanged back later.
  int j = 1;
  for (int i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(d[j], d[i]);
      std::swap(d[j + 1], d[i + 1]);
    }
    // This adds one to j with its bits reversed: set bits are cleared from the highest down, then
    // the first clear one is set.
    int m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // The butterflies of each stage. The stage's factors come from the
  // recurrence first, one pair per position in a block, and the blocks are
  // then walked one after another: each butterfly is the same arithmetic on
  // the same values as when the stage walks the array once per factor, but
  // the memory is read in order (at 2^17 values, a fifth of the time).
  std::vector<float> factors(static_cast<std::size_t>(std::max(nn, 1)));
  // mmax is the length in floats of half a block, starting at one complex value and doubling with
  // each stage. Its largest value is nn, which is why nn floats are enough for the factors. With
  // nn = 1 the loop is not entered and the data stay as they are.
  int mmax = 2;
  while (n > mmax) {
    const int istep = 2 * mmax;
    // Dividing by isign gives the angle its sign, which is the only difference between the two
    // directions. The stage with mmax = 4 turns by a quarter circle, so its factors are 1 and plus
    // or minus i.
    const double theta = 6.28318530717959 / (isign * mmax);
    const double s = std::sin(0.5 * theta);
    // wpr equals cos(theta) - 1, written with the sine of the half angle so that small angles keep
    // their digits. The recurrence therefore adds a small correction to wr and wi at each step, in
    // double precision, and rounds to float only in the stored factors.
    const double wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    float* const w = factors.data();
    for (int m = 0; m < mmax; m += 2) {
      w[m] = static_cast<float>(wr);
      w[m + 1] = static_cast<float>(wi);
      // The old wr is kept because the update of wi needs it after wr has changed.
      const double t = wr;
      wr = t * wpr - wi * wpi + wr;
      wi = wi * wpr + t * wpi + wi;
    }
    for (int b = 0; b + istep <= n; b += istep) {
      float* const lo = data + b;
      float* const hi = lo + mmax;
      for (int m = 0; m < mmax; m += 2) {
        const float wrs = w[m], wis = w[m + 1];
        // All four inputs of a butterfly are taken into locals before the first store, since both
        // halves of the result depend on both halves of the input.
        const float hr = hi[m], him = hi[m + 1];
        const float tr = wrs * hr - wis * him;
        const float ti = wrs * him + wis * hr;
        const float lr = lo[m], li = lo[m + 1];
        hi[m] = lr - tr;
        hi[m + 1] = li - ti;
        lo[m] = lr + tr;
        lo[m + 1] = li + ti;
      }
    }
    mmax = istep;
  }
}

// The n real values are treated as n / 2 complex ones, even positions as real parts and odd
// positions as imaginary parts. Forward, the half-length transform runs first and its result is
// then split into the spectrum of the real values. The inverse undoes the split first and
// transforms last.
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
    // Each frequency is handled with its mirror image, because the four numbers depend on each
    // other. For n = 8 the loop runs once and joins d[3], d[4] with d[7], d[8]. The middle pair
    // d[5], d[6] is its own mirror and needs no change.
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = n + 3 - i2, i4 = i3 + 1;
    const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
    // h1 is the part of the spectrum that comes from the even positions and h2 the part from the
    // odd ones, which is then turned by the factor w.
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
  // The zero and Nyquist frequencies are both real, so they share the first pair. For n = 2 the
  // values 3, 1 become 4, 2, and the inverse gives 3, 1 again. The old d[1] is saved because both
  // results need it.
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
  // The transform runs over L values, the data followed by zeros, so that the two ends of the
  // profile do not smooth into each other across the wrap. With n = 100 and pts = 5, want is 210,
  // m becomes 256 and L 128, leaving 28 zeros.
  const int L = m / 2;
  std::vector<float> w(static_cast<std::size_t>(m), 0.0f);
  for (int j = 0; j < n; ++j) w[static_cast<std::size_t>(j)] = y[j];
  realft(w.data(), L, 1);
  // The division by L here and the factor 2 at the end cancel the L / 2 that a forward and inverse
  // realft put on the data.
  const float fl = static_cast<float>(L);
  w[0] /= fl;
  // Pair j is multiplied by 1 - (pts * j / m)^2, apart from the division by L. With pts = 20 and m
  // = 256, j = 12 keeps about 0.12 and j = 13 comes out negative, so it is set to 0.
  const float c = (pts / static_cast<float>(m)) * (pts / static_cast<float>(m));
  float f = 1.0f;
  for (int j = 1; j <= L - 1; ++j) {
    const std::size_t k = static_cast<std::size_t>(2 * j);   // 0-based index of pair j
    // f falls as j grows and is not computed again once it is this small, so every later pair is
    // cleared as well.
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

// The polynomial filter refuses just the two refinement types, whereas the Fourier filter takes
// measured or already smoothed profiles only. A profile of type SUMM, AVER or DIFF made by the
// commands below therefore passes the first and not the second.
bool type_accepted(smoothing kind, std::string_view type) {
  if (kind == smoothing::polynomial) return type != "PRF" && type != "MONO";
  return type == "DATA" || type == "SMOO";
}

void filter(smoothing kind, typebas& b, float pts) {
  // The smaller of the two counts is used, so an npts larger than the stored values does not lead
  // past the end of y.
  const int n = std::min<int>(b.npts, static_cast<int>(b.y.size()));
  if (kind == smoothing::polynomial) smooth_convolution(b.y.data(), n);
  else smooft(b.y.data(), n, pts);
}

void smoothing_command(smoothing kind) {
  constexpr int dlg = 140;
  gui::load_dialog(dlg);
  gui::put_text(dlg, 1329, kind == smoothing::polynomial ? "Select order polynomial" : "No. points for Fourier window");
  // In single mode both radios are disabled, which fixes the choice at 1020, profile 1 alone.
  const gui::field_state radios =
      g.plot_mode.trimmed() == "single" ? gui::field_state::disabled : gui::field_state::enabled;
  gui::put_radio(dlg, 1020);
  gui::put_check(dlg, 1330, true);
  gui::put_state(dlg, 1020, radios);
  gui::put_state(dlg, 1021, radios);
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  if (kind == smoothing::polynomial) gui::put_state(dlg, 1282, gui::field_state::disabled);
  // Returning false ends the loop. A bad width or a refused type thus closes the dialog after its
  // message, just as a finished operation does.
  dialog_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind == gui::msg_kind::field_changed) {
      // The copy option applies to a single profile only; with all profiles chosen the filter
      // works in place and the box is not consulted.
      if (m.v1 == 1020 || m.v2 == 1020) gui::put_state(dlg, 1330, gui::field_state::enabled);
      if (m.v1 == 1021 || m.v2 == 1021) gui::put_state(dlg, 1330, gui::field_state::disabled);
      return true;
    }
    if (m.kind != gui::msg_kind::button) return true;
    if (m.v1 == 2) return false;
    if (m.v1 != 1) return true;
    float pts = 0;
    if (kind == smoothing::fourier) {
      // An empty or unreadable field counts as 0 and is then refused by the range test.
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
      a.total_x_shift = 0;
      a.total_y_multiplier = 1;
      // The title takes the name of the source from the copied record, so it has to be built
      // before file_name is replaced.
      b.title = "Smoothing Fourier of " + std::string(a.file_name.view().substr(0, 59));
      a.file_name = "<smoothing>";
      g.number_of_profiles = k;
      return false;
    }
    for (int i = 0; i < g.number_of_profiles; ++i) {
      typeadd& a = g.add[static_cast<std::size_t>(i)];
      // One unsuitable profile does not stop the command: it is reported, and the remaining ones
      // are still filtered.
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

// ==== SUMS, AVERAGES, DIFFERENCES AND PRODUCTS ====

namespace vexmira2006 {

namespace {

// Takes a profile number counted from 1, as do file_of and new_copy.
bool refinement_type(int i) {
  const std::string_view k = g.add[static_cast<std::size_t>(i - 1)].profile_type.trimmed();
  return k == "PRF" || k == "MONO";
}

std::string file_of(int i) { return std::string(g.add[static_cast<std::size_t>(i - 1)].file_name.trimmed()); }

// A new profile k as a deep copy of profile from, with running totals of its own.
typebas& new_copy(int k, int from) {
  typebas& b = g.bas[static_cast<std::size_t>(k - 1)];
  typeadd& a = g.add[static_cast<std::size_t>(k - 1)];
  // The target is flushed before the source is read, so k and from must be different profiles.
  flush_typebas(b);
  flush_typeadd(a);
  copy_typebas(g.bas[static_cast<std::size_t>(from - 1)], b);
  copy_typeadd(g.add[static_cast<std::size_t>(from - 1)], a);
  a.total_x_shift = 0;
  a.total_y_multiplier = 1;
  // The new profile becomes the last one counted. Callers call this only after all their checks
  // have passed, so a refused operation leaves the profiles as they were.
  g.number_of_profiles = k;
  return b;
}

void y_range(typebas& b) {
  // The limits start inverted so that the first value replaces both. An empty y leaves them
  // inverted, and a NaN changes neither.
  float lo = 3.4028235E+38f, hi = -3.4028235E+38f;
  for (const float v : b.y) lo = std::min(lo, v), hi = std::max(hi, v);
  b.ymin = lo;
  b.ymax = hi;
}

}  // namespace

void summation_average_profiles(int mode, int& status, std::string& message) {
  constexpr int dlg = 141, grid = 1331;
  // The outcome is set to cancelled at the start, so an early return needs to change the message
  // at most. Only the end of the function sets status 0.
  status = 1;
  message = "Cancelled";
  const int n = g.number_of_profiles;
  gui::load_dialog(dlg);
  gui::put_text(dlg, 1338, mode == 0 ? "Sum of profiles" : "Average of profiles");
  gui::grid_rows(dlg, grid, n);
  for (int i = 1; i <= n; ++i) {
    gui::put_cell_text(dlg, grid, 1, i, file_of(i));
    gui::put_cell_text(dlg, grid, 2, i, g.add[static_cast<std::size_t>(i - 1)].profile_type.trimmed());
    gui::put_cell_integer(dlg, grid, 3, i, static_cast<long>(g.bas[static_cast<std::size_t>(i - 1)].x.size()));
    gui::put_cell_check(dlg, grid, 4, i, false);
    if (refinement_type(i)) gui::cell_read_only(dlg, grid, 4, i, true);
  }
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  std::vector<int> chosen;
  bool ok = false;
  dialog_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind != gui::msg_kind::button) return true;
    switch (m.v1) {
      case 1332: case 1333:
        // Clearing goes over all rows, but ticking passes over the refinement profiles, whose
        // boxes are read-only.
        for (int i = 1; i <= n; ++i)
          if (m.v1 == 1333 || !refinement_type(i)) gui::put_cell_check(dlg, grid, 4, i, m.v1 == 1332);
        return true;
      case 2: return false;
      case 1:
        // The numbers are collected in ascending order, so chosen[0] is the lowest profile ticked.
        // It supplies the X values and the other copied data of the result.
        for (int i = 1; i <= n; ++i)
          if (!refinement_type(i) && gui::get_cell_check(dlg, grid, 4, i)) chosen.push_back(i);
        ok = true;
        return false;
      default: return true;
    }
  });
  gui::unload_dialog(dlg);
  if (!ok) return;
  const int ns = static_cast<int>(chosen.size());
  if (ns == 0) {
    message = "ERROR: No profile selected to make sum/average";
    return;
  }
  if (ns == 1) {
    message = "ERROR: Only one profile selected to make sum/average";
    return;
  }
  const typebas& first = g.bas[static_cast<std::size_t>(chosen[0] - 1)];
  for (int c = 1; c < ns; ++c)
    if (g.bas[static_cast<std::size_t>(chosen[c] - 1)].x.size() != first.x.size()) {
      message = "ERROR: The X step size of selected profiles are not equal";
      return;
    }
  // The X values must be exactly equal, with no tolerance. The sizes are compared in an earlier
  // pass so that a different number of points gets its own message.
  for (int c = 1; c < ns; ++c)
    if (g.bas[static_cast<std::size_t>(chosen[c] - 1)].x != first.x) {
      message = "ERROR: The points of selected profiles are at different positions";
      return;
    }
  const int k = next_profile_number(message);
  if (k == 0) return;
  typebas& b = new_copy(k, chosen[0]);
  // The new profile already holds the first one chosen, so the adding starts with the second.
  for (int c = 1; c < ns; ++c) {
    const std::vector<float>& y = g.bas[static_cast<std::size_t>(chosen[c] - 1)].y;
    for (std::size_t p = 0; p < b.y.size() && p < y.size(); ++p) b.y[p] += y[p];
  }
  typeadd& a = g.add[static_cast<std::size_t>(k - 1)];
  if (mode == 0) {
    b.title = "Summation of profiles";
    a.file_name = "<summation>";
    a.profile_type = "SUMM";
  } else {
    // Dividing the finished sum gives the mean: 2, 4 and 6 add up to 12 and become 4.
    const float f = 1.0f / static_cast<float>(ns);
    for (float& v : b.y) v *= f;
    b.title = "Average of profiles";
    a.file_name = "<Average>";
    a.profile_type = "AVER";
  }
  y_range(b);
  status = 0;
  message.clear();
}

void difference_profiles(int& status, std::string& message) {
  constexpr int dlg = 139;
  status = 1;
  message = "Cancelled";
  std::vector<std::string> entries;
  for (int i = 1; i <= g.number_of_profiles; ++i) {
    char num[16];
    std::snprintf(num, sizeof num, "%5d", i);
    // The number and its separator take 7 characters, which leaves 13 for the file name in the
    // list.
    entries.push_back((std::string(num) + ". " + file_of(i)).substr(0, 20));
  }
  gui::load_dialog(dlg);
  gui::put_items(dlg, 1226, entries);
  gui::put_items(dlg, 1227, entries);
  gui::put_choice(dlg, 1226, 1);
  gui::put_choice(dlg, 1227, 1);
  if (gui::show_dialog(dlg, gui::show_mode::modal) != 1) {
    gui::unload_dialog(dlg);
    return;
  }
  // The choices are read before the dialog is unloaded, because its fields go with it.
  const int A = gui::get_choice(dlg, 1226), B = gui::get_choice(dlg, 1227);
  gui::unload_dialog(dlg);
  if (A < 1 || B < 1 || A > g.number_of_profiles || B > g.number_of_profiles) return;
  if (refinement_type(A) || refinement_type(B)) {
    message = "Difference operation in PRF file is not permitted";
    return;
  }
  const typebas &pa = g.bas[static_cast<std::size_t>(A - 1)], &pb = g.bas[static_cast<std::size_t>(B - 1)];
  if (pa.x.size() != pb.x.size()) {
    message = "Size of selected profiles must be the same";
    return;
  }
  if (pa.x != pb.x) {
    message = "X arrays of each profiles are diferents";
    return;
  }
  const int k = next_profile_number(message);
  if (k == 0) return;
  const std::vector<float> yb = pb.y;   // B may be A
  typebas& b = new_copy(k, A);
  for (std::size_t p = 0; p < b.y.size() && p < yb.size(); ++p) b.y[p] -= yb[p];
  y_range(b);
  typeadd& a = g.add[static_cast<std::size_t>(k - 1)];
  a.profile_type = "DIFF";
  // The opening words of the title take 24 characters, so a name of A cut to 56 fills the 80
  // exactly and leaves no room for B.
  std::string fa = file_of(A).substr(0, 56);
  b.title = std::string("Difference of profiles: " + fa + " - " + file_of(B)).substr(0, 80);
  a.file_name = "<difference>";
  status = 0;
  message.clear();
}

bool write_efficiency_file(std::string& message) {
  std::string s;
  for (int k = 1; k <= g.number_of_profiles; ++k) {
    const typeadd& a = g.add[static_cast<std::size_t>(k - 1)];
    // The reciprocal is written because apply_effcorr divides by this column. A total multiplier
    // of 2 is stored as 0.50000 and multiplies by 2 again when the file is applied.
    s += ffmt("(i5,2f14.5)", k, a.total_x_shift, 1.0f / a.total_y_multiplier);
  }
  if (!kit::os::replace_file("vexmira-2006.eff", s)) {
    message = "Unable to write the efficiency file vexmira-2006.eff";
    return false;
  }
  return true;
}

void multiply_profiles(int& status, std::string& message) {
  constexpr int dlg = 159, grid = 1527;
  status = 1;
  message = "Cancelled";
  const int n = g.number_of_profiles;
  gui::load_dialog(dlg);
  gui::grid_rows(dlg, grid, n);
  for (int i = 1; i <= n; ++i) {
    gui::put_cell_text(dlg, grid, 1, i, file_of(i));
    gui::put_cell_check(dlg, grid, 2, i, false);
    // A shift of 0 and a multiplier of 1 leave a profile unchanged; an empty cell or field falls
    // back to the same values.
    gui::put_cell_real(dlg, grid, 3, i, 0.0f);
    gui::put_cell_real(dlg, grid, 4, i, 1.0f);
  }
  gui::put_real(dlg, 1530, 0.0, "(f12.4)");
  gui::put_real(dlg, 1531, 1.0, "(f12.4)");
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    // Repaint requests are served before the test of the source, so the graph is redrawn even when
    // the message does not belong to this dialog.
    if (m.kind == gui::msg_kind::expose) {
      plot_redraw();
      continue;
    }
    if (m.source != dlg) continue;
    if (m.kind == gui::msg_kind::close_request) break;
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 1533 || m.v1 == 2) break;
    if (m.v1 == 1332 || m.v1 == 1333) {
      for (int i = 1; i <= n; ++i) gui::put_cell_check(dlg, grid, 2, i, m.v1 == 1332);
    } else if (m.v1 == 1528 || m.v1 == 1529) {
      const int field = m.v1 == 1528 ? 1530 : 1531, col = m.v1 == 1528 ? 3 : 4;
      const float v = static_cast<float>(gui::get_real(dlg, field).value_or(col == 3 ? 0.0 : 1.0));
      for (int i = 1; i <= n; ++i) gui::put_cell_real(dlg, grid, col, i, v);
    } else if (m.v1 == 1534) {
      std::string why;
      if (!write_efficiency_file(why)) error_message(why);
    } else if (m.v1 == 1532) {
      bool any = false;
      for (int i = 1; i <= n; ++i) {
        if (!gui::get_cell_check(dlg, grid, 2, i)) continue;
        any = true;
        const float sx = static_cast<float>(gui::get_cell_real(dlg, grid, 3, i).value_or(0.0));
        const float fy = static_cast<float>(gui::get_cell_real(dlg, grid, 4, i).value_or(1.0));
        typebas& b = g.bas[static_cast<std::size_t>(i - 1)];
        typeadd& a = g.add[static_cast<std::size_t>(i - 1)];
        // Each Apply changes the profiles as they now stand. Two with shift 0.5 and multiplier 2
        // move X by 1.0 and scale Y by 4, which is what the running sum and the running product
        // record.
        for (float& x : b.x) x += sx;
        for (float& y : b.y) y *= fy;
        a.total_x_shift += sx;
        a.total_y_multiplier *= fy;
        profile_ranges(b);
      }
      if (!any) {
        message = "ERROR: No profile selected to multiply";
        break;
      }
      plot_redraw();
    }
  }
  gui::unload_dialog(dlg);
}

void read_efficiency_records(std::string_view text, int n, std::vector<float>& shift, std::vector<float>& eff) {
  shift.assign(static_cast<std::size_t>(std::max(0, n)), 0.0f);
  eff.assign(static_cast<std::size_t>(std::max(0, n)), 1.0f);
  // Free-format records (blanks or commas between the values, over lines).
  std::string all(text);
  for (char& c : all)
    if (c == ',') c = ' ';
  std::istringstream values(all);
  // The count covers records read, so one with an unknown profile number uses up one of the n. If
  // a number appears twice, the later record holds. For n = 3 the text "2, 0.5, 0.8" gives shifts
  // 0, 0.5, 0 and efficiencies 1, 0.8, 1.
  for (int read = 0; read < n; ++read) {
    long k = 0;
    float s = 0, e = 0;
    if (!(values >> k >> s >> e)) break;
    if (k < 1 || k > n) continue;   // no such profile: skipped
    shift[static_cast<std::size_t>(k - 1)] = s;
    eff[static_cast<std::size_t>(k - 1)] = e;
  }
  // Written as a negated comparison so that NaN is caught together with zero, negative and tiny
  // values. The division in apply_effcorr relies on this.
  for (float& e : eff)
    if (!(e >= 1.0E-4f)) e = 1.0f;
}

void apply_effcorr(int& status, std::string& message) {
  status = 1;
  message = "Cancelled";
  const int n = g.number_of_profiles;
  std::vector<float> shift, eff;
  gui::file_request r;
  r.must_exist = true;
  r.filters = gui::parse_filters("Input Efficiency File |*.eff;*.xy|");
  r.title = "Select Eff files to open";
  const auto chosen = gui::choose_file(r);
  if (!chosen) return;
  const std::string name(trim_both(*chosen));
  // Read as every text file of the suite: a line longer than any line of an
  // input stops the reading (said in a box naming the file).
  const auto lines = read_text_lines(name);
  if (!lines) {
    message = "ERROR opening the file " + name;
    return;
  }
  std::string all;
  // The line end put back after each line keeps its last value apart from the first value of the
  // next.
  for (const std::string& l : *lines) all += l + "\n";
  read_efficiency_records(all, n, shift, eff);
  for (int k = 0; k < n; ++k) {
    typebas& b = g.bas[static_cast<std::size_t>(k)];
    const float f = 1.0f / eff[static_cast<std::size_t>(k)];
    for (float& x : b.x) x += shift[static_cast<std::size_t>(k)];
    for (float& y : b.y) y *= f;
    profile_ranges(b);
  }
  status = 0;
  message.clear();
}

}  // namespace vexmira2006
