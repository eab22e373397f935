// The automatic peak and background searches of the shown pattern inside the
// drawn frame: the search itself (peak_search.h) on the points of the range,
// background.xy and peak.aps in the current directory, the slot of the points
// found, the messages, and the constant-wavelength fitter's start values.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/peak_search.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
namespace ps = peak_search;
namespace cw = fit_cw::cw_diffraction_pv;

constexpr const char* search_title = "Automatic peaks search procedure:";
constexpr const char* results_title = "Automatic peaks search results:";
constexpr int green = 32768;

void box(const std::string& text, const char* title) { P().message_answer = kit::rw::message_box(text, title); }

// The title depends on peaks_searched, so a caller that clears the flag must do so after this
// call. automatic_search keeps that order on both of its refusals.
void not_enough_background() {
  box("! Not enough data points to determine correctly background points !\n"
      "   ==> Increase number of data points or change the background threshold",
      P().peaks_searched != 0 ? "Peak search procedure:" : "Background points search procedure");
}

// Releases the background points alone. The peak arrays position_pic, intensite_pic and
// background_pic are left as they are.
void free_results() {
  auto& p = P();
  p.background_X.deallocate();
  p.background_Y.deallocate();
}

// Allocates size elements and copies v into them from index 1. Values of v past size are dropped,
// and when v is shorter the elements after its end get no value here, so readers need the count of
// points found as well as the array's size.
void store_floats(array<float>& a, const std::vector<float>& v, int size) {
  a.allocate(size);
  for (std::size_t i = 0; i < v.size() && static_cast<int>(i) < size; ++i) a(static_cast<int>(i) + 1) = v[i];
}

// The results window, created with a blank line the first time.
void results_line(const std::string& line) {
  auto& p = P();
  // The handle can outlive its window, so the window is looked up as well as the number. A window
  // that is gone is created again.
  if (p.peaks_window <= 0 || !kit::rw::window_exists(p.peaks_window)) {
    kit::rw::window_spec spec;
    spec.title = "Automatic peaks search results: ";
    p.peaks_window = kit::rw::create_window(spec);
    // Without a window the line is dropped and the search goes on.
    if (p.peaks_window < 0) return;
    kit::rw::write_scroll_line(p.peaks_window, "");
  }
  kit::rw::write_scroll_line(p.peaks_window, line);
}

// A new slot for the points found; 0 (after the box) when the store is full.
int search_slot_for(int count, const std::vector<float>& x, const std::vector<float>& y) {
  auto& p = P();
  // The calculated curve is given up before a slot is asked for.
  p.calc_pattern_flag = 0;
  const int s = result_slot(search_title);
  if (s == 0) return 0;
  // The new slot becomes the last pattern. lists_follow_their_pattern relies on that when the X
  // space changes, and remove_background_contribution compares last_search_slot with nb_patterns
  // before it writes over the slot.
  p.nb_patterns = s;
  last_search_slot = s;
  for (int i = 1; i <= count && i <= p.X.rows(); ++i) {
    p.X(i, s) = x[static_cast<std::size_t>(i - 1)];
    p.Y(i, s) = y[static_cast<std::size_t>(i - 1)];
  }
  // The count is cut to the rows of X exactly as the loop above is, so it covers just the rows
  // that were filled.
  p.nombre_de_points(s) = std::min(count, p.X.rows());
  if (s <= p.sigma.size()) p.sigma(s) = 0;
  p.trace_pattern(s) = 1;
  return s;
}

// One header with the path and format of pattern c, then one line per point in two columns 15 wide
// with 5 decimals. bx and by are read in parallel and must have the same length.
std::string background_file(int c, const std::vector<float>& bx, const std::vector<float>& by) {
  auto& p = P();
  std::string t = "! Data file: " + std::string(p.data_file_features(c).path.trimmed()) + "\n";
  t += macros::line_of(ffmt("(A,I4)", "! Format:    ", p.data_file_features(c).format)) + "\n";
  t += "! position      background_value\n";
  for (std::size_t i = 0; i < bx.size(); ++i) t += macros::line_of(ffmt("(2F15.5)", bx[i], by[i])) + "\n";
  return t;
}

