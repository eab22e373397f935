// The workbench on the Qt back end (off-screen, or under Xvfb): a person opens
// New, looks at each page of "Input Data", fills the job, chooses the
// reflections file in the file dialog, presses OK, saves the control file in
// the save dialog, runs Dunsil (a stand-in that writes the listing and the
// map), leaves the plot window that opens on the map and quits. Each page's
// picture is kept in the build folder. A second person opens a map and shows
// its layer in each of the three kinds and the map as an isosurface, each
// picture kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "map_calc/dnslrecords.h"
#include "map_workbench/dunsolo.h"
#include "map_workbench/dunsolo_parametros.h"

namespace gui = kit::gui;
namespace fs = std::filesystem;

namespace {

// QApplication keeps references to argc and argv for as long as it lives, so they sit at namespace
// scope, where both tests hand the same ones to install.
int g_argc = 1;
char g_arg0[] = "dunsolo_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

// Acts on the widgets step by step from Qt's own event loop turns, while the
// program sits in its kit loops; a step returns false until what it acts on is there.
class driver {
 public:
  // Steps run strictly in order, at most one per tick. One that returns false is called again from
  // its top on the next tick, so waiting conditions come before any action that must happen once.
  std::vector<std::function<bool()>> steps;
  void start() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      // The index moves on only after the step has returned, so a step may open a dialog but must
      // leave the answering to the next step. Once the last step is through, the size test makes
      // further ticks do nothing.
      if (next_ < steps.size() && steps[next_]()) ++next_;
    });
    timer_.start();
  }
  bool done() const { return next_ == steps.size(); }
  std::size_t at() const { return next_; }

 private:
  QTimer timer_;
  std::size_t next_ = 0;
};

// Gives null both when dialog d is not loaded and when the control is a widget of another class
// than W.
template <class W>
W* field(int d, int ctl) {
  return gui::dialog_loaded(d) ? dynamic_cast<W*>(kit::qt::field_widget(d, ctl)) : nullptr;
}
QLineEdit* line_edit(int d, int ctl) {
  QWidget* w = gui::dialog_loaded(d) ? kit::qt::field_widget(d, ctl) : nullptr;
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return e;
  // The control may be a compound widget with its editor inside, so a child QLineEdit is taken
  // when the widget is not one itself.
  return w ? w->findChild<QLineEdit*>() : nullptr;
}
// The assertion leaves only this helper when the field is missing; the calling step carries on
// with its next line.
void type(int d, int ctl, const char* text) {
  QLineEdit* e = line_edit(d, ctl);
  ASSERT_NE(e, nullptr) << d << " " << ctl;
  e->setText(text);
  // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for a user's own
  // typing, so that signal is sent by hand.
  emit e->textEdited(text);
}
// Looks at each title on the menu bar and at the entries directly below it, not deeper. The text
// must match exactly, mnemonic ampersand included: "&New" is found, "New" is not.
QAction* menu_action(const QString& text) {
  QMainWindow* w = kit::qt::window_widget(0);
  if (!w) return nullptr;
  for (QAction* top : w->menuBar()->actions()) {
    if (top->text() == text) return top;
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text() == text) return a;
  }
  return nullptr;
}
// Returns false while the entry is missing or disabled or a modal dialog is up, which makes the
// driver try again. A step can therefore name the next menu entry without first waiting for the
// previous dialog to close.
bool trigger(const QString& text) {
  QAction* a = menu_action(text);
  if (!a || !a->isEnabled() || QApplication::activeModalWidget()) return false;
  a->trigger();
  return true;
}
// A tool-bar button by its tip.
QAction* tool_action(const QString& tip) {
  QMainWindow* w = kit::qt::window_widget(0);
  if (!w) return nullptr;
  for (QToolBar* bar : w->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->toolTip() == tip) return a;
  return nullptr;
}
// Waits in the same way as trigger, so pressing a plot window button also waits for that window's
// tool bar to appear.
bool press_tool(const QString& tip) {
  QAction* a = tool_action(tip);
  if (!a || !a->isEnabled() || QApplication::activeModalWidget()) return false;
  a->trigger();
  return true;
}
bool shown(int d) {
  QWidget* w = gui::dialog_loaded(d) ? kit::qt::dialog_widget(d) : nullptr;
  return w && w->isVisible();
}
// The title is compared so that a step cannot answer a different file dialog; until the right one
// is the active modal widget the step is retried.
bool pick_in_file_dialog(const QString& title, const std::string& path) {
  auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!fd || fd->windowTitle() != title) return false;
  fd->selectFile(QString::fromStdString(path));
  static_cast<QDialog*>(fd)->accept();  // QFileDialog::accept, through the public base
  return true;
}
bool click_box(const QString& part) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->text().contains(part)) return false;
  box->button(QMessageBox::Ok)->click();
  return true;
}
// Samples every second pixel of every second row, about a quarter of the picture, so the result is
// a lower bound on its colours. That is enough to tell a drawn page from a blank one.
std::size_t colours(const QImage& img) {
  std::set<QRgb> seen;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) seen.insert(img.pixel(x, y));
  return seen.size();
}

