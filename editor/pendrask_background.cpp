// The background sub-dialogs of the Refinement dialog's pattern tab: the
// coefficients of a polynomial, Debye-like or Fourier-cosine background (128)
// and the background points with their interpolation (127), with the import
// of a background file (.bgr).
//
// OK reads every cell first and stores all, or shows why not and stores
// nothing (the dialog stays open). A point background takes at least 2 points
// (linear) or 5 (cubic splines) and at most 200; an import fills the dialog
// and OK stores it; a height's box read back keeps the code word it had (its
// parameter number and multiplier) as every value cell does.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/long_lines.h"
#include "editor/pendrask_codewords.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_refinement_tables.inc"

constexpr int dlg_coef = 128, grid_poly = 1042, grid_debye1 = 1106, grid_debye2 = 1197, grp_poly = 1203,
              grp_debye = 1202;
constexpr int dlg_points = 127, rad_linear = 1198, rad_cubic = 1199, fld_count = 1200, grid_points = 1201,
              btn_import = 1506;
constexpr int btn_refine_all = 1342, btn_fix_all = 1343;
constexpr int first_background_slot = 12;  // background value k is pattern value 12 + k
constexpr std::string_view two_points_text = "You need 2 points as minimum", five_points_text = "You need 5 points as minimum";

// The first range of the table that holds nba gives the wording, so the order of the entries
// matters where ranges overlap. An nba outside all of them leaves only the pattern part of the
// title.
std::string background_title(int nba, int p) {
  for (const auto& t : background_titles)
    if (nba >= t.lo && nba <= t.hi) return std::string(t.text) + "Pattern " + std::to_string(p % 10) + " ";
  return "Pattern " + std::to_string(p % 10) + " ";
}

// One pair of a coefficient grid: the grid, its value column and the background value.
struct coefficient_pair {
  // col is the 1-based column of the value and its box sits at col + 1. k counts background values
  // from 1, so the pattern slot is first_background_slot + k.
  int grid, col, k;
};

// Filling, the bulk buttons and OK all walk this one list, so a cell is read back into the slot it
// was shown from. A change here moves all three together.
std::vector<coefficient_pair> coefficient_layout(int nba) {
  std::vector<coefficient_pair> v;
  auto six = [&](int grid, int first_k, int count) {
    // Value and box columns alternate: with first_k = 13 and count = 6 the values 13 to 18 go to
    // columns 1, 3, 5, 7, 9 and 11, their boxes to columns 2 to 12.
    for (int i = 0; i < count; ++i) v.push_back({grid, 2 * i + 1, first_k + i});
  };
  if (nba == 0) six(grid_poly, 1, 6);
  else if (nba == 1) six(grid_poly, 1, 4);
  else if (nba == -1) {
    // Values 7 to 12 have no cell in this layout, so OK leaves them as they were. The three grids
    // cover pattern slots 13 to 18, 25 to 30 and 31 to 36.
    six(grid_poly, 1, 6);
    six(grid_debye1, 13, 6);
    six(grid_debye2, 19, 6);
  } else if (nba == -3 || nba == -4) {
    // Here the twelve values are consecutive: 1 to 6 in the first grid, 7 to 12 in the second,
    // which are pattern slots 13 to 24.
    six(grid_debye1, 1, 6);
    six(grid_debye2, 7, 6);
  }
  // Any other nba gives an empty list: no value is shown, and OK then writes the pattern back
  // unchanged.
  return v;
}

void state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}

}  // namespace

