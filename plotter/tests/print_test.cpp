// Print and Save graphic into file: the whole graph (not only the stamp) in
// the PostScript, SVG and PNG files, read back by Ghostscript, an XML count
// of the elements and the PNG reader; the formats without a writer, the
// refusals and the stamp.
#include <regex>

#include "kit/draw/draw.h"
#include "kit/draw/hardcopy.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_main.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
using kit::model::script;
auto& g = orbst_param_global;

int run_program(const std::vector<std::string>& argv) {
  kit::os::start_options o;
  o.wait = true;
  const auto r = kit::os::start(argv, o);
  EXPECT_TRUE(r.started) << argv[0] << ": " << r.error;
  return r.exit_code;
}
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class print : public plotter_test {
 protected:
  void ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    g.os_name = "UNIX";
    g.program_name = "Vexmira-2006";
    g.version_text = "0.40b";
    for (int i = 1; i <= n; ++i)
      put_profile(i, 201, 10, 0.25f, [i](int k) { return 100 * i + (k % 17) * 5; }, "p" + std::to_string(i) + ".dat");
    g.number_of_profiles = n;
    if (n > 0) plot_remake();
    else plot_graphinit();
  }
  static void run(script& s) { run_to_exit(s); }
  // What the screen shows, counted: texts and lines of the window's picture.
  static std::size_t texts_on_screen() { return draw::recorded(draw::window(0)).count(draw::prim_kind::text); }
};

