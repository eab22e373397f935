// Running the refinement program, the "&Editor" menu with its scan of the
// job's output files, the view of the job in memory, and the starting of
// programs.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {
#include "editor/pendrask_shell_tables.inc"

constexpr std::string_view editor_title = "External Pendrask Text Editor";

std::string base_name(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// The folder the job's files are in, and the name they begin with.
struct job_place {
  std::string folder, base;
};
job_place place_of_job() {
  const std::string code(job_code.trimmed());
  const std::string folder = folder_of(code);
  return {folder.empty() ? kit::os::cwd() : folder, base_name(code)};
}

// The kit's text editors open in child windows. Each lives beside the main
// window (whose menus and buttons go on working) until it is closed. Closing a
// changed text asks whether to save it: Yes writes it back (a failed write is
// shown and the window stays open), No closes and leaves the file as it was,
// Cancel goes on editing. A file of our own shown this way is removed when its
// window has gone, however it went.
struct open_editor {
  int window = -1;
  std::string file;
  std::string original;
  bool remove_after = false;
};
std::vector<open_editor> editors;

void forget(const open_editor& e) {
  if (e.remove_after) kit::os::remove_file(e.file);
}

void builtin_editor(const std::string& file, bool remove_after = false) {
  gui::window_spec spec;
  spec.title = std::string(editor_title);
  const int w = gui::open_child(spec);
  if (w < 0) {
    if (remove_after) kit::os::remove_file(file);
    return;
  }
  gui::text_view v;
  v.read_only = false;
  v.file = file;
  if (!gui::open_editor(w, v)) {
    v.file.clear();
    gui::open_editor(w, v);
  }
  editors.push_back({w, file, gui::editor_text(w), remove_after});
}

// The close of one editor: true when its window has closed.
bool close_editor(const open_editor& e) {
  if (!e.file.empty() && !e.remove_after && gui::editor_text(e.window) != e.original) {
    for (;;) {
      gui::box_request q;
      q.buttons = gui::box_buttons::yes_no_cancel;
      q.icon = gui::box_icon::question;
      q.text = "Save the changes to " + e.file + "?";
      q.title = std::string(editor_title);
      const int answer = gui::message_box(q);
      if (answer == 2) break;
      if (answer != 1) return false;
      if (gui::editor_save(e.window)) break;
      error_message("The file could not be written: " + e.file);
      return false;
    }
  }
  gui::close_window(e.window);
  return true;
}

void show_file(const std::string& file, bool remove_after = false) {
  if (!win.Editor.empty()) {
    std::vector<std::string> argv = {win.Editor};
    if (!file.empty()) argv.push_back(file);
    start_program(argv, true, "Editor");
    if (remove_after) kit::os::remove_file(file);
  } else {
    builtin_editor(file, remove_after);
  }
}

}  // namespace

bool editor_message(const gui::msg& m) {
  // Windows closed from outside (no close box, no message of their own).
  std::erase_if(editors, [](const open_editor& e) {
    if (gui::window_exists(e.window)) return false;
    forget(e);
    return true;
  });
  for (auto it = editors.begin(); it != editors.end(); ++it) {
    if (m.source != it->window) continue;
    if (m.kind == gui::msg_kind::close_request && close_editor(*it)) {
      forget(*it);
      editors.erase(it);
    }
    return true;
  }
  return false;
}

bool close_editors() {
  while (!editors.empty()) {
    if (gui::window_exists(editors.front().window) && !close_editor(editors.front())) return false;
    forget(editors.front());
    editors.erase(editors.begin());
  }
  return true;
}

namespace {
// The box of a program that did not start, or that failed at once: its
// name, the reason and (when one names it) its setting.
void not_started(const std::vector<std::string>& argv, std::string_view setting, const std::string& error,
                 int failed_with = 0) {
  const bool named = !argv.empty() && !argv[0].empty();
  const std::string reason = !named ? std::string("no program is named")
                             : error.empty() ? std::string("it was not found")
                                             : error;
  std::string text = failed_with != 0 ? kit::front_end::failed_at_once_text(argv[0], failed_with)
                                      : "The program " + (argv.empty() ? std::string() : argv[0]) +
                                            " could not be started: " + reason;
  if (!setting.empty())
    text += "\r\nIt is named by the setting \"" + std::string(setting) + "\" of " +
            (win.settings_file.empty() ? std::string("the settings") : win.settings_file);
  error_message(text);
}
}  // namespace

