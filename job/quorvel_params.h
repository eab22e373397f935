// quorvel_params: the refinement job held in memory (one per program), its
// four run-time dimensions and the work arrays sized from them.
//
// The job has a fixed-size part (7 patterns, 16 phases, 830 atoms, each a
// record of its own so that deleting or copying moves a whole record) and 48
// allocatable work arrays. Values carry the names of the words of the control
// file's comment lines; values without a word have plain descriptive names.
// Every table is indexed from 1 (job_array), as the control file counts.
//
// Units of the job: patterns p = 1..7 (NPATT in use), phases n = 1..16 (Nph in
// use), atoms 1..830 (the atoms of phase n follow those of phases 1..n-1),
// value slots k (222 per pattern, 350 per phase and pattern, 64 per atom).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "job/job_array.h"
#include "job/work_array.h"
#include "symmetry/crystallographic_symmetry.h"  // space_group
#include "text/crystal_types.h"                  // crystal_cell

// ==== LIMITS ====
inline constexpr int max_patterns = 7;
inline constexpr int max_phases = 16;
inline constexpr int max_atoms = 830;
inline constexpr int pattern_slots = 222;   // refinable values of a pattern
inline constexpr int profile_slots = 350;   // refinable values of a phase in a pattern
inline constexpr int atom_slots = 64;       // refinable values of an atom
inline constexpr int max_bkg_points = 200;  // the reader's limit; the table has room for one more
inline constexpr int max_excluded = 30;
inline constexpr int max_bkg_profiles = 10;
inline constexpr int max_scattering_sets = 16;
inline constexpr int max_command_lines = 20;
inline constexpr int max_phase_ops = 48;
inline constexpr int max_op_lines = 960;
inline constexpr int max_soft_constraints = 500;
inline constexpr int max_restraints = 30;
inline constexpr int max_prop_vectors = 48;
inline constexpr int max_domains = 24;
inline constexpr int max_sash = 50;
inline constexpr int max_density = 50;

// ==== DIMENSIONS ====
struct job_dimensions {
  int max_points = 70000;  // P: points per pattern
  int max_refl = 20000;    // R: reflections per pattern
  int max_params = 500;    // N: refined parameters
  int max_aux = 2024;      // T: TANN, TANN2, HSS and the rows of DERSTO
};

// ==== RECORDS ====

// One additional scattering-factor set of a pattern.
struct scattering_set {
  text<4> symbol;
  float Dfp = 0;   // Df'
  float Dfpp = 0;  // Df''
  int kind = 0;
  int npoints = 0;                 // points of a table (at most 59)
  job_array<float, 60> values{};   // analytic coefficients, or f of the table points
  job_array<float, 60> stl{};      // sin(theta)/lambda of the table points, then the end marker -100
};

struct excluded_region {
  float low = 0;
  float high = 0;
};

// Everything the job holds for one pattern.
struct pcr_pattern {
  // job line
  int Job = 0, Npr = 0, Nba = 0, Nex = 0, Nsc = 0, Nor = 0, Iwg = 0, Ilo = 0, Res = 0, Ste = 0, Uni = 0,
      Cor = 0, Anm = 0;
  int MORE = 0;        // 1 micro-absorption, 2 background profiles, 3 both
  int Iabscor = 0;     // absorption correction (time of flight); 4 with 2theta data: muR written negative
  int Nba_sign = 0;    // -1 when Nba was read negative, else 1
  int Ratio_sign = 0;  // 1 when Ratio was read negative
  // output flags
  int Ipr = 0, Ppl = 0, Ioc = 0, Ls1 = 0, Ls2 = 0, Ls3 = 0, Prf = 0, Ins = 0, Hkl = 0, Fou = 0, Ana = 0;
  // NPATT and W_PAT lines
  int refine_flag = 0;  // 1 refined, 0 excluded
  float W_PAT = 0;
  // instrument line
  float lambda1 = 0, Lambda2 = 0;
  float lambda_weight = 0;  // weight of lambda1 (1.0 after a read)
  float Ratio = 0;          // I(Lambda2)/I(lambda1)
  float Bkpos = 0, Wdt = 0, Cthm = 0, muR = 0, AsyLim = 0, Rpolarz = 0;
  // range line
  float Thmin = 0, Step = 0, Thmax = 0, PSD = 0, Sent0 = 0;
  // refinable values k = 1..222 with code words and parameter numbers
  job_array<float, pattern_slots> value{};
  job_array<float, pattern_slots> code{};
  job_array<int, pattern_slots> param{};
  // background points (heights in value 12 + i), excluded regions, scattering sets
  job_array<float, max_bkg_points + 1> bkg_pos{};
  job_array<excluded_region, max_excluded> excluded{};
  job_array<scattering_set, max_scattering_sets> scattering{};
  // further values
  float TwoThetaBank = 0;    // 2ThetaBank
  float fourier_window = 0;  // Window for Fourier filtering
  int n_bkg_profiles = 0;    // Number of profiles contributing to background
  float TwoTh1 = 0;          // 2Th1/TOF1
  float TwoTh2 = 0;          // 2Th2/TOF2
  // instrumental values of the resolution file; the file carries shifts to them
  float Zero_i = 0, Dtt1_i = 0, Dtt2_i = 0, Dtt1t_i = 0, Dtt2t_i = 0, xcross_i = 0, wcross_i = 0;
  float bank_i = 0;  // bank angle of the resolution file
  // Sig2_i .. Beta1t_i, irf_tof_min, irf_tof_max (accessors below)
  job_array<float, 16> irf_profile{};
  // work values of the refinement program, carried but never read here
  job_array<int, 8> work_int{};
  job_array<float, 8> work_real{};
  float work_factor = 0;  // the one work real of a new job that is 1.0

