// Fuzz target: Vistalon's scene file, read into a fresh scene on an
// off-screen context (the lists compile display lists), then written.
#include <cstdint>

#include "fuzz_input.h"
#include "kit/gl/gl.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_io.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_poly_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kit::gl::surface s = [] {
    kit::gl::surface x = kit::gl::offscreen(16, 16);
    kit::gl::make_current(x);
    return x;
  }();
  if (!s) return 0;
  const std::string path = fuzz::write_file(fuzz::scratch() / "scene.zvt", fuzz::as_text(data, size));
  glimor_io::quaternion q{1, 0, 0, 0};
  glimor_io::read_zvt_file(path, &q);
  glimor_io::write_zvt_file((fuzz::scratch() / "out.zvt").string(), q);
  return 0;
}
