// front_end: console runs, result files and unsaved changes of the front ends.
#include "kit/gui/front_end.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "kit/gui/gui.h"
#include "kit/os/os.h"

namespace kit::front_end {

namespace {

std::string base_name(const std::string& path) {
  const std::size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

void box(const std::string& text, const std::string& title, gui::box_icon icon) {
  gui::box_request r;
  r.buttons = gui::box_buttons::ok;
  r.icon = icon;
  r.text = text;
  r.title = title;
  gui::message_box(r);
}

// FNV-1a over the file's bytes.
std::uint64_t digest_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::uint64_t h = 1469598103934665603ull;
  char buf[65536];
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    for (std::streamsize i = 0; i < f.gcount(); ++i) {
      h ^= static_cast<unsigned char>(buf[i]);
      h *= 1099511628211ull;
    }
  }
  return h;
}

void add(std::string& out, std::string_view s) {
  out += std::to_string(s.size());
  out += ':';
  out += s;
}

}  // namespace

std::string not_installed_text(const std::string& program, const std::string& reason) {
  std::string t = base_name(program) + " is not installed or cannot be started";
  if (!reason.empty()) t += ": " + reason;
  return t;
}

launch_result launch_program(const std::vector<std::string>& argv, const std::string& dir, bool empty_input,
                             std::function<void(int exit_code)> late_failure) {
  launch_result l;
  if (argv.empty() || argv[0].empty()) return l;
  os::start_options o;
  o.dir = dir;
  o.empty_input = empty_input;
  o.watch_ms = 500;
  // Told when it is reaped, from the event loop. A signal then is the person's
  // or the system's end of a program that ran, no failure to start.
  o.on_end = [program = argv[0], late_failure = std::move(late_failure), t0 = os::clock_centis()](int exit_code) {
    if (exit_code <= 0 || os::clock_centis() - t0 > os::late_failure_centis) return;
    if (late_failure) {
      late_failure(exit_code);
      return;
    }
    const gui::window_rec* w = gui::window(0);
    box(failed_late_text(program, exit_code), w ? w->spec.title : std::string(), gui::box_icon::exclamation);
  };
  const os::start_result r = os::start(argv, o);
  l.started = r.started;
  l.error = r.error;
  l.failed = r.started && r.ended && r.exit_code != 0;
  l.exit_code = l.failed ? r.exit_code : 0;
  return l;
}

std::string failed_at_once_text(const std::string& program, int exit_code) {
  return "The program " + base_name(program) +
         (exit_code < 0 ? std::string(" was ended at once by a signal")
                        : " ended at once with exit status " + std::to_string(exit_code));
}

std::string failed_late_text(const std::string& program, int exit_code) {
  return "The program " + base_name(program) + " failed: it ended with exit status " + std::to_string(exit_code);
}

std::string running_text(const std::string& program, long seconds) {
  return "Running " + base_name(program) + ": " + std::to_string(seconds) + " s";
}

namespace {

// A result file as it stood before a run, to put back when the run is
// stopped: copied beside itself, so that a stop renames the copy back (no
// free space needed, whatever the stopped run left of it); its bytes held
// instead when no copy could be made there.
struct kept_file {
  std::string path;
  bool existed = false;
  std::string copy;        // the copy beside it; "" none
  std::string copy_error;  // why none could be made
  std::string bytes;       // without a copy
  std::filesystem::file_time_type time{};
};

std::string reason_of(const std::error_code& ec) { return ec ? ec.message() : std::string("unknown error"); }

std::string whole_path(const std::string& p) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(p, ec);
  return ec ? p : a.lexically_normal().string();
}

std::vector<kept_file> keep_files(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::vector<kept_file> kept;
  for (const std::string& p : paths) {
    kept_file k;
    k.path = p;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) {
      k.existed = true;
      k.time = fs::last_write_time(p, ec);
      // A name of its own: a copy left by an earlier session stays.
      for (int n = 1; n < 100 && k.copy.empty(); ++n) {
        const std::string c = p + ".kept" + (n == 1 ? std::string() : std::to_string(n));
        std::error_code e;
        if (fs::exists(fs::symlink_status(c, e))) continue;
        if (fs::copy_file(p, c, fs::copy_options::none, e) && !e) {
          fs::last_write_time(c, k.time, e);
          k.copy = c;
        } else {
          k.copy_error = reason_of(e);
          fs::remove(c, e);
          break;
        }
      }
      if (k.copy.empty()) {
        if (k.copy_error.empty()) k.copy_error = "no free name for a copy";
        std::ifstream f(p, std::ios::binary);
        k.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      }
    }
    kept.push_back(std::move(k));
  }
  return kept;
}