  // The time-of-flight profile values of the resolution file.
  float& Sig2_i() { return irf_profile(1); }
  float& Sig1_i() { return irf_profile(2); }
  float& Sig0_i() { return irf_profile(3); }
  float& Gamma2_i() { return irf_profile(4); }
  float& Gamma1_i() { return irf_profile(5); }
  float& Gamma0_i() { return irf_profile(6); }
  float& Alpha0_i() { return irf_profile(7); }
  float& Beta0_i() { return irf_profile(8); }
  float& Alpha1_i() { return irf_profile(9); }
  float& Beta1_i() { return irf_profile(10); }
  float& Alpha0t_i() { return irf_profile(11); }
  float& Beta0t_i() { return irf_profile(12); }
  float& Alpha1t_i() { return irf_profile(13); }
  float& Beta1t_i() { return irf_profile(14); }
  float& irf_tof_min() { return irf_profile(15); }
  float& irf_tof_max() { return irf_profile(16); }
};

// What a phase has in one pattern.
struct pcr_phase_pattern {
  int contrib = 0;  // 1 the phase contributes to the pattern
  int Irf = 0, Npr = 0, Jtyp = 0, Nsp_Ref = 0, Ph_Shift = 0;
  job_array<float, 20> pref_axes{};  // five axes (h, k, l, 1/d^2); Pr1..Pr3 are entries 1..3
  float Brind = 0, RMua = 0, RMub = 0, RMuc = 0;
  job_array<float, 6> pattern_cell{};  // a, b, c, alpha, beta, gamma
  job_array<float, profile_slots> profile_value{};
  job_array<float, profile_slots> profile_code{};
  job_array<int, profile_slots> profile_param{};
  float R_Bragg = 0;
  float DLIM = 0;  // the limit a DLIM command gives the phase in this pattern
  int Num_ScaleFact = 0, naxes = 0, N_Int_steps = 0;
  float Lambda = 0;  // single-crystal wavelength line
  int ipow = 0;

  float& Pr1() { return pref_axes(1); }
  float& Pr2() { return pref_axes(2); }
  float& Pr3() { return pref_axes(3); }
};

struct distance_constraint {
  text<4> atom1, atom2;
  int symop = 0;
  vec3f trans{};
  float dist = 0, sigma = 0;
  int n1 = 0, n2 = 0;  // resolved atom numbers
};

struct angle_constraint {
  text<4> atom1, atom2, atom3;
  int symop1 = 0, symop2 = 0;
  vec3f trans1{}, trans2{};
  float angle = 0, sigma = 0;
  int n1 = 0, n2 = 0, n3 = 0;
};

struct moment_constraint {
  text<2> atom;
  float moment = 0, sigma = 0;
};

// One symmetry operator of a phase held as a signed index into the table of 36
// rotations, with its translation.
struct phase_operator {
  int rot = 0;
  vec3f trans{};
};

// A magnetic or displacement matrix: rotation index and phase.
struct phase_matrix {
  int rot = 0;
  float phase = 0;
};

