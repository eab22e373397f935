// The plot as PostScript, HP-GL and a bitmap from the File menu's commands
// (orientation, chooser, report, viewer question), and the dialogs of the
// frame, graduations, window, excluded regions, reference lines,
// reflection labels and legends, on the model back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace ex = vexmira::exports;
namespace dl = vexmira::dialogs;
using vexmira::vexmira_params;
namespace fs = std::filesystem;
using vexmira_test::lines_of;
using vexmira_test::read_all;

namespace {
constexpr int dlg = kit::rw::first_dialog_id;

class graphics : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  std::vector<std::vector<std::string>> ran;
  void SetUp() override {
    folder_fixture::SetUp();
    dl::forget_kept_dialog_items();
    kit::rw::reset();
    kit::draw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    vexmira_test::put(dir / "vexmira.set", "[SIGMA ARRAYS]\nY\n[DIMENSIONS OF ARRAYS]\n6 3000 60\n");
    p.settings_file = (dir / "vexmira.set").string();
    p.Max_Patterns = 6, p.Max_Points = 3000, p.Max_Refl = 60;
    vx::reinitialisation();
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.log_file = (dir / "vexmira.log").string();
    p.command_line_loading = 1;
    vx::rw_main();
    p.command_line_loading = 0;
    p.trace_pattern.fill(0);
    vexmira_test::put(dir / "gv", "");
    s.program("gv", [this](const std::vector<std::string>& a, const std::string&) {
      ran.push_back(a);
      return 0;
    });
  }
  void TearDown() override {
    dl::forget_kept_dialog_items();
    folder_fixture::TearDown();
  }
  static void load(int n, int points, float first, float step, float peak) {
    auto& p = vexmira_params;
    for (int i = 1; i <= points; ++i) {
      const float x = first + step * static_cast<float>(i - 1);
      p.X(i, n) = x;
      p.Y(i, n) = 100.0f + peak * std::exp(-0.5f * std::pow((x - 30.0f) / 0.4f, 2.0f));
      p.sigY(i, n) = std::sqrt(p.Y(i, n));
    }
    p.nombre_de_points(n) = points;
    p.trace_pattern(n) = 1;
    p.data_file_features(n).name = "pattern" + std::to_string(n) + ".dat";
    p.data_file_features(n).format = 1;
    p.nb_patterns = std::max(p.nb_patterns, n);
    p.nb_patterns_shown = p.nb_patterns;
    p.current_pattern = 1;
    p.data_loaded = 1;
    p.read_ok = 1;
  }
  // One pattern from 20 to 40 degrees, drawn.
  void one_pattern() {
    load(1, 201, 20.0f, 0.1f, 1000.0f);
    vexmira_params.x_legend = "2 Theta (deg.)";
    vexmira_params.y_legend = "Intensity";
    vexmira_params.main_legend = "Silicon";
    vx::drawing::dessin();
  }
  std::string log_text() { return read_all(dir / "vexmira.log"); }
  // What the dialog on screen shows, taken while it waits.
  struct shown {
    std::string title;
    std::size_t fields = 0;
    std::string text(int ctl) const {
      const auto* d = kit::gui::dialog(dlg);
      (void)d;
      auto it = texts.find(ctl);
      return it == texts.end() ? std::string("<none>") : it->second;
    }
    bool on(int ctl) const {
      auto it = ticks.find(ctl);
      return it != ticks.end() && it->second;
    }
    std::map<int, std::string> texts;
    std::map<int, bool> ticks;
  } seen;
  std::function<void()> look() {
    return [this] {
      seen = {};
      const auto* d = kit::gui::dialog(dlg);
      if (d == nullptr) return;
      seen.title = d->title;
      seen.fields = d->fields.size();
      for (int ctl = 1001; ctl <= 1100; ++ctl)
        if (const auto* f = d->find(ctl)) seen.texts[ctl] = f->text, seen.ticks[ctl] = f->checked;
    };
  }
  static bool has_line(const std::string& text, const std::string& l) {
    for (const auto& x : lines_of(text))
      if (x == l) return true;
    return false;
  }
};

// ---- PostScript ----

// The menu's command: the orientation box, the chooser, the report, the
// viewer question (No, then Yes starting the viewer on the file).
TEST_F(graphics, PostScriptFromTheMenu) {
  auto& p = vexmira_params;
  one_pattern();
  p.postscript_viewer = (dir / "gv").string();
  p.log_file_on = 1;
  s.radio(dlg, 1002).button(dlg, 1).pick_file((dir / "plot").string())
      .answer(1, "PostScript plot.EPS file has been created").button(dlg, 2);
  vx::rw_control(130);
  ASSERT_TRUE(fs::exists(dir / "plot.EPS"));
  EXPECT_EQ(p.landscape, 0);
  EXPECT_TRUE(ran.empty());
  const std::string t = read_all(dir / "plot.EPS");
  const auto l = lines_of(t);
  ASSERT_GT(l.size(), 60u);
  EXPECT_EQ(l[0], "%!PS-Adobe-3.0 EPSF-3.0");   // an .EPS name
  EXPECT_EQ(l[1].rfind("%%Title: Plot file from Vexmira (", 0), 0u);
  EXPECT_EQ(l[1].substr(l[1].size() - 8), " / 2007)");
  EXPECT_EQ(l[2].size(), std::string("%%CreationDate: 29-12-2026  at 02:21").size());
  EXPECT_EQ(l[2].substr(26, 5), "  at ");
  EXPECT_EQ(l[5], "%%BoundingBox: 0  396  612  792                ");   // the upper half
  EXPECT_EQ(l[9], "%%portrait orientation");
  // The prolog follows, line for line, the bold and italic Times by the names
  // printers know.
  const auto& prolog = ex::postscript_prolog();
  ASSERT_EQ(prolog.size(), 41u);
  for (std::size_t k = 0; k < prolog.size(); ++k) EXPECT_EQ(l[10 + k], prolog[k]);
  EXPECT_EQ(prolog[35], " /Times-Bold /Times-Roman-Symbol-Bold symbolvec");
  EXPECT_EQ(prolog[39], " /Times-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec");
  EXPECT_EQ(l.back(), "%%EOF");
  // What the screen shows, on white paper: no page filled with the screen's
  // colour (it began at the half page's corner), the open circles filled
  // with the plot's background and outlined in the pattern's colour: the
  // 201 points and the legend's sample.
  EXPECT_FALSE(has_line(t, "     0.00   396.00 moveto"));
  std::size_t fills = 0, outlines = 0;
  for (std::size_t at = t.find("arc fill"); at != std::string::npos; at = t.find("arc fill", at + 1)) ++fills;
  for (std::size_t at = t.find("arc stroke"); at != std::string::npos; at = t.find("arc stroke", at + 1)) ++outlines;
  EXPECT_EQ(fills, 202u);
  EXPECT_EQ(outlines, 202u);
  EXPECT_TRUE(has_line(t, "   130.00   456.00 moveto"));
  EXPECT_TRUE(has_line(t, "   130.00   732.00 lineto"));
  EXPECT_TRUE(has_line(t, "( Silicon)  show"));
  EXPECT_TRUE(has_line(t, "( \\040\\050\\353\\051)  show"));
  EXPECT_NE(log_text().find(" > Save current plot as a PostScript file: plot.EPS"), std::string::npos);
  // Landscape, a name with its own extension, the viewer started.
  s.radio(dlg, 1001).button(dlg, 1).pick_file((dir / "wide.ps").string()).answer(1, "wide.ps file has been created")
      .button(dlg, 1);
  vx::rw_control(130);
  EXPECT_EQ(p.landscape, 1);
  const std::string w = read_all(dir / "wide.ps");
  EXPECT_TRUE(has_line(w, "%!PS-Adobe-1.0"));
  EXPECT_TRUE(has_line(w, "%%BoundingBox: 0  0  612  792                  "));
  EXPECT_TRUE(has_line(w, "%%landscape orientation"));
  EXPECT_TRUE(has_line(w, "90 rotate"));
  EXPECT_TRUE(has_line(w, "0.00 -612.00 translate"));
  EXPECT_TRUE(has_line(w, "   157.00    92.00 moveto"));
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].back(), (dir / "wide.ps").string());
  // Cancel in the chooser writes nothing, says nothing.
  s.button(dlg, 1).cancel();
  vx::rw_control(130);
  EXPECT_TRUE(s.done());
}

