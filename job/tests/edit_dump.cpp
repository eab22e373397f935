// Answers edit_oracle.py on stdin, one request per line; every answer ends
// with a line "end".
//   A n P R      work arrays for n patterns, P points, R reflections, every
//                element telling its array, its place and its slice
//   I | D k      increase_arrays_pattern | decrease_arrays_pattern(k):
//                "ok <0|1> <change of bytes_allocated>"
//   W            the 28 arrays: "<name> <extents...>" then their elements in
//                storage order (4-byte values as integers, texts trimmed)
//   L n nph nat1 .. natN   a job of n patterns and nph phases of the atom
//                counts given, every record filled with its own tag
//   P k | Q k | F k | G k  delete_pattern | copy_pattern | delete_phase |
//                copy_phase: "ok <0|1>"
//   T            the tag each record holds now: "patterns ...", "slices ...",
//                "phases ...", "atoms ..." (0: a record of no tag)
//   R <path>     read the control file and write it again (text, or "error")
//   X <path> k   read it, delete phase k, lower Nph and write it again
//   Y <path> k   read it, delete pattern k, lower NPATT and write it again
//   C <path> k | Z <path> k   the same with a copy of phase | pattern k
//   H <path>     read it: a digest of everything a read fills
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"
#include "read_job_file.h"

