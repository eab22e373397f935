// bextral: the dichotomy indexing core of Bextral: the search state shared by
// every search and by the refinement, the cell conversions, the comparison of
// solutions, the reduced cell and the refinement, scoring and report of a
// candidate cell (affpar).
//
// All reals are single precision and every real-to-integer conversion of the
// searches truncates toward zero, as the program has always computed them.
// Arrays are indexed from 1 (slot 0 is unused), so that the procedures read as
// their algorithms are written.
//
// The records of the search state keep their historical names; they live in
// one context object, `dichotomy_state`, that every procedure takes.
#pragma once
#include <cstdint>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include "base/fortran_format.h"
#include "indexing/dichotomy/bextral_mods.h"

// The stop request of base/parallel_runner.h (declared here: that header's
// names clash with Qt's keywords in the window tests that include this one).
bool run_stop_requested();

namespace bextral {

constexpr int max_lines = 150;  // capacity of every per-line array
constexpr int max_cand = 200;   // candidate triples per line and level
constexpr int n_levels = 8;     // dichotomy levels 1..7, refinement level 8
constexpr int max_solut = 100;  // stored solutions
constexpr int max_solutions = 30;  // solutions counted before the run stops
constexpr float rejected = -1000.0f;  // fomm of a rejected candidate

// Crystal-system codes of the searches and of affpar.
enum system_code : int { cubic = 1, tetragonal = 2, hexagonal = 3, orthorhombic = 4, monoclinic = 5, triclinic = 6 };

// The main record: observed lines in their four forms, limits and constants.
struct dichotomy_common_t {
  float dobs[max_lines + 1]{};
  float qobs[max_lines + 1]{};
  int iqobs[max_lines + 1]{};
  float tthobs[max_lines + 1]{};
  float ddobs[max_lines + 1]{};
  float dqobs[max_lines + 1]{};
  int idqobs[max_lines + 1]{};
  float volmax = 0, vshlow = 0, vshhigh = 0;
  float dstep[8]{};
  float qscale = 0;
  float vmolfac = 0;
  float halfwave = 0;
  float rtod = 0, dtor = 0;
  int nlines = 0;
  int hmax5 = 0, hmax = 0, kmax5 = 0, kmax = 0, lmax5 = 0, lmax = 0;
  int idens = 0, ishell = 0;
  int hmaxall = 0, kmaxall = 0, lmaxall = 0;
  int iuin = 0, iulst = 0;
  int nimp1 = 0;
  int ntot = 0;
  float cpar[5]{};
  float tcell[7]{};
};

struct amaxdd_t { float amax = 0, dlim1 = 0, dlim2 = 0; };
struct jcount_t {
  int nsol = 0;
  float eps2th = 0;
  int nfirst = 0;
  float fommin = 0;
  float zero = 0;
  int izeroref = 0;
  float dqn = 0, dqall = 0;
  int inoref = 0;
};
struct i_optimiz_t { int ioptim = 0, nimpmax = 0; };
struct nbre_en_t { int tstart = 0; };
struct nkl_t { int nkl = 0; };
struct rec_t {
  float rcell[7]{};
  float dpar[8]{};
  int istage = 0;
};
struct solut_t {
  float sola[max_solut + 1]{}, solb[max_solut + 1]{}, solc[max_solut + 1]{};
  float solal[max_solut + 1]{}, solbe[max_solut + 1]{}, solga[max_solut + 1]{};
  int nsolst = 0;
};
struct err_t { float tolang = 0, tollen = 0; };
struct ddeeff_t { float dcross[4]{}; };
struct vmax_t { float v2max = 0, v2min = 0, v2lim = 0; int ivok = 0; };
struct vpi_t { float pi = 0; };
struct mono_t { float monoa = 0, monob = 0, monoc = 0; int monoflag = 0; float monolim = 0; };
struct monoc12_t { float dbeta7 = 0, lastbeta = 0; float corner6[5]{}; };

// Candidate index lists of the dichotomy levels.
struct baf_t {
  int nunind[n_levels + 1]{};
  int ncand[max_lines + 1][n_levels + 1]{};
  int hklc[max_lines + 1][max_cand + 1][n_levels + 1][4]{};  // line, candidate, level, component 1..3
  int ncalc = 0;
  float fomm = 0;
};

// Triclinic records (the triclinic search's own working state). A level box
// holds the six coefficients A..F (1..6) of the quadratic form as intervals,
// with their integer images INT(qscale*x); the D interval lives in the box too.
// The images are 64-bit: 64*INT(1e8*C) of (0 0 8) passes 2**31 for C > 0.336.
struct level_box { float lo[7]{}, hi[7]{}; std::int64_t ilo[7]{}, ihi[7]{}; };
struct a1a3_t { level_box box1, box2, box3; };  // levels 1, 2, 3
struct a5a7_t { level_box box5, box6, box7; };  // levels 5, 6, 7
struct amax_t {
  float alo = 0, bhi = 0, blo = 0;
  float dlo = 0, dhi = 0, amid = 0, bmid = 0;
};
struct iidd_t {
  int ivd = 0;
  float chi = 0;
  int npair = 0;
  float dlow[max_lines + 1]{}, dhigh[max_lines + 1]{}, qfirst[max_lines + 1]{};
};
struct tr_t {
  float tcross = 1.9829607f;
  int nsto = 0, nstored = 0;
  int ifin[7]{};
  int iva = 0, ivb = 0, ivc = 0, ive = 0, ivf = 0;
  float qrdb = 0, qrda = 0, qrdab = 0, qsab = 0, qrebc = 0;
  int irba = 0, irdb = 0, irda = 0, irdab = 0, irebc = 0;
  float ere = 0, erd = 0, esab = 0;
  float emax = 0, fmax = 0, cmin = 0, emin = 0, fmin = 0;
  level_box box4;  // level 4
};
constexpr int max_found = 100;  // entries of the found-cell list
struct aas_t {
  float stq[max_found + 1][7]{};
  float stcell[max_found + 1][7]{};
  float tolst[7]{};
  float step1[7]{};
  int nlev[9]{};
  float stepl[8][7]{};  // widths of levels 2..7
};
struct mt_t { int mtflag = 0; int nmt[max_lines + 1]{}; int hklmt[max_lines + 1][max_cand + 1][4]{}; };
struct n5_t { int n5a = 5, n5b = 6; };
struct bidon_t { level_box boxf; };  // the final box (level 8)
struct bidon3_t { int ifound = 0; };

// What the refinement keeps between its calls. On a worker of a parallel
// search `trial` is set: a candidate that would leave a mark (a report, a
// stored solution, the unrefined report of the first calls, the end of the
// run) is given up before it does, with `trial_hit` set, so that the
// program's thread refines it; every other rejection is the one the program's
// thread would make, and leaves the state as it was.
struct affpar_memory {
  int ncalls = 0;
  bool trial = false;
  bool trial_hit = false;
  // With `trial`: a candidate that writes (a report, a solution) is refined
  // and written all the same, into the state's own listing, .ucp and window
  // lines, which the program's thread takes over in order; only the run's end
  // on too many solutions is still given up.
  bool written_on_trial = false;
};

// The whole search state of one run, with the window and the two result files.
// The F-free part of the Q range of the triples with h >= 1, l != 0 over the
// A to E bounds of a box (trihklb): along an F scan only F changes, so the
// boxes of a row share it. Keyed by those bounds and the index limits.
struct tri_f_cache {
  bool valid = false;
  std::int64_t lo[6]{}, hi[6]{};
  int lim[3]{};
  std::vector<int> h, k, l;
  std::vector<std::int64_t> pmin, pmax;
};

// The state's records but its large candidate lists: the small records of
// every search and of the refinement (a few tens of KB). A parallel triclinic
// search copies them whole to the thread that explores part of a box.
struct dichotomy_records {
  dichotomy_common_t c;
  amaxdd_t amaxdd;
  jcount_t jcount;
  i_optimiz_t i_optimiz;
  nbre_en_t nbre_en;
  nkl_t nkl_;
  rec_t rec;
  solut_t solut;
  err_t err;
  ddeeff_t ddeeff;
  vmax_t vmax;
  vpi_t vpi;
  mono_t mono;
  monoc12_t monoc12;
  aas_t aas;
  amax_t amax;
  iidd_t iidd;
  a1a3_t a1a3;
  a5a7_t a5a7;
  tr_t tr;
  n5_t n5;
  bidon_t bidon;
  bidon3_t bidon3;
  affpar_memory affpar_mem;
};

struct dichotomy_state : dichotomy_records {
  baf_t baf;  // the candidate lists of every level (4 MB)
  mt_t mt;    // the first level's lists kept along an F scan
  tri_f_cache fcache_short, fcache_long;  // trihklb's two passes
  // On the worker that runs on the program's thread during a parallel search:
  // the program's own state, for the triclinic stage's progress lines.
  dichotomy_state* tri_main = nullptr;