// A folder that cannot be written: the error box and nothing else (no
// report, no viewer question, no half file).
TEST_F(graphics, AFileThatCannotBeWrittenIsABox) {
  one_pattern();
  for (int cmd : {130, 131}) {
    s.button(dlg, 1).pick_file((dir / "no" / "such" / "f").string()).answer(1, "! Error opening the f");
    vx::rw_control(cmd);
  }
  s.pick_file((dir / "no" / "such" / "f").string()).answer(1, "! Error opening the f.BMP file !");
  vx::rw_control(132);
  EXPECT_FALSE(fs::exists(dir / "no"));
  EXPECT_TRUE(s.done());
}

// The page: the frame in both orientations and without Y labels.
TEST_F(graphics, PageGeometry) {
  auto& p = vexmira_params;
  struct row {
    float width;
    int y_labels;
    bool landscape;
    float X0, X1, Y0, Y1;
  };
  const row rows[] = {{0.7f, 1, false, 130, 557, 456, 732},
                      {0.7f, 1, true, 157, 710, 92, 520},
                      {0.7f, 0, false, 105, 532, 456, 732}};   // moved left, as wide
  for (const auto& r : rows) {
    p.frame_width = r.width, p.frame_height = 0.7f;
    p.write_y_graduations = r.y_labels;
    float X0, X1, Y0, Y1;
    ex::postscript_page_for_tests(r.landscape, X0, X1, Y0, Y1);
    EXPECT_EQ(X0, r.X0) << r.landscape << r.y_labels;
    EXPECT_EQ(X1, r.X1);
    EXPECT_EQ(Y0, r.Y0);
    EXPECT_EQ(Y1, r.Y1);
  }
}

// Texts, colours and fonts as the file writes them.
TEST_F(graphics, TextsColoursAndFonts) {
  struct text_row {
    std::string in, body;
  };
  const std::vector<text_row> texts = {
      {"a (b)", "a\\040\\050b\\051"},
      {"\xc5 \xe9\xe8\xe0 90\xb0", "\\301\\040\\302\\303\\304\\04090\\353"},
      {"   ", ""},
      {"C:\\data\\", "C:\\134data\\134"},   // a backslash never escapes the parenthesis
      {"x   ", "x"},
  };
  for (const auto& t : texts) EXPECT_EQ(ex::postscript_string(t.in), t.body) << t.in;
  // The cut at 256 characters never splits an escape.
  const std::string long_text = std::string(254, 'a') + "((";
  EXPECT_EQ(ex::postscript_string(long_text), std::string(254, 'a'));
  EXPECT_EQ(ex::postscript_string(std::string(300, 'b')).size(), 256u);
  auto& out = ex::graphics_stream();
  out.clear();
  ex::ecrire_ps("   ");
  EXPECT_EQ(out, "( )  show\n");
  struct colour_row {
    int c;
    const char* text;
  };
  const colour_row colours[] = {{255 + 128 * 256, " 1.00 0.50 0.00 "},
                                {255 + 2 * 16777216, " 1.00 0.00 0.00 "},
                                {0, " 0.00 0.00 0.00 "},
                                {16777215, " 1.00 1.00 1.00 "}};
  for (const auto& c : colours) EXPECT_EQ(ex::conversion_vmzrcouleur_pscouleur(c.c), c.text) << c.c;
  out.clear();
  ex::def_font_ps("Times-Roman-Symbol  ", 10, 1.25f);
  ex::positionnement_ps(-0.001f, 123456.0f);
  ex::ligne_ps(0.125f, 99999.994f);
  EXPECT_EQ(out,
            "/Times-Roman-Symbol findfont 12.50 scalefont setfont\n"
            "    -0.00 ******** moveto\n"
            "     0.12 99999.99 lineto\n");
  out.clear();
}

// The fast fixed-point writer against the suite's formatter.
TEST_F(graphics, NumbersAsTheFormatterWritesThem) {
  auto& out = ex::graphics_stream();
  const float values[] = {0.0f, -0.0f, 0.005f, 0.015f, 0.125f, -0.125f, 1.5f, 2.5f, 12345.678f,
                          -9999.995f, 99999.99f, 1.0e9f, -1.0e-9f, 456.0f, 731.99999f};
  for (float v : values) {
    out.clear();
    ex::positionnement_ps(v, v);
    std::string want = ffmt("(1X,F8.2,1X,F8.2,A)", v, v, " moveto");
    EXPECT_EQ(out, want) << v;
    out.clear();
    ex::positionnement_hp(v, v);
    const float c = std::clamp(v, -99999.0f, 999999.0f);
    want = ffmt("(A,F6.0,A,F6.0)", " PU", c, ",", c);
    EXPECT_EQ(out, want) << v;
  }
  out.clear();
}

