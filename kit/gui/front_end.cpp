// front_end: console runs, result files and unsaved changes of the front ends.
#include "kit/gui/front_end.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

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

namespace fs = std::filesystem;

// Which file a name is, and as what: its device and number, size and time
// of last change (the file a link names, for a link).
struct file_state {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t time_ns = 0;
  bool operator==(const file_state&) const = default;
};

file_state state_of(const std::string& path) {
  file_state s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.time_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// A result file as it stood before a run, to put back when the run is
// stopped: copied beside itself, so that a stop renames the copy back (no
// free space needed, whatever the stopped run left of it); its bytes held
// instead when no copy could be made there. A result that is a symbolic
// link is kept through its target: the link stays, the target's bytes come
// back.
struct kept_file {
  std::string path;        // as the request names it
  std::string target;      // the file its bytes are in (the link's target for a link)
  std::string link;        // the link's text when path is a symbolic link
  bool existed = false;
  std::string copy;        // the copy beside the target; "" none
  std::string copy_error;  // why none could be made
  std::string bytes;       // without a copy
  fs::file_time_type time{};
  file_state before;       // the target before the run
  file_state at_stop;      // the target when the stop was asked for
  bool link_at_stop = false;
};

std::string reason_of(const std::error_code& ec) { return ec ? ec.message() : std::string("unknown error"); }

std::string whole_path(const std::string& p) {
  std::error_code ec;
  const fs::path a = fs::absolute(p, ec);
  return ec ? p : a.lexically_normal().string();
}

// The file a result's bytes are in: the target of a link (followed to its
// end), else the name itself.
std::string target_of(const std::string& p) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
  const fs::path t = fs::weakly_canonical(fs::path(p), ec);
  return ec ? p : t.string();
}

// "<file>.kept", "<file>.kept2", ...: the names of the copies beside a file.
std::string copy_name(const std::string& file, int n) {
  return file + ".kept" + (n == 1 ? std::string() : std::to_string(n));
}
constexpr int copy_names = 100;

std::vector<kept_file> keep_files(const std::vector<std::string>& paths) {
  std::vector<kept_file> kept;
  for (const std::string& p : paths) {
    kept_file k;
    k.path = p;
    k.target = target_of(p);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(p, ec))) k.link = fs::read_symlink(p, ec).string();
    k.before = state_of(k.target);
    if (fs::is_regular_file(k.target, ec)) {
      k.existed = true;
      k.time = fs::last_write_time(k.target, ec);
      // A name of its own: a copy left by an earlier session stays.
      for (int n = 1; n < copy_names && k.copy.empty(); ++n) {
        const std::string c = copy_name(k.target, n);
        std::error_code e;
        if (fs::exists(fs::symlink_status(c, e))) continue;
        if (fs::copy_file(k.target, c, fs::copy_options::none, e) && !e) {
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
        std::ifstream f(k.target, std::ios::binary);
        k.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      }
    }
    kept.push_back(std::move(k));
  }
  return kept;
}

// The files as the stop finds them: what the stopped run leaves.
void mark_stop(std::vector<kept_file>& kept) {
  for (kept_file& k : kept) {
    k.at_stop = state_of(k.target);
    std::error_code ec;
    k.link_at_stop = !k.link.empty() && fs::is_symlink(fs::symlink_status(k.path, ec));
  }
}

void drop_copy(const kept_file& k) {
  if (k.copy.empty()) return;
  std::error_code ec;
  fs::remove(k.copy, ec);
}

// A run that was not stopped keeps what it wrote: the copies go.
void drop_copies(const std::vector<kept_file>& kept) {
  for (const kept_file& k : kept) drop_copy(k);
}

