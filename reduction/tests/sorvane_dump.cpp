// Answers the oracle script: runs the reduction steps up to the statistics on a
// control file and prints what the script compares, one record a line.
//   sorvane_dump merge JOB.red    groups, absences, statistics
//   sorvane_dump twin JOB.red     domain indices and codes of every group
//   sorvane_dump angles           stdin lines "ub(9 by rows) h(3) lambda" -> 2theta omega chi phi
//   sorvane_dump beam             stdin lines "lambda gamma omega nu" -> z1 (3)
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "base/paths.h"
#include "base/units.h"
#include "numerics/math_gen.h"
#include "reduction/sorvane_job.h"
#include "reduction/sorvane_merge.h"
#include "reduction/sorvane_observations.h"
#include "reduction/twin_mod.h"

namespace {

// Brings a job to the state the merge starts from, stopping at the first step that fails. It gives
// back just false: the reason is whatever the steps wrote to the console, which main has captured
// by then. After a false return, job and t may be partly filled.
bool prepare(const std::string& red, sorvane_job& job, observation_table& t) {
  if (!load_control_file(job, red)) return false;
  // Without a tolerance in the control file 0.01 applies, the default that the run test also
  // expects on the console.
  set_epsg(job.epsil_given ? job.epsil : 0.01f);
  const std::string name(job.input_file.trimmed());
  // A relative name is taken from the folder of the control file, not from the working directory:
  // /data/JOB.red naming refl.hkl reads /data/refl.hkl.
  auto lines = read_text_lines(name.starts_with("/") ? name : path_join(path_folder(red), name));
  if (!lines) return false;
  line_reader in{std::move(*lines), 0, std::string(job.input_file.trimmed())};
  if (read_reflections(job, in, t) != read_status::ok) return false;
  sort_observations(t);
  if (job.scale_given) apply_scale(t, job.scale);
  if (job.change_index == 'y' || job.change_index == 'Y') transform_indices(job, t);
  set_spacegroup(job.spg_symbol.trimmed(), job.group);
  // The star is built from the group's operators, so the group must be set first. It starts from
  // the first propagation vector alone.
  if (job.kvec_given) k_star(job.kvec[0], job.group, job.gk);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  std::string console;
  if (mode == "merge" || mode == "twin") {
    if (argc < 3) return 2;
    static sorvane_job job;
    static observation_table t;
    // Text from the reduction steps must not land between the records the script parses, so it is
    // collected and shown just once, after "error", when the preparation fails.
    unit_capture_stdout(&console);
    const bool ok = prepare(argv[2], job, t);
    merge_result r;
    if (ok) {
      merge_reflections(job, t, r, -1, -1, merge_scan::keys, false);
      merge_statistics(t, r);
    }
    if (mode == "twin" && ok && job.twin) {
      // The listing of the twin law is of no interest here and goes to /dev/null. The call still
      // runs before get_domain_contrib takes the same law below.
      const int lun = unit_find_free(20);
      unit_open(lun, "/dev/null", unit_mode::write);
      twin_mod::write_twinlaw(job.law, lun, job.cell_given ? &job.cell : nullptr);
      unit_close(lun);
    }
    unit_capture_stdout(nullptr);
    if (!ok) {
      std::cout << "error " << console << "\n";
      return 1;
    }
    std::printf("count %d\n", t.n);
    for (int i = 0; i < t.n; ++i)
      std::printf("obs %d %.4f %.4f %.4f %.6f %.4f %.4f\n", i + 1, t.h[i][0], t.h[i][1], t.h[i][2], t.slot[i],
                  t.intensity[i], t.sigma[i]);
    for (int i : r.rejected) std::printf("absent %d\n", i);
    for (std::size_t g = 0; g < r.groups.size(); ++g) {
      const merged_group& m = r.groups[g];
      std::printf("group %d %d %d %d %d %.6f %.6f %d %d", m.H[0], m.H[1], m.H[2], m.count, m.arm, m.mean, m.sigma,
                  m.dubious ? 1 : 0, m.head);
      // member_start holds one entry more than there are groups. With {0, 2, 3}, group 0 prints
      // members[0] and members[1], and group 1 prints members[2].
      for (int p = r.member_start[g]; p < r.member_start[g + 1]; ++p) std::printf(" %d", r.members[p]);
      std::printf("\n");
      if (mode == "twin") {
        std::array<vec3f, twin_mod::max_domains> hd{};
        std::array<int, twin_mod::max_domains> ic{};
        // head is an observation number counted from 1, like the number on the obs records, while
        // t.h counts from 0.
        const auto sh = static_cast<std::size_t>(m.head - 1);
        twin_mod::get_domain_contrib(job.law, t.h[sh], hd, ic);
        for (int d = 0; d < job.law.num_domains; ++d)
          std::printf("domain %d %.5f %.5f %.5f %d\n", d + 1, hd[d][0], hd[d][1], hd[d][2], ic[d]);
      }
    }
    std::printf("stat %.6f %.6f %.6f %d\n", r.r_internal, r.r_weighted, r.average_sigma, r.n_with_equivalents);
    if (job.kvec_given) {
      std::printf("arms %d\n", job.gk.num_arms);
      for (int j = 0; j < job.gk.num_arms; ++j)
        std::printf("arm %d %.6f %.6f %.6f\n", j + 1, job.gk.arms[j][0], job.gk.arms[j][1], job.gk.arms[j][2]);
    }
    return 0;
  }
  if (mode == "angles" || mode == "beam") {
    std::string line;
    // Capture stays on for the whole loop, keeping unit output apart from the answers, which go
    // out through printf.
    unit_capture_stdout(&console);
    while (std::getline(std::cin, line)) {
      std::istringstream is(line);
      if (mode == "angles") {
        std::array<float, 9> u{};
        vec3f h;
        float lambda = 0;
        for (auto& x : u) is >> x;
        is >> h[0] >> h[1] >> h[2] >> lambda;
        const auto a = twin_mod::get_angles(mat3f::from_rows(u), h, lambda);
        std::printf("%.5f %.5f %.5f %.5f\n", a.two_theta, a.omega, a.chi, a.phi);
      } else {
        float lambda, g, o, nu;
        is >> lambda >> g >> o >> nu;
        const vec3f z = twin_mod::z1frnb(lambda, g, o, nu);
        std::printf("%.6f %.6f %.6f\n", z[0], z[1], z[2]);
      }
      // One answer per input line, flushed at once, so a script on a pipe can wait for it before
      // sending the next line.
      std::fflush(stdout);
    }
    unit_capture_stdout(nullptr);
    return 0;
  }
  return 2;
}
