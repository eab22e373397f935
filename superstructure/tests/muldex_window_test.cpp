// Muldex in its window on the scripted model: the command line or the
// chooser, VEXMIRA and vexmira.dir, the typed lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "fuzz/tests/bad_file_kinds.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "superstructure/muldex_window.h"
#include "superstructure/tests/muldex_test_util.h"

namespace fs = std::filesystem;
using namespace muldex_testing;

namespace {

struct env_guard {
  std::string old = kit::os::env("VEXMIRA");
  ~env_guard() { kit::os::set_env("VEXMIRA", old); }
};

std::vector<std::string> small_job() {
  supercell_job j;
  j.nobs = 6;
  j.maxima = {2, 1, 3};
  return sat_lines(j);
}

}  // namespace

TEST(muldex_window, command_line_run_in_the_window) {
  temp_dir d("win_cmd");
  env_guard e;
  kit::os::set_env("VEXMIRA", "");
  write_file("sample.sat", small_job());
  write_file("vexmira.dir", {"/somewhere/else"});
  kit::rw::reset();
  kit::model::script s;
  s.type_line(0, "");
  muldex_window_main("sample");
  EXPECT_TRUE(s.done());
  const auto lines = kit::rw::scroll_lines(0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[1], "   *            PROGRAM MULDEX            *");
  EXPECT_TRUE(contains(lines, " => SOLUTION No:"));
  EXPECT_EQ(lines.back(), " ==> Results stored in the sample.sup file");
  EXPECT_TRUE(fs::exists("sample.sup"));
  // VEXMIRA unset: the file of the current folder is rewritten at the end,
  // with the blank working folder.
  EXPECT_EQ(read_file("vexmira.dir"), std::vector<std::string>{""});
}

TEST(muldex_window, chooser_folder_and_vexmira_dir) {
  temp_dir d("win_chooser");
  env_guard e;
  fs::create_directories("plotter");
  fs::create_directories("data");
  fs::create_directories("last");
  const std::string data = (d.path / "data").string(), last = (d.path / "last").string();
  write_file("plotter/vexmira.dir", {"  " + last});
  kit::os::set_env("VEXMIRA", (d.path / "plotter").string());
  write_file("data/run1.v2.sat", small_job());
  kit::rw::reset();
  kit::model::script s;
  s.pick_file(data + "/run1.v2.sat").type_line(0, "");
  muldex_window_main("");
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.title, "Select input Muldex file:");
  EXPECT_EQ(s.choosers()[0].request.initial, last + "/");
  EXPECT_TRUE(fs::exists(d.path / "data" / "run1.sup"));
  EXPECT_EQ(kit::rw::scroll_lines(0).back(), " ==> Results stored in the run1.sup file");
  EXPECT_EQ(read_file(d.path / "plotter" / "vexmira.dir"), std::vector<std::string>{data + "/"});
  // A stored folder that ends in its separator, and VEXMIRA ending in one:
  // neither gets a second.
  kit::os::set_env("VEXMIRA", (d.path / "plotter").string() + "/");
  write_file(d.path / "plotter" / "vexmira.dir", {last + "/"});
  kit::rw::reset();
  kit::model::script s2;
  s2.pick_file(data + "/run1.v2.sat").type_line(0, "");
  muldex_window_main("");
  ASSERT_EQ(s2.choosers().size(), 1u);
  EXPECT_EQ(s2.choosers()[0].request.initial, last + "/");
  EXPECT_EQ(read_file(d.path / "plotter" / "vexmira.dir"), std::vector<std::string>{data + "/"});
}

TEST(muldex_window, vexmira_dir_is_never_created_and_early_ends_keep_it) {
  temp_dir d("win_early");
  env_guard e;
  fs::create_directories("plotter");
  kit::os::set_env("VEXMIRA", (d.path / "plotter").string());
  write_file("sample.sat", small_job());
  {
    kit::rw::reset();
    kit::model::script s;
    s.type_line(0, "");
    muldex_window_main("sample");
  }
  EXPECT_FALSE(fs::exists(d.path / "plotter" / "vexmira.dir"));
  // The chooser cancelled: the file is not found, and vexmira.dir stays.
  write_file("plotter/vexmira.dir", {"/old/place"});
  {
    kit::rw::reset();
    kit::model::script s;
    s.cancel();
    EXPECT_EQ(muldex_window_main(""), 0);  // no error: the user chose no file
    EXPECT_EQ(kit::rw::scroll_lines(0).back(), " => Warning! ... File not found!");
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s.boxes().empty());
  }
  EXPECT_EQ(read_file(d.path / "plotter" / "vexmira.dir"), std::vector<std::string>{"/old/place"});
}

TEST(muldex_window, k_search_answers_typed_in_the_window) {
  temp_dir d("win_k");
  env_guard e;
  kit::os::set_env("VEXMIRA", "");
  satellite_jobs::job j;
  j.tol = 0.2;
  j.n_sat = 4;
  const auto sats = satellite_jobs::satellites(j);
  std::vector<std::string> l{"k in the window", std::to_string(sats.size()) + " 0.2 3 1 1 1",
                             "4 5 6 90 90 90 1.5406"};
  for (double s : sats) l.push_back(two_theta_text(s, j.lambda));
  l.insert(l.end(), {"1 0", "0 0 0 0 0 0 0 0", "50"});
  write_file("kjob.sat", l);
  kit::rw::reset();
  kit::model::script s;
  s.type_line(0, "y").type_line(0, "0.005").type_line(0, "n").type_line(0, "");
  muldex_window_main("kjob");
  EXPECT_TRUE(s.done());
  const auto lines = kit::rw::scroll_lines(0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " => Do you want to chage the tolerance? (y/n):"), 2);
  EXPECT_EQ(lines.back(), " ==> Results stored in the kjob.sup file");
}