namespace {

template <class F>
void each_array(F f) {
  job_work_arrays& w = job.w;
  f("spec_ref", w.spec_ref); f("IREFS", w.IREFS); f("extraSXinfo", w.extraSXinfo); f("MLT", w.MLT);
  f("ICOD", w.ICOD); f("IHKL", w.IHKL); f("FF", w.FF); f("PHASEN", w.PHASEN); f("HALFL", w.HALFL);
  f("HALFG", w.HALFG); f("GAM", w.GAM); f("GGI", w.GGI); f("CCI", w.CCI); f("SL_I", w.SL_I); f("DL_I", w.DL_I);
  f("ASFA", w.ASFA); f("BSFA", w.BSFA); f("FOBS", w.FOBS); f("SIGM", w.SIGM); f("CORR", w.CORR); f("REFS", w.REFS);
  f("TXV", w.TXV); f("Y", w.Y); f("VAR", w.VAR); f("YC", w.YC); f("BK", w.BK); f("KR", w.KR); f("IWW", w.IWW);
}

std::int32_t bits(float v) {
  std::int32_t i;
  std::memcpy(&i, &v, 4);
  return i;
}
float from_bits(std::int32_t i) {
  float v;
  std::memcpy(&v, &i, 4);
  return v;
}
template <class T>
void set_element(T& e, std::int32_t v) {
  if constexpr (std::is_same_v<T, float>) e = from_bits(v);
  else if constexpr (std::is_same_v<T, int>) e = v;
  else e = std::to_string(v);
}
template <class T>
std::string element_text(const T& e) {
  if constexpr (std::is_same_v<T, float>) return std::to_string(bits(e));
  else if constexpr (std::is_same_v<T, int>) return std::to_string(e);
  else return "t" + std::string(e.trimmed());  // a blank text stays one word
}

// Element i (0-based, storage order) of array number a: a * 10^7 + i.
void fill_arrays() {
  int a = 0;
  each_array([&a](const char*, auto& w) {
    ++a;
    for (std::int64_t i = 0; i < w.size(); ++i) set_element(w.p[i], static_cast<std::int32_t>(a * 10000000 + i));
  });
}

void write_arrays() {
  each_array([](const char* name, auto& w) {
    std::cout << name;
    for (int d = 0; d < w.rank; ++d) std::cout << ' ' << w.ext[static_cast<std::size_t>(d)];
    std::cout << '\n';
    for (std::int64_t i = 0; i < w.size(); ++i) std::cout << element_text(w.p[i]) << (i % 16 == 15 ? '\n' : ' ');
    std::cout << '\n';
  });
}

// ---- whole records, each filled with its tag ----

template <class T>
void fill_tag(T& r, std::int32_t tag) {
  static_assert(std::is_trivially_copyable_v<T>);
  auto* b = reinterpret_cast<unsigned char*>(&r);
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(tag >> (8 * (i % 4)));
}
template <class T>
bool holds_tag(const T& r, std::int32_t tag) {
  T want;
  fill_tag(want, tag);
  return std::memcmp(&want, &r, sizeof(T)) == 0;
}

// Pattern t: its record, its row in every phase, its names and resolution
// record; phase t: its record but for the counts the operations read; atom t.
pcr_pattern make_pattern(int t) {
  pcr_pattern r;
  fill_tag(r, 1000 + t);
  return r;
}
pcr_phase_pattern make_row(int t, int q) {
  pcr_phase_pattern r;
  fill_tag(r, 1000 + t + 100 * q);
  r.Nsp_Ref = 0;
  return r;
}
int phase_nat[max_phases + 1];
void make_phase(pcr_phase& r, int t) {
  fill_tag(r, 2000 + t);
  r.Nat = phase_nat[t];
  r.Jbt = 0;
  r.MagMat = 0;
  r.Isy = 0;
  r.domain_set = 0;
  for (auto& c : r.dist_constraints) c.n1 = c.n2 = 0;  // atom numbers follow the atoms
  for (auto& c : r.angle_constraints) c.n1 = c.n2 = c.n3 = 0;
  for (auto& p : r.pat) {
    fill_tag(p, 2000 + t);
    p.Nsp_Ref = 0;
  }
}
pcr_atom make_atom(int t) {
  pcr_atom r;
  fill_tag(r, 5000 + t);
  return r;
}

void mark_pattern(int j, int t) {
  job.pattern(j) = make_pattern(t);
  for (int q = 1; q <= max_phases; ++q) {
    fill_tag(hkl_file(q)(j), 1000 + t);
  }
  fill_tag(data_file(j), 1000 + t);
  fill_tag(resolution_file(j), 1000 + t);
  fill_tag(irf_list(j), 1000 + t);
  Int(j) = 1000 + t;
}
// Pattern t in slot j, with the rows of the phases now in each phase slot.
bool is_pattern(int j, int t, const std::vector<int>& phase_tags) {
  if (!holds_tag(job.pattern(j), 1000 + t)) return false;
  for (int q = 1; q <= max_phases; ++q) {
    pcr_phase_pattern want = make_row(t, phase_tags[static_cast<std::size_t>(q - 1)]);
    if (std::memcmp(&want, &job.phase(q).pat(j), sizeof want) != 0) return false;
    if (!holds_tag(hkl_file(q)(j), 1000 + t)) return false;
  }
  return holds_tag(data_file(j), 1000 + t) && holds_tag(resolution_file(j), 1000 + t) &&
         holds_tag(irf_list(j), 1000 + t) && Int(j) == 1000 + t;
}

void make_list_job(int n, int nph, const std::vector<int>& nat) {
  deallocate_all();
  job.dims = job_dimensions{3, 2, 2, 2};
  job.NPATT = n;
  allocate_arrays();
  job.hkl_sp.release();
  job.Nph = nph;
  for (int q = 1; q <= max_phases; ++q) phase_nat[q] = q <= nph ? nat[static_cast<std::size_t>(q - 1)] : 0;
  job.sash.fill(sash_record{});
  job.density.fill(density_record{});
  job.domain_sets.fill(magnetic_domain_set{});
  for (int q = 1; q <= max_phases; ++q) make_phase(job.phase(q), q);
  for (int j = 1; j <= max_patterns; ++j) {
    mark_pattern(j, j);
    for (int q = 1; q <= max_phases; ++q) job.phase(q).pat(j) = make_row(j, q);
  }
  for (int a = 1; a <= max_atoms; ++a) job.atom(a) = make_atom(a);
  for (int j = 1; j <= n; ++j) job.w.FOBS(1, j) = static_cast<float>(j);
}

// Phase slots hold phase records whose rows are pattern rows: a phase's
// identity is its record without the rows.
bool is_phase(int q, int t);

void write_tags() {
  std::vector<int> phase_tags;
  for (int q = 1; q <= max_phases; ++q) {
    int found = 0;
    for (int t = 1; t <= max_phases && !found; ++t)
      if (is_phase(q, t)) found = t;
    phase_tags.push_back(found);
  }
  std::cout << "patterns";
  for (int j = 1; j <= max_patterns; ++j) {
    int found = 0;
    for (int t = 1; t <= max_patterns && !found; ++t)
      if (is_pattern(j, t, phase_tags)) found = t;
    std::cout << ' ' << found;
  }
  std::cout << "\nslices";
  for (std::int64_t j = 1; j <= job.w.FOBS.extent(2); ++j) std::cout << ' ' << job.w.FOBS(1, j);
  std::cout << "\nphases";
  for (int t : phase_tags) std::cout << ' ' << t;
  std::cout << "\natoms";
  for (int a = 1; a <= max_atoms; ++a) {
    std::int32_t t = 0;
    std::memcpy(&t, &job.atom(a), 4);
    std::cout << ' ' << (holds_tag(job.atom(a), t) ? t - 5000 : 0);
  }
  std::cout << '\n';
}

bool is_phase(int q, int t) {
  pcr_phase want;
  make_phase(want, t);
  want.pat = job.phase(q).pat;
  return std::memcmp(&want, &job.phase(q), sizeof want) == 0;
}

// ---- control files ----

bool read_file(const std::filesystem::path& path) { return read_job_file(path); }

// The text written, with the atom-model level the code routines give each
// phase before a save.
void write_file() {
  int base = 0;
  for (int k = 1; k <= job.Nph && k <= max_phases; ++k) {
    int level = 0;
    for (int i = 1; i <= job.phase(k).Nat && base + i <= max_atoms; ++i) {
      const int nt = job.atom(base + i).N_t;
      if (nt == 2 || nt == 3) level = std::max(level, 1);
      if (nt == 4 || nt == 5) level = std::max(level, 3);
    }
    job.phase(k).atom_line_kind = level;
    base += std::max(0, job.phase(k).Nat);
  }
  std::cout << pcr_text(0, 0);
  for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
}

// FNV-1a's step over the 8-byte words (then the last bytes) of everything a
// read fills: two reads are the same job when their digests agree. Each step
// is one-to-one in h for a given word, so one word that differs always
// changes the digest.
std::uint64_t digest() {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      h = (h ^ w) * 1099511628211ull;
    }
    for (; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  const pcr_job& j = job;
  add(&j.title, reinterpret_cast<const char*>(&j.w) - reinterpret_cast<const char*>(&j.title));
  add(&hkl_file, sizeof hkl_file);
  add(&resolution_file, sizeof resolution_file);
  add(&irf_list, sizeof irf_list);
  add(&irf_row, sizeof irf_row);
  // The special reflections by what they hold (the table keeps the room of
  // the largest file read).
  if (j.hkl_sp.allocated() && j.hkl_sp.rank == 4)
    for (std::int64_t l = 1; l <= j.hkl_sp.ext[3]; ++l)
      for (std::int64_t q = 1; q <= j.hkl_sp.ext[2]; ++q)
        for (std::int64_t r = 1; r <= j.hkl_sp.ext[1]; ++r)
          for (std::int64_t c = 1; c <= j.hkl_sp.ext[0]; ++c)
            if (j.hkl_sp(c, r, q, l) != 0) {
              const std::int64_t at[5] = {c, r, q, l, j.hkl_sp(c, r, q, l)};
              add(at, sizeof at);
            }
  return h;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "A") {
      int n = 0, P = 0, R = 0;
      in >> n >> P >> R;
      deallocate_all();
      job.dims = job_dimensions{P, R, 2, 2};
      job.NPATT = n;
      allocate_arrays();
      fill_arrays();
    } else if (op == "I" || op == "D") {
      int k = 0;
      in >> k;
      const std::int64_t before = bytes_allocated;
      const bool ok = op == "I" ? increase_arrays_pattern() : decrease_arrays_pattern(k);
      std::cout << "ok " << ok << ' ' << bytes_allocated - before << '\n';
    } else if (op == "W") {
      write_arrays();
    } else if (op == "L") {
      int n = 0, nph = 0;
      in >> n >> nph;
      std::vector<int> nat(static_cast<std::size_t>(nph));
      for (int& v : nat) in >> v;
      make_list_job(n, nph, nat);
    } else if (op == "P" || op == "Q" || op == "F" || op == "G") {
      int k = 0;
      in >> k;
      const bool ok = op == "P" ? delete_pattern(k) : op == "Q" ? copy_pattern(k) : op == "F" ? delete_phase(k)
                                                                                       : copy_phase(k);
      std::cout << "ok " << ok << '\n';
    } else if (op == "T") {
      write_tags();
    } else if (op == "R" || op == "X" || op == "Y" || op == "C" || op == "Z") {
      std::string path;
      int k = 0;
      in >> path >> k;
      if (read_file(path)) {
        bool ok = true;
        if (op == "X") {
          ok = delete_phase(k);
          if (ok) --job.Nph;
        } else if (op == "Y") {
          // also the last pattern: its FILE_HKL commands and its slices go
          ok = delete_pattern(k);
          if (ok) --job.NPATT;
        } else if (op == "C") {
          ok = copy_phase(k);
          if (ok) ++job.Nph;
        } else if (op == "Z") {
          ok = copy_pattern(k);
          if (ok) {
            ++job.NPATT;
            job.single_pattern_form = 0;  // the editor's pattern dialog: more than one pattern
          }
        }
        if (ok) write_file();
        else std::cout << "error the operation was refused\n";
      }
    } else if (op == "H") {
      std::string path;
      in >> path;
      if (read_file(path)) std::cout << "digest " << digest() << '\n';
    }
    std::cout << "end" << std::endl;
  }
  return 0;
}
