// Vexmira-2006 on the Qt back end, off-screen: start-up with a suite folder
// (no box to answer) up to the window with its banner, pictured; then a
// pattern in the store drawn by the redraw cycle, pictured again. The pixels
// are checked: the banner's background and blue texts, the red curve of the
// first style on the plot area's grey, the tool bars of mode "single". Then
// a person's mouse on the window's canvas (Qt's own mouse events): a zoom, a
// pan, an excluded region dragged and a scaling by hand confirmed in its box;
// last five profiles as a filled contour (its pixels) and a surface turned.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include "kit/draw/draw.h"
#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_preferences.h"
#include "plotter/orbst_win_hklgen.h"
#include "plotter/orbst_win_root.h"
#include "plotter/tests/qt_start_in.h"
#include "text/command_line.h"

namespace {

namespace fs = std::filesystem;
using namespace vexmira2006;
auto& g = orbst_param_global;

std::map<int, int> colours(const kit::draw::image& im) {
  std::map<int, int> n;
  for (std::uint32_t p : im.pixels) ++n[static_cast<int>(p & 0xFFFFFF)];
  return n;
}


TEST(vexmira2006_qt, the_banner_then_a_pattern_drawn) {
  const fs::path dir = fs::temp_directory_path() / ("vexmira2006_qt_" + std::to_string(::getpid()));
  const std::string old = start_in(dir);
  const std::string start = (dir / "start.png").string();
  ASSERT_TRUE(kit::qt::save_window_picture(0, start));
  auto im = kit::draw::load_image(start);
  ASSERT_TRUE(im) << kit::draw::image_error();
  auto n = colours(*im);
  const int banner = kit::draw::colour_of(150, 200, 150), blue = kit::draw::colour_of(0, 0, 255);
  EXPECT_GT(n[banner], im->width * im->height / 2);
  EXPECT_GT(n[blue], 500);
  EXPECT_EQ(kit::gui::window(0)->spec.title, "Vexmira-2006 Version: 0.40b");

  // A pattern of 2,000 points with a peak, as the data-file reader leaves it.
  typebas& b = g.bas[0];
  b.npts = 2000;
  b.x.resize(2000);
  b.y.resize(2000);
  for (int k = 0; k < 2000; ++k) {
    b.x[k] = 10 + 0.05f * k;
    b.y[k] = 100 + 900 * std::exp(-0.5f * std::pow((b.x[k] - 60) / 0.5f, 2.0f));
  }
  b.has_x = b.has_y = true;
  b.xmin = b.x.front(), b.xmax = b.x.back(), b.ymin = 100, b.ymax = 1000;
  b.scat_var = "2theta";
  g.add[0].file_name = "peak.dat";
  g.add[0].profile_type = "DATA";
  g.number_of_profiles = 1;
  plot_remake();
  kit::gui::pump();
  const std::string graph = (dir / "graph.png").string();
  ASSERT_TRUE(kit::qt::save_window_picture(0, graph));
  im = kit::draw::load_image(graph);
  ASSERT_TRUE(im);
  n = colours(*im);
  EXPECT_GT(n[kit::draw::colour_of(255, 0, 0)], 400);            // the curve in the first style's red
  EXPECT_GT(n[kit::draw::colour_of(235, 235, 235)], 100000);     // the plot area
  EXPECT_EQ(g.plot_mode, "single");
  EXPECT_EQ(kit::gui::window(0)->spec.toolbars, (std::vector<int>{toolbar_single, toolbar_navigation}));

  // A person's mouse: Qt's events on the canvas, then the main window's
  // messages handled as the loop hands them on.
  QWidget* canvas = kit::qt::canvas_widget(0);
  ASSERT_TRUE(canvas);
  const double cw = canvas->width(), chh = canvas->height();
  auto send = [&](QEvent::Type t, double fx, double fy, Qt::MouseButton b, Qt::MouseButtons held) {
    const QPointF p(fx * cw, fy * chh);
    QMouseEvent e(t, p, canvas->mapToGlobal(p), b, held, Qt::NoModifier);
    QApplication::sendEvent(canvas, &e);
    kit::gui::pump();
    while (auto m = kit::gui::poll_message()) {
      g.message = *m;
      g.current_window = m->source;
      if (m->source == 0) ihand_winroot();
    }
  };
  auto drag = [&](double x1, double y1, double x2, double y2) {
    send(QEvent::MouseMove, x1, y1, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, x1, y1, Qt::LeftButton, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k)
      send(QEvent::MouseMove, x1 + (x2 - x1) * k / 4, y1 + (y2 - y1) * k / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, x2, y2, Qt::LeftButton, Qt::NoButton);
  };
  auto command = [&](int c) {
    g.message = {};
    g.message.kind = kit::gui::msg_kind::command;
    g.message.v1 = c;
    ihand_winroot();
  };
  // The plot area runs from 15 % to 85 % of the width: 30 % to 50 % of 10..110 is 31.4..60.
  drag(0.3, 0.3, 0.5, 0.7);
  EXPECT_NEAR(win_xmin, 10 + (0.3 - 0.15) / 0.7 * 100, 1.0);
  EXPECT_NEAR(win_xmax, 10 + (0.5 - 0.15) / 0.7 * 100, 1.0);
  const float zoomed = win_xmin;
  // The pan: the window follows the pointer.
  command(40105);
  drag(0.6, 0.5, 0.4, 0.5);
  EXPECT_GT(win_xmin, zoomed + 1);
  send(QEvent::MouseButtonPress, 0.5, 0.5, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(mouse_mode, 0);
  // An excluded region dragged as a band.
  command(40110);
  EXPECT_EQ(mouse_mode, 2);
  drag(0.4, 0.5, 0.6, 0.5);
  ASSERT_EQ(g.add[0].nexcl, 1);
  EXPECT_LT(g.add[0].excl_min[0], g.add[0].excl_max[0]);
  EXPECT_EQ(mouse_mode, 0);
  // A scaling of X by hand on the profile chosen (as dialog 154 leaves it): the
  // pivot clicked, a drag away from it, the box confirmed.
  g.selection = {1};
  g.move_mode = 5;
  const float x0 = g.bas[0].x[0], xlast = g.bas[0].x[1999];
  send(QEvent::MouseMove, 0.3, 0.5, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, 0.3, 0.5, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 0.3, 0.5, Qt::LeftButton, Qt::NoButton);
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [t] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->buttons().empty()) return;
    t->stop();
    t->deleteLater();
    if (box->button(QMessageBox::Ok) != nullptr) box->button(QMessageBox::Ok)->click();
    else box->buttons().front()->click();
  });
  t->start(5);
  drag(0.6, 0.5, 0.7, 0.5);
  EXPECT_EQ(mouse_mode, 0);
  EXPECT_NE(g.bas[0].x[0], x0);
  EXPECT_GT(g.bas[0].x[1999] - g.bas[0].x[0], xlast - x0);   // stretched about the pivot

  // Five profiles on one grid: the contour with the custom fill, pictured,
  // then the surface turned by a drag of Qt's mouse.
  for (int i = 1; i <= 5; ++i) {
    typebas& p = g.bas[i - 1];
    p = b;
    p.x.resize(400), p.y.resize(400), p.npts = 400;
    for (int k = 0; k < 400; ++k) {
      p.x[k] = 10 + 0.1f * k;
      p.y[k] = 100 + 900 * std::exp(-0.5f * std::pow((p.x[k] - 20 - i) / 1.5f, 2.0f));
    }
    p.xmin = 10, p.xmax = p.x[399], p.ymin = 100, p.ymax = 1000;
    g.add[i - 1] = {};
    g.add[i - 1].file_name = "run" + std::to_string(i) + ".dat";
    g.add[i - 1].profile_type = "DATA";
  }
  g.number_of_profiles = 5;
  plot_remake();
  g.contour_type = 5;
  command(40031);
  ASSERT_EQ(g.plot_mode, "graph2dcontour");
  kit::gui::pump();
  const std::string contour = (dir / "contour.png").string();
  ASSERT_TRUE(kit::qt::save_window_picture(0, contour));
  im = kit::draw::load_image(contour);
  ASSERT_TRUE(im);
  n = colours(*im);
  EXPECT_GT(n[g.contour_palette[0]], 20000);   // the lowest level fills most of the area
  EXPECT_GT(n[g.contour_palette[7]], 100);     // the peaks' highest level
  command(40125);
  ASSERT_EQ(g.plot_mode, "graph3dsurf");
  drag(0.3, 0.5, 0.6, 0.5);
  EXPECT_FLOAT_EQ(rot3d, 4);   // four moves to the right
  EXPECT_FLOAT_EQ(elev3d, 18);  // and none up

  // The Preferences dialog on Qt: shown on the surface's tab, a title typed
  // on the 3D tab by the user, Apply, Exit.
  auto* u = new QTimer;
  int step = 0;
  QObject::connect(u, &QTimer::timeout, [u, &step] {
    if (!kit::gui::dialog_loaded(dlg_preferences) || !kit::gui::dialog(dlg_preferences)->shown) return;
    switch (step++) {
      case 0:
        EXPECT_EQ(kit::gui::get_tab(dlg_preferences, pref_tabs), page_surface);
        kit::gui::user_tab(dlg_preferences, pref_tabs, page_graph3d);
        kit::gui::user_text(page_graph3d, 1301, "Runs on Qt");
        break;
      case 1: kit::gui::user_button(dlg_preferences, 1); break;
      default:
        u->stop();
        u->deleteLater();
        kit::gui::user_button(dlg_preferences, 2);
    }
  });
  u->start(5);
  change_preferences();
  EXPECT_EQ(g.title_3d.trimmed(), "Runs on Qt");
  EXPECT_FALSE(kit::gui::dialog_loaded(dlg_preferences));
  kit::qt::uninstall();
  kit::os::change_dir(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A pattern of three peaks searched through dialog 148 (OK as it opens):
// the peaks' black lines over the window, pictured; the hkl generator's
// green markers through dialog 157 and Start, pictured; the animation's
// buttons show their pictures with their texts as tips.
TEST(vexmira2006_qt, peaks_hkl_markers_and_the_animation_buttons) {
  const fs::path dir = fs::temp_directory_path() / ("vexmira2006_qt_peaks_" + std::to_string(::getpid()));
  const std::string old = start_in(dir);
  const float centres[] = {30, 55, 80};
  auto pattern = [&](int i, float shift) {
    typebas& b = g.bas[i - 1];
    b = typebas{};
    b.npts = 2000;
    b.x.resize(2000);
    b.y.resize(2000);
    for (int k = 0; k < 2000; ++k) {
      b.x[k] = 10 + 0.04f * k;
      b.y[k] = 100 + 0.5f * b.x[k];
      for (float c : centres) b.y[k] += 800 * std::exp(-0.5f * std::pow((b.x[k] - c - shift) / 0.15f, 2.0f));
    }
    b.has_x = b.has_y = true;
    b.xmin = b.x.front(), b.xmax = b.x.back(), b.ymin = 100, b.ymax = 1000;
    b.scat_var = "2theta";
    b.conv_coef = {1.5406f, 1.5444f, 0.5f};
    g.add[i - 1] = {};
    g.add[i - 1].file_name = "peaks" + std::to_string(i) + ".dat";
    g.add[i - 1].profile_type = "DATA";
  };
  pattern(1, 0);
  g.number_of_profiles = 1;
  g.current_xspace = "2theta";
  plot_remake();
  kit::gui::pump();
  auto command = [&](int c) {
    g.message = {};
    g.message.kind = kit::gui::msg_kind::command;
    g.message.v1 = c;
    ihand_winroot();
  };
  // OK on a dialog as soon as it shows.
  auto ok_when_shown = [](int dlg) {
    auto* t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, dlg] {
      if (!kit::gui::dialog_loaded(dlg) || !kit::gui::dialog(dlg)->shown) return;
      t->stop();
      t->deleteLater();
      kit::gui::user_button(dlg, 1);
    });
    t->start(5);
  };
  auto picture = [&](const char* file) {
    kit::gui::pump();
    const std::string path = (dir / file).string();
    EXPECT_TRUE(kit::qt::save_window_picture(0, path));
    auto im = kit::draw::load_image(path);
    EXPECT_TRUE(im) << kit::draw::image_error();
    return im;
  };
  // The black pixels of each pixel column of a picture.
  auto column_counts = [](const kit::draw::image& im, std::uint32_t colour) {
    std::vector<int> n(static_cast<std::size_t>(im.width), 0);
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x)
        if ((im.pixels[static_cast<std::size_t>(y) * im.width + x] & 0xFFFFFF) == colour) ++n[static_cast<std::size_t>(x)];
    return n;
  };
  auto before = picture("single.png");
  ASSERT_TRUE(before);
  command(40096);
  ASSERT_EQ(g.calculation_kind, 2);
  ok_when_shown(148);
  command(40092);
  ASSERT_EQ(g.peak_list_count, 3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.peak_list[k].x, centres[k], 0.04) << k;
  auto peaks = picture("peaks.png");
  ASSERT_TRUE(peaks);
  // Three columns (or pairs) gain long black runs: the lines from the
  // window's bottom to each peak's top (800 of the 900 counts shown).
  const std::vector<int> b0 = column_counts(*before, 0), b1 = column_counts(*peaks, 0);
  int long_columns = 0, runs = 0;
  bool in_run = false;
  for (std::size_t x = 0; x < b1.size(); ++x) {
    const bool line = b1[x] - b0[x] > peaks->height / 3;
    long_columns += line;
    runs += line && !in_run;
    in_run = line;
  }
  EXPECT_EQ(runs, 3);
  EXPECT_LE(long_columns, 9);
  command(40097);
  EXPECT_EQ(g.calculation_kind, 0);

  // The hkl generator: P b m n (5 5 5) over 10..90 at 1.5406 A, Start.
  ok_when_shown(157);
  command(40154);
  ASSERT_EQ(g.hklgen_open, 1);
  kit::gui::user_button(156, 1437);
  kit::gui::pump();
  while (auto m = kit::gui::poll_message()) {
    g.message = *m;
    g.current_window = m->source;
    if (m->source == 156) ihand_winhklgen();
  }
  ASSERT_GT(g.calc_num_reflections, 10);
  auto hkl = picture("hkl.png");
  ASSERT_TRUE(hkl);
  // The markers are smoothed lines: count the pixels of each column whose
  // green stands above red and blue by more than the frame's own green
  // (150, 200, 150) does, and the runs of such columns.
  std::vector<int> green(static_cast<std::size_t>(hkl->width), 0);
  for (int y = 0; y < hkl->height; ++y)
    for (int x = 0; x < hkl->width; ++x) {
      const std::uint32_t p = hkl->pixels[static_cast<std::size_t>(y) * hkl->width + x];
      const int r = kit::draw::red_of(p), gr = kit::draw::green_of(p), bl = kit::draw::blue_of(p);
      if (gr > r + 55 && gr > bl + 55) ++green[static_cast<std::size_t>(x)];
    }
  int marker_runs = 0;
  for (std::size_t x = 0; x < green.size(); ++x) marker_runs += green[x] > 5 && (x == 0 || green[x - 1] <= 5);
  EXPECT_GE(marker_runs, 10);
  kit::gui::user_button(156, 2);
  while (auto m = kit::gui::poll_message()) {
    g.message = *m;
    g.current_window = m->source;
    if (m->source == 156) ihand_winhklgen();
  }
  EXPECT_EQ(g.hklgen_open, 0);

  // The animation over two profiles: each button its picture, no text, the
  // text as its tip; Close ends it.
  pattern(2, 1);
  g.number_of_profiles = 2;
  plot_remake();
  struct button_case {
    int id;
    const char* tip;
    int r, g, b;  // a colour of its picture
  };
  const button_case buttons[] = {
      {1348, "Play", 30, 150, 60}, {1349, "Pause", 20, 30, 110}, {1350, "Stop", 20, 30, 110},
      {1354, "Step", 30, 150, 60}, {1351, "Close", 200, 30, 30},
  };
  auto* u = new QTimer;
  bool seen = false;
  QObject::connect(u, &QTimer::timeout, [&] {
    if (!kit::gui::dialog_loaded(147) || !kit::gui::dialog(147)->shown) return;
    u->stop();
    u->deleteLater();
    for (const button_case& c : buttons) {
      SCOPED_TRACE(c.tip);
      auto* b = qobject_cast<QAbstractButton*>(kit::qt::field_widget(147, c.id));
      ASSERT_TRUE(b);
      EXPECT_TRUE(b->text().isEmpty());
      EXPECT_EQ(b->toolTip().toStdString(), c.tip);
      ASSERT_FALSE(b->icon().isNull());
      const QImage im = b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
      int n = 0;
      for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) n += im.pixel(x, y) == qRgba(c.r, c.g, c.b, 255);
      EXPECT_GT(n, 20);
    }
    seen = true;
    kit::gui::user_button(147, 1351);
  });
  u->start(5);
  command(40158);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(kit::gui::dialog_loaded(147));

  kit::qt::uninstall();
  kit::os::change_dir(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
