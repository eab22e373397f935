// orbst_xspace: X spaces, their checks and conversions.
#include "plotter/orbst_xspace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "base/fortran_format.h"
#include "kit/gui/gui.h"
#include "numerics/math_gen.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {

auto& g = orbst_param_global;
constexpr const char* cr = "\r";
constexpr double two_pi = 6.283185307179586;
constexpr double one_over_two_pi = 0.15915494309189535;

using point_map = std::function<float(float)>;

void set_ranges(typebas& b) {
  if (b.npts <= 0) return;
  const auto n = static_cast<std::ptrdiff_t>(b.npts);
  const auto [xl, xh] = std::minmax_element(b.x.begin(), b.x.begin() + n);
  const auto [yl, yh] = std::minmax_element(b.y.begin(), b.y.begin() + n);
  b.xmin = *xl, b.xmax = *xh, b.ymin = *yl, b.ymax = *yh;
}

void map_points(typebas& b, const point_map& f) {
  for (int i = 0; i < b.npts; ++i) b.x[static_cast<std::size_t>(i)] = f(b.x[static_cast<std::size_t>(i)]);
}
void map_reflections(typeadd& a, const point_map& f) {
  const int n = std::min<int>(a.nrefl, static_cast<int>(a.ReflXpos.size()));
  for (int i = 0; i < n; ++i) a.ReflXpos[static_cast<std::size_t>(i)] = f(a.ReflXpos[static_cast<std::size_t>(i)]);
}
// Regions under a map: swapped limits when the map decreases.
void map_regions(typeadd& a, const point_map& f, bool decreasing) {
  for (int j = 0; j < a.nexcl; ++j) {
    const auto k = static_cast<std::size_t>(j);
    const float lo = f(a.excl_min[k]), hi = f(a.excl_max[k]);
    if (decreasing) a.excl_min[k] = hi, a.excl_max[k] = lo;
    else a.excl_min[k] = lo, a.excl_max[k] = hi;
  }
}
// From the last region to the first, one with a limit not above 0 is
// announced and removed; the others are converted.
void map_regions_checked(typeadd& a, const point_map& f, bool decreasing) {
  for (int j = a.nexcl; j >= 1; --j) {
    const auto k = static_cast<std::size_t>(j - 1);
    if (a.excl_min[k] <= 0 || a.excl_max[k] <= 0) {
      const fitem no[] = {j};
      std::string n = format_items("(I3)", no);
      while (!n.empty() && n.back() == '\n') n.pop_back();
      error_message("The excluded region No. " + n + " of" + cr + std::string(a.file_name.trimmed()) +
                    " contains an invalid value." + cr + "This excluded region will be deleted");
      for (int m = j; m < a.nexcl; ++m) {
        a.excl_min[static_cast<std::size_t>(m - 1)] = a.excl_min[static_cast<std::size_t>(m)];
        a.excl_max[static_cast<std::size_t>(m - 1)] = a.excl_max[static_cast<std::size_t>(m)];
      }
      a.excl_min[static_cast<std::size_t>(a.nexcl - 1)] = 0;
      a.excl_max[static_cast<std::size_t>(a.nexcl - 1)] = 0;
      --a.nexcl;
      continue;
    }
    const float lo = f(a.excl_min[k]), hi = f(a.excl_max[k]);
    if (decreasing) a.excl_min[k] = hi, a.excl_max[k] = lo;
    else a.excl_min[k] = lo, a.excl_max[k] = hi;
  }
}

void simple(typebas& b, typeadd& a, const point_map& f, bool decreasing) {
  map_points(b, f);
  if (decreasing) invert_vectors(b);
  set_ranges(b);
  if (a.nrefl > 0) map_reflections(a, f);
  map_regions(a, f, decreasing);
}

std::string fname(const typeadd& a) { return std::string(a.file_name.trimmed()); }

// Refusal of check_xspace: two parts joined by a line break.
void refuse(int& error, std::string& message, std::string_view a, std::string_view b) {
  error = 1;
  message = std::string(a) + cr + std::string(b);
}

// The wavelength (or DTT) step of a loading check, then the chain.
void step_then_convert(typebas& b, typeadd& a, bool dtt, int& error, std::string& message,
                       const std::vector<std::function<void(typebas&, typeadd&)>>& chain) {
  int e = 1;
  if (dtt) check_onedtt1dtt2(b, a, e, message);
  else check_onelambda(b, a, e, message);
  if (e != 0) {
    e = 1;
    if (dtt) set_onedtt1dtt2(b, a, e, message);
    else set_onelambda(b, a, e, message);
    if (e != 0) {
      error = 1;
      return;
    }
  }
  for (const auto& c : chain) c(b, a);
  error = 0;
  message = "noerror";
}

