/*
 * Sizes the job's work arrays at run time. A dimensions file of up to four lines becomes job.dims,
 * and the allocation then takes its extents from job.dims and job.NPATT, so both must be set
 * before it runs. Every allocation failure here goes through write_err, which reports, frees all
 * the arrays and sets the job error, so callers only have to stop. The running total
 * bytes_allocated appears in those messages and follows a nominal width per element, not the real
 * storage size.
 */
#include "job/quorvel_params.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "job/quorvel_inout.h"

namespace {

std::string line_of(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The value of one dimensions line: the text after the first "=" and before
// the first "!" read as a free-format integer. False when it does not read.
bool dimension_value(std::string line, int& value) {
  // Only the first 80 characters count; an "=" beyond them is not seen and the line fails to read.
  if (line.size() > 80) line.resize(80);
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::size_t bang = line.find('!');
  // A "!" ahead of the "=" comments out the assignment. In "N = 500 ! x" the "=" is at 2 and the
  // "!" at 8, so the field is the 5 characters " 500 ".
  if (bang != std::string::npos && bang < eq) return false;
  const std::string field = line.substr(eq + 1, bang == std::string::npos ? std::string::npos : bang - eq - 1);
  if (trim_both(field).empty()) return false;
  // Reading into a local keeps the caller's default intact when the read fails.
  int v = 0;
  if (read_list_ints(field, std::span<int>(&v, 1)) != list_status::ok) return false;
  value = v;
  return true;
}

// The current folder wins over the QUORVEL folder. An empty result means no file was found, and
// the defaults then stand.
std::string dimensions_path() {
  if (file_exists("quorvel.dim")) return "quorvel.dim";
  const char* env = std::getenv("QUORVEL");
  if (env == nullptr) return {};
  std::string dir(env);
  if (dir.size() > 256) dir.resize(256);
  dir = std::string(trim_right(dir));
  if (dir.empty()) return {};
  const std::string code(os_code.trimmed());
  // An os_code outside these four gives no separator, and the folder is then joined to the file
  // name as it stands.
  const char* sep = code == "WIN" ? "\\" : (code == "LIN" || code == "SOL" || code == "MAC") ? "/" : "";
  if (*sep != '\0' && dir.back() != *sep) dir += sep;
  std::string path = dir + "quorvel.dim";
  if (path.size() > 256) path.resize(256);
  return file_exists(path) ? path : std::string();
}

// One array of the inventory: allocate with extents, count counted_width bytes
// per counted element. False (after write_err) on failure.
template <class T>
bool alloc(work_array<T>& a, const char* message_name, std::initializer_list<std::int64_t> extents,
           std::int64_t counted_width, const T& fill = T{}, int lower = 1, std::int64_t counted_less = 0) {
  if (!a.allocate(extents, fill, lower)) {
    write_err(message_name, bytes_allocated);
    return false;
  }
  // counted_less leaves elements out of the total: VALX with N = 500 holds 501 elements from index
  // 0 but adds 500 * 4 = 2000 bytes.
  bytes_allocated += (a.size() - counted_less) * counted_width;
  return true;
}

}  // namespace

void read_dimensions() {
  // Resetting first means every early return below leaves the default dimensions, not those of an
  // earlier job.
  job.dims = job_dimensions{};
  const std::string path = dimensions_path();
  if (path.empty()) return;
  if (!unit_open_file(channel_dimensions, path, unit_status::old_file, unit_action::read)) {
    mess_cons("=>       WARNING: error opening file quorvel.dim");
    mess_cons("                  Standard dimensions are adopted");
    unit_close(channel_dimensions);
    return;
  }
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 4 && unit_read_line(channel_dimensions, line)) lines.push_back(line);
  unit_close(channel_dimensions);
  job.dims = dimensions_from_lines(lines);
}

job_dimensions dimensions_from_lines(const std::vector<std::string>& lines) {
  job_dimensions d;
  // Position alone decides which dimension a line sets; the text before "=" is ignored. The lines
  // "a = 100" and "bad" give max_points 100 and leave max_refl at 20000.
  int* fields[4] = {&d.max_points, &d.max_refl, &d.max_params, &d.max_aux};
  for (std::size_t i = 0; i < 4 && i < lines.size(); ++i)
    dimension_value(lines[i], *fields[i]);  // a line that does not read keeps the default
  return d;
}

