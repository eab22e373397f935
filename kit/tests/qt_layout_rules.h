// qt_layout_rules: the kit's rules on a dialog's layout on the Qt back end, for
// the layout tests of the kit and of the programs: every control lies inside
// the screen and its window, no two controls overlap, every label shows its
// whole text, group boxes hold exactly their own controls, OK and Cancel are
// visible and do not scroll, and each tab page keeps the same rules. On a
// 1280 x 1024 screen a dialog that must fit does so without scrolling.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <string>
#include <vector>

#include "kit/gui/backend.h"
#include "kit/qt/qt_internal.h"

namespace kit::qt_layout {

namespace gui = kit::gui;

inline QRect rect_in(QWidget* w, QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

// The part of a widget its ancestors let show (a scroll area's viewport clips).
inline QRect visible_rect(QWidget* w, QWidget* top) {
  QRect r = rect_in(w, top);
  for (QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget()) r &= rect_in(a, top);
  return r;
}

inline bool shown(QWidget* w, QWidget* top) { return w && w->isVisibleTo(top) && !w->visibleRegion().isEmpty(); }

// Opens a dialog and checks the rules on what it shows.
inline void check_dialog(int id, bool big_screen, bool must_fit) {
  SCOPED_TRACE("dialog " + std::to_string(id));
  ASSERT_TRUE(gui::load_dialog(id));
  gui::show_dialog(id, gui::show_mode::modeless);
  QApplication::processEvents();
  QWidget* top = kit::qt::dialog_widget(id);
  ASSERT_NE(top, nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(top->width(), screen.width());
  EXPECT_LE(top->height(), screen.height());
  const bool scrolls = top->findChild<QScrollArea*>() != nullptr;
  if (must_fit && big_screen) EXPECT_FALSE(scrolls) << "scrolls on a 1280 x 1024 screen: " << top->width() << " x " << top->height();

  const gui::dialog_rec* d = gui::dialog(id);
  ASSERT_NE(d, nullptr);
  const auto& spec = gui::resources().dialogs.at(id);
  struct placed {
    int id;
    QWidget* w;
    QRect r;
    const kit::res::control* c;
  };
  std::vector<placed> seen;
  for (const auto& f : d->fields) {
    QWidget* w = kit::qt::field_widget(id, f.spec.id);
    if (!shown(w, top)) continue;
    seen.push_back({f.spec.id, w, visible_rect(w, top), spec.find(f.spec.id)});
  }
  ASSERT_FALSE(seen.empty());
  for (const placed& p : seen) {
    SCOPED_TRACE("control " + std::to_string(p.id));
    // Inside the window (what a scroll area holds: inside its content).
    QScrollArea* area = nullptr;
    for (QWidget* a = p.w->parentWidget(); a && a != top; a = a->parentWidget())
      if (auto* s = qobject_cast<QScrollArea*>(a)) area = s;
    if (!area) {
      EXPECT_TRUE(QRect(QPoint(0, 0), top->size()).contains(p.r)) << "outside the window";
    } else {
      EXPECT_TRUE(QRect(QPoint(0, 0), area->widget()->size()).contains(QRect(p.w->mapTo(area->widget(), QPoint(0, 0)), p.w->size())));
    }
    if (auto* l = qobject_cast<QLabel*>(p.w); l && !l->text().isEmpty()) {
      EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << "label cut: " << l->text().toStdString();
      EXPECT_GE(l->height(), l->fontMetrics().height());
    }
  }
  // No two overlap, group boxes and tab controls apart from what they hold.
  for (std::size_t a = 0; a < seen.size(); ++a)
    for (std::size_t b = a + 1; b < seen.size(); ++b) {
      const placed &p = seen[a], &q = seen[b];
      if (p.w->isAncestorOf(q.w) || q.w->isAncestorOf(p.w)) continue;
      EXPECT_FALSE(p.r.intersects(q.r)) << "controls " << p.id << " and " << q.id << " overlap";
    }
  // Group boxes hold exactly their own controls.
  for (const placed& g : seen) {
    if (!qobject_cast<QGroupBox*>(g.w)) continue;
    for (const placed& p : seen) {
      if (p.id == g.id || !p.c) continue;
      const bool closing = p.c->kind == kit::res::control_kind::button && p.c->row == 0 && (p.c->id == 1 || p.c->id == 2);
      if (p.c->in_group == g.id && !closing)
        EXPECT_TRUE(g.w->isAncestorOf(p.w) && g.r.contains(p.r)) << p.id << " outside its group " << g.id;
      else
        EXPECT_FALSE(g.w->isAncestorOf(p.w) || g.r.intersects(p.r)) << p.id << " inside group " << g.id;
    }
  }
  // OK and Cancel: there, whole and outside any scroll area.
  for (int button : {1, 2}) {
    if (!spec.find(button)) continue;
    QWidget* w = kit::qt::field_widget(id, button);
    ASSERT_TRUE(shown(w, top)) << "button " << button;
    EXPECT_TRUE(QRect(QPoint(0, 0), top->size()).contains(rect_in(w, top)));
    for (QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget())
      EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(a), nullptr) << "button " << button << " scrolls";
  }
  // Tab pages: each page by the same rules, in turn.
  for (const auto& f : d->fields) {
    if (f.spec.kind != kit::res::control_kind::tabs) continue;
    auto* tabs = qobject_cast<QTabWidget*>(kit::qt::field_widget(id, f.spec.id));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      const int page = f.spec.pages[static_cast<std::size_t>(i)];
      const gui::dialog_rec* pd = gui::dialog(page);
      for (const auto& pf : pd->fields) {
        QWidget* w = kit::qt::field_widget(page, pf.spec.id);
        // What a scroll area holds: inside its content, shown when scrolled to.
        QScrollArea* area = nullptr;
        for (QWidget* a = w ? w->parentWidget() : nullptr; a && a != top && !area; a = a->parentWidget())
          area = qobject_cast<QScrollArea*>(a);
        if (area) {
          ASSERT_TRUE(w->isVisibleTo(top)) << "page " << page << " control " << pf.spec.id << " not visible";
          EXPECT_TRUE(QRect(QPoint(0, 0), area->widget()->size()).contains(QRect(w->mapTo(area->widget(), QPoint(0, 0)), w->size())))
              << "page " << page << " control " << pf.spec.id << " outside its scrolled content";
          continue;
        }
        ASSERT_TRUE(shown(w, top)) << "page " << page << " control " << pf.spec.id << " not visible";
        EXPECT_TRUE(QRect(QPoint(0, 0), top->size()).contains(rect_in(w, top)))
            << "page " << page << " control " << pf.spec.id << " outside the window";
        if (auto* l = qobject_cast<QLabel*>(w)) EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
      }
    }
  }
  gui::unload_dialog(id);
}

inline bool big_screen() {
  const QRect s = QGuiApplication::primaryScreen()->geometry();
  return s.width() >= 1280 && s.height() >= 1024;
}

}  // namespace kit::qt_layout
