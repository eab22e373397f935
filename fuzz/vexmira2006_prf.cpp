// Fuzz target: Vexmira-2006's profile file (.prf) in its column, block and
// single-crystal layouts. What a successful read leaves must be whole: arrays
// of npts and nrefl entries, every reflection of a phase of the file and of
// a propagation vector its phase has, at most 10 excluded regions.
#include <cstdint>

#include "fuzz_input.h"
#include "plotter/orbst_format_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vexmira2006::typebas b;
  static vexmira2006::typeadd a;
  const auto path = fuzz::write_file(fuzz::scratch() / "job.prf", fuzz::as_text(data, size));
  int error = 1;
  std::string message;
  vexmira2006::read_format_prf(path, b, a, error, message);
  if (error != 0) {
    if (message.empty()) __builtin_trap();
    return 0;
  }
  const auto n = static_cast<std::size_t>(b.npts);
  if (b.npts < 0 || b.x.size() != n || b.y.size() != n || b.ycalc.size() != n) __builtin_trap();
  if (a.nexcl < 0 || a.nexcl > 10 || a.nphases < 1 || a.nphases > 16) __builtin_trap();
  if (a.nrefl > 0) {
    const auto r = static_cast<std::size_t>(a.nrefl);
    if (a.ReflNPhase.size() != r || a.ReflXpos.size() != r || a.ReflCode.size() != r || a.ReflPropagV.size() != r ||
        a.ReflIndiceText.size() != r)
      __builtin_trap();
    for (std::size_t i = 0; i < r; ++i) {
      const int p = a.ReflNPhase[i];
      if (p < 1 || p > a.nphases) __builtin_trap();
      const int v = a.ReflPropagV[i];
      const int have = a.Nvk.empty() ? 0 : a.Nvk[static_cast<std::size_t>(p - 1)];
      if (v < 0 || v > have) __builtin_trap();
    }
  }
  return 0;
}
