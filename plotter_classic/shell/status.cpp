// The status-bar layouts of the main window.
#include <string_view>

#include "plotter_classic/shell/menu_tables.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira {
namespace {
// Rows are laid over the existing fields, so a field without a row in this layout keeps its former
// kind, width and text.
void layout(std::string_view name, int count) {
  auto& f = menu_module.status_fields;
  if (f.size() < 6) f.resize(6);
  for (const auto& r : tables::status_rows) {
    if (name != r.layout) continue;
    // Table fields count from 1: field 1 is stored at index 0.
    auto& e = f[static_cast<std::size_t>(r.field - 1)];
    e.kind = static_cast<kit::rw::status_entry::kind_t>(r.kind);
    e.width = r.width;
    // A text of the single character 2 changes kind and width but keeps the text already there.
    if (std::string_view(r.text) != "\x02") e.text = r.text;
  }
  menu_module.status_count = count;
}
}  // namespace

void general_status_bar() { layout("general", 6); }
void new_status() { layout("mouse help", 3); }
void clear_status() { layout("cleared", 3); }

void show_status_bar() {
  const auto& f = menu_module.status_fields;
  const auto n = static_cast<std::size_t>(menu_module.status_count);
  // The smaller of count and size keeps the range inside the vector, even before a layout has
  // filled it.
  kit::rw::set_status_bar(menu_module.main_window,
                          std::vector<kit::rw::status_entry>(f.begin(), f.begin() + static_cast<long>(std::min(n, f.size()))));
}

}  // namespace vexmira
