// The X spaces: 2theta, time of flight or energy (the base space), Q, d,
// sin(theta)/lambda and s = 1/d. Every loaded slot is converted (a hidden
// pattern shown later is then in the space x_space names), with the
// excluded regions and the plot window.
#include <algorithm>
#include <cmath>
#include <functional>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::treatment {
namespace {
constexpr float pi = 3.14159265f;
constexpr float big_d = 99.0f;   // what an X of zero becomes under 1/X

auto& P() { return vexmira_params; }

// The range test comes first, so any slot number may be passed. The helpers below count on this.
bool loaded(int i) {
  const auto& p = P();
  return i >= 1 && i <= p.nombre_de_points.size() && p.nombre_de_points(i) > 0;
}
bool plotted(int i) { return loaded(i) && i <= P().trace_pattern.size() && P().trace_pattern(i) != 0; }
int count_of(int i) { return std::min(P().nombre_de_points(i), P().X.rows()); }
// Gives 0 when nothing is plotted, and callers must treat that apart because slots count from 1.
int first_plotted() {
  for (int i = 1; i <= slots_held(); ++i)
    if (plotted(i)) return i;
  return 0;
}
// A slot outside the table gives 0, which wavelengths_known treats as a missing wavelength.
float lambda(int i) { return i >= 1 && i <= P().longueur_d_onde.size() ? P().longueur_d_onde(i) : 0.0f; }
float p1_of(int i) { return i >= 1 && i <= P().p1.size() ? P().p1(i) : 0.0f; }
// The smallest wavelength of the slots (pattern 1's with fewer than 2 patterns).
float smallest_lambda() {
  const auto& p = P();
  if (p.nb_patterns < 2) return lambda(1);
  float m = lambda(1);
  for (int i = 2; i <= slots_held(); ++i)
    if (i <= p.longueur_d_onde.size()) m = std::min(m, p.longueur_d_onde(i));
  return m;
}

// f applied to the X of every loaded slot (with its number).
template <class F>
void each_x(F f) {
  auto& p = P();
  for (int i = 1; i <= slots_held(); ++i) {
    if (!loaded(i)) continue;
    float* x = p.X.column(i);
    for (int j = 0; j < count_of(i); ++j) x[j] = f(x[j], i);
  }
}
// f applied to the excluded regions' limits and the window's; with exchange
// the new lower limit comes from the old upper one.
template <class F>
void each_limit(F regions, F window, bool exchange) {
  auto& p = P();
  const int nr = std::min(p.nb_excluded_regions, p.angle_min_zone_exclue.size());
  for (int k = 1; k <= nr; ++k) {
    // Both limits are converted before either is stored, as with exchange each one lands in the
    // other's place.
    const float lo = regions(p.angle_min_zone_exclue(k)), hi = regions(p.angle_max_zone_exclue(k));
    p.angle_min_zone_exclue(k) = exchange ? hi : lo;
    p.angle_max_zone_exclue(k) = exchange ? lo : hi;
  }
  float a = window(p.plot_x_min), b = window(p.plot_x_max);
  // The window puts itself in order, so it does not need the exchange flag.
  if (a > b) std::swap(a, b);
  p.plot_x_min = a, p.plot_x_max = b;
  // The data limits follow the window, so returning to the full range later stays in the new
  // space.
  p.data_xmin = p.plot_x_min, p.data_xmax = p.plot_x_max;
}
// Raises or resets window limits that lie below floor_below, so that the conversion after it meets
// a value it handles. It must run before each_limit.
void window_floor(float floor_below, float value) {
  auto& p = P();
  if (p.plot_x_min < floor_below) p.plot_x_min = value;
  if (p.plot_x_max < floor_below) p.plot_x_max = value;
}
// 1/X members: a limit of exactly zero gives big_d.
float inverse(float c, float v) { return v == 0.0f ? big_d : c / v; }

// The wavelength of every loaded slot, asked when missing; false when refused.
bool wavelengths_known(bool sintheta_profile_rule) {
  auto& p = P();
  const int last = sintheta_profile_rule && p.single_crystal_prf != 0 ? std::min(slots_held(), 1 + p.calc_pattern_flag)
                                                                      : slots_held();
  for (int i = 1; i <= last; ++i) {
    if (!loaded(i)) continue;
    if (lambda(i) >= p.eps) {
      p.wavelength_known = 1;
      continue;
    }
    dialogs::select_longueurdonde(i);
    if (p.wavelength_known == 0) return false;
  }
  return true;
}
// The energy constant: asked once until accepted.
bool energy_constant_known() {
  auto& p = P();
  const int last = p.single_crystal_prf != 0 ? std::min(slots_held(), 1 + p.calc_pattern_flag) : slots_held();
  for (int i = 1; i <= last; ++i) {
    if (!loaded(i) || p.coefficient_ok != 0) continue;
    dialogs::coefficient_passage(i);
    p.GLB8 = p1_of(i);
    if (p.coefficient_ok == 0) return false;
  }
  return true;
}
// The time-of-flight constant of every loaded slot, asked when missing.
bool tof_constants_known() {
  auto& p = P();
  for (int i = 1; i <= slots_held(); ++i) {
    if (!loaded(i) || std::fabs(p1_of(i)) >= p.eps) continue;
    dialogs::coefficient_passage(i);
    p.GLB8 = p1_of(i);
    if (p.coefficient_ok == 0) return false;
  }
  return true;
}
}  // namespace

