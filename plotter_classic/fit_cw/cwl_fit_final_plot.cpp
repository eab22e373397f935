// The plot after a constant-wavelength fit: observed points, one curve per
// peak, the calculated profile, the difference and the peak positions, each
// also written as a two-column file; and the pseudo-3D step of the plot.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/os/os.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::fit_cw {

namespace {
namespace cw = cw_diffraction_pv;

struct curve_file {
  std::string text;
  void point(float x, float y) { text += ffmt("(2(2x,f12.5))", x, y); }
};

// The next slot when there is room for it (0 when the store is full).
int new_slot() {
  // Taking a slot raises nb_patterns at once, so the caller has to fill and describe the slot it
  // gets. With Max_Patterns = 10 the highest slot handed out is 9, because a count of 9 already
  // gives 9 + 1 >= 10.
  auto& p = vexmira_params;
  if (p.nb_patterns + 1 >= p.Max_Patterns) return 0;
  return ++p.nb_patterns;
}
// Fills in everything about a slot except its points, which the caller stores in X and Y. The slot
// is marked as a curve of the fit, and n becomes its point count. With keep_colour the colour
// argument is ignored and the slot keeps the colour it had.
void describe(int slot, const std::string& name, const std::string& path, int n, int colour, int marker, float size,
              int style, bool keep_colour) {
  auto& p = vexmira_params;
  p.data_file_features(slot).name = name;
  p.data_file_features(slot).path = path;
  p.data_file_features(slot).fit_curve = true;
  p.nombre_de_points(slot) = n;
  p.trace_pattern(slot) = 1;
  auto& f = p.pattern_features(slot);
  if (!keep_colour) f.colour = colour;
  f.marker = marker;
  f.size = size;
  f.style = style;
}
}  // namespace

// Collects the refined position of each peak from the job's parameters, peak 1 first, and passes
// them on with the fitted range. peak_param gives 1-based numbers, hence the - 1 on the vector
// index.
void cwl_fit_final_plot(const float* x, const float* yobs, const float* ycalc, const float* ysub, int n, int error) {
  const auto& j = cw::job();
  std::vector<float> positions;
  for (int i = 1; i <= vexmira_params.fit_peak_count; ++i)
    positions.push_back(j.cw_state.param_values[static_cast<std::size_t>(cw::peak_param(i) - 1)]);
  fit_final_plot(x, yobs, ycalc, ysub, n, error, j.xmin, j.xmax, positions);
}

