// Fuzz target: the input file of the representation analysis as Irvantex reads
// it (read_smb_lines), then written back and read again.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "irreps/irvanta_procedures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  std::vector<std::string> lines;
  while (!text.empty()) lines.emplace_back(fuzz::first_line(text));
  namespace ip = irvanta_procedures;
  ip::irvanta_parameters p;
  ip::init_values(p);
  std::string message;
  if (!ip::read_smb_lines(lines, p, message)) return 0;
  const std::string out = (fuzz::scratch() / "fuzz.smb").string();
  if (!ip::save_smb_file(out, p, message)) return 0;
  std::ifstream in(out);
  std::vector<std::string> again;
  for (std::string l; std::getline(in, l);) again.push_back(l);
  ip::irvanta_parameters q;
  ip::init_values(q);
  ip::read_smb_lines(again, q, message);
  return 0;
}
