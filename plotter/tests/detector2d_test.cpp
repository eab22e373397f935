// The 2D-detector mode: runs read from small run files written here (J2, J31,
// J47 trees), their record order, the frame dialog's steps, fields and
// titles, the frame's square pixels in its own area, the zoom and read-out by
// mouse (h, k, l checked against UB h = z1), the instrument dialog, and the
// refusals: the 2D Matrix choice, names that are not run numbers, ranges,
// missing files, and leaving the mode before anything was read.
#include <cmath>
#include <cstdio>

#include "patterns/sxtal_geom.h"
#include "plotter/orbst_2d_plots.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_win_root.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
using kit::model::script;
using gui::msg_kind;
auto& g = orbst_param_global;
// The state of the 2D mode is global and outlives a test, so SetUp and the loops over cases reset
// it before new runs are read.
auto& s2 = orbst_2d_plots;

// One run file as the instrument's run reader takes it.
struct run_file {
  int numor = 101;
  // 1024 pixels make a 32 x 32 frame. A test for another detector size has to set this to nx * ny.
  int npix = 1024;
  int nframes = 3;
  int nangles = 2;  // values per frame: time, monitor, counts, then the angles
  std::string header = "Header of the test runs";
  std::string title = "A test crystal";
  std::string scantype = "omega";
  // The indices are not whole numbers on purpose, so that the rounding in the dialog's title line
  // can be seen.
  std::array<float, 3> hkl{1.2f, -2.6f, 3.0f};
  std::array<float, 5> angles{10.5f, 20.25f, 30.125f, 60.25f, 0};
  std::array<float, 9> ub{0.10f, 0.01f, 0.0f, -0.02f, 0.12f, 0.01f, 0.0f, 0.03f, 0.15f};  // rows
  float wave = 1.25f;
  // The count depends on both pixel and frame, so a mixed-up index shows. It also grows with f,
  // which makes the last frame the one with the largest count.
  std::function<int(int p, int f)> count = [](int p, int f) { return p + 100 * f; };
};

// Builds the text in fixed-width columns, 8 for integers and 16 for reals: the header lines, a
// block of 31 integers, a block of 50 reals, then a block per frame. The order of the lines and
// the widths of the fields are the format, so a line added or dropped shifts what follows it.
std::string numor_text(const run_file& r) {
  std::string t;
  char b[128];
  const auto line = [&](const std::string& s) { t += s + "\n"; };
  line(std::string(80, 'R'));
  std::snprintf(b, sizeof b, "%8d%8d%8d", r.numor, 1, 0);
  line(b);
  line(std::string(80, 'A'));
  line("      80       0");
  line("Test instrument data file");
  line(r.header);
  line(std::string(80, 'A'));
  line("      80       0");
  line("Run");
  std::string title = r.title;
  // Padding or cutting the title to 70 characters puts the scan type at column 71 whatever the
  // title's length.
  title.resize(70, ' ');
  line(title + r.scantype);
  for (int k = 0; k < 6; ++k) line("skip");
  std::array<int, 31> iv{};
  // Entries not set here stay 0. The indices count from 0, so iv[6], the number of frames, is the
  // seventh integer of the block.
  iv[3] = 2, iv[4] = r.nangles, iv[6] = r.nframes, iv[8] = 1, iv[23] = r.npix;
  for (int k = 0; k < 31; k += 10) {
    std::string l;
    // Ten integers fill a line; the limit of 31 leaves the fourth line with a single one.
    for (int c = k; c < std::min(k + 10, 31); ++c) {
      std::snprintf(b, sizeof b, "%8d", iv[static_cast<std::size_t>(c)]);
      l += b;
    }
    line(l);
  }
  line(std::string(80, 'F'));
  for (int k = 0; k < 11; ++k) line("descriptive line");
  // The reals are laid out as h, k, l at 0 to 2, the five angles at 3 to 7, the matrix by rows at
  // 8 to 16 and the wavelength at 17; the others are 0.
  std::array<float, 50> rv{};
  for (int k = 0; k < 3; ++k) rv[static_cast<std::size_t>(k)] = r.hkl[static_cast<std::size_t>(k)];
  for (int k = 0; k < 5; ++k) rv[static_cast<std::size_t>(3 + k)] = r.angles[static_cast<std::size_t>(k)];
  for (int k = 0; k < 9; ++k) rv[static_cast<std::size_t>(8 + k)] = r.ub[static_cast<std::size_t>(k)];
  rv[17] = r.wave;
  for (int k = 0; k < 50; k += 5) {
    std::string l;
    for (int c = k; c < k + 5; ++c) {
      std::snprintf(b, sizeof b, "%16.8E", static_cast<double>(rv[static_cast<std::size_t>(c)]));
      l += b;
    }
    line(l);
  }
  for (int f = 1; f <= r.nframes; ++f) {
    line(std::string(80, 'S'));
    std::snprintf(b, sizeof b, "%8d%8d", f, r.nframes);
    line(b);
    line(std::string(80, 'F'));
    // Three values come before the angles, so the scan angle is entry 4 and exists only when
    // nangles is at least 1.
    const int n = r.nangles + 3;
    std::snprintf(b, sizeof b, "%8d", n);
    line(b);
    line(std::string(80, 'F'));
    std::string l;
    for (int k = 1; k <= n; ++k) {
      // angles in thousandths: the scan angle of frame f is 10 + 0.5 f degrees
      const double v = k == 1 ? 1.0 : k == 2 ? 5000.0 : k == 3 ? 77.0 : k == 4 ? (10.0 + 0.5 * f) * 1000.0 : 20000.0;
      std::snprintf(b, sizeof b, "%16.8E", v);
      l += b;
      // A line ends after five values or at the last one. The single condition keeps an empty line
      // from following when n is itself a multiple of 5, as with the default n = 5.
      if (k % 5 == 0 || k == n) {
        line(l);
        l.clear();
      }
    }
    line(std::string(80, 'I'));
    std::snprintf(b, sizeof b, "%8d", r.npix);
    line(b);
    l.clear();
    for (int p = 1; p <= r.npix; ++p) {
      std::snprintf(b, sizeof b, "%8d", r.count(p, f));
      l += b;
      // Ten counts to a line as above: 1024 pixels give 102 full lines and one of four.
      if (p % 10 == 0 || p == r.npix) {
        line(l);
        l.clear();
      }
    }
  }
  return t;
}

