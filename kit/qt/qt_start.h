// qt_start: puts the kit on screen with Qt 6 Widgets. A GUI program's main calls
// install before its first kit call; tests leave it out and run on the model.
#pragma once

namespace kit::qt {

// Creates the application object when there is none (argc and argv as main
// received them) and installs the Qt back end for kit::gui::start.
void install(int& argc, char** argv);
// Installs the model again and deletes the windows the back end made.
void uninstall();

}  // namespace kit::qt
