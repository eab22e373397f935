// dunsolo_initialize: start-up values, the main window, settings and the last
// working directory.
#include "map_workbench/dunsolo_initialize.h"

#include <cstdio>
#include <fstream>
#include <span>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_file.h"
#include "text/string_utilities.h"

namespace dunsolo {

namespace gui = kit::gui;
namespace draw = kit::draw;

// Sets the start values of the shared job, plot and map state, opens the main window, and keeps
// the colours and the last working folder in two small text files. The os_kind and dir_sep set
// first here steer the paths of both files, so this must run before the settings and directory
// functions. init_graf lays down default colours and level styles, lets the settings file
// overwrite them, then resets the plot state, which leaves colours alone. Both files are written
// under a temporary name and renamed, so a failed write leaves the earlier file in place.
void init_var_prog() {
  job_state& j = job;
  j.os_kind = kit::os::kind() == kit::os::os_kind::windows ? "WIND" : "UNIX";
  j.dir_sep = kit::os::dir_separator();
  j.work_dir.clear();
  j.code_name.clear();
  j.inp_name.clear();
  j.atm_name.clear();
  j.refl_name.clear();
  j.listing_name.clear();
  j.bin_name.clear();
  j.wmf_name.clear();
  j.ps_name.clear();
  j.asc_name.clear();
  j.job_title = initial_title;
  j.job_spg_symbol.clear();
  j.job_cell = crystal_cell{};
  deallocate_atom_list(j.job_atoms);
  j.job_atoms.natoms = 0;
  j.fou_type = 0;
  j.ngrid = {0, 0, 0};
  j.f000 = 0;
  j.scale = 1.0f;
  j.col_pos.fill(0);
  j.n_peaks = 0;
  j.list_mode = 0;
  j.dmin = j.dmax = 0;
  // Also reset, so that nothing of an earlier job shows in a new one.
  j.smin = j.smax = j.sig_cut = 0;
  j.scan_on = j.binary_wanted = 0;
  for (auto& r : j.u_matrix) r.fill(0);
  j.job_error = j.job_cancelled = j.job_modified = j.run_done = 0;
  j.file_kind = 0;
  maps.xlim = maps.ylim = maps.zlim = {0, 0};
  maps.map_step = {0, 0, 0};
}

void init_graphics_unit() {
  // The drawing calls need the main window; without it the callers still get their state reset and
  // nothing is drawn.
  if (!gui::window_exists(0)) return;
  draw::select(draw::window(0));
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1, 1);
  draw::clear();
}

void init_var_graf() {
  plot_state& p = plot;
  p.plot_kind = 1;
  p.view_dir = 1;
  p.layer = {1, 1, 1};
  p.sum_on = 0;
  p.n_sum = 1;
  p.legends_on = p.pointer_on = p.atoms_on = p.plane_on = p.iso_box_on = 0;
  p.levels_sigma = p.levels_user = 0;
  p.nlevels = 20;
  p.iso_level = 1.5f;
  p.surf_rotation = -90.0f;
  p.surf_elevation = 22.5f;
  p.plane_points = {"", "", ""};
  // proc_carga raises these flags for a cell with oblique angles but does not lower them, so they
  // must be cleared here before each map is loaded.
  maps.oblique_view = {0, 0, 0};
  p.molecular_view = p.overlay_on = p.colour_dialog_on = 0;
  p.user_colours_on = 0;
  init_graphics_unit();
}

std::string date_text(int day, int month, int year) {
  // The usual text takes 16 characters; snprintf cuts a longer one to the buffer.
  char buf[32];
  std::snprintf(buf, sizeof buf, "Date: %2d-%2d-%4d", day, month, year);
  return buf;
}

void load_level_palette() {
  for (int i = 0; i < n_levels_max; ++i) {
    // Set 1 is the fallback: a colour set other than 2 or 3 keeps the colour taken here.
    int c = colour_set_1[static_cast<std::size_t>(i)];
    if (plot.level_colour_set == 2) c = colour_set_2[static_cast<std::size_t>(i)];
    if (plot.level_colour_set == 3)
      c = draw::colour_of(plot.level_red[static_cast<std::size_t>(i)], plot.level_green[static_cast<std::size_t>(i)],
                          plot.level_blue[static_cast<std::size_t>(i)]);
    draw::palette(level_palette_first + i, c);
  }
}

