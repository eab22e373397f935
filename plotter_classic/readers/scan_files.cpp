// Single-crystal scans of the 2R9 diffractometer (format 57): one reflection a
// scan, a pattern a scan; stepping through them by file number or by pattern,
// the choice from the list of scan labels, and the animated browsing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/gui/resources.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/state.h"

namespace vexmira::readers {
namespace {

// A formatted line without its line end.
template <class... A>
std::string fl(std::string_view layout, const A&... a) {
  return macros::line_of(ffmt(layout, a...));
}

void erroneous_format() {
  refuse_read_titled("=> Erroneous format !", "2R9 data", "Erroneous format !");
}

// Both passes of read_2r9 find scans by this test, so the count that sizes the store and the loop
// that fills it agree on what a scan is.
bool is_scan_start(const std::string& line) { return line.starts_with("FILE"); }

// "#" + p + " (" + h, k, l each in four positions + ")".
std::string scan_label(int p, float h, float k, float l) {
  // Pattern 12 with indices 1, 0, -2 gives "#12 (   1   0  -2)". select_hkl_dialog_box reads the
  // number back from between the "#" and the first blank, so that blank has to stay. Indices are
  // rounded to the nearest whole number.
  return "#" + std::to_string(p) + " (" + fl("(3I4)", static_cast<int>(std::lround(h)),
                                               static_cast<int>(std::lround(k)), static_cast<int>(std::lround(l))) +
         ")";
}

// The n data lines of the scan into pattern nb_patterns; the points read
// (fewer when the file ends first), -1 after a refusal.
int read_2r9_scan(int type, int n, const float reference[3]) {
  auto& p = vexmira_params;
  const int s = p.nb_patterns;
  // An unknown type gives a scan of zero points and leaves its data lines unread; the loop of
  // read_2r9 then passes over them while it looks for the next "FILE" line.
  if (type < 0 || type > 2) return 0;
  const int room = std::min(p.Max_Points, p.X.rows());
  if (n > room) increase_maxpoints();
  // With n = 500 and room for 400, the last 100 lines are still read and checked but not stored,
  // which leaves the unit at the next scan.
  const int stored = std::min(n, room);
  std::vector<float> monitor;
  int axis = 0;
  int read = 0;
  std::string line;
  for (int i = 1; i <= n; ++i) {
    if (!read_unit_line_whole(1, line)) break;   // the scan ends with the file
    float q[3]{}, count = 0, mon = 0;
    int a[4]{};
    bool ok = false;
    if (type == 0) {
      const ritem items[] = {q[0], q[1], q[2], count, mon};
      ok = read_layout(line, "(3F7.3,F6.0,F7.0)", items) && first_not_finite(items) < 0;
    } else {
      const ritem items[] = {a[0], a[1], a[2], a[3], count};
      ok = read_list(line, nullptr, items) == list_status::ok && std::isfinite(count);
    }
    if (!ok) {
      // The general box comes up just when the first call did not report a value that is not
      // finite. The -1 makes read_2r9 give up the whole file.
      if (!refuse_value_not_finite(line_number(1))) refuse_read("! Problem !", "! Problem !");
      return -1;
    }
    if (type == 0) {
      // The monitor divides the counts below, so a zero or tiny one is refused before it is used.
      if (mon < 0.01f) {
        refuse_read("! Problem with monitor value !", "! Problem with monitor value!");
        return -1;
      }
      // The scanned index is the first of h, k, l whose value at the first point lies more than
      // 0.01 from the scan's own indices. Reference (1, 0, 2) and first point (1, 0, 1.9) give
      // axis 3, and X then comes from the third column. If none differs there is no X to plot and
      // the file is refused.
      if (i == 1) {
        for (int c = 0; c < 3 && axis == 0; ++c)
          if (std::fabs(reference[c] - q[c]) > 0.01f) axis = c + 1;
        if (axis == 0) {
          refuse_read_titled("! Problem with Q scan", p.data_file_name.trimmed(), "! Problem !");
          return -1;
        }
      }
    }
    ++read;
    if (i > stored) continue;
    // The angles are whole numbers in hundredths: 2450 becomes 24.50. Type 1 takes the first
    // column for X, type 2 the second.
    p.X(i, s) = type == 0 ? q[axis - 1] : 0.01f * static_cast<float>(type == 1 ? a[0] : a[1]);
    p.Y(i, s) = count;
    p.sigY(i, s) = plain_sigma(count);
    // Pushed for stored points alone, so entry i - 1 belongs to point i.
    monitor.push_back(mon);
  }
  const int m = std::min(read, stored);
  if (type == 0) {
    // To the mean monitor of the points read.
    double sum = 0;
    for (float v : monitor) sum += v;
    // Monitors 900 and 1100 have the mean 1000, so counts of 90 and 110 both become 100. Sigma was
    // taken from the raw count and gets the same factor, which keeps the relative error.
    if (sum > 0 && m > 0) {
      const float mean = static_cast<float>(sum / m);
      for (int i = 1; i <= m; ++i) {
        p.Y(i, s) = mean * p.Y(i, s) / monitor[static_cast<std::size_t>(i - 1)];
        p.sigY(i, s) = mean * p.sigY(i, s) / monitor[static_cast<std::size_t>(i - 1)];
      }
    }
    static const char* legends[3] = {" Qh (r.l.u.)", " Qk (r.l.u.)", " Ql (r.l.u.)"};
    // With no point read the axis is still 0, and the legend stays as it was.
    if (axis > 0) p.x_legend = legends[axis - 1];
    p.x_space = 7;
    p.data_2theta = 0;
  } else if (type == 1) {
    p.x_space = 1;
  } else {
    p.x_legend = " Omega (deg.)";
    p.x_space = 6;
    p.data_2theta = 0;
  }
  return m;
}

// The one-button box of the animated browsing: its dialog and timer.
constexpr int hklrama_timer = 8901;

// Can be called at any time and more than once: the ids are zeroed after use, and a zero id skips
// the unloading and the destroying. hklrama calls it before opening the box and after the loop,
// proc_stop_hklrama on a stop.
void destroy_button_box() {
  auto& p = vexmira_params;
  if (p.button_box_dialog > 0 && kit::gui::dialog_loaded(p.button_box_dialog)) kit::gui::unload_dialog(p.button_box_dialog);
  if (p.button_box_window > 0 && kit::rw::window_exists(p.button_box_window)) kit::rw::destroy_window(p.button_box_window);
  p.button_box_dialog = 0;
  p.button_box_window = 0;
}

void open_button_box() {
  auto& p = vexmira_params;
  kit::rw::window_spec spec;
  spec.left = 0.02, spec.top = 0.1, spec.width = 0.15, spec.height = 0.08;
  p.button_box_window = kit::rw::create_window(spec);
  kit::res::dialog d;
  d.id = hklrama_box_dialog;
  kit::res::control c;
  c.id = hklrama_stop_button;
  c.kind = kit::res::control_kind::button;
  c.text = "Stop HKLrama";
  d.controls.push_back(c);
  kit::gui::define_dialog(d);
  kit::gui::unload_dialog(d.id);
  kit::gui::load_dialog(d.id);
  // Modeless, so the call returns and the browsing goes on; pause_one_second handles the button.
  kit::gui::show_dialog(d.id, kit::gui::show_mode::modeless);
  p.button_box_dialog = d.id;
}

// One second that lets the windows work: the plot repaints and the box's
// button is handled; ends early when the browsing is asked to stop.
void pause_one_second() {
  auto& p = vexmira_params;
  kit::gui::timer_start(hklrama_timer, 1000, false);
  while (p.hklrama_stop == 0 && !kit::rw::quitting()) {
    const kit::gui::msg m = kit::gui::wait_message();
    // Another timer's message does not end the pause; it is passed on to dispatch below.
    if (m.kind == kit::gui::msg_kind::timer && m.v1 == hklrama_timer) break;
    if (m.kind == kit::gui::msg_kind::button && m.source == hklrama_box_dialog && p.button_box_dialog != 0) {
      if (m.v1 == hklrama_stop_button || m.v1 == 2) proc_stop_hklrama();
      continue;
    }
    // Dispatching can run other commands, hklrama among them, before this function returns.
    kit::rw::dispatch(m);
  }
  kit::gui::timer_stop(hklrama_timer);
}

}  // namespace

// Expects unit 1 open at the start of the file. A first pass counts the scans and finds the
// largest point count, the store is rebuilt if there are two or more scans, and a second pass
// reads them into patterns.
void read_2r9() {
  auto& p = vexmira_params;
  std::string line;
  int scans = 0, largest = 0;
  while (read_unit_line_whole(1, line)) {
    if (!is_scan_start(line)) continue;
    ++scans;
    std::string l1, l2;
    if (!read_unit_line_whole(1, l1) || !read_unit_line_whole(1, l2)) break;
    int n = 0;
    const ritem items[] = {n};
    // A count that does not read is passed over here; the second pass refuses the file for it.
    if (read_list(l2, nullptr, items) == list_status::ok) largest = std::max(largest, n);
  }
  if (scans == 0) return erroneous_format();   // no scan in the file
  if (scans >= 2) {
    // A multi-scan file: the store sized for its scans, made again.
    const long long patterns = std::max(2LL * scans, 5LL), points = std::max(2LL * largest, 2LL);
    // Three scans of up to 41 points ask for 6 patterns of 82 points. The product is taken in long
    // long and tested before anything is freed, so a refusal leaves the patterns held untouched.
    if (patterns * points > 64000000LL) {
      refuse_read_titled("! The file's " + std::to_string(scans) + " scans of up to " + std::to_string(largest) +
                             " points need a store of more than 64 million points !",
                         "2R9 data", "! Problem: the scans do not fit in the store !");
      return;
    }
    // Copied before the store is torn down and put back after init_param, because the second pass
    // still needs the file name and format.
    const int format = p.data_file_format, command_line = p.command_line_loading, current = p.current_pattern;
    const text name = p.data_file_name;
    deallocate_arrays();
    p.Max_Patterns = static_cast<int>(patterns);
    p.Max_Points = static_cast<int>(points);
    allocate_arrays();
    allocate_tmp_arrays();
    read_vexmira_set(0);
    definition_couleurs();
    init_param();
    p.extra_pattern_room = 1;
    p.data_file_name = name;
    p.current_data_file = name;
    std::string file, directory;
    macros::get_name_directory(name.trimmed(), file, directory);
    p.short_file_name = file;
    p.working_directory = directory;
    // From here each scan gets its own pattern, counted from 1. A file with one scan leaves the
    // flag alone, and without it the scan goes into the pattern nb_patterns already names.
    p.keep_pattern_index = 1;
    p.data_file_format = format;
    p.current_pattern = current;
    p.command_line_loading = command_line;
  }
  // A sigma column a scan; the columns of patterns held are kept.
  p.sigma_arrays_on = 1;
  if (p.sigY.rows() != p.Max_Points || p.sigY.columns() != p.Max_Patterns) {
    array2<float> old = p.sigY;
    p.sigY.allocate(p.Max_Points, p.Max_Patterns);
    for (int j = 1; j <= std::min(old.columns(), p.Max_Patterns); ++j)
      for (int i = 1; i <= std::min(old.rows(), p.Max_Points); ++i) p.sigY(i, j) = old(i, j);
  }
  for (array<int>* a : {&p.sigma, &p.raw_sigma})
    if (a->size() != p.Max_Patterns) a->allocate(p.Max_Patterns);

  // The first pass left the unit at the end of the file; reopening it starts the second pass from
  // the top.
  close_unit(1);
  if (!reopen_unit(1, p.data_file_name.trimmed())) return erroneous_format();
  if (p.keep_pattern_index == 1) p.nb_patterns = 0;
  while (read_unit_line_whole(1, line)) {
    if (!is_scan_start(line)) continue;
    if (p.keep_pattern_index == 1) p.nb_patterns += 1;
    const int s = p.nb_patterns;
    if (s < 1 || s > p.Max_Patterns) return refuse_more_patterns("scans", "2R9 data");
    p.data_file_features(s).extra = line.substr(0, 132);
    p.data_file_features(s).path = p.data_file_name;
    p.data_file_features(s).format = 57;
    std::string l;
    int n = 0;
    const ritem count[] = {n};
    if (!read_unit_line_whole(1, l) || !read_unit_line_whole(1, l) || read_list(l, nullptr, count) != list_status::ok ||
        !read_unit_line_whole(1, l) || !read_unit_line_whole(1, l))
      return erroneous_format();
    const auto colon = l.find(':');
    if (colon == std::string::npos) return erroneous_format();
    int type = 0;
    const ritem kind[] = {type};
    // Nothing readable after the colon means type 0, a Q scan.
    if (trim_both(std::string_view(l).substr(colon + 1)).empty() ||
        read_list(std::string_view(l).substr(colon + 1), nullptr, kind) != list_status::ok)
      type = 0;
    float v[7]{};
    const ritem values[] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    if (!read_unit_line_whole(1, l) || !read_unit_line_whole(1, l) || !read_unit_line_whole(1, l)) return erroneous_format();
    (void)read_list(l, nullptr, values);   // the reflection's indices, values 5 to 7
    const float hkl[3] = {v[4], v[5], v[6]};
    p.read_ok = 1;
    const int points = read_2r9_scan(type, n, hkl);
    // read_ok is not touched again on a refusal.
    if (points < 0) return;
    p.nombre_de_points(s) = points;
    p.data_file_features(s).name = scan_label(s, hkl[0], hkl[1], hkl[2]);
  }
  p.current_pattern = p.keep_pattern_index == 1 ? 1 : p.nb_patterns;
  p.y_legend = "Neutrons count (a.u.)";
  get_num_file_on_screen_features();
  p.read_ok = 1;
}

void get_num_file_on_screen_features() {
  auto& p = vexmira_params;
  const int s = p.current_pattern;
  if (s < 1 || s > p.nb_patterns) return;
  if (p.keep_pattern_index == 1) {
    p.nb_patterns_shown = 1;
    p.pattern_features(s).colour = 255;
    p.trace_pattern.fill(0);
    p.trace_pattern(s) = 1;
    user_colours = 1;
  }
  p.sigma(s) = 1;
  p.main_legend = p.data_file_features(s).extra;
  const int m = p.nombre_de_points(s);
  if (m >= 1) {
    p.thmin = p.X(1, s);
    p.thmax = p.X(m, s);
    // The mean spacing: 41 points from 20.00 to 20.80 give 0.02. A single point gives 0 instead of
    // a division by zero.
    p.step = m > 1 ? (p.thmax - p.thmin) / static_cast<float>(m - 1) : 0.0f;
  }
  copy_current_pattern(s);
  for (int i = 1; i <= std::min(m, p.tmp_sigY.size()); ++i) p.tmp_sigY(i) = p.sigY(i, s);
}

void plot_another_hkl(int step, int& last_reached) {
  auto& p = vexmira_params;
  if (p.keep_pattern_index == 1) {
    // The inner max keeps the upper bound at 1 or more, as clamp needs, when there are no
    // patterns. At either end the same pattern is drawn again.
    p.current_pattern = std::clamp(p.current_pattern + step, 1, std::max(p.nb_patterns, 1));
    get_num_file_on_screen_features();
    drawing::dessin();
    return;
  }
  const std::string name(p.data_file_name.trimmed());
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return;
  const std::string digits = name.substr(dot + 1);
  // At most nine digits, so stoi cannot overflow an int.
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return;   // no file number to step from
  const int number = std::stoi(digits) + step;
  // The number is rewritten with three digits: "scan.041" stepped by 1 gives "scan.042".
  const std::string next = name.substr(0, dot + 1) + (number >= 0 && number <= 999 ? fl("(I3.3)", number) : "");
  // Out of numbers or no such file: the current name is kept, and last_reached tells hklrama to
  // end.
  if (number < 0 || number > 999 || !kit::os::file_exists(next)) {
    p.data_file_name = name;
    last_reached = 1;
    return;
  }
  last_reached = 0;
  p.nb_patterns = 0;
  p.nb_patterns_shown = 0;
  p.data_file_format = 57;
  p.data_file_name = next;
  lecture_fichier();
  drawing::dessin();
  if (p.file_infos_window > 0 && kit::rw::window_exists(p.file_infos_window)) drawing::display_file_infos();
  p.extra_pattern = 0;
  automatic_peaks_pattern = 0;
  p.background_list = 0;
}

void select_hkl_dialog_box(int& n) {
  auto& p = vexmira_params;
  using item = kit::rw::dialog_item;
  std::vector<item> items(3);
  items[0].kind = item::list;
  for (int k = 1; k <= p.nb_patterns; ++k) items[0].items.push_back(std::string(p.data_file_features(k).name.trimmed()));
  items[1].kind = item::ok, items[1].caption = "OK";
  items[2].kind = item::cancel, items[2].caption = "Cancel";
  // Cleared first, so each early return below counts as a cancel for select_hkl_reflexion.
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(items, "Select reflexion to plot:") != 1) return;
  const int c = items[0].choice;
  if (c < 1 || c > static_cast<int>(items[0].items.size())) return;
  const std::string& label = items[0].items[static_cast<std::size_t>(c - 1)];
  int number = 0;
  const ritem r[] = {number};
  // For "#12 (" the blank is at 3, so two characters from position 1 are read: "12".
  if (label.size() < 2 || read_list(std::string_view(label).substr(1, label.find(' ') - 1), nullptr, r) != list_status::ok)
    return;
  n = number;
  p.dialog_ok = 1;
}

