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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "base/run_locks.h"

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
  bool job_file = false;   // the job's own file: asked about before it is put back
  std::string copy;        // the copy beside the target; "" none
  std::string copy_error;  // why none could be made
  std::string bytes;       // without a copy
  fs::file_time_type time{};
  file_state before;       // the target before the run
  std::string key;         // the name its lock and record stand for (run_lock_key)
  std::string record;      // the record of the copy in the lock folder; "" none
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

// "2027-01-01 12:34:56": a file's time of last change, local time.
std::string time_text(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "gone";
  std::tm tm{};
  const std::time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// RECORDS OF THE COPIES
// One record per result name and run, in the lock folder beside the
// name's lock ("<digest>-<start>-<process>.run"): lines "<word> <value>".
// The keeper appends the program's end ("ended <status>", "signal <n>"),
// the window its stop ("stopped").
struct copy_record {
  std::string path;  // the record file
  std::string program, job, file, copy;
  long pid = 0;       // the window's process that made it
  long run = 0;       // the program's process
  std::int64_t copy_size = -1, copy_time_ns = 0;
  bool stopped = false, ended = false;
  int exit_code = -1, signal = 0;
};

// The start of a record's name: the digest of the lock's.
std::string record_prefix(const std::string& key) { return fs::path(run_lock_file(key)).stem().string() + "-"; }

copy_record read_record(const std::string& path) {
  copy_record r;
  r.path = path;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t sp = line.find(' ');
    const std::string word = line.substr(0, sp);
    const std::string value = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    if (word == "program") r.program = value;
    else if (word == "job") r.job = value;
    else if (word == "file") r.file = value;
    else if (word == "copy") r.copy = value;
    else if (word == "pid") r.pid = std::atol(value.c_str());
    else if (word == "run") r.run = std::atol(value.c_str());
    else if (word == "copy_size") r.copy_size = std::atoll(value.c_str());
    else if (word == "copy_time") r.copy_time_ns = std::atoll(value.c_str());
    else if (word == "stopped") r.stopped = true;
    else if (word == "ended") {
      r.ended = true;
      r.exit_code = std::atoi(value.c_str());
    } else if (word == "signal") {
      r.signal = std::atoi(value.c_str());
    }
  }
  return r;
}

// The records of a name, the earliest run's first (their names begin with
// the name's digest and the run's start, in nanoseconds: one width for
// centuries).
std::vector<copy_record> records_of(const std::string& key) {
  std::vector<copy_record> out;
  if (!run_lock_folder_is_own()) return out;  // no record there is this user's
  std::error_code ec;
  for (fs::directory_iterator it(run_lock_folder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".run") continue;
    copy_record r = read_record(it->path().string());
    if (r.file == key) out.push_back(std::move(r));
  }
  std::sort(out.begin(), out.end(), [](const copy_record& a, const copy_record& b) { return a.path < b.path; });
  return out;
}

