// The run sequence of Lumbrix.
#include "direct_methods/lumbrix_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "base/fortran_format.h"
#include "base/run_files.h"
#include "base/memory_guard.h"
#include "base/paths.h"
#include "base/units.h"
#include "direct_methods/lumbrix_cdrplot.h"
#include "direct_methods/lumbrix_connec.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_entorn.h"
#include "direct_methods/lumbrix_epow.h"
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_map.h"
#include "direct_methods/lumbrix_model.h"
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_output.h"
#include "direct_methods/lumbrix_recycle.h"
#include "direct_methods/lumbrix_reflections.h"
#include "direct_methods/lumbrix_refine.h"
#include "direct_methods/lumbrix_refpw.h"
#include "direct_methods/lumbrix_scaling.h"
#include "direct_methods/lumbrix_scapow.h"
#include "direct_methods/lumbrix_search.h"
#include "direct_methods/lumbrix_var.h"
#include "direct_methods/lumbrix_vistalon.h"
#include "direct_methods/lumbrix_wfoupw.h"
#include "direct_methods/lumbrix_xecpow.h"

namespace lumbrix {

namespace {

const char* const lock_name = "LUMBRIX.LCK";

void console(const std::string& s) { unit_write(unit_stdout, s); }

// Minutes of a clock reading, counted from a fixed day.
long clock_minutes(const std::tm& t) {
  std::tm day = t;
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  const long days = static_cast<long>(timegm(&day) / 86400);
  return days * 1440 + 60L * t.tm_hour + t.tm_min + nint(static_cast<float>(t.tm_sec) / 60.0f);
}

std::tm now_local() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::string job_file(const std::string& job, const char* ext) {
  return find_file_any_case(job + ext).value_or(job + ext);
}

// Reads the control file to the end of its namelist (the listing, when open, gets the crystal data).
bool read_control(const std::string& cdr_path) {
  if (!open_cdr(cdr_path)) return false;
  return infile(1) && read_namelist();
}

// The atoms sought and the peak-list share of them as the run will set them:
// the peak search keeps trunc(EXFAC NCELL) maxima, at most the 3000 of the
// peak list.
bool peak_capacity_ok() {
  int ncell = srch.NCELL;
  if (ncell < 0) {
    ncell = 0;
    for (int t = 0; t < sca.NTYPE; ++t)
      if (sca.IZAT[static_cast<std::size_t>(t)] != 1) ncell += sca.NZCELL[static_cast<std::size_t>(t)];
  }
  const float exfac = srch.EXFAC == -1.0f ? (powd.IPOW == 0 ? 1.2f : 1.0f) : srch.EXFAC;
  const float wanted = exfac * static_cast<float>(ncell);
  if (wanted > static_cast<float>(max_peaks)) {
    set_error(lumbrix_error, lumbrix_error_message, "EXFAC x NCELL = ", static_cast<long>(wanted),
              " peaks: the peak list holds at most ", max_peaks);
    return false;
  }
  return true;
}

}  // namespace

namespace {

constexpr const char* result_ext[] = {".FAS", ".MAP", ".PKS", ".ZVT"};
// The scratch files of a run: made and removed by the run itself.
constexpr const char* work_files[] = {"E.TMP", "ESORT.TMP", "RO.TMP", "SOL.TMP", "FOU.TMP", "PKS.TMP"};
// The reflection work files, which stay after a run for the person to look
// at: each is written into the run's own temporary of it and replaces the
// earlier run's file only with the results, so that a run that is stopped
// or fails keeps the earlier ones whole (a run that writes none of them, the
// other kind of data, leaves none behind).
constexpr const char* data_files[] = {"LUMXASI.HKL", "LUMXEXT.HKL", "LUMXASI.POW"};

}  // namespace

bool neteja(int mode, const std::string& job) {
  if (mode == 1) {
    // The listing is a result of the run: one its owner protected stops the
    // run before it is removed.
    run_note_result(job + ".LPT", false);
    for (const char* f : data_files)
      if (!unit_keep_earlier(f)) {  // the run's end keeps every earlier file
        set_error(lumbrix_error, lumbrix_error_message, "Cannot write the work file ", unit_failure().path, ": ",
                  unit_failure().reason);
        return false;
      }
    std::remove((job + ".LPT").c_str());
  }
  // The results are named to the units only once this run's input has been
  // read whole; from then on the run writes them into its own temporaries.
  if (mode == 3) {
    for (const char* ext : result_ext)
      if (!unit_keep_earlier(job + ext)) {
        unit_restore_earlier();
        // The result, or its temporary when that is what is in the way.
        set_error(lumbrix_error, lumbrix_error_message, "Cannot write the result ", unit_failure().path, ": ",
                  unit_failure().reason);
        return false;
      }
    return true;
  }
  for (const char* f : {"E.TMP", "ESORT.TMP", "RO.TMP", "SOL.TMP", "FOU.TMP", "PKS.TMP"}) std::remove(f);
  return true;
}

namespace {

// The process number written in the lock file (0: none).
long lock_holder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(buf, nullptr, 10);
}

long lock_holder() {
  const int fd = ::open(lock_name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const long pid = lock_holder(fd);
  ::close(fd);
  return pid;
}

}  // namespace

directory_lock lock_directory(int* error) {
  directory_lock lock;
  if (error) *error = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(lock_name, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (error) *error = errno;
      return lock;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return lock;
    }
    // The file may have been removed by the run that held it: the lock
    // counts only on the file that is still there.
    struct stat a {}, b {};
    if (::fstat(fd, &a) == 0 && ::stat(lock_name, &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
      lock.fd = fd;
      // A process number in it: the lock of a run that was stopped (a kill
      // the run could not answer), whose scratch files are left too (its
      // temporaries of the reflection work files are removed, each named,
      // where the run names them; the earlier run's files stay).
      const long stale = lock_holder(fd);
      if (stale > 0) {
        console(ffmt("(A)", " => " + std::string(lock_name) + " was left by a run that was stopped (process " +
                                std::to_string(stale) + "): taken over"));
        for (const char* f : work_files)
          if (::unlink(f) == 0) console(ffmt("(A)", " => Removed " + std::string(f) + ", left by that run"));
      }
      // This run's process number, for a second run to name.
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
      }
      return lock;
    }
    ::close(fd);
  }
  return lock;
}

