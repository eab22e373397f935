// Every dialog of every program's resources, laid out by the Qt back end on
// the screen the test runs with (off-screen, 1024 x 768 and 1280 x 1024): no
// control overlaps another, every text shows whole (labels, check boxes,
// radios and buttons, the title in the window's frame, the column headings of
// a grid and its cells in their column's format), and the labels of a radio
// group stand beside or right above its radios.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kit/gui/backend.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "kit/tests/qt_layout_rules.h"

namespace gui = kit::gui;
namespace res = kit::res;
using kit::qt_layout::rect_in;

const res::embedded& layout_dunsolo_resources();
const res::embedded& layout_irvantex_resources();
const res::embedded& layout_kelvarox_resources();
const res::embedded& layout_pendrask_resources();
const res::embedded& layout_quorbar_resources();
const res::embedded& layout_sorvanex_resources();
const res::embedded& layout_spagorn_resources();
const res::embedded& layout_vexmira2006_resources();
const res::embedded& layout_vistalon_resources();

namespace {

int g_argc = 1;
char g_arg0[] = "kit_program_layout_tests";
char* g_argv[] = {g_arg0, nullptr};

struct program {
  const char* name;
  const res::embedded& (*resources)();
};
const program programs[] = {
    {"Dunsolo", layout_dunsolo_resources},     {"Irvantex", layout_irvantex_resources},
    {"Kelvarox", layout_kelvarox_resources},   {"Pendrask", layout_pendrask_resources},
    {"Quorbar", layout_quorbar_resources},     {"Sorvanex", layout_sorvanex_resources},
    {"Spagorn", layout_spagorn_resources},     {"Vexmira-2006", layout_vexmira2006_resources},
    {"Vistalon", layout_vistalon_resources},
};

// The widest text a real cell of that format shows ("(g12.5)": twelve characters).
int format_chars(const std::string& format) {
  const std::string f = format;
  std::size_t i = 0;
  while (i < f.size() && !std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
  int w = 0;
  while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) w = 10 * w + (f[i++] - '0');
  return w;
}

// The dialogs shown on their own: not a tab page of another.
std::vector<int> top_dialogs() {
  std::vector<int> pages, ids;
  for (const auto& [id, d] : gui::resources().dialogs)
    for (const auto& c : d.controls) pages.insert(pages.end(), c.pages.begin(), c.pages.end());
  for (const auto& [id, d] : gui::resources().dialogs)
    if (std::find(pages.begin(), pages.end(), id) == pages.end()) ids.push_back(id);
  return ids;
}

// The rules on what one dialog (or one tab page) shows, beyond the kit's own.
void check_texts_and_radio_labels(int id, QWidget* top) {
  SCOPED_TRACE("dialog " + std::to_string(id));
  const res::dialog& spec = gui::resources().dialogs.at(id);
  auto widget = [&](int ctl) { return kit::qt::field_widget(id, ctl); };
  auto shown = [&](QWidget* w) { return w && w->isVisibleTo(top); };
  for (const res::control& c : spec.controls) {
    QWidget* w = widget(c.id);
    if (!shown(w)) continue;
    SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.text + "\"");
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
      EXPECT_GE(b->width(), b->sizeHint().width()) << "text cut: " << b->text().toStdString();
    if (auto* t = qobject_cast<QTableView*>(w)) {
      const QFontMetrics fm = t->fontMetrics();
      const QHeaderView* h = t->horizontalHeader();
      for (int col = 0; col < t->model()->columnCount() && col < static_cast<int>(c.columns.size()); ++col) {
        const res::grid_column& g = c.columns[static_cast<std::size_t>(col)];
        const QString head = t->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        const int need_head = h->fontMetrics().horizontalAdvance(head) + 8;
        EXPECT_GE(h->sectionSize(col), need_head) << "column heading cut: " << head.toStdString();
        if (g.kind == res::cell_kind::real && !g.format.empty())
          EXPECT_GE(t->columnWidth(col), fm.horizontalAdvance(QString(format_chars(g.format), QLatin1Char('0'))) + 6)
              << "column " << col + 1 << " narrower than its format " << g.format;
      }
    }
  }
  // A radio group runs from its first radio over the radios and labels after
  // it; each label inside stands on the line of one of its radios, or right
  // above the next of them.
  for (std::size_t i = 0; i < spec.controls.size(); ++i) {
    if (!spec.controls[i].group_start || spec.controls[i].kind != res::control_kind::radio) continue;
    // (A label before a field is that field's, and ends the group.)
    auto pairs = [](res::control_kind k) {
      using ck = res::control_kind;
      return k == ck::edit || k == ck::integer || k == ck::real || k == ck::combo || k == ck::list ||
             k == ck::trackbar || k == ck::progress || k == ck::picture;
    };
    std::vector<std::size_t> members;
    for (std::size_t j = i; j < spec.controls.size(); ++j) {
      const res::control& c = spec.controls[j];
      if (j > i && (c.group_start || (c.kind != res::control_kind::radio && c.kind != res::control_kind::label))) break;
      if (c.in_group != spec.controls[i].in_group) break;
      if (c.kind == res::control_kind::label && j + 1 < spec.controls.size() && pairs(spec.controls[j + 1].kind) &&
          spec.controls[j + 1].row == c.row)
        break;
      members.push_back(j);
    }
    for (std::size_t k = 0; k < members.size(); ++k) {
      const res::control& l = spec.controls[members[k]];
      if (l.kind != res::control_kind::label || !shown(widget(l.id))) continue;
      const QRect lr = rect_in(widget(l.id), top);
      bool beside = false, above = false;
      for (std::size_t m : members) {
        const res::control& r = spec.controls[m];
        if (r.kind != res::control_kind::radio || !shown(widget(r.id))) continue;
        const QRect rr = rect_in(widget(r.id), top);
        if (std::abs(rr.center().y() - lr.center().y()) <= 6 && std::abs(rr.right() - lr.left()) <= 40) beside = true;
        if (m > members[k] && !above && rr.top() >= lr.bottom() - 2 && rr.top() - lr.bottom() <= 12 &&
            std::abs(rr.left() - lr.left()) <= 24)
          above = true;
      }
      EXPECT_TRUE(beside || above) << "label " << l.id << " \"" << l.text << "\" stands apart from its radio group";
    }
  }
}