// Patterns: styles, markers, hidden parts, excluded regions, error bars.
TEST_F(graphics, PatternsMarkersAndBars) {
  auto& p = vexmira_params;
  one_pattern();
  auto write = [&](const std::string& name) {
    s.button(dlg, 1).pick_file((dir / name).string()).answer(1, "created").button(dlg, 2);
    vx::rw_control(130);
    return read_all(dir / (name + ".EPS"));
  };
  auto count = [](const std::string& t, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  };
  p.marker_changed = p.color_changed = p.pen_width_changed = p.style_changed = 1;
  p.plot_hidden_parts = 1;
  struct row {
    int marker;
    float size;
    int style;
    const char* has;
    std::size_t arcs, rlinetos, newpaths;
  };
  // The frame's fill is the one rectangle (4 rlineto) besides the squares;
  // the open markers are filled with the plot's background and outlined, as
  // on screen. The legend's sample is one marker more, in a path of its own.
  const row rows[] = {
      {4, 2.0f, 2, " 0.00 360.00  arc stroke", 2 * 202, 4, 3},   // dashed: markers only
      {5, 2.0f, 0, " 0.00 360.00  arc fill", 202, 4, 3},
      {6, 1.0f, 0, " rlineto fill", 0, 4 + 202 * 8, 3},
      {4, 0.0f, 1, " lineto", 0, 4, 1},                        // size 0: no marker pair
  };
  for (const auto& r : rows) {
    p.pattern_features(1) = {255, r.marker, r.size, r.style, 2};
    const std::string t = write("m" + std::to_string(r.marker));
    EXPECT_NE(t.find(r.has), std::string::npos) << r.marker;
    EXPECT_EQ(count(t, " arc "), r.arcs) << r.marker;
    EXPECT_EQ(count(t, " rlineto"), r.rlinetos) << r.marker;
    EXPECT_EQ(count(t, "newpath"), r.newpaths) << r.marker;
    EXPECT_NE(t.find(" 1.0 setlinewidth"), std::string::npos);   // pen width 2 halved
    EXPECT_NE(t.find(" 1.00 0.00 0.00  setrgbcolor"), std::string::npos);
  }
  // A line across an excluded region leaves no gap, and the peak above the
  // frame is drawn on its top edge.
  p.pattern_features(1) = {0, 1, 0.0f, 1, 2};
  p.nb_excluded_regions = 1;
  p.angle_min_zone_exclue(1) = 25, p.angle_max_zone_exclue(1) = 26;
  p.plot_y_max = 500;
  p.keep_plot_limits = 1;
  vx::drawing::dessin();
  std::string t = write("region");
  p.nb_excluded_regions = 0;
  const std::string whole = write("whole");
  EXPECT_EQ(count(whole, " lineto\n") - count(t, " lineto\n"), 11u);
  EXPECT_EQ(count(whole, " moveto\n"), count(t, " moveto\n"));
  EXPECT_NE(t.find("   732.00 lineto"), std::string::npos);
  // Hidden parts masked with the plot background, closed along the frame bottom.
  p.nb_excluded_regions = 0;
  p.plot_hidden_parts = 0;
  t = write("hidden");
  EXPECT_NE(t.find("   557.00   456.00 lineto\n   130.00   456.00 lineto\n"), std::string::npos);
  EXPECT_NE(t.find(" lineto fill\nstroke\n"), std::string::npos);
  // Error bars of pattern 1 with half-width caps of 2 points.
  p.plot_hidden_parts = 1;
  p.error_bars_on = 1, p.sigma(1) = 1;
  t = write("bars");
  EXPECT_EQ(count(t, " 0.5 setlinewidth"), 1u);
  EXPECT_GE(count(t, " lineto\n"), 201u * 3);
}

// Reflection labels: merged positions, the propagation vector, positions.
TEST_F(graphics, ReflectionLabels) {
  auto& p = vexmira_params;
  one_pattern();
  const int r = p.nb_patterns + 1;
  const float at[4] = {25.0f, 30.0f, 30.0f, 30.0f};
  for (int i = 1; i <= 4; ++i) {
    p.X(i, r) = at[i - 1];
    p.H_ref(i).label = "(" + std::to_string(i) + " 0 0)";
    vx::readers::ref::phase_number(p.H_ref(i)) = 1;
  }
  p.nombre_de_points(r) = 4;
  p.write_indices_reflexion = 1;
  s.button(dlg, 1).pick_file((dir / "refl").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(130);
  std::string t = read_all(dir / "refl.EPS");
  EXPECT_NE(t.find("( \\0501\\0400\\0400\\051)  show"), std::string::npos);
  EXPECT_NE(t.find("( \\0502\\0400\\0400\\051\\040\\0503\\0400\\0400\\051\\040\\0504\\0400\\0400\\051)  show"),
            std::string::npos);
  EXPECT_EQ(t.find("( \\0503\\0400\\0400\\051)  show"), std::string::npos);
  // Satellites of a profile plot: " +k" and one or two digits.
  p.fmt_prf = 1;
  p.write_positions = 1;
  for (int i = 1; i <= 4; ++i) p.X(i, 4) = 21.0f + static_cast<float>(i), p.H_ref(i).label = "h";
  vx::readers::ref::kvec_number(p.H_ref(1)) = 7;
  vx::readers::ref::kvec_number(p.H_ref(2)) = 12;
  p.nombre_de_points(4) = 4;
  p.display_indices.allocate(16), p.display_position.allocate(16);
  p.display_indices(1) = p.display_position(1) = 1;
  s.button(dlg, 1).pick_file((dir / "sat").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(130);
  t = read_all(dir / "sat.EPS");
  EXPECT_NE(t.find("( h\\040+k7\\04022.0000)  show"), std::string::npos);
  EXPECT_NE(t.find("( h\\040+k12\\04023.0000)  show"), std::string::npos);
  EXPECT_TRUE(s.done());
}

// Data points placed by the page's scales (HP-GL written first, so a scale
// left from another export shows), the profile table of a refinement plot,
// and the points of a Jana profile with both intensities zero left out.
TEST_F(graphics, PointsOnThePageAndProfileAttributes) {
  auto& p = vexmira_params;
  load(1, 5, 20.0f, 5.0f, 0.0f);   // five points at 100
  load(2, 5, 20.0f, 5.0f, 0.0f);
  p.trace_pattern(2) = 0;
  p.Y(3, 1) = 150;
  p.pattern_features(1) = {255, 0, 0.0f, 1, 2};
  p.marker_changed = p.color_changed = p.style_changed = 1;
  p.plot_y_min = 0, p.plot_y_max = 200, p.plot_x_min = 20, p.plot_x_max = 40;
  p.keep_plot_limits = 1;
  vx::drawing::dessin();
  auto write = [&](int cmd, const std::string& name) {
    s.button(dlg, 1).pick_file((dir / name).string()).answer(1, "created").button(dlg, 2);
    vx::rw_control(cmd);
    return read_all(dir / name);
  };
  const std::string h = write(131, "a.HGL");
  const float hx = (30 - p.axis_x_origin) * 9000.0f / (p.axis_x_end - p.axis_x_origin) + 1500;
  const float hy = (150 - p.axis_ymin) * 5300.0f / (p.axis_y_end - p.axis_ymin) + 1200;
  EXPECT_NE(h.find(ffmt("(A,F6.0,A,F6.0)", " PD", hx, ",", hy)), std::string::npos) << h;
  const std::string t = write(130, "a.EPS");
  const float x = (30 - p.axis_x_origin) * 427.0f / (p.axis_x_end - p.axis_x_origin) + 130;
  const float y = (150 - p.axis_ymin) * 277.0f / (p.axis_y_end - p.axis_ymin) + 456;
  EXPECT_NE(t.find(ffmt("(1X,F8.2,1X,F8.2,A)", x, y, " lineto")), std::string::npos) << t;
  // A refinement profile takes its table for its first four patterns.
  p.fmt_prf = 1;
  p.PRF_attern_features(1) = {256 * 255, 0, 0.0f, 1, 2};
  EXPECT_NE(write(130, "prf.EPS").find(" 0.00 1.00 0.00  setrgbcolor"), std::string::npos);
  // A Jana profile leaves out the points where both intensities are zero.
  p.fmt_prf = 0, p.fmt_jana = 1;
  p.PRF_attern_features(1) = {0, 0, 0.0f, 1, 2};
  p.trace_pattern(2) = 0;
  auto lines = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(" lineto\n"); at != std::string::npos; at = text.find(" lineto\n", at + 1)) ++n;
    return n;
  };
  const std::size_t all = lines(write(130, "jana.EPS"));
  p.Y(2, 1) = p.Y(2, 2) = 0;
  EXPECT_EQ(all - lines(write(130, "jana0.EPS")), 1u);
  EXPECT_TRUE(s.done());
}

