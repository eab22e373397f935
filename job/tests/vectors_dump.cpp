// Answers vectors_oracle.py: per line of stdin "symbol|kx ky kz", the phase's
// lattice letter and number of centring translations, and the chiral-fraction
// flag the control-file reader gives a magnetic phase (Jbt 1) of that space
// group with the single propagation vector k (the file holds a chiral line
// after the vector, read only when the flag is 1).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) != "chiral") return 2;
  job.NPATT = 1;
  job.Nph = 1;
  pcr_phase& ph = job.phase(1);
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string symbol = line.substr(0, bar);
    ph = pcr_phase{};
    ph.Jbt = 1;
    ph.Nvk = 1;
    ph.pat(1).contrib = 1;
    set_spacegroup(symbol, ph.spg);
    if (symm_error) {
      std::cout << "error " << symm_error_message.trimmed() << '\n';
      init_err_symm();
      continue;
    }
    {
      std::ofstream out("vectors.pcr", std::ios::binary | std::ios::trunc);
      out << line.substr(bar + 1) << "\n 0.0 0.0 0.0\n! Chiral fraction + code\n 0.5 0.0\n";
    }
    unit_open_file(channel_pcr, "vectors.pcr", unit_status::old_file, unit_action::read);
    findfmt_error = 0;
    init_findfmt(0);
    read_phase_vectors(1);
    unit_close(channel_pcr);
    if (findfmt_error != 0) {
      std::cout << "error " << findfmt_error << '\n';
      continue;
    }
    std::cout << ph.spg.lattice_letter.view() << ' ' << ph.spg.num_lattice << ' ' << ph.chiral_flag << '\n';
  }
  return 0;
}
