// The current peak set as the input file of the dichotomy (.bxr04),
// trial-and-error (.inp), zone-search (.seraphy) and McMaille (_mcmy.dat)
// indexing programs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/cryst_tools/cryst_tools_common.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::cryst_tools {
namespace {


// Four dialog routines follow one path: show the fields, read them back, build the whole file as a
// string, then hand it to created, which asks before replacing a file. Positions pass through
// peak_lines or as_spacing on the way, except for McMaille, which insists on a 2theta plot and
// writes them as they are. The wavelength is edited through a reference into the pattern's own
// record, so a new value has to be stored before positions are converted. Other accepted values
// last between openings in file-level variables until reset_indexing_inputs. BEXTRAL and Plinnar
// go on to offer an edit and a run, while the other two stop once the file is written.
std::string trimmed(std::string_view s) { return std::string(trim_right(s)); }
std::string title_of(std::string_view s) {
  std::string t = trimmed(s);
  // Trailing blanks are already gone here, so they do not count towards the 64.
  if (t.size() > 64) t.resize(64);
  return t;
}

// The current pattern's wavelength, file name and instrument code.
float& wavelength_of_pattern() { return vexmira_params.longueur_d_onde(vexmira_params.current_pattern); }
// The data file's own name: the record's full name without its directory
// (the name shown may be a bank's or a scan's title), the name shown when
// no file stands behind the pattern.
std::string pattern_file_name() {
  const auto& p = vexmira_params;
  const auto& r = p.data_file_features(p.current_pattern);
  std::string file, dir;
  // Splits the path in two; the directory half is not used.
  macros::get_name_directory(trimmed(r.path.view()), file, dir);
  file = trimmed(file);
  return file.empty() ? trimmed(r.name.view()) : file;
}
int pattern_instrument() {
  const auto& p = vexmira_params;
  return p.ZQP_Format(p.current_pattern);
}


// The handle may outlive its window if the user closed the guide, hence the check before
// destroying it. Zero stands for no guide.
void close_guide() {
  auto& p = vexmira_params;
  if (p.guide_window != 0 && kit::rw::window_exists(p.guide_window)) kit::rw::destroy_window(p.guide_window);
  p.guide_window = 0;
}

// The two questions after a file was written. The file lies in the current
// folder and the programs start in the working folder: they get its whole
// path.
void offer_edit_and_run(const std::string& file, const char* program, int slot, std::string_view path) {
  auto& p = vexmira_params;
  // A name holding a slash is taken as it is; a bare one is joined to the current folder, so
  // lab6.bxr04 in /data becomes /data/lab6.bxr04.
  const std::string whole = file.find('/') == std::string::npos ? macros::join_path(kit::os::cwd(), file) : file;
  // The two tests differ: editing needs answer 6, while the run goes ahead on every answer except
  // 7.
  if (kit::rw::message_box(std::string("Edit ") + program + " input file ?", "", 4 + 32) == 6) edition_fichier(whole);
  if (kit::rw::message_box(std::string("Run ") + program + " ?", "", 4 + 32) != 7) execute(slot, trimmed(path), whole);
  p.message_answer = kit::rw::message_answer();
}

// A file of that name is replaced only when the user says so.
bool created(const std::string& name, const std::string& content) {
  auto& p = vexmira_params;
  // The question comes up only when the file exists, since the && stops at a false first test.
  if (kit::os::file_exists(name) &&
      kit::rw::message_box(name + " already exists: replace it ?", "Vexmira", 4 + 32) != 6) {
    p.message_answer = kit::rw::message_answer();
    return false;
  }
  // On a failed write there is no success message, and the false result keeps dialog_ok at 0 in
  // the dialogs that test it.
  if (!save_file_or_say(name, content)) return false;
  p.message_answer = kit::rw::message_box(name + " file has been created", "");
  return true;
}

// Spacing types of the programs' inputs.
enum spacing { theta = 1, two_theta = 2, d_spacing = 3, q_units = 4 };

// A position of the plot's X space as the spacing type asks; the value as it
// is when the plot is in that space already or the wavelength cannot tell.
float as_spacing(float x, int type) {
  const auto& p = vexmira_params;
  const int space = p.x_space;
  // These two pairs need no conversion; returning first spares the value a rounding trip and works
  // without a wavelength.
  if ((space == 1 && type == two_theta) || (space == 3 && type == d_spacing)) return x;
  // Time of flight or energy on this axis has no Bragg angle to convert, whatever type was asked
  // for.
  if (angle_dispersive_data == 0 && space == 1) return x;
  const float wave = vexmira_params.longueur_d_onde(p.current_pattern);
  // Written as negated comparisons so that a NaN is turned away too. A missing wavelength also
  // stops conversions that would not need one, such as d to Q.
  if (!(wave > 0) || !(x > 0)) return x;
  constexpr float pi = 3.14159265f;
  // Everything goes through d: first the plot's space to d, then d to the type asked for. With
  // wavelength 1.5406 and 2theta 30, d is 1.5406 / (2 sin 15) = 2.976, which in Q units is about
  // 1129.
  float d = 0;
  switch (space) {
    // Dividing by 360 rather than 180 halves the angle and turns it into radians in one step.
    case 1: d = wave / (2.0f * std::sin(x * pi / 360.0f)); break;
    case 2: d = 2.0f * pi / x; break;
    case 3: d = x; break;
    case 4: d = 1.0f / (2.0f * x); break;
    case 5: d = 1.0f / x; break;
    default: return x;
  }
  // This is sin(theta) by Bragg's law. At 1 or above no reflection exists at this wavelength and x
  // goes back unchanged: d = 0.7 with 1.5406 gives s = 1.10.
  const float s = wave / (2.0f * d);
  switch (type) {
    case theta: return s < 1 ? std::asin(s) * 180.0f / pi : x;
    case two_theta: return s < 1 ? 2.0f * std::asin(s) * 180.0f / pi : x;
    case d_spacing: return d;
    case q_units: return 1.0e4f / (d * d);
    default: return x;
  }
}

// The set's isup fixes the columns: 2 writes all three values of a point, 1 writes two, anything
// else the position alone. The shift is taken off after the conversion, so it counts in the units
// of the output.
std::string peak_lines(const peak_set& s, int type, float shift = 0) {
  std::string out;
  // Each point is a copy, so converting it leaves the peak set as it was.
  for (auto q : s.points) {
    q[0] = as_spacing(q[0], type);
    if (s.isup == 2) out += ffmt("(3(2X,F12.5))", q[0] - shift, q[1], q[2]);
    else if (s.isup == 1) out += ffmt("(2(2X,F12.5))", q[0] - shift, q[1]);
    else out += ffmt("(2X,F12.5)", q[0] - shift);
  }
  return out;
}

// ---- dichotomy program ----
struct bextral_values {
  // True until the dialog has been opened once; the first opening restores the defaults and sets
  // an EPS that depends on the data.
  bool first = true;
  // ITYPE uses the numbers of the spacing enum, 1 to 4; 0 means that no type has been accepted
  // yet.
  int N = 0, ITYPE = 0;
  int J[6] = {1, 0, 0, 0, 0, 0};   // the systems tested: cubic until others are ticked
  float AMAX = 25, BMAX = 25, CMAX = 25, VOLMIN = 0, VOLMAX = 2500, BEMIN = 90, BEMAX = 125;
  float WAVE = 1.5406f, POIMOL = 0, DENS = 0, DELDEN = 0, EPS = 0, FOM = 10;
  int N_IMP = 0, ZERO_search = 0, ZERO_refinement = 0;
  std::string title;
};
// Holds what was last read from the dialog, so the next opening shows it again.
bextral_values bextral;
float seraphy_zero = 0, mcmaille_zero = 0;
// The Plinnar choice as written after CHOICE=: 2 theta, 3 2theta, 4 d-spacing, each one more than
// its spacing enum value. 0 means none chosen yet.
int spacing_choice = 0;

}  // namespace

