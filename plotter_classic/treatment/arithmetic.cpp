// Sum, difference and average of the plotted patterns into the calculated
// curve, and the multiplication of X and Y in place; the pieces the
// treatments share.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}
// The index is checked against both arrays before the flag is read, so an index outside them gives
// false instead of a bad access.
bool plotted(int i) {
  const auto& p = P();
  return i >= 1 && i <= p.trace_pattern.size() && i <= p.nombre_de_points.size() && p.trace_pattern(i) != 0;
}
std::string name_of(int i) { return std::string(P().data_file_features(i).name.trimmed()); }
// The stored count is held between 0 and the rows of X, so loops up to it stay inside a column.
int count_of(int i) { return std::clamp(P().nombre_de_points(i), 0, P().X.rows()); }
// The first plotted pattern of 1 .. nb_patterns, 0 when none.
int reference_pattern() {
  // Patterns are tried in store order and the lowest plotted one wins; a calculated curve, kept
  // after nb_patterns, is never taken.
  for (int i = 1; i <= std::min(P().nb_patterns, P().trace_pattern.size()); ++i)
    if (plotted(i)) return i;
  return 0;
}
void not_identical(const char* caption) {
  P().message_answer = kit::rw::message_box("! X values are not identical !", caption);
  log_line(" => WARNING: X values are not identical !");
  log_line(" ");
}

// The sum of the plotted patterns of n points on the reference grid; the
// number of patterns summed.
int summed(int k, std::vector<float>& sum, bool list_names) {
  // Pattern k passes its own filter, so for a plotted k the result is at least 1, and 1 means that
  // no other plotted pattern has the same number of points. X is then compared point by point:
  // 10.000 and 10.004 are added, 10.000 and 10.010 are not.
  auto& p = P();
  const int n = count_of(k);
  sum.assign(static_cast<std::size_t>(n), 0.0f);
  int visited = 0;
  std::string names;
  for (int i = 1; i <= std::min(p.nb_patterns, p.trace_pattern.size()); ++i) {
    if (!plotted(i) || p.nombre_de_points(i) != p.nombre_de_points(k)) continue;
    ++visited;
    if (list_names) names += name_of(i) + " \\ ";
    for (int j = 1; j <= n; ++j)
      if (std::fabs(p.X(j, i) - p.X(j, k)) < 0.005f) sum[static_cast<std::size_t>(j - 1)] += p.Y(j, i);
  }
  // The caller reads the names back from calc_comment, so they must be used before anything else
  // writes there.
  if (list_names) p.calc_comment = names;
  return visited;
}
}  // namespace

int slots_held() {
  // Loaded patterns plus the calculated curve, when there is one: 3 patterns with the flag at 1
  // give 4. The smallest of the three arrays limits the result.
  const auto& p = P();
  return std::clamp(p.nb_patterns + p.calc_pattern_flag, 0,
                    std::min({p.nombre_de_points.size(), p.X.columns(), p.trace_pattern.size()}));
}

std::string pattern_title(int i) { return macros::line_of(ffmt("(I2,A,A)", i, "- ", name_of(i))); }

int result_slot(std::string_view caption) {
  // A result of 0 means the user has already been told, so callers just return.
  const int r = claim_spare_column();
  if (r != 0) return r;
  P().message_answer = kit::rw::message_box("! No room for another pattern in the store !", caption);
  log_line(" => WARNING: No room for another pattern in the store !");
  return 0;
}

void store_calculated_curve(int slot, int from, const float* y, int m, const char* name) {
  // The store counts from 1 and y from 0. The caller must keep m within the rows of X; addition
  // and moyenne pass a length that comes from count_of. Nothing is redrawn here.
  auto& p = P();
  for (int j = 1; j <= m; ++j) {
    p.X(j, slot) = p.X(j, from);
    p.Y(j, slot) = y[j - 1];
  }
  p.nombre_de_points(slot) = m;
  p.data_file_features(slot).name = name;
  p.calc_pattern_flag = 1;
  take_constants(slot, from);
}

