// The dialogs of the plot's look: the frame width, the frame lines and tick
// marks, the graduation counts, the grid and graduation labels; the X limits,
// the page orientation of the exports and the step of the 3D lines; the
// excluded regions and the reference lines; the reflection labels; the
// legend texts and where the legends stand.
#include <algorithm>
#include <charconv>
#include <system_error>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
// The dialogs share their settings through this one global parameter object: a dialog shows its
// fields and writes them back, and the drawing code called afterwards receives no arguments.
auto& P() { return vexmira_params; }
// Rotation angles up to this size count as zero in the test on a centred main legend.
constexpr float eps = 1.0e-6f;

// Only the value 1 of log_file_on lets a line through, so callers can format and pass lines
// without testing the flag themselves.
void log_line(const std::string& l) {
  if (P().log_file_on == 1) write_log_file(l);
}
std::string line(std::string s) { return macros::line_of(std::move(s)); }
item label(std::string caption) {
  item it;
  it.kind = item::label, it.caption = std::move(caption);
  return it;
}
// The length is the most characters the field is given: legends use the default 256, numbers pass
// 16 and scroll bar values 4.
item edit(std::string text, int length = 256) {
  item it;
  it.kind = item::edit, it.text = std::move(text), it.length = length;
  return it;
}
item check(std::string caption, bool on) {
  item it;
  it.kind = item::check, it.caption = std::move(caption), it.on = on;
  return it;
}
// The shortest text that reads back as the value (0.6, not 0.60000002).
std::string number_text(float v) {
  char buf[32];
  // The plain to_chars overload picks the shortest digits that read back to the same float. It
  // writes no closing zero, so the string is built from the two pointers.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : macros::transf_variable_text_formate(v);
}
// The next row number of a dialog's items: what is given it shares one line.
int next_row(const std::vector<item>& items) {
  // Rows count from 1: a list with no row set yet gives 1, and a list whose highest row is 3 gives
  // 4, even if that row is not the last item.
  int r = 0;
  for (const item& it : items) r = std::max(r, it.row);
  return r + 1;
}
// A field left blank reads as the given text.
void blank_as(item& it, const char* t) {
  // Only a field of nothing but blanks is replaced; any other text stays exactly as typed, blanks
  // around it included.
  if (trim_both(it.text).empty()) it.text = t;
}

// The dialogs that keep their items from one use to the next.
struct kept_items {
  // Each list is empty until its dialog first opens. The dialog then fills it from the parameters,
  // and later uses show the items as they were left, so an empty list is the signal to build it
  // again.
  std::vector<item> grid, graduation_labels, orientation, lines_3d, regions, reflexion_one, reflexion_phases;
  int lines_3d_range = 0;
};
// One instance serves the whole program, so two openings of the same dialog work on the same
// items.
kept_items kept;

// A scroll bar row: the label and the bar, whose value is a number field (a
// field shows its value itself: no text of it beside).
void bar_row(std::vector<item>& items, const std::string& caption, int value) {
  // The row is taken before the two items are added, then given to both, so the label and its
  // field stand on one line.
  const int row = next_row(items);
  items.push_back(label(caption));
  items.push_back(edit(std::to_string(value), 4));
  // Each call adds exactly two items, the label and then the field. Callers rely on this: the
  // field of row k, counted from 0, is item 2k + 1.
  for (std::size_t k = items.size() - 2; k < items.size(); ++k) items[k].row = row;
}
// The bar's value after OK, held in its range; unreadable keeps the old one.
int bar_value(const item& it, int old, int most) {
  // With a top of 9, "12" gives 9 and "-3" gives 0. A text that does not read returns the old
  // value as it is, without holding it to the range.
  int v = old;
  if (!read_whole_field(it.text, v, false)) return old;
  return std::clamp(v, 0, most);
}

