// bxt_main: the input file of Bextral (.BXR) and its defaults.
#pragma once
#include <string>

#include "indexing/dichotomy/bextral.h"

namespace bextral {

// The run's parameters that the input gives besides the shared search state.
struct bxr_input {
  std::string title;  // 64 characters at most
  int datatype = 0;   // 1 theta, 2 2-theta, 3 d, 4 Q = 1E4/d**2
  int flagcub = 0, flagtet = 0, flaghex = 0, flagort = 0, flagmon = 0, flagtri = 0;
  float bmax = 0, cmax = 0, volmin = 0, volmax = 0, betamin = 0, betamax = 0;
  float wave = 0, molwt = 0, dens = 0, ddens = 0;
  float eps = 0;
  int nimp = 0;
  float zeroin = 0;
  int zero_mode = 0;   // 0 none, 1 or -1 search for the shift; a known shift when `zero_given`
  bool zero_given = false;
  int iextra = 0;
  float vest = 0;      // estimated triclinic volume
  int lines_dropped = 0;  // observed lines beyond the capacity, not stored
};

// Reads the input file into the shared state (observed lines in their forms,
// limits, constants) and the window module's copies for the exports. On a
// fatal input error the message is shown, the end box follows and the result
// is false (the run is over).
bool read_input(dichotomy_state& st, const std::string& path, bxr_input& in);

}  // namespace bextral
