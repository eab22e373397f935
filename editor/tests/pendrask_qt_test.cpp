// Pendrask's main window on the Qt back end, off-screen: the window with its
// menu, tool bar, main dialog and status bar, and a picture of it; the
// data-entry dialogs with their pictures; the Profile and Output dialogs
// filled from a job, their pictures left in pictures/ of the test's folder;
// and (run on a 1280 x 1024 screen) the kit's layout rules over the dialogs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_initialize.h"
#include "job/quorvel_params.h"
#include "kit/gui/backend.h"
#include "kit/gui/front_end.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "kit/tests/qt_layout_rules.h"
#include "kit/tests/temp_folder.h"

const kit::res::embedded& pendrask_resources();

namespace {

int g_argc = 1;
char g_arg0[] = "editor_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

TEST(pendrask_qt, the_main_window_shows_its_menu_tool_bar_buttons_and_status_bar) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  bool seen = false;
  QStringList buttons, menus;
  QString title, status;
  int toolbar_actions = 0;
  bool shot = false;
  QTimer::singleShot(0, [&] {
    QMainWindow* mw = kit::qt::window_widget(0);
    if (mw) {
      seen = true;
      title = mw->windowTitle();
      for (QAction* a : mw->menuBar()->actions()) menus << a->text();
      for (QPushButton* b : mw->findChildren<QPushButton*>()) buttons << b->text();
      for (QToolBar* t : mw->findChildren<QToolBar*>()) toolbar_actions += static_cast<int>(t->actions().size());
      if (mw->statusBar()) status = mw->statusBar()->findChildren<QWidget*>().isEmpty() ? "" : "parts";
      shot = kit::qt::save_window_picture(0, (dir / "pendrask_main.png").string());
    }
    kit::gui::user_command(0, 40005);
  });
  EXPECT_EQ(pendrask::pendrask_program({}), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(title, "Editor of PCR Files");
  EXPECT_TRUE(menus.contains("&File"));
  EXPECT_TRUE(menus.contains("E&xit"));
  for (const char* b : {"General", "Patterns", "Phases", "Refinement", "Constraints", "Box/Restraints", "Output"})
    EXPECT_TRUE(buttons.contains(b)) << b;
  EXPECT_GE(toolbar_actions, 17);
  EXPECT_TRUE(shot);
  EXPECT_GT(fs::file_size(dir / "pendrask_main.png"), 1000u);
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The data-entry dialogs on Qt, off-screen: each opens with its OK and
// Cancel and leaves a picture (pendrask_<dialog>.png in the test's folder).
TEST(pendrask_qt, the_dialogs_open_and_leave_their_pictures) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_dialogs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  std::vector<int> shown;
  QTimer::singleShot(0, [&] {
    for (int id : {103, 146, 107, 122, 326, 300, 118, 119, 302, 101, 148, 168, 213}) {
      if (!kit::gui::load_dialog(id)) continue;
      kit::gui::show_dialog(id, kit::gui::show_mode::modeless);
      QApplication::processEvents();
      QWidget* w = kit::qt::dialog_widget(id);
      if (w && kit::qt::field_widget(id, 1) && kit::qt::field_widget(id, 2) &&
          w->grab().save(QString::fromStdString((dir / ("pendrask_" + std::to_string(id) + ".png")).string())))
        shown.push_back(id);
      kit::gui::unload_dialog(id);
    }
    kit::gui::user_command(0, 40005);
  });
  EXPECT_EQ(pendrask::pendrask_program({}), 0);
  EXPECT_EQ(shown, (std::vector<int>{103, 146, 107, 122, 326, 300, 118, 119, 302, 101, 148, 168, 213}));
  for (int id : shown) EXPECT_GT(fs::file_size(dir / ("pendrask_" + std::to_string(id) + ".png")), 1000u) << id;
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The job of the example (two patterns of rutile) opened, the Profile dialog
// of pattern 1, the Output dialog and the Symmetry dialog of its phase shown
// filled, each picture kept in pictures/ beside the test.
TEST(pendrask_qt, the_profile_output_and_symmetry_dialogs_of_a_job_leave_their_pictures) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path example = fs::path(PENDRASK_EXAMPLE_DIR);
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_job_" + std::to_string(::getpid()));
  const fs::path pictures = fs::current_path() / "pictures";
  fs::create_directories(dir);
  fs::create_directories(pictures);
  for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
    fs::copy_file(example / f, dir / f, fs::copy_options::overwrite_existing);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  namespace gui = kit::gui;
  const auto is_shown = [](int d) { return gui::dialog(d) && gui::dialog(d)->shown; };
  int stage = 0, polls = 0;
  bool profile_shot = false, output_shot = false, symmetry_shot = false;
  std::string title, file, symmetry;
  std::function<void()> step = [&] {
    ++polls;
    if (stage == 0 && kit::qt::window_widget(0)) {
      gui::user_button(181, 1004);
      stage = 1;
    } else if (stage == 1 && is_shown(107)) {
      gui::user_button(107, 1022);
      stage = 2;
    } else if (stage == 2 && is_shown(300)) {
      QApplication::processEvents();
      title = gui::dialog(300)->title;
      file = gui::get_text(304, 1099);
      profile_shot = kit::qt::save_dialog_picture(300, (pictures / "pendrask_profile.png").string());
      gui::user_button(300, 2);
      stage = 3;
    } else if (stage == 3 && !is_shown(300)) {
      gui::user_button(107, 2);
      stage = 4;
    } else if (stage == 4 && !is_shown(107)) {
      gui::user_button(181, 1008);
      stage = 5;
    } else if (stage == 5 && is_shown(326)) {
      QApplication::processEvents();
      output_shot = kit::qt::save_dialog_picture(326, (pictures / "pendrask_output.png").string());
      gui::user_button(326, 2);
      stage = 6;
    } else if (stage == 6 && !is_shown(326)) {
      gui::user_button(181, 1005);
      stage = 7;
    } else if (stage == 7 && is_shown(101)) {
      gui::user_button(101, 1232);
      stage = 8;
    } else if (stage == 8 && is_shown(148)) {
      QApplication::processEvents();
      symmetry = gui::get_text(148, 1233);
      symmetry_shot = kit::qt::save_dialog_picture(148, (pictures / "pendrask_symmetry.png").string());
      gui::user_button(148, 2);
      stage = 9;
    } else if (stage == 9 && !is_shown(148)) {
      gui::user_button(101, 2);
      stage = 10;
    } else if ((stage == 10 && !is_shown(101)) || polls > 3000) {
      gui::user_command(0, 40005);
      stage = 11;
    }
    if (stage < 11) QTimer::singleShot(5, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(pendrask::pendrask_program({"rutile.pcr"}), 0);
  EXPECT_EQ(stage, 11);
  EXPECT_EQ(symmetry, "P 42/m n m");
  EXPECT_TRUE(symmetry_shot);
  EXPECT_GT(fs::file_size(pictures / "pendrask_symmetry.png"), 1000u);
  EXPECT_EQ(title, "Profile Data Information: Pattern 1");
  EXPECT_EQ(file, "rutile_xray.dat");
  EXPECT_TRUE(profile_shot);
  EXPECT_TRUE(output_shot);
  EXPECT_GT(fs::file_size(pictures / "pendrask_profile.png"), 1000u);
  EXPECT_GT(fs::file_size(pictures / "pendrask_output.png"), 1000u);
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The refinement run on screen, stopped with the mouse: Tools > Quorvel shows
// the running box while the program (a stub that starts a sleep of its own)
// runs; a click on Stop, as the platform delivers it, ends the program and
// what it started, the listing it began is removed, a box says the listing is
// not this run's, and no question about re-loading comes.
TEST(pendrask_qt, the_refinement_run_shows_the_running_box_and_stops_from_it) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  namespace gui = kit::gui;
  namespace fe = kit::front_end;
  const fs::path example = fs::path(PENDRASK_EXAMPLE_DIR);
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
    fs::copy_file(example / f, dir / f, fs::copy_options::overwrite_existing);
  const fs::path stub = dir / "quorvex_stub";
  std::ofstream(stub) << "#!/bin/sh\necho 'half a listing' > \"$1.out\"\nsleep 60 &\necho $! > kid\nwait\n";
  fs::permissions(stub, fs::perms::owner_all);
  std::ofstream(dir / ".pendrask_set") << "  Quorvel = " << stub.string() << "\n";
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  int stage = 0, polls = 0;
  QString shown;
  QStringList boxes;
  std::function<void()> step = [&] {
    ++polls;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes << box->text();
      box->buttons().last()->click();
    } else if (stage == 0 && kit::qt::window_widget(0)) {
      gui::user_command(0, 40013);
      stage = 1;
    } else if (stage == 1 && kit::qt::dialog_widget(fe::running_box) && fs::exists(dir / "kid") &&
               fs::file_size(dir / "kid") > 0) {
      QWidget* box = kit::qt::dialog_widget(fe::running_box);
      shown = box->findChild<QLabel*>() ? box->findChild<QLabel*>()->text() : QString();
      QPushButton* stop = box->findChild<QPushButton*>();
      if (stop)
        QTest::mouseClick(stop->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          stop->mapTo(stop->window(), stop->rect().center()));
      stage = 2;
    } else if ((stage == 2 && !kit::qt::dialog_widget(fe::running_box)) || polls > 4000) {
      gui::user_command(0, 40005);
      stage = 3;
    }
    if (stage < 3) QTimer::singleShot(5, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(pendrask::pendrask_program({"rutile.pcr"}), 0);
  EXPECT_EQ(stage, 3);
  EXPECT_LT(polls, 4000);
  EXPECT_TRUE(shown.startsWith("Running quorvex_stub: ")) << shown.toStdString();
  // The one box: the listing beside the job is not this run's.
  EXPECT_EQ(boxes.join(" | ").toStdString(), "The file rutile.out was not written by this run (quorvex_stub was stopped)");
  EXPECT_FALSE(fs::exists(dir / "rutile.out"));
  std::ifstream kid_file(dir / "kid");
  long kid = 0;
  kid_file >> kid;
  ASSERT_GT(kid, 0);
  const bool lives = kit_test::process_lives(kid);
  EXPECT_FALSE(lives);
  if (lives) ::kill(static_cast<pid_t>(kid), SIGKILL);
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// A Pendrask session and its refinement killed together (the window on the
// scripted model in a process of its own, a stand-in that rewrites the job):
// on screen, the next start shows a box naming the job and its copy before
// the job is opened, and a click on Yes, as the platform delivers it, opens
// the earlier job.
TEST(pendrask_qt, the_start_after_a_killed_refinement_asks_before_the_job_is_opened) {
  namespace fs = std::filesystem;
  namespace gui = kit::gui;
  const fs::path example = fs::path(PENDRASK_EXAMPLE_DIR);
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_killed_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
    fs::copy_file(example / f, dir / f, fs::copy_options::overwrite_existing);
  const fs::path stub = dir / "bin" / "quorvex_stub", ready = dir / "bin" / "ready";
  std::ofstream(stub) << "#!/bin/sh\nsed '1s/.*/Killed run'\"'\"'s job/' \"$1.pcr\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1.pcr\"\n"
                         "echo \"$$ $PPID\" > \"" << ready.string() << ".tmp\"; mv \"" << ready.string() << ".tmp\" \""
                      << ready.string() << "\"\nwhile :; do sleep 1; done\n";
  fs::permissions(stub, fs::perms::owner_all);
  std::ofstream(dir / ".pendrask_set") << "  Quorvel = " << stub.string() << "\n";
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  const pid_t window = ::fork();
  if (window == 0) {
    kit::model::script s;
    kit::os::set_process_runner({});
    s.command(40013).then([] { ::pause(); }).in_work();
    pendrask::pendrask_program({"rutile.pcr"});
    ::_exit(1);
  }
  ASSERT_GT(window, 0);
  for (int k = 0; k < 12000 && !fs::exists(ready); ++k) ::usleep(10000);  // the stand-in's word
  ASSERT_TRUE(fs::exists(ready));
  long runner = 0, keeper = 0;
  std::ifstream(ready) >> runner >> keeper;
  ::kill(window, SIGKILL);
  if (keeper > 1 && keeper != ::getpid()) ::kill(static_cast<pid_t>(keeper), SIGKILL);
  if (runner > 1) ::kill(static_cast<pid_t>(runner), SIGKILL);
  ::waitpid(window, nullptr, 0);
  {
    // Until every process of the killed run has gone (a sleep it started
    // holds its locks a moment longer).
    kit::front_end::run_request r;
    r.argv = {"test"};
    r.results = {(dir / "rutile.pcr").string()};
    for (int k = 0; k < 12000; ++k) {
      if (kit::front_end::run_lock::take(r, nullptr).held()) break;
      ::usleep(10000);
    }
  }
  kit::qt::install(g_argc, g_argv);
  int stage = 0, polls = 0;
  QStringList boxes;
  std::string title;
  std::function<void()> step = [&] {
    ++polls;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes << box->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text().remove('&') == "Yes")
          QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                            b->mapTo(b->window(), b->rect().center()));
    } else if ((stage == 0 && !boxes.isEmpty() && kit::qt::window_widget(0)) || polls > 4000) {
      title = std::string(job.title.trimmed());
      gui::user_command(0, 40005);
      stage = 1;
    }
    if (stage < 1) QTimer::singleShot(5, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(pendrask::pendrask_program({"rutile.pcr"}), 0);
  EXPECT_LT(polls, 4000);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(QString::fromStdString((dir / "rutile.pcr.kept").string()))) << boxes[0].toStdString();
  EXPECT_EQ(title, "Rutile TiO2: X-ray and neutron patterns");
  EXPECT_FALSE(fs::exists(dir / "rutile.pcr.kept"));
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The kit's layout rules over the data-entry dialogs and their pages (the
// test is run on a 1280 x 1024 screen, where each must fit unscrolled; the
// scattering-factor dialog, with its grid of 600 rows under one of 16, the
// Output dialog, with its grids' long row texts, and the Symmetry dialog, with
// its grids of 100 and 200 rows, still scroll there, so they are held to the
// rules but not to fitting).
TEST(pendrask_qt_layout, the_dialogs_keep_the_kits_layout_rules) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(kit::gui::start(pendrask_resources())) << kit::gui::start_error();
  EXPECT_TRUE(kit::qt_layout::big_screen());
  for (int id : {103, 146, 107, 300, 118, 119, 302, 101, 168}) kit::qt_layout::check_dialog(id, true, true);
  for (int id : {122, 326, 148, 213, 305}) kit::qt_layout::check_dialog(id, true, false);
  kit::gui::stop();
  kit::qt::uninstall();
}

}  // namespace

namespace {

// The example's Refinement dialog and the profile dialog of its phase in
// pattern 1, shown filled, their pictures kept in pictures/ beside the test.
TEST(pendrask_qt, the_refinement_and_phase_profile_dialogs_of_a_job_leave_their_pictures) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path example = fs::path(PENDRASK_EXAMPLE_DIR);
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_refinement_" + std::to_string(::getpid()));
  const fs::path pictures = fs::current_path() / "pictures";
  fs::create_directories(dir);
  fs::create_directories(pictures);
  for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
    fs::copy_file(example / f, dir / f, fs::copy_options::overwrite_existing);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  namespace gui = kit::gui;
  const auto is_shown = [](int d) { return gui::dialog(d) && gui::dialog(d)->shown; };
  int stage = 0, polls = 0;
  bool refinement_shot = false, profile_shot = false;
  std::string title;
  std::function<void()> step = [&] {
    ++polls;
    if (stage == 0 && kit::qt::window_widget(0)) {
      gui::user_button(181, 1030);
      stage = 1;
    } else if (stage == 1 && is_shown(104)) {
      QApplication::processEvents();
      refinement_shot = kit::qt::save_dialog_picture(104, (pictures / "pendrask_refinement.png").string());
      gui::user_button(263, 1271);
      stage = 2;
    } else if (stage == 2 && is_shown(200)) {
      QApplication::processEvents();
      title = gui::dialog(200)->title;
      profile_shot = kit::qt::save_dialog_picture(200, (pictures / "pendrask_phase_profile.png").string());
      gui::user_button(200, 2);
      stage = 3;
    } else if (stage == 3 && !is_shown(200)) {
      gui::user_button(104, 2);
      stage = 4;
    } else if ((stage == 4 && !is_shown(104)) || polls > 3000) {
      gui::user_command(0, 40005);
      stage = 5;
    }
    if (stage < 5) QTimer::singleShot(5, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(pendrask::pendrask_program({"rutile.pcr"}), 0);
  EXPECT_EQ(stage, 5);
  EXPECT_EQ(title, "Profile Parameters: Phase  1   Pattern 1 ");
  EXPECT_TRUE(refinement_shot);
  EXPECT_TRUE(profile_shot);
  EXPECT_GT(fs::file_size(pictures / "pendrask_refinement.png"), 1000u);
  EXPECT_GT(fs::file_size(pictures / "pendrask_phase_profile.png"), 1000u);
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The atom dialog of the example's phase in its mixed layout (one atom made
// anisotropic, the other a form-factor atom, in memory), its picture kept in
// pictures/ beside the test.
TEST(pendrask_qt, the_nuclear_atom_dialog_in_its_mixed_layout_leaves_its_picture) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path example = fs::path(PENDRASK_EXAMPLE_DIR);
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_atoms_" + std::to_string(::getpid()));
  const fs::path pictures = fs::current_path() / "pictures";
  fs::create_directories(dir);
  fs::create_directories(pictures);
  for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
    fs::copy_file(example / f, dir / f, fs::copy_options::overwrite_existing);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  namespace gui = kit::gui;
  const auto is_shown = [](int d) { return gui::dialog(d) && gui::dialog(d)->shown; };
  int stage = 0, polls = 0, columns = 0, rows = 0;
  bool shot = false;
  pcr_atom first, second;
  std::function<void()> step = [&] {
    ++polls;
    if (stage == 0 && kit::qt::window_widget(0)) {
      first = job.atom(1);
      second = job.atom(2);
      job.atom(1).N_t = 2;
      job.atom(2).N_t = 4;
      gui::user_button(181, 1030);
      stage = 1;
    } else if (stage == 1 && is_shown(104)) {
      gui::user_button(263, 1034);
      stage = 2;
    } else if (stage == 2 && is_shown(174)) {
      QApplication::processEvents();
      columns = gui::grid_column_count(174, 1354);
      rows = gui::grid_row_count(174, 1354);
      shot = kit::qt::save_dialog_picture(174, (pictures / "pendrask_atoms.png").string());
      gui::user_button(174, 2);
      stage = 3;
    } else if (stage == 3 && !is_shown(174)) {
      gui::user_button(104, 2);
      stage = 4;
    } else if ((stage == 4 && !is_shown(104)) || polls > 3000) {
      job.atom(1) = first;
      job.atom(2) = second;
      gui::user_command(0, 40005);
      stage = 5;
    }
    if (stage < 5) QTimer::singleShot(5, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(pendrask::pendrask_program({"rutile.pcr"}), 0);
  EXPECT_EQ(stage, 5);
  EXPECT_EQ(columns, 28);
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(shot);
  EXPECT_GT(fs::file_size(pictures / "pendrask_atoms.png"), 1000u);
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The refinement dialogs under the kit's layout rules on 1280 x 1024.
TEST(pendrask_qt_layout, the_refinement_dialogs_keep_the_kits_layout_rules) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(kit::gui::start(pendrask_resources())) << kit::gui::start_error();
  for (int id : {104, 131, 132, 128, 194}) kit::qt_layout::check_dialog(id, true, true);
  // These scroll there: the point grid of 100 rows, the FWHM grid of 18 columns.
  for (int id : {127, 200}) kit::qt_layout::check_dialog(id, true, false);
  // The atom dialogs: grids of 14 to 28 columns.
  for (int id : {174, 167, 178, 183, 185, 189}) kit::qt_layout::check_dialog(id, true, false);
  kit::gui::stop();
  kit::qt::uninstall();
}

}  // namespace

namespace {

// The example's Constraints dialog on its atomic tab (x and y of rutile's O
// share a parameter) and its Restraints dialog, shown filled, their pictures kept in
// pictures/ beside the test.
TEST(pendrask_qt, the_constraints_and_restraints_dialogs_of_a_job_leave_their_pictures) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path example = fs::path(PENDRASK_EXAMPLE_DIR);
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_constraints_" + std::to_string(::getpid()));
  const fs::path pictures = fs::current_path() / "pictures";
  fs::create_directories(dir);
  fs::create_directories(pictures);
  for (const char* f : {"rutile.pcr", "rutile_xray.dat", "rutile_neutron.dat"})
    fs::copy_file(example / f, dir / f, fs::copy_options::overwrite_existing);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  namespace gui = kit::gui;
  const auto is_shown = [](int d) { return gui::dialog(d) && gui::dialog(d)->shown; };
  int stage = 0, polls = 0;
  bool constraints_shot = false, restraints_shot = false;
  std::size_t profile_items = 0;
  std::function<void()> step = [&] {
    ++polls;
    if (stage == 0 && kit::qt::window_widget(0)) {
      gui::user_button(181, 1457);
      stage = 1;
    } else if (stage == 1 && is_shown(129)) {
      gui::put_tab(129, 1443, 285);
      QApplication::processEvents();
      profile_items = gui::dialog(285)->find(1448)->tree.size();
      constraints_shot = kit::qt::save_dialog_picture(129, (pictures / "pendrask_constraints.png").string());
      gui::user_button(129, 2);
      stage = 2;
    } else if (stage == 2 && !is_shown(129)) {
      gui::user_button(181, 1006);
      stage = 3;
    } else if (stage == 3 && is_shown(139)) {
      QApplication::processEvents();
      restraints_shot = kit::qt::save_dialog_picture(139, (pictures / "pendrask_restraints.png").string());
      gui::user_button(139, 2);
      stage = 4;
    } else if ((stage == 4 && !is_shown(139)) || polls > 3000) {
      gui::user_command(0, 40005);
      stage = 5;
    }
    if (stage < 5) QTimer::singleShot(5, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(pendrask::pendrask_program({"rutile.pcr"}), 0);
  EXPECT_EQ(stage, 5);
  EXPECT_EQ(profile_items, 2u);  // y follows x: one relation with its member
  EXPECT_TRUE(constraints_shot);
  EXPECT_TRUE(restraints_shot);
  EXPECT_GT(fs::file_size(pictures / "pendrask_constraints.png"), 1000u);
  EXPECT_GT(fs::file_size(pictures / "pendrask_restraints.png"), 1000u);
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The constraint, restraint, size/strain and phase list dialogs under the kit's layout rules on 1280 x 1024.
TEST(pendrask_qt_layout, the_constraint_and_restraint_dialogs_keep_the_kits_layout_rules) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(kit::gui::start(pendrask_resources())) << kit::gui::start_error();
  for (int id : {129, 246, 199}) kit::qt_layout::check_dialog(id, true, true);
  // These scroll there: grids of 48 to 100 rows, and the 30 columns of the quartic form (198).
  for (int id : {170, 172, 139, 198}) kit::qt_layout::check_dialog(id, true, false);
  kit::gui::stop();
  kit::qt::uninstall();
}

}  // namespace