// The frame rows of the frame-features dialog.
struct frame_row {
  const char* caption;
  const char* log_label;
  // A pointer to member lets one table drive the showing, the storing and the logging of a
  // parameter, so a new row needs no code of its own in those loops.
  int params::*field;
};
// The order of the rows fixes the item numbers in the dialog. A change in their number must also
// be made in the loop bound 9 and in the offset 18 of dialog_box_frame_features.
const frame_row frame_rows[9] = {
    {"Frame line thickness:", "Frame line thickness   :", &params::frame_line_thickness},
    {"Major X tics thickness:", "Major X tics thickness :", &params::major_x_tic_thickness},
    {"Major Y tics thickness:", "Major Y tics thickness :", &params::major_y_tic_thickness},
    {"Minor X tics thickness:", "Minor X tics thickness :", &params::minor_x_tic_thickness},
    {"Minor Y tics thickness:", "Minor Y tics thickness :", &params::minor_y_tic_thickness},
    {"Major X tics length:", "Major X tics length    :", &params::major_x_tic_length},
    {"Major Y tics length:", "Major Y tics length    :", &params::major_y_tic_length},
    {"Minor X tics length:", "Minor X tics length    :", &params::minor_x_tic_length},
    {"Minor Y tics length:", "Minor Y tics length    :", &params::minor_y_tic_length},
};
struct side_row {
  const char* caption;
  const char* log_label;
  int params::*field;
};
// These on/off rows come after the nine number rows, and their check boxes are items 18 to 21.
const side_row side_rows[4] = {
    {"Draw down X line", "Draw down  X line    : ", &params::draw_bottom_x_line},
    {"Draw up X line", "Draw up    X line    : ", &params::draw_top_x_line},
    {"Draw left Y line", "Draw left  Y line    : ", &params::draw_left_y_line},
    {"Draw right Y line", "Draw right Y line    : ", &params::draw_right_y_line},
};
}  // namespace

// Empties the kept lists, so that the next opening of each of those dialogs builds its items from
// the current parameters. Without this call a parameter changed elsewhere does not show in a list
// already built.
void forget_kept_dialog_items() { kept = {}; }

// Copies the value of field k into the caption of the item after it, so item k + 1 must be the
// text that belongs to the bar. An index without such a neighbour changes nothing, and the result
// is 1 on every path.
int horiz_scroll_proc(int, std::vector<kit::rw::dialog_item>& items, int k) {
  if (k < 0 || k + 1 >= static_cast<int>(items.size())) return 1;
  int v = 0;
  // A field that does not read counts as 0, so the caption still gets a number.
  if (!read_whole_field(items[static_cast<std::size_t>(k)].text, v, true)) v = 0;
  items[static_cast<std::size_t>(k) + 1].caption = line(ffmt("(I4)", v));
  // The items are redrawn only when this very list, compared by address, belongs to the dialog on
  // screen; otherwise only the caption in memory changes.
  if (kit::rw::current_dialog_items() == &items) {
    kit::rw::update_dialog_item(static_cast<std::size_t>(k) + 1);
    kit::rw::update_dialog_item(static_cast<std::size_t>(k));
  }
  return 1;
}

// ---- Frame and graduations ----

void dialog_box_frame_width() {
  // The field shows frame_width, while OK stores into frame_width_read and set_frame_width, from
  // which the redraw takes the new width.
  auto& p = P();
  std::vector<item> items = {label("Frame width [0.2-0.8]: "), edit(line(ffmt("(F4.2)", p.frame_width)), 16)};
  add_ok_cancel(items);
  const bool ok = kit::rw::dialog_box(items, "") == 1;
  // A blank field becomes "0.0", which is below the range and so ends up as 0.7 after OK.
  blank_as(items[1], "0.0");
  p.dialog_ok = 0;
  if (ok) {
    float v = 0;
    if (!read_real_field(items[1].text, v, true)) return;
    // A width outside the range is not moved to the nearest limit but replaced by 0.7: both 0.95
    // and 0.1 give 0.7, while 0.8 itself stays.
    if (v > 0.8f || v < 0.2f) v = 0.7f;
    // The width the next redraw takes.
    p.frame_width_read = v;
    p.set_frame_width = v;
    p.dialog_ok = 1;
  }
  // This line is also reached after Cancel and then logs the width still in force; dialog_ok tells
  // the caller which button it was.
  log_line(line(ffmt("(5X,A,F6.3)", ". frame width = ", p.frame_width_read)));
}

