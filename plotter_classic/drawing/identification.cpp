// What lies under a left click of the zoom mode (reflections of a profile,
// single-crystal reflections, osz peaks with their TCH widths, microstructure
// points with their harmonic family, the points of a reflection list), and
// the walk along the reflections with the previous and next buttons.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::drawing {
namespace d = kit::draw;
namespace ref = readers::ref;
namespace {
auto& P() { return vexmira_params; }

bool profile_101_to_105() {
  const auto& p = P();
  return p.fmt_prf != 0 || p.fmt_jana != 0 || p.fmt_rietan != 0 || p.fmt_cif != 0;
}
std::string trimmed(std::string_view s) { return std::string(trim_both(s)); }

// The reflection record of point i (an empty one past the records).
reflection_entry record_of(int i) {
  // Records count from 1. The empty record lets callers read the label and the numbers of a point
  // without a range test of their own.
  const auto& p = P();
  return i >= 1 && i <= p.H_ref.size() ? p.H_ref(i) : reflection_entry{};
}
std::string hkl_text(int i) { return std::string(record_of(i).label.view()); }
// The label of the propagation vector of a satellite, blanks for a main reflection.
std::string kvec_text(int i) {
  const auto& p = P();
  const reflection_entry r = record_of(i);
  // i[2] is the phase and i[1] the number of the vector within it, 0 for a main reflection. Both
  // are checked against the table, so a bad number gives blanks.
  const int phase = r.i[2], kv = r.i[1];
  if (kv != 0 && phase >= 1 && phase <= p.vecteur_k.rows() && kv >= 1 && kv <= p.vecteur_k.columns())
    return std::string(p.vecteur_k(phase, kv).view());
  return std::string(32, ' ');
}
float x_of(int i, int n) { return P().X(i, n); }
float y_of(int i, int n) { return P().Y(i, n); }
float profile_value(int i, int k) {
  const auto& p = P();
  return i >= 1 && i <= p.Profile_parameter.size() ? p.Profile_parameter(i)(k) : 0.0f;
}
// The stored count is held within the rows of X and a missing column counts as empty, so loops
// from 1 to this value stay inside the arrays.
int count_of(int n) {
  const auto& p = P();
  if (n < 1 || n > p.X.columns()) return 0;
  return std::clamp(p.nombre_de_points(n), 0, p.X.rows());
}
// The slot after the last pattern, when it exists.
int slot() {
  // 0 means that there is no room, and browse() then leaves without marking anything. The slot
  // holds the selected points as if they were one more pattern.
  const auto& p = P();
  const int s = p.nb_patterns + 1;
  return p.extra_pattern_room == 1 && s <= p.X.columns() ? s : 0;
}
void draw_over() {
  // Nothing is drawn when painting cannot be resumed; end_autopaint() closes what was resumed
  // here.
  if (!d::restart_autopaint(menu_module.main_window)) return;
  trace_des_points();
  d::end_autopaint();
}
}  // namespace

// ---------------------------------------------------------------- browsing

