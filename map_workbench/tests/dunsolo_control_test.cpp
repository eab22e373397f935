// The control file of the workbench: the writer's lines, Dunsil's own reader
// on what the writer wrote (field by field), the workbench's reader back to
// the same job, and the reader's refusals.
#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "map_calc/dnsloperations.h"
#include "map_calc/dnslparametros.h"
#include "map_workbench/dunsolo_operations.h"
#include "dunsolo_test_util.h"

namespace {

using namespace dunsolo_test;
using dunsolo::job;
using dunsolo::job_state;

// init_atom_type comes first so that the fields not set here hold its defaults. An occ of 0 makes
// the writer leave the occupancy off: Ti1 with 0 ends at its third coordinate, O1xy with 0.5 ends
// in 0.500.
atom_type atom(const char* label, float x, float y, float z, float occ) {
  atom_type a;
  init_atom_type(a);
  a.label = label;
  a.x = vec3f{{x, y, z}};
  a.occ = occ;
  return a;
}

// The list must be allocated before atom[i] writes into it. That storage counts from 0 while
// job_atoms(i) counts from 1, so atoms[0] is read back as job_atoms(1).
void set_atoms(job_state& j, std::vector<atom_type> atoms) {
  allocate_atom_list(static_cast<int>(atoms.size()), j.job_atoms);
  for (std::size_t i = 0; i < atoms.size(); ++i) j.job_atoms.atom[i] = atoms[i];
}

// A job of the table: a base job and what the row changes in it.
struct job_row {
  // Becomes part of the test's name, so it must be unique in the table and hold nothing but
  // letters, digits and underscores.
  const char* name;
  std::function<void(job_state&)> edit;
};

// Resets the global job and returns an edited copy. The global stays as fresh_job left it, so when
// lee_datos later fills it, comparing it with the copy is a real check and not a job compared with
// itself.
job_state base_job() {
  fresh_job();
  job_state j = job;
  j.job_title = "Rutile TiO2 test";
  j.job_cell.cell_lengths = vec3f{{4.594f, 4.594f, 2.959f}};
  j.job_cell.cell_angles = vec3f{{90, 90, 90}};
  j.job_spg_symbol = "P 42/M N M";
  j.fou_type = 1;
  j.refl_name = "data.fou";
  return j;
}

// Other tests pick rows by position: golden_lines uses 1 and 6, atoms_file_block uses 2. Add new
// rows at the end, or change those indexes too.
const job_row job_table[] = {
    {"fobs_automatic_grid", [](job_state&) {}},
    {"fcal_grid_atoms_listed_columns",
     [](job_state& j) {
       j.fou_type = 2;
       j.ngrid = {32, 32, 48};
       set_atoms(j, {atom("Ti1", 0, 0, 0, 0), atom("O1xy", 0.3053f, 0.3053f, 0, 0.5f)});
       // Each slot stands for a quantity, in the order h k l fo fc si ph a b, and holds the column
       // it is read from; 0 means not in the file.
       j.col_pos = {1, 2, 3, 4, 5, 6, 7, 0, 0};
       // Mode 1 writes List atom, 2 writes List dist and 3 stands for both, so dmin and dmax
       // matter from 2 up.
       j.list_mode = 1;
     }},
    {"difference_atoms_file_dist_scan_limits",
     [](job_state& j) {
       j.fou_type = 3;
       j.atm_name = "data.atm";
       set_atoms(j, {atom("Zr", 0.1f, 0.2f, 0.3f, 1)});  // the file wins over the list
       j.list_mode = 2;
       j.dmin = 1.0f;
       j.dmax = 2.5f;
       j.n_peaks = 10;
       j.smin = 0.05f;
       j.smax = 0.6f;
       j.sig_cut = 3.0f;
     }},
    {"patterson_fosq_four_columns",
     [](job_state& j) {
       j.fou_type = 4;
       j.col_pos = {1, 2, 3, 4, 0, 0, 0, 0, 0};
       j.list_mode = 3;
       j.dmin = 0.8f;
       j.dmax = 3.1f;
     }},
    {"patterson_fcsq_f000_scale",
     [](job_state& j) {
       j.fou_type = 5;
       j.f000 = 12.5f;
       j.scale = 2.0f;
     }},
    {"user_ab_columns",
     [](job_state& j) {
       j.fou_type = 6;
       j.col_pos = {1, 2, 3, 0, 0, 0, 0, 4, 5};
       j.n_peaks = 3;
     }},
    // Numbers that fill their fields: each gets a wider field led by a blank.
    {"wide_numbers",
     [](job_state& j) {
       // A length is written in 8 characters with 4 decimals. 12.5000 takes 7 and fits behind a
       // blank; 150.0000 takes all 8 and would touch its neighbour, so it gets a ninth.
       j.job_cell.cell_lengths = vec3f{{12.5f, 150.0f, 100.25f}};
       j.job_cell.cell_angles = vec3f{{90, 100.5f, 90}};
       j.job_spg_symbol = "P 1 21/C 1";
       j.ngrid = {64, 1000, 1000};
       j.f000 = 1.0e6f;
       j.scale = -1.5f;
       j.n_peaks = 10000;  // the most Dunsil takes
     }},
};

class control_contract : public ::testing::TestWithParam<job_row> {
 protected:
  temp_folder dir;
  void SetUp() override {
    write_file(dir / "data.fou", "h k l Fo Fc Phase\n1 1 0 10.0 9.5 0.0\n");
    write_file(dir / "data.atm", "Ti 0 0 0\n");
    // The control file and the data files go by bare names, which resolve against the working
    // directory, so the process has to stand in the folder.
    kit::os::change_dir(dir.path());
  }
};

// The columns Dunsil reads for a job: the job's, or the default words.
std::array<int, 9> expected_columns(const job_state& j) {
  // All zeros means the job chose no columns. The writer then puts "h k l fo fc phase", which
  // gives the phase column 6 and leaves the sigma slot at 0.
  std::array<int, 9> none{};
  if (j.col_pos != none) return j.col_pos;
  return {1, 2, 3, 4, 5, 0, 6, 0, 0};
}

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
  // the step through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One written file goes through two readers that keep their results in globals, Dunsil's in
// dnslparametros and the workbench's in job. The local j is the reference for both.
TEST_P(control_contract, dunsil_reads_what_the_writer_wrote_and_so_does_the_workbench) {
  job_state j = base_job();
  GetParam().edit(j);
  {
    // The inner block closes the stream, so the text is on disk before either reader opens the
    // file.
    std::ofstream out(dir / "job.inp");
    for (const auto& l : dunsolo::control_lines(j)) out << l << '\n';
  }

  // Dunsil's own reader.
  namespace p = dnslparametros;
  // The rows share one process and Dunsil's globals, so the whole sequence is run again for each
  // row. The names must be derived before the files are opened, and the files opened before the
  // data is loaded.
  dnsloperations::init_var();
  dnsloperations::derive_names("job.inp", "");
  dnsloperations::open_files();
  ASSERT_FALSE(p::err_dnsl);
  dnsloperations::load_data();
  dnsloperations::close_files();
  // The listing is printed when this fails; closing the files first makes sure that what Dunsil
  // wrote there can be read.
  ASSERT_FALSE(p::err_dnsl) << read_file(dir / "job.fout");
  EXPECT_EQ(p::title.trimmed(), lower(j.job_title));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(p::cell.cell_lengths[i], j.job_cell.cell_lengths[i]) << i;
    EXPECT_FLOAT_EQ(p::cell.cell_angles[i], j.job_cell.cell_angles[i]) << i;
  }
  // Unlike the title, the symbol is compared without lower(): it comes back in upper case.
  EXPECT_EQ(p::spg_symbol.trimmed(), j.job_spg_symbol);
  EXPECT_EQ(p::fou_type, j.fou_type);
  // The writer leaves the Grid line out unless the job has a grid, and Dunsil then reports
  // got_grid 0. One count that is not positive is enough to make it no grid here.
  const bool grid = j.ngrid[0] > 0 && j.ngrid[1] > 0 && j.ngrid[2] > 0;
  EXPECT_EQ(p::got_grid, grid ? 1 : 0);
  if (grid) {
    EXPECT_EQ(p::grid_req, j.ngrid);
  }
  EXPECT_FLOAT_EQ(p::f000, j.f000);
  EXPECT_FLOAT_EQ(p::scale, j.scale);
  EXPECT_FLOAT_EQ(p::smin, j.smin);
  EXPECT_FLOAT_EQ(p::smax, j.smax);
  EXPECT_FLOAT_EQ(p::sig_cut, j.sig_cut);
  EXPECT_EQ(p::col_pos, expected_columns(j));
  EXPECT_EQ(p::file_fou.trimmed(), "data.fou");
  EXPECT_EQ(p::do_bin, 1);
  EXPECT_EQ(p::file_atm.trimmed(), j.atm_name);
  // 1 stands for a reflections file alone, 3 for reflections and atoms files together.
  EXPECT_EQ(p::files_code, j.atm_name.empty() ? 1 : 3);
  // With an atoms file named, no atom is expected from the control file, even for the row that
  // also lists Zr. Loading the directives does not bring in the line of data.atm either.
  const int listed = j.atm_name.empty() ? j.job_atoms.natoms : 0;
  ASSERT_EQ(p::atoms.natoms, listed);
  for (int i = 1; i <= listed; ++i) {
    EXPECT_EQ(p::atoms(i).label.trimmed(), lower(std::string(j.job_atoms(i).label.trimmed()).substr(0, 4)));
    // Coordinates are written with 4 decimals, so rounding can move them by half of the last one,
    // 0.00005.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p::atoms(i).x[c], j.job_atoms(i).x[c], 5e-5);
  }
  EXPECT_EQ(p::list_mode, j.list_mode);
  if (j.list_mode >= 2) {
    EXPECT_FLOAT_EQ(p::dmin, j.dmin);
    EXPECT_FLOAT_EQ(p::dmax, j.dmax);
  }
  EXPECT_EQ(p::do_scan, j.n_peaks != 0 ? 1 : 0);
  EXPECT_EQ(p::npeaks_req, j.n_peaks);

