// Fuzz target: Vexmira's reader of profile-fitting input files (.pik, .new)
// and of resolution files (.irf) on any text. A job that reads must fit the
// fitter's vectors; a refusal must name what it refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "vexmira_store.h"
#include "numerics/optimization_lsq.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/treatment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fc = vexmira::fit_cw;
  namespace cw = vexmira::fit_cw::cw_diffraction_pv;
  if (size < 1) return 0;
  fuzz::vexmira_small_store();
  cw::job() = cw::job_record{};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> lines;
  std::string l;
  for (char c : text) {
    if (c == '\n') lines.push_back(l), l.clear();
    else l += c;
  }
  lines.push_back(l);
  if ((data[0] & 1) == 0) {
    std::size_t pos = 0;
    for (int job = 0; job < 4 && pos < lines.size(); ++job) {
      fc::pik_header h;
      std::string message;
      if (!fc::read_pik_job(lines, pos, h, message)) {
        if (message.empty()) std::abort();
        break;
      }
      const auto& j = cw::job();
      if (j.n_bkg < 2 || j.n_bkg > cw::max_bkg || j.n_peaks < 0 || j.n_peaks > cw::max_peaks ||
          j.cw_state.param_count > lsq_max_params)
        std::abort();
      if (h.cont == 0) break;
    }
    return 0;
  }
  // The resolution reader on the same text, for a type from the first byte.
  static const int types[7] = {-1, 1, 2, 3, 4, 5, 8};
  auto& p = vexmira::vexmira_params;
  p.ireso = types[(data[0] >> 1) % 7];
  p.data_in_tof = p.ireso == 5 ? 1 : 0;
  p.data_2theta = 1 - p.data_in_tof;
  p.multi_bank_file = (data[0] >> 4) & 1;
  p.bank_number = 1 + ((data[0] >> 5) & 3);
  // In the process's scratch folder, never in the folder the fuzzer runs from.
  const std::string path = fuzz::write_file(fuzz::scratch() / "resolution.irf", text);
  p.irf_file = path;
  vexmira::treatment::read_irf_file("no");
  if (p.irf_table_points < 0 || p.irf_table_points > 100) std::abort();
  return 0;
}
