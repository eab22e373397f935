// The texts of a plot: the title, the two axis legends and the list of the
// shown patterns with samples of their markers and lines.
#include <string>

#include "kit/draw/draw.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::drawing {
namespace d = kit::draw;

namespace {
// A text anchored at its upper left corner (or centred on x) in the font
// selected, on a transparent background; returns where it ends.
double write(double x, double y, std::string_view s, int colour, char justify = 'L') {
  d::colour(colour);
  d::text_background(vexmira_params.plot_background_colour, false);
  // The current style is read back and only its justification and vertical anchor are changed, so
  // the font set by use_font just before stays in force. A caller must therefore select its font
  // first.
  d::text_style st = d::font();
  st.justify = justify, st.vertical = 'T';
  d::font(st);
  d::text({x, y}, s);
  // The sum is the end of the text only for left justified text; the one centred caller ignores
  // the result.
  return x + d::text_extent(s).width;
}
bool blank(const text& t) { return t.trimmed().empty(); }
}  // namespace

void display_legendes() {
  auto& p = vexmira_params;
  if (!blank(x_legend_text)) {
    const double x = p.x_legend_x, y = p.x_legend_y;
    const float a = p.x_legend_angle;
    const int c = p.x_legend_colour;
    // With no legend font chosen the Greek letters come from symbol_font. Otherwise both kinds of
    // piece use the legend's own font and the flag in each pair makes no difference.
    const int greek = p.x_legend_font_chosen == 0 ? p.symbol_font : p.x_legend_font;
    // The trimmed text is compared whole with the three known axis titles. Any other wording, even
    // one differing by a single character, is drawn as it stands in one call.
    const std::string t(x_legend_text.trimmed());
    // Pieces in the legend's font or the Greek one, each after the other.
    auto pieces = [&](std::initializer_list<std::pair<bool, const char*>> list) {
      // The end of one piece is the start of the next. The font has to be selected before each
      // write, because the width that moves the position is measured in the font in force.
      double at = x;
      for (const auto& [g, s] : list) {
        use_font(g ? greek : p.x_legend_font, a);
        at = write(at, y, s, c);
      }
    };
    if (t == "2 Theta (deg.)") {
      // In a symbol font the letters q, m and l show as theta, mu and lambda, which is why plain
      // letters stand in the Greek pieces here and below.
      pieces({{true, "2q (\xb0)"}});
    } else if (t == "t.o.f. (microsec.)") {
      pieces({{false, "t.o.f. ("}, {true, "m "}, {false, "sec.)"}});
    } else if (t == "sin Theta / lambda (\xc5-1)") {
      pieces({{false, "sin"}, {true, "q "}, {false, "/"}, {true, "l"}, {false, " (\xc5-1)"}});
    } else {
      use_font(p.x_legend_font, a);
      write(x, y, t, c);
    }
  }
  if (!blank(y_legend_text)) {
    use_font(p.y_legend_font, p.y_legend_angle);
    write(p.y_legend_x, p.y_legend_y, y_legend_text.trimmed(), p.y_legend_colour);
  }
  if (!blank(p.main_legend)) {
    use_font(main_legend_font, p.main_legend_angle);
    // A negative x asks for centring: the title is then written around 0.5. From 0 upwards x is
    // the left edge.
    if (p.main_legend_x < 0)
      write(0.5, p.main_legend_y, p.main_legend.trimmed(), p.main_legend_colour, 'C');
    else
      write(p.main_legend_x, p.main_legend_y, p.main_legend.trimmed(), p.main_legend_colour);
  }
}