// The grid dialog of all profiles: columns 2 and 3 from the two constants.
void change_all(int dlg, int grid, const std::vector<int>& set_fields, int& cancelled) {
  gui::load_dialog(dlg);
  const int n = g.number_of_profiles;
  gui::grid_rows(dlg, grid, n);
  for (int i = 1; i <= n; ++i) {
    const typebas& b = g.bas[static_cast<std::size_t>(i - 1)];
    gui::put_cell_text(dlg, grid, 1, i, g.add[static_cast<std::size_t>(i - 1)].file_name.trimmed());
    gui::put_cell_real(dlg, grid, 2, i, b.conv_coef[0]);
    gui::put_cell_real(dlg, grid, 3, i, b.conv_coef[1]);
  }
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  cancelled = 1;
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg) continue;
    if (m.kind == gui::msg_kind::close_request) break;
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 1328) {
      for (std::size_t f = 0; f < set_fields.size(); ++f) {
        const std::optional<double> v = gui::get_real(dlg, set_fields[f]);
        if (!v) continue;
        for (int i = 1; i <= n; ++i) gui::put_cell_real(dlg, grid, static_cast<int>(f) + 2, i, static_cast<float>(*v));
      }
      continue;
    }
    if (m.v1 == 1) {
      for (int i = 1; i <= n; ++i) {
        typebas& b = g.bas[static_cast<std::size_t>(i - 1)];
        if (auto v = gui::get_cell_real(dlg, grid, 2, i)) b.conv_coef[0] = static_cast<float>(*v);
        if (auto v = gui::get_cell_real(dlg, grid, 3, i)) b.conv_coef[1] = static_cast<float>(*v);
      }
      cancelled = 0;
      break;
    }
    if (m.v1 == 2) break;
  }
  gui::unload_dialog(dlg);
}

void check_all(bool dtt, int& error, std::string& message) {
  error = 0;
  const auto check = [dtt](const typebas& b, const typeadd& a, int& e, std::string& m) {
    if (dtt) check_onedtt1dtt2(b, a, e, m);
    else check_onelambda(b, a, e, m);
  };
  bool any = false;
  for (int i = 1; i <= g.number_of_profiles && !any; ++i) {
    int e = 0;
    std::string m;
    check(g.bas[static_cast<std::size_t>(i - 1)], g.add[static_cast<std::size_t>(i - 1)], e, m);
    any = e != 0;
  }
  if (!any) return;
  int cancelled = 1;
  if (dtt) change_alldtt1dtt2(cancelled);
  else change_alllambda(cancelled);
  if (cancelled != 0) {
    error = 1;
    message = "Conversion of xspace cancelled";
    return;
  }
  message = std::string(dtt ? "Invalid values of ddt1/dtt2 found for:" : "Invalid value of wavelength found in:") + cr;
  error = 0;
  for (int i = 1; i <= g.number_of_profiles; ++i) {
    int e = 0;
    std::string m;
    check(g.bas[static_cast<std::size_t>(i - 1)], g.add[static_cast<std::size_t>(i - 1)], e, m);
    if (e != 0) {
      error = 1;
      message += fname(g.add[static_cast<std::size_t>(i - 1)]) + cr;
    }
  }
}

void set_one(int dlg, int name_field, const std::vector<int>& fields, bool dtt, typebas& b, const typeadd& a,
             int& error, std::string& message) {
  gui::load_dialog(dlg);
  gui::put_text(dlg, name_field, a.file_name.trimmed());
  for (std::size_t f = 0; f < fields.size(); ++f) gui::put_real(dlg, fields[f], b.conv_coef[f]);
  const int exit = gui::show_dialog(dlg, gui::show_mode::modal);
  for (std::size_t f = 0; f < fields.size(); ++f)
    if (auto v = gui::get_real(dlg, fields[f])) b.conv_coef[f] = static_cast<float>(*v);
  gui::unload_dialog(dlg);
  if (exit == 2) {
    message = "Load profile cancelled";
    error = 1;
    return;
  }
  if (dtt) check_onedtt1dtt2(b, a, error, message);
  else check_onelambda(b, a, error, message);
}

}  // namespace

