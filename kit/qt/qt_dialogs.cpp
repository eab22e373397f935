// Dialog content built from the kit's records: one widget per control, laid out
// in resource order by the rule of resources/README.md: labels pair with the
// field that follows them and the pairs flow into as many columns as the
// dialog's size (or its columns=N) asks, group boxes are blocks laid out by the
// same rule, "row" blocks sit on one line, grids and trees are sized to show
// their rows and columns up to the screen, a scroll area takes what the screen
// cannot hold, and OK, Cancel and Help stay visible in the button row.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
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
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cctype>
#include <cstdio>
#include <cstdlib>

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

// An integer field with spin arrows: the arrows, Up and Down step by the
// small step, Page Up and Page Down by the large one; the kit holds the value
// inside the field's range and writes it back.
class spin_field : public QAbstractSpinBox {
 public:
  spin_field(dialog_view* v, int dlg, int ctl) : v_(v), dlg_(dlg), ctl_(ctl) {}
  void stepBy(int steps) override {
    if (steps == 0 || isReadOnly()) return;
    gui::user_spin(dlg_, ctl_, steps > 0 ? 1 : -1, std::abs(steps) >= 10);
    refresh_field(*v_, ctl_);
  }
  QLineEdit* edit() const { return lineEdit(); }

 protected:
  StepEnabled stepEnabled() const override {
    return isReadOnly() ? StepEnabled(StepNone) : StepEnabled(StepUpEnabled | StepDownEnabled);
  }

 private:
  dialog_view* v_;
  int dlg_, ctl_;
};

// Characters a field of this kind shows: the edit length, the real format's width.
int field_chars(const res::control& c) {
  switch (c.kind) {
    case ck::edit: return c.length > 0 ? std::min(c.length, 48) : 20;
    case ck::integer: return 8;
    case ck::real: {
      int w = 0;
      for (char ch : c.format)
        if (ch >= '0' && ch <= '9') w = w * 10 + (ch - '0');
        else if (w > 0) break;
      return w > 0 ? std::min(std::max(w, 6), 30) : 12;
    }
    default: return 0;
  }
}

