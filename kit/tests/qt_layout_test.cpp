// Dialog layout on the Qt back end: on the screen the test runs with, every
// control of the kit's test dialogs and of the large layout dialogs lies inside
// the screen, no two controls overlap, every label shows its whole text, group
// boxes hold exactly their own controls and OK and Cancel are visible. On a
// 1280 x 1024 screen the large dialogs fit without scrolling.
//
// With --shots <folder> the program instead writes a picture of each large
// dialog there (for the comparison under Xvfb).
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "kit/gui/backend.h"
#include "kit/tests/qt_layout_rules.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"

namespace gui = kit::gui;
const kit::res::embedded& fields_resources();
const kit::res::embedded& layout_resources();

namespace {

int g_argc = 1;
char g_arg0[] = "kit_qt_layout_tests";
char* g_argv[] = {g_arg0, nullptr};

using kit::qt_layout::big_screen;
using kit::qt_layout::check_dialog;
using kit::qt_layout::rect_in;

TEST(kit_qt_layout, the_kit_test_dialogs) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(fields_resources())) << gui::start_error();
  check_dialog(110, big_screen(), true);
  kit::qt::uninstall();
}

TEST(kit_qt_layout, large_dialogs) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(layout_resources())) << gui::start_error();
  for (int id : {301, 302, 303, 304, 305}) check_dialog(id, big_screen(), true);
  kit::qt::uninstall();
}

// A dialog that asks for three columns gets them; pairs fill a column
// downwards before the next.
TEST(kit_qt_layout, columns_asked_for) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(layout_resources())) << gui::start_error();
  ASSERT_TRUE(gui::load_dialog(305));
  gui::show_dialog(305, gui::show_mode::modeless);
  QApplication::processEvents();
  QWidget* top = kit::qt::dialog_widget(305);
  std::vector<int> xs;
  for (int k = 0; k < 9; ++k) xs.push_back(rect_in(kit::qt::field_widget(305, 1001 + 2 * k), top).x());
  EXPECT_EQ(xs[0], xs[1]);
  EXPECT_EQ(xs[0], xs[2]);
  EXPECT_LT(xs[2], xs[3]);
  EXPECT_EQ(xs[3], xs[5]);
  EXPECT_LT(xs[5], xs[6]);
  // A row block: its controls on one line, left to right.
  ASSERT_TRUE(gui::load_dialog(304));
  gui::show_dialog(304, gui::show_mode::modeless);
  QApplication::processEvents();
  QWidget* t4 = kit::qt::dialog_widget(304);
  int last_x = -1;
  const int y = rect_in(kit::qt::field_widget(304, 1022), t4).center().y();
  for (int c : {1021, 1022, 1023, 1024, 1025}) {
    const QRect r = rect_in(kit::qt::field_widget(304, c), t4);
    EXPECT_GT(r.x(), last_x) << c;
    EXPECT_NEAR(r.center().y(), y, 6) << c;
    last_x = r.x();
  }
  kit::qt::uninstall();
}

// In the diffractometer's dialogs: the X-ray heading 1001 stands above its
// radios 1002-1004, the neutron heading 1005 above 1006-1011, each in its column.
template <class At>
void expect_each_heading_above_its_radios(At at) {
  for (auto [heading, first, last] : {std::tuple{1001, 1002, 1004}, std::tuple{1005, 1006, 1011}}) {
    SCOPED_TRACE("heading " + std::to_string(heading));
    int y = at(heading).bottom();
    for (int c = first; c <= last; ++c) {
      EXPECT_EQ(at(c).x(), at(heading).x()) << c;
      EXPECT_GT(at(c).y(), y) << c;
      y = at(c).y();
    }
  }
}

