// Runs one constant-wavelength fit as a person would on the model: the
// peaks as the mouse entry leaves them, the parameter dialog answered with
// OK (one wavelength typed), the run, and the refined file read back. For
// fit_cw_run_check.py. Standard input:
//   folder
//   npeaks position intensity width ... (the clicked start values)
//   npts, then x y sigma per point
// Standard output: the refined values, their sigmas, their codes (np each),
// the two background positions, then the same values read back from the
// written _PF.new.
// With "simulate" first: folder, xmin xmax, U V W Z Eta0 X, the two
// background heights, npeaks and position intensity FWHM-shift eta-shift
// per peak: profile.som and profile_k.sim in the folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/treatment.h"

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
namespace fc = vexmira::fit_cw;

void print(const float* v, int n) {
  for (int i = 0; i < n; ++i) std::printf(i == 0 ? "%.9g" : " %.9g", static_cast<double>(v[i]));
  std::printf("\n");
}
}  // namespace

int simulate() {
  std::string folder;
  std::cin >> folder;
  std::filesystem::current_path(folder);
  auto& j = cw::job();
  auto& p = vexmira::vexmira_params;
  auto pv = [&](int k) -> float& { return j.cw_state.param_values[static_cast<std::size_t>(k - 1)]; };
  j.n_bkg = 2;
  std::cin >> j.xmin >> j.xmax;
  for (int k = 4; k <= 9; ++k) std::cin >> pv(k);
  std::cin >> pv(10) >> pv(11);
  j.bkg_pos(1) = j.xmin, j.bkg_pos(2) = j.xmax;
  std::cin >> p.fit_peak_count;
  for (int i = 1; i <= p.fit_peak_count; ++i)
    for (int m = 0; m < 4; ++m) std::cin >> pv(cw::peak_param(i) + m);
  j.cw_state.param_count = 11 + 4 * p.fit_peak_count;
  kit::model::script s;
  return vexmira::treatment::cwl_profile_simulation() ? 0 : 4;
}

int main() {
  std::string folder;
  std::cin >> folder;
  if (folder == "simulate") return simulate();
  std::filesystem::current_path(folder);
  int npk = 0;
  std::cin >> npk;
  std::vector<float> pos(static_cast<std::size_t>(npk)), inten(pos), width(pos);
  for (int i = 0; i < npk; ++i) std::cin >> pos[static_cast<std::size_t>(i)] >> inten[static_cast<std::size_t>(i)] >>
                                   width[static_cast<std::size_t>(i)];
  int n = 0;
  std::cin >> n;
  auto& p = vexmira::vexmira_params;
  p.Max_Patterns = 15;
  p.Max_Points = n + 10;
  vexmira::allocate_arrays();
  p.sigY.allocate(p.Max_Points, p.Max_Patterns);
  for (int i = 1; i <= n; ++i) std::cin >> p.X(i, 1) >> p.Y(i, 1) >> p.sigY(i, 1);
  p.nombre_de_points(1) = n;
  p.nb_patterns = 1;
  p.current_pattern = 1;
  p.npts = -1;  // no copy of a read: the points stay as given
  p.data_file_features(1).path = folder + "/synthetic.dat";
  p.data_file_features(1).name = "synthetic.dat";
  p.data_file_features(1).format = 1;
  p.osz_format = 100;
  p.irf_file = "none";
  p.command_file_mode = 1;  // no question: the fit takes its cycles as they end
  p.lambda1 = p.lambda2 = 1.5406f;
  p.lambda_ratio = 0.5f;

  // The mouse entry's job: background through the ends, the peaks.
  auto& j = cw::job();
  j.n_bkg = 2;
  j.xmin = p.X(1, 1), j.xmax = p.X(n, 1);
  j.bkg_pos(1) = j.xmin, j.bkg_pos(2) = j.xmax;
  auto pv = [&](int k) -> float& { return j.cw_state.param_values[static_cast<std::size_t>(k - 1)]; };
  pv(10) = p.Y(1, 1), pv(11) = p.Y(n, 1);
  float mean = 0;
  for (int i = 1; i <= npk; ++i) {
    const int k = cw::peak_param(i);
    pv(k) = pos[static_cast<std::size_t>(i - 1)];
    pv(k + 1) = inten[static_cast<std::size_t>(i - 1)];
    pv(k + 2) = 0;
    mean += width[static_cast<std::size_t>(i - 1)] / static_cast<float>(npk);
  }
  pv(6) = mean * mean;
  pv(8) = 0.3f;
  p.fit_peak_count = npk;
  p.fit_entry_active = 1;
  {
    kit::model::script s;
    // lambda2 typed as 0: one wavelength; 30 cycles.
    s.type(kit::rw::first_dialog_id, 1008, "0")
        .type(kit::rw::first_dialog_id, 1048 + 9 * npk, "30")
        .button(kit::rw::first_dialog_id, 1);
    fc::cwl_ostrel_procedure("");
    if (!s.done()) return 2;
  }
  const int np = j.cw_state.param_count;
  print(j.cw_state.param_values.data(), np);
  print(j.cw_state.param_sigmas.data(), np);
  std::vector<float> codes(static_cast<std::size_t>(np));
  for (int k = 0; k < np; ++k) codes[static_cast<std::size_t>(k)] = static_cast<float>(j.cw_state.param_codes[static_cast<std::size_t>(k)]);
  print(codes.data(), np);
  const float bkg[2] = {j.bkg_pos(1), j.bkg_pos(2)};
  print(bkg, 2);

  // The written job read back.
  std::ifstream in(folder + "/synthetic_PF.new");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::size_t at = 0;
  fc::pik_header h;
  std::string message;
  cw::job() = cw::job_record{};
  if (!fc::read_pik_job(lines, at, h, message)) {
    std::printf("%s\n", message.c_str());
    return 3;
  }
  print(cw::job().cw_state.param_values.data(), cw::job().cw_state.param_count);
  return 0;
}
