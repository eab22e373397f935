// menu_tables: the records the main window's menus, tool bars and status bar
// are built from (menu_tables.inc, written by tools/gen_vexmira_menus.py).
#pragma once
#include <iterator>

namespace vexmira::tables {

struct menu_title {
  const char* label;
  const char* help;
};
namespace mi {
enum kind { item, separator, submenu, list, help_switch, quorvel_item };
}
// One row of a menu: its position ("4.1" is the first item of the submenu of
// item 4). A list row stands for `count` items built from two lists of the
// settings: the labels from `list`, the help texts from `help_list` behind
// `help`, commands first, first + 1, ...
struct menu_row {
  int menu;
  const char* pos;
  mi::kind kind;
  const char* label;
  int cmd;
  int state;                // 0 enabled, 1 greyed, 2048 separator
  const char* help;         // "\x01" where quorvel_program is put in
  const char* list;
  const char* help_list;
  int first, count;
};
struct tool_row {
  const char* bitmap;       // a picture of our resources, or ""
  int standard;             // a standard picture (6, 8, 9, 10, 13, 15), or 0
  int cmd;
  int separator, hidden;
  const char* tip;          // "\x01" where quorvel_program is put in
};
struct status_row {
  const char* layout;       // "general", "mouse help", "cleared"
  int field, kind;
  double width;
  const char* text;         // "\x02": no text (the record keeps its own)
};

#include "plotter_classic/shell/menu_tables.inc"

}  // namespace vexmira::tables