void unlock_directory(directory_lock& lock) {
  if (lock.fd < 0) return;
  ::unlink(lock_name);
  ::close(lock.fd);
  lock.fd = -1;
}

namespace {

void wait_for_enter() {
  console(" => Press <CR> to finish ... ");
  unit_flush(unit_stdout);
  std::string line;
  unit_read_line(unit_stdin, line);
}

}  // namespace

bool run_data_steps(const std::string& job, bool& go_on) {
  go_on = true;
  if (!read_control(job_file(job, ".CDR"))) return false;
  const std::string data_path = job_file(job, powd.IPOW == 1 ? ".POW" : ".HKL");
  // Atoms sought: the cell content without hydrogen.
  if (srch.NCELL < 0) {
    srch.NCELL = 0;
    for (int t = 0; t < sca.NTYPE; ++t)
      if (sca.IZAT[static_cast<std::size_t>(t)] != 1) srch.NCELL += sca.NZCELL[static_cast<std::size_t>(t)];
  }
  mainp.IHEAVY = 1;
  for (int t = 2; t <= sca.NTYPE; ++t)
    if (sca.IZAT[static_cast<std::size_t>(t - 1)] > sca.IZAT[static_cast<std::size_t>(mainp.IHEAVY - 1)])
      mainp.IHEAVY = t;
  if (mainp.KARLE == 1) {
    if (!model()) return false;
    if (ftag.FKARLE < 0) ftag.FKARLE = powd.IPOW == 0 ? 0.3333f : 0.95f;
  }
  if (mainp.IFOU == 1) {
    if (powd.IPOW == 1) {
      console(free_fmt("IFOU=1 is only active in SC mode !!"));
      go_on = false;
    } else {
      if (!model()) return false;
      posi.NAT = atom.NATOM;
      for (std::size_t i = 0; i < static_cast<std::size_t>(atom.NATOM); ++i) {
        posi.IPTYP[i] = atom.IATYP[i];
        posi.XP[i] = atom.XA[i];
        posi.YP[i] = atom.YA[i];
        posi.ZP[i] = atom.ZA[i];
        posi.OCP[i] = atom.OCA[i];
        posi.HP[i] = 1.0f;  // the solution output divides the heights out again
      }
      ftag.NSET = 1;
      mainp.CCTLV = 0;
      mainp.CC = 0;
    }
  }
  cdr = {};
  if (go_on) {
    const bool sc = powd.IPOW == 0;
    if (mainp.IPROJ == 1) {
      mainp.NITER = 1;
      mainp.RVMIN = 0.5f;
    }
    if (mainp.NITER == 0) mainp.NITER = 1;
    if (mainp.NITER == -1) mainp.NITER = sc ? 10 : 1;
    if (srch.EXFAC == -1.0f) srch.EXFAC = sc ? 1.2f : 1.0f;
    if (ftag.NSET < 1) ftag.NSET = sc ? 25 : 50;
    if (ftag.ELIM < 0) ftag.ELIM = sc ? 1.35f : 1.15f;
    if (enrm.IHKL == 1) enrm.FACDF *= 2.0f;
    if (!peak_capacity_ok()) return false;
  }
  if (go_on && powd.IPOW == 1) {
    // Powder: the resolution limit is that of the file, or DSFOU with IBFOU = 1.
    enrm.DSDM = enrm.DSFOU;
    float dmin = 0;
    if (!xecpow(job, dmin)) return false;
    if (!(dmin < 10000.0f)) {  // no line
      set_error(lumbrix_error, lumbrix_error_message, "The reflection file ", data_path, " holds no reflection");
      return false;
    }
    enrm.DMIN = dmin;
    if (powd.IBFOU == 1 && enrm.DSFOU != 0 && enrm.DMIN < enrm.DSFOU) enrm.DMIN = enrm.DSFOU;
    if (enrm.DSFOU < enrm.DMIN) enrm.DSFOU = enrm.DMIN;
    if (sca.IBO == 1 && !scapow(enrm.DMIN)) return false;
    if (!epow()) return false;
  } else if (go_on) {
    std::vector<hkl_record> data;
    if (!read_hkl(data_path, data)) return false;
    if (data.empty()) {
      set_error(lumbrix_error, lumbrix_error_message, "The reflection file ", data_path, " holds no reflection");
      return false;
    }
    float s2max = 0;
    for (const auto& r : data) s2max = std::max(s2max, stl2(r.h, r.k, r.l));
    if (!(s2max > 0)) {
      set_error(lumbrix_error, lumbrix_error_message, "The reflection file ", data_path, " holds only (0 0 0)");
      return false;
    }
    enrm.DMIN = 0.5f / std::sqrt(s2max);
    if (!xecref(job, s2max, static_cast<int>(data.size()) + 5000)) return false;
    if (enrm.DSDM == 0 && enrm.DSFOU == 0) {
      enrm.DSDM = enrm.DSFOU = enrm.DMIN;
    } else if (enrm.DSDM == 0) {
      enrm.DSDM = enrm.DSFOU;
    } else if (enrm.DSFOU == 0) {
      enrm.DSFOU = enrm.DMIN;
    }
    if (enrm.DSFOU < enrm.DMIN) enrm.DSFOU = enrm.DMIN;
    if (enrm.DSDM < enrm.DMIN) enrm.DSDM = enrm.DMIN;
    const float d = enrm.DSFOU;
    if (!scala(d)) return false;
    if (!enorm()) return false;
  }
  if (go_on && ftag.BINIT == 0) ftag.BINIT = 1.0f / static_cast<float>(ftag.NSET + 1);
  return true;
}

