/*
 * Serves one grid of the kit to Qt's views, looking the grid record up again on each read or edit
 * instead of copying its cells. Edits pass through setData() to the kit's user procedures, and the
 * views then reread the cell through data(). The model itself holds just the last announced shape
 * and a flag for a queued repaint. After the kit changes the grid, refresh() must run: a new shape
 * resets the model at once, while other changes are gathered into one tell_views() call.
 */
#include "kit/qt/grid_model.h"

#include <QBrush>
#include <QColor>
#include <QMetaObject>

#include "kit/gui/backend.h"

namespace kit::qt {
namespace gui = kit::gui;

namespace {
// Red sits in the lowest byte: 255 gives pure red, 65280 pure green.
QColor colour(int rgb) { return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff); }
}  // namespace

grid_model::grid_model(int dlg, int ctl, QObject* parent) : QAbstractTableModel(parent), dlg_(dlg), ctl_(ctl) {
  if (const gui::grid_rec* g = gui::grid(dlg_, ctl_)) {
    rows_ = g->rows();
    columns_ = g->columns_count();
  }
}

// Gives the announced shape, not the live one, so the count changes only inside a model reset.
int grid_model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int grid_model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant grid_model::data(const QModelIndex& index, int role) const {
  const gui::grid_rec* g = gui::grid(dlg_, ctl_);
  // Bounds come from the live grid, since it may have shrunk before refresh() updates rows_ and
  // columns_.
  if (!g || !index.isValid() || index.row() >= g->rows() || index.column() >= g->columns_count()) return {};
  const auto& c = g->cells[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  const auto& k = g->columns[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (k.kind == res::cell_kind::check) return {};
      // The kit counts from 1 and takes the column first: row 0, column 2 here is asked for as (3,
      // 1).
      return QString::fromStdString(gui::get_cell_text(dlg_, ctl_, index.column() + 1, index.row() + 1));
    case option_role:
      return k.kind == res::cell_kind::option ? QVariant(c.option) : QVariant();
    case Qt::CheckStateRole:
      if (k.kind != res::cell_kind::check) return {};
      return c.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
      // A negative value means no colour of its own; 0 is a real colour, black.
      return c.fg >= 0 ? QVariant(QBrush(colour(c.fg))) : QVariant();
    case Qt::BackgroundRole:
      return c.bg >= 0 ? QVariant(QBrush(colour(c.bg))) : QVariant();
    default:
      return {};
  }
}

bool grid_model::setData(const QModelIndex& index, const QVariant& value, int role) {
  const gui::grid_rec* g = gui::grid(dlg_, ctl_);
  if (!g || !index.isValid() || index.row() >= g->rows() || index.column() >= g->columns_count()) return false;
  const int col = index.column() + 1, row = index.row() + 1;
  const auto& c = g->cells[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  if (c.read_only) return false;
  const auto kind = g->columns[static_cast<std::size_t>(index.column())].kind;
  if (role == Qt::CheckStateRole && kind == res::cell_kind::check) {
    gui::user_cell_check(dlg_, ctl_, col, row, value.toInt() == Qt::Checked);
  } else if (role == option_role && kind == res::cell_kind::option) {
    gui::user_cell_option(dlg_, ctl_, col, row, value.toInt());
  } else if (role == Qt::EditRole && kind != res::cell_kind::check && kind != res::cell_kind::option) {
    // Text for an option cell is refused, as its number must arrive through option_role.
    gui::user_cell_text(dlg_, ctl_, col, row, value.toString().toStdString());
  } else {
    return false;
  }
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags grid_model::flags(const QModelIndex& index) const {
  const gui::grid_rec* g = gui::grid(dlg_, ctl_);
  if (!g || !index.isValid() || index.row() >= g->rows() || index.column() >= g->columns_count()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const auto& c = g->cells[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  if (c.read_only) return f;
  if (g->columns[static_cast<std::size_t>(index.column())].kind == res::cell_kind::check)
    f |= Qt::ItemIsUserCheckable;
  else
    f |= Qt::ItemIsEditable;
  return f;
}

QVariant grid_model::headerData(int section, Qt::Orientation orientation, int role) const {
  const gui::grid_rec* g = gui::grid(dlg_, ctl_);
  if (!g || role != Qt::DisplayRole || section < 0) return {};
  const auto& labels = orientation == Qt::Horizontal ? g->column_labels : g->row_labels;
  if (section >= static_cast<int>(labels.size())) return {};
  // Only rows fall back to a number: an empty label at section 4 shows 5, while an empty column
  // label stays empty.
  if (orientation == Qt::Vertical && labels[static_cast<std::size_t>(section)].empty()) return section + 1;
  return QString::fromStdString(labels[static_cast<std::size_t>(section)]);
}

void grid_model::refresh() {
  const gui::grid_rec* g = gui::grid(dlg_, ctl_);
  const int r = g ? g->rows() : 0, c = g ? g->columns_count() : 0;
  // The reset makes views reread everything, so no queued repaint is needed.
  if (r != rows_ || c != columns_) {
    beginResetModel();
    rows_ = r;
    columns_ = c;
    endResetModel();
    return;
  }
  // data() reads the kit's cells, so the model is never stale; only the views
  // need telling. A program filling a grid of n rows changes it n times in one
  // turn of the event loop: the views hear of it once, when the loop comes round,
  // instead of repainting and re-measuring every row and header n times.
  if (repaint_pending_) return;
  repaint_pending_ = true;
  // With this as context, Qt drops the queued call if the model is destroyed first.
  QMetaObject::invokeMethod(this, [this] { tell_views(); }, Qt::QueuedConnection);
}

void grid_model::tell_views() {
  // Cleared before the signals, so a refresh() made by a slot queues another round.
  repaint_pending_ = false;
  const int r = rows_, c = columns_;
  // An empty grid has no valid corner indexes to report.
  if (r > 0 && c > 0) emit dataChanged(index(0, 0), index(r - 1, c - 1));
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, c - 1));
  emit headerDataChanged(Qt::Vertical, 0, std::max(0, r - 1));
}

}  // namespace kit::qt
