// The state of one Lumbrix run.
#include "direct_methods/lumbrix_var.h"

#include "base/units.h"
#include "direct_methods/lumbrix_model.h"

namespace lumbrix {

// Returns the run's shared records to their defaults and clears the error state, while lpt sends
// listing text to the unit lpt_unit, which the reset leaves alone.
void reset_records() {
  sca = {};
  xarxa = {};
  subcell = {};
  msk = {};
  enrm = {};
  ftag = {};
  frame = {};
  srch = {};
  geom = {};
  powd = {};
  atom = {};
  cella = {};
  eref = {};
  posi = {};
  sctab = {};
  sublatt = {};
  mainp = {};
  model_state = {};
  clear_error(lumbrix_error, lumbrix_error_message);
}

// Without a positive unit the text is dropped silently.
void lpt(const std::string& s) {
  if (lpt_unit > 0) unit_write(lpt_unit, s);
}

}  // namespace lumbrix
