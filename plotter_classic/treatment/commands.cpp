// The menu commands of the X space, the calculations and the patterns'
// drawing attributes: log line, dialogs, treatment, redraw.
#include <algorithm>

#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}
bool plotted(int j) { return j >= 1 && j <= P().trace_pattern.size() && P().trace_pattern(j) != 0; }
// Patterns are held: the readers' flag, or patterns in the store.
bool data_held() { return P().data_loaded != 0 || P().nb_patterns > 0; }

void colours(int) {
  // same_for_all is cleared first because the question is asked only when more than one pattern is
  // shown; with a single pattern an old answer would otherwise remain in force.
  auto& p = P();
  log_line("> Change patterns colors");
  p.same_for_all = 0;
  if (p.nb_patterns_shown > 1) dialogs::dialog_box_same_for_all("color");
  dialogs::change_pattern_color();
  if (p.color_changed != 0) drawing::dessin();
}

// Markers, styles, pen widths: one editor for all, or one per plotted pattern.
void attributes(int command) {
  // The three commands differ in their log line, the word in the question, the editor and the flag
  // it sets, so each is a row of the table. Command 310 takes row 1, the styles. The changed
  // member points at the shared parameter, which lets the redraw test read what the editor left
  // there.
  auto& p = P();
  struct use {
    const char* line;
    const char* what;
    void (*editor)(int);
    int* changed;
  };
  const use uses[3] = {{"> Change patterns markers", "marker", dialogs::dialog_box_select_marker, &p.marker_changed},
                       {"> Change patterns styles:", "style", dialogs::dialog_box_select_style, &p.style_changed},
                       {"> Change pen width:", "pen width", dialogs::dialog_box_select_pen_width, &p.pen_width_changed}};
  const use& u = uses[command - 309];
  log_line(u.line);
  p.same_for_all = 0;
  if (p.nb_patterns_shown > 1) dialogs::dialog_box_same_for_all(u.what);
  // The calculated curve lies one slot past nb_patterns, so the flag adds it to the range: 3
  // patterns and a calculated curve give 4. The clamp keeps the index inside trace_pattern.
  const int last = std::clamp(p.nb_patterns + p.calc_pattern_flag, 0, p.trace_pattern.size());
  if (p.same_for_all == 1) {
    // One editor call on the first plotted pattern serves for all of them.
    for (int j = 1; j <= last; ++j)
      if (plotted(j)) {
        u.editor(j);
        break;
      }
  } else {
    *u.changed = 0;
    for (int j = 1; j <= last; ++j)
      if (plotted(j)) u.editor(j);
  }
  if (*u.changed != 0) drawing::dessin();
}

void wavelengths(int) { enter_wavelengths(); }
// Commands 502 to 506 become spaces 1 to 5, so 504 asks for space 3, which is d.
void space(int command) { x_space_command(command - 501); }
void new_wavelength(int) {
  auto& p = P();
  // The flag is raised just for the length of the call, as a signal to the code that runs under
  // it.
  p.changing_wavelength = 1;
  change_wave_length();
  p.changing_wavelength = 0;
  if (p.dialog_ok == 1) drawing::dessin();
}

// The command is logged before the checks, so the log also shows requests that were then refused.
// A difference needs exactly two shown patterns.
void combine(int command) {
  auto& p = P();
  static const char* const lines[3] = {"> Add Y data", "> Plot difference curve", "> Plot averaged curve"};
  log_line(lines[command - 601]);
  if (p.nb_patterns < 1) return;
  if (command == 601) addition();
  if (command == 602) {
    if (p.nb_patterns_shown != 2) return;
    soustraction();
  }
  if (command == 603) moyenne();
  // The treatments report a result through calc_pattern_flag, and without one there is no curve to
  // show.
  if (p.calc_pattern_flag == 1) show_calculated_curve();
}

void multiply(int) {
  auto& p = P();
  log_line("> Multiply X and Y data by a given coefficient");
  // Cleared before the loop: with nothing plotted no dialog runs, and an old acceptance must not
  // cause a redraw.
  p.dialog_ok = 0;
  for (int i = 1; i <= slots_held(); ++i) {
    if (!plotted(i)) continue;
    enter_coef(i);
    // A cancelled coefficient ends the whole command, so the patterns after it are not asked for.
    if (p.dialog_ok == 0) break;
  }
  if (p.dialog_ok == 1) drawing::dessin();
}

void one_pattern_curve(int command) {
  auto& p = P();
  static const char* const lines[3] = {"> Plot derivatived curve", "> Plot smoothed curve",
                                       "> Plot Fourier filtered curve"};
  log_line(lines[command - 605]);
  // These curves are made from one pattern, so exactly one must be shown.
  if (p.nb_patterns_shown != 1 || !data_held()) return;
  if (command == 605) {
    calcul_derivative();
  } else {
    if (command == 606) calcul_smoothing();
    else calcul_fourier_filtering();
    // Smoothing and filtering can be cancelled in their dialogs, which is why dialog_ok is tested
    // on this branch and not after the derivative.
    if (p.dialog_ok != 1) return;
  }
  if (p.calc_pattern_flag == 1) show_calculated_curve();
}

void resolution_curves(int command) {
  if (command == 622) {
    log_line("> FWHM calculation (Caglioti formula)");
    fwhm_calculation();
  } else {
    log_line("> IRF calculation");
    // Set before the call so that irf_calculation finds it in place.
    P().ireso = 1;
    irf_calculation();
  }
}

void normalise(int) {
  log_line("> Normalization of data");
  data_normalization();
  if (P().dialog_ok == 1) drawing::dessin();
}
}  // namespace

// Several handlers compute a table index or a space from the command number. The ranges here must
// therefore match the offsets 309, 501, 601 and 605 used in attributes, space, combine and
// one_pattern_curve: a number outside them would index past a table.
void register_treatment_commands() {
  set_handler(308, colours);
  for (int c = 309; c <= 311; ++c) set_handler(c, attributes);
  set_handler(501, wavelengths);
  for (int c = 502; c <= 506; ++c) set_handler(c, space);
  set_handler(511, new_wavelength);
  for (int c = 601; c <= 603; ++c) set_handler(c, combine);
  set_handler(604, multiply);
  for (int c = 605; c <= 607; ++c) set_handler(c, one_pattern_curve);
  set_handler(608, normalise);
  set_handler(622, resolution_curves);
  set_handler(623, resolution_curves);
  register_search_commands();
}

}  // namespace vexmira::treatment
