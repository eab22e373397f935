// lumbrix_var: the state of one Lumbrix run, the sixteen records every step
// shares by name, the main program's own items, and the run's error state.
//
// Arrays are 0-based in the code: operator n of the listings is IROT[n - 1],
// atom type t is IZAT[t - 1]. Reals are single precision, as the program's
// arithmetic is defined in it.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error_state.h"
#include "base/fixed_text.h"

namespace lumbrix {

inline constexpr int max_operators = 48;
inline constexpr int max_types = 7;
inline constexpr int max_model_atoms = 3000;
inline constexpr int max_mask = 500;
inline constexpr int max_peaks = 3000;
inline constexpr int max_sublattice = 50;
inline constexpr int max_sorted = 8000;

// Atom types of the cell content, symmetry operators, reciprocal metric, scaling.
struct sca_record {
  int NTYPE = 0;
  std::array<int, max_types> IZAT{};
  std::array<int, max_types> NZCELL{};
  int NSYM = 0;
  int ICENT = 1;  // 1 non-centrosymmetric, 2 centrosymmetric (inversion implied)
  // IROT[n][i][j]: row i, column j of the rotation of operator n + 1.
  std::array<std::array<std::array<int, 3>, 3>, max_operators> IROT{};
  std::array<std::array<float, 3>, max_operators> TRANS{};
  std::array<float, 6> GSTAR{};
  float SK = 0.0f;
  float BO = 3.0f;
  int ISK = 1;
  int IBO = 1;
  int NSHELL = 5;
};

// Lattice type and lattice points.
struct xarxa_record {
  int LATT = 0;
  int NLAT = 0;
  std::array<std::array<float, 3>, 4> TLAT{};  // TLAT[k]: point k + 1
};

// The ABCS matrix and its inverse.
struct subcell_record {
  std::array<std::array<int, 3>, 3> MSUB{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<std::array<float, 3>, 3> TSUB{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// Fixed phases of the MASK block.
struct msk_record {
  float DSMSK = 0.25f;
  int NMASK = 0;
  std::array<std::int16_t, max_mask> IHMSK{}, IKMSK{}, ILMSK{}, IPMSK{};
  std::array<float, max_mask> FMSK{};
};

// Resolution limits and normalisation parameters (and what the normalisation finds).
struct enrm_record {
  float DMIN = 0.0f;
  float DSDM = 0.0f;
  float DSFOU = 0.0f;
  int IPARI = 1;
  float FACDF = 2.0f;
  int IHKL = 0;
  int IFFORM = 0;
  float E2DM = 0.0f;
  int IHMAX = 0, IKMAX = 0, ILMAX = 0;
  float EAVE = 0.0f, E2AVE = 0.0f, ELAVE = 0.0f, EWAVE = 0.0f;
};

// Phase-set and normalisation parameters.
struct ftag_record {
  float BINIT = 0.0f;
  int NSET = -25;
  int NCICLE = -1;
  float ELIM = -1.35f;
  float ERATIO = -1.0f;
  int ITEST = 0;
  int NFREQ = 0;
  float DELSF = 0.0003f;
  float FKARLE = -1.0f;
  int NLARGE = 0;
  int NWEAK = 0;
};

// Powder framework option.
struct frame_record {
  int IZEO = 0;
  float BNDMIN = 2.5f;
  float BNDMAX = 3.4f;
  int IPRIM = 1;
  int IDARR = -1;
  float HBRID = 0.5f;
};

// Map grid and peak search.
struct srch_record {
  int NCELL = -1;
  float GRID = 0.3333f;
  float PEQ = 0.3333f;
  int NMAP = 1;
  float EXFAC = -1.0f;
  int NX = 0, NY = 0, NZ = 0;
  float ROMAX = 0.0f, ROAVE = 0.0f, ROSIG = 0.0f;  // statistics of the last map
};

// Peak environment and connectivity.
struct geom_record {
  int IDIST = 0;
  int IANG = 0;
  int ICONN = 0;
  float SEPMIN = 1.2f;
  float SEPMAX = 1.75f;
  int IFIRST = 1;
  int ILAST = 0;
};

// Powder path.
struct powd_record {
  int IPOW = 0;
  int IRODM = 1;
  int IBFOU = 0;
  float ROCUTL = 0.5f;
  float ROCUTH = 15.0f;
  int ICMIN = 0;
  int IPICUP = 2;
  int NFOCUS = 0;
  // What the powder normalisation finds: overlapped and medium reflections of
  // the class lists, and the last group kept whole within DSFOU.
  int NOVL = 0;
  int NMED = 0;
  int NGROUP = 0;
};

// Partial structure of the MODE block.
struct atom_record {
  int NATOM = 0;
  std::vector<int> IATYP = std::vector<int>(max_model_atoms);
  std::vector<float> XA = std::vector<float>(max_model_atoms);
  std::vector<float> YA = std::vector<float>(max_model_atoms);
  std::vector<float> ZA = std::vector<float>(max_model_atoms);
  std::vector<float> OCA = std::vector<float>(max_model_atoms);
};

// Title and unit cell.
struct cella_record {
  text<80> TITLE;
  std::array<float, 6> CELPAR{};
  float VOL = 0.0f;
};

// Reflection arrays of the phase refinement: indices, E and whole-degree phases.
struct eref_record {
  std::vector<std::int16_t> IHR, IKR, ILR, IPHR;
  std::vector<float> ER;
};

// Peak list.
struct posi_record {
  int NAT = 0;
  std::vector<int> IPTYP = std::vector<int>(max_peaks);
  std::vector<float> XP = std::vector<float>(max_peaks);
  std::vector<float> YP = std::vector<float>(max_peaks);
  std::vector<float> ZP = std::vector<float>(max_peaks);
  std::vector<float> OCP = std::vector<float>(max_peaks);
  std::vector<float> HP = std::vector<float>(max_peaks);
};

// sin(i degrees) for i = -359..450; cos(i) is sin(i + 90).
struct sctab_record {
  std::array<float, 810> SINTAB{};
  float sin_deg(int i) const { return SINTAB[static_cast<std::size_t>(i + 359)]; }
  float cos_deg(int i) const { return SINTAB[static_cast<std::size_t>(i + 449)]; }
};

// Sub-lattice points of the unit cell.
struct sublatt_record {
  int NSUBL = 0;
  std::array<std::array<float, 3>, max_sublattice> SUBPT{};
};

// Items of the namelist kept by the main program.
struct main_items {
  int KARLE = 0;
  int IFOU = 0;
  float CCTLV = 0.0f;
  int NITER = -1;
  float ETRUNC = 0.7f;
  float RVMIN = 30.0f;
  int IRVOUT = 0;
  int IPROJ = 0;
  int METAL = 0;
  int MEDIUM = 0;
  float RMETMIN = 0, RMETMAX = 0, RMEDMIN = 0, RMEDMAX = 0, RLIGMIN = 0, RLIGMAX = 0;
  // The run's own state.
  int IHEAVY = 1;  // atom type of the largest atomic number
  float CC = 0.0f;
  float SEED = 0.0f;
};

inline sca_record sca;
inline xarxa_record xarxa;
inline subcell_record subcell;
inline msk_record msk;
inline enrm_record enrm;
inline ftag_record ftag;
inline frame_record frame;
inline srch_record srch;
inline geom_record geom;
inline powd_record powd;
inline atom_record atom;
inline cella_record cella;
inline eref_record eref;
inline posi_record posi;
inline sctab_record sctab;
inline sublatt_record sublatt;
inline main_items mainp;

// Listing unit of the run (0 when no listing is open: the steps then write nothing).
inline int lpt_unit = 0;

// Every record back to its initial values (a new run).
void reset_records();

// Error state of the program's steps: a failing step raises it and returns
// false; the run sequence writes the message and ends the run.
inline thread_local bool lumbrix_error = false;
inline thread_local text<300> lumbrix_error_message;

// Writes text to the listing when one is open.
void lpt(const std::string& s);

// NINT: nearest whole number, halves away from zero.
inline int nint(float x) { return static_cast<int>(std::lround(x)); }
inline int nint(double x) { return static_cast<int>(std::lround(x)); }

}  // namespace lumbrix
