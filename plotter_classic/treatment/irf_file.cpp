// The plotter's reader of instrumental resolution files (.irf): the type
// dialog, the keyword and six-number layouts, the 2theta/HG/HL table, the
// time-of-flight banks, and the report window.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::treatment {

namespace {
namespace cw = fit_cw::cw_diffraction_pv;
using item = kit::rw::dialog_item;

// Flags of irf_keyword_seen, in the report's order.
enum keyword { k_wave = 1, k_jobt, k_thrg, k_cthm, k_rkk, k_geom, k_prof, k_asym, k_tofrg, k_d2tof, k_twoth };
// Outlives each call: read_irf_file turns it on for "yes", off for "no", and with another mode
// keeps the last choice.
bool report_on = false;

auto& P() { return vexmira_params; }
// Parameter k of the constant-wavelength job, counted from 1 as the six-number layout needs: pv(2)
// is element 1 of param_values. The reference lets callers write straight into the shared job.
float& pv(int k) { return cw::job().cw_state.param_values[static_cast<std::size_t>(k - 1)]; }

// Sizes the flags on demand, because read_wave can be called without read_irf_file having prepared
// them. The 11 is the highest keyword value, k_twoth.
void seen(int k) {
  auto& f = P().irf_keyword_seen;
  if (f.size() < 11) f.allocate(11);
  f(k) = 1;
}
bool was_seen(int k) {
  const auto& f = P().irf_keyword_seen;
  return f.size() >= k && f(k) != 0;
}

// List-directed numbers of a text: n of them, or false.
bool numbers(const std::string& t, int n, std::vector<float>& v) {
  // Emptied first, so a result of false can still leave the numbers read before the bad one;
  // callers use v only after true.
  v.clear();
  std::string cur;
  // Turns the pending token into a number. An empty token counts as success, so repeated
  // separators add nothing: "1,,2" gives two values, not three.
  auto flush = [&] {
    if (cur.empty()) return true;
    std::string s = cur;
    cur.clear();
    // strtof does not know the Fortran D exponent, so "1.5D-3" is turned into "1.5e-3" before the
    // conversion.
    for (char& c : s)
      if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    const float x = std::strtof(s.c_str(), &end);
    // The whole token must be a finite number: "12abc", "inf" and a value too large for a float
    // are all refused.
    if (end == s.c_str() || *end != '\0' || !std::isfinite(x)) return false;
    v.push_back(x);
    return true;
  };
  for (char c : t) {
    // Stops once n numbers are held, so what follows them is not checked: with n = 2, "1 2 abc" is
    // accepted, while "1 2abc" is refused. With n = 0 any text is accepted.
    if (static_cast<int>(v.size()) >= n) break;
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      if (!flush()) return false;
    } else {
      cur += c;
    }
  }
  // The last number may end with the text instead of a separator, so it is still pending here.
  if (static_cast<int>(v.size()) < n && !flush()) return false;
  return static_cast<int>(v.size()) >= n;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Splits on the same separators as numbers(), so its result can be used as the n to ask for:
// "10.0, 0.05" counts 2.
int token_count(const std::string& t) {
  int n = 0;
  bool in = false;
  for (char c : t) {
    const bool sep = c == ' ' || c == ',' || c == '\t' || c == '\r';
    if (!sep && !in) ++n;
    in = !sep;
  }
  return n;
}
bool starts(const std::string& u, const char* k) { return u.rfind(k, 0) == 0; }
// The column counts from 1: from("WAVE 1.54", 5) gives " 1.54". A text that ends before the column
// gives an empty string.
std::string from(const std::string& l, std::size_t column) { return l.size() >= column ? l.substr(column - 1) : std::string(); }

// Shows the message and marks the read as failed. It returns nothing, so that a void reader can
// stop with "return fail(...)".
void fail(const std::string& message, const char* title = "Vexmira") {
  auto& p = P();
  p.message_answer = kit::rw::message_box(message, title);
  p.read_ok = 0;
}
}  // namespace

