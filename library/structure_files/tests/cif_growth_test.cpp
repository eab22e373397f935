// The CIF reader on files of many data blocks and on a long loop after the
// structure: the memory and the time of a reading grow with the file, not
// with its square, and a file the system has no memory for is refused with
// a message, never an abort.
//
// Each reading runs in a child process of its own: its growth of resident
// memory (the peak reset before the reading, /proc/self/clear_refs) is what
// the reading took, and an address-space limit of the same bound turns a
// reader that claims more into a refusal or a dead child, not a machine
// short of memory. Under AddressSanitizer the shadow memory and the
// quarantine of freed blocks are no memory of the reader: that build reads
// the same files without the limit and without the bound, which the release
// build checks.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "structure_files_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define CIF_GROWTH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CIF_GROWTH_SANITIZED 1
#endif
#endif
#ifndef CIF_GROWTH_SANITIZED
#define CIF_GROWTH_SANITIZED 0
#endif

namespace {

constexpr bool sanitized = CIF_GROWTH_SANITIZED != 0;

// A number in [0, 1) of a fixed sequence.
struct sequence {
  unsigned state = 12345u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  }
};

// One data block of a temperature series: a P 21/c cell, its operators, the
// atoms with their U_ij, the bonds and the angles between neighbours.
std::string series_block(int index, int atoms, sequence& s) {
  char buf[256];
  std::string b;
  std::snprintf(buf, sizeof buf,
                "data_t%d\n_diffrn_ambient_temperature %d\n_cell_length_a %.4f(3)\n_cell_length_b 9.8765(4)\n"
                "_cell_length_c 11.2233(5)\n_cell_angle_alpha 90\n_cell_angle_beta 101.25(2)\n_cell_angle_gamma 90\n"
                "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n",
                index, 100 + index % 200, 7.1 + 0.0001 * index);
  b += buf;
  b += "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n'x, -y+1/2, z+1/2'\n";
  b += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n_atom_site_occupancy\n";
  for (int i = 1; i <= atoms; ++i) {
    std::snprintf(buf, sizeof buf, "C%d C %.5f(3) %.5f(3) %.5f(4) 0.0%d(2) Uani 1\n", i, 0.05 + 0.4 * s.next(),
                  0.05 + 0.4 * s.next(), 0.05 + 0.4 * s.next(), 21 + i % 50);
    b += buf;
  }
  b += "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
       "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
  for (int i = 1; i <= atoms; ++i) {
    std::snprintf(buf, sizeof buf, "C%d 0.0231(4) 0.0254(4) 0.0219(4) 0.0012(3) 0.0045(3) -0.0008(3)\n", i);
    b += buf;
  }
  b += "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\n_geom_bond_distance\n";
  for (int i = 1; i < atoms; ++i) {
    std::snprintf(buf, sizeof buf, "C%d C%d 1.%03d(2)\n", i, i + 1, 380 + i % 100);
    b += buf;
  }
  b += "loop_\n_geom_angle_atom_site_label_1\n_geom_angle_atom_site_label_2\n_geom_angle_atom_site_label_3\n"
       "_geom_angle\n";
  for (int i = 1; i + 1 < atoms; ++i) {
    std::snprintf(buf, sizeof buf, "C%d C%d C%d 1%02d.%d(2)\n", i, i + 1, i + 2, 5 + i % 20, i % 10);
    b += buf;
  }
  return b;
}

std::string series(int blocks, int atoms) {
  sequence s;
  std::string t;
  for (int k = 1; k <= blocks; ++k) t += series_block(k, atoms, s);
  return t;
}

// One structure followed by its reflections, as a refinement program writes
// them: a loop of the given rows at the end of the file.
std::string with_reflections(int rows) {
  sequence s;
  std::string t = series_block(1, 40, s);
  t += "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n_refln_F_squared_sigma\n"
       "_refln_observed_status\n";
  char buf[128];
  for (int r = 0; r < rows; ++r) {
    std::snprintf(buf, sizeof buf, "%d %d %d %.2f %.2f o\n", r % 41 - 20, r / 41 % 37 - 18, r / 1517 % 31,
                  1000.0 * s.next(), 3.0 + s.next());
    t += buf;
  }
  return t;
}