QWidget* make_widget(dialog_view& v, const gui::field_rec& f, QButtonGroup*& group, QWidget* owner) {
  const int dlg = v.id, ctl = f.spec.id;
  dialog_view* vp = &v;
  switch (f.spec.kind) {
    case ck::label:
      return new QLabel(to_q(f.text));
    case ck::integer: {
      auto* sp = new spin_field(vp, dlg, ctl);
      sp->setReadOnly(f.spec.read_only);
      sp->setButtonSymbols(f.spec.read_only ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
      sp->setAccelerated(false);
      QObject::connect(sp->edit(), &QLineEdit::textEdited, sp, [vp, dlg, ctl](const QString& s) {
        if (!vp->refreshing) gui::user_text(dlg, ctl, from_q(s), false);
      });
      sp->setMinimumWidth(sp->fontMetrics().horizontalAdvance(QLatin1Char('0')) * field_chars(f.spec) + 40);
      return sp;
    }
    case ck::edit:
    case ck::real: {
      auto* e = new QLineEdit;
      e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * field_chars(f.spec) + 12);
      if (f.spec.kind == ck::edit) e->setMaxLength(f.spec.length > 0 ? f.spec.length : 256);
      e->setReadOnly(f.spec.read_only);
      QObject::connect(e, &QLineEdit::textEdited, e, [vp, dlg, ctl](const QString& s) {
        if (!vp->refreshing) gui::user_text(dlg, ctl, from_q(s), false);
      });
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
      w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      w->setProperty("kit_fills", true);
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
    case ck::real: {
      auto* e = static_cast<QLineEdit*>(w);
      if (e->text() != to_q(f.text)) e->setText(to_q(f.text));
      break;
    }
    case ck::integer: {
      QLineEdit* e = static_cast<spin_field*>(w)->edit();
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
      // An image button of the resources shows its picture instead of the
      // text, and the text as its tip.
      const bool own = f.picture_file.empty() && f.picture_bitmap == 0 && f.spec.bitmap != 0;
      const QPixmap pm = own ? bitmap_pixmap(f.spec.bitmap) : field_pixmap(f);
      const bool image_only = own && !pm.isNull();
      b->setText(image_only ? QString() : to_q(f.text));
      if (image_only) {
        b->setToolTip(to_q(f.text));
        b->setIconSize(pm.size());
      }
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

namespace {

// One thing the layout places: a label-field pair, a control alone (a check,
// a radio, a lone label or field), a row block, or a block of full width (a
// group box with its own controls, a grid, tree, text, tab control, picture or
// drawing surface).
struct item {
  enum kind_t { pair, single, row, block } kind = single;
  QWidget* label = nullptr;
  QWidget* widget = nullptr;     // the field, the control, the row's holder or the block
};

// A drawing surface, or a block holding one (with the label over it).
bool holds_drawing_field(const QWidget* w) {
  if (w->property("kit_fills").toBool()) return true;
  for (const QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (c->property("kit_fills").toBool()) return true;
  return false;
}

bool wide(ck k) {
  return k == ck::grid || k == ck::tree || k == ck::text || k == ck::tabs || k == ck::picture || k == ck::gl;
}

// Pixels of the screen the dialogs may use.
QSize screen_room() {
  const QScreen* s = QGuiApplication::primaryScreen();
  const QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  return {r.width() * 95 / 100, r.height() * 90 / 100};
}

// Dialog units: a quarter of the average character width, an eighth of its height.
QSize dialog_units(const QWidget* w, int du_x, int du_y) {
  const QFontMetrics fm = w->fontMetrics();
  return {du_x * fm.averageCharWidth() / 4, du_y * fm.height() / 8};
}

// The field width of a Fortran edit descriptor ("(g12.5)": 12), 0 for none.
int format_width(const std::string& format) {
  std::size_t i = 0;
  while (i < format.size() && !std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
  int w = 0;
  while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) w = 10 * w + (format[i++] - '0');
  return w;
}

// Grids show their rows and columns, trees a dozen lines, up to the screen.
void size_wide(QWidget* w, const gui::field_rec& f) {
  const QSize room = screen_room();
  const QFontMetrics fm = w->fontMetrics();
  if (auto* t = dynamic_cast<QTableView*>(w)) {
    int width = t->verticalHeader()->sizeHint().width() + 2 * t->frameWidth() + 4;
    const auto& cols = f.spec.columns;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
      const auto& col = cols[static_cast<std::size_t>(c)];
      int chars = col.width > 0 ? col.width : col.kind == res::cell_kind::check ? 3 : 8;
      if (col.kind == res::cell_kind::real) chars = std::max(chars, format_width(col.format));  // a cell shows its whole number
      const int px = std::max(fm.horizontalAdvance(QLatin1Char('0')) * chars + 12,
                              fm.horizontalAdvance(to_q(col.label)) + 16);
      t->setColumnWidth(c, px);
      width += px;
    }
    const int rows = std::max(1, f.spec.rows);
    const int height = t->horizontalHeader()->sizeHint().height() + rows * t->verticalHeader()->defaultSectionSize() +
                       2 * t->frameWidth() + 4;
    t->setMinimumSize(std::min(width, room.width() - 60), std::min(height, room.height() - 220));
  } else if (auto* tabs = dynamic_cast<QTabWidget*>(w)) {
    tabs->setMinimumWidth(std::min(tabs->tabBar()->sizeHint().width() + 24, room.width() - 60));
  } else if (dynamic_cast<QTreeWidget*>(w) || dynamic_cast<QPlainTextEdit*>(w)) {
    w->setMinimumSize(fm.averageCharWidth() * 32, std::min(fm.height() * 8, room.height() / 4));
  }
}

// Lays the items of a dialog or a group box out by the rule: runs of pairs
// and single controls go into a grid of as many label-field columns as their
// height needs, and the runs and blocks, in order, fill columns of sections
// side by side when one column would be taller than the budget.
class flow {
 public:
  flow(QWidget* host, int columns, int budget, int column_length = 0)
      : host_(host), columns_(columns), budget_(budget), column_length_(column_length) {}
  void add(const item& it) {
    if (it.kind == item::block) {
      close_run();
      sections_.push_back(it.widget);
    } else {
      run_.push_back(it);
    }
  }
  void finish(bool stretch) {
    close_run();
    auto* box = new QHBoxLayout(host_);
    const QSize room = screen_room();
    // Columns of sections, each no taller than the height allowed, as few as
    // fit the screen's width: the allowed height grows from the budget until
    // they fit; else one column, and the scroll area decides.
    std::vector<std::vector<QWidget*>> cols;
    for (int allowed = budget_;; allowed += std::max(40, budget_ / 8)) {
      cols.assign(1, {});
      int h = 0, col_w = 0, total_w = 0;
      for (QWidget* w : sections_) {
        const QSize sz = w->sizeHint().expandedTo(w->minimumSize());
        if (!cols.back().empty() && h + sz.height() > allowed) {
          total_w += col_w + 12;
          cols.emplace_back();
          h = 0;
          col_w = 0;
        }
        cols.back().push_back(w);
        h += sz.height() + 6;
        col_w = std::max(col_w, sz.width());
      }
      total_w += col_w;
      if (total_w <= room.width() - 40) break;
      if (allowed >= room.height() - 120) {
        cols.assign(1, sections_);
        break;
      }
    }
    // A drawing surface takes the height its column has left; other
    // columns keep their controls at the top.
    for (const auto& c : cols) {
      auto* v = new QVBoxLayout;
      bool filled = false;
      for (QWidget* w : c) {
        const bool fills = holds_drawing_field(w);
        v->addWidget(w, fills ? 1 : 0);
        filled = filled || fills;
      }
      if (!filled && (stretch || cols.size() > 1)) v->addStretch(1);
      box->addLayout(v, 1);
    }
    const int m = stretch ? 9 : 6;
    box->setContentsMargins(m, m, m, m);
  }

 private:
  void close_run() {
    if (run_.empty()) return;
    int total_h = 0, row_h = 0, pair_w = 0;
    for (const item& it : run_) {
      const int h = std::max(it.widget->sizeHint().height(), it.label ? it.label->sizeHint().height() : 0);
      total_h += h + 6;
      row_h = std::max(row_h, h);
      const int w = it.kind == item::pair ? it.label->sizeHint().width() + 8 + it.widget->sizeHint().width()
                                          : it.widget->sizeHint().width();
      pair_w = std::max(pair_w, w);
    }
    const int n = static_cast<int>(run_.size());
    int cols = columns_;
    if (cols <= 0) {
      cols = std::max(1, (total_h + budget_ - 1) / std::max(budget_, row_h));
      const int fit = std::max(1, screen_room().width() / std::max(1, pair_w + 24));
      cols = std::min(cols, fit);
    }
    cols = std::min(cols, n);
    // Items that stay in one column: the radios of one group, and a heading
    // (a label alone) with what follows it up to the next heading. A heading's
    // part longer than a column breaks between its pieces (never inside a
    // radio group, never right after the heading).
    std::vector<int> piece_of(static_cast<std::size_t>(n)), part_of(static_cast<std::size_t>(n));
    int pieces = 0, parts = 0;
    bool after_heading = false;
    for (int k = 0; k < n; ++k) {
      const item& it = run_[static_cast<std::size_t>(k)];
      const bool heading = it.kind == item::single && qobject_cast<QLabel*>(it.widget);
      auto* radio = qobject_cast<QRadioButton*>(it.widget);
      auto* before = k > 0 ? qobject_cast<QRadioButton*>(run_[static_cast<std::size_t>(k - 1)].widget) : nullptr;
      const bool same_group = radio && before && radio->group() && radio->group() == before->group();
      if (k == 0 || heading || parts == 0) ++parts;
      if (k == 0 || (!same_group && !after_heading)) ++pieces;
      after_heading = heading;
      piece_of[static_cast<std::size_t>(k)] = pieces - 1;
      part_of[static_cast<std::size_t>(k)] = heading || k == 0 ? parts - 1 : part_of[static_cast<std::size_t>(k - 1)];
    }
    // A part without a heading is only its pieces.
    std::vector<int> part_size(static_cast<std::size_t>(n + 1)), piece_size(static_cast<std::size_t>(pieces));
    std::vector<bool> headed(static_cast<std::size_t>(n + 1));
    for (int k = 0; k < n; ++k) {
      ++part_size[static_cast<std::size_t>(part_of[static_cast<std::size_t>(k)])];
      ++piece_size[static_cast<std::size_t>(piece_of[static_cast<std::size_t>(k)])];
      const item& it = run_[static_cast<std::size_t>(k)];
      if (it.kind == item::single && qobject_cast<QLabel*>(it.widget)) headed[static_cast<std::size_t>(part_of[static_cast<std::size_t>(k)])] = true;
    }
    // Whole parts (or pieces) fill a column downwards before the next; the
    // smallest column length that gives no more columns than wanted.
    std::vector<int> column_of(static_cast<std::size_t>(n)), row_of(static_cast<std::size_t>(n));
    // A column length asked for is kept whatever the number of columns.
    for (int per = column_length_ > 0 ? column_length_ : (n + cols - 1) / cols;; ++per) {
      int c = 0, r = 0;
      for (int k = 0; k < n; ++k) {
        const int part = part_of[static_cast<std::size_t>(k)], piece = piece_of[static_cast<std::size_t>(k)];
        const bool whole = headed[static_cast<std::size_t>(part)] && part_size[static_cast<std::size_t>(part)] <= per;
        const bool starts = k == 0 || (whole ? part_of[static_cast<std::size_t>(k - 1)] != part : piece_of[static_cast<std::size_t>(k - 1)] != piece);
        const int size = whole ? part_size[static_cast<std::size_t>(part)] : piece_size[static_cast<std::size_t>(piece)];
        if (r > 0 && starts && r + size > per) ++c, r = 0;  // a long radio group runs over
        column_of[static_cast<std::size_t>(k)] = c, row_of[static_cast<std::size_t>(k)] = r++;
      }
      if (column_length_ > 0 || c + 1 <= cols || per >= n) break;
    }
    auto* holder = new QWidget;
    auto* g = new QGridLayout(holder);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(10);
    for (int k = 0; k < n; ++k) {
      const item& it = run_[static_cast<std::size_t>(k)];
      const int r = row_of[static_cast<std::size_t>(k)], c = 2 * column_of[static_cast<std::size_t>(k)];
      if (it.kind == item::pair) {
        g->addWidget(it.label, r, c);
        g->addWidget(it.widget, r, c + 1);
      } else {
        g->addWidget(it.widget, r, c, 1, 2);
      }
    }
    for (int c = 0; c <= column_of.back(); ++c) g->setColumnStretch(2 * c + 1, 1);
    sections_.push_back(holder);
    run_.clear();
  }

  QWidget* host_;
  int columns_, budget_, column_length_;
  std::vector<item> run_;
  std::vector<QWidget*> sections_;
};

// Push buttons outside rows and group boxes (and OK and Cancel wherever they
// stand) make the dialog's bottom row; a group's own buttons stay in it.
bool bottom_button(const gui::field_rec& f) {
  return f.spec.kind == ck::button && f.spec.row == 0 && (f.spec.in_group == 0 || f.spec.id == 1 || f.spec.id == 2);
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
  const auto& all = gui::resources().dialogs;
  const auto r = all.find(v.id);
  const int du_w = r != all.end() ? r->second.width : 0, du_h = r != all.end() ? r->second.height : 0;
  const int want_columns = r != all.end() ? r->second.columns : 0;
  const int column_length = r != all.end() ? r->second.column_length : 0;

  // Widgets first, in resource order.
  QButtonGroup* radios = nullptr;
  std::vector<QWidget*> made(d->fields.size());
  for (std::size_t i = 0; i < d->fields.size(); ++i) {
    const auto& f = d->fields[i];
    if (f.spec.kind != ck::radio && f.spec.kind != ck::label) radios = nullptr;  // headings keep the group
    QWidget* w = make_widget(v, f, radios, content);
    w->setObjectName(QString::number(f.spec.id));
    v.widgets[f.spec.id] = w;
    made[i] = w;
    if (wide(f.spec.kind)) size_wide(w, f);
  }

  // Height the label-field pairs may take before they flow into more columns:
  // the dialog's own size, at least half the screen, at most the screen.
  const QSize room = screen_room();
  const QSize hint = dialog_units(content, du_w, du_h);
  const int budget = std::min(room.height() - 120, std::max(hint.height(), room.height() / 2));

  // Items of each group box and of the dialog itself.
  std::map<int, std::vector<item>> group_items;   // by group id; 0 the dialog
  std::vector<int> group_order;
  std::map<int, QWidget*> row_holder;
  std::map<int, QHBoxLayout*> row_layout;
  QHBoxLayout* buttons = nullptr;
  auto place = [&](int group, const item& it) { group_items[group].push_back(it); };
  for (std::size_t i = 0; i < d->fields.size(); ++i) {
    const auto& f = d->fields[i];
    QWidget* w = made[i];
    const int grp = f.spec.kind == ck::group ? 0 : f.spec.in_group;
    if (bottom_button(f)) {
      if (!buttons) {
        buttons = new QHBoxLayout;
        buttons->addStretch(1);
      }
      w->setMinimumWidth(w->sizeHint().width());  // a closing button keeps its whole caption
      buttons->addWidget(w);
      continue;
    }
    if (f.spec.row != 0) {  // side by side on one line
      auto h = row_layout.find(f.spec.row);
      if (h == row_layout.end()) {
        auto* holder = new QWidget;
        auto* lay = new QHBoxLayout(holder);
        lay->setContentsMargins(0, 0, 0, 0);
        h = row_layout.emplace(f.spec.row, lay).first;
        row_holder[f.spec.row] = holder;
        place(f.spec.in_group, item{item::row, nullptr, holder});
      }
      h->second->addWidget(w, f.spec.kind == ck::label ? 0 : 1);
      continue;
    }
    if (f.spec.kind == ck::group) {
      group_order.push_back(f.spec.id);
      group_items[f.spec.id];
      place(0, item{item::block, nullptr, w});
      continue;
    }
    if (f.spec.kind == ck::label && i + 1 < d->fields.size() && wide(d->fields[i + 1].spec.kind) &&
        d->fields[i + 1].spec.in_group == f.spec.in_group && d->fields[i + 1].spec.row == 0) {
      // A label stays with the grid (tree, text ...) after it: one block.
      auto* holder = new QWidget;
      auto* lay = new QVBoxLayout(holder);
      lay->setContentsMargins(0, 0, 0, 0);
      lay->setSpacing(3);
      lay->addWidget(w);
      lay->addWidget(made[i + 1], 1);
      place(grp, item{item::block, nullptr, holder});
      ++i;
      continue;
    }
    if (f.spec.kind == ck::label) {
      const bool pairs = i + 1 < d->fields.size() && pairs_with_label(d->fields[i + 1].spec.kind) &&
                         !wide(d->fields[i + 1].spec.kind) && d->fields[i + 1].spec.in_group == f.spec.in_group &&
                         d->fields[i + 1].spec.row == 0 && !bottom_button(d->fields[i + 1]);
      if (pairs) {
        place(grp, item{item::pair, w, made[i + 1]});
        ++i;
        continue;
      }
    }
    place(grp, item{wide(f.spec.kind) ? item::block : item::single, nullptr, w});
  }

  // Row blocks one after another with as many controls each form a table:
  // the n-th controls of all share one width, so headings stand over their
  // columns.
  {
    struct block {
      int row, group;
      std::vector<QWidget*> widgets;
    };
    std::vector<block> blocks;  // consecutive row blocks; a control outside any row ends them
    auto align = [&] {
      for (std::size_t first = 0; first < blocks.size();) {
        std::size_t last = first + 1;
        while (last < blocks.size() && blocks[last].group == blocks[first].group &&
               blocks[last].widgets.size() == blocks[first].widgets.size())
          ++last;
        if (last - first >= 2)
          for (std::size_t c = 0; c < blocks[first].widgets.size(); ++c) {
            int w = 0;
            for (std::size_t k = first; k < last; ++k)
              w = std::max(w, blocks[k].widgets[c]->sizeHint().expandedTo(blocks[k].widgets[c]->minimumSize()).width());
            for (std::size_t k = first; k < last; ++k) {
              QWidget* x = blocks[k].widgets[c];
              x->setMinimumWidth(w);
              x->setSizePolicy(QSizePolicy::Preferred, x->sizePolicy().verticalPolicy());
              row_layout[blocks[k].row]->setStretchFactor(x, 1);
            }
          }
        first = last;
      }
      blocks.clear();
    };
    for (std::size_t i = 0; i < d->fields.size(); ++i) {
      const auto& f = d->fields[i];
      if (bottom_button(f)) continue;
      if (f.spec.row == 0) {
        align();
        continue;
      }
      if (blocks.empty() || blocks.back().row != f.spec.row) blocks.push_back({f.spec.row, f.spec.in_group, {}});
      blocks.back().widgets.push_back(made[i]);
    }
    align();
  }

  for (int g : group_order) {
    auto* box = static_cast<QGroupBox*>(v.widgets[g]);
    const res::control* spec = r != all.end() ? r->second.find(g) : nullptr;
    flow inner(box, spec ? spec->flow_columns : 0, budget);
    for (const item& it : group_items[g]) inner.add(it);
    inner.finish(false);
  }

  auto* outer = new QVBoxLayout(content);
  auto* body = new QWidget;
  flow top(body, want_columns, budget, column_length);
  for (const item& it : group_items[0]) top.add(it);
  top.finish(true);

  // What the screen cannot hold scrolls; the button row stays outside.
  const int buttons_h = buttons ? 48 : 0;
  const QSize need = body->sizeHint();
  if (need.height() > room.height() - buttons_h - 40 || need.width() > room.width() - 20) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumSize(std::min(need.width() + 24, room.width() - 20),
                           std::min(need.height() + 4, room.height() - buttons_h - 40));
    outer->addWidget(scroll, 1);
  } else {
    outer->addWidget(body, 1);
  }
  if (buttons) outer->addLayout(buttons);
  // At least as wide as its title (its prompt shows whole), within the screen.
  const int title_px = title_bar_width(content, to_q(d->title));
  content->setMinimumWidth(std::min(title_px, room.width()));
  // The starting size: the dialog's own size in dialog units, or what it needs.
  v.start_size = content->sizeHint().expandedTo(hint).expandedTo(QSize(std::min(title_px, room.width()), 0)).boundedTo(room);
  refresh_field(v, 0);
}

int title_bar_width(const QWidget* w, const QString& title) {
  // Window managers draw titles bold and often a size larger than the
  // program's text, beside the window's icon and three buttons.
  QFont f = w->font();
  f.setBold(true);
  const QFontMetrics fm(f);
  return fm.horizontalAdvance(title) * 115 / 100 + 4 * fm.height() + 48;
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
