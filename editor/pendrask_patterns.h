// pendrask_patterns: what the Patterns dialog's sub-dialogs share beyond their
// procedures (declared in pendrask_dialogs.h).
#pragma once
#include <array>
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

// The open-file dialog of the sub-dialogs (titled "Quorvel Input Files" when
// no title is given, starting from initial, the current folder left as it
// is): the name chosen, with ext appended when its file name has no dot;
// nullopt when cancelled.
std::optional<std::string> browse_input_file(std::string_view filter, std::string_view ext,
                                             std::string_view initial = {}, std::string_view title = {});

// A radio button (or list option) and the job value it stands for.
struct radio_value {
  int radio;
  int value;
};
// The radio of a value (0 none) and the value of a radio (none when the
// table does not hold it).
template <std::size_t N>
int radio_of(const std::array<radio_value, N>& t, int value) {
  for (const auto& r : t)
    if (r.value == value) return r.radio;
  return 0;
}
template <std::size_t N>
std::optional<int> value_of(const std::array<radio_value, N>& t, int radio) {
  for (const auto& r : t)
    if (r.radio == radio) return r.value;
  return std::nullopt;
}

// The 22 profile values of a phase in a pattern that a resolution file
// replaces (value-block slots), cleared when a new job takes one.
inline constexpr int irf_profile_slots[] = {3,  4,  5,  14, 15, 16, 33, 34, 35, 36, 37,
                                            43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63};

}  // namespace pendrask