// A guide text of the suite's documents beside a dialog (docs/<name>).
void guide_text(std::string_view name) {
  auto& p = vexmira_params;
  const std::string dir = trimmed(p.vexmira_directory.view());
  // With no suite directory set, the call does nothing and a guide already open stays open.
  if (dir.empty()) return;
  // One guide is open at a time: the old one goes before the new path is even checked, so a
  // missing document leaves no guide at all.
  if (p.guide_window != 0 && kit::rw::window_exists(p.guide_window)) kit::rw::destroy_window(p.guide_window);
  p.guide_window = 0;
  const std::string path = macros::join_path(macros::join_path(dir, "docs"), name);
  std::string content;
  if (!kit::os::file_exists(path)) {
    p.message_answer = kit::rw::message_box(path + " does not exist ", "Vexmira");
    return;
  }
  // If the file exists but does not open, content stays empty and the window is still shown.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) {
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) content.append(b, n);
    std::fclose(f);
  }
  p.guide_window = show_text_window(std::string(name), 0.55, 0.05, 0.44, 0.8, content);
}

// Cuts at the first dot, not the last: lab6.bank1.dat gives lab6. A name without a dot is kept
// whole, because find then returns npos. Data files that share the part before the first dot
// therefore share one input file name.
std::string input_file_root(std::string_view name) {
  const std::string n = trimmed(name);
  return n.substr(0, n.find('.'));
}