// Both tables are walked in the same order to build, read back and log the dialog, which is what
// keeps each item matched to its parameter. No redraw is started here; the caller learns of the OK
// from dialog_ok.
void dialog_box_frame_features() {
  auto& p = P();
  std::vector<item> items;
  for (const auto& r : frame_rows) bar_row(items, r.caption, p.*r.field);
  for (const auto& s : side_rows) items.push_back(check(s.caption, p.*s.field != 0));
  add_ok_cancel(items);
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(items, "Select frame features:") == 1) {
    p.dialog_ok = 1;
    // Field k is item 2k + 1: "Major X tics length", row 5, is read from item 11. The present
    // value is passed in as the one to keep when the text does not read.
    for (std::size_t k = 0; k < 9; ++k) p.*frame_rows[k].field = bar_value(items[2 * k + 1], p.*frame_rows[k].field, 9);
    // The nine rows before take 18 items, two each, so the first check box is item 18.
    for (std::size_t k = 0; k < 4; ++k) p.*side_rows[k].field = items[18 + k].on ? 1 : 0;
  }
  // The block is written after Cancel as well and then lists the features unchanged.
  if (p.log_file_on != 1) return;
  write_log_file("> New frame features:");
  for (const auto& r : frame_rows) write_log_file(line(ffmt("(5X,A,I4)", std::string(r.log_label) + " ", p.*r.field)));
  for (const auto& s : side_rows)
    write_log_file(line(ffmt("(5X,2A)", s.log_label, p.*s.field != 0 ? "yes" : "no")));
}

// A major count of 0 stands for automatic graduations, both in the fields and in the stored
// parameters.
void dialog_box_graduations() {
  auto& p = P();
  std::vector<item> items;
  // Under automatic graduation the field shows 0 in place of the stored count, so pressing OK
  // without a change keeps the axis automatic.
  bar_row(items, "Number of major X intervals: ", p.auto_x_graduations != 0 ? 0 : p.nb_major_x_intervals);
  bar_row(items, "Number of major Y intervals: ", p.auto_y_graduations != 0 ? 0 : p.nb_major_y_intervals);
  bar_row(items, "Number of minor X intervals: ", p.nb_minor_x_intervals);
  bar_row(items, "Number of minor Y intervals: ", p.nb_minor_y_intervals);
  add_ok_cancel(items);
  if (kit::rw::dialog_box(items, "Select numbers of X and Y graduations:") == 1) {
    // The fields are the odd items 1, 3, 5 and 7, because each row is a label followed by its
    // field. Counts are held to 0 - 10.
    p.nb_major_x_intervals = bar_value(items[1], p.nb_major_x_intervals, 10);
    p.nb_major_y_intervals = bar_value(items[3], p.nb_major_y_intervals, 10);
    p.nb_minor_x_intervals = bar_value(items[5], p.nb_minor_x_intervals, 10);
    p.nb_minor_y_intervals = bar_value(items[7], p.nb_minor_y_intervals, 10);
    // The flag follows from the count just stored: 0 turns automatic graduation on and 5 turns it
    // off. It must come after the counts are read and before the redraw that uses it.
    p.auto_x_graduations = p.nb_major_x_intervals == 0 ? 1 : 0;
    p.auto_y_graduations = p.nb_major_y_intervals == 0 ? 1 : 0;
    drawing::dessin();
  }
  log_line(line(ffmt("(A,2I3)", "> Number of major X and Y intervals: ", p.nb_major_x_intervals, p.nb_major_y_intervals)));
  log_line(line(ffmt("(A,2I3)", "> Number of minor X and Y intervals: ", p.nb_minor_x_intervals, p.nb_minor_y_intervals)));
}

// The check boxes take the grid flags only when the list is built. After a Cancel the flags are
// untouched, but the boxes keep what the user set and show it at the next opening.
void dialog_box_grille() {
  auto& p = P();
  if (kept.grid.empty()) {
    kept.grid = {check("X Grid", p.x_grid != 0), check("Y Grid", p.y_grid != 0)};
    add_ok_cancel(kept.grid);
  }
  auto& items = kept.grid;   // as the user left them, whatever the button
  if (kit::rw::dialog_box(items, "- Plot Grid -") != 1) return;
  p.x_grid = items[0].on ? 1 : 0;
  p.y_grid = items[1].on ? 1 : 0;
  drawing::dessin();
}