// Puts each file the stopped run touched back as it stood (its copy renamed
// over it, or its bytes written back, with its old time; into the target of
// a link, the link left a link); a file the run began is removed. A file
// that is no longer the one the stop found (another run has finished it
// since) is kept as it is. The files that could not be put back, with the
// reason and where the earlier one is kept.
std::vector<unrestored_file> put_back(const std::vector<kept_file>& kept) {
  std::vector<unrestored_file> left;
  for (const kept_file& k : kept) {
    std::error_code ec;
    if (!(state_of(k.target) == k.at_stop)) {
      drop_copy(k);
      unrestored_file u{k.path, k.existed, "", ""};
      u.newer = true;
      left.push_back(std::move(u));
      continue;
    }
    // A link the stopped run replaced by a file of its own: the link comes back.
    if (!k.link.empty() && !k.link_at_stop && k.target != k.path) {
      std::error_code e;
      if (fs::remove(k.path, e) || !fs::exists(fs::symlink_status(k.path, e))) fs::create_symlink(k.link, k.path, e);
      if (e) left.push_back({k.path, false, reason_of(e), ""});
    }
    if (k.at_stop == k.before) {  // untouched by the run
      drop_copy(k);
      continue;
    }
    if (!k.existed) {
      if (fs::exists(fs::symlink_status(k.target, ec)) && !fs::remove(k.target, ec))
        left.push_back({k.path, false, reason_of(ec), ""});
      continue;
    }
    if (!k.copy.empty()) {
      fs::rename(k.copy, k.target, ec);
      if (ec) left.push_back({k.path, true, reason_of(ec), whole_path(k.copy)});
      continue;
    }
    std::string reason;
    if (os::replace_file(k.target, k.bytes, reason)) {
      fs::last_write_time(k.target, k.time, ec);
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

std::string lock_folder() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return ((ec ? fs::path("/tmp") : tmp) / ("talvanor-runs-" + std::to_string(::getuid()))).string();
}

std::string lock_file_of(const std::string& job) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : job) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(h));
  return lock_folder() + "/" + name;
}

}  // namespace

// The folder and name of the job a run works on: the folder of its first
// argument (taken in the run's folder) and that argument's name without its
// extension; the program's name when it has none.
std::string run_job(const run_request& request) {
  std::error_code ec;
  const fs::path dir = request.dir.empty() ? fs::current_path(ec) : fs::path(request.dir);
  fs::path named = request.job;
  if (named.empty() && request.argv.size() > 1) named = request.argv[1];
  if (named.empty() && !request.argv.empty()) named = base_name(request.argv[0]);
  const fs::path whole = dir / named;
  fs::path folder = fs::weakly_canonical(fs::absolute(whole, ec).parent_path(), ec);
  if (ec) folder = whole.parent_path().lexically_normal();
  return (folder / whole.stem()).string();
}

run_lock::~run_lock() { release(); }

run_lock::run_lock(run_lock&& o) noexcept : fd_(o.fd_), file_(std::move(o.file_)) { o.fd_ = -1; }

run_lock& run_lock::operator=(run_lock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = o.fd_;
    file_ = std::move(o.file_);
    o.fd_ = -1;
  }
  return *this;
}

