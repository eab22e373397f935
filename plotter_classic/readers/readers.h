// readers: the older plotter's pattern readers. Each reads unit 1, opened by
// the dispatcher and standing after the file's leading comment lines, into
// the pattern store of vexmira_params, and leaves read_ok 1 or 0. Lines end
// at LF, CR LF or a lone CR.
#pragma once
#include <cstdint>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "base/fortran_read.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::readers {

// The free-format "X,Y data" files: one, two (X Y), three (X Y sigma) or more
// columns (X and one Y per pattern), with the XYDATA, GENERAL and IGOR (.int),
// .chi and dashed-line headers.
void lecture_fichier_format1();

// The copy of pattern n after its read (tmp_x, tmp_y, tmp_sigY, npts, the
// kind of data, the title, the file): get_data_file_features puts it back.
void copy_current_pattern(int n);

// The axis legends from the kind of data, unless fixed_legends.
void definition_legendes();

// Skips the leading comment lines of the unit (blank, "!", "#" or "REM"
// first): the unit is opened again on file_name and stands at the first other
// line. read_ok 0 after a read error.
void lecture_lignes_commentaires(int unit, std::string_view file_name);

// The box (and log line) asking for a larger MaxPoints; one per call.
void increase_maxpoints();

// The next line of the unit with a lone CR taken as a line end too; false at
// the end of the file. Opening or closing the unit through the two calls
// below forgets the pieces held back.
bool read_unit_line(int unit, std::string& line);
// The same with the whole line, however long.
bool read_unit_line_whole(int unit, std::string& line);
bool reopen_unit(int unit, std::string_view file_name);
void close_unit(int unit);
// A line read is given back: the next read_unit_line returns it again.
void unread_line(int unit, std::string line);
// The number of lines the unit has delivered since it was opened.
int line_number(int unit);
// The longest line a pattern file may hold: no record of any format comes
// near it (an XRDML scan on one line is some megabytes).
constexpr std::size_t longest_line = 16u << 20;
// The first fault that makes a file no text file of patterns, read in pieces
// up to it (never the whole of a large file): a NUL byte after its first line
// (an instrument may pad its title with them) or a line of more than
// max_line bytes. Empty when there is none, else the reason with its line.
std::string text_file_fault(std::string_view file_name, std::size_t max_line = longest_line);
// The refusal of such a file before its read: the fault in the box titled
// "ERROR in file " and the file, read_ok 0, unit 1 closed; false when the
// file has no such fault.
bool refuse_no_text_file(std::string_view file_name);
// The refusal of a path where no regular file stands (a folder, a FIFO, a
// device), before anything opens it: the box "! <name> is a folder, not a
// file !", read_ok 0; false when the path is a file or nothing is there.
bool refuse_not_a_file(std::string_view file_name);
// The refusal of a value that is not a number of single precision: NaN,
// infinite, or beyond 3.4E38 as read ("1e39").
inline constexpr std::string_view not_single_message =
    "! A value is not a number of single precision (NaN, infinite or beyond 3.4E38) !";
// The refusal of a step of zero or below where the points are built from the
// start and the step: they would run down past zero.
inline constexpr std::string_view zero_step_message = "! The step is zero or below !";
// The first line (1-based, lines ended as read_unit_line ends them) of the
// file holding such a value; 0 when none does.
int line_of_value_not_finite(std::string_view file_name);
// Whether that line of the file holds such a value.
bool line_holds_value_not_finite(std::string_view file_name, int line);
// A read error of the file being read (data_file_name): the message in the
// box titled "ERROR in file " and the file, "Line n of the file" after it
// when line > 0; read_ok 0. A line holding a value that is not a number of
// single precision gives not_single_message in the message's place.
void report_read_error(std::string_view message, int line);
// For readers with a box of their own: when that line of the file being read
// holds such a value, its refusal as report_read_error gives it, and true.
bool refuse_value_not_finite(int line);

