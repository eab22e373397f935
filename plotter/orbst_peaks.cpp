// orbst_peaks: the automatic search and its two commands (orbst_peaks.h).
#include "plotter/orbst_peaks.h"

#include <cmath>

#include "base/fortran_format.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "plotter_classic/treatment/peak_search.h"

namespace vexmira2006 {

namespace gui = kit::gui;
namespace core = vexmira::peak_search;

// Searches a profile's visible X window for peaks or background points, writes what it finds to a
// text file and fills the plot's point lists. Both commands follow one path: a modal dialog
// updates search_points, search_profile_one runs automatic_pkb_search on the first profile, and
// the result is copied into orbst_param_global. search_points carries the settings into the search
// and the error flag and text back out, so a caller must test search_error before using the list.
// The settings outlive each command, and the two dialogs share the background threshold and the
// iteration count.
search_settings search_points;

namespace {

auto& g = orbst_param_global;

// The fewest window points this plotter searches: the spline steps take 3,
// and fewer than 4 cannot give two background points.
constexpr int fewest_points = 4;

void fail(std::string_view message) {
  search_points.search_error = true;
  search_points.search_error_message = message;
}

std::string header(const typebas& p, std::string_view third) {
  return "! Data file: " + std::string(p.file_name.trimmed()) + "\n! Format:    " + std::string(p.format_id.trimmed()) +
         "\n" + std::string(third) + "\n";
}

// The file in the working directory, through a temporary and a rename.
bool write_here(std::string_view name, const std::string& text) {
  return kit::os::replace_file(name, text);
}

}  // namespace

// The first pkb.n entries of x and y must exist; bkg is not read here.
std::string background_xy_text(const typebas& profile, const pkb_list& pkb) {
  std::string s = header(profile, "! position      background_value");
  for (int k = 0; k < pkb.n; ++k) s += ffmt("(2f15.5)", pkb.x[k], pkb.y[k]);
  return s;
}

std::string peak_aps_text(const typebas& profile, const pkb_list& pkb) {
  std::string s = header(profile, "! peak_position   peak_intensity   background");
  for (int k = 0; k < pkb.n; ++k) s += ffmt("(3f15.5)", pkb.x[k], pkb.y[k], pkb.bkg[k]);
  return s;
}

// A failed search leaves pkb as the caller passed it, because results are built in a local list
// and moved over only at the end. The points must be in increasing x, as the window is taken as
// one contiguous stretch.
void automatic_pkb_search(const typebas& profile, float xmin, float xmax, std::string_view mode, pkb_list& pkb) {
  search_points.search_error = false;
  search_points.search_error_message = "";
  // The window: from the first point not below xmin, the points up to xmax.
  // A window beyond the last point holds none (and is refused below).
  const int npts = std::min<int>(profile.npts, static_cast<int>(std::min(profile.x.size(), profile.y.size())));
  // Both limits are inclusive. For x = {10, 11, 12, 13, 14, 15} with limits 11 and 14, i0 is 1 and
  // n is 4, just enough to be searched.
  int i0 = 0;
  while (i0 < npts && profile.x[i0] < xmin) ++i0;
  int n = 0;
  while (i0 + n < npts && profile.x[i0 + n] <= xmax) ++n;
  // Trailing blanks are ignored, and any text other than "background" selects the peak search.
  const bool background_only = trim_right(mode) == "background";
  core::parameters p;
  p.peak_threshold = search_points.peak_threshold;
  p.shoulder_threshold = search_points.shoulder_threshold;
  p.background_threshold = search_points.bkg_threshold;
  p.nb_iterations_smoothing = search_points.iterations;
  p.peak_kind = search_points.peak_type;
  p.minimum_window = fewest_points;
  const core::result r = n >= fewest_points ? core::search(profile.x.data() + i0, profile.y.data() + i0, n, p, background_only)
                                            : core::result{};
  if (r.status == core::outcome::too_few_points || r.status == core::outcome::too_few_background) {
    fail(" The number of determined background points is too low, peak search impossible!");
    return;
  }
  if (background_only) {
    pkb_list out;
    out.n = static_cast<int>(r.bx.size());
    out.x = r.bx;
    out.y = r.by;
    // A background search replaces only the positions and values; the caller's bkg entries are
    // carried over.
    out.bkg = pkb.bkg;
    if (!write_here("background.xy", background_xy_text(profile, out))) {
      fail(" Problem opening the 'background.xy' file");
      return;
    }
    pkb = std::move(out);
    return;
  }
  pkb_list out;
  out.n = static_cast<int>(r.position.size());
  out.x = r.position;
  out.y = r.intensity;
  out.bkg = r.background;
  // Finding nothing is an error, but a search that found something and yet lists no positions is
  // not: the next test then empties pkb and writes no file.
  if (r.found == 0) {
    fail(" ! No peak detected !");
    return;
  }
  if (out.n == 0) {
    pkb = std::move(out);
    return;
  }
  if (!write_here("peak.aps", peak_aps_text(profile, out))) {
    fail(" Problem opening the 'peak.aps' file: please check the file properties.");
    return;
  }
  pkb = std::move(out);
}

namespace {

// The window shown: the plot's X limits.
void search_profile_one(std::string_view mode, pkb_list& r) {
  // Element 0 is profile 1, whichever profiles are shown.
  automatic_pkb_search(g.bas[0], g.view_limits[0], g.view_limits[1], mode, r);
}

}  // namespace

void peak_autodetect2(int& status, std::string& message) {
  constexpr int dlg = 148;
  // Status starts at 1 so that every early return reports failure; only the last line sets 0.
  status = 1;
  message.clear();
  gui::load_dialog(dlg);
  gui::put_real(dlg, 1356, static_cast<double>(search_points.peak_threshold), "(f10.4)");
  gui::put_real(dlg, 1357, static_cast<double>(search_points.shoulder_threshold), "(f10.4)");
  gui::put_real(dlg, 1358, static_cast<double>(search_points.bkg_threshold), "(f10.4)");
  gui::put_integer(dlg, 1359, search_points.iterations);
  // A stored type outside 1..4 falls back to 1, so the radio number stays within 1020..1023. Type
  // 3 selects 1022, and reading it back subtracts 1019 to give 3 again.
  const int kind = search_points.peak_type >= 1 && search_points.peak_type <= 4 ? search_points.peak_type : 1;
  gui::put_radio(dlg, 1019 + kind);
  if (gui::show_dialog(dlg, gui::show_mode::modal) != 1) {
    gui::unload_dialog(dlg);
    message = "Cancelled";
    return;
  }
  // A field that yields no value keeps its earlier setting. The fields are read before the dialog
  // is unloaded, and the new settings stay even if the search then fails.
  search_points.peak_threshold = static_cast<float>(gui::get_real(dlg, 1356).value_or(search_points.peak_threshold));
  search_points.shoulder_threshold = static_cast<float>(gui::get_real(dlg, 1357).value_or(search_points.shoulder_threshold));
  search_points.bkg_threshold = static_cast<float>(gui::get_real(dlg, 1358).value_or(search_points.bkg_threshold));
  search_points.iterations = static_cast<int>(gui::get_integer(dlg, 1359).value_or(search_points.iterations));
  search_points.peak_type = gui::get_radio(dlg, 1020) - 1019;
  gui::unload_dialog(dlg);
  pkb_list r;
  search_profile_one(" ", r);
  if (search_points.search_error) {
    message = std::string(search_points.search_error_message.trimmed());
    return;
  }
  // peak_list holds 200 entries, so a longer result is refused before anything is copied and the
  // earlier list stays. By then peak.aps has already been written.
  if (r.n > 200) {
    message = "Max num. peaks";
    return;
  }
  g.peak_list_count = r.n;
  for (int k = 0; k < r.n; ++k) g.peak_list[k] = {r.x[k], r.y[k], r.bkg[k]};
  status = 0;
}

void background_autodetect(int& status, std::string& message) {
  constexpr int dlg = 149;
  status = 1;
  message.clear();
  gui::load_dialog(dlg);
  gui::put_real(dlg, 1358, static_cast<double>(search_points.bkg_threshold), "(f10.4)");
  gui::put_integer(dlg, 1359, search_points.iterations);
  if (gui::show_dialog(dlg, gui::show_mode::modal) != 1) {
    gui::unload_dialog(dlg);
    message = "Cancelled";
    return;
  }
  // Cancelling returns before this point and so leaves the settings unchanged.
  search_points.bkg_threshold = static_cast<float>(gui::get_real(dlg, 1358).value_or(search_points.bkg_threshold));
  search_points.iterations = static_cast<int>(gui::get_integer(dlg, 1359).value_or(search_points.iterations));
  gui::unload_dialog(dlg);
  pkb_list r;
  search_profile_one("background", r);
  if (search_points.search_error) {
    message = std::string(search_points.search_error_message.trimmed());
    return;
  }
  // The limit is the size of background_list; a refused result leaves the earlier points and their
  // count in place.
  if (r.n > 300) {
    message = "Max num. points for background";
    return;
  }
  g.background_list_count = r.n;
  for (int k = 0; k < r.n; ++k) g.background_list[k] = {r.x[k], r.y[k]};
  status = 0;
}

}  // namespace vexmira2006
