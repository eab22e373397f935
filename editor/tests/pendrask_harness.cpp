/*
 * Compares two jobs field by field and drives the editor through tests in a scratch folder. The
 * comparison is one recursive walk: visit_fields hands each pair of fields to differ, differ
 * extends the path and calls compare, and compare either records a name or goes one level deeper.
 * The session code works on state shared by the whole process (job, job_code, the file name
 * tables, the current directory, the environment), so SetUp and TearDown must bracket each use.
 * Reading a file replaces the job in memory, which is why results are handed back as snapshots.
 */
#include "pendrask_harness.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "base/units.h"
#include "editor/pendrask_clock.h"
#include "editor/pendrask_initialize.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "kit/os/os.h"

namespace pendrask_test {

namespace {

template <class T>
struct is_job_array : std::false_type {};
template <class T, int N>
struct is_job_array<job_array<T, N>> : std::true_type {};
template <class T>
struct is_job_array_from : std::false_type {};
// Keeps the bounds as constants because compare has to loop from L to U, for example -2 to 2, and
// put those same indices in the name.
template <class T, int L, int U>
struct is_job_array_from<job_array_from<T, L, U>> : std::true_type {
  static constexpr int lower = L, upper = U;
};
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_text : std::false_type {};
template <std::size_t N>
struct is_text<text<N>> : std::true_type {};
template <class T>
struct is_small : std::false_type {};
template <class T>
struct is_small<vec3<T>> : std::true_type {};
template <class T>
struct is_small<mat3<T>> : std::true_type {};

using names = std::vector<std::string>;

// A field's name as a chain of parts, spelt out only for a field that
// differs (a job has some hundred thousand fields; most never differ).
struct path {
  // Points to the parent's path on the caller's stack. The chain is valid only while the enclosing
  // compare calls are running, so a path must not be stored; keep str() instead.
  const path* up = nullptr;
  std::string_view part;  // a field's name (the root's is empty) ...
  int index = 0;          // ... or an index, in "(i)" or "[i]"
  char open = 0;
  // Builds the name from the root down. The root gives "", "pattern" follows without a dot because
  // nothing precedes it, index 1 appends "(1)", and "W_PAT" then gets its dot: "pattern(1).W_PAT".
  std::string str() const {
    std::string s = up ? up->str() : std::string();
    if (open) {
      s += open;
      s += std::to_string(index);
      s += open == '(' ? ')' : ']';
    } else {
      if (!s.empty()) s += '.';
      s += part;
    }
    return s;
  }
};

template <class T>
void compare(const path& name, const T& a, const T& b, names& out);

struct differ {
  names& out;
  const path* at;
  template <class T>
  void operator()(std::string_view name, const T& a, const T& b) {
    // The temporary path lives until compare returns, long enough for everything below it to link
    // to it.
    compare(path{at, name}, a, b, out);
  }
};

#include "job_fields.inc"

void compare_group(const path& n, const space_group& a, const space_group& b, names& out) {
  differ d{out, &n};
  d("number", a.number, b.number);
  d("hm_symbol", a.hm_symbol, b.hm_symbol);
  d("hall_symbol", a.hall_symbol, b.hall_symbol);
  d("laue_class", a.laue_class, b.laue_class);
  d("lattice_letter", a.lattice_letter, b.lattice_letter);
  d("centric_code", a.centric_code, b.centric_code);
  d("num_ops", a.num_ops, b.num_ops);
  d("multiplicity", a.multiplicity, b.multiplicity);
  // Goes through every slot of ops rather than stopping at num_ops, so operators left over past
  // the count also show up as differences.
  for (std::size_t k = 0; k < a.ops.size(); ++k) {
    d("ops[" + std::to_string(k) + "].rotation", a.ops[k].rotation, b.ops[k].rotation);
    d("ops[" + std::to_string(k) + "].translation", a.ops[k].translation, b.ops[k].translation);
  }
  d("op_texts", a.op_texts, b.op_texts);
}

void compare_cell(const path& n, const crystal_cell& a, const crystal_cell& b, names& out) {
  differ d{out, &n};
  d("cell_lengths", a.cell_lengths, b.cell_lengths);
  d("cell_angles", a.cell_angles, b.cell_angles);
  d("sigma_lengths", a.sigma_lengths, b.sigma_lengths);
  d("sigma_angles", a.sigma_angles, b.sigma_angles);
  d("GD", a.GD, b.GD);
  d("GR", a.GR, b.GR);
  d("direct_volume", a.direct_volume, b.direct_volume);
}

// The type picks the branch at compile time, and the first match wins. Scalars, texts, vec3 and
// mat3 add at most one name; arrays and records recurse and add one for each differing leaf.
template <class T>
void compare(const path& name, const T& a, const T& b, names& out) {
  if constexpr (std::is_floating_point_v<T>) {
    // NaN is unequal to itself, so two NaNs are accepted explicitly as the same value; otherwise
    // an unset field holding NaN would differ in identical jobs.
    if (a != b && !(std::isnan(a) && std::isnan(b))) out.push_back(name.str());
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    if (a != b) out.push_back(name.str());
  } else if constexpr (is_text<T>::value) {
    if (a.view() != b.view()) out.push_back(name.str());
  } else if constexpr (is_small<T>::value) {
    if (!(a == b)) out.push_back(name.str());
  } else if constexpr (is_job_array<T>::value) {
    for (int i = 1; i <= T::size(); ++i) compare(path{&name, {}, i, '('}, a(i), b(i), out);
  } else if constexpr (is_job_array_from<T>::value) {
    for (int i = is_job_array_from<T>::lower; i <= is_job_array_from<T>::upper; ++i)
      compare(path{&name, {}, i, '('}, a(i), b(i), out);
  } else if constexpr (is_std_array<T>::value) {
    for (std::size_t i = 0; i < a.size(); ++i) compare(path{&name, {}, static_cast<int>(i), '['}, a[i], b[i], out);
  } else if constexpr (std::is_same_v<T, space_group>) {
    compare_group(name, a, b, out);
  } else if constexpr (std::is_same_v<T, crystal_cell>) {
    // Taken for any record that has a visit_fields overload, so a record type gets its fields
    // named separately once such an overload exists.
    compare_cell(name, a, b, out);
  } else if constexpr (requires(differ& d) { visit_fields(d, a, b); }) {
    differ d{out, &name};
    visit_fields(d, a, b);
  } else {
    // Last resort for types with no field list: the raw bytes are compared and the whole value is
    // reported under one name.
    static_assert(std::is_trivially_copyable_v<T>);
    if (std::memcmp(&a, &b, sizeof(T)) != 0) out.push_back(name.str());
  }
}

}  // namespace

std::vector<std::string> job_diff(const job_snapshot& a, const job_snapshot& b) {
  names out;
  const path root;
  differ d{out, &root};
  // The job's own fields come first and the file names after them, which fixes the order a test
  // must expect in the list.
  visit_fields(d, pendrask::snapshot_job(a), pendrask::snapshot_job(b));
  d("data_file", a.data_file, b.data_file);
  d("data_ext", a.data_ext, b.data_ext);
  d("resolution_file", a.resolution_file, b.resolution_file);
  d("Int", a.Int, b.Int);
  d("hkl_file", a.hkl_file, b.hkl_file);
  d("bkg_profile_file", a.bkg_profile_file, b.bkg_profile_file);
  return out;
}

saved_job read_pcr_file(const std::string& path) {
  saved_job s;
  // openfile takes no path, so the job code and blank file names must be in place before it runs.
  job_code = pendrask::code_from_path(path);
  for (int p = 1; p <= 7; ++p) data_file(p) = resolution_file(p) = "";
  init_val();
  openfile(1, 1, 1);
  if (error_flag == 0) read_pcr();
  // Closed whether or not the read succeeded, so the next read starts with the channel free.
  unit_close(channel_pcr);
  s.failure = pendrask::library_error_text();
  // On failure only the failure text is filled in; job and both byte strings stay as
  // default-constructed.
  if (!s.failure.empty()) return s;
  const job_snapshot as_read = pendrask::take_snapshot();
  s.bytes = pcr_text(0, 0);
  // Puts the job back as it was read, so that after_read does not start from anything pcr_text
  // changed while writing.
  pendrask::restore_snapshot(as_read);
  pendrask::after_read();
  // Taken before pending_text, so the job returned is the one after_read left, without effects of
  // the Write steps.
  s.job = pendrask::take_snapshot();
  s.editor_bytes = pendrask::pending_text();
  return s;
}

std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_text(const std::string& path, const std::string& text) {
  // The temporary stream is destroyed at the end of this statement, so the file is closed before
  // the function returns and can be read at once.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string generated_job(const std::string& name) {
  const std::string out = kit::os::cwd() + "/generated_" + name + ".pcr";
  kit::os::start_options o;
  o.wait = true;
  const auto r = kit::os::start(
      {"/usr/bin/python3", std::string(SUITE_SOURCE_DIR) + "/job/tests/pcr_fixture_generator.py", "file", name, out}, o);
  // A failed expectation does not stop the function; the caller still gets whatever text the
  // output file holds, possibly none.
  EXPECT_TRUE(r.started && r.exit_code == 0) << "the fixture generator failed for " << name;
  std::string t = file_text(out);
  kit::os::remove_file(out);
  return t;
}

void pendrask_session::SetUp() {
  old = kit::os::cwd();
  std::string tmpl = (std::filesystem::temp_directory_path() / ("pendrask_test_" + std::to_string(::getpid()) + "_XXXXXX"))
                         .string();
  // mkdtemp replaces the XXXXXX in place, so tmpl holds the real folder name only after this call.
  // If it fails, the assertion leaves SetUp here, before the directory or environment is changed.
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  dir = tmpl;
  kit::os::change_dir(dir);
  home = kit::os::env("HOME");
  kit::os::set_env("HOME", dir);
  kit::os::set_env("QUORVEL", dir);
  pendrask::fixed_clock = [] { return kit::os::date_time{2026, 12, 28, 9, 5, 3, 0}; };
  job_code = "";
  for (int p = 1; p <= 7; ++p) data_file(p) = resolution_file(p) = "";
}

void pendrask_session::TearDown() {
  unit_close(channel_pcr);
  pendrask::fixed_clock = nullptr;
  // Leaves the scratch folder before it is deleted below; the process would otherwise be left in a
  // directory that no longer exists.
  kit::os::change_dir(old);
  kit::os::set_env("HOME", home);
  kit::os::set_env("QUORVEL", "");
  std::filesystem::remove_all(dir);
  job_code = "";
  for (int p = 1; p <= 7; ++p) data_file(p) = resolution_file(p) = "";
}

void pendrask_session::make_job(const std::function<void()>& settings) {
  // The arrays belong to the process, not the test, so only the first job made allocates them;
  // later ones just reset the values with init_val.
  if (arrays_allocated == 0) {
    read_dimensions();
    allocate_arrays();
  }
  init_val();
  job.title = "Pendrask test job";
  job.NPATT = 1;
  job.Nph = 1;
  job.single_pattern_form = 0;
  job.Pcr = 1;
  job.Aut = 1;
  data_file(1) = "p1";
  data_ext(1) = ".dat";
  write_text("p1.dat", "");
  pcr_pattern& r = job.pattern(1);
  r.refine_flag = 1;
  r.W_PAT = 1.0f;
  r.Npr = 7;
  r.Nba_sign = 1;
  r.lambda1 = 1.54056f;
  r.Lambda2 = 1.54439f;
  r.Ratio = 0.5f;
  r.Wdt = 8.0f;
  r.Thmin = 10.0f;
  r.Step = 0.02f;
  r.Thmax = 120.0f;
  pcr_phase& ph = job.phase(1);
  ph.name = "Phase one";
  ph.spg_symbol = "P 1";
  pcr_phase_pattern& q = ph.pat(1);
  q.contrib = 1;
  q.Npr = 7;
  q.Pr3() = 1.0f;
  q.Brind = 1.0f;
  q.profile_value(1) = 0.5f;
  for (int c = 6; c <= 8; ++c) q.profile_value(c) = 5.0f;
  for (int c = 1; c <= 3; ++c) q.pattern_cell(c) = 5.0f;
  for (int c = 4; c <= 6; ++c) q.pattern_cell(c) = 90.0f;
  // Runs last, so a test's settings override any default above. An empty function, the default
  // argument, is skipped because calling it would throw.
  if (settings) settings();
}

void pendrask_session::write(const std::string& path) {
  job_code = pendrask::code_from_path(path);
  // A failed assertion returns from write only; the calling test carries on.
  ASSERT_TRUE(pendrask::write_job()) << "the job was not written to " << path;
}

int pendrask_session::run(kit::model::script& s, const std::vector<std::string>& args) {
  (void)s;
  return pendrask::pendrask_program(args);
}

std::vector<std::string> pattern_sub_dialog::edit(int button, const std::function<void()>& settings,
                                                  const std::function<void(kit::model::script&)>& steps) {
  make_job(settings);
  write("job.pcr");
  // The starting job is read back from disk rather than taken from memory, so both sides of the
  // comparison have passed through the writer and reader, and values rounded by the file format do
  // not count as changes.
  const saved_job before = read_pcr_file("job.pcr");
  EXPECT_EQ(before.failure, "");
  kit::model::script s;
  s.button(181, 1004).button(107, button);
  steps(s);
  s.button(107, 2).command(40008).command(40005);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
  // boxes is appended to below, so it is emptied first in case a test calls edit more than once;
  // choosers and helps are assigned whole.
  boxes.clear();
  for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
  choosers = s.choosers();
  helps = s.helps();
  after = read_pcr_file("job.pcr");
  EXPECT_EQ(after.failure, "");
  return job_diff(before.job, after.job);
}

}  // namespace pendrask_test
