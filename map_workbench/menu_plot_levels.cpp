// menu_plot_levels: how the contour levels look: their number and range, their
// colours and line types, and the plot's background and foreground.
#include <cmath>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"

namespace dunsolo {

namespace gui = kit::gui;
namespace draw = kit::draw;

namespace {

// The radio numbers double as data: get_radio returns the number of the button selected and a
// field_changed message carries it in v2, so they must agree with the dialog's own numbering.
constexpr int spin_levels = 1088, radio_density = 1179, radio_sigma = 1180, field_min = 1089, field_max = 1090,
              field_step = 1183, button_colours = 1243, button_style = 1244;
// Swatches are numbered without gaps from first_swatch: level index i sits at first_swatch + i and
// a click is turned back the same way, so 1225 is index 3.
constexpr int radio_set_1 = 1198, radio_set_2 = 1221, radio_set_user = 1242, first_swatch = 1222;
// The line type is computed from the distance to radio_solid, so the type buttons must follow it
// in order: 1247 is type 1 and 1250 type 4.
constexpr int spin_level = 1246, spin_width = 1245, radio_solid = 1247, button_finish = 1254;

// The user's colours as the colours dialog edits them, kept for the whole run.
std::array<int, n_levels_max> working_colours{};

// The pair shown in the level dialog and its increment.
void show_range(float a, float b) {
  gui::put_integer(dlg_levels, spin_levels, plot.nlevels);
  gui::put_real(dlg_levels, field_min, static_cast<double>(a), "(f10.4)");
  gui::put_real(dlg_levels, field_max, static_cast<double>(b), "(f10.4)");
  gui::put_real(dlg_levels, field_step, static_cast<double>(std::fabs(b - a) / static_cast<float>(plot.nlevels)),
                "(f10.4)");
}

// A plain division with no mean taken off, unlike the isosurface level, which adds rho_mean. With
// a sigma of 1.5 a density of 3 shows as 2; a sigma of 0 gives 0 instead of dividing by zero.
float in_sigma(float v) { return maps.rho_sigma != 0 ? v / maps.rho_sigma : 0.0f; }

void paint_swatch(int i) {
  draw::palette(217, working_colours[static_cast<std::size_t>(i)]);
  gui::put_colours(dlg_colours, first_swatch + i, -1, working_colours[static_cast<std::size_t>(i)]);
}

}  // namespace

// Runs its own message loop, so the colour and line type dialogs can be opened while this one
// stays up. The values typed here reach plot only through button 1. What the two inner dialogs
// change is not among the copies kept for Cancel, so it survives button 2.
void proc_levels() {
  plot_state& p = plot;
  if (p.plot_kind == 4) {
    iso_levels();
    return;
  }
  gui::load_dialog(dlg_levels);
  gui::range_integer(dlg_levels, spin_levels, 1, n_levels_max);
  // 2. What Cancel puts back; without a user range the map's own range.
  if (!p.levels_user) p.level_range = {maps.rho_min, maps.rho_max};
  const int keep_n = p.nlevels, keep_sigma = p.levels_sigma, keep_user = p.levels_user;
  const std::array<float, 2> keep_range = p.level_range, keep_sig = p.levels_user ? p.level_range_sig : p.level_range;
  // Both pairs are held in density units and the sigma pair is divided only for display, so it can
  // start as a copy of the density pair: -1.5 to 6 with a sigma of 1.5 shows as -1 to 4.
  if (!p.levels_user) p.level_range_sig = p.level_range;
  // 4. The pair of the unit chosen.
  if (!p.levels_sigma) {
    gui::put_radio(dlg_levels, radio_density);
    show_range(p.level_range[0], p.level_range[1]);
  } else {
    gui::put_radio(dlg_levels, radio_sigma);
    show_range(in_sigma(p.level_range_sig[0]), in_sigma(p.level_range_sig[1]));
  }
  // A map of no spread has no sigma units.
  if (maps.rho_sigma == 0) gui::put_state(dlg_levels, radio_sigma, gui::field_state::disabled);
  if (p.plot_kind != 1) gui::put_state(dlg_levels, button_style, gui::field_state::disabled);
  gui::show_dialog(dlg_levels, gui::show_mode::own_loop);
  // The loop needs these messages to notice a change of unit; they are turned off again before the
  // dialog is unloaded.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (bool open = true; open;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_levels) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      // A change of unit shows the stored pair of that unit. It does not convert the numbers in
      // the fields, so values typed but not confirmed are replaced.
      if (m.v2 == radio_density) show_range(p.level_range[0], p.level_range[1]);
      if (m.v2 == radio_sigma) show_range(in_sigma(p.level_range_sig[0]), in_sigma(p.level_range_sig[1]));
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    switch (m.v1) {
      case button_colours:
        proc_lcolor();
        break;
      case button_style:
        proc_ltype();
        break;
      case 1: {
        // A count that does not read leaves the old one in place, while a limit that does not read
        // counts as 0.
        if (const auto n = gui::get_integer(dlg_levels, spin_levels)) p.nlevels = static_cast<int>(*n);
        const float a = static_cast<float>(gui::get_real(dlg_levels, field_min).value_or(0));
        const float b = static_cast<float>(gui::get_real(dlg_levels, field_max).value_or(0));
        // Only the chosen unit's pair is written. Sigma values go back to density first: 2 typed
        // with a sigma of 1.5 is kept as 3.
        if (gui::get_radio(dlg_levels, radio_density) == radio_sigma) {
          p.level_range_sig = {a * maps.rho_sigma, b * maps.rho_sigma};
          p.levels_sigma = 1;
        } else {
          p.level_range = {a, b};
          p.levels_sigma = 0;
        }
        // From now on opening the dialog no longer refreshes the range from the map.
        p.levels_user = 1;
        open = false;
        break;
      }
      case 2:
        p.nlevels = keep_n;
        p.levels_sigma = keep_sigma;
        p.levels_user = keep_user;
        p.level_range = keep_range;
        p.level_range_sig = keep_sig;
        open = false;
        break;
      default: break;
    }
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_levels);
  // Neither inner dialog redraws the plot, so this call is needed after Cancel too for their
  // changes to show.
  redraw_plot();
}

