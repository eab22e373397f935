// Vistalon: the 3D structure viewer. `vistalon [scene file]`: the whole
// command line names the scene (".zvt" added when it holds none).
#include "kit/os/os.h"
#include "text/command_line.h"
#include "viewer/wvistalon.h"
#ifdef VISTALON_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef VISTALON_QT
  kit::qt::install(argc, argv);
#endif
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  wvistalon::scene_file_name = wvistalon::scene_name_from(line);
  return wvistalon::vistalon_program();
}