bool set_loop(const std::string& job, set_result& out) {
  out = set_result{};
  const float step = 1.0f / static_cast<float>(ftag.NSET + 1);
  float x = ftag.BINIT;
  const bool fourier_mode = mainp.IFOU == 1;
  const bool powder = powd.IPOW == 1;
  float seed = 0, cc = mainp.CC, negd = 0, cendev = 0;
  int ncycle = 0;
  for (int kset = 1; kset <= ftag.NSET; ++kset, x += step) {
    if (!fourier_mode) {
      console(free_fmt(std::string(54, '-')));
      console(free_fmt("  "));
      console(free_fmt(" SET NUMBER = ", kset));
      seed = static_cast<float>(nint(x * 1000000.0f)) * 0.000001f;
      if (!(powder ? refpw(job, seed, cc, ncycle, kset, negd, cendev) : refsc(job, seed, cc, ncycle, kset, negd, cendev)))
        return false;
      console(ffmt("(A)", "      NSET      CC       SEED   NCYCLE NEG-D CENDEV"));
      console(ffmt("(I10,F11.3,F12.7,I5,F7.3,F7.1)", kset, cc, seed, ncycle, negd, cendev));
    }
    mainp.CC = cc;
    mainp.SEED = seed;
    int iter = 0, ne = 0;
    // A set that is not recycled shows 10000 in both R columns.
    float r = 10000.0f, r1 = 10000.0f, rall = 10000.0f;
    if (cc >= mainp.CCTLV) {
      console(free_fmt(" "));
      console(free_fmt("  FOURIER RECYCLING:"));
      for (iter = 1; iter <= mainp.NITER; ++iter) {
        if (!(fourier_mode && iter == 1)) {
          if (!fft3d(job)) return false;
          if (kset == srch.NMAP && iter == mainp.NITER && !output(job)) return false;
          if (!search(mainp.IHEAVY, out.NFOUND)) return false;
          for (int i = 0; i < posi.NAT; ++i) posi.OCP[static_cast<std::size_t>(i)] *= posi.HP[static_cast<std::size_t>(i)];
          const int keep = mainp.METAL + mainp.MEDIUM;
          if (keep > 0 && iter == 1) posi.NAT = std::min(posi.NAT, keep);
        }
        if (powder) {
          // R over the strong reflections and over the groups; one without
          // a denominator is the worst value and no solution.
          if (!wfoupw(r, mainp.ETRUNC, rall, job)) return false;
          ne = wfoupw_last.rval_defined ? wfoupw_last.nstrong : 0;
        } else if (!wfc012(r, mainp.ETRUNC, ne, job)) {
          return false;
        }
        if (iter == 1) r1 = r;
        console(free_fmt(" ITER=", iter, " R[%]=", r, " NAT=", posi.NAT));
        // Only a set that gave coefficients can be a solution.
        const bool below = ne > 0 && r < mainp.RVMIN;
        if (mainp.IRVOUT == 1 && below) {
          // A given model below RVMIN at its first iteration, which makes no
          // map: the map of its phases is made for the output.
          if (fourier_mode && iter == 1 && !fft3d(job)) return false;
          if (!output(job)) return false;
        }
        std::remove(fou_file.c_str());
        if (mainp.IRVOUT == 1 && below) break;
      }
      if (iter > mainp.NITER) iter = mainp.NITER;
    }
    lpt(ffmt("(I6,F8.3,2F9.2,3I6,F12.7,F8.3,F7.3)", kset, cc, r1, powder ? rall : r, posi.NAT, ncycle, iter, seed,
             negd, cendev));
    out.sets = kset;
    if (ne > 0 && r < mainp.RVMIN) {
      out.solved = true;
      out.KSET = kset;
      out.R = r;
      out.ITER = iter;
      out.NE = ne;
      return true;
    }
  }
  return true;
}