void take_constants(int slot, int from) {
  auto& p = P();
  // Each constant is copied only when both columns exist in its array.
  if (slot <= p.longueur_d_onde.size() && from <= p.longueur_d_onde.size())
    p.longueur_d_onde(slot) = p.longueur_d_onde(from);
  if (slot <= p.p1.size() && from <= p.p1.size()) p.p1(slot) = p.p1(from);
}

void show_calculated_curve() {
  auto& p = P();
  // The curve lies just after the loaded patterns, so calc_pattern_flag has to be set before this
  // call: 2 patterns and a flag of 1 give column 3.
  const int slot = p.nb_patterns + p.calc_pattern_flag;
  if (slot >= 1 && slot <= p.trace_pattern.size()) p.trace_pattern(slot) = 1;
  drawing::dessin();
  kit::rw::update_menu_item(112, 0);
  kit::rw::update_menu_item(116, 0);
  p.peaks_searched = 0;
  p.background_search_done = 1;
}

void addition() {
  auto& p = P();
  const int k = reference_pattern();
  if (k == 0) return;
  const int r = result_slot("Summed curve");
  if (r == 0) return;
  std::vector<float> sum;
  if (summed(k, sum, false) == 1) {
    not_identical("Summed curve");
    // With the flag at 0, slots_held no longer counts a calculated curve.
    p.calc_pattern_flag = 0;
    return;
  }
  store_calculated_curve(r, k, sum.data(), static_cast<int>(sum.size()), "summed_curve");
}

void moyenne() {
  auto& p = P();
  const int k = reference_pattern();
  if (k == 0) return;
  const int r = result_slot("Averaged curve");
  if (r == 0) return;
  std::vector<float> sum;
  const int count = summed(k, sum, true);
  if (count == 1) {
    not_identical("Averaged curve");
    p.calc_pattern_flag = 0;
    return;
  }
  // summed has counted the reference too, so the divisor is not 0; three patterns give a factor of
  // 1/3.
  const float f = 1.0f / static_cast<float>(count);
  for (float& v : sum) v *= f;
  store_calculated_curve(r, k, sum.data(), static_cast<int>(sum.size()), "averaged_curve");
  // The heading takes 17 characters, so the cut at 111 keeps the comment within 128.
  p.calc_comment = "! Average curve: " + std::string(p.calc_comment.str()).substr(0, 111);
  log_line("          " + std::string(p.calc_comment.trimmed()));
}

