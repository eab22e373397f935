// The map store: the binary map file read as Dunsil writes it, every cut of a
// file failing at its record, counts checked before allocating, and the
// resampling over the limits.
#include <cmath>
#include <sstream>

#include "dunsolo_test_util.h"
#include "map_calc/dnslrecords.h"
#include "map_workbench/dunsolo.h"
#include "map_workbench/menu_plot.h"

using namespace dunsolo_test;
using dunsolo::job;
using dunsolo::maps;
namespace cmd = dunsolo::cmd;
using dnsloperations::binary_map;
using dnsloperations::binmap_part;
namespace gui = kit::gui;
using kit::model::script;

namespace {

class map_store : public workbench {};

bool enabled(int c) { return gui::command(c).enabled; }

float at(const std::vector<float>& v, const std::array<int, 3>& n, int i, int j, int k) {
  return v[static_cast<std::size_t>((i - 1) + n[0] * (j - 1) + n[0] * n[1] * (k - 1))];
}

// The store's map loaded from a file holding text, as the Open command loads it.
void load(const std::string& path, const std::string& bytes) {
  write_file(path, bytes);
  job.job_error = 0;
  dunsolo::load_binary_map(path, true);
}

// The byte offset where record r (from 1) of a file starts.
std::size_t record_start(const std::string& f, int r) {
  std::size_t at = 0;
  for (int k = 1; k < r; ++k) {
    std::uint32_t n = 0;
    for (int b = 0; b < 4; ++b) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(f[at + b])) << (8 * b);
    at += 8 + n;
  }
  return at;
}

}  // namespace

TEST(binmap_records, cell_and_space_group_read_back_as_written) {
  crystal_cell c;
  set_crystal_cell({4.913f, 4.913f, 5.405f}, {90, 90, 120}, c);
  c.sigma_lengths = vec3f{{0.001f, 0.002f, 0.003f}};
  c.cart_frame = 'A';
  crystal_cell back;
  ASSERT_TRUE(dnsloperations::read_cell_record(dnsloperations::write_cell_record(c), back));
  EXPECT_EQ(dnsloperations::write_cell_record(back), dnsloperations::write_cell_record(c));
  EXPECT_EQ(back.cart_frame, 'A');
  EXPECT_FLOAT_EQ(back.cell_angles[2], 120);

  for (const char* symbol : {"P 31 2 1", "F d -3 m", "P 42/m n m", "C 1 2/c 1"}) {
    space_group g;
    set_spacegroup(symbol, g);
    const std::vector<std::uint8_t> b = dnsloperations::write_space_group_record(g);
    ASSERT_EQ(b.size(), dnsloperations::space_group_record_bytes);
    space_group r;
    ASSERT_TRUE(dnsloperations::read_space_group_record(b, r)) << symbol;
    EXPECT_EQ(dnsloperations::write_space_group_record(r), b) << symbol;
    EXPECT_EQ(r.number, g.number);
    EXPECT_EQ(r.multiplicity, g.multiplicity);
    EXPECT_EQ(r.wyckoff.num_orbits, g.wyckoff.num_orbits);
  }
  // One byte short: nothing is read.
  space_group g;
  set_spacegroup("P 1", g);
  std::vector<std::uint8_t> b = dnsloperations::write_space_group_record(g);
  b.pop_back();
  space_group untouched;
  EXPECT_FALSE(dnsloperations::read_space_group_record(b, untouched));
  EXPECT_EQ(untouched.number, 0);
}

