// The editor of instrumental resolution files (Templates > "Instrumental
// Resolution File"): a file named without its extension is loaded into a
// tabbed dialog (the constant-wavelength keywords, the time-of-flight keywords
// or the table of half-widths, by its kind), edited and saved again, or built
// from nothing. The job in memory is never touched.
//
// What Save writes is a fixed set of comment and keyword lines, so a file
// saved here reads back here and in the job library's read_irf. A kind of 0
// (a file whose title carries no kind) is not saved: it would replace the
// whole file by its title line. A table of more points, or more resolution
// rows, than the dialog holds is refused at Load, naming the line; the page
// of the file's kind is chosen only once the file has read, so a refused
// file leaves the dialog as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/long_lines.h"
#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_patterns.h"
#include "editor/pendrask_templates.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_templates_tables.inc"

constexpr int dlg_irf = 305, tabs_irf = 1131, pg_cw = 310, pg_tof = 309, pg_table = 308;
constexpr int fld_name = 1460, btn_browse = 1105, btn_load = 1459, btn_save = 1458, fld_title = 1463,
              fld_ireso = 1488, btn_exit = 1486;
// Page 310.
constexpr int chk_jobt = 1501, cmb_job = 1465, chk_prof = 1467, cmb_prof = 1470, grd_shape = 1461, chk_wave = 1466,
              grd_wave = 1469, chk_geom = 1496, cmb_geom = 1499, fld_geom = 1500, chk_cthm = 1494, fld_cthm = 1497,
              chk_rkk = 1495, fld_rkk = 1498, chk_thrg = 1502, grd_thrg = 1503, chk_asym = 1468, grd_asym = 1471,
              chk_uvw = 1484, grd_uvw = 1485;
// Page 309.
constexpr int chk_tofrg = 1504, grd_tofrg = 1505, chk_twoth = 1475, fld_twoth = 1481, chk_d2tof = 1472,
              grd_d2tof = 1480, chk_sigma = 1476, grd_sigma = 1482, chk_gamma = 1477, grd_gamma = 1483,
              chk_d2tot = 1474, grd_d2tot = 1462, chk_alfbe = 1478, grd_alfbe = 1464, chk_alfbt = 1479,
              grd_alfbt = 1473;
// Page 308.
constexpr int fld_points = 1493, grd_points = 1489, table_rows = 30;

constexpr int tcm_profile = 7;        // PROF 7 has no shape values
// A place in the list counts from 1, as get_choice returns it. The event loop tests this place
// while show_cw and cw_text test the profile number, so a change to the profile list must keep
// both constants in step.
constexpr int tcm_option = 10;        // its place in the profile list
// The same limit cuts the title at Load and at Save and bounds the search for "ireso", so a kind
// written beyond character 150 of the first line is not found.
constexpr int max_title = 150;

constexpr std::string_view name_needed = "You need introduce the name of the IRF file";
constexpr std::string_view zero_kind = "Zero value is not permitted";
constexpr std::string_view read_failed = "Error reading IRF File!";
constexpr std::string_view incompatible = "JOBT and IRESO are incompatibles!";
constexpr std::string_view real_format = "(f10.4)";

// A keyword's check box and the controls of its values.
struct keyword_controls {
  int check;
  std::array<int, 2> values;  // 0: none
};
// The order here is the order of the flags show_cw passes to show_flags, which pairs the two by
// index. A keyword added or moved in one must be added or moved in the other.
constexpr std::array<keyword_controls, 9> cw_keywords = {{{chk_jobt, {cmb_job, 0}},
                                                          {chk_prof, {cmb_prof, grd_shape}},
                                                          {chk_wave, {grd_wave, 0}},
                                                          {chk_geom, {cmb_geom, fld_geom}},
                                                          {chk_cthm, {fld_cthm, 0}},
                                                          {chk_rkk, {fld_rkk, 0}},
                                                          {chk_thrg, {grd_thrg, 0}},
                                                          {chk_asym, {grd_asym, 0}},
                                                          {chk_uvw, {grd_uvw, 0}}}};
// JOBT has the same control numbers on pages 309 and 310, so a control is identified by its page
// and number together. The order must match the flags in show_tof.
constexpr std::array<keyword_controls, 9> tof_keywords = {{{chk_jobt, {cmb_job, 0}},
                                                           {chk_tofrg, {grd_tofrg, 0}},
                                                           {chk_twoth, {fld_twoth, 0}},
                                                           {chk_d2tof, {grd_d2tof, 0}},
                                                           {chk_sigma, {grd_sigma, 0}},
                                                           {chk_gamma, {grd_gamma, 0}},
                                                           {chk_d2tot, {grd_d2tot, 0}},
                                                           {chk_alfbe, {grd_alfbe, 0}},
                                                           {chk_alfbt, {grd_alfbt, 0}}}};

// The texts Load showed where the display keeps fewer decimals than Save
// writes (the TWOTH field, the table's cells): a field or cell still holding
// its text saves the value read, so a Load and a Save lose no digits.
struct shown_value {
  // The text as the control gave it back after the value was put, so that it can be compared
  // exactly with the control's text at Save.
  std::string text;
  float value = 0;
};
// The key holds no page, so a control number used here must not stand for a second control on
// another page. Today these are fld_twoth and grd_points.
std::map<std::array<int, 3>, shown_value> shown;  // (control, column, row): column and row 0 for a field