// Gives each test its own instrument tree under the test folder and a fresh 2D state. Two ways
// lead to the code: a script drives commands and dialogs through the window, while mouse() calls
// the mouse routine at once, for tests that look at the state between two moves. Tests of the
// second kind fill the records by hand instead of reading files.
class detector2d : public plotter_test {
 public:
  // Read when the fixture is constructed, before SetUp overwrites the variable, so TearDown can
  // put the old value back.
  std::string brenvik_before = kit::os::env("Brenvik_data");
  std::string root;
  void SetUp() override {
    plotter_test::SetUp();
    reset_orbst_2d_plots();
    root = dir.path();
    kit::os::set_env("Brenvik_data", root);
    // These flags are globals apart from the 2D record and are cleared on their own. Left set,
    // they would let one test start with the directory, instrument or detector of another.
    instrm_directory_set = false;
    current_instrm_set = false;
    psd_set = false;
  }
  void TearDown() override {
    kit::os::set_env("Brenvik_data", brenvik_before);
    plotter_test::TearDown();
  }
  // The run's file in the instrument's tree (J2 and J47 keep per-digit folders).
  std::string put_run(const std::string& instrument, const run_file& r) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d", r.numor);
    std::string folder = root + "/" + instrument;
    // The folder takes the second of the six digits: run 4521 is named 004521 and goes to
    // J2/j2_0/004521, while J31 keeps its runs directly in its folder.
    if (instrument == "J2" || instrument == "J47") folder += "/" + lower(instrument) + "_" + std::string(1, name[1]);
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    write_file(path, numor_text(r));
    return path;
  }
  static std::string lower(std::string s) {
    // The cast matters because tolower is undefined for a negative char other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  void ready() {
    open_window();
    init_val();
    set_mode_none();
  }
  // Into the mode and through dialog 161 to the chooser, which picks paths.
  static void open_runs(script& s, int radio, const std::string& folder, std::vector<std::string> paths) {
    // Callers enter the mode with 40169 first. The paths are handed over in the chooser's order,
    // which decides the order of the records.
    s.command(40166).radio(161, radio).type(161, 1541, folder).button(161, 1).pick_files(std::move(paths));
  }
  static void leave(script& s) { s.command(40165).answer(1, "Exit 2D Mode"); }
  // The window pixel of frame point (x, y) of the last frame drawn (window
  // 800 x 600, graphics 1200 x 800).
  static std::pair<int, int> pixel_of(float x, float y) {
    // Maps a frame point linearly into the area of the frame and then to window pixels, turning y
    // over because window rows count from the top. With a 32 x 32 frame, x = 1 lies at 1200 *
    // 0.26667 = 320 units, or window column 213. The limits are those last drawn, so a call after
    // a zoom gives another pixel for the same point, and points beyond the limits land outside the
    // frame's border.
    const std::array<float, 4>& a = s2.frame_area;
    const float u0 = g.drawn_xmin, u1 = g.drawn_xmax, v0 = g.drawn_ymin, v1 = g.drawn_ymax;
    const double gx = 1200 * (a[0] + (a[2] - a[0]) * (x - u0) / (u1 - u0));
    const double gy = 800 * (a[1] + (a[3] - a[1]) * (y - v0) / (v1 - v0));
    return {static_cast<int>(std::lround(gx / 1.5)), static_cast<int>(std::lround(600.0 * (1.0 - gy / 800.0)))};
  }
  static void mouse(msg_kind k, int button, std::pair<int, int> at) {
    // The message is emptied first so that nothing from an earlier one is carried over. The button
    // is 1 for the drag, 3 for the whole frame and 0 for a plain move.
    g.message = {};
    g.message.kind = k;
    g.message.v1 = button;
    g.message.px = at.first;
    g.message.py = at.second;
    mousemovement_2dplots();
  }
  static const draw::display_list& picture() { return draw::recorded(draw::bitmap(g.plot_bitmap)); }
};

TEST_F(detector2d, chosen_files_fill_the_records_last_name_first) {
  script s;
  ready();
  std::vector<std::string> paths;
  for (int n : {101, 102, 103}) {
    run_file r;
    r.numor = n;
    paths.push_back(put_run("J31", r));
  }
  s.command(40169);
  open_runs(s, 1536, root, paths);
  s.then([] {
    ASSERT_EQ(s2.n_numors, 3);
    ASSERT_EQ(s2.numors.size(), 3u);
    // The files were given as 101, 102, 103, and reading starts from the last name, so the first
    // record is 103. The dialog tests below pass their paths in reverse to get ascending records.
    EXPECT_EQ(s2.numors[0].numor, 103);
    EXPECT_EQ(s2.numors[1].numor, 102);
    EXPECT_EQ(s2.numors[2].numor, 101);
    EXPECT_EQ(s2.data_loaded, 1);
    EXPECT_EQ(s2.frame_menu_on, 1);
    EXPECT_EQ(s2.frame_nx, 32);
    EXPECT_TRUE(gui::command(40171).enabled);
    EXPECT_EQ(g.plot_mode, "graph_2dcontour");
    EXPECT_EQ(gui::status_text(0, 5), "2D Plots");
    EXPECT_EQ(gui::window(0)->spec.toolbars, std::vector<int>{toolbar_2d});
  });
  leave(s);
  s.then([] {
    EXPECT_EQ(g.plot_mode, "none");
    EXPECT_EQ(contour_title.trimmed(), "Plot 2D contour multi file");
    EXPECT_EQ(gui::window(0)->spec.menu, menu_main);
    EXPECT_EQ(g.mode2d_open, 0);
  });
  run_to_exit(s);
  // The runs stay for the next visit.
  EXPECT_EQ(s2.n_numors, 3);
  // One chooser for three files: they were picked together, not one by one.
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_TRUE(s.choosers()[0].request.multiple);
  EXPECT_EQ(s.choosers()[0].request.title, "Select data files to open");
}