// The result carries the count in n, positive when each point taken has two numbers and negative
// when at least one has three. An empty name, a file that does not open and a file without points
// all give n = 0.
background_file read_background_file(std::string_view filename) {
  background_file f;
  const std::string name(trim_right(filename));
  if (name.empty()) return f;
  std::ifstream in(name, std::ios::binary);
  if (!in) return f;
  bool coded = false;
  std::string line;
  std::size_t number = 0;
  // A line longer than any line of an input stops the reading, said in a box
  // naming the file: nothing of such a file is taken.
  while (bounded_getline(in, line, name, ++number)) {
    // The stream is binary, so the carriage return of a CR LF line end may still be there and is
    // dropped by hand.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // What stands beyond column 150 is ignored, and a number that crosses the limit is read from
    // its first part only.
    if (line.size() > 150) line.resize(150);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '!') continue;
    std::array<float, 4> reals{};
    std::array<int, 4> ints{};
    int count = 0;
    // string_error is shared state through which getnum reports a failure. It is cleared before
    // the call and put back afterwards, so a line of text in the file does not leave an error
    // behind for the caller.
    const bool was = string_error;
    string_error = false;
    getnum(std::string_view(line).substr(first), reals, ints, count);
    const bool bad = string_error;
    string_error = was;
    // A line that does not read as two or three numbers is passed over and does not stop the
    // import, so headings may stand among the points.
    if (bad || (count != 2 && count != 3)) continue;
    // The test comes before the point is added: a file with exactly max_background_points points
    // is accepted and the next valid line sets too_many. Reading goes on, so the later lines still
    // pass the length check.
    if (static_cast<int>(f.points.size()) == max_background_points) {
      f.too_many = true;
      continue;
    }
    f.points.push_back({reals[0], reals[1], count == 3 ? reals[2] : 0.0f});
    // One line with a code is enough to mark the whole file: 30 points of which one has three
    // numbers give n = -30. The two-number lines among them have code 0.
    if (count == 3) coded = true;
  }
  if (in.fail() && !in.eof()) return background_file{};  // a line over the bound (said)
  // n is still 0 here although points is full, so a caller has to look at too_many before it takes
  // n = 0 as an empty file.
  if (f.too_many) return f;
  f.n = coded ? -static_cast<int>(f.points.size()) : static_cast<int>(f.points.size());
  return f;
}

// Writes straight into the job's pattern, without a dialog. Nba is not touched: the signed count
// is returned for the caller. With too many points nothing is written and the result is 0, the
// same as for a file without points.
int import_background_file(std::string_view filename, int ip) {
  const background_file f = read_background_file(filename);
  if (f.too_many) return 0;
  pcr_pattern& pt = job.pattern(ip);
  for (std::size_t i = 0; i < f.points.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    pt.bkg_pos(k) = f.points[i].position;
    pt.value(first_background_slot + k) = f.points[i].height;
    pt.code(first_background_slot + k) = f.points[i].code;
  }
  return f.n;
}

void subdialog_backgroundpolynomial(int p) {
  pcr_pattern& pt = job.pattern(p);
  // The layout is fixed by the Nba found on opening. This dialog changes values and codes but not
  // Nba.
  const int nba = pt.Nba;
  gui::load_dialog(dlg_coef);
  forget_cells(dlg_coef);
  gui::dialog_title(dlg_coef, background_title(nba, p));
  gui::grid_row_label(dlg_coef, grid_poly, 1, "Coefficients");
  gui::grid_row_label(dlg_coef, grid_debye1, 1, "Coefficents");
  gui::grid_row_label(dlg_coef, grid_debye2, 1, "Coefficents");
  if (nba == 0 || nba == 1) {
    gui::put_text(dlg_coef, nba == 0 ? grp_debye : grp_poly, "");
    state(dlg_coef, grid_debye1, false);
    state(dlg_coef, grid_debye2, false);
    // With nba = 1 only four pairs are in use, columns 1 to 8, so the fifth and sixth pairs are
    // locked.
    if (nba == 1)
      for (int c = 9; c <= 12; ++c) gui::cell_read_only(dlg_coef, grid_poly, c, 1, true);
  } else if (nba == -3 || nba == -4) {
    gui::put_text(dlg_coef, grp_debye, "Background Polynomial");
    gui::put_text(dlg_coef, grp_poly, "");
    state(dlg_coef, grid_poly, false);
  }
  const std::vector<coefficient_pair> pairs = coefficient_layout(nba);
  const param_histogram h;
  for (const auto& c : pairs) {
    const int k = first_background_slot + c.k;
    wgridputcellcodeword(dlg_coef, c.grid, c.col, 1, pt.value(k), getcodecolor(pt.code(k), h), coefficient_format);
  }
  const field_messages on;
  gui::show_dialog(dlg_coef, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_coef) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      wgridactualizecode(dlg_coef, m, 2, coefficient_format);
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    // Button 2 leaves without storing. The edits live only in the cells until button 1 copies
    // them, so there is nothing to undo.
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refpatbackground.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      // The values as they stand in the cells, typed ones included.
      for (const auto& c : pairs)
        if (const auto v = read_cell_value(dlg_coef, c.grid, c.col, 1))
          wgridputcellcodeword(dlg_coef, c.grid, c.col, 1, *v, m.v1 == btn_refine_all ? state_refin : state_fixed,
                               coefficient_format);
    } else if (m.v1 == 1) {
      // The cells are read into a copy of the pattern. One undefined cell drops the whole copy, so
      // the job never holds half of the new coefficients.
      pcr_pattern next = pt;
      bool ok = true;
      for (const auto& c : pairs) {
        const int k = first_background_slot + c.k;
        if (const auto v = read_cell_value(dlg_coef, c.grid, c.col, 1)) next.value(k) = *v;
        else ok = false;
        // next.code(k) still holds the old code word when it goes in, which is what the box is
        // read against. Starting from 0 would lose its parameter number and multiplier.
        wgridgetcellcodeword(dlg_coef, c.grid, c.col + 1, 1, next.code(k));
      }
      if (!ok) {
        error_message(undefined_fields_text);
        continue;
      }
      pt = next;
      break;
    }
  }
  gui::unload_dialog(dlg_coef);
}

