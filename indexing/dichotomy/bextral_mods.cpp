/*
 * Turns the texts and figures of a search into window lines, and holds the helpers that split
 * paths, read input lines and format numbers. The writers build their text, through ffmt where
 * numbers are involved, and hand it to mess, which keeps it in `lines` and shows it when on_line
 * is set. mess and keep_alive share last_shown_ms, so a line just shown puts off the next idle
 * repaint. A failed reading goes through reading_error to stop_box, which ends nothing by itself:
 * it sets `stopped`, and the callers have to test that flag and return.
 */
#include "indexing/dichotomy/bextral_mods.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/fixed_text.h"
#include "base/fortran_format.h"

namespace bextral {

namespace {

// ffmt's lines end with "\n"; the window takes them one by one.
void show_formatted(windows_module& w, const std::string& lines) {
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    // A last line without its line end is still shown; start then lands past the end of the text
    // and the loop stops.
    if (end == std::string::npos) end = lines.size();
    mess(w, std::string_view(lines).substr(start, end - start));
    start = end + 1;
  }
}

// Cutting before trimming gives the same result for a blank-padded name and a short one, so the
// callers can size their underlines from n.size(). A negative length counts as 0.
std::string_view name_part(std::string_view name, int length) {
  if (length < 0) length = 0;
  return trim_right(name.substr(0, std::min<std::size_t>(name.size(), static_cast<std::size_t>(length))));
}

}  // namespace

