// The format numbers and the dialogs that choose them before a file is read;
// the small questions the readers ask while they read.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;

// One format dialog: a text, a group box, a radio a format of the group, OK
// and Cancel. Built at the first call with the remembered default selected;
// later calls show the same items, so the last choice stays selected.
struct format_dialog {
  const char* title;
  const char* head;
  const char* group;
  array<file_kind> params::*kinds;
  int first;             // the number of the group's first format
  int params::*chosen;   // the remembered default: an index in the group
  std::vector<item> items;
};

// The remembered default as an index of the group; the settings may give the
// format number itself.
int default_index(int remembered, int first, int count) {
  const int k = remembered >= first && first > 1 ? remembered - first + 1 : remembered;
  return k >= 1 && k <= count ? k : 1;
}

// The format chosen (first + index - 1), 0 after Cancel; on OK the default
// and the chosen filter (label, filter text) of the format's record.
int choose_format(format_dialog& d, kit::rw::filter& chosen_filter) {
  auto& p = vexmira_params;
  const array<file_kind>& kinds = p.*d.kinds;
  if (d.items.empty()) {
    item head;
    head.caption = d.head;
    d.items.push_back(head);
    item group;
    group.kind = item::group;
    group.caption = d.group;
    d.items.push_back(group);
    const int preselected = default_index(p.*d.chosen, d.first, kinds.size());
    for (int k = 1; k <= kinds.size(); ++k) {
      item r;
      r.kind = item::radio;
      r.caption = std::string(trim_both(kinds(k).type.view()));
      r.group_start = k == 1;
      r.on = k == preselected;
      d.items.push_back(r);
    }
    add_ok_cancel(d.items);
  }
  if (kit::rw::dialog_box(d.items, d.title) != 1) return 0;
  for (int k = 1; k <= kinds.size(); ++k)
    if (d.items[static_cast<std::size_t>(k + 1)].on) {
      p.*d.chosen = k;
      chosen_filter = {std::string(trim_both(kinds(k).type.view())), std::string(trim_both(kinds(k).filter.view()))};
      return d.first + k - 1;
    }
  return 0;
}

format_dialog pattern_dialog{"      Format of the data file      ", "Format of data file:", "the data files format:",
                             &params::vexmira_data_file, 1, &params::default_format, {}};
format_dialog raw_dialog{"      Format of the raw data file      ", "Format of raw data file:",
                         "the raw data files format:", &params::vexmira_raw_data_file, 51, &params::default_raw_format, {}};
format_dialog rietveld_dialog{"      Format of Rietveld data file      ", "Format of Rietveld/profile data file:",
                              "      Format of Rietveld data file      ", &params::prof_fit_file, 100,
                              &params::default_rietveld_format, {}};

// The pattern and raw dialogs: the guide's section beside them when help is on.
void guided_format(format_dialog& d, kit::rw::filter& chosen_filter) {
  auto& p = vexmira_params;
  if (p.help_files_on != 0) drawing::vexmira_ins_text(d.group, "1.2  open ");
  p.data_file_format = choose_format(d, chosen_filter);
  if (p.help_files_on != 0) drawing::close_window(p.guide_window);
}
}  // namespace

void forget_format_dialogs() {
  for (format_dialog* d : {&pattern_dialog, &raw_dialog, &rietveld_dialog}) d->items.clear();
}

void dialog_box_format(kit::rw::filter& chosen_filter) { guided_format(pattern_dialog, chosen_filter); }

void dialog_box_format_raw_data(kit::rw::filter& chosen_filter) { guided_format(raw_dialog, chosen_filter); }

const std::vector<format_number>& format_numbers() {
  static const std::vector<format_number> table = {
#include "plotter_classic/dialogs/format_numbers.inc"
  };
  return table;
}

namespace {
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

void select_rietveld_format(kit::rw::filter& chosen_filter) {
  auto& p = vexmira_params;
  p.dialog_ok = 0;
  p.data_file_format = choose_format(rietveld_dialog, chosen_filter);
  if (p.data_file_format == 0) return;
  p.dialog_ok = 1;
  int* kinds[6] = {&p.osz_file_shown, &p.fmt_prf, &p.fmt_jana, &p.fmt_rietan, &p.fmt_debvin, &p.fmt_cif};
  *kinds[p.data_file_format - 100] = 1;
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
