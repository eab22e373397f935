// The settings writer (after a question, the old file kept as .bak) and the
// choice of another settings file.
#include <algorithm>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {

// A formatted line without its line end, its numbers kept apart: a value too
// wide for its field is written in the narrowest field that holds it with a
// blank before it, so that the reader takes back the value the program holds.
template <class... A>
std::string fl(std::string_view layout, const A&... a) {
  // In plain Fortran a value that overflows its field prints as asterisks, which no reader can
  // take back. With F6.3, 0.5 fits as 0.500, but 123.456 needs seven columns, and that is the case
  // ffmt_apart is used for.
  return macros::line_of(ffmt_apart(layout, a...));
}

// Returns a string of its own, so the result can be joined with + and kept after the call.
std::string tr(const text& t) { return std::string(t.trimmed()); }
std::string colour(int c) { return macros::get_rgb_color(c); }
// Only the value 1 counts as on; 0, 2 or -1 all give N.
std::string yes_no(int on) { return on == 1 ? "Y" : "N"; }

// A label right-adjusted in n columns (cut to n when longer).
std::string right(std::string s, std::size_t n) {
  // The cut must come first: n - s.size() is unsigned and would wrap to a huge count for a longer
  // string. What is kept is the left part.
  if (s.size() > n) s.resize(n);
  return std::string(n - s.size(), ' ') + s;
}

// A text item of a list-directed read: quoted when it holds a blank or comma.
std::string item(const std::string& s) {
  // A slash ends a list-directed read and a blank or comma splits the item, so these force quotes.
  // An empty string is written as a pair of quotes, so that the item still has its place on the
  // line.
  return s.find_first_of(" ,/") == std::string::npos && !s.empty() ? s : "\"" + s + "\"";
}

std::string plot_line(int n, const plot_features& f) {
  return fl("(I3,1X,A16,6X,I3,6X,F4.1,6X,I2,10X,I2)", n, colour(f.colour), f.marker, f.size, f.style, f.pen_width);
}

