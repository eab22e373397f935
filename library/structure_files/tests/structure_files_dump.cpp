// Answers structure_files_oracle.py:
//   structure_files_dump read <phase> <file.zkf>...      the cell, the group's operators and the atoms
//   structure_files_dump cif <block> <file.cif>...       the same of a CIF data block
//   structure_files_dump write <in.zkf> <out.zkf>...     reads each in, writes it again with write_zkf
//   structure_files_dump job <file.zkf>...               the job block's patterns
//   structure_files_dump zkfback <cif|shx> <file>...     reads each file, writes it with write_zkf as
//                                                        <file>.zkf and answers as read for that file
// Each file's answer begins with the line "file <name>".
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/units.h"
#include "structure_files/io_formats.h"
#include "structure_files/io_formats_detail.h"

namespace {

// A text field as one word: "-" when blank.
std::string word(std::string s) { return s.empty() ? "-" : s; }

// Prints one file's structure as tagged lines, or an "error" line in place of all the rest when
// the read fails. Both ways return 0, so a file that does not read never stops the loops in main,
// which go on while rc is 0. The CIF mode passes its block number through phase.
int read_mode(const char* path, int phase, const char* format = "zkf") {
  std::printf("file %s\n", path);
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  readn_set_xtal_structure_split(path, cell, spg, atoms, format, phase);
  // The reader reports failure through err_form, not a return value, so the flag has to be tested
  // before cell, spg or atoms is printed.
  if (err_form) {
    std::printf("error %s\n", std::string(err_form_mess.trimmed()).c_str());
    return 0;
  }
  for (const std::string& w : io_formats_warnings) std::printf("warning %s\n", w.c_str());
  // Nine significant digits tell any two floats apart, so the %.9g here and below loses nothing
  // when answers are compared.
  std::printf("cell %.9g %.9g %.9g %.9g %.9g %.9g\n", cell.cell_lengths[0], cell.cell_lengths[1],
              cell.cell_lengths[2], cell.cell_angles[0], cell.cell_angles[1], cell.cell_angles[2]);
  std::printf("sigma %.9g %.9g %.9g %.9g %.9g %.9g\n", cell.sigma_lengths[0], cell.sigma_lengths[1],
              cell.sigma_lengths[2], cell.sigma_angles[0], cell.sigma_angles[1], cell.sigma_angles[2]);
  std::printf("recip %.9g %.9g %.9g %.9g\n", cell.recip_lengths[0], cell.recip_lengths[1], cell.recip_lengths[2],
              cell.direct_volume);
  // A symmetry failure is shown here but does not end the answer: the operators and atoms still
  // follow.
  std::printf("group %d %s\n", spg.multiplicity, symm_error ? "failed" : "ok");
  // Index bases differ: ops and translation count from 0, rotation(i, j) from 1. Each "op" line
  // holds nine rotation integers, first index outermost, then three translations.
  for (int k = 0; k < spg.multiplicity; ++k) {
    const sym_oper& op = spg.ops[static_cast<std::size_t>(k)];
    std::printf("op");
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) std::printf(" %d", op.rotation(i, j));
    std::printf(" %.9g %.9g %.9g\n", op.translation[0], op.translation[1], op.translation[2]);
  }
  for (int i = 1; i <= atoms.natoms; ++i) {
    const atom_type& a = atoms(i);
    // word() keeps the number of blank-separated fields fixed when a label or symbol is empty, so
    // the numbers after them stay in place.
    std::printf("atom %s %s %s %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %s %s", word(a.label.str()).c_str(),
                word(a.chem_symbol.str()).c_str(), word(a.scatt_symbol.str()).c_str(), a.mult, a.x[0], a.x[1], a.x[2],
                a.x_sigma[0], a.x_sigma[1], a.x_sigma[2], a.biso, a.biso_sigma, a.occ, a.occ_sigma,
                a.u_type.str().c_str(), a.th_type.str().c_str());
    for (float v : a.u) std::printf(" %.9g", v);
    for (float v : a.u_sigma) std::printf(" %.9g", v);
    std::printf(" %.9g %.9g\n", a.moment, a.charge);
  }
  return 0;
}

