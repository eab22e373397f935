// orbst_preferences: the Preferences dialog, table-driven: every field that
// holds a setting is one row of the table (its tab, its field, its kind, the
// setting), so filling the tabs and Apply read the same list.
#include "plotter/orbst_preferences.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_param_global.h"
#include "plotter/orbst_win_qvprf.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {

// Edits the program's settings through a tabbed dialog, driven by one list of entries that ties a
// field id to the int or text it stands for. change_preferences loads the dialog,
// load_valuepreferences fills the fields and the colour map `working`, and a message loop hands
// buttons to process_pushbutton and field changes to process_changefield. Edits stay in the fields
// and in `working` until read_all_tabs copies them into g and the graph is redrawn. The fields
// must be filled before they are read back, because colours come from `working`, which is empty
// until then.
auto& g = orbst_param_global;

// edit goes through the get and set functions, the other four through the int behind value. A new
// kind needs a case in both load_valuepreferences and read_all_tabs, whose switches have no
// default.
enum class kind { edit, integer, check, combo, colour };
// value and items are plain addresses, of settings inside g and of the item lists below. Both must
// outlive the table, so a temporary list must not be handed to combo_entry.
struct entry {
  int page = 0, id = 0;
  kind k = kind::edit;
  int* value = nullptr;                          // integer, check, combo, colour
  const std::vector<std::string>* items = nullptr;
  int offset = 0, factor = 1;                    // combo: setting = factor * position + offset
  int lo = 0, hi = -1;                           // integer: clamped when the tab is filled (lo <= hi)
  std::function<std::string()> get;              // edit
  std::function<void(std::string_view)> set;
};

