// read_pcr_mod: the sections of a phase in file order, and the sections not
// read by this version yet. The header and symmetry (read_pcr_phcond.cpp,
// read_pcr_symmetry.cpp), the atoms (read_pcr_atoms.cpp, read_pcr_rigid.cpp,
// read_pcr_magnetic.cpp) and the profile blocks (read_pcr_profile.cpp) are
// read and written; the soft constraints and the closing sections are not: a
// phase whose profile blocks are followed by nothing but comment lines up to
// the next phase or the end of the file reads, and one that holds more data
// lines there is refused at the first of them (nothing is dropped silently).
// The writer writes no lines for them.
#include <string>

#include "base/fortran_format.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace {

// Comment lines up to the next phase's separator line or the end of the
// file; a data line there is refused.
void refuse_unread_lines(int k) {
  const std::string separator = "!" + std::string(79, '-');
  std::string line;
  for (;;) {
    if (!read_raw_line(line, 256)) break;
    const std::string_view t = trim_both(line);
    if (t == separator) {
      step_back();
      break;
    }
    if (t.empty() || t[0] == '!' || t[0] == '#') continue;
    pass_line_count();
    std::string what = ffmt("(A,I3,A)", " The lines after the profile blocks of Phase:", k, " cannot be read by this version");
    while (!what.empty() && what.back() == '\n') what.pop_back();
    pcr_fail({what, pcr_at_line()});
    return;
  }
  pass_line_count();
}

}  // namespace

void read_constraint(int k) { refuse_unread_lines(k); }
void read_closing_sections() {}
void read_pattern_ranges() {}

void write_phase_sections(int k) {
  // The SASH and density records are numbered again as the atoms are met.
  if (k == 1) job.n_sash = job.n_density = 0;
  write_phcond(k);
  write_symmetry(k);
  write_phatom(k);
  write_phprof(k);
  write_constraint(k);
}

void write_constraint(int) {}
void write_closing_sections(int, int) {}