// Column 0 marks a plain field, since grid columns count from 1. The text is fetched again from
// the control rather than formatted here, which keeps any padding or trimming by the control from
// looking like an edit.
void put_shown(int page, int ctl, int col, int row, float v) {
  if (col == 0) {
    gui::put_real(page, ctl, v, real_format);
    shown[{ctl, 0, 0}] = {gui::get_text(page, ctl), v};
  } else {
    gui::put_cell_real(page, ctl, col, row, v, real_format);
    shown[{ctl, col, row}] = {gui::get_cell_text(page, ctl, col, row), v};
  }
}
// The value of a field or cell: the one read when it holds the text shown.
std::optional<float> value_of(int page, int ctl, int col = 0, int row = 0) {
  // An untouched cell is recognised by its text alone. A value of 0.001234 is shown as 0.0012:
  // left as it is, it gives back 0.001234, while typing 0.0013 over it gives 0.0013. Typing 0.0012
  // again counts as no edit.
  const std::string now = col == 0 ? gui::get_text(page, ctl) : gui::get_cell_text(page, ctl, col, row);
  if (const auto s = shown.find({ctl, col, row}); s != shown.end() && s->second.text == now) return s->second.value;
  const auto v = col == 0 ? gui::get_real(page, ctl) : gui::get_cell_real(page, ctl, col, row);
  // A control that holds no number gives nullopt, and the caller decides: tof_text takes 0 for
  // TWOTH, table_text refuses the save.
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

void set_state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}
// Kinds -1, 1, 2 and 3 use page 310, kind 4 the table on page 308, kinds 5 and 6 page 309. Load,
// Save and show_page go by this same split.
bool is_cw(int kind) { return kind == -1 || (kind >= 1 && kind <= 3); }
bool is_tof(int kind) { return kind == 5 || kind == 6; }
// The places 3, 4 and 6 are also tested one by one in read_line, which must change together with
// this.
bool geometry_has_value(int option) { return option == 3 || option == 4 || option == 6; }

// The page of a kind made the one in use; other kinds leave the pages.
void show_page(int kind) {
  int page = 0;
  if (is_cw(kind)) page = pg_cw;
  if (kind == 4) page = pg_table;
  if (is_tof(kind)) page = pg_tof;
  if (page == 0) return;
  // The new page is opened and brought to the front before the others are closed, so the page in
  // front is never one that is being closed.
  gui::tab_state(dlg_irf, tabs_irf, page, true);
  gui::put_tab(dlg_irf, tabs_irf, page);
  for (int p : {pg_cw, pg_tof, pg_table})
    if (p != page) gui::tab_state(dlg_irf, tabs_irf, p, false);
}

// Page 308: the rows of n points open, the rest cleared and locked.
void points_layout(int n) {
  // With no points the grid is locked as a whole and its cells keep their contents. They are
  // cleared only by a later call with a positive count.
  if (n <= 0) {
    set_state(pg_table, grd_points, false);
    return;
  }
  set_state(pg_table, grd_points, true);
  // Each row holds two points, the first in columns 1 to 4 and the second in columns 5 to 8. For 5
  // points, (5 + 1) / 2 gives 3 rows, and columns 5 to 8 of row 3 are closed because there is no
  // sixth point.
  const int used = (n + 1) / 2;
  for (int r = 1; r <= table_rows; ++r)
    for (int c = 1; c <= 8; ++c) {
      const bool open = r <= used && !(r == used && n % 2 == 1 && c >= 5);
      // Lowering the count therefore drops the values of the points beyond it: raising it again
      // opens empty cells, which table_text reports as not defined until they are filled.
      if (!open) gui::clear_cell(pg_table, grd_points, c, r);
      gui::cell_read_only(pg_table, grd_points, c, r, !open);
    }
}

// ---- reading ----

