// Fuzz target: Muldex's input file (title, counts, cell, positions and the
// lines of the supercell search or of the k search) and its result header;
// a file the reader refuses is then opened as the program opens it
// (muldex_program), which must end with status 1 and leave no result file.
#include <filesystem>
#include <string>

#include "base/units.h"
#include "fuzz_input.h"
#include "superstructure/muldex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::write_file(fuzz::scratch() / "input.sat", fuzz::as_text(data, size));
  const std::string result = (fuzz::scratch() / "input.sup").string();
  muldex_io io;
  io.show = [](std::string_view) {};
  window_module::io = &io;
  const int in_unit = unit_find_free(10);
  if (!unit_open(in_unit, file, unit_mode::read)) return 0;
  const int out_unit = unit_find_free(in_unit + 1);
  bool read = true;
  if (unit_open(out_unit, result, unit_mode::write)) {
    read = supercell_var::input_data(in_unit, out_unit);
    unit_close(out_unit);
  }
  unit_close(in_unit);
  window_module::io = nullptr;
  if (!read) {
    std::filesystem::remove(result);
    muldex_io quiet;
    quiet.show = [](std::string_view) {};
    if (muldex_program(quiet, file) != 1 || std::filesystem::exists(result)) __builtin_trap();
  }
  return 0;
}
