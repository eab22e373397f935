// orbst_win_root: command dispatch of the main window and its companions.
#include "plotter/orbst_win_root.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/front_end.h"
#include "kit/os/os.h"
#include "plotter/orbst_2d_plots.h"
#include "plotter/orbst_3dmodel.h"
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_mousebehavior.h"
#include "plotter/orbst_math.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_peaks.h"
#include "plotter/orbst_win_hklgen.h"
#include "plotter/orbst_preferences.h"
#include "plotter/orbst_win_qvprf.h"
#include "plotter/orbst_xspace.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {
// An outside run the program waits for: in the running box (its seconds, Stop
// and the close box's question); the caller names a program that does not start.
kit::front_end::run_result run_in_box(const std::vector<std::string>& argv) {
  kit::front_end::run_request run;
  run.argv = argv;
  // The box bears the main window's title if that window exists; otherwise the title stays at its
  // default.
  if (const gui::window_rec* main = gui::window(0)) run.box_title = main->spec.title;
  run.own_start_box = true;
  return kit::front_end::run_console_program(run);
}


// The functions below work on this one record. The main window's handler reads g.message and
// passes command numbers to command(), which calls the tool and then redraws or remakes the plot;
// numbers it does not list go on to navigate(). Mouse messages are shared out by g.plot_mode and
// g.move_mode, which the commands set beforehand. Outside programs are started through
// start_program, or run_in_box for a run that is waited for.
auto& g = orbst_param_global;

std::string sep() { return g.path_separator.blank() ? std::string("/") : std::string(g.path_separator.view()); }

void redraw() { plot_redraw(); }
void remake() { plot_remake(); }

// The program text as the first words of the command: a program file that
// exists is one word whatever it holds; another text is split into words.
std::vector<std::string> program_words(std::string_view program) {
  // An existing file "/opt/my tools/view" stays one word despite its blank, while "term -e", which
  // is no file, becomes two. A blank text gives no words, which start_program takes as nothing to
  // start.
  const std::string p(trim_both(program));
  if (p.empty()) return {};
  if (kit::os::file_exists(p)) return {p};
  return kit::os::split_command_line(p);
}

// Puts a copy of profile 1 in the next slot and remakes the plot.
void copy_profile() {
  std::string message;
  // k counts from 1; 0 means that no slot was given, with the reason in message, and nothing has
  // been changed by then.
  const int k = next_profile_number(message);
  if (k == 0) {
    error_message(message);
    return;
  }
  flush_typebas(g.bas[k - 1]);
  flush_typeadd(g.add[k - 1]);
  copy_typebas(g.bas[0], g.bas[k - 1]);
  copy_typeadd(g.add[0], g.add[k - 1]);
  // The title field takes 72 characters, so a long file name is cut at its end.
  g.bas[k - 1].title = std::string(text<72>("Copy of " + g.add[0].file_name.str()).trimmed());
  g.add[k - 1].file_name = "<copy>";
  g.add[k - 1].profile_type = "COPY";
  // The copy starts with a neutral shift and multiplier, not with those of profile 1.
  g.add[k - 1].total_x_shift = 0;
  g.add[k - 1].total_y_multiplier = 1;
  // The count is raised only once the slot is filled, so the new profile is not counted while
  // incomplete.
  g.number_of_profiles = k;
  remake();
}

void open_editor_window(std::string_view file) {
  gui::window_spec w;
  w.title = "Vexmira text editor";
  w.width = 600;
  w.height = 400;
  w.status_bar = true;
  const int h = gui::open_child(w);
  if (h < 0) return;
  // ihand_wineditor closes the window by this handle.
  g.editor_window = h;
  gui::text_view v;
  v.open = true;
  v.read_only = false;
  v.file = std::string(trim_both(file));
  // If the file cannot be opened, the same window gets an empty editor instead.
  if (!gui::open_editor(h, v)) {
    v.file.clear();
    gui::open_editor(h, v);
  }
}

