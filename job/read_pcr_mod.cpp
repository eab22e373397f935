// read_pcr_mod: the frame of the control file (drivers, lines, line counter,
// trace, the safe save) and its job and pattern sections.
#include "job/read_pcr_mod.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_codes.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "numerics/math_gen.h"
#include "symmetry/symmetry_tables.h"
#include "text/string_utilities.h"

namespace {

// ---- Output ----

std::string out_text;  // what write_pcr is writing

// A formatter line without its line end.
std::string fl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void put(std::string_view s) { pcr_put(s); }

// ---- Trace ----

std::uintmax_t trace_size_before_last = 0;

// Notes how long the trace file is before the line goes in, so that trace_step_back can cut
// exactly this line off again. One size is kept, so only the latest traced line can be taken back.
void trace_line(const std::string& s) {
  if (pcr_trace_unit <= 0) return;
  // Without the flush, lines still held in a buffer would be missing from the size measured next,
  // and a later step back would cut too much.
  unit_flush(pcr_trace_unit);
  std::error_code ec;
  trace_size_before_last = std::filesystem::file_size(unit_path(pcr_trace_unit), ec);
  unit_write_line(pcr_trace_unit, trim_right(s));
}

// Undoes the last trace_line by cutting the file to the size noted there. The path is fetched
// while the unit is still connected, and the unit is closed around the resize so that no open
// stream holds a position past the new end.
void trace_step_back() {
  if (pcr_trace_unit <= 0) return;
  const std::string path = unit_path(pcr_trace_unit);
  unit_close(pcr_trace_unit);
  std::error_code ec;
  std::filesystem::resize_file(path, trace_size_before_last, ec);
  unit_open_file(pcr_trace_unit, path, unit_status::unknown, unit_action::write, true);
}

// Zero is the value trace_line and trace_step_back test for, so clearing the unit here switches
// tracing off for whatever is read next.
void close_trace() {
  if (pcr_trace_unit > 0) unit_close(pcr_trace_unit);
  pcr_trace_unit = 0;
}

// ---- Reading ----

std::string left_adjust(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Cuts out columns first to last, counted from 1 and both included, as in a Fortran format.
// columns("NPATT 3", 6, 15) gives " 3": a last column past the end is clipped, and a first column
// past the end gives an empty string. first must be at least 1.
std::string columns(std::string_view s, std::size_t first, std::size_t last) {
  if (first > s.size()) return {};
  return std::string(s.substr(first - 1, last - first + 1));
}

std::string at_line(int n) { return fl(ffmt("(A,I4,A)", " => Please check your input file at line: ", n, " !")); }

// The values of the current templated line: numbers in order, texts in order.
struct fields {
  // Numbers and texts are numbered separately, each from 0. For the template "4ffi" the name is
  // t[0], while the three numbers after it are v[0], v[1] and v[2].
  std::vector<double> v;
  std::vector<std::string> t;
  // Integers travel through v as doubles and are rounded back here. An index past the end gives 0,
  // so a caller asking for a field the layout lacks gets zero and no error.
  int i(std::size_t k) const { return k < v.size() ? static_cast<int>(std::lround(v[k])) : 0; }
  float f(std::size_t k) const { return k < v.size() ? static_cast<float>(v[k]) : 0.0f; }
};

// Works on pcr_line and pcr_format as the last read_templated left them, so it must follow a
// successful one directly. For "(i4,tr1,f8.0,a4)" the kinds become i, f, a; the piece "tr1" is
// empty once its skip is removed and counts for nothing.
fields read_fields_of_line() {
  // The kinds of the fields, in order, from the built layout ("(i4,tr1,f8.0,a4)"):
  // the first letter of each piece after its "trN" skip.
  constexpr std::size_t room = 64;
  char kinds[room];
  std::size_t n = 0;
  std::string_view body = pcr_format;
  if (!body.empty() && body.front() == '(') body.remove_prefix(1);
  if (!body.empty() && body.back() == ')') body.remove_suffix(1);
  std::vector<char> more;  // beyond the room on the stack
  for (std::size_t start = 0; start <= body.size();) {
    const std::size_t comma = body.find(',', start);
    std::string_view piece = body.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Only the skip and its digits are dropped. If a field letter follows in the same piece, as in
    // "tr1f8.0", that letter is still found and taken as the kind.
    if (starts_with(piece, "tr")) {
      std::size_t k = 2;
      while (k < piece.size() && piece[k] >= '0' && piece[k] <= '9') ++k;
      piece.remove_prefix(k);
    }
    if (!piece.empty()) {
      if (n < room) kinds[n] = piece[0];
      else more.push_back(piece[0]);
      ++n;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The first 64 kinds sit on the stack and the rest in the vector, so field 64 is more[0].
  // Callers of this lambda need not know where the split lies.
  auto kind = [&](std::size_t k) { return k < room ? kinds[k] : more[k - room]; };
  // Each list gets a slot for every field, though field k uses just one of the three. The items
  // are tied to these slots and read_layout fills them, so the vectors must not grow or move
  // between here and the copy into out.
  std::vector<int> ints(n);
  std::vector<double> reals(n);
  std::vector<std::string> texts(n);
  std::vector<ritem> items;
  items.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (kind(k) == 'i') items.emplace_back(ints[k]);
    else if (kind(k) == 'f') items.emplace_back(reals[k]);
    else items.emplace_back(texts[k]);
  }
  read_layout(pcr_line, pcr_format, items);
  fields out;
  out.v.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (kind(k) == 'i') out.v.push_back(ints[k]);
    else if (kind(k) == 'f') out.v.push_back(reals[k]);
    else out.t.push_back(std::move(texts[k]));
  }
  return out;
}

// A templated line into its values; false when it does not fit.
bool line_of(std::string_view templ, std::string_view expected, fields& f) {
  // When the line does not fit, f keeps its former values and findfmt_error is already set, so
  // callers simply return.
  if (!read_templated(templ, expected)) return false;
  f = read_fields_of_line();
  return true;
}

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n < 0 ? 0 : n), c); }

// Clamped to 0..max_patterns so that the loops over patterns stay within the pattern table
// whatever job.NPATT holds.
int npatt() { return job.NPATT < 0 ? 0 : job.NPATT > max_patterns ? max_patterns : job.NPATT; }

// Gives the signed count whether Nba currently holds the magnitude, as after
// read_job_files_and_flags, or the negative number that pcr_text puts back. With Nba_sign -1, both
// 5 and -5 give -5.
int signed_nba(const pcr_pattern& r) { return r.Nba_sign == -1 ? -std::abs(r.Nba) : r.Nba; }

// Limits of the job lines that the job model cannot hold.
bool check_limit(int value, int low, int high, std::string_view what) {
  // Both ends are allowed. Outside them the value, the limits and the line go into the message,
  // and the caller must return before the number is used as a loop bound or an index.
  if (value >= low && value <= high) return true;
  pcr_fail({fl(ffmt("(A,I6,A,I3,A,I3)", std::string(" ") + std::string(what) + ": ", value, " is outside ", low,
                    " to ", high)),
            at_line(pcr_current_line())});
  return false;
}

}  // namespace

// ==== Lines ====

void pcr_put(std::string_view line) {
  // Trailing blanks are removed, so a line made only of blanks is written as an empty one. Text
  // gathers in memory here and reaches the disk only through write_pcr_text.
  out_text += trim_right(line);
  out_text += '\n';
}

// Hands over the gathered text and leaves the buffer empty, so the next pcr_put starts a new text.
std::string pcr_take_output() {
  std::string t;
  t.swap(out_text);
  return t;
}

// The position is the sum of two counters: the one kept by the template reader, and the lines read
// directly since they were last handed over to it. A hand-over must therefore zero pcr_line_count,
// or those lines would count twice.
int pcr_current_line() { return get_linenumber() + pcr_line_count; }

// Returns the next line left-adjusted and cut to 132 characters. Skipped comment lines are still
// counted and traced, which keeps line numbers in messages right. At the end of the file it
// returns false and leaves line and pcr_direct as they were.
bool read_direct(std::string& line, bool skip_comments) {
  for (;;) {
    std::string raw;
    if (!unit_read_line(channel_pcr, raw)) return false;
    ++pcr_line_count;
    if (raw.size() > 132) raw.resize(132);
    trace_line(raw);
    // Adjusting comes before the comment test, so an indented "!" also marks a comment.
    std::string l = left_adjust(raw);
    if (skip_comments && !l.empty() && l[0] == '!') continue;
    line = l;
    pcr_direct = l;
    return true;
  }
}

// Puts back one directly read line in all three places that recorded it: the file position, the
// line count and the trace. Call it once per direct read, because the trace remembers only one
// earlier size. If comments were skipped on the way, only the line after them is put back.
void step_back() {
  unit_backspace(channel_pcr);
  --pcr_line_count;
  trace_step_back();
}

