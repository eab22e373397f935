// pendrask_clock: the clock of the status bar; tests fix it.
#pragma once
#include <functional>

#include "kit/os/os.h"

namespace pendrask {

// When set, the status bar's date and time come from it instead of the system.
inline std::function<kit::os::date_time()> fixed_clock;
inline kit::os::date_time clock_now() { return fixed_clock ? fixed_clock() : kit::os::now(); }

}  // namespace pendrask