// One structure followed by a loop of many names whose first row stands on
// one line and whose other rows give a value a line: the first row is no
// measure of the lines a row takes.
std::string with_tall_rows(int names, int rows) {
  sequence s;
  std::string t = series_block(1, 40, s) + "loop_\n";
  for (int k = 1; k <= names; ++k) t += "_tall_value_" + std::to_string(k) + "\n";
  for (int k = 1; k <= names; ++k) t += k < names ? "1 " : "1\n";
  for (int r = 1; r < rows; ++r)
    for (int k = 1; k <= names; ++k) t += std::to_string(r % 10) + "\n";
  return t;
}

// What a reading in a child process gave.
struct reading {
  bool exited = false;   // the child ended of itself (no signal, no abort)
  bool failed = true;    // the reader's error state
  int natoms = -1;
  long grown_kb = -1;    // the growth of the resident memory over the reading
  double seconds = -1;
  std::string message;
};

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string head = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, head.size(), head) == 0) return std::atol(line.c_str() + head.size());
  return -1;
}

// Reads the block of the file in a child process under an address-space
// limit of the bound (none under AddressSanitizer).
reading read_in_child(const std::string& path, int block, std::size_t bound) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(fds[0]);
    if (!sanitized) {
      const long vm_kb = status_kb("VmSize");
      const rlim_t limit = static_cast<rlim_t>(vm_kb) * 1024 + bound;
      const rlimit rl{limit, limit};
      setrlimit(RLIMIT_AS, &rl);
    }
    long before = -1;
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      const bool reset = std::fputs("5", f) >= 0;
      if (std::fclose(f) == 0 && reset) before = status_kb("VmRSS");
    }
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    // The processor time of the reading, not the clock's: a busy machine
    // makes the clock's time grow with what else runs.
    auto cpu_seconds = [] {
      timespec ts{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
      return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    };
    const double t0 = cpu_seconds();
    readn_set_xtal_structure_split(path, cell, spg, atoms, "CIF", block);
    const double t = cpu_seconds() - t0;
    const long peak = status_kb("VmHWM");
    char out[512];
    const int len = std::snprintf(out, sizeof out, "%d %d %ld %.6f %s", err_form ? 1 : 0, atoms.natoms,
                                  before >= 0 && peak >= 0 ? peak - before : -1L, t, sf_test::message().c_str());
    if (len > 0) (void)!write(fds[1], out, static_cast<std::size_t>(std::min(len, static_cast<int>(sizeof out) - 1)));
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  reading r;
  r.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  int failed = 1, consumed = 0;
  if (std::sscanf(text.c_str(), "%d %d %ld %lf %n", &failed, &r.natoms, &r.grown_kb, &r.seconds, &consumed) >= 4) {
    r.failed = failed != 0;
    r.message = text.substr(static_cast<std::size_t>(consumed));
  }
  return r;
}

// About 60 MB and 20 times the file: the lines of the file, its values, the
// atoms; no reservation of what the rest of the file could hold.
std::size_t bound_of(std::size_t file_bytes) { return (std::size_t{60} << 20) + 20 * file_bytes; }

}  // namespace

// A series of 50 blocks of 40 atoms (U_ij, bonds, angles), one of 3,000
// blocks of 10 atoms, a structure followed by 300,000 reflections, and one
// followed by a loop whose rows take a line for each value: the last block
// (the structure) is read whole, within the bound.
TEST(CifGrowth, ManyBlocksAndLongLoopsReadWithinAMemoryBound) {
  struct file_case {
    const char* what;
    std::string text;
    int block;
    int atoms;
  };
  const file_case cases[] = {
      {"50 blocks of 40 atoms", series(50, 40), 50, 40},
      {"3,000 blocks of 10 atoms", series(3000, 10), 3000, 10},
      {"a structure and 300,000 reflections", with_reflections(300000), 1, 40},
      {"a loop of 200 names and a value a line", with_tall_rows(200, 1000), 1, 40},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    const sf_test::temp_file f(c.text, ".cif");
    const std::size_t bound = bound_of(c.text.size());
    const reading r = read_in_child(f.path, c.block, bound);
    ASSERT_TRUE(r.exited) << "the reading ended the process";
    EXPECT_FALSE(r.failed) << r.message;
    EXPECT_EQ(r.natoms, c.atoms);
    if (!sanitized) {
      ASSERT_GE(r.grown_kb, 0) << "no measure of the resident memory";
      EXPECT_LT(static_cast<double>(r.grown_kb) * 1024.0, static_cast<double>(bound))
          << "grew " << r.grown_kb / 1024 << " MB for a file of " << c.text.size() / 1024 << " kB";
    }
  }
}

