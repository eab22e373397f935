// qt_start: puts the kit on screen with Qt 6 Widgets. A GUI program's main calls
// install before its first kit call; tests leave it out and run on the model.
#pragma once
#include <string>

namespace kit::qt {

// Creates the application object when there is none (argc and argv as main
// received them) and installs the Qt back end for kit::gui::start.
void install(int& argc, char** argv);
// Writes what a window shows (frame contents, menus and all) as an image
// file, PNG unless the name asks for another kind; false for a window the
// back end does not show or a file that cannot be written.
bool save_window_picture(int win, const std::string& path);
// Installs the model again and deletes the windows the back end made.
void uninstall();

}  // namespace kit::qt
