// orbst_dialogs: the refinement runs.
#include "plotter/orbst_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "plotter/orbst_format_files.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_param_global.h"
#include "plotter/orbst_win_root.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {

// Dialogs that run the refinement program, load its result, and change, delete, sort, show or
// animate the loaded profiles. They share the global state g, in which g.bas, g.add and
// g.profile_shown describe the same profile at the same index and number_of_profiles tells how
// many entries count. Profiles are numbered from 1 in grids and from 0 in the arrays. Most
// routines load a dialog, fill it, run a message loop, read the fields and then unload it. Where
// status and text are returned, status 0 means done, and text otherwise holds the reason.
auto& g = orbst_param_global;

// Falls back to "/" while no separator is set, so paths can be built and split in either case.
std::string sep() { return g.path_separator.blank() ? std::string("/") : std::string(g.path_separator.view()); }

// Gives the file name without its folders. A string with no separator comes back whole.
std::string after_separator(const std::string& s) {
  const std::size_t k = s.rfind(sep());
  return k == std::string::npos ? s : s.substr(k + sep().size());
}

// The control file asks for no data-file argument: "NPATT" in its first four
// lines, or a "!Job" line followed by a Job of 2 or 3 (either sign) in its
// first six.
bool without_data_argument(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < 4 && i < lines.size(); ++i)
    if (lines[i].find("NPATT") != std::string::npos) return true;
  // A "!Job" line and the line with its number are taken in one pass, so a heading on the sixth
  // line is still answered by the seventh. A heading at the end of the file has no number and ends
  // the search.
  std::size_t at = 0;
  for (int read = 0; read < 6 && at < lines.size(); ++read) {
    const std::string& s = lines[at++];
    if (s.find("!Job") == std::string::npos) continue;
    if (at >= lines.size()) break;
    int job = 0;
    // The number counts only when the list read succeeded; otherwise the search goes on with the
    // lines after it.
    if (read_list_ints(lines[at++], std::span<int>(&job, 1)) == list_status::ok && (job == 2 || job == -2 || job == 3 || job == -3))
      return true;
  }
  return false;
}

// Right-aligned in six places, in the Fortran manner: 42 gives four blanks and 42, while a number
// that needs seven places gives six asterisks.
std::string i6(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%6ld", v);
  std::string s(b);
  return s.size() > 6 ? std::string(6, '*') : s;
}

}  // namespace

// Chooses a control file, runs the program in its folder and loads the profile file it wrote.
// Status stays 2 when the run was given up, could not start, was stopped or found no free profile
// slot; it is 1 when the result could not be read and 0 when a profile was added.
void run_quorvel(int& status) {
  status = 2;
  gui::file_request r;
  r.filters = gui::parse_filters("Input PCR File|*.pcr;*.new|");
  r.must_exist = true;
  r.make_current = true;
  r.title = "Quorvel Program";
  r.initial = std::string(g.last_pcr_file.trimmed());
  const auto chosen = gui::choose_file(r);
  if (!chosen) return;
  const std::string control(trim_both(*chosen));
  const auto lines = read_text_lines(control);
  if (!lines) {
    error_message("Unable to read the control file:\r" + control + "\rQuorvel was not run");
    return;
  }
  const bool no_data = without_data_argument(*lines);
  // job.new goes over job.pcr; the job is the name before the extension (a
  // point in a folder's name is no extension).
  const std::string folder_part = control.substr(0, control.size() - after_separator(control).size());
  // The last point counts as the start of an extension only if it lies behind the folder part. For
  // "/runs.v2/job" the point is at 5 and the folder part is 9 long, so the job name stays whole.
  const std::size_t dot = control.rfind('.');
  std::string job = control;
  if (dot != std::string::npos && dot > 0 && dot >= folder_part.size()) {
    const std::string ext = control.substr(dot);
    if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
      const std::string pcr = control.substr(0, dot + 1) + "pcr";
      // An existing .pcr file is overwritten. If the copy fails the run is given up, since the
      // program would otherwise work on the older control file.
      if (!kit::os::copy_file(control, pcr, true)) {
        error_message("Unable to copy " + control + " to " + pcr + "\rQuorvel was not run");
        return;
      }
    }
    job = control.substr(0, dot);
  }
  std::string data;
  if (!no_data) {
    // A .dat file beside the job is preferred to an .int file, and the user is asked only when
    // neither exists. For the two found here the argument is the job name without extension, while
    // last_data_file keeps the full name.
    if (file_exists(job + ".dat")) {
      data = job;
      g.last_data_file = job + ".dat";
    } else if (file_exists(job + ".int")) {
      data = job;
      g.last_data_file = job + ".int";
    } else {
      gui::file_request d;
      d.filters = gui::parse_filters("Input DAT INT Files|*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|");
      d.must_exist = true;
      d.make_current = false;
      d.title = "Quorvel Program";
      d.initial = std::string(text<256>(g.last_data_file.str()).trimmed());
      const auto f = gui::choose_file(d);
      // Cancelling the data file ends the whole run with status still 2.
      if (!f) return;
      data = std::string(trim_both(*f));
      g.last_data_file = data;
    }
  }
  // The folder loses its closing separator, because the names below add it again. A control file
  // given without a folder belongs to the current directory.
  const std::string folder = folder_part.empty() ? kit::os::cwd() : folder_part.substr(0, folder_part.size() - sep().size());
  // The program is started in that folder, so the job is passed by its bare name.
  job = after_separator(job);
  data = after_separator(data);
  g.last_pcr_file = job + ".pcr";
  // The window form of the program takes job and data; the console form is
  // started through the console prefix and ends with "lprompt".
  std::vector<std::string> argv;
  const std::string program(g.refinement_program.trimmed());
  // A name beginning with "w" is taken as the window form. The same test is repeated for the
  // closing argument, and the two have to agree.
  if (program.empty() || program[0] != 'w') {
    // The prefix is split into words, so a terminal command with its own options becomes separate
    // arguments in front of the program.
    for (const std::string& w : kit::os::split_command_line(std::string(g.console_prefix.trimmed()))) argv.push_back(w);
  }
  argv.push_back(suite_program(program));
  argv.push_back(job);
  if (!data.empty()) argv.push_back(data);
  if (program.empty() || program[0] != 'w') argv.emplace_back("lprompt");
  // The run waits in the running box; a stop puts the job's files back as
  // they were and reads nothing.
  kit::front_end::run_request run;
  run.argv = argv;
  run.dir = folder;
  if (const gui::window_rec* main = gui::window(0)) run.box_title = main->spec.title;
  for (const char* ext : {".prf", ".pcr", ".out", ".sum"}) {
    std::string name = folder + sep() + job + ext;
    // If a result file already exists in another letter case, its real name is recorded, so that
    // the stop handling works on that file.
    if (auto f = find_file_any_case(name)) name = *f;
    run.results.push_back(name);
  }
  run.own_start_box = true;
  const kit::front_end::run_result started = kit::front_end::run_console_program(run);
  if (!started.started) {
    error_message(kit::front_end::not_installed_text(argv[0], started.error) + " (setting refinement_program)");
    return;
  }
  // Returning here leaves the profile list unchanged, as status 2 says.
  if (started.stopped) return;
  std::string message;
  // The new profile goes into the first slot after those in use, at index n - 1. The count is
  // raised only after a successful read, so a failed read leaves the slot outside the list.
  const int n = g.number_of_profiles + 1;
  if (n > MAX_PROFILES) {
    error_message("The maximum number of profiles has been attained!");
    return;
  }
  // The profile file of the job, else that of its first pattern; either in
  // any letter case (the program may write job.PRF).
  std::string prf = folder + sep() + job + ".prf";
  if (auto f = find_file_any_case(prf)) prf = *f;
  else if (auto f1 = find_file_any_case(folder + sep() + job + "_1.prf")) prf = *f1;
  int error = 1;
  read_format_prf(prf, g.bas[static_cast<std::size_t>(n - 1)], g.add[static_cast<std::size_t>(n - 1)], error, message);
  if (error == 0) {
    g.number_of_profiles = n;
    status = 0;
    return;
  }
  // The reader's message is turned into a short one: the prefix "ERROR 00" means that the file is
  // missing, a text with ", not a file" is shown as it is, and anything else counts as an unknown
  // format.
  error_message(message.rfind("ERROR 00", 0) == 0                  ? "PRF File not found"
                : message.find(", not a file") != std::string::npos ? message
                                                                    : "Unknown PRF Format");
  status = 1;
}