TEST_F(detector2d, one_chosen_file_is_one_run_and_each_instrument_reads_its_tree) {
  struct instrument_case {
    const char* name;
    int radio;
    int nx, ny;
  };
  // The pixel count written to the file is nx * ny, 163840 for J47, and has to match the frame
  // size that the chosen radio button brings.
  const instrument_case cases[] = {{"J2", 1535, 32, 32}, {"J31", 1536, 32, 32}, {"J47", 1537, 1280, 128}};
  for (const instrument_case& c : cases) {
    // Without clearing the records and the directory flag, a later instrument would start with the
    // tree set for the one before it.
    reset_orbst_2d_plots();
    instrm_directory_set = false;
    script s;
    ready();
    run_file r;
    // A number below 100000 is stored with leading zeros, so the name 004521 has to come back as
    // 4521.
    r.numor = 4521;
    r.nframes = 2;
    r.npix = c.nx * c.ny;
    const std::string path = put_run(c.name, r);
    s.command(40169);
    open_runs(s, c.radio, root, {path});
    s.then([&] {
      ASSERT_EQ(s2.n_numors, 1) << c.name;
      EXPECT_EQ(s2.numors[0].numor, 4521) << c.name;
      EXPECT_EQ(s2.numors[0].npix, c.nx * c.ny) << c.name;
      EXPECT_EQ(s2.frame_nx, c.nx) << c.name;
      EXPECT_EQ(s2.frame_ny, c.ny) << c.name;
      EXPECT_EQ(instrm_name.trimmed(), c.name);
    });
    leave(s);
    run_to_exit(s);
  }
}

TEST_F(detector2d, leaving_before_a_read_returns_to_the_main_window) {
  script s;
  ready();
  put_profile(1, 41, 10, 0.5f, [](int k) { return 100 + k; });
  g.number_of_profiles = 1;
  plot_remake();
  s.command(40169).then([] {
    // Entering already switches the plot mode, although no run is there; the three commands
    // checked next remain disabled.
    EXPECT_EQ(g.plot_mode, "graph_2dcontour");
    EXPECT_EQ(gui::window(0)->spec.menu, menu_2d);
    EXPECT_FALSE(gui::command(40171).enabled);
    EXPECT_FALSE(gui::command(40172).enabled);
    EXPECT_FALSE(gui::command(40174).enabled);
    const draw::display_list& w = draw::recorded(draw::window(0));
    EXPECT_TRUE(w.has_text("2D/3D Image Visualisation of 2D-detectors"));
    // Grey behind blue texts.
    bool grey = false;
    int blue = 0;
    // Searches what was recorded for the window: a clear in the grey and exactly three texts in
    // the blue.
    for (const draw::primitive& p : w.items) {
      if (p.kind == draw::prim_kind::clear && p.colour == draw::colour_of(192, 192, 192)) grey = true;
      if (p.kind == draw::prim_kind::text && p.colour == draw::colour_of(0, 0, 255)) ++blue;
    }
    EXPECT_TRUE(grey);
    EXPECT_EQ(blue, 3);
  });
  // Closing the window inside the mode does not end the program: it asks the same question as the
  // exit command and goes back to the main menu.
  s.close(0).answer(1, "Exit 2D Mode").then([] {
    EXPECT_EQ(g.plot_mode, "none");
    // Set by leaving although no run was read, and this is what makes the further commands
    // available on the next visit.
    EXPECT_EQ(s2.frame_menu_on, 1);
    EXPECT_EQ(gui::window(0)->spec.menu, menu_main);
  });
  // The mode again: now BitMap and OpenGL are there.
  s.command(40169).command(40172).answer(1, "BitMap Plot").command(40174).answer(1, "OpenGL Plot");
  leave(s);
  run_to_exit(s);
}

TEST_F(detector2d, refusals_of_the_open_dialog_and_the_reading) {
  struct refusal {
    const char* what;
    // The steps take the fixture as an argument because they have to write run files into its tree
    // before the chooser picks them.
    std::function<void(script&, detector2d&)> steps;
    int n_numors;
  };
  const refusal cases[] = {
      // 2D Matrix has no reader: OK is refused and the dialog stays for another choice.
      {"2D Matrix",
       [](script& s, detector2d& t) {
         run_file r;
         const std::string p = t.put_run("J31", r);
         // The radio choice that follows goes to the same open dialog; 40166 is not sent a second
         // time.
         s.command(40166).radio(161, 1539).button(161, 1).answer(1, "2D Matrix files can not be read");
         s.radio(161, 1536).type(161, 1541, t.root).button(161, 1).pick_files({p});
       },
       1},
      {"not a run number",
       [](script& s, detector2d& t) {
         run_file r;
         const std::string p = t.put_run("J31", r);
         const std::string q = t.root + "/J31/notes.txt";
         write_file(q, "x");
         s.command(40166).radio(161, 1536).type(161, 1541, t.root).button(161, 1).pick_files({p, q});
         // the last name is read first
         s.answer(1, "Error reading numor notes.txt").answer(1, "Error reading data!");
       },
       0},
      {"a missing run file: the library's message",
       [](script& s, detector2d& t) {
         run_file r;
         const std::string p = t.put_run("J31", r);
         // The chosen file does exist, but in another folder. The run is looked up by its number
         // in the instrument's own tree, where there is no 000555, and that gives the message.
         fs::create_directories(t.root + "/other");
         const std::string q = t.root + "/other/000555";
         write_file(q, "x");
         s.command(40166).radio(161, 1536).type(161, 1541, t.root).button(161, 1).pick_files({p, q});
         s.answer(1, "doesn't exist!").answer(1, "Error reading data!");
       },
       0},
      {"a damaged run after a good one: the good one stays",
       [](script& s, detector2d& t) {
         run_file r;
         const std::string p = t.put_run("J31", r);
         fs::create_directories(t.root + "/J31");
         const std::string q = t.root + "/J31/000100";
         write_file(q, "too short\n");
         // With the good run named last it is read first and kept; the damaged one then stops the
         // reading. In the two cases above, the failing name comes last and so nothing is kept.
         s.command(40166).radio(161, 1536).type(161, 1541, t.root).button(161, 1).pick_files({q, p});
         s.answer(1, "Error in file").answer(1, "Error reading data!");
       },
       1},
      {"cancelled chooser",
       [](script& s, detector2d& t) {
         s.command(40166).radio(161, 1536).type(161, 1541, t.root).button(161, 1).cancel();
         // Cancelling gives the reading error too, since no run came in.
         s.answer(1, "Error reading data!");
       },
       0},
  };
  for (const refusal& c : cases) {
    reset_orbst_2d_plots();
    instrm_directory_set = false;
    // Runs written by an earlier case would otherwise still be in the tree and could be found by
    // this one.
    fs::remove_all(root + "/J31");
    script s;
    ready();
    s.command(40169);
    c.steps(s, *this);
    s.then([&] {
      EXPECT_EQ(s2.n_numors, c.n_numors) << c.what;
      EXPECT_EQ(s2.numors.size(), static_cast<std::size_t>(c.n_numors)) << c.what;
      EXPECT_EQ(gui::dialog_loaded(161), false) << c.what;
    });
    leave(s);
    run_to_exit(s);
  }
}