void check_program(const program& p) {
  SCOPED_TRACE(p.name);
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(p.resources())) << gui::start_error();
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  for (int id : top_dialogs()) {
    kit::qt_layout::check_dialog(id, kit::qt_layout::big_screen(), false);
    ASSERT_TRUE(gui::load_dialog(id));
    gui::show_dialog(id, gui::show_mode::modeless);
    QApplication::processEvents();
    QWidget* top = kit::qt::dialog_widget(id);
    const QString title = QString::fromStdString(gui::dialog(id)->title);
    EXPECT_GE(top->width(), std::min(kit::qt::title_bar_width(top, title), room.width() - 20))
        << "dialog " << id << ": title cut: " << gui::dialog(id)->title;
    check_texts_and_radio_labels(id, top);
    // PROGRAM_LAYOUT_SHOTS=<folder>: a picture of each dialog there, to look at.
    if (const char* shots = std::getenv("PROGRAM_LAYOUT_SHOTS"))
      top->grab().save(QString("%1/%2-%3.png").arg(shots, p.name).arg(id));
    for (const auto& f : gui::dialog(id)->fields)
      if (f.spec.kind == res::control_kind::tabs) {
        auto* tabs = qobject_cast<QTabWidget*>(kit::qt::field_widget(id, f.spec.id));
        for (int i = 0; tabs && i < tabs->count(); ++i) {
          tabs->setCurrentIndex(i);
          QApplication::processEvents();
          check_texts_and_radio_labels(f.spec.pages[static_cast<std::size_t>(i)], top);
        }
      }
    gui::unload_dialog(id);
  }
  kit::qt::uninstall();
}

}  // namespace

TEST(program_layout, every_dialog_of_every_program) {
  for (const program& p : programs) check_program(p);
}

