// qt_start: puts the kit on screen with Qt 6 Widgets. A GUI program's main calls
// install before its first kit call; tests leave it out and run on the model.
#pragma once
#include <string>

namespace kit::qt {

// Creates the application object when there is none (argc and argv as main
// received them) and installs the Qt back end for kit::gui::start.
void install(int& argc, char** argv);
// Installs the model again and deletes the windows the back end made.
void uninstall();

// A picture of a shown dialog, or of a window by its handle, as it stands on
// the screen (or the off-screen platform), written as PNG. False when there is
// no such dialog or window or the file cannot be written. For demos and tests.
bool save_dialog_picture(int dlg, const std::string& path);
bool save_window_picture(int win, const std::string& path);

}  // namespace kit::qt