TEST_F(detector2d, a_missing_data_root_is_said_and_the_folder_is_typed) {
  script s;
  ready();
  // The run file is still written under root. Only the variable points to a folder that does not
  // exist, so typing the folder is enough to read the run.
  kit::os::set_env("Brenvik_data", root + "/nowhere");
  run_file r;
  const std::string p = put_run("J31", r);
  s.command(40169).command(40166).answer(1, "Default Brenvik-Data directory doesn't exist!").then([] {
    EXPECT_EQ(gui::get_text(161, 1541), "");
  });
  s.radio(161, 1536).type(161, 1541, root).button(161, 1).pick_files({p});
  s.then([] { EXPECT_EQ(s2.n_numors, 1); });
  leave(s);
  run_to_exit(s);
}

// The frame dialog: frames stepped and clamped, the fields, the run typed.
TEST_F(detector2d, the_frame_dialog_steps_frames_and_runs_and_fills_its_fields) {
  script s;
  ready();
  run_file a, b;
  a.numor = 201, b.numor = 202;
  a.nframes = 3, b.nframes = 2;
  b.title = "Second crystal";
  b.hkl = {0.4f, 0.6f, -1.5f};
  const std::string pa = put_run("J31", a), pb = put_run("J31", b);
  s.command(40169);
  // Given as 202, 201 because the last name is read first.
  open_runs(s, 1536, root, {pb, pa});  // record 1: 201
  s.command(40171).then([] {
    EXPECT_EQ(gui::get_integer(162, 1543), 201);
    // The number and the scan value are filled on opening, before a frame is drawn: 10 + 0.5 * 1 =
    // 10.5.
    EXPECT_FLOAT_EQ(static_cast<float>(gui::get_real(162, 1544).value_or(-1)), 10.5f);  // frame 1's scan value
    EXPECT_EQ(s2.frame_drawn, 0);
  });
  struct step {
    int button;
    int frame;
    const char* title;
  };
  // Button 1548 displays, 1545 goes a frame on, 1550 a frame back and 1551 to the frame with the
  // largest count. At either end the frame stays, but it is drawn and titled as before.
  const step steps[] = {{1548, 1, "2D contour plot, Numor:     201  Frame:   1"},
                        {1545, 2, "2D contour plot, Numor:     201  Frame:   2"},
                        {1545, 3, "2D contour plot, Numor:     201  Frame:   3"},
                        {1545, 3, "2D contour plot, Numor:     201  Frame:   3"},  // no frame 4
                        {1550, 2, "2D contour plot, Numor:     201  Frame:   2"},
                        {1550, 1, "2D contour plot, Numor:     201  Frame:   1"},
                        {1550, 1, "2D contour plot, Numor:     201  Frame:   1"},
                        {1551, 3, "2D contour plot, Numor:     201  Frame:   3"}};  // counts grow with f
  for (const step& st : steps)
    s.button(162, st.button).then([st] {
      EXPECT_EQ(s2.cur_frame, st.frame) << st.button;
      EXPECT_EQ(contour_title.trimmed(), st.title);
      EXPECT_TRUE(picture().has_text(st.title));
    });
  s.then([] {
    // Five angles in fields 12 wide with 4 decimals; they belong to the run, not to the frame.
    EXPECT_EQ(gui::get_text(162, 1554), "     10.5000     20.2500     30.1250     60.2500      0.0000");
    EXPECT_EQ(gui::get_text(162, 1552), "Header of the test runs");
    // 1.2, -2.6 and 3.0 are shown rounded to the nearest whole number as 1, -3 and 3.
    EXPECT_EQ(gui::get_text(162, 1553), "A test crystal ===> Reflection: (   1  -3   3)");
    EXPECT_EQ(gui::get_text(162, 1556), "omega");
    EXPECT_FLOAT_EQ(static_cast<float>(gui::get_real(162, 1555).value_or(0)), 1.25f);
    // Frame 3 is current after the last step: 10 + 0.5 * 3 = 11.5.
    EXPECT_FLOAT_EQ(static_cast<float>(gui::get_real(162, 1544).value_or(0)), 11.5f);
    EXPECT_TRUE(picture().has_text("X-Horizontal PIXEL"));
    EXPECT_TRUE(picture().has_text("Y-Vertical PIXEL"));
  });
  // Next run: the number shown, nothing drawn until a display; past the last
  // run it stays.
  s.button(162, 1546).then([] {
    EXPECT_EQ(s2.cur_numor, 2);
    EXPECT_EQ(gui::get_integer(162, 1543), 202);
  });
  s.button(162, 1546).then([] { EXPECT_EQ(s2.cur_numor, 2); });
  s.button(162, 1548).then([] {
    EXPECT_EQ(s2.cur_frame, 2);  // frame 3 clamped to the run's two
    EXPECT_EQ(gui::get_text(162, 1553), "Second crystal ===> Reflection: (   0   1  -2)");
  });
  // The first press goes from record 2 to 1; the second finds no earlier one and stays there.
  s.button(162, 1547).button(162, 1547).then([] { EXPECT_EQ(s2.cur_numor, 1); });
  // A run number typed: that run becomes current; an unknown one changes nothing.
  s.type(162, 1543, "202").button(162, 1548).then([] { EXPECT_EQ(s2.cur_numor, 2); });
  // The field is taken over when the frame is displayed. No record has number 999, so run 202
  // remains current.
  s.type(162, 1543, "999").button(162, 1548).then([] { EXPECT_EQ(s2.cur_numor, 2); });
  // An expose draws the whole frame again.
  s.then([] { graph_2dcontour(3, 9, 4, 12); }).expose(0).then([] {
    EXPECT_EQ((std::array<float, 4>{g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax}),
              (std::array<float, 4>{1, 32, 1, 32}));
  });
  s.button(162, 1549).then([] { EXPECT_FALSE(gui::dialog_loaded(162)); });
  // Opened again: nothing drawn yet, so Preferences waits for a frame.
  s.command(40171).command(40033).then([] {
    // Frames were drawn before the dialog was closed, but opening it again sets frame_drawn back
    // to 0, and Preferences depends on that.
    EXPECT_EQ(s2.frame_drawn, 0);
    EXPECT_FALSE(gui::dialog_loaded(115));
  });
  s.button(162, 1548).command(40033).then([] { EXPECT_TRUE(gui::dialog_loaded(115)); }).button(115, 2);
  s.button(162, 1549);
  leave(s);
  run_to_exit(s);
}

