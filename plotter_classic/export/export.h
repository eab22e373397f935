// export: the plot description file (.vzf) and its template (.TPL), the
// plot-list file (.vmzr), and the pattern data files (XY, INSTRM_0,
// multicolumn, single scans, calculated curve), with the menu commands that
// open and save them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::exports {

// ---- Plot description file ----
// mode "save" (save dialog, .VZF), "PRF_template" (save dialog, .TPL, no
// file names or data) or "last" (last.vzf in the plotter's folder, or the
// current folder when that is blank; no dialog, no message). The file is
// written through a temporary and a rename; a failure is a box.
void save_as_vzf(std::string_view mode);
// The file's text as save_as_vzf writes it (tpl: the template).
std::string vzf_text(bool tpl);
// current_features and current_file_name of pattern n (working_directory
// becomes its folder for a plain pattern).
void get_plot_features(int n);
// Reads plot_file_name, or template_file_name for mode "TPL", into the state;
// read_ok 1 on success.
void lecture_fichier_vzf(std::string_view mode);
// k = 0: "PATTERN NUMBER NOT DEFINED !" and read_ok 0, else read_ok 1.
void check_pat_number(int k);

// ---- Plot-list file ----
void save_as_vmzr();
std::string vmzr_text();
// Reads plot_file_name; read_ok, reading_step the line that failed.
void lecture_fichier_vmzr();

// ---- Pattern data files ----
// mode "CMD": the command-file form (no dialog, no message, the name from
// plot_file_name, the range the runner set).
void save_as_xy_file(std::string_view mode);
void save_as_instrm_0_file(std::string_view mode);
void save_as_multi_file(std::string_view mode = {});
void save_as_single_scans();
void save_as_sup_file(int p);

// The save dialog of a writer: the path chosen, its default extension added
// when it holds no ".", working_directory its folder, remembered the path;
// empty after Cancel or a blank name.
std::string chosen_save_path(std::string_view title, std::string_view description, std::string_view pattern,
                             std::string_view extension, text& remembered);
// Writes content as the whole file (a temporary, then a rename); a failure
// is a box " ! Problem writing the <file> file !" and its log copy.
bool write_whole_file(const std::string& path, const std::string& content);

// ---- Profile-fitter input files ----
// The start of a constant-wavelength fit (the job of cw_diffraction_pv) as
// "old_ostrel_CWL.pik" in the current directory, and its text.
void save_as_ostrel_cwl_file();
std::string ostrel_cwl_text();
// The start of a time-of-flight fit (the job of tof_diffraction: range,
// conditions, d-to-TOF coefficient, the six globals, the background points
// and the plotter's fit_peak_count reflections, with their codes) as
// "old_ostrel_TOF.pik" in the current directory, and its text.
void save_as_ostrel_tof_file();
std::string ostrel_tof_text();

// ---- The plot as PostScript, HP-GL and a bitmap ----
// create_postscript_file, create_hpgl_file and create_bmp_file (the menu's
// exports) are declared with the services. The pieces below write one shared
// buffer (graphics_stream) that the command puts into its file through a
// temporary and a rename; a failure is the box "! Error opening the <name>
// file !" and no report. Positions are PostScript points or plotter units of
// the page that the command computed from the last redraw's frame.
void debut_fichier_ps(std::string_view bounding_box, bool eps = false);
void definition_new_font();
// The prolog's lines: a copy of four Times fonts with four codes re-mapped.
const std::vector<std::string>& postscript_prolog();
void positionnement_ps(float x, float y);
void ligne_ps(float x, float y);
void def_font_ps(std::string_view name, float size, float factor);
// "r g b " in three F5.2 fields and a blank (16 characters).
std::string conversion_vmzrcouleur_pscouleur(int colour);
// The body of a PostScript string: Å é è à ° blank ( ) and \ as octal escapes,
// at most 256 characters, an escape never cut.
std::string postscript_string(std::string_view text);
void ecrire_ps(std::string_view text);
void trace_cadre_ps();
void plot_ps();
void trace_symbole_ps(int marker, float size, int style);
void gestion_parties_cachees_ps(int n);
void trace_zero_difference_ps();
void ecrire_texte_ps();
void positionnement_hp(float x, float y);
void ligne_hp(float x, float y);
void ecrire_hp(std::string_view text);
void trace_cadre_hp();
void plot_hp();
void trace_symbole_hp(int marker, float size, int style);
void trace_zero_difference_hp();
void trace_ligne_horizontale_hp();
void trace_ligne_verticale_hp();
void ecrire_texte_hp();
std::string& graphics_stream();
// The PostScript frame of a page orientation (left, right, bottom, top).
void postscript_page_for_tests(bool landscape, float& X0, float& X1, float& Y0, float& Y1);
// The bitmap's width: 1024 frame_width / frame_height pixels (768 high).
int bitmap_width();

// The commands 110, 111, 116, 118-121, 123, 124, 706, 707.
void register_export_commands();

}  // namespace vexmira::exports