TEST(binmap_records, a_map_reads_back_whole_with_its_peaks) {
  const binary_map m = small_map(2);
  std::istringstream in(bytes_text(dnsloperations::write_binary_map(m)));
  binary_map r;
  ASSERT_EQ(dnsloperations::read_binary_map(in, r), binmap_part::none);
  EXPECT_EQ(r.title, "A small map");
  EXPECT_EQ(r.version, "04.0");
  EXPECT_EQ(r.spg_symbol, "P 1");
  EXPECT_EQ(r.ngrid, (std::array<int, 3>{4, 5, 6}));
  EXPECT_EQ(r.rho, m.rho);
  EXPECT_EQ(r.col_pos, m.col_pos);
  EXPECT_EQ(r.file_fou, "small.fou");
  EXPECT_FLOAT_EQ(r.rho_sigma, 11.6f);
  ASSERT_EQ(r.atoms.natoms, 1);
  ASSERT_EQ(r.merged.natoms, 3);
  EXPECT_EQ(r.merged(3).label.trimmed(), "Pk_2");
}

// Every cut of a file fails at the record it cuts, with that record's message.
TEST_F(map_store, every_cut_gives_its_records_message) {
  const std::string f = small_map_file(1);
  struct cut {
    int record;  // the file ends inside this record (from 1)
    const char* message;
  };
  const std::vector<cut> cuts = {
      {1, "Error reading the binary file...(Title)"},
      {2, "Not found version of Dunsil-Dunsolo in the binary file"},
      {3, "Error reading the binary file...(Cell...)"},
      {4, "Error reading the binary file...(Symmetry...)"},
      {5, "Error reading the binary file...(Number of Atoms ...)"},
      {6, "Error reading the binary file...(Atoms information...)"},
      {7, "Error reading the binary file...(Files...)"},
      {8, "Error reading the binary file...(Variables...)"},
      {9, "Error reading the binary file...(Grid size of FFT...)"},
      // The grid record checks that the density fits what is left.
      {11, "Error reading the binary file...(Grid size of FFT...)"},
      {10 + 4 * 5 + 1, "Error reading the binary file...(Number of Peaks ...)"},
      {10 + 4 * 5 + 2, "Error reading the binary file...(Peaks information...)"},
  };
  for (const cut& c : cuts) {
    for (std::size_t into : {std::size_t{0}, std::size_t{6}}) {
      const std::size_t end = record_start(f, c.record) + into;
      script s;
      s.answer(1, c.message);
      load(dir / "cut.bin", f.substr(0, end));
      EXPECT_TRUE(s.done()) << c.record << " " << into;
      EXPECT_EQ(job.job_error, 1) << c.record;
      EXPECT_FALSE(maps.map_loaded) << c.record;
    }
  }
  // The statistics record fails with no message; the whole file loads.
  {
    script s;
    load(dir / "cut.bin", f.substr(0, record_start(f, 10) + 4));
    EXPECT_TRUE(s.done());
    EXPECT_EQ(job.job_error, 1);
  }
  // A density record cut after the grid check: the density's own message.
  {
    std::string g = f.substr(0, record_start(f, 10 + 4 * 5 + 1));
    g.erase(record_start(g, 20) + 4, 4);  // one value less in one column,
    g += "pads";                          // the file as long as before
    script s;
    s.answer(1, "Error reading the binary file...(Density Map...)");
    load(dir / "cut.bin", g);
    EXPECT_TRUE(s.done());
  }
  script s;
  load(dir / "whole.bin", f);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(job.job_error, 0);
  EXPECT_TRUE(maps.map_loaded);
}