// Collects the arguments for a "cyc" run but starts nothing. The result comes back twice, as one
// text line and, if argv is not null, as separate words. On cancel, arguments and argv keep what
// the caller put in them.
void run_zqpcyc(std::string& arguments, int& status, std::string& text, std::vector<std::string>* argv) {
  gui::load_dialog(151);
  gui::show_dialog(151, gui::show_mode::own_loop);
  status = 1;
  text = "Cancelled";
  for (;;) {
    const gui::msg m = gui::wait_message();
    // This loop takes the place of the main one, so it must redraw the plot itself when the main
    // window is uncovered.
    if (m.kind == gui::msg_kind::expose && m.source == 0) {
      plot_expose();
      continue;
    }
    if (m.source != 151) continue;
    if (m.kind == gui::msg_kind::close_request) break;
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == 1400) {
      gui::file_request r;
      r.filters = gui::parse_filters("Input PCR File (*.pcr)|*.pcr|");
      r.must_exist = true;
      r.title = "Select PCR file";
      if (auto f = gui::choose_file(r)) {
        std::string name = *f;
        // The program wants the job name without an extension, so the chosen file is cut at its
        // last point before it is shown.
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
        gui::put_text(151, 1326, trim_both(name));
      }
      continue;
    }
    if (m.v1 != 1) continue;
    // Each append trims what was built before it.
    const auto append = [&arguments](std::string_view s) {
      arguments = std::string(trim_right(arguments)) + std::string(s);
    };
    const std::string job(trim_both(gui::get_text(151, 1326).substr(0, 200)));
    const std::string code(trim_both(gui::get_text(151, 1407)));
    // An empty or unreadable number counts as 0.
    const long first = gui::get_integer(151, 1401).value_or(0), last = gui::get_integer(151, 1402).value_or(0);
    arguments = "cyc";
    append(" " + job);
    append(" " + code);
    append(" " + i6(first));
    append(" " + i6(last));
    std::vector<std::string> words = {"cyc"};
    // Empty words are left out, so the list matches the words of the text line, where an empty
    // part leaves no trace either.
    if (!job.empty()) words.push_back(job);
    if (!code.empty()) words.push_back(code);
    words.push_back(std::to_string(first));
    words.push_back(std::to_string(last));
    // The order of the four boxes is the order of the Y and N answers in the result.
    for (const int box : {1403, 1404, 1405, 1406}) {
      const bool on = gui::get_check(151, box);
      append(on ? " Y" : " N");
      words.emplace_back(on ? "Y" : "N");
    }
    // The limit applies to the text line; the separate words are passed on in full.
    if (arguments.size() > 250) arguments.resize(250);
    if (argv != nullptr) *argv = words;
    status = 0;
    text.clear();
    break;
  }
  gui::unload_dialog(151);
}

// ==== THE EXCLUDED REGIONS ====

namespace {

template <class T>
std::string field(std::string_view layout, T v) {
  // Just the closing line end is removed. Blanks stay, because some callers need the fixed width;
  // the others add rtrim.
  std::string t = ffmt(layout, v);
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}
std::string rtrim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}


// True only for the first button, so closing the box any other way counts as a refusal.
bool ok_cancel(const std::string& text, const std::string& title) {
  gui::box_request b;
  b.buttons = gui::box_buttons::ok_cancel;
  b.icon = gui::box_icon::question;
  b.text = text;
  b.title = title;
  return gui::message_box(b) == 1;
}