void init_graf() {
  gui::window_spec spec;
  spec.title = "Dunsolo Program";
  spec.menu = menu_main;
  spec.toolbars = {toolbar_main};
  spec.status_bar = true;
  gui::open_root(spec);
  gui::status_parts(0, {5000, 3000, -1});
  enable_edit_menu(false);
  enable_calc_menu(false);
  gui::command_enable(cmd::plot, false);
  gui::command_enable(cmd::file_save, false);
  gui::command_enable(cmd::calc_dunsil, false);
  gui::command_enable(cmd::calc_output, false);
  const kit::os::date_time now = kit::os::now();
  gui::status_text(0, 3, date_text(now.day, now.month, now.year));

  // The level palette and styles, then what the settings file keeps.
  plot.level_colour_set = 1;
  // The sum comes to level_palette_first + i, the same palette entry that load_level_palette fills
  // for level i.
  for (int i = 0; i < n_levels_max; ++i)
    plot.level_style[static_cast<std::size_t>(i)] = level_style_t{level_palette_first - 1 + i + 1, 0, 1};
  load_level_palette();
  // Read after the defaults, because a missing file, or one that ends early, leaves untouched
  // whatever it does not supply.
  load_settings_file("QUORVEL");
  init_var_graf();
}

void write_header() {
  if (!gui::window_exists(0)) return;
  // The positions below are fractions of the window, which hold only once the units run from 0 to
  // 1.
  init_graphics_unit();
  draw::text_style s;
  s.justify = 'C';
  s.width = 0.04;
  s.height = 0.1;
  draw::colour(draw::colour_of(0, 0, 255));
  draw::font(s);
  draw::text({0.5, 0.6}, std::string("Dunsolo Program ") + version_text);
  s.width = 0.018;
  s.height = 0.05;
  draw::font(s);
  draw::text({0.5, 0.5}, "A graphical tool for Fourier Maps");
  draw::text({0.5, 0.45}, "(X-ray & Neutron Data)");
  s.width = 0.0133;
  s.height = 0.04;
  draw::font(s);
  draw::colour(0);
}

// ---- Settings and directory files ----

namespace {

// Trimming makes a variable that holds nothing but blanks count as no folder.
std::string env_folder(std::string_view name) { return std::string(trim_both(kit::os::env(name))); }

// Cutting the folder to 150 characters can leave blanks at its end, so these are stripped after
// the cut, before the separator and file name are added.
std::string join(const std::string& folder, const char* file) {
  std::string f = folder.substr(0, std::min<std::size_t>(150, folder.size()));
  while (!f.empty() && f.back() == ' ') f.pop_back();
  return f + job.dir_sep + file;
}

// Serves both directions: getline leaves the carriage return of a CR LF line, and formatted text
// may carry its own line end, which would double the one write_lines adds.
std::string line_of(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

bool skipped(std::string_view l) { return l.empty() || l[0] == '!' || l[0] == ' '; }

// Writes the lines through a temporary beside the file, then renames it.
bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  // Lying in the same folder as the target, the temporary can be renamed without copying between
  // file systems.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& l : lines) out << l << '\n';
    if (!out) {
      out.close();
      kit::os::remove_file(tmp);
      return false;
    }
  }
  // The stream went out of scope with the block above and is closed by now; Windows may refuse to
  // rename a file that is still open.
  if (!kit::os::rename_file(tmp, path)) {
    kit::os::remove_file(tmp);
    return false;
  }
  return true;
}

}  // namespace

// On UNIX env_name plays no part, so reading under one name and saving under another reach the
// same file in HOME. Elsewhere the variable gives the folder, and without it the bare name means
// the current directory.
std::string settings_path(std::string_view env_name) {
  if (job.os_kind == "UNIX") return join(env_folder("HOME"), ".dunsolo_set");
  const std::string folder = env_folder(env_name);
  if (folder.empty()) return "dunsolo.set";
  return join(folder, "dunsolo.set");
}

// Outside UNIX the folder of QUORVEL wins over that of DUNSOLO. With neither set the result is
// empty, and directory_update then does nothing.
std::string directory_file_path() {
  if (job.os_kind == "UNIX") return join(env_folder("HOME"), ".dunsolo_dir");
  std::string folder = env_folder("QUORVEL");
  if (folder.empty()) folder = env_folder("DUNSOLO");
  if (folder.empty()) return {};
  return join(folder, "dunsolo.dir");
}

