// UXD step scans (Socabim): the first scan of a file (format 9) or every scan
// of it, a pattern each (format 56), and the normalisation of the scans of a
// multi-scan file to one counting time per point.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::readers {
namespace {

// A formatted line without its line end.
template <class... A>
std::string fl(std::string_view layout, const A&... a) {
  return macros::line_of(ffmt(layout, a...));
}

enum class section { none, counts, cps, two_theta_counts, two_theta_cps };

bool has_two_theta(section s) { return s == section::two_theta_counts || s == section::two_theta_cps; }
bool in_cps(section s) { return s == section::cps || s == section::two_theta_cps; }

// The data key that opens a section; none for another line.
section data_key(std::string_view line) {
  if (line.starts_with("_COUNTS")) return section::counts;
  if (line.starts_with("_CPS")) return section::cps;
  if (line.starts_with("_2THETACOUNTS")) return section::two_theta_counts;
  if (line.starts_with("_2THETACPS")) return section::two_theta_cps;
  return section::none;
}

// The text after the first "=" up to the last non-blank character; the whole
// line without one.
std::string value_of(std::string_view line) {
  const auto eq = line.find('=');
  return std::string(trim_right(eq == std::string_view::npos ? line : line.substr(eq + 1)));
}

void erroneous_format() { refuse_read("! Erroneous format !", "! Erroneous format !"); }

// One "Increase MaxPoints" box a read.
bool maxpoints_warned = false;
void warn_maxpoints() {
  if (!maxpoints_warned) increase_maxpoints();
  maxpoints_warned = true;
}

// Why the last header line was refused when it is not its format: its box.
std::string header_fault;

// The lines of the scan's start and step, and whether its drive is 2theta
// (an angle of the sample, PHI or OMEGA, is no 2theta: its range is not
// checked as one).
int start_line = 0, step_line = 0;
bool drive_two_theta = true;

// The header line keys; false (refused) for a numeric value that is no number
// (and header_fault set for a value that reads but cannot be).
bool header_key(std::string_view line, int n, float& step_time) {
  auto& p = vexmira_params;
  auto number = [&](float& out) {
    if (line.find('=') == std::string_view::npos) return true;   // no value: the line is ignored
    const std::string v = value_of(line);
    if (trim_both(v).empty()) return true;
    float x = 0;
    const ritem items[] = {x};
    if (read_list(v, nullptr, items) != list_status::ok) return false;
    if (!std::isfinite(x)) {
      header_fault = not_single_message;
      return false;
    }
    out = x;
    return true;
  };
  if (line.starts_with("_DRIVE")) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    std::string drive;
    const ritem items[] = {drive};
    if (read_list(line.substr(eq + 1), nullptr, items) != list_status::ok) return true;
    if (drive.starts_with('\'')) drive.erase(0, 1);
    if (drive.ends_with('\'')) drive.pop_back();
    if (drive.starts_with("COUPLED")) {
      p.x_legend = "2 Theta (deg.)", p.x_space = 1, p.data_2theta = 1;
    } else if (drive.starts_with("PHI") || drive.starts_with("OMEGA")) {
      const bool phi = drive.starts_with("PHI");
      p.x_legend = phi ? "Phi (deg.)" : "Omega (deg.)";
      p.x_space = phi ? 8 : 6;
      p.data_2theta = 0, p.fixed_legends = 1, single_crystal_scans = 1;
      drive_two_theta = false;
    }
    return true;
  }
  if (line.starts_with("_DATEMEASURED")) {
    p.date_measured = value_of(line);
    return true;
  }
  if (line.starts_with("_SAMPLE=")) {
    p.main_legend = std::string(line.substr(8));
    return true;
  }
  float v = 0;
  if (line.starts_with("_START")) return number(p.thmin);
  if (line.starts_with("_STEPSIZE")) {
    if (!number(v)) return false;
    if (line.find('=') != std::string_view::npos && !trim_both(value_of(line)).empty()) {
      // The points are built from the start and the step.
      if (!(v > 0.0f)) {
        header_fault = "! The step (_STEPSIZE) is zero or below !";
        return false;
      }
      p.step = v, p.step_size(n) = v;
    }
    return true;
  }
  if (line.starts_with("_STEPTIME")) {
    v = step_time;
    if (!number(v)) return false;
    step_time = v, p.Moniteur(n) = v;
    return true;
  }
  if (line.starts_with("_STEPCOUNT")) {
    v = static_cast<float>(p.nombre_de_points(n));
    if (!number(v)) return false;
    long count = std::lround(std::clamp(v, 0.0f, 2.0e9f));
    if (count > p.Max_Points) {
      count = p.Max_Points;
      warn_maxpoints();
    }
    p.nombre_de_points(n) = static_cast<int>(count);
    return true;
  }
  if (line.starts_with("_WL1")) return number(p.longueur_d_onde(n));
  return true;
}

