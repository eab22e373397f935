// resources: dialogs, menus, tool bars, string tables and bitmaps of a program,
// read from its declarative resource files and compiled into the executable.
//
// A resource file (resources/<program>/*.kres) holds one statement a line; "#"
// starts a comment; texts are in double quotes ("" inside is one quote); blocks
// end with "end". Dialogs list their controls in order: the back end lays them
// out from that order, since no positions are given.
//
//   dialog 102 "Space Group Checker" size=512x230
//     label    1001 "Space group symbol"
//     edit     1002 "" length=20
//     integer  1003 "" range=1..230
//     real     1004 "" range=0..10 format=(f8.3)
//     check    1005 "Show operators"
//     radio    1006 "Full" group          # group: first radio of a group (labels
//                                         # between its radios stay inside it)
//     radio    1007 "Short"
//     combo    1008 items="P|I|F"
//     list     1009 items="a|b" multi
//     tabs     1010 pages=201,202
//     tree     1011
//     trackbar 1012 range=1..100 ticks=10 step=1,10
//     progress 1013 range=0..100
//     grid     1014 rows=10
//       column real "a" format=(f10.4) width=10
//       column option "kind" items="x|y"
//     end
//     picture  1015 bitmap=1287
//     group    1016 "Frame" columns=2      # holds what follows, up to endgroup
//       label 1020 "x"                      # or the next group
//       real  1021 ""
//     endgroup
//     row                                  # controls side by side on one line
//       label 1022 "y"
//       real  1023 ""
//     end
//     text     1017 ""                     # multi-line text
//     button   1 "OK" default
//     button   2 "Cancel"
//   end
//   menu 30001
//     popup "&File" id=40100
//       item 40001 "&Open..." hint="Opens a file"
//       separator
//     end
//   end
//   toolbar 30101 size=24 strip=2002
//     button 40001 image=0
//     separator
//   end
//   strings
//     40001 "Open a control file"
//   end
//   bitmap 2002 "toolbar.png"
//   icon 2002                            # the bitmap every window shows as its icon
//
// Flags any control may carry: disabled, hidden, readonly.
#pragma once
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::res {

enum class control_kind {
  label, edit, text, integer, real, check, radio, combo, list, button, group,
  tabs, tree, trackbar, progress, grid, picture, gl
};
enum class cell_kind { real, integer, text, check, option };

struct grid_column {
  cell_kind kind = cell_kind::text;
  std::string label;
  int width = 0;                    // characters; 0 = the back end's choice
  std::string format;               // real cells: Fortran edit descriptor, "(f10.4)"
  std::vector<std::string> items;   // option cells
  int length = 0;                   // text cells: at most this many characters; 0 = 150
};

struct control {
  int id = 0;
  control_kind kind = control_kind::label;
  std::string text;
  bool has_range = false;
  double lo = 0, hi = 0;
  std::string format;               // real fields
  int length = 0;                   // edit fields: at most this many characters; 0 = 256
  std::vector<std::string> items;   // combo and list
  std::vector<int> pages;           // tabs: page dialog ids
  int bitmap = 0;                   // picture (and image buttons)
  int rows = 0;                     // grid
  std::vector<grid_column> columns; // grid
  int ticks = 0, line_step = 1, page_step = 0;  // trackbar
  int flow_columns = 0;             // group: label-field columns asked for; 0 = as the size needs
  int in_group = 0;                 // the group box holding the control; 0 none
  int row = 0;                      // controls of one "row" block share its number (from 1); 0 none
  bool default_button = false, group_start = false, multi = false;
  bool disabled = false, hidden = false, read_only = false;
};

struct dialog {
  int id = 0;
  std::string title;
  int width = 0, height = 0;        // dialog units, a size hint only
  int columns = 0;                  // label-field columns asked for; 0 = as the size needs
  int column_length = 0;            // controls a column holds before the next begins; 0 = as the size needs
  std::vector<control> controls;
  const control* find(int ctl) const;
};

struct menu_item {
  enum kind_t { item, separator, popup } kind = item;
  int id = 0;                       // command id (popups: optional, for greying)
  std::string label, hint;
  bool checked = false, disabled = false;
  std::vector<menu_item> children;  // popup
};
struct menu {
  int id = 0;
  std::vector<menu_item> items;
};

struct tool_button {
  bool separator = false;
  int id = 0;
  int image = -1;                   // index into the tool bar's strip
  int bitmap = 0;                   // or a bitmap of its own
  std::string tip;                  // "" = the string with the command's number
};
struct toolbar {
  int id = 0;
  int size = 16;                    // square button images, pixels
  int strip = 0;                    // bitmap holding the images side by side
  std::vector<tool_button> buttons;
};

struct bitmap {
  int id = 0;
  std::string file;
  std::vector<unsigned char> bytes; // the file's contents (PNG or BMP)
};

struct bundle {
  std::map<int, dialog> dialogs;
  std::map<int, menu> menus;
  std::map<int, toolbar> toolbars;
  std::map<int, std::string> strings;
  std::map<int, bitmap> bitmaps;
  int icon = 0;  // the bitmap of the program's icon, on every window (0: none)
};

// Files compiled into an executable: resource texts and the bitmaps they name.
struct embedded_file {
  std::string_view name;
  std::span<const unsigned char> bytes;
};
struct embedded {
  std::string_view program;
  std::span<const embedded_file> files;
};

// Reads one resource text into out (adding to what it holds). On failure returns
// false with error "<source>:<line>: <what>"; out then holds the statements read
// before the faulty one. A line longer than 65536 characters is refused.
bool parse(std::string_view text, std::string_view source, bundle& out, std::string& error);
// Parses every ".kres" file of the set in order and fills each bitmap's bytes
// from the file it names. Same failure rule; a named bitmap file that is missing
// is an error.
bool load(const embedded& files, bundle& out, std::string& error);

}  // namespace kit::res
