// Vistalon played on the scripted model: the scene of the command line is
// read, turned by a drag, zoomed, and exported as a bitmap into the folder
// given second. `vistalon_demo scene.zvt folder`
#include <cstdio>
#include <string>

#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "text/command_line.h"
#include "viewer/wvistalon.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: vistalon_demo scene.zvt folder\n");
    return 2;
  }
  const std::string out = std::string(argv[2]) + "/" + "vistalon.bmp";
  kit::model::script s;
  s.advance(2000)  // the start-up picture
      .drag_field(101, 1001, 150, 150, 230, 110, 8)
      .radio(101, 1003)
      .drag_field(101, 1001, 200, 150, 200, 140, 3)
      .command(40028)
      .pick_file(out)
      .command(40007)
      .answer(2, "Do you want to save the changes ?");
  wvistalon::scene_file_name = wvistalon::scene_name_from(argv[1]);
  const int rc = wvistalon::vistalon_program();
  std::printf("vistalon: %d frames, view (%.4f, %.4f, %.4f, %.4f), bitmap %s\n", wvistalon::frames,
              wvistalon::view_quaternion[0], wvistalon::view_quaternion[1], wvistalon::view_quaternion[2],
              wvistalon::view_quaternion[3], out.c_str());
  return rc;
}