std::string left_adjusted(std::string s) {
  // Tabs count as blanks here. Text of nothing but blanks and tabs comes back empty.
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

template <std::size_t N>
bool read_values(std::string_view text, std::array<float, N>& out, std::size_t n = N) {
  // The values go through a local array so that a line that fails halfway leaves out as it was. n
  // may be smaller than N but never larger, since it is the length of the span over v.
  std::array<float, N> v{};
  if (read_list_reals(text, std::span<float>(v.data(), n)) != list_status::ok) return false;
  // Infinities and NaN are refused even where the list reader accepts them, so they reach neither
  // the dialog nor a saved file.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  for (std::size_t i = 0; i < n; ++i) out[i] = v[i];
  return true;
}
// Returns false and leaves out unchanged when the text has no finite number; read_line uses this
// to keep the keyword's flag unset.
bool read_value(std::string_view text, float& out) {
  std::array<float, 1> v{};
  if (!read_values(text, v)) return false;
  out = v[0];
  return true;
}
std::string first_word(std::string_view text) {
  const std::string t = left_adjusted(std::string(text));
  // With no blank after the word, find_first_of gives npos and substr returns the whole rest. A
  // blank text gives an empty word, which callers test for.
  return t.substr(0, t.find_first_of(" \t"));
}
// Columns count from 1, so col must be at least 1. A line that ends before the column gives an
// empty text instead of an out-of-range substr.
std::string from_column(const std::string& l, std::size_t col) { return col - 1 < l.size() ? l.substr(col - 1) : ""; }

// One line of the file into the buffer; a message when it passes the table's
// or the rows' limits.
std::optional<std::string> read_line(const std::string& raw, int kind, resolution_buffer& b) {
  // Leading blanks go first, so keywords may be indented and the fixed columns used for GEOM count
  // from the keyword. The order of the next test matters too: l[0] is looked at only after the
  // line is known not to be blank.
  const std::string l = left_adjusted(raw);
  if (trim_right(l).empty() || l[0] == '!' || l[0] == '#') return std::nullopt;
  // Five characters are enough for the longest keyword. "RKK 0.25" gives "RKK 0", cut at the blank
  // to "RKK", and rest then starts at that blank. Upper-casing comes after, so lower-case keywords
  // are read as well.
  std::string key = l.substr(0, 5);
  key = key.substr(0, key.find(' '));
  ucase(key);
  const std::string rest = l.substr(key.size());
  if (key == "JOBT") {
    std::string w = first_word(rest);
    if (w.empty()) return std::nullopt;
    // Words are compared on their first four characters, so a longer spelling with the same start
    // is accepted.
    w = w.substr(0, 4);
    ucase(w);
    // The flag is set before the word is looked up. An unknown word therefore leaves the box
    // checked with job 0, which the dialog shows as no choice.
    b.jobt = 1;
    b.job = 0;
    for (std::size_t i = 0; i < jobt_words.size(); ++i)
      if (w == jobt_words[i]) b.job = static_cast<int>(i) + 1;
  } else if (key == "PROF") {
    int number = 0;
    std::array<float, 3> s{};
    // The profile number and the three shape values are read together into locals, and the buffer
    // is changed only when the whole list is read and the shapes are finite.
    const ritem items[] = {ritem(number), ritem(s[0]), ritem(s[1]), ritem(s[2])};
    if (read_list(rest, nullptr, items) == list_status::ok && std::all_of(s.begin(), s.end(), [](float x) {
          return std::isfinite(x);
        })) {
      b.prof = 1;
      b.profile = number;
      b.shape = s;
    }
  } else if (key == "WAVE") {
    if (read_values(rest, b.wave_values)) b.wave = 1;
  } else if (key == "GEOM") {
    std::string w = first_word(rest);
    if (w.empty()) return std::nullopt;
    ucase(w);
    b.geom = 1;
    // As with JOBT, an unknown word still counts as GEOM present, with no choice. A GEOM line
    // without a word returns earlier and changes nothing.
    b.geometry = 0;
    for (std::size_t i = 0; i < geom_words.size(); ++i)
      if (w == geom_words[i]) b.geometry = static_cast<int>(i) + 1;
    // The value where Save puts it: after "GEOM SYNC " and "GEOM TRMF ", after "GEOM PSD ".
    if (b.geometry == 3 || b.geometry == 6) read_value(from_column(l, 11), b.geometry_value);
    // Save writes the word, one blank and then F12.4. "GEOM PSD " is 9 characters, so the value
    // starts at column 10; "GEOM SYNC " is 10, so it starts at column 11. If no number stands
    // there, geometry_value stays as it was and the keyword is still kept.
    if (b.geometry == 4) read_value(from_column(l, 10), b.geometry_value);
  } else if (key == "CTHM") {
    if (read_value(rest, b.cthm_value)) b.cthm = 1;
  } else if (key == "RKK") {
    if (read_value(rest, b.rkk_value)) b.rkk = 1;
  } else if (key == "ASYM") {
    if (read_values(rest, b.asym_values)) b.asym = 1;
  } else if (key == "THRG") {
    // THRG and TOFRG share b.range, and the two flags tell which keyword filled it. If a file has
    // both, the later line's values are kept.
    if (read_values(rest, b.range)) b.thrg = 1;
  } else if (key == "TOFRG") {
    if (read_values(rest, b.range)) b.tofrg = 1;
  } else if (key == "TWOTH") {
    if (read_value(rest, b.twoth_value)) b.twoth = 1;
  } else if (key == "D2TOF") {
    // Kind 5 needs two numbers on this line, any other kind one. This is why the kind must be
    // known before the lines are read.
    if (read_values(rest, b.d2tof_values, kind == 5 ? 2 : 1)) b.d2tof = 1;
  } else if (key == "SIGMA") {
    if (read_values(rest, b.sigma_values)) b.sigma = 1;
  } else if (key == "GAMMA") {
    if (read_values(rest, b.gamma_values)) b.gamma = 1;
  } else if (key == "D2TOT") {
    if (read_values(rest, b.d2tot_values)) b.d2tot = 1;
  } else if (key == "ALFBE") {
    if (read_values(rest, b.alfbe_values)) b.alfbe = 1;
  } else if (key == "ALFBT") {
    if (read_values(rest, b.alfbt_values)) b.alfbt = 1;
  } else {
    // A line that starts with no known keyword is told by how many numbers it has: 1 is the number
    // of points, 3 a point of the table, 6 a resolution row. Lines with another count are passed
    // over without a message.
    std::array<float, 7> v{};
    std::array<int, 7> iv{};
    int n = 0;
    getnum(l, v, iv, n);
    init_err_string();
    if (n == 1) {
      if (iv[0] < 0 || iv[0] > max_irf_points)
        return "a table of " + std::to_string(iv[0]) + " points (at most " + std::to_string(max_irf_points) + ")";
      // b.points is the count the file declares and b.points_read the number of point lines met.
      // show_table goes by the declared count.
      b.points = iv[0];
    } else if (n == 3) {
      // Tested before the store, because points_read is the index of the next free element; at
      // max_irf_points the array is full.
      if (b.points_read == max_irf_points)
        return "more than " + std::to_string(max_irf_points) + " points in the table";
      b.point[static_cast<std::size_t>(b.points_read++)] = {v[0], v[1], v[2]};
    } else if (n == 6) {
      // The same test before the store, here for b.rows. With rows already at the limit, the next
      // six-number line ends the load with a message.
      if (b.rows == max_irf_rows) return "more than " + std::to_string(max_irf_rows) + " resolution rows";
      for (std::size_t c = 0; c < 6; ++c) b.row[static_cast<std::size_t>(b.rows)][c] = v[c];
      ++b.rows;
      // Resolution rows have no keyword of their own, so the first row read is what checks their
      // box on page 310.
      b.uvw = 1;
    }
  }
  return std::nullopt;
}

// ---- showing ----

void put_row(int dlg, int grid, int row, std::span<const float> v) {
  // Grid columns count from 1 and the span from 0, hence the + 1. Cells beyond the span are left
  // alone.
  for (std::size_t c = 0; c < v.size(); ++c)
    gui::put_cell_real(dlg, grid, static_cast<int>(c) + 1, row, v[c]);
}

// A keyword page cleared, every check box set from its flag and the controls
// of its values enabled with it.
template <std::size_t N>
void show_flags(int page, const std::array<keyword_controls, N>& keys, const std::array<int, N>& flags) {
  // keys and flags are matched by position alone; the shared N makes a difference in length a
  // compile error, but not a difference in order.
  for (std::size_t i = 0; i < N; ++i) {
    const keyword_controls& k = keys[i];
    gui::put_check(page, k.check, flags[i] != 0);
    for (int v : k.values) {
      if (v == 0) continue;
      // A combo keeps its choice and is just opened or locked. Other controls are emptied, so that
      // values from the file loaded before do not stay behind an unchecked box. The show function
      // puts the new values after this.
      const auto* f = gui::dialog(page)->find(v);
      if (f && f->spec.kind != kit::res::control_kind::combo) gui::clear_field(page, v);
      set_state(page, v, flags[i] != 0);
    }
  }
}

void show_cw(const resolution_buffer& b) {
  show_flags(pg_cw, cw_keywords, {b.jobt, b.prof, b.wave, b.geom, b.cthm, b.rkk, b.thrg, b.asym, b.uvw});
  if (b.jobt) gui::put_choice(pg_cw, cmb_job, b.job);
  if (b.prof) {
    for (std::size_t i = 0; i < prof_of_option.size(); ++i)
      if (prof_of_option[i] == b.profile) gui::put_choice(pg_cw, cmb_prof, static_cast<int>(i) + 1);
    // show_flags has just opened the shape grid because PROF is present, so for profile 7 it has
    // to be locked again here, and it stays empty.
    if (b.profile == tcm_profile) {
      set_state(pg_cw, grd_shape, false);
    } else {
      put_row(pg_cw, grd_shape, 1, b.shape);
    }
  }
  if (b.wave) put_row(pg_cw, grd_wave, 1, b.wave_values);
  if (b.geom) {
    gui::put_choice(pg_cw, cmb_geom, b.geometry);
    gui::put_real(pg_cw, fld_geom, b.geometry_value, real_format);
  }
  if (b.cthm) gui::put_real(pg_cw, fld_cthm, b.cthm_value, real_format);
  if (b.rkk) gui::put_real(pg_cw, fld_rkk, b.rkk_value, real_format);
  if (b.thrg) put_row(pg_cw, grd_thrg, 1, b.range);
  if (b.asym) put_row(pg_cw, grd_asym, 1, b.asym_values);
  if (b.uvw) {
    // The grid is sized to the rows read before it is filled: a file with one row shows one row.
    // uvw is set only when a row is stored, so b.rows is at least 1 here.
    gui::grid_rows(pg_cw, grd_uvw, b.rows);
    for (int r = 1; r <= b.rows; ++r) {
      gui::grid_row_label(pg_cw, grd_uvw, r, uvw_row_labels[static_cast<std::size_t>(r - 1)]);
      put_row(pg_cw, grd_uvw, r, b.row[static_cast<std::size_t>(r - 1)]);
    }
  }
}

void show_tof(const resolution_buffer& b, int kind) {
  show_flags(pg_tof, tof_keywords,
             {b.jobt, b.tofrg, b.twoth, b.d2tof, b.sigma, b.gamma, b.d2tot, b.alfbe, b.alfbt});
  if (b.jobt) gui::put_choice(pg_tof, cmb_job, b.job);
  if (b.tofrg) put_row(pg_tof, grd_tofrg, 1, b.range);
  // TWOTH is shown with four decimals but saved with five, so it goes through put_shown: 90.12341
  // appears as 90.1234 and is still saved as 90.12341 if not edited.
  if (b.twoth) put_shown(pg_tof, fld_twoth, 0, 0, b.twoth_value);
  // For kind 6 the span has one value, and the second cell stays empty after show_flags cleared
  // the grid.
  if (b.d2tof) put_row(pg_tof, grd_d2tof, 1, std::span<const float>(b.d2tof_values.data(), kind == 5 ? 2 : 1));
  if (b.sigma) put_row(pg_tof, grd_sigma, 1, b.sigma_values);
  if (b.gamma) put_row(pg_tof, grd_gamma, 1, b.gamma_values);
  if (b.d2tot) put_row(pg_tof, grd_d2tot, 1, b.d2tot_values);
  if (b.alfbe) put_row(pg_tof, grd_alfbe, 1, b.alfbe_values);
  if (b.alfbt) put_row(pg_tof, grd_alfbt, 1, b.alfbt_values);
}

void show_table(const resolution_buffer& b) {
  const int n = b.points;
  gui::put_integer(pg_table, fld_points, n);
  gui::clear_field(pg_table, grd_points);
  // k is the row and half the side within it. Point 4 is row 2, half 1: its number goes to column
  // 5 and its three values to columns 6 to 8. With 3 points, row 2 stops after its left side.
  for (int k = 1; 2 * k - 1 <= n; ++k) {
    for (int half = 0; half < 2; ++half) {
      const int point = 2 * k - 1 + half;
      if (point > n) break;
      const auto& p = b.point[static_cast<std::size_t>(point - 1)];
      gui::put_cell_integer(pg_table, grd_points, 1 + 4 * half, k, point);
      for (int c = 0; c < 3; ++c) put_shown(pg_table, grd_points, 2 + 4 * half + c, k, p[static_cast<std::size_t>(c)]);
    }
  }
  // Called after the cells are filled, since it clears and locks what lies beyond n and leaves the
  // filled cells open.
  points_layout(n);
}

// ---- writing ----

float cell_or_zero(int dlg, int grid, int col, int row) {
  // An empty or unreadable cell counts as 0, so a checked keyword is written with its full number
  // of values, as read_values expects when the file is loaded again.
  return static_cast<float>(gui::get_cell_real(dlg, grid, col, row).value_or(0.0));
}
template <std::size_t N>
std::array<float, N> row_of(int dlg, int grid, int row = 1) {
  // N must not exceed the number of columns of the grid, as columns 1 to N are read.
  std::array<float, N> v{};
  for (std::size_t c = 0; c < N; ++c) v[c] = cell_or_zero(dlg, grid, static_cast<int>(c) + 1, row);
  return v;
}
float field_or_zero(int dlg, int ctl) { return static_cast<float>(gui::get_real(dlg, ctl).value_or(0.0)); }

// The job line of a checked JOBT box, or the message of a job kind the file
// kind cannot have.
struct job_line {
  bool refused = false;
  std::string text;
};
job_line jobt_lines(int page, bool tof) {
  job_line j;
  if (!gui::get_check(page, chk_jobt)) return j;
  // A checked box with no job chosen gives just the comment line, which read_line skips, so the
  // file loads again with the box clear.
  j.text = std::string(comment_jobt) + "\n";
  const int option = gui::get_choice(page, cmb_job);
  if (option == 0) return j;
  // Places 1 to 4 of the job list belong to the constant-wavelength kinds and places from 5 to the
  // time-of-flight ones. Choice 5 with tof false gives true != false, so the save is refused;
  // choice 5 with tof true passes.
  if ((option >= 5) != tof) {
    j.refused = true;
    return j;
  }
  j.text += "JOBT " + std::string(jobt_words[static_cast<std::size_t>(option - 1)]) + "\n";
  return j;
}

std::string cw_text(int kind) {
  // The check boxes decide what is written, whatever the locked controls still hold. ffmt ends its
  // own line, so a line feed is added by hand only after comments and bare words.
  std::string t;
  if (gui::get_check(pg_cw, chk_prof)) {
    const int option = gui::get_choice(pg_cw, cmb_prof);
    // No choice in the list is written as profile 0. A choice is a place from 1, so it is lowered
    // by one to index prof_of_option.
    const int number = option >= 1 ? prof_of_option[static_cast<std::size_t>(option - 1)] : 0;
    // For profile 7 these zeros are written, which keeps the PROF line at one number and three
    // values, the list read_line asks for.
    std::array<float, 3> s{};
    if (number != tcm_profile) s = row_of<3>(pg_cw, grd_shape);
    t += std::string(comment_prof) + "\n" + ffmt("('PROF ',I6,3X,3F12.4)", number, s[0], s[1], s[2]);
  }
  if (gui::get_check(pg_cw, chk_wave)) {
    const auto w = row_of<3>(pg_cw, grd_wave);
    t += std::string(comment_wave) + "\n" + ffmt("('WAVE ',3F12.4)", w[0], w[1], w[2]);
  }
  if (gui::get_check(pg_cw, chk_geom)) {
    const int g = gui::get_choice(pg_cw, cmb_geom);
    t += std::string(comment_geom) + "\n";
    if (g >= 1 && g <= 6) {
      const std::string word = "GEOM " + std::string(geom_words[static_cast<std::size_t>(g - 1)]);
      // The value starts one blank after the word, at the columns from_column is given in
      // read_line. This layout and those columns must change together.
      t += geometry_has_value(g) ? ffmt("(A,' ',F12.4)", word, field_or_zero(pg_cw, fld_geom)) : word + "\n";
    }
  }
  if (gui::get_check(pg_cw, chk_thrg)) {
    const auto r = row_of<3>(pg_cw, grd_thrg);
    t += std::string(comment_thrg) + "\n" + ffmt("('THRG ',3F12.4)", r[0], r[1], r[2]);
  }
  if (gui::get_check(pg_cw, chk_cthm))
    t += std::string(comment_cthm) + "\n" + ffmt("('CTHM ',F12.4)", field_or_zero(pg_cw, fld_cthm));
  if (gui::get_check(pg_cw, chk_rkk))
    t += std::string(comment_rkk) + "\n" + ffmt("('RKK ',F12.4)", field_or_zero(pg_cw, fld_rkk));
  if (gui::get_check(pg_cw, chk_asym)) {
    const auto a = row_of<2>(pg_cw, grd_asym);
    t += std::string(comment_asym) + "\n" + ffmt("('ASYM ',2F12.4)", a[0], a[1]);
  }
  if (gui::get_check(pg_cw, chk_uvw)) {
    // Kind -1 differs from the other kinds here in its comment line only; the numbers below are
    // laid out alike.
    t += std::string(kind == -1 ? comment_uvw_eta : comment_uvw) + "\n";
    const auto r1 = row_of<6>(pg_cw, grd_uvw, 1);
    t += ffmt("(6F12.5)", r1);
    // The second row is written when its first cell holds a number, a 0 included. With that cell
    // empty the row is left out, even if later cells are filled.
    if (gui::get_cell_real(pg_cw, grd_uvw, 1, 2)) t += ffmt("(6F12.5)", row_of<6>(pg_cw, grd_uvw, 2));
  }
  return t;
}

std::string tof_text(int kind) {
  std::string t;
  if (gui::get_check(pg_tof, chk_twoth)) {
    t += std::string(comment_twoth) + "\n" + ffmt("('TWOTH ',F14.5)", value_of(pg_tof, fld_twoth).value_or(0.0f));
  }
  if (gui::get_check(pg_tof, chk_tofrg)) {
    const auto r = row_of<3>(pg_tof, grd_tofrg);
    t += std::string(comment_tofrg) + "\n" + ffmt("('TOFRG ',3F12.4)", r[0], r[1], r[2]);
  }
  if (gui::get_check(pg_tof, chk_d2tof)) {
    const auto d = row_of<2>(pg_tof, grd_d2tof);
    // Two values for kind 5 and one for kind 6, the same numbers read_line asks for on a D2TOF
    // line.
    t += kind == 5 ? std::string(comment_d2tof5) + "\n" + ffmt("('D2TOF ',2F14.5)", d[0], d[1])
                   : std::string(comment_d2tof6) + "\n" + ffmt("('D2TOF ',F14.5)", d[0]);
  }
  // The grid is read before the call, checked or not; the box decides only whether its text is
  // added. layout must have as many fields as the array passed with it.
  const auto block = [&](int chk, std::string_view comment, std::string_view layout, auto values) {
    if (gui::get_check(pg_tof, chk)) t += std::string(comment) + "\n" + ffmt(layout, values);
  };
  block(chk_sigma, comment_sigma, "('SIGMA ',3F14.5)", row_of<3>(pg_tof, grd_sigma));
  block(chk_gamma, comment_gamma, "('GAMMA ',3F14.5)", row_of<3>(pg_tof, grd_gamma));
  block(chk_d2tot, comment_d2tot, "('D2TOT ',4F14.5)", row_of<4>(pg_tof, grd_d2tot));
  block(chk_alfbe, comment_alfbe, "('ALFBE ',4F14.5)", row_of<4>(pg_tof, grd_alfbe));
  block(chk_alfbt, comment_alfbt, "('ALFBT ',4F14.5)", row_of<4>(pg_tof, grd_alfbt));
  return t;
}

// The table's lines, or nullopt after the message of a point not defined.
std::optional<std::string> table_text() {
  const int n = static_cast<int>(gui::get_integer(pg_table, fld_points).value_or(0));
  // The count stands alone on its line because read_line knows it by being a single number. The
  // lines after it carry three numbers each and are taken as points.
  std::string t = std::string(comment_points) + "\n" + ffmt("(I4)", n) + std::string(comment_table) + "\n";
  for (int point = 1; point <= n; ++point) {
    // The reverse of the layout in show_table: point 5 is row 3 from column 2, point 6 is row 3
    // from column 6. Columns 1 and 5 hold the point numbers and are not read.
    const int row = (point + 1) / 2, first = point % 2 == 1 ? 2 : 6;
    std::array<float, 3> v{};
    for (int c = 0; c < 3; ++c) {
      const auto x = value_of(pg_table, grd_points, first + c, row);
      if (!x) {
        // An empty cell is not taken as 0 here, unlike on the keyword pages: the first one found
        // ends the save. The message is given here, so the caller returns without another.
        error_message("Point " + std::to_string(point) + " of the table is not defined");
        return std::nullopt;
      }
      v[static_cast<std::size_t>(c)] = *x;
    }
    t += ffmt("(F15.4,2F15.6)", v[0], v[1], v[2]);
  }
  return t;
}

}  // namespace

