// The demo driver of Pendrask: opens a job off-screen as the program does at
// start-up, saves a copy of it through the editor's Write steps, and leaves a
// picture of the main window.
//
//   pendrask_demo <job.pcr> <copy.pcr> <picture.png>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: pendrask_demo <job.pcr> <copy.pcr> <picture.png>\n");
    return 2;
  }
  const std::string copy = kit::os::cwd() + "/" + argv[2], picture = kit::os::cwd() + "/" + argv[3];
  kit::qt::install(argc, argv);
  if (!pendrask::pendrask_start({argv[1]}) || job_code.blank()) {
    std::fprintf(stderr, "pendrask_demo: %s was not read\n", argv[1]);
    return 1;
  }
  // Save As to the copy, as the dialog would set it.
  job_code = pendrask::code_from_path(copy);
  if (!pendrask::write_job()) return 1;
  pendrask::writeinfo_statusbar();
  kit::gui::pump();
  const bool shot = kit::qt::save_window_picture(0, picture);
  std::printf("pendrask: %s read, %d patterns and %d phases; copy %s, picture %s\n", argv[1], job.NPATT, job.Nph,
              argv[2], shot ? argv[3] : "not written");
  kit::qt::uninstall();
  return shot ? 0 : 1;
}
