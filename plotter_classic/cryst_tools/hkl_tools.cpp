// The hkl list of a cell, a space group and a wavelength (gen_hkl.out), the
// space-group report (sg.out) and the items taken from a refinement control
// file.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "numerics/math_gen.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/cryst_tools/cryst_tools_common.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/macros.h"
#include "reflections/reflections_utilities.h"
#include "text/crystal_types.h"

namespace vexmira::cryst_tools {
namespace {

#include "plotter_classic/cryst_tools/cryst_tables.inc"

// Dialog numbers below this count as not given: a cell value or wavelength is refused, a 2theta
// limit falls back to 0 or 180.
constexpr float tiny_value = 1.0e-6f;
// The work arrays never grow beyond this many records, whatever the cell: a
// longer list keeps the first ones found, as a full list does.
constexpr int largest_capacity = 4'000'000;

std::string f10(float v, int d) { return macros::line_of(ffmt("(F10." + std::to_string(d) + ")", v)); }

// The symbol of list row n as the library spells it.
std::string row_symbol(int n) { return std::string(list_space_groups_module.space_group_symbol[n - 1].trimmed()); }

// A cell fits a group's setting when every rotation keeps its metric.
bool cell_fits_group(const vec3f& lengths, const vec3f& angles, const space_group& g) {
  // A group that was never set fits nothing, which sends verif_cell_parameters on to the
  // constraints by number.
  if (g.number == 0 || g.num_ops == 0) return false;
  const mat3f G = metrics(lengths, angles);
  float scale = 0;
  // The largest squared cell length makes the tolerance relative: a longest edge of 10 gives a
  // scale of 100 and allows a difference of 0.01.
  for (int i = 1; i <= 3; ++i) scale = std::max(scale, std::fabs(G(i, i)));
  for (int k = 0; k < g.num_ops; ++k) {
    const mat3i& R = g.ops[k].rotation;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        // s is element (i, j) of the transposed rotation times G times the rotation. A rotation
        // swapping a and b, with a = 5 and b = 6, turns G(1,1) from 25 into 36, so that cell does
        // not fit.
        float s = 0;
        for (int m = 1; m <= 3; ++m)
          for (int n = 1; n <= 3; ++n) s += static_cast<float>(R(m, i)) * G(m, n) * static_cast<float>(R(n, j));
        if (std::fabs(s - G(i, j)) > 1.0e-4f * scale) return false;
      }
  }
  return true;
}

// The symbol a control file gave, kept while the dialog's choice is left on
// its group (the list would give the standard setting of that number).
bool symbol_kept = false;

}  // namespace

// Must run before the dialog, which builds its list and its test for another setting from these
// symbols.
void definition_space_groups() {
  for (int n = 1; n <= 230; ++n) list_space_groups_module.space_group_symbol[n - 1] = space_group_rows[n - 1];
}

void init_hkl_generation_parameters() {
  auto& m = hkl_gen_module;
  for (int i = 1; i <= 3; ++i) {
    m.hkl_cell_lengths(i) = current_cell(i);
    m.hkl_cell_angles(i) = current_cell(i + 3);
  }
  // A wavelength already set, for instance by read_pcr_file, is kept; only a missing or tiny one
  // gets the default.
  if (m.hkl_wavelength < 0.1f) m.hkl_wavelength = 1.5406f;
  m.hkl_two_theta_min = 0;
  m.hkl_two_theta_max = 180;
  m.hkl_initialised = 1;
}

