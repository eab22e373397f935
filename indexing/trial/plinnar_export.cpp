/*
 * Turns the listings of an indexing run into input files for other programs and a summary file.
 * export_solution drives it: it copies the settings into the shared services, runs the PCR stage,
 * then the CRY stage, and copies the values back. Both stages parse the condensed listing afresh
 * into exports.solution, take a Laue symbol from the crystal system found and build the whole text
 * in memory before saving it. The PCR stage can go on to an EXPO file; the CRY stage ends with the
 * summary of the full listing. Parsers and text builders show no boxes; the stages holding the
 * front end do.
 */
#include "indexing/trial/plinnar_export.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <span>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "indexing/trial/plinnar_window.h"
#include "kit/gui/realwin.h"

namespace plinnar {

namespace ws = window_services;
namespace rw = kit::rw;

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char above 127 can have.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string trim(std::string_view s) { return std::string(trim_both(s)); }

// Only leading blanks and tabs go; trailing ones stay. A line of nothing else comes back empty, so
// callers test for empty before they look at the first character.
std::string left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

// An indented '!' or '#' counts as a comment too, while a blank line does not.
bool is_comment(std::string_view line) {
  const std::string a = left_adjusted(line);
  return !a.empty() && (a[0] == '!' || a[0] == '#');
}

// One real of a text, free form (the whole text must be that number).
bool one_real(std::string_view text, float& v) {
  const std::string t = trim(text);
  if (t.empty()) return false;
  float x = 0;
  // Only one value is asked for, so a text such as "5.4 3.2" may pass this read; the separator
  // test that follows refuses it.
  if (read_list_reals(t, std::span<float>(&x, 1)) != list_status::ok) return false;
  // A second value in the field is not part of a number.
  if (t.find_first_of(" ,\t/") != std::string::npos) return false;
  // Set last, so a refused text leaves the caller's value as it was.
  v = x;
  return true;
}

// A real in columns [first, first + width) (1-based), free form.
bool field(const std::string& line, std::size_t first, std::size_t width, float& v) {
  // A line that ends inside the field is still read, since substr takes what is there. Only a line
  // that stops short of the field's first column is refused here.
  if (line.size() < first) return false;
  return one_real(line.substr(first - 1, width), v);
}

// The first line of a layout without its line end.
template <class... Args>
std::string line_of(std::string_view layout, const Args&... args) {
  std::string t = ffmt(layout, args...);
  // The line end must go because the result is placed inside a field of a larger layout, as
  // summary_line does with the date and the time.
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

// Where the refined block's label of an edge stands: after the blank first
// column of the listing (1), or at the start of the line (0, the window's form).
std::size_t label_at(const std::string& line, const char* label) {
  // The size tests come first because compare throws when its start lies past the end, as it would
  // for an empty line. "   A =" with three blanks gives 1, "  A =" with two gives 0.
  if (line.size() >= 6 && line.compare(1, 5, label) == 0) return 1;
  if (line.size() >= 5 && line.compare(0, 5, label) == 0) return 0;
  return std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// The condensed listing

void read_cnd_lines(const std::vector<std::string>& lines, cnd_solution& s, std::string& problem) {
  // There are three outcomes: no refinement heading leaves both the solution and the problem text
  // empty; a damaged listing fills the problem text; a complete one sets solution_found to 1.
  // Resetting first keeps values of an earlier read from surviving an early return.
  s = cnd_solution{};
  problem.clear();
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_comment(lines[i])) continue;
    if (upper(lines[i]).find("CYCLE RESULTS") != std::string::npos) {
      at = i;
      break;
    }
  }
  // Without the heading there is simply no refined solution, which is not damage, so the problem
  // text stays empty.
  if (at == lines.size()) return;
  static const char* const labels[3] = {"  A =", "  B =", "  C ="};
  std::size_t a_row = at + 1;
  while (a_row < lines.size() && label_at(lines[a_row], labels[0]) == std::string::npos) ++a_row;
  if (a_row == lines.size()) {
    problem = "the refined cell of the solution is missing";
    return;
  }
  // The B and C lines follow the A line.
  for (int e = 1; e < 3; ++e)
    if (a_row + e >= lines.size() || label_at(lines[a_row + e], labels[e]) == std::string::npos) {
      problem = "the refined cell of the solution is incomplete";
      return;
    }
  for (int e = 0; e < 3; ++e) {
    const std::string& l = lines[a_row + e];
    // The label's place shifts the columns. The angle has 5 + 20 + 11 = 36 columns between it and
    // the label's start, so with p = 1 the edge is in columns 7 to 16 and the angle in 38 to 47;
    // with p = 0 both move one to the left.
    const std::size_t p = label_at(l, labels[e]);
    // Label (5 columns), edge and its deviation (2F10.6), " A   ALFA =" (11), angle.
    if (!field(l, p + 6, 10, s.solution_cell[e]) || !field(l, p + 37, 10, s.solution_cell[e + 3])) {
      problem = "the refined cell of the solution cannot be read";
      // Earlier rows may already have stored their edge and angle; the reset keeps a half-read
      // cell from being taken for a result.
      s = cnd_solution{};
      return;
    }
  }
  // Walks upwards from the B line, so the search heading nearest above the refined cell wins when
  // several systems were tried. The index is unsigned: testing before the decrement lets row 0 be
  // looked at and then ends the loop.
  for (std::size_t i = a_row + 2; i-- > 0;) {
    const std::string& l = lines[i];
    if (l.size() >= 4 && l.compare(1, 3, "** ") == 0) {
      const std::size_t test = l.find("TEST", 4);
      // The system's name stands between the stars and the word TEST: " ** TETRAGONAL TEST" gives
      // "TETRAGONAL". Without TEST the rest of the line is taken.
      s.solution_system = trim(l.substr(4, test == std::string::npos ? std::string::npos : test - 4));
      // Set only here, once both the cell and the system are known; the export stages go by this
      // flag alone.
      s.solution_found = 1;
      return;
    }
  }
  problem = "the search stage of the solution is missing";
  s = cnd_solution{};
}

void lecture_fichier_cnd(const std::string& path, cnd_solution& s, plinnar_io& io) {
  s = cnd_solution{};
  const auto lines = read_text_lines(path);
  // A listing that cannot be read counts as no solution and leaves no message.
  if (!lines) return;
  std::string problem;
  read_cnd_lines(*lines, s, problem);
  // The message is only queued; the overload that takes the front end decides whether to show it.
  if (!problem.empty()) io.boxes.push_back(path + ": " + problem + "; nothing is exported.");
}

// Matches on the start of the system's name, so text after the name does no harm. No name in the
// table begins another, so the order of the rows does not matter. With no match the caller's
// symbol is left unchanged.
void laue_class(std::string_view system, std::string& laue) {
  static const char* table[6][2] = {{"CUBIC", "P m 3 m"},      {"TETRAGONAL", "P 4/m m m"}, {"HEXAGONAL", "P 6/m m m"},
                                    {"ORTHORHOMBIC", "P m m m"}, {"MONOCLINIC", "P 2/m"},     {"TRICLINIC", "P -1"}};
  for (const auto& row : table)
    if (system.substr(0, std::string_view(row[0]).size()) == row[0]) {
      laue = row[1];
      return;
    }
}

// Moves the non-blank characters of the first length characters to the left and fills up with
// blanks: "P 4/m m m" becomes "P4/mmm" and three blanks.
void chaine_sans_blanc(std::string& text, int length) {
  // A negative length is raised to 0 before the cast, which would otherwise turn it into a huge
  // count.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(length, 0)));
  std::string kept;
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != ' ') kept += text[i];
  // Padding back to n keeps the text's total length and leaves whatever follows the first n
  // characters in place.
  kept.resize(n, ' ');
  text.replace(0, n, kept);
}

