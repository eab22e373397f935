// The result files of a time-of-flight fit.
#include "plotter_classic/fit_tof/tof_output_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::fit_tof {

namespace {
namespace td = tof_diffraction;

// Keeps what follows the last "/": "runs/si_04.dat" gives "si_04.dat". A path without a "/" comes
// back whole, and one that ends in "/" gives an empty name.
std::string base_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A failed write is reported here, so callers only pass the false on and show no second box.
bool write_or_say(const std::string& path, const std::string& text) {
  if (kit::os::replace_file(path, text)) return true;
  vexmira_params.message_answer = kit::rw::message_box("! Problem writing " + path + " !", "Profile fitting");
  return false;
}

// The length test has to come first, because std::equal reads as many characters from b as a
// holds. The casts to unsigned char are needed since std::tolower is undefined for negative
// values, which a plain char can hold for accented letters.
bool same_without_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The data file's format code in the refinement program's numbering: that of
// the last slot in use.
int data_format_code() {
  const auto& p = vexmira_params;
  const int slot = p.nb_patterns;
  // Slots count from 1. Without a pattern, or with a count beyond the format table, the code
  // written is 0.
  return slot >= 1 && slot <= p.ZQP_Format.size() ? p.ZQP_Format(slot) : 0;
}

std::string data_name() { return std::string(trim_right(base_name(vexmira_params.fit_data_file.trimmed()))); }
}  // namespace

std::string tof_job_code_of(std::string_view data_path) {
  const std::string_view path = trim_right(data_path);
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: in "/runs.v2/sample" the dot is at 5 and the
  // slash at 8, so nothing is cut, while "/runs.v2/sample.dat" loses ".dat".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string tof_profile_file_of(std::string_view job_code) {
  const std::string wanted = std::string(job_code) + "_TOF.prf";
  // An exact match wins, and the folder is searched only when there is none.
  if (kit::os::file_exists(wanted)) return wanted;
  namespace fs = std::filesystem;
  const fs::path w(wanted);
  // A bare file name has an empty parent path, which cannot be listed, so "." stands in for it.
  // The result below then stays a bare name too, in the form the job code had.
  const fs::path dir = w.has_parent_path() ? w.parent_path() : fs::path(".");
  const std::string name = w.filename().string();
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing: the loop just ends and
  // the wanted name is returned, so the caller may get the name of a file that does not exist.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string f = it->path().filename().string();
    if (same_without_case(f, name)) return w.has_parent_path() ? (dir / f).string() : f;
  }
  return wanted;
}