// A grid of the loaded profiles: number, file, type, an unticked box.
void fill_profile_grid(int dlg, int grid, bool lock_refinement) {
  // Columns 1 and 2 are for reading and column 3 carries the tick. With lock_refinement, rows of
  // type PRF or MONO cannot be ticked by hand.
  const int n = g.number_of_profiles;
  gui::grid_rows(dlg, grid, n);
  gui::column_read_only(dlg, grid, 1, true);
  gui::column_read_only(dlg, grid, 2, true);
  for (int i = 1; i <= n; ++i) {
    const typeadd& a = g.add[static_cast<std::size_t>(i - 1)];
    gui::grid_row_label(dlg, grid, i, field("(i4)", i));
    gui::put_cell_text(dlg, grid, 1, i, a.file_name.trimmed());
    gui::put_cell_text(dlg, grid, 2, i, a.profile_type.trimmed());
    gui::put_cell_check(dlg, grid, 3, i, false);
    const std::string_view k = a.profile_type.trimmed();
    if (lock_refinement && (k == "PRF" || k == "MONO")) gui::cell_read_only(dlg, grid, 3, i, true);
  }
}
// The same test as in fill_profile_grid. It is needed again when ticks are set by the select
// button and when they are read, so the two places must name the same types.
bool locked_row(int i) {
  const std::string_view k = g.add[static_cast<std::size_t>(i - 1)].profile_type.trimmed();
  return k == "PRF" || k == "MONO";
}

}  // namespace

// Adds one X range to the ticked profiles. The limits may come in either order and are swapped for
// the opening values, but what the user then types must have the lower value first. An error is
// returned in text after the dialog closes, for the caller to show.
void insert_exclreg(float lo, float hi, int& status, std::string& text) {
  constexpr int dlg = 121, grid = 1228;
  if (lo > hi) std::swap(lo, hi);
  gui::load_dialog(dlg);
  gui::put_real(dlg, 1225, lo);
  gui::put_real(dlg, 1224, hi);
  fill_profile_grid(dlg, grid, false);
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  // Cancelled is the result from the start, so every way out of the loop that sets nothing else
  // reports it.
  status = 1;
  text = "Cancelled";
  const int n = g.number_of_profiles;
  dialog_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind != gui::msg_kind::button) return true;
    switch (m.v1) {
      case 1332: case 1333:
        // Button 1332 ticks all rows and 1333 clears them.
        for (int i = 1; i <= n; ++i) gui::put_cell_check(dlg, grid, 3, i, m.v1 == 1332);
        return true;
      case 2: return false;
      case 1: break;
      default: return true;
    }
    const float from = static_cast<float>(gui::get_real(dlg, 1225).value_or(0.0));
    const float to = static_cast<float>(gui::get_real(dlg, 1224).value_or(0.0));
    // Equal limits are refused too, so a region has a width greater than zero. Empty fields read
    // as 0, and two empty ones end here.
    if (from >= to) {
      text = "ERROR: minimal X value >= maximal X value";
      return false;
    }
    std::vector<int> ticked;
    for (int i = 1; i <= n; ++i)
      if (gui::get_cell_check(dlg, grid, 3, i)) ticked.push_back(i);
    if (ticked.empty()) {
      text = "ERROR: No profile selected to add excluded region";
      return false;
    }
    for (const int i : ticked) {
      typeadd& a = g.add[static_cast<std::size_t>(i - 1)];
      // A profile holds ten regions at most. A full one gets a message and is passed over while
      // the other ticked profiles still receive the region, and status becomes 0 in both cases.
      if (a.nexcl < 10) {
        a.excl_min[a.nexcl] = from;
        a.excl_max[a.nexcl] = to;
        ++a.nexcl;
      } else {
        error_message("Profile No " + rtrim(field("(i5)", i)) + " has too many Excluded Regions");
      }
    }
    status = 0;
    text.clear();
    return false;
  });
  gui::unload_dialog(dlg);
}

void admin_exclreg_loadtree() {
  constexpr int dlg = 110, tree = 1319;
  gui::clear_field(dlg, tree);
  for (int i = 1; i <= g.number_of_profiles; ++i) {
    const typeadd& a = g.add[static_cast<std::size_t>(i - 1)];
    // Tree entries are numbered 100 times the profile plus the region, so region 2 of profile 3 is
    // 302 under parent 300. admin_exclreg takes the numbers apart in the same way.
    gui::tree_insert(dlg, tree, 100 * i, 0, a.file_name.trimmed());
    if (a.nexcl <= 0) {
      // This line uses the number of a first region although there is none. The delete command
      // checks nexcl first and so does nothing on it.
      gui::tree_insert(dlg, tree, 100 * i + 1, 100 * i, "No excluded regions");
      continue;
    }
    for (int j = 1; j <= a.nexcl && j <= 10; ++j) {
      // Built in fixed-width pieces so that the columns line up: the number in two places inside
      // brackets, then both limits with four decimals and a slash between them.
      std::string label = "(";
      label = rtrim(label) + field("(i2)", j);
      label = rtrim(label) + ")";
      label = rtrim(label) + field("(f12.4)", a.excl_min[j - 1]);
      label = rtrim(label) + " /";
      label = rtrim(label) + field("(f12.4)", a.excl_max[j - 1]);
      gui::tree_insert(dlg, tree, 100 * i + j, 100 * i, label);
    }
  }
}

void admin_exclreg() {
  constexpr int dlg = 110, tree = 1319;
  gui::load_dialog(dlg);
  admin_exclreg_loadtree();
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  // After a change both the tree and the plot are out of date, so they are renewed together.
  auto refill = [] {
    admin_exclreg_loadtree();
    plot_redraw();
  };
  auto clear_regions = [](typeadd& a) {
    a.nexcl = 0;
    a.excl_min.fill(0);
    a.excl_max.fill(0);
  };
  dialog_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind != gui::msg_kind::button) return true;
    switch (m.v1) {
      case 1: case 2: return false;
      case 1324: {
        int status = 1;
        std::string text;
        // The insert dialog opens with both limits at 0 and runs its own loop inside this one. A
        // plain cancel stays silent; another reason is shown as an error.
        insert_exclreg(0, 0, status, text);
        if (status == 0) refill();
        else if (rtrim(text) != "Cancelled") error_message(text);
        return true;
      }
      case 1322: {
        const int id = gui::tree_selected(dlg, tree);
        if (id < 100) return true;
        // Number 302 gives profile 3 and region 2, and 300 gives region 0, which stands for the
        // whole profile. Numbers below 100 mean that no entry is selected.
        const int n = id / 100, k = id - 100 * n;
        if (n > g.number_of_profiles) return true;
        typeadd& a = g.add[static_cast<std::size_t>(n - 1)];
        if (a.nexcl == 0) return true;
        const std::string name(a.file_name.trimmed());
        if (k == 0) {
          if (!ok_cancel("Do you want to delete ALL excluded regions\rof profile: " + name + " ?", "Confirmation....")) return true;
          clear_regions(a);
        } else {
          if (k > a.nexcl) return true;
          if (!ok_cancel("Do you want to delete the excluded region\rNo " + field("(i3)", k) + " of profile: " + name + " ?",
                         "Confirmation...."))
            return true;
          // The regions behind the deleted one move down by one, so the valid ones stay in front
          // without a gap. The old last entry keeps its values, but nexcl no longer counts it.
          for (int j = k; j < a.nexcl; ++j) {
            a.excl_min[j - 1] = a.excl_min[j];
            a.excl_max[j - 1] = a.excl_max[j];
          }
          --a.nexcl;
        }
        refill();
        return true;
      }
      case 1323:
        if (!ok_cancel("Do you want to delete ALL excluded regions\rof ALL profiles?", "Confirmation....")) return true;
        for (int i = 0; i < g.number_of_profiles; ++i) clear_regions(g.add[static_cast<std::size_t>(i)]);
        refill();
        return true;
      default: return true;
    }
  });
  gui::unload_dialog(dlg);
}