// Changes the cell to suit the group instead of refusing it, with a as the leading length: 5, 6, 7
// under number 225 becomes 5, 5, 5 with right angles. Numbers 1 and 2 leave the cell alone.
void verif_cell_parameters() {
  auto& m = hkl_gen_module;
  auto& a = m.hkl_cell_lengths;
  auto& g = m.hkl_cell_angles;
  const int n = m.hkl_group_number;
  // The rules below assume the standard setting of each number. A kept symbol may use other axes,
  // such as a monoclinic group with c unique, whose gamma would be forced to 90, so a cell that
  // already fits its rotations is left as entered.
  if (symbol_kept && cell_fits_group(a, g, m.hkl_space_group)) return;
  if (n >= 195 && n <= 230) {
    a(2) = a(1);
    a(3) = a(1);
    g(1) = g(2) = g(3) = 90;
  } else if (n >= 143 && n <= 194) {
    // Trigonal and hexagonal numbers are both put on hexagonal axes; c stays as entered.
    a(2) = a(1);
    g(1) = g(2) = 90;
    g(3) = 120;
  } else if (n >= 75 && n <= 142) {
    a(2) = a(1);
    g(1) = g(2) = g(3) = 90;
  } else if (n >= 16 && n <= 74) {
    g(1) = g(2) = g(3) = 90;
  } else if (n >= 3 && n <= 15) {
    // Axis b is the unique one here, so beta stays free.
    g(1) = g(3) = 90;
  }
}

// The product is sin(theta), and the atan2 form gives its arcsine. With stl = 0.25 and a
// wavelength of 2, x is 0.5, theta 30 and two_theta 60. A sine of 1 or more gives 180 instead of
// the root of a negative number.
void calcul_2theta(float stl, float wavelength, float& two_theta) {
  const float x = wavelength * stl;
  const float x2 = x * x;
  if (x2 < 1.0f) {
    const float r = std::atan2(x, std::sqrt(1.0f - x2));
    two_theta = 2.0f * r * (180.0f / 3.14159265f);
  } else {
    two_theta = 180.0f;
  }
}

