// menu_help: the help page and the About box.
#pragma once

namespace dunsolo {

// Opens <suite_dir>/docs/dunsolo.htm in the help viewer; nothing without a suite folder.
void menu_h_help();
// Dialog 113 with the version and the release date.
void menu_h_about();

}  // namespace dunsolo