// Documents are looked for in the docs folder of the suite directory. The result is not needed
// here, since start_program reports its own failures.
void help_document(const text<200>& viewer, std::string_view document) {
  const std::string path = g.suite_directory.str() + sep() + "docs" + sep() + std::string(document);
  start_program(viewer.view(), path, false, "help viewer");
}

}  // namespace

void about() {
  // The texts must be put in after loading and before the modal show, which holds the program
  // until the box is closed.
  gui::load_dialog(103);
  gui::put_text(103, 1001, g.program_name.trimmed());
  gui::put_text(103, 1002, text<60>(g.version_text.str() + g.date_text.str()).trimmed());
  gui::show_dialog(103, gui::show_mode::modal);
  gui::unload_dialog(103);
}

namespace {

// Moves or scales the visible window without limiting it to the data. From X 20 to 40, command
// 40109 gives 22 to 42, 40136 gives 19 to 41 and 40137 gives 21 to 39.
void navigate(int cmd) {
  // Both spans are taken before any limit changes, so the two ends move by the same amount.
  const float w = win_xmax - win_xmin, h = win_ymax - win_ymin;
  switch (cmd) {
    case 40133: win_xmin = data_xmin, win_xmax = data_xmin + w; break;
    case 40106: win_xmin -= 0.1f * w, win_xmax -= 0.1f * w; break;
    case 40109: win_xmin += 0.1f * w, win_xmax += 0.1f * w; break;
    case 40116: win_xmax = data_xmax, win_xmin = data_xmax - w; break;
    case 40118: win_ymin -= 0.05f * h, win_ymax -= 0.05f * h; break;
    case 40119: win_ymin += 0.05f * h, win_ymax += 0.05f * h; break;
    case 40136: win_xmin -= 0.05f * w, win_xmax += 0.05f * w; break;
    case 40137: win_xmin += 0.05f * w, win_xmax -= 0.05f * w; break;
    // 40105 and 40113 switch dragging on and off. Each disables itself and enables the other, and
    // move_mode 1 sends the mouse messages to mousemovement_dragplot.
    case 40105:
      gui::set_cursor(0, gui::cursor_shape::size_all);
      gui::command_enable(40113, true);
      gui::command_enable(40105, false);
      g.move_mode = 1;
      break;
    case 40113:
      gui::set_cursor(0, gui::cursor_shape::arrow);
      gui::command_enable(40113, false);
      gui::command_enable(40105, true);
      g.move_mode = 0;
      break;
    // A number unknown here as well ends without a redraw.
    default: return;
  }
  redraw();
}

// File > Open Rietveld/profile file and Open Raw Data file: a chooser, then the opener.
void open_chosen(std::string_view filter, std::string_view title, void (*open)(std::string_view)) {
  gui::file_request r;
  r.filters = gui::parse_filters(filter);
  r.must_exist = true;
  r.title = std::string(title);
  // Cancelling the chooser opens nothing; the plot is remade in either case.
  if (auto f = gui::choose_file(r)) open(*f);
  remake();
}

void convert_xspace(std::string_view target, bool mixed_test) {
  // The test applies to 2theta and TOF only; the callers for d-space, q-space and s-space pass
  // false and convert mixed profiles too.
  if (mixed_test && g.mixed_scat_var != 0) {
    error_message("Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.");
    return;
  }
  int status = 1;
  std::string message;
  convert_allxspaceto(target, status, message);
  if (status != 0) error_message(message);
  // The plot is remade after a failed conversion as well.
  remake();
}

// Run Quorvel: the store is emptied only when the run's profile was read; it
// becomes profile 1, the one profile of the single mode.
void run_quorvel_command() {
  int status = 1;
  // Status 0 means that a profile was read and 1 brings up the error box; any other value just
  // remakes the plot.
  run_quorvel(status);
  if (status == 0) {
    // The run's profile is the last in the store. With n = 4 it changes places with the first, and
    // setting the count to 1 below leaves it as the only one in use.
    const int n = g.number_of_profiles;
    if (n != 1) {
      swap_typebas(g.bas[0], g.bas[static_cast<std::size_t>(n - 1)]);
      swap_typeadd(g.add[0], g.add[static_cast<std::size_t>(n - 1)]);
    }
    // The mode goes through none while the count changes, and single is set once there is exactly
    // one profile.
    set_mode_none();
    g.number_of_profiles = 1;
    set_mode_single();
    g.prf_loaded = 1;
    g.prf_index = 1;
    int error = 1;
    std::string message;
    check_xspace(g.bas[0], g.add[0], error, message);
    if (error != 0) {
      error_message(message);
      // A profile whose X space is refused is not shown: the mode goes back to none and no PRF
      // counts as loaded.
      set_mode_none();
      g.prf_loaded = 0;
    }
  } else if (status == 1) {
    error_message("Error loading PRF file ...");
  }
  remake();
}

void run_cyclic_command() {
  std::string arguments, text;
  std::vector<std::string> words;
  int status = 1;
  run_zqpcyc(arguments, status, text, &words);
  if (status != 0) {
    // A cancelled dialog ends without a message.
    if (trim_both(text) != "Cancelled") error_message(text);
    return;
  }
  std::vector<std::string> argv = {suite_program(g.refinement_program.trimmed())};
  // The words go in as separate arguments and are not joined and split again, so one containing
  // blanks stays whole.
  argv.insert(argv.end(), words.begin(), words.end());
  const kit::front_end::run_result r = run_in_box(argv);
  if (!r.started)
    error_message(kit::front_end::not_installed_text(argv[0], r.error) + " (setting refinement_program)");
}

// Shows a command's refusal unless the user cancelled.
void show_failure(int status, const std::string& text) {
  // The text is trimmed on the right before the comparison, so padding does not turn a cancel into
  // an error.
  if (status != 0 && std::string(trim_right(text)) != "Cancelled") error_message(text);
}

// Offset/Align, Scaling X and Scaling Y: the dialog, then either done or the
// chosen profiles handed to the mouse.
void profile_dialog(void (*dialog)(int&, std::vector<int>&, int&, std::string&), int mode, const char* prompt) {
  int manual = 0, status = 1;
  std::string text;
  // One flag per profile, all cleared, for the dialog to fill. The list is kept in g because the
  // mouse handlers read it after this function has returned.
  g.selection.assign(static_cast<std::size_t>(g.number_of_profiles), 0);
  dialog(manual, g.selection, status, text);
  show_failure(status, text);
  // For the manual choice the work is not done yet: move_mode sends the next mouse messages to the
  // matching tool.
  if (status == 0 && manual == 1) {
    g.move_mode = mode;
    if (prompt != nullptr) gui::status_text(0, 1, prompt);
  }
  redraw();
}

// The angles' read-out of the 3D views.
void angles_status() {
  auto f82 = [](float v) {
    std::string s = ffmt("(f8.2)", v);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  };
  // The two angles use parts 3 and 4, so a prompt in part 1 stays readable.
  gui::status_text(0, 3, " Rotation : " + f82(rot3d));
  gui::status_text(0, 4, " Elevation : " + f82(elev3d));
}
// prep_zmatrix with its failure in the error box; true when it was built.
bool matrix_built(int pfirst, int plast) {
  int failed = 0;
  std::string message;
  // The matrix covers the X range now visible and profiles pfirst to plast. Callers build it
  // before switching the mode, so a failure leaves the present view as it was.
  prep_zmatrix(win_xmin, win_xmax, pfirst, plast, failed, message);
  if (failed != 0) error_message("ERROR: " + message);
  return failed == 0;
}

void command(int cmd) {
  switch (cmd) {
    case 40033: change_preferences(); break;
    case 40169:
      // The flag is 1 only while plots2d_main runs.
      g.mode2d_open = 1;
      plots2d_main();
      g.mode2d_open = 0;
      orbst_2d_plots.frame_menu_on = 1;
      break;
    // The 3D and contour views
    case 40028:
      set_mode_graph3d();
      // The view starts from fixed angles each time, not from where the user last turned it.
      rot3d = 0.0f;
      elev3d = 22.0f;
      plot_data_3d(g.number_of_profiles, win_xmin, win_xmax, g.data_ymin, g.data_ymax, rot3d, elev3d);
      angles_status();
      break;
    case 40031:
      // The contour has its own first and last profile, while the 3D commands below take them all.
      if (!matrix_built(g.contour_pmin, g.contour_pmax)) break;
      set_mode_graph2dcontour();
      plot_graph2dcontour(g.number_of_profiles, win_xmin, win_xmax, g.contour_pmin, g.contour_pmax);
      break;
    case 40022:
      if (matrix_built(1, g.number_of_profiles)) model3d_main();
      break;
    case 40125:
      if (!matrix_built(1, g.number_of_profiles)) break;
      set_mode_graph3dsurf();
      rot3d = 0.0f;
      elev3d = 22.0f;
      plot_graph3dsurf(rot3d, elev3d);
      angles_status();
      break;
    // File
    case 40019: init_val(); set_mode_none(); plot_graphinit(); break;
    case 40038: case 40067: case 40068: case 40069: case 40070: {
      // Maps the five menu commands to places 0 to 4 of the list: 40038 gives 0, 40067 gives 1 and
      // 40070 gives 4.
      const int k = cmd == 40038 ? 0 : cmd - 40066;
      menuitemfileopen(g.recent_files[k].trimmed());
      remake();
      break;
    }
    case 40014: open_data_file(""); remake(); break;
    case 40016: open_chosen("Input PRF File (*.prf)|*.prf|", "Select PRF files to open", open_prf_file); break;
    case 40015: open_buf_file(""); remake(); break;
    case 40157: open_chosen("Input RawData File (*.8R5)|*.8r5|", "Select RawData file to open", open_rawdata_file); break;
    case 40009: save_buf_file(); break;
    case 40005: shutdown_sequence(); break;
    case 40044: exporttofile(); break;
    case 40122: print_graph(); break;
    // The command is disabled while the quick view is open, which keeps it to one window;
    // close_quickview enables it again.
    case 40030: gui::command_enable(40030, false); quickview_prf(); g.qv_open = 1; break;
    case 40179: break;
    // Plot
    case 40021: calcfocus(); redraw(); break;
    case 40111:
      // Flips the setting, and the menu's check mark follows it.
      g.view_target_centre = g.view_target_centre != 0 ? 0 : 1;
      gui::command_check(40111, g.view_target_centre != 0);
      redraw();
      break;
    case 40027: set_mode_multi(); plot_graph2d(g.number_of_profiles, win_xmin, win_xmax, win_ymin, win_ymax); break;
    // X space
    case 40042: convert_xspace("2theta", true); break;
    case 40043: convert_xspace("TOF", true); break;
    case 40017: convert_xspace("d-space", false); break;
    case 40089: convert_xspace("q-space", false); break;
    case 40081: convert_xspace("s-space", false); break;
    case 40087: { int c = 0; change_alllambda(c); break; }
    case 40088: { int c = 0; change_alldtt1dtt2(c); break; }
    // Profiles
    case 40102: copy_profile(); break;
    // The numbers 3, 5 and 4 in these calls must match the move_mode cases in ihand_winroot.
    case 40149: profile_dialog(offset_align_profiles, 3, nullptr); break;
    case 40124: profile_dialog(scalingx_profiles, 5, "Select pivot reference point to scaling X"); break;
    case 40115: profile_dialog(scalingy_profiles, 4, "Select pivot reference point to scaling Y"); break;
    case 40141: case 40026: {
      int status = 1;
      std::string text;
      if (cmd == 40141) shift_profiles(status, text);
      else normalize_profiles(status, text);
      show_failure(status, text);
      if (status == 0) remake();
      break;
    }
    // Options
    case 40110: g.move_mode = 2; gui::command_enable(40110, false); break;
    case 40151: {
      int status = 1;
      std::string text;
      insert_exclreg(0, 0, status, text);
      show_failure(status, text);
      // After a cancel or a refusal the plot is left alone; otherwise exclreg_ignore_sides decides
      // between a remake and a mere redraw.
      if (status == 0 && g.exclreg_ignore_sides != 0) remake();
      else if (status == 0) redraw();
      break;
    }
    case 40034: admin_exclreg(); remake(); break;
    // Calculations: the tools' states
    case 40095: init_prof_fitting(); set_mode_calculation(1); redraw(); break;
    case 40099: set_mode_calculation(0); set_mode_single(); redraw(); break;
    case 40146: init_prof_fitting(); redraw(); break;
    case 40096:
      // With both flags at 0 no edit is chosen yet; 40093 and 40094 then set one and clear the
      // other, so inserting and deleting are never on together.
      g.peak_edit_delete = 0, g.peak_edit_insert = 0;
      set_mode_calculation(2);
      gui::status_text(0, 1, "Peaks allocation: ");
      redraw();
      break;
    case 40097: case 40139:
      // Leaving the tool undoes what its commands changed: the calculation mode, the cross cursor
      // and the prompt in part 1.
      set_mode_calculation(0);
      set_mode_single();
      gui::set_cursor(0, gui::cursor_shape::arrow);
      gui::status_text(0, 1, " ");
      redraw();
      break;
    case 40147: g.peak_list_count = 0; redraw(); break;
    case 40093:
      g.peak_edit_delete = 0, g.peak_edit_insert = 1;
      gui::set_cursor(0, gui::cursor_shape::cross);
      gui::status_text(0, 1, "Peaks allocation: Insert peak");
      break;
    case 40094:
      g.peak_edit_delete = 1, g.peak_edit_insert = 0;
      gui::set_cursor(0, gui::cursor_shape::cross);
      gui::status_text(0, 1, "Peaks allocation: Delete peak");
      break;
    case 40138:
      // Works like the peak commands, with a pair of flags of its own.
      g.background_edit_delete = 0, g.background_edit_insert = 0;
      set_mode_calculation(3);
      gui::status_text(0, 1, "Background allocation: ");
      redraw();
      break;
    case 40148: g.background_list_count = 0; redraw(); break;
    case 40100: case 40101: case 40162: case 40123: case 40163: {
      int status = 1;
      std::string text;
      switch (cmd) {
        case 40100: summation_average_profiles(0, status, text); break;
        case 40123: summation_average_profiles(1, status, text); break;
        case 40101: difference_profiles(status, text); break;
        case 40162: multiply_profiles(status, text); break;
        default: apply_effcorr(status, text); break;
      }
      show_failure(status, text);
      // The average redraws even after a failure or a cancel. The others touch the plot only on
      // success, and the sum and the difference remake it.
      if (cmd == 40123) redraw();
      else if (status == 0 && (cmd == 40100 || cmd == 40101)) remake();
      else if (status == 0) redraw();
      break;
    }
    case 40037: deleteprofile(); remake(); break;
    case 40154: hklgen_open_command(); break;
    case 40158: playing_graphmulti(); redraw(); break;
    case 40150: {
      int status = 1;
      show_pfitting(status);
      // A status other than 0 leaves the calculation mode on.
      if (status == 0) {
        set_mode_calculation(0);
        set_mode_single();
        redraw();
      }
      break;
    }
    case 40025: sortprofile_config(); redraw(); break;
    case 40023: showprofile_config(); redraw(); break;
    case 40020: case 40090:
      if (cmd == 40020) smooth_fourier();
      else smooth_polynomial();
      // With more than one profile the result is shown together with the others.
      if (g.number_of_profiles > 1) set_mode_multi();
      redraw();
      break;
    case 40010: case 40098: case 40177: {
      int status = 1;
      std::string text, file;
      // file receives the name of the saved file, which is handed to the program started below.
      save_peaks_file(cmd == 40010 ? "FreeFormat" : cmd == 40098 ? "BextralFormat" : "zandrelFormat", status, text, &file);
      show_failure(status, text);
      // The free format has no program to follow it, so it ends here like a failure.
      if (status != 0 || cmd == 40010) break;
      const bool bextral = cmd == 40098;
      // No is the default button; only an answer of 1, Yes, goes on.
      const int a = gui::message_box({gui::box_buttons::yes_no, gui::box_icon::stop, 2,
                                      bextral ? "Do you want to run Bextral?" : "Do you want to run Zandrel?",
                                      bextral ? "Running Bextral" : "Running Zandrel"});
      if (a != 1) break;
      // Bextral is waited for in the running box. Zandrel is started behind the console prefix
      // without waiting; prefix and program form one text, which start_program splits into words
      // again.
      if (bextral) start_program(suite_program(g.dichotomy_program.trimmed()), file, true, "dichotomy_program");
      else start_program(g.console_prefix.str() + " " + suite_program(g.kvector_program.trimmed()), file, false, "kvector_program");
      break;
    }
    case 40002: {
      int status = 1;
      std::string text;
      save_background_file(status, text);
      show_failure(status, text);
      break;
    }
    case 40092: case 40159: {
      int status = 1;
      std::string text;
      if (cmd == 40092) peak_autodetect2(status, text);
      else background_autodetect(status, text);
      // A cancel returns at once, whereas a real failure is shown and the plot redrawn.
      if (std::string(trim_right(text)) == "Cancelled") break;
      show_failure(status, text);
      redraw();
      break;
    }
    case 40144:
      g.background_edit_delete = 0, g.background_edit_insert = 1;
      gui::set_cursor(0, gui::cursor_shape::cross);
      gui::status_text(0, 1, "Background allocation: Insert point");
      break;
    case 40145:
      g.background_edit_delete = 1, g.background_edit_insert = 0;
      gui::set_cursor(0, gui::cursor_shape::cross);
      gui::status_text(0, 1, "Background allocation: Delete point");
      break;
    // Ext. Applications
    case 40128: {
      // The terminal of the settings' console prefix, else the console program.
      const std::vector<std::string> prefix = kit::os::split_command_line(g.console_prefix.trimmed());
      // Only the first word of the prefix is used: "term -e" starts "term" alone, as there is no
      // command to run in it.
      if (!prefix.empty()) start_program(prefix[0], "", false, "console_prefix");
      else start_program(g.console_program.view(), "", false, "console_program");
      break;
    }
    case 40132: start_program(g.explorer_program.view(), kit::os::cwd(), false, "explorer_program"); break;
    case 40107:
      // The setting chooses between the built-in editor and the outside program, here and in the
      // next command.
      if (g.use_internal_editor != 0) open_editor_window("");
      else start_program(g.editor_program.view(), "", false, "editor_program");
      break;
    case 40104:
      if (g.use_internal_editor != 0) open_editor_window(g.last_pcr_file.trimmed());
      else start_program(g.editor_program.view(), g.last_pcr_file.trimmed(), false, "editor_program");
      break;
    case 40117:
      start_program(suite_program(g.pcr_editor_program.trimmed()), g.last_pcr_file.trimmed(), false, "pcr_editor_program");
      break;
    // If the job has no such file, job_file returns an empty text and the program starts without
    // an argument.
    case 40129: start_program(suite_program(g.bond_valence_program.trimmed()), job_file(".zkf"), false, "bond_valence_program"); break;
    case 40134: start_program(suite_program(g.map_workbench_program.trimmed()), job_file(".inp"), false, "map_workbench_program"); break;
    case 40108: start_program(suite_program(g.viewer3d_program.trimmed()), job_file("1.zvt"), false, "viewer3d_program"); break;
    case 40142: start_program(suite_program(g.representation_program.trimmed()), "", false, "representation_program"); break;
    case 40160: {
      gui::file_request r;
      r.filters = gui::parse_filters("Select Bextral file (*.bxr04)|*.bxr04|");
      r.must_exist = true;
      r.title = "Run Bextral program";
      if (auto f = gui::choose_file(r)) start_program(suite_program(g.dichotomy_program.trimmed()), *f, false, "dichotomy_program");
      break;
    }
    case 40178: {
      gui::file_request r;
      r.filters = gui::parse_filters("Select Zandrel file (*.sat)|*.sat;*.zkf|");
      r.must_exist = true;
      r.title = "Run ZANDREL program";
      // Nothing is started when the chooser is cancelled.
      if (auto f = gui::choose_file(r))
        start_program(g.console_prefix.str() + " " + suite_program(g.kvector_program.trimmed()), *f, false, "kvector_program");
      break;
    }
    case 40135: run_quorvel_command(); break;
    case 40161: run_cyclic_command(); break;
    case 40140: case 40112: case 40143: case 40153: case 40155: break;
    // Help
    case 40082: help_document(g.editor_program, "quorvel.ins"); break;
    case 40085: help_document(g.pdf_reader_program, "Quorvel_Manual.pdf"); break;
    case 40084: help_document(g.browser_program, "zqp_frame.htm"); break;
    case 40086: help_document(g.pdf_reader_program, "Manual_Vistalon.pdf"); break;
    case 40121: help_document(g.editor_program, "quorvex.inf"); break;
    case 40156: help_document(g.browser_program, "Quorvel_News.htm"); break;
    case 40076: break;
    case 40130: start_program(g.browser_program.view(), g.home_page_address.trimmed(), false, "browser_program"); break;
    case 40080: case 40079: start_program(g.browser_program.view(), g.downloads_address.trimmed(), false, "browser_program"); break;
    case 40018: about(); break;
    // The navigation commands have no cases here, so a new command must avoid the numbers that
    // navigate() uses.
    default: navigate(cmd); break;
  }
}

}  // namespace