bool solution_output(const std::string& job, const set_result& found) {
  const std::string pks = job + ".PKS", tmp = pks + ".new";
  if (geom.ICONN == 1) connec();
  std::string text = ffmt("(A80)", std::string(cella.TITLE.view())) + ffmt("(I8)", posi.NAT);
  std::string s = ffmt("(78('-'),/,A,/)", "    PEAK SEARCH:");
  s += ffmt("(/,5X,A,I6,A,F12.6,A,I8,/)", "SOLUTION N. ", found.KSET, "  R =", found.R, "  ITERATIONS=", found.ITER);
  s += ffmt("(5X,A,I8,F10.2)", "NUMBER OF E AND CUT-OFF VALUE", found.NE, mainp.ETRUNC);
  s += ffmt("(5X,A,I4,A,I4,A,I4)", "NUMBER OF GRID POINTS   NX=", srch.NX, " NY=", srch.NY, " NZ=", srch.NZ);
  s += ffmt("(5X,A,F6.2)", "GRID SPACING IS APPROXIMATELY (ANGS.) ", srch.GRID);
  s += ffmt("(5X,A,I7,A,I7,/,5X,A,I7)", "ATOMS IN THE UNIT CELL SOUGHT: ", srch.NCELL, "; FOUND:", found.NFOUND,
            "N.ATOMS IN ASYMMETRIC UNIT:", posi.NAT);
  s += ffmt("(5X,A,E12.5,/,5X,A,E12.5)", "RO MAX IN FOURIER-SYNTHESIS ", srch.ROMAX, "RO STANDARD DEVIATION       ",
            srch.ROSIG);
  s += ffmt("(5X,A,E12.5)", "RO AVERAGE ", srch.ROAVE);
  s += ffmt("(5X,A,F6.2)", "MINIMUM INTERPEAK DISTANCE (Angs): ", srch.PEQ);
  s += ffmt("(/,5X,A,/,24X,A,/,9X,A,4X,A,8X,A,8X,A,7X,A)", " ATOMS FOUND ", "FRACTIONAL COORDINATES ", "  NR HEIGHT",
            "X", "Y", "Z", "MULT  ");
  for (int i = 0; i < posi.NAT; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const int height = nint(1000.0f * posi.HP[u]);
    if (posi.HP[u] != 0.0f) posi.OCP[u] /= posi.HP[u];
    text += ffmt("(I5,4F8.4,I8)", posi.IPTYP[u], posi.XP[u], posi.YP[u], posi.ZP[u], posi.OCP[u], height);
    s += ffmt("(9X,I4,I7,4F9.4)", i + 1, height, posi.XP[u], posi.YP[u], posi.ZP[u], posi.OCP[u]);
  }
  lpt(s);
  // The peak file is replaced only now, through a temporary.
  if (!replace_file(pks, text)) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot write the peak file ", pks, write_reason());
    return false;
  }
  if (!vistalon(job)) return false;
  entorn();
  return true;
}

