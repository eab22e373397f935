// The Restraints Information dialog on the scripted model: the pages by the
// phases (none, one, three with a magnetic one), the operator menus with the
// inversion box, translations, the variable menus of the range and linear
// pages, what OK stores (all or nothing) and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_restraints.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// tabs is the control in res that switches pages; OK and Cancel are buttons 1 and 2 of res
// whichever page is on top.
constexpr int main_dlg = 181, res = 139, tabs = 1508, save = 40008, exit_cmd = 40005;
// Each page goes with two controls: the field that counts its rows and the grid that holds them.
constexpr int range = 294, nre = 1214, rgrid = 1215, lin = 296, nli = 1371, lgrid = 1427;
constexpr int dis = 297, ndis = 1256, dgrid = 1320, ang = 311, nang = 1257, agrid = 1319;
constexpr int mom = 312, nmom = 1258, mgrid = 1261, phase_fld = 1507;

// A session gives two results: the static copies that keep_left takes from memory once the dialog
// has closed, and after, read from the file that Save wrote. Checking both separates what OK
// stored from what was written.
class restraints_dialog : public pendrask_session {
 protected:
  // Writes the job made by settings, opens it, presses Box/Restraints, runs
  // the steps (which close the dialog), keeps the job as left, Save, Exit.
  void run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps,
              const std::function<void()>& in_memory = {}) {
    make_job(settings);
    write("job.pcr");
    script s;
    // Queued ahead of the button, so the dialog opens on states that a file cannot hold, such as a
    // job with no phase.
    if (in_memory) s.then(in_memory);
    s.button(main_dlg, 1006);
    steps(s);
    s.then([] { keep_left(); });
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
  }
  // Called from a step without captures, hence static like the fields it fills. phases is rebuilt
  // on each run and counts from 0, so phases[0] is phase 1.
  static void keep_left() {
    nre_left = job.Nre;
    nli_left = job.NLI;
    phases.clear();
    for (int i = 1; i <= job.Nph; ++i) phases.push_back(job.phase(i));
    restraint1 = job.restraints(1);
    ili1 = job.w.ILI(1);
  }
  // Meaningful only after run_on, which fills after.
  const pcr_job& saved() const { return pendrask::snapshot_job(after.job); }
  static inline int nre_left = 0, nli_left = 0, ili1 = 0;
  static inline std::vector<pcr_phase> phases;
  static inline linear_restraint restraint1;
  pendrask_test::saved_job after;
  std::vector<std::string> boxes;
};

bool tab_on(int page) {
  const auto* f = gui::dialog(res)->find(tabs);
  // The control lists the pages that are disabled, so a page missing from that list is enabled.
  return std::find(f->disabled_pages.begin(), f->disabled_pages.end(), page) == f->disabled_pages.end();
}

// Phases 1..n copied from phase 1, named; phase 2 of three is magnetic.
std::function<void()> phases_of(int n) {
  // n is captured by value because the function runs later, when phases_of has already returned.
  return [n] {
    job.Nph = n;
    job.phase(1).name = "First";
    for (int i = 2; i <= n; ++i) {
      // The copy comes before the constraints are set, so the loop below can give each phase its
      // own: phase 3 gets operator -4 and distance 5.0. A mix-up between phases then shows.
      job.phase(i) = job.phase(1);
      job.phase(i).name = "Phase " + std::to_string(i);
    }
    for (int i = 1; i <= n; ++i) {
      pcr_phase& p = job.phase(i);
      p.Nat = 0;
      p.Dis = 1;
      distance_constraint& d = p.dist_constraints(1);
      d.atom1 = "Fe";
      d.atom2 = "O";
      d.symop = -(i + 1);
      d.trans = vec3f{1, 0, 0};
      d.dist = 2.0f + static_cast<float>(i);
      d.sigma = 0.01f;
    }
    // Only the three-phase job has a magnetic phase, and it is the second, so the moment page is
    // still disabled when the dialog opens on phase 1.
    if (n >= 3) {
      job.phase(2).Jbt = -5;
      job.phase(2).Mom = 1;
      job.phase(2).moment_constraints(1) = moment_constraint{text<2>("Mn"), 4.5f, 0.1f};
    }
  };
}