namespace {

// The points dialog: the code word of every row (the job's, or the file's
// after an import), what the count field showed.
struct points_dialog {
  int p;
  // Indexed by the 1-based row, entry 0 being unused. It has its full length from the start, so
  // rows added later through the count field already have an entry.
  std::vector<float> codes = std::vector<float>(max_background_points + 1, 0.0f);

  bool linear() const { return gui::get_radio(dlg_points, rad_linear) == rad_linear; }
  // Sets the number of rows as well as their labels, so a change of the count needs only this
  // call.
  void label_rows(int n) const {
    gui::grid_rows(dlg_points, grid_points, n);
    for (int i = 1; i <= n; ++i) {
      std::array<char, 8> b{};
      std::snprintf(b.data(), b.size(), "%3d", i);
      gui::grid_row_label(dlg_points, grid_points, i, b.data());
    }
  }
  // Only linear interpolation offers refinement here: for cubic splines the boxes are locked and
  // both bulk buttons disabled.
  void column_states(bool lin) const {
    gui::column_read_only(dlg_points, grid_points, 3, !lin);
    state(dlg_points, btn_refine_all, lin);
    state(dlg_points, btn_fix_all, lin);
  }
  // Rows 1..n from points (position, height, code); the grid's states by the interpolation.
  void show(const std::vector<background_point>& pts, bool lin) {
    const int n = static_cast<int>(pts.size());
    gui::put_radio(dlg_points, lin ? rad_linear : rad_cubic);
    gui::put_integer(dlg_points, fld_count, n);
    label_rows(n);
    // Column 3 is opened while the rows are filled. column_states at the end gives it the state
    // that fits the interpolation.
    gui::column_read_only(dlg_points, grid_points, 3, false);
    const param_histogram h;
    for (int i = 1; i <= n; ++i) {
      const background_point& b = pts[static_cast<std::size_t>(i - 1)];
      // For cubic splines the box is shown unchecked whatever the code is, so the code word is
      // remembered here and store takes it from codes.
      codes[static_cast<std::size_t>(i)] = b.code;
      wgridputcellrealcolor(dlg_points, grid_points, 1, i, b.position, "", point_format);
      if (lin) {
        wgridputcellcodeword(dlg_points, grid_points, 2, i, b.height, getcodecolor(b.code, h), point_format);
      } else {
        wgridputcellrealcolor(dlg_points, grid_points, 2, i, b.height, "", point_format);
        gui::put_cell_check(dlg_points, grid_points, 3, i, false);
      }
    }
    column_states(lin);
  }
  // With by_box each height follows its own box and refine is ignored; otherwise all rows get the
  // state refine asks for. A row whose height does not read is left as it stands.
  void reput_heights(bool by_box, bool refine) const {
    const int rows = gui::grid_row_count(dlg_points, grid_points);
    for (int i = 1; i <= rows; ++i)
      if (const auto v = read_cell_value(dlg_points, grid_points, 2, i)) {
        const bool on = by_box ? gui::get_cell_check(dlg_points, grid_points, 3, i) : refine;
        wgridputcellcodeword(dlg_points, grid_points, 2, i, *v, on ? state_refin : state_fixed, point_format);
      }
  }
  // An empty count field gives 0, which falls below both minimums and so brings up the message
  // about too few points.
  int count_shown() const {
    const auto n = gui::get_integer(dlg_points, fld_count);
    return n ? static_cast<int>(*n) : 0;
  }
  void import() {
    gui::file_request r;
    r.must_exist = true;
    r.make_current = false;
    r.filters = gui::parse_filters("Background Input File|*.bgr|");
    r.title = "Importing Background File";
    r.initial = (std::string(trim_right(win.LastDirectory)) + win.dir_sep + "*.bgr").substr(0, 250);
    const auto path = gui::choose_file(r);
    if (!path) return;
    // The file goes into the dialog only, not into the job. Both refusals return before show, so
    // the points already in the grid stay as they are.
    const background_file f = read_background_file(*path);
    if (f.too_many) {
      error_message("The background file " + *path + " holds more than " + std::to_string(max_background_points) +
                    " points");
      return;
    }
    if (f.n == 0) {
      error_message("The background file " + *path + " holds no background points");
      return;
    }
    show(f.points, f.n > 0);
  }
  // OK: false (nothing stored, the dialog stays) when a cell does not read or
  // the count does not fit the interpolation.
  bool store() {
    const auto count = gui::get_integer(dlg_points, fld_count);
    if (!count) {
      error_message(undefined_fields_text);
      return false;
    }
    const int n = static_cast<int>(*count);
    const bool lin = linear();
    // The minimum depends on the interpolation: 4 points pass as linear but are refused for cubic
    // splines. The check is needed here too, because switching the radio button with too few
    // points only shows a message.
    if (n < (lin ? 2 : 5)) {
      error_message(lin ? two_points_text : five_points_text);
      return false;
    }
    // Points are collected in a copy, so the early returns inside the loop leave the job
    // untouched.
    pcr_pattern next = job.pattern(p);
    for (int i = 1; i <= n; ++i) {
      const auto pos = read_cell_value(dlg_points, grid_points, 1, i);
      const auto height = read_cell_value(dlg_points, grid_points, 2, i);
      if (!pos || !height) {
        error_message(undefined_fields_text);
        return false;
      }
      // The remembered code is the starting value. For linear interpolation the box then updates
      // it; for cubic splines it is stored as it was.
      float code = codes[static_cast<std::size_t>(i)];
      if (lin) wgridgetcellcodeword(dlg_points, grid_points, 3, i, code);
      next.bkg_pos(i) = *pos;
      next.value(first_background_slot + i) = *height;
      next.code(first_background_slot + i) = code;
    }
    // The sign of Nba carries the interpolation: 30 points are stored as 30 when linear and -30
    // for cubic splines. Opening the dialog again picks the radio button from that sign.
    next.Nba = lin ? n : -n;
    job.pattern(p) = next;
    return true;
  }
};

}  // namespace

