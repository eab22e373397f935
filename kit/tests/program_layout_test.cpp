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
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kit/gui/backend.h"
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