int type_irf_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A file that cannot be opened gives 0, just as a title without a kind does. load_irf_file opens
  // the file again and tells the two apart.
  if (!in || !bounded_getline(in, line, path, 1)) return 0;  // a first line over the bound is said
  return irf_kind_of(line);
}

int irf_kind_of(std::string_view first_line) {
  // "ireso" is looked for in lower case only, within the part of the line that Load keeps as
  // title.
  std::string line(first_line.substr(0, max_title));
  const std::size_t at = line.find("ireso");
  if (at == std::string::npos) return 0;
  std::string rest = line.substr(at);
  // The number must be read without the word before it: from "test ireso    4" the rest is "ireso
  // 4", and the 4 left after the cut is the kind.
  cutst(rest);
  std::array<float, 2> v{};
  std::array<int, 2> iv{};
  int n = 0;
  getnum(rest, v, iv, n);
  init_err_string();
  // Exactly one number must follow; with none or with two the kind is 0.
  return n == 1 ? iv[0] : 0;
}

std::string read_irf_text(std::string_view text, int kind, resolution_buffer& b) {
  // The buffer is emptied first, so nothing of an earlier file remains. When a message is
  // returned, b holds the lines read so far and should be discarded.
  b = resolution_buffer{};
  int line = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string raw(text.substr(at, end - at));
    at = end + 1;
    // Files with CR LF line ends are accepted: the line feed is dropped by the split and the
    // carriage return here.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // The first line is the title whatever it holds, even if it starts with a comment sign or a
    // keyword. Blank and comment lines are counted, so the number in a message is the line's place
    // in the file.
    if (++line == 1) {
      b.title = left_adjusted(raw).substr(0, max_title);
      continue;
    }
    if (const auto excess = read_line(raw, kind, b)) return "line " + std::to_string(line) + ": " + *excess;
  }
  // An empty result means success. load_irf_file compares this exact message text, so both places
  // must change together.
  return line == 0 ? "no title line" : "";
}

