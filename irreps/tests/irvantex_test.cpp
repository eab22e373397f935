// Irvantex on the scripted model: the command line, every command, the dialog
// after a fill, the refusals, the saved files, the runs of Irvanta (faked, a
// stub script and the real program) and the editor windows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/tests/bad_file_kinds.h"
#include "base/units.h"
#include "irreps/irvanta_procedures.h"
#include "irreps/irvantex.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "kit/tests/other_run.h"
#include "kit/tests/temp_folder.h"

namespace ip = irvanta_procedures;
namespace gui = kit::gui;
namespace fs = std::filesystem;
using kit::model::script;

namespace {

constexpr int D = ip::dlg_main;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string example_smb() { return slurp(fs::path(SUITE_SOURCE_DIR) / "examples" / "irvanta" / "mnp.smb"); }

class irvantex : public ::testing::Test {
 protected:
  script s;
  fs::path home, dir;

  void SetUp() override {
    home = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("irvantex_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    kit::os::set_env("QUORVEL", "");
    ip::parameters = ip::irvanta_parameters{};
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  int run(std::vector<std::string> args = {}) { return ip::irvantex_program(args); }
  // Texts of the boxes shown, in order.
  std::vector<std::string> box_texts() const {
    std::vector<std::string> t;
    for (const auto& b : s.boxes()) t.push_back(b.request.text);
    return t;
  }
  // Fills the dialog with a small valid input by typing.
  void type_input(const std::string& code) {
    s.type(D, ip::fld_code, code)
        .type(D, ip::fld_title, "Example")
        .type(D, ip::fld_symmetry, "P 21/c")
        .cell(D, ip::grid_k, 1, 1, "0.5")
        .cell(D, ip::grid_k, 2, 1, "0")
        .cell(D, ip::grid_k, 3, 1, "0.3333")
        .type(D, ip::fld_zone, "Y")
        .radio(D, ip::radio_axial)
        .type(D, ip::fld_n_atoms, "1")
        .cell(D, ip::grid_atoms, 1, 1, "Fe1")
        .cell(D, ip::grid_atoms, 2, 1, "0.12")
        .cell(D, ip::grid_atoms, 3, 1, "0.25")
        .cell(D, ip::grid_atoms, 4, 1, "0.3");
  }
};

const char* const typed_smb =
    "TITLE Example\n"
    "SPGR  P 21/c\n"
    "KVEC   0.5000  0.0000  0.3333 Y \n"
    "BASIR AXIAL\n"
    "ATOM Fe1  Fe1   0.12000  0.25000  0.30000\n";

TEST_F(irvantex, the_command_line_loads_a_file_only_when_its_name_has_an_extension) {
  write("mnp.smb", example_smb());
  write("sub/mnp.smb", example_smb());
  const struct {
    std::string arg, code, path;
    bool loaded;
  } rows[] = {{"mnp.smb", "mnp", "mnp", true},
              {"mnp", "", "", false},
              {"sub/mnp.smb", "mnp", "sub/mnp", true},
              {"sub.d/mnp", "", "", false},  // the dot of a folder is no extension
              {"missing.smb", "missing", "missing", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.arg);
    ip::irvanta_parameters p;
    ip::line_arguments(p, {r.arg});
    EXPECT_EQ(p.code.str(), r.code);
    EXPECT_EQ(p.path.str(), r.path);
    script t;
    std::string shown_title;
    if (r.arg == "missing.smb") t.answer(1, "File not exists: missing.smb");
    t.then([&] { shown_title = gui::get_text(D, ip::fld_title); }).close(0);
    ip::parameters = ip::irvanta_parameters{};
    EXPECT_EQ(ip::irvantex_program({r.arg}), 0);
    EXPECT_EQ(!shown_title.empty(), r.loaded);
    EXPECT_EQ(t.boxes().size(), r.arg == "missing.smb" ? 1u : 0u);
    if (!t.boxes().empty()) {
      EXPECT_EQ(t.boxes()[0].request.text, "File not exists: missing.smb");
    }
  }
}

TEST_F(irvantex, a_loaded_file_fills_the_dialog_in_its_formats) {
  write("mnp.smb", example_smb());
  s.then([&] {
     EXPECT_EQ(gui::window(0)->spec.title, "Irvanta Gui Interface");
     EXPECT_EQ(gui::get_text(D, ip::fld_code), "mnp");
     EXPECT_EQ(gui::get_text(D, ip::fld_workdir), kit::os::cwd());
     EXPECT_EQ(gui::get_text(D, ip::fld_title), "MnP, Pnma, magnetic Mn on 4c, k = 0");
     EXPECT_EQ(gui::get_text(D, ip::fld_symmetry), "P n m a");
     for (int c = 1; c <= 3; ++c) EXPECT_EQ(gui::get_cell_text(D, ip::grid_k, c, 1), "0.00000");
     EXPECT_EQ(gui::grid(D, ip::grid_k)->row_labels[0], "K-Vector");
     EXPECT_EQ(gui::get_text(D, ip::fld_zone), "GM");
     EXPECT_EQ(gui::get_radio(D, ip::radio_polar), ip::radio_axial);
     EXPECT_EQ(gui::get_integer(D, ip::fld_n_atoms), 1);
     EXPECT_EQ(gui::get_state(D, ip::grid_atoms), gui::field_state::enabled);
     EXPECT_EQ(gui::grid_row_count(D, ip::grid_atoms), 1);
     EXPECT_EQ(gui::grid(D, ip::grid_atoms)->row_labels[0], "Atom # 1");
     EXPECT_EQ(gui::get_cell_text(D, ip::grid_atoms, 1, 1), "Mn");
     EXPECT_EQ(gui::get_cell_text(D, ip::grid_atoms, 2, 1), "0.00490");
     EXPECT_EQ(gui::get_cell_text(D, ip::grid_atoms, 3, 1), "0.25000");
     EXPECT_EQ(gui::get_cell_text(D, ip::grid_atoms, 4, 1), "0.19650");
     EXPECT_FALSE(gui::get_check(D, ip::chk_cell));
     EXPECT_FALSE(gui::get_check(D, ip::chk_sublattice));
     const gui::window_rec* w = gui::window(0);
     EXPECT_EQ(w->spec.menu, 30001);
     EXPECT_EQ(w->spec.toolbars, std::vector<int>{30101});
     EXPECT_EQ(w->spec.client_dialog, D);
     ASSERT_EQ(w->status.size(), 3u);
     EXPECT_EQ(w->status[0].width, 6000);
     EXPECT_EQ(w->status[1].width, 3000);
     EXPECT_EQ(w->status[2].width, -1);
     EXPECT_TRUE(gui::messages_enabled(gui::msg_kind::field_changed));
   })
      .close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(irvantex, the_number_of_atoms_shapes_the_atom_grid) {
  s.then([] {
     EXPECT_EQ(gui::get_state(D, ip::grid_atoms), gui::field_state::disabled);
     EXPECT_EQ(gui::grid_row_count(D, ip::grid_atoms), 3);
   })
      .spin(D, ip::fld_n_atoms, 2)
      .then([] {
        EXPECT_EQ(gui::get_state(D, ip::grid_atoms), gui::field_state::enabled);
        ASSERT_EQ(gui::grid_row_count(D, ip::grid_atoms), 2);
        EXPECT_EQ(gui::grid(D, ip::grid_atoms)->row_labels[1], "Atom # 2");
      })
      .type(D, ip::fld_n_atoms, "5")
      .then([] {
        ASSERT_EQ(gui::grid_row_count(D, ip::grid_atoms), 5);
        EXPECT_EQ(gui::grid(D, ip::grid_atoms)->row_labels[4], "Atom # 5");
      })
      .type(D, ip::fld_n_atoms, "0")
      .then([] {
        EXPECT_EQ(gui::get_state(D, ip::grid_atoms), gui::field_state::disabled);
        EXPECT_EQ(gui::grid_row_count(D, ip::grid_atoms), 3);
      })
      .close(0);  // the dialog shows what it showed at the start: no question
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(irvantex, save_writes_the_dialog_as_the_input_file) {
  type_input("ex");
  s.command(ip::cmd_save).close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.boxes().empty()) << box_texts()[0];
  EXPECT_EQ(slurp(dir / "ex.smb"), typed_smb);
}

TEST_F(irvantex, explicit_sublattices_and_generators_are_saved_as_subl_blocks_and_gen) {
  s.type(D, ip::fld_code, "fe")
      .type(D, ip::fld_symmetry, "x,y,z;-x,y+1/2,-z")
      .cell(D, ip::grid_k, 1, 1, "0")
      .cell(D, ip::grid_k, 2, 1, "0")
      .cell(D, ip::grid_k, 3, 1, "0")
      .check(D, ip::chk_cell, true)
      .check(D, ip::chk_sublattice, true)
      .type(D, ip::fld_n_atoms, "3");
  const char* names[] = {"Fe_1", "Fe_2", "O_1"};
  for (int r = 1; r <= 3; ++r) {
    s.cell(D, ip::grid_atoms, 1, r, names[r - 1]);
    for (int c = 2; c <= 4; ++c) s.cell(D, ip::grid_atoms, c, r, "0.5");
  }
  s.command(ip::cmd_save).close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(slurp(dir / "fe.smb"),
            "TITLE \n"
            "GEN  x,y,z;-x,y+1/2,-z\n"
            "KVEC   0.0000  0.0000  0.0000   \n"
            "BASIR CEL\n"
            "SUBL Fe       2\n"
            "At     0.50000  0.50000  0.50000\n"
            "At     0.50000  0.50000  0.50000\n"
            "SUBL O        1\n"
            "At     0.50000  0.50000  0.50000\n");
}

TEST_F(irvantex, refused_fields_show_their_box_and_nothing_is_written) {
  const struct {
    std::string what;
    std::function<void(script&)> spoil;
    std::string box;
  } rows[] = {
      {"code", [](script& t) { t.type(D, ip::fld_code, "  "); }, "Codefil isn't defined"},
      {"symmetry", [](script& t) { t.type(D, ip::fld_symmetry, ""); }, "Space Group isn't defined"},
      {"k", [](script& t) { t.cell(D, ip::grid_k, 2, 1, "a half"); }, "K-Vector isn't defined"},
      {"zone", [](script& t) { t.type(D, ip::fld_zone, "GMX"); }, "Brillouin zone isn't defined"},
      {"atom", [](script& t) { t.cell(D, ip::grid_atoms, 3, 1, ""); }, "Maybe some cells on Atoms informations aren't defined"},
      {"atom name", [](script& t) { t.cell(D, ip::grid_atoms, 1, 1, " "); }, "Maybe some cells on Atoms informations aren't defined"},
      {"working directory", [](script& t) { t.type(D, ip::fld_workdir, "/no/such/folder"); },
       "The working directory /no/such/folder does not exist"},
  };
  for (int command : {ip::cmd_save, ip::cmd_save_as, ip::cmd_run})
    for (const auto& r : rows) {
      SCOPED_TRACE(r.what + " with command " + std::to_string(command));
      script t;
      bool started = false;
      t.program("irvanta", [&](const std::vector<std::string>&, const std::string&) { return started = true, 0; });
      ip::parameters = ip::irvanta_parameters{};
      t.type(D, ip::fld_code, "ex")
          .type(D, ip::fld_symmetry, "P 1")
          .cell(D, ip::grid_k, 1, 1, "0")
          .cell(D, ip::grid_k, 2, 1, "0")
          .cell(D, ip::grid_k, 3, 1, "0")
          .type(D, ip::fld_n_atoms, "1")
          .cell(D, ip::grid_atoms, 1, 1, "Fe")
          .cell(D, ip::grid_atoms, 2, 1, "0")
          .cell(D, ip::grid_atoms, 3, 1, "0")
          .cell(D, ip::grid_atoms, 4, 1, "0");
      r.spoil(t);
      t.command(command).answer(1, r.box).close(0).answer(2, "Save the changes");
      EXPECT_EQ(ip::irvantex_program({}), 0);
      EXPECT_TRUE(t.done());
      EXPECT_FALSE(started);
      EXPECT_TRUE(t.choosers().empty());
      EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
    }
}

TEST_F(irvantex, a_cancelled_save_as_writes_nothing_and_a_chosen_name_keeps_its_folder_in_the_code) {
  write("old.smb", "TITLE old\n");
  type_input("ex");
  s.command(ip::cmd_save_as).cancel();
  s.then([&] {
     EXPECT_FALSE(fs::exists(dir / "ex.smb"));
     EXPECT_EQ(slurp(dir / "old.smb"), "TITLE old\n");
   })
      .command(ip::cmd_new)  // the edits are still unsaved
      .answer(3, "Save the changes to ex?")
      .command(ip::cmd_save_as)
      .pick_file((dir / "out" / "job.smb").string());
  fs::create_directories(dir / "out");
  const std::string code = (dir / "out" / "job").string();
  s.then([&] { EXPECT_EQ(gui::get_text(D, ip::fld_code), code); })
      .close(0);  // saved: no question
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(slurp(dir / "out" / "job.smb"), typed_smb);
  EXPECT_FALSE(fs::exists(dir / "ex.smb"));
  ASSERT_EQ(s.choosers().size(), 2u);
  EXPECT_EQ(s.choosers()[0].request.title, "Irvanta Gui Interface");
  EXPECT_TRUE(s.choosers()[0].request.save);
  ASSERT_EQ(s.choosers()[0].request.filters.size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.smb");
}

TEST_F(irvantex, open_reads_the_chosen_file_and_save_writes_into_the_working_directory) {
  write("elsewhere/mnp.smb", example_smb());
  s.command(ip::cmd_open)
      .pick_file((dir / "elsewhere" / "mnp.smb").string())
      .then([&] {
        EXPECT_EQ(gui::get_text(D, ip::fld_code), "mnp");
        EXPECT_EQ(gui::get_text(D, ip::fld_symmetry), "P n m a");
        EXPECT_EQ(gui::get_text(D, ip::fld_workdir), dir.string());
      })
      .command(ip::cmd_save)
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(slurp(dir / "mnp.smb"), example_smb());
  EXPECT_FALSE(s.choosers()[0].request.save);
  EXPECT_TRUE(s.choosers()[0].request.must_exist);
  EXPECT_EQ(s.choosers()[0].request.title, "Irvanta Gui Interface");
}

// An input file the user made read-only (mode 444) opens and shows; Save,
// and Save As onto another read-only file, say so and write nothing, the
// files keep bytes and mode; a file saved over keeps its mode; a failed
// write names the file and the system's reason. The file's mode decides, so
// this holds for root too.
TEST_F(irvantex, a_read_only_input_file_is_shown_and_never_written_over) {
  write("mnp.smb", example_smb());
  write("other.smb", example_smb());
  write("mine.smb", example_smb());
  ::chmod((dir / "mnp.smb").c_str(), 0444);
  ::chmod((dir / "other.smb").c_str(), 0444);
  ::chmod((dir / "mine.smb").c_str(), 0600);
  const std::string refused = " is read-only: the input is not saved (Save As saves it under another name)";
  s.then([&] { EXPECT_EQ(gui::get_text(D, ip::fld_symmetry), "P n m a"); })
      .type(D, ip::fld_title, "Edited")
      .command(ip::cmd_save)
      .answer(1, "The file mnp.smb" + refused)
      .command(ip::cmd_save_as)
      .pick_file((dir / "other.smb").string())
      .answer(1, "The file " + (dir / "other.smb").string() + refused)
      .command(ip::cmd_save_as)
      .pick_file((dir / "mine.smb").string())
      .then([&] { fs::create_directory(dir / "mine.smb.tmp"); })  // the temporary cannot be made
      .command(ip::cmd_save)
      .answer(1, " => The file " + (dir / "mine.smb").string() + " cannot be written (Is a directory)")
      .then([&] { fs::remove(dir / "mine.smb.tmp"); })
      .close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(box_texts().size(), 3u);
  for (const char* name : {"mnp.smb", "other.smb"}) {
    EXPECT_EQ(slurp(dir / name), example_smb()) << name;
    EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms(0444)) << name;
  }
  EXPECT_EQ(slurp(dir / "mine.smb").substr(0, 12), "TITLE Edited");
  EXPECT_EQ(fs::status(dir / "mine.smb").permissions(), fs::perms(0600));
}

// A fake irvanta: records what it saw and writes the listing of its input.
struct fake_irvanta {
  std::vector<std::string> argv;
  std::string dir, input;
  bool busy = false, writes = true;
  int exit_code = 0;
  int operator()(const std::vector<std::string>& a, const std::string& d) {
    argv = a;
    dir = d;
    busy = gui::window(0)->cursor == gui::cursor_shape::busy;
    input = slurp(fs::path(d) / a.at(1));
    if (writes) std::ofstream(fs::path(d) / "ex.ivrs") << "listing of this run\n";
    return exit_code;
  }
};

TEST_F(irvantex, run_saves_starts_irvanta_on_the_smb_by_name_and_shows_the_listing) {
  write("ex.opr", "an older input\n");
  fake_irvanta fake;
  s.program("irvanta", std::ref(fake));
  type_input("ex");
  s.command(ip::cmd_run)
      .then([&] {
        const auto wins = gui::windows();
        ASSERT_EQ(wins.size(), 2u);
        const gui::window_rec* w = gui::window(wins[1]);
        EXPECT_EQ(w->spec.title, "Irvanta Text Editor");
        EXPECT_EQ(w->view.file, "ex.ivrs");
        EXPECT_NE(w->view.text.find("listing of this run"), std::string::npos);
        EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
      })
      .command(ip::cmd_new)  // the main window works while the listing is open
      .then([] {
        EXPECT_EQ(gui::get_text(D, ip::fld_code), "");
        EXPECT_EQ(gui::windows().size(), 2u);
      })
      .close(1)
      .then([] { EXPECT_EQ(gui::windows().size(), 1u); })
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 1u);
  const auto& st = s.starts()[0];
  EXPECT_EQ(st.argv, (std::vector<std::string>{"irvanta", "ex.smb"}));
  EXPECT_EQ(st.dir, dir.string());
  EXPECT_TRUE(st.wait);
  EXPECT_TRUE(st.empty_input);
  EXPECT_TRUE(fake.busy);
  EXPECT_EQ(fake.input, typed_smb);  // the .smb just saved, not the older .opr
}

TEST_F(irvantex, a_listing_this_run_did_not_write_is_not_shown) {
  write("ex.ivrs", "an old listing\n");
  fake_irvanta fake;
  fake.writes = false;
  fake.exit_code = 3;
  s.program("irvanta", std::ref(fake));
  type_input("ex");
  s.command(ip::cmd_run).answer(1, "was not written by this run").close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text, "The file ex.ivrs was not written by this run (irvanta ended with exit status 3)");
  EXPECT_EQ(s.boxes()[0].request.title, "Irvanta Gui Interface");
}

// A run stopped from the running box (its Stop, or Yes to the close box's
// question) puts back every file Irvanta replaces, byte for byte: the listing
// and the block for Quorvel.
TEST_F(irvantex, a_stopped_run_puts_every_result_file_back) {
  using namespace std::string_literals;
  const std::map<std::string, std::string> earlier = {{"ex.ivrs", "last listing\r\n\x01\xff"},
                                                      {"ex.zqp", "   last block\n\0tail"s}};
  for (const bool from_close_box : {false, true}) {
    SCOPED_TRACE(from_close_box ? "close box" : "Stop");
    for (const auto& [name, text] : earlier) write(name, text);
    s.program("irvanta", [&](const std::vector<std::string>&, const std::string& d) {
      for (const auto& [name, text] : earlier) std::ofstream(fs::path(d) / name) << "half\n";
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
      return 0;
    });
    type_input("ex");
    s.command(ip::cmd_run);
    if (from_close_box) s.close(0).in_work().answer(1, "Stop the running calculation?");
    else s.button(kit::front_end::running_box, 2).in_work();
    s.answer(1, "was not written by this run (irvanta was stopped)").close(0);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    for (const auto& [name, text] : earlier) {
      std::ifstream in(dir / name, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << name;
    }
  }
}

// A stop whose put-back meets a full disk (a 1 MB file system the stopped run
// filled; without the right to mount one, a file-size limit) or the folder
// remounted read-only during the run: the stopped run's output is never shown
// as the result; every earlier file comes back whole, or a box names those
// that could not, why, and where the earlier copies are kept.
TEST_F(irvantex, a_stop_on_a_full_or_read_only_disk_never_shows_the_stopped_listing) {
  const std::string listing(200000, 'L');
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "remounted read-only" : "filled");
    kit_test::full_disk disk(dir.string());
    if (read_only && !disk.mounted()) {
      std::printf("no right to mount a file system here: the read-only case not tried\n");
      continue;
    }
    const fs::path d = disk.folder();
    fs::current_path(d);
    kit_test::write_file((d / "ex.ivrs").string(), listing);
    kit_test::write_file((d / "ex.zqp").string(), "last block\n");
    s.program("irvanta", [&](const std::vector<std::string>&, const std::string& at) {
      disk.fill((fs::path(at) / "ex.ivrs").string());
      kit_test::write_file((fs::path(at) / "ex.zqp").string(), "15 bytes block\n");
      if (read_only) EXPECT_TRUE(disk.freeze());
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
      return 0;
    });
    type_input("ex");
    s.command(ip::cmd_run).button(kit::front_end::running_box, 2).in_work();
    if (read_only)
      s.answer(1, "irvanta was stopped, but not every file is as it was before the run:");
    else
      s.answer(1, "The file ex.ivrs was not written by this run (irvanta was stopped)");
    s.then([&] {
       disk.release();
       EXPECT_EQ(gui::windows().size(), 1u);  // no listing shown
     }).close(0);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    if (read_only) {
      const std::string& text = s.boxes().back().request.text;
      for (const char* f : {"ex.ivrs", "ex.zqp"})
        EXPECT_NE(text.find(std::string(f) + ": the earlier file could not be put back (Read-only file system); it is kept as " +
                            (d / f).string() + ".kept"),
                  std::string::npos)
            << text;
      EXPECT_TRUE(kit_test::read_file((d / "ex.ivrs.kept").string()) == listing);
      EXPECT_EQ(kit_test::read_file((d / "ex.zqp.kept").string()), "last block\n");
    } else {
      EXPECT_TRUE(kit_test::read_file((d / "ex.ivrs").string()) == listing);
      EXPECT_EQ(kit_test::read_file((d / "ex.zqp").string()), "last block\n");
      EXPECT_FALSE(fs::exists(d / "ex.ivrs.kept"));
    }
    fs::current_path(dir);
  }
}

TEST_F(irvantex, irvanta_not_installed_gets_a_box_naming_it) {
  type_input("ex");
  s.command(ip::cmd_run).answer(1, "irvanta is not installed").close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text, "irvanta is not installed or cannot be started: No such file or directory");
  EXPECT_TRUE(fs::exists(dir / "ex.smb"));  // saved before the run
}

