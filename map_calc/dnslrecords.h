// dnslrecords: the stored form of Dunsil's binary map file, written by Dunsil
// and read by Dunsolo.
//
// The file is a sequence of Fortran unformatted sequential records, each framed
// by its 4-byte little-endian byte count before and after: title (80), version
// (5), cell, space-group symbol (20) and group, atom count, atoms, file names
// and list settings, synthesis settings, grid and range, statistics, then one
// record of nz reals per (i, j) with i outer, and, when peaks were found, the
// merged list of atoms and peaks (count, then atoms).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "atoms/atom_module.h"                   // atom_list
#include "symmetry/crystallographic_symmetry.h"  // space_group
#include "text/crystal_types.h"                  // crystal_cell

namespace dnsloperations {

// A record under construction: little-endian values appended in order, as the
// writers of the binary map file build their records.
struct record_bytes {
  std::vector<std::uint8_t> b;
  void raw(const void* p, std::size_t n) {
    const auto* c = static_cast<const std::uint8_t*>(p);
    b.insert(b.end(), c, c + n);
  }
  void i32(std::int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xff));
  }
  void f32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    i32(static_cast<std::int32_t>(u));
  }
  void txt(std::string_view s, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(k < s.size() ? s[k] : ' '));
  }
  void pad(std::size_t n) { b.insert(b.end(), n, 0); }
  void v3(const vec3f& v) {
    for (int k = 0; k < 3; ++k) f32(v[k]);
  }
  void m3(const mat3f& m) {
    for (float x : m.a) f32(x);
  }
};


inline constexpr std::size_t cell_record_bytes = 228;
inline constexpr std::size_t space_group_record_bytes = 68764;
std::vector<std::uint8_t> write_cell_record(const crystal_cell& cell);
std::vector<std::uint8_t> write_space_group_record(const space_group& g);
// The inverses: every field of the record; false (nothing changed) when fewer
// bytes than the record's are given. A record read back is written again to
// the same bytes, padding aside.
bool read_cell_record(std::span<const std::uint8_t> bytes, crystal_cell& cell);
bool read_space_group_record(std::span<const std::uint8_t> bytes, space_group& g);

// The records of a binary map file, in file order.
enum class binmap_part {
  none = 0,
  title,
  version,
  cell,
  symmetry,
  atom_count,
  atoms,
  files,
  variables,
  grid,
  statistics,
  density,
  peak_count,
  peaks
};

// The contents of a binary map file. rho holds nx*ny*nz values, x fastest:
// (i, j, k) from 1 at rho[(i-1) + nx*(j-1) + nx*ny*(k-1)].
struct binary_map {
  std::string title;    // trailing blanks removed
  std::string version;  // the first four characters of the version record
  crystal_cell cell{};
  std::string spg_symbol;
  space_group spg{};
  atom_list atoms;
  std::string file_inp, file_bin, file_fou, file_atm;
  std::array<int, 9> col_pos{};
  int list_mode = 0;
  float dmin = 0, dmax = 0;
  float f000 = 0, scale = 0;
  int fou_type = 0;
  float smin = 0, smax = 0, sig_cut = 0;
  int npeaks = 0;
  std::array<int, 3> ngrid{};
  float rho_min = 0, rho_max = 0;
  std::array<float, 2> xlim{}, ylim{}, zlim{};
  std::array<float, 3> step{};
  float rho_mean = 0, rho_sigma = 0;
  std::vector<float> rho;
  atom_list merged;  // atoms and peaks, when npeaks > 0
};

// The grids a file may hold: every dimension at least 1, at most 2^31 - 1
// points in all.
inline constexpr std::int64_t max_map_points = 2147483647;

// Reads a binary map file record by record. Every count the file gives is
// checked against what is left of it before anything is allocated, so a cut or
// forged file fails at its record and never allocates more than the file holds.
class binmap_reader {
 public:
  explicit binmap_reader(std::istream& in);
  // Records 1 to 10 into m; the first record that fails, or none. A grid whose
  // density the rest of the file cannot hold fails as the grid record.
  binmap_part read_head(binary_map& m);
  // The density records into m.rho (resized to the grid), checked as above.
  binmap_part read_rho(binary_map& m);
  // The merged list of atoms and peaks into m.merged, only when m.npeaks > 0.
  binmap_part read_peaks(binary_map& m);

 private:
  bool density_fits(const std::array<int, 3>& grid) const;
  // The next record's bytes; false at a cut or a framing that does not match.
  bool record(std::vector<std::uint8_t>& out);
  // The next record when it holds at least n bytes.
  bool record_of(std::vector<std::uint8_t>& out, std::size_t n);
  std::istream& in_;
  std::int64_t left_ = 0;  // bytes not yet read
};

// The file's bytes for m, in the layout Dunsil writes (version "04.04" unless
// m.version says otherwise); the density records only when rho fills the grid;
// the merged list follows when m.npeaks > 0. For
// maps made by the workbench and by tests.
std::vector<std::uint8_t> write_binary_map(const binary_map& m);

// The whole file in one call (the fuzz target's entry): head, density, peaks.
binmap_part read_binary_map(std::istream& in, binary_map& m);

}  // namespace dnsloperations
