// menu_calc: the Calculations menu: running Dunsil on the job's control file
// and the viewer of the listing it wrote.
#pragma once
#include <string>
#include <vector>

namespace dunsolo {

// Runs Dunsil on the control file, hidden and waiting, in the control file's
// folder, while the windows stay painted. run_done on success; a program
// that cannot be started or a run that ends in error sets job_error.
void menu_c_dunsil();
// Shows the listing of the control file's run in the child window "View of
// calculations" (opened once, reused while it is open).
void menu_c_visual();

// The argument vector of the run: "dunsil" and the control file's name.
std::vector<std::string> dunsil_command();

// Box of a suite program that could not be started.
void program_missing_box(const std::string& program);

}  // namespace dunsolo