// Fills pcr_line and pcr_format for the functions that extract values. On failure the names of the
// expected fields are added to the message already present, provided it has a free line; otherwise
// the message stays as it is.
bool read_templated(std::string_view templ, std::string_view expected) {
  pcr_template = std::string(templ);
  findfmt(channel_pcr, pcr_line, templ, pcr_format, pcr_trace_unit);
  if (findfmt_error == 0) return true;
  findfmt_message_type& m = findfmt_message;
  if (m.line_count < static_cast<int>(m.lines.size())) {
    m.lines[static_cast<std::size_t>(m.line_count)] = std::string(" => Fields expected: ") + std::string(expected);
    ++m.line_count;
  }
  return false;
}

// Gives just the numbers. Text fields are left out and do not shift the numbering, so index 0 is
// the first number on the line even if a text stands before it.
std::vector<double> templated_values() { return read_fields_of_line().v; }

int pcr_fields::i(std::size_t k) const { return k < v.size() ? static_cast<int>(std::lround(v[k])) : 0; }
float pcr_fields::f(std::size_t k) const { return k < v.size() ? static_cast<float>(v[k]) : 0.0f; }
std::string pcr_fields::s(std::size_t k) const { return k < t.size() ? t[k] : std::string(); }

pcr_fields templated_fields() {
  fields f = read_fields_of_line();
  return pcr_fields{std::move(f.v), std::move(f.t)};
}

// Adds two checks to a plain templated read: a record cut off by the end of the file, and numbers
// too large for a float. A short line that does have its line end passes the first check, with its
// missing fields read as blanks.
bool read_fields_line(std::string_view templ, std::string_view expected, pcr_fields& f, int required) {
  if (!read_templated(templ, expected)) return false;
  // Fields past the end of a line read as blanks, so a file cut inside its
  // last line would read as a shorter record: a line the file ends inside,
  // without its line end, must hold the fields its record requires.
  if (findfmt_fields_read < required && !unit_line_ended(channel_pcr)) {
    pcr_fail({" The file ends inside this line: it holds " + std::to_string(findfmt_fields_read) + " of the " +
                  std::to_string(required) + " fields it must hold",
              pcr_at_line(), std::string(" => Fields expected: ") + std::string(expected)});
    return false;
  }
  f = templated_fields();
  // A number no real holds (1e39) would be read as infinity.
  for (double x : f.v)
    if (!(std::abs(x) <= std::numeric_limits<float>::max())) {
      // The test is a negated "at most", so a NaN ends up here as well as an oversized number. f
      // has already been overwritten by then; callers must go by the return value.
      pcr_fail({" A number on this line is beyond single precision", pcr_at_line(),
                std::string(" => Fields expected: ") + std::string(expected)});
      return false;
    }
  return true;
}

// Unlike read_direct, this keeps leading blanks and hands comment lines back, for records whose
// columns or blankness matter. It is counted and traced in the same way, so step_back can undo it.
bool read_raw_line(std::string& line, std::size_t keep) {
  std::string raw;
  if (!unit_read_line(channel_pcr, raw)) return false;
  ++pcr_line_count;
  if (raw.size() > keep) raw.resize(keep);
  trace_line(raw);
  line = raw;
  pcr_direct = raw;
  return true;
}

// Moves the directly read lines into the template reader's counter. Do this before a templated
// read that follows direct ones, so that an error there reports the right line.
void pass_line_count() {
  inc_linenum(pcr_line_count);
  pcr_line_count = 0;
}

// Reports an error through the same variables as a failed template, so callers need only test
// findfmt_error. The old message is replaced, and lines beyond the room in the message are
// dropped.
void pcr_fail(const std::vector<std::string>& lines) {
  findfmt_error = 100;
  findfmt_message = findfmt_message_type{};
  for (std::size_t k = 0; k < lines.size() && k < findfmt_message.lines.size(); ++k) findfmt_message.lines[k] = lines[k];
  findfmt_message.line_count = static_cast<int>(std::min(lines.size(), findfmt_message.lines.size()));
}

// ==== Job section ====

void read_job_title() {
  std::string title;
  std::string raw;
  if (!unit_read_line(channel_pcr, raw)) {
    findfmt_error = -2;
    findfmt_message = findfmt_message_type{};
    findfmt_message.line_count = 1;
    findfmt_message.lines[0] = "  Error reading the *.PCR at the first line";
    return;
  }
  ++pcr_line_count;
  if (raw.size() > 132) raw.resize(132);
  job.title = left_adjust(raw);
  // The word "print_pcr" anywhere in the title switches tracing on. The title was read before the
  // trace existed, so it is traced by hand here; later lines go through the reading functions. If
  // the file cannot be opened, no trace is started.
  if (raw.find("print_pcr") != std::string::npos) {
    if (unit_open_file(channel_pcr_trace, "debug_PCR.lst", unit_status::replace, unit_action::readwrite)) {
      pcr_trace_unit = channel_pcr_trace;
      trace_line(raw);
    }
  }
  // Header comments up to the first data line; the Chi2 comment gives its value.
  std::string line;
  // Comments are not skipped by read_direct here because one of them may carry Chi2. The loop ends
  // with the first line that does not begin with "!", an empty one included, and that line decides
  // the form of the file.
  for (;;) {
    if (!read_direct(line, false)) {
      findfmt_error = -1;
      findfmt_message = findfmt_message_type{};
      findfmt_message.line_count = 2;
      findfmt_message.lines[0] = " => Non FATAL End of file !,  logical unit:    1";
      findfmt_message.lines[1] = " => Fields expected: NPATT or the job line";
      return;
    }
    if (line.empty() || line[0] != '!') break;
    if (line.find("! Current global Chi2 (Bragg contrib.) = ") != std::string::npos) {
      float chi2 = 0;
      // The searched text is 41 characters long, so the number starts in column 42.
      // write_job_section writes the same text; changing it there without this column and the
      // search would lose the value. A number that cannot be read leaves job.Chi2 alone.
      if (read_list_reals(columns(line, 42, 132), std::span<float>(&chi2, 1)) == list_status::ok) job.Chi2 = chi2;
    }
  }
  // A leading NPATT selects the form with one line per pattern. Without it the line already
  // belongs to the job section of the one-pattern form.
  if (starts_with(line, "NPATT") || starts_with(line, "npatt")) {
    job.single_pattern_form = 0;
    int n = 0;
    if (read_list_ints(columns(line, 6, 15), std::span<int>(&n, 1)) != list_status::ok || n < 1 || n > max_patterns) {
      pcr_fail({" The number of patterns on the NPATT line is not a number from 1 to 7",
                at_line(pcr_current_line())});
      return;
    }
    job.NPATT = n;
    std::vector<int> flags(static_cast<std::size_t>(n), 1);
    // If the flags do not read completely, all of them become 1, including those already read, so
    // a missing or short list means that every pattern is refined.
    if (read_list_ints(columns(line, 15, 132), flags) != list_status::ok) flags.assign(static_cast<std::size_t>(n), 1);
    for (int p = 1; p <= n; ++p) job.pattern(p).refine_flag = flags[static_cast<std::size_t>(p - 1)];
    std::string w;
    std::vector<float> weights(static_cast<std::size_t>(n), 1.0f);
    // The weights line is read without skipping comments, so it must follow the NPATT line
    // directly. Its numbers are looked for from column 6, behind the five characters of "W_PAT".
    const bool have = read_direct(w, false);
    // A NUL byte is no text: the weights would silently become 1.0.
    if (have && w.find('\0') != std::string::npos) {
      pcr_fail({" The W_PAT line holds a byte that is not text (NUL)", at_line(pcr_current_line())});
      return;
    }
    const list_status read = have ? read_list_reals(columns(w, 6, 132), weights) : list_status::end_of_input;
    // A letter in a weight, or a weight that is no number, is an error of
    // its line: never the weights 1.0 in its place.
    const bool finite = std::all_of(weights.begin(), weights.end(), [](float x) { return std::isfinite(x); });
    if (read == list_status::bad_value || !finite) {
      pcr_fail({" The weights of the patterns on the W_PAT line do not read as " + std::to_string(n) + " numbers",
                at_line(pcr_current_line())});
      return;
    }
    // What is left here is a missing line or a list that ended early. Either gives every pattern
    // the weight 1.0, even if some weights had been read.
    if (read != list_status::ok) weights.assign(static_cast<std::size_t>(n), 1.0f);
    // The weights are normalised by their sum over the refined patterns: a
    // negative weight would turn into one above 1 and another below 0, a sum
    // of 0 leaves nothing to normalise by.
    double refined_sum = 0;
    bool refined = false;
    for (int p = 1; p <= n; ++p) {
      const float wp = weights[static_cast<std::size_t>(p - 1)];
      if (wp < 0.0f) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(wp));
        pcr_fail({" The weight of pattern " + std::to_string(p) + " on the W_PAT line is " + value +
                      ": the weights must be 0 or above",
                  at_line(pcr_current_line())});
        return;
      }
      // Excluded patterns do not count towards the sum. With weights 0 and 2 and flags 1 and 0 the
      // refined sum is 0 and the line is rejected. If no pattern is refined, a sum of 0 is
      // accepted, since read_pcr_steps then leaves the weights unscaled.
      if (flags[static_cast<std::size_t>(p - 1)] != 0) {
        refined = true;
        refined_sum += wp;
      }
    }
    if (refined && !(refined_sum > 0)) {
      pcr_fail({" The weights of the refined patterns on the W_PAT line sum to 0: nothing to normalise them by",
                at_line(pcr_current_line())});
      return;
    }
    for (int p = 1; p <= n; ++p) job.pattern(p).W_PAT = weights[static_cast<std::size_t>(p - 1)];
  } else {
    job.single_pattern_form = 1;
    // The line just read holds the job numbers themselves. Putting it back lets read_job_lines
    // read it through its template.
    step_back();
    if (data_file(1).blank()) {
      mess_cons("==> Give the name of data file (yy for yy.dat)  ");
      mess_cons("                           (yy.uxd, or yy.acq)  ");
      mess_cons("                 (<cr> =" + std::string(job_code.trimmed()) + "): ");
      std::string answer;
      read_cons(answer);
      const std::string a = std::string(trim_both(answer));
      if (a.empty()) {
        data_file(1) = job_code.trimmed();
        data_ext(1) = "";
      } else {
        // Split at the last dot: "run.1.dat" gives the name "run.1" and the extension ".dat". The
        // extension keeps its dot and at most six characters in all; without a dot it is empty.
        const std::size_t dot = a.rfind('.');
        data_file(1) = dot == std::string::npos ? a : a.substr(0, dot);
        data_ext(1) = dot == std::string::npos ? std::string() : a.substr(dot, 6);
      }
    }
  }
}

