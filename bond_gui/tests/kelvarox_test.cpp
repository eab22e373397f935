// Kelvarox on the scripted model: the command line, every command, the dialog
// after a load, the grids and their counts, the refusals, the saved job, the
// CIF import, the runs of Kelvaro (faked, a stub script on PATH, none
// installed) and the editor windows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/tests/bad_file_kinds.h"
#include "bond_gui/kelvarox.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "kit/tests/other_run.h"
#include "kit/tests/temp_folder.h"

namespace kp = kelvaro_procedures;
namespace gui = kit::gui;
namespace fs = std::filesystem;
using kit::model::script;

namespace {

constexpr int D = kp::dlg_main;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

const std::string ab12 =
    "Title  Strontium titanate\n"
    "Cell   3.905(1) 3.905 3.905 90 90 90\n"
    "Spgr  P m -3 m\n"
    "Atom Sr  Sr   0.5 0.5 0.5 0.50 1.0\n"
    "Atom Ti  Ti   0.0 0.0 0.0 0.30 1.0\n"
    "Atom O   O    0.5 0.0 0.0 0.60 3.0\n"
    "DISTANCE\n"
    "BVPARM sr+2 o-2 2.118 0.37\n"
    "BVPARM Ti+4 O-2 1.815 0.37\n"
    "DMAX 3.1 11\n"
    "TOL  12\n";

const char* const small_cif =
    "data_abc\n"
    "_cell_length_a 3.905(2)\n_cell_length_b 3.905\n_cell_length_c 3.905\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_symmetry_space_group_name_H-M 'P m -3 m'\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n_atom_site_occupancy\n"
    "Sr1 Sr 0.5 0.5 0.5 0.5 1\nTi1 Ti 0 0 0 0.3 1\nO1 O 0.5 0 0 0.6 1\n";

class kelvarox : public ::testing::Test {
 protected:
  script s;
  fs::path home, dir;

