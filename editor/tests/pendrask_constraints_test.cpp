// The Constraints Definitions dialog on the scripted model: the records and
// trees built from shared parameter numbers in each family, the texts by
// column, the four edits and the code words they write, the refusals, and
// the renumbering on opening and on OK after edits only.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_constraints.h"
#include "job/quorvel_codes.h"
#include "job/quorvel_names_mod.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

constexpr int main_dlg = 181, cons = 129, tabs = 1443, chooser = 246, names = 1046, factor = 1444;
constexpr int btn_new = 1449, btn_add = 1454, btn_del = 1455, btn_mod = 1453;
constexpr int save = 40008, exit_cmd = 40005;

struct tree_view {
  std::vector<gui::tree_item> items;
  std::string text(int id) const {
    for (const auto& t : items)
      if (t.id == id) return t.text;
    return "<none>";
  }
  int parent(int id) const {
    for (const auto& t : items)
      if (t.id == id) return t.parent;
    return -1;
  }
};
tree_view tree(int page, int ctl) { return {gui::dialog(page)->find(ctl)->tree}; }
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Three atoms Fe1, Fe2, O1 in phase 1, one pattern; the settings give the codes.
void three_atoms() {
  job.phase(1).Nat = 3;
  const char* labels[] = {"Fe1", "Fe2", "O1"};
  for (int i = 1; i <= 3; ++i) {
    pcr_atom& a = job.atom(i);
    a.Atom = labels[i - 1];
    a.Typ = i < 3 ? "FE" : "O";
    a.value(1) = 0.1f * static_cast<float>(i);
    a.value(4) = 0.5f;
    a.value(5) = 1.0f;
  }
}

class constraints_dialog : public pendrask_session {
 protected:
  // Opens the job made by settings, presses Constraints, runs the steps
  // (which close the dialog), Save, Exit.
  void run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps, bool press = true) {
    make_job([&] {
      three_atoms();
      settings();
    });
    write("job.pcr");
    script s;
    if (press) s.button(main_dlg, 1457);
    steps(s);
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
  }
  const pcr_job& saved() const { return pendrask::snapshot_job(after.job); }
  pendrask_test::saved_job after;
  std::vector<std::string> boxes;
};

// The position of a name in the chooser's list (what the user picks).
int position_of(const std::string& name) {
  const auto items = gui::get_items(chooser, names);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i) + 1;
  ADD_FAILURE() << name << " not offered";
  return 1;
}

TEST_F(constraints_dialog, records_and_trees_of_shared_numbers_in_each_family) {
  static tree_view glb, xl, par;
  static std::vector<std::string> xl_heads;
  static bool vectors_on = true;
  run_on(
      [] {
        job.atom(1).code(4) = 11.0f;   // Biso_Fe1_ph1, parameter 1
        job.atom(2).code(4) = 10.5f;   // Biso_Fe2_ph1, parameter 1 factor 0.5
        job.atom(3).code(5) = 21.0f;   // Occ_O1_ph1, parameter 2 ...
        job.pattern(1).code(1) = 22.0f;  // ... shared with the pattern's zero, factor 2
        job.phase(1).pat(1).profile_code(1) = 31.0f;  // the scale alone: no record
      },
      [](script& s) {
        s.then([] {
          glb = tree(pendrask::tab_glb, pendrask::tree_glb);
          xl = tree(pendrask::tab_xl, pendrask::tree_xl);
          par = tree(pendrask::tab_par, pendrask::tree_par);
          const auto* f = gui::dialog(cons)->find(tabs);
          vectors_on = std::find(f->disabled_pages.begin(), f->disabled_pages.end(), pendrask::tab_nvk) ==
                       f->disabled_pages.end();
          for (int i = 0; i < pendrask::list_xl.count; ++i)
            xl_heads.push_back(std::string(pendrask::list_xl.records[static_cast<std::size_t>(i)].head.view()));
        });
        s.button(cons, 2);
      });
  text<20> zero;
  get_namepar_glb(1, 1, zero);
  const std::string zero_name = trim(std::string(zero.view()));
  // Atomic tab: relation 1 headed by Biso_Fe1_ph1 with its member Fe2; relation 2 by Occ_O1_ph1 with the zero.
  ASSERT_EQ(xl.items.size(), 4u);
  EXPECT_EQ(xl.text(1), std::string("Biso_Fe1_ph1").append(17, ' ') + "Factor:      1.0000  ");
  EXPECT_EQ(xl.text(1001), std::string("Biso_Fe2_ph1").append(15, ' ') + "Factor:      0.5000    ");
  EXPECT_EQ(xl.parent(1001), 1);
  EXPECT_EQ(xl.text(2).substr(0, 20), std::string("Occ_O1_ph1").append(10, ' '));
  EXPECT_EQ(trim(xl.text(2001).substr(0, 20)), zero_name);
  EXPECT_EQ(xl.text(2001).substr(27, 19), "Factor:      2.0000");
  EXPECT_EQ(xl.parent(2001), 2);
  ASSERT_EQ(xl_heads.size(), 2u);
  EXPECT_EQ(xl_heads[0].size(), 50u);
  // Global tab: the zero's relation, headed by the parameter's name (Occ_O1_ph1) at the zero's factor,
  // lists every value of parameter 2 but its namesake: the zero.
  ASSERT_EQ(glb.items.size(), 2u);
  EXPECT_EQ(glb.text(1).substr(0, 36), std::string("Occ_O1_ph1").append(19, ' ') + "Factor:");
  EXPECT_EQ(glb.text(1).substr(36, 12), "      2.0000");
  EXPECT_EQ(trim(glb.text(1001).substr(0, 20)), zero_name);
  EXPECT_TRUE(par.items.empty());
  EXPECT_FALSE(vectors_on);  // no phase has vectors
  EXPECT_TRUE(boxes.empty());
}

