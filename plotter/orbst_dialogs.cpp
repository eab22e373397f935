// orbst_dialogs: the refinement runs.
#include "plotter/orbst_dialogs.h"

#include <cstdio>

#include "base/fortran_read.h"
#include "base/paths.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "plotter/orbst_format_files.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_param_global.h"
#include "plotter/orbst_win_root.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {

auto& g = orbst_param_global;

std::string sep() { return g.path_separator.blank() ? std::string("/") : std::string(g.path_separator.view()); }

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
  std::size_t at = 0;
  for (int read = 0; read < 6 && at < lines.size(); ++read) {
    const std::string& s = lines[at++];
    if (s.find("!Job") == std::string::npos) continue;
    if (at >= lines.size()) break;
    int job = 0;
    if (read_list_ints(lines[at++], std::span<int>(&job, 1)) == list_status::ok && (job == 2 || job == -2 || job == 3 || job == -3))
      return true;
  }
  return false;
}

std::string i6(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%6ld", v);
  std::string s(b);
  return s.size() > 6 ? std::string(6, '*') : s;
}

}  // namespace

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
  const std::size_t dot = control.rfind('.');
  std::string job = control;
  if (dot != std::string::npos && dot > 0 && dot >= folder_part.size()) {
    const std::string ext = control.substr(dot);
    if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
      const std::string pcr = control.substr(0, dot + 1) + "pcr";
      if (!kit::os::copy_file(control, pcr, true)) {
        error_message("Unable to copy " + control + " to " + pcr + "\rQuorvel was not run");
        return;
      }
    }
    job = control.substr(0, dot);
  }
  std::string data;
  if (!no_data) {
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
      if (!f) return;
      data = std::string(trim_both(*f));
      g.last_data_file = data;
    }
  }
  const std::string folder = folder_part.empty() ? kit::os::cwd() : folder_part.substr(0, folder_part.size() - sep().size());
  job = after_separator(job);
  data = after_separator(data);
  g.last_pcr_file = job + ".pcr";
  // The window form of the program takes job and data; the console form is
  // started through the console prefix and ends with "lprompt".
  std::vector<std::string> argv;
  const std::string program(g.refinement_program.trimmed());
  if (program.empty() || program[0] != 'w') {
    for (const std::string& w : kit::os::split_command_line(std::string(g.console_prefix.trimmed()))) argv.push_back(w);
  }
  argv.push_back(suite_program(program));
  argv.push_back(job);
  if (!data.empty()) argv.push_back(data);
  if (program.empty() || program[0] != 'w') argv.emplace_back("lprompt");
  kit::os::start_options o;
  o.wait = true;
  o.dir = folder;
  const kit::os::start_result started = kit::os::start(argv, o);
  if (!started.started) {
    error_message(kit::front_end::not_installed_text(argv[0], started.error) + " (setting refinement_program)");
    return;
  }
  std::string message;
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
  error_message(message.rfind("ERROR 00", 0) == 0 ? "PRF File not found" : "Unknown PRF Format");
  status = 1;
}

void run_zqpcyc(std::string& arguments, int& status, std::string& text, std::vector<std::string>* argv) {
  gui::load_dialog(151);
  gui::show_dialog(151, gui::show_mode::own_loop);
  status = 1;
  text = "Cancelled";
  for (;;) {
    const gui::msg m = gui::wait_message();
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
    const long first = gui::get_integer(151, 1401).value_or(0), last = gui::get_integer(151, 1402).value_or(0);
    arguments = "cyc";
    append(" " + job);
    append(" " + code);
    append(" " + i6(first));
    append(" " + i6(last));
    std::vector<std::string> words = {"cyc"};
    if (!job.empty()) words.push_back(job);
    if (!code.empty()) words.push_back(code);
    words.push_back(std::to_string(first));
    words.push_back(std::to_string(last));
    for (const int box : {1403, 1404, 1405, 1406}) {
      const bool on = gui::get_check(151, box);
      append(on ? " Y" : " N");
      words.emplace_back(on ? "Y" : "N");
    }
    if (arguments.size() > 250) arguments.resize(250);
    if (argv != nullptr) *argv = words;
    status = 0;
    text.clear();
    break;
  }
  gui::unload_dialog(151);
}

}  // namespace vexmira2006