TEST_F(irvantex, the_views_show_the_result_and_input_files_of_the_code) {
  write("mnp.smb", example_smb());
  write("mnp.ivrs", "the listing\n");
  write("mnp.zqp", "the block\n");
  const struct {
    int command;
    std::string file;
  } rows[] = {{ip::cmd_ivrs, "mnp.ivrs"}, {ip::cmd_view_results, "mnp.ivrs"}, {ip::cmd_zqp, "mnp.zqp"},
              {ip::cmd_edit_input, "mnp.smb"}};
  std::vector<std::string> shown;
  for (const auto& r : rows)
    s.command(r.command)
        .then([&] {
          const gui::window_rec* w = gui::window(gui::windows().back());
          EXPECT_EQ(w->spec.title, "Irvanta Text Editor");
          shown.push_back(w->view.file);
        })
        .close(1)
        .then([] { EXPECT_EQ(gui::windows(), std::vector<int>{0}); });  // the editor window is gone
  s.close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(shown.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(shown[i], rows[i].file);
}

TEST_F(irvantex, a_missing_result_file_gets_a_box) {
  write("mnp.smb", example_smb());
  s.command(ip::cmd_zqp).answer(1, "File not exists: mnp.zqp").close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(gui::windows().size(), 0u);
}

TEST_F(irvantex, help_shows_the_help_text_only_with_quorvel) {
  s.command(ip::cmd_help).then([] { EXPECT_EQ(gui::windows().size(), 1u); }).close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());

  write("suite/docs/irvanta.inf", "Irvanta help\n");
  kit::os::set_env("QUORVEL", (dir / "suite").string());
  script t;
  std::string file;
  t.command(ip::cmd_help)
      .then([&] {
        ASSERT_EQ(gui::windows().size(), 2u);
        file = gui::window(gui::windows()[1])->view.file;
      })
      .close(1)
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(t.done());
  EXPECT_EQ(file, (dir / "suite" / "docs" / "irvanta.inf").string());
  kit::os::set_env("QUORVEL", "");
}

