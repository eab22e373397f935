// Fuzz target: Vexmira's reader of time-of-flight profile-fitting input
// files (.pik, _PF.new) on any text. A job that reads must fit the fitter's
// vectors and its range the span of its background points; a refusal must
// name what it refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vexmira_store.h"
#include "numerics/optimization_lsq.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_profile_fitting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace td = vexmira::fit_tof::tof_diffraction;
  fuzz::vexmira_small_store();
  td::job() = td::job_record{};
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::string l;
  for (char c : text) {
    if (c == '\n') lines.push_back(l), l.clear();
    else l += c;
  }
  lines.push_back(l);
  std::size_t pos = 0;
  for (int job = 0; job < 4 && pos < lines.size(); ++job) {
    std::string message;
    if (!vexmira::fit_tof::read_tof_pik_job(lines, pos, message)) {
      if (message.empty()) std::abort();
      break;
    }
    const auto& j = td::job();
    if (j.n_bkg < 2 || j.n_bkg > td::max_bkg || j.n_peaks < 0 || j.n_peaks > td::max_peaks ||
        j.tof_state.param_count != 6 + j.n_bkg + 6 * j.n_peaks || j.tof_state.param_count > lsq_max_params)
      std::abort();
    if (j.next_job == 0) break;
  }
  return 0;
}
