// Fuzz target: Quorbar's outside inputs. The first line chooses: "settings"
// reads the rest as the settings file (saved and read back, which must give
// the same fields and kept lines; a file that did not read is replaced on the
// exit question's Yes), anything else reads it as a control file for the mark
// of a job with its own data.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "kit/gui/backend.h"
#include "no_user.h"
#include "toolbar/quorbar_parameters.h"

namespace qp = quorbar_parameters;

namespace {
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::no_user user;  // the exit question on a file that did not read: Yes
  static const bool ready = (kit::gui::install_backend(&user), true);
  (void)ready;
  static const std::filesystem::path dir = fuzz::scratch();
  std::filesystem::current_path(dir);
  std::string_view text = fuzz::as_text(data, size);
  const std::string_view head = fuzz::first_line(text);
  qp::system_info sys;
  sys.home = dir.string();
  if (head == "settings") {
    std::ofstream(dir / ".quorbar_set", std::ios::binary) << text;
    qp::quorbar_parameters p, q;
    qp::load_settings(p, sys);
    std::filesystem::current_path(dir);  // a LastDirectory line may have moved it
    if (qp::save_settings(p, "")) {
      qp::load_settings(q, sys);
      std::filesystem::current_path(dir);
      if (q.editor_program != p.editor_program || q.refinement_program != p.refinement_program ||
          trimmed(q.console_prefix) != trimmed(p.console_prefix) || q.n_tools != p.n_tools ||
          q.kept_lines != p.kept_lines || !q.settings_unread.empty())
      {
        std::fprintf(stderr, "read back differs: [%s] [%s] [%s] [%s] [%s] [%s] %d %d\n", p.editor_program.c_str(),
                     q.editor_program.c_str(), p.refinement_program.c_str(), q.refinement_program.c_str(),
                     p.console_prefix.c_str(), q.console_prefix.c_str(), p.n_tools, q.n_tools);
        __builtin_trap();
      }
    }
  } else {
    std::ofstream(dir / "job.pcr", std::ios::binary) << text;
    (void)qp::marked_job((dir / "job.pcr").string());
  }
  return 0;
}