// Each row opens the dialog on a number of phases and presses OK. Locals used inside the steps are
// static because those lambdas capture nothing.
TEST_F(restraints_dialog, pages_by_phases_and_what_ok_stores) {
  static std::vector<bool> seen;
  static std::string label;
  struct row {
    const char* what;
    int nph;
    std::function<void(script&)> steps;
    std::vector<bool> pages;  // dis, ang, mom enabled on opening
  };
  const std::vector<row> rows = {
      {"no phase", 0, [](script& s) { s.button(res, 1).then([] { job.Nph = 1; }); }, {false, false, false}},
      {"one phase", 1, [](script& s) { s.button(res, 1); }, {true, true, false}},
      {"three phases, the second magnetic: switched to and edited",
       3,
       [](script& s) {
         // The edit made on phase 2 must survive the switch to phase 3, because OK comes only
         // after both and has to store the two together.
         s.tab(res, tabs, dis).type(dis, phase_fld, "2").focus(dis, phase_fld, phase_fld);
         s.then([] {
           seen = {tab_on(dis), tab_on(ang), tab_on(mom)};
           label = gui::get_text(dis, 1254);
         });
         s.tab(res, tabs, mom).cell(mom, mgrid, 2, 1, "3.25");
         s.tab(res, tabs, dis).type(dis, phase_fld, "3").focus(dis, phase_fld, phase_fld);
         s.cell(dis, dgrid, 6, 1, "2.75").button(res, 1);
       },
       {true, true, false}},
  };
  static std::vector<bool> opened;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A job without phases is made in memory (the file needs one).
    run_on(
        phases_of(std::max(r.nph, 1)),
        [&](script& s) {
          s.then([] { opened = {tab_on(dis), tab_on(ang), tab_on(mom)}; });
          r.steps(s);
        },
        [&] { job.Nph = r.nph; });
    EXPECT_EQ(opened, r.pages);
    EXPECT_TRUE(boxes.empty());
    // In the row without phases the steps set Nph back to 1 after OK, so there is one phase to
    // copy and to save; hence the max.
    ASSERT_EQ(static_cast<int>(phases.size()), std::max(r.nph, 1));
    for (int i = 1; i <= std::max(r.nph, 1); ++i) {
      const pcr_phase& p = phases[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(p.Dis, 1);
      EXPECT_EQ(p.dist_constraints(1).symop, -(i + 1));
      EXPECT_FLOAT_EQ(p.dist_constraints(1).trans(1), 1.0f);
      // Only phase 3 was edited, from 5.0 to 2.75; phases 1 and 2 must keep 3.0 and 4.0.
      EXPECT_FLOAT_EQ(p.dist_constraints(1).dist, i == 3 ? 2.75f : 2.0f + static_cast<float>(i));
    }
    if (r.nph == 1) EXPECT_EQ(phases[0].Mom, 0);
    if (r.nph == 3) {
      // On the magnetic phase the angle page is closed and the moment page open, the reverse of
      // phase 1.
      EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
      EXPECT_EQ(label, "Phase 2");
      EXPECT_EQ(phases[1].Mom, 1);
      EXPECT_EQ(phases[1].Ang, 0);
      EXPECT_FLOAT_EQ(phases[1].moment_constraints(1).moment, 3.25f);
      EXPECT_EQ(saved().phase(3).Dis, 1);
      EXPECT_FLOAT_EQ(saved().phase(2).moment_constraints(1).moment, 3.25f);
    }
  }
}

