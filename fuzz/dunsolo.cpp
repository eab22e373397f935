// Fuzz target: the workbench's reader of Fourier control files (lee_datos),
// then its writer on the job read. Boxes the reader shows are answered at once.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.h"
#include "kit/gui/backend.h"
#include "map_workbench/dunsolo_operations.h"

const kit::res::embedded& dunsolo_resources();

namespace {

// A back end with no user: every box is confirmed, every chooser cancelled.
struct no_user : kit::gui::backend {
  kit::gui::size screen() override { return {1024, 768}; }
  void wait_events(bool) override {}
  int message_box(const kit::gui::box_request&) override { return 1; }
  std::optional<std::vector<std::string>> choose_files(const kit::gui::file_request&) override { return {}; }
  std::optional<std::string> choose_folder(const std::string&, const std::string&) override { return {}; }
  std::optional<int> choose_colour(int, const std::string&) override { return {}; }
  void show_help(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static no_user user;
  static const bool ready = [] {
    kit::gui::install_backend(&user);
    return kit::gui::start(dunsolo_resources());
  }();
  if (!ready) return 0;
  std::istringstream in{std::string(fuzz::as_text(data, size))};
  dunsolo::job = dunsolo::job_state{};
  dunsolo::lee_datos(in, "fuzz.inp");
  (void)dunsolo::control_lines(dunsolo::job);
  return 0;
}
