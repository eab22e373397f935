// The refinement run: the control file chosen, its data file found, the
// refinement program run to its end, then the profile, the editor and the
// structure viewer; the profile of the last job recorded in quorvel.dir.
#include <fstream>
#include <string>
#include <vector>

#include "kit/gui/front_end.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"

namespace vexmira::launch {
namespace {

bool shortcut() { return macros::l_case(vexmira_params.quorvel_program.view()).find(".lnk") != std::string::npos; }

void box(const std::string& text, const std::string& caption = {}) {
  vexmira_params.message_answer = kit::rw::message_box(text, caption);
}

std::string lower_end(std::string_view s, std::size_t n) {
  return macros::l_case(s.size() >= n ? s.substr(s.size() - n) : s);
}

// The lines of quorvel.dir (ends of line CR LF or LF), false when it cannot be read.
bool read_quorvel_dir(std::vector<std::string>& lines) {
  std::ifstream in(vexmira_params.quorvel_dir_file.str(), std::ios::binary);
  if (!in) return false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return true;
}

bool quorvel_dir_exists() {
  const auto& p = vexmira_params;
  return p.quorvel_env_defined == 1 && kit::os::file_exists(p.quorvel_dir_file.str());
}

// Step 1 of the run: line 1 of quorvel.dir becomes the working folder.
void working_folder_from_quorvel_dir() {
  auto& p = vexmira_params;
  if (p.quorvel_env_defined != 1) {
    box("No QUORVEL environment variable has been defined:");
    return;
  }
  if (!kit::os::file_exists(p.quorvel_dir_file.str())) return;
  std::vector<std::string> lines;
  p.io_status = read_quorvel_dir(lines) && !lines.empty() ? 0 : 1;
  if (p.io_status == 0) p.working_directory = macros::left_adjusted(lines[0]);
  macros::gestion_des_erreurs(p.quorvel_dir_file.trimmed());
}

// Step 8: quorvel.dir rewritten with the working folder and the job.
bool update_quorvel_dir(const std::string& job) {
  auto& p = vexmira_params;
  if (!quorvel_dir_exists()) return true;
  const std::string content = p.working_directory.str() + "\n" + job + "\n";
  p.io_status = kit::os::replace_file(p.quorvel_dir_file.str(), content) ? 0 : 1;
  macros::gestion_des_erreurs(p.quorvel_dir_file.trimmed());
  return p.io_status == 0;
}

// Integer read list-directed from a line: false when it holds none.
bool read_integer(std::string_view s, int& v) {
  std::string t(trim_both(s));
  for (char& c : t)
    if (c == ',' || c == '\t') c = ' ';
  char* end = nullptr;
  const long x = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || (*end != '\0' && *end != ' ' && *end != '/')) return false;
  v = static_cast<int>(x);
  return true;
}

// Step 7: the data argument; false when the data-file dialog was cancelled.
bool find_data_argument(const std::string& job, int job_kind, std::string& argument) {
  auto& p = vexmira_params;
  argument.clear();
  if (job_kind == 2 || job_kind == 3 || job_kind == -3 || p.multi_pattern_job == 1) return true;
  static const char* tails[8] = {".dat", ".uxd", ".int", "1.int", ".acq", ".udf", ".csv", ".xrdml"};
  const std::string wd = p.working_directory.str();
  for (int i = 0; i < 8; ++i) {
    const std::string candidate = job + tails[i];
    p.data_file_name = candidate;
    if (kit::os::file_exists(macros::join_path(wd, candidate))) {
      if (i != 3) argument = candidate;
      return true;
    }
  }
  const auto chosen =
      kit::rw::get_open_file_name("Select Quorvel data file", wd,
                                  {{"data files", "*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml"}}, true,
                                  trim_both(data_argument()));
  if (!chosen) return false;
  if (shortcut()) {
    argument = *chosen;
  } else {
    std::string name, dir;
    macros::get_name_directory(*chosen, name, dir);
    p.working_directory = dir;
    argument = name;
  }
  data_argument() = argument;
  return true;
}

// The profile the run will write, any letter case, as it stands before the run.
kit::front_end::file_mark mark_profile(const std::string& job) {
  const auto& p = vexmira_params;
  const std::string base = macros::join_path(p.working_directory.str(), job);
  const std::string name = base + (p.npatt >= 2 && p.multi_pattern_job == 1 ? "_1.PRF" : ".PRF");
  const std::string found = find_any_case(name);
  return kit::front_end::mark_file(found.empty() ? name : found);
}
}  // namespace

