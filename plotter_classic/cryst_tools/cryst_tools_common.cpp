/*
 * Builds dialog items and reads their texts back into numbers, opens and fills scrolling text
 * windows, writes result files, and gathers the plotter's current peaks into one sorted set. The
 * builder appends items and hands out their indexes, so a caller finds a field after the dialog by
 * the index it was given before it. The number readers touch their target only on success, so a
 * caller can preset a default. The peak set is copied out of the shared vexmira_params, and a
 * failed save stores the answer to its message box there.
 */
#include "plotter_classic/cryst_tools/cryst_tools_common.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/fortran_read.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::cryst_tools {

std::size_t dialog_builder::add(item::kind_t k, std::string caption, std::string text, bool on, bool first) {
  item i;
  i.kind = k;
  i.caption = std::move(caption);
  i.text = std::move(text);
  i.on = on;
  i.group_start = first;
  v.push_back(std::move(i));
  return v.size() - 1;
}

// A number's field: room for the 20 characters any number takes, not for a
// line of text.
std::size_t dialog_builder::number(float x) {
  const std::size_t k = edit_text(macros::transf_variable_text_formate(x));
  v[k].length = 20;
  return k;
}

std::size_t dialog_builder::radios(std::string group, const std::vector<std::string>& captions, int on) {
  add(item::group, std::move(group));
  std::size_t first = 0;
  for (std::size_t k = 0; k < captions.size(); ++k) {
    // on counts from 1 and k from 0: on = 2 lights captions[1], and on = 0 lights none. Only the
    // first button carries the group start, and its index is what radio_on needs.
    const std::size_t i = radio(captions[k], static_cast<int>(k) + 1 == on, k == 0);
    if (k == 0) first = i;
  }
  return first;
}

// Relies on the buttons lying side by side, as radios adds them: with first = 5 and the item at
// index 7 on, the answer is 3.
int dialog_builder::radio_on(std::size_t first, int count) const {
  for (int k = 0; k < count; ++k)
    if (v[first + static_cast<std::size_t>(k)].on) return k + 1;
  return 0;
}

void dialog_builder::buttons() {
  add(item::ok, "OK");
  add(item::cancel, "Cancel");
}

bool blank_text(std::string_view t) { return t.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool read_real(std::string_view t, float& v) {
  // r starts as v, so a read that succeeds without storing a number leaves the value as it was.
  // Infinity and NaN count as failures.
  float r = v;
  if (read_list_reals(t, std::span<float>(&r, 1)) != list_status::ok || !std::isfinite(r)) return false;
  v = r;
  return true;
}

bool read_int(std::string_view t, int& v) {
  int r = v;
  if (read_list_ints(t, std::span<int>(&r, 1)) != list_status::ok) return false;
  v = r;
  return true;
}

int open_text_window(int& old, const std::string& title, double left, double top, double width, double height,
                     bool follow) {
  // The handle may outlive its window, so existence is tested before closing. old is left at 0,
  // and the caller has to store the returned handle itself.
  if (old != 0 && kit::rw::window_exists(old)) kit::rw::destroy_window(old);
  old = 0;
  kit::rw::window_spec w;
  w.follow = follow;
  w.title = title;
  w.left = left;
  w.top = top;
  w.width = width;
  w.height = height;
  const int win = kit::rw::create_window(w);
  return win < 0 ? 0 : win;
}

int show_text_window(const std::string& title, double left, double top, double width, double height,
                     const std::string& content) {
  int none = 0;
  const int win = open_text_window(none, title, left, top, width, height, false);  // shown from its first line
  if (win == 0) return 0;
  // A final line feed adds no empty line to the window; a caller that wants one puts a blank line
  // in content.
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) kit::rw::write_scroll_line(win, line);
  kit::rw::capture_mouse_events(
      win, [](int event, int px, int py, int wnd) { drawing::drag_proc(event, px, py, wnd); }, kit::rw::mouse_text_mark);
  return win;
}

// The text is read back while the temporary still has its own name, and the rename comes last, so
// a reader of path never meets a half-written file.
bool write_through_unit(const std::string& path, std::string& content, const std::function<void(int unit)>& write) {
  const std::string tmp = path + ".tmp~";
  const int unit = unit_find_free(30);
  if (unit < 0 || !unit_open(unit, tmp, unit_mode::write)) return false;
  write(unit);
  unit_close(unit);
  std::string line;
  content.clear();
  if (unit_open(unit, tmp, unit_mode::read)) {
    while (unit_read_line(unit, line)) content += line + "\n";
    unit_close(unit);
  }
  if (!kit::os::rename_file(tmp, path)) {
    kit::os::remove_file(tmp);
    return false;
  }
  return true;
}

bool save_file_or_say(const std::string& path, const std::string& content) {
  if (kit::os::replace_file(path, content)) return true;
  vexmira_params.message_answer = kit::rw::message_box("! Unable to write the " + path + " file !", "Vexmira", 16);
  return false;
}

peak_set current_peak_set() {
  const auto& p = vexmira_params;
  peak_set s;
  const int P = p.nb_patterns;
  // Slots count from 1; one outside the array, or with a negative count, has no points.
  auto points_of = [&](int slot) {
    return slot >= 1 && slot <= p.nombre_de_points.size() ? std::max(0, p.nombre_de_points(slot)) : 0;
  };
  // The automatic search keeps its peaks in the slot it filled (the last in
  // use) and in the peak list, with or without a mouse selection before it.
  if (p.points_selected != 0 || p.peaks_searched != 0) {
    int n = points_of(P);
    if (p.peaks_searched != 0) {
      s.isup = 2;
      n = std::min({n, p.position_pic.size(), p.intensite_pic.size(), p.background_pic.size()});
      for (int i = 1; i <= n; ++i) s.points.push_back({p.position_pic(i), p.intensite_pic(i), p.background_pic(i)});
    } else {
      s.isup = 1;
      n = std::min({n, p.select_point_X.size(), p.select_point_Y.size()});
      for (int i = 1; i <= n; ++i) s.points.push_back({p.select_point_X(i), p.select_point_Y(i), 0.0f});
    }
  } else {
    s.isup = 0;
    // This slot can lie beyond the columns of X, so the column is tested before its count is used;
    // otherwise the set stays empty.
    const int slot = P + 1;
    const int n = slot <= p.X.columns() ? std::min(points_of(slot), p.X.rows()) : 0;
    for (int i = 1; i <= n; ++i) s.points.push_back({p.X(i, slot), 0.0f, 0.0f});
  }
  // In the order of the pattern's angles: d falls as 2theta grows.
  const bool falling = p.x_space == 3;
  // Stable, so points at equal positions keep the order they were stored in.
  std::stable_sort(s.points.begin(), s.points.end(),
                   [falling](const auto& a, const auto& b) { return falling ? a[0] > b[0] : a[0] < b[0]; });
  return s;
}

}  // namespace vexmira::cryst_tools