// Four times the blocks take about four times the processor time (at most
// eight: a reading that grows with the square takes sixteen). Each the best
// of five readings.
TEST(CifGrowth, TimeGrowsWithTheBlocks) {
  auto best_of_five = [](int blocks) {
    const std::string text = series(blocks, 10);
    const sf_test::temp_file f(text, ".cif");
    double best = 1e30;
    for (int k = 0; k < 5; ++k) {
      const reading r = read_in_child(f.path, blocks, bound_of(text.size()));
      EXPECT_TRUE(r.exited && !r.failed && r.natoms == 10) << blocks << " blocks: " << r.message;
      if (r.seconds > 0) best = std::min(best, r.seconds);
    }
    return best;
  };
  const double small = best_of_five(750), large = best_of_five(3000);
  ASSERT_LT(large, 1e29);
  EXPECT_LT(large / small, 8.0) << "750 blocks " << small << " s, 3,000 blocks " << large << " s";
}

// An atom loop whose rows each span three lines (the label and the type,
// the coordinates, the U and the occupancy), of 4,000 and of 16,000 atoms:
// every row is one atom, and four times the rows take about four times the
// processor time (at most eight; a reading that grows with the square of the
// rows takes sixteen) and stay within the memory bound. Each the best of
// five readings.
TEST(CifGrowth, RowsOverSeveralLinesReadInTimeLinearInTheRows) {
  auto tall_atoms = [](int atoms) {
    sequence s;
    std::string t = "data_tall\n_cell_length_a 25.1\n_cell_length_b 30.2\n_cell_length_c 35.3\n"
                    "_cell_angle_alpha 90\n_cell_angle_beta 101.2\n_cell_angle_gamma 90\n"
                    "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"
                    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                    "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
    char buf[160];
    for (int i = 1; i <= atoms; ++i) {
      std::snprintf(buf, sizeof buf, "C%d C\n  %.5f(3) %.5f(3) %.5f(4)\n  0.0%d(2) 1\n", i, 0.05 + 0.4 * s.next(),
                    0.05 + 0.4 * s.next(), 0.05 + 0.4 * s.next(), 21 + i % 50);
      t += buf;
    }
    return t;
  };
  auto best_of_five = [&](int atoms) {
    const std::string text = tall_atoms(atoms);
    const sf_test::temp_file f(text, ".cif");
    double best = 1e30;
    for (int k = 0; k < 5; ++k) {
      const reading r = read_in_child(f.path, 1, bound_of(text.size()));
      EXPECT_TRUE(r.exited && !r.failed && r.natoms == atoms) << atoms << " atoms: " << r.natoms << " " << r.message;
      if (!sanitized && r.grown_kb >= 0)
        EXPECT_LT(static_cast<double>(r.grown_kb) * 1024.0, static_cast<double>(bound_of(text.size())));
      if (r.seconds > 0) best = std::min(best, r.seconds);
    }
    return best;
  };
  const double small = best_of_five(4000), large = best_of_five(16000);
  ASSERT_LT(large, 1e29);
  EXPECT_LT(large / small, 8.0) << "4,000 atoms " << small << " s, 16,000 atoms " << large << " s";
}