// Colours from the settings' table until the user changes them; ticks of
// 8 points (80 units) inside the frame at its top.
TEST_F(graphics, SettingsColoursAndTopTicks) {
  auto& p = vexmira_params;
  one_pattern();
  p.pattern_features_in_setting_file(1) = {256 * 255, 0, 0.0f, 1, 2};
  p.pattern_features(1) = {255, 0, 0.0f, 1, 2};
  p.marker_changed = p.style_changed = 1;
  p.color_changed = 0;
  s.button(dlg, 1).pick_file((dir / "set.EPS").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(130);
  const std::string t = read_all(dir / "set.EPS");
  EXPECT_NE(t.find(" 0.00 1.00 0.00  setrgbcolor"), std::string::npos);
  EXPECT_EQ(t.find(" 1.00 0.00 0.00  setrgbcolor"), std::string::npos);
  EXPECT_NE(t.find("   724.00 lineto\n"), std::string::npos);
  // Labels at 10 x 1.25, legends and title at 10 x 1.5, file names at 10 x 1.1.
  for (const char* f : {"/Times-Roman-Symbol findfont 12.50 scalefont setfont\n",
                        "/Times-Roman-Symbol-Bold findfont 15.00 scalefont setfont\n",
                        "/Times-Roman-Symbol findfont 11.00 scalefont setfont\n"})
    EXPECT_NE(t.find(f), std::string::npos) << f;
  s.button(dlg, 1).pick_file((dir / "set.HGL").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(131);
  EXPECT_NE(read_all(dir / "set.HGL").find(", 6420.\n"), std::string::npos);
  EXPECT_TRUE(s.done());
}

// The t.o.f. legend's pieces, a plus marker's two strokes, the zero line of
// the difference curve and the y = x line of a single-crystal plot.
TEST_F(graphics, LegendPiecesMarkersAndLines) {
  auto& p = vexmira_params;
  one_pattern();
  auto write = [&](const std::string& name) {
    s.button(dlg, 1).pick_file((dir / name).string()).answer(1, "created").button(dlg, 2);
    vx::rw_control(130);
    return read_all(dir / name);
  };
  auto strokes = [](const std::string& t) {
    std::size_t n = 0;
    for (std::size_t at = t.find("\nstroke\n"); at != std::string::npos; at = t.find("\nstroke\n", at + 1)) ++n;
    return n;
  };
  p.x_legend = "t.o.f. (microsec.)";
  p.marker_changed = p.color_changed = p.style_changed = 1;
  p.pattern_features(1) = {255, 0, 0.0f, 0, 2};
  const std::string plain = write("plain.EPS");
  EXPECT_NE(plain.find("/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n( t.o.f.\\040\\50)  show\n"
                       "/Symbol findfont 15.00 scalefont setfont\n( m)  show\n"
                       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n( sec.\\51)  show\n"),
            std::string::npos);
  p.pattern_features(1) = {255, 1, 1.0f, 0, 2};
  // Two strokes a plus and the path's end, for the points and the legend's sample.
  EXPECT_EQ(strokes(write("plus.EPS")) - strokes(plain), 201u * 2 + 1 + 3);
  p.pattern_features(1) = {255, 0, 0.0f, 0, 2};
  p.PRF_attern_features(3).colour = 128 * 65536;
  p.zero_difference_on = 1;
  p.difference_first_drawn = 1, p.difference_last_drawn = 2;
  EXPECT_NE(write("zero.EPS").find(" 0.00 0.00 0.50  setrgbcolor\n1 setlinewidth\n"), std::string::npos);
  p.zero_difference_on = 0;
  const std::string diagonal = "   130.00   456.00 moveto\n   557.00   732.00 lineto\nstroke\n";
  p.single_crystal_prf = 1, p.equi_f2_line = 1;
  EXPECT_NE(write("f2.EPS").find(diagonal), std::string::npos);
  p.plot_i_sinthl = 1;
  EXPECT_EQ(write("i.EPS").find(diagonal), std::string::npos);
  // The X grid: full-height lines of width 1 and no 8-point ticks.
  p.x_grid = 1;
  const auto grid = lines_of(write("grid.EPS"));
  int full = 0;
  for (std::size_t k = 0; k + 2 < grid.size(); ++k)
    if (grid[k] == "1 setlinewidth" && grid[k + 1].ends_with("   456.00 moveto") &&
        grid[k + 2].ends_with("   732.00 lineto"))
      ++full;
  EXPECT_GE(full, 2);
  EXPECT_EQ(std::count(grid.begin(), grid.end(), "   724.00 lineto"), 0);
  EXPECT_TRUE(s.done());
}

// ---- HP-GL ----

TEST_F(graphics, HpglFromTheMenu) {
  auto& p = vexmira_params;
  one_pattern();
  p.pattern_features(1) = {255, 4, 0.5f, 1, 2};
  p.marker_changed = p.color_changed = p.style_changed = 1;
  p.horizontal_line_on = 1, p.horizontal_line_y = 1.0e6f;   // far above the frame
  p.vertical_line_on = 1, p.vertical_line_x = 30;
  p.main_legend = std::string(60, 'T');
  p.log_file_on = 1;
  s.radio(dlg, 1001).button(dlg, 1).pick_file((dir / "plot").string())
      .answer(1, "HPGL plot.HGL file has been created").button(dlg, 2);
  vx::rw_control(131);
  const std::string t = read_all(dir / "plot.HGL");
  const auto l = lines_of(t);
  ASSERT_GT(l.size(), 10u);
  EXPECT_EQ(l[0], " IN; PS4;SP1;RO 0;");
  const std::vector<std::string> frame = {" PU 1500., 1200.", " PD 1500., 6500.", " PD10500., 6500.",
                                          " PD10500., 1200.", " PD 1500., 1200."};
  for (std::size_t k = 0; k < frame.size(); ++k) EXPECT_EQ(l[1 + k], frame[k]);
  EXPECT_EQ(l[6], " DI1.0000, 0.0000; ");
  EXPECT_EQ(l[7], " SI 0.285, 0.375");
  EXPECT_NE(t.find(" CI  10.00;\n"), std::string::npos);        // size 0.5: radius 10 units
  EXPECT_NE(t.find(" PD10500., 6500.\n PU"), std::string::npos);
  EXPECT_EQ(t.find("*"), std::string::npos);                    // every coordinate fits its field
  EXPECT_NE(t.find(" LB 2 Theta (deg.)\x03;"), std::string::npos);
  EXPECT_NE(t.find(" LB " + std::string(48, 'T') + "\x03;"), std::string::npos);
  EXPECT_EQ(t.find(std::string(49, 'T')), std::string::npos);
  EXPECT_NE(t.find(" PU 3000., 6898.\n LB TTT"), std::string::npos);   // centred on its 48 characters
  EXPECT_NE(log_text().find(" > Save current plot as a HPGL file: plot.HGL"), std::string::npos);
  // Portrait gives the same file.
  s.radio(dlg, 1002).button(dlg, 1).pick_file((dir / "tall").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(131);
  EXPECT_EQ(read_all(dir / "tall.HGL"), t);
  // The horizontal line is held on the frame's top; the vertical one at 30.
  EXPECT_NE(t.find(" PU 1500., 6500.\n PD10500., 6500.\n"), std::string::npos);
  const float x30 = (30 - p.axis_x_origin) * (9000.0f / (p.axis_x_end - p.axis_x_origin)) + 1500;
  EXPECT_NE(t.find(ffmt("(A,F6.0,A)", " PU", x30, ", 1200.")), std::string::npos);
  // A marker of 0.00001 draws nothing.
  p.pattern_features(1) = {255, 4, 0.00001f, 0, 2};
  s.button(dlg, 1).pick_file((dir / "tiny").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(131);
  EXPECT_EQ(read_all(dir / "tiny.HGL").find(" CI "), std::string::npos);
  EXPECT_TRUE(s.done());
}

// ---- Bitmap ----

TEST_F(graphics, BitmapFromTheMenu) {
  auto& p = vexmira_params;
  one_pattern();
  struct row {
    float w, h;
    int width;
  };
  for (const row r : {row{0.7f, 0.5f, 1433}, row{0.7f, 0.7f, 1024}}) {
    p.frame_width = r.w, p.frame_height = r.h;
    EXPECT_EQ(ex::bitmap_width(), r.width);
  }
  p.frame_width = 0.7f, p.frame_height = 0.5f;
  p.bmp_viewer = (dir / "gv").string();
  p.log_file_on = 1;
  const std::size_t boxes = s.boxes().size();
  s.pick_file((dir / "shot").string()).answer(1, "Bitmap shot.BMP file has been created").button(dlg, 1);
  vx::rw_control(132);
  const auto im = kit::draw::load_image((dir / "shot.BMP").string());
  ASSERT_TRUE(im.has_value());
  EXPECT_EQ(im->width, 1433);
  EXPECT_EQ(im->height, 768);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].back(), (dir / "shot.BMP").string());
  EXPECT_EQ(s.boxes().size(), boxes + 1);   // no orientation box, the report only
  EXPECT_EQ(log_text().find("Bitmap"), std::string::npos);
  EXPECT_TRUE(s.done());
}

// ---- Frame and graduation dialogs ----

TEST_F(graphics, FrameWidthDialog) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  struct row {
    const char* typed;
    int button;
    float read;
    int ok;
  };
  const row rows[] = {{"0.5", 1, 0.5f, 1}, {"0.85", 1, 0.7f, 1}, {"", 1, 0.7f, 1},
                      {"0.3", 2, 0.7f, 0}, {"wide", 1, 0.7f, 0}};
  p.frame_width = 0.6f;
  for (const auto& r : rows) {
    p.frame_width_read = p.set_frame_width = 0.7f;
    s.then(look()).type(dlg, 1002, r.typed).button(dlg, r.button);
    dl::dialog_box_frame_width();
    EXPECT_FLOAT_EQ(p.frame_width_read, r.read) << r.typed;
    EXPECT_FLOAT_EQ(p.set_frame_width, r.read) << r.typed;
    EXPECT_EQ(p.dialog_ok, r.ok) << r.typed;
  }
  // It shows the width of the last drawing.
  EXPECT_EQ(seen.text(1002), "0.60");
  EXPECT_NE(log_text().find("     . frame width =  0.500"), std::string::npos);
  EXPECT_TRUE(s.done());
}

TEST_F(graphics, FrameFeaturesAndGraduations) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  p.frame_line_thickness = 2;
  p.minor_y_tic_length = 3;
  p.draw_top_x_line = 1;
  // Each value once, in its field: no text beside a field repeats it.
  auto shown_once = [] {
    const auto* items = kit::rw::current_dialog_items();
    ASSERT_NE(items, nullptr);
    for (std::size_t k = 0; k < items->size(); ++k)
      if ((*items)[k].kind == kit::rw::dialog_item::edit)
        for (const auto& o : *items)
          if (o.kind == kit::rw::dialog_item::label && o.row == (*items)[k].row)
            EXPECT_NE(trim_both(o.caption), trim_both((*items)[k].text)) << o.caption;
  };
  // Accepted untouched, then changed: bars held in 0..9, boxes to 0/1.
  s.then(shown_once).button(dlg, 1);
  dl::dialog_box_frame_features();
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_EQ(p.frame_line_thickness, 2);
  s.type(dlg, 1002, "5").type(dlg, 1018, "12").check(dlg, 1020, false).button(dlg, 1);
  dl::dialog_box_frame_features();
  EXPECT_EQ(p.frame_line_thickness, 5);
  EXPECT_EQ(p.minor_y_tic_length, 9);
  EXPECT_EQ(p.draw_top_x_line, 0);
  s.type(dlg, 1002, "1").button(dlg, 2);
  dl::dialog_box_frame_features();
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_EQ(p.frame_line_thickness, 5);
  const std::string log = log_text();
  EXPECT_NE(log.find("> New frame features:\n      Frame line thickness   :    2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("     Draw up    X line    : no\n"), std::string::npos);
  // The scroll call-back writes the value beside the bar.
  std::vector<kit::rw::dialog_item> items(2);
  items[0].kind = kit::rw::dialog_item::edit, items[0].text = "5";
  EXPECT_EQ(dl::horiz_scroll_proc(0, items, 0), 1);
  EXPECT_EQ(items[1].caption, "   5");
  // Graduations: 0 major X intervals lets the drawing choose; reopened it shows 0.
  p.nb_major_x_intervals = 4, p.auto_x_graduations = 0;
  s.then(shown_once).type(dlg, 1002, "0").type(dlg, 1004, "6").type(dlg, 1006, "2").type(dlg, 1008, "3").button(dlg, 1);
  dl::dialog_box_graduations();
  EXPECT_EQ(p.auto_x_graduations, 1);
  EXPECT_EQ(p.nb_major_y_intervals, 6);
  EXPECT_EQ(p.auto_y_graduations, 0);
  EXPECT_EQ(p.nb_minor_x_intervals, 2);
  EXPECT_EQ(p.nb_minor_y_intervals, 3);
  s.then(look()).button(dlg, 2);
  dl::dialog_box_graduations();
  EXPECT_EQ(seen.text(1002), "0");
  EXPECT_NE(log_text().find("> Number of minor X and Y intervals:   2  3"), std::string::npos);
  EXPECT_TRUE(s.done());
}

// Grid and graduation labels keep their boxes from the first use.
TEST_F(graphics, GridAndLabelsKeepTheirBoxes) {
  auto& p = vexmira_params;
  p.x_grid = 1, p.y_grid = 0;
  s.check(dlg, 1002, true).button(dlg, 1);
  dl::dialog_box_grille();
  EXPECT_EQ(p.x_grid, 1);
  EXPECT_EQ(p.y_grid, 1);
  p.x_grid = p.y_grid = 0;   // a plot file changed them
  s.button(dlg, 1);
  dl::dialog_box_grille();
  EXPECT_EQ(p.x_grid, 1);    // the boxes as they were left
  EXPECT_EQ(p.y_grid, 1);
  p.write_x_graduations = p.write_y_graduations = 0;
  s.check(dlg, 1001, false).button(dlg, 1);
  dl::dialog_box_write_grad();   // both ticked at the first use
  EXPECT_EQ(p.write_x_graduations, 0);
  EXPECT_EQ(p.write_y_graduations, 1);
  s.check(dlg, 1002, false).button(dlg, 2);
  dl::dialog_box_write_grad();
  EXPECT_EQ(p.write_y_graduations, 1);
  EXPECT_TRUE(s.done());
}

// ---- Plot window dialogs ----

TEST_F(graphics, FocusOrientationAndThreeDLines) {
  auto& p = vexmira_params;
  one_pattern();
  p.log_file_on = 1;
  struct row {
    const char *lo, *hi;
    float want_lo, want_hi;
  };
  const row rows[] = {{"25", "35", 25, 35}, {"10", "10", 20, 40}, {"30", "30", 28.5f, 31.5f}, {"50", "60", 20, 40}};
  for (const auto& r : rows) {
    s.type(dlg, 1002, r.lo).type(dlg, 1004, r.hi).button(dlg, 1);
    dl::dialog_box_focus();
    EXPECT_EQ(p.x_window_from_file, 1);
    EXPECT_NEAR(p.plot_x_min, r.want_lo, 1e-4) << r.lo;
    EXPECT_NEAR(p.plot_x_max, r.want_hi, 1e-4) << r.hi;
  }
  EXPECT_NE(log_text().find("                  X:   25.0000   35.0000"), std::string::npos);
  s.button(dlg, 2);
  dl::dialog_box_focus();
  EXPECT_EQ(p.x_window_from_file, 0);
  // Orientation: no Cancel button, "Lanscape" as the box writes it.
  s.then(look()).radio(dlg, 1001).button(dlg, 1);
  dl::orientation_box();
  EXPECT_EQ(p.landscape, 1);
  EXPECT_EQ(seen.fields, 3u);
  EXPECT_EQ(seen.text(1001), "Lanscape");
  EXPECT_EQ(seen.title, "      Orientation");
  // 3D lines: the step held below the points, 0 switches them off.
  struct step_row {
    const char* typed;
    int step, on;
  };
  const step_row steps[] = {{"5", 5, 1}, {"500", 200, 1}, {"0", 0, 0}, {"", 0, 0}};
  for (const auto& r : steps) {
    s.then(look()).type(dlg, 1001, r.typed).button(dlg, 1);
    dl::dialog_box_3dlines_step();
    EXPECT_EQ(p.step_3d_lines, r.step) << r.typed;
    EXPECT_EQ(p.plot_3d_lines, r.on) << r.typed;
    EXPECT_EQ(p.dialog_ok, 1);
  }
  EXPECT_EQ(seen.title, "Enter the step to plot 3D lines (1-   200):");
  EXPECT_TRUE(s.done());
}

// ---- Excluded regions and reference lines ----

TEST_F(graphics, ExcludedRegionsAndReferenceLines) {
  auto& p = vexmira_params;
  one_pattern();
  p.nb_excluded_regions = 2;
  s.then(look()).type(dlg, 1004, "40.5").type(dlg, 1005, "30.2").type(dlg, 1007, "22").type(dlg, 1008, "").button(dlg, 1);
  dl::dialog_box_excluded_regions();
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_EQ(p.hide_excluded_regions, 1);
  EXPECT_FLOAT_EQ(p.angle_min_zone_exclue(1), 30.2f);
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(1), 40.5f);
  EXPECT_FLOAT_EQ(p.angle_min_zone_exclue(2), 0.0f);
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(2), 22.0f);
  EXPECT_EQ(seen.fields, 10u);
  // Reopened with the same count after a reader changed the limits: the
  // texts of the last use.
  p.angle_min_zone_exclue(1) = 1;
  s.then(look()).button(dlg, 2);
  dl::dialog_box_excluded_regions();
  EXPECT_EQ(seen.text(1004), "40.5");
  EXPECT_EQ(p.dialog_ok, 0);   // Cancel
  // An unreadable limit ends the reading; the regions before it keep theirs.
  p.hide_excluded_regions = 0;
  s.type(dlg, 1004, "12").type(dlg, 1005, "13").type(dlg, 1007, "x").button(dlg, 1);
  dl::dialog_box_excluded_regions();
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(1), 13.0f);
  EXPECT_EQ(p.hide_excluded_regions, 0);
  // Reference lines: inside the frame accepted, above refused silently.
  p.dialog_ok = 0;
  s.then(look()).type(dlg, 1002, "500").check(dlg, 1003, true).button(dlg, 1);
  dl::select_xy_line_value("Y");
  EXPECT_EQ(p.horizontal_line_on, 1);
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_EQ(seen.title, "Draw horizontal line:");
  EXPECT_EQ(seen.text(1001).rfind("Enter Y value (", 0), 0u);
  p.dialog_ok = 0, p.horizontal_line_on = 0;
  s.type(dlg, 1002, "1.0E6").check(dlg, 1003, true).button(dlg, 1);
  dl::select_xy_line_value("Y");
  EXPECT_FLOAT_EQ(p.horizontal_line_y, 1.0e6f);
  EXPECT_EQ(p.horizontal_line_on, 0);
  EXPECT_EQ(p.dialog_ok, 0);
  s.type(dlg, 1002, "30").button(dlg, 1);
  dl::select_xy_line_value("X");
  EXPECT_FLOAT_EQ(p.vertical_line_x, 30.0f);
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_TRUE(s.done());
}

