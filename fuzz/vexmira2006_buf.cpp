// Fuzz target: Vexmira-2006's list file (.buf): the files it names, up to the
// first blank line, each a path in the list's folder or one of its own.
#include <cstdint>

#include "base/paths.h"
#include "fuzz_input.h"
#include "plotter/orbst_io_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = split_lines(fuzz::as_text(data, size));
  const auto entries = vexmira2006::buf_entries("/list/folder", lines);
  if (entries.size() > lines.size()) __builtin_trap();
  for (const auto& e : entries) {
    if (e.name.size() > 200 || e.path.empty()) __builtin_trap();
    if (e.folder.empty() && e.path != "/list/folder/" + e.name) __builtin_trap();
  }
  return 0;
}