void read_job_lines() {
  fields f;
  if (job.single_pattern_form == 1) {
    // Each "i" is one integer field, and f.i(k) below is the k-th name in the list counted from 0.
    // The template, this list, the assignments and the line written by write_job_section must keep
    // the same order.
    if (!line_of(std::string(19, 'i'), "Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut", f))
      return;
    pcr_pattern& r = job.pattern(1);
    r.Job = f.i(0); r.Npr = f.i(1); job.Nph = f.i(2); r.Nba = f.i(3); r.Nex = f.i(4); r.Nsc = f.i(5);
    r.Nor = f.i(6); job.Dum = f.i(7); r.Iwg = f.i(8); r.Ilo = f.i(9); job.Ias = f.i(10); r.Res = f.i(11);
    r.Ste = f.i(12); job.Nre = f.i(13); job.Cry = f.i(14); r.Uni = f.i(15); r.Cor = f.i(16);
    // Only an exact 1 switches Opt or Aut on; a 2 or a negative number counts as 0.
    job.Opt = f.i(17) == 1 ? 1 : 0;
    job.Aut = f.i(18) == 1 ? 1 : 0;
    // Nsc carries a meaning in its sign, so its size is what is limited. The checks come before
    // any loop that uses these counts or layout choice that uses Uni.
    if (!check_limit(job.Nph, 0, max_phases, "Number of phases (Nph)") ||
        !check_limit(std::abs(r.Nsc), 0, max_scattering_sets, "Number of additional scattering factors (|Nsc|)") ||
        !check_limit(r.Uni, 0, 2, "Kind of pattern (Uni)"))
      return;
  } else {
    if (!line_of("iiiiiii", "Nph Dum Ias Nre Cry Opt Aut", f)) return;
    job.Nph = f.i(0); job.Dum = f.i(1); job.Ias = f.i(2); job.Nre = f.i(3); job.Cry = f.i(4);
    job.Opt = f.i(5) == 1 ? 1 : 0;
    job.Aut = f.i(6) == 1 ? 1 : 0;
    if (!check_limit(job.Nph, 0, max_phases, "Number of phases (Nph)")) return;
    for (int p = 1; p <= npatt(); ++p) {
      if (!line_of(std::string(14, 'i'), "Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int", f)) return;
      pcr_pattern& r = job.pattern(p);
      r.Job = f.i(0); r.Npr = f.i(1); r.Nba = f.i(2); r.Nex = f.i(3); r.Nsc = f.i(4); r.Nor = f.i(5);
      r.Iwg = f.i(6); r.Ilo = f.i(7); r.Res = f.i(8); r.Ste = f.i(9); r.Uni = f.i(10); r.Cor = f.i(11);
      r.Anm = f.i(12);
      // A nonzero Int makes the later sections expect no wavelength, range, background or
      // zero-shift lines for this pattern. The writer skips the same lines.
      if (f.i(13) != 0) Int(p) = 1;
      if (!check_limit(std::abs(r.Nsc), 0, max_scattering_sets, "Number of additional scattering factors (|Nsc|)") ||
          !check_limit(r.Uni, 0, 2, "Kind of pattern (Uni)"))
        return;
    }
  }
  if (job.Cry == 3) reallocate_y();
  if (job.single_pattern_form == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      std::string name;
      if (!read_direct(name, true)) {
        pcr_fail({fl(ffmt("(A,I3)", " Error reading the name of the data file of pattern ", p)),
                  at_line(pcr_current_line())});
        return;
      }
      // Everything from the last dot on is the extension. A name without a dot gets ".dat" if such
      // a file exists and ".int" otherwise; the existence test below then covers that second
      // choice too.
      name = std::string(trim_right(name));
      const std::size_t dot = name.rfind('.');
      if (dot != std::string::npos) {
        data_file(p) = name.substr(0, dot);
        data_ext(p) = name.substr(dot, 6);
      } else {
        data_file(p) = name;
        data_ext(p) = std::filesystem::exists(name + ".dat") ? ".dat" : ".int";
      }
      // Built from the stored name and extension, not from the line as read, so the test applies
      // to the name that later code will use.
      const std::string full = std::string(data_file(p).trimmed()) + std::string(data_ext(p).trimmed());
      if (!std::filesystem::exists(full)) {
        pcr_fail({fl(ffmt("(A,I3)", " The data file: " + full + " does not exist! -> Pattern#", p)),
                  at_line(pcr_current_line())});
        return;
      }
    }
  }
  // The file names were read directly, so their lines are handed to the template reader's counter
  // before templated reading goes on.
  inc_linenum(pcr_line_count);
  pcr_line_count = 0;
  set_spgr_info();
  // With Cry nonzero only one pattern remains, and its counts are cleared so that the following
  // sections look for no resolution file, background points or excluded regions. This has to
  // happen before read_job_files_and_flags, which acts on Res and Nba.
  if (job.Cry != 0) {
    job.NPATT = 1;
    for (int p = 1; p <= max_patterns; ++p) {
      pcr_pattern& r = job.pattern(p);
      r.Npr = r.Nba = r.Nex = r.Res = r.Ste = 0;
    }
    job.Dum = 0;
  }
  // Zero phases is accepted on the job line but treated as one, so one phase section is then read.
  if (job.Nph == 0) job.Nph = 1;
}