// Sets first back to true as well, so the next BEXTRAL opening chooses its EPS afresh from the
// data type.
void reset_indexing_inputs() {
  bextral = bextral_values{};
  seraphy_zero = mcmaille_zero = 0;
  spacing_choice = 0;
}

// dialog_ok is cleared after the dialog and becomes 1 only once the file is written; the offer to
// edit and run depends on it. Fields are read straight into the kept values, so those read before
// a bad field stay changed although no file results.
void dialog_box_bextral() {
  auto& p = vexmira_params;
  auto& b = bextral;
  if (b.first) {
    b = bextral_values{};
    // The assignment before this sets first to true again, so it must be cleared afterwards.
    b.first = false;
    // The 0.03 default suits angles; for other data EPS starts at 0.
    if (angle_dispersive_data != 0) b.EPS = 0.03f;
  }
  if (show_help_files != 0) guide_text("bextral.ins");
  const int count = nb_selected_peaks;
  float& wave = wavelength_of_pattern();
  // Below 0.01 the wavelength counts as unset. The default goes into the pattern's record at once,
  // and stays there even if the dialog is cancelled.
  if (wave < 0.01f) wave = 1.5406f;
  // Time of flight and energy are no 2theta: the "2:" button only for angles.
  const bool two_theta = p.x_space == 1 && angle_dispersive_data != 0;

  dialog_builder d;
  // The title on a line of its own above the columns: its long field does
  // not widen the column of the numbers.
  d.v[d.label("* TITLE:")].row = 1;
  const auto f_title = d.edit_text(title_of(main_title.view()));
  d.v[f_title].row = 1;
  // Offers at most 20 lines: with 27 peaks selected the field shows 20, and the user may raise it
  // up to 27.
  const auto f_n = d.field("* NUMBER OF LINES USED:", static_cast<float>(count > 20 ? 20 : count));
  d.label("* SPACING DATA TYPE:");
  // Without a preset the last accepted type is shown (a group of the kit
  // always has one button on).
  const int shown = two_theta ? 2 : p.x_space == 3 ? 3 : b.ITYPE;
  // Keeps the index of the first button; the reading loop counts on the four buttons following one
  // another from there.
  const auto r1 = d.radio("1:  Theta bragg in degrees", shown == 1, true);
  d.radio("2:  2-theta angle in degrees", shown == 2, false);
  d.radio("3:  d-spacing in angstroms", shown == 3, false);
  d.radio("4:  Q specified in Q-units as E+04/d**2", shown == 4, false);
  d.label("* TESTED CRYSTAL SYMMETRY:");
  // The systems the file will name, ticked: those of the last file written.
  const char* systems[6] = {"cubic", "tetragonal", "hexagonal", "orthorhombic", "monoclinic", "triclinic"};
  std::size_t c1 = 0;
  for (int i = 0; i < 6; ++i) {
    const auto k = d.check(systems[i], b.J[i] != 0);
    if (i == 0) c1 = k;
  }
  d.label("* UNIT CELL LIMITS:");
  const auto f_amax = d.field("Amax (\xc3\x85):", b.AMAX);
  const auto f_bmax = d.field("Bmax (\xc3\x85):", b.BMAX);
  const auto f_cmax = d.field("Cmax (\xc3\x85):", b.CMAX);
  const auto f_bemin = d.field("BEmin (\xc2\xb0):", b.BEMIN);
  const auto f_bemax = d.field("BEmax (\xc2\xb0):", b.BEMAX);
  // The literal is split before the 3 because a hex escape takes in every hex digit after it:
  // \x853 would be read as one escape.
  const auto f_volmin = d.field("VOLmin (\xc3\x85" "3):", b.VOLMIN);
  const auto f_volmax = d.field("VOLmax (\xc3\x85" "3):", b.VOLMAX);
  d.label("* EXPERIMENTAL PARAMETERS:");
  const auto f_wave = d.field("Wavelength (\xc3\x85):", wave);
  const auto f_mol = d.field("Mol. weight (g):", b.POIMOL);
  const auto f_dens = d.field("Density (g/cm3):", b.DENS);
  const auto f_delden = d.field("Density error:", b.DELDEN);
  d.label("* BEXTRAL PARAMETERS:");
  const auto f_eps = d.field("Data absolute error (EPS):", b.EPS);
  const auto f_fom = d.field("Lower figure of merit (FOM):", b.FOM);
  const auto f_imp = d.field("Max. number of impurity lines (eg 3 or -3):", static_cast<float>(b.N_IMP));
  // These two boxes open with fixed settings each time, not with the ones last accepted.
  const auto c_search = d.check("A priori search of zero_shift", false);
  const auto c_refine = d.check("Zero shift refinement", true);
  d.buttons();

  const int exit = kit::rw::dialog_box(d.v, "Input parameters for BEXTRAL");
  p.dialog_ok = 0;
  std::string name;
  if (exit == 1) {
    b.title = title_of(d.text(f_title));
    if (!read_int(d.text(f_n), b.N)) return;
    // N cannot exceed the selected peaks: 30 typed with 24 selected becomes 24.
    if (b.N > count) b.N = count;
    for (int i = 0; i < 4; ++i)
      if (d.on(r1 + static_cast<std::size_t>(i))) {
        b.ITYPE = i + 1;
        break;
      }
    // Ticks are gathered in a local array so that a refused empty choice does not overwrite the
    // systems kept from the last file.
    int J[6];
    bool any = false;
    for (int i = 0; i < 6; ++i) {
      J[i] = d.on(c1 + static_cast<std::size_t>(i)) ? 1 : 0;
      any = any || J[i] != 0;
    }
    // No system ticked: nothing to search, nothing written.
    if (!any) {
      p.message_answer = kit::rw::message_box("! Tick at least one crystal symmetry to test !",
                                              "Vexmira: BEXTRAL input file", 48);
      close_guide();
      return;
    }
    std::copy(J, J + 6, b.J);
    // Pairs each field with the value it fills; they are read in this order and the first one that
    // does not read ends the routine.
    const std::pair<std::size_t, float*> reals[] = {
        {f_amax, &b.AMAX},   {f_bmax, &b.BMAX},   {f_cmax, &b.CMAX}, {f_volmin, &b.VOLMIN}, {f_volmax, &b.VOLMAX},
        {f_bemin, &b.BEMIN}, {f_bemax, &b.BEMAX}, {f_wave, &b.WAVE}, {f_mol, &b.POIMOL},    {f_dens, &b.DENS},
        {f_delden, &b.DELDEN}};
    for (const auto& [f, v] : reals)
      if (!read_real(d.text(f), *v)) return;
    // Stores the typed wavelength in the pattern's record before peak_lines runs, because
    // as_spacing takes it from there.
    wave = b.WAVE;
    if (!read_real(d.text(f_eps), b.EPS) || !read_real(d.text(f_fom), b.FOM) || !read_int(d.text(f_imp), b.N_IMP)) return;
    // The absolute value is compared since negative counts are accepted: N = 10 passes with -3, N
    // = 3 does not. N = 0 is refused whatever the impurity count.
    if (std::abs(b.N_IMP) >= b.N) {
      p.message_answer = kit::rw::message_box("! Number of impurity lines = Number of peaks !", "Vexmira: BEXTRAL input file");
      return;
    }
    b.ZERO_search = d.on(c_search) ? 1 : 0;
    b.ZERO_refinement = d.on(c_refine) ? 1 : 0;
    const std::string data = pattern_file_name();
    name = input_file_root(data) + ".bxr04";
    // Recorded before the file is written, so the name stays set even if the user declines to
    // replace an existing file.
    p.bextral_input_file = name;
    const std::string title = b.title.empty() || blank_text(b.title) ? " BEXTRAL input parameters: " : b.title;
    const kit::os::date_time t = kit::os::now();
    // I2.2 pads with a zero, so 7 is written as 07.
    auto two = [](int v) { return macros::line_of(ffmt("(I2.2)", v)); };
    std::string out;
    out += "# Input file for BEXTRAL (created by Vexmira)\n";
    out += "# created by Vexmira: " + two(t.day) + "-" + two(t.month) + "-" + macros::line_of(ffmt("(I4.4)", t.year)) +
           "  at " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second) + "\n";
    out += "! DATA FILE: " + data + "\n";
    out += ffmt("(A,I3)", "! INSTRM:", pattern_instrument());
    out += " " + trimmed(title) + "\n";
    // Each number takes four columns, a blank and three digits: N = 20 and ITYPE = 2 start the
    // line as "  20   2". The order must match the names in the trailing remark.
    out += ffmt("(8(1X,I3),22X,A)", b.N, b.ITYPE, b.J[0], b.J[1], b.J[2], b.J[3], b.J[4], b.J[5],
                "! N,ITYPE,JC,JT,JH,JO,JM,JTR ");
    // One decimal is kept here, so a limit typed as 25.37 goes out as 25.4.
    out += ffmt("(3(1X,F5.1),2(1X,F8.1),2(1X,F5.1),6X,A)", b.AMAX, b.BMAX, b.CMAX, b.VOLMIN, b.VOLMAX, b.BEMIN,
                b.BEMAX, "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
    out += ffmt("(1X,F8.5,3(1X,F8.3),18X,A)", b.WAVE, b.POIMOL, b.DENS, b.DELDEN, "! WAVE,POIMOL,DENS,DELDEN");
    // Taken once, so that the ISUP in the header and the columns written by peak_lines come from
    // the same set.
    const peak_set s = current_peak_set();
    out += ffmt("(2(1X,F8.3),4(1X,I3),20X,A)", b.EPS, b.FOM, b.N_IMP, b.ZERO_search, b.ZERO_refinement, s.isup,
                "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, ISUP");
    // Every peak of the set is written, even when N asks for fewer.
    out += peak_lines(s, b.ITYPE);
    if (created(name, out)) p.dialog_ok = 1;
  }
  close_guide();
  if (p.dialog_ok == 0) return;
  offer_edit_and_run(name, "BEXTRAL", p.program_slot(4), p.bextral_program.view());
}