std::string tof_job_lines() {
  const td::job_record& j = td::job();
  const auto& v = j.tof_state;
  std::string t;
  t += ffmt("(a)", "!  Global Profile Parameters:");
  static const char* const labels[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ",
                                        " <= Sig-2        &   ''   ", " <= Sig-1        &   ''   ",
                                        " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
  // The parameter vector holds the six global values first (indices 0 to 5), then one value per
  // background point, then six per peak. The three loops here write it in that order.
  for (int k = 1; k <= 6; ++k)
    t += ffmt("(f14.4,4x,i2,5x,a)", v.param_values[k - 1], v.param_codes[k - 1], labels[k - 1]);
  t += ffmt("(a)", "!  Background Parameters:");
  t += ffmt("(a)", "!       TOF        Background   Flag ");
  for (int k = 1; k <= j.n_bkg; ++k)
    t += ffmt("(2f14.4,i6)", j.bkg_pos(k), v.param_values[5 + k], v.param_codes[5 + k]);
  t += ffmt("(a)", "!  Reflection Parameters:");
  t += ffmt("(a)", "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags");
  for (int i = 1; i <= j.n_peaks; ++i) {
    // peak_param counts from 1 and the vector from 0, hence the -1.
    const int k = td::peak_param(i) - 1;
    t += ffmt("(6f14.4,2x,6i2)", v.param_values[k], v.param_values[k + 1], v.param_values[k + 2],
              v.param_values[k + 3], v.param_values[k + 4], v.param_values[k + 5], v.param_codes[k],
              v.param_codes[k + 1], v.param_codes[k + 2], v.param_codes[k + 3], v.param_codes[k + 4],
              v.param_codes[k + 5]);
  }
  return t;
}

std::string tof_pf_new_text() {
  const td::job_record& j = td::job();
  const auto& c = j.tof_conditions;
  std::string t;
  t += ffmt("(a,a)", "TITLE: ", data_name());
  t += ffmt("(a)", "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  const int percent = static_cast<int>(std::lround(c.limit_percent));
  // The order must match the header pattern of read_tof_pik_job: two reals, nine integers, then
  // the percentage. The fixed 1 is read back as job_mode, and the fixed 0 as apply_limit off, so
  // the percentage is stored without being applied.
  t += ffmt("(2f15.4,11i6)", j.xmin, j.xmax, j.n_bkg, j.n_peaks, c.cycle_count, data_format_code(), 1, j.next_job,
            c.weight_mode, c.corr_limit, 0, percent);
  t += ffmt("(f14.6,a)", j.dtt1, "  <=  d to T.O.F. coefficient");
  return t + tof_job_lines();
}

std::string tof_prf_text(int n, const float* x, const float* yobs, const float* ycalc) {
  const td::job_record& j = td::job();
  const auto& v = j.tof_state;
  std::string t;
  t += ffmt("(a,a)", "TITLE: ", data_name());
  t += ffmt("(i3,i7,5f12.5,i5)", 1, n, 1.0f, 1.0f, 0.0f, j.dtt1, 0.0f, 1);
  t += ffmt("(3i5)", j.n_peaks, 0, 0);
  t += ffmt("(17a)", " T.O.F.", "\t", "Yobs", "\t", "Ycal", "\t", "Yobs-Ycal", "\t", "Backg", "\t", "Bragg", "\t",
            "Posr", "\t", "(hkl)", "\t", "K");
  float ymin = 1.0e9f, ymax = -1.0e9f;
  for (int i = 0; i < n; ++i) {
    ymin = std::min(ymin, yobs[i]);
    ymax = std::max(ymax, yobs[i]);
  }
  // The decimals shrink as the counts grow so that values fit the eight-character field: a maximum
  // of 850 gets 3 ("850.000"), one of 12345 gets 1 ("12345.0").
  const int decimals = ymax < 100 ? 4 : ymax < 1000 ? 3 : ymax < 10000 ? 2 : ymax < 100000 ? 1 : 0;
  // Places the difference curve below the data. With observed values from 100 to 1100 a zero
  // difference is drawn at 100 - 200 = -100, and the peak ticks at 100 - 100 = 0, between the
  // curve and the data.
  const float offset = ymin - 0.2f * (ymax - ymin);
  const int ticks = static_cast<int>(ymin - 0.1f * (ymax - ymin));
  const std::string f8 = "f8." + std::to_string(decimals);
  const std::string peak_line = "(f12.4,4(a," + f8 + "),a,f12.4,a,i8,a,3i3,a,i3)";
  const std::string short_line = "(f12.4,4(a," + f8 + "))";
  for (int i = 1; i <= n; ++i) {
    const float xi = x[i - 1], yo = yobs[i - 1], yc = ycalc[i - 1];
    // The peak list shares the rows of the points: row i carries the position of peak i in its
    // extra columns, whatever the x of that row.
    if (i <= j.n_peaks)
      t += ffmt(peak_line, xi, "\t", yo, "\t", yc, "\t", yo - yc + offset, "\t", td::backa_tof(xi), "\t",
                v.param_values[td::peak_param(i) - 1], "\t", ticks, "\t(", 0, 0, 0, ")\t", 0);
    else
      t += ffmt(short_line, xi, "\t", yo, "\t", yc, "\t", yo - yc + offset, "\t", td::backa_tof(xi));
  }
  return t;
}

bool tof_output_files(int n, const float* x, const float* yobs, const float* ycalc) {
  td::job_record& j = td::job();
  // The job code is set before any text is written, since both file names are built from it. When
  // the first file fails, the second is not tried.
  j.job_code = tof_job_code_of(vexmira_params.fit_data_file.str());
  if (!write_or_say(j.job_code + "_PF.new", tof_pf_new_text())) return false;
  return write_or_say(j.job_code + "_TOF.prf", tof_prf_text(n, x, yobs, ycalc));
}

}  // namespace vexmira::fit_tof
