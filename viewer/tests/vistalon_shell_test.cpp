// Vistalon played on the scripted model: the command line, a frame per
// message, the drags in their three modes, the file commands (Close asks and
// forgets the name, the writer's refusal is shown), the bitmap export against
// the last frame, the continuous read of a rewritten file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/tests/bad_file_kinds.h"
#include "kit/gl/gl.h"
#include "kit/gui/script.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_io.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_trackball.h"
#include "viewer/wvistalon.h"

namespace {

namespace fs = std::filesystem;
namespace wv = wvistalon;

TEST(command_line, quotes_and_the_extension) {
  EXPECT_EQ(wv::scene_name_from("\"C:\\data\\my scene\""), "C:\\data\\my scene.zvt");
  EXPECT_EQ(wv::scene_name_from("test.ZVT"), "test.ZVT");
  EXPECT_EQ(wv::scene_name_from("a.zvt.old"), "a.zvt.old");
  EXPECT_EQ(wv::scene_name_from("rutile"), "rutile.zvt");
  EXPECT_EQ(wv::scene_name_from("   "), "");
}

class shell : public ::testing::Test {
 protected:
  fs::path dir;
  std::string scene;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vistalon_shell_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    scene = (dir / "s.zvt").string();
    write(scene, "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0.5 0.5 0.5 RADIUS 1\n");
    wv::scene_file_name = scene;
    wv::view_quaternion = {1, 0, 0, 0};
    wv::mouse_mode = 1;
    glimor_display::current_zoomfactor = 1;
    glimor_display::current_centroffset = {0, 0};
  }
  void TearDown() override { fs::remove_all(dir); }
  static void write(const std::string& p, const std::string& body) { std::ofstream(p) << body; }
  // The program started on the scene file named: its one box, and it starts empty.
  static void starts_empty_with_its_box(const std::string& name, const std::string& box) {
    wv::scene_file_name = name;
    kit::model::script s;
    s.advance(2000)
        .answer(1, box)
        .then([&] {
          EXPECT_EQ(glimor_atom_tree::atom_count(), 0);
          EXPECT_EQ(wv::scene_file_name, "");
        })
        .command(40007);
    EXPECT_EQ(wv::vistalon_program(), 0);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_EQ(s.boxes()[0].request.text, box);
  }
  static std::string slurp(const std::string& p) {
    std::stringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
  }
};