TEST(dunsolo_qt, a_person_builds_saves_and_runs_a_job) {
  // The process number keeps simultaneous runs apart, and clearing the folder first removes what
  // an earlier process with the same number may have left.
  const fs::path dir = fs::temp_directory_path() / ("dunsolo_qt_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The starting folder is remembered because the test moves into its temporary one; the pictures
  // go here and so outlast the clean-up.
  const std::string home = kit::os::cwd();
  const std::string shots = home;
  kit::os::set_env("HOME", dir.string());
  kit::os::set_env("QUORVEL", "");
  kit::os::change_dir(dir.string());
  std::ofstream(dir / "q.fou") << "1 1 0 10 9 1 0\n";
  // The job and the maps are globals shared by the tests in this process, so each test starts from
  // fresh ones.
  dunsolo::job = dunsolo::job_state{};
  dunsolo::maps = dunsolo::map_store{};
  std::vector<std::string> run_argv;
  std::string run_dir;
  // Takes the place of starting a real process: it records the command, writes the results into
  // the requested folder and reports success at once. It holds references to this test's locals,
  // so it has to be removed before they go.
  kit::os::set_process_runner([&](const std::vector<std::string>& argv, const kit::os::start_options& o) {
    run_argv = argv;
    run_dir = o.dir;
    std::ofstream(fs::path(o.dir) / "q.fout") << " listing\n";
    {
      // A 2 x 2 x 2 map as Dunsil leaves it.
      dnsloperations::binary_map m;
      set_crystal_cell({4, 4, 4}, {90, 90, 90}, m.cell);
      m.spg_symbol = "P 1";
      m.file_inp = "q.inp";
      m.file_bin = "q.bin";
      m.ngrid = {2, 2, 2};
      m.xlim = m.ylim = m.zlim = {0, 1};
      m.step = {0.5f, 0.5f, 0.5f};
      // Eight values for 2 x 2 x 2 points, and a step of 0.5 is one cell edge divided by two.
      m.rho = {1, 2, 3, 4, 5, 6, 7, 8};
      const std::vector<std::uint8_t> b = dnsloperations::write_binary_map(m);
      // The temporary stream closes at the end of this statement, so the map is complete on disk
      // before the run is reported as finished.
      std::ofstream(fs::path(o.dir) / "q.bin", std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                                       static_cast<std::streamsize>(b.size()));
    }
    kit::os::start_result r;
    r.started = true;
    r.exit_code = 0;
    return r;
  });
  kit::qt::install(g_argc, g_argv);

  QTimer watchdog;
  watchdog.setSingleShot(true);
  std::size_t step_reached = 0;
  QObject::connect(&watchdog, &QTimer::timeout, [&step_reached] {
    // run_dunsolo would still be in its loop, so the failure is recorded and the whole process
    // ended, without destructors or clean-up of the folder.
    ADD_FAILURE() << "the workbench did not finish: it waits at step " << step_reached;
    std::_Exit(1);
  });
  watchdog.start(30000);

  constexpr int dlg = 116;
  // Dialog numbers in tab order, matching the titles below: tab 5 is dialog 115, "Reflections",
  // and tab 6 is dialog 109, "Search Peaks".
  const int pages[8] = {102, 103, 104, 106, 118, 115, 109, 105};
  const char* titles[8] = {"Data Files",  "Cell Parameters", "Space Group",  "Fourier Calculations",
                           "Atoms List",  "Reflections",     "Search Peaks", "Output Information"};
  std::vector<std::size_t> page_colours;
  driver d;
  d.steps = {
      [] {
        QMainWindow* w = kit::qt::window_widget(0);
        if (!w) return false;
        EXPECT_EQ(w->windowTitle(), "Dunsolo Program");
        EXPECT_FALSE(menu_action("&Plot")->isEnabled());
        return trigger("&New");
      },
      // Each page, turned to and pictured.
      [&] {
        if (!shown(dlg)) return false;
        auto* tabs = field<QTabWidget>(dlg, 1002);
        EXPECT_NE(tabs, nullptr);
        // Returning true after the failed check moves the script on; false would report the same
        // failure on every tick.
        if (!tabs) return true;
        EXPECT_EQ(tabs->count(), 8);
        // The second bound keeps the index inside the two arrays should the tab count differ from
        // eight.
        for (int i = 0; i < tabs->count() && i < 8; ++i) {
          tabs->setCurrentIndex(i);
          EXPECT_EQ(tabs->tabText(i), titles[i]);
          EXPECT_EQ(gui::get_tab(dlg, 1002), pages[i]);
          const QImage img = kit::qt::dialog_widget(dlg)->grab().toImage();
          page_colours.push_back(colours(img));
          img.save(QString::fromStdString(shots + "/dunsolo_page_" + std::to_string(pages[i]) + ".png"));
        }
        tabs->setCurrentIndex(0);
        return true;
      },
      [&] {
        type(dlg, 1147, "Quartz on screen");
        type(102, 1028, "q");
        field<QTabWidget>(dlg, 1002)->setCurrentIndex(1);
        const char* cell[6] = {"4.913", "4.913", "5.405", "90", "90", "120"};
        // The six cell controls are numbered in sequence, 1008 to 1013, so the last one, 1013,
        // gets the angle 120.
        for (int i = 0; i < 6; ++i) type(103, 1008 + i, cell[i]);
        field<QTabWidget>(dlg, 1002)->setCurrentIndex(2);
        type(104, 1020, "152");
        // Setting text from code moves no focus, so the event of leaving the field is raised
        // explicitly.
        gui::user_focus(104, 1020, 1017);  // the user leaves the number for the list
        return true;
      },
      // The program has taken the change: the lists follow the number.
      [&] {
        // The previous step's events must be taken by the program first; read earlier, the
        // controls would still show the old state. Later steps wait on the queue for the same
        // reason.
        if (!gui::queued().empty()) return false;
        EXPECT_GT(gui::get_choice(104, 1017), 0);
        EXPECT_EQ(gui::get_choice(104, 1017), gui::get_choice(104, 1018));
        // Qt counts combo entries from 0 and get_choice from 1, so index 0 is choice 1 and a
        // choice above 0 means something is selected.
        EXPECT_EQ(field<QComboBox>(104, 1018)->currentIndex() + 1, gui::get_choice(104, 1018));
        field<QTabWidget>(dlg, 1002)->setCurrentIndex(3);
        field<QRadioButton>(106, 1024)->click();
        return true;
      },
      // The grid fields are open.
      [&] {
        if (!gui::queued().empty()) return false;
        EXPECT_TRUE(line_edit(106, 1025)->isEnabled());
        type(106, 1025, "24");
        type(106, 1026, "24");
        type(106, 1027, "27");
        type(106, 1014, "0");
        type(106, 1015, "1");
        field<QTabWidget>(dlg, 1002)->setCurrentIndex(5);
        field<QPushButton>(115, 1271)->click();  // the file dialog opens; the next step answers it
        return true;
      },
      [&] { return pick_in_file_dialog("Load Reflections File", (dir / "q.fou").string()); },
      [&] {
        // The file dialog has to be gone and its result processed before the field it opens up is
        // checked.
        if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) return false;
        if (!gui::queued().empty()) return false;
        EXPECT_TRUE(line_edit(115, 1134)->isEnabled());
        field<QTabWidget>(dlg, 1002)->setCurrentIndex(6);
        field<QCheckBox>(109, 1031)->click();
        return true;
      },
      [&] {
        if (!gui::queued().empty()) return false;
        EXPECT_EQ(line_edit(109, 1123)->text(), "codefil.pks");
        type(109, 1030, "5");
        field<QPushButton>(dlg, 1)->click();
        return true;
      },
      [&] { return pick_in_file_dialog("Save Input Data", (dir / "q.inp").string()); },
      [] { return trigger("Dunsil Program"); },
      [] { return press_tool("Exit on Graphics part"); },
      [] {
        EXPECT_TRUE(menu_action("&Plot")->isEnabled());
        return trigger("&Quit");
      },
  };
  QTimer progress;
  // The watchdog's callback is made before the driver exists, so the current step number is copied
  // into a variable it can already refer to.
  QObject::connect(&progress, &QTimer::timeout, [&] { step_reached = d.at(); });
  progress.start(10);
  // Starting the driver only arms its timer; the steps run inside the event loop of run_dunsolo,
  // which returns after the script has chosen Quit.
  d.start();
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(d.done()) << "stopped before step " << d.at();
  kit::qt::uninstall();
  kit::os::set_process_runner({});

  // A fatal check, since the loop below indexes eight entries.
  ASSERT_EQ(page_colours.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_GT(page_colours[i], 3u) << pages[i];  // something is drawn
  // The control file is passed without its folder, which works because the run's own folder,
  // checked next, is the one holding it.
  EXPECT_EQ(run_argv, (std::vector<std::string>{"dunsil", "q.inp"}));
  EXPECT_EQ(fs::path(run_dir), dir);
  std::ifstream in(dir / "q.inp");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" Title  Quartz on screen"), std::string::npos) << text;
  EXPECT_NE(text.find(" Cell   4.9130  4.9130  5.4050   90.00   90.00  120.00"), std::string::npos) << text;
  EXPECT_NE(text.find(" Grid   24  24  27"), std::string::npos) << text;
  // The dialog was given a full path, yet the control file must hold the bare name.
  EXPECT_NE(text.find(" File fou q.fou"), std::string::npos) << text;
  EXPECT_NE(text.find(" Scan      5"), std::string::npos) << text;
  // Steps out of the temporary folder before deleting it.
  kit::os::change_dir(home);
  fs::remove_all(dir);
}