// Both boxes start checked when the list is built, whatever the two parameters hold at that time.
// The parameters change only on OK, just before the redraw.
void dialog_box_write_grad() {
  auto& p = P();
  if (kept.graduation_labels.empty()) {
    kept.graduation_labels = {check("Write X graduations", true), check("Write Y graduations", true)};
    add_ok_cancel(kept.graduation_labels);
  }
  auto& items = kept.graduation_labels;   // as the user left them, whatever the button
  if (kit::rw::dialog_box(items, "- Write graduations -") != 1) return;
  p.write_x_graduations = items[0].on ? 1 : 0;
  p.write_y_graduations = items[1].on ? 1 : 0;
  drawing::dessin();
}

// ---- Plot window ----

void dialog_box_focus() {
  auto& p = P();
  auto caption = [](const char* what, float v) {
    std::string c = std::string(what) + "(" + std::string(trim_both(number_text(v))) + ") : ";
    // Long numbers can stretch the caption, so it is cut at 32 characters; the end, with its
    // bracket and colon, goes first.
    if (c.size() > 32) c.resize(32);
    return c;
  };
  std::vector<item> items = {label(caption("Xmin ", p.data_xmin)), edit(number_text(p.plot_x_min)),
                             label(caption("Xmax ", p.data_xmax)), edit(number_text(p.plot_x_max))};
  add_ok_cancel(items);
  const bool ok = kit::rw::dialog_box(items, "Select X plot extrema:") == 1;
  blank_as(items[1], "0.0");
  blank_as(items[3], "0.0");
  // The redraw keeps an X window held by keep_focus_limits.
  p.x_window_from_file = p.keep_focus_limits = 0;
  // After Cancel both flags stay at 0, so closing the dialog this way also lets go of an X window
  // held from before, though the limits keep their numbers.
  if (!ok) return;
  p.x_window_from_file = p.keep_focus_limits = 1;
  // The fields are read straight into the plot limits, Xmin first, and a field that does not read
  // ends the dialog before any redraw.
  if (!read_real_field(items[1].text, p.plot_x_min, true)) return;
  if (!read_real_field(items[3].text, p.plot_x_max, true)) return;
  // The order matters: the limits go through their test first, then the Y positions and the Y
  // range are worked out for the new window, and the redraw comes last.
  macros::test_min_max(p.plot_x_min, p.plot_x_max, p.plot_y_min, p.plot_y_max);
  if (p.fmt_prf != 0) treatment::position_y3y4();
  drawing::calcul_yextrema_range();
  log_line(line(ffmt("(18X,A,2F10.4)", "X:", p.plot_x_min, p.plot_x_max)));
  drawing::dessin();
}

// The two choices are radio buttons of one group, so reading the first is enough to know the
// other. There is an OK button but no Cancel, and nothing is redrawn.
void orientation_box() {
  auto& p = P();
  if (kept.orientation.empty()) {
    item landscape;
    landscape.kind = item::radio, landscape.caption = "Lanscape", landscape.on = p.landscape != 0;
    // The first button opens the group, and the second belongs to it because it sets no start of
    // its own.
    landscape.group_start = true;
    item portrait;
    portrait.kind = item::radio, portrait.caption = "Portrait (Half)", portrait.on = p.landscape == 0;
    item ok;
    ok.kind = item::ok, ok.caption = "OK";
    kept.orientation = {landscape, portrait, ok};
  }
  auto& items = kept.orientation;   // as the user left them, whatever the button
  if (kit::rw::dialog_box(items, "      Orientation") != 1) return;
  p.landscape = items[0].on ? 1 : 0;
}