// Fills gaps in the module, builds the items while noting the index of each field, then reads the
// answers back through those indexes. Every early return leaves ok at 0; current_cell and the
// symbol are written only after ok is 1.
void get_hkl_generation_parameters(int& ok) {
  using item = kit::rw::dialog_item;
  auto& m = hkl_gen_module;
  ok = 0;
  std::vector<std::string> entries;
  for (int i = 1; i <= 230; ++i) entries.push_back(macros::line_of(ffmt("(I3,'. ',A)", i, row_symbol(i))));
  for (int i = 1; i <= 3; ++i) {
    // An unset cell is offered as 10, 10, 10, 90, 90, 90, since zeros would be refused when read
    // back.
    if (m.hkl_cell_lengths(i) < 0.1f) m.hkl_cell_lengths(i) = 10.0f;
    if (m.hkl_cell_angles(i) < 0.1f) m.hkl_cell_angles(i) = 90.0f;
  }
  if (m.hkl_group_number == 0) m.hkl_group_number = 1;
  // A symbol of another setting than the list's (a control file's "P b n m").
  const std::string preset(trim_both(m.hkl_symbol.trimmed()));
  // The module's group must carry the number shown, or the symbol does not belong to it. The table
  // is in upper case, so the preset is raised before comparing; a symbol picked from the list
  // equals its row and gives false.
  const bool other_setting = !preset.empty() && m.hkl_space_group.number == m.hkl_group_number &&
                             macros::u_case(preset) != row_symbol(m.hkl_group_number);

  std::vector<item> items;
  auto label = [&](const char* t) {
    item i;
    i.kind = item::label;
    i.caption = t;
    items.push_back(i);
  };
  auto edit = [&](std::string t) {
    item i;
    i.kind = item::edit;
    i.text = std::move(t);
    items.push_back(i);
    return items.size() - 1;
  };
  const char* names[6] = {"a (A):", "b (A):", "c (A):", "alpha (deg):", "beta (deg) :", "gamma (deg):"};
  std::size_t cell_field[6];
  for (int i = 0; i < 6; ++i) {
    label(names[i]);
    // i counts from 0 and the vectors from 1: i = 2 shows length 3, and i = 3 shows angle 1.
    cell_field[i] = edit(i < 3 ? f10(m.hkl_cell_lengths(i + 1), 5) : f10(m.hkl_cell_angles(i - 2), 3));
  }
  label("Enter wavelength (A):");
  const std::size_t wave_field = edit(f10(m.hkl_wavelength, 5));
  label("2Theta_min (deg):");
  const std::size_t min_field = edit(macros::transf_variable_text_formate(m.hkl_two_theta_min));
  label("2Theta_max (deg):");
  const std::size_t max_field = edit(macros::transf_variable_text_formate(m.hkl_two_theta_max));
  label("Space group:");
  item list;
  list.kind = item::list;
  list.items = entries;
  // The entries are in number order, so the 1-based choice is the group number itself.
  list.choice = m.hkl_group_number;
  items.push_back(list);
  const std::size_t list_field = items.size() - 1;
  item okb;
  okb.kind = item::ok;
  okb.caption = "OK";
  items.push_back(okb);
  item cancel;
  cancel.kind = item::cancel;
  cancel.caption = "Cancel";
  items.push_back(cancel);

  if (kit::rw::dialog_box(items, "Enter HKL generation parameters:") != 1) return;
  // All six fields are checked before any is stored, so a blank one leaves the cell untouched.
  for (std::size_t f : cell_field)
    if (blank_text(items[f].text)) return;
  float* targets[7] = {&m.hkl_cell_lengths(1), &m.hkl_cell_lengths(2), &m.hkl_cell_lengths(3),
                       &m.hkl_cell_angles(1),  &m.hkl_cell_angles(2),  &m.hkl_cell_angles(3), &m.hkl_wavelength};
  for (int i = 0; i < 7; ++i) {
    const std::size_t f = i < 6 ? cell_field[i] : wave_field;
    float v = 0;
    if (!read_real(items[f].text, v) || v < tiny_value) return;
    *targets[i] = v;
  }
  float tmin = 0, tmax = 0;
  if (!read_real(items[min_field].text, tmin)) return;
  if (tmin < tiny_value) tmin = 0;
  m.hkl_two_theta_min = tmin;
  if (!read_real(items[max_field].text, tmax)) return;
  if (tmax < tiny_value) tmax = 180;
  m.hkl_two_theta_max = tmax;
  // A reversed range, such as 50 to 20, becomes the full 0 to 180; equal limits are kept.
  if (m.hkl_two_theta_max < m.hkl_two_theta_min) {
    m.hkl_two_theta_min = 0;
    m.hkl_two_theta_max = 180;
  }
  ok = 1;
  // Without the clamp, a choice of 0 would index before the first entry.
  const int choice = std::clamp(items[list_field].choice, 1, 230);
  const std::string entry = entries[static_cast<std::size_t>(choice - 1)];
  const std::size_t dot = entry.find('.');
  int number = choice;
  // For an entry starting " 62. " the text before the dot reads as 62; should it not read, number
  // keeps the choice.
  read_int(entry.substr(0, dot), number);
  // Must come before the next line, because it compares with the group the dialog opened on.
  // Choosing another entry drops the control file's symbol for the list's.
  symbol_kept = other_setting && number == m.hkl_group_number;
  m.hkl_group_number = number;
  if (!symbol_kept) m.hkl_symbol = entry.substr(dot + 1);
  for (int i = 1; i <= 3; ++i) {
    current_cell(i) = m.hkl_cell_lengths(i);
    current_cell(i + 3) = m.hkl_cell_angles(i);
  }
}