void display_file_name() {
  auto& p = vexmira_params;
  const bool prf_kind = p.fmt_prf != 0 || p.fmt_jana != 0 || p.fmt_rietan != 0 || p.fmt_cif != 0;
  use_font(p.file_names_font, p.file_names_angle);
  if (p.profile_plot != 0) {
    write(p.file_names_x - 0.025, p.file_names_y - 0.035, std::string(p.prf_file_name.trimmed()) + ":",
          p.main_legend_colour);
  } else if (osz_plot != 0 || p.isis_data != 0) {
    write(p.file_names_x - 0.025, p.file_names_y - 0.035, std::string(p.last_file_name.trimmed()) + ":", 0);
  }
  const int held = patterns_held();
  int j = 0;
  // The loop ends one step past draw_last and tests for inequality, so it also runs downwards: 1
  // to 4 by 1 stops at 5, and 4 to 1 by -1 stops at 0. draw_last must lie a whole number of steps
  // from draw_first.
  for (int n = p.draw_first; held > 0 && n != p.draw_last + p.draw_step; n += p.draw_step) {
    if (n < 1 || n > held || p.trace_pattern(n) == 0) continue;
    // The row depends on j, the count of shown patterns, and not on n, so hidden patterns leave no
    // gaps. The third shown name stands 0.07 below the first.
    const double x = p.file_names_x, y = p.file_names_y + 0.035 * j;
    ++j;
    const bool set_table = p.extra_pattern == 0;
    int colour = p.pattern_features(n).colour;
    // The first matching case gives the colour of the name. The sample drawn beside it is chosen
    // further down by its own tests, which ask for osz_plot first.
    if (n <= 4 && prf_kind)
      colour = p.PRF_attern_features(n).colour;
    else if (n <= 5 && osz_plot != 0)
      colour = p.OSZ_attern_features(n).colour;
    else if (microstructure_plot != 0)
      colour = p.MIC_pattern_features(n).colour;
    else if (set_table && user_colours == 0)
      colour = p.pattern_features_in_setting_file(n).colour;
    const std::string name(p.data_file_features(n).name.trimmed());
    // The editing modes name their temporary column "_", and this keeps it out of the list.
    if (name == "_") continue;
    use_font(p.file_names_font, p.file_names_angle);
    write(x, y, name, colour);
    // The pen marks the centre of the sample, left of the name and a little below its top; the
    // line drawn further down reaches 0.015 to either side.
    p.pen_x = static_cast<float>(x - 0.04);
    p.pen_y = static_cast<float>(y + 0.015);
    plot_features f;
    if (n <= 5 && osz_plot != 0) {
      f = p.OSZ_attern_features(n);
    } else if (n <= 4 && p.profile_plot != 0) {
      f = p.PRF_attern_features(n);
    } else if (microstructure_plot != 0) {
      f = p.MIC_pattern_features(n);
    } else {
      const plot_features& s = p.pattern_features_in_setting_file(n);
      const plot_features& u = p.pattern_features(n);
      // Marker, size and style change source together, while colour and pen width each follow
      // their own user flag. The pen width does not depend on extra_pattern.
      const bool from_set = set_table && user_markers == 0;
      f.marker = from_set ? s.marker : u.marker;
      f.size = from_set ? s.size : u.size;
      f.style = from_set ? s.style : u.style;
      f.colour = set_table && user_colours == 0 ? s.colour : u.colour;
      f.pen_width = user_pen_widths == 0 ? s.pen_width : u.pen_width;
    }
    p.cur_colour = f.colour, p.cur_marker = f.marker, p.cur_marker_size = f.size, p.cur_style = f.style,
    p.cur_pen_width = f.pen_width;
    d::colour(p.cur_colour);
    d::pen(p.cur_pen_width, d::width_unit::pixels);
    trace_symbole(p.cur_marker, p.cur_marker_size, p.cur_colour);
    // Styles 1, 2 and 3 are solid, dashed and dotted; any other value leaves the marker alone. The
    // dashed and dotted samples are drawn one pixel wide, whatever the pattern's pen width.
    if (p.cur_style >= 1 && p.cur_style <= 3) {
      if (p.cur_style != 1) d::pen(1, d::width_unit::pixels, p.cur_style == 2 ? d::dash::dash : d::dash::dot);
      d::colour(p.cur_colour);
      d::line({p.pen_x + 0.015, p.pen_y}, {p.pen_x - 0.015, p.pen_y});
    }
  }
}

}  // namespace vexmira::drawing