// Takes one to three numbers from the text after WAVE and stores both wavelengths and their ratio.
// The flag for the report is set only at the end, so a refused text is not reported as a WAVE
// line.
void read_wave(std::string_view text) {
  auto& p = P();
  const std::string t(text);
  if (std::string(trim_right(t)).find_first_not_of(' ') == std::string::npos) {
    p.read_ok = 0;
    return;
  }
  const int n = macros::nombre_de_colonnes(t);
  // More than three columns leave the wavelengths, read_ok and the WAVE flag as they were.
  if (n > 3) return;
  std::vector<float> v;
  if (!numbers(t, n, v)) {
    p.read_ok = 0;
    return;
  }
  if (n == 1) {
    p.lambda1 = p.lambda2 = v[0];
    p.lambda_ratio = 1.0f;
  } else if (n == 2) {
    p.lambda1 = v[0], p.lambda2 = v[1];
    // Two wavelengths closer than eps count as a single one, with ratio 1; otherwise a ratio of
    // 0.5 is assumed, since the text gives none.
    if (std::fabs(p.lambda2 - p.lambda1) < p.eps) p.lambda2 = p.lambda1, p.lambda_ratio = 1.0f;
    else p.lambda_ratio = 0.5f;
  } else {
    p.lambda1 = v[0], p.lambda2 = v[1], p.lambda_ratio = v[2];
  }
  p.read_ok = 1;
  seen(k_wave);
}

// Asks for the resolution type and passes the answer on through p.ireso, the two data flags and
// dialog_ok.
void select_ireso_value() {
  auto& p = P();
  static const char* labels[7] = {"IRESO = -1", "IRESO =  1", "IRESO =  2", "IRESO =  3", "IRESO =  4",
                                  "IRESO =  5 (TOF data)", "IRESO =  8 (idem IRESO=4 with S_L, D_L)"};
  static const int values[7] = {-1, 1, 2, 3, 4, 5, 8};
  std::vector<item> items;
  for (int k = 0; k < 7; ++k) {
    item r;
    r.kind = item::radio;
    r.caption = labels[k];
    r.group_start = k == 0;
    // Preselects IRESO = 5 (index 5) for time-of-flight data and IRESO = 4 (index 4) otherwise.
    r.on = p.data_in_tof != 0 ? k == 5 : k == 4;
    items.push_back(r);
  }
  dialogs::add_ok_cancel(items);
  const int code = kit::rw::dialog_box(items, "Select IRESO value:");
  // Both are reset before the answer is tested, so a cancelled dialog leaves type 0, which
  // read_irf_file treats as no layout to read.
  p.dialog_ok = 0;
  p.ireso = 0;
  if (code != 1) return;
  for (int k = 0; k < 7; ++k)
    if (items[static_cast<std::size_t>(k)].on) p.ireso = values[k];
  // The two data flags are set as opposites, because read_irf_file picks between its keyword
  // layouts from them.
  if (p.ireso == 5) p.data_in_tof = 1, p.data_2theta = 0;
  else p.data_in_tof = 0, p.data_2theta = 1;
  p.dialog_ok = 1;
}

void select_irf_file(std::string_view mode) {
  auto& p = P();
  p.dialog_ok = 0;
  const auto chosen = kit::rw::get_open_file_name("Select an IRF file:", p.working_directory.trimmed(),
                                                  {{"IRF files", "*.IRF"}});
  if (!chosen) return;
  p.irf_file = *chosen;
  // The type has to be known before the file is read: the file's own content does not decide its
  // layout.
  select_ireso_value();
  if (p.dialog_ok == 0) return;
  read_irf_file("yes");
  if (p.read_ok != 0) p.irf_loaded = 1;
  // Types 2, 3 and 5 are loaded without a calculation; for the others it runs only when the caller
  // asked with "calc".
  if (p.read_ok != 0 && (p.ireso == 1 || p.ireso == -1 || p.ireso == 4 || p.ireso == 8) && mode == "calc")
    irf_calculation();
}