// The fields of a reflection record (H_ref) by name.
namespace ref {
inline std::int32_t& hkl_code(reflection_entry& r) { return r.i[0]; }
inline std::int32_t& kvec_number(reflection_entry& r) { return r.i[1]; }
inline std::int32_t& phase_number(reflection_entry& r) { return r.i[2]; }
inline std::int32_t& wave_id(reflection_entry& r) { return r.i[3]; }
inline float& wavelength(reflection_entry& r) { return r.r[0]; }
inline std::int32_t phase_number(const reflection_entry& r) { return r.i[2]; }
}  // namespace ref

// The packed reflection code of layout-1 .prf files: h, k, l (-128..127),
// the wavelength component and the phase (1 to 16; 9 to 16 as negative codes).
struct hkl_fields {
  int h = 0, k = 0, l = 0, wave = 0, phase = 0;
};
hkl_fields decode_hkl_code(int code);

// The refinement program's .prf in its four forms (Igor text, layout 1,
// single crystal, layouts 3 and -3), read from unit 1 opened by the
// dispatcher; sets the plot X window and the difference curve on success.
void lecture_fichier_prf();
// The profile files of Jana2000 (102), Rietan-2000 (103, Igor waves) and
// Debvin (104); the GSAS binary profile is refused.
void lecture_fichier_jana2000_prf();
void lecture_fichier_rietan2000_pat();
void lecture_fichier_debvin_gra();
void lecture_fichier_binaire_gsas();
// Growth of H_ref to m records at least; keep: the records held are copied
// (a reader that learns its count as it goes). A failure shows its box and
// leaves the old records, read_ok 0.
bool grow_reflections(int m, bool keep = false);
// Powder CIF profiles: the number of diffractograms of the file (unit 1
// opened again on data_file_name, standing at the first), then one
// diffractogram per call of lecture_fichier_cif_profile (readers_services.h).
void lecture_fichier_cif_profile_nb_pattern();
// The plot-type dialog of single-crystal .prf files ("Select your plot type:").
void select_plot_type();
// While kept, a single-crystal file takes the plot type set before (one of
// plot_f2, plot_i_sinthl, plot_flipping) without the dialog, as a reload does.
void keep_single_crystal_plot_type(bool keep);
// The single-crystal points by increasing X (a stable sort: equal X keep
// their order), with their reflection records.
void sort_single_crystal_data();
// "! Erroneous format!" titled with the file; read_ok 0.
void trash_erroneous_format();
// The size and write time of the profile file just read (prf_write_time), and
// whether the file of record 1 on disk now has others.
void take_profile_stamp();
bool profile_file_changed();
// The live reload of a mouse move: a changed .prf is read again once its size
// and time are the same at two moves running (a finished file), without the
// plot-type dialog; true when it was read (the caller redraws). A failed
// read keeps the store, the plot and the old time, and that version of the
// file is not tried again.
bool reload_changed_profile();

// Profile format 100: the plotter's own fitter's .OSZ file into patterns 1 to
// 5 (observed, calculated, difference, background; the peaks) and
// Profile_parameter (intensity, FWHM, eta of each peak).
void lecture_fichier_osz();

// The reflection list text file: positions and labels into the spare column.
void read_reflections_file();

// ---- Instrument-code, GSAS and vendor readers ----
// Formats 2 to 8, 10 and 14: the refinement program's instrument codes.
void lecture_fichier_instrm0();
void lecture_fichier_instrm1();
void lecture_fichier_instrm3();
void lecture_fichier_instrm4();
void lecture_fichier_instrm5();
void lecture_fichier_instrm6();
void lecture_fichier_instrm8();
void lecture_fichier_instrm11();
void lecture_fichier_instrm14();
// Format 11: one pattern a bank from nb_patterns on.
void read_gsas();
// Format 12 (CPI), 15 (Rigaku RINT .txt, .asc) and 13 (PANalytical .udf,
// .jcp, .csv, .xrdml; the older Philips scans, a pattern a scan, without
// extension).
void data_cpi();
void data_rigaku_txt();
void data_rigaku_asc();
void data_panalytical_udf();
void data_panalytical_jcp();
void data_panalytical_csv();
void data_panalytical_xrdml();
void data_old_philips();

