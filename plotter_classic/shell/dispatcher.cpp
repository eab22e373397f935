/*
 * Routes command numbers to handlers held in one map, which is filled by the registration
 * functions on the first dispatch or lookup. A number must first pass the range table, and only
 * then is its handler looked up and called with the number itself, so one handler can serve
 * several commands. Numbers outside the table are either left to the kit, with result 0, or
 * answered with the not-implemented message.
 */
#include "plotter_classic/shell/dispatcher.h"

#include <map>

#include "kit/gui/realwin.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/fit_tof/tof_profile_fitting.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira {
namespace {
// The twelve ranges of command numbers, in the order they are tried.
constexpr int ranges[12][2] = {{101, 132}, {201, 219},  {302, 316},   {401, 417},   {501, 511},  {601, 626},
                               {701, 707}, {800, 820},  {901, 947},   {1001, 1005}, {1101, 1137}, {2001, 2020}};
// Numbers inside the ranges that have no handler.
constexpr int gaps[9] = {104, 117, 122, 129, 205, 409, 1129, 2018, 2019};

std::map<int, void (*)(int)>& handlers() {
  static std::map<int, void (*)(int)> h;
  return h;
}

// The commands of this program's command files, registered once.
void ensure_commands() {
  // The static's initialiser runs the whole chain once; the comma operator keeps the order, so a
  // later registration of the same number wins.
  static const bool done = (register_file_commands(), register_plot_commands(), treatment::register_treatment_commands(),
                             cryst_tools::register_cryst_tools_commands(), dialogs::register_dialog_commands(),
                             exports::register_export_commands(), launch::register_launch_commands(),
                             register_menu_commands(), true);
  (void)done;
}

bool in_ranges(int c) {
  for (const auto& r : ranges)
    if (c >= r[0] && c <= r[1]) {
      // A gap is refused even if a handler is set for it: 205 lies in 201 to 219, yet returns
      // false and ends at the message.
      for (int g : gaps)
        if (c == g) return false;
      return true;
    }
  return c >= 2031 && c <= 2033;
}
}  // namespace

bool realwin_knows_command(int command) { return (command & 16384) != 0; }

void command_not_implemented() {
  auto& p = vexmira_params;
  p.message_answer = kit::rw::message_box("Command not yet implemented", "default");
  if (p.log_file_on == 1) {
    write_log_file("=> WARNING: Command not yet implemented !");
    write_log_file(" ");
  }
}

bool has_handler(int command) {
  ensure_commands();
  return handlers().count(command) != 0;
}
// Must not call ensure_commands: registration itself passes through here, and re-entering that
// static's initialisation is undefined behaviour.
void set_handler(int command, void (*handler)(int)) { handlers()[command] = handler; }

int rw_control(int command, int, int, int) {
  ensure_commands();
  if (in_ranges(command)) {
    auto it = handlers().find(command);
    if (it != handlers().end())
      it->second(command);
    else
      command_not_implemented();   // a number of the menus' ranges that has no command
    return 1;
  }
  // Tested after the ranges, whose numbers all lie below 16384; 16389 (16384 + 5) returns 0 here.
  if (realwin_knows_command(command)) return 0;
  command_not_implemented();
  return 1;
}

}  // namespace vexmira