void select_hkl_reflexion() {
  auto& p = vexmira_params;
  int n = 0;
  select_hkl_dialog_box(n);
  if (p.dialog_ok != 1) return;
  int reached = 0;
  // The chosen number is turned into a step: from pattern 3 to 7 is +4.
  plot_another_hkl(n - p.current_pattern, reached);
}

int proc_stop_hklrama() {
  destroy_button_box();
  // The loops of pause_one_second and hklrama test this flag and leave by themselves.
  vexmira_params.hklrama_stop = 1;
  return 0;
}

void hklrama(std::string_view mode) {
  auto& p = vexmira_params;
  static int direction = 0, end_flag = 0;
  static bool running = false;
  p.hklrama_stop = 0;
  // The step becomes zero, which holds a running browsing on its current scan; the loop itself
  // ends through hklrama_stop.
  if (mode == "stop") {
    direction = 0;
    return;
  }
  direction = mode == "rewind" ? -1 : 1;
  // A rewind or forward while the browsing runs turns it that way.
  if (running) return;
  // The pause dispatches messages, so this function can be entered again from inside its own loop.
  // The flag makes that inner call change the direction and return, and the outer loop reads the
  // new direction on its next pass.
  running = true;
  end_flag = 0;
  for (int pass = 1;; ++pass) {
    plot_another_hkl(direction, end_flag);
    if (pass == 1) {
      destroy_button_box();
      open_button_box();
    }
    if (p.hklrama_stop == 1) break;
    pause_one_second();
    // Tested after the pause, so the last scan stays up for its second before the browsing ends.
    if (p.hklrama_stop == 1 || end_flag == 1 || kit::rw::quitting()) break;
  }
  destroy_button_box();
  running = false;
}

}  // namespace vexmira::readers
