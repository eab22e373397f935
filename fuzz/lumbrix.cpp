// Fuzz target: Lumbrix's control file (the reader to the namelist, the
// namelist, two MODE or MASK blocks), its reflection files (first line
// "cdr", "hkl", "asu" or "pow"), the phase file of the map step ("fas") and the map
// file of the peak search and the E-map ("fou").
#include <cstdio>
#include <string>

#include "base/paths.h"
#include "base/units.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_map.h"
#include "direct_methods/lumbrix_model.h"
#include "direct_methods/lumbrix_output.h"
#include "direct_methods/lumbrix_search.h"
#include "direct_methods/lumbrix_vistalon.h"
#include "direct_methods/lumbrix_xecpow.h"
#include "direct_methods/lumbrix_reflections.h"
#include "direct_methods/lumbrix_scaling.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbrix;
  std::string_view text = fuzz::as_text(data, size);
  const std::string_view kind = fuzz::first_line(text);
  if (kind == "cdr") {
    reset_records();
    cdr.name = "FUZZ.CDR";
    cdr.lines = split_lines(text);
    cdr.next = 0;
    if (infile(1) && read_namelist() && model()) (void)model();
    // The scene writer's reading of the same lines, and its labels of a few peaks.
    (void)symm_lines(cdr.lines);
    posi.NAT = 3;
    for (std::size_t i = 0; i < 3; ++i) posi.OCP[i] = 1.0f / static_cast<float>(i + 1);
    (void)peak_symbols();
    cdr = {};
  } else if (kind == "hkl") {
    const std::string file = fuzz::write_file(fuzz::scratch() / "FUZZ.HKL", text);
    std::vector<hkl_record> recs;
    (void)read_hkl(file, recs);
  } else if (kind == "asu") {
    const std::string file = fuzz::write_file(fuzz::scratch() / "ASU.HKL", text);
    std::vector<asu_line> lines;
    (void)read_asu_file(file, lines);
  } else if (kind == "pow") {
    const std::string file = fuzz::write_file(fuzz::scratch() / "FUZZ.POW", text);
    std::vector<pow_record> recs;
    (void)read_pow(file, recs);
  } else if (kind == "fas") {
    // P1 in a small cell: 12 x 8 x 4 points.
    reset_records();
    fill_sintab();
    sca.NSYM = 1;
    sca.IROT[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    cella.CELPAR = {4.0f, 2.6667f, 1.3333f, 90, 90, 90};
    (void)fuzz::write_file(fuzz::scratch() / "FUZZ.FAS", text);
    const std::string fou = (fuzz::scratch() / "FOU.TMP").string();
    std::remove(fou.c_str());
    (void)fft3d((fuzz::scratch() / "FUZZ").string(), fou);
    std::remove(fou.c_str());
  } else if (kind == "fou") {
    // Whatever bytes as the map of a 4 x 4 x 4 grid in P -1.
    reset_records();
    sca.NSYM = 1;
    sca.ICENT = 2;
    sca.IROT[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    cella.CELPAR = {4.0f, 4.0f, 4.0f, 90, 90, 90};
    srch.NX = srch.NY = srch.NZ = 4;
    srch.NCELL = 8;
    srch.EXFAC = 1.2f;
    srch.ROMAX = 1.0f;
    const std::string fou = fuzz::write_file(fuzz::scratch() / "FOU.TMP", text);
    int found = 0;
    (void)search(1, found, fou);
    (void)output((fuzz::scratch() / "FUZZ").string(), fou);
    std::remove(fou.c_str());
  }
  return 0;
}
