// Fuzz target: the data file and format an OSZ result of Vexmira's profile
// fitter names (Reload data file reads them from its second and third lines);
// the name never exceeds the plotter's 256-character texts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "plotter_classic/shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::write_file(fuzz::scratch() / "fit.osz", fuzz::as_text(data, size));
  std::string file;
  int format = -1;
  if (!vexmira::osz_data_file(path, file, format)) std::abort();
  if (file.size() > 256) std::abort();
  if (file.find('\n') != std::string::npos) std::abort();
  return 0;
}