// The three vectors of r are parallel: entry i of position, intensity and background describes the
// same peak. The intensity is written as found, with the background still in it.
std::string peak_file(int c, const ps::result& r) {
  auto& p = P();
  std::string t = "! " + std::string(p.data_file_features(c).name.trimmed()) + "\n";
  t += "! peak_position   peak_intensity   background\n";
  for (std::size_t i = 0; i < r.position.size(); ++i)
    t += macros::line_of(ffmt("(3F15.5)", r.position[i], r.intensity[i], r.background[i])) + "\n";
  return t;
}

}  // namespace

// Fills the fitter's job record from the search results, which are passed as vectors and so do not
// depend on background_X and background_Y. The caller turns away more than cw::max_peaks peaks
// beforehand, as this function does not check the number itself.
void fitter_start_values(float x_first, float x_last, const std::vector<float>& bx, const std::vector<float>& by,
                         const std::vector<float>& position, const std::vector<float>& intensity,
                         const std::vector<float>& background, int peak_kind) {
  cw::job_record& j = cw::job();
  j.xmin = x_first;
  j.xmax = x_last;
  const int nb = static_cast<int>(bx.size());
  const int n_peaks = static_cast<int>(position.size());
  std::vector<int> chosen;
  // More than ten points are taken in groups of five, and the lowest of each group is kept. With
  // 23 points there are 4 groups (0-4, 5-9, 10-14, 15-19) and the last three points are not used.
  // The loop also stops at cw::max_bkg points.
  if (nb > 10) {
    for (int g = 0; g < nb / 5 && static_cast<int>(chosen.size()) < cw::max_bkg; ++g) {
      int best = 5 * g;
      for (int k = 5 * g + 1; k < 5 * g + 5; ++k)
        if (by[static_cast<std::size_t>(k)] < by[static_cast<std::size_t>(best)]) best = k;
      chosen.push_back(best);
    }
  } else if (nb >= 1) {
    chosen = {0, nb - 1};
  }
  // The parameter vector holds 9 + n_bkg + 4 n_peaks values: the background
  // points give way when 100 peaks would not leave room for them.
  const int room = lsq_max_params - 9 - 4 * n_peaks;
  // room can be negative with many peaks, hence the floor of zero before the conversion to an
  // unsigned size. The points dropped are those at the end of the list.
  if (static_cast<int>(chosen.size()) > room) chosen.resize(static_cast<std::size_t>(std::max(room, 0)));
  j.n_bkg = static_cast<int>(chosen.size());
  j.n_peaks = n_peaks;
  cw::set_nampar(j.n_bkg, n_peaks);
  lsq_state_vector& v = j.cw_state;
  v.param_count = 9 + j.n_bkg + 4 * n_peaks;
  // Values, sigmas and codes of an earlier job are wiped over their full length, so that a shorter
  // parameter list leaves nothing behind from a longer one.
  std::fill(v.param_values.begin(), v.param_values.end(), 0.0f);
  std::fill(v.param_sigmas.begin(), v.param_sigmas.end(), 0.0f);
  std::fill(v.param_codes.begin(), v.param_codes.end(), 0);
  const float globals[9] = {0, 0, 0, 0.2f, -0.1f, 0.2f, 0, 0.1f, 0};
  std::copy(globals, globals + 9, v.param_values.begin());
  // The background positions go to bkg_pos, which counts from 1, while their heights are
  // parameters and follow the nine global values from index 9.
  for (int k = 0; k < j.n_bkg; ++k) {
    const auto at = static_cast<std::size_t>(chosen[static_cast<std::size_t>(k)]);
    j.bkg_pos(k + 1) = bx[at];
    v.param_values[static_cast<std::size_t>(9 + k)] = by[at];
  }
  for (int i = 0; i < n_peaks; ++i) {
    // Each peak owns four consecutive values after the background. With 4 background points the
    // second peak (i = 1) starts at 9 + 4 + 4 = 17: its position is at 17, its height above the
    // background at 18, and 19 and 20 stay zero. Only the height gets a code of 1.
    const auto b = static_cast<std::size_t>(9 + j.n_bkg + 4 * i);
    const auto u = static_cast<std::size_t>(i);
    v.param_values[b] = position[u];
    v.param_values[b + 1] = intensity[u] - background[u];
    v.param_codes[b + 1] = 1;
  }
  if (peak_kind == 1) {
    j.job_mode = 2;
    j.lambda_ratio = 1.0f;
  } else {
    const float l[3][2] = {{1.540598f, 1.544390f}, {0.709260f, 0.713540f}, {1.788920f, 1.792850f}};
    // Kinds outside 2 to 4 are brought to the nearest of them before indexing: kind 3 takes row 1,
    // kind 7 takes row 2.
    const int k = std::clamp(peak_kind, 2, 4) - 2;
    j.job_mode = 1;
    // This replaces the zero copied from globals, so it has to come after the copy.
    v.param_values[0] = 0.5f;
    j.lambda1 = l[k][0];
    j.lambda2 = l[k][1];
    j.lambda_ratio = j.lambda2 / j.lambda1;
  }
  j.pik_flag = 0;
  j.next_job = 0;
  P().nb_fit_peaks = n_peaks;
}

