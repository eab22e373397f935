// Bextral's settings file and its export files for other programs.
#include "indexing/dichotomy/bextral_subs.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"

namespace bextral {

namespace ws = window_services;

// Wires up a front end whose state must exist before the settings or export functions run, since
// they reach the window data through st. The clock is stored as a callable, so a caller can
// replace now and get repeatable dates in the summary file.
std::unique_ptr<bextral_front> new_bextral_front() {
  auto f = std::make_unique<bextral_front>();
  f->st = new_dichotomy_state();
  f->sv.opt = ws::bextral_services();
  f->now = [] { return kit::os::now(); };
  return f;
}

namespace {

std::string line_of(std::string_view layout, float v) { return fline(layout, v); }

// One real of a value text, free form.
bool real_value(const std::string& text, float& v) {
  // The number is read into a local first, so v keeps its old value when the text is no number, or
  // is infinite or NaN.
  float x = 0;
  if (read_list_reals(text, std::span<float>(&x, 1)) != list_status::ok || !std::isfinite(x)) return false;
  v = x;
  return true;
}

// The whole text of a file's lines, each ended by "\n".
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A line of the .ucp read as a solution: a, b, c, alpha, beta, gamma, the
// system word, the volume and the zero shift (free form).
bool read_solution(bextral_front& f, const std::string& line) {
  // All nine items go into locals and are copied to f only when the whole line reads well. A bad
  // line thus leaves the previous solution intact in f. The copy shifts the index by one: a[0]
  // becomes cell[1], and cell[1] to cell[6] are what the writers below use.
  float a[6]{};
  std::string word;
  float vol = 0, zero = 0;
  const ritem items[] = {a[0], a[1], a[2], a[3], a[4], a[5], word, vol, zero};
  if (read_list(line, nullptr, items) != list_status::ok) return false;
  for (int i = 0; i < 6; ++i) f.cell[i + 1] = a[i];
  f.system_word = word;
  f.volume = vol;
  f.zero = zero;
  return true;
}

// The solution lines of the .ucp file: after its six head lines, to its end
// (empty lines left out).
struct ucp_file {
  bool opened = false;
  std::vector<std::string> lines;
};
// lines holds the whole file, head lines included, so callers index it from the top: [3] and [4]
// are head lines and solutions start at [6]. An index plus one is therefore the line number given
// to reading_error. opened tells an unreadable file from an empty one.
ucp_file open_ucp(const std::string& path) {
  ucp_file u;
  if (auto l = read_text_lines(path)) {
    u.opened = true;
    u.lines = std::move(*l);
  }
  return u;
}

// Cuts base to length, splits off the directory into dir and drops everything from the first dot
// of the name. With "run.1" the stem is "run", so solution 2 is exported as "run_2.pcr", while the
// .ucp name is built from the uncut base and stays "run.1.ucp". Without a dot, find gives npos and
// the whole name is kept.
std::string stem_of(std::string_view base, int length, std::string& dir) {
  std::string name;
  get_name_directory(base.substr(0, std::min<std::size_t>(base.size(), static_cast<std::size_t>(std::max(length, 0)))),
                     name, dir);
  return name.substr(0, name.find('.'));
}

// Gives the bare file name for the messages, which leave out the directory.
std::string file_part(const std::string& path) {
  std::string name, dir;
  get_name_directory(path, name, dir);
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void default_settings(bextral_front& f) {
  // Fractions rather than pixels: lecture_bextral_ini holds x plus width and y plus height to at
  // most 1.
  f.win_x = 0.15f, f.win_y = 0.05f, f.win_w = 0.70f, f.win_h = 0.45f;
  // Zero means the PCR question is still open, so creation_fichiers_pcr asks it in a window and
  // gives up on the console, even though create_pcr is 1 here.
  f.pcr_question_answered = 0;
  f.sv.create_pcr = 1;
  f.sv.irf_file.clear();
  f.create_cry = 1;
  f.create_expo = 0;
  if (f.st) f.st->win.tri_time_limit = 0;
}

// setting_file_name is stored even when the file doesn't exist, because click_on_bye needs it to
// save. The text kept in settings_at_start is generated from the values just read, not copied from
// the file, so it can be compared with the text generated at exit.
void get_setting_file_name(bextral_front& f) {
  bool exists = false;
  f.setting_file_name = ws::settings_file_name("bextral.ini", exists);
  if (!exists) {
    default_settings(f);
    return;
  }
  lecture_bextral_ini(f);
  f.settings_at_start = bextral_ini_text(f);
}

// Needs setting_file_name to be set already. Each value falls back on its own, so one unusable
// line doesn't discard the others.
void lecture_bextral_ini(bextral_front& f) {
  const auto lines = read_text_lines(f.setting_file_name);
  if (!lines) {
    // A file that cannot be read: the defaults, as without a file.
    default_settings(f);
    return;
  }
  // A missing key, a key without a value and an unreadable value all end in the same default.
  auto real_key = [&](std::string_view key, float dflt) {
    const ws::setting_line s = ws::find_setting(*lines, key);
    float v = dflt;
    if (!s.has_value || !real_value(s.value, v)) v = dflt;
    return v;
  };
  f.win_x = real_key("x_pos", 0.15f);
  // The upper limit of 0.5 keeps the default width 1 - 2 * win_x from going negative. The position
  // must be settled before the size, which is derived from it.
  if (f.win_x < 0 || f.win_x > 0.5f) f.win_x = 0.15f;
  f.win_y = real_key("y_pos", 0.05f);
  if (f.win_y < 0 || f.win_y > 0.5f) f.win_y = 0.05f;
  // Without a usable width the window is centred: x = 0.15 gives 1 - 0.30 = 0.70. A minus sign in
  // the file is dropped by fabs.
  f.win_w = std::fabs(real_key("width", 1 - 2 * f.win_x));
  // Keeps the right edge inside the screen: x = 0.40 with width 0.80 is cut to width 0.60.
  if (f.win_w + f.win_x > 1) f.win_w = 1 - f.win_x;
  f.win_h = std::fabs(real_key("height", 1 - 2 * f.win_y));
  if (f.win_h + f.win_y > 1) f.win_h = 1 - f.win_y;

  // The flag is cleared first, so a missing line counts as "no". The return value tells a missing
  // line from one that says no, which the flag alone can't do.
  auto answer = [&](std::string_view key, int& flag) {
    flag = 0;
    const ws::setting_line s = ws::find_setting(*lines, key);
    if (s.found) ws::get_create_answer("=" + s.value, flag, 257);
    return s.found;
  };
  // Only the presence of the line matters for pcr_question_answered. "create_PCR_input_file=n" is
  // an answer and stops the question; without the line, the window asks.
  f.pcr_question_answered = answer("create_PCR_input_file", f.sv.create_pcr) ? 1 : 0;
  {
    const ws::setting_line s = ws::find_setting(*lines, "IRF_FILE");
    f.sv.irf_file = s.has_value ? std::string(trim_both(s.value)) : std::string();
    // A name whose file is gone is forgotten. creation_fichiers_pcr then takes the route without
    // an instrument file, and bextral_ini_text leaves out the irf_file line.
    if (!f.sv.irf_file.empty() && !file_exists(f.sv.irf_file)) f.sv.irf_file.clear();
  }
  {
    // The triclinic stage's time limit in seconds (none when absent or not positive).
    const float limit = real_key("triclinic_time_limit", 0.0f);
    f.st->win.tri_time_limit = limit > 0 ? limit : 0.0f;
  }
  answer("create_CRY_input_file", f.create_cry);
  answer("create_expo_input_file", f.create_expo);
  // The three EXPO texts are read only when the export is switched on; otherwise the fields keep
  // whatever they held.
  if (f.create_expo == 1) {
    const ws::setting_line st = ws::find_setting(*lines, "structure");
    f.sv.structure = st.has_value ? std::string(trim_both(st.value)) : std::string("struct");
    const ws::setting_line cc = ws::find_setting(*lines, "cell_content");
    f.sv.cell_content = cc.has_value ? cc.value : std::string("C 4 H 9 O 6 N 1");
    const ws::setting_line sg = ws::find_setting(*lines, "space_group");
    f.sv.space_group = sg.has_value ? sg.value : std::string();
  }
}

// Builds the complete settings text from f without touching the disk. It serves both as the
// snapshot at start and as the text to save at exit, so a value that hasn't changed gives the same
// line both times. Window values are rounded to two decimals on the way: 0.333 is written as 0.33.
std::string bextral_ini_text(const bextral_front& f) {
  std::vector<std::string> l;
  l.push_back("! Setting file for BEXTRAL");
  l.push_back(" ");
  l.push_back("[BEXTRAL WINDOW]");
  l.push_back(line_of("('x_pos =',F5.2)", f.win_x));
  l.push_back(line_of("('y_pos =',F5.2)", f.win_y));
  l.push_back(line_of("('width =',F5.2)", f.win_w));
  l.push_back(line_of("('height =',F5.2)", f.win_h));
  l.push_back(" ");
  l.push_back("[QUORVEL]");
  l.push_back(f.sv.create_pcr != 0 ? "create_PCR_input_file=y" : "create_PCR_input_file=n");
  if (!trim_both(f.sv.irf_file).empty()) l.push_back("irf_file=" + std::string(trim_right(f.sv.irf_file)));
  l.push_back(" ");
  l.push_back("[CRYSFIRE]");
  l.push_back(f.create_cry != 0 ? "create_CRY_input_file=y" : "create_CRY_input_file=n");
  l.push_back("");
  // A limit of zero means none, and then the whole section is left out; reading the file back
  // gives zero again.
  if (f.st && f.st->win.tri_time_limit > 0) {
    // Kept when the file is rewritten: the user's own setting.
    l.push_back("[SEARCH]");
    l.push_back(line_of("('triclinic_time_limit =',F10.1)", f.st->win.tri_time_limit));
    l.push_back("");
  }
  l.push_back("[EXPO]");
  if (f.create_expo != 0) {
    l.push_back("create_expo_input_file=y");
    l.push_back("space_group=" + std::string(trim_right(f.sv.space_group)));
    l.push_back("structure=" + std::string(trim_right(f.sv.structure)));
    l.push_back("cell_content=" + std::string(trim_right(f.sv.cell_content)));
  } else {
    l.push_back("create_expo_input_file=n");
    l.push_back("!space_group=P 21 21 21");
    l.push_back("!structure=struct");
    l.push_back("!cell_content=C4 H9 O6 N1");
  }
  return joined(l);
}

// The generated text and the snapshot from the start are handed over together, so that the two can
// be compared. The result of the save is kept in settings_written.
void click_on_bye(bextral_front& f) {
  // The person's own lines stay; only what this session changed is written.
  f.settings_written = ws::save_settings_or_say(f.sv, f.setting_file_name, bextral_ini_text(f), f.settings_at_start);
}

// ---------------------------------------------------------------------------
// Control files

void laue_class(std::string_view system, std::string& symbol) {
  // The words must match the system word of the .ucp exactly, full stop and capitals included;
  // only trailing blanks are ignored. A word that isn't in the table leaves symbol as it was. The
  // blanks inside the symbols are wanted in the PCR file, while fichier_cry_text removes them.
  static const char* const table[6][2] = {{"Cubic", "P M 3 M"},      {"Tetrag.", "P 4/M M M"}, {"Hexag.", "P 6/M M M"},
                                          {"Orthorh.", "P M M M"},   {"Monocl.", "P 2/M"},     {"Tricl.", "P -1"}};
  const std::string_view w = trim_right(system);
  for (const auto& row : table)
    if (w == row[0]) {
      symbol = row[1];
      return;
    }
}

// Fills the two background lists in step, so an index means the same point in both. The points
// come from "<base>_background.xy" if it exists, otherwise from the observed positions. After a
// reading error the lists may hold only part of the points, which is why the caller looks at
// w.stopped next.
void get_background_points(bextral_front& f, std::string_view base, int length) {
  const std::string file =
      std::string(base.substr(0, std::min<std::size_t>(base.size(), static_cast<std::size_t>(length)))) +
      "_background.xy";
  windows_module& w = f.st->win;
  f.background_x.clear();
  f.background_y.clear();
  if (!file_exists(file)) {
    // obs_pos and obs_val are counted from 1 to nread, whereas the background lists start at 0.
    for (int i = 1; i <= w.nread; ++i) {
      f.background_x.push_back(w.obs_pos[i]);
      f.background_y.push_back(w.obs_val[i]);
    }
    f.has_background = 1;
    return;
  }
  const auto lines = read_text_lines(file);
  if (!lines) {
    reading_error(w, file, 0, static_cast<int>(file.size()));
    return;
  }
  for (std::size_t n = 0; n < lines->size(); ++n) {
    std::string l((*lines)[n]);
    int words = 0;
    nombre_de_colonnes(l, words, 256);
    // "!" and "#" mark a comment only in the first column.
    if (trim_right(l).empty() || l[0] == '!' || l[0] == '#') continue;
    float x = 0, y = 0;
    const ritem items[] = {x, y};
    const list_status s = read_list(l, nullptr, items);
    // A value that is no number ends the reading and is reported with its line, n + 1. A line that
    // is merely too short is passed over.
    if (s == list_status::bad_value) {
      reading_error(w, file, static_cast<int>(n) + 1, static_cast<int>(file.size()));
      return;
    }
    if (s != list_status::ok) continue;  // fewer than two values: no point
    f.background_x.push_back(x);
    f.background_y.push_back(y);
  }
  if (!f.background_x.empty()) f.has_background = 1;
}

// Builds the PCR text for the solution now in f. Before the call, read_solution must have set the
// cell and zero shift, laue_class the symbol, and creation_fichiers_pcr w.instrm. A choice of -1
// takes the instrument values from sv.irf and ignores radiation; any other choice picks a built-in
// or user-given set of u, v and w.
std::string fichier_pcr_text(const bextral_front& f, int radiation, int choice) {
  const ws::irf_module& r = f.sv.irf;
  const windows_module& w = f.st->win;
  const bool file = choice == -1;
  const bool neutrons = file ? r.job == 1 : radiation == 1;
  // These starting values hold for the choices without an instrument file, where both wavelengths
  // are the observed one and the ratio is 1. The file branch below replaces them all.
  int job = neutrons ? 1 : 0, npr = neutrons ? 0 : 5, ilo = 0;
  float scale = neutrons ? 1.0f : 0.0001f, shape1 = neutrons ? 0.0f : 0.25f, wdt = neutrons ? 3.0f : 7.0f;
  float u = 0, v = 0, ww = 0, x = 0, y = 0, l1 = w.obs_wave, l2 = w.obs_wave, ratio = 1, cthm = 0;
  float asy3 = 0, asy4 = 0, asylim = 30;
  if (file) {
    job = r.job;
    npr = r.prof;
    scale = r.job == 1 ? 1.0f : 0.0001f;
    shape1 = r.shape[0];
    // The width follows the profile number in the file: 0 gives 3, 5 gives 8, 7 gives 10 and the
    // rest 7. Without a file, profile 5 goes with 7 instead.
    wdt = r.prof == 0 ? 3.0f : r.prof == 5 ? 8.0f : r.prof == 7 ? 10.0f : 7.0f;
    u = r.u, v = r.v, ww = r.w, x = r.x, y = r.y;
    l1 = r.wave[0], l2 = r.wave[1], ratio = r.wave[2];
    cthm = r.cthm;
    ilo = r.geometry;
    asy3 = r.asym[0], asy4 = r.asym[1], asylim = r.asym[2];
  } else if (!neutrons) {
    if (choice == 1) u = 0.008f, v = -0.008f, ww = 0.009f;
    if (choice == 2) u = 0, v = 0, ww = 0.002f;
    // The user's own values are the last choice of each list: 3 here, 5 for neutrons. A number
    // outside the list leaves u, v and w at zero.
    if (choice == 3) u = f.sv.user_u, v = f.sv.user_v, ww = f.sv.user_w;
  } else {
    if (choice == 1) u = 0.113f, v = -0.208f, ww = 0.223f;
    if (choice == 2) u = 0.81f, v = -0.28f, ww = 0.08f;
    if (choice == 3) u = 0.306f, v = -0.468f, ww = 0.236f;
    if (choice == 4) u = 0.086f, v = -0.229f, ww = 0.254f;
    if (choice == 5) u = f.sv.user_u, v = f.sv.user_v, ww = f.sv.user_w;
  }
  // Excluded regions around the observed positions.
  float xmin = 0, xmax = 0;
  // The first position seeds both limits, so the zeros they start from can't pass for measured
  // positions.
  for (int i = 1; i <= w.nread; ++i) {
    if (i == 1 || w.obs_pos[i] < xmin) xmin = w.obs_pos[i];
    if (i == 1 || w.obs_pos[i] > xmax) xmax = w.obs_pos[i];
  }
  // Leaves a margin of a tenth of the measured span on both sides. Positions from 20 to 170 give d
  // = 15, a lower region ending at 5 and an upper one that would start at 185, which is pulled
  // back to 179.9. Positions from 10 to 110 give a lower end of 0, which becomes 0.1. Both regions
  // thus keep a positive width.
  const float d = 0.1f * (xmax - xmin);
  float lo_end = xmin - d, hi_start = xmax + d;
  if (!(lo_end > 0)) lo_end = 0.1f;
  if (hi_start >= 180) hi_start = 179.9f;
  // This count goes into the header and must equal the number of point lines written further down;
  // both are taken from background_x under the same flag.
  const int nba = f.has_background == 1 ? static_cast<int>(f.background_x.size()) : 0;

  std::vector<std::string> o;
  o.push_back("COMM BEXTRAL solution (Automatic generated PCR file)");
  o.push_back("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
  // The fixed 1 is the number of phases, and the 2 is the number of excluded regions, matching the
  // two region lines written below. A change in either place needs the other.
  o.push_back(fline("(5I4,'   0   1   1   0',I4)", job, npr, 1, nba, 2, ilo) +
              (f.has_background == 1 ? "   1   0   0   0   0   0   0   0   1" : "    1   0   0   0   0   0   0   0   1"));
  o.push_back("!");
  o.push_back("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana ");
  o.push_back(fline("(17I4)", 0, 0, 1, 0, 1, 0, 0, 0, 0, 3, w.instrm, 0, 0, -2, 0, 0, 0));
  o.push_back("! >>> WARNING: Is there a single wavelength or a K-alpha doublet? <<<");
  o.push_back("! lambda1 Lambda2    Ratio   Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz");
  o.push_back(fline("(2F9.6,7F8.4)", l1, l2, ratio, 40.0f, wdt, cthm, 0.0f, asylim, 0.0f));
  o.push_back("!");
  o.push_back("!NCY  Eps R_at R_an R_pr R_gl     Thmin      Step     Thmax       PSD    Sent0");
  std::string ncy = fline("(I4,5(1X,F4.2))", 10, 0.3f, 1.0f, 1.0f, 1.0f, 1.0f);
  // Only an instrument file supplies an angular range; otherwise the line ends after the five
  // factors.
  if (file) ncy += fline("(3F10.4,F10.2)", r.thrg[0], r.thrg[1], r.thrg[2], r.psd);
  o.push_back(ncy);
  o.push_back("!");
  if (f.has_background == 1) {
    o.push_back("! >>> WARNING: Select manually background points to improve the quality of the background <<<");
    o.push_back("!  2Theta/TOF   Background");
    for (std::size_t i = 0; i < f.background_x.size(); ++i)
      o.push_back(fline("(2F13.3)", f.background_x[i], f.background_y[i]));
  }
  o.push_back("!");
  o.push_back("! >>> WARNING: Extend the angular range to the whole measured pattern <<<");
  o.push_back("! Excluded regions (LowT  HighT)");
  o.push_back(fline("(2F12.2)", 0.0f, lo_end));
  o.push_back(fline("(2F12.2)", hi_start, 180.0f));
  o.push_back("!");
  o.push_back(fline("(I4,10X,'!Number of refined parameters')", 0));
  o.push_back("!");
  o.push_back("!  Zero   Code   Sycos    Code   Sysin    Code  Lambda     Code");
  // The shift is written with its sign turned round: 0.02 becomes -0.0200. Zero is handled apart
  // because negating it gives a negative zero, which could print with a minus sign.
  o.push_back(fline("(F8.4,5(2X,F8.4))", f.zero == 0 ? 0.0f : -f.zero, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  // The file carries either background points or these coefficients, never both, in step with the
  // Nba count in the header.
  if (f.has_background != 1) {
    o.push_back("!");
    o.push_back("! Background coefficients");
    o.push_back("   50.0");
    o.push_back("    0.0");
  }
  o.push_back("!");
  o.push_back(" phase 1:");
  o.push_back("!");
  o.push_back("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  // npr appears here for the phase and in the header for the pattern; both come from the same
  // variable and stay equal.
  o.push_back(fline("(3I4,3F4.1,5I4,2X,F10.2,3I4)", 0, 0, 0, 0.0f, 0.0f, 0.0f, 2, 0, 0, 0, 0, 0.0f, 0, npr, 0));
  // \xEB is a single Latin-1 byte, so this text isn't UTF-8 and must be written byte for byte. The
  // blank after it also ends the hex escape, which would otherwise take in a following hex digit.
  o.push_back("! >>> WARNING: The following space group corresponds to the Lau\xEB group     <<<");
  o.push_back("! >>> in the crystal system that has been found by BEXTRAL. Please check <<<");
  o.push_back("! >>> carrefully possible extinctions and Bravais lattice to find the      <<<");
  o.push_back("! >>> correct space group.                                                   <<<");
  std::string laue = f.sv.laue_symbol;
  // Padding to 32 characters, plus the ten blanks, puts the "<--" remark in column 43 whatever the
  // symbol's length.
  laue.resize(32, ' ');
  o.push_back(laue + std::string(10, ' ') + "<--Space group symbol");
  o.push_back("!  Scale       Shape1      Bov     Str1     Str2     Str3    Strain-Model");
  o.push_back(fline("(G10.5,4X,F4.2)", scale, shape1) + "   0.0000   0.0000   0.0000   0.0000       0");
  o.push_back("     0.00000    0.00     0.00     0.00     0.00     0.00");
  o.push_back("!      U       V       W         X         Y     GauSiz   LorSiz Size-Model");
  o.push_back(fline("(5F8.4)", u, v, ww, x, y) + "   0.00000   0.00000   0");
  o.push_back("   0.00    0.00    0.00      0.00      0.00      0.00      0.00");
  o.push_back("!     a          b         c        alpha      beta       gamma");
  o.push_back(fline("(6F11.6)", f.cell[1], f.cell[2], f.cell[3], f.cell[4], f.cell[5], f.cell[6]));
  o.push_back(fline("(6F11.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  o.push_back("!  Pref1  Pref2   Asy1    Asy2    Asy3     Asy4");
  o.push_back(fline("(6F8.5)", 1.0f, 0.0f, 0.0f, 0.0f, asy3, asy4));
  o.push_back(fline("(6F8.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  return joined(o);
}

// The last two parameters are not used. The result says whether the file was saved, and the caller
// announces the file only then.
bool fichier_pcr_pm(bextral_front& f, const std::string& file, int radiation, int choice, std::string_view, int) {
  return ws::save_text_file_or_say(f.sv, file, fichier_pcr_text(f, radiation, choice));
}

// Describes the solution now in f.cell, so read_solution must have run. Trailing blanks of the
// user's texts are removed here.
std::string expo_text(const bextral_front& f, float wave) {
  std::vector<std::string> o;
  const std::string structure(trim_right(f.sv.structure));
  o.push_back("%struct  " + structure);
  o.push_back("%job     " + structure);
  o.push_back("%init");
  o.push_back("%data");
  o.push_back("   cont  " + std::string(trim_right(f.sv.cell_content)));
  o.push_back("   wave  " + fline("(F9.6)", wave));
  o.push_back("   cell  " + fline("(6F11.6)", f.cell[1], f.cell[2], f.cell[3], f.cell[4], f.cell[5], f.cell[6]));
  o.push_back("   space " + std::string(trim_right(f.sv.space_group)));
  o.push_back("   ref2  expo.hkl");
  o.push_back("%continue");
  return joined(o);
}

// The box comes before the text is built, so what it leaves in sv is what gets written. A refusal
// returns false and no file is saved. The wavelength is the instrument file's first one for choice
// -1, otherwise the observed one.
bool create_expo_input_file(bextral_front& f, const std::string& file, int choice, int) {
  const float wave = choice == -1 ? f.sv.irf.wave[0] : f.st->win.obs_wave;
  ws::expo_info_box(f.sv);
  if (f.sv.expo_accepted == 0) return false;
  return ws::save_text_file_or_say(f.sv, file, expo_text(f, wave));
}

// Settles first whether PCR files are wanted and which instrument to use, then loads what all
// solutions share: the instrument data, the background and w.instrm. Only then does it walk
// through the .ucp, writing one set of files per solution. On the console it goes no further
// unless the settings answer the question and name an instrument file, as both dialogs need a
// person.
void creation_fichiers_pcr(bextral_front& f, std::string_view base, int length) {
  windows_module& w = f.st->win;
  if (f.pcr_question_answered == 0) {
    if (!f.interactive) return;  // the console cannot ask
    ws::dialog_box_quorvel_files(f.sv);
  }
  if (f.sv.create_pcr == 0) return;
  int radiation = 0, choice = 0;
  if (trim_both(f.sv.irf_file).empty()) {
    if (!f.interactive) return;
    ws::dialog_box_diffractometer(f.sv, radiation, choice);
    // Zero means that no instrument was chosen, and nothing is written.
    if (choice == 0) return;
  } else {
    choice = -1;
  }
  // irf_read spares a second reading of the instrument file. The radiation stays 0 on the file
  // route, where fichier_pcr_text goes by the job in the file instead.
  if (choice == -1 && f.sv.irf_read == 0) ws::read_irf_file(f.sv);
  f.sv.radiation = radiation;
  f.sv.instrument_choice = choice;
  get_background_points(f, base, length);
  if (w.stopped) return;
  const std::string b(base.substr(0, std::min<std::size_t>(base.size(), static_cast<std::size_t>(length))));
  const std::string ucp_name = b + ".ucp";
  std::string dir;
  const std::string stem = stem_of(base, length, dir);
  const ucp_file u = open_ucp(ucp_name);
  if (!u.opened) {
    reading_error(w, ucp_name, 0, static_cast<int>(ucp_name.size()));
    return;
  }
  // The size is tested first, so lines[3] is looked at only when it exists.
  if (u.lines.size() < 4 || u.lines[3].find(':') == std::string::npos) {
    reading_error(w, ucp_name, 0, static_cast<int>(ucp_name.size()));
    return;
  }
  {
    const std::string& l4 = u.lines[3];
    const std::size_t colon = l4.find(':');
    int code = 0;
    if (read_list_ints(l4.substr(colon + 1, 3), std::span<int>(&code, 1)) != list_status::ok) {
      reading_error(w, ucp_name, 4, static_cast<int>(ucp_name.size()));
      return;
    }
    w.instrm = code;
  }
  int n = 0;
  for (std::size_t i = 6; i < u.lines.size(); ++i) {
    // Empty lines don't raise n, so files are numbered by solution and not by line.
    // creation_fichiers_cry counts the same way, which makes "_2.pcr" and "_2.cry" belong to the
    // same solution.
    if (trim_both(u.lines[i]).empty()) continue;
    if (!read_solution(f, u.lines[i])) {
      // A solution line that is not one: said, and the exports stop there.
      reading_error(w, ucp_name, static_cast<int>(i) + 1, static_cast<int>(ucp_name.size()));
      return;
    }
    ++n;
    const std::string name = dir + stem + "_" + std::to_string(n);
    // Must follow read_solution, which sets the system word, and precede the writing, which uses
    // the symbol.
    laue_class(f.system_word, f.sv.laue_symbol);
    // A window asks before it replaces a file the person may have edited; the
    // console replaces it, as it always has.
    if ((!f.interactive || ws::replace_asked(f.sv, name + ".pcr")) &&
        fichier_pcr_pm(f, name + ".pcr", radiation, choice, "BEXTRAL", 256)) {
      mess(w, "");
      mess(w, " ==> " + file_part(name + ".pcr") + " file has been created (Quorvel input file)");
    }
    // EXPO files are made only with a window, because expo_info_box needs a person. They have
    // their own replace question and don't depend on whether the PCR file was written.
    if (f.create_expo == 1 && f.interactive) {
      if (ws::replace_asked(f.sv, name + "_expo.in") && create_expo_input_file(f, name + "_expo.in", choice, 256)) {
        mess(w, "");
        mess(w, " ==> " + file_part(name + "_expo.in") + " file has been created (EXPO input file)");
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Cell files

void chaine_sans_blanc(std::string& text, int length) {
  // Works on the first n characters only, with length held between 0 and the text's size. The kept
  // characters move left and blanks fill the gap, so the text's size never changes: "P 4/M M M"
  // becomes "P4/MMM" plus three blanks.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(length, 0)));
  std::string kept;
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != ' ') kept += text[i];
  kept.resize(n, ' ');
  text.replace(0, n, kept);
}

// Needs read_solution and laue_class to have run for solution n. The line with the four-letter
// code is written only for a system word found in the table.
std::string fichier_cry_text(const bextral_front& f, int n) {
  static const char* const codes[6][2] = {{"Cubic", "CUBI"},    {"Tetrag.", "TETR"}, {"Hexag.", "HEXA"},
                                          {"Orthorh.", "ORTH"}, {"Monocl.", "MONO"}, {"Tricl.", "TRIC"}};
  std::vector<std::string> o;
  o.push_back("Bextral solution: " + std::to_string(n) + " (Automatic generated CRY file)");
  const std::string_view w = trim_right(f.system_word);
  for (const auto& row : codes)
    if (w == row[0]) o.push_back(row[1]);
  // A copy is squeezed, so the symbol in f keeps its blanks. The blanks that chaine_sans_blanc
  // moves to the end are then trimmed off.
  std::string laue = f.sv.laue_symbol;
  chaine_sans_blanc(laue, static_cast<int>(laue.size()));
  o.push_back(std::string(trim_right(laue)));
  o.push_back(fline("(6F10.4)", f.cell[1], f.cell[2], f.cell[3], f.cell[4], f.cell[5], f.cell[6]));
  return joined(o);
}

bool create_fichier_cry(bextral_front& f, const std::string& file, int n) {
  return ws::save_text_file_or_say(f.sv, file, fichier_cry_text(f, n));
}

// Formats one fixed-column line of 117 characters when every value fits its field. Date and time
// come from the same t, so they can't straddle midnight. 5 March 2031 gives "05/03/31", whose
// eight characters sit in a field of nine, leaving a blank before them.
std::string summary_line(const bextral_front& f, int first, const kit::os::date_time& t) {
  const std::string date = fline("(I2.2,'/',I2.2,'/',I2.2)", t.day, t.month, t.year % 100);
  const std::string time = fline("(I2.2,':',I2.2,':',I2.2)", t.hour, t.minute, t.second);
  return fline("(I2,F8.2,F11.3,F6.2,A2,A12,A9,A9,A7,3F9.4,3F8.3)", first, f.zero, f.volume, 1.0f, "P",
               " BEXTRALC", date, time, "", f.cell[1], f.cell[2], f.cell[3], f.cell[4], f.cell[5], f.cell[6]);
}

// Reads the .ucp again by itself, so it doesn't depend on creation_fichiers_pcr having run. Each
// solution gets its own .cry file and a line in one summary, which is saved after the loop; a bad
// solution line therefore leaves the earlier .cry files but no new summary.
void creation_fichiers_cry(bextral_front& f, std::string_view base, int length) {
  if (f.create_cry == 0) return;
  windows_module& w = f.st->win;
  const std::string b(base.substr(0, std::min<std::size_t>(base.size(), static_cast<std::size_t>(length))));
  const std::string sum_file_name = b + "_bextral_cell.sum";
  const std::string ucp_name = b + ".ucp";
  const ucp_file u = open_ucp(ucp_name);
  if (!u.opened || u.lines.size() < 6) {
    reading_error(w, ucp_name, 0, static_cast<int>(ucp_name.size()));
    return;
  }
  std::string dir;
  const std::string stem = stem_of(base, length, dir);
  // The summary's first field: the integer between the fifth line's first
  // "(" and the ")" after it (0 when that is no number).
  int first = 0;
  {
    const std::string& l5 = u.lines[4];
    // With "x( 17) y" the text between the brackets is " 17" and first becomes 17. If "(" is
    // missing, close becomes npos too, so a single test covers both brackets.
    const std::size_t open = l5.find('('), close = open == std::string::npos ? open : l5.find(')', open);
    if (close != std::string::npos && read_list_ints(l5.substr(open + 1, close - open - 1), std::span<int>(&first, 1)) !=
                                          list_status::ok)
      first = 0;
  }
  std::string summary;
  int n = 0;
  for (std::size_t i = 6; i < u.lines.size(); ++i) {
    if (trim_both(u.lines[i]).empty()) continue;
    if (!read_solution(f, u.lines[i])) {
      reading_error(w, ucp_name, static_cast<int>(i) + 1, static_cast<int>(ucp_name.size()));
      return;
    }
    ++n;
    const std::string cry_file_name = dir + stem + "_" + std::to_string(n) + ".cry";
    laue_class(f.system_word, f.sv.laue_symbol);
    const bool written =
        (!f.interactive || ws::replace_asked(f.sv, cry_file_name)) && create_fichier_cry(f, cry_file_name, n);
    // The summary line is added even when the .cry file was declined or couldn't be saved, so the
    // summary covers every solution read. The clock is asked anew for each line.
    summary += summary_line(f, first, f.now()) + "\n";
    if (written) {
      mess(w, "");
      mess(w, " ==> " + file_part(cry_file_name) + " file has been created (CELREF format)");
    }
  }
  // The summary is saved without a replace question, unlike the .cry files.
  if (ws::save_text_file_or_say(f.sv, sum_file_name, summary)) {
    mess(w, "");
    mess(w, " ==> " + file_part(sum_file_name) + " file has been created (Crysfire summary file)");
    mess(w, "");
  }
}

}  // namespace bextral