// The order of a list is part of the stored setting, because a combo saves a number computed from
// the 1-based position. Inserting or moving an item changes what settings already saved mean.
const std::vector<std::string> line_styles = {"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> pitches = {"1", "2", "3", "4", "5"};
const std::vector<std::string> markers = {"-none-", "circle", "custom1", "custom2", "custom3", "custom4", "custom5", "custom6"};
const std::vector<std::string> positions = {"None", "Left", "Centre", "Right"};
const std::vector<std::string> ypositions = {"None", "Top vertical", "Top rot -90", "Top rot +90", "Centre vertical",
                                             "Centre rot -90", "Centre rot +90", "Bottom vertical", "Bottom rot -90",
                                             "Bottom rot +90"};
const std::vector<std::string> fonts = {"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> styles = {"Normal", "Bold", "Italic", "Underline", "Opaque", "Bold+Italic",
                                         "Bold+Italic+Underline", "Italic+Underline", "Bold+Underline"};
const std::vector<std::string> legend_positions = {"No legend", "In left", "In right", "Out right"};
const std::vector<std::string> contour_types = {"Line base - fine", "Line base - gross", "Fill base - granulated",
                                                "Fill base - smooth", "Fill custom - granulated"};
// Position p stands for the value 4 * p, both in the table's factor and in the "Palette A" button,
// so a further item would have to go on in steps of 4.
const std::vector<std::string> granularities = {"   4", "   8", "  12", "  16", "  20"};
const std::vector<std::string> surface_types = {"Solid with lattice", "Lattice only", "Solid, hidden lines",
                                                "Shaded", "Contoured"};

// The text is captured by reference: get reads the setting at the moment the tab is filled, and
// set writes straight into it on Apply.
template <std::size_t N>
entry text_entry(int page, int id, text<N>& t) {
  entry e;
  e.page = page, e.id = id, e.k = kind::edit;
  e.get = [&t] { return std::string(t.trimmed()); };
  e.set = [&t](std::string_view s) { t = s; };
  return e;
}
// The default range 0 to -1 is empty and means no clamping, since load_valuepreferences clamps
// only when lo <= hi.
entry int_entry(int page, int id, int& v, int lo = 0, int hi = -1) {
  entry e;
  e.page = page, e.id = id, e.k = kind::integer, e.value = &v, e.lo = lo, e.hi = hi;
  return e;
}
entry check_entry(int page, int id, int& v) {
  entry e;
  e.page = page, e.id = id, e.k = kind::check, e.value = &v;
  return e;
}
// factor must not be 0, as load_valuepreferences divides by it. With the defaults the setting is
// the 1-based position itself.
entry combo_entry(int page, int id, int& v, const std::vector<std::string>& items, int offset = 0, int factor = 1) {
  entry e;
  e.page = page, e.id = id, e.k = kind::combo, e.value = &v, e.items = &items, e.offset = offset, e.factor = factor;
  return e;
}
entry colour_entry(int page, int id, int& v) {
  entry e;
  e.page = page, e.id = id, e.k = kind::colour, e.value = &v;
  return e;
}

// A text's colour, position, font, style and size at five ids from `first`.
void text_style_entries(std::vector<entry>& t, int first, std::array<int, 5>& s, const std::vector<std::string>& pos) {
  // The ids are consecutive and follow the array's order: first = 1116 covers 1116 to 1120, and
  // the next text starts at 1121. The caller passes the position list because the y label has a
  // longer one than the title and the x label.
  t.push_back(colour_entry(page_graph2d, first, s[0]));
  t.push_back(combo_entry(page_graph2d, first + 1, s[1], pos));
  t.push_back(combo_entry(page_graph2d, first + 2, s[2], fonts));
  t.push_back(combo_entry(page_graph2d, first + 3, s[3], styles));
  t.push_back(int_entry(page_graph2d, first + 4, s[4], 1, 100));
}
// A curve's colour, line style, width, marker and marker size.
void curve_entries(std::vector<entry>& t, int first, std::array<int, 5>& s) {
  t.push_back(colour_entry(page_prf, first, s[0]));
  // Offset -2, as in the profile rows: the settings run from 1 - 2 = -1 for "-None-" over 0 for
  // "Solid" to 6 - 2 = 4 for "DotDotDash".
  t.push_back(combo_entry(page_prf, first + 1, s[1], line_styles, -2));
  t.push_back(combo_entry(page_prf, first + 2, s[2], pitches));
  t.push_back(combo_entry(page_prf, first + 3, s[3], markers));
  t.push_back(int_entry(page_prf, first + 4, s[4], 1, 100));
}

// The profile rows: row r (1..12; 0 the "All" row) has its fields at
// base + r for base 1600 (line colour) ... 1720 (Match).
constexpr int row_line_colour = 1600, row_line_style = 1620, row_pitch = 1640, row_marker_colour = 1660,
              row_marker_type = 1680, row_marker_size = 1700, row_match = 1720;
// fld_level_colour is the first of twenty consecutive ids, 1464 to 1483; level k, counted from 0,
// has the id 1464 + k.
constexpr int fld_palette_a = 1506, fld_levels = 1456, fld_granularity = 1457, fld_level_colour = 1464;
constexpr int btn_apply = 1, btn_exit = 2, btn_save_global = 1076, btn_save_local = 1321, btn_load_local = 1393;
constexpr int fld_suite_dir = 1180, btn_search_dir = 1181;
// The program fields of the environment tab and their "Select..." buttons (id + 10).
constexpr int fld_programs[] = {1182, 1183, 1184, 1185, 1186};

const std::vector<entry>& table() {
  // Built once, on the first call. It holds addresses into g and no values, so a settings file
  // read later or a reset to the defaults needs no rebuild.
  static const std::vector<entry> t = [] {
    std::vector<entry> v;
    // environment
    v.push_back(text_entry(page_env, fld_suite_dir, g.suite_directory));
    v.push_back(text_entry(page_env, 1182, g.editor_program));
    v.push_back(text_entry(page_env, 1183, g.browser_program));
    v.push_back(text_entry(page_env, 1184, g.pdf_reader_program));
    v.push_back(text_entry(page_env, 1185, g.cif_viewer_program));
    v.push_back(text_entry(page_env, 1186, g.ps_viewer_program));
    v.push_back(text_entry(page_env, 1187, g.refinement_program));
    v.push_back(text_entry(page_env, 1188, g.console_prefix));
    v.push_back(check_entry(page_env, 1189, g.always_save_context));
    v.push_back(check_entry(page_env, 1190, g.use_internal_editor));
    // profiles
    for (int r = 1; r <= 12; ++r) {
      // Row r edits element r - 1. The "All" row has no entry, so it is not stored itself and acts
      // only through the twelve rows.
      profile_style_rec& s = g.profile_styles[r - 1];
      v.push_back(colour_entry(page_profiles, row_line_colour + r, s.line_colour));
      v.push_back(combo_entry(page_profiles, row_line_style + r, s.line_style, line_styles, -2));
      v.push_back(combo_entry(page_profiles, row_pitch + r, s.line_width, pitches));
      v.push_back(colour_entry(page_profiles, row_marker_colour + r, s.marker_colour));
      v.push_back(combo_entry(page_profiles, row_marker_type + r, s.marker_type, markers));
      v.push_back(int_entry(page_profiles, row_marker_size + r, s.marker_size, 1, 100));
      v.push_back(check_entry(page_profiles, row_match + r, s.match_colour));
    }
    // graph 2D
    v.push_back(colour_entry(page_graph2d, 1110, g.frame_background));
    v.push_back(colour_entry(page_graph2d, 1111, g.frame_foreground));
    v.push_back(colour_entry(page_graph2d, 1112, g.exclreg_colour));
    v.push_back(check_entry(page_graph2d, 1113, g.show_exclreg));
    v.push_back(text_entry(page_graph2d, 1114, g.title_single));
    v.push_back(text_entry(page_graph2d, 1115, g.title_multi));
    text_style_entries(v, 1116, g.title_text_style, positions);
    text_style_entries(v, 1121, g.label_x_style, positions);
    text_style_entries(v, 1126, g.label_y_style, ypositions);
    v.push_back(combo_entry(page_graph2d, 1131, g.legend_style[0], legend_positions));
    v.push_back(combo_entry(page_graph2d, 1132, g.legend_style[1], fonts));
    v.push_back(combo_entry(page_graph2d, 1133, g.legend_style[2], styles));
    v.push_back(int_entry(page_graph2d, 1134, g.legend_style[3], 1, 100));
    for (int a = 0; a < 2; ++a) {
      // The x scale takes the ids 1135 to 1139 and the y scale 1140 to 1144. Their second value is
      // a plain integer without limits, where the titles have a position list.
      std::array<int, 5>& s = a == 0 ? g.scale_x_style : g.scale_y_style;
      const int first = 1135 + 5 * a;
      v.push_back(colour_entry(page_graph2d, first, s[0]));
      v.push_back(int_entry(page_graph2d, first + 1, s[1]));
      v.push_back(combo_entry(page_graph2d, first + 2, s[2], fonts));
      v.push_back(combo_entry(page_graph2d, first + 3, s[3], styles));
      v.push_back(int_entry(page_graph2d, first + 4, s[4], 1, 100));
    }
    // refinement profile
    curve_entries(v, 1240, g.ycalc_style);
    curve_entries(v, 1245, g.ydif_style);
    v.push_back(colour_entry(page_prf, 1250, g.reflections_colour));
    v.push_back(combo_entry(page_prf, 1251, g.reflections_width, pitches));
    v.push_back(check_entry(page_prf, 1260, g.live_reflections));
    v.push_back(check_entry(page_prf, 1395, g.exclreg_ignore_sides));
    v.push_back(check_entry(page_prf, 1396, g.exclreg_match_foreground));
    v.push_back(check_entry(page_prf, 1397, g.hide_negative));
    // 2D contour
    v.push_back(text_entry(page_contour, 1450, g.title_contour));
    for (int k = 0; k < 4; ++k) v.push_back(colour_entry(page_contour, 1451 + k, g.contour_colours[k]));
    v.push_back(combo_entry(page_contour, 1455, g.contour_type, contour_types));
    v.push_back(int_entry(page_contour, fld_levels, g.contour_levels, 3, 50));
    // The setting is the granularity itself and not its position: 12 is shown as position 12 / 4 =
    // 3 and read back as 4 * 3 = 12.
    v.push_back(combo_entry(page_contour, fld_granularity, g.contour_granularity, granularities, 0, 4));
    for (int k = 0; k < 20; ++k) v.push_back(colour_entry(page_contour, fld_level_colour + k, g.contour_palette[k]));
    // 3D and 3D surface
    v.push_back(text_entry(page_graph3d, 1301, g.title_3d));
    v.push_back(colour_entry(page_graph3d, 1302, g.background_3d));
    v.push_back(text_entry(page_surface, 1311, g.title_3dsurf));
    for (int k = 0; k < 4; ++k) v.push_back(colour_entry(page_surface, 1312 + k, g.surface_colours[k]));
    v.push_back(combo_entry(page_surface, 1316, g.surface_type, surface_types));
    // quick view
    v.push_back(colour_entry(page_quickview, 1331, g.qv_background));
    v.push_back(colour_entry(page_quickview, 1332, g.qv_foreground));
    v.push_back(check_entry(page_quickview, 1333, g.qv_hide_exclreg));
    v.push_back(colour_entry(page_quickview, 1334, g.qv_exclreg_colour));
    return v;
  }();
  return t;
}

// The working colours by field id (the ids are unique over all tabs).
std::map<int, int> working;

// nullptr for an id that holds no setting, such as a push button or a field of the "All" row.
const entry* entry_of(int id) {
  for (const entry& e : table())
    if (e.id == id) return &e;
  return nullptr;
}

void show_colour(int page, int id, int colour) { gui::put_colours(page, id, -1, colour); }

// The marker colour of a row follows its line colour while "Match" is set, and
// the pitch is off while the line style is "-None-".
void row_states(int r) {
  // Reads the fields and `working`, not g, so it follows edits not yet applied and needs the tab
  // filled. When Match is taken off, the marker keeps the line colour it had copied and can be
  // changed again.
  const bool match = gui::get_check(page_profiles, row_match + r);
  gui::put_state(page_profiles, row_marker_colour + r, match ? gui::field_state::disabled : gui::field_state::enabled);
  if (match && r >= 1) {
    working[row_marker_colour + r] = working[row_line_colour + r];
    show_colour(page_profiles, row_marker_colour + r, working[row_line_colour + r]);
  }
  const bool none = gui::get_choice(page_profiles, row_line_style + r) == 1;
  gui::put_state(page_profiles, row_pitch + r, none ? gui::field_state::disabled : gui::field_state::enabled);
}

}  // namespace

