// Names of refinable values: the examples of the naming rules as one table,
// and every address of varied jobs named and parsed back.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job/quorvel_codes.h"
#include "job/quorvel_init.h"
#include "job/quorvel_names_mod.h"
#include "job/quorvel_params.h"

namespace {

// Rebuilds the global job from nothing, so that no setting survives from an earlier case. Atoms
// form one list across the phases: phase 1 owns atoms 1 and 2, phases 2 to 9 own none, and phase
// 10 owns atom 3. The label O1 occurs in both phases on purpose.
void base_job() {
  deallocate_all();
  // Set before allocate_arrays(), which takes no arguments of its own.
  job.dims = {10, 10, 50, 10};
  job.NPATT = 3;
  allocate_arrays();
  init_val();
  job.Nph = 10;
  for (int n = 1; n <= 10; ++n) job.phase(n).Nat = 0;
  job.phase(1).Nat = 2;
  job.atom(1).Atom = "Fe1";
  job.atom(2).Atom = "O1";
  job.phase(10).Nat = 1;
  job.atom(3).Atom = "O1";
}

// These wrappers turn the fixed field of 20 characters into a string without its padding. A longer
// name is cut: "PAR_unknown_ph10_pat" fills the field exactly and loses its pattern number.
std::string glb(int k, int p) { text<20> t; get_namepar_glb(k, p, t); return std::string(t.trimmed()); }
// The atom number counts through the whole job, not within the phase, so the only atom of phase 10
// is number 3.
std::string xl(int a, int k, int n) { text<20> t; get_namepar_xl(a, k, n, t); return std::string(t.trimmed()); }
std::string par(int n, int k, int p) { text<20> t; get_namepar_par(n, k, p, t); return std::string(t.trimmed()); }
// The arguments are the phase, the vector and the component; components 1 to 3 have names, and 4
// gives the "unknown" form.
std::string kv(int n, int v, int c) { text<20> t; get_namepar_propg(n, v, c, t); return std::string(t.trimmed()); }
std::string dom(int n, int kind, int d) { text<20> t; get_name_magdom(n, kind, d, t); return std::string(t.trimmed()); }

TEST(names, examples) {
  base_job();
  // Both parts are functions because the name must be formed after base_job() and the setup have
  // run, not while the table is built.
  struct c { std::function<void()> setup; std::function<std::string()> name; const char* want; };
  // The same slot changes its name with the settings: atom slot 6 is Rx, Rmom, C1 or Mr depending
  // on Jbt, Isy and Hel. Numbered names are counted from the slot: background 25 - 13 = 12 gives
  // "Bck_12", and slots 98 and 101 are the same quantity for reflections 1 and 2.
  const std::vector<c> cases = {
      {[] {}, [] { return glb(13, 1); }, "Bck_0_pat1"},
      {[] {}, [] { return glb(25, 2); }, "Bck_12_pat2"},
      {[] {}, [] { return glb(1, 1); }, "Zero_pat1"},
      {[] { job.pattern(1).Uni = 1; }, [] { return glb(9, 1); }, "TOF_2Theta_pat1"},
      {[] { job.pattern(2).Uni = 1; }, [] { return glb(2, 2); }, "Dtt1_pat2"},
      {[] {}, [] { return glb(0, 4); }, "GLB_unknown_pat4"},
      {[] { job.phase(1).Jbt = 1; }, [] { return xl(1, 6, 1); }, "Rx_Fe1_ph1"},
      {[] { job.phase(1).Jbt = -1; }, [] { return xl(1, 6, 1); }, "Rmom_Fe1_ph1"},
      {[] { job.phase(1).Isy = -2; job.phase(1).Jbt = 1; }, [] { return xl(1, 6, 1); }, "C1_Fe1_ph1"},
      {[] { job.phase(1).Hel = 2; }, [] { return xl(1, 6, 1); }, "Mr_Fe1_ph1"},
      {[] { job.phase(1).Hel = 2; job.phase(1).Jbt = 1; }, [] { return xl(1, 11, 1); }, "Iz_Fe1_ph1"},
      {[] { job.phase(1).Jbt = 5; }, [] { return xl(1, 12, 1); }, "X_RGB_Fe1_ph1"},
      {[] { job.phase(1).Jbt = 4; }, [] { return xl(1, 13, 1); }, "Y_RGB_Fe1_ph1"},
      {[] {}, [] { return xl(1, 13, 1); }, "bet11_Fe1_ph1"},
      {[] {}, [] { return xl(1, 4, 1); }, "Biso_Fe1_ph1"},
      {[] {}, [] { return xl(3, 20, 10); }, "FF2_O1_ph10"},
      {[] {}, [] { return xl(1, 0, 1); }, ""},
      {[] { job.pattern(1).Uni = 2; }, [] { return par(1, 3, 1); }, ""},
      {[] { job.phase(1).pat(1).Npr = 11; }, [] { return par(1, 3, 1); }, "Uleft_ph1_pat1"},
      {[] {}, [] { return par(1, 3, 1); }, "U_ph1_pat1"},
      {[] {}, [] { return par(1, 6, 2); }, "Cell_A_ph1_pat2"},
      {[] { job.phase(2).pat(1).Irf = 4; job.phase(2).N_Domains = 2; }, [] { return par(2, 23, 1); }, "Dom_x9_ph2_pat1"},
      {[] { job.phase(2).pat(1).Irf = 4; }, [] { return par(2, 23, 1); }, "Scale10_ph2_pat1"},
      {[] {}, [] { return par(2, 23, 1); }, "Strain6_ph2_pat1"},
      {[] { job.phase(2).pat(1).Irf = 4; }, [] { return par(2, 40, 1); }, ""},
      {[] {}, [] { return par(1, 98, 1); }, "DHG2_ref1_ph1_pat1"},
      {[] {}, [] { return par(1, 100, 1); }, "Shft_ref1_ph1_pat1"},
      {[] {}, [] { return par(1, 101, 1); }, "DHG2_ref2_ph1_pat1"},
      {[] { job.phase(1).ModS = 101; }, [] { return par(1, 70, 1); }, "D4_Shf1_ph1_pat1"},
      {[] {}, [] { return par(1, 70, 1); }, "Shf7_ph1_pat1"},
      {[] {}, [] { return par(1, 86, 1); }, "PO_Frac_1_ph1_pat1"},
      {[] { job.pattern(1).Uni = 1; }, [] { return par(1, 46, 1); }, "Gam-2_ph1_pat1"},
      {[] { job.phase(1).pat(1).Npr = 7; }, [] { return par(1, 41, 1); }, "SL_asym_ph1_pat1"},
      {[] { job.phase(1).pat(1).Npr = 5; }, [] { return par(1, 17, 1); }, "EtaPV_ph1_pat1"},
      {[] { job.phase(1).Furth = 2; job.phase(1).furth_names(1) = "TLS_T11"; }, [] { return par(1, 98, 1); },
       "TLS_T11_ph1_pat1"},
      {[] {}, [] { return par(10, 0, 1); }, "PAR_unknown_ph10_pat"},
      {[] {}, [] { return kv(3, 1, 2); }, "Ky_1_ph3"},
      {[] {}, [] { return kv(3, 1, 4); }, "PVK_unknown1_ph3"},
      {[] {}, [] { return kv(3, 12, 3); }, "Kz_12_ph3"},
      {[] {}, [] { return dom(1, 1, 2); }, "Pop_MagD_2_ph1"},
      {[] {}, [] { return dom(13, 2, 12); }, "Pop_Chir_MagD_12_ph1"},
  };
  for (const c& x : cases) {
    // Needed for each case, because a setup such as Hel = 2 would otherwise rename the atom slots
    // of the cases after it.
    base_job();
    x.setup();
    EXPECT_EQ(x.name(), x.want);
  }
  // The job is global, so it is released here instead of being left to whichever test runs next.
  deallocate_all();
}

TEST(names, parse_examples) {
  base_job();
  job.phase(2).Nat = 0;
  struct c { const char* name; name_indices want; int error; };
  // The six indices are the family (1 global, 2 atom, 3 phase and pattern, 4 propagation vector),
  // the slot, the atom, the vector, the phase and the pattern, with 0 for those that do not apply.
  // The phase decides between equal labels: O1 is atom 2 in phase 1 and atom 3 in phase 10.
  const c cases[] = {
      {"Zero_pat2", {1, 1, 0, 0, 0, 2}, 0},
      {"Cell_A_ph2_pat1", {3, 6, 0, 0, 2, 1}, 0},
      {"Kz_2_ph1", {4, 3, 0, 2, 1, 0}, 0},
      {"Biso_Fe1_ph1", {2, 4, 1, 0, 1, 0}, 0},
      {"Bck_3_pat1", {1, 16, 0, 0, 0, 1}, 0},
      {"Foo_ph1", {0, 0, 0, 0, 0, 0}, 1},
      {"Strain10_ph1_pat1", {3, 27, 0, 0, 1, 1}, 0},
      {"U_ph1_pat1", {3, 3, 0, 0, 1, 1}, 0},
      {"Xpar_ph1_pat1", {3, 15, 0, 0, 1, 1}, 0},
      {"U-left_ph1_pat1", {3, 3, 0, 0, 1, 1}, 0},  // another spelling of the table
      {"Biso_O1_ph1", {2, 4, 2, 0, 1, 0}, 0},
      {"X_O1_ph10", {2, 1, 3, 0, 10, 0}, 0},
      {"Shf7_ph1_pat1", {3, 70, 0, 0, 1, 1}, 0},
  };
  for (const c& x : cases) {
    SCOPED_TRACE(x.name);
    name_indices got;
    // Starts at a value that no case expects, so a call that fails to set it is noticed.
    int err = -1;
    get_indices_from_name(x.name, got, err);
    EXPECT_EQ(got, x.want);
    EXPECT_EQ(err, x.error);
  }
  name_indices got;
  int err = 0;
  get_indices_from_name("Zero_patX", got, err);
  // Only a nonzero result is required here, whereas the table fixes the value 1 for an unknown
  // name.
  EXPECT_NE(err, 0);
  // Rx of an atom Mn is no X, an atom Bi does not catch every Biso.
  job.phase(1).Jbt = 1;
  job.atom(1).Atom = "Mn";
  job.atom(2).Atom = "Bi";
  get_indices_from_name("Rx_Mn_ph1", got, err);
  EXPECT_EQ(got, (name_indices{2, 6, 1, 0, 1, 0}));
  get_indices_from_name("Biso_Bi_ph1", got, err);
  EXPECT_EQ(got, (name_indices{2, 4, 2, 0, 1, 0}));
  deallocate_all();
}

// Every address of jobs with varied Uni, Npr, Irf, N_Domains, ModS, Furth and
// labels: its name, when not blank, parses back to it.
TEST(names, every_name_parses_back_to_its_value) {
  const int unis[] = {0, 1, 2};
  const int nprs[] = {7, 11, 5, 6, 12};
  // Counts the names really parsed, since blank ones are skipped and a fault that blanked them all
  // would otherwise pass.
  int checked = 0;
  for (int variant = 0; variant < 6; ++variant) {
    base_job();
    job.Nph = 3;
    job.phase(1).Nat = 3;
    job.phase(2).Nat = 2;
    job.phase(3).Nat = 1;
    // Chosen to be easy to confuse: O1 begins O12, Bi begins both Bi1 and Biso, and X is also the
    // name of a coordinate.
    const char* labels[] = {"O1", "O12", "Bi", "Bi1", "X", "Mn"};
    // Shifts the labels by one per variant, so over the six variants each atom carries each label
    // once. In variant 0 atom 1 is O12 and atom 6 is O1.
    for (int a = 1; a <= 6; ++a) job.atom(a).Atom = labels[(a + variant) % 6];
    for (int p = 1; p <= 3; ++p) job.pattern(p).Uni = unis[(p + variant) % 3];
    job.phase(1).Jbt = variant % 2 ? 1 : -1;
    job.phase(2).Jbt = variant % 3 == 0 ? 5 : 4;
    job.phase(3).Isy = variant == 2 ? -2 : 0;
    job.phase(3).Hel = variant == 3 ? 2 : 0;
    job.phase(2).ModS = variant % 2 ? 102 : 0;
    job.phase(1).N_Domains = variant % 2;
    job.phase(3).Furth = variant == 4 ? 3 : 0;
    job.phase(3).furth_names(1) = "Par1";
    job.phase(3).furth_names(2) = "Par2";
    job.phase(3).furth_names(3) = "Zeta";
    for (int n = 1; n <= 3; ++n)
      for (int p = 1; p <= 3; ++p) {
        // In variant 0 this gives 4 to phase 1 with pattern 2, phase 2 with pattern 1 and phase 3
        // with pattern 3, as their sums are multiples of 3.
        job.phase(n).pat(p).Irf = (n + p + variant) % 3 == 0 ? 4 : 0;
        job.phase(n).pat(p).Npr = nprs[(n + p + variant) % 5];
      }
    // A blank name marks an address that has no value under the current settings, so there is
    // nothing to parse back.
    auto expect_back = [&](const std::string& name, name_indices want) {
      if (name.empty()) return;
      name_indices got;
      int err = 0;
      get_indices_from_name(name, got, err);
      ++checked;
      EXPECT_EQ(err, 0) << name;
      EXPECT_EQ(got, want) << name;
    };
    for (int p = 1; p <= 3; ++p)
      for (int k = 1; k <= 222; ++k) expect_back(glb(k, p), {1, k, 0, 0, 0, p});
    // Number of atoms in the phases before n. With 3, 2 and 1 atoms it is 0, 3 and 5, so phase 2
    // covers atoms 4 and 5.
    int off = 0;
    for (int n = 1; n <= 3; ++n) {
      for (int a = off + 1; a <= off + job.phase(n).Nat; ++a)
        for (int k = 1; k <= 64; ++k) {
          // Labels that repeat in a phase name the first of them.
          int first = a;
          for (int b = off + 1; b < a; ++b)
            if (job.atom(b).Atom == job.atom(a).Atom) { first = b; break; }
          expect_back(xl(a, k, n), {2, k, first, 0, n, 0});
        }
      off += job.phase(n).Nat;
      for (int p = 1; p <= 3; ++p)
        for (int k = 1; k <= 350; ++k) {
          const std::string nm = par(n, k, p);
          // A name that two slots share (the same further name) parses to the first.
          int first = k;
          // Searches the lower slots for the same text, because the parser can return only one
          // slot per name. Blank names match each other too, but expect_back drops them.
          for (int j = 1; j < k; ++j)
            if (par(n, j, p) == nm) { first = j; break; }
          expect_back(nm, {3, first, 0, 0, n, p});
        }
      for (int v = 1; v <= 12; ++v)
        for (int c = 1; c <= 3; ++c) expect_back(kv(n, v, c), {4, c, 0, v, n, 0});
    }
  }
  // Each variant visits 666 global, 384 atom, 3150 phase and 108 vector addresses, 4308 in all and
  // 25848 over six variants, so most of them must have a name.
  EXPECT_GT(checked, 20000);
  deallocate_all();
}

TEST(names, parameter_names_and_the_name_list) {
  base_job();
  job.NPATT = 1;
  job.Nph = 1;
  job.atom(2).code(4) = 51.0f;      // Biso of O1 carries 5
  job.pattern(1).code(1) = 51.0f;   // Zero too: the atom names it
  // A code holds the parameter number times ten plus a remainder: 21 belongs to parameter 2, as 51
  // does to 5.
  job.pattern(1).code(13) = 21.0f;
  get_nampar(5);
  EXPECT_EQ(job.w.NAMPAR(5), "Biso_O1_ph1");
  EXPECT_EQ(job.w.NAMPAR(2), "Bck_0_pat1");
  // No code refers to parameter 1, so its name stays blank.
  EXPECT_TRUE(job.w.NAMPAR(1).blank());
  int n = 0;
  get_namelist(n);
  // With one phase and one pattern the list has 18 global names, five for each of the two atoms,
  // and 350 for the phase, 378 in all. The index counts from 0, so entry 18 is the first atom
  // name.
  EXPECT_EQ(n, 12 + 6 + 2 * 5 + 350);
  EXPECT_EQ(name_list[0], "Zero_pat1");
  EXPECT_EQ(name_list[18], "X_Fe1_ph1");
  deallocate_all();
}

}  // namespace