  void SetUp() override {
    home = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("kelvarox_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    kit::os::set_env("QUORVEL", "");
    kp::job = kp::kelvaro_job{};
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  int run(std::vector<std::string> args = {}) { return kp::kelvarox_program(args); }
  std::vector<std::string> box_texts() const {
    std::vector<std::string> t;
    for (const auto& b : s.boxes()) t.push_back(b.request.text);
    return t;
  }
  // A small complete job typed in.
  void type_job(const std::string& code) {
    s.type(D, kp::fld_code, code)
        .type(D, kp::fld_title, "Typed")
        .type(D, kp::fld_spg, "P m -3 m")
        .type(D, kp::fld_cell, "3.905 3.905 3.905 90 90 90")
        .type(D, kp::fld_n_atoms, "1")
        .cell(D, kp::grid_atoms, 1, 1, "Sr Sr 0.5 0.5 0.5 0.5 1");
  }
};

TEST_F(kelvarox, the_command_line_gives_the_codes_by_the_last_dot_of_the_file_name) {
  const struct {
    std::string arg, path, code;
  } rows[] = {{"ab12.zkf", "ab12", "ab12"},
              {"other/ab12.zkf", "other/ab12", "ab12"},
              {"ab.12.zkf", "ab.12", "ab.12"},  // the last ".", not the first
              {"ab12", "", ""},
              {"sub.d/ab12", "", ""}};          // the dot of a folder is no extension
  for (const auto& r : rows) {
    SCOPED_TRACE(r.arg);
    kp::kelvaro_job j;
    kp::line_arguments(j, {r.arg});
    EXPECT_EQ(j.path_code.str(), r.path);
    EXPECT_EQ(j.file_code.str(), r.code);
  }
}

TEST_F(kelvarox, a_job_given_from_another_folder_is_read_there_and_shown) {
  write("other/ab12.zkf", ab12);
  write("ab12.zkf", "Title  the wrong one\n");  // in the start folder: not read
  s.then([&] {
     EXPECT_EQ(gui::window(0)->spec.title, "Kelvaro GU-Interface");
     EXPECT_EQ(gui::window(0)->spec.menu, 30001);
     EXPECT_EQ(gui::window(0)->spec.toolbars, std::vector<int>{30101});
     ASSERT_EQ(gui::window(0)->status.size(), 3u);
     EXPECT_EQ(gui::window(0)->status[0].width, 6000);
     EXPECT_EQ(gui::window(0)->status[1].width, 3000);
     EXPECT_EQ(gui::window(0)->status[2].width, -1);
     EXPECT_EQ(kit::os::cwd(), (dir / "other").string());
     EXPECT_EQ(gui::get_text(D, kp::fld_code), "ab12");
     EXPECT_EQ(gui::get_text(D, kp::fld_workdir), (dir / "other").string());
     EXPECT_EQ(gui::get_text(D, kp::fld_title), "Strontium titanate");
     EXPECT_EQ(gui::get_text(D, kp::fld_spg), "P m -3 m");
     EXPECT_EQ(gui::get_text(D, kp::fld_cell), "3.905(1) 3.905 3.905 90 90 90");
     EXPECT_EQ(gui::get_text(D, kp::fld_dmax), " 3.100 11.000");
     EXPECT_EQ(gui::get_text(D, kp::fld_tol), "  12.000");
     EXPECT_TRUE(gui::get_check(D, kp::chk_distance));
     EXPECT_FALSE(gui::get_check(D, kp::chk_restraints));
     EXPECT_EQ(gui::get_integer(D, kp::fld_n_atoms), 3);
     EXPECT_EQ(gui::get_state(D, kp::grid_atoms), gui::field_state::enabled);
     EXPECT_EQ(gui::grid_row_count(D, kp::grid_atoms), 3);
     EXPECT_EQ(gui::grid(D, kp::grid_atoms)->row_labels[2], "Atom #3");
     EXPECT_EQ(gui::get_cell_text(D, kp::grid_atoms, 1, 3), "O   O    0.5 0.0 0.0 0.60 3.0");
     EXPECT_EQ(gui::get_integer(D, kp::fld_n_bvpar), 2);
     EXPECT_EQ(gui::grid_row_count(D, kp::grid_bvpar), 2);
     EXPECT_EQ(gui::grid(D, kp::grid_bvpar)->row_labels[1], "BVSpar #2");
     EXPECT_EQ(gui::get_cell_text(D, kp::grid_bvpar, 1, 1), "SR+2 O-2 2.118 0.37");
     EXPECT_EQ(gui::status_text(0, 1), "");
   }).close(0);
  EXPECT_EQ(run({(fs::path("other") / "ab12.zkf").string()}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(kelvarox, a_missing_or_unreadable_job_gives_its_message) {
  write("empty.zkf", "Title  no atoms\nCell 3 3 3 90 90 90\nSpgr P 1\n");
  write("fused.zkf", "Title  fused\nCell 3 3 3 90 90 90\nSpgr P 1\nAtom Sr Sr 0 0 0 0 1\nDMAX  3.10011.000\n");
  const struct {
    std::string arg, box;
  } rows[] = {{"missing.zkf", "Operation Cancelled: File does not exist"},
              {"empty.zkf", "Error in the file empty.zkf: The number of atoms is zero!, Check the CIF file"},
              {"fused.zkf", "The DMAX line (line 5 of fused.zkf) cannot be read, two numbers are wanted: "
                            "DMAX  3.10011.000"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.arg);
    script t;
    kp::job = kp::kelvaro_job{};
    t.answer(1, r.box).then([] { EXPECT_EQ(gui::get_state(D, kp::grid_atoms), gui::field_state::disabled); }).close(0);
    EXPECT_EQ(kp::kelvarox_program({r.arg}), 0);
    EXPECT_TRUE(t.done());
    ASSERT_EQ(t.boxes().size(), 1u);
    EXPECT_EQ(t.boxes()[0].request.text, r.box);
    EXPECT_EQ(t.boxes()[0].request.title, "Error Message");
  }
}

TEST_F(kelvarox, the_counts_set_the_grids_and_zero_greys_them) {
  s.type(D, kp::fld_n_atoms, "4")
      .type(D, kp::fld_n_bvpar, "2")
      .then([] {
        EXPECT_EQ(gui::get_state(D, kp::grid_atoms), gui::field_state::enabled);
        EXPECT_EQ(gui::grid_row_count(D, kp::grid_atoms), 4);
        EXPECT_EQ(gui::grid(D, kp::grid_atoms)->row_labels[3], "Atom #4");
        EXPECT_EQ(gui::get_state(D, kp::grid_bvpar), gui::field_state::enabled);
        EXPECT_EQ(gui::grid(D, kp::grid_bvpar)->row_labels[1], "BVSpar #2");
      })
      .type(D, kp::fld_n_atoms, "0")
      .type(D, kp::fld_n_bvpar, "0")
      .then([] {
        EXPECT_EQ(gui::get_state(D, kp::grid_atoms), gui::field_state::disabled);
        EXPECT_EQ(gui::grid_row_count(D, kp::grid_atoms), 3);
        EXPECT_EQ(gui::get_state(D, kp::grid_bvpar), gui::field_state::disabled);
        EXPECT_EQ(gui::grid_row_count(D, kp::grid_bvpar), 2);
      })
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(kelvarox, save_writes_the_job_line_by_line_in_the_working_directory) {
  write("work/.keep", "");
  type_job("ab12");
  s.type(D, kp::fld_workdir, (dir / "work").string())
      .check(D, kp::chk_restraints, true)
      .type(D, kp::fld_n_bvpar, "1")
      .cell(D, kp::grid_bvpar, 1, 1, "SR+2 O-2 2.118 0.37")
      .command(kp::cmd_save)
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());  // saved: no question at the close
  const auto l = lines_of(slurp(dir / "work" / "ab12.zkf"));
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0], "Title Typed");
  EXPECT_EQ(l[2], "Cell  3.905 3.905 3.905 90 90 90");
  EXPECT_EQ(l[4], "Spgr  P m -3 m");
  EXPECT_EQ(l[6], "Atom Sr Sr 0.5 0.5 0.5 0.5 1");
  EXPECT_EQ(l[8], "RESTRAINTS ");
  EXPECT_EQ(l[9], "BVPARM SR+2 O-2 2.118 0.37");
  EXPECT_EQ(l[10].size(), 135u);
  EXPECT_EQ(l[10].substr(0, 19), "DMAX   3.200  0.000");
  EXPECT_EQ(l[11].size(), 135u);
  EXPECT_EQ(l[11].substr(0, 13), "TOL     20.00");
  EXPECT_FALSE(fs::exists(dir / "ab12.zkf"));
}

TEST_F(kelvarox, each_refusal_shows_its_message_and_nothing_is_written) {
  const struct {
    std::string what;
    std::function<void(script&)> spoil;
    std::vector<std::string> boxes;
  } rows[] = {
      {"no code", [](script& t) { t.type(D, kp::fld_code, ""); }, {"Codefil is not defined"}},
      {"no space group", [](script& t) { t.type(D, kp::fld_spg, ""); }, {"Space Group is not defined"}},
      {"an atom row left blank", [](script& t) { t.type(D, kp::fld_n_atoms, "2"); },
       {"Maybe some cells on Atoms information are not defined"}},
      {"a parameter row left blank", [](script& t) { t.type(D, kp::fld_n_bvpar, "1"); },
       {"Maybe some cells on BVS parameters are not defined"}},
      {"a mistyped working directory", [](script& t) { t.type(D, kp::fld_workdir, "/no/such/folder"); },
       {"The working directory /no/such/folder does not exist"}},
      {"code and space group", [](script& t) { t.type(D, kp::fld_code, "").type(D, kp::fld_spg, ""); },
       {"Codefil is not defined", "Space Group is not defined"}},
      // What the keyword file's reader would not take back.
      {"fused DMAX limits", [](script& t) { t.type(D, kp::fld_dmax, " 3.10011.000"); },
       {"The DMAX field does not hold two numbers: 3.10011.000"}},
      {"one DMAX limit", [](script& t) { t.type(D, kp::fld_dmax, "3.2"); },
       {"The DMAX field does not hold two numbers: 3.2"}},
      {"a word for TOL", [](script& t) { t.type(D, kp::fld_tol, "wide"); },
       {"The TOL field does not hold a number: wide"}},
  };
  for (int cmd : {kp::cmd_save, kp::cmd_save_as, kp::cmd_run}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(r.what + " / command " + std::to_string(cmd));
      script t;
      kp::job = kp::kelvaro_job{};
      bool started = false;
      t.program("kelvaro", [&](const std::vector<std::string>&, const std::string&) { return started = true, 0; });
      t.type(D, kp::fld_code, "ab12")
          .type(D, kp::fld_spg, "P 1")
          .type(D, kp::fld_n_atoms, "1")
          .cell(D, kp::grid_atoms, 1, 1, "Sr Sr 0 0 0 0 1");
      r.spoil(t);
      t.command(cmd);
      for (const auto& b : r.boxes) t.answer(1, b);
      t.close(0).answer(2, "Save the changes");
      EXPECT_EQ(kp::kelvarox_program({}), 0);
      EXPECT_TRUE(t.done());
      EXPECT_FALSE(started);
      EXPECT_TRUE(t.choosers().empty());
      EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
      fs::current_path(dir);
    }
  }
}

TEST_F(kelvarox, open_and_save_as_take_the_chosen_names_and_a_cancel_writes_nothing) {
  write("jobs/ab12.zkf", ab12);
  write("out/.keep", "");
  s.command(kp::cmd_open)
      .pick_file((dir / "jobs" / "ab12.zkf").string())
      .then([&] {
        EXPECT_EQ(gui::get_text(D, kp::fld_code), "ab12");
        EXPECT_EQ(gui::get_text(D, kp::fld_workdir), (dir / "jobs").string());
      })
      .command(kp::cmd_save_as)
      .cancel()
      .command(kp::cmd_save_as)
      .pick_file((dir / "out" / "cd.34.zkf").string())
      .then([&] {
        EXPECT_EQ(gui::get_text(D, kp::fld_code), "cd.34");
        EXPECT_EQ(gui::get_text(D, kp::fld_workdir), (dir / "out").string());
      })
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
  ASSERT_EQ(s.choosers().size(), 3u);
  EXPECT_EQ(s.choosers()[0].request.title, "Kelvaro GU-Interface");
  EXPECT_EQ(s.choosers()[0].request.filters.at(0).patterns, "*.zkf");
  EXPECT_TRUE(s.choosers()[2].request.save);
  EXPECT_EQ(slurp(dir / "jobs" / "ab12.zkf"), ab12);  // the cancelled Save as wrote nothing
  const auto l = lines_of(slurp(dir / "out" / "cd.34.zkf"));
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "Title Strontium titanate");
}

// A job the user made read-only (mode 444) opens and shows; Save, and Save
// As onto another read-only job, say so and write nothing, the files keep
// their bytes and mode; a job saved over keeps its mode; a failed write
// names the file and the system's reason. The file's mode decides, so this
// holds for root too.
TEST_F(kelvarox, a_read_only_job_is_shown_and_never_written_over) {
  write("ab12.zkf", ab12);
  write("other.zkf", ab12);
  ::chmod((dir / "ab12.zkf").c_str(), 0444);
  ::chmod((dir / "other.zkf").c_str(), 0444);
  const std::string refused = " is read-only: the job is not saved (Save As saves it under another name)";
  s.then([&] { EXPECT_EQ(gui::get_text(D, kp::fld_title), "Strontium titanate"); })
      .type(D, kp::fld_title, "Edited")
      .command(kp::cmd_save)
      .answer(1, "The file ab12.zkf" + refused)
      .command(kp::cmd_save_as)
      .pick_file((dir / "other.zkf").string())
      .answer(1, "The file other.zkf" + refused)
      .command(kp::cmd_save_as)
      .pick_file((dir / "copy.zkf").string())
      .close(0);
  EXPECT_EQ(run({"ab12.zkf"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(box_texts().size(), 2u);
  for (const char* name : {"ab12.zkf", "other.zkf"}) {
    EXPECT_EQ(slurp(dir / name), ab12) << name;
    EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms(0444)) << name;
  }
  EXPECT_EQ(lines_of(slurp(dir / "copy.zkf")).at(0), "Title Edited");
  EXPECT_FALSE(fs::exists(dir / "ab12.zkf.tmp"));
}

TEST_F(kelvarox, a_saved_job_keeps_its_mode_and_a_failed_write_names_the_reason) {
  write("ab12.zkf", ab12);
  ::chmod((dir / "ab12.zkf").c_str(), 0600);
  s.type(D, kp::fld_title, "Kept private")
      .command(kp::cmd_save)
      .then([&] { fs::create_directory(dir / "ab12.zkf.tmp"); })  // the temporary cannot be made
      .type(D, kp::fld_title, "Not saved")
      .command(kp::cmd_save)
      .answer(1, "The file ab12.zkf cannot be written (Is a directory)")
      .then([&] { fs::remove(dir / "ab12.zkf.tmp"); })
      .close(0)
      .answer(2, "Save the changes");
  EXPECT_EQ(run({"ab12.zkf"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(lines_of(slurp(dir / "ab12.zkf")).at(0), "Title Kept private");
  EXPECT_EQ(fs::status(dir / "ab12.zkf").permissions(), fs::perms(0600));
}

TEST_F(kelvarox, import_writes_the_keyword_file_beside_the_cif_and_loads_it) {
  write("cifs/abc.cif", small_cif);
  s.command(kp::cmd_import)
      .pick_file((dir / "cifs" / "abc.cif").string())
      .then([&] {
        EXPECT_EQ(gui::get_text(D, kp::fld_code), "abc_zkf");
        EXPECT_EQ(gui::get_text(D, kp::fld_workdir), (dir / "cifs").string());
        EXPECT_EQ(gui::get_text(D, kp::fld_title), "ZKF-file imported from CIF-file:abc.cif");
        EXPECT_EQ(gui::get_integer(D, kp::fld_n_atoms), 3);
        EXPECT_TRUE(gui::get_check(D, kp::chk_distance));
        EXPECT_EQ(gui::get_text(D, kp::fld_dmax), " 3.200 0.000");
      })
      .command(kp::cmd_import)  // again: the file it wrote is not replaced without asking
      .pick_file((dir / "cifs" / "abc.cif").string())
      .answer(2, "Replace abc_zkf.zkf?")
      .then([] { EXPECT_EQ(gui::get_text(D, kp::fld_code), ""); })
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.choosers()[0].request.filters.at(0).patterns, "*.cif");
  const auto l = lines_of(slurp(dir / "cifs" / "abc_zkf.zkf"));
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "Title   ZKF-file imported from CIF-file:abc.cif");
  EXPECT_EQ(l.back(), "DMAX   3.200  0.000");
}

// An import over a keyword file the user made read-only (mode 444) is refused
// before any question, as root too: the file keeps its bytes and mode, and the
// job shown is not the CIF's.
TEST_F(kelvarox, an_import_over_a_protected_keyword_file_is_refused) {
  write("fe.cif", small_cif);
  write("fe_zkf.zkf", ab12);
  ::chmod((dir / "fe_zkf.zkf").c_str(), 0444);
  s.command(kp::cmd_import)
      .pick_file((dir / "fe.cif").string())
      .answer(1, "The file fe_zkf.zkf is read-only: the CIF file is not imported")
      .then([] { EXPECT_EQ(gui::get_text(D, kp::fld_code), ""); })
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(slurp(dir / "fe_zkf.zkf"), ab12);
  EXPECT_EQ(fs::status(dir / "fe_zkf.zkf").permissions(), fs::perms(0444));
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("fe_zkf.zkf."), std::string::npos) << e.path();
}

TEST_F(kelvarox, a_failed_import_loads_nothing_even_beside_a_job_of_the_same_name) {
  write("bad.cif", "data_bad\n_cell_length_a 3\n");
  write("bad.zkf", ab12);
  s.command(kp::cmd_import)
      .pick_file((dir / "bad.cif").string())
      .answer(1)
      .then([] {
        EXPECT_EQ(gui::get_text(D, kp::fld_code), "");
        EXPECT_EQ(gui::get_integer(D, kp::fld_n_atoms), 0);
      })
      .command(kp::cmd_import)
      .cancel()
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "Error Message");
  EXPECT_FALSE(fs::exists(dir / "bad_zkf.zkf"));
}

TEST_F(kelvarox, new_open_import_and_exit_ask_before_dropping_edits) {
  write("ab12.zkf", ab12);
  for (int cmd : {kp::cmd_new, kp::cmd_open, kp::cmd_import, kp::cmd_exit, kp::cmd_exit_file}) {
    SCOPED_TRACE(cmd);
    script t;
    kp::job = kp::kelvaro_job{};
    t.type(D, kp::fld_title, "edited").command(cmd).answer(3, "Save the changes to ab12?");
    t.then([] { EXPECT_EQ(gui::get_text(D, kp::fld_title), "edited"); }).close(0).answer(2, "Save the changes");
    EXPECT_EQ(kp::kelvarox_program({"ab12.zkf"}), 0);
    EXPECT_TRUE(t.done());
    EXPECT_TRUE(t.choosers().empty());
    EXPECT_EQ(slurp(dir / "ab12.zkf"), ab12);
  }
}

TEST_F(kelvarox, yes_to_the_question_saves_first) {
  write("ab12.zkf", ab12);
  s.type(D, kp::fld_title, "edited").command(kp::cmd_new).answer(1, "Save the changes to ab12?").then([] {
     EXPECT_EQ(gui::get_text(D, kp::fld_code), "");
   }).close(0);
  EXPECT_EQ(run({"ab12.zkf"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(lines_of(slurp(dir / "ab12.zkf"))[0], "Title edited");
}

// A fake kelvaro: what it saw, and its result files.
struct fake_kelvaro {
  std::vector<std::string> argv;
  std::string dir, input, status;
  bool busy = false, running_shown = false, writes = true;
  int running_colour = 0;
  int exit_code = 0;
  int operator()(const std::vector<std::string>& a, const std::string& d) {
    argv = a;
    dir = d;
    busy = gui::window(0)->cursor == gui::cursor_shape::busy;
    status = gui::status_text(0, 1);
    const gui::dialog_rec* r = gui::dialog(kp::dlg_running);
    running_shown = r && r->shown;
    if (r && r->find(kp::txt_running)) running_colour = r->find(kp::txt_running)->fg;
    input = slurp(fs::path(d) / (a.at(1) + ".zkf"));
    if (writes) std::ofstream(fs::path(d) / (a.at(1) + ".bvs")) << "valences of this run\n";
    return exit_code;
  }
};

TEST_F(kelvarox, run_saves_starts_kelvaro_with_the_code_and_shows_the_bvs_file) {
  fake_kelvaro fake;
  s.program("kelvaro", std::ref(fake));
  type_job("ab12");
  s.command(kp::cmd_run)
      .then([&] {
        const auto wins = gui::windows();
        ASSERT_EQ(wins.size(), 2u);
        const gui::window_rec* w = gui::window(wins[1]);
        EXPECT_EQ(w->spec.title, "Kelvaro Text Editor");
        EXPECT_EQ(w->view.file, "ab12.bvs");
        EXPECT_NE(w->view.text.find("valences of this run"), std::string::npos);
        EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
        EXPECT_EQ(gui::status_text(0, 1), "");
        EXPECT_FALSE(gui::dialog_loaded(kp::dlg_running));
      })
      .command(kp::cmd_new)  // the main window works while the valences are open
      .then([] {
        EXPECT_EQ(gui::get_text(D, kp::fld_code), "");
        EXPECT_EQ(gui::windows().size(), 2u);
      })
      .close(1)
      .then([] { EXPECT_EQ(gui::windows().size(), 1u); })
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"kelvaro", "ab12"}));
  EXPECT_EQ(s.starts()[0].dir, dir.string());
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_TRUE(s.starts()[0].empty_input);
  EXPECT_TRUE(fake.busy);
  EXPECT_TRUE(fake.running_shown);
  EXPECT_EQ(fake.running_colour, 255);  // red
  EXPECT_EQ(fake.status, "Kelvaro Program is running...");
  EXPECT_EQ(fake.input, slurp(dir / "ab12.zkf"));
}

// A run stopped from the running box (its Stop, or Yes to the close box's
// question) puts every result of the last run back as it was, and a result
// the stopped run began where there was none is removed.
TEST_F(kelvarox, a_stopped_run_puts_every_result_file_back) {
  const std::vector<std::string> results = {"ab12.bvs", "ab12_sum.bvs", "Talv_Restraints.tpcr"};
  for (const bool from_close_box : {false, true}) {
    SCOPED_TRACE(from_close_box ? "close box" : "Stop");
    write("ab12.bvs", "last valences\n");
    write("ab12_sum.bvs", "last summary\n");
    fs::remove(dir / "Talv_Restraints.tpcr");
    s.program("kelvaro", [&](const std::vector<std::string>&, const std::string& d) {
      for (const std::string& f : results) std::ofstream(fs::path(d) / f) << "half\n";
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
      return 0;
    });
    type_job("ab12");
    s.command(kp::cmd_run);
    if (from_close_box) s.close(0).in_work().answer(1, "Stop the running calculation?");
    else s.button(kp::dlg_running, 2).in_work();
    s.answer(1, "was not written by this run (kelvaro was stopped)").close(0);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(slurp(dir / "ab12.bvs"), "last valences\n");
    EXPECT_EQ(slurp(dir / "ab12_sum.bvs"), "last summary\n");
    EXPECT_FALSE(fs::exists(dir / "Talv_Restraints.tpcr"));
  }
}

// A stop whose put-back meets a full disk (a 1 MB file system the stopped run
// filled; without the right to mount one, a file-size limit) or the folder
// remounted read-only during the run: the stopped run's output is never shown
// as the result; every earlier file comes back whole, or a box names those
// that could not, why, and where the earlier copies are kept.
TEST_F(kelvarox, a_stop_on_a_full_or_read_only_disk_never_shows_the_stopped_valences) {
  const std::string valences(200000, 'V');
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "remounted read-only" : "filled");
    kit_test::full_disk disk(dir.string());
    if (read_only && !disk.mounted()) {
      std::printf("no right to mount a file system here: the read-only case not tried\n");
      continue;
    }
    const fs::path d = disk.folder();
    fs::current_path(d);
    kit_test::write_file((d / "ab12.bvs").string(), valences);
    kit_test::write_file((d / "ab12_sum.bvs").string(), "last summary\n");
    kit_test::write_file((d / "Talv_Restraints.tpcr").string(), "restraints the run does not touch\n");
    s.program("kelvaro", [&](const std::vector<std::string>&, const std::string& at) {
      kit_test::write_file((fs::path(at) / "ab12_sum.bvs").string(), "cut");
      disk.fill((fs::path(at) / "ab12.bvs").string());
      if (read_only) EXPECT_TRUE(disk.freeze());
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
      return 0;
    });
    type_job("ab12");
    s.command(kp::cmd_run).button(kp::dlg_running, 2).in_work();
    if (read_only)
      s.answer(1, "kelvaro was stopped, but not every file is as it was before the run:");
    else
      s.answer(1, "The file ab12.bvs was not written by this run (kelvaro was stopped)");
    s.then([&] {
       disk.release();
       EXPECT_EQ(gui::windows().size(), 1u);  // no valences shown
     }).close(0);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    if (read_only) {
      const std::string& text = s.boxes().back().request.text;
      for (const char* f : {"ab12.bvs", "ab12_sum.bvs"})
        EXPECT_NE(text.find(std::string(f) + ": the earlier file could not be put back (Read-only file system); it is kept as " +
                            (d / f).string() + ".kept"),
                  std::string::npos)
            << text;
      EXPECT_TRUE(kit_test::read_file((d / "ab12.bvs.kept").string()) == valences);
      EXPECT_EQ(kit_test::read_file((d / "ab12_sum.bvs.kept").string()), "last summary\n");
      EXPECT_EQ(text.find("Talv_Restraints.tpcr"), std::string::npos) << text;  // the run never touched it
    } else {
      EXPECT_TRUE(kit_test::read_file((d / "ab12.bvs").string()) == valences);
      EXPECT_EQ(kit_test::read_file((d / "ab12_sum.bvs").string()), "last summary\n");
      EXPECT_FALSE(fs::exists(d / "ab12.bvs.kept"));
    }
    fs::current_path(dir);
  }
}

// Files named as the kit names its copies that no run of the kit made are
// the person's (valences copied by hand): the start offers nothing and
// leaves them. While another window runs the job in this folder, Run here is
// refused at once naming it, and a stop here after that run has finished
// gives back its results.
TEST_F(kelvarox, copies_made_by_hand_are_left_and_a_run_going_elsewhere_is_never_undone) {
  write("ab12.zkf", ab12);
  write("ab12.bvs", "the valences\n");
  write("ab12.bvs.kept", "my own copy of earlier valences\n");
  s.close(0);
  EXPECT_EQ(run({"ab12.zkf"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(slurp(dir / "ab12.bvs"), "the valences\n");
  EXPECT_EQ(slurp(dir / "ab12.bvs.kept"), "my own copy of earlier valences\n");

  kit_test::other_run other({{"kelvaro", "ab12"}, dir.string(), 0, "", {(dir / "ab12.bvs").string()}},
                            {{(dir / "ab12.bvs").string(), "the other window's valences\n"}});
  ASSERT_TRUE(other.held);
  int started = 0;
  s.program("kelvaro", [&](const std::vector<std::string>&, const std::string& d) {
    ++started;
    std::ofstream(fs::path(d) / "ab12.bvs") << "half\n";
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  type_job("ab12");
  s.command(kp::cmd_run)
      .answer(1, "A run of kelvaro on ab12 is going in this folder (process " + std::to_string(other.pid()) + ")")
      .then([&] {
        EXPECT_EQ(started, 0);
        other.finish();
      })
      .command(kp::cmd_run)
      .button(kp::dlg_running, 2)
      .in_work()
      .answer(1, "was not written by this run (kelvaro was stopped)")
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(slurp(dir / "ab12.bvs"), "the other window's valences\n");
  EXPECT_EQ(slurp(dir / "ab12.bvs.kept"), "my own copy of earlier valences\n");
}

TEST_F(kelvarox, an_old_bvs_is_not_shown_after_a_run_that_did_not_write_it) {
  write("ab12.bvs", "an old result\n");
  fake_kelvaro fake;
  fake.writes = false;
  fake.exit_code = 2;
  s.program("kelvaro", std::ref(fake));
  type_job("ab12");
  s.command(kp::cmd_run).answer(1, "was not written by this run").close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(box_texts(), (std::vector<std::string>{
                             "The file ab12.bvs was not written by this run (kelvaro ended with exit status 2)"}));
}

TEST_F(kelvarox, kelvaro_not_installed_gets_a_box_naming_it_and_no_result) {
  write("ab12.bvs", "an old result\n");
  type_job("ab12");
  s.command(kp::cmd_run).answer(1, "kelvaro is not installed").close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"kelvaro is not installed or cannot be started: No such file or directory"}));
  EXPECT_EQ(gui::windows().size(), 0u);
  EXPECT_TRUE(fs::exists(dir / "ab12.zkf"));  // saved before the run
}

TEST_F(kelvarox, the_result_views_open_their_files_or_say_they_are_missing) {
  write("ab12.zkf", ab12);
  write("ab12.bvs", "bvs\n");
  write("ab12_sum.bvs", "summary\n");
  write("Talv_Restraints.tpcr", "restraints\n");
  write("suite/docs/kelvaro.inf", "help text\n");
  const struct {
    int cmd;
    std::string file, title;
  } rows[] = {{kp::cmd_bvs, "ab12.bvs", "Kelvaro Text Editor"},
              {kp::cmd_view_results, "ab12.bvs", "Kelvaro Text Editor"},
              {kp::cmd_summary, "ab12_sum.bvs", "Kelvaro Text Editor"},
              {kp::cmd_tpcr, "Talv_Restraints.tpcr", "Kelvaro Text Editor"},
              {kp::cmd_edit_input, "ab12.zkf", "Kelvaro Text Editor"},
              {kp::cmd_help, (dir / "suite" / "docs" / "kelvaro.inf").string(), "Kelvaro Info"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    script t;
    kp::job = kp::kelvaro_job{};
    kit::os::set_env("QUORVEL", (dir / "suite").string());
    std::string file, title;
    t.command(r.cmd)
        .then([&] {
          const gui::window_rec* w = gui::window(gui::windows().back());
          file = w->view.file;
          title = w->spec.title;
        })
        .close(1)
        .close(0);
    EXPECT_EQ(kp::kelvarox_program({"ab12.zkf"}), 0);
    EXPECT_TRUE(t.done());
    EXPECT_EQ(file, r.file);
    EXPECT_EQ(title, r.title);
  }
}

TEST_F(kelvarox, missing_results_are_named_and_help_without_quorvel_does_nothing) {
  write("ab12.zkf", ab12);
  s.command(kp::cmd_bvs)
      .answer(1, "The file ab12.bvs does not exist!")
      .command(kp::cmd_tpcr)
      .answer(1, "The file Talv_Restraints.tpcr does not exist!")
      .command(kp::cmd_help)
      .close(0);
  EXPECT_EQ(run({"ab12.zkf"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(s.boxes()[0].request.title, "Information Message");
}

TEST_F(kelvarox, browse_puts_the_chosen_folder_into_the_field) {
  write("work/.keep", "");
  s.button(D, kp::btn_browse).pick_folder((dir / "work").string()).then([&] {
     EXPECT_EQ(gui::get_text(D, kp::fld_workdir), (dir / "work").string());
   }).close(0).answer(2);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].title, "Select Working Directory");
}

// Real processes: a stub kelvaro on PATH, and none.
class kelvarox_process : public kelvarox {
 protected:
  std::string old_path;
  void SetUp() override {
    kelvarox::SetUp();
    kit::os::set_process_runner({});  // real starts
    old_path = kit::os::env("PATH");
  }
  void TearDown() override {
    kit::os::set_env("PATH", old_path);
    kelvarox::TearDown();
  }
};

TEST_F(kelvarox_process, a_stub_kelvaro_writes_its_results_in_the_working_directory) {
  write("bin/kelvaro",
        "#!/bin/sh\nread line || true\n"
        "echo \"argv: $1\" > \"$1.bvs\"\npwd >> \"$1.bvs\"\n"
        "echo summary > \"$1_sum.bvs\"\necho restraints > Talv_Restraints.tpcr\n");
  fs::permissions(dir / "bin" / "kelvaro", fs::perms::owner_all);
  kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  write("work/.keep", "");
  type_job("ab12");
  std::string text;
  s.type(D, kp::fld_workdir, (dir / "work").string())
      .command(kp::cmd_run)
      .then([&] { text = gui::window(gui::windows().back())->view.text; })
      .close(1)
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(text, "argv: ab12\n" + (dir / "work").string() + "\n");
  EXPECT_TRUE(fs::exists(dir / "work" / "ab12_sum.bvs"));
  EXPECT_TRUE(fs::exists(dir / "work" / "Talv_Restraints.tpcr"));
  EXPECT_TRUE(fs::exists(dir / "work" / "ab12.zkf"));
}

TEST_F(kelvarox_process, without_kelvaro_on_the_path_the_box_names_it) {
  kit::os::set_env("PATH", (dir / "nothing").string());
  type_job("ab12");
  s.command(kp::cmd_run).answer(1, "kelvaro is not installed").close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text.rfind("kelvaro is not installed or cannot be started", 0), 0u);
}


// Kelvaro replaced by a shell script that writes its results, tells the test
// it runs (marks/ready_<job>, holding its process and the one above it) and
// waits for the test's go (marks/go_<job>).
class kelvarox_stand_in : public kelvarox_process {
 protected:
  fs::path marks;
  void SetUp() override {
    kelvarox_process::SetUp();
    marks = dir / "marks";
    fs::create_directories(marks);
    write("bin/kelvaro",
          "#!/bin/sh\nM='" + marks.string() + "'\n"
          "echo \"valences of $1\" > \"$1.bvs\"\n"
          "echo \"summary of $1\" > \"$1_sum.bvs\"\n"
          "echo \"restraints of $1\" > Talv_Restraints.tpcr\n"
          "echo \"$$ $PPID\" > \"$M/ready.tmp\"; mv \"$M/ready.tmp\" \"$M/ready_$1\"\n"
          "n=0; while [ ! -e \"$M/go_$1\" ] && [ $n -lt 4800 ]; do sleep 0.05; n=$((n+1)); done\n");
    fs::permissions(dir / "bin" / "kelvaro", fs::perms::owner_all);
    kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  }
  // Waits for a file a stand-in or a window makes (a handshake, not a time):
  // false only when it never comes, after two minutes.
  static bool wait_for(const fs::path& p) {
    for (int k = 0; k < 12000; ++k) {
      if (fs::exists(p)) return true;
      ::usleep(10000);
    }
    return false;
  }
  static void until(script& sc, const fs::path& p) {
    sc.then([p] { ASSERT_TRUE(wait_for(p)) << p; }).in_work();
  }
  // Waits until no run holds the name (every process of the run has ended).
  static bool until_free(const fs::path& file) {
    kit::front_end::run_request r;
    r.argv = {"test"};
    r.results = {file.string()};
    for (int k = 0; k < 12000; ++k) {
      kit::front_end::run_lock lock = kit::front_end::run_lock::take(r, nullptr);
      if (lock.held() || lock.unguarded()) return true;
      ::usleep(10000);
    }
    return false;
  }
  static std::vector<std::string> texts_of(const script& sc) {
    std::vector<std::string> t;
    for (const auto& b : sc.boxes()) t.push_back(b.request.text);
    return t;
  }
  // A Kelvarox window of its own process on the job, with the steps given;
  // it writes the texts of its boxes, one a line, to marks/<name>, then ends.
  pid_t window_process(const std::string& name, const std::string& zkf, const std::function<void(script&)>& steps) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    script w;
    kit::os::set_process_runner({});
    kp::job = kp::kelvaro_job{};
    steps(w);
    run({zkf});
    std::string all;
    for (std::string t : texts_of(w)) {
      std::replace(t.begin(), t.end(), '\n', ' ');
      all += t + "\n";
    }
    std::ofstream(marks / (name + ".tmp")) << all;
    fs::rename(marks / (name + ".tmp"), marks / name);
    ::_exit(0);
  }
};

// Two jobs of one folder share the restraints file. While a.zkf runs,
// `kelvarox b.zkf` offers nothing at its start and leaves a's copy of the
// earlier restraints, and its Run is refused at once naming a's run. Then
// a's Stop puts back the earlier restraints and valences, and no box names
// a file that is not there; after a's normal end instead, its results stay
// and no copy is left; b then runs.
TEST_F(kelvarox_stand_in, two_jobs_of_one_folder_exclude_each_other_and_a_stop_puts_the_shared_restraints_back) {
  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "a stopped" : "a ends");
    for (const auto& e : fs::directory_iterator(marks)) fs::remove(e.path());
    write("a.zkf", ab12);
    write("b.zkf", ab12);
    write("a.bvs", "earlier valences of a\n");
    write("a_sum.bvs", "earlier summary of a\n");
    write("Talv_Restraints.tpcr", "earlier restraints\n");
    fs::remove(dir / "b.bvs");
    // b's window, started while a runs.
    const pid_t b = window_process("b_boxes", "b.zkf", [&](script& w) {
      wait_for(marks / "b_start");  // started while a runs
      w.command(kp::cmd_run).answer(1, "is going in this folder").close(0);
    });
    ASSERT_GT(b, 0);
    std::string restraints_copy;
    script sa;
    kit::os::set_process_runner({});
    sa.command(kp::cmd_run);
    until(sa, marks / "ready_a");
    sa.then([&] {
        std::ofstream(marks / "b_start") << "";
        ASSERT_EQ(::waitpid(b, nullptr, 0), b);
        restraints_copy = slurp(dir / "Talv_Restraints.tpcr.kept");
      }).in_work();
    if (stopped) {
      sa.button(kp::dlg_running, 2).in_work().answer(1, "was not written by this run (kelvaro was stopped)").close(0);
    } else {
      sa.then([&] { std::ofstream(marks / "go_a") << ""; }).in_work().close(1).close(0);
    }
    EXPECT_EQ(run({"a.zkf"}), 0);
    EXPECT_TRUE(sa.done()) << sa.steps_left();
    const std::vector<std::string> b_boxes = lines_of(slurp(marks / "b_boxes"));
    ASSERT_EQ(b_boxes.size(), 1u) << slurp(marks / "b_boxes");  // the refusal, no offer
    EXPECT_NE(b_boxes[0].find("A run of kelvaro on a is going in this folder"), std::string::npos) << b_boxes[0];
    EXPECT_FALSE(fs::exists(dir / "b.bvs"));
    EXPECT_EQ(restraints_copy, "earlier restraints\n");  // left by b's start and refused Run
    for (const std::string& t : texts_of(sa)) EXPECT_EQ(t.find(".kept"), std::string::npos) << t;
    EXPECT_EQ(slurp(dir / "Talv_Restraints.tpcr"), stopped ? "earlier restraints\n" : "restraints of a\n");
    EXPECT_EQ(slurp(dir / "a.bvs"), stopped ? "earlier valences of a\n" : "valences of a\n");
    EXPECT_EQ(slurp(dir / "a_sum.bvs"), stopped ? "earlier summary of a\n" : "summary of a\n");
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().string().find(".kept"), std::string::npos) << e.path();

    // b runs now, and leaves a's valences as they are.
    ASSERT_TRUE(until_free(dir / "Talv_Restraints.tpcr"));
    std::ofstream(marks / "go_b") << "";
    script sb;
    kit::os::set_process_runner({});
    sb.command(kp::cmd_run).close(1).close(0);
    EXPECT_EQ(run({"b.zkf"}), 0);
    EXPECT_TRUE(sb.done()) << sb.steps_left();
    EXPECT_TRUE(sb.boxes().empty());
    EXPECT_EQ(slurp(dir / "b.bvs"), "valences of b\n");
    EXPECT_EQ(slurp(dir / "Talv_Restraints.tpcr"), "restraints of b\n");
    EXPECT_EQ(slurp(dir / "a.bvs"), stopped ? "earlier valences of a\n" : "valences of a\n");
  }
}