void automatic_search() {
  auto& p = P();
  // The mode is read once from background_search_done, which the caller must have set before the
  // call. Later steps may clear the flag without changing the course of this run.
  const bool background_mode = p.background_search_done == 1;
  // Cleared ahead of the first return, so a search that ends early leaves no peak list marked as
  // its own.
  p.auto_peak_list = 0;
  const int c = p.current_pattern;
  if (c < 1 || c > p.X.columns() || c > p.nombre_de_points.size()) return;
  std::vector<float> x, y;
  // Both limits of the frame are inclusive. The points are copied, so the sorting and the change
  // to angles below leave the pattern itself alone.
  for (int i = 1; i <= std::min(p.nombre_de_points(c), p.X.rows()); ++i)
    if (p.x_grad_first <= p.X(i, c) && p.X(i, c) <= p.x_grad_last) {
      x.push_back(p.X(i, c));
      y.push_back(p.Y(i, c));
    }
  const int n = static_cast<int>(x.size());
  // In the d view the search runs over the pattern's angles, where the
  // points lie evenly and a peak keeps its width at every angle; what it
  // finds goes back to d, in the order of the angles.
  const float wave = c <= p.longueur_d_onde.size() ? p.longueur_d_onde(c) : 0.0f;
  const bool d_view = p.x_space == 3 && p.data_2theta == 1 && wave > 0;
  constexpr float deg = 180.0f / 3.14159265f;
  // Bragg's law, wave = 2 d sin(theta). With wave = 1.54 and d = 1.54 the sine is 0.5, theta is 30
  // and the result is 60 degrees. A d of wave / 2 or less has no angle and gives 180, which keeps
  // the argument of asin below 1.
  auto to_angle = [&](float d) { return d > wave / 2 ? 2.0f * std::asin(wave / (2.0f * d)) * deg : 180.0f; };
  auto to_d = [&](float t) { return t > 0 ? wave / (2.0f * std::sin(t / (2.0f * deg))) : 0.0f; };
  if (d_view) {
    for (float& v : x) v = to_angle(v);
    // The angle falls as d grows, so points in increasing d come out in decreasing angle and must
    // be put in order again, each y with its x.
    math::classement_par_ordre_croissant(x.data(), y.data(), n);
  } else if (p.x_space == 3) {
    math::classement_par_ordre_croissant(x.data(), y.data(), n);
  }
  // Fewer than five points leave the derivative windows no room: refused as
  // a range without enough background points.
  if (n < ps::minimum_points) {
    // Called before the flag is cleared, because the box takes its title from peaks_searched.
    not_enough_background();
    p.peaks_searched = 0;
    return;
  }
  ps::parameters q;
  q.peak_threshold = p.peak_threshold;
  q.shoulder_threshold = p.shoulder_threshold;
  q.background_threshold = p.background_threshold;
  q.nb_iterations_smoothing = p.nb_iterations_smoothing;
  q.peak_kind = p.peak_kind;
  ps::result r = ps::search(x.data(), y.data(), n, q, background_mode);
  float x_first = x.empty() ? 0.0f : x.front(), x_last = x.empty() ? 0.0f : x.back();
  if (d_view) {
    // Only positions go back to d. The heights in by, intensity and background do not depend on
    // the X space.
    for (auto* v : {&r.bx, &r.position, &r.negative})
      for (float& t : *v) t = to_d(t);
    // The ends swap: the largest angle is the smallest d. For angles from 60 to 180 and wave =
    // 1.54, x_first becomes 0.77 and x_last 1.54. x_first must be set first, since it needs the
    // old x_last; x.front() is still an angle.
    x_first = to_d(x_last), x_last = to_d(x.front());
  }
  p.step = r.h;   // current_step
  // The stored background holds at most the whole part of the square root of n: 31 points for a
  // range of 1000. The file and the slot get the full list.
  const int nb_max = static_cast<int>(std::sqrt(static_cast<float>(n)));
  const int nb = static_cast<int>(r.bx.size());
  if (r.status == ps::outcome::too_few_background) {
    not_enough_background();
    free_results();
    p.peaks_searched = 0;
    return;
  }
  store_floats(p.background_X, r.bx, nb_max);
  store_floats(p.background_Y, r.by, nb_max);
  if (!kit::os::replace_file("background.xy", background_file(c, r.bx, r.by))) {
    box(" Problem opening the 'background.xy' file: please check file properties.", search_title);
    p.peaks_searched = 0;
    p.background_search_done = 0;
    return;
  }
  drawing::write_background_window(nb);
  // A background search ends in this block, and background_X and background_Y stay allocated after
  // it.
  if (background_mode) {
    const int s = search_slot_for(nb, r.bx, r.by);
    if (s == 0) return;
    auto& rec = p.data_file_features(s);
    rec.format = 1;
    rec.name = "background";
    p.pattern_features_in_setting_file(s) = plot_features{green, 5, 3.0f, 1, p.pattern_features_in_setting_file(s).pen_width};
    return;
  }
  for (const float pos : r.negative)
    results_line(macros::line_of(ffmt("(A,F15.5,A)", "  X= ", pos, " :   >> negative background value !")));
  const int n_peaks = static_cast<int>(r.position.size());
  // This also closes the window that the negative background lines above may just have opened. The
  // handle is set to zero with it, so that the next line creates a new window.
  if (r.status == ps::outcome::no_peak) {
    box(" ! No peak detected !", results_title);
    p.calc_pattern_flag = 0;
    p.peaks_searched = 0;
    if (p.peaks_window > 0 && kit::rw::window_exists(p.peaks_window)) kit::rw::destroy_window(p.peaks_window);
    p.peaks_window = 0;
    free_results();
    p.nb_selected_points = 0;
    return;
  }
  // Positions and intensities are given n elements, one per point of the range, though n_peaks of
  // them are filled. background_pic has exactly n_peaks.
  store_floats(p.position_pic, r.position, n);
  store_floats(p.intensite_pic, r.intensity, n);
  store_floats(p.background_pic, r.background, n_peaks);
  if (!kit::os::replace_file("peak.aps", peak_file(c, r))) {
    box(" Problem opening the 'peak.aps' file: please check the file properties.", search_title);
    free_results();
    p.peaks_searched = 0;
    p.background_search_done = 0;
    return;
  }
  const int s = search_slot_for(n_peaks, r.position, r.intensity);
  if (s != 0) {
    auto& rec = p.data_file_features(s);
    rec.format = 1;
    // lists_follow_their_pattern recognises the peak pattern by this exact name, so the two must
    // be changed together.
    rec.name = "peaks.aps";
    rec.path = (std::string(p.working_directory.trimmed()) + "peak.aps").substr(0, 256);
    p.pattern_features_in_setting_file(s) = plot_features{green, 1, 0.0f, 4, p.pattern_features_in_setting_file(s).pen_width};
  }
  // The peak list of the last pattern is the search's: the mouse edits it.
  p.auto_peak_list = s != 0 ? 1 : 0;
  drawing::write_peaks_window(n_peaks);
  box(macros::line_of(ffmt("(I3,A)", n_peaks, " peaks have been found")), results_title);
  if (n_peaks > cw::max_peaks) {
    box("! Number of peaks is greater than 100: automatic fit will not be allowed !", "! Warning !");
    set_item_state(612, 1);
    set_tool_state(612, 8);
    // Leaves before the fitter's record is touched, so its arrays are not asked to hold more than
    // cw::max_peaks peaks.
    return;
  }
  fitter_start_values(x_first, x_last, r.bx, r.by, r.position, r.intensity, r.background, p.peak_kind);
  free_results();
  p.nb_selected_points = n_peaks;
}

}  // namespace vexmira::treatment