// First reads how all 36 operators are shown and stored untouched, then picks single menu entries
// in row 5 to see which are accepted.
TEST_F(restraints_dialog, every_operator_with_and_without_the_inversion) {
  // Distances 1..36 with operators 1..36, odd ones combined with the inversion.
  auto settings = [] {
    pcr_phase& p = job.phase(1);
    p.Dis = 36;
    for (int n = 1; n <= 36; ++n) {
      distance_constraint& d = p.dist_constraints(n);
      d.atom1 = "A";
      d.atom2 = "B";
      d.symop = n % 2 ? -n : n;
      d.dist = 1.5f;
      d.sigma = 0.1f;
    }
  };
  static std::vector<int> options;
  static std::vector<bool> boxes_c;
  static std::vector<std::string> texts;
  run_on(settings, [](script& s) {
    s.then([] {
      // Column 3 of the grid is index 2 here, and options also count from 1, so option o is
      // items[o - 1]. The test on o keeps a cell with no choice from indexing before the start.
      const auto& items = gui::grid(dis, dgrid)->columns[2].items;
      for (int n = 1; n <= 36; ++n) {
        const int o = gui::get_cell_option(dis, dgrid, 3, n);
        options.push_back(o);
        boxes_c.push_back(gui::get_cell_check(dis, dgrid, 4, n));
        texts.push_back(o >= 1 ? items[static_cast<std::size_t>(o - 1)] : "");
      }
    });
    s.button(res, 1);
  });
  for (int n = 1; n <= 36; ++n) {
    SCOPED_TRACE(n);
    // Option 1 is the blank and 2 a heading, so operators 1 to 24 are options 3 to 26. Option 27
    // is the second heading, which moves operator 25 to option 28 and 36 to 39.
    EXPECT_EQ(options[static_cast<std::size_t>(n - 1)], n <= 24 ? n + 2 : n + 3);
    EXPECT_EQ(boxes_c[static_cast<std::size_t>(n - 1)], n % 2 == 1);
    EXPECT_EQ(texts[static_cast<std::size_t>(n - 1)], pendrask::operator_text(n));
    EXPECT_EQ(phases[0].dist_constraints(n).symop, n % 2 ? -n : n);
  }
  EXPECT_EQ(pendrask::operator_text(1), "( x, y, z)");
  EXPECT_EQ(pendrask::operator_text(36), "( x   , x-y,-z)");
  // The blank and the two headings are no operators; the box alone makes one negative.
  struct row {
    int option;
    bool c;
    int symop;  // 0: refused
  };
  // Option 28 with the box ticked is operator 28 - 3 = 25, stored as -25.
  for (const row& r : {row{1, false, 0}, row{2, true, 0}, row{27, false, 0}, row{3, true, -1}, row{26, false, 24},
                       row{28, true, -25}, row{39, false, 36}}) {
    SCOPED_TRACE(r.option);
    run_on(settings, [&](script& s) {
      s.tab(res, tabs, dis).cell(dis, dgrid, 3, 5, std::to_string(r.option)).cell_check(dis, dgrid, 4, 5, r.c);
      s.button(res, 1);
      // A refused OK leaves the dialog open, so the steps answer the message and then cancel.
      if (r.symop == 0) s.answer(1).button(res, 2);
    });
    EXPECT_EQ(boxes, r.symop == 0 ? std::vector<std::string>{"Option no valid"} : std::vector<std::string>{});
    // Row 5 began as -5, an odd operator with the inversion, and a refusal must leave it so.
    EXPECT_EQ(phases[0].dist_constraints(5).symop, r.symop == 0 ? -5 : r.symop);
  }
}

TEST_F(restraints_dialog, translations_and_angle_rows) {
  auto settings = [] {
    pcr_phase& p = job.phase(1);
    p.Ang = 1;
    angle_constraint& a = p.angle_constraints(1);
    a.atom1 = "O1";
    a.atom2 = "Fe";
    a.atom3 = "O2";
    a.symop1 = 2;
    // Operator 27 lies past the second heading and is negative, so an untouched cell has to pass
    // both the shifted option and the box on its way back.
    a.symop2 = -27;
    a.trans1 = vec3f{0.5f, 0, 0};
    a.angle = 90.0f;
    a.sigma = 0.5f;
  };
  static std::string shown;
  struct row {
    const char* text;
    vec3f want;
    bool refused;
  };
  // Empty text means no translation and is accepted as zeros. "a b" is refused, and the stored 0.5
  // 0 0 stays.
  for (const row& r : {row{"", vec3f{0, 0, 0}, false}, row{"1 0 0", vec3f{1, 0, 0}, false},
                       row{"a b", vec3f{0.5f, 0, 0}, true}}) {
    SCOPED_TRACE(r.text);
    run_on(settings, [&](script& s) {
      s.then([] { shown = gui::get_cell_text(ang, agrid, 8, 1); });
      s.tab(res, tabs, ang).cell(ang, agrid, 8, 1, r.text).button(res, 1);
      if (r.refused) s.answer(1).button(res, 2);
    });
    // Three numbers, each 11 characters wide with 5 decimals.
    EXPECT_EQ(shown, "    0.50000    0.00000    0.00000");
    EXPECT_EQ(boxes, r.refused ? std::vector<std::string>{"Three reals are expected"} : std::vector<std::string>{});
    const angle_constraint& a = phases[0].angle_constraints(1);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(a.trans1(i), r.want(i));
    EXPECT_EQ(a.symop1, 2);
    EXPECT_EQ(a.symop2, -27);
    // Atom names are padded with blanks to four characters, so the view has two trailing ones.
    EXPECT_EQ(a.atom3.view(), "O2  ");
  }
  // A distance cell left empty is not silent; nothing is stored.
  run_on(settings, [](script& s) {
    // Raising the count adds a blank row, whose missing operator is what OK reports first.
    s.tab(res, tabs, dis).spin(dis, ndis, 1).button(res, 1).answer(1).button(res, 2);
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"Option no valid"});
  EXPECT_EQ(phases[0].Dis, 0);
  run_on(settings, [](script& s) {
    // Option 3 is operator 1. With the operator given, the check moves on to the other empty cells
    // and the message changes.
    s.tab(res, tabs, dis).spin(dis, ndis, 1).cell(dis, dgrid, 3, 1, "3").button(res, 1).answer(1).button(res, 2);
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"There are some fields undefined"});
  EXPECT_EQ(phases[0].Dis, 0);
}

