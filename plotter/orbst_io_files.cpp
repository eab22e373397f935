// orbst_io_files: the settings file and the recent-file list.
#include "plotter/orbst_io_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/fortran_read.h"
#include "kit/os/os.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_pending.h"
#include "plotter/orbst_tables.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace {

auto& g = orbst_param_global;

std::string sep() { return g.path_separator.blank() ? std::string("/") : std::string(g.path_separator.view()); }

// I10: right-aligned in ten columns; asterisks when it does not fit.
std::string i10(int v) {
  char b[32];
  std::snprintf(b, sizeof b, "%10d", v);
  std::string s(b);
  return s.size() > 10 ? std::string(10, '*') : s;
}
std::string l3(int v) { return v != 0 ? "  T" : "  F"; }
template <std::size_t N>
std::string ints(const std::array<int, N>& a) {
  std::string s;
  for (int v : a) s += i10(v);
  return s;
}

std::string title_of(int line) {
  for (const settings_title& t : settings_titles)
    if (t.line == line) return t.text;
  return {};
}

// The file's lines, read one at a time, with the step back of a
// sequential formatted file.
struct lines_in {
  std::vector<std::string> l;
  std::size_t next = 0;
  bool get(std::string& s) {
    if (next >= l.size()) return false;
    s = l[next++];
    return true;
  }
  void back() {
    if (next > 0) --next;
  }
};

// Lw: blanks, an optional point, then T or F (either case); a blank field is false.
bool read_logical(std::string_view field, int& v) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) {
    v = 0;
    return true;
  }
  if (field[i] == '.') ++i;
  if (i == field.size()) return false;
  const char c = field[i];
  if (c == 'T' || c == 't') v = 1;
  else if (c == 'F' || c == 'f') v = 0;
  else return false;
  return true;
}

// A line of n I10 fields, then m L3 fields.
bool read_ints(lines_in& in, int* to, int n, int* logicals = nullptr, int m = 0) {
  std::string s;
  if (!in.get(s)) return false;
  std::vector<int> v(static_cast<std::size_t>(n));
  std::vector<ritem> items;
  for (int& x : v) items.emplace_back(x);
  std::string layout = "(" + std::to_string(n) + "I10)";
  if (n > 0 && !read_layout(s, layout, items)) return false;
  std::vector<int> l(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) {
    const std::size_t at = static_cast<std::size_t>(10 * n + 3 * k);
    std::string field = at < s.size() ? s.substr(at, 3) : std::string();
    field.resize(3, ' ');
    if (!read_logical(field, l[k])) return false;
  }
  for (int k = 0; k < n; ++k) to[k] = v[k];
  for (int k = 0; k < m; ++k) logicals[k] = l[k];
  return true;
}