void read_job_files_and_flags() {
  for (int p = 1; p <= npatt(); ++p) {
    // A pattern with Res 0 has no line here. The names therefore belong to the patterns with
    // nonzero Res, in order, and write_job_section leaves out the same ones.
    if (job.pattern(p).Res == 0) continue;
    std::string name;
    if (!read_direct(name, true)) {
      pcr_fail({fl(ffmt("(A,I3)", " Error reading the name of resolution file of pattern ", p)),
                at_line(pcr_current_line())});
      return;
    }
    resolution_file(p) = std::string(trim_right(name));
    if (!std::filesystem::exists(std::string(resolution_file(p).trimmed()))) {
      pcr_fail({fl(ffmt("(A,I3)", " The IRF file: " + std::string(resolution_file(p).trimmed()) +
                                      " does not exist! -> Pattern#", p)),
                at_line(pcr_current_line())});
      return;
    }
  }
  inc_linenum(pcr_line_count);
  pcr_line_count = 0;
  for (int p = 1; p <= npatt(); ++p) {
    pcr_pattern& r = job.pattern(p);
    // Separates size and sign: -5 becomes Nba 5 with Nba_sign -1. The limit test below and loops
    // can then use the size, while signed_nba gives back the number that selects the kind of
    // background.
    if (r.Nba < 0) {
      r.Nba = -r.Nba;
      r.Nba_sign = -1;
    } else {
      r.Nba_sign = 1;
    }
    if (r.Nba > max_bkg_points) {
      pcr_fail({fl(ffmt("(A,I4)", "         Number of backg. points/pattern:", r.Nba)),
                fl(ffmt("(A,I4)", " Maximum Number of backg. points/pattern:", max_bkg_points)),
                " Too many background points "});
      return;
    }
    if (r.Nex > max_excluded) {
      pcr_fail({fl(ffmt("(A,I4)", "          Number of excl. regions/pattern: ", r.Nex)),
                fl(ffmt("(A,I4)", "  Maximum number of excl. regions/pattern: ", max_excluded)),
                " Too many excluded regions "});
      return;
    }
    if (r.Res != 0) {
      // read_irf needs the file name stored by the first loop. It reports through error_flag and
      // not findfmt_error, which is why the caller tests both after this function.
      read_irf(p);
      if (error_flag != 0) return;
    }
  }
  fields f;
  if (job.single_pattern_form == 1) {
    if (!line_of(std::string(17, 'i'), "Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana", f)) return;
    pcr_pattern& r = job.pattern(1);
    r.Ipr = f.i(0); r.Ppl = f.i(1); r.Ioc = f.i(2); job.Mat = f.i(3); job.Pcr = f.i(4); r.Ls1 = f.i(5);
    r.Ls2 = f.i(6); r.Ls3 = f.i(7); job.NLI = f.i(8); r.Prf = f.i(9); r.Ins = f.i(10); job.Rpa = f.i(11);
    job.Sym = f.i(12); r.Hkl = f.i(13); r.Fou = f.i(14); job.Sho = f.i(15); r.Ana = f.i(16);
    // With a resolution file in use, an Ioc of 0 is raised to 1; any other value is kept as given.
    if (r.Res != 0 && r.Ioc == 0) r.Ioc = 1;
  } else {
    if (!line_of("iiiiii", "Mat Pcr NLI Rpa Sym Sho", f)) return;
    job.Mat = f.i(0); job.Pcr = f.i(1); job.NLI = f.i(2); job.Rpa = f.i(3); job.Sym = f.i(4); job.Sho = f.i(5);
    for (int p = 1; p <= npatt(); ++p) {
      if (!line_of(std::string(11, 'i'), "Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana", f)) return;
      pcr_pattern& r = job.pattern(p);
      r.Ipr = f.i(0); r.Ppl = f.i(1); r.Ioc = f.i(2); r.Ls1 = f.i(3); r.Ls2 = f.i(4); r.Ls3 = f.i(5);
      r.Prf = f.i(6); r.Ins = f.i(7); r.Hkl = f.i(8); r.Fou = f.i(9); r.Ana = f.i(10);
      if (r.Res != 0 && r.Ioc == 0) r.Ioc = 1;
    }
  }
  // Mode 1 of read_pcr overrides what the file says for the first pattern, so this must come after
  // the flags are read.
  if (pcr_read_mode == 1) job.pattern(1).Ls2 = 4;
  if (std::abs(job.Cry) > 1) {
    for (int p = 1; p <= max_patterns; ++p) {
      pcr_pattern& r = job.pattern(p);
      r.Ppl = 0; r.Ioc = 1; r.Ls1 = 0; r.Ls3 = 0; r.Ana = 0; r.Hkl = 0;
    }
    job.Mat = 0;
    job.Sho = 0;
    if (job.Cry == 4) {
      job.Nph = 1;
      int& j = job.pattern(1).Job;
      // Tests the old value once: 0 becomes 2, 1 becomes 3, 4 becomes -4, and anything else stays.
      // The changed Job later makes read_pattern_rest and the scattering code take the branches
      // for those values.
      j = j == 0 ? 2 : j == 1 ? 3 : j == 4 ? -4 : j;
    }
  }
}

// Writes the lines in the order in which read_job_title, read_job_lines and
// read_job_files_and_flags take them. A field added on one side must be added at the same place on
// the other.
void write_job_section() {
  put(job.title.trimmed());
  if (job.Chi2 > 0) put(fl(ffmt("(A,E14.4)", "! Current global Chi2 (Bragg contrib.) = ", job.Chi2)));
  // Both conditions are needed. pcr_text clears single_pattern_form for a one-pattern job unless
  // its title starts with "COMM", so such a job is normally written with an NPATT line.
  const bool single = job.single_pattern_form == 1 && job.NPATT == 1;
  if (single)
    put("! Files => DAT-file: " + std::string(data_file(1).trimmed()) + ",  PCR-file: " + std::string(job_code.trimmed()));
  // Aut is written 0 when a profile-matching phase (Jbt 2) has an Irf of 0.
  int aut = job.Aut != 0 ? 1 : 0;
  if (aut != 0)
    for (int i = 1; i <= job.Nph && i <= max_phases; ++i)
      if (job.phase(i).Jbt == 2)
        for (int p = 1; p <= npatt(); ++p)
          if (job.phase(i).pat(p).Irf == 0) {
            // job.Aut itself is left unchanged, only the written flag drops to 0. n_refined is
            // changed in the job, and write_pattern_section, which runs afterwards, then writes 0
            // refined parameters.
            aut = 0;
            job.n_refined = 0;
          }
  const int opt = job.Opt != 0 ? 1 : 0;
  if (single) {
    const pcr_pattern& r = job.pattern(1);
    put("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    put(fl(ffmt("(19I4)", std::vector<int>{r.Job, r.Npr, job.Nph, r.Nba, r.Nex, r.Nsc, r.Nor, job.Dum, r.Iwg, r.Ilo,
                                          job.Ias, r.Res, r.Ste, job.Nre, job.Cry, r.Uni, r.Cor, opt, aut})));
  } else {
    std::string m1 = fl(ffmt("(A,I5,6X)", "NPATT  ", job.NPATT));
    // Seven characters of text, five for the count and six blanks make 18, so the flags start in
    // column 19. The count ends in column 12. Both fit the columns read_job_title uses: 6 to 15
    // for the count and 15 onwards for the flags.
    m1.resize(18, ' ');
    for (int p = 1; p <= npatt(); ++p) m1 += fl(ffmt("(I2)", job.pattern(p).refine_flag));
    put(std::string(trim_right(m1)) + " <- Flags for patterns (1:refined, 0: excluded)");
    std::string m2 = "W_PAT  ";
    for (int p = 1; p <= npatt(); ++p) m2 += fl(ffmt("(F6.3)", job.pattern(p).W_PAT));
    put(m2);
    put("!Nph Dum Ias Nre Cry Opt Aut");
    put(fl(ffmt("(7I4)", std::vector<int>{job.Nph, job.Dum, job.Ias, job.Nre, job.Cry, opt, aut})));
    put("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int");
    for (int p = 1; p <= npatt(); ++p) {
      const pcr_pattern& r = job.pattern(p);
      put(fl(ffmt("(14I4,A,I2)", std::vector<int>{r.Job, r.Npr, r.Nba, r.Nex, r.Nsc, r.Nor, r.Iwg, r.Ilo, r.Res, r.Ste,
                                                 r.Uni, r.Cor, r.Anm, Int(p) != 0 ? 1 : 0},
                  "  !-> Patt#:", p)));
    }
    put("!File names of data(patterns) files");
    for (int p = 1; p <= npatt(); ++p) put(std::string(data_file(p).trimmed()) + std::string(data_ext(p).trimmed()));
  }
  put("!");
  for (int p = 1; p <= npatt(); ++p) {
    if (job.pattern(p).Res == 0) continue;
    put(fl(ffmt("(A,I3)", "!  Resolution file for Pattern# ", p)));
    put(resolution_file(p).trimmed());
  }
  if (single) {
    const pcr_pattern& r = job.pattern(1);
    put("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    put(fl(ffmt("(17I4)", std::vector<int>{r.Ipr, r.Ppl, r.Ioc, job.Mat, job.Pcr, r.Ls1, r.Ls2, r.Ls3, job.NLI, r.Prf,
                                          r.Ins, job.Rpa, job.Sym, r.Hkl, r.Fou, job.Sho, r.Ana})));
  } else {
    put("!Mat Pcr NLI Rpa Sym Sho");
    put(fl(ffmt("(6I4)", std::vector<int>{job.Mat, job.Pcr, job.NLI, job.Rpa, job.Sym, job.Sho})));
    put("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int p = 1; p <= npatt(); ++p) {
      const pcr_pattern& r = job.pattern(p);
      put(fl(ffmt("(11I4,A,I2)",
                  std::vector<int>{r.Ipr, r.Ppl, r.Ioc, r.Ls1, r.Ls2, r.Ls3, r.Prf, r.Ins, r.Hkl, r.Fou, r.Ana},
                  "  !-> Patt#:", p)));
    }
  }
}

// ==== Pattern section ====

