/*
 * Builds the names of a job's files from its base name, phase, pattern and a kind number, and
 * opens each on the fixed channel of its kind. openfile checks its arguments, then composes the
 * name, and try_open stores it in file_name before opening, which is where stop_err finds it for
 * the message. Failed opens end in error_flag and error_text, and control returns normally. Two
 * values carry over between calls: the suffix switch, and hkl_fallback, which kind 6 sets and kind
 * 10 reads.
 */
#include "job/quorvel_inout.h"

#include <string>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "base/units.h"
#include "text/string_utilities.h"

namespace {

int suffix_switch = 0;  // openfile's pattern-suffix switch

constexpr std::size_t message_line = 132;  // the composed messages but stop_err's
constexpr std::size_t stop_err_line = 512;

std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Channel numbers in the messages: two columns.
std::string i2(int n) {
  std::string s = ffmt("(I2)", n);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string trimmed(std::string_view s) { return std::string(trim_right(s)); }

// The phase-number text of phase k: "1".."16".
std::string phase_text(int k) { return std::to_string(k); }

// With the switch on, pattern 3 gives "_3" and pattern 0 a bare "_"; with it off nothing is added.
std::string pattern_suffix(int pattern) {
  if (suffix_switch == 0) return {};
  if (pattern < 1) return "_";
  return cut("_" + std::to_string(pattern), 4);
}

bool try_open(int unit, const std::string& name, unit_status status, unit_action action, bool append = false) {
  // Stored even when the open fails; the name opened is read back from file_name, so both are the
  // same text.
  file_name = name;
  return unit_open_file(unit, trimmed(file_name.view()), status, action, append);
}

void refuse(std::string_view what, int n) {
  std::string num = ffmt("(I4)", n);
  if (!num.empty() && num.back() == '\n') num.pop_back();
  set_job_error(cut(std::string(" => Illegal ") + std::string(what) + num, message_line));
}

// Whether the kind nopf uses the pattern's names, and the phase-number text.
bool uses_pattern_names(int nopf) { return nopf == 5 || nopf == 6 || nopf == 12 || nopf == -12 || nopf == 13; }
bool uses_phase_text(int nopf) {
  return nopf == 6 || nopf == 10 || nopf == 15 || nopf == 18 || nopf == 19 || nopf == 22 || nopf == 24;
}
bool legal_option(int nopf) {
  return nopf == -1 || nopf == -12 || (nopf >= 1 && nopf <= 24 && nopf != 23);
}

}  // namespace

void set_job_error(std::string_view message) {
  // Only the last message is kept: a second error replaces the text of the first.
  error_flag = 1;
  error_text = message;
}

int openfile_suffix_switch() { return suffix_switch; }
void reset_openfile_suffix_switch() { suffix_switch = 0; }

void stop_err(int unit) {
  // Reads file_name, so it must run before another open replaces the name.
  set_job_error(cut(" => Error opening file: " + trimmed(file_name.view()) + " Unit:" + i2(unit), stop_err_line));
}

void stop_cond(std::string_view text, int stop) {
  mess_cons(text);
  if (stop == 0) return;
  // The failure goes to the findfmt state and error_flag stays as it was, so a caller that tests
  // only error_flag does not see it.
  findfmt_error = 100;
  findfmt_message.line_count = 1;
  findfmt_message.lines[0] = text;
}

// Text "Total:" with ival 5 and option 1 gives " =>Total:" and then 5 in eight columns. Trailing
// blanks of the text are dropped first, and an option outside 1 to 3 adds no number.
std::string message_cons_line(std::string_view text, int ival, float rval, int option) {
  const bool eq = (text.size() > 0 && text[0] == '=') || (text.size() > 1 && text[1] == '=');
  std::string line = eq ? "   " : " =>";
  line += trim_right(text);
  std::string tail;
  switch (option) {
    case 1: tail = ffmt("(I8)", ival); break;
    case 2: tail = ffmt("(F16.4)", rval); break;
    case 3: tail = ffmt("(I8,A,F16.4)", ival, "and ", rval); break;
    default: break;
  }
  if (!tail.empty() && tail.back() == '\n') tail.pop_back();
  return line + tail;
}

void message_cons(std::string_view text, int ival, float rval, int option) {
  unit_write_line(message_unit, message_cons_line(text, ival, rval, option));
}

// Success does not clear error_flag, so a flag left from an earlier failure still reads 1
// afterwards.
void openfile(int nopf, int pattern, int phase) {
  // Handled before legal_option, which would refuse 1000.
  if (nopf == 1000) {
    suffix_switch = 1;
    return;
  }
  if (!legal_option(nopf)) {
    refuse("option nopf:", nopf);
    return;
  }
  if (uses_pattern_names(nopf) && (pattern < 1 || pattern > 7)) {
    refuse("pattern number for option " + std::to_string(nopf) + ":", pattern);
    return;
  }
  if ((uses_phase_text(nopf) && (phase < 1 || phase > 16)) || (nopf == 11 && phase < -16)) {
    refuse("phase number for option " + std::to_string(nopf) + ":", phase);
    return;
  }
  const std::string C = trimmed(job_code.view());
  const std::string S = pattern_suffix(pattern);
  const std::string P = uses_phase_text(nopf) ? phase_text(phase) : std::string();
  const std::string D = uses_pattern_names(nopf) ? trimmed(data_file(pattern).view()) : std::string();
  const std::string E = uses_pattern_names(nopf) ? trimmed(data_ext(pattern).view()) : std::string();
  using st = unit_status;
  using ac = unit_action;

  // Kinds with one name: channel, name, status, action; stop_err on failure.
  auto single = [&](int unit, const std::string& name, st status, ac action, bool append = false) {
    if (!try_open(unit, name, status, action, append)) stop_err(unit);
  };
  // Status "old" + append when the file exists, else "replace".
  auto old_or_new = [&](int unit, const std::string& name) {
    const bool exists = file_exists(name);
    single(unit, name, exists ? st::old_file : st::replace, ac::write, exists);
  };

  switch (nopf) {
    case -1:
    case 1: {
      // A job code beginning "starting" names a new control file: created when
      // missing, never emptied. The file is only read (a save writes a new
      // file in its place), so a read-only file opens.
      const bool starting = job_code.sub(1, 8) == "starting";
      single(1, C + (nopf == 1 ? ".pcr" : ".new"), starting ? st::unknown : st::old_file, ac::read);
      break;
    }
    case 2:
      // When .out fails, .sum is not tried, so file_name and the message still name the .out file.
      if (!try_open(7, C + ".out", st::replace, ac::write)) {
        stop_err(7);
        break;
      }
      single(8, C + ".sum", st::replace, ac::write);
      break;
    case 3: single(3, C + ".sym", st::replace, ac::write); break;
    case 4: old_or_new(2, C + ".rpa"); break;
    // data_ext is written before each try, so on success it holds the extension that opened, and
    // kind 6 reads it back for a pattern with Int 1. With a blank extension the tries go .dat,
    // .uxd, .acq and on to .xrdml.
    case 5: {
      static constexpr const char* fallbacks[] = {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"};
      std::string first_ext = E;
      if (E.empty()) first_ext = ".dat";
      data_ext(pattern) = first_ext;
      if (try_open(4, D + first_ext, st::old_file, ac::read)) break;
      bool ok = false;
      for (const char* ext : fallbacks) {
        data_ext(pattern) = ext;
        if (try_open(4, D + ext, st::old_file, ac::read)) {
          ok = true;
          break;
        }
      }
      if (!ok)
        set_job_error(cut(" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" + D +
                              " Unit:" + i2(4),
                          message_line));
      break;
    }
    // With job code "job", phase 2, the switch off and Int not 1, the tries are job2.hkl, the
    // data-file code with .int, hkl2.hkl and job2.int. hkl_fallback goes back to 0 first, so
    // success on the first name leaves no trace of an earlier call.
    case 6: {
      hkl_fallback = 0;
      const std::string first = Int(pattern) == 1 ? D + E : C + P + S + ".hkl";
      if (try_open(15, first, st::old_file, ac::readwrite)) break;
      const std::string others[] = {D + S + ".int", "hkl" + P + S + ".hkl", C + P + S + ".int"};
      bool ok = false;
      for (const std::string& name : others) {
        hkl_fallback = 1;
        if (try_open(15, name, st::old_file, ac::readwrite)) {
          ok = true;
          break;
        }
      }
      if (!ok) {
        const std::string list = trimmed(C + P + ".hkl" + "," + "hkl" + P + ".hkl" + "," + D + S + ".int");
        set_job_error(cut(" => Error opening a (hkl)-file: " + list + " Unit:" + i2(15), message_line));
      }
      break;
    }
    case 7: single(9, C + S + ".fou", st::replace, ac::readwrite); break;
    case 8: single(10, C + S + ".hkl", st::replace, ac::write); break;
    case 9: old_or_new(11, C + ".sav"); break;
    case 10:
      // After a fallback the output name starts with hkl_out and not the job code: phase 2 gives
      // hkl_out2.hkl with the switch off.
      single(16, (hkl_fallback == 1 ? "hkl_out" : C) + P + S + ".hkl", st::replace, ac::write);
      break;
    case 11:
      // Phase -1 or more adds no number. Phase -3 in pattern 2 with the switch on gives job_23.prf
      // for job code "job".
      single(17, phase >= -1 ? C + S + ".prf" : C + S + phase_text(-phase) + ".prf", st::replace, ac::write);
      break;
    // Only one file is tried: if the first exists but cannot be opened, the second is not used.
    case 12: {
      const std::string first = C + S + ".bac", second = D + ".bac";
      bool ok = false;
      if (file_exists(first))
        ok = try_open(12, first, st::old_file, ac::read);
      else if (file_exists(second))
        ok = try_open(12, second, st::old_file, ac::read);
      if (!ok)
        set_job_error(cut(" => Error opening a BAC-file: " + C + S + ".bac   - or - " + D + ".bac", message_line));
      break;
    }
    case -12:
      // Unlike option 12 there is no existence test, and status unknown creates a missing file, so
      // the second name is reached only when the first can be neither opened nor created.
      if (!try_open(12, C + S + ".bac", st::unknown, ac::readwrite) &&
          !try_open(12, D + ".bac", st::unknown, ac::readwrite))
        set_job_error(cut(" => Error opening a BAC-file: " + D + ".bac", message_line));
      break;
    case 13:
      if (!try_open(13, trimmed(resolution_file(pattern).view()), st::old_file, ac::read))
        set_job_error(cut("Error opening Instrumental Resolution File: " + trimmed(resolution_file(pattern).view()),
                          stop_err_line));
      break;
    case 14: single(14, C + ".sim", st::replace, ac::write); break;
    case 15: single(18, C + P + ".sch", st::replace, ac::write); break;
    case 16: single(19, C + ".new", st::replace, ac::write); break;
    // Here pattern only selects the extension: 0 for .ins, anything else for .inp.
    case 17: single(21, C + (pattern == 0 ? ".ins" : ".inp"), st::replace, ac::write); break;
    case 18: single(22, C + P + ".atm", st::replace, ac::write); break;
    case 19: single(23, C + P + S + ".sub", st::replace, ac::write); break;
    case 20:
      if (!try_open(24, C + ".shp", st::old_file, ac::read) && !try_open(24, "global.shp", st::old_file, ac::read))
        stop_err(24);
      break;
    case 21:
      if (!try_open(25, C + S + ".cor", st::old_file, ac::read) &&
          !try_open(25, "cor" + S + ".cor", st::old_file, ac::read))
        stop_err(25);
      break;
    case 22:
      single(26, pattern <= 1 ? C + P + "_cltr.int" : C + P + S + "_cltr.int", st::replace, ac::write);
      break;
    case 24: single(29, C + P + S + ".mic", st::replace, ac::write); break;
    default: break;
  }
}