void proc_lcolor() {
  plot_state& p = plot;
  gui::load_dialog(dlg_colours);
  gui::show_dialog(dlg_colours, gui::show_mode::own_loop);
  const int set_radio[4] = {0, radio_set_1, radio_set_2, radio_set_user};
  const int first_set = p.level_colour_set;
  // Sets count from 1, so element 0 only fills the table. The clamp keeps a stored number outside
  // 1 to 3 from indexing past it: 0 selects the first set, 7 the user's.
  gui::put_radio(dlg_colours, set_radio[std::clamp(first_set, 1, 3)]);
  // Once a user set has been accepted it is reloaded at each opening, which drops edits that were
  // not accepted. Before that, working_colours simply carries over from the last opening.
  if (p.user_colours_on)
    for (std::size_t i = 0; i < n_levels_max; ++i)
      working_colours[i] = draw::colour_of(p.level_red[i], p.level_green[i], p.level_blue[i]);
  for (int i = 0; i < n_levels_max; ++i) paint_swatch(i);
  bool edited = false, ok = false;
  for (bool open = true; open;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_colours || m.kind != gui::msg_kind::button) continue;
    if (m.v1 >= first_swatch && m.v1 < first_swatch + n_levels_max) {
      // get_radio is asked through the group's first button and returns whichever is selected.
      // Swatches react only while the user set is selected, as the two fixed sets cannot be
      // edited.
      if (gui::get_radio(dlg_colours, radio_set_1) != radio_set_user) continue;
      const int i = m.v1 - first_swatch;
      if (const auto c = gui::choose_colour(working_colours[static_cast<std::size_t>(i)])) {
        working_colours[static_cast<std::size_t>(i)] = *c;
        paint_swatch(i);
        edited = true;
      }
    } else if (m.v1 == 1) {
      ok = true;
      open = false;
    } else if (m.v1 == 2) {
      // With edited cleared and the set number untouched, the test after the loop fails, so a
      // cancelled dialog stores no colours and does not mark the settings changed.
      edited = false;
      open = false;
    }
  }
  if (ok) {
    const int r = gui::get_radio(dlg_colours, radio_set_1);
    p.level_colour_set = r == radio_set_2 ? 2 : r == radio_set_user ? 3 : 1;
    for (std::size_t i = 0; i < n_levels_max; ++i) {
      const int c = p.level_colour_set == 1   ? colour_set_1[i]
                    : p.level_colour_set == 2 ? colour_set_2[i]
                                              : working_colours[i];
      // Choosing a set rewrites the levels' palette entries, one per level in order; level_style
      // is not touched.
      draw::palette(level_palette_first + static_cast<int>(i), c);
    }
  }
  draw::fill(draw::fill_kind::outline);
  if (p.plot_bmp) draw::select(draw::bitmap(p.plot_bmp));
  gui::unload_dialog(dlg_colours);
  // The colour parts are stored only when the user set was accepted and is either newly chosen or
  // edited. Accepting set 1 or 2 leaves the stored ones as they were.
  if (p.level_colour_set == 3 && (p.level_colour_set != first_set || edited)) {
    for (std::size_t i = 0; i < n_levels_max; ++i) {
      p.level_red[i] = draw::red_of(working_colours[i]);
      p.level_green[i] = draw::green_of(working_colours[i]);
      p.level_blue[i] = draw::blue_of(working_colours[i]);
    }
    p.user_colours_on = 1;
    job.settings_changed = 1;
  }
}