TEST_F(constraints_dialog, add_modify_and_delete_write_the_code_words) {
  static std::vector<tree_view> seen;
  // Parameter 3 is shared by Biso_Fe1 (31.0) and the scale (31.0): the relation on the atomic tab.
  static float after_add = 0, after_mod = 0, after_del_member = 0, head_after_del = 0;
  static int records_after_del = -1;
  run_on(
      [] {
        job.atom(1).code(1) = 11.0f;   // X_Fe1 and X_Fe2: parameter 1
        job.atom(2).code(1) = 11.0f;
        job.atom(1).code(2) = 21.0f;   // Y_Fe1 and Y_Fe2: parameter 2
        job.atom(2).code(2) = 21.0f;
        job.atom(1).code(4) = 31.0f;   // Biso_Fe1 and the scale: parameter 3
        job.phase(1).pat(1).profile_code(1) = 31.0f;
        job.atom(3).code(5) = 41.0f;   // Occ_O1 alone: parameter 4
      },
      [](script& s) {
        // Add Occ_O1_ph1 at -2 under relation 3 (Biso_Fe1_ph1).
        s.tab(cons, tabs, pendrask::tab_xl).select_tree(pendrask::tab_xl, pendrask::tree_xl, 3).button(cons, btn_add);
        // The atomic names refined: X, Y, Biso of Fe1, X, Y of Fe2, Occ of O1.
        s.then([] { EXPECT_EQ(position_of("Occ_O1_ph1"), 6); }).choose(chooser, names, 6);
        s.type(chooser, factor, "-2.0").button(chooser, 1);
        s.then([] {
          after_add = job.atom(3).code(5);
          seen.push_back(tree(pendrask::tab_xl, pendrask::tree_xl));
        });
        // Modify member 1 of relation 1 (X_Fe2_ph1) to 0.25.
        s.select_tree(pendrask::tab_xl, pendrask::tree_xl, 1001).button(cons, btn_mod);
        s.type(chooser, factor, "0.25").button(chooser, 1);
        s.then([] {
          after_mod = job.atom(2).code(1);
          seen.push_back(tree(pendrask::tab_xl, pendrask::tree_xl));
        });
        // Delete the only member of relation 2 (Y_Fe2_ph1): the relation goes.
        s.select_tree(pendrask::tab_xl, pendrask::tree_xl, 2001).button(cons, btn_del);
        s.then([] {
          after_del_member = job.atom(2).code(2);
          head_after_del = job.atom(1).code(2);
          records_after_del = pendrask::list_xl.count;
          seen.push_back(tree(pendrask::tab_xl, pendrask::tree_xl));
        });
        s.button(cons, 1);
      });
  EXPECT_FLOAT_EQ(after_add, -32.0f);
  EXPECT_FLOAT_EQ(after_mod, 10.25f);
  EXPECT_FLOAT_EQ(after_del_member, 1.0f);
  EXPECT_FLOAT_EQ(head_after_del, 21.0f);
  EXPECT_EQ(records_after_del, 2);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text(3002).substr(0, 47), std::string("Occ_O1_ph1").append(17, ' ') + "Factor:      -2.0000");
  EXPECT_EQ(seen[0].parent(3002), 3);
  EXPECT_EQ(seen[1].text(1001).substr(0, 47), std::string("X_Fe2_ph1").append(18, ' ') + "Factor:       0.2500");
  // After the delete the trees are rebuilt: relation 3 is now relation 2 with its two members.
  EXPECT_EQ(seen[2].text(2).substr(0, 12), "Biso_Fe1_ph1");
  EXPECT_EQ(seen[2].parent(2002), 2);
  EXPECT_EQ(seen[2].text(3), "<none>");
  // OK renumbered: the freed Y_Fe2 got a number of its own, the others kept theirs.
  const pcr_job& a = saved();
  int p_free = 0, p_y = 0;
  float m = 0;
  split_code(a.atom(2).code(2), p_free, m);
  split_code(a.atom(1).code(2), p_y, m);
  EXPECT_GE(p_free, 1);
  EXPECT_NE(p_free, p_y);
  EXPECT_FLOAT_EQ(a.atom(2).code(1), a.atom(1).code(1) - 0.75f);
  int p_occ = 0, p_biso = 0;
  split_code(a.atom(3).code(5), p_occ, m);
  EXPECT_FLOAT_EQ(m, -2.0f);
  split_code(a.atom(1).code(4), p_biso, m);
  EXPECT_EQ(p_occ, p_biso);
  EXPECT_TRUE(boxes.empty());
}

