// muldex_window: Muldex in its scrolling window on the kit's call-back layer.
#pragma once
#include <string_view>

#include "superstructure/muldex.h"

// The window's io: lines shown in the scrolling window "Muldex" (a Courier
// font), lines typed in its input field, the kit's file chooser and the
// process clock. Opens the main window (its handle into window_handle when given).
muldex_io muldex_window_io(int* window_handle = nullptr);
// Opens the window and runs the program on the argument (blank: the chooser).
int muldex_window_main(std::string_view argument);