// Overwrites the fields and working colours from g, so edits not yet applied are lost.
void load_valuepreferences() {
  working.clear();
  for (const entry& e : table()) {
    switch (e.k) {
      case kind::edit: gui::put_text(e.page, e.id, e.get()); break;
      case kind::integer: {
        int v = *e.value;
        // Limits the number shown, not the setting: a marker size of 0 appears as 1, and g keeps 0
        // until Apply.
        if (e.lo <= e.hi) v = std::clamp(v, e.lo, e.hi);
        gui::put_integer(e.page, e.id, v);
        break;
      }
      case kind::check: gui::put_check(e.page, e.id, *e.value != 0); break;
      case kind::combo: {
        // The items go in before the choice, which is a position among them.
        gui::put_items(e.page, e.id, *e.items);
        // The inverse of the conversion in read_all_tabs: line style 0 gives (0 + 2) / 1 = 2,
        // "Solid", and granularity 20 gives 20 / 4 = 5. A result outside the list is shown as
        // position 1, and the next Apply then stores the setting of that position.
        const int pos = (*e.value - e.offset) / e.factor;
        gui::put_choice(e.page, e.id, pos >= 1 && pos <= static_cast<int>(e.items->size()) ? pos : 1);
        break;
      }
      case kind::colour:
        working[e.id] = *e.value;
        show_colour(e.page, e.id, *e.value);
        break;
    }
  }
  // The "All" row starts as row 1.
  gui::put_items(page_profiles, row_line_style, line_styles);
  // The "All" row is not in the table, so the loop above does not reach its lists and they are
  // filled here.
  gui::put_items(page_profiles, row_pitch, pitches);
  gui::put_items(page_profiles, row_marker_type, markers);
  // Must follow the loop over the table, because row_states reads the Match boxes, the line styles
  // and the working line colours of the rows.
  for (int r = 1; r <= 12; ++r) row_states(r);
}