// s is sin(theta), and the angle is found through the tangent. For s = 0.5 it is atan(0.5 / 0.866)
// = 30 degrees, so two_theta is 60. From a magnitude of 1 up there is no angle, and 180 is given
// before the root could be zero or of a negative number.
void bragg_get_2theta(float s, float& two_theta) {
  if (s * s >= 1.0f) {
    two_theta = 180.0f;
    return;
  }
  two_theta = 2.0f * std::atan(s / std::sqrt(1.0f - s * s)) * 180.0f / pi;
}

// Q = 4 pi sin(theta) / lambda. The factor pi / 360 halves 2theta and turns it into radians in one
// step: 60 degrees at 1.54 gives 12.566 * 0.5 / 1.54 = 4.08. Angles up to eps become 0, and the
// excluded regions are kept from going negative.
bool passage_2theta_q() {
  if (!wavelengths_known(false)) return false;
  static float l0 = 0;   // the previous call's value when nothing is plotted
  const int f = first_plotted();
  // The limits use the wavelength of the first plotted pattern. Being static, l0 keeps the last
  // one when nothing is plotted, and a value of 0 turns the limits into 0 and avoids the division.
  if (f != 0) l0 = lambda(f);
  const float four_pi = 4.0f * pi;
  each_x([&](float x, int i) { return x <= P().eps ? 0.0f : four_pi * std::sin(x * pi / 360.0f) / lambda(i); });
  auto q = [&](float v) { return std::max(0.0f, l0 == 0 ? 0.0f : four_pi * std::sin(v * pi / 360.0f) / l0); };
  auto w = [&](float v) { return l0 == 0 ? 0.0f : four_pi * std::sin(v * pi / 360.0f) / l0; };
  std::function<float(float)> fr = q, fw = w;
  each_limit(fr, fw, false);
  return true;
}

bool passage_q_2theta() {
  if (!wavelengths_known(true)) return false;
  const float four_pi = 4.0f * pi;
  auto to2t = [four_pi](float q, float l) {
    float t = 0;
    bragg_get_2theta(l * q / four_pi, t);
    return t;
  };
  each_x([&](float x, int i) { return to2t(x, lambda(i)); });
  // The excluded regions follow slot 1 and the window the smallest wavelength, whereas each
  // pattern's points use their own.
  const float l1 = lambda(1), lw = smallest_lambda();
  std::function<float(float)> fr = [&](float v) { return to2t(v, l1); }, fw = [&](float v) { return to2t(v, lw); };
  each_limit(fr, fw, false);
  return true;
}