// Choices gather in a local table and reach plot after the loop. Button 1 records the level shown
// and stays open, button_finish records it and closes, and button 2 closes without recording it;
// levels recorded earlier are applied in each case.
void proc_ltype() {
  plot_state& p = plot;
  struct choice {
    int width = 0, type = 0;
  };
  // A width of 0 marks a level nobody confirmed; the width field starts at 1, so a real choice
  // cannot be mistaken for it.
  std::array<choice, n_levels_max> table{};
  gui::load_dialog(dlg_line_types);
  // The level number less 1 indexes table, so this upper limit must not exceed n_levels_max.
  gui::range_integer(dlg_line_types, spin_level, 1, 20);
  gui::range_integer(dlg_line_types, spin_width, 1, 5);
  gui::put_integer(dlg_line_types, spin_level, 1);
  gui::put_integer(dlg_line_types, spin_width, 1);
  gui::put_radio(dlg_line_types, radio_solid);
  gui::show_dialog(dlg_line_types, gui::show_mode::own_loop);
  auto confirm = [&] {
    const auto l = gui::get_integer(dlg_line_types, spin_level);
    const auto w = gui::get_integer(dlg_line_types, spin_width);
    if (!l || !w) return;
    // Button 1249 gives 1249 - 1247 + 1 = 3; the clamp holds the type within 1 to 4.
    const int t = gui::get_radio(dlg_line_types, radio_solid) - radio_solid + 1;
    table[static_cast<std::size_t>(*l - 1)] = {static_cast<int>(*w), std::clamp(t, 1, 4)};
  };
  for (bool open = true; open;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_line_types || m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 1) confirm();
    if (m.v1 == button_finish) {
      confirm();
      open = false;
    }
    if (m.v1 == 2) open = false;
  }
  gui::unload_dialog(dlg_line_types);
  for (std::size_t i = 0; i < n_levels_max; ++i) {
    if (table[i].width <= 0) continue;
    level_style_t& s = p.level_style[i];
    // Width and type are compared before being assigned, so confirming a level as it already is
    // does not mark the settings changed.
    if (table[i].width != s.width) {
      s.width = table[i].width;
      job.settings_changed = 1;
    }
    if (table[i].type != s.type) {
      s.type = table[i].type;
      job.settings_changed = 1;
    }
  }
}

namespace {
// The field is a reference into plot, so the choice is kept there as well as in the palette; a
// cancelled chooser leaves both alone.
void choose_frame_colour(int& field, int entry) {
  if (const auto c = gui::choose_colour(field)) {
    field = *c;
    draw::palette(entry, *c);
    job.settings_changed = 1;
  }
  if (job.settings_changed) redraw_plot();
}
}  // namespace

// Entries 0 and 120 are the ones draw_isosurface loads from these same two fields, so each field
// must stay paired with its entry.
void proc_gback() { choose_frame_colour(plot.back_colour, 0); }
void proc_gfor() { choose_frame_colour(plot.fore_colour, 120); }

}  // namespace dunsolo