// Everything the job holds for one phase.
struct pcr_phase {
  text<164> name;
  job_array<text<132>, max_command_lines> commands{};
  int n_commands = 0;
  text<80> cell_info;  // the cell line from its "#" on
  text<1> Nvk_sign;    // 'Y' when Nvk was negative in the file
  int layer_axis = 0, layer_order = 0, mag_merge = 0, eff_moment = 0;
  int domain_set = 0;  // magnetic domain set 1..3 of the job, 0 none
  // control lines
  int Nat = 0, Dis = 0, Ang = 0, Mom = 0, Jbt = 0, Isy = 0, Str = 0, Furth = 0;
  float ATZ = 0;
  int Nvk = 0, More = 0;
  int Jvi = 0, Jdi = 0, Hel = 0, Sol = 0, Mom2 = 0, Ter = 0, N_Domains = 0;  // Mom2: Mom of the More line
  // distances and bond valence
  float Max_dst_dist = 0, Max_dst_ang = 0;
  text<3> bvs_word;
  int N_cations = 0, N_anions = 0;
  float Tolerance = 0;
  job_array<text<4>, 16> cations{}, anions{};
  // symmetry
  text<20> spg_symbol;
  int symbol_kind = 0;   // 0 Hermann-Mauguin, 1 Hall (the Hall flag), 2 operators given
  int mag_symmetry = 0;  // 1 with "Magnetic symmetry below"
  space_group spg{};
  int Nsym = 0, Cen = 0, Laue = 0, MagMat = 0, N_Bas = 0, DepMat = 0;  // MagMat is Ireps with Isy -2
  job_array<phase_operator, max_phase_ops> ops{};
  job_array<job_array<phase_matrix, 8>, max_phase_ops> mag_matrices{};
  job_array<job_array<phase_matrix, 8>, max_phase_ops> dis_matrices{};
  job_array<int, 12> real_imag{};
  job_array<int, max_phase_ops + 1> time_reversal{};
  job_array<text<256>, max_op_lines> op_lines{};
  int n_op_lines = 0;
  // model choices
  int Strain_Model = 0, Size_Model = 0, Ext_Model = 0, ModS = 0;
  int atom_line_kind = 0;   // atom-model level of the atom writer, 0..3
  int excluded = 0;         // phase exclusion flag
  int fixed_structure = 0;  // fixed-structure flag
  job_array<float, 4> strain_axis{}, size_vector{}, shift_axis{};  // components and squared length
  job_array<job_array<int, 5>, 10> shift_conditions{};
  job_array<job_array<int, 8>, 10> size_conditions{};  // h, k, l condition and n1..n5
  int n_size_conditions = 0;
  job_array<text<9>, profile_slots> furth_names{};
  // multiple-cell transformation
  mat3f mcell_matrix = mat3f::identity();
  vec3f mcell_origin{};
  // propagation vectors with code words and parameter numbers
  job_array<vec3f, max_prop_vectors> kvec{}, kvec_code{};
  job_array<vec3i, max_prop_vectors> kvec_param{};
  int chiral_flag = 0;
  job_array_from<int, 0, max_prop_vectors> vector_use{};  // by vector number 0..48
  job_array_from<int, 0, max_prop_vectors> subline_use{};
  // soft constraints
  job_array<distance_constraint, max_soft_constraints> dist_constraints{};
  job_array<angle_constraint, max_soft_constraints> angle_constraints{};
  job_array<moment_constraint, max_soft_constraints> moment_constraints{};
  // per pattern
  job_array<pcr_phase_pattern, max_patterns> pat{};
  // the phase's unit cell, kept by cell_const from the first cell read for it
  crystal_cell cell{};
  int cell_kept = 0;  // 1 once cell holds that cell
};

// One atom of the job's atom table.
struct pcr_atom {
  text<4> Atom, Typ;
  job_array<float, atom_slots> value{};
  job_array<float, atom_slots> code{};
  job_array<int, atom_slots> param{};
  int In = 0, Fin = 0, N_t = 0;
  int Ndvk = 0;  // number of displacement vectors; kept with the atom, not in the control file
  int Nki = 0;   // sub-lines of a Jbt +-15 atom
  int Spc = 0;
  job_array<int, 49> Mag{};  // 1: Mag (rigid bodies: KIND); 2..Nki+1: Dep of each sub-line
  job_array<int, 49> Vek{};  // 1: Vek (rigid bodies: DEG); 2..Nki+1: Dvek of each sub-line
  text<80> comment;          // the atom line from its "#" on
};

