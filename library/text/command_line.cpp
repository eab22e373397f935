// command_line: argument access on the vector that main handed to init_command_line.
#include "text/command_line.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Program-wide state (not per thread: the command line belongs to the process).
std::vector<std::string> g_args;  // g_args[0]: program name; empty before init
constexpr std::size_t command_capacity = 2000;
constexpr std::size_t work_capacity = 1000;  // length asked for without a value
text<command_capacity> g_command;
int g_command_length = 0;
bool g_first_call = true;

// Copies s into dst[0..n) blank-padded or cut; returns the trimmed length of the copy.
int copy_out(char* dst, std::size_t n, std::string_view s) {
  assign_field(dst, n, s);
  return static_cast<int>(len_trim(std::string_view(dst, n)));
}

void build_command() {
  g_command.clear();
  g_command_length = 0;
  const int n = command_argument_count();
  for (int i = 1; i <= n; ++i) {
    // One blank after the trimmed end; the first argument starts in column 1.
    const std::size_t start = g_command_length == 0 ? 1 : static_cast<std::size_t>(g_command_length) + 2;
    if (start > command_capacity) break;
    const std::string& arg = g_args[static_cast<std::size_t>(i)];
    const std::size_t room = command_capacity - start + 1;
    const std::size_t k = std::min(room, arg.size());
    for (std::size_t j = 0; j < k; ++j) g_command[start - 1 + j] = arg[j];
    g_command_length = static_cast<int>(g_command.len_trim());
  }
}
}  // namespace

void init_command_line(int argc, const char* const* argv) {
  g_args.clear();
  for (int i = 0; i < argc; ++i) g_args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  g_first_call = true;
}

int command_argument_count() { return g_args.empty() ? 0 : static_cast<int>(g_args.size()) - 1; }

void get_command_argument(int number, char* value, std::size_t value_size, int* length, int* status) {
  int st = 0;
  if (number < 0) st = 1;
  else if (number > command_argument_count()) st = 2;
  if (st != 0) {
    if (value != nullptr) assign_field(value, value_size, "");
    if (length != nullptr) *length = 0;
    if (status != nullptr) *status = st;
    return;
  }
  // Argument 0 before init_command_line: a blank program name.
  const std::string_view arg =
      static_cast<std::size_t>(number) < g_args.size() ? std::string_view(g_args[static_cast<std::size_t>(number)])
                                                        : std::string_view();
  int len = 0;
  if (value != nullptr) {
    len = copy_out(value, value_size, arg);
  } else {
    len = static_cast<int>(len_trim(arg.substr(0, std::min(arg.size(), work_capacity))));
  }
  if (length != nullptr) *length = len;
  if (status != nullptr) *status = 0;
}

void get_command(char* command, std::size_t command_size, int* length, int* status) {
  if (g_first_call) {
    build_command();
    g_first_call = false;
  }
  if (command != nullptr) assign_field(command, command_size, g_command.view());
  if (length != nullptr) *length = g_command_length;
  if (status != nullptr) *status = 0;
}