// Two refined values: the scale (phase-pattern) and Biso of atom Fe1.
void refined_pair() {
  // The tens of a code carry the number of the variable: 11 is variable 1, and 21 below is
  // variable 2.
  job.phase(1).pat(1).profile_code(1) = 11.0f;
  job.phase(1).Nat = 1;
  pcr_atom& a = job.atom(1);
  a.Atom = "Fe1";
  a.Typ = "FE";
  a.value(5) = 1.0f;
  a.code(4) = 21.0f;
}

TEST_F(restraints_dialog, variables_of_the_range_and_linear_pages) {
  static std::vector<std::string> items;
  static int option1 = -1, option2 = -1;
  static std::vector<int> kept;
  // The starting values are the opposite of what is expected, so a step that never ran cannot
  // pass.
  static bool ro4 = false, ro3 = true;
  // A relation on the scale and a linear restraint of 3 terms read from the file.
  auto settings = [] {
    refined_pair();
    job.Nre = 2;
    job.NLI = 1;
    linear_restraint& r = job.restraints(1);
    r.id = "LIN1";
    r.ncoef = 3;
    r.value = 1.0f;
    r.sigma = 0.1f;
    for (int k = 1; k <= 3; ++k) {
      r.coef(k) = 0.5f * static_cast<float>(k);
      // Terms 1 to 3 use variables 1, 2, 1 with coefficients 0.5, 1.0, 1.5.
      r.par(k) = k == 2 ? 2 : 1;
    }
    job.w.ILI(1) = 1;
    job.w.ILI(2) = 2;
    job.w.NAMPAR(1) = "Scale_ph1_pat1";  // the file keeps the first characters only
    job.w.NAMPAR(2) = "Biso_Fe1_ph1";
    job.w.VLIM1(1) = 0.5f;
    job.w.VLIM2(1) = 1.5f;
  };
  run_on(settings, [&](script& s) {
    s.then([] {
      items = gui::grid(range, rgrid)->columns[0].items;
      option1 = gui::get_cell_option(range, rgrid, 1, 1);
      option2 = gui::get_cell_option(range, rgrid, 1, 2);
      // Coefficient k is in column 2k + 3, so number 4 is column 11, index 10. With three terms it
      // is closed, while number 3 at index 8 is open.
      ro4 = gui::grid(lin, lgrid)->cells[0][10].read_only;  // coefficient 4
      ro3 = gui::grid(lin, lgrid)->cells[0][8].read_only;   // coefficient 3
    });
    // Raising the count keeps the variables chosen; the third row's blank one is refused, naming it.
    s.spin(range, nre, 1).then([] { kept = {gui::get_cell_option(range, rgrid, 1, 1), gui::get_cell_option(range, rgrid, 1, 2)}; });
    // Fills everything in row 3 but the variable, so that the variable alone causes the refusal.
    for (int c : {2, 3, 4}) s.cell(range, rgrid, c, 3, "0.5");
    s.button(res, 1).answer(1);
    s.cell(range, rgrid, 1, 3, "3").button(res, 1);
  });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], " ");
  EXPECT_EQ(items[1], "Scale_ph1_pat1");
  EXPECT_EQ(items[2], "Biso_Fe1_ph1");
  // The blank takes option 1, so variable v is option v + 1.
  EXPECT_EQ(option1, 2);
  EXPECT_EQ(option2, 3);
  EXPECT_EQ(kept, (std::vector<int>{2, 3}));
  EXPECT_TRUE(ro4);
  EXPECT_FALSE(ro3);
  EXPECT_EQ(boxes, std::vector<std::string>{"Range relation 3: the variable is not a refined parameter"});
  EXPECT_EQ(nre_left, 3);
  EXPECT_EQ(ili1, 1);
  EXPECT_EQ(job.w.ILI(3), 2);  // Biso's number
  // The limits are indexed by variable, not by row: rows 2 and 3 both choose variable 2, and the
  // 0.5 typed in row 3 is what remains.
  EXPECT_FLOAT_EQ(job.w.VLIM1(2), 0.5f);
  const pcr_job& a = saved();
  EXPECT_EQ(a.Nre, 3);
  EXPECT_EQ(a.NLI, 1);
  EXPECT_EQ(restraint1.ncoef, 3);
  EXPECT_EQ(restraint1.par(2), 2);
  EXPECT_FLOAT_EQ(restraint1.coef(3), 1.5f);
}