// ==== OFFSET, SCALING, SHIFT AND NORMALISATION ====

namespace {

// What differs between the offset and the two scaling dialogs: the numbers of the dialog, its grid
// and its manual box, the value fields in the order apply expects them, and the words for the
// message when nothing is selected.
struct selection_dialog {
  int dlg, grid, manual_box;
  std::vector<int> values;     // the value fields
  const char* what;            // "offset/align", "scaling X", "scaling Y"
};

// The common frame; apply gets the values read when the manual box is off
// and returns "" when done, else a refusal shown while the dialog stays.
template <class F>
void run_selection_dialog(const selection_dialog& d, int& manual, std::vector<int>& selected, int& status,
                          std::string& text, F apply) {
  // The dialog starts with the manual box ticked, so the value fields are disabled to match. The
  // two must be changed together.
  manual = 1;
  gui::load_dialog(d.dlg);
  fill_profile_grid(d.dlg, d.grid, true);
  gui::put_check(d.dlg, d.manual_box, true);
  for (const int f : d.values) gui::put_state(d.dlg, f, gui::field_state::disabled);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  gui::show_dialog(d.dlg, gui::show_mode::own_loop);
  status = 1;
  text = "Cancelled";
  const int n = g.number_of_profiles;
  dialog_loop(d.dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind == gui::msg_kind::field_changed) {
      // Either number of the message may be the manual box, depending on whether the user entered
      // or left it. The box is read afresh and the fields follow it.
      if (m.v1 == d.manual_box || m.v2 == d.manual_box) {
        manual = gui::get_check(d.dlg, d.manual_box) ? 1 : 0;
        for (const int f : d.values)
          gui::put_state(d.dlg, f, manual != 0 ? gui::field_state::disabled : gui::field_state::enabled);
      }
      return true;
    }
    if (m.kind != gui::msg_kind::button) return true;
    switch (m.v1) {
      case 1332: case 1333:
        // Ticking all rows passes over the locked ones, while clearing touches every row.
        for (int i = 1; i <= n; ++i)
          if (m.v1 == 1333 || !locked_row(i)) gui::put_cell_check(d.dlg, d.grid, 3, i, m.v1 == 1332);
        return true;
      case 2: return false;
      case 1: break;
      default: return true;
    }
    // One entry per loaded profile, 1 for selected and 0 for not, in the order of the profile
    // list. Locked rows stay 0 even if they carry a tick.
    selected.assign(static_cast<std::size_t>(n), 0);
    bool any = false;
    for (int i = 1; i <= n; ++i)
      if (!locked_row(i) && gui::get_cell_check(d.dlg, d.grid, 3, i)) selected[static_cast<std::size_t>(i - 1)] = 1, any = true;
    if (!any) {
      text = std::string("No files have been selected for ") + d.what + ". Operation cancelled";
      return false;
    }
    // In manual mode the profiles are not changed here: the caller gets status 0 together with
    // manual = 1 and the selection.
    if (manual == 1) {
      status = 0;
      text.clear();
      return false;
    }
    std::vector<double> v;
    // The values are passed on in the order of d.values, with 0 for an empty field.
    for (const int f : d.values) v.push_back(gui::get_real(d.dlg, f).value_or(0.0));
    // A refusal keeps the dialog open so that the values can be corrected. An empty answer means
    // that the profiles have been changed.
    const std::string refused = apply(v, selected);
    if (!refused.empty()) {
      error_message(refused);
      return true;
    }
    status = 0;
    text.clear();
    return false;
  });
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(d.dlg);
}

// x -> a x + b with the factors in double, stored in single precision.
float mapped(double a, double b, float x) { return static_cast<float>(a * static_cast<double>(x) + b); }

// The reference r stays where it is and the present value p moves to q. With r = 10, p = 20 and q
// = 30 the factors are a = 2 and b = -10, so 10 stays 10 and 20 becomes 30.
std::string scaling_apply(int axis, const std::vector<double>& v, const std::vector<int>& selected) {
  const double r = v[0], p = v[1], q = v[2];
  // Equal values would make the divisor p - r zero, so this must be tested before the factors are
  // computed.
  if (p == r)
    return std::string("ERROR: Present ") + (axis == 0 ? "X" : "Y") + " value equal to the " + (axis == 0 ? "X" : "Y") +
           " reference: no scaling is defined";
  const double a = (q - r) / (p - r), b = r * (p - q) / (p - r);
  for (int i = 0; i < g.number_of_profiles; ++i) {
    if (selected[static_cast<std::size_t>(i)] != 1) continue;
    typebas& t = g.bas[static_cast<std::size_t>(i)];
    typeadd& e = g.add[static_cast<std::size_t>(i)];
    std::vector<float>& w = axis == 0 ? t.x : t.y;
    // Limited by both the point count and the real length of the array, so a count that is too
    // large cannot run past the end.
    for (int k = 0; k < t.npts && k < static_cast<int>(w.size()); ++k) w[k] = mapped(a, b, w[k]);
    if (axis == 0) {
      t.xmin = mapped(a, b, t.xmin);
      t.xmax = mapped(a, b, t.xmax);
      // Excluded regions are X ranges and have to move with the X scale to stay on the same
      // points. Scaling Y leaves them alone.
      for (int k = 0; k < e.nexcl && k < 10; ++k) {
        e.excl_min[k] = mapped(a, b, e.excl_min[k]);
        e.excl_max[k] = mapped(a, b, e.excl_max[k]);
      }
    } else {
      t.ymin = mapped(a, b, t.ymin);
      t.ymax = mapped(a, b, t.ymax);
    }
  }
  return {};
}


}  // namespace