namespace {

// The run after the lock is taken; returns 0 or 1 and leaves the listing
// closed; solved tells whether a set was a solution.
int run_locked(const std::string& job, const std::tm& start, bool& solved) {
  solved = false;
  auto refuse = [&]() {
    const std::string message(lumbrix_error_message.trimmed());
    console(ffmt("(A)", " => " + message));
    if (lpt_unit > 0) {
      lpt(ffmt("(/,1X,78('*'),/,A,/,1X,78('*'))", " => " + message));
      unit_close(lpt_unit);
      lpt_unit = 0;
    }
    return 1;
  };

  // Everything is checked before anything is removed: the control file must
  // read to the end of its namelist and the data file must exist.
  reset_records();
  lpt_unit = 0;
  const std::string cdr_path = job_file(job, ".CDR");
  if (!file_exists(cdr_path)) {
    if (unit_input_is_no_file(cdr_path)) return 1;  // said for what it is
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", job, ".CDR does not exist");
    return refuse();
  }
  if (!read_control(cdr_path) || !peak_capacity_ok()) return refuse();
  const char* data_ext = powd.IPOW == 1 ? ".POW" : ".HKL";
  const std::string data_path = job_file(job, data_ext);
  if (!file_exists(data_path)) {
    if (unit_input_is_no_file(data_path)) return 1;
    set_error(lumbrix_error, lumbrix_error_message, "The data file ", job, data_ext, " does not exist");
    return refuse();
  }
  // No result over an input (a result name that is a link to, or another
  // name of, the control or the data file): checked before the listing
  // and the work files are touched (the model is read from the control file).
  run_note_input(cdr_path);
  run_note_input(data_path);
  run_note_result(job + ".LPT", false);
  for (const char* ext : result_ext) run_note_result(job + ext, false);

  if (!neteja(1, job)) return refuse();
  reset_records();
  const int lun = unit_find_free(10);
  errno = 0;
  if (lun < 0 || !unit_open_file(lun, job + ".LPT", unit_status::replace, unit_action::write)) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot create the listing ", job, ".LPT", write_reason());
    return refuse();
  }
  lpt_unit = lun;
  lpt(ffmt("(1X,78('+'),/,12X,A)", " LUMBRIX:CRYSTAL STRUCTURE SOLUTION WITH S-FFT FROM XRD"));
  lpt(ffmt("(13X,A)", "direct methods with the origin-free modulus sum function and S-FFT"));
  lpt(ffmt("(33X,A,I2,A,I2,A,I4,A,I2,A,I2,A,I2)", "date is ", start.tm_mday, "-", start.tm_mon + 1, "-",
           start.tm_year + 1900, " at ", start.tm_hour, ":", start.tm_min, ":", start.tm_sec));
  lpt(ffmt("(1X,78('+'),/)"));