void soustraction() {
  using item = kit::rw::dialog_item;
  auto& p = P();
  int a = 0, b = 0;
  // a takes the first plotted pattern and b the second, then the loop stops: with 1, 3 and 4
  // plotted, 1 and 3 are used.
  for (int i = 1; i <= std::min(p.nb_patterns, p.trace_pattern.size()) && b == 0; ++i)
    if (plotted(i)) (a == 0 ? a : b) = i;
  if (b == 0) return;
  const int r = result_slot("Difference curve");
  if (r == 0) return;
  const std::string ab = (name_of(a) + " - " + name_of(b)).substr(0, 64);
  const std::string ba = (name_of(b) + " - " + name_of(a)).substr(0, 64);
  std::vector<item> items(4);
  items[0].kind = item::radio, items[0].caption = ab, items[0].on = true, items[0].group_start = true;
  items[1].kind = item::radio, items[1].caption = ba;
  items[2].kind = item::ok, items[2].caption = "OK";
  items[3].kind = item::cancel, items[3].caption = "Cancel";
  // Cleared before the dialog, so Cancel, like a search without matches, leaves no calculated
  // curve.
  p.calc_pattern_flag = 0;
  if (kit::rw::dialog_box(items, "- Difference curve -") != 1) return;
  // After the swap the code below always computes a minus b.
  if (items[1].on) std::swap(a, b);
  p.calc_comment = "! " + (items[1].on ? ba : ab);
  const int na = count_of(a), nb = count_of(b);
  const int nmin = std::min(na, nb);
  int count = 0;
  for (int j = 1; j <= nmin; ++j) {
    // The tolerance is a quarter of a's local step: 0.02 gives 0.005. The first point borrows the
    // step that follows it; a single point gets 0, which the strict comparison never accepts.
    const float step = j == 1 ? (na >= 2 ? p.X(2, a) - p.X(1, a) : 0.0f) : p.X(j, a) - p.X(j - 1, a);
    const float tol = std::fabs(0.25f * step);
    if (std::fabs(p.X(j, a) - p.X(j, b)) < tol) {
      ++count;
      p.X(count, r) = p.X(j, a);
      p.Y(count, r) = p.Y(j, a) - p.Y(j, b);
      continue;
    }
    // The partner is searched among b's own points only.
    for (int m = count + 1; m <= nb; ++m)
      if (std::fabs(p.X(j, a) - p.X(m, b)) < tol) {
        // count is both the points written and where the next search in b starts. With a at 10.00,
        // 10.02, 10.04 and b at 10.02, 10.04, 10.06, the first point finds no partner, the others
        // match b's points 1 and 2, and two points result.
        ++count;
        p.X(count, r) = p.X(m, b);
        p.Y(count, r) = p.Y(j, a) - p.Y(m, b);
        break;
      }
  }
  if (count == 0) {
    not_identical("Difference curve");
  } else {
    p.calc_pattern_flag = 1;
    p.nombre_de_points(r) = count;
    p.data_file_features(r).name = "difference_curve";
    take_constants(r, a);
  }
  log_line("          " + std::string(p.calc_comment.trimmed()));
}

void enter_coef(int i) {
  using item = kit::rw::dialog_item;
  auto& p = P();
  std::vector<item> items(6);
  items[0].caption = "X multiplying coefficient:";
  items[1].kind = item::edit, items[1].text = macros::transf_variable_text_formate(1.0f), items[1].length = 16;
  items[2].caption = "Y multiplying coefficient:";
  items[3].kind = item::edit, items[3].text = items[1].text, items[3].length = 16;
  items[4].kind = item::ok, items[4].caption = "OK";
  items[5].kind = item::cancel, items[5].caption = "Cancel";
  if (kit::rw::dialog_box(items, pattern_title(i)) != 1) {
    // dialog_ok tells a cancelled dialog from an accepted one; io_status then tells whether the
    // entries could be read.
    p.dialog_ok = 0;
    return;
  }
  p.dialog_ok = 1;
  float c[2] = {1.0f, 1.0f};
  for (int k = 0; k < 2; ++k) {
    std::string t = items[static_cast<std::size_t>(1 + 2 * k)].text;
    // A blank field counts as 1 and leaves its axis unscaled.
    if (t.find_first_not_of(" \t") == std::string::npos) t = "1.";
    float v = 0;
    if (read_list_reals(t, std::span<float>(&v, 1)) != list_status::ok || !std::isfinite(v)) {
      // Both coefficients are read before the store is touched, so an unreadable entry changes
      // neither X nor Y.
      p.io_status = 1;
      return;
    }
    // Values below eps are replaced by 1; with a positive eps, an entry of -2 scales by 1.
    c[k] = v < p.eps ? 1.0f : v;
  }
  p.io_status = 0;
  // sigY is scaled with Y so that their ratio holds: 200 and 10 times 0.5 become 100 and 5.
  const bool sigmas = i <= p.sigma.size() && p.sigma(i) != 0 && p.sigma_arrays_on != 0 && i <= p.sigY.columns();
  for (int j = 1; j <= count_of(i); ++j) {
    p.X(j, i) *= c[0];
    p.Y(j, i) *= c[1];
    if (sigmas) p.sigY(j, i) *= c[1];
  }
  log_line(macros::line_of(ffmt("(10X,I3,2F8.4)", i, c[0], c[1])));
}

}  // namespace vexmira::treatment
