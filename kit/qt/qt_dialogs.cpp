// Dialog content built from the kit's records: one widget per control, laid out
// in resource order (labels pair with the field that follows them, group boxes
// gather what follows them, push buttons go to a row at the bottom).
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "kit/qt/grid_model.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_text.h"

namespace kit::qt {
namespace gui = kit::gui;
using ck = res::control_kind;

namespace {

QPixmap bitmap_pixmap(int id) {
  const auto& b = gui::resources().bitmaps;
  auto it = b.find(id);
  QImage img;
  if (it != b.end()) img.loadFromData(it->second.bytes.data(), static_cast<int>(it->second.bytes.size()));
  return QPixmap::fromImage(img);
}

QPixmap field_pixmap(const gui::field_rec& f) {
  if (!f.picture_file.empty()) return QPixmap(QString::fromStdString(f.picture_file));
  return f.picture_bitmap ? bitmap_pixmap(f.picture_bitmap) : QPixmap();
}

QColor rgb_colour(int rgb) { return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff); }

// Option cells of grids are edited with a drop-down of the column's options.
class option_delegate : public QStyledItemDelegate {
 public:
  option_delegate(int dlg, int ctl, QObject* parent) : QStyledItemDelegate(parent), dlg_(dlg), ctl_(ctl) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    const gui::grid_rec* g = gui::grid(dlg_, ctl_);
    if (!g || index.column() >= g->columns_count() ||
        g->columns[static_cast<std::size_t>(index.column())].kind != res::cell_kind::option)
      return QStyledItemDelegate::createEditor(parent, o, index);
    auto* box = new QComboBox(parent);
    for (const auto& s : g->columns[static_cast<std::size_t>(index.column())].items) box->addItem(to_q(s));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* box = dynamic_cast<QComboBox*>(editor)) {
      box->setCurrentIndex(index.data(grid_model::option_role).toInt() - 1);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = dynamic_cast<QComboBox*>(editor)) {
      model->setData(index, box->currentIndex() + 1, grid_model::option_role);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  int dlg_, ctl_;
};

bool pairs_with_label(ck k) {
  return k != ck::label && k != ck::button && k != ck::group && k != ck::check && k != ck::radio;
}

// Up and Down (the small step), Page Up and Page Down (the large one) spin an
// integer field; the kit holds the value inside the field's range.
class spin_keys : public QObject {
 public:
  spin_keys(dialog_view* v, int dlg, int ctl, QObject* parent) : QObject(parent), v_(v), dlg_(dlg), ctl_(ctl) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
    int clicks = 0;
    bool large = false;
    switch (static_cast<QKeyEvent*>(e)->key()) {
      case Qt::Key_Up: clicks = 1; break;
      case Qt::Key_Down: clicks = -1; break;
      case Qt::Key_PageUp: clicks = 1, large = true; break;
      case Qt::Key_PageDown: clicks = -1, large = true; break;
      default: return QObject::eventFilter(o, e);
    }
    gui::user_spin(dlg_, ctl_, clicks, large);
    refresh_field(*v_, ctl_);
    return true;
  }

 private:
  dialog_view* v_;
  int dlg_, ctl_;
};