std::string generate_hkl_list() {
  auto& m = hkl_gen_module;
  constexpr float pi = 3.14159265f;
  // pi times 2theta over 360 is theta in radians: 60 degrees at a wavelength of 2 gives 0.5 / 2 =
  // 0.25. The wavelength must not be zero, which the dialog ensures.
  m.hkl_stl_min = std::sin(pi * m.hkl_two_theta_min / 360.0f) / m.hkl_wavelength;
  m.hkl_stl_max = std::sin(pi * m.hkl_two_theta_max / 360.0f) / m.hkl_wavelength;
  crystal_cell cell;
  set_crystal_cell(m.hkl_cell_lengths, m.hkl_cell_angles, cell);
  // Written as a negated comparison so that a NaN volume is caught too. The empty text is the
  // failure signal; a valid cell without reflections still returns the heading lines.
  if (crys_error || !(cell.direct_volume > 0)) return {};
  // Expected number of reciprocal lattice points between the two limits, as the cell volume times
  // that of a spherical shell; 8.4 in place of 8 adds five percent at the outer limit. A volume of
  // 1000 with limits 0 and 0.5 gives about 4398. Working in double lets a huge cell reach the cap
  // without calling get_maxnumref.
  const double estimate = (4.0 * 3.14159265358979 / 3.0) * cell.direct_volume *
                          (8.4 * std::pow(double(m.hkl_stl_max), 3) - 8.0 * std::pow(double(m.hkl_stl_min), 3));
  m.hkl_count = estimate >= largest_capacity ? largest_capacity
                                             : std::max(0, get_maxnumref(m.hkl_stl_max, cell.direct_volume, m.hkl_stl_min));
  std::vector<reflect> refs(static_cast<std::size_t>(m.hkl_count));
  std::vector<int> order(refs.size());
  // The group is rebuilt from the symbol, not from the number, so a kept symbol generates in its
  // own setting. hkl_gen needs it ready.
  set_spacegroup(m.hkl_symbol.view(), m.hkl_space_group);
  // Goes in as the room in refs and comes back as the number of reflections found.
  int count = m.hkl_count;
  if (count > 0) hkl_gen(cell, m.hkl_space_group, true, m.hkl_stl_min, m.hkl_stl_max, count, refs);
  else count = 0;
  m.hkl_count = count;
  std::vector<float> s(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) s[static_cast<std::size_t>(i)] = refs[static_cast<std::size_t>(i)].s;
  // Only the indexes are sorted; refs stays in place. They count from 1, so an order entry of 7
  // means refs[6], hence the inner - 1 in the loop below.
  if (count > 0) sort_r(vec_view<const float>(s.data(), count), count, vec_view<int>(order.data(), count));

  std::string out;
  // A row is 66 characters before its line end, so 72 each plus the heading allowance avoids
  // repeated growth.
  out.reserve(static_cast<std::size_t>(count) * 72 + 1024);
  auto line = [&](const std::string& l) { out += l; };
  line(" HKL list generation:\n");
  line(" -------------------\n");
  line(" \n");
  line(ffmt("(A,F10.5)", " Wavelength:  ", m.hkl_wavelength));
  line(ffmt("(A,F10.5)", " 2theta_min:  ", m.hkl_two_theta_min));
  line(ffmt("(A,F10.5)", " 2theta_max:  ", m.hkl_two_theta_max));
  line(ffmt("(A,A)", " Space group: ", m.hkl_space_group.hm_symbol));
  line(ffmt("(A,3F10.5)", " Cell parameters: ", m.hkl_cell_lengths(1), m.hkl_cell_lengths(2), m.hkl_cell_lengths(3)));
  line(ffmt("(A,3F10.5)", " Cell angles:     ", m.hkl_cell_angles(1), m.hkl_cell_angles(2), m.hkl_cell_angles(3)));
  line(" \n");
  line(ffmt("(A,I6)", " > Number of reflexions: ", m.hkl_count));
  line(" \n");
  line("          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)\n");
  line(" \n");
  for (int i = 1; i <= count; ++i) {
    const reflect& r = refs[static_cast<std::size_t>(order[static_cast<std::size_t>(i - 1)] - 1)];
    // d is 1 / (2 stl): an stl of 0.25 gives 2 A.
    const float d = 0.5f / r.s;
    float tt = 0;
    calcul_2theta(r.s, m.hkl_wavelength, tt);
    line(ffmt("(I6,1X,3I4,I6,6X,F8.5,4X,F8.5,8X,F7.3)", i, r.hkl(1), r.hkl(2), r.hkl(3), r.mult, r.s, d, tt));
  }
  return out;
}