// Counts the file cannot back are refused before anything is allocated.
TEST_F(map_store, forged_counts_are_refused) {
  struct forged {
    const char* what;
    void (*edit)(binary_map&);
    const char* message;
  };
  const std::vector<forged> table = {
      {"no grid", [](binary_map& m) { m.ngrid = {0, 5, 6}; }, "Error reading the binary file...(Grid size of FFT...)"},
      {"negative grid", [](binary_map& m) { m.ngrid = {-4, 5, 6}; },
       "Error reading the binary file...(Grid size of FFT...)"},
      {"a grid of 2^33 points", [](binary_map& m) { m.ngrid = {2048, 2048, 2048}; },
       "Error reading the binary file...(Grid size of FFT...)"},
      {"three counts whose product passes 64 bits", [](binary_map& m) { m.ngrid = {2147483647, 2147483647, 16777216}; },
       "Error reading the binary file...(Grid size of FFT...)"},
      {"a grid larger than the file", [](binary_map& m) { m.ngrid = {400, 400, 400}; },
       "Error reading the binary file...(Grid size of FFT...)"},
      {"a grid twice the file's density", [](binary_map& m) { m.ngrid = {8, 5, 6}; },
       "Error reading the binary file...(Grid size of FFT...)"},
  };
  for (const forged& t : table) {
    binary_map m = small_map();
    const std::string good = bytes_text(dnsloperations::write_binary_map(m));
    t.edit(m);
    m.rho.clear();
    // The forged grid record over the good density.
    std::string head = bytes_text(dnsloperations::write_binary_map(m));
    const std::string f = head.substr(0, record_start(head, 11)) + good.substr(record_start(good, 11));
    script s;
    s.answer(1, t.message);
    load(dir / "forged.bin", f);
    EXPECT_TRUE(s.done()) << t.what;
    EXPECT_EQ(job.job_error, 1) << t.what;
  }
  // An atom count beyond the file.
  std::string f = small_map_file();
  const std::size_t c = record_start(f, 5) + 4;
  f[c] = '\xff';
  f[c + 1] = '\xff';
  f[c + 2] = '\xff';
  f[c + 3] = '\x0f';
  script s;
  s.answer(1, "Error reading the binary file...(Atoms information...)");
  load(dir / "forged.bin", f);
  EXPECT_TRUE(s.done());
}

// Peaks found: job_atoms keeps the header's atoms, so that Save never writes
// the peaks as atoms; the merged list is kept for the plot.
TEST_F(map_store, the_peaks_are_kept_beside_the_atoms) {
  script s;
  load(dir / "p.bin", small_map_file(3));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(job.n_peaks, 3);
  ASSERT_EQ(job.job_atoms.natoms, 1);
  EXPECT_EQ(job.job_atoms(1).label.trimmed(), "O1");
  ASSERT_EQ(maps.map_atoms.natoms, 4);
  EXPECT_EQ(maps.map_atoms(4).label.trimmed(), "Pk_3");
  // No peaks: nothing past the density is read, even when more follows.
  script t;
  load(dir / "q.bin", small_map_file(0) + "trailing records");
  EXPECT_TRUE(t.done());
  EXPECT_EQ(job.job_error, 0);
  EXPECT_EQ(maps.map_atoms.natoms, 1);
}

TEST_F(map_store, a_load_fills_the_job_and_the_store) {
  binary_map m = small_map();
  m.version = "04.06";  // the workbench's own version loads alike
  m.file_atm = "small.atm";
  m.list_mode = 3;
  m.dmin = 1.0f;
  m.dmax = 2.5f;
  m.fou_type = 4;
  script s;
  load(dir / "s.bin", bytes_text(dnsloperations::write_binary_map(m)));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(job.job_title, "A small map");
  EXPECT_EQ(job.job_spg_symbol, "P 1");
  EXPECT_EQ(job.job_spg.number, 1);
  EXPECT_FLOAT_EQ(job.job_cell.cell_lengths[0], 5);
  EXPECT_EQ(job.inp_name, "small.inp");
  EXPECT_EQ(job.atm_name, "small.atm");
  EXPECT_EQ(job.refl_name, "small.fou");
  EXPECT_EQ(job.list_mode, 3);
  EXPECT_FLOAT_EQ(job.dmax, 2.5f);
  EXPECT_EQ(job.fou_type, 4);
  EXPECT_EQ(maps.ngrid, (std::array<int, 3>{4, 5, 6}));
  EXPECT_EQ(maps.rho.size(), 120u);
  EXPECT_EQ(maps.rho_ext.size(), 5u * 6 * 7);
  EXPECT_FLOAT_EQ(maps.rho_mean, 28.35f);
  EXPECT_EQ(maps.oblique_view, (std::array<int, 3>{0, 0, 0}));
}