bool scan_control_file(const std::string& path, int& job) {
  auto& p = vexmira_params;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    p.io_status = 1;
    macros::gestion_des_erreurs(path, "\"OPEN file\" error");
    return false;
  }
  std::string line;
  if (!std::getline(in, line)) {
    p.io_status = 1;
    macros::gestion_des_erreurs(path, "\"READ line\" error");
    return false;
  }
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '!') continue;
    if (line.rfind("NPATT", 0) == 0) {
      p.multi_pattern_job = 1;
      if (!read_integer(std::string_view(line).substr(5), p.npatt)) {
        p.io_status = 1;
        macros::gestion_des_erreurs(path);
        return false;
      }
      continue;
    }
    if (line.rfind("W_PAT", 0) == 0) continue;
    if (!read_integer(line, job)) {
      p.io_status = 1;
      macros::gestion_des_erreurs(path);
      return false;
    }
    return true;
  }
  return false;   // the end of the file before the Job line
}


std::string job_name_of(std::string_view control_file) {
  const std::size_t dot = control_file.find('.');
  return std::string(dot == std::string_view::npos ? std::string_view() : control_file.substr(0, dot));
}

std::string& data_argument() {
  static std::string a;
  return a;
}

void run_quorvel() {
  auto& p = vexmira_params;
  working_folder_from_quorvel_dir();
  const auto chosen = kit::rw::get_open_file_name("Select Quorvel input file", p.working_directory.trimmed(),
                                                  {{"PCR files", "*.PCR;*.NEW"}}, true, p.pcr_file.trimmed());
  if (!chosen) return;
  if (shortcut()) {
    p.pcr_file = *chosen;
  } else {
    std::string name, dir;
    macros::get_name_directory(*chosen, name, dir);
    p.working_directory = dir;
    p.pcr_file = name;
  }
  // The name keeps its letter case (names are case-sensitive here); only its
  // extension is compared without case.
  std::string pcr = p.pcr_file.str();
  const std::string wd = shortcut() ? std::string() : p.working_directory.str();
  const std::string tail = lower_end(pcr, 3);
  if (tail == "new") {
    const std::size_t f = pcr.find('.');
    const std::string target = pcr.substr(0, f + 1) + "pcr";
    if (!kit::os::copy_file(macros::join_path(wd, pcr), macros::join_path(wd, target), true)) {
      box("! " + pcr + " cannot be copied to " + target + ": nothing is run !", "Vexmira");
      return;
    }
    p.pcr_file = target;
    pcr = target;
    box("Quorvel input file .NEW is copied to .PCR file before launching Quorvel");
  } else if (tail != "pcr") {
    std::string m = "Incorrect Quorvel input file: the corresponding " + pcr.substr(0, pcr.size() - 3) +
                    "PCR file will be used";
    if (m.size() > 256) m.resize(256);
    box(m);
  }
  const std::string job = job_name_of(pcr);
  p.multi_pattern_job = 0;
  p.npatt = 0;
  int job_kind = 0;
  if (!scan_control_file(macros::join_path(wd, pcr), job_kind)) return;
  std::string argument;
  if (!find_data_argument(job, job_kind, argument)) return;
  if (!update_quorvel_dir(job)) return;

  std::vector<std::string> argv{p.quorvel_program.str(), job};
  if (!argument.empty()) argv.push_back(argument);
  const kit::front_end::file_mark before = mark_profile(job);
  // A stopped run puts the job's files back as they were.
  std::vector<std::string> results = {before.path};
  for (const char* ext : {".pcr", ".out", ".sum"}) {
    const std::string name = macros::join_path(wd, job + ext);
    const std::string found = find_any_case(name);
    results.push_back(found.empty() ? name : found);
  }
  if (!start_row(quorvel_row(), argv, true, results)) return;   // not started, or stopped: nothing to read back

  // This run's outcome decides the editor step: the profile read when it is
  // asked for, else the run itself.
  p.read_ok = 1;
  if (p.plot_prf_after_run == 1) {
    if (p.quorvel_env_defined != 1) {
      box("No QUORVEL environment variable defined : PRF file cannot be displayed !");
    } else {
      get_dernier_fichier_pcr();
      if (p.read_ok == 0) {
        if (p.draw_zvt_after_run == 1) launch_vistalon("auto");
        return;
      }
      const std::string found = find_any_case(p.data_file_name.str());
      if (!found.empty() && found == before.path && !kit::front_end::rewritten(before)) {
        // An old profile is not shown as this run's result.
        std::string name, dir;
        macros::get_name_directory(found, name, dir);
        box("The file " + name + " was not written by this run: the old one is not shown", "Vexmira");
        p.read_ok = 0;
      } else {
        trace_dernier_fichier_prf();
      }
    }
  }
  if (p.read_ok == 1 && (p.after_run_edit_pcr == 1 || p.edit_new_after_run == 1)) {
    std::string file;
    if (p.after_run_edit_pcr == 1) {
      file = p.pcr_file.str();
    } else {
      const std::string c = p.pcr_file.str();
      const std::size_t dot = c.rfind('.');
      p.new_file = (dot == std::string::npos ? c : c.substr(0, dot)) + ".new";
      file = p.new_file.str();
    }
    file = std::string(trim_both(file));
    if (file.empty()) return;
    start_row(editor_row(), {p.editor_program.str(), file}, false);
  }
  if (p.draw_zvt_after_run == 1) launch_vistalon("auto");
}

