// read_pcr_mod: the phase sections and the closing sections of the control
// file. Until their readers and writers are built, a phase holds no lines: a
// file whose job and pattern sections are followed by nothing but comment
// lines reads, and one that holds more data lines is refused at the first of
// them (nothing is dropped silently). The writer writes no phase lines.
#include <string>

#include "base/fortran_format.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

void read_phcond(int, int&) {
  if (!read_templated("1", "the phase name")) {
    if (findfmt_error == -1) {  // the file ends: a phase of no lines
      findfmt_error = 0;
      findfmt_message = findfmt_message_type{};
    }
    return;
  }
  std::string at = ffmt("(A,I4,A)", " => Please check your input file at line: ", pcr_current_line(), " !");
  at.pop_back();
  pcr_fail({" The phase sections of a control file cannot be read by this version", at});
}

void read_phatom(int, int&) {}
void read_constraint(int) {}
void read_closing_sections() {}
void read_pattern_ranges() {}
void write_phase_sections(int) {}
void write_closing_sections(int, int) {}