// ---------------------------------------------------------------------------
// The full listing

std::vector<summary_record> read_out_lines(const std::vector<std::string>& lines, bool& complete) {
  std::vector<summary_record> out;
  // Stays false on every early return, so the caller can tell a listing cut off or unreadable
  // inside a block from one read to its end. Records finished before the break are still returned.
  // A listing with no block at all counts as complete.
  complete = false;
  std::size_t i = 0;
  auto next = [&](std::string& l) {
    if (i >= lines.size()) return false;
    l = lines[i++];
    return true;
  };
  std::string line;
  while (next(line)) {
    if (line.find("TOTAL NUMBER OF LINES =") == std::string::npos) continue;
    summary_record r;
    {
      int n = 0;
      const std::string after = line.substr(line.find('=') + 1);
      if (read_list_ints(trim(after), std::span<int>(&n, 1)) != list_status::ok) return out;
      r.n = n;
    }
    for (int e = 0; e < 3; ++e) {
      if (!next(line)) return out;
      // The same columns as in the condensed listing with its blank first column: edge from 7,
      // angle from 38.
      if (!field(line, 7, 10, r.cell[e]) || !field(line, 38, 10, r.cell[e + 3])) return out;
    }
    if (!next(line)) return out;
    {
      const std::size_t eq = line.find('=');
      // The volume lies between '=' and the next 'A', the start of its unit. With '=' at 20 and
      // 'A' at 32, the 32 - 20 - 1 = 11 characters from 21 on are read.
      const std::size_t a = eq == std::string::npos ? eq : line.find('A', eq);
      if (a == std::string::npos || !one_real(line.substr(eq + 1, a - eq - 1), r.volume)) return out;
    }
    do {
      if (!next(line)) return out;
    } while (line.find("NUMBER OF CALC. LINES =") == std::string::npos);
    // Two reads on purpose: the first line after the count is passed over, the second holds the
    // figure of merit.
    if (!next(line) || !next(line)) return out;
    {
      const std::size_t eq = line.find('=');
      const std::size_t open = eq == std::string::npos ? eq : line.find('(', eq);
      if (open == std::string::npos) return out;
      const std::string f = trim(line.substr(eq + 1, open - eq - 1));
      // A fit too good for the listing's F5.0 shows asterisks: the largest F it holds.
      if (!f.empty() && f.find_first_not_of('*') == std::string::npos)
        r.F = 99999.0f;
      else if (!one_real(f, r.F))
        return out;
    }
    // Added only after every field has been read, so a broken block never yields a partial record.
    out.push_back(r);
  }
  complete = true;
  return out;
}