// Limits of one cell copy the map and close it; others resample trilinearly,
// folded into the cell.
TEST_F(map_store, resampling_over_the_limits) {
  script s;
  load(dir / "s.bin", small_map_file());
  ASSERT_TRUE(s.done());
  const std::array<int, 3> n = maps.ngrid, e{5, 6, 7};
  for (int k = 1; k <= 7; ++k)
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(at(maps.rho_ext, e, i, j, k), at(maps.rho, n, i == 5 ? 1 : i, j == 6 ? 1 : j, k == 7 ? 1 : k));
  EXPECT_FLOAT_EQ(maps.rho_min, 11.1f);
  EXPECT_FLOAT_EQ(maps.rho_max, 45.6f);

  // 1.00005 counts as 1.
  maps.xlim = {0, 1.00005f};
  dunsolo::proc_carga();
  EXPECT_EQ(at(maps.rho_ext, e, 5, 1, 1), at(maps.rho, n, 1, 1, 1));

  // x from -0.5: at x = -0.5 the density at x = 0.5 (grid point 3); halfway
  // between points, the mean of the two.
  maps.xlim = {-0.5f, 0.5f};
  dunsolo::proc_carga();
  EXPECT_FLOAT_EQ(at(maps.rho_ext, e, 1, 2, 3), at(maps.rho, n, 3, 2, 3));
  EXPECT_FLOAT_EQ(at(maps.rho_ext, e, 3, 1, 1), at(maps.rho, n, 1, 1, 1));
  maps.xlim = {0.125f, 1.125f};
  dunsolo::proc_carga();
  EXPECT_FLOAT_EQ(at(maps.rho_ext, e, 1, 1, 1), (at(maps.rho, n, 1, 1, 1) + at(maps.rho, n, 2, 1, 1)) / 2);
  // From the last grid point to the first across the cell's edge.
  EXPECT_FLOAT_EQ(at(maps.rho_ext, e, 4, 1, 1), (at(maps.rho, n, 4, 1, 1) + at(maps.rho, n, 1, 1, 1)) / 2);
  // A point inside: trilinear in all three.
  maps.xlim = {0.125f, 1.125f};
  maps.ylim = {0.1f, 1.1f};
  maps.zlim = {1.0f / 12, 1 + 1.0f / 12};
  dunsolo::proc_carga();
  float want = 0;
  for (int c = 0; c < 8; ++c) want += at(maps.rho, n, 1 + (c & 1), 1 + ((c >> 1) & 1), 1 + ((c >> 2) & 1)) / 8;
  EXPECT_NEAR(at(maps.rho_ext, e, 1, 1, 1), want, 1e-4f);
}

TEST_F(map_store, oblique_views_and_arrays_kept_or_replaced) {
  binary_map m = small_map();
  set_crystal_cell({5, 5, 7}, {90, 90, 120}, m.cell);
  script s;
  load(dir / "h.bin", bytes_text(dnsloperations::write_binary_map(m)));
  EXPECT_EQ(maps.oblique_view, (std::array<int, 3>{1, 0, 0}));
  set_crystal_cell({5, 6, 7}, {80, 100, 90}, m.cell);
  dunsolo::init_var_graf();
  load(dir / "h.bin", bytes_text(dnsloperations::write_binary_map(m)));
  EXPECT_EQ(maps.oblique_view, (std::array<int, 3>{0, 1, 1}));
  // Same grid: the arrays are kept; another grid: both replaced.
  const float* kept = maps.rho.data();
  load(dir / "h.bin", bytes_text(dnsloperations::write_binary_map(m)));
  EXPECT_EQ(maps.rho.data(), kept);
  binary_map big = small_map();
  big.ngrid = {8, 5, 6};
  big.rho.assign(240, 1.0f);
  load(dir / "b.bin", bytes_text(dnsloperations::write_binary_map(big)));
  EXPECT_EQ(maps.rho.size(), 240u);
  EXPECT_EQ(maps.rho_ext.size(), 9u * 6 * 7);
  EXPECT_TRUE(s.done());
}