// The file of a name typed in the dialog: the name with ".irf" added, or as
// it stands when it already ends in the extension (in either case).
std::string irf_path(const std::string& name) {
  // The length must exceed 4, so a bare ".irf" is taken as a name and becomes ".irf.irf", while
  // "test.IRF" is kept as typed.
  if (name.size() > 4 && u_case(std::string_view(name).substr(name.size() - 4)) == ".IRF") return name;
  return name + ".irf";
}

void load_irf_file(const std::string& name, int kind) {
  // The buffer replaces the one held only when the whole file has read, so
  // that after a refused file the buffer and the dialog still agree.
  const std::string path = irf_path(name);
  // The optional keeps a file that did not open apart from an empty one; both end in the same
  // read_failed message.
  std::optional<std::string> text;
  if (std::ifstream in(path, std::ios::binary); in) text = std::string(std::istreambuf_iterator<char>(in), {});
  resolution_buffer b;
  const std::string why = text ? read_irf_text(*text, kind, b) : "no title line";
  if (why == "no title line") {
    error_message(read_failed);
    return;
  }
  if (!why.empty()) {
    error_message(path + ", " + why);
    return;
  }
  irf_buffer = b;
  // The remembered texts belong to the file shown before. They are dropped before show_table and
  // show_tof enter the new ones through put_shown.
  shown.clear();
  // A file of kind 0 still loads its title and kind, but the page in front and the values on it
  // stay as they were.
  if (kind != 0) show_page(kind);
  gui::put_text(dlg_irf, fld_title, trim_right(b.title));
  gui::put_integer(dlg_irf, fld_ireso, kind);
  if (is_cw(kind)) show_cw(b);
  if (kind == 4) show_table(b);
  if (is_tof(kind)) show_tof(b, kind);
}