std::string suite_program(std::string_view name) {
  const std::string n(trim_both(name));
  // Looks in the suite directory first and then beside this executable, so a copy in the suite
  // directory wins.
  if (!g.suite_directory.blank()) {
    const std::string p = g.suite_directory.str() + sep() + n;
    if (kit::os::file_exists(p)) return p;
  }
  const std::string here = kit::os::executable_dir();
  if (!here.empty() && kit::os::file_exists(here + "/" + n)) return here + "/" + n;
  // If the program is found in neither place, the suite path is returned all the same, so that a
  // message about the failed start can name where it was expected.
  if (!g.suite_directory.blank()) return g.suite_directory.str() + sep() + n;
  return n;
}

std::string job_file(std::string_view ext) {
  // Exchanges the last extension of the last PCR file for ext. With "lab6.pcr", ".zkf" gives
  // "lab6.zkf" and "1.zvt" gives "lab61.zvt". The result is empty if there is no job, no dot or no
  // such file.
  const std::string job = g.last_pcr_file.str();
  const std::size_t dot = job.rfind('.');
  if (job.empty() || dot == std::string::npos) return {};
  const std::string f = job.substr(0, dot) + std::string(ext);
  return kit::os::file_exists(f) ? f : std::string();
}

bool start_program(std::string_view program, std::string_view file, bool wait, std::string_view setting) {
  std::vector<std::string> argv = program_words(program);
  // A blank setting starts nothing and shows no message.
  if (argv.empty()) return false;
  // The file is one argument (the command line's double quotes).
  const std::string f(trim_both(file));
  // Added after the program text has been split, so a path with blanks stays one argument.
  if (!f.empty()) argv.push_back(f);
  if (wait) {
    const kit::front_end::run_result w = run_in_box(argv);
    if (!w.started)
      error_message(kit::front_end::not_installed_text(argv[0], w.error) + " (setting " + std::string(setting) + ")");
    // A run that the user stopped also counts as false, but without a message.
    return w.started && !w.stopped;
  }
  // A program that fails at once is named too.
  const kit::front_end::launch_result r = kit::front_end::launch_program(argv);
  if (r.started && !r.failed) return true;
  // Tells a program that started and failed at once from one that did not start, and names the
  // setting to look at in both cases.
  error_message((r.failed ? kit::front_end::failed_at_once_text(argv[0], r.exit_code)
                          : kit::front_end::not_installed_text(argv[0], r.error)) +
                " (setting " + std::string(setting) + ")");
  return false;
}