void subdialog_backgroundpoints(int p) {
  const pcr_pattern& pt = job.pattern(p);
  gui::load_dialog(dlg_points);
  forget_cells(dlg_points);
  gui::put_colours(dlg_points, fld_count, -1, 65535);  // yellow
  // The lower limit is that of linear interpolation. The 5 points of cubic splines are checked
  // when that button is chosen and again on OK.
  gui::range_integer(dlg_points, fld_count, 2, max_background_points);
  gui::dialog_title(dlg_points, background_title(pt.Nba, p));
  points_dialog d{p};
  // The size of Nba is the number of points whatever its sign. It is capped because show writes
  // codes by row number, and codes has room for max_background_points rows.
  const int n = std::min(std::abs(pt.Nba), max_background_points);
  std::vector<background_point> pts;
  for (int i = 1; i <= n; ++i)
    pts.push_back({pt.bkg_pos(i), pt.value(first_background_slot + i), pt.code(first_background_slot + i)});
  d.show(pts, pt.Nba > 0);
  const field_messages on;
  gui::show_dialog(dlg_points, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_points) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == m.v2) wgridactualizecode(dlg_points, m, 3, point_format);
      if (m.v2 == fld_count) {
        // While the field holds no number the rows stay as they are.
        if (const auto c = gui::get_integer(dlg_points, fld_count)) {
          d.label_rows(static_cast<int>(*c));
          // The lock on the box column is set again after the row count has changed, so that it
          // covers added rows as well.
          if (!d.linear()) gui::column_read_only(dlg_points, grid_points, 3, true);
        }
      } else if (m.v2 == rad_linear && d.linear()) {
        // A refused switch leaves the radio button where the user put it and the column states as
        // they were.
        if (d.count_shown() < 2) {
          error_message(two_points_text);
        } else {
          d.column_states(true);
          // The heights are drawn again from their boxes, since for cubic splines show writes them
          // without the colour of a code.
          d.reput_heights(true, false);
        }
      } else if (m.v2 == rad_cubic && !d.linear()) {
        if (d.count_shown() < 5) error_message(five_points_text);
        else d.column_states(false);
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refpatbackground.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      d.reput_heights(false, m.v1 == btn_refine_all);
    } else if (m.v1 == btn_import) {
      d.import();
    } else if (m.v1 == 1) {
      // A refused OK has already shown its message, and the loop goes on with the cells as typed.
      if (d.store()) break;
    }
  }
  gui::unload_dialog(dlg_points);
}

}  // namespace pendrask