bool passage_2theta_d() {
  if (!wavelengths_known(false)) return false;
  auto& p = P();
  // Near zero angle d would grow without bound, so angles within 0.1 of zero give big_d.
  auto tod = [](float t, float l) { return std::fabs(t) <= 0.1f ? big_d : l / (2.0f * std::sin(t * pi / 360.0f)); };
  each_x([&](float x, int i) { return tod(x, lambda(i)); });
  const int nr = std::min(p.nb_excluded_regions, p.angle_min_zone_exclue.size());
  // Limits are lifted to 0.1 first, negative ones too, and tod then turns them into big_d. At a
  // wavelength of 1.54 a region from 0 to 60 becomes 1.54 to 99, the exchange putting the smaller
  // d first.
  for (int k = 1; k <= nr; ++k) {
    p.angle_min_zone_exclue(k) = std::max(p.angle_min_zone_exclue(k), 0.1f);
    p.angle_max_zone_exclue(k) = std::max(p.angle_max_zone_exclue(k), 0.1f);
  }
  window_floor(0.1f, 0.1f);
  const int f = first_plotted();
  const float l1 = lambda(1), lw = lambda(f != 0 ? f : 1);
  std::function<float(float)> fr = [&](float v) { return tod(v, l1); }, fw = [&](float v) { return tod(v, lw); };
  each_limit(fr, fw, true);
  return true;
}

// sin(theta) = lambda / (2d). A d below half the wavelength gives a sine over 1, which
// bragg_get_2theta answers with 180, and a d of zero gives 0. Large d means small angle, hence the
// exchange of the limits.
bool passage_d_2theta() {
  if (!wavelengths_known(false)) return false;
  const float eps = P().eps;
  auto to2t = [eps](float d, float l) {
    if (std::fabs(d) <= eps) return 0.0f;   // no sin(theta) for a d of zero
    float t = 0;
    bragg_get_2theta(l / (2.0f * d), t);
    return t;
  };
  each_x([&](float x, int i) { return to2t(x, lambda(i)); });
  window_floor(eps, 0.0f);
  const float l1 = lambda(1), lw = smallest_lambda();
  std::function<float(float)> fr = [&](float v) { return to2t(v, l1); }, fw = [&](float v) { return to2t(v, lw); };
  each_limit(fr, fw, true);
  return true;
}

// d = 2 pi / Q and Q = 2 pi / d are the same step, so one function serves both ways. A window from
// 0 to 2 gives 99 and 3.14, which each_limit then orders as 3.14 to 99.
bool passage_d_q_q_d() {
  const float eps = P().eps, two_pi = 2.0f * pi;
  each_x([&](float x, int) { return std::fabs(x) <= eps ? big_d : two_pi / x; });
  window_floor(eps, 0.0f);
  std::function<float(float)> f = [&](float v) { return inverse(two_pi, v); };
  each_limit(f, f, true);
  return true;
}

// The s of this name is sin(theta) / lambda, space 4, and not the 1/d of space 5. As Q is 4 pi
// sin(theta) / lambda, one factor is enough, and no wavelength is needed.
bool passage_q_s() {
  const float c = 1.0f / (4.0f * pi);
  each_x([&](float x, int) { return x * c; });
  std::function<float(float)> f = [&](float v) { return v * c; };
  each_limit(f, f, false);
  return true;
}

bool passage_s_q() {
  const float c = 4.0f * pi;
  each_x([&](float x, int) { return x * c; });
  std::function<float(float)> f = [&](float v) { return v * c; };
  each_limit(f, f, false);
  return true;
}

// sin(theta) / lambda is 1 / (2d), and d follows by the same formula, so the function is its own
// inverse: 0.25 gives 2, and 2 gives 0.25.
bool passage_s_d_d_s() {
  each_x([&](float x, int) { return x == 0.0f ? big_d : 1.0f / (2.0f * x); });
  std::function<float(float)> f = [&](float v) { return v == 0.0f ? big_d : 1.0f / (2.0f * v); };
  each_limit(f, f, true);
  return true;
}