// The atom codes a refused step would have written.
std::vector<float> codes() {
  std::vector<float> c;
  for (int i = 1; i <= 52; ++i)
    for (int k : {4, 5}) c.push_back(job.atom(i).code(k));
  return c;
}

TEST_F(constraints_dialog, edits_the_job_cannot_carry_are_refused_with_a_message) {
  struct row {
    const char* what;
    std::function<void()> settings;
    std::function<void(script&)> steps;
    std::vector<std::string> boxes;
    int xl_records;  // on the atomic tab when the dialog closed
  };
  static int records = -1;
  static std::vector<float> before, left;
  const std::vector<row> rows = {
      {"add and delete with nothing selected",
       [] {
         job.atom(1).code(4) = 11.0f;
         job.atom(2).code(4) = 11.0f;
       },
       [](script& s) {
         s.tab(cons, tabs, pendrask::tab_xl).button(cons, btn_add).answer(1).button(cons, btn_del).answer(1);
       },
       {"Not found the Parent", "Not found the Parent"}, 1},
      {"a new relation when the tab holds a record for every parameter",
       [] {
         job.atom(1).code(4) = 11.0f;
         job.atom(2).code(4) = 11.0f;
       },
       [](script& s) { s.tab(cons, tabs, pendrask::tab_xl).button(cons, btn_new).answer(1); },
       {"Exceed limits on List Constraints"}, 1},
      {"a member under a relation whose value was freed",
       [] {
         job.atom(1).code(4) = 11.0f;  // Biso_Fe1, Biso_Fe2: parameter 1
         job.atom(2).code(4) = 11.0f;
         job.atom(3).code(5) = 21.0f;  // Occ_O1 alone: parameter 2
       },
       [](script& s) {
         // A new relation headed by Biso_Fe2_ph1 (the atomic list: Biso_Fe1, Biso_Fe2, Occ_O1) ...
         s.tab(cons, tabs, pendrask::tab_xl).button(cons, btn_new).choose(chooser, names, 2).button(chooser, 1);
         // ... then Biso_Fe2 deleted as the only member of relation 1: it is refined without a number.
         s.select_tree(pendrask::tab_xl, pendrask::tree_xl, 1001).button(cons, btn_del);
         s.select_tree(pendrask::tab_xl, pendrask::tree_xl, 1).then([] { before = codes(); });
         s.button(cons, btn_add).answer(1);
       },
       {"The parameter Biso_Fe2_ph1 is not refined: nothing can be tied to it"}, 1},
      {"a 51st member",
       [] {
         job.phase(1).Nat = 51;
         for (int i = 1; i <= 51; ++i) {
           job.atom(i).Atom = "C" + std::to_string(i);
           job.atom(i).Typ = "C";
           job.atom(i).value(5) = 1.0f;
           job.atom(i).code(4) = 11.0f;
         }
       },
       [](script& s) {
         s.tab(cons, tabs, pendrask::tab_xl).then([] { EXPECT_EQ(pendrask::list_xl.records[0].members, 50); });
         s.select_tree(pendrask::tab_xl, pendrask::tree_xl, 1).then([] { before = codes(); });
         s.button(cons, btn_add).answer(1);
       },
       {"A constraint relation holds at most 50 members"}, 1},
      {"a parameter of 52 values gets no record",
       [] {
         job.phase(1).Nat = 52;
         for (int i = 1; i <= 52; ++i) {
           job.atom(i).Atom = "C" + std::to_string(i);
           job.atom(i).Typ = "C";
           job.atom(i).value(5) = 1.0f;
           job.atom(i).code(4) = 11.0f;
         }
       },
       [](script&) {}, {}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on(r.settings, [&](script& s) {
      s.then([] { before = codes(); });
      r.steps(s);
      s.then([&] {
        records = pendrask::list_xl.count;
        left = codes();
      });
      s.button(cons, 2);
    });
    EXPECT_EQ(boxes, r.boxes);
    EXPECT_EQ(records, r.xl_records);
    EXPECT_EQ(left, before);
  }

}

TEST_F(constraints_dialog, renumbering_on_opening_and_on_ok_after_edits_only) {
  static float opened = 0, ok_plain = 0, ok_edited = 0;
  static int nvk_after = 0;
  static bool vector_tab = false;
  auto settings = [] {
    job.atom(1).code(4) = 11.0f;
    job.atom(2).code(4) = 11.0f;
    job.phase(1).Nvk = 2;  // one vector and its opposite
    job.phase(1).Nvk_sign = "Y";
    job.phase(1).kvec(1) = vec3f{0.5f, 0, 0};
    job.phase(1).kvec(2) = vec3f{-0.5f, 0, 0};
  };
  // Opening renumbers, also when cancelled: a gap left in memory closes.
  run_on(settings, [](script& s) {
    s.then([] { job.atom(3).code(5) = 51.0f; }).button(main_dlg, 1457);
    s.then([] { opened = job.atom(3).code(5); }).button(cons, 2);
  }, false);
  EXPECT_FLOAT_EQ(opened, 21.0f);
  // OK without an edit does not renumber again; after an edit it does, and
  // the opposite vectors keep their stored count.
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edited" : "plain");
    run_on(settings, [&](script& s) {
      s.then([] {
        const auto* f = gui::dialog(cons)->find(tabs);
        vector_tab = std::find(f->disabled_pages.begin(), f->disabled_pages.end(), pendrask::tab_nvk) ==
                     f->disabled_pages.end();
        job.atom(3).code(5) = 51.0f;
      });
      if (edit)
        s.tab(cons, tabs, pendrask::tab_xl)
            .select_tree(pendrask::tab_xl, pendrask::tree_xl, 1001)
            .button(cons, btn_mod)
            .type(chooser, factor, "0.5")
            .button(chooser, 1);
      s.button(cons, 1).then([&] {
        (edit ? ok_edited : ok_plain) = job.atom(3).code(5);
        nvk_after = job.phase(1).Nvk;
      });
    });
    EXPECT_EQ(nvk_after, 2);
    EXPECT_TRUE(vector_tab);
    EXPECT_EQ(saved().phase(1).Nvk, 2);
  }
  EXPECT_FLOAT_EQ(ok_plain, 51.0f);
  EXPECT_FLOAT_EQ(ok_edited, 21.0f);
}