TEST_F(map_store, menu_states_are_kept_and_restored) {
  script s;
  s.then([] {
     gui::command_enable(cmd::plot, true);
     gui::command_enable(cmd::file_save, false);
     gui::command_enable(cmd::file_print, true);
     gui::command_enable(cmd::calc_dunsil, false);
     dunsolo::save_menu_options();
     EXPECT_EQ(maps.saved_menu_states, (std::array<int, 4>{1, 0, 1, 0}));
     for (int c : {cmd::plot, cmd::file_save, cmd::file_print, cmd::calc_dunsil}) gui::command_enable(c, false);
     dunsolo::load_menu_options();
     EXPECT_TRUE(enabled(cmd::plot));
     EXPECT_FALSE(enabled(cmd::file_save));
     EXPECT_TRUE(enabled(cmd::file_print));
     EXPECT_FALSE(enabled(cmd::calc_dunsil));
   })
      .close(0);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
}

#ifdef DUNSIL_EXE
// The real Dunsil's map of the rutile example loads whole: its grid, its
// statistics and its peaks.
TEST_F(map_store, dunsils_own_map_of_the_example_loads) {
  const std::string examples = std::string(SUITE_SOURCE_DIR) + "/examples/dunsil/";
  for (const char* f : {"rutile.inp", "rutile.fou", "rutile.atm"}) fs::copy_file(examples + f, dir / f);
  kit::os::set_process_runner({});
  kit::os::start_options o;
  o.wait = true;
  o.dir = dir.path();
  o.empty_input = true;
  const kit::os::start_result r = kit::os::start({DUNSIL_EXE, "rutile.inp"}, o);
  ASSERT_TRUE(r.started);
  ASSERT_EQ(r.exit_code, 0);
  script s;
  job.job_error = 0;
  dunsolo::load_binary_map(dir / "rutile.bin", true);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(job.job_error, 0);
  EXPECT_EQ(job.job_spg_symbol, "P 42/M N M");
  EXPECT_EQ(job.job_spg.number, 136);
  EXPECT_FLOAT_EQ(job.job_cell.cell_lengths[2], 2.959f);
  EXPECT_EQ(job.n_peaks, 6);
  EXPECT_GT(maps.map_atoms.natoms, job.job_atoms.natoms);
  const auto [nx, ny, nz] = maps.ngrid;
  ASSERT_GE(nx, 8);
  EXPECT_EQ(maps.rho.size(), static_cast<std::size_t>(nx) * ny * nz);
  // The store's range is that of the closed cell, which is the map's own.
  float lo = maps.rho[0], hi = maps.rho[0];
  double sum = 0;
  for (float v : maps.rho) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  EXPECT_FLOAT_EQ(maps.rho_min, lo);
  EXPECT_FLOAT_EQ(maps.rho_max, hi);
  EXPECT_NEAR(maps.rho_mean, sum / static_cast<double>(maps.rho.size()), 1e-3 * std::max(1.0f, std::fabs(hi)));
  // The 4/m axis through the origin: rho(x, y, z) = rho(-x, -y, z).
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j)
      EXPECT_NEAR(at(maps.rho, maps.ngrid, i, j, 1), at(maps.rho, maps.ngrid, (nx - i + 1) % nx + 1, (ny - j + 1) % ny + 1, 1),
                  1e-3f * hi);
}
#endif

// The reader itself refuses a grid with an empty axis, whatever its caller checks.
TEST(binmap_records, a_grid_with_an_empty_axis_is_refused) {
  for (const std::array<int, 3>& g : {std::array<int, 3>{0, 5, 6}, {4, 0, 6}, {4, 5, 0}, {4, -5, -6}}) {
    binary_map m = small_map();
    m.ngrid = g;
    m.rho.clear();
    std::istringstream in(bytes_text(dnsloperations::write_binary_map(m)) + std::string(2000, '\0'));
    binary_map r;
    EXPECT_EQ(dnsloperations::read_binary_map(in, r), binmap_part::grid) << g[0] << " " << g[1] << " " << g[2];
  }
}