template <std::size_t N>
bool read_text(lines_in& in, text<N>& t) {
  std::string s;
  if (!in.get(s)) return false;
  t = s;
  return true;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace

std::string pref_file_text() {
  std::ostringstream o;
  auto line = [&](std::string_view s) { o << s << "\n"; };
  line(title_of(1));
  line(g.program_name.str() + " " + g.version_text.str() + " " + g.date_text.str());
  line(title_of(3));
  line(l3(g.always_save_context) + l3(g.use_internal_editor));
  line(g.suite_directory.trimmed());
  for (auto* p : {&g.editor_program, &g.browser_program, &g.pdf_reader_program, &g.cif_viewer_program,
                  &g.ps_viewer_program})
    line(p->view());
  line(g.refinement_program.trimmed());
  line(g.console_prefix.trimmed());
  line(title_of(13));
  for (const profile_style_rec& s : g.profile_styles)
    line(i10(s.line_colour) + i10(s.line_style) + i10(s.line_width) + i10(s.marker_colour) + i10(s.marker_type) +
         i10(s.marker_size) + l3(s.match_colour));
  line(title_of(26));
  line(g.title_single.view());
  line(g.title_multi.view());
  line(i10(g.frame_background) + i10(g.frame_foreground) + i10(g.exclreg_colour) + l3(g.show_exclreg));
  line(ints(g.title_text_style));
  line(ints(g.label_x_style));
  line(ints(g.label_y_style));
  line(ints(g.legend_style));
  line(ints(g.scale_x_style));
  line(ints(g.scale_y_style));
  line(title_of(36));
  line(ints(g.ycalc_style));
  line(ints(g.ydif_style));
  line(i10(g.reflections_colour) + i10(g.reflections_width) + l3(g.live_reflections));
  line(i10(g.exclreg_colour) + l3(g.show_exclreg) + l3(g.exclreg_ignore_sides) + l3(g.exclreg_match_foreground) +
       l3(g.hide_negative));
  line(title_of(41));
  line(g.title_contour.view());
  line(ints(g.contour_colours));
  line(i10(g.contour_type) + i10(g.contour_granularity) + i10(g.contour_levels));
  line(ints(g.contour_palette));
  line(title_of(46));
  line(g.title_3d.view());
  line(i10(g.background_3d));
  line(title_of(49));
  line(g.title_3dsurf.view());
  line(ints(g.surface_colours));
  line(i10(g.surface_type));
  line(title_of(53));
  line(i10(g.qv_background) + i10(g.qv_foreground));
  line(l3(g.qv_hide_exclreg));
  line(i10(g.qv_exclreg_colour));
  return o.str();
}

void open_pref_file(std::string_view file_name, int& error, std::string& message) {
  error = 1;
  message.clear();
  lines_in in;
  {
    std::ifstream f{std::string(trim_both(file_name)), std::ios::binary};
    if (!f || !kit::os::file_exists(trim_both(file_name))) {
      message = "Unable to read setting file";
      return;
    }
    std::string s;
    while (std::getline(f, s)) {
      if (!s.empty() && s.back() == '\r') s.pop_back();
      in.l.push_back(s);
    }
  }
  std::string s;
  auto fail = [&](const char* m) {
    message = m;
    return;
  };
  if (!in.get(s)) return fail("Error reading line 1 of header");
  if (!in.get(s)) return fail("Error reading line 2 of header");
  if (!in.get(s)) return fail("Error reading title section enviroment");
  const char* env_error = "Error reading enviroment preferences values";
  int flags[2];
  if (!read_ints(in, nullptr, 0, flags, 2)) return fail(env_error);
  g.always_save_context = flags[0];
  g.use_internal_editor = flags[1];
  if (!read_text(in, g.suite_directory)) return fail(env_error);
  for (auto* p : {&g.editor_program, &g.browser_program, &g.pdf_reader_program, &g.cif_viewer_program,
                  &g.ps_viewer_program})
    if (!read_text(in, *p)) return fail(env_error);
  // Lines 11 and 12 may be missing. Line 11 is the refinement program unless
  // it is the next section's title: a program named otherwise than "quorvex"
  // is still read as the program.
  if (!in.get(s)) return fail(env_error);
  if (s.find('<') == std::string::npos) g.refinement_program = std::string(trim_both(s));
  else in.back();
  if (!in.get(s)) return fail(env_error);
  if (s.find('<') != std::string::npos) in.back();
  else if (!trim_both(s).empty()) g.console_prefix = std::string(trim_both(s));
  if (!in.get(s)) return fail("Error reading title section profiles data");
  for (profile_style_rec& r : g.profile_styles) {
    int v[6], m[1];
    if (!read_ints(in, v, 6, m, 1)) return fail("Error reading setting of profiles data");
    r = {v[0], v[1], v[2], v[3], v[4], v[5], m[0]};
  }
  if (!in.get(s)) return fail("Error reading title section graphic 2D");
  const char* e2d = "Error reading graphic 2D preferences values";
  if (!read_text(in, g.title_single) || !read_text(in, g.title_multi)) return fail(e2d);
  {
    int v[3], m[1];
    if (!read_ints(in, v, 3, m, 1)) return fail(e2d);
    g.frame_background = v[0], g.frame_foreground = v[1], g.exclreg_colour = v[2], g.show_exclreg = m[0];
  }
  if (!read_ints(in, g.title_text_style.data(), 5) || !read_ints(in, g.label_x_style.data(), 5) ||
      !read_ints(in, g.label_y_style.data(), 5) || !read_ints(in, g.legend_style.data(), 4) ||
      !read_ints(in, g.scale_x_style.data(), 5) || !read_ints(in, g.scale_y_style.data(), 5))
    return fail(e2d);
  const char* eprf = "Error reading PRF preferences values";
  if (!in.get(s)) return fail(eprf);
  if (!read_ints(in, g.ycalc_style.data(), 5) || !read_ints(in, g.ydif_style.data(), 5)) return fail(eprf);
  {
    int v[2], m[1];
    if (!read_ints(in, v, 2, m, 1)) return fail(eprf);
    g.reflections_colour = v[0], g.reflections_width = v[1], g.live_reflections = m[0];
    int c[1], f[4];
    if (!read_ints(in, c, 1, f, 4)) return fail(eprf);
    g.exclreg_colour = c[0], g.show_exclreg = f[0], g.exclreg_ignore_sides = f[1];
    g.exclreg_match_foreground = f[2], g.hide_negative = f[3];
  }
  const char* econ = "Error reading graphic 2D contour preferences values";
  if (!in.get(s) || !read_text(in, g.title_contour) || !read_ints(in, g.contour_colours.data(), 4)) return fail(econ);
  {
    int v[3];
    if (!read_ints(in, v, 3)) return fail(econ);
    g.contour_type = v[0], g.contour_granularity = v[1], g.contour_levels = v[2];
  }
  if (!read_ints(in, g.contour_palette.data(), 20)) return fail(econ);
  const char* e3d = "Error reading graphic 3D preferences values";
  if (!in.get(s) || !read_text(in, g.title_3d) || !read_ints(in, &g.background_3d, 1)) return fail(e3d);
  const char* esurf = "Error reading graphic 3D Surface preferences values";
  if (!in.get(s) || !read_text(in, g.title_3dsurf) || !read_ints(in, g.surface_colours.data(), 4) ||
      !read_ints(in, &g.surface_type, 1))
    return fail(esurf);
  const char* eqv = "Error reading QuickView preferences values";
  {
    int v[2], m[1];
    if (!in.get(s) || !read_ints(in, v, 2)) return fail(eqv);
    g.qv_background = v[0], g.qv_foreground = v[1];
    if (!read_ints(in, nullptr, 0, m, 1)) return fail(eqv);
    g.qv_hide_exclreg = m[0];
    if (!read_ints(in, &g.qv_exclreg_colour, 1)) return fail(eqv);
  }
  error = 0;
}

void save_pref_file(int& error, std::string& message, std::string_view mode) {
  error = 1;
  message.clear();
  std::string dir;
  if (trim_both(mode) == "local") dir = kit::os::cwd();
  else if (!g.suite_directory.blank()) dir = g.suite_directory.str();
  else dir = g.start_directory.str();
  const std::string path = dir + sep() + g.settings_file_name.str();
  if (!kit::os::replace_file(path, pref_file_text())) {
    message = "Unable to write setting file";
    return;
  }
  error = 0;
}

void load_menulistfile() {
  const std::string path = g.start_directory.str() + sep() + g.recent_list_file_name.str();
  if (!kit::os::file_exists(path)) return;
  std::ifstream f(path, std::ios::binary);
  if (!f) return;
  std::string s;
  for (int k = 0; k < 5 && std::getline(f, s); ++k) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    g.recent_files[k] = s;
  }
}

