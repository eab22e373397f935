// menu_plot_export: the plot window's picture printed or written as a
// PostScript file (or a metafile, which this system has no writer for), and
// the section on show written as an ASCII map.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "text/io_messages.h"

namespace dunsolo {

namespace gui = kit::gui;
namespace hc = kit::hardcopy;

namespace {

// Blanks around the job's code name are dropped; a blank name falls back to "dunsolo". A code of
// "abc  " with "ps" gives "abc.ps".
std::string default_name(const char* ext) {
  std::string code = job.code_name;
  while (!code.empty() && code.back() == ' ') code.pop_back();
  while (!code.empty() && code.front() == ' ') code.erase(code.begin());
  return (code.empty() ? std::string("dunsolo") : code) + "." + ext;
}

std::optional<std::string> ask_name(const char* ext, std::string& field) {
  // The default is written into the job's field before the dialog opens, so it replaces an earlier
  // choice and stays there when the user cancels.
  field = default_name(ext);
  gui::file_request r;
  r.save = true;
  r.make_current = false;
  r.filters = gui::parse_filters(std::string("Fourier Graphic File|*.") + ext + "|");
  r.title = "Graphics File";
  r.initial = field;
  const std::optional<std::string> chosen = gui::choose_file(r);
  if (!chosen) return std::nullopt;
  // The chosen name goes through export_name, so the file gets the extension of its kind whatever
  // was typed.
  field = export_name(*chosen, ext);
  return field;
}

// The window's picture at the window's aspect: s times its size, s the
// largest that fits the page (printing: the page's shorter side both ways).
hc::options picture_options(bool printing) {
  const gui::window_rec* w = gui::window(0);
  // Without a window the picture is taken as 800 by 600. The minimum of 1 keeps the divisions
  // below valid.
  const double ww = w ? std::max(1, w->client.width) : 800, wh = w ? std::max(1, w->client.height) : 600;
  double s = 1;
  if (printing) {
    const double m = std::min(595.0, 842.0);  // an A4 page, points
    // For a window of 800 by 600, s = min(595 / 800, 595 / 600) = 0.744 and the picture becomes
    // 595 by 446.
    s = std::min(m / ww, m / wh);
  }
  hc::options o;
  o.width = static_cast<int>(std::lround(s * ww));
  o.height = static_cast<int>(std::lround(s * wh));
  o.light_background = plot.back_colour >= 0 && plot.back_colour < 0x3D3D3D;  // a dark background prints light
  return o;
}

// The plot is redrawn between begin and end, so the output is made by the same drawing code as the
// window. A failure at either end is shown to the user, and a failed begin skips the redraw.
void hard_copy(hc::driver d, const std::string& path, const hc::options& o) {
  if (!hc::begin(d, path, o)) {
    error_message(hc::message());
    return;
  }
  redraw_plot();
  if (!hc::end()) error_message(hc::message());
}

}  // namespace

std::string export_name(const std::string& chosen, const std::string& ext) {
  std::string name = chosen;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Callers pass the extension without its dot.
  return stem_first_dot(name) + ext;
}

void proc_print() {
  const hc::options o = picture_options(true);
  const std::optional<std::string> to = hc::options_dialog(hc::driver::printer, default_name("ps"));
  if (!to) return;
  hard_copy(hc::driver::printer, *to, o);
}

void proc_wmf() {
  const hc::options o = picture_options(false);
  if (const auto name = ask_name("wmf", job.wmf_name)) hard_copy(hc::driver::metafile, *name, o);
}

void proc_ps() {
  const hc::options o = picture_options(false);
  if (const auto name = ask_name("ps", job.ps_name)) hard_copy(hc::driver::postscript, *name, o);
}

void proc_ascii() {
  // The name is not passed on directly: ask_name leaves it in job.asc_name, where
  // fourier_masciisave finds it. A cancelled dialog writes nothing.
  if (ask_name("asc", job.asc_name)) fourier_masciisave();
}

// Writes the section as it was last drawn, so draw_plot_pg must have filled the array, its sizes
// and its bounds. Both failures show the same message and set job_error to 1.
void fourier_masciisave() {
  const plot_state& p = plot;
  const std::string path = job_path(job.asc_name);
  // The text goes to a temporary name and is renamed when complete, so a failed write leaves an
  // existing file as it was.
  const std::string temp = path + ".tmp";
  std::ofstream out(temp, std::ios::binary);
  if (!out || p.section_h < 1 || p.section_v < 1) {
    error_message("Opening the Ascii File");
    job.job_error = 1;
    return;
  }
  const int view = p.view_dir < 1 || p.view_dir > 3 ? 1 : p.view_dir;
  const char* axes[3] = {"x/a", "y/b", "z/c"};
  const char* names[3] = {"X", "Y", "Z"};
  const int ah = view - 1, av = view % 3, an = (view + 1) % 3;
  const bool oblique = !p.plane_on && maps.oblique_view[static_cast<std::size_t>(view - 1)] != 0;
  // Origins and steps of the section's two directions.
  float h0 = p.sec_min[0], dh = p.sec_step[0], v0 = p.sec_min[1], dv = p.sec_step[1];
  std::string what;
  if (p.plane_on) {
    h0 = p.plane_box[0];
    // Points include both ends, so 50 points make 49 steps: a box from -5 to 5 gives 0.2041.
    dh = (p.plane_box[1] - p.plane_box[0]) / static_cast<float>(std::max(1, p.section_h - 1));
    v0 = p.plane_box[2];
    dv = (p.plane_box[3] - p.plane_box[2]) / static_cast<float>(std::max(1, p.section_v - 1));
    what = "the plane through three points, angstrom in the plane";
  } else {
    if (p.sum_on) {
      what = std::string("layers added along ") + names[an] + " (" + real_field(p.sum_input[0], 7, 4) + " <->" +
             real_field(p.sum_input[1], 7, 4) + ")";
    } else {
      const std::size_t la = view == 2 ? 0 : view == 3 ? 1 : 2;
      what = std::string("layer ") + names[an] + " " + std::to_string(p.layer[la]) + " of " +
             std::to_string(maps.ngrid[la] + 1);
    }
    if (oblique) {
      // sec_cart holds minimum, step and maximum for each direction, hence places 0 and 1 across,
      // 3 and 4 up.
      h0 = p.sec_cart[0], dh = p.sec_cart[1], v0 = p.sec_cart[3], dv = p.sec_cart[4];
      what += std::string(", oblique: angstrom along ") + names[ah] + " and " + names[av];
    } else {
      what += std::string(", fractions ") + axes[ah] + " and " + axes[av];
    }
  }
  const vec3f& l = job.job_cell.cell_lengths;
  const vec3f& a = job.job_cell.cell_angles;
  out << " Title: " << job.job_title << "\n";
  out << " Cell: " << real_field(l[0], 10, 4) << real_field(l[1], 10, 4) << real_field(l[2], 10, 4)
      << real_field(a[0], 10, 3) << real_field(a[1], 10, 3) << real_field(a[2], 10, 3) << "\n";
  out << " Section: " << what << "\n";
  // The vertical index runs fastest in the file, the reverse of the array, where the horizontal
  // one does.
  for (int i = 1; i <= p.section_h; ++i)
    for (int j = 1; j <= p.section_v; ++j) {
      const float d = p.section[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(p.section_h) * static_cast<std::size_t>(j - 1)];
      out << real_field(h0 + static_cast<float>(i - 1) * dh, 10, 4) << real_field(v0 + static_cast<float>(j - 1) * dv, 10, 4)
          << "   " << real_field(d, 15, 3) << "\n";
    }
  // Closing first flushes the buffer, so that the test below also sees errors from the last write;
  // the rename is tried only if there were none.
  out.close();
  if (!out || !kit::os::rename_file(temp, path)) {
    std::remove(temp.c_str());
    error_message("Opening the Ascii File");
    job.job_error = 1;
  }
}

}  // namespace dunsolo