  bool go_on = true;
  if (!run_data_steps(job, go_on) || !neteja(3, job)) return refuse();
  if (go_on) {
    std::string s = ffmt("(78('-'),/,/,4X,A,A,/)", "PHASE REFINEMENT WITH THE ORIGIN-FREE ", "MODULUS SUM FUNCTION:");
    if (powd.IPOW == 1)
      s += ffmt("(3X,A,5X,A,5X,A,2X,A,4X,A,3X,A)", "SET", "CC", "R_LARGE", "R_ALL   NPKS NCYCLE NITER", "SEED",
                "NEG.-RO CENDEV");
    else
      s += ffmt("(3X,A,5X,A,5X,A,4X,A,4X,A,3X,A)", "SET", "CC", "R_INI", "R_END   NPKS NCYCLE NITER", "SEED",
                "NEG.-RO CENDEV");
    lpt(s);
    set_result found;
    if (!set_loop(job, found)) return refuse();
    if (found.solved && !solution_output(job, found)) return refuse();
    solved = found.solved;
  }
  // Every path of the run ends with the copy of the control file.
  if (!cdrplot(job)) return refuse();
  const std::tm end = now_local();
  lpt(ffmt("(/,78('+'),/,5X,A,I10,A,/,78('+'))", "END OF LUMBRIX -- elapsed time:",
           static_cast<int>(clock_minutes(end) - clock_minutes(start)), "min."));
  const int listing = lpt_unit;
  lpt_unit = 0;
  if (!unit_close_checked(listing)) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot write the listing ", job, ".LPT: ", unit_failure().reason);
    return refuse();
  }
  return 0;
}

}  // namespace