// The energy is the slot's constant times Q over 2 pi, which is the constant divided by d. The
// limits use the constant of slot 1.
bool passage_q_energy() {
  if (!energy_constant_known()) return false;
  const float two_pi = 2.0f * pi, c1 = p1_of(1);
  each_x([&](float x, int i) { return p1_of(i) * x / two_pi; });
  std::function<float(float)> f = [&](float v) { return c1 * v / two_pi; };
  each_limit(f, f, false);
  return true;
}

// Inverse of passage_q_energy. A slot without a constant gives 0 and so avoids the division.
bool passage_energy_q() {
  if (!energy_constant_known()) return false;
  const float two_pi = 2.0f * pi, c1 = p1_of(1);
  each_x([&](float x, int i) { return p1_of(i) == 0.0f ? 0.0f : two_pi * x / p1_of(i); });
  std::function<float(float)> f = [&](float v) { return c1 == 0.0f ? 0.0f : two_pi * v / c1; };
  each_limit(f, f, false);
  return true;
}

// Energy times d is the slot's constant, so the same step goes both ways. An X of zero or less is
// left as it is, while a limit of zero becomes big_d.
bool passage_energy_d_d_energy() {
  if (!energy_constant_known()) return false;
  const float c1 = p1_of(1);
  each_x([&](float x, int i) { return x > 0.0f ? p1_of(i) / x : x; });
  window_floor(P().eps, 0.0f);
  std::function<float(float)> f = [&](float v) { return inverse(c1, v); };
  each_limit(f, f, true);
  return true;
}

bool passage_d_tof() {
  if (!tof_constants_known()) return false;
  const int f = first_plotted();
  // The excluded regions follow slot 1, and the window follows the first plotted pattern, or slot
  // 1 when there is none.
  const float c1 = p1_of(1), cw = p1_of(f != 0 ? f : 1);
  each_x([&](float x, int i) { return p1_of(i) * x; });
  std::function<float(float)> fr = [&](float v) { return c1 * v; }, fw = [&](float v) { return cw * v; };
  each_limit(fr, fw, false);
  return true;
}

bool passage_tof_d() {
  if (!tof_constants_known()) return false;
  const int f = first_plotted();
  const float c1 = p1_of(1), cw = p1_of(f != 0 ? f : 1);
  each_x([&](float x, int i) { return x / p1_of(i); });
  std::function<float(float)> fr = [&](float v) { return v * (1.0f / c1); }, fw = [&](float v) { return v / cw; };
  each_limit(fr, fw, false);
  return true;
}

bool multiplication_x(float factor) {
  each_x([&](float x, int) { return x * factor; });
  std::function<float(float)> f = [&](float v) { return v * factor; };
  each_limit(f, f, false);
  return true;
}

std::string space_legend(int space) {
  const auto& p = P();
  switch (space) {
    case 1:
      return p.data_in_tof == 1 ? "t.o.f. (microsec.)" : p.data_in_energy == 1 ? "Energy (Kev)" : "2 Theta (deg.)";
    case 2: return "Q (\xC5-1)";
    case 3: return "d (\xC5)";
    case 4: return "sin Theta / lambda (\xC5-1)";
    case 5: return "s = 1 / d (\xC5-1)";
  }
  return {};
}