// Loads the whole file into memory, then reads it by one of three layouts chosen from p.ireso and
// the data flags: the table (4 and 8), the time-of-flight banks, or the 2theta keywords with six
// numbers. Results go into the shared parameters and the fit jobs, and read_ok tells the caller
// how it went.
void read_irf_file(std::string_view mode) {
  auto& p = P();
  if (mode == "yes") report_on = true;
  else if (mode == "no") report_on = false;
  if (p.irf_keyword_seen.size() < 11) p.irf_keyword_seen.allocate(11);
  // Cleared at each read, so the report lists the keywords of this file and not those of the one
  // before.
  p.irf_keyword_seen.fill(0);
  p.read_ok = 1;
  const std::string file = p.irf_file.str();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fail("! The IRF file " + file + " cannot be opened !");
    return;
  }
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l) && lines.size() < 100000) {
    // The file is opened in binary mode, so lines ending in CR LF still carry their CR here. It
    // would otherwise end up in the stored texts.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > 256) l.resize(256);
    lines.push_back(l);
  }
  std::size_t pos = 1;  // the first line is a title, whatever it holds
  // Hands out lines without their leading blanks. The keyword tests and the fixed columns given to
  // from() rely on the keyword starting in column 1.
  auto next = [&](std::string& out) {
    if (pos >= lines.size()) return false;
    out = macros::left_adjusted(lines[pos++]);
    return true;
  };
  std::vector<float> v;
  const int type = p.ireso;
  if (type == 4 || type == 8) {
    if (!p.irf_table_2theta.allocated() || p.irf_table_2theta.size() < 100) {
      p.irf_table_2theta.allocate(100), p.irf_table_hg.allocate(100), p.irf_table_hl.allocate(100);
    }
    std::string t;
    // Skips comment lines only. An empty line ends the search and is then refused as a number of
    // points.
    for (;;) {
      if (!next(t)) return fail("Problem reading " + file + " file");
      if (t.empty() || (t[0] != '!' && t[0] != '#')) break;
    }
    if (starts(upper(t), "WAVE")) {
      read_wave(from(t, 5));
      if (!next(t)) return fail("Problem reading number of points in " + file + " file");
    }
    std::vector<float> count;
    // The count is read as a real number, so it must be checked to be whole and not negative: 12.5
    // and -3 are refused.
    if (!numbers(t, 1, count) || count[0] != std::floor(count[0]) || count[0] < 0)
      return fail("Problem reading number of points in " + file + " file");
    // The tables hold 100 rows: a longer table is refused, not cut.
    if (count[0] > 100)
      return fail("Problem reading number of points in " + file + " file: more than 100 rows, 100 at most");
    const int n = static_cast<int>(count[0]);
    p.irf_table_points = n;
    for (int r = 1; r <= n; ++r) {
      // A row may run over several lines.
      std::string row;
      std::vector<float> got;
      for (;;) {
        if (!next(t)) return fail("Problem reading values of HG,HL in " + file + " file");
        // Lines are joined until the row has three fields: "10.0 0.05" followed by "0.02" makes
        // one row. Fields after the third are dropped, as the next row starts on a new line.
        row += " " + t;
        const int fields = token_count(row);
        // Checks the fields gathered so far, so a text stops the read at once. An empty line adds
        // no field and is passed over.
        if (!numbers(row, std::min(3, fields), got)) return fail("Problem reading values of HG,HL in " + file + " file");
        if (fields >= 3) break;
      }
      p.irf_table_2theta(r) = got[0], p.irf_table_hg(r) = got[1], p.irf_table_hl(r) = got[2];
    }
  } else if (type != 0 && p.data_in_tof != 0) {
    // Counts the banks met so far, by one SIGMA line for each.
    int sigma_lines = 0;
    bool ended = false;
    std::string t;
    while (next(t)) {
      const std::string u = upper(t);
      if (starts(u, "END")) {
        // In a file of several banks each bank overwrites the values of the one before, so reading
        // must stop at the END of the wanted one. For bank 2, the first END is passed with a count
        // of 1 and the second stops the loop with 2.
        if (p.multi_bank_file == 0 || sigma_lines == p.bank_number) {
          ended = true;
          break;
        }
        continue;
      }
      if (t.empty() || t[0] == '!' || t[0] == '#') continue;
      if (starts(u, "JOBT")) p.irf_title = from(t, 5), seen(k_jobt);
      else if (starts(u, "TOFRG")) p.irf_tofrg = from(t, 6), seen(k_tofrg);
      else if (starts(u, "TWOTH")) p.irf_twoth = from(t, 6), seen(k_twoth);
      else if (starts(u, "D2TOF")) {
        // An unreadable number leaves the job's coefficient, the stored text and the report flag
        // alone.
        if (numbers(from(t, 6), 1, v)) {
          fit_tof::tof_diffraction::job().dtt1 = v[0];  // the time-of-flight job's coefficient
          p.irf_d2tof = from(t, 6);
          seen(k_d2tof);
        }
      } else if (starts(u, "SIGMA")) {
        if (numbers(from(t, 6), 3, v)) {
          for (int k = 1; k <= 3; ++k) p.irf_sigma(k) = v[static_cast<std::size_t>(k - 1)];
          // Sig-2, Sig-1, Sig-0 of the time-of-flight job.
          auto& tof = fit_tof::tof_diffraction::job().tof_state.param_values;
          tof[2] = v[0], tof[3] = v[1], tof[4] = v[2];
        }
        // Counted even when the three numbers were not read, since the count follows the position
        // of the bank in the file.
        ++sigma_lines;
      } else if (starts(u, "GAMMA")) {
        if (numbers(from(t, 6), 3, v))
          for (int k = 1; k <= 3; ++k) p.irf_gamma(k) = v[static_cast<std::size_t>(k - 1)];
      } else if (starts(u, "ALFBE")) {
        if (numbers(from(t, 6), 4, v))
          for (int k = 1; k <= 4; ++k) p.irf_alfbe(k) = v[static_cast<std::size_t>(k - 1)];
      } else if (starts(u, "ALFBT")) {
        if (numbers(from(t, 6), 4, v))
          for (int k = 1; k <= 4; ++k) p.irf_alfbt(k) = v[static_cast<std::size_t>(k - 1)];
      }
    }
    // A last bank without its END line is accepted, as its SIGMA line has been counted. The error
    // is for a file that runs out before the wanted bank.
    if (!ended && p.multi_bank_file != 0 && sigma_lines < p.bank_number)
      return fail("! NO IRF defined for the BANK #" + ffmt("(i1)", p.bank_number).substr(0, 1) + " in the " + file +
                      " IRF file !",
                  "Vexmira:");
  } else if (type != 0 && p.data_2theta != 0) {
    std::string t;
    // Keyword lines may come in any order, but they must stand before the six numbers, because
    // that line ends the loop.
    while (next(t)) {
      const std::string u = upper(t);
      if (starts(u, "JOBT")) p.irf_title = from(t, 5), seen(k_jobt);
      else if (starts(u, "THRG")) p.irf_thrg = from(t, 5), seen(k_thrg);
      else if (starts(u, "CTHM")) p.irf_cthm = from(t, 5), seen(k_cthm);
      else if (starts(u, "RKK")) p.irf_rkk = from(t, 5), seen(k_rkk);
      else if (starts(u, "GEOM")) p.irf_geom = from(t, 5), seen(k_geom);
      else if (starts(u, "PROF")) p.irf_prof = from(t, 5), seen(k_prof);
      else if (starts(u, "ASYM")) {
        if (numbers(from(t, 6), 2, v)) p.irf_asym(1) = v[0], p.irf_asym(2) = v[1];
        seen(k_asym);
        // Copied whether or not the pair was read: after an unreadable ASYM line the fit
        // parameters and the report show the earlier irf_asym values.
        pv(2) = p.irf_asym(1), pv(3) = p.irf_asym(2);
      } else if (!t.empty() && (t[0] == '!' || t[0] == '#')) {
        continue;
      } else if (starts(u, "WAVE")) {
        read_wave(from(t, 5));
      } else {
        // Whatever is neither a keyword nor a comment must begin with six numbers, so an empty
        // line before them makes the read fail.
        if (!numbers(t, 6, v)) return fail("Problem reading " + file + " file");
        p.u_inst = v[0], p.v_inst = v[1], p.w_inst = v[2], p.x_inst = v[3], p.y_inst = v[4], p.z_inst = v[5];
        pv(4) = p.u_inst, pv(5) = p.v_inst, pv(6) = p.w_inst;
        // Resets one parameter of each fitted peak. The second test keeps j within the job's limit
        // when more peaks are counted.
        for (int j = 1; j <= p.fit_peak_count && j <= cw::max_peaks; ++j) pv(cw::peak_param(j) + 2) = 0;
        if (type == -1) pv(8) = p.x_inst, pv(9) = p.y_inst;
        p.intrinsic_profile = 1;
        break;
      }
    }
  }
  // Clears the first nine parameter codes after the layouts that feed a fit job; the table types
  // leave them alone. A read stopped by fail() has already returned.
  if (type != 4 && type != 8 && type != 0) {
    for (int k = 1; k <= 9; ++k) cw::job().cw_state.param_codes[static_cast<std::size_t>(k - 1)] = 0;
  }
  if (type != 0) {
    p.intrinsic_profile = 1;
    if (report_on) write_irf_info();
  }
}