// ---- Reflection text dialogs ----

TEST_F(graphics, ReflectionTextDialogs) {
  auto& p = vexmira_params;
  p.nb_phases = 3;
  p.display_indices.allocate(16), p.display_position.allocate(16);
  for (int k = 1; k <= 3; ++k) p.display_indices(k) = 1;
  s.then(look()).check(dlg, 1003, false).check(dlg, 1006, false).check(dlg, 1009, false).check(dlg, 1010, true).button(dlg, 1);
  dl::reflexion_text_dialog_box3();
  EXPECT_EQ(seen.fields, 12u);
  EXPECT_EQ(seen.text(1002), " 1: ");
  EXPECT_EQ(p.write_indices, 0);
  EXPECT_EQ(p.write_indices_reflexion, 0);
  EXPECT_EQ(p.write_positions, 1);
  EXPECT_EQ(p.display_position(3), 1);
  // Reopened for another profile of three phases: the boxes of the last use.
  p.display_indices(1) = 1;
  s.then(look()).button(dlg, 2);
  dl::reflexion_text_dialog_box3();
  EXPECT_FALSE(seen.on(1003));
  // The single box: positions, or comments of a reflections file.
  p.write_positions = 0;
  s.then(look()).check(dlg, 1001, true).button(dlg, 1);
  dl::reflexion_text_dialog_box1();
  EXPECT_EQ(seen.text(1001), "Write reflexions position");
  EXPECT_EQ(p.write_positions, 1);
  EXPECT_TRUE(s.done());
}