// The step may run from 1 to one less than the number of points of the last pattern, and 0 turns
// the 3D lines off. With 500 points the title offers 1-499.
void dialog_box_3dlines_step() {
  auto& p = P();
  const int last = p.nb_patterns;
  // The arrays count from 1. A pattern number outside the array gives 0 points instead of an
  // access beyond its end.
  const int n = last >= 1 && last <= p.nombre_de_points.size() ? p.nombre_de_points(last) : 0;
  if (kept.lines_3d.empty()) {
    // A step never set would show as 0, which means no 3D lines, so the first opening proposes 1.
    if (p.step_3d_lines == 0) p.step_3d_lines = 1;
    kept.lines_3d = {edit(std::to_string(p.step_3d_lines), 16)};
    kept.lines_3d_range = n - 1;
    add_ok_cancel(kept.lines_3d);
  }
  std::string title = line(ffmt("(A,I6,A)", "Enter the step to plot 3D lines (1-", n - 1, "): "));
  title = std::string(trim_right(title));
  // The dialog works on a copy that is put back after a blank field is filled with "0", so the
  // text is kept after Cancel too.
  std::vector<item> items = kept.lines_3d;
  const bool ok = kit::rw::dialog_box(items, title) == 1;
  blank_as(items[0], "0");
  kept.lines_3d = items;
  p.dialog_ok = 0;
  if (!ok) return;
  p.dialog_ok = 1;
  if (!read_whole_field(items[0].text, p.step_3d_lines, true)) return;
  // The flag is decided on the step as typed, before the next line lowers it: with 500 points, 800
  // turns the lines on and is stored as 499.
  p.plot_3d_lines = p.step_3d_lines > 0 ? 1 : 0;
  if (p.step_3d_lines > n - 1) p.step_3d_lines = n - 1;
}

// ---- Excluded regions and reference lines ----

void dialog_box_excluded_regions() {
  auto& p = P();
  // The count of the regions sizes the list (never below none, above ten).
  const int regions = std::clamp(p.nb_excluded_regions, 0, 10);
  // The list holds two headings, three items for each region and the two buttons: 2 regions give
  // 10 items.
  const std::size_t count = 3 * static_cast<std::size_t>(regions) + 4;
  // A different size means that the number of regions has changed, so the list is built again from
  // the stored limits. With the same size the texts of the last use are shown.
  if (kept.regions.size() != count) {
    kept.regions = {label("Lower limit"), label("Upper limit")};
    for (int i = 1; i <= regions; ++i) {
      // A region beyond the end of the stored array starts at 0, which lets the list be built
      // before the arrays are allocated.
      const float lo = i <= p.angle_min_zone_exclue.size() ? p.angle_min_zone_exclue(i) : 0.0f;
      const float hi = i <= p.angle_max_zone_exclue.size() ? p.angle_max_zone_exclue(i) : 0.0f;
      kept.regions.push_back(label(std::to_string(i)));
      kept.regions.push_back(edit(number_text(lo), 16));
      kept.regions.push_back(edit(number_text(hi), 16));
    }
    add_ok_cancel(kept.regions);
  }
  std::vector<item> items = kept.regions;
  p.dialog_ok = 0;
  const bool ok = kit::rw::dialog_box(items, "Enter excluded regions limits:") == 1;
  // The items are kept before the button is looked at and before blanks are filled in, so the next
  // opening shows the fields just as they were left.
  kept.regions = items;
  if (!ok) return;
  p.dialog_ok = 1;
  // Both arrays must have their places before the loop takes references to elements up to number
  // 10.
  if (p.angle_min_zone_exclue.size() < 100) p.angle_min_zone_exclue.allocate(100);
  if (p.angle_max_zone_exclue.size() < 100) p.angle_max_zone_exclue.allocate(100);
  for (int i = 1; i <= regions; ++i) {
    // Region i has its label at 3i - 1, its lower limit at 3i and its upper limit at 3i + 1; for
    // region 1 these are items 2, 3 and 4.
    auto& lo_item = items[static_cast<std::size_t>(3 * i)];
    auto& hi_item = items[static_cast<std::size_t>(3 * i + 1)];
    blank_as(lo_item, "0.0");
    blank_as(hi_item, "0.0");
    float& lo = p.angle_min_zone_exclue(i);
    float& hi = p.angle_max_zone_exclue(i);
    // The references point into the arrays, so each limit is stored as soon as it is read, and the
    // regions before one that fails keep their new limits.
    if (!read_real_field(lo_item.text, lo, true)) return;
    if (!read_real_field(hi_item.text, hi, true)) return;
    // Limits typed the wrong way round are put in order: 40 and 30 are stored as 30 and 40.
    if (lo > hi) std::swap(lo, hi);
  }
  p.hide_excluded_regions = 1;
}