// ---- trial-and-error program ----

void dialog_box_plinnar() {
  auto& p = vexmira_params;
  // Locals, so each opening starts from these defaults; only the spacing type and the wavelength
  // carry over.
  float volmax = 1500, betamax = 125, cem = 20, zero = 0, merit = 10;
  if (show_help_files != 0) guide_text("plinnar.ins");
  float& wave = wavelength_of_pattern();
  dialog_builder d;
  d.label("* Title:");
  const auto f_title = d.edit_text(title_of(main_title.view()));
  d.label("* Spacing data type:");
  // Numbered as spacing_choice is, one above the button labels: 2theta data preselects 3,
  // d-spacings 4, anything else the last choice.
  const int shown = p.x_space == 1 && angle_dispersive_data != 0 ? 3 : p.x_space == 3 ? 4 : spacing_choice;
  const auto r1 = d.radio("1:  Theta bragg in degrees", shown == 2, true);
  d.radio("2:  2-theta angle in degrees", shown == 3, false);
  d.radio("3:  d-spacing in angstroms", shown == 4, false);
  d.label("* Unit cell limits:");
  const auto f_vol = d.field("VOLmax (\xc3\x85" "3)      :", volmax);
  const auto f_beta = d.field("BETAmax (\xc2\xb0)      :", betamax);
  const auto f_cem = d.field("Cell edge max (A):", cem);
  d.label("* Experimental parameters:");
  d.label("Wavelength (\xc3\x85):");
  if (wave < 0.01f) wave = 1.540598f;
  const auto f_wave = d.number(wave);
  const auto f_zero = d.field("zero_shift:", zero);
  d.label("* Figure of merit as stop limit:");
  const auto f_merit = d.field("MERIT:", merit);
  d.buttons();
  p.dialog_ok = 0;
  std::string name;
  if (kit::rw::dialog_box(d.v, "Input parameters for Plinnar") == 1) {
    std::string title = title_of(d.text(f_title));
    for (int i = 0; i < 3; ++i)
      if (d.on(r1 + static_cast<std::size_t>(i))) {
        // The first button gives 2, the third 4. peak_lines later gets this less one, which is the
        // matching spacing enum value.
        spacing_choice = i + 2;
        break;
      }
    if (!read_real(d.text(f_vol), volmax) || !read_real(d.text(f_beta), betamax) || !read_real(d.text(f_cem), cem))
      return;
    if (!read_real(d.text(f_wave), wave)) return;
    // A zero or negative entry falls back to the default, and as wave is a reference the pattern's
    // record takes it too.
    if (wave < 1.0e-6f) wave = 1.5405981f;
    if (!read_real(d.text(f_zero), zero) || !read_real(d.text(f_merit), merit)) return;
    // The program reads CHOICE=0 as sin^2(theta) values, which nothing here gives.
    if (spacing_choice == 0) {
      p.message_answer = kit::rw::message_box("! Select the spacing data type !", "Vexmira: PLINNAR input file", 48);
      return;
    }
    name = input_file_root(pattern_file_name()) + ".inp";
    p.plinnar_input_file = name;
    if (blank_text(title)) title = " Plinnar input parameters: ";
    std::string out;
    out += "! DATA FILE: " + pattern_file_name() + "\n";
    out += ffmt("(A,I3)", "! INSTRM:", pattern_instrument());
    out += " " + trimmed(title) + "\n";
    // The zero shift is taken off angles; d-spacings go out as they are.
    out += peak_lines(current_peak_set(), spacing_choice - 1, spacing_choice == 4 ? 0.0f : zero);
    out += " \n";
    out += ffmt("(2X,A,I1,A)", "CHOICE=", spacing_choice, ",");
    out += ffmt("(2X,A,F8.5,A)", "WAVE=", wave, ",");
    // A BETAmax of zero or less leaves the MONO line out altogether; MERIT below is treated the
    // same way.
    if (betamax > 0) out += ffmt("(2X,A,F6.2,A)", "MONO=", betamax, ",");
    out += ffmt("(2X,A,F7.0,A)", "VOL=", volmax, ",");
    // This line is always written, so a limit of zero or less is replaced by 20.
    out += ffmt("(2X,A,F5.0,A)", "CEM=", cem > 0 ? cem : 20.0f, ",");
    if (merit > 0) out += ffmt("(2X,A,F5.0,A)", "MERIT=", merit, ",");
    out += "  END*\n";
    if (created(name, out)) p.dialog_ok = 1;
  }
  close_guide();
  if (p.dialog_ok != 1) return;
  offer_edit_and_run(name, "PLINNAR", p.program_slot(6), p.plinnar_program.view());
}