// Form-factor record of a SASH atom.
struct sash_record {
  text<4> type;  // "ylmp" or "klj"
  int count = 0;
  job_array<vec3i, 12> entries{};
  job_array<float, 9> matrix{};
};

// Multipole or orbital record of a density atom.
struct density_record {
  job_array<int, 6> n{};  // ns1, ns2, n1, n2, n3, n4
  float angle = 0;
  vec3f axis{};
  job_array<float, 9> further{};  // the rest of the record's 19 values
};

// One of the job's three magnetic domain sets.
struct magnetic_domain_set {
  int count = 0;
  int chiral = 0;
  job_array<mat3i, max_domains> matrix{};
  job_array<job_array<float, 2>, max_domains> population{}, pop_code{}, pop_param{};  // pop_param: whole numbers
};

struct linear_restraint {
  text<8> id;
  int ncoef = 0;
  float value = 0, sigma = 0, calc = 0;
  job_array<float, 10> coef{};
  job_array<int, 10> par{};
};

// The cell of the phase being read: a, b, c, alpha, beta, gamma and derived
// values. cell_const without a counter leaves in derived(1..6) the reciprocal
// metric coefficients A = G*11, B = G*22, C = G*33, D = 2G*23, E = 2G*13,
// F = 2G*12 of the constrained cell (1/d^2 = Ah^2 + Bk^2 + Cl^2 + Dkl + Ehl +
// Fhk); derived(7..9) are not used.
struct cellx_store {
  job_array<float, 6> cell{};
  job_array<float, 9> derived{};
};

// The work arrays, sized by job_dimensions and NPATT.
struct job_work_arrays {
  work_array<text<20>> NAMPAR;
  work_array<int> ILI, NUMPAR, JPOUT, IANA;
  work_array<float> SHF, VLIM1, VLIM2;
  work_array<bool> VL_ch;
  work_array<float> DERIV, VX, DVX, VALX, SVALX, RJAC, TANN, TANN2, HSS, DERSTO, SOLUC;
  work_array<int> spec_ref, IREFS;
  work_array<text<60>> extraSXinfo;
  work_array<int> MLT, ICOD, IHKL;
  work_array<float> FF, PHASEN, HALFL, HALFG, GAM, GGI, CCI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR, REFS, TXV, Y,
      VAR, YC, BK;
  work_array<int> KR, IWW;
};

struct pcr_job {
  job_dimensions dims;
  // job-level values
  text<80> title;
  float Chi2 = 0;
  int single_pattern_form = 0;  // 1 classic single-pattern form, 0 with an NPATT line
  int NPATT = 0;
  int Nph = 0, Dum = 0, Ias = 0, Nre = 0, Cry = 0, Opt = 0, Aut = 0;
  int Mat = 0, Pcr = 0, NLI = 0, Rpa = 0, Sym = 0, Sho = 0;
  int NCY = 0;
  float Eps = 0, R_at = 0, R_an = 0, R_pr = 0, R_gl = 0;
  int n_refined = 0;      // Number of refined parameters
  int range_pattern = 0;  // pattern number of the output range line
  int codes_decoded = 0;  // 1 between mod_codes and restore_codes
  // calculation modes (simulated annealing, Cry 2 and 3; single crystal, Cry 4)
  int NCyclM = 0, Nsolu = 0, Num_Ref = 0, Nscalef = 0;  // NCyclM is Nconfg with Cry 2
  float T_ini = 0, Anneal = 0, Accept = 0;
  int NumTemps = 0, NumThCyc = 0, InitConf = 0, Seed_Random = 0, NAlgor = 0, ISwap = 0;
  job_array<int, 3> seed_copies{};
  int Var_Real_Imag = 0;  // Var-Real/Imag
  job_array<int, 12> switch_flags{};
  int itypd = 0;
  float Polarp = 0, Polarm = 0;
  int ub_given = 0;
  mat3f UB{};
  job_array<linear_restraint, max_restraints> restraints{};
  job_array<int, 6> further_int{};
  // basis functions of the irreducible representations (BASR, BASI), by
  // basis function, representation (numbered across the phases) and operator
  job_array<job_array<job_array<vec3f, max_phase_ops>, 9>, 12> basr{}, basi{};
  // records
  job_array<pcr_pattern, max_patterns> pattern{};
  job_array<pcr_phase, max_phases> phase{};
  job_array<pcr_atom, max_atoms> atom{};
  job_array<sash_record, max_sash> sash{};
  int n_sash = 0;
  job_array<density_record, max_density> density{};
  int n_density = 0;
  job_array<magnetic_domain_set, 3> domain_sets{};
  // work values of the refinement library, cleared and carried only
  job_array<float, 25> work_table_25{};
  job_array<float, 150> work_table_150{};
  job_array<float, 3750> work_table_3750a{}, work_table_3750b{};
  job_array<float, 18> profile_work{};
  job_array<int, 2> ff_work_counts{};
  job_array<job_array<float, 100>, 14> ff_work_tables{};
  job_array<float, 900> ff_work_900{};
  // work arrays
  job_work_arrays w;
  work_array<int> hkl_sp;  // special reflections: component, reflection, phase, pattern
};

