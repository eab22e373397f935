// plinnar_services: the text services that Plinnar shares with the dichotomy
// program's front end and are not window work: the "= yes" answers of the
// settings lines and the reader of a resolution (IRF) file. The word count,
// the case changes and the dialog number texts are Bextral's `macros`, used
// with Plinnar's options (`plinnar_macros`).
#pragma once
#include <string>
#include <string_view>

#include "indexing/dichotomy/bextral_mods.h"
#include "indexing/trial/plinnar.h"

namespace plinnar {

// Plinnar's build of the macros: word counts on a 132-character buffer.
inline bextral::macros_options plinnar_macros() {
  bextral::macros_options o;
  o.strip_quotes = true;
  o.line_length = 132;
  return o;
}

// flag := 1 when the line holds a "=" that is not its last non-blank
// character and the first word after it begins with y or Y; else unchanged.
void get_create_answer(std::string_view line, int& flag, int length);

// The values of a resolution file (zero until read).
struct irf_values {
  int job = 0;                 // 0 X-rays, 1 neutrons
  float thrg[3]{};             // first 2-theta, step, last 2-theta
  float cthm = 0, rkk = 0, psd = 0;
  int geometry = 0;
  int prof = 0;
  float prof_values[3]{};
  float asym[3]{};
  float wave[3]{};             // lambda 1, lambda 2, ratio
  float resolution[7]{};       // U, V, W, X, Y and the sixth value (1-based)
  int solution_found = 0;      // 1: the resolution line was read
};

// Reads the resolution file's lines: keyword lines, then the resolution line.
// A JOBT value that is neither X-rays nor neutrons shows its message box.
void read_irf_file(const std::vector<std::string>& lines, irf_values& v, plinnar_io& io);

}  // namespace plinnar