// ---- zone-search program and McMaille ----

namespace {
// The small dialog of both: title, wavelength, zero shift; false when not
// accepted or a field does not read.
bool small_dialog(const char* caption, std::string& title, float& zero) {
  float& wave = wavelength_of_pattern();
  dialog_builder d;
  d.label("* TITLE:");
  const auto f_title = d.edit_text(title_of(main_title.view()));
  d.label("* EXPERIMENTAL PARAMETERS:");
  const auto f_wave = d.field("Wavelength (\xc3\x85):", wave);
  const auto f_zero = d.field("zero_shift:", zero);
  d.buttons();
  // When the dialog is not accepted, title, zero shift and wavelength keep their values.
  if (kit::rw::dialog_box(d.v, caption) != 1) return false;
  title = title_of(d.text(f_title));
  // The wavelength is stored before the zero shift is read, so it stays changed even if the latter
  // fails.
  if (!read_real(d.text(f_wave), wave)) return false;
  return read_real(d.text(f_zero), zero);
}
}  // namespace

void dialog_box_seraphy() {
  auto& p = vexmira_params;
  std::string title;
  if (!small_dialog("Input parameters for Seraphy", title, seraphy_zero)) return;
  // Read after the dialog, so it holds the value just typed.
  const float wave = wavelength_of_pattern();
  const std::string name = input_file_root(pattern_file_name()) + ".seraphy";
  p.seraphy_input_file = name;
  if (blank_text(title)) title = " Seraphy input parameters: ";
  std::string out = "NAME= " + trimmed(title) + "\n";
  // Without a usable wavelength a lone 9 replaces the parameter line. Otherwise the fields are
  // packed in fixed columns and only the wavelength varies: 1.5406 gives "00 4 0 0 0 3.00 4.50
  // 1.54060 000 3 6 6 6 0".
  if (wave < 0.001f) out += "9\n";
  else
    out += ffmt("(I1,A1,A1,I1,3I2,2F5.2,F10.5,I2,2I1,5I2)", 0, "0", " ", 4, 0, 0, 0, 3.0f, 4.5f, wave, 0, 0, 0, 3, 6,
                6, 6, 0);
  // The zero shift goes out as a number of its own; unlike in the Plinnar file, it is not taken
  // off the positions.
  out += ffmt("(4F10.5)", seraphy_zero, 4.0f, 14.0f, 0.0f);
  for (const auto& q : current_peak_set().points) out += ffmt("(F10.5)", as_spacing(q[0], two_theta));
  out += "0.0 \nEND\n";
  created(name, out);
}

