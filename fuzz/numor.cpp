// Fuzz target: numor (run) files and their compressed copies. The first line
// is "Z" for a compressed copy (the rest is then the .Z file), or the
// instrument ("j31", "j2", "j47"); the rest is the run file. The run read is
// listed and cut into frames.
#include <string>
#include <vector>

#include "base/units.h"
#include "fuzz_input.h"
#include "patterns/brenvik_instrm_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool sink = unit_open(42, "/dev/null", unit_mode::write);
  std::string_view body = fuzz::as_text(data, size);
  std::string instrument(fuzz::first_line(body));
  const bool packed = instrument == "Z";
  if (packed) {
    std::string out, why;
    (void)uncompress_lzw(body, out, &why);
    instrument = "j31";
  }
  if (instrument != "j2" && instrument != "j47") instrument = "j31";
  set_brenvik_data_directory(fuzz::scratch().string());
  set_instrm_directory(instrument);
  const int run = 1234;
  const std::string path = numor_path(run, instrument);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(path + ".Z", ec);
  fuzz::write_file(packed ? path + ".Z" : path, body);
  sxtal_numor num;
  read_sxtal_numor(run, instrument, num);
  if (!instrm_error && sink) {
    write_sxtal_numor(num, 42);
    set_default_instrument();
    matrix<float> image(Current_Instrm.np_horiz, Current_Instrm.np_vert, 0.0f);
    for (int layout = 1; layout <= 4; ++layout)
      get_single_frame_2d(1, layout, num, image.view(), layout == 2);
  }
  return 0;
}