// The whole settings file from the state.
std::string settings_text() {
  auto& p = vexmira_params;
  std::vector<std::string> o;
  // Lines are collected without line ends; the loop at the end of the function trims and joins
  // them. An entry must therefore not bring its own newline.
  auto put = [&](std::string l) { o.push_back(std::move(l)); };
  auto blank = [&] { o.emplace_back(); };

  put(std::string(47, '*'));
  put("*" + std::string(45, ' ') + "*");
  put("*       V e x m i r a   s e t t i n g s       *");
  put("*" + std::string(45, ' ') + "*");
  put(std::string(47, '*'));
  blank();
  put("[MAIN WINDOW POSITION AND SIZE]");
  put(fl("(4X,4(1X,F6.3))", p.main_window_x, p.main_window_y, p.main_window_width, p.main_window_height));
  blank();
  put("[LOG FILE]");
  put("  " + yes_no(p.log_file_on));
  put("[HELP FILES]");
  // The program name goes through item because it shares the line with the Y or N and may hold
  // blanks. An empty name still leaves a quoted item.
  put("  " + yes_no(p.help_files_on) + "  " + item(tr(p.help_program)));
  blank();
  put("[DIMENSIONS OF ARRAYS]");
  put(fl("(A,I5,A)", " Max_Patterns = ", p.Max_Patterns, "    ! max. number of patterns"));
  put(fl("(A,I5,A)", " Max_Points   = ", p.Max_Points, "    ! max. number of data points"));
  put(fl("(A,I5,A)", " Max_Refl     = ", p.Max_Refl, "    ! max. number of Bragg reflexions"));
  blank();
  put("[SIGMA ARRAYS]");
  put("     " + yes_no(p.sigma_arrays_on));
  blank();
  put("[SHIFT AND OFFSET]");
  put(fl("(A,F12.5)", "shift_x = ", p.shift_x));
  put(fl("(A,F12.5)", "shift_y = ", p.shift_y));
  put(fl("(A,F12.5)", "offset_x = ", p.offset_x));
  put(fl("(A,F12.5)", "offset_y = ", p.offset_y));
  blank();
  blank();
  put("[PEAK SEARCH DETECTION THRESHOLDS]");
  put(fl("(5X,2(1X,F6.3))", p.peak_threshold, p.shoulder_threshold));
  blank();
  put("[BACKGROUND THRESHOLD]");
  put(fl("(5X,1X,F6.3)", p.background_threshold));
  blank();

  put("[RUN PROGRAMS]");
  // One row per fixed program. The path is a pointer to member, so the table holds no values
  // itself: the text is fetched from the state when the line is written. The slot is the index
  // given to p.version.
  struct named {
    const char* label;
    text params::*path;
    const char* comment;
    int slot;
  };
  // Every named program the reader takes, ZQP_CONSOLE and PENDRASK too.
  const named programs[] = {
      {" Quorvel = ", &params::quorvel_program, "    ! Quorvel program  ", 1},
      {" ZQP_console = ", &params::zqp_console_program, "    ! Quorvel console program  ", 2},
      {"      Edit = ", &params::editor_program, "    ! My favorite editor", 3},
      {"    Bextral = ", &params::bextral_program, "    ! Bextral program    ", 4},
      {" Muldex = ", &params::muldex_program, "    ! Muldex program ", 5},
      {"     Plinnar = ", &params::plinnar_program, "    ! Plinnar program   ", 6},
      {"     Seraphy = ", &params::seraphy_program, "    ! Seraphy program     ", 7},
      {" Pendrask = ", &params::pendrask_program, "    ! Pendrask program  ", 8},
  };
  // A program without a path gets no line at all, so its label and version are missing from the
  // file too.
  for (const named& n : programs) {
    const std::string path = tr(p.*n.path);
    if (path.empty()) continue;
    // Every label ends in " = ", so adjusting to 16 columns makes all paths start in column 17.
    // For example " Quorvel = " has 11 characters and gets five more blanks in front.
    put(right(n.label, 16) + path + n.comment + "  !  " + tr(p.version(n.slot)));
  }
  // The name takes 13 columns and " = " three more, which gives the same 16 as the fixed programs;
  // longer names are cut. Versions start at slot 11 for k = 1, clear of slots 1 to 8 used above.
  for (int k = 1; k <= p.nb_user_progr; ++k)
    put(right(tr(p.user_progr_name(k)), 13) + " = " + tr(p.user_progr(k)) + "  ! " + tr(p.user_progr_help(k)) + "  !  " +
        tr(p.version(10 + k)));
  blank();
  put("[SYSTEM APPLICATIONS]");
  // Unlike the programs above, these six lines are written even when the path is empty.
  put("Browser          = " + tr(p.browser_program));
  put("PostScriptViewer = " + tr(p.postscript_viewer));
  put("PDFreader        = " + tr(p.pdf_reader));
  put("BMPviewer        = " + tr(p.bmp_viewer));
  put("HGLviewer        = " + tr(p.hgl_viewer));
  put("CIFviewer        = " + tr(p.cif_viewer));
  if (p.nb_web_sites >= 1) {
    blank();
    put("[WEB SITES]");
    // Site names are cut to 16 characters but not padded, so the equals signs need not line up.
    for (int k = 1; k <= p.nb_web_sites; ++k)
      put(std::string(p.web_site_name(k).trimmed().substr(0, 16)) + " = " + tr(p.web_site_address(k)) + " ! " +
          tr(p.web_site_comment(k)));
  }
  blank();
  put("[AFTER QUORVEL RUN]");
  // Three words, one per choice. The second word covers two flags, and edit_pcr wins: with both
  // flags at 1 only edit_pcr is written, and edit_new needs the first flag to be something other
  // than 1.
  put(std::string("  ") + (p.plot_prf_after_run == 1 ? "plot_prf" : "no_plot_prf") + "  " +
      (p.after_run_edit_pcr == 1 ? "edit_pcr" : p.edit_new_after_run == 1 ? "edit_new" : "no_edit_pcr") + "  " +
      (p.draw_zvt_after_run == 1 ? "draw_zvt" : "no_draw_zvt"));
  blank();
  if (p.nb_user_files >= 1) {
    blank();
    put("[EDIT FILES]");
    put("!    extension                            type");
    // At most four lines go out: a count of 6 still writes entries 1 to 4.
    for (int k = 1; k <= std::min(p.nb_user_files, 4); ++k)
      put("     " + tr(p.user_file_extension(k)) + "         !" + tr(p.user_file_type(k)));
    blank();
  }
  // A line for every entry of the store: the patterns in memory with their
  // attributes of now, the others as the settings gave them.
  blank();
  put("[PATTERNS PLOT OPTIONS]");
  put("! n     color             marker    size    style    pen_width");
  for (int k = 1; k <= p.pattern_features_in_setting_file.size(); ++k)
    put(plot_line(k, k <= p.nb_patterns && k <= p.pattern_features.size() ? p.pattern_features(k)
                                                                          : p.pattern_features_in_setting_file(k)));
  blank();
  put("[PRF PLOT OPTIONS]");
  put("! n     color             marker    size    style   pen_width");
  for (int k = 1; k <= 4; ++k) put(plot_line(k, p.PRF_attern_features(k)));
  // Flags are brought down to 0 or 1 here, so any other value held in memory is written as 0.
  put("write_Y_negative_graduations=" + std::to_string(p.write_Y_negative_graduations == 1 ? 1 : 0));
  put("write_PRF_filename=" + std::to_string(p.write_PRF_filename == 1 ? 1 : 0));
  blank();
  put("[OSZ PLOT OPTIONS]");
  put("! n     color             marker    size    style   pen_width");
  // The working copies hold four curves; the fifth stays as read.
  for (int k = 1; k <= 5; ++k) put(plot_line(k, k <= 4 ? p.OSZ_attern_features(k) : p.set_OSZ_pattern(k)));
  blank();
  put("[GRID]");
  put(fl("(1X,2I3)", p.x_grid == 1 ? 1 : 0, p.y_grid == 1 ? 1 : 0));
  blank();
  put("[GRADUATIONS]");
  // An automatic axis is written as 0 major intervals. If x is automatic and its count is 5, the
  // file gets 0 and the 5 is not kept. The minor counts are written as they are.
  put(fl("(1X,4I3)", p.auto_x_graduations == 1 ? 0 : p.nb_major_x_intervals,
           p.auto_y_graduations == 1 ? 0 : p.nb_major_y_intervals, p.nb_minor_x_intervals, p.nb_minor_y_intervals));
  blank();
  put("[TEXT COLORS]");
  put("  main title:      " + colour(p.main_legend_colour));
  put("  X legend:        " + colour(p.x_legend_colour));
  put("  Y legend:        " + colour(p.y_legend_colour));
  put("  X graduations:   " + colour(p.x_graduations_color));
  put("  Y graduations:   " + colour(p.y_graduations_color));
  put("  indices:         " + colour(p.hkl_colour));
  for (const std::string& l : text_font_lines("set")) put(l);
  blank();
  put("[LEGENDS POSITIONS AND ROTATION]");
  // Shared by the four lines below: two positions, then the angle. Each label is 17 characters
  // long, so the numbers stand in the same columns; keep that length when changing a label.
  const std::string layout = "(A,2(1X,F6.3),1X,F5.1)";
  put(fl(layout, "   X legend:     ", p.x_legend_x, p.x_legend_y, p.x_legend_angle));
  put(fl(layout, "   Y legend:     ", p.y_legend_x, p.y_legend_y, p.y_legend_angle));
  put(fl(layout, " main title:     ", p.main_legend_x, p.main_legend_y, p.main_legend_angle));
  put(fl(layout, "files names:     ", p.file_names_x, p.file_names_y, p.file_names_angle));
  blank();
  blank();
  // The width the user set (the frame commands move it); the layout's own
  // frame_width stays at its start value.
  put("[FRAME WIDTH (0.2-0.8)]");
  put(fl("(2X,F5.2)", p.set_frame_width));
  blank();
  put("[FRAME FEATURES]");
  // No labels on this line, so only the order tells the nine values apart: five thicknesses
  // (frame, major x, major y, minor x, minor y), then four lengths in the same axis order.
  put(fl("(9(2X,I3))", p.frame_line_thickness, p.major_x_tic_thickness, p.major_y_tic_thickness,
           p.minor_x_tic_thickness, p.minor_y_tic_thickness, p.major_x_tic_length, p.major_y_tic_length,
           p.minor_x_tic_length, p.minor_y_tic_length));
  blank();
  put("[MY WAVELENGTHS (A)]");
  put(fl("(2X,4(1X,F8.5))", p.lambda1, p.lambda2, p.lambda_ratio, p.my_wavelength_4));
  blank();
  put("[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]");
  put("! HG**2= U.tan**2(theta) + V.tan(theta) + W");
  put("! HL   = X.tan(theta) + Y/cos(theta) + Z");
  // The field count carries IRESO: three or four values -2, six 1; none
  // without resolution parameters.
  if (p.resolution_given == 1) {
    // The short forms have no place for X and Y, so both must be exactly zero or their values
    // would be lost. With Z also zero three values are written, otherwise Z goes in as the fourth.
    if (p.ireso == -2 && p.x_inst == 0 && p.y_inst == 0)
      put(p.z_inst == 0 ? fl("(2X,3(1X,F7.4))", p.u_inst, p.v_inst, p.w_inst)
                        : fl("(2X,4(1X,F7.4))", p.u_inst, p.v_inst, p.w_inst, p.z_inst));
    else
      put(fl("(2X,6(1X,F7.4))", p.u_inst, p.v_inst, p.w_inst, p.x_inst, p.y_inst, p.z_inst));
  }
  // Without a file name the whole section is left out, heading included.
  if (!tr(p.irf_file).empty()) {
    blank();
    put("[MY IRF FILE (IRESO  IRF file name)]");
    put(fl("(I3,5X,A)", p.ireso, item(tr(p.irf_file))));
    blank();
  }
  blank();
  put("[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]");
  put(" " + yes_no(p.intrinsic_profile));
  blank();
  put("[DATA FILES EXTENSIONS]");
  put("! format_number   extension                            type");
  for (int k = 1; k <= 15; ++k) {
    std::string l = fl("(5X,I3,5X,A)", k, tr(p.vexmira_data_file(k).filter));
    // Pads to 49 columns so that the "!" falls in column 50. An extension of five characters gives
    // 18 columns and gets 31 blanks; a line already longer is not cut.
    if (l.size() < 49) l.resize(49, ' ');
    put(l + "! " + macros::left_adjusted(tr(p.vexmira_data_file(k).type)));
  }
  blank();
  // The default formats the reader takes: data, raw data, profile file.
  put(fl("(A,I2,A)", "[MY DEFAULT FORMAT (1-", 15, ")]"));
  {
    std::string l = fl("(2X,I2)", p.default_format);
    int raw = p.default_raw_format;
    // Position 3 becomes 53. Values from 50 to 57 are already format numbers and pass unchanged.
    if (raw >= 1 && raw <= 7) raw += 50;   // the dialog keeps its position 1-7
    int profile = p.default_rietveld_format;
    // Position 3 becomes 102 and position 6 becomes 105. Position 1 is not shifted, so it falls
    // outside the range tested below and no profile number is written.
    if (profile >= 2 && profile <= 6) profile += 99;   // the dialog keeps its position 1-6
    // The numbers are known by their place on the line, so the profile may only follow a raw
    // format. Values 4, 2 and 3 give 4, 52 and 102; a raw format outside 50 to 57 leaves the data
    // format alone on the line.
    if (raw >= 50 && raw <= 57) {
      l += fl("(2X,I3)", raw);
      if (profile >= 101 && profile <= 106) l += fl("(2X,I3)", profile);
    }
    put(l);
  }
  blank();
  put("[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]");
  put(fl("(3(2X,I3))", p.dat_command_line_format, p.prf_command_line_format, p.uxd_command_line_format));
  blank();
  put("[BACKGROUND SCREEN]");
  put("  background screen color: " + colour(p.screen_background_colour));
  put("  background text color:   " + colour(p.text_background_colour));
  put("  background plot color:   " + colour(p.plot_background_colour));
  put("  plot frame color:        " + colour(p.plot_frame_color));
  blank();
  blank();
  put("[EXCLUDED REGION COLOR]");
  put(" " + colour(p.excluded_region_colour));
  std::string all;
  // Trailing blanks go, so an empty viewer path ends at its equals sign. Each entry gets one
  // newline, the last included, and an empty entry becomes an empty line.
  for (const std::string& l : o) all += std::string(trim_right(l)) + "\n";
  return all;
}

}  // namespace