bool start_program(const std::vector<std::string>& argv, bool wait, std::string_view setting,
                   const std::string& dir, bool empty_input) {
  std::string error;
  if (!argv.empty() && !argv[0].empty()) {
    if (!wait) {
      // A program that fails at once is named too.
      const kit::front_end::launch_result l = kit::front_end::launch_program(argv, dir, empty_input);
      if (l.failed) {
        not_started(argv, setting, {}, l.exit_code);
        return false;
      }
      if (l.started) return true;
      error = l.error;
    } else {
      kit::os::start_options o;
      o.wait = true;
      o.dir = dir;
      o.empty_input = empty_input;
      const kit::os::start_result r = kit::os::start(argv, o);
      if (r.started) return true;
      error = r.error;
    }
  }
  not_started(argv, setting, error);
  return false;
}

std::vector<std::string> job_files(std::string_view ext) {
  std::vector<std::string> out;
  const job_place p = place_of_job();
  if (p.base.empty()) return out;
  const std::string exact = p.base + "." + std::string(ext);
  const std::vector<std::string> names = kit::os::list(p.folder, p.base + "*." + std::string(ext));
  for (const std::string& n : names)
    if (kit::os::pattern_match(exact, n)) out.push_back(p.folder + win.dir_sep + n);
  for (const std::string& n : names)
    if (!kit::os::pattern_match(exact, n)) out.push_back(p.folder + win.dir_sep + n);
  return out;
}

void detect_quorvfiles() {
  const job_place p = place_of_job();
  const std::vector<std::string> names = p.base.empty() ? std::vector<std::string>{} : kit::os::list(p.folder, "*");
  for (const scan_entry& e : scan_table) {
    const std::string pattern = p.base + "*." + std::string(e.ext);
    bool any = false;
    for (const std::string& n : names)
      if (kit::os::pattern_match(pattern, n)) {
        any = true;
        break;
      }
    gui::command_enable(e.item, any);
  }
}

void view_editor(std::string_view ext) {
  const std::vector<std::string> files = job_files(ext);
  show_file(files.empty() ? std::string() : files.front());
}

void view_temporal() {
  const std::string text = pending_text();
  if (text.empty()) {
    error_message("The job cannot be written: " + library_error_text());
    return;
  }
  // A file of our own in the temporary folder: no file of the user's is
  // overwritten or removed.
  std::string name = (std::filesystem::temp_directory_path() / "Unsaved_XXXXXX.pcr").string();
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) {
    error_message("The temporary file could not be made: " + name);
    return;
  }
  ::close(fd);
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
  }
  show_file(name, true);
}