namespace {

// One program's dialog opened on the Qt back end; where its controls stand.
class opened {
 public:
  opened(const res::embedded& (*resources)(), int id) : id_(id) {
    kit::qt::install(g_argc, g_argv);
    ok_ = gui::start(resources()) && gui::load_dialog(id);
    if (!ok_) return;
    gui::show_dialog(id, gui::show_mode::modeless);
    QApplication::processEvents();
    top_ = kit::qt::dialog_widget(id);
  }
  ~opened() { kit::qt::uninstall(); }
  bool ok() const { return ok_ && top_; }
  QRect at(int dlg, int ctl) const { return rect_in(kit::qt::field_widget(dlg, ctl), top_); }
  QRect at(int ctl) const { return at(id_, ctl); }
  QWidget* top() const { return top_; }
  void page(int tabs, int index) const {
    qobject_cast<QTabWidget*>(kit::qt::field_widget(id_, tabs))->setCurrentIndex(index);
    QApplication::processEvents();
  }

 private:
  int id_;
  bool ok_ = false;
  QWidget* top_ = nullptr;
};

}  // namespace

// A dialog is as wide as its title needs in the window's frame: Kelvarox's
// running box was cut to "Running … m Kelvaro".
TEST(program_layout, a_dialog_is_as_wide_as_its_title_in_the_frame) {
  opened d(layout_kelvarox_resources, 105);
  ASSERT_TRUE(d.ok());
  const QString title = QString::fromStdString(gui::dialog(105)->title);
  EXPECT_GT(kit::qt::title_bar_width(d.top(), title), d.top()->fontMetrics().horizontalAdvance(title) + 60);
  EXPECT_GE(d.top()->width(), kit::qt::title_bar_width(d.top(), title));
}

// Pendrask's Contribution to Patterns: each "Nuclear and Magnetic" on the
// line of the neutron radio it describes, not loose at the group's end.
TEST(program_layout, radio_group_labels_beside_their_radios) {
  opened d(layout_pendrask_resources, 168);
  ASSERT_TRUE(d.ok());
  for (auto [radio, label] : {std::pair{1302, 1021}, std::pair{1303, 1057}}) {
    const QRect r = d.at(216, radio), l = d.at(216, label);
    EXPECT_NEAR(l.center().y(), r.center().y(), 4) << label;
    EXPECT_GE(l.left(), r.left() + r.width() / 2) << label;
    EXPECT_LT(l.top(), d.at(216, 1304).top()) << label;  // above the radios after it
  }
}

// Dunsolo's Limits of the Fourier Map: X, Y and Z over their columns of
// Minimum and Maximum fields.
TEST(program_layout, headings_stand_over_their_columns) {
  opened d(layout_dunsolo_resources, 101);
  ASSERT_TRUE(d.ok());
  const int heads[] = {1078, 1079, 1080}, mins[] = {1071, 1072, 1073}, maxs[] = {1074, 1075, 1076};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(d.at(heads[k]).left(), d.at(mins[k]).left());
    EXPECT_EQ(d.at(mins[k]).left(), d.at(maxs[k]).left());
    EXPECT_LT(d.at(heads[k]).bottom(), d.at(mins[k]).top());
    EXPECT_LT(d.at(1081).right(), d.at(mins[0]).left());  // "Minimum:" left of the first column
  }
}

// Dunsolo's level colours: the twenty swatches inside their group box, OK
// and Cancel whole below it (the swatches had joined the button row).
TEST(program_layout, a_groups_buttons_stay_in_it) {
  opened d(layout_dunsolo_resources, 120);
  ASSERT_TRUE(d.ok());
  const QRect group = d.at(1219);
  for (int b = 1222; b <= 1241; ++b) EXPECT_TRUE(group.contains(d.at(b))) << b;
  EXPECT_GT(d.at(1).top(), group.bottom());
  EXPECT_GE(kit::qt::field_widget(120, 1)->width(), kit::qt::field_widget(120, 1)->sizeHint().width());
}