// The close box during the k search asks to stop it; Yes ends the grid, and
// the run goes on to its listing and its end in the window.
TEST(muldex_window, the_close_box_during_the_k_search_stops_it) {
  temp_dir d("win_stop");
  env_guard e;
  kit::os::set_env("VEXMIRA", "");
  satellite_jobs::job j;
  const auto sats = satellite_jobs::satellites(j);
  std::vector<std::string> l{"k stopped", std::to_string(sats.size()) + " 0.02 3 1 1 1",
                             "4 5 6 90 90 90 1.5406"};
  for (double s : sats) l.push_back(two_theta_text(s, j.lambda));
  l.insert(l.end(), {"1 0", "0 0 0 0 0 0 0 1", "0 0.5 0 0.5 0 0.5", "20 20 20", "100"});
  write_file("kstop.sat", l);
  kit::rw::reset();
  kit::model::script s;
  s.close(0).in_work().answer(1, "Stop the running calculation?").type_line(0, "");
  muldex_window_main("kstop");
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "Muldex");
  const auto lines = kit::rw::scroll_lines(0);
  EXPECT_TRUE(contains(lines, " => The search was stopped after          0 of       9261 grid points"));
  EXPECT_EQ(lines.back(), " ==> Results stored in the kstop.sup file");
  EXPECT_TRUE(contains(read_file("kstop.sup"), " => The search was stopped after"));
  EXPECT_FALSE(kit::gui::stop_requested());
}

// Every kind of bad input file named on the command line: the box names the
// file and what is wrong, the window waits for the user, the program ends
// with status 1, and no result file is written.
TEST(muldex_window, every_kind_of_bad_input_file_gets_its_box_and_status_1) {
  namespace bf = bad_files;
  temp_dir d("win_bad");
  env_guard e;
  kit::os::set_env("VEXMIRA", "");
  const std::string good = "t\n2 0.02 5 1 3 0\n4.1 5.3 3.7 90 90 90 1.5406\n20.0\n21.0\n1 1 1\n";
  const bf::variants v{.nul = std::string("t\n2 0.02 5 1 3 0\n4.1 5.3 3.7 90 90 90 1.5406\n20.0\n2\0" "1.0\n1 1 1\n", 62),
                       .nan = "t\n2 nan 5 1 3 0\n4.1 5.3 3.7 90 90 90 1.5406\n20.0\n21.0\n1 1 1\n",
                       .count = "t\n2000000000 0.02 5 1 3 0\n4.1 5.3 3.7 90 90 90 1.5406\n20.0\n21.0\n1 1 1\n",
                       .huge = bf::with(good, "21.0", "1e39"),
                       .no_volume = bf::with(good, "90 90 90", "90 90 180"),
                       .cut_required = bf::cut_inside(good, "4.1 5.3 3.7")};
  const std::string bad = (d.path / "bad.sat").string();
  const std::string cannot = "The file " + bad + " cannot be read:\n";
  const struct {
    bf::kind kind;
    std::string box;
  } rows[] = {
      {bf::kind::empty, cannot + "=> Error reading the title: the file bad.sat is empty"},
      {bf::kind::binary, cannot + "=> not a text file (line 1)"},
      // 50 MB in one line: the reading stops at the bound, before the rest is read.
      {bf::kind::long_line, "The file " + bad + " cannot be read: line 1 is longer than 1048576 characters: no line of an input"},
      {bf::kind::utf16, cannot + "=> not a text file (line 1)"},
      {bf::kind::nul, cannot + "=> not a text file (line 5)"},
      {bf::kind::missing, "The file " + bad + " cannot be opened (missing, a folder or unreadable)"},
      {bf::kind::folder, "The file " + bad + " cannot be opened (missing, a folder or unreadable)"},
      {bf::kind::cut, cannot + "=> IaMax, IbMax & IcMax"},
      {bf::kind::nan, cannot + "=> Error reading NOBS, Nsol, Idat, Ind & Kvt\n=> Line 2 of bad.sat: the tolerance must be a number, 0 or more"},
      {bf::kind::count, cannot + "=> Too many lines!, the maximum is: 40"},
      // Values that read but make no search: refused at their line.
      {bf::kind::huge, cannot + "=> Error reading list of input data (2theta/ d*)\n=> Line 5 of bad.sat: the position 1e39 lies outside 0 < 2theta < 180 degrees"},
      {bf::kind::no_volume, cannot + "=> Error reading cell parameters & Wavelength\n=> Line 3 of bad.sat: the cell has no volume (angles between 0 and 180 degrees, not in a plane)"},
      {bf::kind::cut_required, cannot + "=> Error reading cell parameters & Wavelength\n=> Line 3 of bad.sat cannot be read: 4.1 5.3 3.7 9"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, bad, good, v));
    const auto before = bf::entries(d.path);
    kit::rw::reset();
    kit::model::script s;
    s.answer(1, r.box).type_line(0, "");
    EXPECT_EQ(muldex_window_main(bad), 1);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_EQ(s.boxes()[0].request.text.substr(0, r.box.size()), r.box);
    // No byte of a binary file in the box (its title was shown).
    EXPECT_EQ(std::count_if(s.boxes()[0].request.text.begin(), s.boxes()[0].request.text.end(),
                            [](char c) { return (static_cast<unsigned char>(c) < 32 && c != '\n') || c == 127; }),
              0);
    EXPECT_FALSE(contains(kit::rw::scroll_lines(0), " ==> Results stored in the bad.sup file"));
    EXPECT_EQ(bf::entries(d.path), before) << "no file written";
  }
}