// ==== POINT RULES ====
float two_theta_to_d(float two_theta, float lambda) { return lambda / (2.0f * sind_sp(two_theta * 0.5f)); }
float d_to_two_theta(float d, float lambda) { return 2.0f * asind_sp(lambda / (2.0f * d)); }
float tof_to_d(float t, float dtt1, float dtt2) {
  if (std::fabs(dtt2) <= 1.0e-6f && dtt1 > 0) return t * (1.0f / dtt1);
  // 2t / (c1 + sqrt(c1^2 + 4 c2 t)): the root continuous with t / c1, without
  // the cancellation of (-c1 + sqrt(...)) / (2 c2) for small c2.
  const double c1 = dtt1, c2 = dtt2, tt = t;
  const double root = std::sqrt(c1 * c1 + 4.0 * c2 * tt);
  return static_cast<float>(2.0 * tt / (c1 + root));
}
float d_to_tof(float d, float dtt1, float dtt2) { return (dtt2 * d + dtt1) * d; }

// ==== SET AND CHECK ====
void set_xspace(std::string_view name) {
  const std::string n(trim_both(name));
  g.current_xspace = n;
  gui::command_check(40042, false);
  gui::command_check(40043, false);
  for (const int c : {40017, 40089, 40081}) {
    gui::command_check(c, false);
    gui::command_enable(c, false);
  }
  gui::command_enable(40087, false);
  gui::command_enable(40088, false);
  struct row {
    const char* name;
    int checked;
    std::vector<int> enabled;
    const char* xl;
    const char* yl;
  };
  static const std::string tof_label = "TOF (\xb5sec)";
  static const std::string d_label = "d-spacing (\xc5)";
  static const std::string q_label = "Q (\xc5-1)";
  static const std::string s_label = "s (\xc5-1)";
  const row rows[] = {
      {"2theta", 40042, {40087, 40017, 40089, 40081}, "2theta", "Intensity (arb. units)"},
      {"TOF", 40043, {40088, 40017, 40089, 40081}, tof_label.c_str(), "Intensity (arb. units)"},
      {"d-space", 40017, {40017, 40089, 40081}, d_label.c_str(), "Intensity (arb. units)"},
      {"q-space", 40089, {40017, 40089, 40081}, q_label.c_str(), "Intensity (arb. units)"},
      {"s-space", 40081, {40017, 40089, 40081}, s_label.c_str(), "Intensity (arb. units)"},
      {"mono", 0, {}, "sin(theta)/lambda", "Fcalc. - Fobs."},
  };
  for (const row& r : rows) {
    if (n != r.name) continue;
    if (r.checked != 0) gui::command_check(r.checked, true);
    for (const int c : r.enabled) gui::command_enable(c, true);
    g.xaxis_label = r.xl;
    g.yaxis_label = r.yl;
    return;
  }
}

void check_onelambda(const typebas& b, const typeadd& a, int& error, std::string& message) {
  if (b.conv_coef[0] > 0) {
    error = 0;
    return;
  }
  error = 1;
  message = "lambda<=0 - Value incorrect for " + fname(a) + cr + "Operation cancelled.";
}

void check_onedtt1dtt2(const typebas& b, const typeadd& a, int& error, std::string& message) {
  const float c1 = b.conv_coef[0], c2 = b.conv_coef[1];
  if (c1 > 0 || (c1 == 0 && c2 > 0)) {
    error = 0;
    return;
  }
  error = 1;
  message = "vtt1 < 0 - Value incorrect for " + fname(a) + cr + "Operation cancelled.";
}

void check_alllambda(int& error, std::string& message) { check_all(false, error, message); }
void check_alldtt1dtt2(int& error, std::string& message) { check_all(true, error, message); }
void change_alllambda(int& cancelled) { change_all(129, 1305, {1327}, cancelled); }
void change_alldtt1dtt2(int& cancelled) { change_all(135, 1318, {1306, 1307}, cancelled); }
void set_onelambda(typebas& b, const typeadd& a, int& error, std::string& message) {
  set_one(124, 1315, {1314}, false, b, a, error, message);
}
void set_onedtt1dtt2(typebas& b, const typeadd& a, int& error, std::string& message) {
  set_one(134, 1315, {1316, 1317}, true, b, a, error, message);
}

