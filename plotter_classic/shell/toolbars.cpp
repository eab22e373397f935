// The powder (48 buttons) and single-crystal (19 buttons) tool bars.
#include <algorithm>
#include <span>
#include <string>

#include "plotter_classic/shell/menu_tables.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {
using namespace tables;

// The program name is put into the tips here, so a later change of quorvel_program shows only
// after the definitions are run again.
std::vector<kit::rw::tool_entry> fill(const tool_row* rows, std::size_t n) {
  std::vector<kit::rw::tool_entry> out;
  const std::string program(vexmira_params.quorvel_program.trimmed());
  for (std::size_t i = 0; i < n; ++i) {
    const tool_row& r = rows[i];
    kit::rw::tool_entry e;
    e.separator = r.separator != 0;
    e.cmd = r.cmd;
    e.hidden = r.hidden != 0;
    // A non-zero standard number takes precedence over the bitmap name.
    e.bitmap = r.standard != 0 ? standard_picture_number(r.standard) : picture_number(r.bitmap);
    e.tip = r.tip;
    const std::size_t at = e.tip.find('\x01');
    if (at != std::string::npos) e.tip.replace(at, 1, program);
    // The cut follows the replacement, so a long program name uses up part of the 128 characters.
    if (e.tip.size() > 128) e.tip.resize(128);
    out.push_back(std::move(e));
  }
  return out;
}
}  // namespace

// The number follows from the position in bitmap_names, so reordering that table renumbers the
// pictures; an unknown name gives 0.
int picture_number(std::string_view name) {
  for (std::size_t i = 0; i < std::size(bitmap_names); ++i)
    if (name == bitmap_names[i]) return first_picture_number + static_cast<int>(i);
  return 0;
}
int standard_picture_number(int n) { return first_standard_picture_number + n; }

void powder_toolbar_definition() {
  auto& b = menu_module.tool_bitmaps;
  // Clearing first keeps a repeated call from adding the pictures twice.
  b.clear();
  for (int n : {6, 8, 9, 10, 13, 15}) b.push_back(standard_picture_number(n));
  for (std::size_t i = 0; i < std::size(bitmap_names); ++i) b.push_back(first_picture_number + static_cast<int>(i));
  menu_module.powder_tools = fill(powder_rows, std::size(powder_rows));
}
void single_crystal_toolbar_definition() {
  menu_module.single_crystal_tools = fill(single_crystal_rows, std::size(single_crystal_rows));
}

void set_powder_toolbar() {
  menu_module.single_crystal_bar = false;
  kit::rw::set_toolbar(menu_module.main_window, menu_module.powder_tools);
}
void set_single_crystal_toolbar() {
  menu_module.single_crystal_bar = true;
  kit::rw::set_toolbar(menu_module.main_window, menu_module.single_crystal_tools);
}

// Only the powder entries remember the state, so it survives a switch of bars through
// set_powder_toolbar; a state other than tool_hidden is stored as shown.
void set_tool_states(std::span<const int> cmds, int state) {
  for (auto& t : menu_module.powder_tools)
    if (!t.separator && std::find(cmds.begin(), cmds.end(), t.cmd) != cmds.end()) t.hidden = state == kit::rw::tool_hidden;
  kit::rw::update_toolbar_items(cmds, state);
}
void set_tool_state(int cmd, int state) { set_tool_states(std::span<const int>(&cmd, 1), state); }

// The answer comes from the powder entries even while the single-crystal bar is displayed; a
// command not found there gives 0.
int tool_state(int cmd) {
  for (const auto& t : menu_module.powder_tools)
    if (!t.separator && t.cmd == cmd) return t.hidden ? kit::rw::tool_hidden : kit::rw::tool_shown;
  return 0;
}

}  // namespace vexmira