// Kelvarox killed while its run goes on: the run lives and holds its files;
// a new Kelvarox on the job offers nothing at its start and its Run is
// refused. After the run's normal end, the next start keeps its results and
// removes the copies of the earlier ones with a line. Window and run killed
// together instead: the next start names each file and its copy; Yes puts
// the earlier files back.
TEST_F(kelvarox_stand_in, a_run_outlives_its_killed_window_and_a_run_killed_with_it_is_offered_back) {
  for (const bool with_run : {false, true}) {
    SCOPED_TRACE(with_run ? "window and run killed" : "window killed");
    for (const auto& e : fs::directory_iterator(marks)) fs::remove(e.path());
    write("ab12.zkf", ab12);
    write("ab12.bvs", "earlier valences\n");
    write("Talv_Restraints.tpcr", "earlier restraints\n");
    fs::remove(dir / "ab12_sum.bvs");
    const pid_t w = window_process("w_boxes", "ab12.zkf", [](script& sc) {
      sc.command(kp::cmd_run).then([] { ::pause(); }).in_work();
    });
    ASSERT_GT(w, 0);
    ASSERT_TRUE(wait_for(marks / "ready_ab12"));
    long runner = 0, keeper = 0;
    {
      std::istringstream in(slurp(marks / "ready_ab12"));
      in >> runner >> keeper;
    }
    ::kill(w, SIGKILL);
    ASSERT_EQ(::waitpid(w, nullptr, 0), w);
    if (with_run) {
      if (keeper > 1 && keeper != ::getpid()) ::kill(static_cast<pid_t>(keeper), SIGKILL);
      ::kill(static_cast<pid_t>(runner), SIGKILL);
    } else {
      EXPECT_TRUE(kit_test::process_lives(runner));
      script again;
      kit::os::set_process_runner({});
      again.command(kp::cmd_run).answer(1, "A run of kelvaro on ab12 is going in this folder").close(0);
      EXPECT_EQ(run({"ab12.zkf"}), 0);
      EXPECT_TRUE(again.done()) << again.steps_left();
      EXPECT_EQ(again.boxes().size(), 1u);  // no offer of the live run's copies
      EXPECT_EQ(slurp(dir / "ab12.bvs"), "valences of ab12\n");
      std::ofstream(marks / "go_ab12") << "";
    }
    ASSERT_TRUE(until_free(dir / "ab12.bvs"));
    script next;
    next.answer(1, with_run ? "ab12.bvs" : "while its window was gone").close(0);
    EXPECT_EQ(run({"ab12.zkf"}), 0);
    EXPECT_TRUE(next.done()) << next.steps_left();
    ASSERT_EQ(next.boxes().size(), 1u);
    EXPECT_NE(next.boxes()[0].request.text.find((dir / "ab12.bvs.kept").string()), std::string::npos)
        << next.boxes()[0].request.text;
    EXPECT_EQ(slurp(dir / "ab12.bvs"), with_run ? "earlier valences\n" : "valences of ab12\n");
    EXPECT_EQ(slurp(dir / "Talv_Restraints.tpcr"), with_run ? "earlier restraints\n" : "restraints of ab12\n");
    if (!with_run) EXPECT_TRUE(fs::exists(dir / "ab12_sum.bvs"));
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().string().find(".kept"), std::string::npos) << e.path();
  }
}

}  // namespace

