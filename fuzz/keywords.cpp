// Fuzz target: keyword files. The input is written as a file, loaded whole and
// searched for the keywords the suite's programs use.
#include <array>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "text/string_utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::write_file(fuzz::scratch() / "keywords.txt", fuzz::as_text(data, size));
  int n = 0;
  number_lines(file, n);
  if (n <= 0) return 0;
  std::vector<std::string> lines(static_cast<std::size_t>(n));
  reading_lines(file, n, lines);
  static const char* const keys[] = {"cell", "spgr", "wave", "title", "atom", "kvec ", "c", ""};
  for (const char* key : keys) {
    int first = 1;
    std::array<float, 12> reals{}, devs{};
    std::array<int, 12> ints{};
    int count = 0;
    std::string text;
    read_key_str(lines, first, n, key, text);
    first = 1;
    read_key_strval(lines, first, n, key, text, reals, ints, count);
    first = 1;
    read_key_value(lines, first, n, key, reals, ints, count);
    first = 1;
    read_key_valuest(lines, first, n, key, reals, devs, count);
  }
  return 0;
}
