// The dialog "Select plot extrema and graduations:" of the Zoom command: the
// plot window, the first and last labelled graduations and the interval
// counts of both axes, each given or left automatic.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::drawing {
namespace {
using item = kit::rw::dialog_item;

// The read goes into a copy that starts from v, so v changes only when the text is accepted; an
// infinite or not-a-number value is refused like unreadable text.
bool read_real(const std::string& t, float& v) {
  float r = v;
  if (read_list_reals(t, std::span<float>(&r, 1)) != list_status::ok || !std::isfinite(r)) return false;
  v = r;
  return true;
}
// Same contract as read_real: on failure v keeps its value and the caller decides what to report.
bool read_int(const std::string& t, int& v) {
  int r = v;
  if (read_list_ints(t, std::span<int>(&r, 1)) != list_status::ok) return false;
  v = r;
  return true;
}
// True for an empty text too, since find_first_not_of then finds nothing.
bool blank(const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; }

// "Xmin (" + hint + ") :" within 32 characters, without trailing blanks.
std::string extremum_caption(const char* head, float hint) {
  // The fixed parts take 9 characters with a four-letter head ("Xmin" + " (" + ") :"), so a number
  // of more than 23 characters loses the end of the caption.
  std::string s = std::string(head) + " (" + std::string(trim_both(macros::transf_variable_text_formate(hint))) + ") :";
  if (s.size() > 32) s.resize(32);
  return std::string(trim_right(s));
}

// The five rows of an axis, at their places in the items.
struct axis_rows {
  std::size_t min, max, major, first, last;   // index of the edit field; its box follows it
};
// Each axis a block of seven lines: its "Auto" heading over the boxes, its
// five rows (label, field, box on one line), then its minor intervals; the Y
// block under the X block, in one column that even a small screen holds.
constexpr axis_rows x_rows{4, 7, 10, 13, 16}, y_rows{24, 27, 30, 33, 36};
// These count items as the dialog adds them: after the last row's field (16) and box (17) come the
// minor label (18) and its field (19). Adding or removing an item shifts every index after it,
// here and in the rows above.
constexpr std::size_t x_minor = 19, y_minor = 39;
constexpr int lines_in_a_column = 14;

// The members are references to the settings themselves, so read_axis stores through them even
// though it takes the struct as const. The structs are filled by position: the order of the
// members must match both initialisers in new_dialog_box_zoom.
struct axis_fields {
  float &plot_min, &plot_max, &zoom_min, &zoom_max;
  int &auto_min, &auto_max, &nb_major, &auto_intervals;
  int &auto_first, &auto_last;
  float &first, &last;
  // The smallest gap between the first and last graduations, as a fraction of the window. With
  // 0.01 on a window of 0 to 100, graduations at 10 and 10.5 give 0.005 and are refused; with
  // 0.0001 they pass.
  float identical_ratio;
  const char *e_min, *e_max, *e_major, *e_first, *e_last, *e_major_both, *e_major_one;
  const char *w_order, *w_identical, *w_window;
};

// Always returns false, so a caller can show the message and give up in one return statement.
bool refuse(const char* message) {
  kit::rw::message_box(message);
  if (vexmira_params.log_file_on != 0) log_message(message);
  return false;
}

// Steps 4.1 to 4.7 of one axis; false at the first refusal (its box shown).
bool read_axis(std::vector<item>& it, const axis_rows& r, const axis_fields& a) {
  // The box only sets the flag: the limit's text is read and must be valid even when "Auto" is
  // ticked.
  a.auto_min = it[r.min + 1].on ? 1 : 0;
  if (!read_real(it[r.min].text, a.plot_min)) return refuse(a.e_min);
  // The zoom limit is copied before a graduation can widen the window, so it keeps the typed
  // value. With Xmin 10 and a first graduation at 5, plot_min ends at 5 and zoom_min stays 10,
  // which the dialog shows when next opened.
  a.zoom_min = a.plot_min;
  a.auto_max = it[r.max + 1].on ? 1 : 0;
  if (!read_real(it[r.max].text, a.plot_max)) return refuse(a.e_max);
  a.zoom_max = a.plot_max;
  // A window that is empty or reversed would reach the graduation loop.
  if (!(a.plot_min < a.plot_max)) return refuse(a.w_window);
  if (it[r.major + 1].on) {
    a.nb_major = 0;
  } else if (!read_int(it[r.major].text, a.nb_major)) {
    return refuse(a.e_major);
  }
  // A count of 0 means automatic, so typing 0 has the same effect as ticking the box.
  a.auto_intervals = a.nb_major == 0 ? 1 : 0;
  a.auto_first = it[r.first + 1].on ? 1 : 0;
  if (a.auto_first == 1) {
    a.first = 0;
  } else {
    if (!read_real(it[r.first].text, a.first)) return refuse(a.e_first);
    // A graduation outside the window widens it rather than being refused.
    if (a.first < a.plot_min) a.plot_min = a.first;
  }
  a.auto_last = it[r.last + 1].on ? 1 : 0;
  if (a.auto_last == 1) {
    a.last = 0;
  } else {
    if (!read_real(it[r.last].text, a.last)) return refuse(a.e_last);
    if (a.last > a.plot_max) a.plot_max = a.last;
  }
  // The window was found non-empty above and can only have grown since, so the division below has
  // a non-zero divisor. Equal graduations pass the order test and are caught by the ratio, which
  // is then 0.
  if (a.auto_first == 0 && a.auto_last == 0) {
    if (a.last < a.first) return refuse(a.w_order);
    if (std::fabs(a.last - a.first) / std::fabs(a.plot_max - a.plot_min) < a.identical_ratio)
      return refuse(a.w_identical);
  }
  // One fixed graduation is enough to require an explicit count, so the text is read again even if
  // the intervals' "Auto" box was ticked; 0 then becomes 5 and the automatic flag is cleared.
  if (a.auto_first == 0 || a.auto_last == 0) {
    if (!read_int(it[r.major].text, a.nb_major))
      return refuse(a.auto_first == 0 && a.auto_last == 0 ? a.e_major_both : a.e_major_one);
    if (a.nb_major == 0) a.nb_major = 5;
    a.auto_intervals = 0;
  }
  return true;
}

// Never fails: unreadable text gives 1, 0.4 gives 1 and 2.9 gives 2. The upper bound keeps the
// conversion to int in range.
int minor_count(const std::string& t) {
  float v = 0;
  if (!read_real(t, v)) return 1;
  const float tr = std::trunc(v);
  return tr < 1.0f ? 1 : (tr > 1.0e9f ? 1000000000 : static_cast<int>(tr));
}

void add(std::vector<item>& it, item::kind_t kind, std::string caption = {}, std::string text = {}, int length = 256,
         bool on = false) {
  item i;
  i.kind = kind, i.caption = std::move(caption), i.text = std::move(text), i.length = length, i.on = on;
  it.push_back(std::move(i));
}
// The items from `first` on share one line.
void one_line(std::vector<item>& it, std::size_t first) {
  // The new line is numbered one past the highest row among all the items so far, so the groups
  // must be added from top to bottom.
  int row = 0;
  for (const item& i : it) row = std::max(row, i.row);
  for (std::size_t k = first; k < it.size(); ++k) it[k].row = row + 1;
}
void heading(std::vector<item>& it) {
  // The two empty labels stand over the label and field columns, which puts "Auto" in the third,
  // over the boxes. They also count as items, which is why the first edit field has index 4.
  const std::size_t first = it.size();
  add(it, item::label);
  add(it, item::label);
  add(it, item::label, "Auto");
  one_line(it, first);
}
// The box must come right after the edit field: read_axis finds it at the field's index + 1.
void row(std::vector<item>& it, std::string caption, float value, int flag) {
  const std::size_t first = it.size();
  add(it, item::label, std::move(caption));
  add(it, item::edit, {}, macros::transf_variable_text_formate(value), 16);
  add(it, item::check, {}, {}, 256, flag == 1);
  one_line(it, first);
}
}  // namespace