void hkl_generation() {
  auto& m = hkl_gen_module;
  // Runs once until a reset, so later calls open the dialog on the values last used.
  if (m.hkl_initialised == 0) {
    init_hkl_generation_parameters();
    definition_space_groups();
  }
  int ok = 0;
  get_hkl_generation_parameters(ok);
  if (ok != 1) return;
  // Has to follow the dialog, which sets the group number and symbol_kept, and precede the
  // generation, which takes the cell as it stands.
  verif_cell_parameters();
  const std::string list = generate_hkl_list();
  if (list.empty()) {
    vexmira_params.message_answer =
        kit::rw::message_box("! The cell angles admit no unit cell: no hkl list generated !", "Vexmira", 48);
    return;
  }
  m.hkl_list_file = macros::join_path(kit::rw::get_current_directory(), "gen_hkl.out");
  const std::string path(m.hkl_list_file.trimmed());
  if (!kit::os::replace_file(path, list)) {
    vexmira_params.message_answer = kit::rw::message_box("! Unable to write the " + path + " file !", "Vexmira", 16);
    return;
  }
  m.hkl_list_window = show_text_window("HKL list: " + path, 0.5, 0.05, 0.45, 0.45, list);
  vexmira_params.message_answer = kit::rw::message_box("hkl list stored in the " + path + " file", "Vexmira");
}

// ---- space-group report ----

namespace {
// The report of the tools' group: the library's listing and its reflection
// conditions, written to sg.out (a temporary renamed over it).
bool write_sg_out(std::string& content) {
  const auto& g = hkl_gen_module.hkl_space_group;
  return write_through_unit("sg.out", content, [&](int unit) {
    write_spacegroup(g, unit, true);
    search_extinctions(g, unit);
  });
}

void close_window(int& win) {
  if (win != 0 && kit::rw::window_exists(win)) kit::rw::destroy_window(win);
  win = 0;
}

void show_report(const char* title, double top) {
  auto& p = vexmira_params;
  std::string content;
  if (!write_sg_out(content)) {
    p.message_answer = kit::rw::message_box("! Unable to write the sg.out file !", "Vexmira", 16);
    return;
  }
  // The old report is closed only once the new one is written, so a failed write leaves it on the
  // screen.
  close_window(p.sg_info_window);
  p.sg_info_window = show_text_window(title, 0.15, top, 0.7, 0.6, content + " \n");
}
}  // namespace

void get_spg_info(std::string_view mode) {
  auto& p = vexmira_params;
  if (mode.substr(0, 3) == "PCR") {
    // No group has been set yet, so there is nothing to report.
    if (hkl_gen_module.hkl_space_group.number == 0) return;
    show_report("PCR space group infos:", 0.05);
    return;
  }
  p.sg_query_window = open_text_window(p.sg_query_window, "Space group infos (sg.out):", 0.15, 0.01, 0.7, 0.24);
  const int q = p.sg_query_window;
  const std::string dashes = "     " + std::string(47, '-');
  kit::rw::write_scroll_line(q, dashes);
  kit::rw::write_scroll_line(q, "            Space group program");
  kit::rw::write_scroll_line(q, dashes);
  kit::rw::write_scroll_line(q, "");
  for (;;) {
    kit::rw::write_scroll_line(q, "");
    kit::rw::write_scroll_line(q, "   > Please enter space group (H-M, Hall, number): [exit=CR]");
    const std::optional<std::string> answer = kit::rw::read_scroll_line(q);
    // No line at all ends the questions and leaves the report window open; a blank line closes
    // both windows.
    if (!answer) break;
    if (blank_text(*answer)) {
      close_window(p.sg_query_window);
      close_window(p.sg_info_window);
      break;
    }
    const std::string symbol = answer->substr(0, 20);
    // The answer replaces the tools' shared group, because the report is written from that group
    // and not from the symbol.
    set_spacegroup(symbol, hkl_gen_module.hkl_space_group);
    show_report("Space group infos (sg.out):", 0.25);
  }
  // Reached only from the question window; the PCR report returns earlier and leaves sg.out in
  // place.
  if (kit::os::file_exists("sg.out")) kit::os::remove_file("sg.out");
}

