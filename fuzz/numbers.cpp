// Fuzz target: numbers in text (getnum, getnum_std, list-directed lists) and
// the words of a line. Every line of the input is one text.
#include <array>
#include <string>

#include "base/fortran_read.h"
#include "fuzz_input.h"
#include "text/string_utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  while (!rest.empty()) {
    const std::string_view line = fuzz::first_line(rest);
    std::array<float, 20> reals{}, devs{};
    std::array<int, 20> ints{};
    int count = 0;
    getnum(line, reals, ints, count);
    getnum_std(line, reals, devs, count);
    std::array<text<10>, 8> words;
    getword(line, std::span<text<10>>(words), count);
    std::string s(line);
    cutst(s);
    (void)pack_string(line);
    std::array<double, 12> d{};
    (void)read_list_reals(line, d);
    (void)read_list_ints(line, ints);
    // Numbers written back: the texts of what was read.
    std::string out;
    setnum_std(reals[0], devs[0], out);
    (void)get_fraction_1dig(reals[1]);
    (void)get_fraction_2dig(reals[2]);
  }
  return 0;
}