// ==== MODULE STATE ====
inline pcr_job job;            // the one job of the program
inline cellx_store cellx;      // the cell of the phase being read
#ifdef _WIN32
inline text<3> os_code{"WIN"};
#else
inline text<3> os_code{"LIN"};  // the separator of the QUORVEL folder follows the system
#endif
inline int arrays_allocated = 0;
inline std::int64_t bytes_allocated = 10646296;

// ==== OPERATIONS ====

// Sets job.dims from "quorvel.dim" in the current folder, else in the folder
// named by QUORVEL, else to 70000, 20000, 500, 2024. A line that does not
// read keeps that value's default.
void read_dimensions();
// The four dimensions from the lines of a dimensions file (the rules of
// read_dimensions; a line that does not read keeps its default).
job_dimensions dimensions_from_lines(const std::vector<std::string>& lines);
// Entry point for a fuzz target over the dimensions file: the bytes are the
// file's text.
void fuzz_dimensions_file(const std::uint8_t* data, std::size_t size);
// Allocates every work array from job.dims and NPATT (Y gets max(2, NPATT)
// pattern columns), adds the counted sizes to bytes_allocated and sets
// arrays_allocated to 1. On failure write_err frees all and records the error
// (error_flag, error_text); arrays_allocated stays 0.
void allocate_arrays();
// Frees every work array and sets arrays_allocated to 0.
void deallocate_all();
// Records an allocation failure of the array named: three message lines to
// mess_cons and into error_text, error_flag 1, then everything is freed. It
// returns; the caller returns the failure on.
void write_err(std::string_view name, std::int64_t counter);
// Gives Y the shape (P, 2), as a simulated-annealing job needs.
void reallocate_y();
// The pattern extent of the 28 arrays whose last index is the pattern, NPATT
// (n) being the count before the change: increase_arrays_pattern appends an
// unfilled slice n + 1, decrease_arrays_pattern(k) removes the slice of
// pattern k and closes the gap (Y keeps at least two slices, and both of them
// when n is 2). Each keeps at most two copies of the data at a time, moves
// bytes_allocated, and returns false after a refusal or a failed allocation
// (its text to mess_cons; the arrays are then not to be used with the new
// extent). NPATT is not changed.
bool increase_arrays_pattern();
bool decrease_arrays_pattern(int k);
// Whole patterns and phases. delete_pattern(k) moves every value of the
// patterns behind k down one slot (their records, their rows in all 16
// phases, file names, resolution records, special reflections) and removes
// slice k of the work arrays; copy_pattern(k) appends a copy of pattern k as
// slot NPATT + 1 with its slices. delete_phase(p) moves the later phases down
// one slot (their records in all 7 patterns, reflection-file names, special
// reflections, basis functions) and closes the gap in the atom table;
// copy_phase(p) appends a copy of phase p as slot Nph + 1 with its atoms
// behind the last atom. Afterwards the job stands as a read of its written
// file would leave it: the special reflections of each phase sit in the
// profile slots after those of the phases below it, the atoms its soft
// constraints name are those of its own atoms, the SASH and density records
// are numbered in atom order and the magnetic domain sets in phase order
// (each phase keeping the contents of its own). Each returns false,
// changing nothing, after a refusal (its text to mess_cons); the caller then
// changes NPATT or Nph by one only on true. The values of the slot that falls
// out of use are left behind.
bool delete_pattern(int k);
bool copy_pattern(int k);
bool copy_phase(int phase);
bool delete_phase(int phase);
// The three texts that write_err records.
std::string allocation_error_text(std::string_view name, std::int64_t counter);
