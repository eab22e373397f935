// pendrask_patterns: what the Patterns dialog's sub-dialogs share beyond their
// procedures (declared in pendrask_dialogs.h).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pendrask {

// A data-file name as typed: the name without its extension, and the
// extension from the last dot of the file name on (at most 6 characters);
// no extension when the file name has no dot (a dot in a folder name does
// not count).
struct data_file_name {
  std::string name;
  std::optional<std::string> extension;
};
data_file_name split_data_file(std::string_view text);

// The first of ".dat", ".csv", ".xrdml" for which <job code> + extension is a
// file; "" when none is.
std::string default_data_extension();

// The 22 profile values of a phase in a pattern that a resolution file
// replaces (value-block slots), cleared when a new job takes one.
inline constexpr int irf_profile_slots[] = {3,  4,  5,  14, 15, 16, 33, 34, 35, 36, 37,
                                            43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63};

}  // namespace pendrask
