// Fuzz target: Vexmira-2006's 2D-detector mode on run files as they come. The
// first byte chooses the instrument (J2, J31, J47); the rest is run 101 in its
// tree. The mode reads the range 100..102 from the folder, then shows every
// frame (at most eight): the matrix, the brightest frame, the scan value and,
// for the 32 x 32 detectors, the contour picture and a read-out.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_input.h"
#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "no_user.h"
#include "plotter/orbst_2d_plots.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_param_global.h"

const kit::res::embedded& vexmira2006_resources();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace gui = kit::gui;
  using namespace vexmira2006;
  static fuzz::no_user user;
  static const bool ready = [] {
    gui::install_backend(&user);
    if (!gui::start(vexmira2006_resources())) return false;
    init_configure();
    open_main_window();
    return true;
  }();
  if (!ready || size == 0) return 0;
  static const char* const names[] = {"J2", "J31", "J47"};
  const std::size_t which = data[0] % 3;
  const std::string name = names[which];
  const instrument_row& row = instrument_table[which];
  // The run's folder in the tree under the scratch folder.
  const std::filesystem::path root = fuzz::scratch();
  std::filesystem::path folder = root / name;
  if (name != "J31") folder /= (which == 0 ? "j2_0" : "j47_0");
  std::error_code ec;
  std::filesystem::remove_all(root / name, ec);
  std::filesystem::create_directories(folder, ec);
  fuzz::write_file((folder / "000101").string(), fuzz::as_text(data + 1, size - 1));

  auto& s = orbst_2d_plots;
  reset_orbst_2d_plots();
  s.frame_nx = row.nx, s.frame_ny = row.ny;
  s.values_per_frame = row.values_per_frame, s.max_frames = row.max_frames;
  instrm_name = row.name;
  set_brenvik_data_directory(root.string());
  set_instrm_directory(row.name);
  kit::os::change_dir(folder.string());
  int ok = 0;
  read_numors(100, 102, ok);
  if (ok == 0) {
    if (s.n_numors != 0 || !s.numors.empty()) __builtin_trap();
    return 0;
  }
  if (s.n_numors != static_cast<int>(s.numors.size()) || s.n_numors > 1) __builtin_trap();
  if (s.n_numors == 0) return 0;
  const sxtal_numor& run = s.numors[0];
  const int best = max_intensity_frame(run);
  if (best < 1 || best > std::max(1, run.nframes)) __builtin_trap();
  s.cur_numor = 1;
  for (int f = 1; f <= std::min(run.nframes, 8); ++f) {
    s.cur_frame = f;
    float scan = 0;
    (void)frame_scan_value(run, f, scan);
    prep_2dmatrix();
    if (orbst_param_global.matrix_z.size() != static_cast<std::size_t>(row.nx) * static_cast<std::size_t>(row.ny))
      __builtin_trap();
    if (row.nx == 32) {
      graph_2dcontour(1, 32, 1, 32);
      orbst_param_global.message = {};
      orbst_param_global.message.kind = gui::msg_kind::mouse_move;
      orbst_param_global.message.px = 400, orbst_param_global.message.py = 300;
      mousemovement_2dplots();
    }
  }
  return 0;
}
