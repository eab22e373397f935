// Vistalon's dialogs on the scripted model, by table: (dialog, field, value)
// and what the scene then holds; what the set procedures show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/wvistalon.h"

namespace {

namespace fs = std::filesystem;
namespace gui = kit::gui;
namespace wv = wvistalon;
namespace at = glimor_atom_tree;
namespace bt = glimor_bond_tree;
namespace mt = glimor_matom_tree;

// Fixture that gives each test its own scene file and runs the whole program on it. The dialogs
// are driven by a script and the checks run as steps of that script, so they see the program's
// globals and fields while it is still running.
class dialogs : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // The process id and the test name keep the directories of tests running at the same time
    // apart, so one test's TearDown can't remove another's scene.
    dir = fs::temp_directory_path() / ("vistalon_dialogs_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    const std::string scene = (dir / "s.zvt").string();
    // The stream is a temporary, closed at the end of this statement, so the text is complete on
    // disk before the program opens it. The checks below count from this content: two atoms, one
    // bond with its own colour, one k vector.
    std::ofstream(scene) << "CELL 5 5 5 90 90 90\nSPACEG P 21/c\nATOM Fe1 Fe 0.1 0.2 0.3\nATOM O1 O 0.3 0.2 0.3\n"
                            "BOND Fe1 O1 0 2.5 COLOR 1 0 0 1\n{\nLATTICE P\nK 0.5 0 0\nMATOM Fe1 Fe 0.1 0.2 0.3\n"
                            "SKP 1 1 1 0 0 0 0 0 0\n}\n";
    wv::scene_file_name = scene;
    // The lamp colour is a global that a test can change, and the scene text doesn't give it, so
    // it is set here for the bar check on dialog 118.
    glimor_display::lamp_color = {0.9f, 0.9f, 0.9f, 1};
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs the program with the steps, then Exit (not saving).
  void run(const std::function<void(kit::model::script&)>& steps) {
    kit::model::script s;
    s.advance(2000);  // the start-up picture
    steps(s);
    // This is a queued step and not an immediate assignment: it has to come after the caller's
    // steps, which may set the flag, and before the Exit command. Checks on the flag therefore
    // belong inside the steps.
    s.then([] { wv::changed = false; });
    s.command(40007);
    EXPECT_EQ(wv::vistalon_program(), 0);
  }
};

TEST_F(dialogs, what_the_set_procedures_show) {
  run([](kit::model::script& s) {
    s.then([] {
      // 0.9f is about 0.89999998, so a hundredfold value cut to an integer is 89, not 90.
      EXPECT_EQ(gui::get_bar(118, 1196), 89) << "0.9 in single precision";
      EXPECT_EQ(gui::get_bar(120, 1202), 30);
      EXPECT_EQ(gui::get_bar(120, 1203), 27);
      EXPECT_EQ(gui::get_bar(120, 1207), 7);
      // The trailing blanks are part of the compared text. The last entry is a placeholder for
      // adding an atom, and choices count from 1, so choice 2 below is O1.
      EXPECT_EQ(gui::get_items(107, 1069), (std::vector<std::string>{"Fe Fe1       ", "O O1         ", "-New atom-   "}));
      EXPECT_EQ(gui::get_choice(107, 1069), 2);
      EXPECT_EQ(gui::get_integer(109, 1085), 4);
      EXPECT_EQ(gui::get_items(110, 1113), (std::vector<std::string>{" 1-   0.500  0.000  0.000", "-New k vector-"}));
      // One row for each of the four operators of P 21/c.
      EXPECT_EQ(gui::grid_row_count(102, 1012), 4);
      EXPECT_EQ(gui::get_text(102, 1059).substr(0, 10), "Monoclinic");
      // A bond with a colour of its own: "User defined", its bars enabled.
      EXPECT_EQ(gui::get_radio(116, 1157), 1158);
      EXPECT_EQ(gui::get_state(116, 1163), gui::field_state::enabled);
      EXPECT_EQ(gui::get_bar(116, 1163), 100);
      // The invalid state is forced directly in the model, so the set procedure must be called by
      // hand to refresh the fields. The grid still has to show the identity in its first cell.
      glimor_metrix::current_space_group->multiplicity = 0;
      wv::set_spacegroup_fields();
      EXPECT_EQ(gui::get_text(102, 1008).substr(0, 13), "--Non valid--");
      EXPECT_EQ(gui::get_cell_text(102, 1012, 1, 1), "X,Y,Z");
    });
  });
}

// The axes and magnetic-operator dialogs are shown as their resources give
// them and nothing fills or reads them; 104 and 121 are never loaded.
TEST_F(dialogs, the_dialogs_shown_without_behaviour) {
  run([](kit::model::script& s) {
    s.command(40023)
        .command(40019)
        .then([] {
          EXPECT_TRUE(gui::dialog(106)->shown);
          EXPECT_EQ(gui::get_text(106, 1041), "-0.30");
          EXPECT_EQ(gui::get_text(106, 1062), "-0.30");
          EXPECT_TRUE(gui::dialog(111)->shown);
          EXPECT_TRUE(gui::get_items(111, 1127).empty()) << "the scene's SYMM lines are not listed";
          EXPECT_FALSE(gui::dialog_loaded(104));
          EXPECT_FALSE(gui::dialog_loaded(121));
        })
        .type(111, 1130, "x,y,z")
        .button(111, 1131)
        .type(106, 1041, "0.5")
        .button(106, 1068)
        .then([] {
          EXPECT_TRUE(gui::get_items(111, 1127).empty());
          // An accepted edit would show up here, in the operator list or in the atom count. The
          // flag is still meaningful at this point because run() clears it only after these steps.
          EXPECT_FALSE(wv::changed);
          EXPECT_EQ(at::atom_count(), 2);
        })
        .button(106, 2)
        .then([] { EXPECT_FALSE(gui::dialog(106)->shown); });
  });
}

// One row of the table: the steps act on the dialogs, then the check reads the scene. The check
// returns void, so it may use ASSERT_ macros, which leave only that check.
struct change {
  const char* name;
  std::function<void(kit::model::script&)> steps;
  std::function<void()> check;
};

TEST_F(dialogs, changes_by_table) {
  // Each row starts the program again on the same unsaved scene file, so scene edits don't add up
  // from row to row. The rows also pin when an edit takes effect: the box changes while typing,
  // whereas the cell, the group and an atom position wait for the button press. P m m m then gives
  // 8 operators where the scene's P 21/c had 4.
  const change rows[] = {
      {"lamp bar to 90", [](auto& s) { s.command(40026).slide(118, 1196, 90); },
       [] { EXPECT_FLOAT_EQ(glimor_display::lamp_color[0], 0.9f); }},
      {"box follows each edit", [](auto& s) { s.command(40025).type(103, 1017, "2.00"); },
       [] { EXPECT_FLOAT_EQ((*glimor_metrix::current_box)[1], 2.0f); }},
      {"cell on Enter", [](auto& s) { s.command(40021).type(105, 1031, "6.0").button(105, 1); },
       [] { EXPECT_FLOAT_EQ(glimor_metrix::current_cell->lengths[1], 6.0f); }},
      {"group on Enter", [](auto& s) { s.command(40013).type(102, 1008, "P m m m").button(102, 1); },
       [] { EXPECT_EQ(glimor_metrix::current_space_group->multiplicity, 8); }},
      {"typing a position alone moves nothing", [](auto& s) { s.command(40015).type(109, 1082, "0.4"); },
       [] { EXPECT_NEAR(at::get_atom_info(2).xf[0], 0.3f, 1e-5); }},
      {"Enter in General moves the atom", [](auto& s) { s.command(40015).type(109, 1082, "0.4").button(107, 1); },
       [] { EXPECT_NEAR(at::get_atom_info(2).xf[0], 0.4f, 1e-5); }},
      {"the atom page's Delete removes the atom", [](auto& s) { s.command(40015).tab(107, 1072, 114).button(114, 1112); },
       [] {
         EXPECT_EQ(at::atom_count(), 1);
         // Control number 1112 also exists in dialog 110, where it erases a k vector. The scene's
         // single vector must survive the atom's deletion.
         EXPECT_EQ(mt::current_k_list->size(), 1u);
       }},
      {"atom colour bars", [](auto& s) { s.command(40015).tab(107, 1072, 114).radio(114, 1108).slide(114, 1124, 50); },
       [] { EXPECT_FLOAT_EQ(at::get_atom_info(2).color[0], 0.5f); }},
      {"a new atom", [](auto& s) {
         // Entry 3 is the placeholder after the two atoms; the typed fields become an atom only
         // when button 1070 is pressed.
         s.command(40015).choose(107, 1069, 3).type(109, 1080, "Ni1").type(109, 1081, "Ni").type(109, 1082, "0.5")
             .button(107, 1070);
       },
       [] {
         // Stops the check before atom 3 is read if it was not added.
         ASSERT_EQ(at::atom_count(), 3);
         EXPECT_EQ(at::get_atom_info(3).label.trimmed(), "Ni1");
         EXPECT_EQ(at::get_atom_info(3).color_from_table, 1);
       }},
      {"a new CONN bond", [](auto& s) {
         // Entry 2 lies past the scene's only bond. Without this choice the same button adds
         // nothing, as the next row shows.
         s.command(40016).choose(112, 1139, 2).radio(115, 1144).type(115, 1168, "Fe").type(115, 1169, "O")
             .button(112, 1142);
       },
       [] {
         ASSERT_EQ(bt::bond_count(), 2);
         EXPECT_EQ(bt::get_bond_info(2).by_symbol, 1);
       }},
      {"Insert on an existing bond does nothing", [](auto& s) { s.command(40016).button(112, 1142); },
       [] { EXPECT_EQ(bt::bond_count(), 1); }},
      {"a k vector added and one erased", [](auto& s) {
         // The new vector is added first, so the list briefly holds two; entry 1 is then the
         // scene's own vector, and that one is erased.
         s.command(40012).type(110, 1117, "0").type(110, 1119, "0.25").button(110, 1120).choose(110, 1113, 1)
             .button(110, 1112);
       },
       [] {
         ASSERT_EQ(mt::current_k_list->size(), 1u);
         // The scene's vector has 0 as its third component, so 0.25 shows that the new one
         // remained.
         EXPECT_FLOAT_EQ((*mt::current_k_list)[0][2], 0.25f);
       }},
      {"moment proportions", [](auto& s) { s.command(40014).slide(120, 1203, 40); },
       [] { EXPECT_DOUBLE_EQ(glimor_objects_definition::width, 0.4); }},
      {"graphic quality", [](auto& s) { s.command(40029).slide(117, 1171, 30); },
       [] { EXPECT_EQ(glimor_objects_definition::high_e, 30); }},
  };
  for (const change& r : rows) {
    SCOPED_TRACE(r.name);
    // The check is queued behind the row's steps and ahead of the flag reset and Exit that run()
    // appends. Capturing by reference works because run() returns only after the program has
    // ended.
    run([&](kit::model::script& s) { r.steps(s); s.then(r.check); });
  }
}

}  // namespace