// A map of two Gaussian atoms on a 24 x 24 x 24 grid, opened from the command
// line: the plot window shows its first layer as contour lines, then filled
// contours and the surface; each picture is kept beside the tests.
TEST(dunsolo_qt, a_person_shows_a_layer_in_each_kind) {
  const fs::path dir = fs::temp_directory_path() / ("dunsolo_qt_kinds_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::set_env("HOME", dir.string());
  kit::os::set_env("QUORVEL", "");
  {
    dnsloperations::binary_map m;
    m.title = "Two atoms";
    set_crystal_cell({6, 6, 6}, {90, 90, 90}, m.cell);
    m.spg_symbol = "P 1";
    set_spacegroup("P 1", m.spg);
    m.file_inp = "two.inp";
    m.file_bin = "two.bin";
    m.ngrid = {24, 24, 24};
    m.xlim = m.ylim = m.zlim = {0, 1};
    m.step = {1.0f / 24, 1.0f / 24, 1.0f / 24};
    m.rho.resize(24 * 24 * 24);
    for (int k = 0; k < 24; ++k)
      for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 24; ++i) {
          auto g = [&](double x0, double y0, double z0) {
            // The remainder picks the nearest periodic image, in -0.5 to 0.5 of the edge, and 6
            // turns it into the cell's length. From 23/24 to 0 it gives -1/24, or -0.25, so an
            // atom at z = 0 continues through the opposite face.
            auto d = [](double a, double b) { return std::remainder(a - b, 1.0) * 6; };
            const double r2 = d(i / 24.0, x0) * d(i / 24.0, x0) + d(j / 24.0, y0) * d(j / 24.0, y0) +
                              d(k / 24.0, z0) * d(k / 24.0, z0);
            return std::exp(-r2 / 0.5);
          };
          // x runs fastest, then y, then z, with 576 = 24 * 24 points in a layer. Both centres
          // have z = 0, so the first layer cuts through both atoms.
          m.rho[static_cast<std::size_t>(i + 24 * j + 576 * k)] = static_cast<float>(10 * g(0.3, 0.3, 0) + 5 * g(0.7, 0.6, 0));
        }
    // These figures are set by hand, not computed from rho. The strongest sample, at i = j = 7, is
    // about 9.9, just under the stated maximum.
    m.rho_min = 0;
    m.rho_max = 10;
    m.rho_mean = 0.2f;
    m.rho_sigma = 1;
    const std::vector<std::uint8_t> b = dnsloperations::write_binary_map(m);
    std::ofstream(dir / "two.bin", std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                          static_cast<std::streamsize>(b.size()));
  }
  dunsolo::job = dunsolo::job_state{};
  dunsolo::maps = dunsolo::map_store{};
  kit::qt::install(g_argc, g_argv);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the plot window did not finish";
    std::_Exit(1);
  });
  watchdog.start(30000);
  std::vector<std::size_t> kind_colours;
  auto picture = [&](int kind) {
    // The kind is captured by value because the step runs long after this call has returned and
    // its parameter is gone.
    return [&, kind] {
      QMainWindow* w = kit::qt::window_widget(0);
      // Waits for the program to have switched to the wanted kind, so the picture cannot show the
      // one before.
      if (!w || dunsolo::plot.plot_kind != kind || QApplication::activeModalWidget()) return false;
      // Lets pending repaints happen before the window is grabbed.
      QApplication::processEvents();
      const QImage img = w->grab().toImage();
      img.save(QString::fromStdString(home + "/dunsolo_qt_kind" + std::to_string(kind) + ".png"));
      kind_colours.push_back(colours(img));
      return true;
    };
  };
  driver d;
  d.steps = {
      [] {
        // The exit button serves as the sign that the plot window is up; the checks after it would
        // fail if made earlier.
        QAction* exit = tool_action("Exit on Graphics part");
        if (!exit) return false;
        EXPECT_TRUE(kit::qt::window_widget(0)->windowTitle().startsWith("Dunsolo Program: Two atoms"));
        EXPECT_FALSE(tool_action("Defining Perspective of Graphics")->isEnabled());
        return true;
      },
      picture(1),
      [] { return press_tool("Fill Contour 2D"); },
      picture(2),
      [] { return press_tool("Contour 3D"); },
      picture(3),
      [] { return press_tool("Isosurface"); },
      picture(4),
      [] { return press_tool("Exit on Graphics part"); },
      [] { return trigger("&Quit"); },
  };
  d.start();
  // The path goes straight to the program, so this script has no file dialog to answer.
  EXPECT_EQ(dunsolo::run_dunsolo((dir / "two.bin").string()), 0);
  EXPECT_TRUE(d.done()) << "stopped before step " << d.at();
  kit::qt::uninstall();
  ASSERT_EQ(kind_colours.size(), 4u);
  // The black ground, the white frame and the level colours of each kind.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(kind_colours[i], 6u) << "kind " << i + 1;
  // The isosurface: the ground and its depth greys.
  EXPECT_GT(kind_colours[3], 2u);
  kit::os::change_dir(home);
  fs::remove_all(dir);
}

}  // namespace