void check_xspace(typebas& b, typeadd& a, int& error, std::string& message) {
  error = 1;
  const std::string v(b.scat_var.trimmed());
  const std::string c(g.current_xspace.trimmed());
  static const char* const known[] = {"----", "2theta", "TOF", "mono", "d-space", "q-space", "s-space"};
  if (std::find_if(std::begin(known), std::end(known), [&c](const char* k) { return c == k; }) == std::end(known)) {
    message = "Vexmira in unknown X-space ";
    return;
  }
  if (v != "2theta" && v != "TOF" && v != "mono") {
    message = "Unknown scattering variable: " + v;
    return;
  }
  const auto accept = [&] {
    error = 0;
    message = "noerror";
  };
  const char* merge = "It is not possible to merge different scattering variables";
  const char* no_conv = "conversion of xspace is not permitted";
  if (c == "----") {
    set_xspace(v);
    accept();
  } else if (c == "2theta") {
    if (v == "2theta") accept();
    else if (v == "TOF") refuse(error, message, "Present space: 2theta, file in TOF,", std::string(merge) + " ");
    else refuse(error, message, "Present Space: 2theta, file type Integrated Intensity,", no_conv);
  } else if (c == "TOF") {
    if (v == "TOF") accept();
    else if (v == "2theta") refuse(error, message, "Present space: TOF, file in 2theta,", merge);
    else refuse(error, message, "Present space: TOF, file type Integrated Intensity,", no_conv);
  } else if (c == "mono") {
    if (v == "2theta") refuse(error, message, "Present space: Integrated Intensity, file in 2theta,", no_conv);
    else if (v == "TOF") refuse(error, message, "Present space: Integrated Intensity, file in TOF,", no_conv);
    else
      refuse(error, message, "Present space: Integrated Intensity, file type Integrated Intensity,",
             "only one profile of type Integrated Intensity can be plotted at same time");
  } else {
    // d, Q or s: through d-space.
    if (v == "mono") {
      const char* first = c == "d-space"   ? "Present space: d-spacing, file type Integrated Intensity,"
                          : c == "q-space" ? "Present space: Q-space, file type Integrated Intensity,"
                                           : "Present space: s-space, file type Integrated Intensity,";
      refuse(error, message, first, "only a single Integrated Intensity type is allowed at the same time");
      return;
    }
    std::vector<std::function<void(typebas&, typeadd&)>> chain;
    chain.emplace_back(v == "2theta" ? convert_prof_from2thetatodspace : convert_prof_fromtoftodspace);
    if (c == "q-space") chain.emplace_back(convert_prof_fromdspacetoqspace);
    if (c == "s-space") chain.emplace_back(convert_prof_fromdspacetosspace);
    step_then_convert(b, a, v == "TOF", error, message, chain);
  }
}

void convert_allxspaceto(std::string_view target, int& error, std::string& message) {
  error = 1;
  const std::string t(trim_both(target));
  const std::string c(g.current_xspace.trimmed());
  if (t == c) {
    message = "Same xspace...";
    return;
  }
  if (t != "2theta" && t != "TOF" && t != "d-space" && t != "q-space" && t != "s-space") {
    message = "Unknown Xspace target";
    return;
  }
  if ((t == "2theta" || t == "TOF") && g.mixed_scat_var != 0) {
    message = std::string("Profiles with diferent scat_var were loaded.") + cr +
              "Unable to converter xspace to scar_var of origin.";
    return;
  }
  using conv = void (*)(typebas&, typeadd&);
  std::vector<conv> chain;
  int check = 0;  // 1 all wavelengths, 2 all DTT constants, before the chain
  if (c == "mono") {
    message = t == "s-space" ? "Conversion not posible" : "Conversion not possible";
    return;
  }
  if (c == "2theta") {
    if (t == "TOF") {
      message = "Fault in Vexmira: Impossible to convert 2theta -> TOF";
      return;
    }
    check = 1;
    chain.push_back(convert_prof_from2thetatodspace);
    if (t == "q-space") chain.push_back(convert_prof_fromdspacetoqspace);
    if (t == "s-space") chain.push_back(convert_prof_fromdspacetosspace);
  } else if (c == "TOF") {
    if (t == "2theta") {
      message = "Fault in Vexmira: Impossible to convert TOF -> 2theta";
      return;
    }
    check = 2;
    chain.push_back(convert_prof_fromtoftodspace);
    if (t == "q-space") chain.push_back(convert_prof_fromdspacetoqspace);
    if (t == "s-space") chain.push_back(convert_prof_fromdspacetosspace);
  } else if (c == "d-space" || c == "q-space" || c == "s-space") {
    if (c == "q-space") chain.push_back(t == "s-space" ? convert_prof_fromqspacetosspace : convert_prof_fromqspacetodspace);
    if (c == "s-space") chain.push_back(t == "q-space" ? convert_prof_fromsspacetoqspace : convert_prof_fromsspacetodspace);
    const bool via_d = !((c == "q-space" && t == "s-space") || (c == "s-space" && t == "q-space"));
    if (via_d) {
      if (t == "2theta") chain.push_back(convert_prof_fromdspaceto2theta);
      if (t == "TOF") chain.push_back(convert_prof_fromdspacetotof);
      if (t == "q-space") chain.push_back(convert_prof_fromdspacetoqspace);
      if (t == "s-space") chain.push_back(convert_prof_fromdspacetosspace);
    }
  } else {
    message = std::string(t == "q-space" ? "Vexmira in unknown xspace  : " : "Vexmira in unknown xspace : ") + c;
    return;
  }
  if (check != 0) {
    int e = 0;
    if (check == 1) check_alllambda(e, message);
    else check_alldtt1dtt2(e, message);
    if (e != 0) {
      error = e;
      return;
    }
  }
  for (int i = 1; i <= g.number_of_profiles; ++i)
    for (const conv f : chain) f(g.bas[static_cast<std::size_t>(i - 1)], g.add[static_cast<std::size_t>(i - 1)]);
  set_xspace(t);
  error = 0;
}