QWidget* make_widget(dialog_view& v, const gui::field_rec& f, QButtonGroup*& group, QWidget* owner) {
  const int dlg = v.id, ctl = f.spec.id;
  dialog_view* vp = &v;
  switch (f.spec.kind) {
    case ck::label:
      return new QLabel(to_q(f.text));
    case ck::edit:
    case ck::integer:
    case ck::real: {
      auto* e = new QLineEdit;
      if (f.spec.kind == ck::edit) e->setMaxLength(f.spec.length > 0 ? f.spec.length : 256);
      e->setReadOnly(f.spec.read_only);
      QObject::connect(e, &QLineEdit::textEdited, e, [vp, dlg, ctl](const QString& s) {
        if (!vp->refreshing) gui::user_text(dlg, ctl, from_q(s), false);
      });
      if (f.spec.kind == ck::integer && !f.spec.read_only) e->installEventFilter(new spin_keys(vp, dlg, ctl, e));
      return e;
    }
    case ck::text: {
      auto* t = new QPlainTextEdit;
      t->setReadOnly(f.spec.read_only);
      t->setLineWrapMode(QPlainTextEdit::NoWrap);
      QObject::connect(t, &QPlainTextEdit::textChanged, t, [vp, t, dlg, ctl] {
        if (!vp->refreshing) gui::user_text(dlg, ctl, from_q(t->toPlainText()), false);
      });
      return t;
    }
    case ck::check: {
      auto* c = new QCheckBox(to_q(f.spec.text));
      QObject::connect(c, &QCheckBox::clicked, c, [dlg, ctl](bool on) { gui::user_check(dlg, ctl, on); });
      return c;
    }
    case ck::radio: {
      auto* r = new QRadioButton(to_q(f.spec.text));
      if (!group || f.spec.group_start) {
        group = new QButtonGroup(owner);
        v.radio_groups.push_back(group);
      }
      group->addButton(r);
      QObject::connect(r, &QRadioButton::clicked, r, [dlg, ctl] { gui::user_radio(dlg, ctl); });
      return r;
    }
    case ck::combo: {
      auto* c = new QComboBox;
      QObject::connect(c, &QComboBox::activated, c, [dlg, ctl](int i) { gui::user_choice(dlg, ctl, i + 1); });
      return c;
    }
    case ck::list: {
      auto* l = new QListWidget;
      l->setSelectionMode(f.spec.multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
      const bool multi = f.spec.multi;
      QObject::connect(l, &QListWidget::itemSelectionChanged, l, [vp, l, dlg, ctl, multi] {
        if (vp->refreshing) return;
        std::vector<int> chosen;
        for (int i = 0; i < l->count(); ++i)
          if (l->item(i)->isSelected()) chosen.push_back(i + 1);
        if (multi)
          gui::user_chosen(dlg, ctl, chosen);
        else
          gui::user_choice(dlg, ctl, chosen.empty() ? 0 : chosen.front());
      });
      return l;
    }
    case ck::tabs: {
      auto* t = new QTabWidget;
      for (int page : f.spec.pages) {
        dialog_view* pv = view_of(page);
        const gui::dialog_rec* pd = gui::dialog(page);
        if (!pv || !pd) continue;
        t->addTab(pv->content, to_q(pd->title));
      }
      const std::vector<int> pages = f.spec.pages;
      QObject::connect(t, &QTabWidget::currentChanged, t, [vp, dlg, ctl, pages](int i) {
        if (!vp->refreshing && i >= 0 && i < static_cast<int>(pages.size()))
          gui::user_tab(dlg, ctl, pages[static_cast<std::size_t>(i)]);
      });
      return t;
    }
    case ck::tree: {
      auto* t = new QTreeWidget;
      t->setHeaderHidden(true);
      QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [vp, t, dlg, ctl] {
        if (vp->refreshing) return;
        const auto sel = t->selectedItems();
        gui::user_tree_select(dlg, ctl, sel.isEmpty() ? 0 : sel.front()->data(0, Qt::UserRole).toInt());
      });
      return t;
    }
    case ck::trackbar: {
      auto* s = new QSlider(Qt::Horizontal);
      QObject::connect(s, &QSlider::valueChanged, s, [vp, dlg, ctl](int x) {
        if (!vp->refreshing) gui::user_bar(dlg, ctl, x);
      });
      return s;
    }
    case ck::progress:
      return new QProgressBar;
    case ck::grid: {
      auto* t = new QTableView;
      auto* m = new grid_model(dlg, ctl, t);
      t->setModel(m);
      t->setItemDelegate(new option_delegate(dlg, ctl, t));
      v.grids[ctl] = m;
      QObject::connect(t->selectionModel(), &QItemSelectionModel::currentChanged, t,
                       [vp, dlg, ctl](const QModelIndex& now, const QModelIndex&) {
                         if (!vp->refreshing && now.isValid())
                           gui::user_cell_enter(dlg, ctl, now.column() + 1, now.row() + 1);
                       });
      return t;
    }
    case ck::picture: {
      auto* l = new QLabel;
      l->setMinimumSize(16, 16);
      return l;
    }
    case ck::group:
      return new QGroupBox(to_q(f.spec.text));
    case ck::button: {
      auto* b = new QPushButton(to_q(f.spec.text));
      b->setDefault(f.spec.default_button);
      b->setAutoDefault(f.spec.default_button);
      QObject::connect(b, &QPushButton::clicked, b, [dlg, ctl] { gui::user_button(dlg, ctl); });
      return b;
    }
    case ck::gl: {
      auto* w = new QWidget;  // the drawing surface comes with the OpenGL layer
      w->setMinimumSize(64, 64);
      return w;
    }
  }
  return new QWidget;
}