// The fields of a separated line.
std::vector<std::string> fields_of(const std::string& line, char sep) {
  std::vector<std::string> f;
  std::size_t from = 0;
  for (;;) {
    const auto at = line.find(sep, from);
    f.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return f;
    from = at + 1;
  }
}

bool one_number(std::string_view field, float& out) {
  const ritem items[] = {out};
  return !trim_both(field).empty() && read_list(field, nullptr, items) == list_status::ok && std::isfinite(out);
}

std::string i6(int m) { return fl("(I6)", m); }

enum class scan_end { done, failed, stop };

// The data section of scan n: the points read, X from the start and step,
// intensities and sigmas by the counts question; ends at ";" or the end of
// the file. failed: the value that did not read was reported.
scan_end read_section(section kind, int n, float step_time, bool single) {
  auto& p = vexmira_params;
  std::string line;
  bool more = read_unit_line_whole(1, line);
  while (more && trim_both(line).empty()) more = read_unit_line_whole(1, line);
  if (!more) {
    // A data key with no data after it: no points to show.
    refuse_read(" ! The scan of the data key (line " + std::to_string(line_number(1)) + ") holds no data !",
                "! Problem: a scan without data !");
    return scan_end::stop;
  }
  char sep = 0;
  for (char c : {'\t', ';', ','})
    if (line.find(c) != std::string::npos) {
      sep = c;
      break;
    }
  // A first line whose first character is ";" ends the section at once.
  if (line.front() == ';') sep = 0;
  unread_line(1, line);
  const std::size_t first_fields = sep != 0 ? fields_of(line, sep).size() : 0;
  const bool two_theta = has_two_theta(kind);
  std::vector<float> y;
  scan_end end = scan_end::done;
  while (read_unit_line_whole(1, line)) {
    if (trim_both(line).empty()) continue;
    if (line.front() == ';') {
      if (single)
        p.message_answer = kit::rw::message_box(" ! Only the first scan of this multiple scan file can be displayed  !",
                                                p.data_file_name.trimmed());
      break;
    }
    const int at = line_number(1);
    if (sep == 0) {
      const int items = macros::nombre_de_colonnes(line, true);
      const int c = items - (two_theta ? 1 : 0);
      std::vector<float> v(static_cast<std::size_t>(std::max(items, 0)));
      std::vector<ritem> r(v.begin(), v.end());
      if (c < 1 || read_list(line, nullptr, r) != list_status::ok || first_not_finite(r) >= 0) {
        report_read_error(two_theta ? i6(static_cast<int>(y.size())) : std::string(trim_both(line)), at);
        end = scan_end::failed;
        break;
      }
      y.insert(y.end(), v.begin() + (two_theta ? 1 : 0), v.end());
    } else {
      const auto f = fields_of(line, sep);
      float x = 0;
      if (two_theta && !one_number(f[0], x)) {
        report_read_error("", at);
        end = scan_end::failed;
        break;
      }
      bool bad = false;
      for (std::size_t k = two_theta ? 1 : 0; k < std::min(f.size(), first_fields); ++k) {
        float v = 0;
        if (!one_number(f[k], v)) {
          report_read_error(i6(static_cast<int>(y.size()) + 1), at);
          bad = true;
          break;
        }
        y.push_back(v);
      }
      if (bad) {
        end = scan_end::failed;
        break;
      }
    }
  }
  int m = static_cast<int>(std::min<std::size_t>(y.size(), static_cast<std::size_t>(p.Max_Points)));
  if (static_cast<int>(y.size()) > p.Max_Points) warn_maxpoints();
  if (m == 0 && end == scan_end::done) {
    refuse_read(" ! The scan ending at line " + std::to_string(line_number(1)) + " holds no data points !",
                "! Problem: a scan without data !");
    return scan_end::stop;
  }
  // The points run from the start by the step: the step's line is named when
  // they run beyond what a diffractometer gives.
  if (end == scan_end::done && drive_two_theta &&
      !two_theta_range_sound(p.thmin, start_line, p.thmin + static_cast<float>(m - 1) * p.step, step_line))
    return scan_end::stop;
  p.nombre_de_points(n) = m;
  const float t = step_time;
  const bool own_column = p.sigma_arrays_on == 1 && p.sigY.columns() >= n && n > 1;
  for (int i = 1; i <= m; ++i) {
    const float read = y[static_cast<std::size_t>(i - 1)];
    float value = read, sigma = 0;
    if (!in_cps(kind)) {
      if (p.uxd_cps == 1) value = read / t, sigma = std::sqrt(std::fabs(read)) / t;
      else sigma = std::sqrt(std::fabs(read));
    } else {
      if (p.uxd_cps == 1) sigma = std::sqrt(std::fabs(read * t)) / t;
      else value = read * t, sigma = std::sqrt(std::fabs(value));
    }
    if (sigma <= 1.0e-5f) sigma = 1.0f;
    p.X(i, n) = p.thmin + static_cast<float>(i - 1) * p.step;
    p.Y(i, n) = value;
    p.sigY(i, 1) = sigma;
    if (own_column) p.sigY(i, n) = sigma;
  }
  p.read_ok = end == scan_end::done ? 1 : 0;
  return end;
}