// Gives one line in fixed columns with its line end, so the caller can join the lines as they are.
// The largest F that read_out_lines sets for asterisks, 99999, prints as 99999.00 and just fills
// F8.2.
std::string summary_line(const summary_record& r, const kit::os::date_time& t) {
  const std::string date = line_of("(I2.2,'/',I2.2,'/',I2.2)", t.day, t.month, t.year % 100);
  const std::string time = line_of("(I2.2,':',I2.2,':',I2.2)", t.hour, t.minute, t.second);
  return ffmt("(I2,F8.2,F11.3,F6.2,A2,A12,A9,A9,A7,3F9.4,3F8.3)", r.n, r.F, r.volume, 1.0f, "P", "Plinnar", date,
              time, " ", r.cell[0], r.cell[1], r.cell[2], r.cell[3], r.cell[4], r.cell[5]);
}

std::string summary_file_name(const run_names& n) { return n.prefix + "_plinnar_cell.sum"; }

// ---------------------------------------------------------------------------
// The files' texts

std::string cry_text(const cnd_solution& s, std::string_view laue_symbol) {
  std::string laue(laue_symbol);
  // The symbol is widened to a fixed 64 characters, closed up and then trimmed on the right, so
  // the file gets "P4/mmm" with no blanks around it.
  laue.resize(64, ' ');
  chaine_sans_blanc(laue, 64);
  std::string t = "Plinnar solution (Automatic generated CRY file)\n";
  // A4 keeps the first four letters of the system: "TETRAGONAL" is written as "TETR".
  t += ffmt("(A4)", s.solution_system);
  t += std::string(trim_right(laue)) + "\n";
  t += ffmt("(6F10.4)", s.solution_cell[0], s.solution_cell[1], s.solution_cell[2], s.solution_cell[3],
            s.solution_cell[4], s.solution_cell[5]);
  return t;
}

// Excludes everything outside the lines plus a margin of a tenth of their span. Lines from 10 to
// 60 give a margin of 5 and the regions 0 to 5 and 65 to 180. The positions need not be sorted.
void excluded_regions(const float* pos, int n, float alow[2], float ahigh[2]) {
  float lo = 0, hi = 0;
  for (int i = 0; i < n; ++i) {
    if (i == 0 || pos[i] < lo) lo = pos[i];
    if (i == 0 || pos[i] > hi) hi = pos[i];
  }
  const float margin = 0.1f * (hi - lo);
  alow[0] = 0.0f;
  ahigh[0] = lo - margin;
  // Lines from 5 to 105 would put this bound at -5; it becomes 0.1 so that the low region keeps a
  // positive width. The upper region is held the same way at 179.9. The negated tests also catch a
  // value that is not a number.
  if (!(ahigh[0] > 0)) ahigh[0] = 0.1f;
  alow[1] = hi + margin;
  if (!(alow[1] < 180)) alow[1] = 179.9f;
  ahigh[1] = 180.0f;
}

