// no_user: a GUI back end with no user, for the fuzz targets that reach the
// kit's boxes and choosers: every box is confirmed, every chooser cancelled.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "kit/gui/backend.h"

namespace fuzz {

struct no_user : kit::gui::backend {
  kit::gui::size screen() override { return {1024, 768}; }
  void wait_events(bool) override {}
  int message_box(const kit::gui::box_request&) override { return 1; }
  std::optional<std::vector<std::string>> choose_files(const kit::gui::file_request&) override { return {}; }
  std::optional<std::string> choose_folder(const std::string&, const std::string&) override { return {}; }
  std::optional<int> choose_colour(int, const std::string&) override { return {}; }
  void show_help(const std::string&) override {}
};

}  // namespace fuzz