void save_menulistfile() {
  const std::string path = g.start_directory.str() + sep() + g.recent_list_file_name.str();
  std::string content;
  for (const auto& e : g.recent_files) content += e.str() + "\n";
  kit::os::replace_file(path, content);
}

void menulistfileadd(std::string_view file_name) {
  const text<200> name(trim_right(file_name));
  int k = 0;
  for (int i = 0; i < 5; ++i)
    if (g.recent_files[i].trimmed() == name.trimmed()) k = i + 1;
  if (k == 0) {
    for (int i = 4; i > 0; --i) g.recent_files[i] = g.recent_files[i - 1];
    g.recent_files[0] = name;
  } else if (k > 1) {
    g.recent_files[k - 1] = g.recent_files[0];
    g.recent_files[0] = name;
  }
}

void menuitemfileopen(std::string_view file_name) {
  const std::string_view name = trim_right(file_name);
  if (name.empty()) {
    error_message("Bad name: len_trim=0");
    return;
  }
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    error_message("Bad name: without extension");
    return;
  }
  // Extensions are compared without regard to case, so that ".Dat" reopens;
  // every extension of the data-file dialog's filter opens a data file.
  const std::string ext = lower(name.substr(dot, 10));
  if (ext == ".buf") open_buf_file(name);
  else if (ext == ".prf") open_prf_file(name);
  else if (ext == ".dat" || ext == ".uxd" || ext == ".sub" || ext == ".udf" || ext == ".csv" || ext == ".xrdml" ||
           ext == ".bac")
    open_data_file(name);
  else error_message("Unknown file extension");
}

}  // namespace vexmira2006