void shutdown_sequence() {
  // The directory is saved before the question below, so it is written even if the user then
  // decides to stay.
  g.last_directory = kit::os::cwd();
  if (!g.suite_directory.blank()) {
    // Line 1 is this program's; the older plotter keeps its data file and
    // format on the lines after it, which stay as they were.
    const std::string path = g.suite_directory.str() + sep() + "vexmira.dir";
    // The old lines must be in memory before the file is replaced. The inner block closes the
    // stream first, so the file is not open for reading at that moment.
    std::vector<std::string> rest;
    {
      std::ifstream in(path, std::ios::binary);
      std::string s;
      bool first = true;
      while (in && std::getline(in, s)) {
        // Only the first line is dropped: a file holding A, B, C becomes the new directory, B, C.
        // If there is no file yet, the new one has just the directory.
        if (!first) rest.push_back(s);
        first = false;
      }
    }
    std::string content = std::string(g.last_directory.trimmed()) + "\n";
    for (const std::string& s : rest) content += s + "\n";
    kit::os::replace_file(path, content);   // a failure is not reported
  }
  // No is the default, and any answer but Yes returns to the running program.
  const int a = gui::message_box({gui::box_buttons::yes_no, gui::box_icon::question, 2, "Are you sure?", "Exit"});
  if (a != 1) return;
  save_menulistfile();
  gui::close_window(0);
  // The exception ends the program by unwinding to whoever catches it, so nothing may follow it
  // here.
  throw program_stop("exit", 0);
}

