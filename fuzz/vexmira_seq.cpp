// Fuzz target: the files Vexmira's launching reads back. The first byte
// chooses the reader (its value modulo 4): the summary of a sequential run
// (.SEQ) as curves; the gathered reflection lists (_zqpcyc.hkl), their labels
// and the curve of one reflection; quorvel.dir and the profile it names; a
// control file's NPATT and Job lines. The curves must stay within the store
// and finite where read.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "no_user.h"
#include "kit/gui/backend.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::no_user user;
  static const bool ready = (kit::gui::install_backend(&user), true);
  (void)ready;
  if (size < 1) return 0;
  namespace ln = vexmira::launch;
  auto& p = vexmira::vexmira_params;
  p = vexmira::params{};
  p.Max_Patterns = 90;
  p.Max_Points = 200;
  p.Max_Refl = 50;
  vexmira::allocate_arrays();
  p.sigY.allocate(p.Max_Points, p.Max_Patterns);
  p.sigma.allocate(p.Max_Patterns);
  const int kind = data[0] % 4;
  const char* names[4] = {"job.SEQ", "x_zqpcyc.hkl", "quorvel.dir", "job.pcr"};
  const std::string path = fuzz::write_file(fuzz::scratch() / names[kind], fuzz::as_text(data + 1, size - 1));
  if (kind == 2) {
    p.quorvel_dir_file = path;
    p.npatt = 2;
    p.multi_pattern_job = data[0] / 4 % 2;
    ln::get_dernier_fichier_pcr();
    if (p.read_ok == 1 && p.data_file_name.trimmed().empty()) std::abort();
  } else if (kind == 3) {
    int job = 0;
    if (ln::scan_control_file(path, job) && p.multi_pattern_job != 0 && p.multi_pattern_job != 1) std::abort();
  } else if (kind == 0) {
    p.seq_file = path;
    if (ln::read_seq_file_curves()) {
      if (p.nb_patterns < 1 || p.nb_patterns > 80 || p.seq_refinement_count > p.Max_Points) std::abort();
      for (int c = 1; c <= p.nb_patterns; ++c)
        for (int j = 1; j <= p.nombre_de_points(c); ++j)
          if (!std::isfinite(p.X(j, c)) || !std::isfinite(p.Y(j, c))) std::abort();
    }
  } else {
    p.zqpcyc_hkl_file = path;
    const int n = ln::read_zqpcyc_hkl_labels();
    if (n < 0 || n > p.Max_Refl) std::abort();
    if (n > 0) {
      p.seq_hkl_index = 1 + data[0] / 8 % n;
      p.seq_hkl_feature = data[0] & 4 ? "position" : "intensity";
      ln::read_zqpcyc_hkl_file();
      if (p.nombre_de_points(1) < 0 || p.nombre_de_points(1) > p.Max_Points) std::abort();
      for (int j = 1; j <= p.nombre_de_points(1); ++j)
        if (!std::isfinite(p.Y(j, 1)) || !std::isfinite(p.X(j, 1))) std::abort();
    }
  }
  vexmira::deallocate_arrays();
  return 0;
}
