// menu_file: the File and Edit commands of the workbench and the file check
// that turns a file name into the job's folder, code, name and kind.
#pragma once

namespace dunsolo {

// Takes the name in job.code_name (possibly with a folder); fills work_dir,
// code_name, inp_name / bin_name / asc_name and file_kind. The kind comes from
// the extension after the last "." of the file name, in any letter case.
// job_error is 0 on success.
void file_validation();

void menu_f_new();
void menu_f_open();
void menu_f_save();
void menu_f_printfile();

void menu_e_title();
void menu_e_datafile();
void menu_e_cell();
void menu_e_space();
void menu_e_atoms();
void menu_e_listinfo();
void menu_e_fourier();
void menu_e_reflec();
void menu_e_search();

// The Edit pop-up with its nine commands; the Calculations pop-up (its two
// commands keep their own states).
void enable_edit_menu(bool on);
void enable_calc_menu(bool on);

}  // namespace dunsolo
