// Fuzz target: the input file of the representation analysis entered as
// Irvantex opens it (load_information: the file read into the job and shown
// in the dialog, on the kit's model back end, its boxes answered at once),
// then written back and read again. A file refused puts back the job shown
// before.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "irreps/irvanta_procedures.h"
#include "irreps/irvantex.h"
#include "kit/gui/backend.h"
#include "no_user.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ip = irvanta_procedures;
  static fuzz::no_user user;
  static ip::irvanta_parameters p;
  static const bool ready = [] {
    kit::gui::install_backend(&user);
    return ip::main_window(p);
  }();
  if (!ready) return 0;
  fuzz::write_file(fuzz::scratch() / "fuzz.smb", fuzz::as_text(data, size));
  ip::irvanta_parameters before;
  ip::init_values(before);
  before.title = "shown before";
  ip::init_values(p);
  p.path = (fuzz::scratch() / "fuzz").string();
  if (!ip::load_information(p, before)) {
    if (p.title.trimmed() != "shown before") __builtin_trap();
    return 0;
  }
  const std::string out = (fuzz::scratch() / "out.smb").string();
  std::string message;
  if (!ip::save_smb_file(out, p, message)) return 0;
  std::ifstream in(out);
  std::vector<std::string> again;
  for (std::string l; std::getline(in, l);) again.push_back(l);
  ip::irvanta_parameters q;
  ip::init_values(q);
  ip::read_smb_lines(again, q, message);
  return 0;
}