// Rebuilds the pattern store from slot 1: the observed points go there and each further curve
// takes the next free slot. The arrays x, yobs and ycalc hold n values; ysub holds n values per
// peak, or is null to leave out the peak curves. A nonzero error leaves out the calculated profile
// and the difference.
void fit_final_plot(const float* x, const float* yobs, const float* ycalc, const float* ysub, int n, int error,
                    float xmin, float xmax, const std::vector<float>& positions) {
  auto& p = vexmira_params;
  const int N = p.fit_peak_count;
  const int cur = p.current_pattern;
  // The name is copied now because slot 1, which may be the current pattern, is renamed "Yobs"
  // further down.
  const std::string title =
      "! TITLE: " + std::string(cur >= 1 && cur <= p.data_file_features.size() ? p.data_file_features(cur).name.view()
                                                                                : text().view()) +
      "\n";
  std::string name, dir;
  // File names are joined to dir without a separator, so dir must be empty or end in one.
  macros::get_name_directory(p.fit_data_file.str(), name, dir);
  auto save = [&](const std::string& path, const std::string& text) { kit::os::replace_file(path, text); };
  auto inside = [&](float pos) { return pos > xmin && pos < xmax; };
  // A peak without a stored position gets xmin. The test in inside is strict at both ends, so such
  // a peak is skipped like one outside the range.
  auto position = [&](int i) {
    return i >= 1 && i <= static_cast<int>(positions.size()) ? positions[static_cast<std::size_t>(i - 1)] : xmin;
  };

  // 1. Observed points. Every curve lies in the fitted range, which the
  // converged fit has just made an excluded region: the curves are marked
  // as the fit's, so they keep their colours there.
  for (int k = 1; k <= p.data_file_features.size(); ++k) p.data_file_features(k).fit_curve = false;
  // Drops the curves of an earlier plot; new_slot counts on from here.
  p.nb_patterns = 1;
  curve_file obs;
  obs.text = title;
  for (int i = 1; i <= n; ++i) {
    p.X(i, 1) = x[i - 1];
    p.Y(i, 1) = yobs[i - 1];
    // The limits start from the values already stored and are only widened here, so span can
    // exceed the range of the observed points.
    p.data_ymin = std::min(p.data_ymin, yobs[i - 1]);
    p.data_ymax = std::max(p.data_ymax, yobs[i - 1]);
    obs.point(x[i - 1], yobs[i - 1]);
  }
  const float ymin = p.data_ymin, ymax = p.data_ymax, span = ymax - ymin;
  save("vmzr_fit.dom", obs.text);
  describe(1, "Yobs", "vmzr_fit.dom", n, 255, 4, 1.5f, 0, false);

  // 2. One curve per peak inside the range.
  if (N > 1 && N + 4 < p.Max_Patterns && ysub != nullptr) {
    // The condition above leaves out the curves of a single peak, and asks for room for N peaks
    // plus the observed, calculated, difference and position patterns. With N = 3 these need 7
    // slots, so Max_Patterns must be at least 8, which agrees with the limit in new_slot.
    std::error_code ec;
    const std::filesystem::path folder = dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      const std::string f = e.path().filename().string();
      // Peak files of an earlier fit are removed first, as a fit with fewer peaks would otherwise
      // leave old ones behind. The prefix and the extension take 8 characters, so a longer name
      // has something between them, as in "peak_3.xy".
      if (f.size() > 8 && f.rfind("peak_", 0) == 0 && f.compare(f.size() - 3, 3, ".xy") == 0)
        std::filesystem::remove(e.path(), ec);
    }
    for (int k = 1; k <= N && k <= 15; ++k) {
      // Skipping before a slot is taken keeps the slots contiguous, while the file name keeps the
      // peak's own number.
      if (!inside(position(k))) continue;
      const int s = new_slot();
      if (s == 0) break;
      const std::string peak = "peak_" + std::to_string(k) + ".xy";
      curve_file c;
      c.text = title + ffmt("(a,i2)", "! Peak: ", k);
      for (int i = 1; i <= n; ++i) {
        // The curves lie one after another in ysub: with n = 100, the first point of peak 2 is at
        // index 100.
        const float y = ysub[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1)];
        p.X(i, s) = x[i - 1];
        p.Y(i, s) = y;
        c.point(x[i - 1], y);
      }
      save(dir + peak, c.text);
      describe(s, peak, dir + peak, n, 0, 1, 0.0f, 1, true);
    }
  }
  // 3, 4. Calculated profile and difference.
  if (error == 0) {
    // The difference is nested inside this step because it reads the calculated profile back from
    // slot s.
    const int s = new_slot();
    if (s != 0) {
      curve_file c;
      c.text = title + ffmt("(a,i2,a)", "! Calculated profile with ", N, N == 1 ? " peak" : " peaks");
      for (int i = 1; i <= n; ++i) {
        p.X(i, s) = x[i - 1];
        p.Y(i, s) = ycalc[i - 1];
        c.point(x[i - 1], ycalc[i - 1]);
      }
      save(dir + "vmzr_fit.cal", c.text);
      describe(s, "vmzr_fit.cal", dir + "vmzr_fit.cal", n, 0, 1, 0.0f, 1, false);
      const int t = new_slot();
      if (t != 0) {
        curve_file dfile;
        dfile.text = title + "! Yobs - Ycalc \n";
        for (int i = 1; i <= n; ++i) {
          // The difference is moved below the data. With ymin = 100 and ymax = 1100, a difference
          // of zero is drawn at -100, and the peak marks lie between the two at 0. The saved file
          // holds the shifted values too.
          const float y = p.Y(i, 1) - p.Y(i, s) + ymin - 0.2f * span;
          p.X(i, t) = x[i - 1];
          p.Y(i, t) = y;
          dfile.point(x[i - 1], y);
        }
        save(dir + "obs_calc.xy", dfile.text);
        describe(t, "Yobs-Ycalc", dir + "obs_calc.xy", n, 16711680, 1, 0.0f, 1, false);
      }
    }
  }
  // 5. Peak positions.
  const int s = new_slot();
  if (s != 0) {
    curve_file c;
    c.text = title + "! peaks position\n";
    int m = 0;
    for (int k = 1; k <= N; ++k) {
      if (!inside(position(k))) continue;
      // m counts the peaks inside the range, so the points are stored without gaps and m is the
      // slot's point count.
      ++m;
      p.X(m, s) = position(k);
      p.Y(m, s) = ymin - 0.1f * span;
      c.point(position(k), ymin - 0.1f * span);
    }
    save(dir + "peaks.xy", c.text);
    describe(s, "peaks positions", dir + "peaks.xy", m, 32768, 8, 2.5f, 0, false);
    p.draw_last = s;
    p.color_changed = p.marker_changed = p.style_changed = p.pen_width_changed = 1;
  }
  p.nb_patterns_shown = p.nb_patterns;
}

// Moves the pseudo-3D view by one step per call. Any direction other than "+" counts as minus.
void plot_3d_options(std::string_view direction) {
  auto& p = vexmira_params;
  const bool plus = direction == "+";
  const float sign = plus ? 1.0f : -1.0f;
  // A span that is zero or negative falls back on that of the current plot.
  const float span_x = p.span_3d_x > 0 ? p.span_3d_x : p.plot_x_span;
  const float span_y = p.span_3d_y > 0 ? p.span_3d_y : p.plot_y_span;
  // The shift dialog's steps when the user gave them, else a share of the spans.
  const float xs = p.x_shift_applied != 0 ? p.shift_x : sign * 0.01f * span_x;
  // The sign applies to the default step; a step from the dialog is used as given. With span_y =
  // 500 the default is 10 for "+" and -10 otherwise.
  const float ys = p.y_shift_applied != 0 ? p.shift_y : sign * 0.02f * span_y;
  // The totals grow from call to call, while shift_calc below is given this step alone.
  p.x_shift += xs;
  p.y_shift += ys;
  for (int k = 1; k <= p.nb_patterns && k <= p.pattern_features.size(); ++k) {
    auto& f = p.pattern_features(k);
    f.colour = 255, f.marker = 1, f.size = 0.0f, f.pen_width = 2;
  }
  if (std::fabs(xs) >= 1.0e-5f) treatment::shift_calc("X", xs);
  if (std::fabs(ys) >= 1.0e-5f) treatment::shift_calc("Y", ys);
  p.lines_3d_colour = 255;
  p.color_changed = p.marker_changed = p.pen_width_changed = 1;
  p.forward_order = plus ? 1 : 0;
  p.plot_3d_lines = 0;
  p.selected_section = 0;
}

}  // namespace vexmira::fit_cw
