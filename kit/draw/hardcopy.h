// hardcopy: a program's picture into a graphics file or onto the printer.
//
//   if (hardcopy::begin(hardcopy::driver::postscript, "plot.ps")) {
//     redraw();              // the usual drawing calls, bitmaps and all
//     hardcopy::end();       // writes the file
//   }
//
// Between begin and end every drawing target the program selects is the
// hard-copy page (kit::draw's page), so a redraw that draws into a bitmap and
// puts it into the window lands whole on the page. end() replays the page's
// display list through our own writers (PostScript, SVG) or writes its pixels
// (PNG, BMP). The drivers this system has no writer for answer with
// "<name> output is not available on this system".
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kit/draw/draw.h"

namespace kit::hardcopy {

// The kit's driver numbers.
enum class driver { postscript = 2, svg = 3, bitmap = 6, dxf = 8, cgm = 9, printer = 10, metafile = 11 };
struct options {
  // Output size in pixels; 0: the main window's client size (1200 x 800
  // without one), a single one given: the other keeps the window's aspect.
  int width = 0, height = 0;
  // A dark background prints light: a picture whose background (its first
  // clear) is dark gets a white background, and its white lines turn black.
  bool light_background = true;
};
// Opens the page; false (nothing open, the reason in message()) for a driver
// without a writer, an empty file name, or a hard copy already open. The
// bitmap driver writes BMP for a ".bmp" file, else PNG. The printer writes a
// PDF page for a ".pdf" file where the back end can (Qt), else PostScript to
// the file given (the system's print queue takes files).
bool begin(driver d, std::string_view path, const options& o = {});
bool active();
// Writes the file and closes the page; false (with message()) when it cannot be written.
bool end();
// Closes the page without writing.
void cancel();
const std::string& message();

// The writers, on any display list of a w x h pixel picture.
std::string postscript(const draw::display_list& list, int w, int h, bool light_background = true);
std::string svg(const draw::display_list& list, int w, int h, bool light_background = true);

// The options dialog: a file chooser for the driver's files; a blank name
// shows "Incorrect Filename" and gives nullopt, as a cancel does.
std::optional<std::string> options_dialog(driver d, std::string_view initial = {});

// A text file printed as PostScript (Courier, 10 points, 60 lines a page).
bool print_text_file(const std::string& text_path, const std::string& ps_path);

}  // namespace kit::hardcopy
