// Whole files written through a temporary: what is there before (nothing, a
// file with its mode, a folder, something in the temporary's place, a folder
// that cannot be written or does not exist) and a write that fails.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "file_bytes.h"  // slurp, put

namespace fs = std::filesystem;

namespace {

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What stands where the file goes before the call.
enum class before {
  nothing,          // a new file
  file,             // an earlier file of the given mode
  folder,           // a folder in the file's place
  temporary_folder, // a folder in the temporary's place (not the call's own: it stays)
  temporary_link,   // a link in the temporary's place, to a file outside
  stale_temporary,  // a longer temporary left by an earlier run
  missing_folder,   // the file's folder does not exist
  read_only_folder, // the file's folder cannot be written (not for root)
};

struct replace_case {
  const char* name;
  before there;
  mode_t mode;             // of the earlier file
  std::string content;
  bool size_limit;         // a file-size limit of 4096 bytes during the call (a full disk)
  int error;               // 0: the file holds the content
  bool temporary_made;
  mode_t mode_after;       // of the file, when error is 0
};

constexpr mode_t new_mode = 0644;  // 0666 under the umask 022 the test sets
const std::string text = "new text\n";
const replace_case cases[] = {
    {"new file", before::nothing, 0, text, false, 0, true, new_mode},
    {"new empty file", before::nothing, 0, "", false, 0, true, new_mode},
    {"replaced, mode 640", before::file, 0640, text, false, 0, true, 0640},
    {"replaced, mode 600", before::file, 0600, text, false, 0, true, 0600},
    {"replaced, mode 755", before::file, 0755, text, false, 0, true, 0755},
    {"replaced by many bytes", before::file, 0640, std::string(200000, 'x'), false, 0, true, 0640},
    {"stale temporary", before::stale_temporary, 0600, text, false, 0, true, 0600},
    {"folder in the file's place", before::folder, 0, text, false, EISDIR, true, 0},
    {"folder in the temporary's place", before::temporary_folder, 0640, text, false, EISDIR, false, 0},
    {"link in the temporary's place", before::temporary_link, 0640, text, false, ELOOP, false, 0},
    {"folder missing", before::missing_folder, 0, text, false, ENOENT, false, 0},
    {"read-only folder", before::read_only_folder, 0640, text, false, EACCES, false, 0},
    {"write past the size limit", before::file, 0640, std::string(100000, 'x'), true, EFBIG, true, 0},
};

TEST(replace_whole_file, the_file_is_replaced_whole_or_kept_as_it_was) {
  const fs::path dir = fs::temp_directory_path() / ("suite_base_replace_" + std::to_string(::getpid()));
  const mode_t old_umask = ::umask(022);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  const std::string earlier = "earlier text, kept byte for byte\n";
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.there == before::read_only_folder && ::geteuid() == 0) continue;  // root writes anywhere
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    const fs::path folder = c.there == before::missing_folder ? dir / "none" : dir / "sub";
    const fs::path file = folder / "job.dat", temporary = folder / "job.dat.tmp", outside = dir / "outside";
    switch (c.there) {
      case before::nothing:
      case before::missing_folder: break;
      case before::folder: fs::create_directory(file); break;
      case before::temporary_folder: fs::create_directory(temporary); break;
      case before::temporary_link:
        put(outside, "outside\n");
        fs::create_symlink(outside, temporary);
        break;
      case before::stale_temporary: put(temporary, std::string(5000, 's')); break;
      case before::file:
      case before::read_only_folder: break;
    }
    if (c.mode != 0) {
      put(file, earlier);
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    }
    if (c.there == before::read_only_folder) ::chmod(folder.c_str(), 0555);
    if (c.size_limit) {
      rlimit small = was;
      small.rlim_cur = 4096;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const file_replacement r = replace_whole_file(file.string(), c.content);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(r.error, c.error) << r.reason;
    EXPECT_EQ(r.reason, c.error == 0 ? "" : std::strerror(c.error));
    EXPECT_EQ(r.temporary_made, c.temporary_made);
    if (c.error == 0) {
      EXPECT_EQ(slurp(file), c.content);
      EXPECT_EQ(mode_of(file), c.mode_after);
    } else if (c.there == before::folder) {
      EXPECT_TRUE(fs::is_directory(file));
    } else if (c.mode != 0) {
      EXPECT_EQ(slurp(file), earlier);
      EXPECT_EQ(mode_of(file), c.mode);
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
    // No temporary of the call is left; what stood in its place stays.
    if (c.there == before::temporary_folder) {
      EXPECT_TRUE(fs::is_directory(temporary));
    } else if (c.there == before::temporary_link) {
      EXPECT_TRUE(fs::is_symlink(temporary));
      EXPECT_EQ(slurp(outside), "outside\n");
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    }
  }
  std::signal(SIGXFSZ, old_handler);
  ::umask(old_umask);
  fs::remove_all(dir);
}

}  // namespace