// The file is read by position: a line with two colours, a line with the colour set, one line per
// level, then the browser on UNIX. save_settings_file must keep this order.
void load_settings_file(std::string_view env_name) {
  // Set before the file is tried, so the suite folder is known even when there are no settings.
  job.suite_dir = env_folder(env_name);
  const std::string path = settings_path(env_name);
  std::ifstream in(path);
  if (!in) return;
  bool at_end = false;
  auto next = [&](std::string& l) {
    std::string raw;
    if (at_end || !std::getline(in, raw)) {
      at_end = true;
      return false;
    }
    raw = line_of(raw);
    if (raw.size() > 150) raw.resize(150);
    // Trimming must come before the skipped test: the numbers are written right-aligned, and their
    // leading blanks would make the line pass for a comment.
    l = std::string(trim_both(raw));
    return true;
  };
  auto next_used = [&](std::string& l) {
    while (next(l))
      if (!skipped(l)) return true;
    return false;
  };
  auto nums = [](const std::string& l, std::array<int, 8>& iv) {
    std::array<float, 8> rv{};
    // Zeroed for each line, so a number that is absent reads as 0 and not as a leftover of the
    // previous line.
    iv.fill(0);
    int n = 0;
    getnum(l, std::span<float>(rv), std::span<int>(iv), n);
    init_err_string();
    return n;
  };
  std::string l;
  std::array<int, 8> iv{};
  if (next_used(l)) {
    nums(l, iv);
    plot.back_colour = iv[0];
    plot.fore_colour = iv[1];
  }
  // The line is used up whatever it holds, but it needs exactly one number to replace the colour
  // set.
  if (next_used(l) && nums(l, iv) == 1) plot.level_colour_set = iv[0];
  // Outside 1 to 3 the writer puts out no level lines, so none are expected here.
  if (plot.level_colour_set >= 1 && plot.level_colour_set <= 3) {
    // Uses next, not next_used: each line belongs to the level at its position, so a comment or
    // empty line in between would take the place of a level.
    for (int i = 0; i < n_levels_max && next(l); ++i) {
      nums(l, iv);
      auto& st = plot.level_style[static_cast<std::size_t>(i)];
      // Set 3 lines start with the packed colour, then type and width; lines of sets 1 and 2 have
      // no colour, so their numbers sit one place earlier.
      if (plot.level_colour_set == 3) {
        plot.level_red[static_cast<std::size_t>(i)] = draw::red_of(iv[0]);
        plot.level_green[static_cast<std::size_t>(i)] = draw::green_of(iv[0]);
        plot.level_blue[static_cast<std::size_t>(i)] = draw::blue_of(iv[0]);
        st.type = iv[1];
        st.width = iv[2];
      } else {
        st.type = iv[0];
        st.width = iv[1];
      }
    }
  }
  if (job.os_kind == "UNIX") {
    while (next_used(l)) {
      if (l.compare(0, 4, "Brow") != 0) continue;
      const std::size_t eq = l.find('=');
      // Whatever follows the first equals sign is the path; a line without one clears it.
      job.browser_path = eq == std::string::npos ? std::string() : std::string(trim_both(l.substr(eq + 1)));
      break;
    }
  }
  draw::palette(0, plot.back_colour);
  draw::palette(120, plot.fore_colour);
  // Set 1 needs no reload, since init_graf has loaded it before calling this.
  if (plot.level_colour_set == 2 || plot.level_colour_set == 3) load_level_palette();
  if (job.os_kind == "UNIX" && !job.browser_path.empty()) {
    gui::help_viewer("htm", job.browser_path);
    gui::help_viewer("html", job.browser_path);
  }
}

void save_settings_file(std::string_view env_name) {
  std::vector<std::string> lines;
  auto one = [](std::string s) { return line_of(std::move(s)); };
  // Heading lines start with an exclamation mark, which makes the reader pass over them.
  lines.push_back("!---- Background /Foreground ----!");
  lines.push_back(one(ffmt("2I20", plot.back_colour, plot.fore_colour)));
  lines.push_back("!---- Levels ----!");
  lines.push_back(one(ffmt("I3", plot.level_colour_set)));
  if (plot.level_colour_set >= 1 && plot.level_colour_set <= 3) {
    for (int i = 0; i < n_levels_max; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const auto& st = plot.level_style[k];
      if (plot.level_colour_set == 3)
        lines.push_back(one(ffmt("I15,2I5", draw::colour_of(plot.level_red[k], plot.level_green[k], plot.level_blue[k]),
                                 st.type, st.width)));
      else
        lines.push_back(one(ffmt("2I5", st.type, st.width)));
    }
  }
  if (job.os_kind == "UNIX") {
    std::string b = job.browser_path;
    b.resize(150, ' ');
    lines.push_back("!---- Browser for Linux version ----!");
    lines.push_back("  Browser = " + b);
    lines.push_back(" ");
  }
  write_lines(settings_path(env_name), lines);
}

void directory_update(std::string_view mode) {
  std::string m(trim_both(mode));
  // The first letter alone decides, in either case; an empty mode reads.
  const bool write = !m.empty() && (m[0] == 'w' || m[0] == 'W');
  const std::string path = directory_file_path();
  if (path.empty()) return;
  if (write) {
    write_lines(path, {kit::os::cwd()});
    return;
  }
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  if (!std::getline(in, line)) return;
  line = line_of(line);
  if (line.size() > 150) line.resize(150);
  // A blank line empties work_dir and leaves the current directory as it is.
  job.work_dir = std::string(trim_right(line));
  if (!trim_both(line).empty()) kit::os::change_dir(trim_both(line));
}

}  // namespace dunsolo