namespace {

// Cycles line and range lines: the comments and layouts by Uni.
const char* range_header_single(int uni) {
  return uni == 1 ? "    TOF-min      <Step>       TOF-max "
         : uni == 0 ? "     Thmin       Step       Thmax    PSD    Sent0"
                    : "      Emin       <Step>       Emax    ";
}
// The number of fields must match the values passed in write_pattern_section: eleven for Uni 0,
// which adds PSD and Sent0, and nine for the others.
const char* range_layout_single(int uni) {
  return uni == 1 ? "(I3,1X,5(F5.2,1X),3f12.4)"
         : uni == 0 ? "(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4,2F8.3)"
                    : "(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4)";
}

// Takes a range value: as read without a resolution file, else only when it
// is at least as large as the value the resolution file gave.
void take_range(float& held, float read, int res) {
  // With held 10.0 and a resolution file, a read 5.0 is ignored and a read 12.0 is taken. With res
  // 0 the 5.0 is taken as well.
  if (res == 0 || read >= held) held = read;
}

// Decides whether coefficient lines follow the name line of a set. Reader and writer both ask this
// function, so they agree on the shape of the section. Kind 2 has none, nor has kind 0 when Job is
// 1 or 3 in size.
bool needs_coefficients(const pcr_pattern& r, const scattering_set& s) {
  if (s.kind == 2) return false;
  if (s.kind == 0 && (std::abs(r.Job) == 1 || std::abs(r.Job) == 3)) return false;
  return true;
}

// The size of Nsc is the number of sets, and its sign the form of their coefficients: positive for
// nine numbers on one line, negative for a table with one point per line.
bool read_scattering(int p) {
  pcr_pattern& r = job.pattern(p);
  fields f;
  for (int k = 1; k <= std::abs(r.Nsc) && k <= max_scattering_sets; ++k) {
    scattering_set& s = r.scattering(k);
    if (!line_of("4ffi", "name Df' Df'' type", f)) return false;
    s.symbol = f.t.empty() ? std::string() : f.t[0];
    s.Dfp = f.f(0);
    s.Dfpp = f.f(1);
    s.kind = f.i(2);
    if (needs_coefficients(r, s)) {
      if (r.Nsc > 0) {
        int skipped = 0;
        for (;;) {
          if (!line_of(std::string(9, 'f'), "a1 b1 a2 b2 a3 b3 a4 b4 c", f)) return false;
          // A line whose third number, a2, is practically zero is passed over and the next one
          // tried. The 60th such line is an error, which keeps a wrong file from being read
          // through to its end.
          if (std::fabs(f.f(2)) > 0.000001f) break;
          if (++skipped >= 60) {
            pcr_fail({" Too many scattering factor entries ", at_line(pcr_current_line())});
            return false;
          }
        }
        for (int c = 1; c <= 9; ++c) s.values(c) = f.f(static_cast<std::size_t>(c - 1));
      } else {
        s.npoints = 0;
        for (;;) {
          if (s.npoints >= 59) break;
          if (!line_of("ff", "sin(theta)/lambda f", f)) return false;
          // A first number of -100, within 0.0001, ends the table. The marker is stored behind the
          // last point but not counted: points at 0.0 and 0.1 followed by the marker give npoints
          // 2 and stl(3) = -100.
          if (std::fabs(f.f(0) + 100.0f) < 0.0001f) {
            s.stl(s.npoints + 1) = -100.0f;
            break;
          }
          ++s.npoints;
          s.stl(s.npoints) = f.f(0);
          s.values(s.npoints) = f.f(1);
        }
      }
    }
    if (s.kind == 0 && std::abs(r.Job) != 1 && std::abs(r.Job) != 3) lcase(s.symbol);
  }
  return true;
}

void write_scattering(int p) {
  const pcr_pattern& r = job.pattern(p);
  put(fl(ffmt("(A,I3)", "! Additional scattering factors for Pattern#", p)));
  for (int k = 1; k <= std::abs(r.Nsc) && k <= max_scattering_sets; ++k) {
    const scattering_set& s = r.scattering(k);
    put(fl(ffmt("(A4,1X,F10.5,1X,F10.5,I4)", s.symbol.view(), s.Dfp, s.Dfpp, s.kind)));
    if (!needs_coefficients(r, s)) continue;
    if (r.Nsc > 0) {
      std::vector<float> c;
      for (int j = 1; j <= 9; ++j) c.push_back(s.values(j));
      put(fl(ffmt("(F12.5,8(1X,F12.5))", c)));
    } else {
      for (int j = 1; j <= s.npoints && j <= 59; ++j) put(fl(ffmt("(F8.3,1X,F12.5)", s.stl(j), s.values(j))));
      put("  -100.0");
    }
  }
}

}  // namespace

// Which lines are expected depends on Cry, Int, Uni, Res, Nba and Nsc, so the job lines, the flags
// and any resolution files must have been read first. A wrong flag shifts every later line against
// its template.
void read_pattern_lines() {
  fields f;
  // P1. Wavelengths or the time-of-flight line.
  if (job.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      if (Int(p) != 0) continue;
      pcr_pattern& r = job.pattern(p);
      if (r.Uni > 0) {
        if (!line_of("ffi", "Bkpos Wdt Iabscor", f)) return;
        r.Bkpos = f.f(0);
        r.Wdt = f.f(1);
        r.Iabscor = f.i(2);
        // The short line for Uni above 0 has no wavelengths; neutral values of 1 stand in for
        // them.
        r.lambda_weight = r.Ratio = r.lambda1 = r.Lambda2 = 1.0f;
        if (r.Uni == 1) {
          if (std::abs(r.Job) == 3) r.Prf = 3;
          if (r.Prf == 1) r.Prf = 3;
          // For Uni 1 only the profile numbers 9, 10 and 13 are kept. Npr 10 later makes
          // read_pattern_rest expect two more lines, so this adjustment has to come before it.
          if (r.Npr != 9 && r.Npr != 10 && r.Npr != 13) r.Npr = 9;
        }
      } else {
        if (!line_of(std::string(9, 'f'), "lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz", f)) return;
        r.Bkpos = f.f(3);
        r.Wdt = f.f(4);
        r.muR = f.f(6);
        r.AsyLim = f.f(7);
        const bool file = r.Res != 0;
        // Values the resolution file supplied, as marked by the three given flags, win over those
        // on this line. The line must still hold all nine fields, since the others are taken by
        // position.
        if (!file || wave_given(p) == 0) {
          r.lambda1 = f.f(0);
          r.Lambda2 = f.f(1);
          r.Ratio = f.f(2);
        }
        if (!file || cthm_given(p) == 0) r.Cthm = f.f(5);
        if (!file || rkk_given(p) == 0) r.Rpolarz = f.f(8);
        // The sign of muR is moved into Iabscor: -0.5 is stored as 0.5 with Iabscor 4, and the
        // writer restores the minus from that 4. From 0 up to 0.0001 Iabscor is left as it was.
        if (r.muR < 0) {
          r.Iabscor = 4;
          r.muR = -r.muR;
        } else if (r.muR > 0.0001f) {
          r.Iabscor = r.Ilo == 2 ? 1 : 2;
        }
        // The same idea for Ratio: its size is kept for use and its sign in Ratio_sign, from which
        // write_pattern_section rebuilds the number.
        if (r.Ratio < 0) {
          r.Ratio_sign = 1;
          r.Ratio = -r.Ratio;
        } else {
          r.Ratio_sign = 0;
        }
        r.lambda_weight = 1.0f;
        if (r.Wdt < 3.0f) r.Wdt = 3.0f;
      }
    }
  } else {
    for (int p = 1; p <= max_patterns; ++p) {
      job.pattern(p).lambda_weight = 1.0f;
      job.pattern(p).Ratio = 0.0f;
    }
  }
  // P2. Cycles and ranges.
  if (job.single_pattern_form == 1) {
    if (!line_of("i" + std::string(10, 'f'), "NCY Eps R_at R_an R_pr R_gl and the range", f)) return;
    pcr_pattern& r = job.pattern(1);
    job.NCY = f.i(0);
    job.Eps = f.f(1); job.R_at = f.f(2); job.R_an = f.f(3); job.R_pr = f.f(4); job.R_gl = f.f(5);
    // The range fields already hold what read_irf found, so they are combined with the line
    // instead of simply assigned.
    take_range(r.Thmin, f.f(6), r.Res);
    take_range(r.Step, f.f(7), r.Res);
    take_range(r.Thmax, f.f(8), r.Res);
    take_range(r.PSD, f.f(9), r.Res);
    take_range(r.Sent0, f.f(10), r.Res);
  } else {
    if (!line_of("ifffff", "NCY Eps R_at R_an R_pr R_gl", f)) return;
    job.NCY = f.i(0);
    job.Eps = f.f(1); job.R_at = f.f(2); job.R_an = f.f(3); job.R_pr = f.f(4); job.R_gl = f.f(5);
    for (int p = 1; p <= npatt(); ++p) {
      if (Int(p) != 0) continue;
      if (!line_of("fffff", "Thmin Step Thmax PSD Sent0", f)) return;
      pcr_pattern& r = job.pattern(p);
      take_range(r.Thmin, f.f(0), r.Res);
      take_range(r.Step, f.f(1), r.Res);
      take_range(r.Thmax, f.f(2), r.Res);
      take_range(r.PSD, f.f(3), r.Res);
      take_range(r.Sent0, f.f(4), r.Res);
    }
  }
  // Zero, negative and very small Eps all become 0.01, not the limit 0.001 itself. NCY is raised
  // to at least one cycle.
  if (job.Eps < 0.001f) job.Eps = 0.01f;
  if (job.NCY < 1) job.NCY = 1;
  // P3, P4. Background points and excluded regions.
  if (job.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      if (Int(p) != 0) continue;
      pcr_pattern& r = job.pattern(p);
      const int nba = signed_nba(r);
      // Counts of 2 and more, or -5 and less, mean a list of points at this place in the file. The
      // values from -4 to 1 select other forms, whose lines read_pattern_rest takes.
      if (nba >= 2 || nba <= -5) {
        for (int j = 1; j <= std::abs(nba) && j <= max_bkg_points; ++j) {
          if (!line_of("fff", "position height code", f)) return;
          r.bkg_pos(j) = f.f(0);
          // Point j keeps its height and code in slot 12 + j, so the first is in slot 13. Those
          // are the slots the background coefficients use for the other values of Nba; a pattern
          // has one or the other.
          r.value(12 + j) = f.f(1);
          r.code(12 + j) = f.f(2);
        }
      }
      for (int j = 1; j <= r.Nex && j <= max_excluded; ++j) {
        if (!line_of("ff", "LowT HighT", f)) return;
        r.excluded(j).low = f.f(0);
        r.excluded(j).high = f.f(1);
      }
    }
  }
  // P5. Additional scattering factors.
  for (int p = 1; p <= npatt(); ++p)
    if (job.pattern(p).Nsc != 0 && !read_scattering(p)) return;
}