// A run that was not stopped keeps what it wrote: the copies go.
void drop_copies(const std::vector<kept_file>& kept) {
  for (const kept_file& k : kept)
    if (!k.copy.empty()) {
      std::error_code ec;
      std::filesystem::remove(k.copy, ec);
    }
}

// Puts each back as it stood (its copy renamed over it, or its bytes written
// back, with its old time); a file the run began is removed. The files that
// could not be, with the reason and where the earlier one is kept.
std::vector<unrestored_file> put_back(const std::vector<kept_file>& kept) {
  namespace fs = std::filesystem;
  std::vector<unrestored_file> left;
  for (const kept_file& k : kept) {
    std::error_code ec;
    if (!k.existed) {
      if (fs::exists(fs::symlink_status(k.path, ec)) && !fs::remove(k.path, ec))
        left.push_back({k.path, false, reason_of(ec), ""});
      continue;
    }
    if (!k.copy.empty()) {
      fs::rename(k.copy, k.path, ec);
      if (ec) left.push_back({k.path, true, reason_of(ec), whole_path(k.copy)});
      continue;
    }
    std::string reason;
    if (os::replace_file(k.path, k.bytes, reason)) {
      fs::last_write_time(k.path, k.time, ec);
      continue;
    }
    // Kept where there is room: the temporary folder.
    unrestored_file u{k.path, true, reason, ""};
    const fs::path tmp = fs::temp_directory_path(ec);
    const std::string there =
        (tmp / (fs::path(k.path).filename().string() + ".kept-" + std::to_string(::getpid()))).string();
    if (!ec && os::replace_file(there, k.bytes)) u.kept = there;
    left.push_back(std::move(u));
  }
  return left;
}

void open_running_box(const run_request& request) {
  res::dialog d;
  d.id = running_box;
  d.title = request.box_title;
  res::control label;
  label.id = 1001;
  label.kind = res::control_kind::label;
  label.text = running_text(request.argv[0], 0) + "    ";  // room for the seconds to grow
  d.controls.push_back(label);
  res::control stop;
  stop.id = 2;
  stop.kind = res::control_kind::button;
  stop.text = "Stop";
  stop.default_button = true;  // Return on the box presses it
  d.controls.push_back(stop);
  gui::define_dialog(d);
  gui::load_dialog(running_box);
  gui::put_text(running_box, 1001, running_text(request.argv[0], 0));
  gui::show_dialog(running_box, gui::show_mode::modeless);
  gui::set_stop_box(running_box);
}

}  // namespace

run_result run_console_program(const run_request& request) {
  run_result r;
  if (request.argv.empty()) return r;
  os::start_options o;
  o.wait = true;
  o.hidden = true;
  o.empty_input = true;
  o.dir = request.dir;
  o.output = request.output;
  const bool has_window = gui::window_exists(request.window);
  const gui::cursor_shape before = has_window ? gui::window(request.window)->cursor : gui::cursor_shape::arrow;
  if (has_window) gui::set_cursor(request.window, gui::cursor_shape::busy);
  const std::vector<kept_file> kept = keep_files(request.results);
  const int box_before = gui::stop_box();
  gui::clear_stop();
  if (request.box != 0) gui::set_stop_box(request.box);
  else open_running_box(request);
  const std::int64_t t0 = os::clock_centis();
  long shown = 0;
  o.stop = [&] {
    const long sec = static_cast<long>((os::clock_centis() - t0) / 100);
    if (sec != shown && request.box == 0) gui::put_text(running_box, 1001, running_text(request.argv[0], shown = sec));
    return gui::stop_requested();
  };
  const os::start_result s = os::start(request.argv, o);
  gui::set_stop_box(box_before);
  if (request.box == 0) gui::unload_dialog(running_box);
  r.stopped = s.stopped;
  r.ended_before_stop = s.started && !s.stopped && gui::stop_requested();
  gui::clear_stop();
  if (has_window && gui::window_exists(request.window)) gui::set_cursor(request.window, before);
  if (r.stopped)
    r.not_put_back = put_back(kept);
  else
    drop_copies(kept);
  r.started = s.started;
  r.exit_code = s.exit_code;
  r.error = s.error;
  if (!r.started && !request.own_start_box)
    box(not_installed_text(request.argv[0], r.error), request.box_title, gui::box_icon::stop);
  if (!r.not_put_back.empty()) box(unrestored_text(request.argv[0], r.not_put_back), request.box_title, gui::box_icon::stop);
  if (r.ended_before_stop)
    box(ended_before_stop_text(request.argv[0], r.exit_code), request.box_title, gui::box_icon::information);
  return r;
}