// Reads with the reader's default format and phase. A failed read is answered with "error" and
// returns 0 without touching out.
int write_mode(const char* in, const char* out) {
  std::printf("file %s\n", in);
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  readn_set_xtal_structure_split(in, cell, spg, atoms);
  if (err_form) {
    std::printf("error %s\n", std::string(err_form_mess.trimmed()).c_str());
    return 0;
  }
  const int u = unit_find_free(10);
  // Unlike a bad input, an output that cannot be opened returns 2, which ends the loop over the
  // remaining pairs and becomes the exit status.
  if (!unit_open(u, out, unit_mode::write)) return 2;
  write_zkf(u, cell, spg, atoms);
  unit_close(u);
  std::printf("written %d\n", atoms.natoms);
  return 0;
}

// Shows what survives a conversion: reads the foreign format, writes it as a keyword file and lets
// read_mode answer for the result. The suffix is appended, not exchanged, so a.cif gives
// a.cif.zkf, and that name stands in the "file" line on success and on error alike.
int zkfback_mode(const char* format, const char* in) {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  readn_set_xtal_structure_split(in, cell, spg, atoms, format);
  const std::string out = std::string(in) + ".zkf";
  if (err_form) {
    // This path prints its own "file" line because read_mode, which prints it otherwise, is not
    // reached.
    std::printf("file %s\nerror %s\n", out.c_str(), std::string(err_form_mess.trimmed()).c_str());
    return 0;
  }
  const int u = unit_find_free(10);
  if (!unit_open(u, out, unit_mode::write)) return 2;
  write_zkf(u, cell, spg, atoms);
  // Closed before read_mode opens the same path, since text still buffered in the unit could be
  // missing from the reread.
  unit_close(u);
  return read_mode(out.c_str(), 1);
}

// The structure is read along with the job block, but nothing of it is printed: the answer is one
// "patt" line for each of the n_patt patterns.
int job_mode(const char* path) {
  std::printf("file %s\n", path);
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  job_info job;
  readn_set_xtal_structure_split(path, cell, spg, atoms, "zkf", 1, &job);
  if (err_form) {
    std::printf("error %s\n", std::string(err_form_mess.trimmed()).c_str());
    return 0;
  }
  for (int k = 0; k < job.n_patt; ++k) {
    const auto i = static_cast<std::size_t>(k);
    std::printf("patt %s", job.Patt_typ[i].str().c_str());
    // The order of these seven ranges fixes the columns: 14 numbers as low and high pairs, then
    // ratio, dtt1 and dtt2, so 17 numbers follow the pattern type.
    for (const value_range* r : {&job.Lambda[i], &job.range_2theta[i], &job.range_tof[i], &job.range_Energy[i],
                                 &job.range_stl[i], &job.range_q[i], &job.range_d[i]})
      std::printf(" %.9g %.9g", r->low, r->high);
    std::printf(" %.9g %.9g %.9g\n", job.ratio[i], job.dtt1[i], job.dtt2[i]);
  }
  return 0;
}

}  // namespace