void save_irf_file(const std::string& name) {
  const std::string title(trim_right(gui::get_text(dlg_irf, fld_title).substr(0, max_title)));
  const int kind = static_cast<int>(gui::get_integer(dlg_irf, fld_ireso).value_or(0));
  if (kind == 0) {
    error_message(zero_kind);
    return;
  }
  // A title without "ireso" gets it added: "test" with kind 4 becomes "test ireso    4", from
  // which irf_kind_of reads 4 again. A title that already has the word is written as it stands.
  std::string text = title.find("ireso") != std::string::npos ? title + "\n" : ffmt("(A,' ireso ',I4)", title, kind);
  if (kind != 4) {
    const job_line j = jobt_lines(is_tof(kind) ? pg_tof : pg_cw, is_tof(kind));
    if (j.refused) {
      error_message(incompatible);
      return;
    }
    text += j.text;
  }
  if (is_cw(kind)) text += cw_text(kind);
  if (is_tof(kind)) text += tof_text(kind);
  // The whole text is built before the disk is touched, so a refused job kind or an undefined
  // point leaves the old file unchanged.
  if (kind == 4) {
    const auto t = table_text();
    if (!t) return;
    text += *t;
  }
  // A file the user made read-only is read, never written over (as the job saves).
  const std::string path = irf_path(name);
  if (const std::string why = kit::os::write_refusal(path); !why.empty()) {
    if (why == "the file is read-only")
      error_message("The file " + path + " is read-only: the resolution file is not saved");
    else
      error_message("The resolution file is not saved: " + path + " cannot be written (" + why + ")");
    return;
  }
  std::string reason;
  if (!kit::os::replace_file(path, text, reason))
    error_message("The resolution file " + path + " cannot be written: " + reason);
}

