// Fuzz target: Pendrask's settings file (.pendrask_set, pendrask.set): the
// program settings and at most ten user tools, whatever the lines hold; and
// the save over it: with nothing changed it is the same bytes, and with the
// folder worked in changed it reads back as before but for that folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  pendrask::win = pendrask::par_win{};
  pendrask::read_settings(text);
  if (pendrask::win.ntools < 0 || pendrask::win.ntools > pendrask::max_tools) std::abort();
  pendrask::settings_loaded();
  if (pendrask::settings_with_changes(text) != text) std::abort();
  const pendrask::par_win read = pendrask::win;
  pendrask::win.LastDirectory = "/fuzz/folder";
  const std::string written = pendrask::settings_with_changes(text);
  pendrask::win = pendrask::par_win{};
  pendrask::read_settings(written);
  const pendrask::par_win& again = pendrask::win;
  if (again.LastDirectory != "/fuzz/folder" || again.Editor != read.Editor || again.Quorvel != read.Quorvel ||
      again.Browser != read.Browser || again.ntools != read.ntools)
    std::abort();
  for (int k = 0; k < read.ntools; ++k)
    if (again.tools[static_cast<std::size_t>(k)].tool_command != read.tools[static_cast<std::size_t>(k)].tool_command ||
        again.tools[static_cast<std::size_t>(k)].tool_caption != read.tools[static_cast<std::size_t>(k)].tool_caption)
      std::abort();
  return 0;
}
