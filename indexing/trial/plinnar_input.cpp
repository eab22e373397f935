/*
 * Turns card-style input into the state the trial phase starts from, one problem per call of
 * pwinl. A problem is an optional instrument line, a title, a list of observed positions ended by
 * a line that gives no positive number, and control cards closed by END*. The unit and wavelength
 * come only with the cards, so positions are kept as read until ffccr has parsed them, then
 * checked, converted to sin²θ and sorted. pdiv next drops lines that repeat a lower line at a
 * higher order, and the limits and integer test lines are derived from what remains. Output goes
 * through emit and mess to the listings and windows; input errors set io.stopped, which ends the
 * run's reading.
 */
#include "indexing/trial/plinnar_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "indexing/dichotomy/bextral_mods.h"
#include "indexing/trial/plinnar_services.h"

namespace plinnar {

// A word's place in this table is its key number, and pwinl's default arrays and copies use the
// same numbers: MERIT is word 21 and is read from iv[21], D1 is word 55 and the first real key.
// Inserting or moving a word shifts every later one. The star opens a word and the point ends the
// table.
const char* const key_table_text =
    "*OH1*OK1*OL1*OS1*OH2*OK2*OL2*OS2*OH3*OK3*OL3*OS3*KH*KK*KL*KS*THH*THK*THL*THS*MERIT*NIX*LIST*OMIT*SELECT*USE*IQ"
    "*MONO*MH1*MK1*ML1*MH2*MK2*ML2*MH3*MK3*ML3*MS1*MS2*MS3*MH4*MK4*ML4*MS4*CHOICE*CONTINUE*MONOGAM*MONOSET*MRESONE"
    "*MRESTWO*VCRIT*IDIV*SHORT*TRIC*D1*SSQTL*D2*CEM*VOL*WAVE*DENS*EDENS*MOLW*.";

void mess(plinnar_io& io, int kind, std::string_view text) {
  // Any kind other than 1 or 2 means the window written last, so a call can continue there without
  // knowing which one it was.
  if (kind != 1 && kind != 2) kind = io.last_window;
  io.last_window = kind;
  // A formatted line comes with its line end.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const std::string_view line = trim_right(text);
  (kind == 1 ? io.main_window : io.info_window).emplace_back(line);
  if (io.window_sink) io.window_sink(kind, line);
}

void emit(plinnar_io& io, unsigned sinks, std::string_view text) {
  // The listings take the text exactly as given, so it must bring its own line ends; the windows
  // get it cut into lines.
  if (sinks & to_out) io.out.append(text);
  if (sinks & to_cnd) io.cnd.append(text);
  if (sinks & (to_info | to_main)) {
    for (const auto& line : split_lines(text)) {
      if (sinks & to_main) mess(io, 1, line);
      if (sinks & to_info) mess(io, 2, line);
    }
  }
}

void reading_error(plinnar_run& run, int line, std::string_view field) {
  const std::string path(trim_right(run.in.path));
  std::string text = line == 0 ? " ! ERROR OPENING THE " + path + " FILE !"
                               : " ! ERROR READING THE " + path + " FILE AT LINE " + ffmt("(I2)", line);
  if (line != 0) {
    text.pop_back();  // the line end of the formatted number
    if (!field.empty()) text += ": " + std::string(field) + " ";
    text += "!";
  }
  run.io.boxes.push_back(text);
  run.io.stopped = true;
}

// ---------------------------------------------------------------------------
// Card reader.

void atncs(char character, int& digit, int& bad) {
  // A bad character leaves digit untouched, and bad is never cleared here, so the caller must set
  // it to 0 first.
  if (character >= '0' && character <= '9')
    digit = character - '0';
  else
    bad = 1;
}

// Sets kind to 1 for an integer, 2 for a number with a point, 3 for an unreadable field, and fills
// only the output that belongs to the kind. "12.5" gives kind 2, "-7" kind 1, while "1E5" and "+3"
// give kind 3 because neither exponent nor plus is accepted. Blanks are skipped, and a field
// without digits reads as integer 0.
void atnc(int& int_out, float& real_out, int width, int& kind, std::string_view text) {
  const std::string_view field = text.substr(0, std::min<std::size_t>(text.size(), std::max(width, 0)));
  bool negative = false, point = false;
  std::string left, right;  // digits before and after the point
  for (char ch : field) {
    if (ch == ' ') continue;
    if (ch == '-' && !negative) {
      negative = true;
      continue;
    }
    if (ch == '.' && !point) {
      point = true;
      continue;
    }
    int digit = 0, bad = 0;
    atncs(ch, digit, bad);
    if (bad) {
      kind = 3;
      return;
    }
    (point ? right : left).push_back(ch);
  }
  if (point) {
    // Correctly rounded single-precision value of the decimal text.
    const std::string number = (negative ? "-" : "") + (left.empty() ? "0" : left) + "." + right + "0";
    // The padding zeros keep the text well formed when one side of the point is empty: ".5"
    // becomes "0.50" and "5." becomes "5.0".
    real_out = std::strtof(number.c_str(), nullptr);
    kind = 2;
    return;
  }
  // The wide type lets the range test run after each digit, before anything can overflow; a
  // magnitude above 2147483647 is refused for either sign.
  long long v = 0;
  for (char ch : left) {
    v = v * 10 + (ch - '0');
    if (v > 2147483647LL) {
      kind = 3;
      return;
    }
  }
  int_out = static_cast<int>(negative ? -v : v);
  kind = 1;
}

// Reads cards until an item starting with END is closed by a star. Status 0 is clean, 1 an item
// too long, 2 an unknown or repeated key, 3 a bad value; 4 and 5 only note that a value was
// converted to the key's type, and reading goes on. Both value arrays count from 1, and keys not
// named on a card keep the defaults the caller put there.
void ffccr(std::string& key_table, int* int_key_value, float* real_key_value, int first_real, int& status,
           input_file& unit) {
  status = 0;
  // Used keys are marked by turning their star into a slash. Every exit has to undo this, or the
  // table would refuse those keys on its next use.
  auto restore = [&] { std::replace(key_table.begin(), key_table.end(), '/', '*'); };
  std::string item;
  std::string card;
  while (true) {
    if (!unit.get(card)) {
      status = end_of_cards;
      restore();
      return;
    }
    // Each card is exactly 80 columns: shorter ones are padded and anything beyond column 80 is
    // ignored.
    card.resize(80, ' ');
    for (int col = 0; col < 80; ++col) {
      const char ch = card[static_cast<std::size_t>(col)];
      if (ch == ' ') continue;
      if (ch != ',' && ch != '*') {
        item.push_back(ch);
        // 26 is the longest legal item: 10 characters of key, the equals sign and 15 of value.
        if (item.size() > 26) {
          status = 1;
          restore();
          return;
        }
        continue;
      }
      // An item ends here.
      const bool by_star = ch == '*';
      std::string it;
      it.swap(item);
      if (it.empty()) continue;  // two delimiters in a row
      const auto eq = it.find('=');
      const std::string key = it.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : it.substr(eq + 1);
      if (key.size() > 10 || value.size() > 15) {
        status = 1;
        restore();
        return;
      }
      // Only the star closes the cards; "END," falls through and is refused as an item without a
      // value. The rest of the END* card is not looked at, so the next read starts on the
      // following line.
      if (by_star && key.compare(0, 3, "END") == 0) {
        restore();
        return;
      }
      // An item without "=" names no value, an empty key no name: both are
      // refused like an unknown key.
      int k = 0;
      std::size_t found = std::string::npos;
      if (eq != std::string::npos && !key.empty()) {
        std::size_t p = 0;
        // p stands on a word's delimiter and e on the next one. Marked words are still counted, so
        // a key keeps its number whatever was used before it.
        for (int n = 1; p < key_table.size() && key_table[p] != '.'; ++n) {
          std::size_t e = p + 1;
          while (e < key_table.size() && key_table[e] != '*' && key_table[e] != '/' && key_table[e] != '.') ++e;
          // The length test demands a whole-word match, and a word already marked with a slash
          // cannot match, which is how a repeated key ends up as status 2.
          if (key_table[p] == '*' && e - p - 1 == key.size() && key_table.compare(p + 1, key.size(), key) == 0) {
            found = p;
            k = n;
            break;
          }
          p = e;
        }
      }
      if (found == std::string::npos) {
        status = 2;
        restore();
        return;
      }
      key_table[found] = '/';
      int iv = 0, kind = 0;
      float rv = 0;
      atnc(iv, rv, 15, kind, value);
      if (kind == 3) {
        status = 3;
        restore();
        return;
      }
      if (kind == 1) {
        if (k < first_real) {
          int_key_value[k] = iv;
        } else {
          // Real keys are renumbered from 1: with D1 as first real key, D2 two words later goes to
          // slot 3.
          real_key_value[k - first_real + 1] = static_cast<float>(iv);
          status = 5;
        }
      } else {
        if (k < first_real) {
          // A value such as 99999999999.5 passes atnc, but casting it to int would be undefined,
          // so the range is tested first.
          if (!(std::fabs(rv) < 2147483648.0f)) {
            status = 3;
            restore();
            return;
          }
          int_key_value[k] = static_cast<int>(rv);  // truncated toward zero
          status = 4;
        } else {
          real_key_value[k - first_real + 1] = rv;
        }
      }
    }
    // Column 80 reached: an unfinished item continues on the next card.
  }
}

// ---------------------------------------------------------------------------
// Higher-order screening.

namespace {

// The tolerance has two steps: D1 below SSQTL, D2 from SSQTL upwards.
float tol_of(const trial_state& ts, float x) { return x < ts.SSQTL ? ts.D1 : ts.D2; }

}  // namespace

// Works on sin²θ, where the second, third and fourth orders of a reflection lie at 4, 9 and 16
// times the first. It changes the line list and its count in place, and touches use and iq only
// when a line is removed.
void pdiv(plinnar_run& run, int adjust, int& use, int& iq) {
  auto& ts = run.ts;
  auto& dd = run.dd;
  int n = ts.n_lines;
  const int m7 = std::min(n, 7);
  static const int orders[3] = {4, 9, 16};
  if (adjust != 0) {
    // A low line is replaced by its higher order divided by the factor, which divides the reading
    // error too: 0.0100 with a line at 0.0401 becomes 0.010025. The first match wins, and the
    // factors 9 and 16 start from the value already adjusted.
    for (int f : orders)
      for (int i = 1; i <= m7; ++i) {
        const float x = static_cast<float>(f) * ts.sin2_obs[i];
        for (int j = i + 1; j <= n; ++j)
          if (std::fabs(ts.sin2_obs[j] - x) <= tol_of(ts, x)) {
            ts.sin2_obs[i] = ts.sin2_obs[j] / static_cast<float>(f);
            break;
          }
      }
  }
  // The full list is saved after the adjustment but before any removal, so the lines skipped in
  // the trials remain available.
  for (int i = 1; i <= n; ++i) {
    run.rm.sin2_all[i] = ts.sin2_obs[i];
    dd.line_label_all[i] = dd.line_label[i];
  }
  run.rm.n_all = n;
  run.tp.n_removed = 0;
  bool again = true;
  while (again) {
    again = false;
    // After each removal the search restarts from the first factor and line, because the lines
    // behind the gap have moved down.
    for (int fi = 0; fi < 3 && !again; ++fi) {
      const int f = orders[fi];
      for (int i = 1; i <= m7 && !again; ++i)
        for (int j = i + 1; j <= m7 && !again; ++j) {
          const float x = static_cast<float>(f) * ts.sin2_obs[i];
          if (std::fabs(ts.sin2_obs[j] - x) > tol_of(ts, x)) continue;
          const int number = run.tp.n_removed + j;
          const std::string text =
              ffmt("(' LINE NUMBER=',I3,' SHOULD NOT BE INCLUDED IN THE Plinnar'/' BASE LINE SETS. SINE SQUARE "
                   "THETA FOR THIS LINE =',I3/' TIMES SINE SQUARE THETA FOR LINE NUMBER =',I3/' LINE NUMBER=',I3,"
                   "' WILL BE SKIPPED IN THE TRIAL PHASE.')",
                   number, f, i, number);
          emit(run.io, to_out | to_cnd, text);
          for (const auto& line : split_lines(text)) {
            mess(run.io, 1, line);
            mess(run.io, 2, line);
          }
          run.tp.n_removed += 1;
          // Values and labels move together to close the gap, and the freed last slot is cleared.
          for (int m = j; m < n; ++m) {
            ts.sin2_obs[m] = ts.sin2_obs[m + 1];
            dd.line_label[m] = dd.line_label[m + 1];
          }
          ts.sin2_obs[n] = 0;
          dd.line_label[n] = "    ";
          n -= 1;
          // At most 19 lines are tested and three fewer must be indexed: 12 remaining lines give
          // 12 and 9.
          use = std::min(n, 19);
          iq = use - 3;
          // m7 stays as it was on entry, so the search may continue only while that many lines are
          // left. With seven lines or fewer at the start, the first removal ends it.
          if (n >= m7) again = true;
          else goto done;  // too few lines left to go on
        }
    }
  }
done:
  ts.n_lines = n;
}

// ---------------------------------------------------------------------------
// The problem reader.

namespace {

// The source line is carried along because the unit check comes after the cards are read, when the
// reader has long passed this line.
struct observed_line {
  float value = 0;         // as read, then sin²θ
  std::string label = "    ";
  float pos = 0, intensity = 0;
  int order = 0;           // input order
  int line = 0;            // its line in the problem
};

// What a position read in the given unit (CHOICE) can be, beyond being
// finite and above 0 (a line list ends at the first value that is not): a θ
// below 90°, a 2θ below 180°. The text names the field for the message. A
// sin²θ above 1 is left to the screening of the lines, which refuses a
// problem without a line below 0.327.
bool position_possible(int choice, float x, const char*& field) {
  switch (choice) {
    case 2: field = "THETA OUTSIDE 0 TO 90 DEGREES"; return x < 90;
    case 3: field = "2THETA OUTSIDE 0 TO 180 DEGREES"; return x < 180;
    default: return true;
  }
}

// Free-form items of a data line, by its word count. Returns false when no
// position can be read (the list of lines ends there).
bool read_data_line(const std::string& text, int words, observed_line& o, int& has_int) {
  // One word is a position; two add a label; three are position, an ignored value and intensity;
  // four or more are position, label, ignored value and intensity.
  float pos = 0, discard = 0, inten = 0;
  std::string label;
  list_status st;
  if (words == 1) {
    const ritem items[] = {ritem(pos)};
    st = read_list(text, nullptr, items);
  } else if (words == 2) {
    const ritem items[] = {ritem(pos), ritem(label)};
    st = read_list(text, nullptr, items);
  } else if (words == 3) {
    const ritem items[] = {ritem(pos), ritem(discard), ritem(inten)};
    st = read_list(text, nullptr, items);
  } else {
    const ritem items[] = {ritem(pos), ritem(label), ritem(discard), ritem(inten)};
    st = read_list(text, nullptr, items);
  }
  // The position alone decides: an unreadable first word ends the list.
  {
    // The position is read again on its own, and the status of the full read is dropped, so a
    // damaged later field does not end the list.
    float p = 0;
    const ritem first[] = {ritem(p)};
    if (read_list(text, nullptr, first) != list_status::ok) return false;
    pos = p;
  }
  (void)st;
  o.value = pos;
  o.label = "    ";
  if (words == 2 || words >= 4) {
    label.resize(4, ' ');
    o.label = label.substr(0, 4);
  }
  if (words >= 3) {
    o.pos = pos;
    o.intensity = inten;
    has_int = 1;
  } else {
    has_int = 0;
  }
  return true;
}

// Turns sin²θ into whole units of 0.00001, rounded to nearest for values that are not negative:
// 0.327 becomes 32700.
int to_units(float x) { return static_cast<int>(x * 100000.0f + 0.5f); }

}  // namespace

read_status pwinl(plinnar_run& run) {
  auto& io = run.io;
  auto& in = run.in;
  // Every field of the problem starts afresh; the unit numbers stay.
  {
    // The rest of the state is replaced wholesale, so nothing of an earlier problem in the same
    // file leaks into this one.
    const int cnd = run.ts.cnd_unit, out = run.ts.out_unit, inu = run.ts.in_unit;
    run.ts = trial_state{};
    run.ts.cnd_unit = cnd;
    run.ts.out_unit = out;
    run.ts.in_unit = inu;
    run.rm = remind{};
    run.tp = transp{};
    run.dd = driver_data{};
    for (int i = 0; i <= max_lines; ++i) run.dd.line_label[i] = run.dd.line_label_all[i] = "    ";
  }
  auto& ts = run.ts;
  auto& dd = run.dd;
  auto& tp = run.tp;

  // 1. Start.
  ts.final_mode = 3;
  for (int k : {1, 2}) {
    mess(io, k, "");
    mess(io, k, " OPTIMIZED CODE - VERSION JANUARY 1990 ");
    mess(io, k, "");
  }
  emit(io, to_out | to_cnd, ffmt("(1X,A)", " VERSION JANUARY 1990 "));

  // 2. Header.
  in.problem_start = in.pos;
  // Counts from 1 within the problem and gives the line about to be read; the line just read is
  // therefore line_no() - 1.
  auto line_no = [&] { return static_cast<int>(in.pos - in.problem_start) + 1; };
  auto fail = [&] {
    reading_error(run, line_no());
    return read_status::reading_error;
  };
  std::string line1, line2;
  if (!in.get(line1)) return fail();
  if (!in.get(line2)) return fail();
  if (line2.compare(0, 9, "! INSTRM:") == 0) {
    int code = 0;
    const auto colon = line2.find(':');
    // The code is the three columns after the colon, so "! INSTRM: -1" gives -1. An unreadable
    // field gives 0, a missing line -99.
    std::string field = line2.substr(colon + 1, 3);
    if (!read_fields(field, "(I3)", code)) code = 0;
    dd.instrm_code = code;
  } else {
    dd.instrm_code = -99;
    // Both lines were consumed to test the second one, so the reader steps back and the title is
    // read again below.
    in.pos = in.problem_start;  // the first of the two lines is the title
  }

  // 3. Title.
  std::string title;
  if (!in.get(title)) return fail();
  title = title.substr(0, std::min<std::size_t>(title.size(), 80));
  emit(io, to_out | to_cnd, ffmt("(A)", title));
  mess(io, 2, title);

  // 4. Observed lines, in input order; the echo keeps that order.
  std::vector<observed_line> obs;
  struct {
    int line = 0;
    std::string text;
  } list_end;  // the line that ended the list
  while (true) {
    std::string text;
    if (!in.get(text)) {
      // The file ends: its last line is named, the one a cut falls in.
      reading_error(run, line_no() - 1, "THE FILE ENDS INSIDE THE LIST OF LINES");
      return read_status::reading_error;
    }
    if (text.size() > 256) text.resize(256);
    int words = 0;
    const bextral::macros_options opt = plinnar_macros();
    // The words are counted on a copy, so the line reaches the reader unchanged whatever the
    // counting does to its argument.
    std::string counted = text;
    bextral::nombre_de_colonnes(counted, words, static_cast<int>(counted.size()), opt);
    observed_line o;
    int has = 0;
    // Zero, a negative value, a blank or unreadable line all end the list. The negated comparison
    // also catches NaN, which leaves infinity for the finite test below.
    if (!read_data_line(text, words, o, has) || !(o.value > 0)) {
      list_end = {line_no() - 1, std::string(trim_both(text))};
      break;
    }
    // A position or an intensity that is no finite number ("2.1E70" in a
    // float) is an error of its line, not a line.
    o.line = line_no() - 1;  // the line just read
    if (!std::isfinite(o.value)) {
      reading_error(run, o.line, "THE POSITION IS NOT A NUMBER");
      return read_status::reading_error;
    }
    if (has && !std::isfinite(o.intensity)) {
      reading_error(run, o.line, "THE INTENSITY IS NOT A NUMBER");
      return read_status::reading_error;
    }
    // Overwritten by every line, so the last one kept decides for the whole problem.
    dd.has_intensities = has;
    o.order = static_cast<int>(obs.size()) + 1;
    obs.push_back(o);
    const std::string echo = ffmt("(F16.6,3X,A4)", o.value, o.label);
    emit(io, to_out | to_cnd | to_info, echo);
  }
  const int n_read = static_cast<int>(obs.size());

  // 5. Defaults, cards and copy.
  int iv[n_int_keys + 1] = {0, 2, 2, 2, 3, 2, 2, 2, 4, 2, 2, 2, 4, 4, 4, 4, 6, 4, 4, 4, 4, 10, 1, 0, 0, 0, 0, 0, 0,
                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 2, 2, 2, 4, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0};
  float rv[n_real_keys + 1] = {0, 0.0002f, 0.05f, 0.0004f, 25.0f, 2000.0f, 1.5405981f, 0.0f, 0.2f, 0.0f};
  // 25 lines read give 19 test lines and 16 required; both numbers are kept to tell later whether
  // a card changed them.
  const int use_default = std::min(std::min(n_read, max_lines), 19);
  const int iq_default = use_default - 3;
  iv[26] = use_default;
  iv[27] = iq_default;
  std::string table = key_table_text;
  int status = 0;
  ffccr(table, iv, rv, first_real_key, status, in);
  if (status == end_of_cards) {
    // No END* before the end of the file: its last line is named.
    reading_error(run, line_no() - 1, "THE FILE ENDS BEFORE THE END* CARD");
    return read_status::reading_error;
  }
  if (status >= 1 && status <= 3) {
    emit(io, to_out | to_cnd | to_info,
         " **ERROR** PROGRAM CONTROL CARD INVALID.\n PROBABLY MISSING COMMA OR DELIMITER KEYWORD\n OR UNIDENTIFIED "
         "KEYWORD.\n");
    // Where the run was started too, with the line of the card; a line of
    // the list that did not read ends the list, so its line is named too.
    const int card_line = line_no() - 1;
    std::string where = " **ERROR** PROGRAM CONTROL CARD INVALID AT LINE " + std::to_string(card_line) + " OF " +
                        std::string(trim_right(in.path));
    if (card_line >= 1 && in.problem_start + static_cast<std::size_t>(card_line) - 1 < in.lines.size())
      where += ": " + std::string(trim_both(in.lines[in.problem_start + static_cast<std::size_t>(card_line) - 1]));
    mess(io, 1, where);
    // The end of the list is worth naming only when its line holds more than blanks, zeros, points
    // and signs: a plain "0.0" is the normal end, while a mistyped position may be the real cause
    // of the card error.
    if (list_end.line < card_line &&
        list_end.text.find_first_not_of(" 0.+-") != std::string::npos)
      mess(io, 1, " THE LIST OF LINES ENDED AT LINE " + std::to_string(list_end.line) + ": " + list_end.text);
    io.stopped = true;
    return read_status::card_error;
  }
  int* const ortho[12] = {&ts.OH1, &ts.OK1, &ts.OL1, &ts.OS1, &ts.OH2, &ts.OK2,
                          &ts.OL2, &ts.OS2, &ts.OH3, &ts.OK3, &ts.OL3, &ts.OS3};
  for (int k = 0; k < 12; ++k) *ortho[k] = iv[k + 1];
  ts.KH = iv[13], ts.KK = iv[14], ts.KL = iv[15], ts.KS = iv[16];
  ts.THH = iv[17], ts.THK = iv[18], ts.THL = iv[19], ts.THS = iv[20];
  ts.MERIT = iv[21], ts.NIX = iv[22], ts.LIST = iv[23], ts.OMIT = iv[24], ts.SELECT = iv[25];
  ts.USE = iv[26], ts.IQ = iv[27];
  int* const mono[16] = {&ts.MH1, &ts.MK1, &ts.ML1, &ts.MH2, &ts.MK2, &ts.ML2, &ts.MH3, &ts.MK3,
                         &ts.ML3, &ts.MS1, &ts.MS2, &ts.MS3, &ts.MH4, &ts.MK4, &ts.ML4, &ts.MS4};
  for (int k = 0; k < 16; ++k) *mono[k] = iv[k + 29];
  const int choice = iv[45];
  ts.CONTINUE = iv[46], ts.MONOGAM = iv[47];
  const int monoset = iv[48];
  ts.MRESONE = iv[49], ts.MRESTWO = iv[50];
  const int idiv = iv[52];
  ts.SHORT = iv[53];
  ts.tric_mode = iv[54] + 1;
  ts.D1 = rv[1], ts.SSQTL = rv[2], ts.D2 = rv[3], ts.CEM = rv[4];
  float vol = rv[5];
  ts.WAVE = rv[6], ts.DENS = rv[7], ts.EDENS = rv[8], ts.MOLW = rv[9];
  // A negative VOL is a switch as well as a limit: it forces MONO and MONOSET whatever the cards
  // say, and its magnitude becomes the volume limit.
  if (vol < 0) {
    tp.neg_vol = 1;
    ts.MONO = 135;
    ts.MONOSET = 7;
    tp.mono_mode = 1;
  } else {
    tp.neg_vol = 0;
    ts.MONO = iv[28];
    ts.MONOSET = monoset;
    tp.mono_mode = 0;
  }
  ts.VOL = std::fabs(vol);
  // The numbers of the cards: finite, and a wavelength one can be (the error
  // names the last card line, the one with END*).
  {
    const float card_values[] = {ts.D1, ts.SSQTL, ts.D2, ts.CEM, vol, ts.DENS, ts.EDENS, ts.MOLW};
    for (float v : card_values)
      if (!std::isfinite(v)) {
        reading_error(run, line_no() - 1, "A CARD VALUE IS NOT A NUMBER");
        return read_status::reading_error;
      }
    // Written as a negated range so that NaN is refused as well; every conversion and limit below
    // depends on this value.
    if (!(ts.WAVE >= 0.01f && ts.WAVE <= 100.0f)) {
      reading_error(run, line_no() - 1, "THE WAVELENGTH IS OUTSIDE 0.01 TO 100 A");
      return read_status::reading_error;
    }
  }
  // Every position must be one in the unit the cards give.
  for (const observed_line& o : obs) {
    const char* field = "";
    if (!position_possible(choice, o.value, field)) {
      reading_error(run, o.line, std::string("THE POSITION IS A ") + field);
      return read_status::reading_error;
    }
  }
  dd.export_wave = ts.WAVE;
  ts.tric_phase = 1;
  // This is 4cos²β with the angle in degrees: 135 gives 2, and 0 gives 4.
  ts.cos2_beta_x4 = 4.0f * std::cos(static_cast<float>(ts.MONO) * 0.017453299f) *
                    std::cos(static_cast<float>(ts.MONO) * 0.017453299f);

  // 6. Conversion to sin²θ, then the lines in ascending order (labels and the
  // kept values follow); only the 100 lowest are held.
  const float w2 = ts.WAVE * ts.WAVE;
  for (auto& o : obs) {
    const float x = o.value;
    // All branches apply Bragg's law, sin²θ = λ²/(4d²). Case 2 takes θ and case 3 takes 2θ, whose
    // factor is π/360 to halve the angle; case 4 takes d, so 3.0 at the default wavelength gives
    // about 0.0659. The remaining choices take 1/d².
    switch (choice) {
      case 0: break;
      case 2: { const float s = std::sin(x * 0.017453290f); o.value = s * s; break; }
      case 3: { const float s = std::sin(x * 0.008726646f); o.value = s * s; break; }
      case 4: o.value = w2 * 0.25f / (x * x); break;
      default: o.value = x * w2 * 0.25f; break;
    }
  }
  // d values listed upwards come out reversed here; equal values keep their input order.
  std::stable_sort(obs.begin(), obs.end(), [](const observed_line& a, const observed_line& b) { return a.value < b.value; });
  int n = n_read;
  if (n > max_lines) {
    dd.n_dropped = n - max_lines;
    n = max_lines;
    emit(io, to_out | to_cnd | to_info,
         ffmt("(' MORE THAN 100 LINES:',I5,' HIGHEST LINES DROPPED')", dd.n_dropped));
  }
  for (int i = 1; i <= n; ++i) {
    const auto& o = obs[static_cast<std::size_t>(i - 1)];
    ts.sin2_obs[i] = o.value;
    dd.line_label[i] = o.label;
    // These two arrays match the sorted lines before pdiv runs. It shifts only the sin²θ values
    // and labels, so indexes may differ afterwards, while n_points keeps counting the full set.
    dd.pos_input[i] = o.pos;
    dd.int_input[i] = o.intensity;
  }
  ts.n_lines = n;
  dd.n_points = dd.n_peaks_read = n;

  // 7. Higher orders among the first lines.
  int use = ts.USE, iq = ts.IQ;
  pdiv(run, idiv, use, iq);
  // pdiv worked on copies: its numbers replace only values still equal to the defaults, so a
  // different value from a card survives a removal.
  if (ts.IQ == iq_default) ts.IQ = iq;
  if (ts.USE == use_default) ts.USE = use;
  // The test-line tables hold 20 values and only read lines can be tested.
  ts.USE = std::min({ts.USE, max_test, ts.n_lines});

  // 8. Parameter echo.
  const unsigned all3 = to_out | to_cnd | to_info;
  if (ts.LIST != 0) emit(io, all3, ffmt("(' PRINT ALL TRIALS WITH IQ GE',I5)", ts.IQ));
  emit(io, all3, " STOP LIMITS\n");
  emit(io, to_out | to_cnd,
       ffmt("(' FIGURE OF MERIT REQUIRED=',I5/' MAX NUMBER OF UNINDEXED LINES IN FIGURE OF MERIT TEST=',I5)",
            ts.MERIT, ts.NIX));
  emit(io, to_info, ffmt("(' FIGURE OF MERIT REQUIRED= ',I5)", ts.MERIT));
  if (idiv != 0) emit(io, all3, " THE 7 FIRST LINES ADJUSTED BY THEIR HIGHER ORDERS\n");
  emit(io, all3, ts.OMIT == 0 ? " CUBIC,TETRAGONAL,HEXAGONAL AND ORTHORHOMBIC SYMMETRY\n" : " ORTHORHOMBIC SYMMETRY\n");
  emit(io, all3,
       ffmt("(' MAX CELL EDGE=',F5.1,' MAX CELL VOLUME=',F10.1/' D1=',F10.6,' SSQTL=',F10.6,' D2=',F10.6,' WAVE=',"
            "F10.6)",
            ts.CEM, ts.VOL, ts.D1, ts.SSQTL, ts.D2, ts.WAVE));
  const bool density = ts.DENS > 0.00001f;
  if (density)
    emit(io, all3,
         ffmt("(1X,'MOLAR WEIGHT=',F10.3,' DENSITY=',F10.3/' MAX. DENSITY DEVIATION=',F10.3)", ts.MOLW, ts.DENS,
              ts.EDENS));

  // 9. Density windows: only with a molar weight, at most 100 counts.
  if (density && ts.MOLW > 0) {
    // A cell of Z formula units has the volume Z·MOLW/(0.6023·density), smallest at the highest
    // density allowed. The count rises until that smallest volume passes VOL or max_z is reached.
    const float k = 1.0f / ((ts.DENS + ts.EDENS) * 0.6023f);
    int z = 1;
    while (z < max_z && static_cast<float>(z) * ts.MOLW * k <= ts.VOL) ++z;
    ts.n_z = z;
    const float w6 = std::pow(ts.WAVE, 6.0f);
    for (int zz = 1; zz <= ts.n_z; ++zz) {
      const float zm = static_cast<float>(zz) * ts.MOLW;
      // The window is expressed as λ⁶/(64V²), the same quantity as det_min_vol. The lower density
      // means the larger volume and hence the lower bound.
      const float r = 1.0f / (64.0f * zm * zm);
      const float lo = 0.6023f * (ts.DENS - ts.EDENS), hi = 0.6023f * (ts.DENS + ts.EDENS);
      ts.det_lo[zz] = r * lo * lo * w6;
      ts.det_hi[zz] = r * hi * hi * w6;
    }
  }

  // 10. Derived limits.
  ts.id1 = to_units(ts.D1);
  ts.id2 = to_units(ts.D2);
  // The first-order sin²θ of the longest edge allowed: 25 A at the default wavelength gives about
  // 0.00095. The form with the factor 4/3 is the one for a hexagonal axis.
  ts.sin2_min = w2 / (4.0f * ts.CEM * ts.CEM);
  ts.sin2_min_edge = ts.sin2_min;
  ts.sin2_min_43 = ts.sin2_min * 4.0f * 0.33333334f;
  tp.wave6_64 = std::pow(ts.WAVE, 6.0f) / 64.0f;
  tp.vol_half_or_full = ts.VOL;
  // With a negative VOL card the first phase runs on half the volume and the full one is kept
  // aside: -2000 starts at 1000. This must stay after the density windows, which are counted with
  // the full limit.
  if (tp.neg_vol == 1) {
    tp.vol_phase = 1;
    tp.vol_full = ts.VOL;
    ts.VOL = 0.5f * ts.VOL;
    tp.vol_half_or_full = ts.VOL;
  } else {
    tp.vol_phase = 0;
  }
  ts.det_min_vol = tp.wave6_64 / (ts.VOL * ts.VOL);

  // 11. Test lines.
  for (int i = 1; i <= ts.USE; ++i) {
    if (ts.sin2_obs[i] > 0.327f) {
      emit(io, all3, ffmt("(' NUMBER OF LINES WITH SQ LESS THAN 0.327 NOT EQUAL TO',I5)", ts.USE));
      ts.USE = i - 1;
      ts.IQ = ts.USE - 3;
      break;
    }
    ts.isq_test[i] = to_units(ts.sin2_obs[i]);
  }
  // Reached with no usable line, also when the list was empty. This is a refusal and not a reading
  // error: io.stopped stays unset and the reader already stands behind the cards.
  if (ts.USE < 1) return read_status::refused;
  emit(io, all3, ffmt("(' NUMBER OF TEST LINES=',I5,' IQ REQUIRED=',I5)", ts.USE, ts.IQ));
  // The limit lies 60 units, or 0.0006 in sin²θ, above the last test line.
  ts.isq_limit = ts.isq_test[ts.USE] + 60;

  // 12. First stage.
  ts.stage = ts.OMIT == 0 ? 1 : 3;
  return read_status::ok;
}

// Feeds one text to both readers, first as an instrument file, then as a chain of problems, and
// returns the outcome of each problem.
std::vector<read_status> fuzz_read_input(std::string_view text) {
  {
    irf_values v;
    plinnar_io io;
    read_irf_file(split_lines(text), v, io);
  }
  plinnar_run run;
  run.in.path = "fuzz.inp";
  run.in.lines = split_lines(text);
  std::vector<read_status> outcomes;
  for (int guard = 0; guard < 1000; ++guard) {
    const read_status st = pwinl(run);
    outcomes.push_back(st);
    // These two statuses leave the reader somewhere inside a problem, so no further one can start
    // there. A refused problem was read to its end, and CONTINUE may lead on to the next.
    if (st == read_status::card_error || st == read_status::reading_error) break;
    if (run.ts.CONTINUE <= 0 || run.in.pos >= run.in.lines.size()) break;
  }
  return outcomes;
}

}  // namespace plinnar