TEST_F(detector2d, reading_a_range_takes_the_files_found) {
  script s;
  ready();
  std::vector<std::string> paths;
  for (int n : {101, 104, 200}) {
    run_file r;
    r.numor = n;
    paths.push_back(put_run("J31", r));
  }
  // Seven digits are no run name (no 000102 there).
  write_file(root + "/J31/0000102", numor_text(run_file{}));
  s.command(40169);
  open_runs(s, 1536, root, {paths[0]});
  s.command(40171);
  s.type(162, 1560, "100").type(162, 1561, "105").button(162, 1562).then([] {
    ASSERT_EQ(s2.n_numors, 2);
    ASSERT_EQ(s2.numors.size(), 2u);
    // Records read by range ascend, unlike those from the chooser. Run 200 lies outside 100 to
    // 105, and the numbers without a file are passed over in silence.
    EXPECT_EQ(s2.numors[0].numor, 101);
    EXPECT_EQ(s2.numors[1].numor, 104);
    EXPECT_EQ(gui::get_integer(162, 1543), 101);
  });
  // Both ends of a range count.
  s.type(162, 1560, "101").type(162, 1561, "104").button(162, 1562).then([] { EXPECT_EQ(s2.n_numors, 2); });
  // A first number above the last is refused before anything is read, so the two records stay.
  s.type(162, 1560, "105").type(162, 1561, "100").button(162, 1562).answer(1, "Bad numor numbers!").then([] {
    EXPECT_EQ(s2.n_numors, 2);
  });
  // A wide range allocates records for the files there, not for the range.
  s.type(162, 1560, "1").type(162, 1561, "999999").button(162, 1562).then([] {
    // 101, 104 and 200; the file with the seven-digit name is in the same folder and is still not
    // counted.
    EXPECT_EQ(s2.n_numors, 3);
    EXPECT_EQ(s2.numors.size(), 3u);
  });
  // A range without files: nothing to show, the dialog closes.
  s.type(162, 1560, "300").type(162, 1561, "310").button(162, 1562).answer(1, "No numor read! Please re-open data");
  s.then([] {
    EXPECT_FALSE(gui::dialog_loaded(162));
    EXPECT_EQ(s2.n_numors, 0);
    // The empty range has also discarded the three runs held before, so the dialog can't be opened
    // again until data are read.
    EXPECT_EQ(s2.data_loaded, 0);
  });
  s.command(40171).then([] { EXPECT_FALSE(gui::dialog_loaded(162)); });
  leave(s);
  run_to_exit(s);
}

TEST_F(detector2d, a_damaged_run_in_a_range_closes_the_dialog) {
  script s;
  ready();
  run_file r;
  const std::string p = put_run("J31", r);
  // Lies between the ends of the range read below, directly after the good run 101.
  write_file(root + "/J31/000102", "damaged\n");
  s.command(40169);
  open_runs(s, 1536, root, {p});
  s.command(40171).type(162, 1560, "100").type(162, 1561, "105").button(162, 1562);
  s.answer(1, "Error in file").answer(1, "No numor read! Please re-open data").then([] {
    // A range is all or nothing: 101 was readable and is dropped as well, whereas the chooser
    // keeps the runs read before a failure.
    EXPECT_EQ(s2.n_numors, 0);
    EXPECT_TRUE(s2.numors.empty());
    EXPECT_FALSE(gui::dialog_loaded(162));
  });
  leave(s);
  run_to_exit(s);
}

TEST_F(detector2d, max_intensity_frame_takes_the_lowest_of_a_tie) {
  struct frames_case {
    const char* what;
    std::vector<float> peak;  // the largest count of each frame
    int expect;
  };
  // In a tie the lowest frame wins, so a later frame must be strictly larger to replace it. The
  // negative row gives 2 because -2 is the largest; a search starting from 0 would find nothing
  // there. Without frames the answer is 1, still usable as a frame number.
  const frames_case cases[] = {{"tie of 3 and 7", {1, 2, 9, 4, 5, 6, 9, 8}, 3},
                               {"last", {1, 2, 3}, 3},
                               {"first", {5, 2, 3}, 1},
                               {"all equal", {0, 0, 0}, 1},
                               {"negative counts", {-5, -2, -3}, 2},
                               {"no frames", {}, 1}};
  for (const frames_case& c : cases) {
    sxtal_numor run;
    run.nframes = static_cast<int>(c.peak.size());
    run.counts = matrix<float>(4, run.nframes, 0.0f);
    for (int f = 1; f <= run.nframes; ++f) {
      const float v = c.peak[static_cast<std::size_t>(f - 1)];
      // Pixel 3 alone holds the peak and the other three lie 0.5 lower, so looking only at the
      // first or last pixel would compare wrong values.
      for (int p = 1; p <= 4; ++p) run.counts(p, f) = v - (p == 3 ? 0 : 0.5f);
    }
    EXPECT_EQ(max_intensity_frame(run), c.expect) << c.what;
  }
}