namespace {

// Apply: the tabs and the working colours into the settings.
void read_all_tabs() {
  for (const entry& e : table()) {
    switch (e.k) {
      case kind::edit: e.set(gui::get_text(e.page, e.id)); break;
      case kind::integer:
        // A field that yields no number leaves its setting as it was.
        if (const std::optional<long> v = gui::get_integer(e.page, e.id)) *e.value = static_cast<int>(*v);
        break;
      case kind::check: *e.value = gui::get_check(e.page, e.id) ? 1 : 0; break;
      case kind::combo: {
        const int pos = gui::get_choice(e.page, e.id);
        // A position below 1 is no choice and keeps the setting. Converted, position 0 of a line
        // style would give -2, which stands for no item.
        if (pos >= 1) *e.value = e.factor * pos + e.offset;
        break;
      }
      // load_valuepreferences puts a working copy in the map for each colour entry. Without that
      // fill, operator[] would create a 0 and store it as the colour.
      case kind::colour: *e.value = working[e.id]; break;
    }
  }
  // Runs after the loop, when the line colours and Match flags of this Apply are all in g. A
  // matched marker takes its line's colour here, whatever its own working copy held.
  for (profile_style_rec& s : g.profile_styles)
    if (s.match_colour != 0) s.marker_colour = s.line_colour;
}

void redraw_after_apply() {
  // An open quick view that has something to show is redrawn with the four values it was last
  // drawn with; otherwise the main plot is redrawn.
  if (g.qv_open != 0 && qv_state().count > 0) {
    const auto& d = qv_state().drawn;
    graph_qvprf(d[0], d[1], d[2], d[3]);
  } else {
    plot_redraw();
  }
}

void box(std::string text, std::string title = "Preferences", gui::box_icon icon = gui::box_icon::exclamation) {
  gui::message_box({gui::box_buttons::ok, icon, 1, std::move(text), std::move(title)});
}

// Unlike an edit, a file read here acts at once: g changes without Apply, the tabs are refilled
// from it and the graph is redrawn. A missing file changes nothing and keeps the edits.
void load_local() {
  const std::string name(g.settings_file_name.trimmed());
  if (!kit::os::file_exists(name)) {
    box("ERROR: Local preferences file not found", "Loading preferences file");
    return;
  }
  int error = 1;
  std::string message;
  open_pref_file(name, error, message);
  if (error != 0) {
    box("ERROR: Reading local preferences file.\r" + message + "\rThe preferences default will be restore",
        "Loading preferences file");
    // The defaults replace whatever the failed read left in g, and the refill and redraw then run
    // as after a good read.
    preferences_default();
  }
  load_valuepreferences();
  redraw_after_apply();
}

// A field's change: the "All" row sets every row; the row's states follow.
void process_changefield(int id) {
  // A base id is the "All" row, and base + 1 to base + 12 are the rows: 1623 is row 3 of the line
  // styles, as 1623 - 1620 = 3. The bases lie at least 20 apart, so the ranges do not overlap.
  for (int base : {row_line_style, row_pitch, row_marker_type, row_marker_size, row_match}) {
    if (id == base) {
      for (int r = 1; r <= 12; ++r) {
        if (base == row_marker_size) {
          // An "All" size that yields no number leaves the twelve sizes alone.
          if (const auto v = gui::get_integer(page_profiles, base)) gui::put_integer(page_profiles, base + r, *v);
        } else if (base == row_match) {
          gui::put_check(page_profiles, base + r, gui::get_check(page_profiles, base));
        } else {
          gui::put_choice(page_profiles, base + r, gui::get_choice(page_profiles, base));
        }
        // After the new value is in the field, since row_states reads Match and the line style
        // from there.
        row_states(r);
      }
      return;
    }
    if (id > base && id <= base + 12) {
      row_states(id - base);
      return;
    }
  }
}

// A colour button: the chooser on its working colour (the "All" row's set
// every row's).
void choose_colour_of(int id) {
  const bool all_row = id == row_line_colour || id == row_marker_colour;
  // The "All" buttons have no entry, so row 1 stands in for them: button 1600 finds entry 1601,
  // and the chooser starts from that row's colour.
  const entry* e = all_row ? entry_of(id + 1) : entry_of(id);
  // Ids that are no colour field end here, which is why process_pushbutton can pass on any button
  // it does not know.
  if (e == nullptr || e->k != kind::colour) return;
  const std::optional<int> c = gui::choose_colour(working[e->id]);
  if (!c) return;
  if (all_row) {
    for (int r = 1; r <= 12; ++r) {
      working[id + r] = *c;
      show_colour(page_profiles, id + r, *c);
      // For a row with Match set, this carries a new line colour over to the marker; after a new
      // "All" marker colour it puts the row's line colour back.
      row_states(r);
    }
    return;
  }
  working[id] = *c;
  show_colour(e->page, id, *c);
  // A new line colour has to reach the marker of its row when Match is set. Other colours affect
  // no second field.
  for (int r = 1; r <= 12; ++r)
    if (id == row_line_colour + r) row_states(r);
}

// true: the dialog closes.
bool process_pushbutton(int id) {
  switch (id) {
    case btn_apply:
      read_all_tabs();
      redraw_after_apply();
      return false;
    case btn_exit: return true;
    case btn_save_global:
    case btn_save_local: {
      int error = 1;
      std::string message;
      // Nothing here reads the tabs, so edits not yet applied are not in g when the file is
      // written.
      save_pref_file(error, message, id == btn_save_global ? "global" : "local");
      if (error != 0) box("Trouble saving preferences! Check file!");
      return false;
    }
    case btn_load_local: load_local(); return false;
    // Uses the granularity shown, applied or not: position 3 asks for 4 * 3 = 12 colours. Position
    // 0 gives 0, which distrcolorpalettea ignores.
    case fld_palette_a: distrcolorpalettea(4 * gui::get_choice(page_contour, fld_granularity)); return false;
    case btn_search_dir: {
      if (const auto d = gui::choose_folder("Suite directory", gui::get_text(page_env, fld_suite_dir), false))
        gui::put_text(page_env, fld_suite_dir, *d);
      return false;
    }
    default: break;
  }
  // Field 1182 has button 1192, and so on up to 1196 for 1186. When no file is chosen the field
  // keeps its text.
  for (int f : fld_programs)
    if (id == f + 10) {
      gui::file_request r;
      r.title = "Select program";
      if (const auto p = gui::choose_file(r)) gui::put_text(page_env, f, *p);
      return false;
    }
  choose_colour_of(id);
  return false;
}

// An open quick view comes before the plot mode. The profile and refinement tabs, which
// change_preferences disables in the contour and 3D modes, are not returned for those modes.
int first_tab() {
  if (g.qv_open != 0) return page_quickview;
  const std::string_view mode = g.plot_mode.trimmed();
  if (mode == "single" || mode == "multi") return g.prf_loaded != 0 ? page_prf : page_graph2d;
  if (mode == "graph2dcontour") return page_contour;
  if (mode == "graph3d") return page_graph3d;
  if (mode == "graph3dsurf") return page_surface;
  return page_env;
}

}  // namespace


