// grid_model: a Qt table model over one grid of the kit. data() reads the kit's
// cells and setData() writes through the kit's own user procedures, so a cell's
// value lives in one place. Back-end only: programs never see it.
#pragma once
#include <QAbstractTableModel>

namespace kit::qt {

class grid_model : public QAbstractTableModel {
 public:
  // Option cells take their 1-based option number through this role.
  static constexpr int option_role = Qt::UserRole + 1;

  grid_model(int dlg, int ctl, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The kit changed the grid: shape, cells or labels.
  void refresh();
  int dialog() const { return dlg_; }
  int control() const { return ctl_; }

 private:
  int dlg_, ctl_;
  int rows_ = 0, columns_ = 0;  // the shape last reported to the views
  bool repaint_pending_ = false;  // a change of cells or labels not yet told
  void tell_views();
};

}  // namespace kit::qt