// ---- Legends ----

TEST_F(graphics, LegendTextsAndPositions) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  p.x_legend = "old";
  s.type(dlg, 1002, "").type(dlg, 1004, "Counts  ").type(dlg, 1006, "Title").button(dlg, 1);
  dl::dialog_box_legende();
  EXPECT_EQ(p.fixed_legends, 1);
  EXPECT_EQ(std::string(p.x_legend.trimmed()), "");
  EXPECT_EQ(std::string(p.y_legend.view().substr(0, 8)), "Counts  ");
  EXPECT_NE(log_text().find("          . legend on Y: Counts"), std::string::npos);
  s.button(dlg, 2);
  dl::dialog_box_legende();
  EXPECT_EQ(p.fixed_legends, 0);
  // Positions: a table, the headings a line over their columns, each legend
  // a line, its values in their shortest text (0.6, not 0.60000002).
  p.x_legend_x = 0.6f;
  s.then([&] {
    const auto* d = kit::gui::dialog(dlg);
    ASSERT_TRUE(d);
    EXPECT_EQ(kit::gui::get_text(dlg, 1006), "0.6");
    EXPECT_EQ(d->find(1002)->spec.row, d->find(1004)->spec.row);   // the headings
    EXPECT_EQ(d->find(1005)->spec.row, d->find(1008)->spec.row);   // "X legend: " and its three values
    EXPECT_NE(d->find(1005)->spec.row, d->find(1009)->spec.row);
  }).button(dlg, 2);
  dl::select_legends_positions();
  // Positions: a table of refusals, each after the rows before it stored.
  struct row {
    std::vector<const char*> values;   // 12 fields
    const char* box;                   // nullptr: accepted
    float main_x, main_angle, y_angle;
  };
  const row rows[] = {
      {{"1", "0.9", "0", "0.05", "0.5", "90", "-1", "0.05", "0", "0.7", "0.25", "0"}, nullptr, -1, 0, 90},
      {{"0.5", "0.9", "0", "0.05", "0.5", "400", "0.2", "0.05", "0", "0.7", "0.25", "0"},
       "!! Rotation value in the 0. - 360. range !!", -1, 0, 90},
      {{"0.5", "0.9", "0", "0.05", "0.5", "45", "-1", "0.05", "10", "0.7", "0.25", "0"},
       "!! Centered format and non zero rotation value are incompatible !!", -1, 0, 45},
      {{"0.5", "0.9", "0", "0.05", "0.5", "45", "2", "0.05", "0", "0.7", "0.25", "0"}, "!! X < 1. !!", -1, 0, 45},
  };
  for (const auto& r : rows) {
    for (int k = 0; k < 12; ++k) s.type(dlg, 1000 + 6 + 4 * (k / 3) + k % 3, r.values[static_cast<std::size_t>(k)]);
    s.button(dlg, 1);
    if (r.box != nullptr) s.answer(1, r.box);
    const int before = p.main_title_font;
    dl::select_legends_positions();
    EXPECT_EQ(p.dialog_ok, r.box == nullptr ? 1 : 0) << (r.box ? r.box : "");
    EXPECT_FLOAT_EQ(p.main_legend_x, r.main_x);
    EXPECT_FLOAT_EQ(p.main_legend_position(1), r.main_x);
    EXPECT_FLOAT_EQ(p.main_legend_angle, r.main_angle);   // a refused row stores nothing
    EXPECT_FLOAT_EQ(p.y_legend_angle, r.y_angle);
    if (r.box == nullptr) {
      EXPECT_FLOAT_EQ(p.x_legend_x, 1.0f);   // the bounds themselves pass
      EXPECT_FLOAT_EQ(p.x_legend_position(2), 0.9f);
      EXPECT_FLOAT_EQ(p.file_names_x, 0.7f);
      EXPECT_NE(p.main_title_font, before);
      EXPECT_EQ(kit::rw::font_data(p.y_legend_font).angle, 90.0);
    }
  }
  EXPECT_EQ(s.boxes().back().request.title, "WARNING !");
  EXPECT_NE(log_text().find(" Y legend:        0.050 0.500 90.0"), std::string::npos);
  EXPECT_TRUE(s.done());
}

}  // namespace