// An argument that begins with Y or y picks the horizontal line; everything else, an empty
// argument included, picks the vertical one. The references chosen below let one body serve both.
void select_xy_line_value(std::string_view arg) {
  auto& p = P();
  const bool horizontal = !arg.empty() && (arg[0] == 'Y' || arg[0] == 'y');
  const float lower = horizontal ? p.axis_ymin : p.axis_x_origin;
  const float upper = horizontal ? p.axis_y_end : p.axis_x_end;
  std::string low(trim_both(number_text(lower)));
  // The lower limit is cut at 17 characters and the whole caption at 32, so a long first number
  // still leaves some room for what follows it.
  if (low.size() > 17) low.resize(17);
  std::string caption = std::string("Enter ") + (horizontal ? "Y" : "X") + " value (" + low + " - " +
                        std::string(trim_both(number_text(upper))) + ") : ";
  if (caption.size() > 32) caption.resize(32);
  float& value = horizontal ? p.horizontal_line_y : p.vertical_line_x;
  int& on = horizontal ? p.horizontal_line_on : p.vertical_line_on;
  std::vector<item> items = {label(caption), edit(number_text(value), 16),
                             check(horizontal ? "Draw horizontal line" : "Draw vertical line", on != 0)};
  add_ok_cancel(items);
  const bool ok = kit::rw::dialog_box(items, horizontal ? "Draw horizontal line:" : "Draw vertical line:") == 1;
  blank_as(items[1], "0.0");
  if (!ok) return;
  if (!read_real_field(items[1].text, value, true)) return;
  // A value outside the axis ends the dialog with the line's on/off flag as it was and dialog_ok
  // not set. The limits themselves are accepted.
  if (value < lower || value > upper) return;
  on = items[2].on ? 1 : 0;
  p.dialog_ok = 1;
}

// ---- Reflection labels ----

void reflexion_text_dialog_box1() {
  auto& p = P();
  if (kept.reflexion_one.empty()) {
    const bool comments = p.reflection_text_file_read != 0;
    kept.reflexion_one = {check(comments ? "Write reflexions comments" : "Write reflexions position",
                                (comments ? p.write_indices : p.write_positions) != 0)};
    add_ok_cancel(kept.reflexion_one);
  }
  auto& items = kept.reflexion_one;   // as the user left them, whatever the button
  if (kit::rw::dialog_box(items, "- Reflexion text -") != 1) return;
  const int v = items[0].on ? 1 : 0;
  // The two index flags are set together here, as in the dialog by phase, so they agree after
  // either dialog.
  if (p.reflection_text_file_read != 0) p.write_indices = p.write_indices_reflexion = v;
  else p.write_positions = v;
  drawing::dessin();
}