std::string unrestored_text(const std::string& program, const std::vector<unrestored_file>& files) {
  std::string t = base_name(program) + " was stopped, but not every file is as it was before the run:";
  for (const unrestored_file& f : files) {
    t += "\n" + base_name(f.file) + ": ";
    if (!f.earlier)
      t += "the file of the stopped run could not be removed (" + f.reason + ")";
    else if (!f.kept.empty())
      t += "the earlier file could not be put back (" + f.reason + "); it is kept as " + f.kept;
    else
      t += "the earlier file could not be put back (" + f.reason + ") and no copy of it could be kept";
  }
  return t;
}

std::string ended_before_stop_text(const std::string& program, int exit_code) {
  return base_name(program) + " had ended before the stop (exit status " + std::to_string(exit_code) +
         "): its results are kept";
}

file_mark mark_file(const std::string& path) {
  namespace fs = std::filesystem;
  file_mark m;
  m.path = path;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return m;
  m.existed = true;
  m.size = static_cast<std::int64_t>(fs::file_size(path, ec));
  const auto t = fs::last_write_time(path, ec);
  if (!ec) m.time_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  m.digest = digest_of(path);
  return m;
}

bool rewritten(const file_mark& before) {
  const file_mark now = mark_file(before.path);
  if (!now.existed) return false;
  if (!before.existed) return true;
  return now.time_ns != before.time_ns || now.size != before.size || now.digest != before.digest;
}

std::string not_written_text(const std::string& file, const std::string& program, int exit_code) {
  std::string t = "The file " + base_name(file) + " was not written by this run (" + base_name(program);
  t += exit_code >= 0 ? " ended with exit status " + std::to_string(exit_code) : std::string(" was stopped");
  return t + ")";
}

bool written_by_run(const file_mark& before, const run_result& result, const std::string& program,
                    const std::string& box_title) {
  if (!result.started) return false;  // its box is shown already
  if (result.stopped)
    for (const unrestored_file& f : result.not_put_back)
      if (f.file == before.path) return false;  // named in the stop's box
  if (!result.stopped && rewritten(before)) return true;
  box(not_written_text(before.path, program, result.exit_code), box_title, gui::box_icon::exclamation);
  return false;
}

std::string dialog_values(int dlg) {
  std::string out;
  const gui::dialog_rec* d = gui::dialog(dlg);
  if (!d) return out;
  for (const gui::field_rec& f : d->fields) {
    using k = res::control_kind;
    if (f.spec.kind == k::label || f.spec.kind == k::button || f.spec.kind == k::group ||
        f.spec.kind == k::picture || f.spec.kind == k::progress || f.spec.kind == k::gl)
      continue;
    out += '#' + std::to_string(f.spec.id);
    add(out, f.text);
    out += f.checked ? '1' : '0';
    out += ':' + std::to_string(f.choice);
    for (int c : f.chosen) out += ',' + std::to_string(c);
    out += ':' + std::to_string(f.value);
    if (f.spec.kind == k::grid) {
      out += 'r' + std::to_string(f.grid.rows());
      for (const auto& row : f.grid.cells)
        for (const gui::grid_cell& c : row) {
          add(out, c.text);
          out += c.checked ? '1' : '0';
          out += std::to_string(c.option);
        }
    }
  }
  return out;
}

bool dialog_marks::changed(int dlg) const {
  auto it = marks_.find(dlg);
  return it != marks_.end() && it->second != dialog_values(dlg);
}

save_answer ask_save_changes(std::string_view code, std::string_view box_title) {
  gui::box_request r;
  r.buttons = gui::box_buttons::yes_no_cancel;
  r.icon = gui::box_icon::question;
  r.text = "Save the changes to " + std::string(code) + "?";
  r.title = box_title;
  const int a = gui::message_box(r);
  return a == 1 ? save_answer::yes : a == 2 ? save_answer::no : save_answer::cancel;
}

bool view_file(const std::string& title, const std::string& file) {
  if (!os::file_exists(file)) return false;
  gui::window_spec spec;
  spec.title = title;
  // The file's earlier window, still open: replaced, so the view shows it as it is now.
  static std::map<std::string, int> shown;
  if (auto it = shown.find(file); it != shown.end()) {
    // Still that window (its number may have gone to another since).
    const gui::window_rec* w = gui::window(it->second);
    if (w && gui::closes_on_request(it->second) && w->view.file == file) gui::close_window(it->second);
    shown.erase(it);
  }
  const int child = gui::open_child(spec);
  if (child < 0) return true;  // no window to show it in: nothing to say of the file
  gui::text_view v;
  v.read_only = true;
  v.file = file;
  if (!gui::open_editor(child, v)) {
    gui::close_window(child);
    return false;
  }
  gui::close_on_request(child);
  shown[file] = child;
  return true;
}

}  // namespace kit::front_end
