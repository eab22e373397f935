// read_pcr_mod: the header of a phase (name, commands, control lines,
// contributions to the patterns, bond valence) and its space-group line.
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace {

// Cuts the trailing newlines off formatted text, so that it can be put as one line or stand as one
// message line.
std::string fl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Drops leading blanks and tabs only; trailing blanks stay, so callers that need the bare word
// also trim the right side.
std::string left_adjust(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

// A text shorter than the prefix gives false, since substr stops at its end; no length check is
// needed before the call.
bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The number of patterns that may be used as an index: NPATT held to 0 .. max_patterns. The loops
// over ph.pat, job.pattern and hkl_file rely on it to stay inside their arrays.
int npatt() { return job.NPATT < 0 ? 0 : job.NPATT > max_patterns ? max_patterns : job.NPATT; }

// Chooses between the two layouts of the control lines. read_control_lines and write_phcond both
// ask it, so that what one writes the other can read; one pattern alone is not enough, the form
// flag must be 1 too.
bool single_form() { return job.NPATT == 1 && job.single_pattern_form == 1; }

// A failure of the header's own checks: the text and the phase number (I3) as
// the only message line.
void fail_phase(std::string_view what, int k) { pcr_fail({fl(ffmt("(A,I3)", std::string(what), k))}); }

// A limit of the job model: the text and the line.
void fail_limit(const std::string& what) { pcr_fail({what, pcr_at_line()}); }

// The test line of a command line: upper case, left-adjusted.
std::string test_line(std::string_view line) { return left_adjust(u_case(line)); }

// One MAGDOM command (test line t, the keyword at 0-based position i) into
// domain d of set n. False when the line does not read.
bool read_domain(int k, int n, int d, const std::string& t, std::size_t i) {
  magnetic_domain_set& set = job.domain_sets(n);
  // The count follows the domain now being read, so after the last MAGDOM line it is the number of
  // domains in the set.
  set.count = d;
  const std::size_t c = t.find(':');
  if (c == std::string::npos) {
    fail_phase(" Error reading population of magnetic domains. Phase: ", k);
    return false;
  }
  std::string op;
  // The operator stands between the keyword with its separator (7 characters) and the colon, cut
  // at 30 characters. For "MAGDOM X,Y,Z: 0.5 21" i is 0 and c is 12, so the 5 characters from
  // position 7 give "X,Y,Z".
  if (c != std::string::npos && c > i + 7) op = t.substr(i + 7, std::min<std::size_t>(c - (i + 7), 30));
  mat3i m{};
  float phase = 0;
  read_msymm(op, m, phase);
  if (symm_error) {
    // The symmetry message is copied into the failure first, because init_err_symm then resets the
    // error state; without that reset a later check of symm_error could see this failure again.
    pcr_fail({std::string(symm_error_message.trimmed()),
              fl(ffmt("(A,I3)", " Error reading the operator of a magnetic domain. Phase: ", k)), pcr_at_line()});
    init_err_symm();
    return false;
  }
  set.matrix(d) = m;
  // The flag belongs to the whole set and is not lowered here: once one operator has a phase above
  // 0.001, the domains read after it need four numbers as well.
  if (phase > 0.001f) set.chiral = 1;
  const std::string rest = c == std::string::npos ? std::string() : t.substr(c + 1);
  float v[4] = {0, 0, 0, 0};
  // A chiral set has two populations followed by their two codes, any other set one of each. "0.4
  // 0.1 21 31" gives populations 0.4 and 0.1 with codes 21 and 31; "0.4 21" gives population 0.4
  // with code 21.
  const std::size_t nv = set.chiral ? 4 : 2;
  if (c == std::string::npos || read_list_reals(rest, std::span<float>(v, nv)) != list_status::ok) {
    fail_phase(" Error reading population of magnetic domains. Phase: ", k);
    return false;
  }
  if (set.chiral) {
    set.population(d)(1) = v[0];
    set.population(d)(2) = v[1];
    set.pop_code(d)(1) = v[2];
    set.pop_code(d)(2) = v[3];
  } else {
    set.population(d)(1) = v[0];
    set.pop_code(d)(1) = v[1];
  }
  return true;
}

// Step 3: the COMMANDS block, when there is one.
bool read_commands(int k, int set) {
  pcr_phase& ph = job.phase(k);
  std::string line, t;
  // Comment lines (! or #) before the block are passed over; the first other line decides whether
  // there is a block at all.
  for (;;) {
    if (!read_raw_line(line, 132)) {
      fail_phase(" Error reading the command lines of Phase: ", k);
      return false;
    }
    t = test_line(line);
    if (!(begins(t, "!") || begins(t, "#"))) break;
  }
  if (!begins(t, "COMMANDS")) {
    // The line read is already the first control line, so it is handed back for read_control_lines
    // to read. The phase having no commands is not an error.
    step_back();
    pass_line_count();
    return true;
  }
  int lines = 0, domains = 0;
  for (;;) {
    if (!read_raw_line(line, 132)) {
      pass_line_count();
      fail_limit(fl(ffmt("(A,I3,A)", " The command lines of Phase: ", k, " end with the file, before END COMMANDS")));
      return false;
    }
    t = test_line(line);
    // Any line that begins with END closes the block, whatever follows the word.
    if (begins(t, "END")) break;
    ++lines;
    // Lines beyond the limit are counted but neither stored nor interpreted. Reading goes on to
    // END, and the count is refused after the loop.
    if (lines > max_command_lines) continue;
    // Stored as read, not in upper case: write_phcond puts these lines back into the file, and
    // read_reflection_files takes file names from them, where case can matter.
    ph.commands(lines) = line;
    if (t.find("LAYER_A") != std::string::npos || t.find("LAYER_B") != std::string::npos ||
        t.find("LAYER_C") != std::string::npos) {
      // The letter gives the axis: A is 1, B is 2, C is 3, and the first found in that order wins.
      // The order of the supercell follows the 7-character keyword, so "LAYER_B 3" gives axis 2
      // and order 3.
      std::size_t i = t.find("LAYER_A");
      int axis = 1;
      if (i == std::string::npos) {
        i = t.find("LAYER_B");
        axis = 2;
      }
      if (i == std::string::npos) {
        i = t.find("LAYER_C");
        axis = 3;
      }
      ph.layer_axis = axis;
      int order = 0;
      if (read_list_ints(t.substr(std::min(i + 7, t.size())), std::span<int>(&order, 1)) != list_status::ok) {
        pass_line_count();
        fail_phase(" Error reading the order of the supercell in layered structure. Phase:", k);
        return false;
      }
      ph.layer_order = order;
    } else if (t.find("MAG_MERGE") != std::string::npos) {
      ph.mag_merge = 1;
    } else if (t.find("EFF_MOMENT") != std::string::npos) {
      ph.eff_moment = 1;
    } else if (const std::size_t i = t.find("MAGDOM"); i != std::string::npos && set <= 3) {
      // Only a phase whose set number is at most 3 gets here. For a later one the MAGDOM lines
      // stay plain stored commands, and its domain_set is not assigned.
      ++domains;
      // Checked before read_domain, which uses the domain number as an index into the set's
      // arrays.
      if (domains > max_domains) {
        pass_line_count();
        fail_limit(fl(ffmt("(A,I3,A,I3)", " Too many magnetic domains (MAGDOM lines) for Phase: ", k,
                           " # limited to: ", max_domains)));
        return false;
      }
      // Assigned only when a MAGDOM line is met; read_phcond looks at this field of the earlier
      // phases to find the next set number.
      ph.domain_set = set;
      if (!read_domain(k, set, domains, t, i)) {
        pass_line_count();
        return false;
      }
    }
  }
  pass_line_count();
  if (lines > max_command_lines) {
    pcr_fail({fl(ffmt("(A,I3,A,I3)", " Too many command lines for Phase: ", k, " # limited to: ", max_command_lines)),
              pcr_at_line()});
    return false;
  }
  ph.n_commands = lines;
  return true;
}

// The count of propagation vectors on the control line just read: vectors
// given with a negative Nvk have their opposites added behind them.
bool nvk_within_limits(int k) {
  // A negative Nvk needs two places per vector, so its limit is half as large: Nvk = -3 takes six
  // places, Nvk = 3 takes three.
  const int nvk = job.phase(k).Nvk;
  if (nvk <= max_prop_vectors && nvk >= -max_prop_vectors / 2) return true;
  fail_limit(fl(ffmt("(A,I6,A,I3,A,I3,A,I3,A)", " Nvk =", nvk, " for Phase: ", k, ": a phase holds ", max_prop_vectors,
                     " propagation vectors (", max_prop_vectors / 2, " with a negative Nvk)")));
  return false;
}

// Reads the control lines in one of two layouts. Single form: one line holds phase and pattern
// values together. Otherwise the phase values come first, then a line of contribution flags, then
// two lines for each contributing pattern. In both, a nonzero More announces one extra line. The
// return value false means the error is already reported and the caller must stop.
bool read_control_lines(int k) {
  pcr_phase& ph = job.phase(k);
  pcr_fields f;
  // The third number is Mom or Ang depending on Jbt, which stands later on the same line, so it
  // waits here until the end of the function.
  int third = 0;
  if (single_form()) {
    if (!read_fields_line("iiifffiiiiifiii", "Nat Dis Mom/Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More", f))
      return false;
    pcr_phase_pattern& q = ph.pat(1);
    ph.Nat = f.i(0); ph.Dis = f.i(1); third = f.i(2);
    q.Pr1() = f.f(3); q.Pr2() = f.f(4); q.Pr3() = f.f(5);
    ph.Jbt = f.i(6); q.Irf = f.i(7); ph.Isy = f.i(8); ph.Str = f.i(9); ph.Furth = f.i(10);
    ph.ATZ = f.f(11); ph.Nvk = f.i(12); q.Npr = f.i(13); ph.More = f.i(14);
    if (!nvk_within_limits(k)) return false;
    // Default from the pattern; the extra line, when More is nonzero, replaces it with its own
    // Jtyp, even with 0.
    q.Jtyp = job.pattern(1).Job;
    if (ph.More != 0) {
      if (!read_fields_line("iiiiiiffffiiii",
                            "Jvi Jdi Hel Sol Mom Ter Brind RMua RMub RMuc Jtyp Nsp_Ref Ph_Shift N_Domains", f))
        return false;
      ph.Jvi = f.i(0); ph.Jdi = f.i(1); ph.Hel = f.i(2); ph.Sol = f.i(3); ph.Mom2 = f.i(4); ph.Ter = f.i(5);
      q.Brind = f.f(6); q.RMua = f.f(7); q.RMub = f.f(8); q.RMuc = f.f(9);
      q.Jtyp = f.i(10); q.Nsp_Ref = f.i(11); q.Ph_Shift = f.i(12); ph.N_Domains = f.i(13);
    }
    // The single form has no flags line, so the contribution is set here; write_phcond skips the
    // headings of a pattern whose flag is 0.
    q.contrib = 1;
  } else {
    if (!read_fields_line("iiiiiiifii", "Nat Dis Mom/Ang Jbt Isy Str Furth ATZ Nvk More", f)) return false;
    ph.Nat = f.i(0); ph.Dis = f.i(1); third = f.i(2); ph.Jbt = f.i(3); ph.Isy = f.i(4); ph.Str = f.i(5);
    ph.Furth = f.i(6); ph.ATZ = f.f(7); ph.Nvk = f.i(8); ph.More = f.i(9);
    if (!nvk_within_limits(k)) return false;
    if (ph.More != 0) {
      if (!read_fields_line("iiiiiii", "Jvi Jdi Hel Sol Mom Ter N_Domains", f)) return false;
      ph.Jvi = f.i(0); ph.Jdi = f.i(1); ph.Hel = f.i(2); ph.Sol = f.i(3); ph.Mom2 = f.i(4); ph.Ter = f.i(5);
      ph.N_Domains = f.i(6);
    }
    if (!read_fields_line(std::string(82, 'i'), "the contribution flags (0/1) of the phase to the patterns", f))
      return false;
    // All flags are stored before any pattern line is read, because they tell which patterns have
    // lines at all. With flags 1 0 1 the next four lines are two for pattern 1 and two for pattern
    // 3.
    for (int j = 1; j <= npatt(); ++j) ph.pat(j).contrib = f.i(static_cast<std::size_t>(j - 1));
    for (int j = 1; j <= npatt(); ++j) {
      pcr_phase_pattern& q = ph.pat(j);
      if (q.contrib == 0) continue;
      if (!read_fields_line("iiiii", "Irf Npr Jtyp Nsp_Ref Ph_Shift", f)) return false;
      q.Irf = f.i(0); q.Npr = f.i(1); q.Jtyp = f.i(2); q.Nsp_Ref = f.i(3); q.Ph_Shift = f.i(4);
      if (!read_fields_line("fffffff", "Pr1 Pr2 Pr3 Brind Rmua Rmub Rmuc", f)) return false;
      q.Pr1() = f.f(0); q.Pr2() = f.f(1); q.Pr3() = f.f(2); q.Brind = f.f(3);
      q.RMua = f.f(4); q.RMub = f.f(5); q.RMuc = f.f(6);
    }
  }
  // The sign of Jbt plays no part in this choice. write_phcond uses the same rule for its third
  // column, so the two must change together; Mom = 0 in the other phases keeps read_constraint
  // from looking for moment lines.
  const int jbt = std::abs(ph.Jbt);
  if (jbt == 1 || jbt == 5) {
    ph.Mom = third;
  } else {
    ph.Ang = third;
    ph.Mom = 0;
  }
  return true;
}

// Step 7: the reflection files named by FILE_HKL commands.
bool read_reflection_files(int k) {
  pcr_phase& ph = job.phase(k);
  for (int c = 1; c <= ph.n_commands; ++c) {
    // Works on the stored commands, so read_commands must have run and set n_commands.
    const std::string line(ph.commands(c).view());
    if (!begins(test_line(line), "FILE_HKL")) continue;
    int j = 1;
    // The pattern number may be left out: when no integer can be read behind the 8-character
    // keyword, the file belongs to pattern 1.
    if (read_list_ints(line.size() > 8 ? line.substr(8) : std::string(), std::span<int>(&j, 1)) != list_status::ok)
      j = 1;
    if (j < 1 || j > npatt()) {
      pcr_fail({fl(ffmt("(A,I6,A,I3,A,I3)", " FILE_HKL command for pattern", j, " of Phase: ", k,
                        ": the job has patterns 1 to", npatt())),
                "  " + std::string(trim_right(line))});
      return false;
    }
    // The name is the last word of the line, so it cannot contain a blank. The padding of the
    // stored command must go first, or the last blank would be the end of the line. "FILE_HKL 2
    // data.hkl" gives pattern 2 and "data.hkl".
    const std::string trimmed(trim_right(line));
    const std::size_t b = trimmed.find_last_of(' ');
    hkl_file(k)(j) = b == std::string::npos ? trimmed : trimmed.substr(b + 1);
  }
  return true;
}

// Step 9: values the phase takes from the patterns and the job.
void complete_patterns(int k) {
  pcr_phase& ph = job.phase(k);
  for (int j = 1; j <= npatt(); ++j) {
    pcr_phase_pattern& q = ph.pat(j);
    pcr_pattern& r = job.pattern(j);
    // The first two rules settle Irf, and the ones below test it, so they have to stay in front.
    // The second leaves -4 as it is; this one turns any value into 4.
    if (Int(j) != 0) q.Irf = 4;
    if (std::abs(q.Irf) != 4 && job.Cry != 0 && job.Cry != 4) q.Irf = 4;
    // Pr1, Pr2 and Pr3 that are all about zero become 0 0 1. Absolute values are summed so that 1
    // -1 0 does not count as zero.
    if (std::fabs(q.Pr1()) + std::fabs(q.Pr2()) + std::fabs(q.Pr3()) < 0.01f) q.Pr3() = 1.0f;
    // Must come before Sol is cleared by the next line. Fou belongs to the pattern, so this phase
    // changes it for the other phases too.
    if (ph.Sol == 1 && q.Irf == 1) r.Fou = 0;
    // Sol belongs to the phase, not to the pattern: once cleared for one pattern, it is 0 for the
    // patterns that follow in this loop.
    if (std::abs(q.Irf) == 4 || job.Cry == 4) ph.Sol = 0;
    if (std::abs(q.Irf) == 4 && q.RMua < 1.0e-5f) q.RMua = 1.0f;
    // Zero stands for "not given" here, and a negative value is replaced by 1 as well.
    if (q.Brind < 1.0e-15f) q.Brind = 1.0f;
    if (q.Npr == 0) q.Npr = r.Npr;
    // With the extra control line (More nonzero) a Jtyp of 0 is taken as meant and stays.
    if (q.Jtyp == 0 && ph.More == 0) q.Jtyp = r.Job;
  }
}

bool read_bond_valence(int k) {
  pcr_phase& ph = job.phase(k);
  // Jdi comes from the extra control line, hence the test of More. write_phcond writes these lines
  // under the same condition; a difference would shift all lines read after them.
  if (ph.More == 0 || (ph.Jdi != 3 && ph.Jdi != 4)) return true;
  pcr_fields f;
  if (!read_fields_line("ff3", "Max_dst(dist) Max_dst(angles) Bond-Valence word", f)) return false;
  ph.Max_dst_dist = f.f(0);
  ph.Max_dst_ang = f.f(1);
  ph.bvs_word = f.s(0);
  // Upper case first, so that "bvs" in the file is accepted too. With any other word the section
  // ends after this one line.
  ucase(ph.bvs_word);
  if (!(ph.bvs_word == "BVS")) return true;
  if (!read_fields_line("iif", "N_cations N_anions Tolerance(%)", f)) return false;
  ph.N_cations = f.i(0);
  ph.N_anions = f.i(1);
  ph.Tolerance = f.f(2);
  // A list of no names is neither written nor read (a blank line is skipped).
  auto names = [&](int n, job_array<text<4>, 16>& out, std::string_view what) {
    if (n <= 0) return true;
    if (!read_fields_line(std::string(16, '4'), what, f)) return false;
    // One line holds at most 16 names, the size of the lists; the count itself is kept as read.
    for (int i = 1; i <= n && i <= 16; ++i) out(i) = f.s(static_cast<std::size_t>(i - 1));
    return true;
  };
  // The cations' line stands before the anions' line, and the anions are not tried when the
  // cations fail.
  return names(ph.N_cations, ph.cations, "the names of the cations") &&
         names(ph.N_anions, ph.anions, "the names of the anions");
}

// Step 4 of the space-group line: the symbol a reflection file gives.
bool symbol_from_reflection_files(int k, std::string& symbol) {
  // Goes through the files of all patterns, so a symbol taken from one file is what the next file
  // is compared with.
  for (int j = 1; j <= npatt(); ++j) {
    const text<512>& name = hkl_file(k)(j);
    if (name.blank()) continue;
    const std::string path(name.trimmed());
    constexpr int channel_hkl = 15;
    if (!unit_open_file(channel_hkl, path, unit_status::old_file, unit_action::read)) {
      // A named file that cannot be opened ends the reading of the phase's symmetry; a blank name
      // is merely passed over.
      stop_cond(" => Error opening the file " + path + " when checking space group;", 1);
      return false;
    }
    std::string first, second;
    unit_read_line(channel_hkl, first);
    unit_read_line(channel_hkl, second);
    unit_close(channel_hkl);
    if (second.size() > 132) second.resize(132);
    // The symbol is looked for on the second line of the file, between the first colon and the
    // next semicolon. A file without both marks leaves the symbol alone.
    const std::size_t a = second.find(':');
    const std::size_t b = a == std::string::npos ? std::string::npos : second.find(';', a + 1);
    if (b == std::string::npos) continue;
    const std::string t = second.substr(a + 1, b - a - 1);
    const std::string_view s = trim_right(symbol);
    // The symbol of the job is kept when the file's text contains it, as a plain case-sensitive
    // search: "P n m" is found in " P n m a " and stays. An empty symbol also stays empty.
    // Otherwise the file's symbol wins, cut to 20 characters.
    if (s.empty() || t.find(s) != std::string::npos) continue;
    symbol = left_adjust(t).substr(0, 20);
  }
  return true;
}

// The space-group line (after the header) and the symmetry block.
void read_space_group_line(int k) {
  pcr_phase& ph = job.phase(k);
  std::string line, symbol, tail;
  for (;;) {
    if (!read_raw_line(line, 256)) {
      pass_line_count();
      // This failure is reported through the findfmt state, not pcr_fail; the message is added
      // behind those already there, and only while there is room.
      findfmt_error = 100;
      findfmt_message_type& m = findfmt_message;
      if (m.line_count < static_cast<int>(m.lines.size())) {
        m.lines[static_cast<std::size_t>(m.line_count)] =
            fl(ffmt("(A,I2)", "  Error reading the space group symbol of phase ", k));
        ++m.line_count;
      }
      return;
    }
    line = left_adjust(line);
    if (!begins(line, "!")) break;
  }
  pass_line_count();
  // A Hall symbol may take up to 20 characters after its "HALL " prefix.
  const bool hall = ph.Isy == 0 && begins(u_case(line.substr(0, 4)), "HALL");
  symbol = line.substr(0, hall ? 25 : 20);
  // Columns 21 to 30 of the left-adjusted line, where the "Mag" mark is looked for further down.
  // It is taken from the line itself, since the symbol is shortened below.
  tail = line.size() > 20 ? line.substr(20, 10) : std::string();
  // Text from "<" on is a remark in the file, not part of the symbol.
  if (const std::size_t lt = symbol.find('<'); lt != std::string::npos) symbol.resize(lt);
  for (;;) {
    const std::string_view s = trim_right(symbol);
    const std::size_t two = s.find("  ");
    if (two == std::string::npos) break;
    // Removes one blank per pass until no pair is left, so "P  n   m" becomes "P n m" in three
    // passes. The search runs on the right-trimmed text, so trailing blanks do not count.
    symbol.erase(two, 1);
  }
  const int jbt = std::abs(ph.Jbt);
  if (jbt == 3 && !symbol_from_reflection_files(k, symbol)) return;
  // Cleared first, so that a mark from an earlier reading does not survive; only Jbt +-10 and +-15
  // with "Mag", in exactly this case, set it.
  ph.mag_symmetry = 0;
  if ((jbt == 10 || jbt == 15)) {
    const std::size_t m = tail.find("Mag");
    if (m != std::string::npos && m < 8) ph.mag_symmetry = 1;
  }
  if (ph.Isy == 0) {
    std::string s = left_adjust(symbol);
    if (hall) {
      ph.symbol_kind = 1;
      // Takes off the four letters and the blanks behind them: "HALL -P 2ybc" gives "-P 2ybc",
      // which set_spacegroup gets with the "HAL" argument.
      s = left_adjust(s.size() > 4 ? s.substr(4) : std::string()).substr(0, 20);
      ph.spg_symbol = s;
      set_spacegroup(std::string(ph.spg_symbol.trimmed()), ph.spg, "HAL");
    } else {
      ph.symbol_kind = 0;
      ph.spg_symbol = s;
      set_spacegroup(std::string(ph.spg_symbol.trimmed()), ph.spg);
    }
    if (symm_error) {
      // As for the domain operators, the message is saved before init_err_symm resets the error
      // state.
      pcr_fail({std::string(symm_error_message.trimmed()),
                fl(ffmt("(A,I3,A)", " The space group of Phase: ", k, " cannot be built from its symbol")),
                pcr_at_line()});
      init_err_symm();
      return;
    }
    ph.Nsym = ph.spg.num_ops;
  } else {
    // With Isy nonzero no group is built from the text: the symbol is only stored, and Nsym is not
    // set here.
    ph.symbol_kind = 2;
    ph.spg_symbol = left_adjust(symbol);
  }
  read_symmetry(k, std::string(ph.spg_symbol.view()), 8);
}

}  // namespace

// The line number is taken at the moment of the call, so a caller has to build its message before
// it reads any further line.
std::string pcr_at_line() { return fl(ffmt("(A,I4,A)", " => Please check your input file at line: ", pcr_current_line(), " !")); }

// Reads the phase header in file order, and each step depends on the ones before: the commands
// name the files, the control lines give Nat, Jbt and More. A step that fails has reported its
// error, and the rest is left undone. Phases must be read in ascending order, because set numbers
// and atom totals are summed up from the earlier ones. s receives the number of atoms once it has
// passed the limit check.
void read_phcond(int k, int& s) {
  pcr_phase& ph = job.phase(k);
  // 1. The domain set this phase would take.
  int set = 1;
  // The last earlier phase with domains decides: if phase 1 has set 1 and phase 2 none, phase 3
  // would take set 2.
  for (int n = 1; n < k; ++n)
    if (job.phase(n).domain_set != 0) set = job.phase(n).domain_set + 1;
  // 2. The name: the first line without "!" in its first column.
  std::string line;
  for (;;) {
    // Only "!" in the first column is skipped; a line with a blank in front of "!" is taken as the
    // name.
    if (!read_raw_line(line, 164)) {
      pass_line_count();
      fail_phase(" Error reading the phase name in PCR file. Phase: ", k);
      return;
    }
    if (!begins(line, "!")) break;
  }
  ph.name = line;
  pass_line_count();
  // 3, 4. Commands.
  if (!read_commands(k, set)) return;
  // 5, 6. Control lines.
  if (!read_control_lines(k)) return;
  int before = 0;
  // All phases share one atom table, so the limit applies to the sum. A negative Nat of an earlier
  // phase counts as 0 and cannot make room.
  for (int n = 1; n < k; ++n) before += std::max(0, job.phase(n).Nat);
  if (ph.Nat < 0 || before + ph.Nat > max_atoms) {
    fail_limit(fl(ffmt("(A,I6,A,I3,A,I4,A)", " Nat =", ph.Nat, " for Phase: ", k, ": the job holds ", max_atoms,
                       " atoms in all")));
    return;
  }
  // 7. Reflection files.
  if (std::abs(ph.Jbt) == 3 && !read_reflection_files(k)) return;
  // 8.
  s = ph.Nat;
  // 9, 10.
  complete_patterns(k);
  // The sign moves to Nvk_sign, so that Nvk can serve as a count. For "Y" write_phcond puts the
  // minus back and halves the count, taking it to include the opposites.
  if (ph.Nvk < 0) {
    ph.Nvk_sign = "Y";
    ph.Nvk = -ph.Nvk;
  } else {
    ph.Nvk_sign = "N";
  }
  // 11. Bond valence.
  if (!read_bond_valence(k)) return;
  // 12.
  if (std::abs(ph.Jbt) == 2) {
    // These are switches of the whole job, set by a single phase with Jbt +-2; a Dum that is
    // already nonzero is kept.
    job.Ias = 1;
    if (job.Dum == 0) job.Dum = 1;
  }
  // 13.
  read_space_group_line(k);
}

// Writes the lines in the order and under the conditions in which read_phcond reads them. It also
// changes the job: the MAGDOM commands are stored again with current numbers, the last population
// code is cleared, and Irf may be reset.
void write_phcond(int k) {
  pcr_phase& ph = job.phase(k);
  const bool single = single_form();
  // 1. Headings.
  for (int j = 1; j <= npatt(); ++j) {
    if (job.pattern(j).refine_flag == 0 || ph.pat(j).contrib == 0) continue;
    pcr_put(fl(ffmt("(A,I3,A,I3,A,F8.2)", "!  Data for PHASE number: ", k, "  ==> Current R_Bragg for Pattern#", j,
                    ": ", ph.pat(j).R_Bragg)));
  }
  pcr_put("!" + std::string(79, '-'));
  // 3. Name.
  pcr_put(ph.name.view());
  pcr_put("!");
  // 4. Commands, the MAGDOM lines rewritten with the current populations.
  if (ph.n_commands != 0) {
    pcr_put("COMMANDS");
    // A set number outside 1 to 3 counts as none; the MAGDOM lines are then written as stored.
    const int s = ph.domain_set >= 1 && ph.domain_set <= 3 ? ph.domain_set : 0;
    int d = 0;
    if (s != 0) {
      magnetic_domain_set& set = job.domain_sets(s);
      const int last = std::min(set.count, max_domains);
      // The last code of the last domain is set to 0 at each write. In a set of three domains that
      // is the code (3)(1), or (3)(2) when the set is chiral.
      if (last >= 1) set.pop_code(last)(set.chiral ? 2 : 1) = 0;
    }
    for (int c = 1; c <= ph.n_commands && c <= max_command_lines; ++c) {
      text<132>& cmd = ph.commands(c);
      const std::string_view v = cmd.view();
      const std::size_t colon = v.find(':');
      if (s != 0 && u_case(v).find("MAGDOM") != std::string::npos && colon != std::string::npos) {
        // Counts MAGDOM lines as read_commands did, so the d-th line gets the numbers of domain d.
        ++d;
        magnetic_domain_set& set = job.domain_sets(s);
        if (d <= max_domains) {
          std::string numbers =
              set.chiral ? fl(ffmt("(2F10.5,2F8.2)", set.population(d)(1), set.population(d)(2), set.pop_code(d)(1),
                                   set.pop_code(d)(2)))
                         : fl(ffmt("(F10.5,F8.2)", set.population(d)(1), set.pop_code(d)(1)));
          // Keeps everything up to the colon and replaces the rest, so a population of 0.5 with
          // code 21 gives "MAGDOM x,y,z:   0.50000   21.00". The new string is complete before the
          // assignment, which matters because v looks into cmd itself.
          cmd = std::string(v.substr(0, colon + 1)) + numbers;
        }
      }
      pcr_put(cmd.view());
    }
    pcr_put("END COMMANDS");
  }
  // 5. Nvk as the file holds it.
  const int nvk = ph.Nvk_sign == "Y" ? -(ph.Nvk / 2) : ph.Nvk;
  const int jbt = std::abs(ph.Jbt);
  const bool mom = jbt == 1 || jbt == 5;
  const int third = mom ? ph.Mom : ph.Ang;
  // 6. Control lines.
  if (single) {
    pcr_phase_pattern& q = ph.pat(1);
    pcr_put(std::string(mom ? "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt" : "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt") +
            " Irf Isy Str Furth       ATZ    Nvk Npr More");
    pcr_put(fl(ffmt("(3I4,3F4.1,5I4,F15.3,3I4)", ph.Nat, ph.Dis, third, q.Pr1(), q.Pr2(), q.Pr3(), ph.Jbt, q.Irf,
                    ph.Isy, ph.Str, ph.Furth, ph.ATZ, nvk, q.Npr, ph.More)));
    pcr_put("!");
    if (ph.More != 0) {
      pcr_put(std::string("!Jvi Jdi Hel Sol Mom Ter  Brind") +
              "   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains");
      pcr_put(fl(ffmt("(6I4,4F8.4,I5,3I7)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom2, ph.Ter, q.Brind, q.RMua, q.RMub,
                      q.RMuc, q.Jtyp, q.Nsp_Ref, q.Ph_Shift, ph.N_Domains)));
      pcr_put("!");
    }
  } else {
    pcr_put(mom ? "!Nat Dis Mom Jbt Isy Str Furth        ATZ     Nvk More"
                : "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
    pcr_put(fl(ffmt("(7I4,F16.4,2I4)", ph.Nat, ph.Dis, third, ph.Jbt, ph.Isy, ph.Str, ph.Furth, ph.ATZ, nvk,
                    ph.More)));
    if (ph.More != 0) {
      pcr_put("!Jvi Jdi Hel Sol Mom Ter  N_Domains");
      pcr_put(fl(ffmt("(6I4,I7)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom2, ph.Ter, ph.N_Domains)));
    }
    pcr_put(fl(ffmt("(A,I3,A)", "!Contributions (0/1) of this phase to the", job.NPATT, " patterns")));
    std::string flags;
    // One flag in two columns for each pattern, including those with 0, since the reader assigns
    // them by position.
    for (int j = 1; j <= npatt(); ++j) flags += fl(ffmt("(I2)", ph.pat(j).contrib));
    pcr_put(flags);
    for (int j = 1; j <= npatt(); ++j) {
      pcr_phase_pattern& q = ph.pat(j);
      // No lines for a pattern without contribution: the reader skips it too and would otherwise
      // take them for the next pattern's.
      if (q.contrib == 0) continue;
      // The value is changed in the job, not only on the line written.
      if (jbt == 2 && q.Irf != 2) q.Irf = 2;
      pcr_put(fl(ffmt("(A,I3)", "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", j)));
      pcr_put(fl(ffmt("(2I4,I5,2I7)", q.Irf, q.Npr, q.Jtyp, q.Nsp_Ref, q.Ph_Shift)));
      pcr_put(fl(ffmt("(A,I3)", "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", j)));
      pcr_put(fl(ffmt("(7F7.3)", q.Pr1(), q.Pr2(), q.Pr3(), q.Brind, q.RMua, q.RMub, q.RMuc)));
    }
    pcr_put("!");
  }
  // 7. Bond valence.
  if (ph.More != 0 && (ph.Jdi == 3 || ph.Jdi == 4)) {
    pcr_put("! Max_dst(dist) (angles)  Bond-Valence Calc.");
    pcr_put(fl(ffmt("(2F12.4,8X,A3)", ph.Max_dst_dist, ph.Max_dst_ang, std::string(ph.bvs_word.view()))));
    if (ph.bvs_word == "BVS") {
      pcr_put("!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
      pcr_put(fl(ffmt("(I8,4X,I8,4X,8X,F8.2)", ph.N_cations, ph.N_anions, ph.Tolerance)));
      auto names = [](int n, const job_array<text<4>, 16>& list) {
        // The reader expects no line for an empty list, so none is written, not even a blank one.
        if (n <= 0) return;
        std::string s;
        for (int i = 1; i <= n && i <= 16; ++i) s += std::string(list(i).view()) + " ";
        pcr_put(s);
      };
      names(ph.N_cations, ph.cations);
      names(ph.N_anions, ph.anions);
      pcr_put("!");
    }
  }
}