  windows_module win;  // the window lines, the end box and the copies of the input
  std::string ind;     // listing .ind, as written so far
  std::string ucp;     // condensed results .ucp, as written so far
  // Clock in hundredths of a second (the program's own; tests fix it).
  int (*clock)() = nullptr;
};

// A fresh state: every record zero, as at program start.
std::unique_ptr<dichotomy_state> new_dichotomy_state();

// The run's clock in hundredths of a second (the state's own when it has one).
int clock_now(const dichotomy_state& st);

// One line of the formatter, without its line end.
template <class... Args>
std::string fline(std::string_view layout, const Args&... args) {
  std::string s = ffmt(layout, args...);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Listing and condensed-result writers: one line each (the text, then "\n").
void write_ind(dichotomy_state& st, std::string_view line);
void write_ucp(dichotomy_state& st, std::string_view line);

// Cell conversions. `pasaje` converts rec.dpar into rec.rcell for the system
// (a direct cell into the reciprocal one, and reciprocal values back); an
// impossible cell sets fom = -1000, nsol -= 1 and ierr = 1.
void pasaje(dichotomy_state& st, int system, int npar, float& fom, int& nsol, int& ierr);
// Arc cosine (radians) that snaps arguments within 1e-4 of +1 or -1; arguments
// further outside [-1, 1] are clamped.
float acosr(const dichotomy_state& st, float x);
// Whether a box of the six quadratic-form coefficients may hold a cell inside
// the volume limits of st.vmax: result in st.vmax.ivok (0 may, -1 reject).
void volume(dichotomy_state& st, float alo, float blo, float clo, float dlo, float elo, float flo,
            float ahi, float bhi, float chi, float dhi, float ehi, float fhi);
// The Gram determinant G of the reciprocal metric A..F over 4 (the volume
// test's bound on 1/V^2), and two steps of that test, shared with the test of
// a row of boxes: gmax raised
// to G's stationary values in D (from E and F) and in E (from D and F) at the
// other two's bounds ds, es, fs (the A, B, C highs); and the verdict on the
// bounds gmax, gmin of G (true: rejected).
float gdet(float a, float b, float c, float d, float e, float f);
float volume_stationary(float gmax, float ahi, float bhi, float chi, const float* ds, const float* es, const float* fs);
bool volume_rejected(const vmax_t& v, float gmax, float gmin);
// Pairs of lines that can be (h k 0) and (h -k 0): candidate D ranges in st.iidd.
void relspe(dichotomy_state& st);

// Whether two cells are one lattice with edges in another order (same = 1).
void cmp_cel(const dichotomy_state& st, float a1, float b1, float c1, float alpha1, float beta1, float gamma1,
             float a2, float b2, float c2, float alpha2, float beta2, float gamma2, int& same);

// The reduced cell of a refined monoclinic or triclinic cell, with its volume.
void reduimai(const dichotomy_state& st, float a, float b, float c, float alpha, float beta, float gamma,
              float& ar, float& br, float& cr, float& alphar, float& betar, float& gammar, float& vr);

// Refines the candidate cell of a search, scores it, compares it with the
// solutions already found and reports it (listing, .ucp, window). On return
// baf.fomm is the M(N) of an accepted solution or -1000 for a rejected one.
void affpar(dichotomy_state& st, int system, int npar);

// The edge searches. Each scans its first-level intervals (0.4 A) from the
// lower bounds given, halves every kept box six times and hands every box kept
// at the seventh level to affpar; the companions build (level 1) or narrow
// (levels 2 to 7) the candidate triples of every line for a box, with the Q
// coefficients INT(qscale/x**2) of its lower and upper edges.
void cubique(dichotomy_state& st, float amin, float amax, int nint1);
void cudhkl(dichotomy_state& st, std::int64_t qa1, std::int64_t qa2, int level);
void cudhkl1(dichotomy_state& st, std::int64_t qa1, std::int64_t qa2, int level);
// system <= 0 tetragonal, > 0 hexagonal.
void tethex(dichotomy_state& st, float xmin, int na, int nc, int system);
void tedhkl(dichotomy_state& st, std::int64_t qa1, std::int64_t qa2, std::int64_t qc1, std::int64_t qc2, int system,
            int level);
void tedhkl1(dichotomy_state& st, std::int64_t qa1, std::int64_t qa2, std::int64_t qc1, std::int64_t qc2, int system,
             int level);
void orthor(dichotomy_state& st, float astart, float bstart, float cstart, int na, int nb, int nc);
void ordhkl(dichotomy_state& st, std::int64_t qa1, std::int64_t qa2, std::int64_t qb1, std::int64_t qb2,
            std::int64_t qc1, std::int64_t qc2, int level);
void ordhkl1(dichotomy_state& st, std::int64_t qa1, std::int64_t qa2, std::int64_t qb1, std::int64_t qb2,
             std::int64_t qc1, std::int64_t qc2, int level);

// The monoclinic search on A = a sin(beta), B = b, C = c sin(beta) and beta
// (radians; note the order betahi, betalo), with its box record: the integer
// coefficients of the box's edges (1 the smaller, 2 the larger 1/x**2 term),
// the cross-term coefficients and the cosines v = cos(beta1), u = cos(beta2).
struct mono_box {
  std::int64_t qA1 = 0, qA2 = 0, qB1 = 0, qB2 = 0, qC1 = 0, qC2 = 0;
  std::int64_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
  float v = 0, u = 0, A1 = 0, A2 = 0, C1 = 0, C2 = 0;
};
void mono_qrange(const mono_box& b, int h, int k, int l, float qscale, std::int64_t& qmin, std::int64_t& qmax);
void modhkl(dichotomy_state& st, const mono_box& b, int level);
void modhkl1(dichotomy_state& st, const mono_box& b, int level);
void monoc1(dichotomy_state& st, float astart, int na, int nb, float cstart, int nc, float betahi, float betalo,
            float bstart);

// The triclinic search on the six coefficients A..F of the quadratic form,
// for one volume shell [vlow, vhigh] (vhigh is lowered to volmax after each
// attempt). Fourteen hypotheses on the first two lines set the domain; each
// is searched by dichotomy: levels 1 to 4 (triclini2), levels 5 to 7, the
// final subdivision of the coefficients not halved and the hand-over of the
// candidates to affpar (triclini3). The index tests take the integer images of
// a box (1..6 = A..F): trihkl generates every triple of a first-level box and
// keeps those with h*l = 0 for the next boxes of the same F scan, which
// trihklb completes with the triples with h >= 1 and l != 0; trihkl1 narrows
// the lists of level - 1 into level.
void triclini1(dichotomy_state& st, float vlow, float& vhigh);
void triclini2(dichotomy_state& st);
void triclini3(dichotomy_state& st);
void trihkl(dichotomy_state& st, const std::int64_t* ilo, const std::int64_t* ihi);
void trihklb(dichotomy_state& st, const std::int64_t* ilo, const std::int64_t* ihi);
void trihkl1(dichotomy_state& st, const std::int64_t* ilo, const std::int64_t* ihi, int level);
// Bounds of Q(hkl) over a box of integer images (1..6 = A..F).
void tri_qrange(const std::int64_t* ilo, const std::int64_t* ihi, int h, int k, int l, std::int64_t& qmin,
                std::int64_t& qmax);
// volume() over the boxes of one first-level F scan (A..E of lo and hi fixed,
// 1..5): start() once per scan, then rejects() per F box gives volume()'s
// verdict (ivok == -1) with the window and ceiling of v.
struct tri_row_volume {
  void start(const float* lo, const float* hi);
  bool rejects(const vmax_t& v, float flo, float fhi) const;

 private:
  float alo = 0, blo = 0, clo = 0, dlo = 0, elo = 0, ahi = 0, bhi = 0, chi = 0, dhi = 0, ehi = 0, emin = 0, emax = 0;
  float g_alo_clo = 0, abc_hi = 0, abc_lo = 0, emin_dlo = 0, eea_hi = 0, ddc_hi = 0, eea_lo = 0, ddc_lo = 0;
  bool inner_de = false;
  float aee_hi[2]{}, aee_lo[2]{}, cdd_hi[2]{}, cdd_lo[2]{}, de[2][2]{}, f_de[2][2]{}, g_de[2][2]{};
};
// The level box of level 1..7, and the final box as level 8.
level_box& tri_box(dichotomy_state& st, int level);
// The domain of hypothesis hyp (1..14) for the current attempt: the generic
// bounds, then the hypothesis's windows, relations and flags (no search).
void tri_hypothesis(dichotomy_state& st, int hyp);
// The hypothesis tried at position 1..14 of the loop: lines kept in the order
// read (nkl 1), or a harmonic first line moved (nkl 0: the (200) readings first).
int tri_hypothesis_at(int nkl, int position);
// The direct cell a, b, c, alpha, beta, gamma (1..6) of the form q (1..6 =
// A..F); false when q is no positive form.
bool tri_direct_cell(const dichotomy_state& st, const float* q, float* cell);

// True once the run has been ended (fatal error, too many solutions): every
// caller returns to the program entry without further work. Also true when
// the user asked to stop the running calculation (the close box during work,
// base/parallel_runner.h): the searches end there and the run ends as usual,
// its listing and the solutions found so far written.
inline bool run_stopped(const dichotomy_state& st) { return st.win.stopped || run_stop_requested(); }

}  // namespace bextral
