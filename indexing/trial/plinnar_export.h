// plinnar_export: what the exports of a run read back from its own listings.
// The condensed listing gives the refined cell of the accepted solution (its
// refined block, found by its labels) and the crystal system of the stage that
// produced it; the Laue symbol follows from that system.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "indexing/trial/plinnar.h"

namespace plinnar {

struct cnd_solution {
  int solution_found = 0;      // a refined solution was read completely
  float solution_cell[6]{};    // a, b, c (A), alpha, beta, gamma (degrees)
  std::string solution_system; // CUBIC ... TRICLINIC, the stage's word
};

// The condensed listing's lines: after the first "CYCLE RESULTS" line (case
// blind; lines opening with "!" or "#" skipped), the first "  A =", "  B =",
// "  C =" lines in that order give the cell; the stage heading (columns 2 to 4
// "** ") is searched backwards from the C line, no further than the first
// line. `problem` is set to the reason when a solution line is there but the
// block or the heading cannot be read (empty when none was found at all).
void read_cnd_lines(const std::vector<std::string>& lines, cnd_solution& s, std::string& problem);

// Reads <path> (the condensed listing) as above; a listing that names a solution
// it does not hold completely shows a message box and exports nothing.
void lecture_fichier_cnd(const std::string& path, cnd_solution& s, plinnar_io& io);

// The Laue symbol of the highest-symmetry primitive group of a system word;
// any other word leaves `laue` as it is.
void laue_class(std::string_view system, std::string& laue);

}  // namespace plinnar
