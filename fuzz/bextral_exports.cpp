// Fuzz target: the files Bextral's program reads besides its input: the
// settings file bextral.ini ("ini"), a resolution file ("irf"), background
// points ("background") and the condensed results read back for the exports
// ("ucp"). The first line selects the reader.
#include <cstdint>
#include <string>

#include "base/paths.h"
#include "fuzz_input.h"
#include "indexing/dichotomy/bextral_subs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  const std::string kind(fuzz::first_line(text));
  auto f = bextral::new_bextral_front();
  f->interactive = false;
  f->sv.on_message = [](void*, std::string_view) {};
  f->now = [] { return kit::os::date_time{2026, 1, 2, 3, 4, 5, 0}; };
  const std::string base = (fuzz::scratch() / "run").string();
  const int length = static_cast<int>(base.size());
  if (kind == "ini") {
    f->setting_file_name = fuzz::write_file(fuzz::scratch() / "bextral.ini", text);
    bextral::lecture_bextral_ini(*f);
    (void)bextral::bextral_ini_text(*f);
  } else if (kind == "irf") {
    window_services::read_irf_lines(f->sv, split_lines(text));
    f->create_cry = 0;
    (void)bextral::fichier_pcr_text(*f, 0, -1);
  } else if (kind == "background") {
    fuzz::write_file(base + "_background.xy", text);
    bextral::get_background_points(*f, base, length);
    (void)bextral::fichier_pcr_text(*f, 1, 2);
  } else if (kind == "ucp") {
    fuzz::write_file(base + ".ucp", text);
    f->create_cry = 1;
    bextral::creation_fichiers_cry(*f, base, length);
  }
  return 0;
}