// Reads the part of the pattern section from the number of refined parameters on. It is called by
// read_phases, after read_pattern_lines has taken the scattering factors.
void read_pattern_rest() {
  fields f;
  // P6. Number of refined parameters.
  if (!line_of("i", "Number of refined parameters", f)) return;
  job.n_refined = f.i(0);
  for (int p = 1; p <= npatt(); ++p) {
    const int j = std::abs(job.pattern(p).Job);
    // One pattern with a Job of size 2, 3, 5 or more is enough to clear the count; 0, 1 and 4 of
    // either sign leave it.
    if (j > 1 && j != 4) job.n_refined = 0;
  }
  if (job.Cry == 4) {
    job.n_refined = 0;
    job.Nre = 0;
  }
  // Nothing more is stored for these jobs, and write_pattern_section stops at the same place.
  if (job.Cry != 0) return;
  for (int p = 1; p <= npatt(); ++p) {
    if (Int(p) != 0) continue;
    pcr_pattern& r = job.pattern(p);
    // P7. Zero-shift and instrumental lines.
    if (!line_of("ffffffffi", "Zero Code SyCos/Dtt1 Code SySin/Dtt2 Code Lambda/2ThetaBank Code MORE", f)) return;
    for (int k = 1; k <= 3; ++k) {
      // Values and codes alternate on the line: fields 0 and 1 go to slot 1, fields 2 and 3 to
      // slot 2, fields 4 and 5 to slot 3.
      r.value(k) = f.f(static_cast<std::size_t>(2 * k - 2));
      r.code(k) = f.f(static_cast<std::size_t>(2 * k - 1));
    }
    r.value(9) = f.f(6);
    r.code(9) = f.f(7);
    r.MORE = f.i(8);
    if (r.Uni == 1 || r.Uni == 2) {
      if (r.Res == 5 || r.Res == 6) r.value(9) = r.TwoThetaBank;  // the resolution file's bank angle
      // Numbers up to 2 are taken as twice the sine of half the bank angle, larger ones as the
      // angle in degrees. 1.0 gives an angle of 60; 90 is kept as the angle and gives 1.4142.
      // Afterwards value(9) holds the sine form and TwoThetaBank the angle.
      if (r.value(9) <= 2.0f) {
        r.TwoThetaBank = 2.0f * asind_sp(r.value(9) / 2.0f);
      } else {
        r.TwoThetaBank = r.value(9);
        r.value(9) = 2.0f * sind_sp(r.TwoThetaBank / 2.0f);
      }
      r.code(9) = 0;
      // Fills slot 2 only if it and the resolution file's part together are practically zero. The
      // lower limit on value(9) keeps the division from running into zero; a value(9) of 1.0 gives
      // 12.398419.
      if (r.Uni == 2 && r.value(2) + r.Dtt1_i <= 0.000001f && r.value(9) >= 0.001f) r.value(2) = 12.398419f / r.value(9);
    }
    if (r.Npr == 10 && r.Uni == 1) {
      // Unlike the line before, values and codes are on two separate lines here, five each, for
      // slots 4 to 8.
      if (!line_of("fffff", "Zerot Dtt1t Dtt2t x-cross Width", f)) return;
      for (int k = 4; k <= 8; ++k) r.value(k) = f.f(static_cast<std::size_t>(k - 4));
      if (!line_of("fffff", "codes of Zerot Dtt1t Dtt2t x-cross Width", f)) return;
      for (int k = 4; k <= 8; ++k) r.code(k) = f.f(static_cast<std::size_t>(k - 4));
    }
    // P8. Microabsorption.
    if (r.MORE == 1 || r.MORE == 3) {
      if (!line_of("ffffff", "P0 Cod_P0 Cp Cod_Cp Tau Cod_Tau", f)) return;
      for (int k = 10; k <= 12; ++k) {
        // Pairs again: slot 10 takes fields 0 and 1, slot 11 fields 2 and 3, slot 12 fields 4 and
        // 5.
        r.value(k) = f.f(static_cast<std::size_t>(2 * (k - 10)));
        r.code(k) = f.f(static_cast<std::size_t>(2 * (k - 10) + 1));
      }
    }
    // P9. Background profiles.
    for (int k = 1; k <= max_bkg_profiles; ++k) bkg_profile_file(p)(k) = "";
    // MORE 1 brings only the microabsorption line, 2 only the background profiles, and 3 both in
    // this order.
    if (r.MORE == 2 || r.MORE == 3) {
      if (!line_of("i" + std::string(10, 'f'), "number of profiles and their scales", f)) return;
      const int n = f.i(0);
      if (n < 0 || n > max_bkg_profiles) {
        pcr_fail({fl(ffmt("(A,I3)", " Too many profiles contributing to background of pattern# ", p)),
                  at_line(pcr_current_line())});
        return;
      }
      r.n_bkg_profiles = n;
      // Field 0 is the count, so scale k is field k. On the codes line below there is no count,
      // and code k is field k - 1.
      for (int k = 1; k <= n; ++k) r.value(212 + k) = f.f(static_cast<std::size_t>(k));
      if (n == 0) {
        // No profile: the codes record holds no code and is written blank;
        // a templated read would pass over it and take the next line.
        std::string codes;
        if (read_raw_line(codes, 132) && codes.find_first_not_of(" \t\r") != std::string::npos) step_back();
      } else {
        if (!line_of(std::string(10, 'f'), "codes of the profile scales", f)) return;
        for (int k = 1; k <= n; ++k) r.code(212 + k) = f.f(static_cast<std::size_t>(k - 1));
      }
      std::string next;
      if (read_direct(next, false)) {
        // The file codes are optional and are recognised by the word "Codes" in the comment before
        // them, so that wording in write_pattern_section must stay. When it is absent, the line
        // belongs to the next section and is put back.
        if (next.find("Codes") != std::string::npos) {
          inc_linenum(pcr_line_count);
          pcr_line_count = 0;
          // A digit in the template makes a text field, so the names come back in f.t and not
          // among the numbers.
          if (!line_of(std::string(10, '9'), "file codes of the profiles", f)) return;
          for (int k = 1; k <= n && k <= static_cast<int>(f.t.size()); ++k)
            bkg_profile_file(p)(k) = f.t[static_cast<std::size_t>(k - 1)];
        } else {
          step_back();
        }
      }
      inc_linenum(pcr_line_count);
      pcr_line_count = 0;
    }
    const int nba = signed_nba(r);
    // P10. Fourier window.
    if (nba == -2) {
      if (!line_of("f", "Window for Fourier filtering", f)) return;
      r.fourier_window = f.f(0);
    }
    // P11. Background coefficients.
    auto six = [&](int first, bool floor_small) {
      // Reads two lines, six values and then six codes, into slots first to first + 5. With
      // floor_small, values below 0.00001 become 1.0, negative ones included; only the block
      // starting at slot 31 asks for that.
      if (!line_of("ffffff", "six background coefficients", f)) return false;
      for (int k = 0; k < 6; ++k) {
        r.value(first + k) = f.f(static_cast<std::size_t>(k));
        if (floor_small && r.value(first + k) < 0.00001f) r.value(first + k) = 1.0f;
      }
      if (!line_of("ffffff", "codes of the six background coefficients", f)) return false;
      for (int k = 0; k < 6; ++k) r.code(first + k) = f.f(static_cast<std::size_t>(k));
      return true;
    };
    if (nba == 0 || nba == -1 || nba == -3 || nba == -4) {
      // Nba 0 takes slots 13 to 18; -3 and -4 add 19 to 24; -1 adds 25 to 36 instead. The order of
      // the calls is the order of the lines, and the first failure stops the rest.
      if (!six(13, false)) return;
      if ((nba == -3 || nba == -4) && !six(19, false)) return;
      if (nba == -1 && (!six(25, false) || !six(31, true))) return;
    } else if (nba == 1) {
      r.value(13) = 1.0f;
      for (int k = 14; k <= 16; ++k) r.value(k) = 0;
      for (int k = 13; k <= 16; ++k) r.code(k) = 0;
      if (!line_of("ffff", "four transformed coefficients", f)) return;
      for (int k = 0; k < 4; ++k) r.value(13 + k) = f.f(static_cast<std::size_t>(k));
      // The first coefficient may not be zero or negative and falls back to 1. The other three are
      // taken as they are.
      if (r.value(13) < 1.0e-10f) r.value(13) = 1.0f;
      if (!line_of("ffff", "codes of the four transformed coefficients", f)) return;
      for (int k = 0; k < 4; ++k) r.code(13 + k) = f.f(static_cast<std::size_t>(k));
    }
  }
}

