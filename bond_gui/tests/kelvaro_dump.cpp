// Answers kelvaro_oracle.py: each CIF named imported as Kelvarox imports it,
// its <code>_zkf.zkf read back as a job, and what the job holds printed:
//   cif <path>
//   cell a b c alpha beta gamma
//   op r11 .. r33 t1 t2 t3          (every operator of the cell)
//   atom label element x y z occ biso
// or "error <message>" for a CIF that is refused.
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "bond_gui/kelvaro_procedures.h"

namespace kp = kelvaro_procedures;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const fs::path work = fs::temp_directory_path() / ("kelvaro_dump_" + std::to_string(::getpid()));
  fs::create_directories(work);
  for (int a = 1; a < argc; ++a) {
    const fs::path cif = fs::absolute(argv[a]);
    std::printf("cif %s\n", cif.string().c_str());
    const std::string zkf = (work / (cif.stem().string() + "_zkf.zkf")).string();
    kp::kelvaro_job j, back;
    std::string message;
    if (!kp::import_cif(j, cif.string(), cif.stem().string() + ".cif", zkf, message) ||
        !kp::read_zkf_file(back, zkf, message)) {
      std::printf("error %s\n", message.c_str());
      continue;
    }
    const crystal_cell& c = back.cell;
    std::printf("cell %.6g %.6g %.6g %.6g %.6g %.6g\n", c.cell_lengths(1), c.cell_lengths(2), c.cell_lengths(3),
                c.cell_angles(1), c.cell_angles(2), c.cell_angles(3));
    for (int k = 0; k < back.spg.multiplicity; ++k) {
      const sym_oper& o = back.spg.ops[static_cast<std::size_t>(k)];
      std::printf("op");
      for (int r = 1; r <= 3; ++r)
        for (int q = 1; q <= 3; ++q) std::printf(" %d", o.rotation(r, q));
      std::printf(" %.6g %.6g %.6g\n", o.translation(1), o.translation(2), o.translation(3));
    }
    for (int i = 1; i <= back.atoms.natoms; ++i) {
      const atom_type& t = back.atoms(i);
      std::printf("atom %s %s %.6g %.6g %.6g %.6g %.6g\n", t.label.str().c_str(), t.chem_symbol.str().c_str(),
                  t.x(1), t.x(2), t.x(3), t.occ, t.biso);
    }
  }
  fs::remove_all(work);
  return 0;
}