TEST_F(detector2d, the_matrix_holds_the_frame_in_row_order_for_every_instrument) {
  struct fill_case {
    const char* what;
    int nx, ny;
    int npix;  // pixels the run holds
    int frame;
  };
  // The last four rows are the edges: fewer counts than the frame has pixels, a frame number above
  // and below the run's two, and a frame of size 0, as before an instrument is chosen.
  const fill_case cases[] = {{"J2", 32, 32, 1024, 2}, {"J47", 1280, 128, 1280 * 128, 1},
                             {"Ormello, a short run", 512, 512, 1000, 1}, {"a frame past the run", 32, 32, 1024, 5},
                             {"frame 0", 32, 32, 1024, 0}, {"no instrument chosen yet", 0, 0, 0, 1}};
  for (const fill_case& c : cases) {
    reset_orbst_2d_plots();
    s2.frame_nx = c.nx, s2.frame_ny = c.ny;
    s2.numors.resize(1);
    s2.n_numors = 1;
    sxtal_numor& run = s2.numors[0];
    run.nframes = 2;
    run.npix = c.npix;
    run.counts = matrix<float>(c.npix, 2, 0.0f);
    for (int f = 1; f <= 2; ++f)
      for (int p = 1; p <= c.npix; ++p) run.counts(p, f) = static_cast<float>(p + 10 * f);
    s2.cur_numor = 1, s2.cur_frame = c.frame;
    prep_2dmatrix();
    ASSERT_EQ(g.matrix_x.size(), static_cast<std::size_t>(c.nx)) << c.what;
    ASSERT_EQ(g.matrix_y.size(), static_cast<std::size_t>(c.ny)) << c.what;
    // The matrix has the size of the frame, not of the run: 512 x 512 values although that run
    // holds only 1000 counts.
    ASSERT_EQ(g.matrix_z.size(), static_cast<std::size_t>(c.nx) * static_cast<std::size_t>(c.ny)) << c.what;
    if (c.nx > 0) {
      EXPECT_EQ(g.matrix_x.back(), static_cast<float>(c.nx));
      EXPECT_EQ(g.matrix_y.back(), static_cast<float>(c.ny));
    }
    if (c.nx == 0) continue;
    // The first pixel, its neighbours along x and y, the end of the first row and a pixel of the
    // last row; the two neighbours tell row order from column order.
    for (auto [i, j] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 2}, std::pair{c.nx, 1}, std::pair{3, c.ny}}) {
      const int p = (j - 1) * c.nx + i;
      // x runs fastest. In the first case pixel (3, 32) is p = 31 * 32 + 3 = 995 and holds 995 +
      // 20 = 1015. In the short run pixel (3, 512) is p = 261635, beyond the 1000 counts, so 0 is
      // expected, as it is for frames 0 and 5.
      const float want = c.frame >= 1 && c.frame <= 2 && p <= c.npix ? static_cast<float>(p + 10 * c.frame) : 0.0f;
      EXPECT_EQ(g.matrix_z[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(c.nx) * (j - 1)], want)
          << c.what << " " << i << "," << j;
    }
  }
}

TEST_F(detector2d, the_frame_has_square_pixels_in_its_own_area) {
  script s;
  ready();
  struct area_case {
    int nx, ny;
    float left, right;
  };
  // 1200 x 800 graphics units; bottom and top 0.15 and 0.85.
  const area_case cases[] = {{32, 32, 0.26667f, 0.73333f},
                             {64, 32, 0.03333f, 0.96667f},
                             {96, 32, 0.0f, 1.0f},       // would be -0.2 .. 1.2
                             {1280, 128, 0.0f, 1.0f},    // J47: -1.83 .. 2.83
                             {10, 40, 0.44167f, 0.55833f}};
  for (const area_case& c : cases) {
    // The height is fixed at 0.7 * 800 = 560 units. For 32 x 32 the width is 560 too, or 0.46667
    // of 1200, centred on 0.5: 0.26667 to 0.73333. Wider frames are cut to 0 and 1 and keep the
    // full height.
    const std::array<float, 4> a = frame_square_area(c.nx, c.ny);
    EXPECT_NEAR(a[0], c.left, 1e-4) << c.nx << "x" << c.ny;
    EXPECT_NEAR(a[2], c.right, 1e-4) << c.nx << "x" << c.ny;
    EXPECT_EQ(a[1], 0.15f);
    EXPECT_EQ(a[3], 0.85f);
  }
  // A 32 x 32 frame drawn: its border at 0.2667 .. 0.7333, the views' area kept.
  s2.frame_nx = s2.frame_ny = 32;
  s2.numors.resize(1);
  s2.n_numors = 1;
  s2.numors[0].nframes = 1;
  s2.numors[0].counts = matrix<float>(1024, 1, 0.0f);
  // Counts that vary along each row, so that the frame is not flat.
  for (int p = 1; p <= 1024; ++p) s2.numors[0].counts(p, 1) = static_cast<float>(p % 32);
  prep_2dmatrix();
  graph_2dcontour(1, 32, 1, 32);
  EXPECT_NEAR(s2.frame_area[0], 0.26667f, 1e-4);
  EXPECT_EQ(g.plot_area, (std::array<float, 4>{0.15f, 0.15f, 0.85f, 0.85f}));
  // The black border of width 2, in pixels of the 800-wide window.
  const draw::primitive* border = nullptr;
  // The border is recognised by its look, a black rectangle 2 pixels wide. Should several match,
  // the last one drawn is taken.
  for (const draw::primitive& p : picture().items)
    if (p.kind == draw::prim_kind::rect && p.colour == 0 && p.width_px == 2) border = &p;
  ASSERT_NE(border, nullptr);
  double x1 = 1e9, x2 = -1e9;
  // Takes the extremes of the corners, so the order in which they were recorded does not matter.
  for (const draw::point& q : border->device) x1 = std::min(x1, q.x), x2 = std::max(x2, q.x);
  EXPECT_NEAR(x1, 800 * 0.26667, 2.0);
  EXPECT_NEAR(x2, 800 * 0.73333, 2.0);
  EXPECT_EQ(g.drawn_xmin, 1);
  EXPECT_EQ(g.drawn_xmax, 32);
  // Counts in the top row alone still give contours: the window's last row is drawn.
  for (int p = 1; p <= 1024; ++p) s2.numors[0].counts(p, 1) = p > 31 * 32 ? static_cast<float>(p % 7) : 0.0f;
  prep_2dmatrix();
  graph_2dcontour(1, 32, 1, 32);
  EXPECT_FALSE(picture().lines_of(contour_zmin_colour).empty());
}