namespace {
// A file of our own in the temporary folder for what a run says ("" when none
// can be made: the run's output then goes where the editor's goes).
std::string said_file() {
  std::string name = (std::filesystem::temp_directory_path() / "pendrask_run_XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

// The last lines of what a run said (at most 20 lines of at most 200
// characters; LF, CR LF or a lone CR end a line), as the boxes show them.
std::string last_lines(const std::string& file) {
  const std::vector<std::string> all = read_text_lines(file).value_or(std::vector<std::string>());
  std::size_t end = all.size();
  while (end > 0 && trim_right(all[end - 1]).empty()) --end;
  std::string out;
  for (std::size_t k = end > 20 ? end - 20 : 0; k < end; ++k) {
    std::string line(trim_right(all[k]));
    if (line.size() > 200) line = line.substr(0, 200) + " ...";
    out += (out.empty() ? "" : "\r\n") + line;
  }
  return out;
}
}  // namespace

namespace {
// The files a run of the refinement program may write beside the job, the
// job itself apart (C the job, S the suffix of a pattern: "" in a job of one
// pattern, "_1", "_2", ... in a job of several; P the number of a phase):
//   C.new  C.out  C.sum  C.sym  C.rpa  C.sav  C.sim  C.cif  C.ins  C.inp  C.dis
//   CS.prf  CS.hkl  CS.fou  CS.bac  CS.sub  CS.atm  CS.mic      each pattern
//   CP.atm  CP.sch  CP.zvt (the viewer's scene)                 each phase
//   CPS.hkl  CPS.sub  CPS.mic  CPS.int  CSP.prf  CPS_cltr.int   each phase in each pattern
// The job's data, resolution, shape and correction files are only read.
std::vector<std::string> run_results(const job_place& place, int patterns, int phases) {
  std::vector<std::string> out;
  const std::string stem = place.folder + win.dir_sep + place.base;
  for (const char* ext : {"new", "out", "sum", "sym", "rpa", "sav", "sim", "cif", "ins", "inp", "dis"})
    out.push_back(stem + "." + ext);
  std::vector<std::string> suffixes = {""};
  for (int n = 1; patterns > 1 && n <= patterns; ++n) suffixes.push_back("_" + std::to_string(n));
  for (const std::string& s : suffixes)
    for (const char* ext : {"prf", "hkl", "fou", "bac", "sub", "atm", "mic"}) out.push_back(stem + s + "." + ext);
  for (int p = 1; p <= phases; ++p) {
    const std::string ph = std::to_string(p);
    for (const char* ext : {"atm", "sch", "zvt"}) out.push_back(stem + ph + "." + ext);
    for (const std::string& s : suffixes) {
      for (const char* ext : {"hkl", "sub", "mic", "int"}) out.push_back(stem + ph + s + "." + ext);
      out.push_back(stem + s + ph + ".prf");
      out.push_back(stem + ph + s + "_cltr.int");
    }
  }
  return out;
}

std::string job_file_of(const job_place& place) { return place.folder + win.dir_sep + place.base + ".pcr"; }

kit::front_end::run_request run_request_of(const std::vector<std::string>& argv, int patterns, int phases) {
  const job_place place = place_of_job();
  kit::front_end::run_request run;
  run.argv = argv;
  run.dir = place.folder;
  if (const gui::window_rec* main = gui::window(0)) run.box_title = main->spec.title;
  run.own_start_box = true;
  run.results = run_results(place, patterns, phases);
  // The job file: the window saves it, and a person may edit it during the
  // run; a stop asks before it puts back one that changed.
  run.job_files = {job_file_of(place)};
  return run;
}
}  // namespace

void offer_left_copies() {
  if (job_code.blank()) return;
  // The job is not read yet: the names of every pattern and phase a job may
  // hold, of those that are there now or have a copy beside them (a killed
  // run's file, or the copy of one it removed).
  kit::front_end::run_request run =
      run_request_of({win.Quorvel, base_name(job_code.trimmed())}, max_patterns, max_phases);
  const job_place place = place_of_job();
  const std::vector<std::string> names = kit::os::list(place.folder, place.base + "*");
  std::erase_if(run.results, [&](const std::string& result) {
    const std::string name = base_name(result);
    return std::none_of(names.begin(), names.end(), [&](const std::string& n) {
      return n == name || n.starts_with(name + ".kept");
    });
  });
  kit::front_end::offer_left_copies(run);
}

namespace {
// True when a run of the job could start now; else the box names the run
// that writes one of its files. Asked before the job is saved, so that a Run
// refused leaves the job file of the run that is going as that run has it.
bool no_run_going() {
  if (job_code.blank()) return true;
  const kit::front_end::run_request run =
      run_request_of({win.Quorvel, base_name(job_code.trimmed())}, job.NPATT, job.Nph);
  kit::front_end::run_holder holder;
  const kit::front_end::run_lock probe = kit::front_end::run_lock::take(run, &holder);
  if (probe.held() || probe.unguarded()) return true;
  gui::box_request b;
  b.icon = gui::box_icon::stop;
  b.text = kit::front_end::busy_text(holder);
  b.title = run.box_title;
  gui::message_box(b);
  return false;
}
}  // namespace

void run_quorv() {
  if (!no_run_going()) return;
  // A job never saved is saved first (its Save dialog); Cancel stops the run.
  if (job_code.blank() || win.pcr_saved == 0) {
    save_pcrfile();
    if (win.pcr_saved == 0) return;  // cancelled, or the write failed (shown)
  }
  const std::string code(job_code.trimmed());
  std::string data;
  if (job.single_pattern_form == 1 && !kit::os::file_exists(code + ".dat") && !kit::os::file_exists(code + ".int") &&
      !kit::os::file_exists(code + ".csv") && std::abs(job.pattern(1).Job) <= 1) {
    gui::file_request r;
    r.filters = gui::parse_filters("Quorvel Data File|*.dat;*.int;*.csv|");
    r.title = "Quorvel Files (DAT, INT, etc)";
    r.make_current = false;
    if (const auto path = gui::choose_file(r)) data = base_name(code_from_path(*path));
  }
  std::vector<std::string> argv = {win.Quorvel, base_name(code)};
  if (!data.empty()) argv.push_back(data);
  // A program that did not start is shown, with no question about re-loading.
  // The editor waits for it with no console (a question the program would ask
  // on its standard input meets the end of the input instead of blocking), in
  // the running box: Stop, or Yes to the close box's question, ends the run
  // and puts the job's files back as they were, with nothing to re-load.
  if (argv[0].empty()) {
    not_started(argv, "Quorvel", {});
    return;
  }
  const job_place place = place_of_job();
  kit::front_end::run_request run = run_request_of(argv, job.NPATT, job.Nph);
  // What the program says on its standard output and error goes to a file of
  // our own, shown when the run fails (the editor has no console to show it).
  const std::string said = said_file();
  run.output = said;
  const std::string pcr = job_file_of(place);
  const kit::front_end::file_mark job_before = kit::front_end::mark_file(pcr);
  const kit::front_end::run_result r = kit::front_end::run_console_program(run);
  const std::string message = said.empty() ? std::string() : last_lines(said);
  if (!said.empty()) kit::os::remove_file(said);
  if (r.busy) return;  // the box names the run that is going
  if (!r.started) {
    not_started(argv, "Quorvel", r.error);
    return;
  }
  // A run ended by a signal from outside: the kit's box said so and offered
  // the earlier files back. Put back, it is a stopped run's end.
  if (r.stopped || (r.signal != 0 && r.put_back)) {
    // As the other front ends say: what is beside the job is not this run's.
    error_message(kit::front_end::not_written_text(place.base + ".out", argv[0], -1));
    // The job file as the stop leaves it (a put back that failed is named
    // in its box): no question of an outside change about it. A job file
    // changed during the run and kept so at the person's word is not the
    // window's job: the next message asks whether to re-load it.
    const bool kept = std::any_of(r.kept_job_files.begin(), r.kept_job_files.end(),
                                  [&](const kit::front_end::kept_job_file& k) { return k.file == pcr; });
    const kit::os::file_stamp st = kit::os::stamp(pcr);
    if (!kept && st.size > 0 && win.pcr_file_info[0] > 0)
      win.pcr_file_info = {static_cast<int>(st.size), st.year, st.month, st.day, st.hour, st.minute, st.second};
    return;
  }
  if (r.signal != 0) {
    // Its files kept as it left them: the job is offered again when it
    // rewrote it.
    if (!kit::front_end::rewritten(job_before)) return;
  } else if (r.exit_code != 0) {
    // A failed refinement is named with what it said; its job is offered
    // again only when it rewrote it.
    std::string text = base_name(argv[0]) + (r.exit_code > 0 ? " ended with exit status " + std::to_string(r.exit_code)
                                                             : std::string(" was ended by a signal"));
    text += message.empty() ? std::string(" and said nothing") : ":\r\n" + message;
    error_message(text);
    if (!kit::front_end::rewritten(job_before)) return;
  }
  question_message("Re-load PCR File?");
  if (gui::box_answer() == 1) read_pcrfile();
}

}  // namespace pendrask
