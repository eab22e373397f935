// The two questions of the readers: the kind of an INSTRM = 11 file and the
// kind of a GSAS file.
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/shell/log.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;

// Two exclusive choices with OK and Cancel: 1 or 2 after OK, 0 otherwise.
int two_choices(std::string_view title, std::string first, std::string second, bool second_on) {
  std::vector<item> items(2);
  items[0].kind = item::radio;
  items[0].caption = std::move(first);
  items[0].group_start = true;
  items[0].on = !second_on;
  items[1].kind = item::radio;
  items[1].caption = std::move(second);
  items[1].on = second_on;
  add_ok_cancel(items);
  if (kit::rw::dialog_box(items, title) != 1) return 0;
  return items[1].on ? 2 : 1;
}
}  // namespace

void instrm11_data_type(int& kind) {
  auto& p = vexmira_params;
  const int c = two_choices("INSTRM = 11 data file:", "normalised data", "raw un-normalised data", false);
  p.dialog_ok = c == 0 ? 0 : 1;
  if (c != 0) kind = c == 1 ? 1 : 0;
}

void dialog_box_2theta_tof() {
  auto& p = vexmira_params;
  const int c = two_choices("Type of GSAS data", "Constant Wavelength data", "Time of flight data", p.data_in_tof == 1);
  if (c == 0) return;
  const bool tof = c == 2;
  if (p.nb_patterns == 1 || p.data_in_tof == (tof ? 1 : 0)) {
    p.data_in_tof = tof ? 1 : 0;
    return;
  }
  const std::string text = tof ? "! Time of flight data cannot be mixed with constant wavelength data !"
                               : "! Constant wavelength data can not be midex with time of flight data !";
  p.message_answer = kit::rw::message_box(text, "");
  if (p.log_file_on == 1) log_message(text);
  p.read_ok = 0;
}

}  // namespace vexmira::dialogs