  // The workbench's reader: the same job, titles and names in lower case,
  // labels of 4 characters.
  std::ifstream in(dir / "job.inp");
  // Nothing has touched the global job since base_job reset it, so a directive the writer forgot
  // shows up here as a default value.
  dunsolo::lee_datos(in, "job.inp");
  const job_state& r = job;
  EXPECT_EQ(r.job_error, 0);
  EXPECT_EQ(r.job_title, lower(j.job_title));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(r.job_cell.cell_lengths[i], j.job_cell.cell_lengths[i]);
    EXPECT_FLOAT_EQ(r.job_cell.cell_angles[i], j.job_cell.cell_angles[i]);
  }
  EXPECT_EQ(r.job_spg_symbol, j.job_spg_symbol);
  EXPECT_EQ(r.fou_type, j.fou_type);
  // The outer parentheses keep the comma of std::array<int, 3> from splitting the macro's
  // arguments.
  EXPECT_EQ(r.ngrid, (grid ? j.ngrid : std::array<int, 3>{}));
  EXPECT_FLOAT_EQ(r.f000, j.f000);
  EXPECT_FLOAT_EQ(r.scale, j.scale);
  EXPECT_FLOAT_EQ(r.smin, j.smin);
  EXPECT_FLOAT_EQ(r.smax, j.smax);
  EXPECT_FLOAT_EQ(r.sig_cut, j.sig_cut);
  EXPECT_EQ(r.col_pos, expected_columns(j));
  EXPECT_EQ(r.refl_name, "data.fou");
  EXPECT_EQ(r.atm_name, j.atm_name);
  // The written File bin line carries no name. The reader takes it as a map being wanted, with the
  // name left empty.
  EXPECT_EQ(r.binary_wanted, 1);
  EXPECT_TRUE(r.bin_name.empty());
  ASSERT_EQ(r.job_atoms.natoms, listed);
  for (int i = 1; i <= listed; ++i) {
    EXPECT_EQ(r.job_atoms(i).label.trimmed(), lower(std::string(j.job_atoms(i).label.trimmed()).substr(0, 4)));
    EXPECT_NEAR(r.job_atoms(i).occ, j.job_atoms(i).occ, 5e-4);
  }
  EXPECT_EQ(r.list_mode, j.list_mode);
  EXPECT_EQ(r.n_peaks, j.n_peaks);
  EXPECT_EQ(r.scan_on, j.n_peaks != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(jobs, control_contract, ::testing::ValuesIn(job_table),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole file of two jobs, line by line.
TEST(control_writer, golden_lines) {
  job_state j = base_job();
  job_table[1].edit(j);
  // The comparison is exact, trailing blanks included. The title is padded to 80 characters and
  // this one has 16, hence the 80 - 16 blanks.
  const std::vector<std::string> want = {
      " !---- Title ----!",
      " Title  Rutile TiO2 test" + std::string(80 - 16, ' '),
      " ",
      " !---- Cell Parameters ----!",
      " Cell   4.5940  4.5940  2.9590   90.00   90.00   90.00",
      " ",
      " !---- Space Group ----!",
      " Spgr P 42/M N M          ",
      " ",
      " !---- Atoms list ----!",
      " Atom  Ti1   0.0000  0.0000  0.0000",
      " Atom  O1xy  0.3053  0.3053  0.0000   0.500",
      " ",
      " !---- Fourier Calculations ----!",
      " Fourier fcalc",
      " Grid   32  32  48",
      " F000     0.0000    1.0000",
      " ",
      " !---- Files Information ----!",
      " File fou data.fou",
      " File bin ",
      " Form h k l fo fc si ph",
      " ",
      " !---- Additional List ----!",
      " List atom",
      " ",
      " !---- End of Directives ----!",
      " End ",
  };
  EXPECT_EQ(dunsolo::control_lines(j), want);

  // This job lists no atoms, so the atoms block is missing and the Fourier heading stands at index
  // 9, not 13 as in the job above. The indexes below count from there: Fourier 10, Grid 11, F000
  // 12.
  job_state w = base_job();
  job_table[6].edit(w);
  const auto lines = dunsolo::control_lines(w);
  EXPECT_EQ(lines[4], " Cell  12.5000 150.0000 100.2500   90.00  100.50   90.00");
  EXPECT_EQ(lines[11], " Grid   64 1000 1000");
  EXPECT_EQ(lines[12], " F000  1000000.0000   -1.5000");
  EXPECT_EQ(lines[17], " Form h k l fo fc phase");
  EXPECT_EQ(lines[20], " Scan  10000");
}

// The atoms file wins over a list of atoms; its block ends with an empty line.
TEST(control_writer, atoms_file_block) {
  job_state j = base_job();
  job_table[2].edit(j);
  const auto lines = dunsolo::control_lines(j);
  ASSERT_GT(lines.size(), 13u);
  EXPECT_EQ(lines[9], " !---- Atoms file ----!");
  EXPECT_EQ(lines[10], " File atom data.atm" + std::string(150 - 8, ' '));
  EXPECT_EQ(lines[11], " ");
  EXPECT_EQ(lines[12], " !---- Fourier Calculations ----!");
  // The row does put Zr in the list, so this shows that the writer drops listed atoms when a file
  // is named.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " Atom  Zr    0.1000  0.2000  0.3000   1.000"), 0);
}

// The names Dunsil gives the listing and the map of a control file (its
// derive_names), and the workbench's own: the same for every form of name.
TEST(file_names, the_workbench_names_dunsils_files_as_dunsil_does) {
  const char* names[] = {"quartz.inp", "quartz", "runs/v1.2/q.inp", "a.b.inp", "./q.inp", "../x/q.inp",
                         "/tmp/dir.d/job", "Q.INP"};
  for (const char* n : names) {
    // The results land in the globals file_out and file_bin and are overwritten on the next turn,
    // so they are compared at once.
    dnsloperations::derive_names(n, "");
    EXPECT_EQ(dunsolo::dunsil_listing(n), dnslparametros::file_out.trimmed()) << n;
    EXPECT_EQ(dunsolo::dunsil_map(n), dnslparametros::file_bin.trimmed()) << n;
  }
}

TEST(file_names, parts_of_a_path) {
  struct row {
    const char* path;
    const char* folder;
    const char* file;
    const char* stem;
    const char* ext;
  };
  // The stem is cut at the first dot of the file part and the extension taken after the last:
  // a.b.Inp gives "a." and "inp". Dots in folders do not count, a name without a dot still gets
  // one in its stem, and the extension comes back in lower case.
  const row rows[] = {{"quartz.inp", "", "quartz.inp", "quartz.", "inp"},
                      {"quartz", "", "quartz", "quartz.", ""},
                      {"/q.BIN", "/", "q.BIN", "/q.", "bin"},
                      {"runs/v1.2/a.b.Inp", "runs/v1.2", "a.b.Inp", "runs/v1.2/a.", "inp"},
                      {"c:\\work\\quartz.inp", "c:\\work", "quartz.inp", "c:\\work\\quartz.", "inp"},
                      {"runs/v1.2/job", "runs/v1.2", "job", "runs/v1.2/job.", ""}};
  for (const auto& r : rows) {
    EXPECT_EQ(dunsolo::folder_of(r.path), r.folder) << r.path;
    EXPECT_EQ(dunsolo::file_of(r.path), r.file) << r.path;
    EXPECT_EQ(dunsolo::stem_first_dot(r.path), r.stem) << r.path;
    EXPECT_EQ(dunsolo::last_extension(r.path), r.ext) << r.path;
    EXPECT_EQ(dunsolo::has_dot(r.path), std::string(r.ext) != "" || std::string(r.file).find('.') != std::string::npos)
        << r.path;
  }
}

TEST(control_writer, synthesis_lines_by_kind) {
  // Indexed by fou_type. Kinds start at 1, so slot 0 is a filler, and 8 lies past the end; the
  // loop must not index with it.
  const char* want[] = {"",
                        " Fourier fobs",
                        " Fourier fcalc",
                        " Fourier difference",
                        " Fourier patterson fosq",
                        " Fourier patterson fcsq",
                        " Fourier aabb",
                        " Fourier user"};
  // 0 and 8 lie just outside the valid kinds. No Fourier line is written for them, and F000 moves
  // up into its place.
  for (int k = 0; k <= 8; ++k) {
    job_state j = base_job();
    j.fou_type = k;
    const auto lines = dunsolo::control_lines(j);
    const std::string after = lines[10];  // the line after " !---- Fourier Calculations ----!"
    if (k >= 1 && k <= 7) {
      EXPECT_EQ(after, want[k]) << k;
    } else {
      EXPECT_EQ(after.substr(0, 6), " F000 ") << k;
    }
  }
}

TEST(control_writer, numbers_that_fill_their_field_get_a_blank) {
  struct row {
    float v;
    int w, d;
    const char* want;
  };
  // A number shorter than its width is padded on the left; one that fills or overflows it gets one
  // leading blank. 99.9999 has 7 characters and stays within 8, 100.0000 has 8 and becomes 9,
  // 1000000.0000 has 12 in a width of 10 and becomes 13.
  const row rows[] = {{4.594f, 8, 4, "  4.5940"}, {99.9999f, 8, 4, " 99.9999"}, {100.0f, 8, 4, " 100.0000"},
                      {-10.5f, 8, 4, " -10.5000"}, {150.0f, 8, 2, "  150.00"}, {1.0e6f, 10, 4, " 1000000.0000"},
                      {0.0f, 7, 3, "  0.000"}};
  for (const auto& r : rows) EXPECT_EQ(dunsolo::real_field(r.v, r.w, r.d), r.want) << r.v;
  EXPECT_EQ(dunsolo::int_field(999, 4), " 999");
  EXPECT_EQ(dunsolo::int_field(1000, 4), " 1000");
  EXPECT_EQ(dunsolo::int_field(-999, 4), " -999");
}

TEST(control_writer, column_words_and_their_check) {
  using cols = std::array<int, 9>;
  EXPECT_EQ(dunsolo::column_words(cols{1, 2, 3, 4, 5, 6, 7, 0, 0}), "h k l fo fc si ph");
  EXPECT_EQ(dunsolo::column_words(cols{}), "h k l fo fc phase");
  // The words follow the column numbers, not the slots: l is in column 1, k in 2 and h in 3.
  EXPECT_EQ(dunsolo::column_words(cols{3, 2, 1, 0, 0, 0, 0, 4, 5}), "l k h a b");
  // The Form line gives a column by the place of its word, so the columns used must run from 1
  // without a gap or a repeat. No columns at all also passes, since the default words are written
  // then.
  EXPECT_TRUE(dunsolo::columns_fill(cols{}));
  EXPECT_TRUE(dunsolo::columns_fill(cols{1, 2, 3, 4, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(dunsolo::columns_fill(cols{1, 2, 3, 0, 5, 0, 0, 0, 0}));  // Fo in 5, nothing in 4
  EXPECT_FALSE(dunsolo::columns_fill(cols{1, 2, 3, 4, 4, 0, 0, 0, 0}));  // two in 4
}

// ---- The reader ----

class control_reader : public ::testing::Test {
 protected:
  kit::model::script s;
  void SetUp() override {
    start_kit();
    fresh_job();
  }
  // Does not reset the job, so a second call in one test builds on what the first left.
  void read(const std::string& text) {
    std::istringstream in(text);
    dunsolo::lee_datos(in, "job.inp");
  }
};

TEST_F(control_reader, directives_in_any_case_with_comments) {
  read("! a comment\n"
       "\n"
       "   TITLE  Quartz Map\n"
       "CELL 4.913 4.913 5.405 90 90 120\n"
       "spgr p 31 2 1\n"
       "Atom Si1234 0.47 0 0.3333 0.5\n"
       "atom O1 0.41 0.27 0.12\n"
       "four patt fcsq\n"
       "refl sran 0.6 0.1\n"
       "refl sigm 2\n"
       "grid 24 24 27\n"
       "form h k l xx fo\n"
       "file bin quartz\n"
       "file fou quartz.fou\n"
       "scan 12\n"
       "list dist 3.0 1.2\n"
       "list atom\n"
       "end\n"
       "cell 1 1 1 90 90 90\n");
  const auto& j = job;
  EXPECT_EQ(j.job_error, 0);
  EXPECT_EQ(j.job_title, "quartz map");
  // The cell line after "end" would have made this 1; the reader stops at "end".
  EXPECT_FLOAT_EQ(j.job_cell.cell_lengths[2], 5.405f);
  EXPECT_EQ(j.job_spg_symbol, "P 31 2 1");
  ASSERT_EQ(j.job_atoms.natoms, 2);
  EXPECT_EQ(j.job_atoms(1).label.trimmed(), "si12");
  EXPECT_EQ(j.job_atoms(1).chem_symbol.trimmed(), "Si");
  EXPECT_FLOAT_EQ(j.job_atoms(1).occ, 0.5f);
  EXPECT_FLOAT_EQ(j.job_atoms(2).occ, 0.0f);
  EXPECT_EQ(j.fou_type, 5);
  // The limits were given as 0.6 0.1. The reader puts the smaller first, and does the same with
  // the distances 3.0 1.2 below.
  EXPECT_FLOAT_EQ(j.smin, 0.1f);
  EXPECT_FLOAT_EQ(j.smax, 0.6f);
  EXPECT_FLOAT_EQ(j.sig_cut, 2.0f);
  EXPECT_EQ(j.ngrid, (std::array<int, 3>{24, 24, 27}));
  // A word that names no column still takes its place.
  EXPECT_EQ(j.col_pos, (std::array<int, 9>{1, 2, 3, 5, 0, 0, 0, 0, 0}));
  EXPECT_EQ(j.bin_name, "quartz.bin");
  EXPECT_EQ(j.binary_wanted, 1);
  EXPECT_EQ(j.refl_name, "quartz.fou");
  EXPECT_EQ(j.n_peaks, 12);
  EXPECT_EQ(j.scan_on, 1);
  EXPECT_EQ(j.list_mode, 3);
  EXPECT_FLOAT_EQ(j.dmin, 1.2f);
  EXPECT_FLOAT_EQ(j.dmax, 3.0f);
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(control_reader, lenient_directives_change_nothing) {
  // Too few numbers, unknown words and unknown directives are passed over without a box. The
  // matrix, with its nine numbers on one line, is well formed and is read.
  read("cell 1 2 3\nf000\nfour nonsense\nrefl what 1 2 3\nfile other x\nwhatever line\ntran matr 1 0 0 0 1 0 0 0 1\n");
  EXPECT_EQ(job.job_error, 0);
  EXPECT_FLOAT_EQ(job.job_cell.cell_lengths[0], 0.0f);
  EXPECT_EQ(job.fou_type, 1);
  EXPECT_FLOAT_EQ(job.f000, 0.0f);
  EXPECT_FLOAT_EQ(job.u_matrix[1][1], 1.0f);
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(control_reader, the_title_stays_without_a_title_directive_and_an_empty_one_gets_the_default) {
  job.job_title = "kept";
  read("cell 1 1 1 90 90 90\n");
  EXPECT_EQ(job.job_title, "kept");
  read("title\n");
  EXPECT_EQ(job.job_title, " !****  Fourier Maps Calculations Program ****!");
}

// A malformed directive ends the reading with a box naming the file and the
// line; what was read before it stays.
TEST(control_reader_errors, a_malformed_directive_ends_the_reading_with_its_line) {
  struct row {
    const char* line;
    const char* where;
  };
  const row rows[] = {{"atom o1 0.3 0.3", "line 3: atom o1 0.3 0.3"},
                      {"atom 12 0.1 0.2 0.3", "line 3: atom 12 0.1 0.2 0.3"},
                      {"grid 32 32", "line 3: grid 32 32"},
                      {"scan", "line 3: scan"},
                      {"scan 1 2", "line 3: scan 1 2"},
                      {"list dist 1.5", "line 3: list dist 1.5"},
                      {"form", "line 3: form"},
                      {"refl sran 0.5", "line 3: refl sran 0.5"},
                      {"refl smax", "line 3: refl smax"},
                      {"tran matr 1 0 0\n1 0", "line 4: 1 0"}};
  for (const auto& r : rows) {
    kit::model::script t;
    start_kit();
    fresh_job();
    // The answer is queued before the read because the box opens inside lee_datos. The "scan 7"
    // after the bad line must have no effect, which n_peaks 0 confirms.
    t.answer(1, std::string("Reading instructions on Input File job.inp, ") + r.where);
    std::istringstream in(std::string("cell 5 5 5 90 90 90\natom ti 0 0 0\n") + r.line + "\nscan 7\n");
    dunsolo::lee_datos(in, "job.inp");
    EXPECT_EQ(job.job_error, 1) << r.line;
    EXPECT_EQ(job.job_atoms.natoms, 1) << r.line;
    EXPECT_FLOAT_EQ(job.job_cell.cell_lengths[0], 5.0f) << r.line;
    EXPECT_EQ(job.n_peaks, 0) << r.line;
    EXPECT_TRUE(t.done()) << r.line;
  }
}

TEST_F(control_reader, at_most_800_atoms) {
  std::string text;
  // Five atoms more than the list takes. The surplus is dropped without an error, and the reading
  // goes on to the end.
  for (int i = 0; i < 805; ++i) text += "atom c" + std::to_string(i % 10) + " 0.1 0.2 0.3\n";
  read(text);
  EXPECT_EQ(job.job_error, 0);
  EXPECT_EQ(job.job_atoms.natoms, 800);
}

}  // namespace