// A choice of -1 takes the values from the resolution file held in the services and leaves wave
// alone. Other choices pick a preset for the radiation, and the last choice of each kind takes the
// user's U, V and W. wave goes both in and out: presets 1 to 4 of the second radiation kind
// replace it, the rest use what the caller passed.
pcr_instrument instrument_values(int radiation, int choice, const ws::services& sv, float& wave) {
  pcr_instrument p;
  if (choice == -1) {
    const ws::irf_module& r = sv.irf;
    p.job = r.job;
    p.scale = r.job == 1 ? 1.0f : 0.0001f;
    p.npr = r.prof;
    p.shape1 = r.shape[0];
    // The peak range follows the profile number: 3 for 0, 8 for 5, 10 for 7 and 7 for all others.
    p.wdt = r.prof == 0 ? 3.0f : r.prof == 5 ? 8.0f : r.prof == 7 ? 10.0f : 7.0f;
    p.u = r.u, p.v = r.v, p.w = r.w, p.x = r.x, p.y = r.y;
    p.lambda1 = r.wave[0], p.lambda2 = r.wave[1], p.ratio = r.wave[2];
    p.cthm = r.cthm;
    p.ilo = r.geometry;
    p.psd = r.psd;
    p.asy3 = r.asym[0], p.asy4 = r.asym[1], p.asylim = r.asym[2];
    p.thmin = r.thrg[0], p.step = r.thrg[1], p.thmax = r.thrg[2];
    return p;
  }
  if (radiation == 0) {
    p.job = 0, p.scale = 0.0001f, p.npr = 5, p.shape1 = 0.25f, p.wdt = 7.0f;
    if (choice == 1) p.u = 0.008f, p.v = -0.008f, p.w = 0.009f;
    if (choice == 2) p.u = 0.0f, p.v = 0.0f, p.w = 0.002f;
    if (choice == 3) p.u = sv.user_u, p.v = sv.user_v, p.w = sv.user_w;
  } else {
    p.job = 1, p.scale = 1.0f, p.npr = 0, p.shape1 = 0.0f, p.wdt = 3.0f;
    if (choice == 1) p.u = 0.113f, p.v = -0.208f, p.w = 0.223f, wave = 2.343f;
    if (choice == 2) p.u = 0.81f, p.v = -0.28f, p.w = 0.08f, wave = 2.42f;
    if (choice == 3) p.u = 0.306f, p.v = -0.468f, p.w = 0.236f, wave = 1.225f;
    if (choice == 4) p.u = 0.086f, p.v = -0.229f, p.w = 0.254f, wave = 1.59f;
    if (choice == 5) p.u = sv.user_u, p.v = sv.user_v, p.w = sv.user_w;
  }
  // A preset describes a single wavelength, so both lambdas are equal. This must come after the
  // choices above, which may have replaced wave.
  p.lambda1 = p.lambda2 = wave;
  p.ratio = 1.0f;
  p.asy3 = 0, p.asy4 = 0, p.asylim = 30.0f;
  return p;
}