// Two headings, each over its radio group, in two columns asked for: each
// heading heads its own column with its radios below it, no group split; the
// label before the grid sits right above it; the dialog is as wide as its
// title.
TEST(kit_qt_layout, headings_radio_groups_and_labels_stay_with_their_controls) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(layout_resources())) << gui::start_error();
  check_dialog(306, big_screen(), true);
  ASSERT_TRUE(gui::load_dialog(306));
  gui::show_dialog(306, gui::show_mode::modeless);
  QApplication::processEvents();
  QWidget* top = kit::qt::dialog_widget(306);
  auto at = [&](int c) { return rect_in(kit::qt::field_widget(306, c), top); };
  expect_each_heading_above_its_radios(at);
  EXPECT_NE(at(1001).x(), at(1005).x());  // one group a column
  EXPECT_EQ(at(1013).x(), at(1014).x());
  EXPECT_LE(at(1014).y() - at(1013).bottom(), 12);
  const QString title = QString::fromStdString(gui::dialog(306)->title);
  EXPECT_GE(top->width(), top->fontMetrics().horizontalAdvance(title));
  // A heading over more pairs than a column holds: the pairs still flow into
  // the columns asked for, the heading over the first.
  check_dialog(307, big_screen(), true);
  ASSERT_TRUE(gui::load_dialog(307));
  gui::show_dialog(307, gui::show_mode::modeless);
  QApplication::processEvents();
  QWidget* t7 = kit::qt::dialog_widget(307);
  auto at7 = [&](int c) { return rect_in(kit::qt::field_widget(307, c), t7); };
  EXPECT_EQ(at7(1000).x(), at7(1001).x());
  EXPECT_LT(at7(1000).y(), at7(1001).y());
  EXPECT_LT(at7(1002).x(), at7(1024).x());
  EXPECT_LT(at7(1024).y(), at7(1001).y() + 6 * at7(1002).height());
  kit::qt::uninstall();
}

// One radio group under two headings: each heading stands above its own
// radios, and the nine are one choice (the neutron button takes the X-ray one off).
TEST(kit_qt_layout, one_radio_group_under_two_headings) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(layout_resources())) << gui::start_error();
  check_dialog(308, big_screen(), true);
  ASSERT_TRUE(gui::load_dialog(308));
  gui::show_dialog(308, gui::show_mode::modeless);
  QApplication::processEvents();
  QWidget* top = kit::qt::dialog_widget(308);
  auto at = [&](int c) { return rect_in(kit::qt::field_widget(308, c), top); };
  expect_each_heading_above_its_radios(at);
  EXPECT_GT(at(1005).y(), at(1004).y());  // the neutron heading after the X-ray radios
  auto* first = qobject_cast<QRadioButton*>(kit::qt::field_widget(308, 1002));
  auto* neutron = qobject_cast<QRadioButton*>(kit::qt::field_widget(308, 1010));
  ASSERT_TRUE(first && neutron);
  EXPECT_TRUE(first->isChecked());
  EXPECT_FALSE(neutron->isChecked());
  neutron->click();
  QApplication::processEvents();
  EXPECT_FALSE(first->isChecked());
  EXPECT_EQ(gui::get_radio(308, 1002), 1010);
  gui::put_radio(308, 1003);
  QApplication::processEvents();
  EXPECT_FALSE(neutron->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(kit::qt::field_widget(308, 1003))->isChecked());
  kit::qt::uninstall();
}