// The mouse over a frame: read-out, zoom, a narrow drag, the right button.
TEST_F(detector2d, the_mouse_reads_out_zooms_and_shows_the_whole_frame_again) {
  script s;
  ready();
  s2.frame_nx = s2.frame_ny = 32;
  s2.numors.resize(1);
  s2.n_numors = 1;
  sxtal_numor& run = s2.numors[0];
  run.nframes = 1;
  run.counts = matrix<float>(1024, 1, 0.0f);
  // Each count is its own pixel number, so the intensity read out tells which pixel was looked up.
  for (int p = 1; p <= 1024; ++p) run.counts(p, 1) = static_cast<float>(p);
  s2.cur_numor = s2.cur_frame = 1;
  prep_2dmatrix();
  graph_2dcontour(1, 32, 1, 32);
  // Read-out at pixel (5, 7): p = 6 * 32 + 5.
  mouse(msg_kind::mouse_move, 0, pixel_of(5, 7));
  EXPECT_EQ(s2.cursor_inside, 1);
  const auto value = [](int part, const char* lead) {
    const std::string t = gui::status_text(0, part);
    EXPECT_EQ(t.rfind(lead, 0), 0u) << t;
    // The number fills a field of exactly 10 characters after its lead.
    EXPECT_EQ(t.size(), std::string(lead).size() + 10) << t;
    return std::stod(t.substr(std::string(lead).size()));
  };
  // A frame pixel is about 12 window pixels wide here, so rounding to a whole window pixel moves
  // the point by up to 0.04. The tolerances of 0.1 and 0.05 leave room for that.
  EXPECT_NEAR(value(3, " X= "), 5, 0.1);
  EXPECT_NEAR(value(4, " Y= "), 7, 0.1);
  EXPECT_EQ(gui::status_text(0, 2), " Int=     197.00");
  // Outside: the four fields blank, the mode's field 5 kept.
  gui::status_text(0, 5, "2D Plots");
  mouse(msg_kind::mouse_move, 0, {10, 10});
  EXPECT_EQ(s2.cursor_inside, 0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(gui::status_text(0, k), " ") << k;
  EXPECT_EQ(gui::status_text(0, 5), "2D Plots");
  // A press outside starts nothing.
  mouse(msg_kind::mouse_down, 1, {10, 10});
  EXPECT_EQ(s2.frame_dragging, 0);
  // A drag from (4, 16) down to (12, 6): that window.
  mouse(msg_kind::mouse_move, 0, pixel_of(4, 16));
  // The move before this press brought the pointer inside. After the move to (10, 10), the same
  // button started nothing.
  mouse(msg_kind::mouse_down, 1, pixel_of(4, 16));
  EXPECT_EQ(s2.frame_dragging, 1);
  mouse(msg_kind::mouse_move, 0, pixel_of(12, 6));
  mouse(msg_kind::mouse_up, 1, pixel_of(12, 6));
  EXPECT_EQ(s2.frame_dragging, 0);
  EXPECT_NEAR(g.drawn_xmin, 4, 0.05);
  EXPECT_NEAR(g.drawn_xmax, 12, 0.05);
  // The drag went from 16 down to 6, and the limits still come out in ascending order.
  EXPECT_NEAR(g.drawn_ymin, 6, 0.05);
  EXPECT_NEAR(g.drawn_ymax, 16, 0.05);
  // 9 x 11 pixels: f = 800 * 9 / (1200 * 11).
  const float f = 800.0f * 9 / (1200.0f * 11);
  EXPECT_NEAR(s2.frame_area[0], f * 0.15f + (1 - f) * 0.5f, 1e-4);
  // A drag narrower than 0.02 pixel: the window as drawn.
  const std::array<float, 4> before{g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax};
  // Both ends have x = 8 while y runs from 8 to 15: a drag narrow in one direction alone is enough
  // to be ignored.
  mouse(msg_kind::mouse_move, 0, pixel_of(8, 8));
  mouse(msg_kind::mouse_down, 1, pixel_of(8, 8));
  mouse(msg_kind::mouse_move, 0, pixel_of(8, 15));
  mouse(msg_kind::mouse_up, 1, pixel_of(8, 15));
  EXPECT_EQ((std::array<float, 4>{g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax}), before);
  // Released past the window's edge: X clamped to the window drawn, Y only to
  // the frame.
  const float right = g.drawn_xmax;
  mouse(msg_kind::mouse_move, 0, pixel_of(6, 8));
  mouse(msg_kind::mouse_down, 1, pixel_of(6, 8));
  mouse(msg_kind::mouse_move, 0, pixel_of(11, 14));
  // The last move was inside, so the release counts although (15, 22) lies outside the window
  // drawn. x stops at the drawn limit near 12, while 22 is above the drawn 16 but within the
  // frame's 32 and is taken.
  mouse(msg_kind::mouse_up, 1, pixel_of(15, 22));
  EXPECT_NEAR(g.drawn_xmin, 6, 0.05);
  EXPECT_EQ(g.drawn_xmax, right);
  EXPECT_NEAR(g.drawn_ymax, 22, 0.05);
  // Released off the frame after a move outside: no zoom.
  const std::array<float, 4> kept{g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax};
  mouse(msg_kind::mouse_move, 0, pixel_of(7, 9));
  mouse(msg_kind::mouse_down, 1, pixel_of(7, 9));
  // This move is what differs from the drag before: it takes the pointer outside ahead of the
  // release, so the drag ends and the limits stay.
  mouse(msg_kind::mouse_move, 0, {5, 5});
  mouse(msg_kind::mouse_up, 1, {5, 5});
  EXPECT_EQ(s2.frame_dragging, 0);
  EXPECT_EQ((std::array<float, 4>{g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax}), kept);
  // The right button: the whole frame.
  mouse(msg_kind::mouse_down, 3, pixel_of(8, 8));
  EXPECT_EQ((std::array<float, 4>{g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax}),
            (std::array<float, 4>{1, 32, 1, 32}));
}

TEST_F(detector2d, the_rubber_band_is_yellow_exclusive_or) {
  script s;
  ready();
  s2.frame_nx = s2.frame_ny = 32;
  // No run is loaded, as the band depends only on the frame drawn and the mouse.
  prep_2dmatrix();
  graph_2dcontour(1, 32, 1, 32);
  mouse(msg_kind::mouse_move, 0, pixel_of(4, 6));
  mouse(msg_kind::mouse_down, 1, pixel_of(4, 6));
  mouse(msg_kind::mouse_move, 0, pixel_of(10, 12));
  const draw::display_list& w = draw::recorded(draw::window(0));
  int xor_yellow = 0;
  for (const draw::primitive& p : w.items)
    if (p.kind == draw::prim_kind::rect && p.exclusive_or && p.colour == draw::colour_of(255, 255, 0) && p.width_px == 2)
      ++xor_yellow;
  EXPECT_EQ(xor_yellow, 1);  // the first band erased by drawing it again
}

// With an instrument: h, k, l of the pixel under the pointer, checked by UB h = z1.
TEST_F(detector2d, the_read_out_gives_hkl_once_an_instrument_is_set) {
  script s;
  ready();
  run_file r;
  r.numor = 301;
  r.nframes = 1;
  const std::string p = put_run("J31", r);
  s.command(40169);
  open_runs(s, 1536, root, {p});
  // Radio button 1558 sets an instrument without a file; 1559, used in the next test, asks for
  // one. It is done before the frame is displayed, so the display can take over the run's
  // orientation.
  s.command(40167).radio(163, 1558).button(163, 1).then([] {
    EXPECT_EQ(s2.instrument_set, 1);
    EXPECT_TRUE(psd_set);
  });
  s.command(40171).button(162, 1548).then([] {
    // The run's orientation is current.
    EXPECT_FLOAT_EQ(Current_Orient.wave, 1.25f);
    // The two elements across the diagonal differ, 0.01 and -0.02, so a matrix read by columns
    // instead of rows would be caught.
    EXPECT_FLOAT_EQ(Current_Orient.ub(1, 2), 0.01f);
    EXPECT_FLOAT_EQ(Current_Orient.ub(2, 1), -0.02f);
    mouse(msg_kind::mouse_move, 0, pixel_of(9, 20));
    const std::string t = gui::status_text(0, 1);
    ASSERT_EQ(t.rfind(" Last (h,k,l)-real :", 0), 0u) << t;
    float h[3];
    // The lead is 20 characters long; h, k and l follow in fields of 10.
    ASSERT_EQ(std::sscanf(t.c_str() + 20, "%10f%10f%10f", &h[0], &h[1], &h[2]), 3) << t;
    vec3f z1;
    // The vertical pixel comes first: window point x = 9, y = 20 is passed as 20, 9.
    get_z1_from_pixel(20, 9, s2.numors[0], z1);
    for (int i = 1; i <= 3; ++i) {
      double back = 0;
      for (int j = 1; j <= 3; ++j) back += static_cast<double>(Current_Orient.ub(i, j)) * h[j - 1];
      // The printed h, k, l are rounded, and that error passes through a row of UB, whose absolute
      // values add up to 0.18 at most. An error of 0.001 in each index thus gives at most 0.00018,
      // inside the 0.00044 allowed.
      EXPECT_NEAR(back, z1(i), 0.0011 * 0.4) << i << " " << t;
    }
  });
  s.button(162, 1549);
  leave(s);
  run_to_exit(s);
}

TEST_F(detector2d, the_instrument_dialog_reads_a_file_or_refuses_it) {
  script s;
  ready();
  write_file(root + "/bad.geom", "nothing an instrument holds\n");
  s.command(40169);
  // Cancel changes nothing.
  s.command(40167).radio(163, 1558).button(163, 2).then([] { EXPECT_EQ(s2.instrument_set, 0); });
  // A file that is no instrument: the library's message, nothing set.
  s.command(40167).radio(163, 1559).button(163, 1).pick_file(root + "/bad.geom").answer(1, "").then([] {
    EXPECT_EQ(s2.instrument_set, 0);
    EXPECT_FALSE(gui::dialog_loaded(163));
  });
  // An instrument file: the detector's geometry copied.
  s.command(40167).radio(163, 1559).button(163, 1);
  s.pick_file(std::string(SUITE_SOURCE_DIR) + "/library/patterns/tests/data/instrument/test_4circle.geom").then([] {
    EXPECT_EQ(s2.instrument_set, 1);
    EXPECT_TRUE(psd_set);
    // The detector record has to take its pixel number from the instrument just read.
    EXPECT_EQ(psd.np_horiz, Current_Instrm.np_horiz);
  });
  // The chooser cancelled: the instrument stays.
  s.command(40167).radio(163, 1559).button(163, 1).cancel().then([] { EXPECT_EQ(s2.instrument_set, 1); });
  leave(s);
  run_to_exit(s);
  // The dialog left by Cancel opened no chooser; the refused file, the good file and the cancelled
  // choice opened one each.
  EXPECT_EQ(s.choosers().size(), 3u);
}

// The scan value is entry 4 of a frame's values: shown only when the run has it.
TEST_F(detector2d, the_scan_value_is_shown_only_when_the_frames_hold_it) {
  script s;
  ready();
  struct values_case {
    int numor, nangles, nframes;
    bool shown;
  };
  // A frame holds nangles + 3 values: two angles give 5 and one gives 4, enough for entry 4, while
  // none gives 3. The last run has angles but no frame to take the value from.
  const values_case cases[] = {{401, 2, 2, true}, {402, 0, 1, false}, {403, 1, 1, true}, {404, 2, 0, false}};
  std::vector<std::string> paths;
  for (const values_case& c : cases) {
    run_file r;
    r.numor = c.numor, r.nangles = c.nangles, r.nframes = c.nframes;
    if (c.nframes == 0) r.npix = 100;  // the reader takes no more pixels than the file has lines for
    // Each path goes to the front, so reading from the last name returns the runs in the order of
    // the table.
    paths.insert(paths.begin(), put_run("J31", r));
  }
  s.command(40169);
  open_runs(s, 1536, root, paths);
  s.command(40171);
  for (const values_case& c : cases) {
    // Displays the run that is current; button 1546 at the end of each pass moves on to the next
    // row's run.
    s.button(162, 1548).then([c] {
      EXPECT_EQ(s2.numors[static_cast<std::size_t>(s2.cur_numor - 1)].numor, c.numor);
      EXPECT_EQ(gui::get_text(162, 1544).empty(), !c.shown) << c.numor;
      if (c.shown) {
        EXPECT_FLOAT_EQ(static_cast<float>(gui::get_real(162, 1544).value_or(0)), 10.5f) << c.numor;
      }
      EXPECT_EQ(s2.cur_frame, 1) << c.numor;
    });
    // A run without frames stays at frame 1.
    s.button(162, 1545).button(162, 1550).then([c] {
      EXPECT_EQ(s2.cur_frame, 1) << c.numor;
      EXPECT_TRUE(contour_title.trimmed().ends_with("Frame:   1")) << contour_title.str();
    });
    s.button(162, 1546);
  }
  s.button(162, 1549);
  // Opened again: the first run and frame.
  s.command(40171).then([] {
    // The dialog was closed on the last run, so opening it has to set both numbers back.
    EXPECT_EQ(s2.cur_numor, 1);
    EXPECT_EQ(s2.cur_frame, 1);
  });
  s.button(162, 1549);
  leave(s);
  run_to_exit(s);
}

}  // namespace