// Adds one X and one Y offset to the selected profiles. The stored limits move by the same
// amounts, so no new search for the extremes is needed, and the excluded regions follow in X. This
// operation refuses no value.
void offset_align_profiles(int& manual, std::vector<int>& selected, int& status, std::string& text) {
  run_selection_dialog({105, 1340, 1343, {1341, 1342}, "offset/align"}, manual, selected, status, text,
                       [](const std::vector<double>& v, const std::vector<int>& sel) {
                         const float dx = static_cast<float>(v[0]), dy = static_cast<float>(v[1]);
                         for (int i = 0; i < g.number_of_profiles; ++i) {
                           if (sel[static_cast<std::size_t>(i)] != 1) continue;
                           typebas& t = g.bas[static_cast<std::size_t>(i)];
                           typeadd& e = g.add[static_cast<std::size_t>(i)];
                           for (int k = 0; k < t.npts && k < static_cast<int>(t.x.size()); ++k) t.x[k] += dx;
                           for (int k = 0; k < t.npts && k < static_cast<int>(t.y.size()); ++k) t.y[k] += dy;
                           t.xmin += dx, t.xmax += dx, t.ymin += dy, t.ymax += dy;
                           for (int k = 0; k < e.nexcl && k < 10; ++k) e.excl_min[k] += dx, e.excl_max[k] += dx;
                         }
                         return std::string();
                       });
}

// The three value fields are, in order, the reference, the present value and the value wanted, as
// scaling_apply reads them.
void scalingx_profiles(int& manual, std::vector<int>& selected, int& status, std::string& text) {
  run_selection_dialog({154, 1416, 1417, {1418, 1419, 1420}, "scaling X"}, manual, selected, status, text,
                       [](const std::vector<double>& v, const std::vector<int>& sel) { return scaling_apply(0, v, sel); });
}

// Here the manual box has a lower number than the grid, the reverse of the X dialog, so the two
// lists of numbers cannot be derived from each other.
void scalingy_profiles(int& manual, std::vector<int>& selected, int& status, std::string& text) {
  run_selection_dialog({152, 1412, 1411, {1413, 1414, 1415}, "scaling Y"}, manual, selected, status, text,
                       [](const std::vector<double>& v, const std::vector<int>& sel) { return scaling_apply(1, v, sel); });
}

// Spreads the profiles out by a step that grows with their place in the list. The stored last
// shift is what is already in the data, so a new value replaces the old one instead of adding to
// it, and entering 0 brings the profiles back.
void shift_profiles(int& status, std::string& text) {
  constexpr int dlg = 143;
  status = 1;
  if (g.prf_loaded != 0) {
    text = "Profile PRF in memory. Operation not permitted";
    return;
  }
  gui::load_dialog(dlg);
  // Both pairs of fields start with the present shift, but only 1334 and 1335 are read back.
  gui::put_real(dlg, 1334, g.last_shift_x);
  gui::put_real(dlg, 1336, g.last_shift_x);
  gui::put_real(dlg, 1335, g.last_shift_y);
  gui::put_real(dlg, 1337, g.last_shift_y);
  const int b = gui::show_dialog(dlg, gui::show_mode::modal);
  text = "Cancelled";
  if (b == 1) {
    // An empty field falls back to the present shift, which leaves that axis unchanged.
    const float nx = static_cast<float>(gui::get_real(dlg, 1334).value_or(g.last_shift_x));
    const float ny = static_cast<float>(gui::get_real(dlg, 1335).value_or(g.last_shift_y));
    for (int i = 0; i < g.number_of_profiles; ++i) {
      const float k = static_cast<float>(i);
      // Only the difference to the present shift is added. Going from 0.1 to 0.3 moves the fourth
      // profile, i = 3, by 0.6 to a total of 0.9, while the first one has factor 0 and stays in
      // place.
      const float dx = (nx - g.last_shift_x) * k, dy = (ny - g.last_shift_y) * k;
      typebas& t = g.bas[static_cast<std::size_t>(i)];
      typeadd& e = g.add[static_cast<std::size_t>(i)];
      for (int j = 0; j < t.npts && j < static_cast<int>(t.x.size()); ++j) t.x[j] += dx;
      for (int j = 0; j < t.npts && j < static_cast<int>(t.y.size()); ++j) t.y[j] += dy;
      for (int j = 0; j < e.nexcl && j < 10; ++j) e.excl_min[j] += dx, e.excl_max[j] += dx;
      profile_ranges(t);
    }
    // Has to be stored after the loop, which still needs the old values, and must match what the
    // data now contain or the next shift starts from a wrong base.
    g.last_shift_x = nx;
    g.last_shift_y = ny;
    status = 0;
    text.clear();
  }
  gui::unload_dialog(dlg);
}