// A column length asked for: 45 check boxes in columns of 20, 20 and 5 (the
// flow alone balances them 15, 15, 15); each column top to bottom.
TEST(kit_qt_layout, a_column_length_asked_for_is_kept) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(layout_resources())) << gui::start_error();
  for (const int length : {20, 0}) {
    SCOPED_TRACE(length);
    kit::res::dialog d;
    d.id = 390 + length;
    d.title = "Select files to plot -";
    d.column_length = length;
    for (int k = 0; k < 45; ++k) {
      kit::res::control c;
      c.id = 1001 + k;
      c.kind = kit::res::control_kind::check;
      c.text = std::to_string(k + 1) + "- pattern_" + std::to_string(k + 1) + ".dat";
      d.controls.push_back(c);
    }
    gui::define_dialog(d);
    ASSERT_TRUE(gui::load_dialog(d.id));
    gui::show_dialog(d.id, gui::show_mode::modeless);
    QApplication::processEvents();
    QWidget* top = kit::qt::dialog_widget(d.id);
    std::vector<int> xs, ys;
    for (int k = 0; k < 45; ++k) {
      const QRect r = rect_in(kit::qt::field_widget(d.id, 1001 + k), top);
      xs.push_back(r.x());
      ys.push_back(r.y());
    }
    std::vector<int> starts = {0};
    for (int k = 1; k < 45; ++k)
      if (xs[k] != xs[k - 1]) starts.push_back(k);
    if (length == 20) {
      EXPECT_EQ(starts, (std::vector<int>{0, 20, 40}));
      for (int k = 1; k < 45; ++k)
        if (k % 20 != 0) EXPECT_GT(ys[k], ys[k - 1]) << k;
      EXPECT_LT(xs[19], xs[20]);
      EXPECT_LT(xs[39], xs[40]);
    } else {
      EXPECT_NE(starts, (std::vector<int>{0, 20, 40}));
    }
    gui::unload_dialog(d.id);
  }
  kit::qt::uninstall();
}

// On a screen (run under Xvfb), a window asked larger than the screen opens
// inside its room.
TEST(kit_qt_layout, no_window_opens_larger_than_the_screen) {
  kit::qt::install(g_argc, g_argv);
  if (QGuiApplication::platformName() == "offscreen") {
    kit::qt::uninstall();
    GTEST_SKIP() << "the off-screen platform keeps the program's sizes";
  }
  ASSERT_TRUE(gui::start(layout_resources())) << gui::start_error();
  gui::window_spec w;
  w.title = "Large";
  w.width = 4000, w.height = 3000;
  gui::open_root(w);
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget* top = kit::qt::window_widget(0);
  EXPECT_LE(top->width(), room.width());
  EXPECT_LE(top->height(), room.height());
  kit::qt::uninstall();
}

}  // namespace

// Pictures of the large dialogs: --shots <folder> writes them, --compare
// <folder> compares them with the reviewed ones there (under Xvfb): sizes
// within 8 pixels, and the grey levels of the two, scaled to one size, apart
// by less than 6 % on average with under 4 % of the pixels off by a quarter.
int pictures(bool write, const std::string& folder) {
  kit::qt::install(g_argc, g_argv);
  if (!gui::start(layout_resources())) return 2;
  int bad = 0;
  for (int id : {301, 302, 303}) {
    gui::load_dialog(id);
    gui::show_dialog(id, gui::show_mode::modeless);
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    const QImage img = kit::qt::dialog_widget(id)->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const QString path = QString::fromStdString(folder + "/dialog-" + std::to_string(id) + ".png");
    if (write) {
      if (!img.save(path)) return 3;
      continue;
    }
    const QImage ref = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    if (ref.isNull()) {
      std::fprintf(stderr, "no reviewed picture %s\n", path.toStdString().c_str());
      return 3;
    }
    if (std::abs(ref.width() - img.width()) > 8 || std::abs(ref.height() - img.height()) > 8) {
      std::fprintf(stderr, "dialog %d: %d x %d, reviewed %d x %d\n", id, img.width(), img.height(), ref.width(), ref.height());
      ++bad;
      continue;
    }
    const QImage a = img.scaled(ref.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    long off = 0;
    for (int y = 0; y < ref.height(); ++y)
      for (int x = 0; x < ref.width(); ++x) {
        const int d = std::abs(qGray(a.pixel(x, y)) - qGray(ref.pixel(x, y)));
        sum += d;
        off += d > 64;
      }
    const double n = static_cast<double>(ref.width()) * ref.height();
    std::printf("dialog %d: mean difference %.4f, pixels off %.4f\n", id, sum / n / 255.0, off / n);
    if (sum / n / 255.0 > 0.06 || off / n > 0.04) ++bad;
  }
  kit::qt::uninstall();
  return bad ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[1], "--shots") == 0 || std::strcmp(argv[1], "--compare") == 0))
    return pictures(std::strcmp(argv[1], "--shots") == 0, argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