namespace {
bool tof_data() { return P().data_in_tof == 1; }
// Time of flight wins when both flags are set, as in space_legend, so the legend and the
// conversion agree.
bool energy_data() { return P().data_in_energy == 1 && !tof_data(); }
// Time of flight and d: a powder CIF profile's own calibration when one is shown.
bool tof_to_d() {
  if (P().fmt_cif == 0) return passage_tof_d();
  readers::passage_tof_d_cif();
  return true;
}
bool d_to_tof() {
  if (P().fmt_cif == 0) return passage_d_tof();
  readers::passage_d_tof_cif();
  return true;
}

// From the base space up to target (2 to 5).
bool up_from_base(int target) {
  if (tof_data()) {
    if (!tof_to_d()) return false;
    if (target == 3) return true;
    if (!passage_d_q_q_d()) return false;
    if (target == 2) return true;
  } else if (energy_data()) {
    if (target == 3) return passage_energy_d_d_energy();
    if (!passage_energy_q()) return false;
    if (target == 2) return true;
  } else {
    if (target == 3) return passage_2theta_d();
    if (!passage_2theta_q()) return false;
    if (target == 2) return true;
  }
  if (!passage_q_s()) return false;
  // 1/d is 2 sin(theta) / lambda, so space 5 is space 4 doubled.
  return target == 4 || multiplication_x(2.0f);
}

// From space 2 to 5 down to the base space.
bool down_to_base(int from) {
  auto& p = P();
  if (from == 5) {
    multiplication_x(0.5f);
    from = 4;
  }
  // A single-crystal profile over 2theta needs a wavelength before it can go down. The one given
  // for slot 1 is copied to slots 2 and 3, as far as the table reaches.
  if (from == 4 && !tof_data() && !energy_data() && p.fmt_prf != 0 && p.single_crystal_prf != 0) {
    if (lambda(1) < 0.1f) {
      dialogs::select_longueurdonde(1);
      if (p.wavelength_known == 1)
        for (int i = 2; i <= std::min(3, p.longueur_d_onde.size()); ++i) p.longueur_d_onde(i) = lambda(1);
    }
    if (p.wavelength_known != 1) return false;
  }
  if (from == 4) {
    passage_s_q();
    from = 2;
  }
  if (tof_data()) {
    if (from == 2 && !passage_d_q_q_d()) return false;
    return d_to_tof();
  }
  if (energy_data()) return from == 2 ? passage_q_energy() : passage_energy_d_d_energy();
  return from == 2 ? passage_q_2theta() : passage_d_2theta();
}
}  // namespace

namespace {
// The peak list and the selected points follow their pattern, the last one
// (the slot the list is drawn from): after a change of space they hold what
// the plot shows.
void lists_follow_their_pattern() {
  auto& p = P();
  const int N = p.nb_patterns;
  // The lists are drawn from the last pattern alone, so without points there is nothing to copy.
  if (N < 1 || N > p.X.columns() || !loaded(N)) return;
  const int n = count_of(N);
  auto follow = [&](array<float>& a) {
    for (int i = 1; i <= std::min(n, a.size()); ++i) a(i) = p.X(i, N);
  };
  // The pattern is recognised by the name given when it was made, "peaks.aps" in automatic_search.
  // A list whose pattern is no longer the last one is left as it is.
  const std::string_view name = trim_both(p.data_file_features(N).name.view());
  if (p.peaks_searched != 0 && name == "peaks.aps") follow(p.position_pic);
  else if (p.points_selected != 0 && name == "selected_points") follow(p.select_point_X);
}

bool convert_between(int from, int target) {
  // A space outside 2 to 5 counts as being in the base already and is accepted without a
  // conversion.
  if (target == 1) return from >= 2 && from <= 5 ? down_to_base(from) : true;
  if (from == 1) return up_from_base(target);
  // Between the derived spaces.
  switch (from * 10 + target) {
    case 23: return passage_d_q_q_d();
    case 24: return passage_q_s();
    case 25: return passage_q_s() && multiplication_x(2.0f);
    case 32: return passage_d_q_q_d();
    case 34: return passage_s_d_d_s();
    case 35: return passage_s_d_d_s() && multiplication_x(2.0f);
    case 42: return passage_s_q();
    case 43: return passage_s_d_d_s();
    case 45: return multiplication_x(2.0f);
    case 52: return multiplication_x(0.5f) && passage_s_q();
    case 53: return multiplication_x(0.5f) && passage_s_d_d_s();
    case 54: return multiplication_x(0.5f);
  }
  return false;
}
}  // namespace

