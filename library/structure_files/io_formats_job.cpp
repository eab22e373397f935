// io_formats: the job block of a keyword structure file.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/fortran_read.h"     // read_fields: the pattern lines
#include "numerics/math_gen.h"     // sind
#include "structure_files/io_formats.h"
#include "text/string_utilities.h" // findfmt, u_case

namespace {

// The line without its leading blanks, its first 120 characters.
std::string job_line(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  // A line of blanks only gives b equal to the size, for which substr returns an empty text
  // instead of throwing.
  s = s.substr(b);
  return std::string(s.substr(0, std::min<std::size_t>(120, s.size())));
}

// Characters from column col (1-based) on, at most n of them.
std::string from_column(std::string_view s, std::size_t col, std::size_t n) {
  // substr throws when it starts past the end, so a line that stops before the column gives an
  // empty text.
  if (s.size() < col) return std::string();
  return std::string(s.substr(col - 1, n));
}

bool starts(std::string_view upper, std::string_view key) { return upper.substr(0, key.size()) == key; }

constexpr float four_pi = static_cast<float>(4.0 * 3.14159265358979323846);
constexpr float inf = std::numeric_limits<float>::infinity();

// 0.5 / x, infinite for x = 0 (a lowest sin(theta)/lambda of 0 has no d limit).
float half_over(float x) { return x == 0.0f ? inf : 0.5f / x; }

// The d-spacing of a flight time t for t = dtt1 d + dtt2 d^2: t / dtt1 when
// dtt2 is 0, else the positive root, in the form that keeps its digits.
float tof_d(float dtt1, float dtt2, float t) {
  const double a = dtt1, b = dtt2, tt = t;
  if (b == 0.0) return static_cast<float>(tt / a);
  // The clamp keeps the root real when a negative dtt2 would drive the discriminant below 0.
  const double disc = std::max(0.0, a * a + 4.0 * b * tt);
  // Dividing by a + sqrt(disc) avoids subtracting two nearly equal numbers when dtt2 is small.
  // With dtt1 = 1000, dtt2 = 10 and t = 2040, the root is 1040 and d = 4080 / 2040 = 2.
  const double den = a + std::sqrt(disc);
  return den == 0.0 ? 0.0f : static_cast<float>(2.0 * tt / den);
}

}  // namespace