namespace {
long long steady_ms(const windows_module& w) {
  if (w.clock_ms) return w.clock_ms(w.ctx);
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

long long window_clock_ms(const windows_module& w) { return steady_ms(w); }

void keep_alive(windows_module& w) {
  if (!w.on_idle) return;
  const long long now = steady_ms(w);
  if (now - w.last_shown_ms < 25) return;
  // Stored before the hook runs: a keep_alive reached from inside on_idle finds that less than 25
  // ms have passed and returns instead of nesting.
  w.last_shown_ms = now;
  w.on_idle(w.ctx);
}

void mess(windows_module& w, std::string_view text, int length) {
  if (length < 0) length = 0;
  std::string_view t = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
  t = trim_right(t);
  // The limit applies once the trailing blanks are gone. t still points into the caller's text;
  // `lines` gets its own copy, but on_line must not hold on to the view.
  if (t.size() > 256) t = t.substr(0, 256);
  w.lines.emplace_back(t);
  if (w.on_line) {
    w.on_line(w.ctx, t);
    // Read after on_line returns, so the time spent on display does not count towards the 25 ms.
    // Without on_idle the clock is not read at all.
    if (w.on_idle) w.last_shown_ms = steady_ms(w);
  }
}

void write_search_solution(windows_module& w, std::string_view name, int length) {
  const std::string_view n = name_part(name, length);
  mess(w, "");
  mess(w, std::string(18, ' ') + "SEARCH OF " + std::string(n) + " SOLUTION(S)");
  mess(w, "");
  // 22 is the length of "SEARCH OF " (10) plus " SOLUTION(S)" (12), so the stars run exactly under
  // the title; a changed title needs a new number here.
  mess(w, std::string(18, ' ') + std::string(n.size() + 22, '*'));
}

void write_system(windows_module& w, std::string_view name, int length) {
  const std::string_view n = name_part(name, length);
  mess(w, std::string(8, ' ') + std::string(n) + " SYSTEM");
  mess(w, std::string(8, ' ') + std::string(n.size() + 7, '-'));
}

void write_time(windows_module& w, float seconds, std::string_view name, int length) {
  const std::string_view n = name_part(name, length);
  mess(w, "");
  show_formatted(w, ffmt("(2X,'--- TIME FOR SEARCH DOWN TO ',A,' SYMMETRY:',F10.3,' SEC.')", n, seconds));
  mess(w, "");
}

void write_scanned_volume(windows_module& w, float vlow, float vhigh) {
  mess(w, "");
  mess(w, "  VOLUME DOMAIN BEING SCANNED :");
  mess(w, "  " + std::string(27, '='));
  mess(w, "");
  show_formatted(w, ffmt("(15X,'LOWER BOUND = ',F10.2,' A**3',5X,'HIGHER BOUND = ',F10.2,' A**3')", vlow, vhigh));
  mess(w, "");
}

void write_texte_format_808(windows_module& w, float a, float b, float c) {
  mess(w, "");
  mess(w, "   SEARCH OF MONOCLINIC SOLUTION(S) WITHIN THE LIMITS ON LINEAR PARAMETERS");
  mess(w, "   " + std::string(71, '*'));
  show_formatted(w, ffmt("(3X,'(SLIGHT TOLERANCE ACCEPTED): A MAX=',F7.3,'   B MAX=',F7.3,'   C MAX=',F7.3)", a, b, c));
}

void write_texte_format_809(windows_module& w, float a, float b, float c) {
  mess(w, "");
  mess(w, std::string(12, ' ') + "====> EXTENSION OF THE SEARCH OF MONOCLINIC SOLUTIONS(S)");
  mess(w, "");
  mess(w, std::string(20, ' ') + "WITHIN THE LIMITS ON LINEAR PARAMETERS :");
  mess(w, "");
  show_formatted(w, ffmt("(14X,'A MAX =',F8.3,6X,'B MAX =',F8.3,6X,'C MAX =',F8.3)", a, b, c));
}

void write_texte_format_10(windows_module& w, const int* array, int first, int last) {
  mess(w, std::string(16, ' ') + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL:");
  std::string line;
  // substr drops the line end that ffmt adds, which joins the counts into one line. No more than
  // seven are written, whatever last says.
  for (int i = first; i <= last && i - first < 7; ++i) line += ffmt("(I8)", array[i]).substr(0, 8);
  mess(w, line);
}

void write_texte_format_4(windows_module& w, float betamin, float betamax) {
  show_formatted(w, ffmt("(2X,'ANGLE RANGE SCANNED :  BETA MIN=',F7.3,' Deg.  BETA MAX=',F7.3,' Deg.')", betamin, betamax));
}

void write_texte_format_1055(windows_module& w, int n, float fommin) {
  mess(w, "");
  show_formatted(w, ffmt("(10X,'W A R N I N G   :  THE NUMBER OF SOLUTIONS FOUND ','WITH M(',I2,') .GT.',F5.2)", n, fommin));
  mess(w, std::string(29, ' ') + " IS GREATER THAN 30.");
  mess(w, std::string(29, ' ') + "THE CALCULATION HAS BEEN STOPPED.");
  mess(w, "");
  mess(w, std::string(29, ' ') + "PLEASE, CHECK YOUR INPUT DATA !");
}

void write_cell_volume(windows_module& w, float volume, int n, float m, float f, float avdif, int ncalc) {
  mess(w, "");
  show_formatted(w, ffmt("(2X,'=====>  CELL VOLUME = ',F9.1,' A**3','   M(',I2,')=',F6.1,'  F(',I2,')=',F6.1,"
                         "'(',F6.4,';',I3,')')",
                         volume, n, m, n, f, avdif, ncalc));
  mess(w, "");
}

void reading_error(windows_module& w, std::string_view name, int line, int length) {
  const std::string_view n = name_part(name, length);
  std::string msg;
  if (line == 0) {
    msg = " ! ERROR OPENING THE " + std::string(n) + " FILE !";
  } else {
    std::string number = ffmt("(I2)", line);
    number.pop_back();  // the line end
    msg = " ! ERROR READING THE " + std::string(n) + " FILE AT LINE " + number + "!";
  }
  w.msg_buf = msg;
  w.boxes.push_back(msg);
  // The answer is recorded as 1 when no hook is set, so a run without a display goes on to the end
  // box in the same way.
  w.box_answer = w.on_message_box ? w.on_message_box(w.ctx, msg) : 1;
  stop_box(w);
}

// The hook's result is not used, since both ways of closing the box lead to the same state. Each
// call counts in end_boxes, even when no box is displayed.
void stop_box(windows_module& w) {
  ++w.end_boxes;
  if (w.on_end_box) w.on_end_box(w.ctx);
  // Pressed or closed from its frame: either way the run is over.
  w.stopped = true;
}

// ---------------------------------------------------------------------------

void get_name_directory(std::string_view path, std::string& name, std::string& directory, const macros_options& opt) {
  // Trailing blanks go first, otherwise a closing quote in a padded path would not be the last
  // character and would stay.
  std::string p(trim_right(path));
  if (opt.strip_quotes) {
    if (!p.empty() && p.front() == '"') p.erase(0, 1);
    if (!p.empty() && p.back() == '"') p.pop_back();
  }
  const std::size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos) {
    directory.clear();
    name = p;
  } else {
    directory = p.substr(0, cut + 1);
    name = p.substr(cut + 1);
  }
}

void lower_case(std::string& text, int length) {
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(length, 0)));
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] + 32);
}