TEST_F(print, print_writes_the_graph_and_the_stamp_as_postscript) {
  const std::string ps = dir / "plot.ps";
  std::size_t screen_texts = 0;
  {
    script s;
    ready(2);
    screen_texts = texts_on_screen();
    s.command(40122).pick_file(ps);
    s.then([&] {
      // The chooser was preset and the screen keeps its picture.
      EXPECT_EQ(s.choosers().back().request.initial, "filename.ps");
      EXPECT_EQ(texts_on_screen(), screen_texts);
      EXPECT_TRUE(draw::recorded(draw::bitmap(g.plot_bitmap)).has_text("p2.dat"));
    });
    run(s);
  }
  const std::string text = read_file(ps);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("%!PS", 0), 0u);
  // The graph: the legend's names, the axes' numbers and the stamp.
  EXPECT_NE(text.find("(p1.dat)"), std::string::npos);
  EXPECT_NE(text.find("(p2.dat)"), std::string::npos);
  EXPECT_NE(text.find("(Vexmira-2006 0.40b)"), std::string::npos);
  EXPECT_EQ(count_of(text, ") ") >= screen_texts, true);
  EXPECT_EQ(run_program({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=nullpage", ps}), 0);
}

TEST_F(print, export_as_svg_holds_every_text_of_the_screen_and_the_stamp) {
  const std::string svg = dir / "plot.svg";
  std::size_t screen_texts = 0;
  {
    script s;
    ready(2);
    screen_texts = texts_on_screen();
    s.command(40044)
        .then([] { EXPECT_EQ(gui::get_state(122, 1285), gui::field_state::disabled); })
        .radio(122, 1021)
        .button(122, 1)
        .pick_file(svg);
    s.then([&s] { EXPECT_EQ(s.choosers().back().request.initial, "filename"); });
    run(s);
  }
  const std::string text = read_file(svg);
  ASSERT_FALSE(text.empty());
  // Parsed as XML: one text element more than the screen (the stamp), the
  // stamp at the lower right, right-aligned; the curves as polylines.
  const std::string py = R"(
import sys, xml.etree.ElementTree as E
r = E.parse(sys.argv[1]).getroot()
ns = '{http://www.w3.org/2000/svg}'
texts = [t for t in r.iter(ns + 'text')]
stamp = [t for t in texts if ''.join(t.itertext()) == 'Vexmira-2006 0.40b']
assert len(stamp) == 1, 'stamp'
w = float(r.get('width')); h = float(r.get('height'))
x = float(stamp[0].get('x')); y = float(stamp[0].get('y'))
assert abs(x - 0.99 * w) <= 1 and abs(y - 0.98 * h) <= 3, (x, y, w, h)
assert stamp[0].get('text-anchor') == 'end'
assert stamp[0].get('fill') == '#0000ff' and stamp[0].get('font-family') == 'monospace', stamp[0].attrib
lines = len(list(r.iter(ns + 'polyline'))) + len(list(r.iter(ns + 'line'))) + len(list(r.iter(ns + 'path')))
open(sys.argv[2], 'w').write('%d %d' % (len(texts), lines))
)";
  write_file(dir / "count.py", py);
  const std::string out_file = dir / "count.txt";
  ASSERT_EQ(run_program({"/usr/bin/python3", dir / "count.py", svg, out_file}), 0);
  std::istringstream in(read_file(out_file));
  std::size_t texts = 0, lines = 0;
  in >> texts >> lines;
  EXPECT_EQ(texts, screen_texts + 1);
  EXPECT_GE(lines, 4u);   // two curves, the border, the ticks
}

TEST_F(print, export_as_png_is_the_picture_of_the_screen) {
  const std::string png = dir / "plot.png";
  draw::image screen;
  {
    script s;
    ready(1);
    screen = draw::pixels(draw::window(0));
    s.command(40044).radio(122, 1022).button(122, 1).pick_file(png);
    run(s);
  }
  const std::optional<draw::image> im = draw::load_image(png);
  ASSERT_TRUE(im) << draw::image_error();
  EXPECT_EQ(im->width, 800);
  EXPECT_EQ(im->height, 600);
  // The plot area's colour and the curve's at the places the screen has them.
  int equal = 0;
  for (int y = 100; y < 500; y += 20)
    for (int x = 130; x < 670; x += 20) equal += im->at(x, y) == screen.at(x, y) ? 1 : 0;
  EXPECT_GT(equal, 400);
}

TEST_F(print, formats_without_a_writer_and_the_refusals) {
  script s;
  ready(1);
  s.command(40044).radio(122, 1023).button(122, 1).answer(1, "DXF output is not available on this system");
  s.command(40044).radio(122, 1024).button(122, 1).answer(1, "CGM output is not available on this system");
  s.then([] { g.os_name = "WIND"; });
  s.command(40044)
      .then([] { EXPECT_EQ(gui::get_state(122, 1285), gui::field_state::enabled); })
      .radio(122, 1285)
      .button(122, 1)
      .answer(1, "Windows metafile output is not available on this system");
  s.then([] { g.os_name = "UNIX"; });
  // Cancel in the dialog or in the chooser: nothing written, nothing said.
  s.command(40044).button(122, 2);
  s.command(40044).radio(122, 1020).button(122, 1).cancel();
  s.command(40122).cancel();
  // A blank name.
  s.command(40122).pick_file("").answer(1, "Incorrect Filename");
  // A file that cannot be written: the kit's reason in a box.
  s.command(40122).pick_file(dir / "no such folder/plot.ps").answer(1, "no such folder");
  s.then([] { g.os_name = "MACO"; });
  s.command(40122).answer(1, "Error detecting the Operating System");
  run(s);
  EXPECT_TRUE(kit::os::list(dir.path(), "*.ps;*.svg;*.png;*.bmp;filename*").empty());
}

TEST_F(print, export_in_none_mode_writes_the_banner_and_the_stamp) {
  const std::string svg = dir / "start.svg";
  {
    script s;
    ready(0);
    g.subtitles[0] = "Rietveld profiles";
    plot_graphinit();
    // The menu greys the command in this mode; the routine itself.
    s.radio(122, 1021).button(122, 1).pick_file(svg);
    exporttofile();
    EXPECT_TRUE(s.done());
  }
  const std::string text = read_file(svg);
  EXPECT_NE(text.find("Rietveld profiles"), std::string::npos);
  EXPECT_NE(text.find("Vexmira-2006 0.40b"), std::string::npos);
}

TEST_F(print, the_tool_overlay_is_printed_in_calculation_mode) {
  const std::string ps = dir / "tool.ps";
  {
    script s;
    ready(1);
    set_mode_calculation(3);
    g.background_list_count = 2;
    g.background_list[0] = {20, 150};
    g.background_list[1] = {40, 160};
    plot_redraw();
    s.pick_file(ps);
    print_graph();
    EXPECT_TRUE(s.done());
  }
  // The background points are blue (0, 0, 255) lines and (0, 0, 200) ellipses.
  const std::string text = read_file(ps);
  EXPECT_NE(text.find("0 0 0.784 c"), std::string::npos);
}

}  // namespace
