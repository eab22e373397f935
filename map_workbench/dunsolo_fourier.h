// dunsolo_fourier: the input dialog "Input Data" (116): a title and eight tab
// pages over the job state, checked page by page when OK is pressed.
#pragma once
#include <string_view>

namespace dunsolo {

// Without a page: a new job (every page empty). With one: the job's values,
// turned to that page (its dialog number; below 1 the first page). On return
// job_cancelled and job_modified tell what happened.
void gui_fourierdata();
void gui_fourierdata(int tab);

// The page handlers; the action's first letter: init, write, read, button,
// modify (the field in the last message, when it changed in place).
void dialogtab_datafile(std::string_view action);
void dialogtab_cellparam(std::string_view action);
void dialogtab_spacegroup(std::string_view action);
void dialogtab_fourierfft(std::string_view action);
void dialogtab_atoms(std::string_view action);
void dialogtab_reflections(std::string_view action);
void dialogtab_searchpeaks(std::string_view action);
void dialogtab_listinfo(std::string_view action);

}  // namespace dunsolo