void upper_case(std::string& text, int length) {
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(length, 0)));
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
}

void without_car(std::string& text, char ch, int length) {
  if (ch == ' ') return;  // removing blanks would never end; nothing calls it so
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(length, 0)));
  std::string kept;
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != ch) kept += text[i];
  // Padding back to n keeps the length of the text and the position of what follows the first n
  // characters: "a-b-c" without '-' becomes "abc" and two blanks.
  kept.resize(n, ' ');
  text.replace(0, n, kept);
}

void nombre_de_colonnes(std::string& line, int& count, int length, const macros_options& opt) {
  const int cap = std::min(length, opt.line_length);
  if (static_cast<int>(line.size()) > cap && cap >= 0) line.resize(static_cast<std::size_t>(cap));
  std::size_t first = 0;
  while (first < line.size() && line[first] == ' ') ++first;
  line.erase(0, first);
  // The blanks taken from the front come back at the end, so the line keeps its length after the
  // cut to cap.
  line.resize(line.size() + first, ' ');
  const std::size_t n = len_trim(line);
  // Counting starts at 1 for the first word, and each step from a blank to a non-blank adds one:
  // "10.5  3.2 1" gives 3. Only blanks separate; a tab is part of a word.
  count = 1;
  for (std::size_t i = 1; i < n; ++i)
    if (line[i] != ' ' && line[i - 1] == ' ') ++count;
}

void recherche(text_file& file, std::string& key, int& found, std::string& line) {
  lower_case(key, static_cast<int>(key.size()));
  // k is a view into key, so key and line must be different strings: the loop overwrites line
  // while k is still in use.
  const std::string_view k = trim_right(key);
  found = 0;
  // The position stays behind the line found, so the next call goes on from there; a search from
  // the top needs rewind(). When nothing matches, found is 0, the file is at its end and line
  // holds the last non-comment line read.
  while (file.pos < file.lines.size()) {
    std::string l = file.lines[file.pos++];
    std::size_t first = 0;
    while (first < l.size() && l[first] == ' ') ++first;
    l.erase(0, first);
    if (!l.empty() && (l[0] == '!' || l[0] == '#')) continue;
    lower_case(l, static_cast<int>(l.size()));
    line = l;
    if (l.find(k) != std::string::npos) {
      found = 1;
      return;
    }
  }
}

void determ_format(float value, int& decimals) {
  decimals = 0;
  const float av = std::fabs(value);
  const float ip = std::trunc(av);
  // Rounding to five decimals absorbs the float error: 90.12 leaves about 12000.3, which becomes
  // 12000; its three trailing zeros give 5 - 3 = 2 decimals.
  const long f = std::lround(static_cast<double>((av - ip) * 100000.0f));
  if (f == 0) return;
  const std::string field = ffmt("(I5)", static_cast<int>(f));
  int zeros = 0;
  for (std::size_t i = field.size() - 1; i-- > 0;) {  // the digits before "\n"
    if (field[i] != '0') break;
    ++zeros;
  }
  if (f > 99999) zeros = 0;  // "*****": no trailing zero counted
  decimals = 5 - zeros;
}

void format_ecriture(float value, int decimals, std::string& pattern) {
  if (decimals == 0) {
    std::string t = ffmt("(I16)", static_cast<long long>(std::trunc(static_cast<double>(value))));
    const std::size_t w = trim_both(std::string_view(t).substr(0, 16)).size();
    pattern = "(I" + std::to_string(w) + ")";
  } else {
    std::string t = ffmt("(F16." + std::to_string(decimals) + ")", value);
    // The value is printed in a wide field first and its trimmed length becomes the width, sign
    // and point included: 12.5 with one decimal takes 4 characters and gives "(F4.1)".
    const std::size_t w = trim_both(std::string_view(t).substr(0, 16)).size();
    pattern = "(F" + std::to_string(w) + "." + std::to_string(decimals) + ")";
  }
}

void transf_variable_text_formate(float value, std::string& text) {
  int d = 0;
  determ_format(value, d);
  std::string pattern;
  format_ecriture(value, d, pattern);
  // The integer case must truncate just as format_ecriture did when it measured the width, or the
  // number might not fit its field.
  std::string out = d == 0 ? ffmt(pattern, static_cast<long long>(std::trunc(static_cast<double>(value))))
                           : ffmt(pattern, value);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  text = out;
  text.resize(16, ' ');
}

}  // namespace bextral