// ---- control files ----

void read_pcr_file(std::string_view file_name, std::string_view keyword) {
  // The cell and the wavelength stand on the line after their marker, the group symbol on the
  // marker's own line, before it.
  static constexpr std::string_view cell_marker = "!     a          b         c        alpha      beta       gamma";
  static constexpr std::string_view wave_marker = "! lambda1";
  static constexpr std::string_view group_marker = "<--Space group symbol";
  const bool cell = keyword == "CELL", wave = keyword == "WAVE", group = keyword == "SPACE_GROUP";
  if (!cell && !wave && !group) return;
  const int unit = unit_find_free(20);
  if (unit < 0 || !unit_open(unit, std::string(trim_right(file_name)), unit_mode::read)) return;
  auto& m = hkl_gen_module;
  const std::string_view marker = cell ? cell_marker : wave ? wave_marker : group_marker;
  std::string line;
  bool found = false;
  while (unit_read_line(unit, line)) {
    // A marker counts only within the first 256 characters of a line.
    if (line.size() > 256) line.resize(256);
    if (line.find(marker) != std::string::npos) {
      found = true;
      break;
    }
  }
  if (cell) {
    std::string next;
    if (found && unit_read_line(unit, next)) {
      float v[6];
      // Starting from the current cell lets a value the list read does not set keep its present
      // number.
      for (int i = 0; i < 6; ++i) v[i] = current_cell(i + 1);
      const ritem items[6] = {ritem(v[0]), ritem(v[1]), ritem(v[2]), ritem(v[3]), ritem(v[4]), ritem(v[5])};
      read_list(next, [&](std::string& l) { return unit_read_line(unit, l); }, items);
      for (int i = 0; i < 6; ++i)
        if (std::isfinite(v[i])) current_cell(i + 1) = v[i];
    }
    // Done even when the marker was not found: the module then takes the current cell.
    for (int i = 1; i <= 3; ++i) {
      m.hkl_cell_lengths(i) = current_cell(i);
      m.hkl_cell_angles(i) = current_cell(i + 3);
    }
  } else if (wave && found) {
    std::string next;
    float w = m.hkl_wavelength;
    if (unit_read_line(unit, next) && read_real(next, w) && std::isfinite(w)) m.hkl_wavelength = w;
  } else if (group && found) {
    // Of "P b n m   <--Space group symbol" the part before the arrow is kept, at most 20
    // characters, the room hkl_symbol has.
    std::string before = line.substr(0, line.find(marker));
    before = before.substr(0, 20);
    m.hkl_symbol = macros::left_adjusted(before);
    set_spacegroup(m.hkl_symbol.view(), m.hkl_space_group);
    // Taking the number from the group just built keeps the two equal, which the dialog requires
    // before it treats the symbol as another setting.
    m.hkl_group_number = m.hkl_space_group.number;
  }
  unit_close(unit);
}

}  // namespace vexmira::cryst_tools

namespace vexmira::cryst_tools {
// Clearing hkl_initialised makes the next hkl_generation reload the defaults and refill the symbol
// table emptied here. symbol_kept is local to these sources, so it has to be reset here.
void reset_cryst_tools() {
  hkl_gen_module = hkl_gen_module_t{};
  list_space_groups_module = list_space_groups_module_t{};
  weight_module = weight_module_t{};
  supercell_module = supercell_module_t{};
  symbol_kept = false;
  reset_indexing_inputs();
  reset_muldex_input();
}
}  // namespace vexmira::cryst_tools