// Asks first, copies the present file to the backup, then replaces it with the text built from the
// state and reports the result.
void save_vexmira_setup() {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box("Do you want to save settings ? ", "", 4 + 32);
  // Any answer but 6 leaves before a file is touched. The test must come before the next message
  // box, which overwrites message_answer.
  if (p.message_answer != 6) return;
  const std::string file = tr(p.settings_file);
  if (kit::os::file_exists(file)) {
    // The last four characters are replaced: vexmira.set becomes vexmira.bak. The length test
    // keeps size() - 4 from wrapping on a shorter name.
    const std::string backup = (file.size() > 4 ? file.substr(0, file.size() - 4) : std::string()) + ".bak";
    // The copy has to precede the replacement, or the backup would hold the new text. Its result
    // only goes to io_status; the save continues either way.
    p.io_status = kit::os::copy_file(file, backup) ? 0 : 1;
  }
  // The text is complete before replace_file is called. On failure the message is shown, and
  // logged if the log is on, and the return skips the success message.
  if (!kit::os::replace_file(file, settings_text())) {
    const std::string message = "! The settings file " + file + " cannot be written: it is left as it was !";
    p.message_answer = kit::rw::message_box(message, "Save Vexmira settings: ");
    if (p.log_file_on == 1) log_message(message);
    return;
  }
  // The folder serves only the message: it is what stands before vexmira.set, matched in exact
  // case. When the name is not found the folder stays empty, because npos as a length would take
  // the whole path.
  const auto at = file.find("vexmira.set");
  std::string folder = at == std::string::npos ? std::string() : std::string(trim_right(file.substr(0, at)));
  if (folder.size() > 220) folder.resize(220);
  p.message_text = "Vexmira.set file has been saved in " + folder + " folder.";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "Save Vexmira settings: ");
}

void open_settings_file() {
  auto& p = vexmira_params;
  const auto chosen = kit::rw::get_open_file_name("Select a Vexmira setting file:", "", {{"Vexmira settings file", "*.set"}}, true);
  // A cancelled choice leaves the settings file name and the state as they were.
  if (!chosen) return;
  // The name must be stored before reinitialisation, which takes no argument. Later saves also
  // write to this file, since save_vexmira_setup takes its path from the same field.
  p.settings_file = *chosen;
  reinitialisation();
}

}  // namespace vexmira