TEST_F(irvantex, browse_puts_the_chosen_folder_into_the_working_directory_field) {
  s.button(D, ip::btn_browse).pick_folder("/tmp").then([] {
     EXPECT_EQ(gui::get_text(D, ip::fld_workdir), "/tmp");
   })
      .button(D, ip::btn_browse)
      .cancel()
      .then([] { EXPECT_EQ(gui::get_text(D, ip::fld_workdir), "/tmp"); })
      .close(0)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.choosers()[0].title, "Select Working Directory");
}

TEST_F(irvantex, edits_are_not_dropped_without_the_question) {
  write("mnp.smb", example_smb());
  s.type(D, ip::fld_title, "changed")
      .command(ip::cmd_new)
      .answer(3, "Save the changes to mnp?")  // Cancel: stays
      .then([] { EXPECT_EQ(gui::get_text(D, ip::fld_title), "changed"); })
      .command(ip::cmd_new)
      .answer(2)  // No: goes on
      .then([] { EXPECT_EQ(gui::get_text(D, ip::fld_title), ""); })
      .command(ip::cmd_new)  // nothing changed since: no question
      .command(ip::cmd_open)
      .pick_file((dir / "mnp.smb").string())
      .type(D, ip::fld_title, "kept")
      .command(ip::cmd_exit)
      .answer(1);  // Yes: saved, then the end
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_NE(slurp(dir / "mnp.smb").find("TITLE kept\n"), std::string::npos);
  EXPECT_EQ(s.boxes().size(), 3u);
  for (const auto& b : s.boxes()) EXPECT_EQ(b.request.buttons, gui::box_buttons::yes_no_cancel);
}