// Counterpart of read_pattern_lines and read_pattern_rest together. The conditions on Cry, Int,
// Uni, Npr, MORE and Nba mirror theirs; changing one side alone produces a file that cannot be
// read back.
void write_pattern_section() {
  put("!");
  // P1.
  if (job.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      if (Int(p) != 0) continue;
      const pcr_pattern& r = job.pattern(p);
      if (r.Uni > 0) {
        put(fl(ffmt("(A,I3)", "!  Bkpos      Wdt    Iabscor for Pattern#", p)));
        put(fl(ffmt("(F12.3,F8.4,I6)", r.Bkpos, r.Wdt, r.Iabscor)));
      } else {
        put(fl(ffmt("(A,I2)",
                    "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt#", p)));
        // Ratio and muR are held without sign, so the signs are put back from Ratio_sign and from
        // Iabscor 4.
        const float ratio = r.Ratio_sign == 1 ? -r.Ratio : r.Ratio;
        const float mur = r.Iabscor == 4 ? -r.muR : r.muR;
        put(fl(ffmt("(2F9.6,F8.4,F9.3,3F8.4,F8.2,1X,F9.4)", r.lambda1, r.Lambda2, ratio, r.Bkpos, r.Wdt, r.Cthm, mur,
                    r.AsyLim, r.Rpolarz)));
        put("!");
      }
    }
  }
  // P2.
  const pcr_pattern& r1 = job.pattern(1);
  if (job.single_pattern_form == 1 && job.NPATT == 1) {
    if (r1.Uni >= 0 && r1.Uni <= 2) {
      put(std::string("!NCY  Eps  R_at  R_an  R_pr  R_gl") + range_header_single(r1.Uni));
      if (r1.Uni == 0)
        put(fl(ffmt(range_layout_single(0), job.NCY, job.Eps, job.R_at, job.R_an, job.R_pr, job.R_gl, r1.Thmin, r1.Step,
                    r1.Thmax, r1.PSD, r1.Sent0)));
      else
        put(fl(ffmt(range_layout_single(r1.Uni), job.NCY, job.Eps, job.R_at, job.R_an, job.R_pr, job.R_gl, r1.Thmin,
                    r1.Step, r1.Thmax)));
    }
  } else {
    put("!NCY  Eps  R_at  R_an  R_pr  R_gl");
    put(fl(ffmt("(I3,1X,5(F5.2,1X))", job.NCY, job.Eps, job.R_at, job.R_an, job.R_pr, job.R_gl)));
    for (int p = 1; p <= npatt(); ++p) {
      if (Int(p) != 0) continue;
      const pcr_pattern& r = job.pattern(p);
      if (r.Uni == 1) {
        put(fl(ffmt("(A,I2)", "!    TOF-min      <Step>       TOF-max  -> Patt#:", p)));
        put(fl(ffmt("(3F12.4)", r.Thmin, r.Step, r.Thmax)));
      } else if (r.Uni == 2) {
        put(fl(ffmt("(A,I2)", "!      Emin      <Step>       Emax    -> Patt#:", p)));
        put(fl(ffmt("(F11.4,F11.6,F11.4)", r.Thmin, r.Step, r.Thmax)));
      } else {
        put(fl(ffmt("(A,I2)", "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", p)));
        put(fl(ffmt("(F11.4,F11.6,F11.4,2F8.3)", r.Thmin, r.Step, r.Thmax, r.PSD, r.Sent0)));
      }
    }
  }
  put("!");
  // P3, P4.
  if (job.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      if (Int(p) != 0) continue;
      const pcr_pattern& r = job.pattern(p);
      const int nba = signed_nba(r);
      if (nba >= 2 || nba <= -5) {
        put(fl(ffmt("(A,I3)", "!2Theta/TOF/E(Kev)   Background  for Pattern#", p)));
        for (int j = 1; j <= std::abs(nba) && j <= max_bkg_points; ++j) {
          // For a negative Nba the points are written without their codes, which then read back as
          // blank fields.
          if (nba > 0)
            put(fl(ffmt("(1X,F12.3,1X,F12.3,1X,F12.3)", r.bkg_pos(j), r.value(12 + j), r.code(12 + j))));
          else
            put(fl(ffmt("(1X,F12.3,1X,F12.3)", r.bkg_pos(j), r.value(12 + j))));
        }
        put("! ");
      }
      if (r.Nex > 0) {
        put(fl(ffmt("(A,I3)", "! Excluded regions (LowT  HighT) for Pattern#", p)));
        for (int j = 1; j <= r.Nex && j <= max_excluded; ++j)
          put(fl(ffmt("(2F12.2)", r.excluded(j).low, r.excluded(j).high)));
        put("! ");
      }
    }
  }
  // P5.
  for (int p = 1; p <= npatt(); ++p)
    if (job.pattern(p).Nsc != 0) write_scattering(p);
  // P6.
  put("!");
  put(fl(ffmt("(I8,A)", job.n_refined, "    !Number of refined parameters")));
  if (job.Cry != 0) return;
  for (int p = 1; p <= npatt(); ++p) {
    if (Int(p) != 0) continue;
    pcr_pattern& r = job.pattern(p);
    // P7.
    put("!");
    // The file holds the bank angle, while value(9) held twice the sine after reading. An angle of
    // 90, read in as 1.4142, is thus written as 90 again. The job is changed: value(9) holds the
    // angle from here on.
    if (r.Uni != 0) r.value(9) = r.TwoThetaBank;
    if (r.Uni == 1) {
      // These lines begin with "!" and only inform: they show the resolution file's value plus the
      // shift. The data line below carries the shifts alone, so the instrument's part is not added
      // twice on the next read.
      if (r.Res == 5) {
        put("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
        put(fl(ffmt("(A,4F14.5)", "!", r.value(1) + r.Zero_i, r.value(2) + r.Dtt1_i, r.value(3) + r.Dtt2_i, r.TwoThetaBank)));
      } else if (r.Res == 6) {
        put("! Instrumental       Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
        put(fl(ffmt("(A,2F14.5)", "!             ", r.value(2) + r.Dtt1_i, r.TwoThetaBank)));
        put("! Instrumental    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
        put(fl(ffmt("(A,4F14.5)", "!             ", r.value(5) + r.Dtt1t_i, r.value(6) + r.Dtt2t_i,
                    r.value(7) + r.xcross_i, r.value(8) + r.wcross_i)));
      }
      put(fl(ffmt("(A,I2)", "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt#", p)));
      put(fl(ffmt("(3(F10.3,f8.2),f10.3)", r.value(1), r.code(1), r.value(2), r.code(2), r.value(3), r.code(3),
                  r.value(9))));
      if (r.Npr == 10) {
        put("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
        put(fl(ffmt("(5F14.4)", r.value(4), r.value(5), r.value(6), r.value(7), r.value(8))));
        put(fl(ffmt("(5F14.2)", r.code(4), r.code(5), r.code(6), r.code(7), r.code(8))));
      }
    } else if (r.Uni == 2) {
      put(fl(ffmt("(A,I2)", "!    Zero    Code      StE1    Code      StE2    Code    2sinTh  -> Patt#", p)));
      put(fl(ffmt("(3(F10.3,f8.2),f10.3)", r.value(1), r.code(1), r.value(2), r.code(2), r.value(3), r.code(3),
                  r.value(9))));
    } else {
      put(fl(ffmt("(A,I2)", "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt#", p)));
      put(fl(ffmt("(3(F9.5,f7.1),f9.6,f8.2,i4)", r.value(1), r.code(1), r.value(2), r.code(2), r.value(3), r.code(3),
                  r.value(9), r.code(9), r.MORE)));
    }
    // P8.
    if (r.MORE == 1 || r.MORE == 3) {
      put("!");
      put(fl(ffmt("(A,I3)", "! Microabsorption coefficients for Pattern#", p)));
      put("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      put(fl(ffmt("(3(F8.4,F8.2))", r.value(10), r.code(10), r.value(11), r.code(11), r.value(12), r.code(12))));
    }
    // P9.
    if (r.MORE == 2 || r.MORE == 3) {
      const int n = r.n_bkg_profiles < 0 ? 0 : r.n_bkg_profiles > max_bkg_profiles ? max_bkg_profiles : r.n_bkg_profiles;
      put("!");
      put(fl(ffmt("(A,I3)", "! Number and coefficients of profiles contributing to background of Pattern#", p)));
      // The codes line starts with four blanks in place of the count, which lines up the columns.
      // With no profile it is nothing but blanks and is written as an empty line, the case
      // read_pattern_rest handles with a raw read.
      std::string scales = fl(ffmt("(I4)", n)), codes = "    ";
      for (int k = 1; k <= n; ++k) {
        scales += fl(ffmt("(F12.4)", r.value(212 + k)));
        codes += fl(ffmt("(F12.4)", r.code(212 + k)));
      }
      put(scales);
      put(codes);
      // The names go out only if the first is set, together with the comment whose word "Codes"
      // tells the reader that they follow.
      if (n > 0 && !bkg_profile_file(p)(1).blank()) {
        put("! Codes of files containing additional background profiles");
        std::string s = "    ";
        for (int k = 1; k <= n; ++k) s += std::string(bkg_profile_file(p)(k).trimmed()) + "  ";
        put(s);
      }
    }
    const int nba = signed_nba(r);
    // P10.
    if (nba == -2) {
      put("!");
      put(fl(ffmt("(F10.2,A,I3)", r.fourier_window, "    Window for Fourier filtering for Pattern#", p)));
    }
    // P11.
    auto six = [&](int first) {
      // Collects the values and codes of one block so that they go out on two lines, the order in
      // which the reader's lambda of the same name takes them.
      std::vector<float> v, c;
      for (int k = 0; k < 6; ++k) {
        v.push_back(r.value(first + k));
        c.push_back(r.code(first + k));
      }
      put(fl(ffmt("(6E12.5)", v)));
      put(fl(ffmt("(6F12.3)", c)));
    };
    if (nba == 0 || nba == -1 || nba == -3 || nba == -4) {
      put(fl(ffmt("(A,I3)", "!   Background coefficients/codes  for Pattern#", p)));
      six(13);
      if (nba == -3 || nba == -4) six(19);
      if (nba == -1) {
        put(fl(ffmt("(A,I3)", "!  Additional background coefficients/codes for Pattern#", p)));
        six(25);
        six(31);
      }
    } else if (nba == 1) {
      put(fl(ffmt("(A,I3)", "!   Background Tranf_coefficients/codes for Pattern#", p)));
      put(fl(ffmt("(4F14.5)", r.value(13), r.value(14), r.value(15), r.value(16))));
      put(fl(ffmt("(4F14.5)", r.code(13), r.code(14), r.code(15), r.code(16))));
    }
  }
}

// ==== Drivers ====

void read_phases() {
  // The rest of the pattern section stands before the first phase in the file, so it has to be
  // consumed first.
  read_pattern_rest();
  if (findfmt_error != 0) return;
  for (int k = 1; k <= job.Nph && k <= max_phases; ++k) {
    int s = 0;
    // s is filled for this phase here and passed on to read_phatom. Each reader starts where the
    // one before stopped, so the first error ends the loop.
    read_phcond(k, s);
    if (findfmt_error != 0) return;
    const int jbt = std::abs(job.phase(k).Jbt);
    // Phases with Jbt 3 of either sign, and those with Jbt 2 of either sign and no atoms, have no
    // atom section; the profile section follows directly.
    if (!(jbt == 3 || (jbt == 2 && job.phase(k).Nat == 0))) {
      read_phatom(k, s);
      if (findfmt_error != 0) return;
    }
    read_phprof(k);
    if (findfmt_error != 0) return;
    read_constraint(k);
    if (findfmt_error != 0) return;
  }
  read_closing_sections();
}

namespace {

// Runs the whole read in file order and returns at the first error, leaving the job partly filled.
// The cause is in findfmt_error or error_flag, so callers must look at both before using the job.
void read_pcr_steps() {
  // 1. Reset.
  job.Opt = job.Aut = 0;
  // The defaults describe a job with one refined pattern of weight 1. They are set before the
  // title is read because a file without an NPATT line gives none of these values.
  job.single_pattern_form = 1;
  job.NPATT = 1;
  job.pattern(1).W_PAT = 1.0f;
  for (int p = 1; p <= max_patterns; ++p) job.pattern(p).refine_flag = 1;
  job.Chi2 = 0;
  for (int n = 1; n <= max_phases; ++n) job.phase(n).cell_kept = 0;
  pcr_line_count = 0;
  findfmt_error = 0;
  init_findfmt(0);
  reset_irf_chain();
  // 2 to 4. Title, header comments, the form and its first lines.
  read_job_title();
  if (findfmt_error != 0) return;
  // 5. The work arrays and the defaults.
  deallocate_all();
  // The sizes must be known before the arrays are allocated, and the arrays must exist before the
  // default values go into them. allocate_arrays reports through error_flag.
  read_dimensions();
  allocate_arrays();
  if (error_flag != 0) return;
  init_val();
  init_val_read();
  // 6. Pattern weights (left as read when no pattern is refined).
  double sum = 0;
  // Only refined patterns make up the sum, but all weights are divided by it. Weights 1, 3 and 2
  // with the third pattern excluded give 0.25, 0.75 and 0.5.
  for (int p = 1; p <= npatt(); ++p)
    if (job.pattern(p).refine_flag != 0) sum += job.pattern(p).W_PAT;
  if (sum > 0)
    for (int p = 1; p <= npatt(); ++p) job.pattern(p).W_PAT = static_cast<float>(job.pattern(p).W_PAT * (1.0 / sum));
  // 7. The line counter.
  init_findfmt(pcr_line_count);
  pcr_line_count = 0;
  // 8, 9. Job lines, file names, output flags, the pattern section to P5.
  read_job_lines();
  if (findfmt_error != 0) return;
  read_job_files_and_flags();
  if (findfmt_error != 0 || error_flag != 0) return;
  read_pattern_lines();
  if (findfmt_error != 0) return;
  // 10 to 12.
  read_phases();
  if (findfmt_error != 0) return;
  set_symmetryconstraints(0);
  read_pattern_ranges();
  // 13.
  inc_linenum(pcr_line_count);
  pcr_line_count = 0;
}

}  // namespace

// Closing the trace sits outside the steps because they return early in many places. There is no
// return value: success shows in findfmt_error and error_flag.
void read_pcr(int mode) {
  pcr_read_mode = mode;
  read_pcr_steps();
  close_trace();  // on every return
}

// Builds the complete control file in memory without touching the disk. It does alter the job on
// the way: the form flag, the sign of Nba and the codes may change, and the section writers adjust
// a few fields themselves.
std::string pcr_text(int iscale, int idif) {
  out_text.clear();
  // 2. The form of a one-pattern job.
  if (job.NPATT == 1 && !starts_with(job.title.view(), "COMM")) job.single_pattern_form = 0;
  // 3 to 6.
  for (int p = 1; p <= npatt(); ++p)
    if (job.pattern(p).Nba_sign == -1) job.pattern(p).Nba = -job.pattern(p).Nba;
  // Must come before the sections are written, since they print the codes as they stand in the
  // job.
  if (job.codes_decoded == 1) restore_codes();
  write_job_section();
  write_pattern_section();
  // 7, 8.
  for (int k = 1; k <= job.Nph && k <= max_phases; ++k) {
    put("!" + repeat('-', 79));
    write_phase_sections(k);
  }
  write_closing_sections(iscale, idif);
  return out_text;
}

// With Pcr 1 the control file itself is replaced, under the path of the connected unit or else the
// job code with ".pcr". Any other value writes a ".new" file and leaves the control file alone.
void write_pcr(int iscale, int idif) {
  std::string target;
  if (job.Pcr == 1)
    target = unit_connected(channel_pcr) && !unit_path(channel_pcr).empty() ? unit_path(channel_pcr)
                                                                           : std::string(job_code.trimmed()) + ".pcr";
  else
    target = std::string(job_code.trimmed()) + ".new";
  // Old errors are cleared first, so a nonzero findfmt_error after the call belongs to this write.
  // That is how a failure reaches the caller, as the result of write_pcr_text is not passed on.
  findfmt_error = 0;
  findfmt_message = findfmt_message_type{};
  write_pcr_text(target, pcr_text(iscale, idif));
}

// Takes the finished text, so no half-built one is ever handed to the file replacement. On failure
// the message says whether opening or writing went wrong, judged by whether the temporary file was
// made, with the name cut to 112 characters.
bool write_pcr_text(const std::string& target, const std::string& text) {
  const file_replacement r = replace_whole_file(target, text);
  if (r.error == 0) return true;
  const std::string name = target.substr(0, 112);
  pcr_fail({(r.temporary_made ? "Error writing file: " : "Error opening file: ") + name + " (" + r.reason + ")"});
  return false;
}

void fuzz_control_file(const unsigned char* data, std::size_t size) {
  const std::string name = "fuzz_control_file.pcr";
  {
    // The inner block closes the stream, so all bytes are in the file before the unit opens it for
    // reading.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!unit_open_file(channel_pcr, name, unit_status::old_file, unit_action::read)) return;
  // Gives the read a small, fixed set of dimensions to start from, so each input begins with the
  // same ones whatever the last left behind.
  job.dims = job_dimensions{10, 10, 50, 10};
  read_pcr();
  unit_close(channel_pcr);
}