void get_dernier_fichier_pcr() {
  auto& p = vexmira_params;
  p.read_ok = 0;
  std::vector<std::string> lines;
  if (!kit::os::file_exists(p.quorvel_dir_file.str()) || !read_quorvel_dir(lines) || lines.empty()) return;
  const std::string folder = macros::left_adjusted(lines[0]);
  if (folder.size() >= 256) return;
  if (lines.size() < 2) return;
  const std::string job(trim_both(lines[1]));
  if (!shortcut()) p.pcr_file = macros::join_path(std::string(trim_right(folder)), job + ".pcr");
  p.read_ok = 1;
  const std::string c = p.pcr_file.str();
  const std::size_t dot = c.rfind('.');
  const std::string base = dot == std::string::npos ? c : c.substr(0, dot);
  p.data_file_name = base + (p.npatt >= 2 && p.multi_pattern_job == 1 ? "_1.PRF" : ".PRF");
}

void trace_dernier_fichier_prf() {
  auto& p = vexmira_params;
  const std::string found = find_any_case(p.data_file_name.str());
  if (!found.empty()) {
    const int npatt = p.npatt, multi = p.multi_pattern_job;
    const text pcr = p.pcr_file, zvt = p.zvt_file;
    reinitialisation();
    p.data_file_name = found;
    p.npatt = npatt;
    p.multi_pattern_job = multi;
    p.pcr_file = pcr;
    p.zvt_file = zvt;
    p.data_file_format = p.prf_format_number;
    p.prf_file_number = 1;
    readers::lecture_rietveld_file();
    if (p.read_ok == 1) {
      p.zoom_from_dialog = p.focus_from_dialog = 0;
      p.powder_toolbar_state = 1;
      if (p.npatt > 1) {
        p.prf_buttons_shown = 0;
        modif_toolbar_prf();
      }
      drawing::dessin();
    }
    modification_menus();
  } else {
    p.read_ok = 0;
  }
  set_item_state(703, 1);
}

void launch_vistalon(std::string_view mode) {
  auto& p = vexmira_params;
  std::string job;
  if (quorvel_dir_exists()) {
    std::vector<std::string> lines;
    const bool ok = read_quorvel_dir(lines);
    p.io_status = ok && !lines.empty() ? 0 : 1;
    if (p.io_status == 0) p.working_directory = macros::left_adjusted(lines[0]);
    macros::gestion_des_erreurs(p.quorvel_dir_file.trimmed());
    p.io_status = ok && lines.size() >= 2 ? 0 : 1;
    if (p.io_status == 0) job = std::string(trim_both(lines[1]));
    macros::gestion_des_erreurs(p.quorvel_dir_file.trimmed());
  }
  const std::string wd = p.working_directory.str();
  const bool automatic = macros::l_case(mode.substr(0, 4)) == "auto";
  if (trim_both(p.zvt_file.view()).empty()) {
    p.zvt_file = macros::join_path(wd, job + "1.zvt");
    if (!kit::os::file_exists(p.zvt_file.str())) return;
  }
  if (!automatic) {
    const auto chosen = kit::rw::get_open_file_name("Select Vistalon file", wd, {{"ZVT files for Vistalon", "*.ZVT"}},
                                                    true, p.zvt_file.trimmed());
    if (!chosen) return;
    p.zvt_file = *chosen;
  }
  start_program({"vistalon", p.zvt_file.str()}, p.working_directory.str(), false);
}

}  // namespace vexmira::launch