TEST_F(irvantex, a_refused_save_at_the_question_keeps_the_program_open) {
  s.type(D, ip::fld_title, "no code yet")
      .close(0)
      .answer(1, "Save the changes to the input file?")
      .answer(1, "Codefil isn't defined")
      .answer(1, "Space Group isn't defined")
      .then([] { EXPECT_TRUE(gui::window_exists(0)); })
      .command(ip::cmd_exit_file)
      .answer(2);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
}

// Real processes: a stub on PATH, then the real Irvanta on its example.
class irvantex_process : public irvantex {
 protected:
  std::string old_path;
  void SetUp() override {
    irvantex::SetUp();
    kit::os::set_process_runner({});  // real starts
    old_path = kit::os::env("PATH");
  }
  void TearDown() override {
    kit::os::set_env("PATH", old_path);
    irvantex::TearDown();
  }
};

TEST_F(irvantex_process, a_stub_that_takes_a_second_runs_in_the_working_directory) {
  write("bin/irvanta",
        "#!/bin/sh\nsleep 1\nread line || true\necho \"argv: $1\" > ex.ivrs\npwd >> ex.ivrs\n");
  fs::permissions(dir / "bin" / "irvanta", fs::perms::owner_all);
  kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  write("work/.keep", "");
  type_input("ex");
  std::string text;
  s.type(D, ip::fld_workdir, (dir / "work").string())
      .command(ip::cmd_run)
      .then([&] { text = gui::window(gui::windows().back())->view.text; })
      .close(1)
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(text, "argv: ex.smb\n" + (dir / "work").string() + "\n");
  EXPECT_GE(s.paints(), 2);  // the window was repainted while the stub slept, and at its end
  EXPECT_EQ(slurp(dir / "work" / "ex.smb"), typed_smb);
}

