// Answers pcr_fixture_generator.py on stdin, one request per line:
//   R <path>   -> the control file read (job code: the file's name without
//                 ".pcr", in its folder) and written again: the text written,
//                 or "error <code>" and the message lines; then a NUL line.
//   J <path> <other> -> the file read and written; the other file read; the
//                 text written over the first and read again: "same" when
//                 both reads give the same job and the same text, else where
//                 they differ; then a NUL line.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"
#include "read_job_file.h"

namespace {

bool read_file(const std::filesystem::path& path) { return read_job_file(path); }

// The text a save writes (without renumbering the codes), the job left as the
// editor keeps it.
std::string written() {
  // The atom-model level that the code routines give each phase before a
  // save.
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
  std::string t = pcr_text(0, 0);
  for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
  return t;
}

// The bytes of the job (all but the work arrays), of its special
// reflections and of the job files' names, each part with its name.
struct part {
  std::string name;
  std::size_t record;  // size of one record (0: a single block)
  std::vector<unsigned char> bytes;
};
std::vector<part> job_bytes() {
  std::vector<part> s;
  auto add = [&s](std::string name, const void* p, std::size_t n, std::size_t record = 0) {
    const auto* b = static_cast<const unsigned char*>(p);
    s.push_back({std::move(name), record, std::vector<unsigned char>(b, b + n)});
  };
  const auto* first = reinterpret_cast<const unsigned char*>(&job);
  const auto* patterns = reinterpret_cast<const unsigned char*>(&job.pattern);
  add("job values", first, static_cast<std::size_t>(patterns - first));
  add("pattern", &job.pattern, sizeof job.pattern, sizeof(pcr_pattern));
  add("phase", &job.phase, sizeof job.phase, sizeof(pcr_phase));
  add("atom", &job.atom, sizeof job.atom, sizeof(pcr_atom));
  const auto* records = reinterpret_cast<const unsigned char*>(&job.sash);
  const auto* work = reinterpret_cast<const unsigned char*>(&job.w);
  add("records and work values", records, static_cast<std::size_t>(work - records));
  add("hkl_sp extents", job.hkl_sp.ext.data(), sizeof(std::int64_t) * 4);
  if (job.hkl_sp.allocated()) add("hkl_sp", job.hkl_sp.p, static_cast<std::size_t>(job.hkl_sp.size()) * sizeof(int));
  add("data files", &data_file, sizeof data_file);
  add("data extensions", &data_ext, sizeof data_ext);
  add("resolution files", &resolution_file, sizeof resolution_file);
  add("Int", &Int, sizeof Int);
  add("reflection files", &hkl_file, sizeof hkl_file);
  add("background profile files", &bkg_profile_file, sizeof bkg_profile_file);
  return s;
}

std::string first_difference(const std::vector<part>& a, const std::vector<part>& b) {
  if (a.size() != b.size()) return "the parts differ in number";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].bytes == b[i].bytes) continue;
    const auto m = std::mismatch(a[i].bytes.begin(), a[i].bytes.end(), b[i].bytes.begin(), b[i].bytes.end());
    const std::size_t at = static_cast<std::size_t>(m.first - a[i].bytes.begin());
    if (a[i].record)
      return a[i].name + " " + std::to_string(at / a[i].record + 1) + ", byte " + std::to_string(at % a[i].record);
    return a[i].name + ", byte " + std::to_string(at);
  }
  return "";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.size() < 3 || (line[0] != 'R' && line[0] != 'J')) continue;
    std::string name = line.substr(2), other;
    if (line[0] == 'J' && name.find(' ') != std::string::npos) {
      other = name.substr(name.find(' ') + 1);
      name.resize(name.find(' '));
    }
    const std::filesystem::path path(name);
    if (read_file(path)) {
      const std::string text = written();
      if (line[0] == 'R') {
        std::cout << text;
      } else {
        const std::vector<part> once = job_bytes();
        if (!other.empty() && !read_file(other)) std::cout << "(the other file)\n";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        if (read_file(path)) {
          const std::string again = written();
          const std::string d = first_difference(once, job_bytes());
          if (again != text) std::cout << "the text written differs\n";
          else if (!d.empty()) std::cout << "the jobs differ: " << d << '\n';
          else std::cout << "same\n";
        }
      }
    }
    std::cout << '\0' << '\n';
  }
  return 0;
}