namespace {

// Every kind of bad job file, named on the command line: its box names the
// file (and the line), the program starts empty, and no file is written.
TEST_F(kelvarox, every_kind_of_bad_job_file_is_refused_with_its_box) {
  namespace bf = bad_files;
  // The job with an atom line last, so that a cut file cuts an atom line.
  std::string good = ab12;
  const std::string o = "Atom O   O    0.5 0.0 0.0 0.60 3.0\n";
  good.erase(good.find(o), o.size());
  good += o;
  std::string nul = good, nan = good;
  nul.replace(nul.find("0.0 0.0 0.0 0.30"), 16, std::string("0.0 0\0.0 0.0 0.30", 17));
  nan.replace(nan.find("0.5 0.0 0.0 0.60"), 16, "0.5 nan 0.0 0.60");
  bf::variants v{nul, nan, ""};
  v.huge = bf::with(good, "0.5 0.5 0.5 0.50", "0.5 0.5 0.5 1e39");
  v.no_volume = bf::with(good, "3.905(1) 3.905 3.905 90 90 90", "0 0 0 90 90 90");
  v.bad_group = bf::with(good, "P m -3 m", "P 99/q z z");
  // Cut inside the first atom's Biso: its coordinates read, no other atom nor
  // the DMAX and TOL lines follow.
  v.cut_required = good.substr(0, good.find("Atom Sr") + std::string_view("Atom Sr  Sr   0.5 0.5 0.5 0.5").size());
  const struct {
    bf::kind kind;
    std::string box;
  } rows[] = {
      {bf::kind::empty, "The file bad.zkf contains nothing"},
      {bf::kind::binary, "The file bad.zkf is not a text file (line 1)"},
      // 50 MB in one line: the reading stops at the bound, before the rest is read.
      {bf::kind::long_line, "The file bad.zkf cannot be read: line 1 is longer than 1048576 characters: no line of an input"},
      {bf::kind::utf16, "The file bad.zkf is UTF-16 text, which this reader does not read"},
      {bf::kind::nul, "The file bad.zkf is not a text file (line 5)"},
      {bf::kind::missing, "Operation Cancelled: File does not exist"},
      {bf::kind::folder, "Operation Cancelled: bad.zkf is a folder, not a file"},
      {bf::kind::cut, "Error in the file bad.zkf: Error reading Coordinates of atom:O (line 11)"},
      {bf::kind::nan, "Error in the file bad.zkf: Error reading Coordinates of atom:O (line 11)"},
      {bf::kind::huge, "Error in the file bad.zkf: Error reading parameters of atom:Sr (line 4)"},
      {bf::kind::no_volume, "The cell (line 2 of bad.zkf) spans no volume: edges must be positive, angles between 0 "
                            "and 180 degrees: Cell   0 0 0 90 90 90"},
      {bf::kind::bad_group, "Error in the file bad.zkf: Line 3: the space group P 99/q z z cannot be built: The "
                            "symbol: 9 is not allowed"},
      {bf::kind::cut_required, "The file bad.zkf ends inside the atom line 4 (no line end after it, fewer than the "
                               "seven items of an atom): Atom Sr  Sr   0.5 0.5 0.5 0.5"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, dir / "bad.zkf", good, v));
    const auto before = bf::entries(dir);
    script t;
    kp::job = kp::kelvaro_job{};
    std::string title, code;
    t.answer(1, r.box).then([&] {
       title = gui::get_text(D, kp::fld_title);
       code = gui::get_text(D, kp::fld_code);
     }).close(0);
    EXPECT_EQ(kp::kelvarox_program({"bad.zkf"}), 0);
    EXPECT_TRUE(t.done());
    ASSERT_EQ(t.boxes().size(), 1u);
    EXPECT_EQ(t.boxes()[0].request.text, r.box);
    EXPECT_EQ(title, "") << "the program starts empty";
    // A file that is not there leaves its name for a new job; one that does
    // not read leaves none, so a save cannot write over it.
    if (r.kind != bf::kind::missing && r.kind != bf::kind::folder) EXPECT_EQ(code, "") << "nor keeps the file's name";
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
  }
  // A FIFO (nothing writes into it) and an endless device: said for what they
  // are, never opened.
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "device");
    ASSERT_TRUE(fifo ? bf::put_fifo(dir / "bad.zkf") : bf::put_device(dir / "bad.zkf"));
    const auto before = bf::entries(dir);
    const std::string box = std::string("Operation Cancelled: bad.zkf is ") +
                            (fifo ? "a FIFO (named pipe)" : "a character device") + ", not a file";
    script t;
    kp::job = kp::kelvaro_job{};
    t.answer(1, box).close(0);
    EXPECT_EQ(kp::kelvarox_program({"bad.zkf"}), 0);
    EXPECT_TRUE(t.done());
    ASSERT_EQ(t.boxes().size(), 1u);
    EXPECT_EQ(t.boxes()[0].request.text, box);
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
  }
  std::filesystem::remove(dir / "bad.zkf");
}