namespace {
int browsed_pattern(bool next) {
  const auto& p = P();
  const bool a = profile_101_to_105() && p.trace_pattern(4) != 0 && p.single_crystal_prf == 0;
  // The size is tested before element 5 is read, since fewer patterns may be allocated.
  const bool b = osz_plot != 0 && p.trace_pattern.size() >= 5 && p.trace_pattern(5) != 0;
  const bool c = p.fmt_prf != 0 && p.single_crystal_prf != 0;
  const bool dd = microstructure_plot != 0;
  // A visible profile comes before the rest in both directions. Between the single-crystal and the
  // osz case the order depends on the direction: if both hold, next takes pattern 1 and previous
  // pattern 5. 0 means nothing to walk along.
  if (a) return 4;
  if (next) {
    if (c) return 1;
    if (b) return 5;
  } else {
    if (b) return 5;
    if (c) return 1;
  }
  return dd ? 1 : 0;
}

// The information line of reflection i of pattern r while browsing.
void browse_line(int i, int r) {
  const auto& p = P();
  const std::string hkl = trimmed(hkl_text(i)), kv = trimmed(kvec_text(i));
  const reflection_entry h = record_of(i);
  const int phase = h.i[2];
  std::string line;
  if (osz_plot != 0 && r == 5) {
    // Osz peaks have their own information display, hence the early return. The three profile
    // values are the ones identify_click() reads as intensity, width and eta.
    line = ffmt("(1X,I6,1X,F10.4,3X,F10.2,2F8.4)", i, x_of(i, 5), profile_value(i, 1), profile_value(i, 2),
                profile_value(i, 3));
    affichage_info_reflexions_osz(macros::line_of(line));
    return;
  }
  if (microstructure_plot != 0 && !profile_101_to_105() && p.single_crystal_prf == 0) {
    std::string t = hkl_text(i);
    // Padded to 64 characters so that the label fills a column of fixed width.
    t.resize(64, ' ');
    line = ffmt("(1X,I6,2(1X,F12.4),5X,A)", i, x_of(i, 1), y_of(i, 1), t);
  } else if (p.single_crystal_prf != 0) {
    if (p.plot_i_sinthl != 0)
      line = ffmt("(1X,I6,3(1X,F12.4),3X,A,1X,I2,4X,A)", i, x_of(i, 1), y_of(i, 1), y_of(i, 2), hkl, phase, kv);
    else
      line = ffmt("(1X,I6,2(1X,F12.4),3X,A,1X,I2,4X,A)", i, x_of(i, 1), y_of(i, 1), hkl, phase, kv);
  } else if (p.fmt_cif != 0) {
    line = ffmt("(1X,I6,1X,F12.4,3X,A,1X,I2,4X,A,3F10.5)", i, x_of(i, r), hkl, phase, kv, h.r[1], h.r[2], h.r[3]);
  } else {
    line = ffmt("(1X,I6,1X,F12.4,3X,A,1X,I2,4X,A)", i, x_of(i, r), hkl, phase, kv);
  }
  affichage_info_reflexions(macros::line_of(line));
}

void browse(bool next) {
  auto& p = P();
  // Set before the tests below, so it holds even when there is nothing to browse.
  p.single_pattern_redraw = 1;
  const int r = browsed_pattern(next);
  if (r == 0) return;
  const int s = slot();
  if (s == 0) return;
  const int n = count_of(r);
  if (n == 0) return;
  const int held = count_of(s);
  // The walk starts from the last point held in the slot, be it the marker of the previous step or
  // the last reflection picked by a click. With an empty slot it starts from 0.
  const double m = held > 0 ? p.X(held, s) : 0.0;
  const bool d_space = p.x_space == 3;
  // Beyond the marker by eps, in double precision: m + 1.0E-6 is m itself in
  // single precision above 16, and the marker would never move on.
  const double eps = p.eps;
  // Excluded regions matter here just when they are defined and not shown.
  const bool regions = p.nb_excluded_regions > 0 && show_excluded_regions == 0;
  auto candidate = [&](int i) {
    if (regions) {
      int flag = 0;
      test_zone_exclue(i, r, flag);
      if (flag != 0) return false;
    }
    const float x = p.X(i, r);
    if (x < p.axis_x_origin || x > p.axis_x_end) return false;
    // In d-spacing the walk is reversed: next goes towards smaller X, and previous towards larger
    // X.
    const bool forward = next != d_space;   // towards larger X
    return forward ? static_cast<double>(x) >= m + eps : static_cast<double>(x) <= m - eps;
  };
  int found = 0;
  // The first candidate in list order is taken, from the front for next and from the back for
  // previous. It is the nearest reflection as long as the list is ordered along the walk.
  if (next) {
    for (int i = 1; i <= n && found == 0; ++i)
      if (candidate(i)) found = i;
  } else {
    for (int i = n; i >= 1 && found == 0; --i)
      if (candidate(i)) found = i;
  }
  int i = found;
  // If no candidate is left, the marker goes to the last or first entry of the list, without an
  // information line of its own.
  if (found != 0) browse_line(i, r);
  else i = next ? n : 1;
  // With X = 20.1, 20.1, 20.3 a step that finds point 1 also writes the line of point 2 and stops
  // there, as 20.3 is larger. The next search begins beyond 20.1 and would otherwise pass over
  // point 2.
  if (profile_101_to_105()) {
    // Reflections at the same position are walked over, each with its line.
    if (next) {
      while (i < n && (d_space ? !(p.X(i + 1, r) < p.X(i, r)) : !(p.X(i + 1, r) > p.X(i, r)))) browse_line(++i, r);
    } else {
      while (i > 1 && (d_space ? !(p.X(i - 1, r) > p.X(i, r)) : !(p.X(i - 1, r) < p.X(i, r)))) browse_line(--i, r);
    }
  }
  p.extra_pattern = 1;
  // The slot is reduced to this one point, which is both the marker drawn and the starting
  // position of the next step.
  p.X(1, s) = p.X(i, r);
  p.Y(1, s) = p.Y(i, r);
  p.longueur_d_onde(s) = p.longueur_d_onde(1);
  p.nombre_de_points(s) = 1;
  p.trace_pattern(s) = 1;
  p.data_file_features(s).name = "selected_(hkl) ";
  plot_features& f = p.pattern_features(s);
  // Each branch below sets this pointer, so it can be dereferenced after them.
  const plot_features* from = nullptr;
  if (p.single_crystal_prf != 0) {
    if (p.plot_i_sinthl != 0) {
      from = &p.PRF_attern_features(r);
      f.marker = from->marker, f.size = from->size;
    } else {
      from = &p.PRF_attern_features(r);
      p.PRF_attern_features(s).marker = 5;
      p.PRF_attern_features(s).size = from->size;
    }
  } else if (r == 5 && osz_plot != 0) {
    from = &p.OSZ_attern_features(r);
  } else if (microstructure_plot != 0 && !profile_101_to_105()) {
    from = &p.MIC_pattern_features(r);
  } else {
    from = &p.PRF_attern_features(r);
  }
  if (p.single_crystal_prf == 0) f.marker = from->marker, f.size = from->size;
  // The marker takes colour 255 unless its source pattern already has that colour; the slot then
  // keeps the colour it had.
  if (from->colour != 255) f.colour = 255;
  f.style = 0;
  draw_over();
}
}  // namespace

