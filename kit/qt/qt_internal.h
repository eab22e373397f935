// qt_internal: the Qt back end's own classes. Only the back end and its tests
// include this; nothing of it reaches the kit's headers or the programs.
#pragma once
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/gui/backend.h"

class QAction;
class QImage;
class QPen;
class QPolygonF;
class QRectF;
class QButtonGroup;
class QTimer;

namespace kit::qt {

class grid_model;

// Lines appended to a read-only text view (a scrolling text window) go into its
// widget at most this often: a line after a quiet spell at once, the lines of a
// burst together. Every line is kept; the last of a burst go in with the next
// line written after the interval, at the next turn of the event loop, or when
// the program turns to the user (a read, a wait, anything modal).
constexpr int editor_interval_ms = 50;
// Tests: replaces the clock (ms) that spaces these updates; an empty function
// restores the steady clock. While a test's clock is set no wall-clock timer
// runs: the lines of a burst go in when the test's clock has moved on by the
// interval at a line written, or when the program turns to the user.
void set_editor_clock(std::function<std::int64_t()> clock);

// The widgets of one loaded dialog. Its content is built from the kit's record
// on first use, and then shown in a window of its own, as a window's client
// area, or as a page of its parent's tab control.
struct dialog_view {
  int id = 0;
  QPointer<QWidget> content;
  QPointer<QDialog> window;                  // while shown as a dialog
  std::map<int, QWidget*> widgets;           // by control
  std::map<int, grid_model*> grids;
  std::vector<QButtonGroup*> radio_groups;
  bool refreshing = false;                   // the kit is writing into the widgets
  QSize start_size;                          // the size a dialog window opens with
};

// Builds the content of a dialog from the kit's record.
void build_dialog(dialog_view& v);
// Writes the kit's value of one control (0: every control and the title) into its widget.
void refresh_field(dialog_view& v, int ctl);
// The view of a dialog, built on first use; nullptr when the dialog is not loaded.
dialog_view* view_of(int dlg);
// The control and dialog a widget stands for (0, 0 for none).
std::pair<int, int> field_of_widget(QWidget* w);

// The drawing layer's raster on QImage (installed with the back end).
void install_raster();
void uninstall_raster();
// Strokes a polyline antialiased with the pen (under the clip when given) into
// an RGB32 image as vertical strips cut at the given columns, the strips on the
// runner's threads: the picture of stroking it whole in one pass. False, with
// nothing drawn, for a line that strips do not draw (a dashed pen, x not one
// way, a point not finite, no clip area, an image of another kind).
bool stroke_in_strips(QImage& im, const QPolygonF& line, const QPen& pen, const QRectF* clip, const std::vector<int>& edges);
// The image of a drawing target (a window's handle), nullptr when none yet.
const QImage* target_image(int id);
// The canvas of a window, nullptr when its client area is a dialog or an editor.
QWidget* canvas_widget(int win);

// The OpenGL surfaces (kit::gl) in windows and dialog fields.
void install_gl();
void uninstall_gl();
// Whether w is, or holds, a GL surface drawn in a native window of its own
// (a real display): a widget's own picture leaves such a window out.
bool holds_native_gl(const QWidget* w);
// A window's client area becomes its drawing canvas again (the GL window goes).
void restore_canvas(int win);

// The width a window needs for its whole title in the window manager's frame
// (a bold title font, the window icon and the frame's buttons), in pixels.
int title_bar_width(const QWidget* w, const QString& title);

// Test access.
QWidget* dialog_widget(int dlg);
QWidget* field_widget(int dlg, int ctl);
QMainWindow* window_widget(int win);
// The menu-bar actions of a window that stand for command `cmd` (an item, or
// the opener of a submenu given a number), in menu order; none when unknown.
std::vector<QAction*> menu_actions(int win, int cmd);
// Help pages go to our own viewer even where the desktop has one.
void use_own_help_viewer(bool on);
QWidget* help_viewer_window();               // nullptr before the first page

}  // namespace kit::qt