// A job of 400 MB without a line end, opened from the command line and from
// File > Open: the box names the file and the line, and the program (run in
// a child process) takes far less memory than the file, where reading it
// whole took twice its size.
TEST_F(kelvarox, a_file_without_line_ends_is_refused_within_bounded_memory) {
  ASSERT_TRUE(bad_files::put_sparse(dir / "big.zkf", off_t{400} << 20));
  const std::string box = "big.zkf cannot be read: line 1 is longer than 1048576 characters: no line of an input";
  for (const bool from_menu : {false, true}) {
    SCOPED_TRACE(from_menu ? "File > Open" : "command line");
    const bad_files::child_use use = bad_files::run_in_child([&] {
      script t;
      kp::job = kp::kelvaro_job{};
      if (from_menu) t.command(kp::cmd_open).pick_file((dir / "big.zkf").string());
      t.answer(1, box).close(0);
      if (kp::kelvarox_program(from_menu ? std::vector<std::string>{} : std::vector<std::string>{"big.zkf"}) != 0) return 3;
      if (!t.done() || t.boxes().size() != 1) return 4;
      return t.boxes()[0].request.text.find(box) == std::string::npos ? 5 : 0;
    });
    EXPECT_EQ(use.status, 0) << "3: the program failed, 4: not the one box, 5: not this box";
    EXPECT_LT(use.peak_above_kib, 100L << 10) << "peak above the test's own memory: " << use.peak_above_kib << " KiB";
  }
  std::filesystem::remove(dir / "big.zkf");
}