TEST_F(constraints_dialog, deleting_a_member_or_a_whole_relation) {
  // One parameter carried by the x of all three atoms: relation 1 headed by
  // X_Fe1_ph1 with the members X_Fe2_ph1 (1001) and X_O1_ph1 (1002).
  auto settings = [] {
    for (int i = 1; i <= 3; ++i) job.atom(i).code(1) = 11.0f;
  };
  struct row {
    const char* what;
    int item;
    int records, members;          // of the atomic list afterwards
    std::vector<float> codes;      // x codes of the three atoms afterwards
    std::string first_member;      // text of item 1001 afterwards
  };
  static int records = -1, members = -1;
  static std::vector<float> codes;
  static std::string first;
  for (const row& r : {row{"a member", 1001, 1, 1, {11.0f, 1.0f, 11.0f}, "X_O1_ph1"},
                       row{"a relation", 1, 0, 0, {1.0f, 11.0f, 11.0f}, "<none>"}}) {
    SCOPED_TRACE(r.what);
    run_on(settings, [&](script& s) {
      s.tab(cons, tabs, pendrask::tab_xl).select_tree(pendrask::tab_xl, pendrask::tree_xl, r.item).button(cons, btn_del);
      s.then([] {
        records = pendrask::list_xl.count;
        members = records > 0 ? pendrask::list_xl.records[0].members : 0;
        codes = {job.atom(1).code(1), job.atom(2).code(1), job.atom(3).code(1)};
        const std::string t = tree(pendrask::tab_xl, pendrask::tree_xl).text(1001);
        first = t == "<none>" ? t : trim(t.substr(0, 20));
      });
      s.button(cons, 2);
    });
    EXPECT_EQ(records, r.records);
    EXPECT_EQ(members, r.members);
    EXPECT_EQ(codes, r.codes);
    EXPECT_EQ(first, r.first_member);
  }
}

TEST_F(constraints_dialog, a_job_without_refined_values_shows_no_dialog) {
  run_on([] {}, [](script& s) { s.answer(1); });
  EXPECT_EQ(boxes, (std::vector<std::string>{"Nor refinable parameters were found!"}));
}

}  // namespace