// A file read again in one process asks the system for no new memory: the
// lines, the file's bytes and the atom loop's 44,000 values (after a small
// loop of operators) go into the room the first reading left, so the third
// reading takes under a twentieth of the first one's new pages (a buffer kept
// anew at each reading, or one that grows, would take as many). Whether the
// atom loop takes the first reading's very array is a matter of speed, which
// the bench measures: the allocator hands back freed room either way. Not
// under AddressSanitizer, whose quarantine gives every block anew.
#if !CIF_GROWTH_SANITIZED
TEST(CifGrowth, AFileReadAgainAsksForNoNewMemory) {
  sequence s;
  std::string t = "data_again\n_cell_length_a 25.1\n_cell_length_b 30.2\n_cell_length_c 35.3\n"
                  "_cell_angle_alpha 90\n_cell_angle_beta 101.2\n_cell_angle_gamma 90\n"
                  "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n'x, -y+1/2, z+1/2'\n"
                  "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                  "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n_atom_site_occupancy\n"
                  "_atom_site_symmetry_multiplicity\n_atom_site_calc_flag\n_atom_site_refinement_flags\n";
  char buf[200];
  for (int i = 1; i <= 4000; ++i) {
    std::snprintf(buf, sizeof buf, "C%d C %.5f(3) %.5f(3) %.5f(4) 0.0%d(2) Uiso 1 4 d .\n", i, 0.05 + 0.4 * s.next(),
                  0.05 + 0.4 * s.next(), 0.05 + 0.4 * s.next(), 21 + i % 50);
    t += buf;
  }
  const sf_test::temp_file f(t, ".cif");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    // The pages each reading asks of the system (its minor faults): the
    // memory of a reading again is the first reading's, not new.
    long resident[3] = {-1, -1, -1};
    int natoms = -1;
    for (long& k : resident) {
      rusage before {}, after {};
      getrusage(RUSAGE_SELF, &before);
      readn_set_xtal_structure_split(f.path, cell, spg, atoms, "CIF");
      getrusage(RUSAGE_SELF, &after);
      k = after.ru_minflt - before.ru_minflt;
      natoms = err_form ? -1 : atoms.natoms;
    }
    char out[128];
    const int len = std::snprintf(out, sizeof out, "%d %ld %ld %ld", natoms, resident[0], resident[1], resident[2]);
    if (len > 0) (void)!write(fds[1], out, static_cast<std::size_t>(len));
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf2[128];
  for (ssize_t got; (got = read(fds[0], buf2, sizeof buf2)) > 0;) text.append(buf2, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  int natoms = 0;
  long first = -1, second = -1, third = -1;
  ASSERT_EQ(std::sscanf(text.c_str(), "%d %ld %ld %ld", &natoms, &first, &second, &third), 4) << text;
  EXPECT_EQ(natoms, 4000);
  ASSERT_GT(first, 0) << "no page asked for by the first reading";
  EXPECT_LT(third * 20, first) << "pages asked of the system by each of the three readings: " << first << " " << second
                              << " " << third;
}
#endif

// A structure followed by 300,000 reflections: the reflections' values are
// parsed for their syntax but not kept (the structure is all a reading
// gives), so the reading holds little more than the file's lines, under
// five times the file (their values kept would be some fifteen times).
#if !CIF_GROWTH_SANITIZED
TEST(CifGrowth, ValuesOfLoopsTheStructureDoesNotUseAreNotKept) {
  const std::string text = with_reflections(300000);
  const sf_test::temp_file f(text, ".cif");
  const reading r = read_in_child(f.path, 1, bound_of(text.size()));
  ASSERT_TRUE(r.exited) << "the reading ended the process";
  EXPECT_FALSE(r.failed) << r.message;
  EXPECT_EQ(r.natoms, 40);
  ASSERT_GE(r.grown_kb, 0) << "no measure of the resident memory";
  EXPECT_LT(static_cast<double>(r.grown_kb) * 1024.0, 5.0 * static_cast<double>(text.size()))
      << "grew " << r.grown_kb / 1024 << " MB for a file of " << text.size() / 1024 << " kB";
  // A profile loop cut short is still a syntax error.
  const sf_test::temp_file cut(series(1, 5) + "loop_\n_pd_meas_intensity_total\n_pd_calc_intensity_total\n1 2\n3\n",
                               ".cif");
  const reading c = read_in_child(cut.path, 1, bound_of(text.size()));
  EXPECT_TRUE(c.failed);
  EXPECT_NE(c.message.find("has 3 values for 2 names"), std::string::npos) << c.message;
}
#endif

// A file whose values the address space cannot hold is refused with the
// reader's message naming the file and the size, in the process that reads
// it (no abort). Not in the sanitizer build, whose shadow memory no
// address-space limit leaves room for.
#if !CIF_GROWTH_SANITIZED
TEST(CifGrowth, NoMemoryIsAMessageNotAnAbort) {
  const std::string text = with_reflections(300000);
  const sf_test::temp_file f(text, ".cif");
  const reading r = read_in_child(f.path, 1, std::size_t{16} << 20);
  ASSERT_TRUE(r.exited) << "the reading ended the process";
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.message.find("No memory"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(std::filesystem::path(f.path).filename().string()), std::string::npos) << r.message;
}
#endif
