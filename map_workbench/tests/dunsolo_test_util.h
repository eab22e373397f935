// Helpers of Dunsolo's tests: a temporary folder, files written into it, the
// job state reset, and the kit started on the scripted model.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "kit/tests/temp_folder.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_calc/dnslrecords.h"
#include "text/crystal_types.h"
#include "symmetry/crystallographic_symmetry.h"

const kit::res::embedded& dunsolo_resources();

namespace dunsolo_test {

namespace fs = std::filesystem;

using kit_test::read_file;
using kit_test::temp_folder;
using kit_test::write_file;

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// An environment variable set for a scope and restored after it.
class scoped_env {
 public:
  scoped_env(std::string name, const std::string& value) : name_(std::move(name)), old_(kit::os::env(name_)) {
    kit::os::set_env(name_, value);
  }
  ~scoped_env() { kit::os::set_env(name_, old_); }

 private:
  std::string name_, old_;
};

// The job state as the program starts with it (no window).
inline void fresh_job() {
  dunsolo::job = dunsolo::job_state{};
  dunsolo::maps = dunsolo::map_store{};
  dunsolo::plot = dunsolo::plot_state{};
  dunsolo::init_var_prog();
}

// The kit started on the script's model with Dunsolo's resources (for tests
// of single procedures that show boxes or dialogs).
inline void start_kit() { ASSERT_TRUE(kit::gui::start(dunsolo_resources())) << kit::gui::start_error(); }

}  // namespace dunsolo_test

namespace dunsolo_test {

// A workbench test's surroundings: a temporary folder that is also HOME (so
// the settings and directory files land there), QUORVEL and DUNSOLO unset,
// the state of a program that has not started.
class workbench : public ::testing::Test {
 protected:
  temp_folder dir;
  scoped_env home{"HOME", dir.path()};
  scoped_env quorvel{"QUORVEL", ""};
  scoped_env dunsolo_env{"DUNSOLO", ""};
  void SetUp() override {
    fresh_job();
    dunsolo::job.listing_window = 0;
    kit::os::change_dir(dir.path());
  }
};

// A control file of a small job.
inline std::string quartz_inp() {
  return " Title  Quartz test\n"
         " Cell   4.9130  4.9130  5.4050   90.00   90.00  120.00\n"
         " Spgr p 31 2 1\n"
         " Fourier fobs\n"
         " File fou quartz.fou\n"
         " File bin\n"
         " Form h k l fo fc si ph\n"
         " End\n";
}

// Stands in for Dunsil: writes the listing and the map beside the control
// file, named from the first "." of its name, and ends with `status`.
// A small map of a cubic P1 cell (a = 5) on a 4 x 5 x 6 grid, rho = 10 i + j +
// 0.1 k at grid point (i, j, k) from 1, with one atom; npeaks > 0 adds a merged
// list of the atom and that many peaks "Pk_n".
inline dnsloperations::binary_map small_map(int npeaks = 0) {
  dnsloperations::binary_map m;
  m.title = "A small map";
  set_crystal_cell({5, 5, 5}, {90, 90, 90}, m.cell);
  m.spg_symbol = "P 1";
  set_spacegroup("P 1", m.spg);
  allocate_atom_list(1, m.atoms);
  m.atoms(1).label = text<10>("O1");
  m.atoms(1).x[0] = 0.1f;
  m.atoms(1).x[1] = 0.2f;
  m.atoms(1).x[2] = 0.3f;
  m.file_inp = "small.inp";
  m.file_bin = "small.bin";
  m.file_fou = "small.fou";
  m.col_pos = {1, 2, 3, 4, 0, 0, 5, 0, 0};
  m.f000 = 10;
  m.scale = 1;
  m.fou_type = 1;
  m.smax = 0.5f;
  m.npeaks = npeaks;
  m.ngrid = {4, 5, 6};
  m.xlim = m.ylim = m.zlim = {0, 1};
  m.step = {0.25f, 0.2f, 1.0f / 6};
  m.rho.resize(4 * 5 * 6);
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 4; ++i) m.rho[static_cast<std::size_t>((i - 1) + 4 * (j - 1) + 20 * (k - 1))] = 10.0f * i + j + 0.1f * k;
  m.rho_min = 11.1f;
  m.rho_max = 45.6f;
  m.rho_mean = 28.35f;
  m.rho_sigma = 11.6f;
  if (npeaks > 0) {
    allocate_atom_list(1 + npeaks, m.merged);
    m.merged(1) = m.atoms(1);
    for (int p = 1; p <= npeaks; ++p) m.merged(1 + p).label = text<10>("Pk_" + std::to_string(p));
  }
  return m;
}

inline std::string bytes_text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The small map's file, with the given control-file and map names in its record.
inline std::string small_map_file(int npeaks = 0, const std::string& inp = "small.inp", const std::string& bin = "small.bin") {
  dnsloperations::binary_map m = small_map(npeaks);
  m.file_inp = inp;
  m.file_bin = bin;
  return bytes_text(dnsloperations::write_binary_map(m));
}

inline kit::model::fake_program fake_dunsil(int status = 0, std::vector<std::string>* seen_argv = nullptr) {
  return [status, seen_argv](const std::vector<std::string>& argv, const std::string& d) {
    if (seen_argv) *seen_argv = argv;
    const std::string name = argv.size() > 1 ? argv[1] : std::string();
    const std::string stem = name.substr(0, name.find('.'));
    write_file(d + "/" + stem + ".fout", status == 0   ? " Listing of the run\n"
                                         : status == 2 ? " Unreadable reflection at line 5 of q.fou: 1 0 x\n"
                                                       : " **** ERROR: In Grid values\n");
    if (status == 0 || status == 2) {
      // The map as Dunsil leaves it: the names of this run in its record.
      dnsloperations::binary_map m = small_map();
      m.file_inp = name;
      m.file_bin = stem + ".bin";
      write_file(d + "/" + stem + ".bin", bytes_text(dnsloperations::write_binary_map(m)));
    }
    return status;
  };
}

}  // namespace dunsolo_test
