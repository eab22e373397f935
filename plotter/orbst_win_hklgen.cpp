// orbst_win_hklgen: the hkl generator window (orbst_win_hklgen.h).
#include "plotter/orbst_win_hklgen.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "kit/gui/gui.h"
#include "numerics/math_gen.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_param_global.h"
#include "reflections/reflections_utilities.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

// Generates the reflections of a space group and cell within the X window shown and sets them as
// markers on the first profile. hklgen_open_command asks for the group and the conversion values,
// then opens a modeless window whose messages ihand_winhklgen handles. The cell travels through
// the number fields: the handlers write hkl_cell there, and hklgen_getdialogvalues reads it back,
// checks it and fills g.calc_reflections. The sliders scale base_cell into hkl_cell, so a
// generation by button, which sets base_cell, has to come before they are used.
hklgen_state hklgen;

namespace {

auto& g = orbst_param_global;
constexpr int win = 156;
// The three arrays run in parallel: index k is a, b, c, alpha, beta, gamma in turn, as in
// free_parameters. The ids are not in rising order, so they cannot be computed from k.
constexpr int sliders[6] = {1426, 1428, 1430, 1431, 1434, 1436};
constexpr int numbers[6] = {1423, 1425, 1427, 1429, 1432, 1433};
constexpr int fines[6] = {1507, 1508, 1510, 1509, 1511, 1512};
constexpr float pi = 3.14159265358979f;
std::vector<reflect> generated;  // the last generation's records

// The match is exact, case included. free_parameters and forced compare with the same names, so a
// new system has to be added to all three.
bool known_system(std::string_view s) {
  for (const char* n : {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Rhombohedral", "Hexagonal", "Cubic"})
    if (s == n) return true;
  return false;
}

// The free parameters of the crystal system (a, b, c, alpha, beta, gamma).
std::array<bool, 6> free_parameters(std::string_view s) {
  if (s == "Triclinic") return {true, true, true, true, true, true};
  if (s == "Monoclinic") return {true, true, true, false, true, false};
  if (s == "Orthorhombic") return {true, true, true, false, false, false};
  if (s == "Tetragonal" || s == "Rhombohedral" || s == "Hexagonal") return {true, false, true, false, false, false};
  if (s == "Cubic") return {true, false, false, false, false, false};
  return {false, false, false, false, false, false};
}

// The cell with the dependent values of the crystal system forced.
std::array<float, 6> forced(std::array<float, 6> c, std::string_view s) {
  // The commas keep the whole chain of assignments under its if. A hexagonal {4, 5, 6, 80, 80, 80}
  // becomes {4, 4, 6, 90, 90, 120}; a triclinic cell passes unchanged.
  if (s == "Monoclinic") c[3] = c[5] = 90;
  if (s == "Orthorhombic") c[3] = c[4] = c[5] = 90;
  if (s == "Tetragonal") c[1] = c[0], c[3] = c[4] = c[5] = 90;
  if (s == "Rhombohedral" || s == "Hexagonal") c[1] = c[0], c[3] = c[4] = 90, c[5] = 120;
  if (s == "Cubic") c[1] = c[2] = c[0], c[3] = c[4] = c[5] = 90;
  return c;
}

std::string system_of() { return std::string(g.crystal_system.trimmed()); }

void end_labels(int k) {
  // 200 is the coarse divisor set by hklgen_initvalues and the fine box; any other value counts as
  // fine.
  const bool fine = hklgen.slider_divisor[static_cast<std::size_t>(k)] != 200;
  const std::string& r = k < 3 ? (fine ? hklgen.range_length_fine : hklgen.range_length)
                               : (fine ? hklgen.range_angle_fine : hklgen.range_angle);
  gui::put_text(win, 1513 + 2 * k, "-" + r);
  gui::put_text(win, 1514 + 2 * k, "+" + r);
}

// " h k l", written in place (ten thousand labels a slider move).
text<30> index_label(const vec3i& h) {
  // Room for three signed 32-bit numbers of up to 11 characters and their blanks, 36 in all.
  char buf[48];
  char* p = buf;
  for (int i = 0; i < 3; ++i) {
    *p++ = ' ';
    p = std::to_chars(p, buf + sizeof buf, h[static_cast<std::size_t>(i)]).ptr;
  }
  // to_chars writes no terminating zero, so the length comes from p: {1, 0, -2} gives " 1 0 -2", 7
  // characters.
  return std::string_view(buf, static_cast<std::size_t>(p - buf));
}

// sin(theta)/lambda of a plot X in the current X space; false for an X space
// without one.
bool s_limits(float xlo, float xhi, float& liminf, float& limsup) {
  const std::string_view xs = g.current_xspace.trimmed();
  const typebas& p = g.bas[0];
  if (xs == "2theta") {
    liminf = sind_sp(xlo / 2) / p.conv_coef[0];
    limsup = sind_sp(xhi / 2) / p.conv_coef[0];
  } else if (xs == "TOF") {
    const float c1 = p.conv_coef[0], c2 = p.conv_coef[1];
    // Solves t = c1 * d + c2 * d * d for d. This form of the root stays accurate for a small c2,
    // where the usual one subtracts nearly equal numbers. With c2 practically 0 it is t / c1: 2000
    // / 1000 gives d = 2.
    auto d_of = [&](float t) {
      if (c2 <= 1e-20f) return t / c1;
      return static_cast<float>(2.0 * t / (c1 + std::sqrt(static_cast<double>(c1) * c1 + 4.0 * c2 * t)));
    };
    // A long d is a small s, so the ends change places, here and for d-space: d from 1 to 2 gives
    // s from 0.25 to 0.5.
    liminf = 1 / (2 * d_of(xhi));
    limsup = 1 / (2 * d_of(xlo));
  } else if (xs == "d-space") {
    liminf = 1 / (2 * xhi);
    limsup = 1 / (2 * xlo);
  } else if (xs == "q-space") {
    liminf = xlo / (4 * pi);
    limsup = xhi / (4 * pi);
  } else if (xs == "s-space") {
    liminf = xlo / 2;
    limsup = xhi / 2;
  } else {
    return false;
  }
  return true;
}

// The inverse of s_limits, so a reflection generated within the limits falls within the window:
// TOF with c1 = 1000, c2 = 0 and s = 0.25 gives 1000 / 0.5 = 2000. The last return serves s-space;
// hklgen_getdialogvalues has turned away unknown spaces before calling this.
float marker_x(float s) {
  const std::string_view xs = g.current_xspace.trimmed();
  const typebas& p = g.bas[0];
  if (xs == "2theta") return 2 * asind_sp(p.conv_coef[0] * s);
  if (xs == "TOF") return p.conv_coef[0] / (2 * s) + p.conv_coef[1] / (4 * s * s);
  if (xs == "d-space") return 1 / (2 * s);
  if (xs == "q-space") return 4 * pi * s;
  return 2 * s;
}

}  // namespace

void hklgen_validspgr(int& status, std::string& text) {
  constexpr int dlg = 157;
  // Failure is the starting state, so the early returns only need to set the text.
  status = 1;
  const std::string_view xs = g.current_xspace.trimmed();
  const bool tt = xs == "2theta", tof = xs == "TOF", other = xs == "d-space" || xs == "q-space" || xs == "s-space";
  if (!tt && !tof && !other) {
    text = "xspace not permitted for this operation";
    return;
  }
  typebas& p = g.bas[0];
  gui::load_dialog(dlg);
  gui::put_text(dlg, 1424, g.hkl_spacegroup.trimmed());
  // In d, q and s space the profile's own scattering variable decides which kind of coefficients
  // is shown.
  const bool read_tof = tof || (other && p.scat_var.trimmed() == "TOF");
  gui::put_radio(dlg, read_tof ? 1021 : 1020);
  if (read_tof) {
    gui::put_real(dlg, 1422, p.conv_coef[0]);
    gui::put_real(dlg, 1435, p.conv_coef[1]);
  } else {
    gui::put_real(dlg, 1421, p.conv_coef[0]);
  }
  gui::put_state(dlg, 1421, tof ? gui::field_state::disabled : gui::field_state::enabled);
  gui::put_state(dlg, 1422, tt ? gui::field_state::disabled : gui::field_state::enabled);
  gui::put_state(dlg, 1435, tt ? gui::field_state::disabled : gui::field_state::enabled);
  if (gui::show_dialog(dlg, gui::show_mode::modal) != 1) {
    gui::unload_dialog(dlg);
    text = "Cancelled";
    return;
  }
  const std::string symbol(trim_both(gui::get_text(dlg, 1424)));
  if (tt) {
    const float w = static_cast<float>(gui::get_real(dlg, 1421).value_or(0.0));
    // Written as a negation so that a NaN is refused along with 0, a negative number and an empty
    // field.
    if (!(w > 0)) {
      gui::unload_dialog(dlg);
      text = "Bad wavelength";
      return;
    }
    p.conv_coef[0] = w;
  } else if (tof) {
    const float d1 = static_cast<float>(gui::get_real(dlg, 1422).value_or(0.0));
    const float d2 = static_cast<float>(gui::get_real(dlg, 1435).value_or(0.0));
    // The same 1e-20 bound as in s_limits: below it d is t / dtt1, which needs a positive dtt1.
    if (d2 <= 1e-20f && d1 <= 0) {
      gui::unload_dialog(dlg);
      text = "Error: if dtt2=0 then dtt1 must be > 0";
      return;
    }
    p.conv_coef[0] = d1;
    p.conv_coef[1] = d2;
  }
  gui::unload_dialog(dlg);
  if (symbol.empty()) {
    text = "Empty SPGR field";
    return;
  }
  space_group sg;
  set_spacegroup(std::string_view(symbol).substr(0, 30), sg);
  const std::string system(sg.crystal_system.trimmed());
  if (!known_system(system)) {
    // The group held and its crystal system stay.
    text = "Bad SPGR, unknow CrystalSys";
    return;
  }
  // Stored together and only once the system is known, so the group and system held stay a
  // matching pair.
  g.crystal_system = system;
  g.hkl_spacegroup = symbol;
  status = 0;
  text.clear();
}

void hklgen_initvalues() {
  // Sliders run from -100 to 100 about 0; with the divisor 200 the full travel changes a value by
  // 100 / 200, or 50 percent.
  for (int k = 0; k < 6; ++k) {
    hklgen.slider_divisor[static_cast<std::size_t>(k)] = 200;
    gui::bar_range(win, sliders[k], -100, 100);
    gui::put_bar(win, sliders[k], 0);
    gui::put_check(win, fines[k], false);
    end_labels(k);
  }
}

void hklgen_configdialog() {
  const std::string s = system_of();
  gui::put_text(win, 1439, g.hkl_spacegroup.trimmed());
  gui::put_text(win, 1440, s);
  gui::put_state(win, 1437, gui::field_state::enabled);
  gui::put_state(win, 1438, gui::field_state::disabled);
  gui::put_state(win, 1441, gui::field_state::enabled);
  const auto free = free_parameters(s);
  for (int k = 0; k < 6; ++k) {
    // Sliders stay off until a cell has been generated by button; before that only the free
    // numbers can be edited.
    gui::put_state(win, sliders[k], gui::field_state::disabled);
    gui::put_state(win, fines[k], gui::field_state::disabled);
    gui::put_state(win, numbers[k], free[static_cast<std::size_t>(k)] ? gui::field_state::enabled : gui::field_state::disabled);
  }
  // Done before the caller shows the values, so the dependent fields agree with the system.
  hklgen.hkl_cell = forced(hklgen.hkl_cell, s);
}

void hklgen_putdialogvalues() {
  for (int k = 0; k < 6; ++k) gui::put_real(win, numbers[k], hklgen.hkl_cell[static_cast<std::size_t>(k)]);
}

void hklgen_getdialogvalues(int& status, std::string& text) {
  status = 1;
  float liminf = 0, limsup = 0;
  if (!s_limits(g.view_limits[0], g.view_limits[1], liminf, limsup)) {
    text = "xspace not permited";
    return;
  }
  // A window shown with its ends reversed is accepted.
  if (liminf > limsup) std::swap(liminf, limsup);
  if (!(liminf > 0)) {
    text = "Bad window limits";
    return;
  }
  // Refuses windows too close to zero: 0.005 * 0.01 = 0.00005 is below the bound.
  if (liminf * limsup < 0.0001f) {
    text = "Error liminf*limsup < 0.0001";
    return;
  }
  const std::string s = system_of();
  const auto free = free_parameters(s);
  // Works on a copy, so a refused cell does not replace hkl_cell. Only free fields are read; an
  // empty one gives 0 and fails the test below.
  std::array<float, 6> c = hklgen.hkl_cell;
  for (int k = 0; k < 6; ++k)
    if (free[static_cast<std::size_t>(k)])
      c[static_cast<std::size_t>(k)] = static_cast<float>(gui::get_real(win, numbers[k]).value_or(0.0));
  c = forced(c, s);
  for (const float v : c)
    if (!(v > 0)) {
      text = "Wrong cell parameters";
      return;
    }
  space_group sg;
  set_spacegroup(g.hkl_spacegroup.view(), sg);
  g.crystal_system = sg.crystal_system.trimmed();
  crystal_cell cell;
  set_crystal_cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
  // Positive values alone do not make a cell, for instance three angles of 150 degrees, so the
  // volume is tested as well.
  if (!(cell.direct_volume > 0)) {
    text = "Wrong cell parameters";
    return;
  }
  hklgen.hkl_cell = c;
  const int size = std::max(1, get_maxnumref(limsup + 0.2f, cell.direct_volume));
  // The records' room is kept from move to move (only the first num are read).
  std::vector<reflect>& refs = generated;
  // The buffer only grows and may hold records of an earlier, larger generation past num. The span
  // below still limits the generator to size.
  if (refs.size() < static_cast<std::size_t>(size)) refs.resize(static_cast<std::size_t>(size));
  int num = 0;
  hkl_uni_reflect(cell, sg, true, liminf, limsup, "s", num, std::span<reflect>(refs.data(), static_cast<std::size_t>(size)));
  const typebas& p = g.bas[0];
  // The smallest of the count and the two array sizes, which keeps the indexing below within both
  // arrays.
  const int npts = std::min<int>(p.npts, static_cast<int>(std::min(p.x.size(), p.y.size())));
  g.calc_reflections.assign(static_cast<std::size_t>(num), hkl_marker{});
  for (int k = 0; k < num; ++k) {
    hkl_marker& m = g.calc_reflections[static_cast<std::size_t>(k)];
    m.x = marker_x(refs[static_cast<std::size_t>(k)].s);
    int j = npts > 0 ? locate_r(p.x, npts, m.x) : 0;
    // j counts from 1, hence j - 1 below. A marker outside the points takes the first or last
    // intensity, and an empty profile gives 0.
    j = std::clamp(j, 1, std::max(1, npts));
    m.y = npts > 0 ? p.y[static_cast<std::size_t>(j - 1)] : 0.0f;
    m.label = index_label(refs[static_cast<std::size_t>(k)].hkl);
  }
  g.calc_num_reflections = num;
  status = 0;
  text.clear();
}

void hklgen_open_command() {
  int status = 1;
  std::string text;
  hklgen_validspgr(status, text);
  if (status != 0) {
    // Cancelling is the user's choice and gets no error box.
    if (text != "Cancelled") error_message(text);
    return;
  }
  // With the window already open, the accepted group is stored but the window is not loaded a
  // second time.
  if (g.hklgen_open != 0) return;
  g.calc_num_reflections = 0;
  set_mode_calculation(4);
  gui::load_dialog(win);
  hklgen_initvalues();
  hklgen_configdialog();
  hklgen_putdialogvalues();
  gui::show_dialog(win, gui::show_mode::modeless);
  g.hklgen_open = 1;
}

void ihand_winhklgen() {
  const gui::msg& m = g.message;
  // Shows the error itself, so callers only have to stop or skip the redraw on false.
  auto generate = [] {
    int status = 1;
    std::string text;
    hklgen_getdialogvalues(status, text);
    if (status != 0) error_message(text);
    return status == 0;
  };
  const std::string s = system_of();
  const auto free = free_parameters(s);
  if (m.kind == gui::msg_kind::close_request || (m.kind == gui::msg_kind::button && m.v1 == 2)) {
    gui::enable_messages(gui::msg_kind::field_changed, false);
    gui::unload_dialog(win);
    g.hklgen_open = 0;
    set_mode_calculation(0);
    set_mode_single();
    plot_redraw();
    return;
  }
  if (m.kind == gui::msg_kind::button) {
    switch (m.v1) {
      case 1437:
        if (!generate()) return;
        gui::enable_messages(gui::msg_kind::field_changed, true);
        plot_redraw();
        // The generated cell becomes the centre of the sliders, which go back to 0. From here the
        // numbers are locked and only sliders of free parameters move the cell.
        hklgen.base_cell = hklgen.hkl_cell;
        for (int k = 0; k < 6; ++k) {
          gui::put_bar(win, sliders[k], 0);
          gui::put_state(win, numbers[k], gui::field_state::disabled);
          const gui::field_state st = free[static_cast<std::size_t>(k)] ? gui::field_state::enabled : gui::field_state::disabled;
          gui::put_state(win, sliders[k], st);
          gui::put_state(win, fines[k], st);
        }
        gui::put_state(win, 1437, gui::field_state::disabled);
        gui::put_state(win, 1438, gui::field_state::enabled);
        gui::put_state(win, 1441, gui::field_state::disabled);
        return;
      case 1438:
        // Back to editing: the numbers open again, the sliders lock, and the cell reached with
        // them stays as the new starting values.
        hklgen_configdialog();
        hklgen_putdialogvalues();
        gui::enable_messages(gui::msg_kind::field_changed, false);
        plot_redraw();
        return;
      case 1441: {
        int status = 1;
        std::string text;
        hklgen_validspgr(status, text);
        if (status != 0) {
          // Cancel leaves the window as it is. A refused group is reported, and the window is then
          // set up again for the group still held.
          if (text == "Cancelled") return;
          error_message(text);
        }
        hklgen_configdialog();
        hklgen_putdialogvalues();
        return;
      }
      default: return;
    }
  }
  if (m.kind != gui::msg_kind::field_changed) return;
  for (int k = 0; k < 6; ++k) {
    const auto K = static_cast<std::size_t>(k);
    if (m.v1 == sliders[k] || m.v2 == sliders[k]) {
      const float p = static_cast<float>(gui::get_bar(win, sliders[k]));
      auto move = [&](int i) {
        const auto I = static_cast<std::size_t>(i);
        // Always scaled from base_cell, so moves do not accumulate: base 5 at position 20 gives 5
        // * (1 + 20 / 200) = 5.5, or 5.01 with the fine divisor 10000.
        hklgen.hkl_cell[I] = hklgen.base_cell[I] * (1 + p / hklgen.slider_divisor[I]);
        gui::put_bar(win, sliders[i], static_cast<int>(p));
      };
      move(k);
      // The linked parameters follow a.
      if (k == 0 && (s == "Tetragonal" || s == "Rhombohedral" || s == "Hexagonal" || s == "Cubic")) {
        // Copying base and divisor makes the same formula give b, and c when cubic, exactly the
        // value of a.
        hklgen.base_cell[1] = hklgen.base_cell[0];
        hklgen.slider_divisor[1] = hklgen.slider_divisor[0];
        move(1);
        if (s == "Cubic") {
          hklgen.base_cell[2] = hklgen.base_cell[0];
          hklgen.slider_divisor[2] = hklgen.slider_divisor[0];
          move(2);
        }
      }
      // Has to come before generate, which reads the cell back from these fields.
      hklgen_putdialogvalues();
      if (generate()) plot_redraw();
      return;
    }
    if (m.v1 == fines[k] || m.v2 == fines[k]) {
      // The value reached becomes the new centre, so changing the step does not make the cell
      // jump. From 5.5 the fine range of a length is 1 percent, 5.445 to 5.555; for an angle it is
      // 100 / 2000, or 5 percent.
      hklgen.base_cell[K] = hklgen.hkl_cell[K];
      gui::put_bar(win, sliders[k], 0);
      const bool fine = gui::get_check(win, fines[k]);
      hklgen.slider_divisor[K] = fine ? (k < 3 ? 10000.0f : 2000.0f) : 200.0f;
      end_labels(k);
      return;
    }
  }
}

}  // namespace vexmira2006