void ihand_winroot() {
  const gui::msg& m = g.message;
  switch (m.kind) {
    case gui::msg_kind::command: command(m.v1); break;
    case gui::msg_kind::mouse_down:
    case gui::msg_kind::mouse_up:
    case gui::msg_kind::mouse_move: {
      const std::string_view mode = g.plot_mode.trimmed();
      // move_mode counts only in these two modes. The calculation, contour and 3D modes have a
      // fixed handler each, and in any other mode, such as none, the mouse is ignored.
      if (mode == "single" || mode == "multi") {
        switch (g.move_mode) {
          case 0: mousemovement_normal(); break;
          case 1: mousemovement_dragplot(); break;
          case 2: mousemovement_selexclreg(); break;
          case 3: mousemovement_offsetalign(g.selection); break;
          case 4: mousemovement_scalingy(g.selection); break;
          case 5: mousemovement_scalingx(g.selection); break;
          // Every value that a command stores in move_mode needs a case above, because an unknown
          // one stops the program.
          default: stop_program("Fault: /orbst_win_root/Ihand_WinRoot/17 Unknown MoveMode ");
        }
      } else if (mode == "calculation") {
        mousemovement_normal();
      } else if (mode == "graph2dcontour") {
        mousemovement_graph2dcontour();
      } else if (mode == "graph3d" || mode == "graph3dsurf") {
        mousemovement_graph3d();
      }
      break;
    }
    // An expose goes to its own routine; a change of size needs the full redraw.
    case gui::msg_kind::expose: plot_expose(); break;
    case gui::msg_kind::resize: plot_redraw(); break;
    case gui::msg_kind::close_request: shutdown_sequence(); break;
    default: break;
  }
}

void ihand_wineditor() {
  const gui::msg& m = g.message;
  if ((m.kind == gui::msg_kind::button && m.v1 == 2) || m.kind == gui::msg_kind::close_request) {
    gui::close_window(g.editor_window);
    // Marks the editor window as gone, so that the old handle is not used again.
    g.editor_window = -1;
  }
}

void ihand_winrefle() {
  const gui::msg& m = g.message;
  // Button 1266 only blanks field 1264 and leaves the dialog open; 1267 and the close box unload
  // it and clear the open flag.
  if (m.kind == gui::msg_kind::button && m.v1 == 1266) {
    gui::put_text(128, 1264, " ");
  } else if ((m.kind == gui::msg_kind::button && m.v1 == 1267) || m.kind == gui::msg_kind::close_request) {
    gui::unload_dialog(128);
    g.clipboard_open = 0;
  }
}

}  // namespace vexmira2006
