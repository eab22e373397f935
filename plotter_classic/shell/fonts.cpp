// Fonts of the plot's texts in the three kinds of file, the drawing font of a
// target, and two small helpers of the mouse tools.
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {
// Gives one row under the headings. The face name is cut or padded to exactly 20 characters so
// that the size and the four flags fall in fixed columns whatever the name's length. Strikeout is
// written as F for every font.
std::string font_line(std::string_view label, const kit::rw::font_spec& f, int size) {
  std::string face = f.face.substr(0, 20);
  face.resize(20, ' ');
  std::string l = ffmt("(a,a,5x,i3,4(10x,a1))", std::string(label), face, size, std::string(1, f.italic ? 'T' : 'F'),
                       std::string(1, f.underline ? 'T' : 'F'), std::string(1, 'F'), std::string(1, f.bold ? 'T' : 'F'));
  while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
  return l;
}
}  // namespace

// Only the first three characters of kind count: "set" and "vzf" have their own heading, and
// anything else gets the third heading with the plain labels. Only "set" starts with an empty
// line.
std::vector<std::string> text_font_lines(std::string_view kind) {
  auto& p = vexmira_params;
  const std::string k(kind.substr(0, 3));
  const bool set = k == "set", vzf = k == "vzf";
  std::vector<std::string> out;
  if (set) {
    out.emplace_back("");
    out.emplace_back("[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold");
  } else if (vzf) {
    out.emplace_back("# TEXT FONTS:     Typeface               point     italic  underline  strikeout       bold");
  } else {
    out.emplace_back("[TEXT FONTS]:    Typeface               point     italic  underline  strikeout       bold");
  }
  struct row {
    int font;
    const char *vzf_label, *label;
    bool settings_only;
  };
  // The order of the rows matters: the loop finds the X legend as rows[1] and the Y graduations as
  // rows[4], so a row inserted above them must move those indices too.
  const row rows[] = {{p.main_title_font, "#    MAIN TITLE:  ", " main title   :  ", false},
                      {p.x_legend_font, "#      X LEGEND:  ", " X legend     :  ", false},
                      {p.y_legend_font, "#      Y LEGEND:  ", " Y legend     :  ", false},
                      {p.x_graduation_font, "# X GRADUATIONS:  ", " X graduations:  ", false},
                      {p.y_graduation_font, "# Y GRADUATIONS:  ", " Y graduations:  ", false},
                      {p.file_names_font, "#     FILE NAME:  ", " file name    :  ", false},
                      {p.hkl_font, nullptr, " (hkl) indices:  ", true},
                      {p.dialog_font, "#  DIALOG BOXES:  ", " dialog boxes :  ", false}};
  for (const auto& r : rows) {
    // This skip also keeps the null vzf_label of the (hkl) row from reaching font_line, since a
    // "vzf" text is never "set".
    if (r.settings_only && !set) continue;
    kit::rw::font_spec f = kit::rw::font_data(r.font);
    int size = f.size;
    // Only the Y graduations lose the sign of their size, so a stored -12 is written as 12; the
    // other rows write the size as it stands.
    if (r.font == p.y_graduation_font && &r == &rows[4]) size = std::abs(size);
    // f is a local copy, so Symbol appears in the written line only and the font held by the
    // toolkit keeps its face.
    if (vzf && &r == &rows[1] && p.x_legend.trimmed() == "2 Theta (deg.)") f.face = "Symbol";
    out.push_back(font_line(vzf ? r.vzf_label : r.label, f, size));
  }
  return out;
}

void write_text_fonts(int unit, std::string_view kind) {
  for (const std::string& l : text_font_lines(kind)) unit_write_line(unit, l);
}

// Starts from the style in force, so whatever is not assigned here, such as the justification,
// carries over from the previous drawing call.
void use_font(int font, float angle) {
  const kit::rw::font_spec f = kit::rw::font_data(font);
  kit::draw::text_style s = kit::draw::font();
  const std::string face = macros::l_case(f.face);
  // The face is matched by a part of its name, blind to case, and the first match wins: "Courier
  // New" gives 101. A face that matches none of the three gives 102.
  s.family = face.find("courier") != std::string::npos ? 101
             : face.find("symbol") != std::string::npos ? 104
             : face.find("times") != std::string::npos  ? 103
                                                        : 102;
  s.points = f.size;
  s.flags = (f.bold ? kit::draw::style_bold : 0) | (f.italic ? kit::draw::style_italic : 0) |
            (f.underline ? kit::draw::style_underline : 0);
  s.angle = angle;
  kit::draw::font(s);
}

// Brings the plot window back to the full data limits and every graduation setting below back to
// automatic, dropping a zoom typed in the dialog.
void init_grad() {
  auto& p = vexmira_params;
  p.plot_x_min = p.data_xmin;
  p.plot_x_max = p.data_xmax;
  p.plot_y_min = p.data_ymin;
  p.plot_y_max = p.data_ymax;
  p.zoom_from_dialog = 0;
  p.keep_plot_limits = 0;
  p.auto_x_graduations = p.auto_y_graduations = 1;
  // Only entries 5 to 8 are set; the others keep their values.
  for (int i = 5; i <= 8; ++i) p.auto_extrema(i) = 1;
  p.auto_first_x_graduation = p.auto_last_x_graduation = p.auto_first_y_graduation = p.auto_last_y_graduation = 1;
}

// Copies one point of the current pattern into row count of the column after the last pattern. The
// count rises before any test, so it also counts calls that store nothing, and a caller must start
// it at 0 for the first point to land in row 1.
void create_selected_hkl_file(int point, int& count) {
  auto& p = vexmira_params;
  ++count;
  if (p.extra_pattern_room == 0) return;
  // With 3 patterns loaded the points go to column 4. nb_patterns itself is left as it is.
  const int slot = p.nb_patterns + 1, from = p.current_pattern;
  if (slot > p.X.columns() || from < 1 || from > p.X.columns() || count > p.X.rows() || point < 1 ||
      point > p.X.rows())
    return;   // outside the store: nothing is written
  p.calc_pattern_flag = 1;
  p.X(count, slot) = p.X(point, from);
  p.Y(count, slot) = p.Y(point, from);
  auto& m = p.MIC_pattern_features(slot);
  // 255 is pure red, RGB(255,0,0), in the packing that get_rgb_color undoes.
  m.colour = 255;
  m.marker = p.MIC_pattern_features(from).marker;
  m.size = p.MIC_pattern_features(from).size;
  m.style = 0;
}

}  // namespace vexmira