void reflexion_text_dialog_box3() {
  auto& p = P();
  const int phases = std::clamp(p.nb_phases, 0, 16);
  // One heading, three items for each phase and the two buttons: 2 phases give 9 items. A change
  // in the number of phases thus shows as a change of size and rebuilds the list.
  const std::size_t count = 3 * static_cast<std::size_t>(phases) + 3;
  // This has to come before the list is built, which reads the elements up to the number of
  // phases, at most 16.
  if (p.display_indices.size() < 16) p.display_indices.allocate(16);
  if (p.display_position.size() < 16) p.display_position.allocate(16);
  if (kept.reflexion_phases.size() != count) {
    kept.reflexion_phases = {label(" Phase      Write indices     Write position")};
    for (int ph = 1; ph <= phases; ++ph) {
      kept.reflexion_phases.push_back(label(line(ffmt("(I2,A)", ph, ": "))));
      kept.reflexion_phases.push_back(check("", p.display_indices(ph) != 0));
      kept.reflexion_phases.push_back(check("", p.display_position(ph) != 0));
    }
    add_ok_cancel(kept.reflexion_phases);
  }
  auto& items = kept.reflexion_phases;   // as the user left them, whatever the button
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(items, "- Reflexion text -") != 1) return;
  int any_indices = 0, any_positions = 0;
  for (int ph = 1; ph <= phases; ++ph) {
    // Phase ph has its label at 3ph - 2 and its two boxes at 3ph - 1 and 3ph; for phase 1 these
    // are items 1, 2 and 3.
    p.display_indices(ph) = items[static_cast<std::size_t>(3 * ph - 1)].on ? 1 : 0;
    p.display_position(ph) = items[static_cast<std::size_t>(3 * ph)].on ? 1 : 0;
    any_indices |= p.display_indices(ph);
    any_positions |= p.display_position(ph);
  }
  // The plot-wide flags are on as soon as one phase is checked and off when none is, so they must
  // be worked out after the whole loop and before the redraw.
  p.write_indices = p.write_indices_reflexion = any_indices;
  p.write_positions = any_positions;
  drawing::dessin();
}

// ---- Legends ----

void dialog_box_legende() {
  // The items are built from the stored legends at each opening, so what was typed before a Cancel
  // is lost.
  auto& p = P();
  std::vector<item> items = {label("X legend: "),   edit(std::string(trim_right(p.x_legend.view()))),
                             label("Y legend: "),   edit(std::string(trim_right(p.y_legend.view()))),
                             label("Main title: "), edit(std::string(trim_right(p.main_legend.view())))};
  add_ok_cancel(items);
  const bool ok = kit::rw::dialog_box(items, "Enter plot legend:") == 1;
  // The odd items are the three text fields. An empty one becomes a single blank, which the
  // trimming on storing removes again, so clearing a field clears its legend.
  for (std::size_t k : {1u, 3u, 5u})
    if (items[k].text.empty()) items[k].text = " ";
  p.fixed_legends = 0;
  // Cancel leaves fixed_legends at 0 even if it was 1 before; only OK marks the legends as set by
  // the user.
  if (!ok) return;
  p.fixed_legends = 1;
  // Only blanks at the end are dropped; those in front stay and can serve to shift the text.
  p.x_legend = std::string(trim_right(items[1].text));
  p.y_legend = std::string(trim_right(items[3].text));
  p.main_legend = std::string(trim_right(items[5].text));
  log_line(line(ffmt("(10X,2A)", ". legend on X: ", p.x_legend.trimmed())));
  log_line(line(ffmt("(10X,2A)", ". legend on Y: ", p.y_legend.trimmed())));
  log_line(line(ffmt("(10X,2A)", ". main legend: ", p.main_legend.trimmed())));
}

namespace {
// One row of the positions dialog: the three values with their tests.
struct position_row {
  const char* caption;
  float params::*x;
  float params::*y;
  float params::*angle;
  // The same three values once more as one array, in the order X, Y, angle. Both forms are written
  // together so that they agree.
  fixed<float, 3> params::*triple;
  const char* x_message;        // nullptr: X only bounded above by 1
  const char* y_message;
  const char* angle_message;
  const char* log_label;
};
// Only the main legend has no X message: its X may be negative, which asks for the centred format.
// The order of the rows is the order on screen and that of the item numbers.
const position_row position_rows[4] = {
    {"X legend: ", &params::x_legend_x, &params::x_legend_y, &params::x_legend_angle, &params::x_legend_position,
     "!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
     "!! Rotation value 0. - 360. range !!", " X legend:       "},
    {"Y legend: ", &params::y_legend_x, &params::y_legend_y, &params::y_legend_angle, &params::y_legend_position,
     "!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
     "!! Rotation value in the 0. - 360. range !!", " Y legend:       "},
    {"Main legend: ", &params::main_legend_x, &params::main_legend_y, &params::main_legend_angle,
     &params::main_legend_position, nullptr, "!! Y position in the 0. - 1. range !!",
     "!! Rotation in the 0. - 360. range !!", " Main legend:    "},
    {"Files names: ", &params::file_names_x, &params::file_names_y, &params::file_names_angle,
     &params::file_name_position, "!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
     "!! Rotation in the 0. - 360. range !!", " files names:    "},
};
// Takes the description of a font, changes only its angle and selects it again. The handle that
// comes back may be another one, so the caller must store it in place of the old.
int reselected(int handle, float angle) {
  kit::rw::font_spec f = kit::rw::font_data(handle);
  f.angle = angle;
  return kit::rw::select_font(f);
}
}  // namespace

