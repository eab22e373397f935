// The table model over a kit grid, checked by Qt's model tester at every change;
// no widgets, no application object.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QStringList>

#include "kit/gui/script.h"
#include "kit/qt/grid_model.h"

namespace gui = kit::gui;
const kit::res::embedded& fields_resources();

namespace {
// At file scope because a Qt message handler is a plain function pointer and cannot capture a
// local list.
QStringList g_warnings;
// In Warning mode the tester reports a broken invariant as a Qt warning, not a test failure, so
// whatever is above debug and info is kept for the final check.
void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtDebugMsg && type != QtInfoMsg) g_warnings << text;
}
}  // namespace

TEST(kit_grid_model, keeps_the_model_invariants_through_changes) {
  kit::model::script s;
  ASSERT_TRUE(gui::start(fields_resources()));
  ASSERT_TRUE(gui::load_dialog(110));
  g_warnings.clear();
  // Installed before the tester exists, so that its first checks are collected too.
  const auto old = qInstallMessageHandler(collect);
  {
    kit::qt::grid_model m(110, 1017);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 5);

    // The kit addresses a cell as column then row, from 1; the model as row then column, from 0.
    gui::put_cell_real(110, 1017, 1, 1, 0.125);
    // The low byte is red and the next green: 255 gives (255, 0, 0), and 65280 = 255 * 256 gives
    // (0, 255, 0).
    gui::cell_colours(110, 1017, 1, 1, 255, 65280);
    m.refresh();
    EXPECT_EQ(m.data(m.index(0, 0), Qt::DisplayRole).toString(), "0.1250");
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(m.data(m.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 255, 0));

    // Writes go through the kit: the value lives in the kit's record.
    EXPECT_TRUE(m.setData(m.index(1, 2), "Fe1", Qt::EditRole));
    // Model row 1, column 2 is kit column 3, row 2.
    EXPECT_EQ(gui::get_cell_text(110, 1017, 3, 2), "Fe1");
    EXPECT_TRUE(m.setData(m.index(2, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(gui::get_cell_check(110, 1017, 4, 3));
    EXPECT_FALSE(m.setData(m.index(2, 3), "x", Qt::EditRole));  // a check cell takes no text
    EXPECT_TRUE(m.setData(m.index(0, 4), 2, kit::qt::grid_model::option_role));
    EXPECT_EQ(m.data(m.index(0, 4), Qt::DisplayRole).toString(), "ion");
    EXPECT_TRUE(m.flags(m.index(2, 3)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.flags(m.index(2, 3)) & Qt::ItemIsEditable);

    gui::grid_rows(110, 1017, 6);  // shape changes reset the model
    m.refresh();
    EXPECT_EQ(m.rowCount(), 6);
    gui::grid_row_label(110, 1017, 2, "Fe");
    gui::grid_columns(110, 1017, {1, 2});
    m.refresh();
    EXPECT_EQ(m.columnCount(), 2);
    // Section 1 is kit row 2; its label, set before the columns changed, has outlived the
    // reshaping.
    EXPECT_EQ(m.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), "Fe");
    EXPECT_EQ(m.headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);  // unlabelled rows: their number
    gui::grid_delete_rows(110, 1017, 1, 6);
    m.refresh();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(m.index(0, 0).isValid());
  }
  // Restored only after the block has destroyed the tester and then the model, so warnings from
  // their teardown count as well.
  qInstallMessageHandler(old);
  EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join("\n").toStdString();
}