// Rescales the intensities to a common monitor. The checks run over all profiles before the dialog
// opens, so a bad monitor in one of them leaves every profile unchanged.
void normalize_profiles(int& status, std::string& text) {
  constexpr int dlg = 146;
  status = 1;
  if (g.prf_loaded != 0) {
    text = "Profile PRF in memory. Operation not permitted";
    return;
  }
  if (g.profiles_uniform == 0) {
    text = "Normalization impossible: non-uniform profiles";
    return;
  }
  double sum = 0;
  for (int i = 0; i < g.number_of_profiles; ++i) {
    const float mon = g.bas[static_cast<std::size_t>(i)].monitor;
    // Written as a negation so that a monitor that is not a number is refused as well. It also
    // keeps the later division away from zero.
    if (!(mon >= 1)) {
      text = "Normalization impossible: some profile has no valid monitor";
      return;
    }
    sum += mon;
  }
  // The average is the value offered to the user; the test avoids dividing by zero when no profile
  // is loaded.
  double average = g.number_of_profiles > 0 ? sum / g.number_of_profiles : 1.0;
  if (average < 1) average = 1;
  gui::load_dialog(dlg);
  gui::put_real(dlg, 1345, static_cast<float>(average));
  gui::put_real(dlg, 1346, 0.0f);
  const int b = gui::show_dialog(dlg, gui::show_mode::modal);
  text = "Cancelled";
  if (b == 1) {
    double m = gui::get_real(dlg, 1346).value_or(0.0);
    // The second field starts at 0, and anything below 1 there means that the average is used.
    if (m < 1) m = average;
    for (int i = 0; i < g.number_of_profiles; ++i) {
      typebas& t = g.bas[static_cast<std::size_t>(i)];
      const double mon = t.monitor;
      // With monitors 1000 and 3000 the average is 2000, so an intensity of 50 in the first
      // profile becomes 100 and 60 in the second becomes 40.
      for (int j = 0; j < t.npts && j < static_cast<int>(t.y.size()); ++j)
        t.y[j] = static_cast<float>(m * static_cast<double>(t.y[j]) / mon);
      // Starting from the largest and smallest possible values makes the first point set both
      // limits. They are searched anew because the intensities have just changed.
      float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
      for (int j = 0; j < t.npts && j < static_cast<int>(t.y.size()); ++j) lo = std::min(lo, t.y[j]), hi = std::max(hi, t.y[j]);
      t.ymin = lo, t.ymax = hi;
      // The profile now holds counts of that monitor.
      t.monitor = static_cast<float>(m);
    }
    status = 0;
    text.clear();
  }
  gui::unload_dialog(dlg);
}

}  // namespace vexmira2006

// ==== THE PROFILE LIST ====

namespace vexmira2006 {

// The user ticks profiles and confirms; the list is changed only after the dialog is unloaded. An
// empty chosen list stands for no deletion, so each way out without a confirmed choice has to
// leave it empty.
void deleteprofile() {
  constexpr int dlg = 138, grid = 1220;
  const int n = g.number_of_profiles;
  if (n <= 0) return;
  gui::load_dialog(dlg);
  gui::grid_rows(dlg, grid, n);
  for (int i = 1; i <= n; ++i) {
    const typeadd& a = g.add[static_cast<std::size_t>(i - 1)];
    const typebas& b = g.bas[static_cast<std::size_t>(i - 1)];
    gui::grid_row_label(dlg, grid, i, rtrim(field("(i4)", i)));
    gui::put_cell_text(dlg, grid, 1, i, a.file_name.trimmed());
    gui::put_cell_check(dlg, grid, 2, i, false);
    gui::put_cell_text(dlg, grid, 3, i, a.profile_type.view());
    gui::put_cell_text(dlg, grid, 4, i, b.scat_var.view());
    gui::put_cell_text(dlg, grid, 5, i, b.title.view());
  }
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  std::vector<bool> chosen;
  dialog_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind != gui::msg_kind::button) return true;
    switch (m.v1) {
      case 1409: case 1410:
        for (int i = 1; i <= n; ++i) gui::put_cell_check(dlg, grid, 2, i, m.v1 == 1409);
        return true;
      case 2: return false;
      case 1: break;
      default: return true;
    }
    chosen.assign(static_cast<std::size_t>(n), false);
    std::string names;
    bool any = false;
    for (int i = 1; i <= n; ++i)
      if (gui::get_cell_check(dlg, grid, 2, i)) {
        chosen[static_cast<std::size_t>(i - 1)] = any = true;
        names += std::string(g.add[static_cast<std::size_t>(i - 1)].file_name.trimmed()) + "\r";
      }
    // OK without any tick closes the dialog and acts like a cancel.
    if (!any) {
      chosen.clear();
      return false;
    }
    // Keeps the message box to a manageable length. The cut affects only the names shown, not
    // which profiles are deleted.
    if (names.size() > 460) names.resize(460);
    gui::box_request q;
    q.buttons = gui::box_buttons::yes_no;
    q.icon = gui::box_icon::exclamation;
    // The second button, the refusal, is preselected, so a hasty Enter deletes nothing.
    q.default_button = 2;
    q.title = "Warning";
    q.text = "The following profiles will be delete:\r\r" + names + "\rAre you sure?";
    if (gui::message_box(q) != 1) {
      // Answering no goes back to the grid with its ticks. The list is cleared because closing the
      // dialog afterwards would otherwise still delete.
      chosen.clear();
      return true;
    }
    return false;
  });
  gui::unload_dialog(dlg);
  if (chosen.empty()) return;
  const int removed = static_cast<int>(std::count(chosen.begin(), chosen.end(), true));
  // With nothing left, the whole state is initialised again instead of being reordered.
  if (removed == n) {
    init_val();
    set_mode_none();
    return;
  }
  // The chosen profiles to the end, the others in their order.
  std::vector<int> perm(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i;
  // A stable partition keeps the remaining profiles in their order. Deleting the second of four
  // gives 0, 2, 3, 1.
  std::stable_partition(perm.begin(), perm.end(), [&](int i) { return !chosen[static_cast<std::size_t>(i)]; });
  const int prf_before = g.prf_index;
  // Tested before the reordering, because chosen refers to the old positions. The index counts
  // from 1, and a value out of range means that no such profile is affected.
  const bool prf_removed = prf_before >= 1 && prf_before <= n && chosen[static_cast<std::size_t>(prf_before - 1)];
  reorder_profiles(perm);
  g.number_of_profiles = n - removed;
  // The deleted profiles now lie behind the shortened list. Their slots are emptied and set to
  // shown, so that a profile loaded there later starts clean and visible.
  for (int i = g.number_of_profiles; i < n; ++i) {
    flush_typebas(g.bas[static_cast<std::size_t>(i)]);
    flush_typeadd(g.add[static_cast<std::size_t>(i)]);
    g.profile_shown[static_cast<std::size_t>(i)] = 1;
  }
  if (prf_removed) g.prf_index = 0, g.prf_loaded = 0;
}