std::string fichier_pcr_text(const pcr_content& c) {
  const pcr_instrument& p = c.ins;
  // This flag decides three places that must agree: the point count in the job line, the list of
  // points, and the two coefficient lines that are written only when there are no points.
  const bool points = c.has_intensities != 0;
  std::string t;
  auto text = [&](std::string_view l) { (t += l) += "\n"; };
  text("COMM Plinnar solution (Automatic generated PCR file)");
  text("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
  if (points)
    t += ffmt("(5I4,A,I4,A)", p.job, p.npr, 1, c.n_points, 2, "   0   1   1   0", p.ilo,
              "   1   0   0   0   0   0   0   0   1");
  else
    t += ffmt("(5I4,A,I4,A)", p.job, p.npr, 1, 0, 2, "   0   1   1   0", p.ilo, "    1   0   0   0   0   0   0   0   1");
  text("!");
  text("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana ");
  t += ffmt("(17I4)", 0, 0, 1, 0, 1, 0, 0, 0, 0, 3, c.instrm_code, 0, 0, -2, 0, 0, 0);
  text("! >>> WARNING: Is there a single wavelength or a K-alpha doublet? <<<");
  text("! lambda1 Lambda2    Ratio   Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz");
  t += ffmt("(2F9.6,7F8.4)", p.lambda1, p.lambda2, p.ratio, 40.0f, p.wdt, p.cthm, 0.0f, p.asylim, 0.0f);
  text("!");
  text("!NCY  Eps R_at R_an R_pr R_gl     Thmin      Step     Thmax       PSD    Sent0");
  // Only a resolution file supplies the angular range and PSD value; with a preset the line ends
  // after the five factors.
  if (c.irf)
    t += ffmt("(I4,5(1X,F4.2),3F10.4,F10.2)", 10, 0.30f, 1.00f, 1.00f, 1.00f, 1.00f, p.thmin, p.step, p.thmax, p.psd);
  else
    t += ffmt("(I4,5(1X,F4.2))", 10, 0.30f, 1.00f, 1.00f, 1.00f, 1.00f);
  text("!");
  if (points) {
    text("! >>> WARNING: Select manually background points to improve the quality of the background <<<");
    text("!  2Theta/TOF   Background");
    for (int i = 0; i < c.n_points; ++i) t += ffmt("(2F13.3)", c.background_x[i], c.background_y[i]);
  }
  text("!");
  text("! >>> WARNING: Extend the angular range to the whole measured pattern <<<");
  text("! Excluded regions (LowT  HighT)");
  for (int k = 0; k < 2; ++k) t += ffmt("(2F12.2)", c.alow[k], c.ahigh[k]);
  text("!");
  t += ffmt("(I4,10X,A)", 0, "!Number of refined parameters");
  text("!");
  text("!  Zero   Code   Sycos    Code   Sysin    Code  Lambda     Code");
  t += ffmt("(F6.4,5(2X,F6.4))", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  if (!points) {
    text("!");
    text("! Background coefficients");
    text("   50.0");
    text("    0.0");
  }
  text("!");
  text(" phase 1:");
  text("!");
  text("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  t += ffmt("(3I4,3F4.1,5I4,2X,F10.2,3I4)", 0, 0, 0, 0.0f, 0.0f, 0.0f, 2, 0, 0, 0, 0, 0.0f, 0, p.npr, 0);
  // The letter is written as the single byte EB. The blank after it also ends the hex escape,
  // which would swallow a following hex digit.
  text("! >>> WARNING: The following space group corresponds to the Lau\xEB group     <<<");
  text("! >>> in the crystal system that has been found by PLINNAR. Please check <<<");
  text("! >>> carrefully possible extinctions and Bravais lattice to find the      <<<");
  text("! >>> correct space group.                                                   <<<");
  std::string laue = c.laue_symbol;
  // Padding to 32 keeps the remark behind the symbol in the same column whatever the symbol's
  // length.
  laue.resize(32, ' ');
  t += ffmt("(A,10X,A)", laue, "<--Space group symbol");
  text("!  Scale       Shape1      Bov     Str1     Str2     Str3    Strain-Model");
  // In Fortran's E10.5 a scale of 0.0001 is .10000E-03, which fills the ten columns exactly.
  t += ffmt("(E10.5,4X,F4.2,A)", p.scale, p.shape1, "   0.0000   0.0000   0.0000   0.0000       0");
  text("     0.00000    0.00     0.00     0.00     0.00     0.00");
  text("!      U       V       W         X         Y     GauSiz   LorSiz Size-Model");
  t += ffmt("(5F8.4,A)", p.u, p.v, p.w, p.x, p.y, "   0.00000   0.00000   0");
  text("   0.00    0.00    0.00      0.00      0.00      0.00      0.00");
  text("!     a          b         c        alpha      beta       gamma");
  t += ffmt("(6F11.6)", c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  t += ffmt("(6F11.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  text("!  Pref1  Pref2   Asy1    Asy2    Asy3     Asy4");
  t += ffmt("(6F8.5)", 1.0f, 0.0f, 0.0f, 0.0f, p.asy3, p.asy4);
  t += ffmt("(6F8.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  return t;
}

// The structure name is trimmed once and serves as both structure and job name. The reflection
// file is referred to by the fixed name expo.hkl, whatever the run is called.
std::string expo_text(std::string_view structure, std::string_view cell_content, std::string_view space_group,
                      float wave, const float cell[6]) {
  const std::string name = trim(structure);
  std::string t;
  t += "%struct  " + name + "\n";
  t += "%job     " + name + "\n";
  t += "%init\n%data\n";
  t += "   cont  " + trim(cell_content) + "\n";
  t += ffmt("('   wave  ',F9.6)", wave);
  t += ffmt("('   cell  ',6F11.6)", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  t += "   space " + trim(space_group) + "\n";
  t += "   ref2  expo.hkl\n%continue\n";
  return t;
}

// ---------------------------------------------------------------------------
// The export of a run

namespace {

void say(plinnar_front_end& fe, std::string_view text, std::string_view title) {
  // A box function set in the exports takes the place of the real message box, so messages can be
  // caught without a window.
  if (fe.exports.box) {
    fe.exports.box(text, title);
    return;
  }
  rw::message_box(text, title);
}

void created(plinnar_front_end& fe, const std::string& name, std::string_view what = {}) {
  say(fe, " ==> " + trim(name) + " file has been created" + std::string(what), "PLINNAR");
}

}  // namespace

void lecture_fichier_cnd(plinnar_front_end& fe, const run_names& n) {
  export_values& ex = fe.exports;
  plinnar_io io;
  lecture_fichier_cnd(n.cnd_path, ex.solution, io);
  // Both the PCR and the CRY stage read this listing, so the flag keeps the same complaint from
  // appearing twice in one export. export_solution clears it at the start.
  if (!io.boxes.empty() && !ex.problem_said) {
    ex.problem_said = true;
    say(fe, io.boxes.front(), "PLINNAR");
  }
}

void lecture_fichier_out(plinnar_front_end& fe, const run_names& n) {
  const std::string name = summary_file_name(n);
  const auto lines = read_text_lines(n.out_path);
  if (!lines) {
    // An empty summary is written so that one from an earlier run does not remain beside a listing
    // that cannot be read.
    ws::save_text_file_or_say(fe.services, name, "");
    return;
  }
  bool complete = false;
  const std::vector<summary_record> records = read_out_lines(*lines, complete);
  std::string text;
  for (const summary_record& r : records) text += summary_line(r, fe.exports.now());
  const bool written = ws::save_text_file_or_say(fe.services, name, text);
  // Records from a broken listing are still saved, but only a listing read to its end is
  // announced.
  if (written && complete) say(fe, " ==>> " + trim(name) + " file has been created", "PLINNAR");
}

void creation_fichier_cry(plinnar_front_end& fe, plinnar_run& run) {
  if (fe.settings.create_cry == 0) return;
  export_values& ex = fe.exports;
  const run_names n = result_names(run.in.path);
  // Cleared before the read, so the test below answers for this listing and not for what the PCR
  // stage left behind.
  ex.solution.solution_found = 0;
  lecture_fichier_cnd(fe, n);
  if (ex.solution.solution_found == 0) {
    // A damaged listing has said why already.
    if (!ex.problem_said) say(fe, "No solution has been found !", "PLINNAR:");
    return;
  }
  laue_class(ex.solution.solution_system, fe.services.laue_symbol);
  // A window asks before it replaces a file the person may have edited; the
  // console replaces it, as it always has.
  if ((!ex.interactive || ws::replace_asked(fe.services, n.cry_path)) &&
      ws::save_text_file_or_say(fe.services, n.cry_path, cry_text(ex.solution, fe.services.laue_symbol)))
    created(fe, n.cry_path);
  ex.solution.solution_found = 0;
  // Reached once a solution was found, even if the person declined to replace the CRY file or it
  // could not be saved.
  lecture_fichier_out(fe, n);
}

void dialog_box_quorvel_file(plinnar_front_end& fe, const run_names& n) {
  const auto lines = read_text_lines(n.cnd_path);
  if (!lines) return;
  bool refined = false;
  for (const std::string& l : *lines)
    if (!is_comment(l) && upper(l).find("CYCLE RESULTS") != std::string::npos) {
      refined = true;
      break;
    }
  // Without a refined cell there is nothing to put in a PCR file, so the question is not asked and
  // create_pcr keeps its value.
  if (!refined) return;
  if (fe.settings.pcr_key_present != 0 && fe.services.create_pcr != 0) return;
  if (!fe.exports.interactive) return;
  // An empty parent window holds the question.
  rw::window_spec parent;
  parent.title = "";
  parent.left = 0.4, parent.top = 0.5, parent.width = 0.2, parent.height = 0.1;
  parent.scroll_text = false;
  const int win = rw::create_window(parent);
  using item = rw::dialog_item;
  std::vector<item> items(4);
  items[0].kind = item::label, items[0].caption = " Create PCR input file (profile matching mode)";
  items[1].kind = item::label, items[1].caption = " for Quorvel?";
  items[2].kind = item::yes, items[2].caption = "Yes";
  items[3].kind = item::no, items[3].caption = "No";
  // Anything but the Yes button counts as a refusal.
  fe.services.create_pcr = rw::dialog_box(items, "Plinnar") == item::yes ? 1 : 0;
  // The question is asked even when the parent window could not be made; then there is nothing to
  // destroy.
  if (win >= 0) rw::destroy_window(win);
}

bool get_background_points(plinnar_front_end& fe, plinnar_run& run) {
  export_values& ex = fe.exports;
  const driver_data& dd = run.dd;
  const std::string name = result_names(run.in.path).prefix + "_background.xy";
  ex.n_points = dd.n_points;
  ex.has_intensities = dd.has_intensities;
  // The run's arrays are used from element 1, so the copy starts one past their beginning. max
  // keeps a negative count from giving a reversed range.
  ex.background_x.assign(dd.pos_input + 1, dd.pos_input + 1 + std::max(0, dd.n_points));
  ex.background_y.assign(dd.int_input + 1, dd.int_input + 1 + std::max(0, dd.n_points));
  // The background file is optional: without it the observed lines copied above serve as the
  // points.
  if (!file_exists(name)) return true;
  const auto lines = read_text_lines(name);
  auto reading_error = [&](int line) {
    say(fe, ws::reading_error_text(name, line), "Plinnar");
    // Stops the whole export and not just this stage: export_solution skips the CRY file when this
    // is set.
    ex.stopped = true;
    return false;
  };
  if (!lines) return reading_error(0);
  std::vector<float> x, y;
  // At most 500 points are taken; lines after the 500th point are not even checked for errors.
  for (std::size_t k = 0; k < lines->size() && x.size() < 500; ++k) {
    const std::string l = left_adjusted((*lines)[k]);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    float px = 0, py = 0;
    const ritem items[] = {px, py};
    const list_status st = read_list(l, nullptr, items);
    if (st == list_status::bad_value) return reading_error(static_cast<int>(k) + 1);
    if (st != list_status::ok) continue;  // fewer than two numbers: not a point
    x.push_back(px);
    y.push_back(py);
  }
  // A file of comments only leaves the observed lines as the points.
  if (x.empty()) return true;
  ex.background_x = std::move(x);
  ex.background_y = std::move(y);
  ex.n_points = static_cast<int>(ex.background_x.size());
  // Points from the file are written even if the run itself had no intensities.
  ex.has_intensities = 1;
  return true;
}

bool fichier_pcr_pm(plinnar_front_end& fe, plinnar_run& run, const std::string& name, int radiation, int choice) {
  export_values& ex = fe.exports;
  pcr_content c;
  // Passes export_wave by reference, so a wavelength set by a preset is also the one the EXPO file
  // gets later.
  c.ins = instrument_values(radiation, choice, fe.services, ex.export_wave);
  c.irf = choice == -1;
  c.instrm_code = run.dd.instrm_code;
  c.has_intensities = ex.has_intensities;
  // Limited to the points really held, since fichier_pcr_text reads that many through bare
  // pointers.
  c.n_points = std::min<int>(ex.n_points, static_cast<int>(ex.background_x.size()));
  // These pointers look into the export's vectors, which must not change until the text has been
  // built.
  c.background_x = ex.background_x.data();
  c.background_y = ex.background_y.data();
  excluded_regions(run.dd.pos_input + 1, run.dd.n_peaks_read, ex.PCR_alow, ex.PCR_ahigh);
  for (int k = 0; k < 2; ++k) c.alow[k] = ex.PCR_alow[k], c.ahigh[k] = ex.PCR_ahigh[k];
  for (int k = 0; k < 6; ++k) c.cell[k] = ex.solution.solution_cell[k];
  c.laue_symbol = fe.services.laue_symbol;
  return ws::save_text_file_or_say(fe.services, name, fichier_pcr_text(c));
}

bool create_expo_input_file(plinnar_front_end& fe, const std::string& name, int choice) {
  export_values& ex = fe.exports;
  ws::services& sv = fe.services;
  ex.expo_wave = choice == -1 ? sv.irf.wave[0] : ex.export_wave;
  // Must come before the text is built, which reads the structure, cell content and space group
  // from the same services. If the box is not accepted, no file is written.
  ws::expo_info_box(sv);
  if (sv.expo_accepted == 0) return false;
  return ws::save_text_file_or_say(
      sv, name, expo_text(sv.structure, sv.cell_content, sv.space_group, ex.expo_wave, ex.solution.solution_cell));
}

void creation_fichier_pcr(plinnar_front_end& fe, plinnar_run& run) {
  export_values& ex = fe.exports;
  ws::services& sv = fe.services;
  const run_names n = result_names(run.in.path);
  // When the settings lack the PCR key the person is asked, and the answer lands in create_pcr.
  // When the key is there, its value decides without a question.
  if (fe.settings.pcr_key_present == 0) {
    if (!ex.interactive) return;  // the question cannot be asked
    dialog_box_quorvel_file(fe, n);
  }
  if (sv.create_pcr == 0) return;
  int radiation = 0, choice = 0;
  if (trim(sv.irf_file).empty()) {
    if (!ex.interactive) return;
    ws::dialog_box_diffractometer(sv, radiation, choice);
    // Choice 0 means no instrument was picked, so no file is made.
    if (choice == 0) return;
  } else {
    // From here on -1 stands for values from a resolution file: instrument_values, the angular
    // range and the EXPO wavelength all go by it.
    choice = -1;
  }
  if (choice == -1 && sv.irf_read == 0) {
    // Read once: the dialog's own choice of a file has read it already.
    const bool there = file_exists(trim(sv.irf_file));
    ws::read_irf_file(sv);  // a file that cannot be opened says so itself
    if (sv.irf_read == 0) {
      // No resolution values: a control file would carry zeros for them.
      if (there) say(fe, " ! NO RESOLUTION LINE IN THE " + trim(sv.irf_file) + " FILE: NO PCR FILE CREATED !", "PLINNAR");
      return;
    }
  }
  ex.radiation = radiation;
  ex.instrument_choice = choice;
  // Comes before the listing is read, so a bad background file ends the stage before any file is
  // written.
  if (!get_background_points(fe, run)) return;
  lecture_fichier_cnd(fe, n);
  if (ex.solution.solution_found == 0) return;
  laue_class(ex.solution.solution_system, sv.laue_symbol);
  // Without a window the file is replaced unasked; the short circuit also means that a refusal
  // writes nothing.
  if ((!ex.interactive || ws::replace_asked(sv, n.pcr_path)) && fichier_pcr_pm(fe, run, n.pcr_path, radiation, choice))
    created(fe, n.pcr_path);
  // The EXPO file needs its information box, so it is made only with a window. It does not depend
  // on the PCR file having been saved.
  if (fe.settings.create_expo != 0 && ex.interactive)
    if (ws::replace_asked(sv, n.expo_path) && create_expo_input_file(fe, n.expo_path, choice))
      created(fe, n.expo_path, " (EXPO input file)");
}

// The services hold working copies of the settings while the stages run, since the dialogs may
// change them. The solution and both flags are reset here, so one export does not inherit the
// state of the one before.
void export_solution(plinnar_front_end& fe, plinnar_run& run) {
  export_values& ex = fe.exports;
  plinnar_settings& st = fe.settings;
  ws::services& sv = fe.services;
  // The settings values the export reads and may change.
  sv.create_pcr = st.create_pcr;
  sv.irf_file = st.irf_file;
  sv.structure = st.expo_structure;
  sv.space_group = st.expo_space_group;
  sv.cell_content = st.expo_cell_content;
  ex.solution = cnd_solution{};
  ex.export_wave = run.dd.export_wave;
  ex.stopped = false;
  ex.problem_said = false;

  // With a negative instrument code no PCR file is tried; the listing is read only to tell the
  // person why, and only if there is a solution.
  if (run.dd.instrm_code < 0) {
    lecture_fichier_cnd(fe, result_names(run.in.path));
    if (ex.solution.solution_found != 0) {
      const std::string pad(10, ' ');
      say(fe,
          pad + "  A solution has been found but PCR file for Quorvel\n" + pad +
              "can not be created because Plinnar input file has not been\n" + pad +
              "            previously created by Vexmira. Sorry!",
          "! Warning !");
    }
  } else {
    creation_fichier_pcr(fe, run);
  }
  // Has to follow the PCR stage, which is where stopped can be set.
  if (!ex.stopped) creation_fichier_cry(fe, run);

  // No path returns early above, so the person's answers reach the settings even when the export
  // was stopped.
  st.create_pcr = sv.create_pcr;
  st.irf_file = sv.irf_file;
  st.expo_structure = sv.structure;
  st.expo_space_group = sv.space_group;
  st.expo_cell_content = sv.cell_content;
}

}  // namespace plinnar
