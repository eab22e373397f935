// The menu bar: its records filled from the tables, and the states of single
// items addressed by command number or, for the openers of submenus, by menu
// and position.
#include <map>
#include <string>

#include "base/fixed_text.h"
#include "kit/gui/gui.h"
#include "plotter_classic/shell/menu_tables.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {
using namespace tables;

// The openers of submenus carry numbers of their own so that the kit can grey
// them; none is a command (the dispatcher has no range there).
constexpr int first_opener_number = 3001;

std::map<std::string, int>& opener_numbers() {
  static std::map<std::string, int> m;
  return m;
}
std::string key(int menu, std::string_view pos) { return std::to_string(menu) + ":" + std::string(pos); }

std::string list_text(const vexmira::params& p, std::string_view list, int k) {
  const std::string_view l = list;
  if (l == "user_file_extension") return std::string(p.user_file_extension(k).trimmed());
  if (l == "user_file_type") return std::string(p.user_file_type(k).trimmed());
  if (l == "user_progr_name") return std::string(p.user_progr_name(k).trimmed());
  if (l == "user_progr_help") return std::string(p.user_progr_help(k).trimmed());
  if (l == "web_site_name") return std::string(p.web_site_name(k).trimmed());
  if (l == "web_site_comment") return std::string(p.web_site_comment(k).trimmed());
  return {};
}

// "Run \x01 Rietveld program" with the program put in.
std::string put_in(std::string_view t, std::string_view value) {
  std::string s(t);
  const std::size_t at = s.find('\x01');
  if (at != std::string::npos) s.replace(at, 1, value);
  return s;
}

// The entry list that position "a.b.c" of a menu lies in, and its index.
std::vector<kit::rw::menu_entry>* parent_of(std::vector<kit::rw::menu_entry>& top, std::string_view pos,
                                            std::size_t& index) {
  std::vector<kit::rw::menu_entry>* list = &top;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = pos.find('.', start);
    const int n = std::stoi(std::string(pos.substr(start, dot == std::string_view::npos ? pos.npos : dot - start)));
    if (dot == std::string_view::npos) {
      index = static_cast<std::size_t>(n - 1);
      return list;
    }
    list = &(*list)[static_cast<std::size_t>(n - 1)].submenu;
    start = dot + 1;
  }
}
}  // namespace

void menu_definition() {
  auto& p = vexmira_params;
  auto& bar = menu_module.menu_bar;
  bar.clear();
  opener_numbers().clear();
  int next_opener = first_opener_number;
  for (const auto& t : menu_titles) {
    kit::rw::menu_entry e;
    e.label = t.label;
    e.help = t.help;
    bar.push_back(e);
  }
  for (const auto& r : menu_rows) {
    std::vector<kit::rw::menu_entry>& items = bar[static_cast<std::size_t>(r.menu - 1)].submenu;
    std::size_t index = 0;
    std::vector<kit::rw::menu_entry>* list = parent_of(items, r.pos, index);
    auto add = [&](kit::rw::menu_entry e) {
      // Rows come in order: the entry goes to its place in its list.
      if (list->size() <= index) list->resize(index + 1);
      (*list)[index] = std::move(e);
    };
    kit::rw::menu_entry e;
    switch (r.kind) {
      case mi::separator:
        e.separator = true;
        add(e);
        break;
      case mi::list:
        for (int k = 1; k <= r.count; ++k) {
          kit::rw::menu_entry x;
          x.label = list_text(p, r.list, k);
          x.help = std::string(r.help) + list_text(p, r.help_list, k);
          x.cmd = r.first + k - 1;
          add(x);
          ++index;
        }
        break;
      default:
        e.label = r.label;
        e.help = r.kind == mi::quorvel_item ? put_in(r.help, p.quorvel_program.trimmed()) : r.help;
        e.cmd = r.cmd;
        e.greyed = (r.state & 1) != 0;
        if (r.kind == mi::help_switch) e.checked = p.help_files_on == 1;
        if (r.kind == mi::submenu) {
          e.cmd = next_opener++;
          opener_numbers()[key(r.menu, r.pos)] = e.cmd;
          // The submenu starts empty: its own rows follow in the table.
          e.submenu.clear();
        }
        add(e);
    }
  }
}

int opener_number(int menu, std::string_view pos) {
  const auto it = opener_numbers().find(key(menu, pos));
  return it == opener_numbers().end() ? 0 : it->second;
}

void set_item_state(int cmd, int state) {
  kit::rw::update_menu_item(cmd, state);
}

void set_opener_state(int menu, std::string_view pos, int state) {
  const int n = opener_number(menu, pos);
  if (n != 0) kit::rw::update_menu_item(n, state);
}

int menu_state(int cmd) {
  const kit::gui::command_state c = kit::gui::command(cmd);
  return (c.enabled ? 0 : kit::rw::item_greyed) | (c.checked ? kit::rw::item_checked : 0);
}

}  // namespace vexmira