// Writes the grid from the profiles in their present order. custom must hold at least n values,
// one for each row.
void sortprofile_refresh(const std::vector<float>& custom, int n) {
  constexpr int dlg = 142, grid = 1290;
  gui::grid_rows(dlg, grid, n);
  for (int i = 1; i <= n; ++i) {
    const typebas& b = g.bas[static_cast<std::size_t>(i - 1)];
    gui::grid_row_label(dlg, grid, i, rtrim(field("(i4)", i)));
    gui::put_cell_text(dlg, grid, 1, i, g.add[static_cast<std::size_t>(i - 1)].file_name.trimmed());
    gui::put_cell_text(dlg, grid, 2, i, b.title.trimmed());
    gui::put_cell_real(dlg, grid, 3, i, b.t_sample);
    gui::put_cell_real(dlg, grid, 4, i, custom[static_cast<std::size_t>(i - 1)]);
  }
}

void sortprofile_config() {
  constexpr int dlg = 142, grid = 1290;
  const int n = g.number_of_profiles;
  std::vector<float> custom(static_cast<std::size_t>(n));
  // The custom column starts as 1 to n, so the user can change single numbers to get a new order.
  for (int i = 0; i < n; ++i) custom[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  gui::load_dialog(dlg);
  sortprofile_refresh(custom, n);
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  dialog_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind != gui::msg_kind::button) return true;
    // Both buttons just close the dialog. Sorting takes effect when button 1320 is pressed, and
    // leaving does not take it back.
    if (m.v1 == 1 || m.v1 == 2) return false;
    if (m.v1 != 1320) return true;
    // Column 4 holds the custom numbers and column 3 the sample temperature field; button 1023
    // chooses the former. The keys come from the grid, so values edited there count, and an empty
    // cell counts as 0.
    const int column = gui::get_radio(dlg, 1020) == 1023 ? 4 : 3;
    const int order = gui::get_radio(dlg, 1229) == 1291 ? 2 : 1;
    std::vector<float> keys(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
      keys[static_cast<std::size_t>(i - 1)] = static_cast<float>(gui::get_cell_real(dlg, grid, column, i).value_or(0.0));
    sorting_types(order, keys);
    // The profiles now stand in their new order, so the custom numbers start again from 1 to n
    // before the grid is filled.
    for (int i = 0; i < n; ++i) custom[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    sortprofile_refresh(custom, n);
    plot_redraw();
    return true;
  });
  gui::unload_dialog(dlg);
}

void showprofile_config() {
  constexpr int dlg = 119, grid = 1033;
  const int n = g.number_of_profiles;
  if (n <= 0) {
    // The menu never reaches this: the command is disabled in mode none.
    error_message("Fault /orbst_dialogs/ShowProfile_Config/017");
    return;
  }
  gui::load_dialog(dlg);
  const int boxes[3] = {1040, 1042, 1044};
  // Each box number belongs to the flag at the same place in this array, so the two must be kept
  // in step.
  int* flags[3] = {&g.show_ycalc, &g.show_difference, &g.show_reflections};
  // The three curve boxes mean something only when a PRF is loaded and its index, counted from 1,
  // lies within the list. Otherwise they are disabled and the flags are left as they are.
  const bool prf = g.prf_loaded != 0 && g.prf_index >= 1 && g.prf_index <= n;
  if (prf) {
    gui::put_text(dlg, 1032, "File PRF loaded : " + std::string(g.add[static_cast<std::size_t>(g.prf_index - 1)].file_name.trimmed()) + " ");
    for (int k = 0; k < 3; ++k) gui::put_check(dlg, boxes[k], *flags[k] != 0);
  } else {
    gui::put_text(dlg, 1032, "File PRF loaded : <<< none >>> ");
  }
  const gui::field_state st = prf ? gui::field_state::enabled : gui::field_state::disabled;
  gui::put_state(dlg, 1032, st);
  for (const int b : boxes) gui::put_state(dlg, b, st);
  gui::grid_rows(dlg, grid, n);
  for (int i = 1; i <= n; ++i) {
    const typeadd& a = g.add[static_cast<std::size_t>(i - 1)];
    gui::grid_row_label(dlg, grid, i, rtrim(field("(i4)", i)));
    gui::put_cell_text(dlg, grid, 1, i, a.file_name.trimmed());
    gui::put_cell_text(dlg, grid, 2, i, a.profile_type.trimmed());
    gui::put_cell_check(dlg, grid, 3, i, g.profile_shown[static_cast<std::size_t>(i - 1)] != 0);
    gui::put_cell_text(dlg, grid, 4, i, g.bas[static_cast<std::size_t>(i - 1)].title.trimmed());
  }
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  dialog_loop(dlg, [&](const gui::msg& m) {
    if (m.kind == gui::msg_kind::close_request) return false;
    if (m.kind != gui::msg_kind::button) return true;
    switch (m.v1) {
      case 2: return false;
      case 1:
        if (prf)
          for (int k = 0; k < 3; ++k) *flags[k] = gui::get_check(dlg, boxes[k]) ? 1 : 0;
        // Applies the choice, redraws and leaves the dialog open so that the user can try other
        // settings.
        for (int i = 1; i <= n; ++i) g.profile_shown[static_cast<std::size_t>(i - 1)] = gui::get_cell_check(dlg, grid, 3, i) ? 1 : 0;
        plot_redraw();
        return true;
      case 1043: case 1408:
        // Showing or hiding all rows writes the flags at once, unlike single ticks, which wait for
        // button 1. The plot is not redrawn here.
        for (int i = 1; i <= n; ++i) {
          g.profile_shown[static_cast<std::size_t>(i - 1)] = m.v1 == 1043 ? 1 : 0;
          gui::put_cell_check(dlg, grid, 3, i, m.v1 == 1043);
        }
        return true;
      case 40009: save_buf_file(); return true;
      default: return true;
    }
  });
  gui::unload_dialog(dlg);
}

}  // namespace vexmira2006

// ==== FIT START VALUES AND ANIMATION ====