// The data keys of the file: one a scan.
int scans_in_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string line;
  int count = 0;
  while (std::getline(f, line))
    if (data_key(line) != section::none) ++count;
  return count;
}

}  // namespace

void data_socabim(std::string_view mode) {
  auto& p = vexmira_params;
  const bool single = mode == "single";
  float step_time = 0;
  maxpoints_warned = false;
  start_line = step_line = 0;
  drive_two_theta = true;
  const int first = p.nb_patterns;
  if (!single) {
    // The scans follow the patterns held, from the one the dispatcher counted;
    // a file whose scans do not fit (one column stays for the selections) is refused.
    const int scans = scans_in_file(std::string(p.data_file_name.trimmed()));
    if (first - 1 + scans > p.Max_Patterns - 1) return refuse_more_patterns("scans", "Warning!");
    p.nb_patterns = first - 1;
  }
  std::string line;
  for (;;) {
    if (!single) {
      if (!read_unit_line_whole(1, line)) break;
      unread_line(1, line);
      if (p.nb_patterns >= p.Max_Patterns - 1) break;   // not reached: the scans were counted
      p.nb_patterns += 1;
    }
    const int n = p.nb_patterns;
    section kind = section::none;
    while (kind == section::none) {
      if (!read_unit_line_whole(1, line)) return erroneous_format();
      kind = data_key(line);
      header_fault.clear();
      if (line.starts_with("_START")) start_line = line_number(1);
      if (line.starts_with("_STEPSIZE")) step_line = line_number(1);
      if (kind == section::none && !header_key(line, n, step_time))
        return header_fault.empty() ? erroneous_format() : report_read_error(header_fault, line_number(1));
    }
    if (kind == section::counts && line.find('=') != std::string::npos && !read_unit_line_whole(1, line))
      return erroneous_format();
    if (p.command_line_loading == 1) p.uxd_cps_asked = 1;
    if (p.uxd_cps_asked == 0) {
      dialogs::dialog_box_cps(p.uxd_cps);
      if (p.dialog_ok != 1) {
        p.read_ok = 0;
        return;
      }
      p.uxd_cps_asked = 1;
    }
    // Counts per second need the counting time, whichever way they are kept.
    if ((p.uxd_cps == 1 || in_cps(kind)) && step_time < p.eps) {
      p.message_answer = kit::rw::message_box(" \"STEP_TIME\" item not defined in the .UXD file !", "");
      p.read_ok = 0;
      close_unit(1);
      return;
    }
    if (read_section(kind, n, step_time, single) == scan_end::stop) return;
    if (single) return;
  }
  p.nb_patterns_shown += p.nb_patterns - first;
}

