// orbst_main: Vexmira-2006's main program: start-up, the message loop that
// hands each message to the handler of its window, and the end.
#pragma once

namespace vexmira2006 {

// MAIN: returns the program's exit status when the shutdown sequence (or a
// stop with a fault) ends it. init_command_line and kit::os::init come first.
int MAIN();
// Start-up up to the message loop (the demo's picture and the tests).
void startup();
// The main window as start-up opens it (after init_configure: its title is the
// program's name and version): 800 x 600, the main menu, the tool bar, the
// status bar in five parts.
void open_main_window();
// The message loop until the program stops; returns its status.
int message_loop();

}  // namespace vexmira2006