// Pendrask: a real cell is as wide as its format (the Scale of the Profile
// Parameters, G12.5, showed "0." for 0.12500E-01), the symmetry operators'
// column shows "-y+1/2,x+1/2,z+1/4" whole, and the two counts of the User
// given Scattering Sets carry labels.
TEST(program_layout, cells_counts_and_operators_show_whole) {
  {
    opened d(layout_pendrask_resources, 148);
    ASSERT_TRUE(d.ok());
    auto* t = qobject_cast<QTableView*>(kit::qt::field_widget(145, 1237));
    ASSERT_TRUE(t);
    EXPECT_GE(t->columnWidth(1), t->fontMetrics().horizontalAdvance("-y+1/2,x+1/2,z+1/4") + 6);
  }
  {
    opened d(layout_pendrask_resources, 122);
    ASSERT_TRUE(d.ok());
    for (auto [label, count] : {std::pair{1195, 1186}, std::pair{1196, 1297}}) {
      EXPECT_FALSE(qobject_cast<QLabel*>(kit::qt::field_widget(122, label))->text().isEmpty());
      EXPECT_NEAR(d.at(label).center().y(), d.at(count).center().y(), 4);
      EXPECT_LT(d.at(label).right(), d.at(count).left());
    }
  }
  // Any grid's real column: a G12.5 column holds "0.12500E-01" whole.
  bool seen = false;
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(layout_pendrask_resources()));
  for (const auto& [id, dlg] : gui::resources().dialogs)
    for (const auto& c : dlg.controls)
      for (std::size_t k = 0; c.kind == res::control_kind::grid && k < c.columns.size(); ++k) {
        if (c.columns[k].format != "(g12.5)" || seen) continue;
        seen = true;
        ASSERT_TRUE(gui::load_dialog(id));
        gui::show_dialog(id, gui::show_mode::modeless);
        QApplication::processEvents();
        auto* t = qobject_cast<QTableView*>(kit::qt::field_widget(id, c.id));
        ASSERT_TRUE(t) << id;
        EXPECT_GE(t->columnWidth(static_cast<int>(k)), t->fontMetrics().horizontalAdvance(" 0.12500E-01") + 6) << id;
        gui::unload_dialog(id);
      }
  EXPECT_TRUE(seen);
  kit::qt::uninstall();
}

// A dialog built from items in code (the older plotter's Zoom): each line a
// label, a field and an Auto box, under a heading line whose "Auto" stands
// over the boxes; the Y block of seven lines under the X block, in one column.
TEST(program_layout, item_rows_line_up_under_their_heading) {
  namespace rw = kit::rw;
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(layout_spagorn_resources()));
  std::vector<rw::dialog_item> items;
  auto add = [&](rw::dialog_item::kind_t kind, std::string caption, int row) {
    rw::dialog_item it;
    it.kind = kind, it.caption = std::move(caption), it.row = row;
    items.push_back(std::move(it));
  };
  int row = 0;
  for (const char* axis : {"X", "Y"}) {
    ++row;
    add(rw::dialog_item::label, "", row), add(rw::dialog_item::label, "", row), add(rw::dialog_item::label, "Auto", row);
    for (const char* what : {"min (0) :", "max (10) :", " major intervals:", " first graduation:", " last graduation:"}) {
      ++row;
      add(rw::dialog_item::label, std::string(axis) + what, row);
      add(rw::dialog_item::edit, "", row);
      add(rw::dialog_item::check, "", row);
    }
    add(rw::dialog_item::label, std::string("Number of minor ") + axis + " intervals:", 0);
    add(rw::dialog_item::edit, "", 0);
  }
  add(rw::dialog_item::ok, "OK", 0);
  add(rw::dialog_item::cancel, "Cancel", 0);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    const int id = gui::dialog(rw::first_dialog_id) ? rw::first_dialog_id : 0;
    ASSERT_NE(id, 0);
    QWidget* top = kit::qt::dialog_widget(id);
    auto at = [&](std::size_t index) { return rect_in(kit::qt::field_widget(id, rw::item_control(items, index)), top); };
    for (std::size_t axis : {0u, 20u}) {
      const QRect head = at(axis + 2);
      for (std::size_t line = 0; line < 5; ++line) {
        const std::size_t first = axis + 3 + 3 * line;
        EXPECT_NEAR(at(first).center().y(), at(first + 2).center().y(), 4) << first;  // one line
        EXPECT_LT(at(first).right(), at(first + 1).left());
        EXPECT_LT(at(first + 1).right(), at(first + 2).left());
        EXPECT_EQ(at(first + 2).left(), head.left()) << first;  // the box under "Auto"
        EXPECT_GT(at(first).top(), head.bottom());
      }
    }
    EXPECT_GT(at(22).top(), at(19).bottom());  // the Y block under the X block
    EXPECT_EQ(at(23).left(), at(3).left());
    checked = true;
    gui::user_button(id, 2);
  });
  rw::dialog_box(items, "Select plot extrema and graduations:", 14);
  EXPECT_TRUE(checked);
  kit::qt::uninstall();
}
