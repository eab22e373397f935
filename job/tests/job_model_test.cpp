// The dimensions file, the work arrays and their byte count.
#include <climits>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job_test_support.h"

namespace {

// Frees the work arrays after each test, because job is global and a later test expects to start
// with none. The byte count is not reset here: it carries over from one test to the next in the
// same process.
class dimensions : public scratch_folder {
 protected:
  void TearDown() override {
    deallocate_all();
    scratch_folder::TearDown();
  }
};

// For quorvel a null pointer and an empty string differ: the first leaves the variable unset, the
// second sets it to nothing. The file under q is still written in the empty case, so getting the
// defaults there shows that an empty value names no folder.
struct dim_case {
  const char* what;
  const char* here;       // quorvel.dim in the current folder (nullptr: none)
  const char* there;      // quorvel.dim in the QUORVEL folder (nullptr: none)
  const char* quorvel;    // QUORVEL value, "$" standing for that folder (nullptr: unset)
  job_dimensions expect;
};

TEST_F(dimensions, lookup_and_lines) {
  // The position of a line decides which dimension it sets, not the name before the equals sign:
  // "P = 120000" and "a=5" both set max_points. The number is taken after the equals sign and ends
  // at an exclamation mark, so "a!=5" holds no value and max_points stays 70000, while the three
  // lines after it still count.
  const dim_case cases[] = {
      {"no file anywhere", nullptr, nullptr, nullptr, {70000, 20000, 500, 2024}},
      {"QUORVEL empty", nullptr, "a=1\nb=2\nc=3\nd=4\n", "", {70000, 20000, 500, 2024}},
      {"current folder", "P = 120000 ! points\nR=30000\nN=600!\nT=  100  ! aux\n", nullptr, nullptr,
       {120000, 30000, 600, 100}},
      {"current folder wins", "a=1\nb=2\nc=3\nd=4\n", "a=5\nb=6\nc=7\nd=8\n", "$", {1, 2, 3, 4}},
      {"QUORVEL without separator", nullptr, "a=5\nb=6\nc=7\nd=8\n", "$", {5, 6, 7, 8}},
      {"QUORVEL with separator", nullptr, "a=5\nb=6\nc=7\nd=8\n", "$/", {5, 6, 7, 8}},
      {"a line that does not read keeps its default", "a=5\nb=abc\nc=\nd 8\n", nullptr, nullptr,
       {5, 20000, 500, 2024}},
      {"comment before the equals sign", "a!=5\nb=6\nc=7\nd=8\n", nullptr, nullptr, {70000, 6, 7, 8}},
      {"fewer than four lines", "a=5\nb=6\n", nullptr, nullptr, {5, 6, 500, 2024}},
      {"later lines and columns beyond 80 ignored",
       "a=5\nb=6\nc=7\nd=                                                                              9\ne=1\n", nullptr,
       nullptr, {5, 6, 7, 2024}},
      {"max_params 0", "a=5\nb=6\nc=0\nd=8\n", nullptr, nullptr, {5, 6, 0, 8}},
  };
  for (const dim_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the one folder of this test, so both files and the variable are cleared
    // before each of them.
    std::filesystem::remove_all(dir / "q");
    std::filesystem::remove(dir / "quorvel.dim");
    unsetenv("QUORVEL");
    if (c.here) write_file("quorvel.dim", c.here);
    if (c.there) write_file("q/quorvel.dim", c.there);
    if (c.quorvel) {
      std::string v = c.quorvel;
      // "$" gives the folder path alone and "$/" the same path with a slash at its end; both have
      // to find the file.
      if (!v.empty() && v[0] == '$') v = (dir / "q").string() + v.substr(1);
      setenv("QUORVEL", v.c_str(), 1);
    }
    // Ones differ from the defaults, so a result such as 70000 shows that read_dimensions sets the
    // field itself and does not merely leave it alone.
    job.dims = {1, 1, 1, 1};
    read_dimensions();
    EXPECT_EQ(job.dims.max_points, c.expect.max_points);
    EXPECT_EQ(job.dims.max_refl, c.expect.max_refl);
    EXPECT_EQ(job.dims.max_params, c.expect.max_params);
    EXPECT_EQ(job.dims.max_aux, c.expect.max_aux);
    EXPECT_FALSE(unit_connected(channel_dimensions));
  }
}

// The counted size of the inventory for dimensions P, R, N, T and np patterns.
std::int64_t counted(std::int64_t P, std::int64_t R, std::int64_t N, std::int64_t T, std::int64_t np) {
  // For (100, 50, 10, 20, 1) the terms are 970 + 400 + 240 + 800 + 8450 + 800 = 11660 bytes. The
  // last term is Y, which has at least two columns even for one pattern. The 64-bit parameters
  // keep the products from being computed in int.
  return 97 * N + 4 * N * N + 12 * T + 4 * T * N + np * (121 * R + 24 * P) + 4 * P * std::max<std::int64_t>(2, np);
}

TEST_F(dimensions, allocation_shapes_and_bytes) {
  const std::int64_t start = bytes_allocated;
  // The count before any work array exists. It holds only while nothing in the process has
  // allocated yet, because freeing does not lower the count.
  EXPECT_EQ(start, 10646296);
  EXPECT_EQ(arrays_allocated, 0);
  job.dims = {100, 50, 10, 20};
  job.NPATT = 1;
  allocate_arrays();
  ASSERT_EQ(arrays_allocated, 1);
  EXPECT_EQ(error_flag, 0);
  EXPECT_EQ(bytes_allocated, start + counted(100, 50, 10, 20, 1));
  const job_work_arrays& w = job.w;
  EXPECT_EQ(w.Y.extent(1), 100);
  EXPECT_EQ(w.Y.extent(2), 2);  // two columns for one pattern
  EXPECT_EQ(w.VAR.extent(2), 1);
  EXPECT_EQ(w.REFS.extent(2), 6);
  EXPECT_EQ(w.REFS.extent(3), 1);
  EXPECT_EQ(w.VALX.size(), 11);  // 0..N
  EXPECT_EQ(w.VALX.lower, 0);
  w.VALX(0) = 1.0f;
  w.VALX(10) = 2.0f;
  EXPECT_EQ(w.RJAC.size(), 100);
  EXPECT_EQ(w.DERSTO.extent(1), 20);
  EXPECT_EQ(w.SOLUC.extent(2), 10);
  EXPECT_TRUE(w.extraSXinfo(50, 1).blank());
  EXPECT_TRUE(w.NAMPAR(10).blank());

  // Simulated annealing: Y becomes (P, 2) whatever NPATT is.
  const std::int64_t before = bytes_allocated;
  reallocate_y();
  // The old Y is taken off the count and the new one added. With one pattern both are 800 bytes,
  // so the total stays the same here.
  EXPECT_EQ(bytes_allocated, before - 4 * 100 * 2 + 8 * 100);
  EXPECT_EQ(w.Y.extent(2), 2);

  // Two reads with three patterns: the count only grows.
  job.NPATT = 3;
  for (int read = 0; read < 2; ++read) {
    const std::int64_t b = bytes_allocated;
    deallocate_all();
    EXPECT_EQ(arrays_allocated, 0);
    EXPECT_EQ(bytes_allocated, b);
    allocate_arrays();
    // Three patterns add 28960 bytes per read. Freeing leaves the count alone, so the second read
    // adds the same amount again.
    EXPECT_EQ(bytes_allocated, b + counted(100, 50, 10, 20, 3));
    EXPECT_EQ(w.Y.extent(2), 3);
  }
  reallocate_y();
  EXPECT_EQ(w.Y.extent(2), 2);
  deallocate_all();
  deallocate_all();  // a second call frees nothing
  EXPECT_EQ(arrays_allocated, 0);
  EXPECT_FALSE(w.Y.allocated());
}

TEST_F(dimensions, count_is_64_bit) {
  // Ten below the 32-bit limit: the allocation adds 64360 bytes, so a count held in an int would
  // overflow.
  bytes_allocated = INT_MAX - 10;
  job.dims = {100, 50, 10, 20};
  job.NPATT = 7;
  allocate_arrays();
  EXPECT_EQ(bytes_allocated, std::int64_t{INT_MAX} - 10 + counted(100, 50, 10, 20, 7));
}

TEST_F(dimensions, max_params_zero) {
  job.dims = {10, 10, 0, 5};
  job.NPATT = 2;
  allocate_arrays();
  ASSERT_EQ(arrays_allocated, 1);
  const job_work_arrays& w = job.w;
  EXPECT_EQ(w.NAMPAR.size(), 0);
  EXPECT_EQ(w.RJAC.size(), 0);
  EXPECT_EQ(w.DERSTO.size(), 0);
  EXPECT_EQ(w.SOLUC.size(), 0);
  // The range 0..N keeps its element 0 when N is 0, unlike the arrays that start at 1.
  EXPECT_EQ(w.VALX.size(), 1);
  EXPECT_EQ(w.SVALX.size(), 1);
  EXPECT_TRUE(w.VALX.allocated());
  // A negative dimension counts as 0.
  deallocate_all();
  job.dims = {-5, 10, 3, 5};
  allocate_arrays();
  EXPECT_EQ(arrays_allocated, 1);
  EXPECT_EQ(w.TXV.size(), 0);
}

TEST_F(dimensions, sizes_that_do_not_fit_are_refused_and_reported) {
  job.dims = {10, 10, 3, 5};
  job.NPATT = 1;
  allocate_arrays();
  ASSERT_EQ(arrays_allocated, 1);
  // Taken before the failing call, because the message must give the count as it stood then, with
  // nothing added for the refused arrays.
  const std::int64_t before = bytes_allocated;
  deallocate_all();
  // N x N x 4 is about 1.8e19, above the largest signed 64-bit value of about 9.2e18, so the size
  // check cannot simply multiply and compare.
  job.dims = {10, 10, INT_MAX, 5};  // N x N x 4 bytes do not fit
  allocate_arrays();
  EXPECT_EQ(arrays_allocated, 0);
  EXPECT_EQ(error_flag, 1);
  std::string count = ffmt("(I10)", before);
  // The last character that ffmt returns is not part of the count in the message, so it is dropped
  // before comparing.
  count.pop_back();
  EXPECT_EQ(std::string(error_text.trimmed()), " => Error allocating RJAC\n    Already allocated memory: " + count +
                                                   " bytes\n    Deallocation of memory and stop proceeds");
  EXPECT_FALSE(job.w.NAMPAR.allocated());
  EXPECT_FALSE(job.w.Y.allocated());
}

TEST_F(dimensions, write_err_frees_everything_and_returns) {
  job.dims = {10, 10, 3, 5};
  job.NPATT = 2;
  allocate_arrays();
  ASSERT_EQ(arrays_allocated, 1);
  // Eleven digits, one more than the I10 field holds. Control comes back to the caller after the
  // report, although its text speaks of a stop.
  write_err("Y_SimAnneal", 12345678901LL);
  EXPECT_EQ(arrays_allocated, 0);
  EXPECT_FALSE(job.w.IWW.allocated());
  EXPECT_FALSE(job.w.NAMPAR.allocated());
  EXPECT_EQ(error_flag, 1);
  // A count wider than its ten columns is starred, as the listing has it.
  EXPECT_EQ(std::string(error_text.trimmed()),
            " => Error allocating Y_SimAnneal\n    Already allocated memory: ********** bytes\n"
            "    Deallocation of memory and stop proceeds");
}

}  // namespace

namespace {

TEST(dimensions_text, fuzz_entry_takes_any_bytes) {
  const std::string samples[] = {"", "=", "!=\n=!\n", "a=99999999999999999999\n", "x=\xff\xfe\n=1\n=2\n=3\n=4\n=5",
                                 std::string(300, '=')};
  // Nothing is compared here: the samples pass when each call returns, whatever the bytes are.
  for (const std::string& s : samples) fuzz_dimensions_file(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  // In "c = 2*7" the 2 is a repeat count and 7 the value; in "d=1,2" the comma ends the first
  // item, so 1 is read.
  const job_dimensions d = dimensions_from_lines({"a=99999999999999999999", "b=-3", "c = 2*7", "d=1,2"});
  EXPECT_EQ(d.max_points, 70000);  // too large for an integer: the default
  EXPECT_EQ(d.max_refl, -3);       // counted as 0 extents at allocation
  EXPECT_EQ(d.max_params, 7);      // a repeat count, as free format reads it
  EXPECT_EQ(d.max_aux, 1);
}

}  // namespace