void refresh_one(dialog_view& v, const gui::field_rec& f) {
  auto it = v.widgets.find(f.spec.id);
  if (it == v.widgets.end()) return;
  QWidget* w = it->second;
  const QSignalBlocker block(w);
  switch (f.spec.kind) {
    case ck::label:
      static_cast<QLabel*>(w)->setText(to_q(f.text));
      break;
    case ck::edit:
    case ck::integer:
    case ck::real: {
      auto* e = static_cast<QLineEdit*>(w);
      if (e->text() != to_q(f.text)) e->setText(to_q(f.text));
      break;
    }
    case ck::text: {
      auto* t = static_cast<QPlainTextEdit*>(w);
      if (from_q(t->toPlainText()) != f.text) t->setPlainText(to_q(f.text));
      break;
    }
    case ck::check:
      static_cast<QCheckBox*>(w)->setText(to_q(f.text));
      static_cast<QCheckBox*>(w)->setChecked(f.checked);
      break;
    case ck::radio:
      static_cast<QRadioButton*>(w)->setText(to_q(f.text));
      static_cast<QRadioButton*>(w)->setChecked(f.checked);
      break;
    case ck::combo: {
      auto* c = static_cast<QComboBox*>(w);
      c->clear();
      for (const auto& s : f.spec.items) c->addItem(to_q(s));
      c->setCurrentIndex(f.choice - 1);
      break;
    }
    case ck::list: {
      auto* l = static_cast<QListWidget*>(w);
      l->clear();
      for (const auto& s : f.spec.items) l->addItem(to_q(s));
      const std::vector<int> on = f.spec.multi ? f.chosen : std::vector<int>(f.choice ? 1 : 0, f.choice);
      for (int p : on)
        if (p >= 1 && p <= l->count()) l->item(p - 1)->setSelected(true);
      break;
    }
    case ck::tabs: {
      auto* t = static_cast<QTabWidget*>(w);
      for (int i = 0; i < static_cast<int>(f.spec.pages.size()); ++i) {
        const int page = f.spec.pages[static_cast<std::size_t>(i)];
        t->setTabEnabled(i, std::find(f.disabled_pages.begin(), f.disabled_pages.end(), page) == f.disabled_pages.end());
        if (const gui::dialog_rec* pd = gui::dialog(page)) t->setTabText(i, to_q(pd->title));
        if (page == f.choice) t->setCurrentIndex(i);
      }
      break;
    }
    case ck::tree: {
      auto* t = static_cast<QTreeWidget*>(w);
      t->clear();
      std::map<int, QTreeWidgetItem*> items;
      for (const auto& n : f.tree) {
        auto p = items.find(n.parent);
        auto* item = p == items.end() ? new QTreeWidgetItem(t) : new QTreeWidgetItem(p->second);
        item->setText(0, to_q(n.text));
        item->setData(0, Qt::UserRole, n.id);
        items[n.id] = item;
        if (n.id == f.choice) item->setSelected(true);
      }
      t->expandAll();
      break;
    }
    case ck::trackbar: {
      auto* s = static_cast<QSlider*>(w);
      if (f.spec.has_range) s->setRange(static_cast<int>(f.spec.lo), static_cast<int>(f.spec.hi));
      s->setTickPosition(f.spec.ticks > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
      s->setTickInterval(f.spec.ticks);
      s->setSingleStep(std::max(1, f.spec.line_step));
      if (f.spec.page_step > 0) s->setPageStep(f.spec.page_step);
      s->setValue(f.value);
      break;
    }
    case ck::progress: {
      auto* p = static_cast<QProgressBar*>(w);
      if (f.spec.has_range) p->setRange(static_cast<int>(f.spec.lo), static_cast<int>(f.spec.hi));
      p->setValue(f.value);
      break;
    }
    case ck::grid: {
      auto g = v.grids.find(f.spec.id);
      if (g != v.grids.end()) g->second->refresh();
      break;
    }
    case ck::picture:
      static_cast<QLabel*>(w)->setPixmap(field_pixmap(f));
      break;
    case ck::group:
      static_cast<QGroupBox*>(w)->setTitle(to_q(f.text));
      break;
    case ck::button: {
      auto* b = static_cast<QPushButton*>(w);
      b->setText(to_q(f.text));
      const QPixmap pm = field_pixmap(f);
      if (!pm.isNull()) b->setIcon(QIcon(pm));
      break;
    }
    case ck::gl:
      break;
  }
  w->setEnabled(f.state == gui::field_state::enabled);
  w->setVisible(f.state != gui::field_state::hidden);
  if (f.fg >= 0 || f.bg >= 0) {
    QPalette pal = w->palette();
    if (f.fg >= 0) {
      pal.setColor(QPalette::Text, rgb_colour(f.fg));
      pal.setColor(QPalette::WindowText, rgb_colour(f.fg));
    }
    if (f.bg >= 0) {
      pal.setColor(QPalette::Base, rgb_colour(f.bg));
      pal.setColor(QPalette::Window, rgb_colour(f.bg));
      w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
  }
}

}  // namespace

void build_dialog(dialog_view& v) {
  const gui::dialog_rec* d = gui::dialog(v.id);
  v.widgets.clear();
  v.grids.clear();
  v.radio_groups.clear();
  auto* content = new QWidget;
  v.content = content;
  if (!d) return;
  auto* top = new QVBoxLayout(content);
  auto* form = new QFormLayout;
  top->addLayout(form);
  QHBoxLayout* buttons = nullptr;
  QButtonGroup* group = nullptr;
  QLabel* pending = nullptr;  // a label waiting for its field
  for (std::size_t i = 0; i < d->fields.size(); ++i) {
    const auto& f = d->fields[i];
    if (f.spec.kind != ck::radio) group = nullptr;
    QWidget* w = make_widget(v, f, group, content);
    w->setObjectName(QString::number(f.spec.id));
    v.widgets[f.spec.id] = w;
    switch (f.spec.kind) {
      case ck::label: {
        if (pending) form->addRow(pending);
        const bool pairs = i + 1 < d->fields.size() && pairs_with_label(d->fields[i + 1].spec.kind);
        pending = pairs ? static_cast<QLabel*>(w) : nullptr;
        if (!pairs) form->addRow(w);
        continue;
      }
      case ck::button:
        if (!buttons) {
          buttons = new QHBoxLayout;
          buttons->addStretch(1);
        }
        buttons->addWidget(w);
        break;
      case ck::group: {
        auto* box = static_cast<QGroupBox*>(w);
        form = new QFormLayout(box);
        top->addWidget(box);
        break;
      }
      default:
        if (pending)
          form->addRow(pending, w);
        else
          form->addRow(w);
        break;
    }
    pending = nullptr;
  }
  if (pending) form->addRow(pending);
  if (buttons) top->addLayout(buttons);
  refresh_field(v, 0);
}

void refresh_field(dialog_view& v, int ctl) {
  const gui::dialog_rec* d = gui::dialog(v.id);
  if (!d || !v.content) return;
  v.refreshing = true;
  if (ctl == 0) {
    if (v.window) v.window->setWindowTitle(to_q(d->title));
    for (const auto& f : d->fields) refresh_one(v, f);
  } else if (const gui::field_rec* f = d->find(ctl)) {
    refresh_one(v, *f);
  }
  v.refreshing = false;
}

}  // namespace kit::qt