// ==== ONE PROFILE ====
void invert_vectors(typebas& b) {
  const auto n = static_cast<std::ptrdiff_t>(std::max(b.npts, 0));
  std::reverse(b.x.begin(), b.x.begin() + std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(b.x.size())));
  std::reverse(b.y.begin(), b.y.begin() + std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(b.y.size())));
  if (b.has_ycalc)
    std::reverse(b.ycalc.begin(),
                 b.ycalc.begin() + std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(b.ycalc.size())));
}

void convert_prof_from2thetatodspace(typebas& b, typeadd& a) {
  const float lambda = b.conv_coef[0];
  const auto f = [lambda](float x) { return two_theta_to_d(x, lambda); };
  // From the last point: an angle not above 0 takes the d of the point after it.
  for (int i = b.npts - 1; i >= 0; --i) {
    float& x = b.x[static_cast<std::size_t>(i)];
    if (x > 0 || i == b.npts - 1) x = f(x);
    else x = b.x[static_cast<std::size_t>(i + 1)];
  }
  invert_vectors(b);
  set_ranges(b);
  if (a.nrefl > 0) map_reflections(a, f);
  map_regions_checked(a, f, true);
}

void convert_prof_fromdspaceto2theta(typebas& b, typeadd& a) {
  const float lambda = b.conv_coef[0];
  simple(b, a, [lambda](float d) { return d_to_two_theta(d, lambda); }, true);
}

void convert_prof_fromtoftodspace(typebas& b, typeadd& a) {
  const float c1 = b.conv_coef[0], c2 = b.conv_coef[1];
  const auto f = [c1, c2](float t) { return tof_to_d(t, c1, c2); };
  map_points(b, f);
  set_ranges(b);
  if (a.nrefl > 0) map_reflections(a, f);
  map_regions_checked(a, f, false);
}

void convert_prof_fromdspacetotof(typebas& b, typeadd& a) {
  const float c1 = b.conv_coef[0], c2 = b.conv_coef[1];
  simple(b, a, [c1, c2](float d) { return d_to_tof(d, c1, c2); }, false);
}

void convert_prof_fromdspacetoqspace(typebas& b, typeadd& a) {
  simple(b, a, [](float d) { return static_cast<float>(two_pi / static_cast<double>(d)); }, true);
}
void convert_prof_fromqspacetodspace(typebas& b, typeadd& a) {
  simple(b, a, [](float q) { return static_cast<float>(two_pi / static_cast<double>(q)); }, true);
}
void convert_prof_fromdspacetosspace(typebas& b, typeadd& a) {
  simple(b, a, [](float d) { return 1.0f / d; }, true);
}
void convert_prof_fromsspacetodspace(typebas& b, typeadd& a) {
  simple(b, a, [](float s) { return 1.0f / s; }, true);
}
void convert_prof_fromsspacetoqspace(typebas& b, typeadd& a) {
  simple(b, a, [](float s) { return static_cast<float>(static_cast<double>(s) * two_pi); }, false);
}
void convert_prof_fromqspacetosspace(typebas& b, typeadd& a) {
  simple(b, a, [](float q) { return static_cast<float>(static_cast<double>(q) * one_over_two_pi); }, false);
}

}  // namespace vexmira2006
