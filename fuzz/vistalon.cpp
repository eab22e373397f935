// Fuzz target: Vistalon's scene file, read over a scene of one atom on an
// off-screen context (the lists compile display lists), then written. A file
// refused says why and leaves that scene and the view as they were.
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
  glimor_atom_tree::empty_atom_list();
  glimor_atom_tree::push_atom("Fe1", "Fe", {{0.1f, 0.2f, 0.3f}}, 1, 0);
  glimor_io::quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
  const std::string refused = glimor_io::read_zvt_file(path, &q);
  if (!refused.empty() && (glimor_atom_tree::atom_count() != 1 || !(q == glimor_io::quaternion{0.5f, 0.5f, 0.5f, 0.5f})))
    __builtin_trap();
  glimor_io::write_zvt_file((fuzz::scratch() / "out.zvt").string(), q);
  return 0;
}
