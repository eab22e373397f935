/* Loaded before a program (LD_PRELOAD) to stand for a file system without
 * hard links and without an exchange of two names (FAT, exFAT, some network
 * mounts): link() and linkat() fail as such a file system makes them fail,
 * and renameat2() with RENAME_EXCHANGE says the flag is not supported.
 *
 * Further modes, set in the environment:
 *   STAND_IN_EXCHANGE=1       the exchange goes through (a disk that has it)
 *   STAND_IN_CHMOD=ENOSYS     chmod, fchmod and fchmodat fail so (a FUSE FAT
 *                             mount); EPERM, ENOTSUP, EACCES, EROFS the same
 *   STAND_IN_RAISE="CALL N SIG [R]"
 *                             the process sends itself signal SIG right after
 *                             its Nth call of CALL: "rename" (rename,
 *                             renameat, renameat2 alike), "unlink" (unlink,
 *                             unlinkat and remove, counted from the first
 *                             rename on: those of a commit) or "fwrite" (a
 *                             write of a stream to a file, counted from the
 *                             Rth rename on: a listing after the commit)
 *   STAND_IN_LOG=PATH         "raised SIG at CALL N" is appended to PATH when
 *                             the signal is sent, so that a caller can tell
 *                             that the run came that far
 *   STAND_IN_IGNORE=SIG       signal SIG is ignored before the program starts,
 *                             as nohup or a script's background leaves it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int link(const char* from, const char* to) {
  (void)from;
  (void)to;
  errno = EPERM;
  return -1;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  (void)from_dir;
  (void)from;
  (void)to_dir;
  (void)to;
  (void)flags;
  errno = EPERM;
  return -1;
}

/* The raise asked for: which call, at which count, which signal. */
static char raise_call[16];
static long raise_at = -1, raise_after = 0;
static int raise_sig = 0;
static long renames = 0, unlinks = 0, fwrites = 0;
static int raise_done = 0;

static void read_mode(void) {
  static int read_once = 0;
  if (read_once) return;
  read_once = 1;
  const char* r = getenv("STAND_IN_RAISE");
  if (r != NULL && sscanf(r, "%15s %ld %d %ld", raise_call, &raise_at, &raise_sig, &raise_after) < 3) raise_at = -1;
}

static void count(const char* call, long n) {
  if (raise_done || raise_at < 0 || strcmp(call, raise_call) != 0 || n != raise_at) return;
  raise_done = 1;
  const char* log = getenv("STAND_IN_LOG");
  if (log != NULL) {
    char line[80];
    const int len = snprintf(line, sizeof line, "raised %d at %s %ld\n", raise_sig, call, n);
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (write(fd, line, (size_t)len) < 0) {
      }
      close(fd);
    }
  }
  kill(getpid(), raise_sig);
}

static void after_rename(void) {
  read_mode();
  count("rename", ++renames);
}

static void after_unlink(void) {
  read_mode();
  if (renames > 0) count("unlink", ++unlinks);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  static int (*real)(int, const char*, int, const char*, unsigned int) = NULL;
  if (real == NULL) real = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  const char* exchange = getenv("STAND_IN_EXCHANGE");
  int r;
  if (flags != 0 && (exchange == NULL || strcmp(exchange, "1") != 0)) {
    errno = EINVAL;
    r = -1;
  } else {
    r = real(from_dir, from, to_dir, to, flags);
  }
  const int e = errno;
  after_rename();
  errno = e;
  return r;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static int (*real)(int, const char*, int, const char*) = NULL;
  if (real == NULL) real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  const int r = real(from_dir, from, to_dir, to);
  const int e = errno;
  after_rename();
  errno = e;
  return r;
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*) = NULL;
  if (real == NULL) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const int r = real(from, to);
  const int e = errno;
  after_rename();
  errno = e;
  return r;
}

int unlink(const char* path) {
  static int (*real)(const char*) = NULL;
  if (real == NULL) real = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  const int r = real(path);
  const int e = errno;
  after_unlink();
  errno = e;
  return r;
}

int unlinkat(int dir, const char* path, int flags) {
  static int (*real)(int, const char*, int) = NULL;
  if (real == NULL) real = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
  const int r = real(dir, path, flags);
  const int e = errno;
  after_unlink();
  errno = e;
  return r;
}

int remove(const char* path) {
  static int (*real)(const char*) = NULL;
  if (real == NULL) real = (int (*)(const char*))dlsym(RTLD_NEXT, "remove");
  const int r = real(path);
  const int e = errno;
  after_unlink();
  errno = e;
  return r;
}

size_t fwrite(const void* data, size_t size, size_t n, FILE* f) {
  static size_t (*real)(const void*, size_t, size_t, FILE*) = NULL;
  if (real == NULL) real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
  const size_t r = real(data, size, n, f);
  read_mode();
  if (raise_at >= 0 && renames >= raise_after && fileno(f) > 2) {
    const int e = errno;
    count("fwrite", ++fwrites);
    errno = e;
  }
  return r;
}

/* The errno chmod answers with, 0 when it goes through. */
static int chmod_refusal(void) {
  const char* c = getenv("STAND_IN_CHMOD");
  if (c == NULL) return 0;
  if (strcmp(c, "ENOSYS") == 0) return ENOSYS;
  if (strcmp(c, "EPERM") == 0) return EPERM;
  if (strcmp(c, "ENOTSUP") == 0) return ENOTSUP;
  if (strcmp(c, "EACCES") == 0) return EACCES;
  if (strcmp(c, "EROFS") == 0) return EROFS;
  return 0;
}

int chmod(const char* path, mode_t mode) {
  static int (*real)(const char*, mode_t) = NULL;
  if (real == NULL) real = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "chmod");
  const int refused = chmod_refusal();
  if (refused != 0) {
    errno = refused;
    return -1;
  }
  return real(path, mode);
}

int fchmod(int fd, mode_t mode) {
  static int (*real)(int, mode_t) = NULL;
  if (real == NULL) real = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
  const int refused = chmod_refusal();
  if (refused != 0) {
    errno = refused;
    return -1;
  }
  return real(fd, mode);
}

int fchmodat(int dir, const char* path, mode_t mode, int flags) {
  static int (*real)(int, const char*, mode_t, int) = NULL;
  if (real == NULL) real = (int (*)(int, const char*, mode_t, int))dlsym(RTLD_NEXT, "fchmodat");
  const int refused = chmod_refusal();
  if (refused != 0) {
    errno = refused;
    return -1;
  }
  return real(dir, path, mode, flags);
}

__attribute__((constructor)) static void ignore_at_start(void) {
  const char* sig = getenv("STAND_IN_IGNORE");
  if (sig != NULL && atoi(sig) > 0) signal(atoi(sig), SIG_IGN);
}