void constant_time_normalization() {
  auto& p = vexmira_params;
  if (p.data_file_format != 56 || p.nb_patterns < 1) {
    p.message_answer = kit::rw::message_box("This routine is adapted for UXD files containing several scans",
                                            "Vexmira: constant time normalization");
    return;
  }
  // The scans of the last multi-scan file read: the patterns from the first
  // of its block to the last.
  const text path = p.data_file_features(p.nb_patterns).path;
  int first = p.nb_patterns;
  while (first > 1 && p.data_file_features(first - 1).format == 56 && p.data_file_features(first - 1).path == path)
    --first;
  const int last = p.nb_patterns;
  double T = 0, N = 0;
  for (int i = first; i <= last; ++i) {
    T += static_cast<double>(p.Moniteur(i)) * p.nombre_de_points(i);
    N += p.nombre_de_points(i);
    if (p.nombre_de_points(i) > 0 && !(p.Moniteur(i) > 0)) {
      p.message_answer = kit::rw::message_box(
          "! Scan " + std::to_string(i - first + 1) + " has no counting time: the scans cannot be normalised !",
          "Vexmira: constant time normalization");
      return;
    }
  }
  if (N < 1) {
    p.message_answer = kit::rw::message_box("! The scans hold no points: nothing to normalise !",
                                            "Vexmira: constant time normalization");
    return;
  }
  const double tbar = T / N;

  if (p.normalization_window > 0 && kit::rw::window_exists(p.normalization_window))
    kit::rw::destroy_window(p.normalization_window);
  kit::rw::window_spec spec;
  spec.title = " Constant time normalization of UXD data:  ";
  spec.left = 0.2, spec.top = 0.05, spec.width = 0.6, spec.height = 0.35;
  spec.font = kit::rw::select_font({.face = "courier", .size = 8});
  p.normalization_window = kit::rw::create_window(spec);
  const int win = p.normalization_window;
  if (win > 0) kit::rw::capture_mouse_events(win, drawing::drag_proc, kit::rw::mouse_text_mark);
  auto show = [&](const std::string& l) {
    if (win > 0) kit::rw::write_scroll_line(win, l);
  };

  // Beside the file of the scans, named after its whole stem.
  std::string name, directory;
  macros::get_name_directory(p.data_file_features(first).path.trimmed(), name, directory);
  const auto dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string out_name = macros::join_path(directory, stem + "_INSTRM10.dat");

  std::string file;
  auto put = [&](const std::string& l) { file += l + "\n"; };
  put("! file created from: " + name);
  put("! ");
  put("! DATE:              " + std::string(p.date_measured.trimmed()));
  put("! SAMPLE:            " + std::string(p.main_legend.trimmed()));
  put("! DIFFRACTOMETER:    ");
  put("! WAVE (A):          " + fl("(F10.5)", p.longueur_d_onde(first)));
  put("! ");
  put("!   Scan number       2Theta_min       2Theta_max             Step        time(sec)    npts      total_time (min)");
  show(" ");
  show("   Scan number       2Theta_min       2Theta_max             Step        time(sec)     npts      total_time (min)");
  show(" ");
  for (int i = first; i <= last; ++i) {
    const std::string values =
        fl("(I3,5X,4(2X,F15.5),I8,10X,F8.0)", i - first + 1, p.Xmin(i), p.Xmax(i), p.step_size(i), p.Moniteur(i),
             p.nombre_de_points(i), p.Moniteur(i) * static_cast<float>(p.nombre_de_points(i)) / 60.0f);
    put("!     #" + values);
    show("      #" + values);
  }
  const std::string mean_time = fl("(F8.2)", static_cast<float>(tbar));
  const std::string points = fl("(I8)", static_cast<int>(N));
  const std::string hours = fl("(F8.1)", static_cast<float>(T / 3600.0));
  put("!");
  put("! data are normalised to a constant acquisition time: " + mean_time + " sec.");
  put("! total number of points     : " + points);
  put("! total counting time (hours): " + hours);
  put("!");
  put("!" + std::string(120, '-'));
  show(" ");
  show("  data are normalised to a constant acquisition time: " + mean_time + " sec.");
  show("  total number of points     : " + points);
  show("  total counting time (hours): " + hours);

  // Each point back to counts (a scan read as counts per second was divided
  // by its counting time), then brought to the mean time.
  struct point {
    double x, y, s;
  };
  std::vector<point> pooled;
  pooled.reserve(static_cast<std::size_t>(N));
  for (int i = first; i <= last; ++i) {
    const double t = p.Moniteur(i), f = tbar / t;
    for (int j = 1; j <= p.nombre_de_points(i); ++j) {
      const double counts = p.uxd_cps == 1 ? static_cast<double>(p.Y(j, i)) * t : p.Y(j, i);
      pooled.push_back({p.X(j, i), counts * f, std::sqrt(std::fabs(counts)) * f});
    }
  }
  auto line_of = [&](double x, double y, double s) {
    put(fl("(3(1X,F15.5))", static_cast<float>(x), static_cast<float>(y), static_cast<float>(s)));
  };
  if (last > first) {
    std::stable_sort(pooled.begin(), pooled.end(), [](const point& a, const point& b) { return a.x < b.x; });
    // Points within 1.0E-6 of the one before form a group: the X of its
    // next-to-last point, the mean of Y and the sigma of that mean.
    std::size_t g = 0;
    while (g < pooled.size()) {
      std::size_t e = g + 1;
      while (e < pooled.size() && std::fabs(pooled[e].x - pooled[e - 1].x) < 1.0e-6) ++e;
      const std::size_t k = e - g;
      if (k == 1) {
        line_of(pooled[g].x, pooled[g].y, pooled[g].s);
      } else {
        double sy = 0, ss = 0;
        for (std::size_t q = g; q < e; ++q) sy += pooled[q].y, ss += pooled[q].s * pooled[q].s;
        line_of(pooled[e - 2].x, sy / static_cast<double>(k), std::sqrt(ss) / static_cast<double>(k));
      }
      g = e;
    }
  } else {
    for (const point& q : pooled) line_of(q.x, q.y, q.s);
  }
  if (!kit::os::replace_file(out_name, file)) {
    p.message_answer = kit::rw::message_box("! The file " + out_name + " cannot be written !", "Vexmira");
    if (p.log_file_on == 1) log_message("! The file " + out_name + " cannot be written !");
    return;
  }
  p.message_answer = kit::rw::message_box(">> The " + out_name + " file has been created.", "Vexmira");

  // The normalised file in place of the scans.
  p.write_file_names = 1;
  p.data_file_format = 1;
  p.nb_patterns = first - 1;
  p.nb_patterns_shown = std::min(p.nb_patterns_shown, first - 1);
  p.data_file_name = out_name;
  lecture_fichier();
  if (p.read_ok == 1) {
    modification_menus();
    drawing::dessin();
  }
}

}  // namespace vexmira::readers