void new_dialog_box_zoom() {
  auto& p = vexmira_params;
  std::vector<item> it;
  heading(it);
  row(it, extremum_caption("Xmin", p.auto_x_min), p.zoom_x_min, p.auto_x_min_flag);
  row(it, extremum_caption("Xmax", p.auto_x_max), p.zoom_x_max, p.auto_x_max_flag);
  row(it, "Number of major X intervals:", static_cast<float>(nb_x_major_intervals), auto_x_intervals);
  row(it, "First X graduation:", p.first_x_graduation, p.auto_first_x_graduation);
  row(it, "Last X graduation:", p.last_x_graduation, p.auto_last_x_graduation);
  add(it, item::label, "Number of minor X intervals:");
  add(it, item::edit, {}, macros::transf_variable_text_formate(static_cast<float>(nb_x_minor_intervals)), 32);
  heading(it);
  row(it, extremum_caption("Ymin", p.auto_y_min), p.zoom_y_min, p.auto_y_min_flag);
  row(it, extremum_caption("Ymax", p.auto_y_max), p.zoom_y_max, p.auto_y_max_flag);
  row(it, "Number of major Y intervals:", static_cast<float>(nb_y_major_intervals), auto_y_intervals);
  row(it, "First Y graduation:", p.first_y_graduation, p.auto_first_y_graduation);
  row(it, "Last Y graduation:", p.last_y_graduation, p.auto_last_y_graduation);
  add(it, item::label, "Number of minor Y intervals:");
  add(it, item::edit, {}, macros::transf_variable_text_formate(static_cast<float>(nb_y_minor_intervals)), 32);
  add(it, item::ok, "OK");
  add(it, item::cancel, "Cancel");
  // Keeps the texts as first shown, because dialog_box works on the items themselves.
  const std::vector<item> shown = it;
  const int answer = kit::rw::dialog_box(it, "Select plot extrema and graduations:", lines_in_a_column);

  // Only a blanked extremum gets its former text back; a blank count or graduation goes to the
  // reading as it stands.
  for (std::size_t f : {x_rows.min, x_rows.max, y_rows.min, y_rows.max})
    if (blank(it[f].text)) it[f].text = shown[f].text;
  // Cleared before the answer is looked at, so a cancelled or refused dialog also leaves it 0.
  p.keep_plot_limits = 0;
  if (answer != 1) return;

  const axis_fields x{p.plot_x_min, p.plot_x_max, p.zoom_x_min, p.zoom_x_max, p.auto_x_min_flag, p.auto_x_max_flag,
                      nb_x_major_intervals, auto_x_intervals, p.auto_first_x_graduation, p.auto_last_x_graduation,
                      p.first_x_graduation, p.last_x_graduation, 0.01f,
                      " ! Erroneous value for Xmin !", " ! Erroneous value for Xmax !",
                      " ! Erroneous value for the number of X intervals",
                      " ! Erroneous value for the first X graduation !", " ! Erroneous value for the last X graduation !",
                      " ! Erroneous value for the number of X intervals !",
                      " ! Erroneous value for the number of X intervals !",
                      " ! Warning: last X graduation < first X graduation !",
                      " ! Warning: First and last X graduations are identical !", " ! Xmin must be below Xmax !"};
  const axis_fields y{p.plot_y_min, p.plot_y_max, p.zoom_y_min, p.zoom_y_max, p.auto_y_min_flag, p.auto_y_max_flag,
                      nb_y_major_intervals, auto_y_intervals, p.auto_first_y_graduation, p.auto_last_y_graduation,
                      p.first_y_graduation, p.last_y_graduation, 0.0001f,
                      " ! Erroneous value for Ymin !", " ! Erroneous value for Ymax !",
                      " ! Erroneous value for the number of Y intervals !",
                      " ! Erroneous value for the first Y graduation !", " ! Erroneous value for the last Y graduation !",
                      " ! Erroneous value for the number of Y intervals !",
                      " ! Erroneous value for the number of Y intervals",
                      " ! Warning: last Y graduation < first Y graduation !",
                      " ! First and last Y graduations are identical !", " ! Ymin must be below Ymax !"};
  // X's values are already stored when Y is read; the minor counts, the log lines and the redraw
  // wait until both axes are accepted.
  if (!read_axis(it, x_rows, x)) return;
  if (!read_axis(it, y_rows, y)) return;
  nb_x_minor_intervals = minor_count(it[x_minor].text);
  nb_y_minor_intervals = minor_count(it[y_minor].text);
  if (p.log_file_on != 0) {
    write_log_file(macros::line_of(ffmt("(10X,A,2F10.4)", "X:", p.plot_x_min, p.plot_x_max)));
    write_log_file(macros::line_of(ffmt("(10X,A,2F10.4)", "Y:", p.plot_y_min, p.plot_y_max)));
    write_log_file(macros::line_of(ffmt("(10X,A,I4)", ". Number of X major intervals:", nb_x_major_intervals)));
    write_log_file(macros::line_of(ffmt("(10X,A,I4)", ". Number of Y major intervals:", nb_y_major_intervals)));
    write_log_file(macros::line_of(ffmt("(10X,A,I4)", ". Number of X minor intervals:", nb_x_minor_intervals)));
    write_log_file(macros::line_of(ffmt("(10X,A,I4)", ". Number of Y minor intervals:", nb_y_minor_intervals)));
  }
  // Set before dessin, so that the redraw runs with the flag on.
  p.keep_plot_limits = 1;
  dessin();
}

}  // namespace vexmira::drawing