// Two Irvantex windows on one job in one folder (the other one a process of
// its own, here holding the job's run): Run in this one is refused at once
// with a box naming the other, starting nothing; once the other's run has
// finished, this one's run goes, and its stop gives back the other's
// finished results, not the files from before either run.
TEST_F(irvantex, a_second_window_on_the_job_is_refused_while_the_first_runs_and_its_stop_keeps_the_first_results) {
  int go[2], held[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(held), 0);
  write("ex.ivrs", "before both runs\n");
  write("ex.zqp", "before both runs\n");
  const pid_t other = ::fork();
  if (other == 0) {
    kit::front_end::run_lock lock = kit::front_end::run_lock::take(
        {{"irvanta", "ex.smb"}, dir.string(), 0, "", {(dir / "ex.ivrs").string(), (dir / "ex.zqp").string()}}, nullptr);
    char c = lock.held() ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(held[1], &c, 1);
    n = ::read(go[0], &c, 1);
    std::ofstream(dir / "ex.ivrs") << "the first window's finished listing\n";
    std::ofstream(dir / "ex.zqp") << "the first window's block\n";
    lock.release();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(held[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  int started = 0;
  s.program("irvanta", [&](const std::vector<std::string>&, const std::string& d) {
    ++started;
    std::ofstream(fs::path(d) / "ex.ivrs") << "half\n";
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  type_input("ex");
  s.command(ip::cmd_run)
      .answer(1, "A run of irvanta on ex is going in this folder (process " + std::to_string(other) + ")")
      .then([&] {
        EXPECT_EQ(started, 0);
        EXPECT_EQ(slurp(dir / "ex.ivrs"), "before both runs\n");
        [[maybe_unused]] const ssize_t n = ::write(go[1], "g", 1);  // the first window's run finishes
        ::waitpid(other, nullptr, 0);
      })
      .command(ip::cmd_run)
      .button(kit::front_end::running_box, 2)
      .in_work()
      .answer(1, "was not written by this run (irvanta was stopped)")
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(slurp(dir / "ex.ivrs"), "the first window's finished listing\n");
  EXPECT_EQ(slurp(dir / "ex.zqp"), "the first window's block\n");
  for (int fd : {go[0], go[1], held[0], held[1]}) ::close(fd);
}

// A listing that is a symbolic link (ex.ivrs -> store/ex.ivrs): a stopped
// run leaves the link and gives its target the earlier bytes.
TEST_F(irvantex, a_stop_keeps_a_linked_listing_a_link) {
  write("store/ex.ivrs", "earlier listing\n");
  fs::create_symlink("store/ex.ivrs", dir / "ex.ivrs");
  s.program("irvanta", [&](const std::vector<std::string>&, const std::string& d) {
    std::ofstream(fs::path(d) / "ex.ivrs") << "half\n";
    kit::os::call_wait_hook(kit::os::wait_phase::tick);
    return 0;
  });
  type_input("ex");
  s.command(ip::cmd_run)
      .button(kit::front_end::running_box, 2)
      .in_work()
      .answer(1, "was not written by this run (irvanta was stopped)")
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(fs::is_symlink(dir / "ex.ivrs"));
  EXPECT_EQ(slurp(dir / "store" / "ex.ivrs"), "earlier listing\n");
  EXPECT_FALSE(fs::exists(dir / "store" / "ex.ivrs.kept"));
}

// Irvantex and its run killed in the middle (the window program by SIGKILL,
// the stub with its group): the next start names the listing and block and
// their copies before anything is shown, and Yes puts them back, so View
// results shows the earlier listing; a next run after No keeps the killed
// run's files until it writes its own, and the copies where the box named them.
TEST_F(irvantex_process, a_killed_session_is_told_at_the_next_start_and_before_the_next_run) {
  for (const int answer : {1, 2}) {
    SCOPED_TRACE(answer == 1 ? "Yes at the start" : "No at the start, then a run");
    write("mnp.smb", example_smb());
    write("mnp.ivrs", "earlier listing\n");
    write("mnp.zqp", "earlier block\n");
    write("bin/irvanta",
          "#!/bin/sh\nprintf 'killed listing\\n' > mnp.ivrs\nprintf 'killed block\\n' > mnp.zqp\n"
          "echo $$ > pid.tmp\nmv pid.tmp pid\nexec sleep 60\n");
    fs::permissions(dir / "bin" / "irvanta", fs::perms::owner_all);
    kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
    fs::remove(dir / "pid");
    const pid_t window = ::fork();
    if (window == 0) {
      s.command(ip::cmd_run);
      run({"mnp.smb"});
      ::_exit(0);
    }
    for (int k = 0; k < 3000 && !fs::exists(dir / "pid"); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    long stub = 0;
    std::ifstream(dir / "pid") >> stub;
    ASSERT_GT(stub, 0);
    // The window, the keeper between it and its run, and the run: all killed.
    const long keeper = kit_test::parent_of(stub);
    ::kill(window, SIGKILL);
    ::waitpid(window, nullptr, 0);
    ::kill(static_cast<pid_t>(keeper), SIGKILL);
    ::kill(static_cast<pid_t>(-stub), SIGKILL);
    while (kit_test::lives(stub) || kit_test::lives(keeper)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(slurp(dir / "mnp.ivrs"), "killed listing\n");

    const std::string named = "mnp.ivrs (";
    std::string shown;
    if (answer == 1) {
      s.answer(1, named).command(ip::cmd_view_results).then([&] {
        shown = gui::window(gui::windows().back())->view.text;
      });
    } else {
      write("bin/irvanta", "#!/bin/sh\nprintf 'new listing\\n' > mnp.ivrs\n");
      s.answer(2, named).command(ip::cmd_run).then([&] { shown = gui::window(gui::windows().back())->view.text; });
    }
    s.close(1).close(0);
    EXPECT_EQ(run({"mnp.smb"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    EXPECT_EQ(shown, answer == 1 ? "earlier listing\n" : "new listing\n");
    EXPECT_EQ(slurp(dir / "mnp.zqp"), answer == 1 ? "earlier block\n" : "killed block\n");
    const std::string& offer = s.boxes().front().request.text;
    for (const char* copy : {"mnp.ivrs.kept", "mnp.zqp.kept"})
      EXPECT_NE(offer.find(": " + (dir / copy).string() + " ("), std::string::npos) << offer;
    // No: the earlier files stay in the copies the box named, the person's now.
    EXPECT_EQ(fs::exists(dir / "mnp.ivrs.kept"), answer == 2);
    EXPECT_EQ(fs::exists(dir / "mnp.zqp.kept"), answer == 2);
    if (answer == 2) EXPECT_EQ(slurp(dir / "mnp.ivrs.kept"), "earlier listing\n");
    fs::remove(dir / "mnp.ivrs.kept");
    fs::remove(dir / "mnp.zqp.kept");
  }
}

// A stub that appends a line to its listing when it gets SIGTERM, as a
// program with a signal handler or buffered output does: after Stop the
// earlier listing and block are back byte for byte, no copy left.
TEST_F(irvantex_process, a_stopped_run_that_writes_as_it_ends_leaves_the_earlier_files_byte_for_byte) {
  write("mnp.smb", example_smb());
  const std::string listing = "earlier listing of 30 bytes..\n", block = "earlier blk\n";
  write("mnp.ivrs", listing);
  write("mnp.zqp", block);
  const std::string ready = kit_test::ready_name();
  write("bin/irvanta", "#!/bin/sh\nprintf 'the stopped run listing, 40 bytes long..\\n' > mnp.ivrs\nprintf x > mnp.zqp\n"
                       "trap 'printf \"a line written at the signal\\n\" >> mnp.ivrs; exit 143' TERM\n"
                       "echo $$ > " + ready + ".tmp; mv " + ready + ".tmp " + ready + "\nsleep 600 & wait\n");
  fs::permissions(dir / "bin" / "irvanta", fs::perms::owner_all);
  kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  s.command(ip::cmd_run)
      .then([&] { EXPECT_GT(kit_test::wait_ready(ready), 0); })
      .in_work()
      .button(kit::front_end::running_box, 2)
      .in_work()
      .answer(1, "The file mnp.ivrs was not written by this run (irvanta was stopped)")
      .close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_TRUE(slurp(dir / "mnp.ivrs") == listing) << slurp(dir / "mnp.ivrs");
  EXPECT_TRUE(slurp(dir / "mnp.zqp") == block) << slurp(dir / "mnp.zqp");
  EXPECT_FALSE(fs::exists(dir / "mnp.ivrs.kept"));
  EXPECT_FALSE(fs::exists(dir / "mnp.zqp.kept"));
}

// The real irvanta started in a terminal while the window's run of the job
// goes: refused at its start with status 1 and its one line (after its
// heading) naming the window's run; nothing written.
TEST_F(irvantex_process, a_console_run_of_the_job_while_the_windows_run_goes_is_refused_at_its_start) {
  write("mnp.smb", example_smb());
  write("mnp.ivrs", "earlier listing\n");
  kit_test::window_run window({{"irvanta", "mnp.smb"}, dir.string(), 0, "", {"mnp.ivrs", "mnp.zqp"}},
                              {{"mnp.ivrs", "the window's run listing\n"}});
  ASSERT_GT(window.run, 0);
  const fs::path said = dir.parent_path() / (dir.filename().string() + ".console");
  kit::os::start_options o;
  o.wait = true;
  o.empty_input = true;
  o.dir = dir.string();
  o.output = said.string();
  const kit::os::start_result r = kit::os::start({std::string(IRVANTA_BIN_DIR) + "/irvanta", "mnp.smb"}, o);
  const std::string text = slurp(said);
  fs::remove(said);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(text.find("A run of sh on mnp is going in this folder (process " + std::to_string(window.run) +
                      "): this run is not started"),
            std::string::npos)
      << text;
  // Its one line after the program's heading.
  std::size_t lines = 0;
  for (std::size_t p = text.find(" => "); p != std::string::npos; p = text.find(" => ", p + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << text;
  EXPECT_EQ(slurp(dir / "mnp.ivrs"), "the window's run listing\n");
  EXPECT_FALSE(fs::exists(dir / "mnp.zqp"));
}

// Irvantex killed while its run goes on (a person's own mnp.ivrs.kept
// beside the files): a second Irvantex offers nothing and its Run is
// refused naming the run; once the run has ended normally, a start says the
// finished run's copies are removed, offers nothing, and the finished
// results stay. The person's mnp.ivrs.kept is never touched.
TEST_F(irvantex_process, a_run_that_outlives_its_window_is_refused_to_a_second_window_and_its_end_is_kept) {
  write("mnp.smb", example_smb());
  write("mnp.ivrs", "earlier listing\n");
  write("mnp.zqp", "earlier block\n");
  const std::string note = "a listing I copied by hand, with a note\n";
  write("mnp.ivrs.kept", note);
  const std::string ready = kit_test::ready_name();
  write("bin/irvanta", "#!/bin/sh\nprintf 'finished listing\\n' > mnp.ivrs\nprintf 'finished block\\n' > mnp.zqp\n"
                       "echo $$ > " + ready + ".tmp; mv " + ready + ".tmp " + ready + "\n"
                       "n=0; while [ ! -e " + ready + ".go ] && [ $n -lt 4800 ]; do sleep 0.05; n=$((n+1)); done\nrm -f " + ready + ".go\n"
                       "echo ' => Normal End' >> mnp.ivrs\n");
  fs::permissions(dir / "bin" / "irvanta", fs::perms::owner_all);
  kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  const pid_t window = ::fork();
  if (window == 0) {
    s.command(ip::cmd_run);
    run({"mnp.smb"});
    ::_exit(0);
  }
  const long stub = kit_test::wait_ready(ready, window);
  ASSERT_GT(stub, 0);
  const long keeper = kit_test::parent_of(stub);
  ::kill(window, SIGKILL);
  ::waitpid(window, nullptr, 0);
  ASSERT_TRUE(kit_test::lives(stub));

  s.command(ip::cmd_run)
      .answer(1, "is going in this folder (process " + std::to_string(stub) + ")")
      .then([&] {
        std::ofstream(ready + ".go") << "go\n";
        while (kit_test::lives(stub) || kit_test::lives(keeper)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      })
      .close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(slurp(dir / "mnp.ivrs.kept2"), "earlier listing\n");  // the run's own copy, still there

  s.answer(1, "ended with exit status 0 while its window was gone").close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(s.boxes().back().request.buttons, gui::box_buttons::ok);
  EXPECT_EQ(slurp(dir / "mnp.ivrs"), "finished listing\n => Normal End\n");
  EXPECT_EQ(slurp(dir / "mnp.zqp"), "finished block\n");
  EXPECT_EQ(slurp(dir / "mnp.ivrs.kept"), note);
  EXPECT_FALSE(fs::exists(dir / "mnp.ivrs.kept2"));
  EXPECT_FALSE(fs::exists(dir / "mnp.zqp.kept"));
}

// A run killed from outside while Irvantex lives (kill -9 of the run): a box
// names the signal, the copies are offered, and Yes puts the earlier
// listing and block back; the killed run's listing is not shown.
TEST_F(irvantex_process, a_run_killed_from_outside_is_said_and_its_copies_offered) {
  write("mnp.smb", example_smb());
  write("mnp.ivrs", "earlier listing\n");
  write("mnp.zqp", "earlier block\n");
  const std::string ready = kit_test::ready_name();
  write("bin/irvanta", "#!/bin/sh\nprintf 'killed listi' > mnp.ivrs\nprintf 'killed' > mnp.zqp\n"
                       "echo $$ > " + ready + ".tmp; mv " + ready + ".tmp " + ready + "\nexec sleep 600\n");
  fs::permissions(dir / "bin" / "irvanta", fs::perms::owner_all);
  kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  s.command(ip::cmd_run)
      .then([&] {
        const long stub = kit_test::wait_ready(ready);
        ASSERT_GT(stub, 0);
        ::kill(static_cast<pid_t>(-stub), SIGKILL);
      })
      .in_work()
      .answer(1, "irvanta was ended by signal 9 (Killed), not by its window")
      .answer(1, (dir / "mnp.ivrs.kept").string())
      .close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(gui::windows().size(), 0u);
  EXPECT_EQ(slurp(dir / "mnp.ivrs"), "earlier listing\n");
  EXPECT_EQ(slurp(dir / "mnp.zqp"), "earlier block\n");
  EXPECT_FALSE(fs::exists(dir / "mnp.ivrs.kept"));
}

TEST_F(irvantex_process, the_real_irvanta_analyses_the_example) {
  kit::os::set_env("PATH", std::string(IRVANTA_BIN_DIR) + ":" + old_path);
  write("mnp.smb", example_smb());
  std::string text;
  s.command(ip::cmd_run).then([&] { text = gui::window(gui::windows().back())->view.text; }).close(1).close(0);
  EXPECT_EQ(run({"mnp.smb"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_NE(text.find("Basis functions of Representation"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "mnp.zqp"));
}

}  // namespace

namespace {

// Every kind of bad input file, named on the command line and chosen with
// Open: the box names the file and the line, the program starts empty or the
// job shown before stays, and no file is written.
TEST_F(irvantex, every_kind_of_bad_input_file_is_refused_with_its_box) {
  namespace bf = bad_files;
  const std::string good = example_smb();
  const std::string title = "MnP, Pnma, magnetic Mn on 4c, k = 0";
  bf::variants v{std::string("TITLE t\nKVEC   0.0000  0.0\0" "000  0.0000 GM\n", 39),
                 "TITLE t\nKVEC   0.0000  nan  0.0000 GM\n", "SPGR P 1\nKVEC 0 0 0 GM\nSUBL Mn 2000000000\n"};
  v.huge = "TITLE t\nKVEC   0.0000  1e39  0.0000 GM\n";
  v.bad_group = bf::with(good, "P n m a", "P 99/q z z");
  v.cut_required = bf::cut_inside(good, "KVEC");
  write("mnp.smb", good);
  // Chosen, the file is named by its full path.
  const auto replace_name = [](std::string box, const std::string& full) {
    return box.replace(box.find("bad.smb"), 7, full);
  };
  const std::string in = "Error in the file bad.smb:\n => ";
  const struct {
    bf::kind kind;
    std::string box;
  } rows[] = {
      {bf::kind::empty, in + "No keyword of an Irvanta input file in it (TITLE, SPGR, GEN, KVEC, BASIR, ATOM, SUBL)"},
      {bf::kind::binary, in + "No keyword of an Irvanta input file in it (TITLE, SPGR, GEN, KVEC, BASIR, ATOM, SUBL)"},
      // 50 MB in one line: the reading stops at the bound, before the rest is read.
      {bf::kind::long_line, "The file bad.smb cannot be read: line 1 is longer than 1048576 characters: no line of an input"},
      {bf::kind::utf16, in + "No keyword of an Irvanta input file in it (TITLE, SPGR, GEN, KVEC, BASIR, ATOM, SUBL)"},
      {bf::kind::nul, in + "The propagation vector cannot be read (line 2: "},
      {bf::kind::missing, "File not exists: bad.smb"},
      {bf::kind::folder, "File not exists: bad.smb"},
      {bf::kind::cut, in + "The position of the atom cannot be read (line 5: ATOM Mn   Mn    0.00)"},
      {bf::kind::nan, in + "The propagation vector cannot be read (line 2: KVEC   0.0000  nan  0.0000 GM)"},
      {bf::kind::count, in + "More than 48 positions in a sublattice (line 3: SUBL Mn 2000000000)"},
      {bf::kind::huge, in + "The propagation vector cannot be read (line 2: KVEC   0.0000  1e39  0.0000 GM)"},
      {bf::kind::bad_group, in + "The space group cannot be built from the symbol (line 2: SPGR  P 99/q z z)"},
      {bf::kind::cut_required, in + "The propagation vector cannot be read (line 3: KVEC   0.0000  0)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, dir / "bad.smb", good, v));
    const auto before = bad_files::entries(dir);
    {
      script t;
      std::string shown;
      t.answer(1, r.box).then([&] { shown = gui::get_text(D, ip::fld_title); }).close(0);
      ip::parameters = ip::irvanta_parameters{};
      EXPECT_EQ(ip::irvantex_program({"bad.smb"}), 0);
      EXPECT_TRUE(t.done());
      ASSERT_EQ(t.boxes().size(), 1u);
      EXPECT_EQ(t.boxes()[0].request.text.substr(0, r.box.size()), r.box);
      EXPECT_EQ(shown, "") << "the program starts empty";
    }
    if (r.kind != bf::kind::missing) {
      script t;
      std::string shown, code;
      t.command(ip::cmd_open)
          .pick_file((dir / "bad.smb").string())
          .answer(1, replace_name(r.box, (dir / "bad.smb").string()))
          .then([&] {
            shown = gui::get_text(D, ip::fld_title);
            code = gui::get_text(D, ip::fld_code);
          })
          .close(0);
      ip::parameters = ip::irvanta_parameters{};
      EXPECT_EQ(ip::irvantex_program({"mnp.smb"}), 0);
      EXPECT_TRUE(t.done());
      EXPECT_EQ(shown, title) << "the job shown before stays";
      EXPECT_EQ(code, "mnp");
    }
    EXPECT_EQ(bad_files::entries(dir), before) << "no file written";
  }
}

// ---- Files cut short ----

// A file cut before its KVEC line is refused with Irvanta's own words: no
// k = 0 0 0 is shown in its place, the program starts empty, nothing is written.
TEST_F(irvantex, a_file_cut_before_its_kvec_line_is_refused_as_irvanta_refuses_it) {
  const std::string good = example_smb();
  write("cut.smb", good.substr(0, good.find("KVEC")));
  const auto before = bad_files::entries(dir);
  std::string shown;
  s.answer(1, "Error in the file cut.smb:\n => Calculation of IRreps omitted ... no KVEC keyword given!")
      .then([&] { shown = gui::get_text(D, ip::fld_title); })
      .close(0);
  EXPECT_EQ(run({"cut.smb"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(shown, "") << "the program starts empty";
  EXPECT_EQ(bad_files::entries(dir), before) << "no file written";
}

// Every byte cut of the example's input file that falls inside a line is
// refused, or read with the warning that its last line has no line end.
TEST_F(irvantex, every_cut_of_the_example_input_is_refused_or_warned_of) {
  const std::string whole = example_smb();
  const auto t = bad_files::sweep_cuts(whole, [&](const std::string& cut, bool) {
    write("cut.smb", cut);
    const int unit = unit_find_free(10);
    EXPECT_TRUE(unit_open(unit, (dir / "cut.smb").string(), unit_mode::read));
    ip::irvanta_parameters p;
    std::string message;
    const bool read = ip::read_smb_file(unit, p, message);
    unit_close(unit);
    if (!read) return bad_files::cut_outcome::refused;
    return p.warning.find("cut.smb, has no line end") != std::string::npos ? bad_files::cut_outcome::warned
                                                                             : bad_files::cut_outcome::opened;
  });
  EXPECT_EQ(t.opened, std::vector<std::string>{}) << "opened short";
  EXPECT_GT(t.refused, 0);
  EXPECT_GT(t.warned, 0);
}

}  // namespace