void write_irf_info() {
  auto& p = P();
  // The earlier report is closed before its handle is overwritten, otherwise that window could no
  // longer be reached from here.
  if (p.irf_info_window != 0 && kit::rw::window_exists(p.irf_info_window)) kit::rw::destroy_window(p.irf_info_window);
  kit::rw::window_spec s;
  s.title = " Instrumental Resolution Function:  ";
  s.left = 0.2, s.top = 0.05, s.width = 0.6, s.height = 0.35;
  p.irf_info_window = kit::rw::create_window(s);
  const int win = p.irf_info_window;
  // Cuts the trailing blanks, but writes an empty line as one blank.
  auto say = [&](const std::string& t) {
    std::string l = macros::line_of(t);
    l = std::string(trim_right(l));
    kit::rw::write_scroll_line(win, l.empty() ? " " : l);
  };
  say(" => Instrumental Resolution read from file: " + p.irf_file.str());
  say(" ");
  if (was_seen(k_wave)) say(" WAVE " + ffmt("(3f10.5)", p.lambda1, p.lambda2, p.lambda_ratio));
  if (was_seen(k_jobt)) say(" JOBT " + p.irf_title.str());
  if (was_seen(k_thrg)) say(" THRG " + p.irf_thrg.str());
  if (was_seen(k_cthm)) say(" CTHM " + p.irf_cthm.str());
  if (was_seen(k_rkk)) say(" RKK  " + p.irf_rkk.str());
  if (was_seen(k_geom)) say(" GEOM " + p.irf_geom.str());
  if (was_seen(k_prof)) say(" PROF " + p.irf_prof.str());
  if (was_seen(k_asym)) say(" ASYM " + ffmt("(2(2x,f8.4))", pv(2), pv(3)));
  if (was_seen(k_tofrg)) say(" TOFRG " + p.irf_tofrg.str());
  if (was_seen(k_d2tof)) say(" D2TOT " + p.irf_d2tof.str());
  if (was_seen(k_twoth)) say(" TWOTH " + p.irf_twoth.str());
  say(" ");
  say(" => The resolution function is IRESOL:" + ffmt("(i4)", p.ireso));
  say("    Input resolution parameters:");
  if (p.ireso == 4 || p.ireso == 8) {
    say(" ");
    say("    2-Theta    Gaussian-HW   Lorentzian-HW");
    say(" ");
    for (int r = 1; r <= p.irf_table_points; ++r)
      say(ffmt("(f12.4,'  ',f12.6,'   ',f12.6)", p.irf_table_2theta(r), p.irf_table_hg(r), p.irf_table_hl(r)));
    say(" ");
  } else if (p.data_in_tof != 0 && p.ireso == 5) {
    // The coefficient comes from the time-of-flight job, where the D2TOF line put it; the other
    // values come from the shared parameters.
    const auto& tj = fit_tof::tof_diffraction::job();
    say(" ");
    say("        Dtt1_i");
    say(ffmt("(f14.5)", tj.dtt1));
    say(" ");
    say("        Sig2          Sig1          Sig0");
    say(ffmt("(3f14.5)", p.irf_sigma(1), p.irf_sigma(2), p.irf_sigma(3)));
    say(" ");
    say("      Gamma2        Gamma1        Gamma0");
    say(ffmt("(3f14.5)", p.irf_gamma(1), p.irf_gamma(2), p.irf_gamma(3)));
    say(" ");
    say("      Alpha0         Beta0         Alpha1        Beta1");
    say(ffmt("(4f14.5)", p.irf_alfbe(1), p.irf_alfbe(2), p.irf_alfbe(3), p.irf_alfbe(4)));
    say(" ");
  } else if (p.data_2theta != 0 && p.data_in_tof == 0) {
    // Row 0 is for IRESO = -1 and rows 1 to 3 for the types of the same number. A null entry marks
    // a formula set of two lines.
    static const char* formulas[4][3] = {
        {"   H**2 = (UINS tan(q)+VINS)*tan(q)+WINS", "   ETA  = XINS +YINS *q +ZINS *q*q",
         "   (HG and HL are calculated for each reflection)"},
        {"   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS", "   HL    = XINS*tan(q)  + YINS/cos(q) + ZINS", nullptr},
        {"   HG**2 = (UINS tan(q)+VINS)*tan(q)+WINS", "   HL    = (XINS*2q+YINS)*2q+ZINS", nullptr},
        {"   HG**2 = (UINS*2q+VINS)*2q+WINS", "   HL    = (XINS*2q+YINS)*2q+ZINS", nullptr}};
    // Gives -1 for a type without a formula set, so that the table is not indexed with it.
    const int row = p.ireso == -1 ? 0 : p.ireso >= 1 && p.ireso <= 3 ? p.ireso : -1;
    if (row >= 0) {
      for (const char* f : formulas[row])
        if (f) say(f);
      say(" ");
      say("   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst");
      say(" ");
      say(ffmt("(6f11.5)", p.u_inst, p.v_inst, p.w_inst, p.x_inst, p.y_inst, p.z_inst));
    }
  }
}

}  // namespace vexmira::treatment
