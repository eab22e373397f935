// gl_shim: a recording shim over the GL and GLU calls the viewer's lists
// make. The test executable is linked with --wrap for each of them (see
// viewer/CMakeLists.txt): every call is recorded, then handed to the real
// one, so the pictures are drawn as usual. Calls made while a display list is
// compiled are filed under that list (its record starts anew at each
// glNewList); the others under list 0.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace gl_shim {

struct call {
  std::string name;          // "glTranslatef", "gluSphere", "stroke_text", ...
  std::vector<double> args;  // the numbers, in order
  std::string text;          // the text of stroke_text
};

// Every list's calls, by list id; 0: outside any list.
const std::map<unsigned, std::vector<call>>& lists();
const std::vector<call>& list(unsigned id);
// Lists compiled since the last clear, in order (ids may repeat).
const std::vector<unsigned>& compiled();
// Ids handed out by glGenLists since the last clear, and deleted ones.
const std::vector<unsigned>& generated();
const std::vector<unsigned>& deleted();
void clear();

// The calls named `name` in a list.
std::vector<call> named(unsigned id, const std::string& name);
// The list ids a list calls, in order.
std::vector<unsigned> called_lists(unsigned id);

}  // namespace gl_shim