// Works in two passes: the first collects the keyword lines of n_ini..n_end (1-based, both
// included), the second sizes the per-pattern arrays from their number and fills them. A repeated
// TITLE replaces the one before.
void get_job_info(std::span<const file_line> lines, int n_ini, int n_end, job_info& job) {
  clear_job_info(job);
  job.n_patt = 1;
  job.title = " General Job: Talvanor";
  init_findfmt(n_ini);
  std::vector<std::string> phases, cmds;
  std::vector<std::pair<int, std::string>> patts;
  const int top = std::min(n_end, static_cast<int>(lines.size()));
  for (int i = std::max(n_ini, 1); i <= top; ++i) {
    const std::string line = job_line(lines[static_cast<std::size_t>(i - 1)].view());
    const std::string up = u_case(line);
    if (starts(up, "TITLE")) job.title = from_column(up, 7, 114);
    if (starts(up, "PHASE_")) phases.push_back(line);
    if (starts(up, "CMDL")) cmds.push_back(line);
    // Kept in upper case for the comparisons of the kind, and with its line number for the error
    // message.
    if (starts(up, "PATT_")) patts.emplace_back(i, up);
  }
  // At least one pattern and one phase exist, so element 0 is there for the defaults below;
  // commands may number none.
  job.n_patt = patts.empty() ? 1 : static_cast<int>(patts.size());
  job.n_phas = phases.empty() ? 1 : static_cast<int>(phases.size());
  job.n_cmd = static_cast<int>(cmds.size());
  const std::size_t np = static_cast<std::size_t>(job.n_patt);
  job.Patt_typ.assign(np, text<16>());
  job.range_stl.assign(np, {});
  job.range_q.assign(np, {});
  job.range_d.assign(np, {});
  job.range_2theta.assign(np, {});
  job.range_Energy.assign(np, {});
  job.range_tof.assign(np, {});
  job.Lambda.assign(np, {});
  job.ratio.assign(np, 0.0f);
  job.dtt1.assign(np, 0.0f);
  job.dtt2.assign(np, 0.0f);
  job.Phas_nam.assign(static_cast<std::size_t>(job.n_phas), text<128>());
  if (job.n_cmd > 0) job.cmd.assign(static_cast<std::size_t>(job.n_cmd), text<128>());

  if (phases.empty()) {
    job.Phas_nam[0] = job.title;
  } else {
    // Column 8 skips "PHASE_" and one more character; 113 is what then remains of the 120 that
    // job_line keeps.
    for (std::size_t k = 0; k < phases.size(); ++k) job.Phas_nam[k] = from_column(phases[k], 8, 113);
  }
  for (std::size_t k = 0; k < cmds.size(); ++k) job.cmd[k] = from_column(cmds[k], 8, 113);

  if (patts.empty()) {
    job.Patt_typ[0] = "XRAY_2THE";
    job.Lambda[0] = {1.5405f, 1.5405f};
    job.ratio[0] = 0.0f;
    job.range_2theta[0] = {0.0f, 120.0f};
    // 0.6491399 is 1 / 1.5405, and 60 is half of the 120 degree limit: the range ends at 0.866 *
    // 0.649 = 0.562, and the lowest d is 0.889.
    job.range_stl[0] = {sind(0.0f) * 0.6491399f, sind(60.0f) * 0.6491399f};
    job.range_q[0] = {four_pi * job.range_stl[0].low, four_pi * job.range_stl[0].high};
    job.range_d[0] = {half_over(job.range_stl[0].high), half_over(job.range_stl[0].low)};
    return;
  }
  for (std::size_t k = 0; k < patts.size(); ++k) {
    std::string rest = from_column(patts[k].second, 8, 120);
    std::string layout, kind;
    findfmt(0, rest, "9fffff", layout);
    float f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0;
    if (findfmt_error != 0 || !read_fields(rest, layout, kind, f1, f2, f3, f4, f5)) {
      // A pattern that does not read ends the job block with the line named.
      set_error(err_form, err_form_mess, " Error reading the pattern of line ", patts[k].first, ": ",
                trim_right(patts[k].second));
      // Patterns before this one stay filled; this one and those after it keep their blank type
      // and zero ranges.
      return;
    }
    job.Patt_typ[k] = kind;
    std::string kind9 = kind.substr(0, std::min<std::size_t>(9, kind.size()));
    // Padding to nine lets the eight letters of "NEUT_TOF" match, while a longer word is compared
    // by its first nine characters.
    kind9.resize(9, ' ');
    value_range stl{};
    if (kind9 == "XRAY_2THE" || kind9 == "NEUT_2THE" || kind9 == "XRAY_SXTA" || kind9 == "NEUT_SXTA") {
      if (f1 <= 1.0e-6f) f1 = 1.5405f;
      // Without a second wavelength the pattern has a single one, and any ratio written is
      // dropped.
      if (f2 <= 1.0e-6f) {
        f2 = f1;
        f3 = 0.0f;
      }
      if (f5 <= f4) f5 = 120.0f;
      job.Lambda[k] = {f1, f2};
      job.ratio[k] = f3;
      job.range_2theta[k] = {f4, f5};
      stl = {sind(f4 * 0.5f) / f1, sind(f5 * 0.5f) / f2};
      // d falls as sin(theta)/lambda rises, so the ends change places; a range from 0 has an
      // infinite upper d.
      job.range_d[k] = {half_over(stl.high), half_over(stl.low)};
    } else if (kind9 == "NEUT_TOF ") {
      if (f1 <= 1.0e-6f) f1 = 1000.0f;
      // An upper time not above the lower is replaced: 5000 and 0 give 5000 to 10000.
      if (f4 <= f3) f4 = 2.0f * std::fabs(f3);
      job.dtt1[k] = f1;
      job.dtt2[k] = f2;
      job.range_tof[k] = {f3, f4};
      job.range_d[k] = {tof_d(f1, f2, f3), tof_d(f1, f2, f4)};
      // A lowest time of 0 gives d = 0, and so an infinite upper limit here and in range_q.
      stl = {half_over(job.range_d[k].high), half_over(job.range_d[k].low)};
    } else if (kind9 == "XRAY_ENER") {
      if (f1 <= 1.0e-6f) f1 = 12.4f;
      job.dtt1[k] = f1;
      job.dtt2[k] = 0.0f;
      job.range_Energy[k] = {f3, f4};
      const float e_low = f3 <= 1.0e-5f ? 0.01f : f3, e_high = f4 <= 1.0e-5f ? 2.0f : f4;
      job.range_d[k] = {f1 / e_high, f1 / e_low};
      stl = {0.5f / (f1 / e_low), 0.5f / (f1 / e_high)};
    } else {
      // A kind not known here keeps its name in Patt_typ and its zero ranges, and the next pattern
      // is still read.
      continue;
    }
    job.range_stl[k] = stl;
    job.range_q[k] = {four_pi * stl.low, four_pi * stl.high};
  }
}