// The copy is still the one the record names (the same size and time): a
// file a person put at that name is not the kit's.
bool claims(const copy_record& r) {
  if (r.copy.empty()) return false;
  struct stat st {};
  if (::lstat(r.copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::int64_t t = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return st.st_size == r.copy_size && t == r.copy_time_ns;
}

void append_line(const std::string& record, const std::string& line) {
  if (record.empty()) return;
  const int fd = ::open(record.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  const std::string l = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, l.data(), l.size());
  ::close(fd);
}

// Writes the record of a kept file (whole, then renamed into place); its
// path, or "" when it cannot be written.
std::string write_record(const kept_file& k, const std::string& program, const std::string& job) {
  if (k.copy.empty() || !run_lock_folder_is_own()) return {};
  const std::string& key = k.key;
  const std::int64_t start = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  const std::string path = run_lock_folder() + "/" + record_prefix(key) + std::to_string(start) + "-" +
                           std::to_string(::getpid()) + ".run";
  struct stat st {};
  if (::lstat(k.copy.c_str(), &st) != 0) return {};
  std::ostringstream o;
  o << "program " << base_name(program) << "\njob " << job << "\npid " << ::getpid() << "\nstart " << start
    << "\nfile " << key << "\ncopy " << whole_path(k.copy) << "\ncopy_size " << st.st_size << "\ncopy_time "
    << (static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) << "\nsize "
    << k.before.size << "\ntime " << k.before.time_ns << "\n";
  if (!os::replace_file(path, o.str())) return {};
  return path;
}

void remove_record(std::string& record) {
  if (record.empty()) return;
  ::unlink(record.c_str());
  record.clear();
}

// A result named relative to the run's folder is that folder's.
fs::path in_dir(const std::string& file, const std::string& dir) {
  return fs::path(file).is_absolute() || dir.empty() ? fs::path(file) : fs::path(dir) / file;
}

std::vector<kept_file> keep_files(const std::vector<std::string>& paths, const std::vector<std::string>& job_files,
                                  const std::string& dir) {
  std::vector<kept_file> kept;
  std::vector<std::string> all = paths;
  for (const std::string& j : job_files)
    if (std::find(all.begin(), all.end(), j) == all.end()) all.push_back(j);
  for (const std::string& p : all) {
    kept_file k;
    k.path = p;
    k.job_file = std::find(job_files.begin(), job_files.end(), p) != job_files.end();
    k.key = run_lock_key(in_dir(p, dir).string());
    k.target = target_of(p);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(p, ec))) k.link = fs::read_symlink(p, ec).string();
    k.before = state_of(k.target);
    if (fs::is_regular_file(k.target, ec)) {
      k.existed = true;
      k.time = fs::last_write_time(k.target, ec);
      // A name of its own: a file at a copy's name (a person's, or a copy
      // left by an earlier run) stays.
      for (int n = 1; n < copy_names && k.copy.empty(); ++n) {
        const std::string c = copy_name(k.target, n);
        std::error_code e;
        if (fs::exists(fs::symlink_status(c, e))) continue;
        if (fs::copy_file(k.target, c, fs::copy_options::none, e) && !e) {
          fs::last_write_time(c, k.time, e);
          k.copy = c;
        } else {
          // The copy could not be made whole (a full disk): none is left.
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

void drop_copy(kept_file& k) {
  remove_record(k.record);
  if (k.copy.empty()) return;
  std::error_code ec;
  fs::remove(k.copy, ec);
  k.copy.clear();
}

// A run that was not stopped keeps what it wrote: the copies go.
void drop_copies(std::vector<kept_file>& kept) {
  for (kept_file& k : kept) drop_copy(k);
}

// The question about a job's own file the run changed: false keeps it.
bool ask_job_file(const kept_file& k, const std::string& box_title) {
  gui::box_request q;
  q.buttons = gui::box_buttons::yes_no;
  q.icon = gui::box_icon::question;
  q.default_button = 2;
  q.text = job_file_text(k.path, k.copy.empty() ? std::string() : whole_path(k.copy));
  q.title = box_title;
  return gui::message_box(q) == 1;
}

// Puts each file the stopped run touched back as it stood (its copy renamed
// over it, or its bytes written back whole, with its old time; into the
// target of a link, the link left a link); a file the run began is removed.
// Called once the run and all it started have ended: what it wrote to its
// end is its own. A job's own file that changed is put back only when the
// person says so; kept as it is, its earlier one stays at its copy's name
// (job_kept). The files that could not be put back, with the reason and
// where the earlier one is kept.
std::vector<unrestored_file> put_back(std::vector<kept_file>& kept, const std::string& box_title,
                                      std::vector<kept_job_file>* job_kept) {
  std::vector<unrestored_file> left;
  for (kept_file& k : kept) {
    std::error_code ec;
    const bool link_now = !k.link.empty() && fs::is_symlink(fs::symlink_status(k.path, ec));
    const file_state now = state_of(k.target);
    const bool touched = !(now == k.before) || (!k.link.empty() && !link_now);
    if (!touched) {
      drop_copy(k);
      continue;
    }
    if (k.job_file && !ask_job_file(k, box_title)) {
      // The copy is the person's from now on (its record goes with the run's).
      if (job_kept) job_kept->push_back({k.path, k.copy.empty() ? std::string() : whole_path(k.copy)});
      continue;
    }
    // A link the stopped run replaced by a file of its own: the link comes back.
    if (!k.link.empty() && !link_now && k.target != k.path) {
      std::error_code e;
      if (fs::remove(k.path, e) || !fs::exists(fs::symlink_status(k.path, e))) fs::create_symlink(k.link, k.path, e);
      if (e) left.push_back({k.path, false, reason_of(e), ""});
    }
    if (now == k.before) {  // only the link was changed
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
      if (ec) {
        left.push_back({k.path, true, reason_of(ec), whole_path(k.copy)});
        remove_record(k.record);  // named in the box: the person's from now on
      } else {
        remove_record(k.record);
      }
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

std::vector<std::string> run_lock_names(const run_request& request) {
  std::vector<std::string> names;
  std::vector<std::string> files = request.results;
  files.insert(files.end(), request.job_files.begin(), request.job_files.end());
  for (const std::string& f : files) {
    const fs::path p = in_dir(f, request.dir);
    std::string key = run_lock_key(p.string());
    if (std::find(names.begin(), names.end(), key) == names.end()) names.push_back(std::move(key));
    // A linked result: the file it names is locked too.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(p, ec))) {
      std::string t = run_lock_key(target_of(p.string()));
      if (std::find(names.begin(), names.end(), t) == names.end()) names.push_back(std::move(t));
    }
  }
  if (names.empty()) names.push_back(run_job(request));
  return names;
}

run_lock::~run_lock() { release(); }

run_lock::run_lock(run_lock&& o) noexcept
    : held_(std::exchange(o.held_, false)), unguarded_(o.unguarded_), locks_(std::exchange(o.locks_, {})) {}

void run_lock::release() {
  // Removed while still held: a run waiting on an old file finds it gone.
  for (const auto& [fd, file] : std::exchange(locks_, {})) {
    ::unlink(file.c_str());
    ::close(fd);
  }
  held_ = false;
}

std::vector<int> run_lock::descriptors() const {
  std::vector<int> fds;
  for (const auto& l : locks_) fds.push_back(l.first);
  return fds;
}

run_lock run_lock::take(const std::vector<std::string>& names, const std::string& program, const std::string& job,
                        run_holder* holder) {
  run_lock lock;
  if (holder) *holder = {};
  std::vector<run_name_lock> taken;
  bool unguarded = false;
  for (const std::string& n : names) {
    run_name_lock one = run_name_lock::take(n, program, job);
    unguarded = unguarded || one.unguarded();
    if (!one.held() && !one.unguarded()) {
      if (holder) *holder = {one.holder().pid, one.holder().program, one.holder().job};
      return lock;  // the others taken so far are released
    }
    taken.push_back(std::move(one));
  }
  // Every name this run's: taken here, inherited, or (no lock folder) unguarded.
  for (run_name_lock& t : taken)
    if (t.fd() >= 0) {
      const std::string file = run_lock_file(t.key());
      lock.locks_.emplace_back(t.detach(), file);
    }
  lock.held_ = !unguarded;
  lock.unguarded_ = unguarded;
  return lock;
}

run_lock run_lock::take(const run_request& request, run_holder* holder) {
  return take(run_lock_names(request), request.argv.empty() ? std::string() : request.argv[0], run_job(request),
              holder);
}

std::string busy_text(const run_holder& holder) { return run_busy_text({holder.pid, holder.program, holder.job}); }

namespace {

// The copies left by runs of the names (whose locks the caller holds):
// those a record still claims, the latest run's last.
std::vector<left_copy> claimed_copies(const std::vector<std::string>& results, const std::string& dir) {
  std::vector<left_copy> out;
  for (const std::string& r : results) {
    const fs::path p = in_dir(r, dir);
    left_copy c;
    c.file = r;
    for (const copy_record& rec : records_of(run_lock_key(p.string()))) {
      if (!claims(rec)) {
        ::unlink(rec.path.c_str());  // its copy is gone (or is no longer ours)
        continue;
      }
      c.copies.push_back(rec.copy);
      c.program = rec.program;
      c.pid = rec.run != 0 ? rec.run : rec.pid;
      c.ended = rec.ended && !rec.stopped;
      c.exit_code = rec.exit_code;
      c.signal = rec.stopped ? 0 : rec.signal;
    }
    if (!c.copies.empty()) out.push_back(std::move(c));
  }
  return out;
}

// The records of a left copy's name, removed (the copies are dealt with).
void forget_records(const left_copy& c, const std::string& dir) {
  const fs::path p = in_dir(c.file, dir);
  for (const copy_record& rec : records_of(run_lock_key(p.string()))) ::unlink(rec.path.c_str());
}

// The locks of each name that no run holds (a probe: names a live run
// holds are left out, with their copies).
struct probed {
  std::vector<std::string> free_names;
  std::vector<run_name_lock> locks;
};
probed probe(const run_request& request) {
  probed p;
  std::vector<std::string> files = request.results;
  files.insert(files.end(), request.job_files.begin(), request.job_files.end());
  for (const std::string& f : files) {
    const fs::path whole = in_dir(f, request.dir);
    run_name_lock l = run_name_lock::take(run_lock_key(whole.string()),
                                          request.argv.empty() ? std::string() : request.argv[0], run_job(request));
    if (!l.held() && !l.unguarded()) continue;
    p.free_names.push_back(f);
    p.locks.push_back(std::move(l));
  }
  return p;
}

// What is left of earlier runs of the names, dealt with by a caller that
// holds their locks: a finished run's copies removed with a box, the others
// offered back. True when they were put back.
bool deal_with_left(const run_request& request, const std::vector<std::string>& names) {
  std::vector<left_copy> all = claimed_copies(names, request.dir);
  std::vector<left_copy> finished, torn;
  for (left_copy& c : all) (c.ended ? finished : torn).push_back(std::move(c));
  if (!finished.empty()) {
    for (const left_copy& c : finished) {
      // Their records go at the next look, the copies gone.
      for (const std::string& copy : c.copies) {
        std::error_code e;
        fs::remove(copy, e);
      }
    }
    box(finished_copies_text(finished), request.box_title, gui::box_icon::information);
  }
  if (torn.empty()) return false;
  gui::box_request q;
  q.buttons = gui::box_buttons::yes_no;
  q.icon = gui::box_icon::question;
  q.text = left_copies_text(torn);
  q.title = request.box_title;
  const bool back = gui::message_box(q) == 1;
  std::string failed;
  for (const left_copy& c : torn) {
    if (back) {
      // The latest copy is the file as it stood before the latest run; the
      // others go.
      const std::string& latest = c.copies.back();
      std::error_code ec;
      fs::rename(latest, target_of(c.file), ec);
      if (ec) failed += "\n" + base_name(c.file) + ": " + reason_of(ec) + "; it is kept as " + whole_path(latest);
      for (const std::string& name : c.copies) {
        if (name == latest) continue;
        std::error_code e;
        fs::remove(name, e);
      }
    }
    // No: the files stay as they are, the copies where they are (the
    // person's from now on).
    forget_records(c, request.dir);
  }
  if (!failed.empty()) box("Not every earlier file could be put back:" + failed, request.box_title, gui::box_icon::stop);
  return back;
}

}  // namespace

std::vector<left_copy> left_copies(const std::vector<std::string>& results) {
  run_request r;
  r.results = results;
  const probed p = probe(r);
  return claimed_copies(p.free_names, {});
}

std::string left_copies_text(const std::vector<left_copy>& copies) {
  std::string t = "A run that did not end left copies of files as they were before it:";
  for (const left_copy& c : copies) {
    t += "\n" + base_name(c.file) + " (" + time_text(target_of(c.file)) + "): " + whole_path(c.copies.back()) + " (" +
         time_text(c.copies.back()) + ")";
    if (c.signal != 0) t += ", the run ended by signal " + std::to_string(c.signal);
  }
  return t + "\nPut the earlier files back? (No keeps the files as they are, and the copies where they are.)";
}

std::string finished_copies_text(const std::vector<left_copy>& copies) {
  std::string program = copies.empty() ? std::string() : copies.front().program;
  const long pid = copies.empty() ? 0 : copies.front().pid;
  const int status = copies.empty() ? 0 : copies.front().exit_code;
  std::string t = "A run of " + (program.empty() ? std::string("a program") : program) +
                  (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                  " ended with exit status " + std::to_string(status) +
                  " while its window was gone: its results are kept and the copies of the earlier files removed:";
  for (const left_copy& c : copies)
    for (const std::string& copy : c.copies) t += "\n" + whole_path(copy);
  return t;
}

bool offer_left_copies(const run_request& request) {
  // Copies of a run that is going (in another window, or a console run) are
  // its own: their names are probed, and only the free ones dealt with.
  const probed p = probe(request);
  if (p.free_names.empty()) return false;
  return deal_with_left(request, p.free_names);
}

std::string killed_text(const std::string& program, int signal) {
  const char* name = ::strsignal(signal);
  return base_name(program) + " was ended by signal " + std::to_string(signal) +
         (name ? " (" + std::string(name) + ")" : std::string()) + ", not by its window: the result files may be cut short";
}

std::string job_file_text(const std::string& file, const std::string& copy) {
  std::string t = "The job file " + base_name(file) + " was changed during the run (" + time_text(target_of(file)) + ")";
  if (copy.empty()) return t + ". Remove the file the run began? (No keeps it as it is.)";
  return t + ": put back the earlier one of " + time_text(copy) + "? (No keeps it as it is; the earlier one stays as " +
         copy + ")";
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
  // One run at a time writes a result name, across the suite's runs: a
  // second is refused at once, naming the one that is going.
  run_holder holder;
  run_lock lock = run_lock::take(request, &holder);
  if (!lock.held() && !lock.unguarded()) {
    r.busy = true;
    r.error = busy_text(holder);
    box(r.error, request.box_title, gui::box_icon::stop);
    return r;
  }
  // What earlier runs left is dealt with before this run makes its copies.
  {
    std::vector<std::string> names = request.results;
    for (const std::string& j : request.job_files)
      if (std::find(names.begin(), names.end(), j) == names.end()) names.push_back(j);
    deal_with_left(request, names);
  }
  const bool has_window = gui::window_exists(request.window);
  const gui::cursor_shape before = has_window ? gui::window(request.window)->cursor : gui::cursor_shape::arrow;
  if (has_window) gui::set_cursor(request.window, gui::cursor_shape::busy);
  std::vector<kept_file> kept = keep_files(request.results, request.job_files, request.dir);
  const std::string job = run_job(request);
  std::vector<std::string> records;
  for (kept_file& k : kept) {
    k.record = write_record(k, request.argv[0], job);
    if (!k.record.empty()) records.push_back(k.record);
  }
  // The program holds the locks with this process, and knows it does.
  o.inherit_fds = lock.descriptors();
  if (!o.inherit_fds.empty()) {
    std::string fds;
    for (const int fd : o.inherit_fds) fds += (fds.empty() ? "" : ",") + std::to_string(fd);
    o.env.emplace_back(run_locks_variable, fds);
  }
  o.end_records = records;
  // The keeper names the program as the holder of the locks, and in the records.
  o.holder_fds = lock.descriptors();
  o.holder_text = base_name(request.argv[0]) + "\n" + job + "\n";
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
      // Should this window die during the stop, its copies are a stopped run's.
      for (const std::string& rec : records) append_line(rec, "stopped");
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
  r.started = s.started;
  // A stopped program's own status (one that ends itself on SIGTERM) is
  // none of the run's: it was stopped.
  r.exit_code = s.stopped ? -1 : s.exit_code;
  r.error = s.error;
  // A signal the window did not send (kill -9 of the run, the out-of-memory
  // killer): said, and the copies offered as a stopped run's.
  if (s.started && !s.stopped && s.signal != 0) {
    r.signal = s.signal;
    box(killed_text(request.argv[0], s.signal), request.box_title, gui::box_icon::exclamation);
    std::vector<left_copy> offered;
    for (const kept_file& k : kept)
      if (!k.copy.empty() && !(state_of(k.target) == k.before)) {
        left_copy c;
        c.file = k.path;
        c.copies = {k.copy};
        c.signal = s.signal;
        offered.push_back(std::move(c));
      }
    gui::box_request q;
    q.buttons = gui::box_buttons::yes_no;
    q.icon = gui::box_icon::question;
    q.text = left_copies_text(offered);
    q.title = request.box_title;
    if (!offered.empty() && gui::message_box(q) == 1) {
      r.put_back = true;
      r.not_put_back = put_back(kept, request.box_title, &r.kept_job_files);
    } else {
      // The files as the run left them; the copies where they are, named.
      for (kept_file& k : kept) {
        if (!k.copy.empty() && !(state_of(k.target) == k.before)) remove_record(k.record);
        else drop_copy(k);
      }
    }
  } else if (r.stopped) {
    r.not_put_back = put_back(kept, request.box_title, &r.kept_job_files);
  } else {
    drop_copies(kept);
  }
  for (kept_file& k : kept) remove_record(k.record);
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
  if (result.signal != 0) return false;  // killed from outside: said in its box, the files cut short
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