void select_legends_positions() {
  auto& p = P();
  // A table: the headings over their columns, a legend a line.
  std::vector<item> items = {label(""), label("X position [0.-1.]: "), label("Y position [0.-1.]: "),
                             label("Rotation [0.-360.]: ")};
  for (item& it : items) it.row = 1;
  for (const auto& r : position_rows) {
    const int row = next_row(items);
    items.push_back(label(r.caption));
    // The order X, Y, angle must match the order in which v is filled and tested after OK.
    for (float params::*f : {r.x, r.y, r.angle}) items.push_back(edit(number_text(p.*f), 16));
    // The four items just added, the caption and its three fields, get the same row and so form
    // one line of the table.
    for (std::size_t k = items.size() - 4; k < items.size(); ++k) items[k].row = row;
  }
  add_ok_cancel(items);
  const bool ok = kit::rw::dialog_box(items, "Enter positions and rotation values:") == 1;
  for (auto& it : items)
    if (it.kind == item::edit && it.text.empty()) it.text = " ";
  p.dialog_ok = 0;
  if (!ok) return;
  // The answer of the message box is stored in the parameters. Since this returns nothing, the
  // tests below can show the message and leave the dialog in one statement.
  auto refused = [&](const char* message) { p.message_answer = kit::rw::message_box(message, "WARNING !"); };
  // A row is stored whole once its three values pass; the first that fails
  // ends the dialog with the rows before it stored.
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& r = position_rows[k];
    float v[3] = {0, 0, 0};
    // The four headings are items 0 to 3 and each row takes four more, so value j of row k is item
    // 5 + 4k + j: the angle of the Y legend, k = 1 and j = 2, is item 11.
    for (std::size_t j = 0; j < 3; ++j)
      if (!read_real_field(items[5 + 4 * k + j].text, v[j], false)) return;
    // With X = -1 the main legend passes this test, while for the other rows a negative X is
    // refused.
    if (r.x_message != nullptr ? (v[0] < 0 || v[0] > 1) : v[0] > 1)
      return refused(r.x_message != nullptr ? r.x_message : "!! X < 1. !!");
    if (v[1] < 0 || v[1] > 1) return refused(r.y_message);
    if (v[2] < 0 || v[2] > 360) return refused(r.angle_message);
    // A centred title cannot be turned: X = -1 with an angle of 90 is refused, and with an angle
    // of 0 it is accepted.
    if (r.x_message == nullptr && v[0] < 0 && v[2] > eps)
      return refused("!! Centered format and non zero rotation value are incompatible !!");
    p.*r.x = v[0], p.*r.y = v[1], p.*r.angle = v[2];
    (p.*r.triple)(1) = v[0], (p.*r.triple)(2) = v[1], (p.*r.triple)(3) = v[2];
  }
  // An angle works only through the font, so the fonts are selected again once all rows have
  // passed. The two fonts of the X legend share one angle.
  p.main_title_font = reselected(p.main_title_font, p.main_legend_angle);
  p.x_legend_font = reselected(p.x_legend_font, p.x_legend_angle);
  p.x_legend_alt_font = reselected(p.x_legend_alt_font, p.x_legend_angle);
  p.y_legend_font = reselected(p.y_legend_font, p.y_legend_angle);
  p.file_names_font = reselected(p.file_names_font, p.file_names_angle);
  p.dialog_ok = 1;
  for (const auto& r : position_rows)
    log_line(line(ffmt("(A,2F6.3,F5.1)", r.log_label, p.*r.x, p.*r.y, p.*r.angle)));
}

}  // namespace vexmira::dialogs