// Changes working colours only, so the settings wait for Apply. Levels past the granularity keep
// their colours: 8 sets the first eight and leaves the other twelve.
void distrcolorpalettea(int granularity) {
  static constexpr int rgb16[16][3] = {{255, 255, 255}, {255, 255, 162}, {255, 255, 0}, {212, 255, 0},
                                       {150, 255, 0},   {0, 255, 0},     {0, 192, 64},  {0, 128, 128},
                                       {200, 193, 255}, {0, 169, 255},   {0, 0, 255},   {100, 0, 115},
                                       {170, 0, 153},   {255, 0, 137},   {100, 0, 115}, {255, 0, 0}};
  static constexpr int rgb4[4][3] = {{255, 255, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
  static constexpr int rgb8[8][3] = {{255, 255, 192}, {255, 255, 0}, {192, 255, 0}, {0, 255, 0},
                                     {0, 128, 128},   {0, 0, 255},   {128, 0, 128}, {255, 0, 0}};
  static constexpr int rgb12[12][3] = {{255, 255, 255}, {255, 255, 162}, {255, 255, 0}, {212, 255, 0},
                                       {150, 255, 0},   {0, 255, 0},     {0, 192, 64},  {0, 128, 128},
                                       {0, 0, 255},     {64, 0, 192},    {128, 0, 128}, {255, 0, 0}};
  static constexpr int rgb20tail[4][3] = {{170, 0, 153}, {255, 0, 137}, {100, 0, 115}, {255, 0, 0}};
  // Red is the lowest byte, then green, then blue: {255, 255, 0} gives 255 + 256 * 255 = 65535.
  auto pack = [](const int* c) { return c[0] + 256 * c[1] + 65536 * c[2]; };
  std::vector<int> colours;
  switch (granularity) {
    case 4: for (const auto& c : rgb4) colours.push_back(pack(c)); break;
    case 8: for (const auto& c : rgb8) colours.push_back(pack(c)); break;
    case 12: for (const auto& c : rgb12) colours.push_back(pack(c)); break;
    case 16: for (const auto& c : rgb16) colours.push_back(pack(c)); break;
    case 20:
      // Twenty levels are the sixteen colours of the 16-level palette followed by the four of the
      // tail.
      for (const auto& c : rgb16) colours.push_back(pack(c));
      for (const auto& c : rgb20tail) colours.push_back(pack(c));
      break;
    default: return;
  }
  for (std::size_t k = 0; k < colours.size(); ++k) {
    const int id = fld_level_colour + static_cast<int>(k);
    working[id] = colours[k];
    // The working copy is set even with the page not loaded; only showing it needs the page.
    if (gui::dialog_loaded(page_contour)) show_colour(page_contour, id, colours[k]);
  }
}

// Returns a copy refreshed on each call: writing to it does not reach `working`, and the next call
// changes what an earlier reference shows. A level without a working colour, as before the dialog
// is filled, reads 0.
std::array<int, 20>& working_level_colours() {
  static std::array<int, 20> copy{};
  for (int k = 0; k < 20; ++k) {
    const auto it = working.find(fld_level_colour + k);
    copy[static_cast<std::size_t>(k)] = it != working.end() ? it->second : 0;
  }
  return copy;
}

std::vector<std::pair<int, int>> preference_fields() {
  std::vector<std::pair<int, int>> v;
  for (const entry& e : table()) v.emplace_back(e.page, e.id);
  return v;
}

void change_preferences() {
  gui::load_dialog(dlg_preferences);
  load_valuepreferences();
  const std::string_view mode = g.plot_mode.trimmed();
  // These modes have the profile and refinement tabs disabled; first_tab picks a tab that stays
  // enabled.
  const bool views = mode == "graph2dcontour" || mode == "graph3d" || mode == "graph3dsurf";
  gui::tab_state(dlg_preferences, pref_tabs, page_profiles, !views);
  gui::tab_state(dlg_preferences, pref_tabs, page_prf, !views);
  gui::put_tab(dlg_preferences, pref_tabs, first_tab());
  gui::show_dialog(dlg_preferences, gui::show_mode::own_loop);
  const bool changes_before = gui::messages_enabled(gui::msg_kind::field_changed);
  // process_changefield depends on these messages for Match, the line style and the "All" row. The
  // switch is shared with other windows, such as the hkl generator, so its earlier state is put
  // back after the loop.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_preferences) continue;  // the main window waits while the dialog is open
    if (m.kind == gui::msg_kind::close_request) break;
    if (m.kind == gui::msg_kind::button) {
      if (process_pushbutton(m.v1)) break;
    } else if (m.kind == gui::msg_kind::field_changed) {
      process_changefield(m.v1);
      // The message names two fields and either may need handling; equal ids are handled once.
      if (m.v2 != m.v1) process_changefield(m.v2);
    }
  }
  gui::enable_messages(gui::msg_kind::field_changed, changes_before);
  gui::unload_dialog(dlg_preferences);
  // Drops the colours not applied; the next opening starts again from g.
  working.clear();
}

}  // namespace vexmira2006