// The check on the plot's space comes before the dialog, which is why the positions can be written
// later without as_spacing.
void dialog_box_mcmaille() {
  auto& p = vexmira_params;
  // McMaille takes 2theta positions only: time of flight or energy is refused.
  if (p.x_space != 1 || angle_dispersive_data == 0) {
    p.message_answer = kit::rw::message_box("! Data have to be displayed in 2theta!", "", 48);
    return;
  }
  std::string title;
  if (!small_dialog("Input parameters for McMaille", title, mcmaille_zero)) return;
  float& wave = wavelength_of_pattern();
  const std::string name = input_file_root(pattern_file_name()) + "_mcmy.dat";
  p.mcmaille_input_file = name;
  if (blank_text(title)) title = " McMaille input parameters: ";
  std::string out = trimmed(title) + "\n";
  out += "! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)\n";
  // The default is applied after the dialog, so an unset wavelength is shown as it stands and
  // replaced only on writing, in the pattern's record as well.
  if (wave < 0.001f) wave = 1.54056f;
  out += ffmt("(F10.6,2X,F6.3,2X,A)", wave, mcmaille_zero, "3");
  out += "! List of 2theta positions, intensity (min.=20)\n";
  const peak_set s = current_peak_set();
  for (const auto& q : s.points) {
    // A set without intensities gets 100.0 for each line, above the minimum of 20 named in the
    // list's heading. A third column, if the set has one, is dropped.
    if (s.isup == 0) out += ffmt("(F10.5,2X,A)", q[0], " 100.0");
    else out += ffmt("(2(2X,F12.5))", q[0], q[1]);
  }
  created(name, out);
}

}  // namespace vexmira::cryst_tools