// The start-up picture stays two seconds; what the user does meanwhile is
// dropped; then the panel's field gets its first frame, which the next frame
// of the same scene repeats.
TEST_F(shell, the_start_up_picture_shows_two_seconds) {
  kit::model::script s;
  std::vector<std::uint8_t> first;
  s.then([] {
     EXPECT_TRUE(kit::gui::dialog(119)->shown);
     EXPECT_EQ(kit::gui::dialog(119)->find(1199)->picture_bitmap, 1199);
     EXPECT_EQ(wv::frames, 0);
   })
      .command(40025)  // dropped: the box dialog stays hidden
      .advance(1999)
      .then([] { EXPECT_TRUE(kit::gui::dialog(119)->shown); })
      .advance(1)
      .then([&] {
        EXPECT_FALSE(kit::gui::dialog(119)->shown);
        EXPECT_FALSE(kit::gui::dialog(103)->shown);
        EXPECT_EQ(wv::frames, 1);
        first = kit::gl::read_rgba(glimor_display::current_surface);
      })
      .expose(0)
      .then([&] {
        // The same scene draws the same picture, the first frame too (the
        // axes once took their ambient colour from the frame before).
        const auto second = kit::gl::read_rgba(glimor_display::current_surface);
        ASSERT_EQ(second.size(), first.size());
        int diff = 0;
        for (std::size_t i = 0; i < first.size(); ++i) diff += first[i] != second[i];
        EXPECT_EQ(diff, 0);
      })
      .command(40007);
  EXPECT_EQ(wv::vistalon_program(), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(shell, a_drag_turns_the_view_as_the_trackball_says) {
  kit::model::script s;
  int frames_before_move = 0;
  glimor_quaternion::quaternion want{1, 0, 0, 0};
  glimor_trackball::drag_view(want, 150, 150, 170, 140, 400, 300);
  s.advance(2000)
      .mouse_field(101, 1001, kit::gui::msg_kind::mouse_down, 1, 150, 150)
      .then([&] {
        frames_before_move = wv::frames;
        EXPECT_FALSE(glimor_objects_definition::high_resolution) << "low resolution while pressed";
      })
      .mouse_field(101, 1001, kit::gui::msg_kind::mouse_move, 1, 170, 140)
      .then([&] {
        EXPECT_EQ(wv::frames, frames_before_move + 1) << "one frame per message";
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(wv::view_quaternion[i], want[i], 1e-6);
      })
      .mouse_field(101, 1001, kit::gui::msg_kind::mouse_up, 1, 170, 140)
      .then([&] { EXPECT_TRUE(glimor_objects_definition::high_resolution); })
      .radio(101, 1003)
      .drag_field(101, 1001, 100, 100, 100, 100, 2)  // no vertical movement: x 0.95 per move
      .then([&] { EXPECT_NEAR(glimor_display::current_zoomfactor, 0.95f * 0.95f, 1e-6); })
      .radio(101, 1004)
      .drag_field(101, 1001, 100, 100, 130, 90, 3)
      .then([&] { EXPECT_NE(glimor_display::current_centroffset, (std::array<int, 2>{0, 0})); })
      .button(101, 1005)
      .then([&] { EXPECT_EQ(glimor_display::current_centroffset, (std::array<int, 2>{0, 0})); })
      .drag(0, 100, 100, 300, 300, 2)  // the window's own area is not the drawing field
      .then([&] { EXPECT_EQ(glimor_display::current_centroffset, (std::array<int, 2>{0, 0})); })
      .resize_field(101, 1001, 200, 120)
      .then([&] {
        EXPECT_EQ(glimor_display::current_screen_width, 200);
        EXPECT_EQ(glimor_display::current_screen_height, 120);
        EXPECT_EQ(kit::gl::read_rgba(glimor_display::current_surface).size(), 200u * 120u * 4u);
      })
      .close(0)
      .answer(2, "save the changes");
  EXPECT_EQ(wv::vistalon_program(), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(shell, the_bitmap_is_the_last_frame_and_the_scene_name_stays) {
  kit::model::script s;
  const std::string bmp = (dir / "pic.bmp").string();
  std::vector<std::uint8_t> last;
  std::vector<std::uint8_t> after;
  s.advance(2000)
      .expose(0)  // a second frame of the same scene
      .then([&] { last = kit::gl::read_rgba(glimor_display::current_surface); })
      .command(40028)
      .pick_file(bmp)
      .then([&] { after = kit::gl::read_rgba(glimor_display::current_surface); })
      .command(40007);
  EXPECT_EQ(wv::vistalon_program(), 0);
  ASSERT_TRUE(fs::exists(bmp));
  EXPECT_EQ(wv::scene_file_name, scene);
  // A 24-bit bitmap, rows from the bottom, blue first.
  const std::string b = slurp(bmp);
  ASSERT_GT(b.size(), 54u);
  int w = 0, h = 0;
  std::memcpy(&w, b.data() + 18, 4);
  std::memcpy(&h, b.data() + 22, 4);
  ASSERT_EQ(last.size(), static_cast<std::size_t>(w) * h * 4);
  const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
  int diff = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(b.data() + 54 + (h - 1 - y) * row + x * 3);
      const std::uint8_t* q = &last[(static_cast<std::size_t>(y) * w + x) * 4];
      diff += p[0] != q[2] || p[1] != q[1] || p[2] != q[0];
    }
  EXPECT_EQ(diff, 0);
  EXPECT_EQ(after, last) << "the export changes nothing of the drawing";
}

TEST_F(shell, close_asks_empties_and_forgets_the_name) {
  kit::model::script s;
  s.advance(2000)
      .then([&] { EXPECT_EQ(glimor_atom_tree::atom_count(), 1); })
      .command(40006)
      .answer(2, "Do you want to save the changes ?")
      .then([&] {
        EXPECT_EQ(glimor_atom_tree::atom_count(), 0);
        EXPECT_EQ(wv::scene_file_name, "");
      })
      .command(40004)  // Save now asks for a name
      .cancel()
      .command(40007);
  EXPECT_EQ(wv::vistalon_program(), 0);
  EXPECT_NE(slurp(scene).find("ATOM Fe1"), std::string::npos) << "the file is not overwritten";
}

TEST_F(shell, save_while_the_file_is_edited_says_so) {
  kit::model::script s;
  s.advance(2000)
      .command(40121)
      .command(40004)
      .answer(1, "The file is being edited!")
      .close(1)
      .command(40004)
      .command(40007);
  EXPECT_EQ(wv::vistalon_program(), 0);
  EXPECT_NE(slurp(scene).find("ROTAX"), std::string::npos) << "saved once the editor closed";
}

TEST_F(shell, continuous_read_follows_a_rewritten_file_and_keeps_the_dialog_box) {
  kit::model::script s;
  s.advance(2000)
      .command(40025)
      .type(103, 1017, "2.00")
      .check(101, 1208, true)
      .then([&] {
        write(scene, "CELL 5 5 5 90 90 90\nBOX 0 1 0 1 0 1\nATOM Fe1 Fe 0.5 0.5 0.5\nATOM O1 O 0 0 0\n");
      })
      .idle(30)  // idle polls sleep 20 ms each: the file has held still for 200 ms
      .then([&] {
        EXPECT_EQ(glimor_atom_tree::atom_count(), 2);
        EXPECT_FLOAT_EQ((*glimor_metrix::current_box)[1], 2.0f);
        EXPECT_EQ(kit::gui::get_text(101, 1006), "READ CONTINUOUS");
      })
      .check(101, 1208, false)
      .command(40007);
  EXPECT_EQ(wv::vistalon_program(), 0);
  EXPECT_TRUE(s.done());
}



// A file of another kind given on the command line: the box names the file
// given (not the name with ".zvt" added) and says what the program reads; the
// program starts empty. A name without its extension still finds its scene.
TEST_F(shell, a_cif_on_the_command_line_is_said_to_be_no_scene_file) {
  const std::string cif = (dir / "nacl.cif").string();
  write(cif, "data_nacl\n_cell_length_a 5.64\n");
  starts_empty_with_its_box(wv::scene_name_from(cif),
                            "The file " + cif + " is no scene file: Vistalon reads scene files (.zvt)");
  EXPECT_FALSE(fs::exists(cif + ".zvt"));
  // A name holding ".zvt" is taken as given, also when it is missing and a
  // scene file lies under the name before its last ending.
  starts_empty_with_its_box(wv::scene_name_from(scene + ".old"), "Error opening the file " + scene + ".old");

  // "s" names s.zvt, and a scene file "nacl.cif.zvt" beside the CIF is read.
  for (const std::string& given : {(dir / "s").string(), cif}) {
    SCOPED_TRACE(given);
    if (given == cif) write(cif + ".zvt", "CELL 5.64 5.64 5.64 90 90 90\nATOM Na1 Na 0 0 0\n");
    wv::scene_file_name = wv::scene_name_from(given);
    kit::model::script t;
    t.advance(2000)
        .then([&] { EXPECT_EQ(glimor_atom_tree::atom_count(), 1); })
        .command(40007);
    EXPECT_EQ(wv::vistalon_program(), 0);
    EXPECT_TRUE(t.done());
    EXPECT_TRUE(t.boxes().empty());
  }
}

// Every kind of bad scene file, named on the command line and chosen with
// Open: the box names the file (and the line), nothing is loaded in its place
// (the program starts empty, or the scene shown stays with its name) and no
// file is written.
TEST_F(shell, every_kind_of_bad_scene_file_is_refused_with_its_box) {
  namespace bf = bad_files;
  const std::string good = "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0.5 0.5 0.5 RADIUS 1\n";
  const bf::variants v{.nul = std::string("CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0.5 0.\0" "5 0.5\n", 45),
                       .nan = "CELL 5 5 5 90 90 90\nATOM Fe1 Fe nan 0.5 0.5\n",
                       .huge = bf::with(good, "Fe 0.5", "Fe 1e39"),
                       .no_volume = bf::with(good, "CELL 5 5 5", "CELL 0 0 0"),
                       .bad_group = bf::with(good, "ATOM", "SPACEG P 99/q z z\nATOM"),
                       .cut_required = bf::cut_inside(good, "CELL")};
  const std::string bad = (dir / "bad.zvt").string();
  const std::string atom_line = ", line 2: a ATOM line without a label, a symbol and three coordinates that are numbers";
  const struct {
    bf::kind kind;
    std::string box;
  } rows[] = {
      {bf::kind::empty, "The file " + bad + " holds no statement of a scene file"},
      {bf::kind::binary, "Error in the scene file " + bad + ", line 4: a NUL byte (not a text file)"},
      // 50 MB in one line: the reading stops at the bound, before the rest is read.
      {bf::kind::long_line, "The file " + bad + " cannot be read: line 1 is longer than 1048576 characters: no line of an input"},
      {bf::kind::utf16, "Error in the scene file " + bad + ", line 1: a NUL byte (not a text file)"},
      {bf::kind::nul, "Error in the scene file " + bad + ", line 2: a NUL byte (not a text file)"},
      {bf::kind::missing, "Error opening the file " + bad},
      {bf::kind::folder, "The scene file " + bad + " is a folder"},
      {bf::kind::cut, "Error in the scene file " + bad + atom_line},
      {bf::kind::nan, "Error in the scene file " + bad + atom_line},
      // Values that read but make no scene: refused at their line.
      {bf::kind::huge, "Error in the scene file " + bad + atom_line},
      {bf::kind::no_volume, "Error in the scene file " + bad +
                                ", line 1: a CELL line whose cell has no volume (edges above 0, angles between 0 and 180 degrees)"},
      {bf::kind::bad_group, "Error in the scene file " + bad + ", line 2: a SPACEG line whose symbol gives no space group"},
      {bf::kind::cut_required, "Error in the scene file " + bad + ", line 1: a CELL line without six numbers"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, bad, good, v));
    const auto before = bf::entries(dir);
    starts_empty_with_its_box(bad, r.box);  // on the command line
    if (r.kind != bf::kind::missing) {
      // Chosen with Open: the scene shown stays, with its name.
      wv::scene_file_name = scene;
      kit::model::script s;
      s.advance(2000)
          .command(40003)
          .pick_file(bad)
          .answer(1, r.box)
          .then([&] {
            EXPECT_EQ(glimor_atom_tree::atom_count(), 1);
            EXPECT_EQ(wv::scene_file_name, scene);
          })
          .command(40004)  // Save writes the scene shown to its own file
          .command(40007);
      EXPECT_EQ(wv::vistalon_program(), 0);
      EXPECT_TRUE(s.done());
    }
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
    EXPECT_NE(slurp(scene).find("ATOM Fe1"), std::string::npos);
  }
  // A FIFO (nothing writes into it) and an endless device are said for what
  // they are, never opened: on the command line and chosen with Open.
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "device");
    ASSERT_TRUE(fifo ? bf::put_fifo(bad) : bf::put_device(bad));
    const std::string box =
        "The scene file " + bad + " is " + (fifo ? "a FIFO (named pipe)" : "a character device") + ", not a file";
    const auto before = bf::entries(dir);
    starts_empty_with_its_box(bad, box);
    wv::scene_file_name = scene;
    kit::model::script s;
    s.advance(2000)
        .command(40003)
        .pick_file(bad)
        .answer(1, box)
        .then([&] {
          EXPECT_EQ(glimor_atom_tree::atom_count(), 1);
          EXPECT_EQ(wv::scene_file_name, scene);
        })
        .command(40007);
    EXPECT_EQ(wv::vistalon_program(), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
  }
  std::filesystem::remove(bad);
}

// A scene file of 400 MB without a line end, named on the command line and
// chosen with Open: one box names the file and the line, and the program (run
// in a child process) takes far less memory than the file, where reading it
// whole took about twice its size.
TEST_F(shell, a_file_without_line_ends_is_refused_within_bounded_memory) {
  const std::string big = (dir / "big.zvt").string();
  ASSERT_TRUE(bad_files::put_sparse(big, off_t{400} << 20));
  const std::string box = "The file " + big + " cannot be read: line 1 is longer than 1048576 characters: no line of an input";
  for (const bool from_menu : {false, true}) {
    SCOPED_TRACE(from_menu ? "File > Open" : "command line");
    const bad_files::child_use use = bad_files::run_in_child([&] {
      wv::scene_file_name = from_menu ? "" : big;
      kit::model::script s;
      s.advance(2000);
      if (from_menu) s.command(40003).pick_file(big);
      s.answer(1, box).command(40007);
      if (wv::vistalon_program() != 0) return 3;
      if (!s.done() || s.boxes().size() != 1) return 4;
      return s.boxes()[0].request.text == box && glimor_atom_tree::atom_count() == 0 ? 0 : 5;
    });
    EXPECT_EQ(use.status, 0) << "3: the program failed, 4: not the one box, 5: not this box, or a scene loaded";
    EXPECT_LT(use.peak_above_kib, 100L << 10) << "peak above the test's own memory: " << use.peak_above_kib << " KiB";
  }
  std::filesystem::remove(big);
}

// ---- Lines no statement, files cut short ----

// A misspelt statement (ATO, CEL) is passed over by the reader: the box warns
// of each with the file and its line, the scene of the other lines is read,
// and no file is written.
TEST_F(shell, a_misspelt_statement_is_warned_of_and_the_rest_read) {
  const std::string bad = (dir / "typo.zvt").string();
  const std::string good = "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0.5 0.5 0.5\n";
  ASSERT_TRUE(bad_files::put(bad_files::kind::misspelt, bad, good,
                             bad_files::variants{.misspelt = "CELL 5 5 5 90 90 90\nCEL 6 6 6 90 90 90\nATOM Fe1 Fe 0.5 "
                                                             "0.5 0.5\nATO Fe2 Fe 0 0 0\n"}));
  const auto before = bad_files::entries(dir);
  wv::scene_file_name = bad;
  kit::model::script s;
  s.advance(2000)
      .answer(1, "Line 2 of the file " + bad + ": CEL is no statement of a scene file (passed over; Save keeps it): CEL "
                 "6 6 6 90 90 90\nLine 4 of the file " + bad + ": ATO is no statement of a scene file (passed over; Save "
                 "keeps it): ATO Fe2 Fe 0 0 0")
      .then([&] {
        EXPECT_EQ(glimor_atom_tree::atom_count(), 1);
        EXPECT_EQ(wv::scene_file_name, bad);
      })
      .command(40007);
  EXPECT_EQ(wv::vistalon_program(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(bad_files::entries(dir), before) << "no file written";
  // Save writes the scene and, at its end, the lines passed over as written;
  // read again, they are warned of again and the scene is the same.
  kit::model::script t;
  t.advance(2000).answer(1, "CEL is no statement").command(40004).command(40007);
  EXPECT_EQ(wv::vistalon_program(), 0);
  EXPECT_TRUE(t.done());
  const std::string saved = slurp(bad);
  EXPECT_NE(saved.find("\nCEL 6 6 6 90 90 90\nATO Fe2 Fe 0 0 0\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ATOM Fe1"), std::string::npos) << saved;
}

// Every byte cut of the example scene files is refused, or read with the
// warning that the file may be cut short: inside a line (its last line has
// no line end) or, between lines, inside the magnetic block.
TEST_F(shell, every_cut_of_the_example_scene_files_is_refused_or_warned_of) {
  for (const char* example : {"rutile.zvt", "magnetic.zvt"}) {
    SCOPED_TRACE(example);
    const std::string whole = slurp(std::string(SUITE_SOURCE_DIR) + "/examples/vistalon/" + example);
    const std::size_t block = whole.find("{"), block_end = whole.find("}");
    const std::string cut = (dir / "cut.zvt").string();
    const auto t = bad_files::sweep_cuts(
        whole,
        [&](const std::string& text, bool between_lines) {
          write(cut, text);
          glimor_io::read_warnings.clear();
          if (!glimor_io::read_zvt_file(cut).empty()) return bad_files::cut_outcome::refused;
          const std::string said = between_lines ? "opened at line 8 of the file " + cut + " is not closed"
                                                 : "has no line end";
          return !glimor_io::read_warnings.empty() && glimor_io::read_warnings.back().find(said) != std::string::npos
                     ? bad_files::cut_outcome::warned
                     : bad_files::cut_outcome::opened;
        },
        [&](std::size_t n) { return block != std::string::npos && n > block && n <= block_end; });
    EXPECT_EQ(t.opened, std::vector<std::string>{}) << "opened short";
    EXPECT_GT(t.refused, 0);
    EXPECT_GT(t.warned, 0);
  }
  // A block opened on the first line and never closed.
  write((dir / "open.zvt").string(), "{\nLATTICE P\n");
  EXPECT_EQ(glimor_io::read_zvt_file((dir / "open.zvt").string()), "");
  EXPECT_EQ(glimor_io::read_warnings,
            std::vector<std::string>{"The magnetic block opened at line 1 of the file " + (dir / "open.zvt").string() +
                                     " is not closed: the file may be cut short inside it"});
}

}  // namespace