// ---- Lines no program reads, and files cut short ----

// A misspelt keyword (Ato for Atom, DMA for DMAX) is read by no program of the
// suite: the box warns of it with the file and the line, the job reads as
// before, and Save keeps the line (as every line the job has no field for)
// where it stood; a keyword of another program (Spagorn's SYST) is kept
// without a word.
TEST_F(kelvarox, a_misspelt_keyword_is_warned_of_and_kept_through_save) {
  std::string job = ab12;
  job.insert(job.find("Atom Ti"), "Ato  Ba   0.5 0.5 0.5 0.50 1.0\n! the person's note\n");
  job.insert(job.find("TOL"), "DMA 2.5 90\nSYST C\n");
  ASSERT_TRUE(bad_files::put(bad_files::kind::misspelt, dir / "ab12.zkf", ab12, bad_files::variants{.misspelt = job}));
  s.answer(1, "Line 5 of the file ab12.zkf: Ato is no keyword of the file (passed over): Ato  Ba   0.5 0.5 0.5 0.50 "
              "1.0; Save keeps the line as written\nLine 13 of the file ab12.zkf: DMA is no keyword of the file "
              "(passed over): DMA 2.5 90; Save keeps the line as written")
      .then([] {
        EXPECT_EQ(gui::get_integer(D, kp::fld_n_atoms), 3);
        EXPECT_EQ(gui::get_text(D, kp::fld_dmax), " 3.100 11.000");
      })
      .command(kp::cmd_save)
      .close(0);
  EXPECT_EQ(run({"ab12.zkf"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  const auto l = lines_of(slurp(dir / "ab12.zkf"));
  const auto at = [&](const std::string& line) { return std::find(l.begin(), l.end(), line) - l.begin(); };
  for (const char* kept : {"Ato  Ba   0.5 0.5 0.5 0.50 1.0", "! the person's note", "DMA 2.5 90", "SYST C"})
    EXPECT_LT(at(kept), static_cast<long>(l.size())) << kept << " lost by Save";
  // The lines after the first atom stay after it; the file read again gives the same job and file.
  EXPECT_EQ(at("Ato  Ba   0.5 0.5 0.5 0.50 1.0"), at("Atom Sr  Sr   0.5 0.5 0.5 0.50 1.0") + 1);
  kp::kelvaro_job a;
  std::string message;
  ASSERT_TRUE(kp::read_zkf_file(a, "ab12.zkf", message)) << message;
  EXPECT_EQ(a.warnings.size(), 2u);
  EXPECT_EQ(kp::zkf_lines(a), l) << "a second save writes the same file";
}

// A line the library reads indented (an atom, the cell, the group) is the
// job's own and is not kept beside it, so Save cannot write it twice; an
// indented keyword of the front end's own (not read by it) is kept as written.
TEST_F(kelvarox, indented_lines_the_library_reads_are_not_kept_twice) {
  std::string job = ab12;
  for (const char* k : {"Cell", "Spgr", "Atom Ti"}) job.insert(job.find(k), "  ");
  job.insert(job.find("DISTANCE"), " ");
  write("ab12.zkf", job);
  kp::kelvaro_job j;
  std::string message;
  ASSERT_TRUE(kp::read_zkf_file(j, "ab12.zkf", message)) << message;
  std::vector<std::string> kept;
  for (const auto& k : j.kept_lines) kept.push_back(k.second);
  EXPECT_EQ(kept, std::vector<std::string>{" DISTANCE"});
}

// Every byte cut of the example's job (the keyword file Import writes from
// examples/kelvarox/srtio3.cif) that falls inside a line is refused or warned
// of: the last line has lost its line end, whatever it held.
TEST_F(kelvarox, every_cut_of_the_example_job_is_refused_or_warned_of) {
  std::string message;
  kp::kelvaro_job j;
  ASSERT_TRUE(kp::import_cif(j, std::string(SUITE_SOURCE_DIR) + "/examples/kelvarox/srtio3.cif", "srtio3.cif",
                             "srtio3_zkf.zkf", message))
      << message;
  const std::string whole = slurp(dir / "srtio3_zkf.zkf");
  ASSERT_TRUE(kp::read_zkf_file(j, "srtio3_zkf.zkf", message)) << message;
  EXPECT_TRUE(j.warnings.empty());
  const auto t = bad_files::sweep_cuts(whole, [&](const std::string& cut, bool) {
    write("cut.zkf", cut);
    kp::kelvaro_job c;
    if (!kp::read_zkf_file(c, "cut.zkf", message)) return bad_files::cut_outcome::refused;
    return !c.warnings.empty() && c.warnings.back().find("cut.zkf, has no line end") != std::string::npos
               ? bad_files::cut_outcome::warned
               : bad_files::cut_outcome::opened;
  });
  EXPECT_EQ(t.opened, std::vector<std::string>{}) << "opened short";
  EXPECT_GT(t.refused, 0);
  EXPECT_GT(t.warned, 0);
}

}  // namespace