void affichage_reflexion_precedente() { browse(false); }
void affichage_reflexion_suivante() { browse(true); }

// ---------------------------------------------------------- identification

namespace {
// A root of f in [a, b]; a bound where f has reached 0 there (eta 0 or 1 meet
// the bounds within single-precision rounding and would not bracket).
float root_in(treatment::real_function f, float a, float b) {
  const float fa = f(a), fb = f(b);
  // zbrent needs a sign change. Without one, the bound where f is nearer to 0 is returned: values
  // 0.2 and 0.5 give a, 0.5 and 0.2 give b.
  if (fa == 0 || (fb != 0 && (fa > 0) == (fb > 0) && std::fabs(fa) <= std::fabs(fb))) return a;
  if (fb == 0 || (fa > 0) == (fb > 0)) return b;
  return treatment::zbrent(f, a, b, 1.0e-6f);
}
}  // namespace

tch_widths tch_of(float h, float eta) {
  auto& j = fit_cw::cw_diffraction_pv::job();
  constexpr float pi = 3.14159265f;
  tch_widths w;
  // feta and fgau take a single argument, so their other inputs go through the shared job. Each
  // work field must be set before the search that depends on it, which fixes the order here: the
  // Lorentzian part first, then the Gaussian part from h and hl.
  j.eta_work = eta;
  j.q_work = root_in(treatment::feta, 0.0f, 1.0f);
  w.hl = j.q_work * h;
  j.fwhm_work = h;
  j.hl_work = w.hl;
  j.hg_work = root_in(treatment::fgau, 0.0f, h);
  w.hg = j.hg_work;
  // From here on widths at half height are turned into integral breadths, the area divided by the
  // peak height.
  w.beta_l = pi / 2.0f * w.hl;
  w.beta_g = w.hg / 2.0f * std::sqrt(pi / std::log(2.0f));
  // The pseudo-Voigt breadth joins the two pure cases: for h = 0.1, eta = 1 gives pi * h / 2 =
  // 0.1571 and eta = 0 gives the Gaussian 0.1064.
  w.beta = (pi * h / 2.0f) / (eta + (1.0f - eta) * std::sqrt(pi * std::log(2.0f)));
  return w;
}