namespace vexmira2006 {

// Shows the background line and the picked peaks before a fit. Status becomes 0 only when the user
// accepts; a missing background or peak is reported and leaves it at 1. Nothing is read back from
// the fields.
void show_pfitting(int& status) {
  constexpr int dlg = 108, grid = 1035;
  status = 1;
  const auto& e = g.fit_background;   // low end (x, y, set), high end (x, y, set)
  if (e[2] != 1 || e[5] != 1) {
    error_message("ERROR: The background line is not yet selected!");
    return;
  }
  // A peak counts when both of its set marks, at positions 2 and 5, are 1. Counting stops at the
  // first incomplete one, so any peaks behind it are not shown.
  int n = 0;
  while (n < static_cast<int>(g.fit_peaks.size()) && g.fit_peaks[static_cast<std::size_t>(n)].values[2] == 1 &&
         g.fit_peaks[static_cast<std::size_t>(n)].values[5] == 1)
    ++n;
  if (n == 0) {
    error_message("ERROR: No peak has been selected!");
    return;
  }
  gui::load_dialog(dlg);
  gui::put_real(dlg, 1050, static_cast<double>(e[0]), "(f10.2)");
  gui::put_real(dlg, 1051, static_cast<double>(e[1]), "(f10.2)");
  gui::put_real(dlg, 1052, static_cast<double>(e[3]), "(f10.2)");
  gui::put_real(dlg, 1053, static_cast<double>(e[4]), "(f10.2)");
  gui::grid_rows(dlg, grid, n);
  for (int k = 1; k <= n; ++k) {
    const auto& v = g.fit_peaks[static_cast<std::size_t>(k - 1)].values;
    gui::put_cell_real(dlg, grid, 2, k, v[0]);
    gui::put_cell_real(dlg, grid, 4, k, v[1]);
    gui::put_cell_real(dlg, grid, 6, k, v[6]);
    gui::put_cell_real(dlg, grid, 8, k, 0.0f);
  }
  if (gui::show_dialog(dlg, gui::show_mode::modal) == 1) status = 0;
  gui::unload_dialog(dlg);
}

// Plays the profiles one at a time like frames of a film. It changes the visibility and styles of
// the plot for that time, so both are saved first and put back after the loop, which every exit
// from the loop passes through.
void playing_graphmulti() {
  constexpr int dlg = 147;
  const int n = g.number_of_profiles;
  if (n <= 0) return;
  const std::vector<int> shown_before = g.profile_shown;
  const auto styles_before = g.profile_styles;
  // All profiles take the first style, so the look does not change from frame to frame.
  for (std::size_t r = 1; r < g.profile_styles.size(); ++r) g.profile_styles[r] = g.profile_styles[0];
  int frame = 1, delay = 1000;
  bool playing = false, auto_repeat = true, reverse = false;
  gui::load_dialog(dlg);
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  gui::bar_range(dlg, 1221, 1, n);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  // Bar position 10 matches the initial delay of 1000, as 10000 / 10 shows; the two starting
  // values belong together.
  gui::put_bar(dlg, 1347, 10);
  gui::put_check(dlg, 1353, true);
  gui::put_check(dlg, 1355, false);
  // Hides every profile except number f, updates the bar and both texts and redraws. f must lie
  // between 1 and n, which next and the fixed calls with 1 ensure.
  auto show_frame = [&](int f) {
    frame = f;
    std::fill(g.profile_shown.begin(), g.profile_shown.end(), 0);
    g.profile_shown[static_cast<std::size_t>(f - 1)] = 1;
    gui::put_bar(dlg, 1221, f);
    gui::put_text(dlg, 1315, g.add[static_cast<std::size_t>(f - 1)].file_name.trimmed());
    gui::put_text(dlg, 1352, g.bas[static_cast<std::size_t>(f - 1)].title.trimmed());
    plot_redraw();
  };
  // The play and single-step buttons are switched together, so that no step can be made by hand
  // while the timer is running.
  auto controls = [&](bool play_enabled) {
    const gui::field_state st = play_enabled ? gui::field_state::enabled : gui::field_state::disabled;
    gui::put_state(dlg, 1348, st);
    gui::put_state(dlg, 1354, st);
  };
  auto halt = [&] {
    controls(true);
    gui::timer_stop(1);
    playing = false;
  };
  // The next frame, or 0 when the end is reached without repeating.
  auto next = [&]() -> int {
    // With five profiles, 5 is followed by 1 when repeating and by 0 when not; in reverse, 1 is
    // followed by 5.
    const int f = reverse ? frame - 1 : frame + 1;
    if (f >= 1 && f <= n) return f;
    if (!auto_repeat) return 0;
    return reverse ? n : 1;
  };
  show_frame(1);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.kind == gui::msg_kind::expose && m.source != dlg) {
      plot_expose();
      continue;
    }
    // Timer messages are handled before the test of the source, so a tick counts whatever source
    // it carries. At the end of a run without repeat, playing stops and the last frame stays.
    if (m.kind == gui::msg_kind::timer && m.v1 == 1) {
      const int f = next();
      if (f == 0) halt();
      else show_frame(f);
      continue;
    }
    if (m.source != dlg) continue;
    if (m.kind == gui::msg_kind::close_request) break;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == 1347 || m.v2 == 1347) {
        const int position = gui::get_bar(dlg, 1347);
        // A higher position plays faster: 20 gives 500. The lower limit of 1 avoids a division by
        // zero.
        delay = 10000 / std::max(1, position);
        // A running timer is started again so that the new speed applies at once. When halted, the
        // delay is just kept for the next start.
        if (playing) gui::timer_start(1, delay);
      }
      auto_repeat = gui::get_check(dlg, 1353);
      reverse = gui::get_check(dlg, 1355);
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 1351 || m.v1 == 2) break;
    switch (m.v1) {
      case 1348:
        controls(false);
        gui::timer_start(1, delay);
        playing = true;
        break;
      case 1349: halt(); break;
      case 1350:
        halt();
        show_frame(1);
        break;
      case 1354: {
        const int f = next();
        if (f != 0) show_frame(f);
        break;
      }
      default: break;
    }
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  // The timer may still be running when the dialog is closed during play, so it is stopped before
  // the dialog goes away.
  gui::timer_stop(1);
  gui::unload_dialog(dlg);
  g.profile_shown = shown_before;
  g.profile_styles = styles_before;
}

}  // namespace vexmira2006
