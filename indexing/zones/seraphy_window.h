// seraphy_window: Seraphy in its window on the kit's call-back layer: the
// scrolling main window shows the progress lines and reads the RETURN waits.
#pragma once
#include <string>

namespace seraphy {

// Opens the main window ("Seraphy", Courier 8) and runs the program on the
// folder's files. Returns the program's status.
int seraphy_window_main(const std::string& dir, int threads = 0);

}  // namespace seraphy