void fuzz_dimensions_file(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < 4) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // When the last line has no newline, end is the text size, so start passes it and the loop
    // ends.
    start = end + 1;
  }
  (void)dimensions_from_lines(lines);
}

std::string allocation_error_text(std::string_view name, std::int64_t counter) {
  return " => Error allocating " + std::string(trim_right(name)) + "\n" +
         line_of(ffmt("(A,I10,A)", "    Already allocated memory: ", counter, " bytes")) + "\n" +
         "    Deallocation of memory and stop proceeds";
}

void write_err(std::string_view name, std::int64_t counter) {
  const std::string t = allocation_error_text(name, counter);
  std::size_t start = 0;
  // The text has no final newline, so its last line is sent with end at npos and the break leaves
  // the loop.
  while (start <= t.size()) {
    const std::size_t end = t.find('\n', start);
    mess_cons(std::string_view(t).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  deallocate_all();
  set_job_error(t);
}

void allocate_arrays() {
  job_work_arrays& w = job.w;
  const std::int64_t N = job.dims.max_params, T = job.dims.max_aux, R = job.dims.max_refl,
                     P = job.dims.max_points;
  const std::int64_t np = job.NPATT < 0 ? 0 : job.NPATT;
  // Y keeps two columns even for one pattern, so its size check and its allocation use ny where
  // the other pattern arrays use np.
  const std::int64_t ny = np < 2 ? 2 : np;
  const std::int64_t n0 = N < 0 ? 0 : N;
  // Extents whose sizes do not fit are refused before anything is allocated.
  const std::int64_t sizes[] = {checked_count({N}, 20),    checked_count({N, N}, 4),         checked_count({T, N}, 4),
                                checked_count({N, 10}, 4), checked_count({R, np}, 60),       checked_count({R, 6, np}, 4),
                                checked_count({P, ny}, 4)};
  // Runs parallel to sizes: entry i names the array whose size is tested there. Each stands for
  // smaller arrays of the same shape, as extraSXinfo with 60 bytes per element does for the other
  // R by np arrays.
  const char* names[] = {"NAMPAR", "RJAC", "DERSTO", "SOLUC", "extraSXinfo", "REFS", "Y"};
  for (int i = 0; i < 7; ++i)
    if (sizes[i] < 0 || sizes[i] > PTRDIFF_MAX / 2) {
      write_err(names[i], bytes_allocated);
      return;
    }
  // The && chain stops at the first failure. By then alloc has called write_err, which released
  // the arrays already made, so no cleanup is needed here.
  const bool ok =
      alloc(w.NAMPAR, "NAMPAR", {N}, 8, text<20>{}) && alloc(w.ILI, "ILI", {N}, 4) &&
      alloc(w.NUMPAR, "NUMPAR", {N}, 4) && alloc(w.JPOUT, "JPOUT", {N}, 4) && alloc(w.IANA, "IANA", {N}, 4) &&
      alloc(w.SHF, "SHF", {N}, 4) && alloc(w.VLIM1, "VLIM1", {N}, 4) && alloc(w.VLIM2, "VLIM2", {N}, 4) &&
      alloc(w.VL_ch, "VL_Ch", {N}, 1) && alloc(w.DERIV, "DERIV", {N}, 4) && alloc(w.VX, "VX", {N}, 4) &&
      alloc(w.DVX, "DVX", {N}, 4) && alloc(w.VALX, "VALX", {n0 + 1}, 4, 0.0f, 0, 1) &&
      alloc(w.SVALX, "SVALX", {n0 + 1}, 4, 0.0f, 0, 1) && alloc(w.RJAC, "RJAC", {N, N}, 4) &&
      alloc(w.TANN, "TANN", {T}, 4) && alloc(w.TANN2, "TANN2", {T}, 4) && alloc(w.HSS, "HSS", {T}, 4) &&
      alloc(w.DERSTO, "DERSTO", {T, N}, 4) && alloc(w.SOLUC, "SOLUC", {N, 10}, 4) &&
      alloc(w.spec_ref, "SPEC_REF", {R, np}, 1) && alloc(w.IREFS, "IREFS", {R, np}, 4) &&
      alloc(w.extraSXinfo, "extraSXinfo", {R, np}, 24, text<60>{}) && alloc(w.MLT, "MLT", {R, np}, 4) &&
      alloc(w.ICOD, "ICOD", {R, np}, 4) && alloc(w.IHKL, "IHKL", {R, np}, 4) && alloc(w.FF, "FF", {R, np}, 4) &&
      alloc(w.PHASEN, "FHASEN", {R, np}, 4) && alloc(w.HALFL, "HALFL", {R, np}, 4) &&
      alloc(w.HALFG, "HALFG", {R, np}, 4) && alloc(w.GAM, "GAM", {R, np}, 4) && alloc(w.GGI, "GGI", {R, np}, 4) &&
      alloc(w.CCI, "CCI", {R, np}, 4) && alloc(w.SL_I, "SL_I", {R, np}, 4) && alloc(w.DL_I, "DL_I", {R, np}, 4) &&
      alloc(w.ASFA, "ASFA", {R, np}, 4) && alloc(w.BSFA, "BSFA", {R, np}, 4) && alloc(w.FOBS, "FOBS", {R, np}, 4) &&
      alloc(w.SIGM, "SIGM", {R, np}, 4) && alloc(w.CORR, "CORR", {R, np}, 4) &&
      alloc(w.REFS, "REFS", {R, 6, np}, 4) && alloc(w.TXV, "TXV", {P, np}, 4) && alloc(w.Y, "Y", {P, ny}, 4) &&
      alloc(w.VAR, "VAR", {P, np}, 4) && alloc(w.YC, "YC", {P, np}, 4) && alloc(w.BK, "BK", {P, np}, 4) &&
      alloc(w.KR, "KR", {P, np}, 4) && alloc(w.IWW, "IWW", {P, np}, 4);
  if (ok) arrays_allocated = 1;
}

// Also runs when only some arrays, or none, are allocated, since write_err calls it partway
// through. An array added to allocate_arrays needs its release here too. job.hkl_sp is separate
// and stays untouched.
void deallocate_all() {
  job_work_arrays& w = job.w;
  w.NAMPAR.release(); w.ILI.release(); w.NUMPAR.release(); w.JPOUT.release(); w.IANA.release();
  w.SHF.release(); w.VLIM1.release(); w.VLIM2.release(); w.VL_ch.release(); w.DERIV.release();
  w.VX.release(); w.DVX.release(); w.VALX.release(); w.SVALX.release(); w.RJAC.release();
  w.TANN.release(); w.TANN2.release(); w.HSS.release(); w.DERSTO.release(); w.SOLUC.release();
  w.spec_ref.release(); w.IREFS.release(); w.extraSXinfo.release(); w.MLT.release(); w.ICOD.release();
  w.IHKL.release(); w.FF.release(); w.PHASEN.release(); w.HALFL.release(); w.HALFG.release();
  w.GAM.release(); w.GGI.release(); w.CCI.release(); w.SL_I.release(); w.DL_I.release();
  w.ASFA.release(); w.BSFA.release(); w.FOBS.release(); w.SIGM.release(); w.CORR.release();
  w.REFS.release(); w.TXV.release(); w.Y.release(); w.VAR.release(); w.YC.release();
  w.BK.release(); w.KR.release(); w.IWW.release();
  arrays_allocated = 0;
}

// The old contents of Y are dropped, not copied.
void reallocate_y() {
  work_array<float>& y = job.w.Y;
  const std::int64_t P = job.dims.max_points;
  if (y.allocated()) {
    // The size must be taken before the release. Going from 3 patterns to 2 columns with P = 70000
    // subtracts 840000 bytes here and adds 560000 below.
    bytes_allocated -= 4 * y.size();
    y.release();
  }
  if (!y.allocate({P, 2})) {
    write_err("Y_SimAnneal", bytes_allocated);
    return;
  }
  // Two columns of 4 bytes make 8 per point; a negative P counts as none.
  bytes_allocated += 8 * (P < 0 ? 0 : P);
}