// Converts the data but does not update x_space. The caller must set it right after success, or
// the next call would start from the wrong space and convert the values a second time.
bool convert_to_space(int target) {
  const int from = P().x_space;
  if (from == target) return true;
  const bool done = convert_between(from, target);
  if (done) lists_follow_their_pattern();
  return done;
}

void x_space_command(int target) {
  auto& p = P();
  static const char* const lines[] = {"> Plot in 2Theta/tof/energy space", "> Plot in Q space", "> Plot in d space",
                                      "> Plot in sin(Theta)/l space", "> Plot in 1/d space"};
  if (target < 1 || target > 5) return;
  if (p.log_file_on == 1) write_log_file(lines[target - 1]);
  const bool no_base = p.data_2theta != 1 && p.data_in_tof != 1 && p.data_in_energy != 1;
  if (target == 1 && p.x_space == 1 && no_base) {
    // The measured variable asked; its legend follows.
    dialogs::dialog_box_x_space();
  } else {
    // When no measured variable is known, the data are taken as 2theta before leaving the base
    // space.
    if (target != 1 && no_base) p.data_2theta = 1;
    // Refusal of a wavelength or constant ends the command here, with x_space and the legend as
    // they were.
    if (!convert_to_space(target)) return;
  }
  if (target != 1 || p.wavelength_known == 1 || p.coefficient_ok == 1) p.x_legend = space_legend(target);
  p.x_space = target;
  drawing::dessin();
  // The fitter's reflexions list is shown over 2theta only.
  const bool reflections = target == 1 && p.osz_file_shown != 0 && p.data_2theta == 1;
  kit::rw::update_menu_item(802, reflections ? 0 : 1);
  if (p.file_infos_window != 0 && kit::rw::window_exists(p.file_infos_window)) drawing::display_file_infos();
}

// Brings the stored patterns to the base space and returns the space to restore. The result is for
// space_again_after_read: 1 means there was nothing to convert, and 0 that the conversion was
// refused.
int base_space_before_read() {
  auto& p = P();
  const int space = p.x_space;
  if (space == 1 || space < 1 || space > 5) return space;
  if (!convert_to_space(1)) return 0;
  p.x_space = 1;
  return space;
}

void space_again_after_read(int space) {
  auto& p = P();
  // Lets through just a real return from the base space, so the 0 of a refusal and a space of 1 do
  // nothing.
  if (space < 2 || space > 5 || p.x_space != 1) return;
  if (p.single_crystal_prf != 0 && (space == 4 || space == 5)) {
    // a profile in sin(theta)/lambda: only the step from 4 to 5
    if (space == 5) multiplication_x(2.0f);
  } else if (!convert_to_space(space)) {
    return;
  }
  // Reached only when the data are in the new space; a refused conversion returns above and leaves
  // the base space in force.
  p.x_space = space;
  p.x_legend = space_legend(space);
}

void enter_wavelengths() {
  auto& p = P();
  if (p.log_file_on == 1) write_log_file("> Enter wavelength (A)");
  p.same_for_all = 0;
  // Preset to accepted, because the question below is skipped with a single shown pattern and
  // dialog_ok is tested in either case.
  p.dialog_ok = 1;
  if (p.nb_patterns_shown > 1) dialogs::dialog_box_same_for_all("wavelength");
  if (p.dialog_ok == 0) return;
  const int first = first_plotted();
  if (first == 0) return;
  // The first plotted pattern is asked for in any case. With same_for_all its value is then copied
  // to the other plotted ones, so this has to come before the loop.
  dialogs::select_longueurdonde(first);
  for (int i = first + 1; i <= slots_held(); ++i) {
    if (!plotted(i)) continue;
    if (p.same_for_all == 1)
      p.longueur_d_onde(i) = p.longueur_d_onde(first);
    else
      dialogs::select_longueurdonde(i);
  }
}

}  // namespace vexmira::treatment