// Chooses the mode by argv[1]. The exit status is 0 even when answers hold "error" lines; 2 stands
// for wrong usage, an unknown mode or an output that write_mode or zkfback_mode could not open.
int main(int argc, char** argv) {
  // Guarantees argv[2], which the modes below use without a further test. "read 1" with no file
  // passes and prints nothing.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s read|write|job <file> [...]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  int rc = 0;
  if (mode == "read") {
    // argv[2] is the phase, so the files start at argv[3]; in the modes without such an argument
    // they start at argv[2].
    for (int i = 3; i < argc && rc == 0; ++i) rc = read_mode(argv[i], std::atoi(argv[2]));
    return rc;
  }
  if (mode == "zkfback") {
    for (int i = 3; i < argc && rc == 0; ++i) rc = zkfback_mode(argv[2], argv[i]);
    return rc;
  }
  if (mode == "cif") {
    for (int i = 3; i < argc && rc == 0; ++i) rc = read_mode(argv[i], std::atoi(argv[2]), "cif");
    return rc;
  }
  if (mode == "shx") {
    // Each file is read twice: read_mode prints the common answer but keeps its structure to
    // itself, then a second read fills fl with the file's lines, from which read_shx_cell takes
    // the values of the "zerr" line.
    for (int i = 2; i < argc && rc == 0; ++i) {
      rc = read_mode(argv[i], 1, "shx");
      // The wavelength, Z and sigmas that the assembly does not keep.
      file_list fl;
      crystal_cell cell;
      space_group spg;
      atom_list atoms;
      readn_set_xtal_structure_split(argv[i], cell, spg, atoms, "shx", 1, nullptr, &fl);
      int start = 1;
      std::array<float, 6> c{}, s{};
      float lambda = 0;
      int z = 0;
      read_shx_cell(fl.line, start, fl.nlines, c, &s, &lambda, &z);
      std::printf("zerr %.9g %d %.9g %.9g %.9g %.9g %.9g %.9g\n", lambda, z, s[0], s[1], s[2], s[3], s[4], s[5]);
    }
    return rc;
  }
  if (mode == "shxtpl") {
    // Each argument "op;op;...|a b c alpha beta gamma|out.ins": the group of the operators.
    for (int i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      // The first and last bars delimit the cell. In "x,y,z;-x,-y,-z|5 6 7 90 90 90|t.ins" p1 is
      // 14 and p2 is 29, so the cell is the 14 characters from 15 and the output name starts at
      // 30.
      const std::size_t p1 = a.find('|'), p2 = a.rfind('|');
      std::printf("file %s\n", a.substr(p2 + 1).c_str());
      std::array<float, 6> c{};
      std::sscanf(a.substr(p1 + 1, p2 - p1 - 1).c_str(), "%f %f %f %f %f %f", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
      crystal_cell cell;
      set_crystal_cell(vec3f{{c[0], c[1], c[2]}}, vec3f{{c[3], c[4], c[5]}}, cell);
      space_group spg;
      std::vector<std::string> ops;
      // Cuts the operators at semicolons, with the first bar ending the last one. In the example
      // above b = 0 and e = 5 give "x,y,z"; from b = 6 no semicolon is found, e becomes 14 and
      // gives "-x,-y,-z"; then b = 15 exceeds p1 and the loop ends.
      for (std::size_t b = 0, e; b <= p1; b = e + 1) {
        e = a.find(';', b);
        if (e == std::string::npos || e > p1) e = p1;
        ops.push_back(a.substr(b, e - b));
      }
      // The symmetry error state is shared by the whole program, so it is cleared for each
      // argument, before its operators are tried.
      init_err_symm();
      if (!io_formats_detail::group_from_operators(ops, spg)) {
        std::printf("error %s\n", std::string(symm_error_message.trimmed()).c_str());
        // A refused operator list ends this argument alone; the next one is still answered.
        continue;
      }
      atom_list atoms;
      allocate_atom_list(1, atoms);
      atoms(1).label = "C1";
      atoms(1).x = vec3f{{0.1f, 0.2f, 0.3f}};
      atoms(1).occ = 1.0f;
      atoms.natoms = 1;
      write_shx_template(a.substr(p2 + 1), 2, "template", 0.71073f, 4, cell, spg, atoms);
      if (err_form) std::printf("error %s\n", std::string(err_form_mess.trimmed()).c_str());
      // Comes from the group, not from the written file, so it is printed after a write error too.
      std::printf("centric %d\n", spg.centric_code);
    }
    return rc;
  }
  if (mode == "ciftpl") {
    // ciftpl <kind> <code> <out.cif> <profile.cif>
    if (argc != 6) return 2;
    write_cif_template(argv[4], std::atoi(argv[2]), argv[3]);
    // The profile is written only if the template succeeded, so the message printed below belongs
    // to the first failure.
    if (!err_form) write_cif_powder_profile(argv[5], 7);
    if (err_form) std::printf("error %s\n", std::string(err_form_mess.trimmed()).c_str());
    return 0;
  }
  if (mode == "write") {
    // Arguments go in pairs; a last input without an output name is passed over.
    for (int i = 2; i + 1 < argc && rc == 0; i += 2) rc = write_mode(argv[i], argv[i + 1]);
    return rc;
  }
  if (mode == "job") {
    for (int i = 2; i < argc && rc == 0; ++i) rc = job_mode(argv[i]);
    return rc;
  }
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
