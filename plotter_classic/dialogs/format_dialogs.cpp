// The format dialogs of the data files and the raw data files: one list of
// the formats' texts from the settings.
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing_services.h"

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

}  // namespace vexmira::dialogs