namespace {
// The Miller indices of a microstructure point, from its label "(" h k l ")"
// (three I3 fields, as the microstructure readers write it); false when the
// label holds no three integers.
bool miller_of(int i, int (&hkl)[3]) {
  std::string t = trimmed(hkl_text(i));
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
  t = t.substr(1, t.size() - 2);
  // Nine characters are read as fixed fields, because wide indices leave no blanks between them:
  // "-10-11-12" is -10, -11, -12. Other lengths are read as a list with separators.
  if (t.size() == 9 && read_fields(t, "(3I3)", hkl[0], hkl[1], hkl[2])) return true;
  return read_list_ints(t, std::span<int>(hkl, 3)) == list_status::ok;
}
// True when point a is the m-th harmonic of point b: (2 0 0) against (1 0 0) with m = 2. A label
// that cannot be read matches nothing.
bool same_hkl_times(int a, int b, int m) {
  int ha[3], hb[3];
  if (!miller_of(a, ha) || !miller_of(b, hb)) return false;
  return ha[0] == m * hb[0] && ha[1] == m * hb[1] && ha[2] == m * hb[2];
}
}  // namespace

void identify_click(float cx, float cy, int win, int px, int py) {
  auto& p = P();
  char kind = 0;
  int r = 0;
  bool both = true;
  // The first case that holds decides the kind, so the order of the tests is a priority. r is the
  // pattern searched, and both tells whether Y must agree with the click as well as X.
  if (profile_101_to_105() && p.trace_pattern(4) != 0 && p.single_crystal_prf == 0) kind = 'A', r = 4;
  else if (p.single_crystal_prf != 0 && p.plot_f2 != 0) kind = 'B', r = 1;
  else if (p.single_crystal_prf != 0 && (p.plot_i_sinthl != 0 || p.plot_flipping != 0)) kind = 'C', r = 1, both = false;
  else if (osz_plot != 0 && p.trace_pattern.size() >= 5 && p.trace_pattern(5) != 0) kind = 'D', r = 5;
  else if (p.nb_patterns_shown == 1 && microstructure_plot != 0 && p.mic_hkl != 0)
    kind = 'E', r = p.current_pattern, both = false;
  else if (plot_file_reflexion_list != 0) kind = 'F', r = reflexion_list_pattern;
  if (kind == 0) return;
  popup_item_count = 0;
  if (kind == 'E') p.linear_fit_shown = 0;
  // The same rule as slot(). With 0 the information lines are still written, but nothing is
  // selected and no menu appears.
  const int s = p.extra_pattern_room == 1 && p.nb_patterns + 1 <= p.X.columns() ? p.nb_patterns + 1 : 0;
  const int n = count_of(r);
  int counter = 0;
  std::vector<std::string> items;
  auto select = [&](int i) {
    // The test comes before the increment, so counter cannot pass the rows of X.
    if (s == 0 || counter >= p.X.rows()) return;   // the selection holds at most Max_Points
    ++counter;
    p.extra_pattern = 1;
    p.X(counter, s) = p.X(i, r);
    p.Y(counter, s) = p.Y(i, r);
  };
  // Reports a relative of the clicked point with its order m. It adds neither a menu item nor a
  // selected point.
  auto family_line = [&](int j, const char* tag, int m) {
    std::string t = hkl_text(j);
    t.resize(64, ' ');
    affichage_info_reflexions(
        macros::line_of(ffmt("(1X,I6,2(1X,F12.4),5X,A,5X,A,I1)", j, x_of(j, r), y_of(j, r), t, tag, m)));
    create_selected_hkl_file(j, counter);
  };
  for (int i = 1; i <= n; ++i) {
    float hx = 0, hy = 0;
    get_coord_pixel("X", p.X(i, r), hx);
    get_coord_pixel("Y", p.Y(i, r), hy);
    p.pen_x = hx, p.pen_y = hy;
    // Written as a negated comparison, so that a position that is not a number is skipped too.
    if (!(std::fabs(hx - cx) < p.frame_x_tolerance)) continue;
    if (both && !(std::fabs(hy - cy) < p.frame_y_tolerance)) continue;
    const std::string hkl = trimmed(hkl_text(i)), kv = trimmed(kvec_text(i));
    const reflection_entry h = record_of(i);
    std::string line;
    switch (kind) {
      case 'A':
        line = p.fmt_cif != 0 ? ffmt("(1X,I6,1X,F12.4,3X,A,1X,I2,4X,A,3F10.5)", i, p.X(i, 4), hkl, h.i[2], kv, h.r[1],
                                     h.r[2], h.r[3])
                              : ffmt("(1X,I6,1X,F12.4,3X,A,1X,I2,4X,A,I3)", i, p.X(i, 4), hkl, h.i[2], kv, h.i[3]);
        break;
      case 'B':
        line = ffmt("(1X,I6,1X,F12.4,1X,F12.4,3X,A,1X,I2,4X,A)", i, p.X(i, 1), p.Y(i, 1), hkl, h.i[2], kv);
        break;
      case 'C':
        line = ffmt("(1X,I6,3(1X,F12.4),3X,A,1X,I2,4X,A)", i, p.X(i, 1), p.Y(i, 1), p.Y(i, 2), hkl, h.i[2], kv);
        break;
      case 'D': {
        const float inten = profile_value(i, 1), fw = profile_value(i, 2), eta = profile_value(i, 3);
        // Such a peak has no meaningful separation into Gaussian and Lorentzian parts, so
        // asterisks stand in for the computed widths and tch_of() is not called.
        if (fw < 1.0e-6f || eta > 1.0f) {
          line = ffmt("(1X,I6,1X,F10.4,3X,F10.2,2F8.4,2A)", i, p.X(i, 5), inten, fw, eta, "  ******", "  ******");
        } else {
          const tch_widths w = tch_of(fw, eta);
          line = ffmt("(1X,I6,1X,F10.4,3X,F10.2,7F8.4)", i, p.X(i, 5), inten, fw, eta, w.hg, w.hl, w.beta_g, w.beta_l,
                      w.beta);
        }
        break;
      }
      case 'E': {
        std::string t = hkl_text(i);
        t.resize(64, ' ');
        line = ffmt("(1X,I6,2(1X,F12.4),5X,A)", i, p.X(i, r), p.Y(i, r), t);
        break;
      }
      default: line = ffmt("(1X,I6,1X,F12.4,3X,A)", i, p.X(i, r), hkl); break;
    }
    line = macros::line_of(line);
    if (kind == 'D') affichage_info_reflexions_osz(line);
    else affichage_info_reflexions(kind == 'F' ? std::string(trim_right(line)) : line);
    ++popup_item_count;
    // The menu items repeat the information lines, without leading blanks and cut to 128
    // characters.
    items.push_back(macros::left_adjusted(line).substr(0, 128));
    if (kind == 'E') {
      create_selected_hkl_file(i, counter);
      // Harmonics of i, then its fundamental and the fundamental's other
      // harmonics; every point of the list is examined, the last one too.
      for (int j = 1; j <= n; ++j)
        for (int m = 2; m <= 5; ++m)
          if (same_hkl_times(j, i, m)) {
            // With (1 0 0) clicked, the point (2 0 0) is reported here as n = 2.
            family_line(j, " << n = ", m);
            break;
          }
      int f = 0, mf = 0;
      // Takes the first point in list order of which i is a multiple. In a list (1 0 0), (2 0 0),
      // (4 0 0) a click on (4 0 0) gives f = 1 and mf = 4.
      for (int j = 1; j <= n && f == 0; ++j)
        for (int m = 5; m >= 2; --m)
          if (same_hkl_times(i, j, m)) {
            f = j, mf = m;
            break;
          }
      if (f != 0) {
        for (int k = n; k >= 1; --k)
          for (int m = 2; m <= 5; ++m)
            if (same_hkl_times(k, f, m)) {
              // The clicked point is itself a harmonic of f and already has its line, so its label
              // is left out. In the same list (2 0 0) is reported with 2, then the fundamental
              // with 4.
              if (record_of(k).label.view() != record_of(i).label.view()) family_line(k, " << 1/n = ", m);
              break;
            }
        family_line(f, " << 1/n = ", mf);
      }
      // Skips select(), so counter stays 0 for this kind and the function returns below before any
      // redraw or menu.
      continue;
    }
    select(i);
    if (s == 0) continue;
    plot_features& a = p.pattern_features(s);
    switch (kind) {
      case 'A': {
        const plot_features& t = p.PRF_attern_features(4);
        // Keeps the selection distinct from its source: 255 normally, the other colour when the
        // source already uses 255.
        a.colour = t.colour == 255 ? 16711680 : 255;
        a.marker = t.marker, a.size = t.size, a.style = 0;
        p.longueur_d_onde(s) = p.longueur_d_onde(1);
        // The wavelength of pattern 1 set above is replaced by that of the last pattern for 2theta
        // data. Time-of-flight and energy data hand their two coefficients to the slot instead.
        if (p.data_2theta != 0) {
          p.longueur_d_onde(s) = p.longueur_d_onde(p.nb_patterns);
          p.wavelength_known = 1;
        } else if (p.data_in_tof != 0 || p.data_in_energy != 0) {
          p.p1(s) = p.GLB8;
          p.p2(s) = p.GLB9;
          coefficients_known = 1;
        }
        break;
      }
      case 'B':
      case 'C': {
        // These two kinds are styled through the PRF features of the slot, as in browse() for
        // single crystals, and not through pattern_features.
        plot_features& t = p.PRF_attern_features(s);
        t.colour = 255, t.marker = 5, t.size = p.PRF_attern_features(1).size, t.style = 0;
        p.longueur_d_onde(s) = p.longueur_d_onde(1);
        break;
      }
      case 'D': {
        const plot_features& t = p.OSZ_attern_features(5);
        a.colour = t.colour == 255 ? 16711680 : 255;
        a.marker = t.marker, a.size = t.size, a.style = 0;
        break;
      }
      default: {
        const plot_features t = p.pattern_features(r);
        a.colour = t.colour == 255 ? 16711680 : 255;
        a.marker = t.marker, a.size = t.size, a.style = t.style;
        if (p.plot_f2 != 0 || p.plot_i_sinthl != 0 || p.plot_flipping != 0)
          a.colour = 255, a.marker = 5, a.style = 0, a.size = t.size;
        break;
      }
    }
  }
  if (s == 0) return;
  if (kind == 'A' || kind == 'B' || kind == 'C') p.redraw_pattern = s;
  // Stored even when nothing was hit, so a click on an empty place clears the previous selection;
  // the return below then leaves the screen as it is.
  p.nombre_de_points(s) = counter;
  p.trace_pattern(s) = 1;
  p.data_file_features(s).name = kind == 'F' ? "selected_point " : "selected_(hkl) ";
  if (counter == 0) return;
  hkl_toolbar_state = 0;
  modif_toolbar_hkl();
  // extra_pattern is 1 once a point has been selected, so the range of patterns drawn includes the
  // slot.
  p.draw_first = 1, p.draw_last = p.nb_patterns + p.extra_pattern, p.draw_step = 1;
  // Single-crystal plots are redrawn completely, the others just get the points drawn over the
  // picture.
  if (kind == 'B' || kind == 'C') dessin();
  else draw_over();
  // Comes last, so the selection is already drawn when the menu opens, 10 pixels to the right of
  // the click.
  if (!items.empty()) kit::rw::pop_up_menu(win, items, px + 10, py);
}

}  // namespace vexmira::drawing