namespace {
// Files for graphics_oracle_check.py in VEXMIRA_ORACLE_DIR/graphics, or in
// the folder VEXMIRA_GRAPHICS_DIR names (each check its own, as they may run
// at once): the plot in portrait and landscape, a title ending in a
// backslash, the frame alone in both orientations, the HP-GL file and the
// bitmap (0.7 x 0.5).
TEST_F(graphics, FilesForTheOracles) {
  auto& p = vexmira_params;
  const char* own = std::getenv("VEXMIRA_GRAPHICS_DIR");
  const fs::path out = own && *own ? fs::path(own) : fs::path(VEXMIRA_ORACLE_DIR) / "graphics";
  fs::create_directories(out);
  one_pattern();
  p.plot_background_colour = 255 + 255 * 256 + 200 * 65536;   // pale yellow
  p.screen_background_colour = 16777215;
  p.plot_frame_color = 255 * 65536;                            // blue
  p.pattern_features(1) = {255, 0, 0.0f, 1, 2};                // a red line
  p.color_changed = p.marker_changed = p.style_changed = 1;
  const int r = p.nb_patterns + 1;
  const float at[3] = {25.0f, 35.0f, 35.0f};
  for (int i = 1; i <= 3; ++i) {
    p.X(i, r) = at[i - 1];
    p.H_ref(i).label = "(" + std::to_string(i + 1) + " 0 0)";
  }
  p.nombre_de_points(r) = 3;
  p.write_indices_reflexion = 1;
  vx::drawing::dessin();
  auto export_as = [&](int cmd, int orientation, const std::string& name) {
    if (cmd != 132) s.radio(dlg, orientation).button(dlg, 1);
    s.pick_file((out / name).string()).answer(1, "created").button(dlg, 2);
    vx::rw_control(cmd);
  };
  export_as(130, 1002, "portrait.EPS");
  export_as(130, 1001, "landscape.EPS");
  export_as(131, 1002, "plot.HGL");
  p.frame_width = 0.7f, p.frame_height = 0.5f;
  export_as(132, 0, "plot.BMP");
  p.frame_height = 0.7f;
  p.main_legend = "C:\\data\\";
  export_as(130, 1002, "backslash.EPS");
  // The frame alone.
  for (const bool wide : {false, true}) {
    auto& o = ex::graphics_stream();
    o.clear();
    ex::debut_fichier_ps("0  0  612  792");
    if (wide) o += "90 rotate\n0.00 -612.00 translate\n";
    float X0, X1, Y0, Y1;
    ex::postscript_page_for_tests(wide, X0, X1, Y0, Y1);
    ex::definition_new_font();
    p.write_x_graduations = p.write_y_graduations = 1;
    p.nb_major_x_intervals = p.nb_major_y_intervals = 0;
    ex::positionnement_ps(X0, Y0);
    ex::ligne_ps(X0, Y1);
    ex::ligne_ps(X1, Y1);
    ex::ligne_ps(X1, Y0);
    ex::ligne_ps(X0, Y0);
    o += "closepath\n2 setlinewidth\nstroke\nshowpage\n";
    vexmira_test::put(out / (wide ? "frame_landscape.EPS" : "frame_portrait.EPS"), o);
    o.clear();
  }
  EXPECT_TRUE(s.done());
}
}  // namespace