int lumbrix_run(std::string job) {
  if (job.empty()) {
    console(" => Please enter the code of file (<CR>='LUMX'):");
    unit_flush(unit_stdout);
    std::string answer;
    unit_read_line(unit_stdin, answer);
    job = std::string(trim_both(answer));
    if (job.empty()) job = "LUMX";
  }
  if (job.size() > 256) job.resize(256);
  job = normal_path(job);
  const std::tm start = now_local();

  console(free_fmt(" " + std::string(53, '=')));
  console(free_fmt(" LUMBRIX:CRYSTAL STRUCTURE SOLUTION WITH S-FFT FROM XRD "));
  console(free_fmt("   direct methods with the origin-free modulus sum function"));
  console(free_fmt(" " + std::string(53, '=')));
  console(free_fmt("    "));

  int lock_error = 0;
  directory_lock lock = lock_directory(&lock_error);
  if (!lock.held()) {
    // Nothing is removed: the work files belong to the other run.
    if (lock_error != 0)
      console(ffmt("(A)", " => The lock file " + std::string(lock_name) + " cannot be created in this directory: " +
                              std::strerror(lock_error) + "; nothing was changed"));
    else {
      // The holder writes its number just after taking the lock: a run started
      // at the same instant may look before it is there.
      long holder = lock_holder();
      for (int k = 0; k < 50 && holder <= 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        holder = lock_holder();
      }
      console(ffmt("(A)", " => Another Lumbrix run is working in this directory (" + std::string(lock_name) +
                              " is locked" + (holder > 0 ? " by process " + std::to_string(holder) : "") +
                              "); nothing was changed"));
    }
    unit_run_ended(1);
    wait_for_enter();
    return 1;
  }
  // What a killed run left beside the results goes now, whatever becomes of
  // this run (its input may yet be refused).
  for (const char* ext : result_ext) unit_clear_leftovers(job + ext);
  // Ctrl-C: the work files, their temporaries and the lock go; the results
  // of an earlier run stay as they are.
  unit_remove_on_interrupt(lock_name);
  for (const char* f : work_files) unit_remove_on_interrupt(f);
  for (const char* ext : result_ext) unit_remove_on_interrupt(job + ext + ".new");
  // An earlier solution is replaced only by a run that finds one: a run
  // without a solution leaves the earlier set (.PKS and .ZVT with the .FAS
  // and .MAP beside them) as it was, and says so.
  const bool earlier_solution = file_exists(job + ".PKS");
  bool solved = false;
  int status = 1;
  try {
    status = run_locked(job, start, solved);
  } catch (const std::bad_alloc& e) {
    console(ffmt("(A)", memory_failure_line(e)));
    if (lpt_unit > 0) {
      lpt(ffmt("(/,1X,78('*'),/,A,/,1X,78('*'))", memory_failure_line(e)));
      unit_close(lpt_unit);
      lpt_unit = 0;
    }
    status = 1;
  }
  if (status == 0 && (solved || !earlier_solution)) {
    if (!unit_drop_earlier()) {
      // The results could not be put in place: every name keeps its earlier file.
      console(ffmt("(A)", " => The result " + unit_failure().path + " cannot be written: " + unit_failure().reason +
                              "; the files of earlier runs are kept"));
      status = 1;
    }
  } else if (status == 0) {
    // The earlier solution stays; the reflection work files of this whole
    // run go in place beside it, as the listing tells of them.
    for (const char* ext : result_ext) unit_restore_earlier(job + ext);
    if (!unit_drop_earlier()) {
      console(ffmt("(A)", " => The work file " + unit_failure().path + " cannot be written: " + unit_failure().reason +
                              "; the files of earlier runs are kept"));
      status = 1;
    } else {
      console(ffmt("(A)", " => No solution: no set reached R < RVMIN; the earlier solution is kept (" + job +
                              ".PKS and " + job + ".ZVT, with " + job + ".FAS and " + job + ".MAP, as they were)"));
    }
  } else {
    unit_restore_earlier();
  }
  // Lines of the control file passed over (each said above): input left out.
  if (status == 0 && cdr.passed_over > 0) {
    console(ffmt("(A,I3,A)", " => ", cdr.passed_over, " line(s) of the input passed over: see the warnings above"));
    status = 2;
  }
  // Settled: an interrupt from here on (Ctrl-C at the prompt) keeps it.
  unit_run_ended(status);
  neteja(2, job);
  for (const char* ext : result_ext) unit_keep_on_interrupt(job + ext + ".new");
  for (const char* f : work_files) unit_keep_on_interrupt(f);
  unit_keep_on_interrupt(lock_name);
  unlock_directory(lock);
  wait_for_enter();
  return status;
}

}  // namespace lumbrix