void run_lock::release() {
  if (fd_ < 0) return;
  ::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

run_lock run_lock::take(const std::string& job, const std::string& program, run_holder* holder) {
  run_lock lock;
  if (holder) *holder = {};
  lock.file_ = lock_file_of(job);
  std::error_code ec;
  fs::create_directories(lock_folder(), ec);
  ::chmod(lock_folder().c_str(), 0700);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(lock.file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      // No lock can be had (no temporary folder): the run goes unguarded.
      lock.unguarded_ = true;
      return lock;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // The holder writes its lines just after taking the lock: a run asked
      // for at the same instant may look before they are there.
      std::string text;
      for (int k = 0; k < 50; ++k) {
        char buf[4096];
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        text.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (std::count(text.begin(), text.end(), '\n') >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::close(fd);
      if (holder) {
        std::istringstream in(text);
        std::string pid;
        std::getline(in, pid);
        holder->pid = std::atol(pid.c_str());
        std::getline(in, holder->program);
        std::getline(in, holder->job);
      }
      return lock;
    }
    // The file may have been removed by the run that held it: the lock counts
    // only on the file that is still there.
    struct stat a {}, b {};
    if (::fstat(fd, &a) == 0 && ::stat(lock.file_.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
      lock.fd_ = fd;
      const std::string text = std::to_string(::getpid()) + "\n" + base_name(program) + "\n" + job + "\n";
      if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
      }
      return lock;
    }
    ::close(fd);
  }
  lock.unguarded_ = true;
  return lock;
}

std::string busy_text(const run_holder& holder) {
  const std::string job = base_name(holder.job);
  std::string t = "A run of " + (holder.program.empty() ? std::string("a program") : holder.program) + " on " +
                  (job.empty() ? std::string("this job") : job) + " is going in this folder";
  if (holder.pid > 0) t += " (process " + std::to_string(holder.pid) + ")";
  return t + ": this run is not started. Wait for its end, or stop it in its window.";
}

std::vector<left_copy> left_copies(const std::vector<std::string>& results) {
  std::vector<left_copy> out;
  for (const std::string& r : results) {
    const std::string target = target_of(r);
    left_copy c;
    c.file = r;
    for (int n = 1; n < copy_names; ++n) {
      std::error_code ec;
      const std::string name = copy_name(target, n);
      if (fs::is_regular_file(fs::symlink_status(name, ec))) c.copies.push_back(name);
    }
    if (!c.copies.empty()) out.push_back(std::move(c));
  }
  return out;
}

std::string left_copies_text(const std::vector<left_copy>& copies) {
  std::string t = "A run that did not end left copies of files as they were before it:";
  for (const left_copy& c : copies) t += "\n" + base_name(c.file) + ": " + whole_path(c.copies.back());
  return t + "\nPut the earlier files back? (No keeps the files as they are and removes the copies.)";
}

namespace {
// The offer, by a caller that holds the job's lock.
bool offer_copies(const run_request& request, const std::vector<left_copy>& copies) {
  gui::box_request q;
  q.buttons = gui::box_buttons::yes_no;
  q.icon = gui::box_icon::question;
  q.text = left_copies_text(copies);
  q.title = request.box_title;
  const bool back = gui::message_box(q) == 1;
  std::string failed;
  for (const left_copy& c : copies) {
    // The latest copy is the file as it stood before the latest run.
    const std::string& latest = c.copies.back();
    std::error_code ec;
    if (back) {
      fs::rename(latest, target_of(c.file), ec);
      if (ec) failed += "\n" + base_name(c.file) + ": " + reason_of(ec) + "; it is kept as " + whole_path(latest);
    }
    for (const std::string& name : c.copies) {
      if (ec && name == latest) continue;
      std::error_code e;
      fs::remove(name, e);
    }
  }
  if (!failed.empty()) box("Not every earlier file could be put back:" + failed, request.box_title, gui::box_icon::stop);
  return back;
}
}  // namespace

bool offer_left_copies(const run_request& request) {
  const std::vector<left_copy> copies = left_copies(request.results);
  if (copies.empty()) return false;
  // Copies of a run that is going (in another window) are its own.
  const run_lock probe = run_lock::take(run_job(request), request.argv.empty() ? std::string() : request.argv[0], nullptr);
  if (!probe.held() && !probe.unguarded()) return false;
  return offer_copies(request, copies);
}

namespace {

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
  // One run of a job in a folder at a time, across the window programs: a
  // second is refused at once, naming the one that is going.
  run_holder holder;
  const run_lock lock = run_lock::take(run_job(request), request.argv[0], &holder);
  if (!lock.held() && !lock.unguarded()) {
    r.busy = true;
    r.error = busy_text(holder);
    box(r.error, request.box_title, gui::box_icon::stop);
    return r;
  }
  // Copies left by a run that did not end are offered back before this run
  // makes its own.
  if (const std::vector<left_copy> copies = left_copies(request.results); !copies.empty()) offer_copies(request, copies);
  const bool has_window = gui::window_exists(request.window);
  const gui::cursor_shape before = has_window ? gui::window(request.window)->cursor : gui::cursor_shape::arrow;
  if (has_window) gui::set_cursor(request.window, gui::cursor_shape::busy);
  std::vector<kept_file> kept = keep_files(request.results);
  const int box_before = gui::stop_box();
  gui::clear_stop();
  if (request.box != 0) gui::set_stop_box(request.box);
  else open_running_box(request);
  const std::int64_t t0 = os::clock_centis();
  long shown = 0;
  bool marked = false;
  o.stop = [&] {
    const long sec = static_cast<long>((os::clock_centis() - t0) / 100);
    if (sec != shown && request.box == 0) gui::put_text(running_box, 1001, running_text(request.argv[0], shown = sec));
    const bool stop = gui::stop_requested();
    if (stop && !marked) {
      mark_stop(kept);  // what the stopped run leaves: only that is put back
      marked = true;
    }
    return stop;
  };
  const os::start_result s = os::start(request.argv, o);
  gui::set_stop_box(box_before);
  if (request.box == 0) gui::unload_dialog(running_box);
  r.stopped = s.stopped;
  r.ended_before_stop = s.started && !s.stopped && gui::stop_requested();
  gui::clear_stop();
  if (has_window && gui::window_exists(request.window)) gui::set_cursor(request.window, before);
  if (r.stopped) {
    if (!marked) mark_stop(kept);
    r.not_put_back = put_back(kept);
  }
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
    if (f.newer)
      t += "written by another run since the stop; kept as it is";
    else if (!f.earlier)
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