TEST_F(restraints_dialog, counts_within_the_job_and_bad_cells) {
  struct row {
    const char* what;
    std::function<void(script&)> steps;
    std::string box;
  };
  const std::vector<row> rows = {
      {"101 range relations", [](script& s) { s.type(range, nre, "101"); }, "There are some fields undefined"},
      {"31 linear restraints", [](script& s) { s.tab(res, tabs, lin).type(lin, nli, "31"); },
       "There are some fields undefined"},
      {"a restraint of 11 terms",
       [](script& s) {
         // Column 2 is the number of terms, and 11 is one above the limit; the other cells are
         // filled so that they raise no message of their own.
         s.tab(res, tabs, lin).spin(lin, nli, 1);
         for (int c : {2, 3, 4}) s.cell(lin, lgrid, c, 1, c == 2 ? "11" : "1");
       },
       "Linear restraint 1: a restraint has 0 to 10 terms"},
      {"a term without its variable",
       [](script& s) {
         s.tab(res, tabs, lin).spin(lin, nli, 1);
         // Columns 2 to 5 are the term count, the value, the sigma and the first coefficient.
         // Column 6, the variable of term 1, stays blank.
         for (int c : {2, 3, 4, 5}) s.cell(lin, lgrid, c, 1, "1");
       },
       "Linear restraint 1, term 1: the variable is not a refined parameter"},
      {"501 distances", [](script& s) { s.tab(res, tabs, dis).type(dis, ndis, "501"); }, "There are some fields undefined"},
      {"a moment left empty", [](script& s) { s.then([] {}); }, ""},
  };
  for (const row& r : rows) {
    if (r.box.empty()) continue;
    SCOPED_TRACE(r.what);
    // The job has two refined values, so the variable menu has real entries and the refusal comes
    // from the blank choice.
    run_on(refined_pair, [&](script& s) {
      r.steps(s);
      s.button(res, 1).answer(1).button(res, 2);
    });
    EXPECT_EQ(boxes, std::vector<std::string>{r.box});
    // Neither count may change after a refusal, whichever page was at fault.
    EXPECT_EQ(nli_left, 0);
    EXPECT_EQ(phases[0].Dis, 0);
  }
  // A magnetic phase's moment page: an empty moment says "Fields undefined".
  run_on(
      [] {
        // A negative Jbt makes the only phase magnetic, which opens its moment page.
        job.phase(1).Jbt = -1;
      },
      [](script& s) {
        s.tab(res, tabs, mom).spin(mom, nmom, 1).cell(mom, mgrid, 1, 1, "Mn").button(res, 1).answer(1).button(res, 2);
      });
  EXPECT_EQ(boxes, std::vector<std::string>{"Fields undefined"});
  EXPECT_EQ(phases[0].Mom, 0);
}

}  // namespace
