// The settings file vexmira.set: its reader, and the reading of vexmira.dir
// that follows every reading.
#pragma once

namespace vexmira {

// Reads settings_file into the state (defaults where the file or a section
// is missing); show_messages 1 lets it warn (start-up), 0 keeps it quiet
// (re-initialisations).
void read_vexmira_set(int show_messages);
// The second half of the reader: programs, applications, web sites, the
// switches after a refinement run, the user files and the file kinds.
void read_vexmira_set_suite();
// The command line (up to three words): a file to load, "last", a command
// file or a buffer list; nothing without arguments.
void ligne_commande();

}  // namespace vexmira