// ---- Raw detector files ----
// Format 51: the ESRF multi-analyser file, one pattern an analyser from
// pattern 1 on (nb_patterns set to their number).
void data_esrf_multi_analysers();
// Format 52: the 8R5 multi-counter file; counters in: 50, out: 50 or 20 (the
// shifts line 5 holds). One pattern a counter from pattern 1 on.
void read_8r5(int& counters);
// Format 53: the QKD file of seven groups of ten counters (70 patterns).
void read_qkd();
// Format 54 (H73/H53: 400 or 800 points) and 55 (2R7) into pattern nb_patterns.
void data_h73_h53();
void read_2r7();

// ---- Microstructure files (lecture_mic_file and the conversions are services) ----
// Into pattern nb_patterns: .MIC (d* and beta*, indices), .IPC (19 values, or
// 22 with h k l), .WHP/.ASS (X Y, or X Y h k l); under ass_plot the .MIC and
// .IPC points become size-strain coordinates.
void lecture_fichier_zqpmic();
void lecture_fichier_ipc();
void lecture_fichier_whp_ass();

// ---- UXD scans and single-crystal scans ----
// Formats 9 ("single": the first scan into the pattern counted) and 56
// ("multi": every scan, a pattern each, after the patterns held).
void data_socabim(std::string_view mode);
// Format 57: the 2R9 scans of the file, a pattern a scan; a file of several
// scans makes the store again for them first.
void read_2r9();
// Pattern current_pattern becomes the scan shown (selection, legend, X range,
// the copy of the current pattern).
void get_num_file_on_screen_features();
// The list of scan labels ("Select reflexion to plot:"): n the number of the
// scan picked and dialog_ok 1, else dialog_ok 0.
void select_hkl_dialog_box(int& n);
// The "Stop HKLrama" button: the box closed, hklrama_stop set.
int proc_stop_hklrama();
// The one-button box of the animated browsing: its dialog and button.
constexpr int hklrama_box_dialog = 8900;
constexpr int hklrama_stop_button = 1001;

// Steps the readers of one pattern share.
// sqrt(|y|), 1.0 when that is at most 1.0E-5.
float plain_sigma(float y);
// The point count of a start, a step and an end: int((end - start) / step +
// 1.5); 0 when the step is not above 0 or the count is no number or passes
// the largest integer.
int points_of_range(float start, float step, float end);
// A scan's 2theta range, first (read at first_line) to last (at last_line):
// false, refused at the line, when last lies before first ("! The 2theta
// range ends before it starts !") or either outside -180 to 180 degrees, what
// a diffractometer gives ("! 2theta x lies outside -180 to 180 degrees !").
// NaN passes: the check of values that are not finite names it.
bool two_theta_range_sound(float first, int first_line, float last, int last_line);
// A reader's own refusal: the box titled with data_file_name (title given:
// that one), the log copy, read_ok 0.
void refuse_read(std::string_view text, std::string_view log_text);
void refuse_read_titled(std::string_view text, std::string_view title, std::string_view log_text);
// The refusal of a file whose banks or scans ("banks", "scans") do not fit
// in the store: "! The file holds more banks than the store has room for
// (Max_Patterns = m) !" titled as given, read_ok 0.
void refuse_more_patterns(std::string_view what, std::string_view title);
// The next line of the unit as a header line; false (its message shown with
// the line number) at the end of the file.
bool header_line(std::string& line, std::string_view message);
// Free-format values from the next line on (spanning lines as they need);
// false, message shown, when they do not read or the file ends first.
bool header_values(std::span<const ritem> items, std::string_view message);
// n free-format values from the next line on into out; false, with a box
// naming the line, when one does not read or the file ends first.
bool free_block(std::vector<float>& out, int n);
// Lines of per_line groups in a fixed layout (one line: "(10(F2.0,F6.0))"),
// width values a group, n groups in all, into the columns of out; false, with
// a box naming the line, at a bad field or the end of the file.
bool fixed_block(std::string_view layout, int per_line, int n, std::vector<std::vector<float>*> out);

}  // namespace vexmira::readers
