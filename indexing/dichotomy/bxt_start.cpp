// Bextral's start-up, end of the run and end box, for the window program and
// the console run alike.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "base/fixed_text.h"
#include "base/memory_guard.h"
#include "base/parallel_runner.h"  // clear_run_stop: a stop asked for ends one run
#include "base/paths.h"
#include "base/run_files.h"
#include "base/units.h"
#include "indexing/dichotomy/bextral_subs.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"

// The program's resources (resources/<program>/: its window icon).
const kit::res::embedded& bextral_resources();

namespace bextral {

namespace ws = window_services;
namespace rw = kit::rw;

std::vector<std::string> bextral_banner() {
  auto framed = [](std::string_view text) {
    const std::size_t inner = 42;
    const std::size_t left = (inner - std::min(inner, text.size())) / 2;
    std::string t = std::string(left, ' ') + std::string(text);
    t.resize(inner, ' ');
    return std::string(7, ' ') + "**" + t + "**";
  };
  const std::string stars = std::string(7, ' ') + std::string(46, '*');
  return {"",
          stars,
          framed("Program Bextral (ver. 12 june 2004)"),
          framed("POWDER PATTERN INDEXING WITH THE"),
          framed("DICHOTOMY METHOD"),
          framed(""),
          framed("Authors of the method: see the listing"),
          framed("J. Appl. Cryst. 24 (1991) 987-993"),
          framed(""),
          stars,
          "",
          "  First author of the method",
          "     Laboratory of solid-state chemistry",
          "     University department of chemistry",
          "     Campus of the sciences",
          "     France",
          "",
          "  Second author of the method",
          "     Department of physics",
          "     University of the sciences",
          "",
          "  Window version: the Talvanor suite",
          "  Release: june 2004",
          ""};
}

namespace {

// Window lines, boxes and the end box of the window program.
void window_line(void*, std::string_view l) { rw::write_scroll_line(0, l); }
int window_box(void*, std::string_view text) { return rw::message_box(text); }
void window_idle(void*) { kit::gui::pump(); }
// ... and of the console run.
void console_line(void* ctx, std::string_view l) {
  if (!static_cast<bextral_front*>(ctx)->show_lines) return;
  std::fwrite(l.data(), 1, l.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
int console_box(void*, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 1;
}
void console_message(void*, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

bool end_box_hook(void* ctx) {
  auto& f = *static_cast<bextral_front*>(ctx);
  // The files as far as the run has got, before the box waits.
  if (f.files_open) write_result_files(f);
  bool pressed = false;
  if (f.interactive) {
    pressed = ws::end_box({"BEXTRAL program", "Normal end of BEXTRAL", "Kenavo !"});
    if (pressed) click_on_bye(f);
  }
  f.ended = true;
  return pressed;
}

std::string base_path(const bextral_front& f) {
  return f.input_path.substr(0, std::min<std::size_t>(f.input_path.size(), static_cast<std::size_t>(f.base_length)));
}

// An argument as the command line gives it: enclosing double quotes removed,
// "\" read as a folder separator here, relative to the current directory.
std::string argument_path(std::string arg) {
  arg = std::string(trim_both(arg));
  if (!arg.empty() && arg.front() == '"') arg.erase(0, 1);
  if (!arg.empty() && arg.back() == '"') arg.pop_back();
  if (kit::os::dir_separator() == '/') std::replace(arg.begin(), arg.end(), '\\', '/');
  if (arg.empty() || arg.front() == '/' || (arg.size() > 1 && arg[1] == ':')) return arg;
  return ws::join_dir(kit::os::cwd(), arg);
}

}  // namespace

bool write_result_files(bextral_front& f) {
  const std::string base = base_path(f);
  dichotomy_state& st = *f.st;
  bool good = true;
  for (const auto& [suffix, text] : {std::pair<const char*, const std::string*>{".ind", &st.ind}, {".ucp", &st.ucp}}) {
    const std::string out = base + suffix;
    // Nothing written into it (a run stopped before its listing began), or
    // condensed results of an input that does not read: the file of an
    // earlier run stays as it was.
    if (text->empty() || (text == &st.ucp && !f.input_read)) continue;
    if (!ws::save_text_file(out, *text)) {
      good = false;
      // Fatal: the run's results are lost. The box says which file and why.
      const std::string msg = " ! ERROR WRITING THE " + out + " FILE !\n " + ws::save_failure();
      st.win.boxes.push_back(msg);
      st.win.box_answer = st.win.on_message_box ? st.win.on_message_box(st.win.ctx, msg) : 1;
    }
  }
  if (!good) f.results_written = false;
  return good;
}

void show_end_box(bextral_front& f) { stop_box(f.st->win); }

namespace {
// A solution found: the listing and the condensed results as they stand,
// each through a temporary and a rename, so that a run killed or a window
// closed later keeps every solution found so far. A failure here is said by
// the write at the end of the run.
void solution_written(void* ctx) {
  auto& f = *static_cast<bextral_front*>(ctx);
  if (!f.files_open) return;
  const std::string base = base_path(f);
  ws::save_text_file(base + ".ind", f.st->ind);
  ws::save_text_file(base + ".ucp", f.st->ucp);
}
}  // namespace

void end_of_the_run(bextral_front& f) {
  dichotomy_state& st = *f.st;
  windows_module& w = st.win;
  end_of_run_listing(st);
  if (!write_result_files(f)) {
    show_end_box(f);
    return;
  }
  std::string name, dir;
  get_name_directory(f.input_path, name, dir);
  mess(w, "");
  mess(w, "");
  mess(w, std::string(10, ' ') + " >>>>> PLEASE READ THE BEXTRAL OUTPUT FILE: " + name.substr(0, name.find('.')) +
              ".ind <<<<<");
  mess(w, "");
  mess(w, "");
  const std::string ucp_name = base_path(f) + ".ucp";
  mess(w, "");
  const auto lines = read_text_lines(ucp_name);
  if (!lines || lines->size() < 6) {
    w.boxes.push_back("ERROR IN READING THE " + ucp_name + " FILE !");
    w.box_answer = w.on_message_box ? w.on_message_box(w.ctx, w.boxes.back()) : 1;
    show_end_box(f);
    return;
  }
  std::vector<std::string> shown;
  for (const auto& l : *lines)
    if (&l - lines->data() < 6 || !trim_both(l).empty()) shown.push_back(l);
  const int solutions = show_ucp_solutions(w, shown);
  if (solutions > 0) {
    if (w.instrm >= 0) creation_fichiers_pcr(f, f.input_path, f.base_length);
    if (!w.stopped) creation_fichiers_cry(f, f.input_path, f.base_length);
  }
  if (!w.stopped) show_end_box(f);
}

int bextral_program(bextral_front& f, const std::vector<std::string>& args) {
  dichotomy_state& st = *f.st;
  windows_module& w = st.win;
  const std::string arg = args.empty() ? std::string() : std::string(trim_both(args[0]));
  get_setting_file_name(f);
  w.ctx = &f;
  w.on_end_box = end_box_hook;
  w.on_solution = solution_written;
  f.sv.message_ctx = &f;
  if (f.interactive) {
    if (!kit::gui::started()) kit::gui::start(bextral_resources());  // its icon; the rest is built in code
    rw::initialize();
    rw::font_spec font;
    font.face = "courier";
    font.size = 8;
    rw::window_spec spec;
    spec.title = "BEXTRAL";
    spec.left = f.win_x, spec.top = f.win_y, spec.width = f.win_w, spec.height = f.win_h;
    spec.font = rw::select_font(font);
    spec.scroll_text = true;
    rw::create_main_window(spec);
    w.on_line = window_line;
    w.on_message_box = window_box;
    w.on_idle = window_idle;
  } else {
    w.on_line = console_line;
    w.on_message_box = console_box;
    f.sv.on_message = console_message;
  }
  for (const std::string& l : bextral_banner()) mess(w, l);
  st.c.iuin = 7;
  st.c.iulst = 8;

  std::string path;
  if (arg.empty()) {
    if (!f.interactive) {
      mess(w, " ! NO INPUT FILE GIVEN !");
      return 1;
    }
    const auto chosen =
        rw::get_open_file_name("Select input BXR file:", w.work_dir, {{"BXR FILES", "*.BXR;*.BXR04;*.in"}});
    if (!chosen) {
      stop_box(w);  // nothing is created
      return 0;
    }
    path = *chosen;
  } else {
    path = argument_path(arg);
  }
  std::string name, dir;
  get_name_directory(path, name, dir);
  std::string base = name, ext;
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  w.work_dir = dir;
  w.base_name = base;
  w.file_ext = ext;
  f.input_path = path;
  f.base_length = static_cast<int>(dir.size() + base.size());

  if (!file_exists(path)) {
    // A folder, a pipe or a device: a console run says what it is, in one line.
    if (unit_run_is_console() && unit_input_is_no_file(path)) return 1;
    reading_error(w, path, 0, static_cast<int>(path.size()));
    return 1;
  }
  // The input is named before any listing is opened: no result of the run
  // may be it (a link, another name).
  run_note_input(path);
  // The listing and the condensed results must be writable as the run
  // starts; they are opened without being emptied, so that a run stopped on
  // its input leaves the results of an earlier run as they were.
  for (const char* suffix : {".ind", ".ucp"}) {
    const std::string out = base_path(f) + suffix;
    const int probe = unit_find_free(400);
    if (probe < 0 || !unit_open(probe, out, unit_mode::append)) {
      mess(w, " ! " + out + ": " + unit_failure().reason);
      reading_error(w, out, 0, static_cast<int>(out.size()));
      return 1;
    }
    unit_close(probe);
  }
  f.files_open = true;
  f.input_read = false;
  write_ucp(st, " BEXTRAL CONDENSED RESULTS: ");
  write_ucp(st, "   . input  file: " + std::string(trim_right(path)));
  write_ucp(st, "   . output file: " + base_path(f) + ".ind");
  mess(w, "");
  mess(w, " . Working directory : " + dir);
  mess(w, " . input file        : " + base + "." + ext);
  mess(w, " . output file       : " + base + ".ind");
  mess(w, "");
  mess(w, std::string(80, '-'));
  mess(w, "");
  mess(w, "");
  bxr_input in;
  st.solut.nsolst = 0;
  st.jcount.inoref = 0;
  if (read_input(st, path, in)) {
    st.jcount.nsol = 0;
    st.jcount.nfirst = st.c.nlines;
    write_listing_title(st, in);
    for (const std::string& note : in.notes) write_ind(st, note);
    st.nbre_en.tstart = clock_now(st);
    f.input_read = true;
    search_driver(st, in);
  }
  const bool fatal = w.stopped;  // a fatal error: its box and the end box were shown
  if (!fatal) end_of_the_run(f);
  clear_run_stop();  // a stop asked for ends this run only
  // Stopped at the 31st solution: the listing and the .ucp hold the 30 found.
  if (fatal && w.solutions_limit) return f.results_written ? 2 : 1;
  if (fatal) return 1;
  // A search left out for want of lines (said as the input was read).
  if (f.results_written && w.searches_left_out > 0) return 2;
  return f.results_written ? 0 : 1;
}

int bextral_run(const std::string& path, bool show_lines) {
  auto f = new_bextral_front();
  f->interactive = false;
  f->show_lines = show_lines;
  // The result files (condensed results, cell summary, CRY and PCR files) are
  // written into temporaries of this run while it works and replace those of
  // an earlier run only when it ends with every file written: the set is
  // replaced all or none, and however the run is stopped it stays as it was.
  if (!trim_both(path).empty()) {
    std::string name, dir;
    get_name_directory(argument_path(path), name, dir);
    const std::string stem = name.substr(0, name.find('.'));
    std::vector<std::string> results{dir + stem + ".ucp", dir + stem + "_bextral_cell.sum"};
    for (const std::string& n : kit::os::list(dir.empty() ? "." : dir, stem + "_*.cry;" + stem + "_*.pcr"))
      results.push_back(dir + n);
    // The CRY and PCR files this run may write beyond those of the earlier
    // one (the search keeps at most 30 solutions): written into the run's
    // temporaries too, so that a run that stops leaves none of its own.
    for (int n = 1; n <= 30; ++n)
      for (const char* ext : {".cry", ".pcr"}) {
        const std::string r = dir + stem + "_" + std::to_string(n) + ext;
        if (std::find(results.begin(), results.end(), r) == results.end()) results.push_back(r);
      }
    for (const std::string& r : results)
      if (!unit_keep_earlier(r)) {
        std::printf(" ! The result file %s cannot be replaced: %s\n", unit_failure().path.c_str(),
                    unit_failure().reason.c_str());
        unit_restore_earlier();
        return 1;
      }
  }
  int status = 1;
  try {
    status = bextral_program(*f, {path});
  } catch (const std::bad_alloc& e) {
    return memory_failure_end(e);
  }
  bool whole = (status == 0 || status == 2) && f->sv.write_failures == 0;
  if (whole && !unit_drop_earlier()) {
    std::printf(" ! The result file %s cannot be written: %s; the files of earlier runs are kept\n",
                unit_failure().path.c_str(), unit_failure().reason.c_str());
    whole = false;
  } else if (!whole) {
    unit_restore_earlier();
  }
  if (whole && status == 2 && f->st->win.solutions_limit)
    std::printf(" => The search was stopped at its 31st solution: %s.ucp and %s.ind hold the 30 solutions found\n",
                base_path(*f).c_str(), base_path(*f).c_str());
  else if (whole && status == 2)
    std::printf(" => %d of the searches asked for were left out: the input has too few observed lines for them\n",
                f->st->win.searches_left_out);
  const int end = whole ? status : 1;
  unit_run_ended(end);
  return end;
}

}  // namespace bextral