void irf_template() {
  gui::load_dialog(dlg_irf);
  gui::tab_state(dlg_irf, tabs_irf, pg_tof, false);
  gui::tab_state(dlg_irf, tabs_irf, pg_table, false);
  // The value controls of page 310 start locked and open when their box is checked or a file with
  // the keyword is loaded.
  for (const keyword_controls& k : cw_keywords)
    for (int v : k.values)
      if (v) set_state(pg_cw, v, false);
  for (int r = 1; r <= max_irf_rows; ++r)
    gui::grid_row_label(pg_cw, grd_uvw, r, uvw_row_labels[static_cast<std::size_t>(r - 1)]);
  for (int page : {pg_cw, pg_tof}) gui::put_choice(page, cmb_job, 0);  // the lists start with no choice
  gui::put_choice(pg_cw, cmb_prof, 0);
  gui::put_choice(pg_cw, cmb_geom, 0);
  gui::put_integer(dlg_irf, fld_ireso, 1);  // the kind of the page shown first
  // The map outlives the dialog. Without this, a text typed in a new dialog could match one shown
  // in the last and be saved as the old value.
  shown.clear();

  gui::show_dialog(dlg_irf, gui::show_mode::own_loop);
  // Switched on after the dialog has been filled above, and off again before it is unloaded.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  const auto name_field = [] { return std::string(trim_right(gui::get_text(dlg_irf, fld_name))); };
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_irf) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      const int ctl = m.v2;
      // The page in front is needed because the JOBT controls have the same numbers on two pages.
      const int page = gui::get_tab(dlg_irf, tabs_irf);
      if (ctl == fld_ireso) {
        const auto k = gui::get_integer(dlg_irf, fld_ireso);
        if (!k || *k == 0) {
          error_message(zero_kind);
        } else {
          // A kind outside those show_page knows leaves the page in front unchanged.
          show_page(static_cast<int>(*k));
        }
      } else if (ctl == fld_points) {
        points_layout(static_cast<int>(gui::get_integer(pg_table, fld_points).value_or(0)));
      } else if (ctl == cmb_geom && page == pg_cw) {
        set_state(pg_cw, fld_geom, geometry_has_value(gui::get_choice(pg_cw, cmb_geom)));
      } else if (ctl == cmb_prof && page == pg_cw) {
        set_state(pg_cw, grd_shape, gui::get_choice(pg_cw, cmb_prof) != tcm_option);
      } else {
        const auto& keys = page == pg_tof ? tof_keywords : cw_keywords;
        for (const keyword_controls& k : keys) {
          if (k.check != ctl || (page != pg_cw && page != pg_tof)) continue;
          const bool on = gui::get_check(page, ctl);
          for (int v : k.values)
            if (v) set_state(page, v, on);
          // The loop above opened both GEOM controls, so the value field has to be locked again
          // when the chosen geometry takes no value. The order of the two steps matters.
          if (page == pg_cw && ctl == chk_geom && on)
            set_state(pg_cw, fld_geom, geometry_has_value(gui::get_choice(pg_cw, cmb_geom)));
          // The same second step for PROF: the shape grid is closed again when the chosen profile
          // has no shape values.
          if (page == pg_cw && ctl == chk_prof && on)
            set_state(pg_cw, grd_shape, gui::get_choice(pg_cw, cmb_prof) != tcm_option);
        }
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == btn_exit) break;
    if (m.v1 == btn_browse) {
      gui::file_request r;
      r.filters = gui::parse_filters("Name of Instrumental Resolution File|*.irf|");
      r.title = "Template Files for Quorvel";
      r.make_current = false;
      if (const auto chosen = gui::choose_file(r)) {
        const data_file_name n = split_data_file(*chosen);
        gui::put_text(dlg_irf, fld_name, n.name);
      }
    } else if (m.v1 == btn_load) {
      const std::string name = name_field();
      if (name.empty()) {
        error_message(name_needed);
        continue;
      }
      // The kind is read from the first line before the load, because the number of D2TOF values
      // depends on it. type_irf_file takes a full path, while load_irf_file adds the extension
      // itself.
      load_irf_file(name, type_irf_file(irf_path(name)));
    } else if (m.v1 == btn_save) {
      const std::string name = name_field();
      if (name.empty()) {
        error_message(name_needed);
        continue;
      }
      save_irf_file(name);
    }
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_irf);
}

}  // namespace pendrask
