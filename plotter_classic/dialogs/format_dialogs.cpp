// The format numbers and the dialogs that choose them before a file is read;
// the small questions the readers ask while they read.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
// The formats' list texts, the user's choice: first + position - 1, 0 when
// cancelled or nothing is chosen.
int choose_format(const array<file_kind>& kinds, int first, const char* title) {
  using item = kit::rw::dialog_item;
  std::vector<item> items(3);
  items[0].kind = item::list;
  for (int k = 1; k <= kinds.size(); ++k) items[0].items.emplace_back(kinds(k).type.trimmed());
  items[0].choice = 1;
  items[1].kind = item::ok;
  items[1].caption = "OK";
  items[2].kind = item::cancel;
  items[2].caption = "Cancel";
  if (kit::rw::dialog_box(items, title) != 1) return 0;
  const int c = items[0].choice;
  return c >= 1 && c <= kinds.size() ? first + c - 1 : 0;
}
}  // namespace

void dialog_box_format(std::string_view) {
  auto& p = vexmira_params;
  if (p.help_files_on != 0) drawing::vexmira_ins_text("the data files format:", "1.2  open ");
  p.data_file_format = choose_format(p.vexmira_data_file, 1, "Data file format:");
}

void dialog_box_format_raw_data(std::string_view) {
  auto& p = vexmira_params;
  if (p.help_files_on != 0) drawing::vexmira_ins_text("the raw data files format:", "1.2  open ");
  p.data_file_format = choose_format(p.vexmira_raw_data_file, 51, "Raw data file format:");
}

const std::vector<format_number>& format_numbers() {
  static const std::vector<format_number> table = {
#include "plotter_classic/dialogs/format_numbers.inc"
  };
  return table;
}

namespace {
using item = kit::rw::dialog_item;
// A radio question: the captions, the first preselected; the chosen one
// (1-based), 0 after Cancel.
int radio_question(const std::vector<std::string>& captions, const char* title, bool with_cancel, int preselected = 1) {
  std::vector<item> items;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    item r;
    r.kind = item::radio;
    r.caption = captions[i];
    r.group_start = i == 0;
    r.on = static_cast<int>(i) + 1 == preselected;
    items.push_back(r);
  }
  if (with_cancel) {
    add_ok_cancel(items);
  } else {
    item ok;
    ok.kind = item::ok;
    ok.caption = "OK";
    items.push_back(ok);
  }
  if (kit::rw::dialog_box(items, title) != 1) return 0;
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (items[i].on) return static_cast<int>(i) + 1;
  return 0;
}
void mixing_refused(const char* box, const char* log) {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box(box);
  if (p.log_file_on == 1) {
    write_log_file(log);
    write_log_file(" ");
  }
  p.read_ok = 0;
}
}  // namespace

void select_rietveld_format() {
  auto& p = vexmira_params;
  // Built at the first call: later openings show the last choice.
  static std::vector<item> items;
  if (items.empty()) {
    item head;
    head.caption = "Format of Rietveld/profile data file:";
    items.push_back(head);
    item group;
    group.kind = item::group;
    group.caption = "      Format of Rietveld data file      ";
    items.push_back(group);
    // The remembered default: an index 1-6, or a format number 100-105.
    const int d = p.default_rietveld_format >= 100 ? p.default_rietveld_format - 99 : p.default_rietveld_format;
    for (const format_number& f : format_numbers())
      if (f.number >= 100 && f.number <= 105) {
        item r;
        r.kind = item::radio;
        r.caption = std::string(trim_right(macros::left_adjusted(f.label)));
        r.group_start = f.number == 100;
        r.on = f.number - 99 == std::clamp(d, 1, 6);
        items.push_back(r);
      }
    add_ok_cancel(items);
  }
  p.dialog_ok = 0;
  p.data_file_format = 0;
  if (kit::rw::dialog_box(items, "      Format of Rietveld data file      ") != 1) return;
  for (int k = 1; k <= 6; ++k)
    if (items[static_cast<std::size_t>(k + 1)].on) {
      p.data_file_format = k + 99;
      p.default_rietveld_format = k;
      p.dialog_ok = 1;
      int* kinds[6] = {&p.osz_file_shown, &p.fmt_prf, &p.fmt_jana, &p.fmt_rietan, &p.fmt_debvin, &p.fmt_cif};
      *kinds[k - 1] = 1;
      return;
    }
}

void instrm11_data_type(int& result) {
  auto& p = vexmira_params;
  const int c = radio_question({"normalised data", "raw un-normalised data"}, "INSTRM = 11 data file:", true);
  p.dialog_ok = c != 0 ? 1 : 0;
  result = c == 1 ? 1 : 0;
}

void dialog_box_cps(int& result) {
  auto& p = vexmira_params;
  const int c = radio_question({"Countings", "Counts per second"}, ".UXD data:", true);
  p.dialog_ok = c != 0 ? 1 : 0;
  result = c == 2 ? 1 : 0;
}

void dialog_box_2theta_tof() {
  auto& p = vexmira_params;
  const int c = radio_question({"Constant Wavelength data", "Time of flight data"}, "      Type of GSAS data       ", false);
  if (c == 1) {
    if (p.nb_patterns != 1 && p.data_in_tof != 0)
      return mixing_refused("! Constant wavelength data can not be midex with time of flight data !",
                            " => ! Constant wavelength data cannot be mixed with time of flight data !");
    p.data_in_tof = 0;
  } else if (c == 2) {
    if (p.nb_patterns != 1 && p.data_in_tof == 0)
      return mixing_refused("! Time of flight data cannot be mixed with constant wavelength data !",
                            " => ! Time of flight data cannot be mixed with constant wavelength data !");
    p.data_in_tof = 1;
  }
}

void zqpmic_dialog_box() {
  auto& p = vexmira_params;
  p.dialog_ok = 0;
  const int c = radio_question({"Williamson Hall plot", "Average size-strain plot"}, "- Select microstructural plot - ",
                               true);
  if (c == 0) return;
  const bool whp = c == 1;
  if (p.whp_plot == 0 && p.ass_plot == 0) {
    p.whp_plot = whp ? 1 : 0;
    p.ass_plot = whp ? 0 : 1;
  } else if ((whp && p.whp_plot == 0) || (!whp && p.ass_plot == 0)) {
    p.message_answer = kit::rw::message_box("WHP and ASS plots can not be mixed: please Reset !!");
    return;
  }
  p.dialog_ok = 1;
}

}  // namespace vexmira::dialogs