namespace {
// A profile file opened from File > Open Rietveld file into a store large
// enough for it.
class profile_export : public graphics {
 protected:
  void open_profile(const std::string& path = std::string(SUITE_SOURCE_DIR) + "/examples/vexmira/si_refined.prf") {
    auto& p = vexmira_params;
    vexmira_test::put(dir / "vexmira.set", "[SIGMA ARRAYS]\nY\n[DIMENSIONS OF ARRAYS]\n6 5000 2000\n");
    vx::reinitialisation();
    s.button(dlg, 1).pick_file(path);
    ASSERT_EQ(vx::rw_control(103), 1);
    ASSERT_EQ(p.fmt_prf, 1);
    ASSERT_TRUE(s.done());
  }
};
}  // namespace

// The PostScript of a profile shows what the screen shows: every observed
// point an open circle, filled with the paper's white and outlined in the
// observed colour; the file name over the legend; each legend name with its
// sample.
TEST_F(profile_export, EveryObservedPointIsAVisibleOpenMarker) {
  auto& p = vexmira_params;
  open_profile();
  const vexmira::plot_features obs = p.PRF_attern_features(1);
  ASSERT_EQ(obs.marker, 4);   // the settings' open circle
  s.radio(dlg, 1002).button(dlg, 1).pick_file((dir / "si").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(130);
  const std::string t = read_all(dir / "si.EPS");
  const auto l = lines_of(t);
  const std::string white = " 1.00 1.00 1.00  setrgbcolor";
  std::size_t filled = 0, outlined = 0;
  std::string colour;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].find("setrgbcolor") != std::string::npos) colour = l[i];
    if (l[i].find("360.00  arc fill") != std::string::npos && colour == white) ++filled;
    if (l[i].find("360.00  arc stroke") != std::string::npos) {
      EXPECT_NE(colour, white) << i;   // the outline is seen on white paper
      ++outlined;
    }
  }
  // The observed points inside the plot, and the legend's sample.
  int drawn = 0;
  for (int i = 1; i <= p.nombre_de_points(1); ++i)
    if (p.X(i, 1) >= p.plot_x_min && p.X(i, 1) <= p.plot_x_max) ++drawn;
  EXPECT_GE(drawn, 4000);
  EXPECT_EQ(outlined, static_cast<std::size_t>(drawn) + 1);
  EXPECT_EQ(filled, outlined);
  EXPECT_TRUE(has_line(t, "( si_refined.prf:)  show")) << "the heading";
  EXPECT_FALSE(has_line(t, "( :)  show"));
}

// File > Reset, then a pattern opened: nothing of the profile is left, no
// heading over the legend, no PR-/PR+ buttons on the tool bar.
TEST_F(profile_export, ResetThenOpenShowsNothingOfTheEarlierProfile) {
  auto& p = vexmira_params;
  // Two profiles in the folder: PR- and PR+ step between them.
  const std::string example = read_all(fs::path(SUITE_SOURCE_DIR) / "examples" / "vexmira" / "si_refined.prf");
  vexmira_test::put(dir / "si_refined.prf", example);
  vexmira_test::put(dir / "si_other.prf", example);
  open_profile((dir / "si_refined.prf").string());
  const auto& plot = [] { return kit::draw::recorded(kit::draw::window(vx::menu_module.main_window)); };
  EXPECT_TRUE(plot().has_text("si_refined.prf:"));
  EXPECT_EQ(vx::tool_state(2015), kit::rw::tool_shown);
  vx::rw_control(125);
  EXPECT_EQ(vx::tool_state(2015), kit::rw::tool_hidden);
  EXPECT_EQ(vx::tool_state(2016), kit::rw::tool_hidden);
  vexmira_test::put(dir / "a.xy", "10 100\n10.5 400\n11 0\n");
  s.radio(dlg, 1003).button(dlg, 1).pick_file((dir / "a.xy").string());
  ASSERT_EQ(vx::rw_control(101), 1);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(plot().has_text("a.xy"));
  EXPECT_FALSE(plot().has_text("si_refined.prf:"));
  EXPECT_EQ(p.profile_plot, 0);
  EXPECT_EQ(vx::tool_state(2015), kit::rw::tool_hidden);
  EXPECT_EQ(vx::tool_state(2016), kit::rw::tool_hidden);
  // Its export has no heading either.
  s.radio(dlg, 1002).button(dlg, 1).pick_file((dir / "a").string()).answer(1, "created").button(dlg, 2);
  vx::rw_control(130);
  EXPECT_EQ(read_all(dir / "a.EPS").find("si_refined"), std::string::npos);
}
