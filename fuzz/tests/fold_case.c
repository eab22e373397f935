/* Loaded before a program (LD_PRELOAD) to make one folder stand for a
 * folder that folds letter case (FAT, exFAT, a case-insensitive mount), as
 * exfat-fuse shows one to a program:
 *   - a name that differs from an entry of the folder only in letter case
 *     names that entry: opened, looked at, renamed over or removed, it is
 *     the entry that is reached (a new name is made as it is spelt);
 *   - each spelling of a name gets a node number of its own (stat, lstat,
 *     fstatat; fstat by the name the file was opened by), as the mount
 *     numbers nodes by the name they were looked up by;
 *   - realpath keeps the spelling it was given.
 * The folder is the one STAND_IN_FOLD names (its path as realpath gives it);
 * paths elsewhere go through as they are. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#define REAL(ret, name, args) \
  static ret(*real_##name) args = NULL; \
  if (real_##name == NULL) real_##name = (ret(*) args)dlsym(RTLD_NEXT, #name)

static char *(*sys_realpath)(const char *, char *) = NULL;
static int (*sys_lstat)(const char *, struct stat *) = NULL;

static void find_sys(void) {
  if (sys_realpath == NULL) sys_realpath = (char *(*)(const char *, char *))dlsym(RTLD_NEXT, "realpath");
  if (sys_lstat == NULL) sys_lstat = (int (*)(const char *, struct stat *))dlsym(RTLD_NEXT, "lstat");
}

/* The folder's real path ("" when none is set). */
static const char *root(void) {
  static char folder[PATH_MAX];
  static int read_once = 0;
  if (!read_once) {
    read_once = 1;
    const char *r = getenv("STAND_IN_FOLD");
    if (r != NULL && strlen(r) < sizeof folder) strcpy(folder, r);
  }
  return folder;
}

/* When path lies directly in the folder: its last component (else NULL). */
static const char *name_in_root(const char *path) {
  const char *top = root();
  if (path == NULL || *top == '\0') return NULL;
  find_sys();
  const char *slash = strrchr(path, '/');
  const char *name = slash != NULL ? slash + 1 : path;
  if (*name == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return NULL;
  char dir[PATH_MAX], real[PATH_MAX];
  if (slash == NULL) {
    strcpy(dir, ".");
  } else {
    const size_t n = (size_t)(slash - path);
    if (n >= sizeof dir) return NULL;
    memcpy(dir, path, n);
    dir[n] = '\0';
    if (n == 0) strcpy(dir, "/");
  }
  const int e = errno;
  const char *r = sys_realpath(dir, real);
  errno = e;
  return r != NULL && strcmp(real, top) == 0 ? name : NULL;
}

/* path, or (in buf) path with its last component the entry of the folder
 * that it names when that entry is spelt otherwise. */
static const char *mapped(const char *path, char *buf) {
  const char *name = name_in_root(path);
  if (name == NULL) return path;
  const int e = errno;
  struct stat st;
  if (sys_lstat(path, &st) == 0) {
    errno = e;
    return path;
  }
  const char *found = NULL;
  DIR *d = opendir(root());
  struct dirent *ent;
  while (d != NULL && (ent = readdir(d)) != NULL)
    if (strcasecmp(ent->d_name, name) == 0 && strlen(path) < PATH_MAX) {
      const size_t head = (size_t)(name - path);
      memcpy(buf, path, head);
      snprintf(buf + head, PATH_MAX - head, "%s", ent->d_name);
      found = buf;
      break;
    }
  if (d != NULL) closedir(d);
  errno = e;
  return found != NULL ? found : path;
}

/* A node number of the spelling: the folder numbers nodes by name. */
static void number_by_name(const char *path, struct stat *st) {
  const char *name = name_in_root(path);
  if (name == NULL) return;
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char *c = (const unsigned char *)name; *c != '\0'; ++c) h = (h ^ *c) * 1099511628211ull;
  st->st_ino = (ino_t)(h | (1ull << 62));
}

/* An open file: numbered by the name it was opened by, as the mount does. */
static void number_open_file(int fd, struct stat *st) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  REAL(ssize_t, readlink, (const char *, char *, size_t));
  const int e = errno;
  const ssize_t n = real_readlink(link, path, sizeof path - 1);
  errno = e;
  if (n <= 0) return;
  path[n] = '\0';
  number_by_name(path, st);
}

int fstat(int fd, struct stat *st) {
  REAL(int, fstat, (int, struct stat *));
  const int r = real_fstat(fd, st);
  if (r == 0) number_open_file(fd, st);
  return r;
}

int fstat64(int fd, struct stat64 *st) {
  REAL(int, fstat64, (int, struct stat64 *));
  const int r = real_fstat64(fd, st);
  if (r == 0) number_open_file(fd, (struct stat *)st);
  return r;
}

static int looked_at(int r, const char *path, struct stat *st) {
  if (r == 0) number_by_name(path, st);
  return r;
}

int stat(const char *path, struct stat *st) {
  REAL(int, stat, (const char *, struct stat *));
  char b[PATH_MAX];
  return looked_at(real_stat(mapped(path, b), st), path, st);
}

int stat64(const char *path, struct stat64 *st) {
  REAL(int, stat64, (const char *, struct stat64 *));
  char b[PATH_MAX];
  return looked_at(real_stat64(mapped(path, b), st), path, (struct stat *)st);
}

int lstat(const char *path, struct stat *st) {
  REAL(int, lstat, (const char *, struct stat *));
  char b[PATH_MAX];
  return looked_at(real_lstat(mapped(path, b), st), path, st);
}

int lstat64(const char *path, struct stat64 *st) {
  REAL(int, lstat64, (const char *, struct stat64 *));
  char b[PATH_MAX];
  return looked_at(real_lstat64(mapped(path, b), st), path, (struct stat *)st);
}

/* Paths relative to another folder than the working one go through. */
static const char *mapped_at(int dir, const char *path, char *buf) {
  return dir == AT_FDCWD || (path != NULL && path[0] == '/') ? mapped(path, buf) : path;
}

int fstatat(int dir, const char *path, struct stat *st, int flags) {
  REAL(int, fstatat, (int, const char *, struct stat *, int));
  char b[PATH_MAX];
  const int r = real_fstatat(dir, mapped_at(dir, path, b), st, flags);
  return dir == AT_FDCWD ? looked_at(r, path, st) : r;
}

int fstatat64(int dir, const char *path, struct stat64 *st, int flags) {
  REAL(int, fstatat64, (int, const char *, struct stat64 *, int));
  char b[PATH_MAX];
  const int r = real_fstatat64(dir, mapped_at(dir, path, b), st, flags);
  return dir == AT_FDCWD ? looked_at(r, path, (struct stat *)st) : r;
}

static mode_t mode_of(int flags, va_list a) { return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(a, int) : 0; }

int open(const char *path, int flags, ...) {
  REAL(int, open, (const char *, int, ...));
  va_list a;
  va_start(a, flags);
  const mode_t m = mode_of(flags, a);
  va_end(a);
  char b[PATH_MAX];
  return real_open(mapped(path, b), flags, m);
}

int open64(const char *path, int flags, ...) {
  REAL(int, open64, (const char *, int, ...));
  va_list a;
  va_start(a, flags);
  const mode_t m = mode_of(flags, a);
  va_end(a);
  char b[PATH_MAX];
  return real_open64(mapped(path, b), flags, m);
}

int openat(int dir, const char *path, int flags, ...) {
  REAL(int, openat, (int, const char *, int, ...));
  va_list a;
  va_start(a, flags);
  const mode_t m = mode_of(flags, a);
  va_end(a);
  char b[PATH_MAX];
  return real_openat(dir, mapped_at(dir, path, b), flags, m);
}

int openat64(int dir, const char *path, int flags, ...) {
  REAL(int, openat64, (int, const char *, int, ...));
  va_list a;
  va_start(a, flags);
  const mode_t m = mode_of(flags, a);
  va_end(a);
  char b[PATH_MAX];
  return real_openat64(dir, mapped_at(dir, path, b), flags, m);
}

FILE *fopen(const char *path, const char *mode) {
  REAL(FILE *, fopen, (const char *, const char *));
  char b[PATH_MAX];
  return real_fopen(mapped(path, b), mode);
}

FILE *fopen64(const char *path, const char *mode) {
  REAL(FILE *, fopen64, (const char *, const char *));
  char b[PATH_MAX];
  return real_fopen64(mapped(path, b), mode);
}

int access(const char *path, int how) {
  REAL(int, access, (const char *, int));
  char b[PATH_MAX];
  return real_access(mapped(path, b), how);
}

int faccessat(int dir, const char *path, int how, int flags) {
  REAL(int, faccessat, (int, const char *, int, int));
  char b[PATH_MAX];
  return real_faccessat(dir, mapped_at(dir, path, b), how, flags);
}

int rename(const char *from, const char *to) {
  REAL(int, rename, (const char *, const char *));
  char b[PATH_MAX], c[PATH_MAX];
  return real_rename(mapped(from, b), mapped(to, c));
}

int renameat(int from_dir, const char *from, int to_dir, const char *to) {
  REAL(int, renameat, (int, const char *, int, const char *));
  char b[PATH_MAX], c[PATH_MAX];
  return real_renameat(from_dir, mapped_at(from_dir, from, b), to_dir, mapped_at(to_dir, to, c));
}

int renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned int flags) {
  REAL(int, renameat2, (int, const char *, int, const char *, unsigned int));
  char b[PATH_MAX], c[PATH_MAX];
  return real_renameat2(from_dir, mapped_at(from_dir, from, b), to_dir, mapped_at(to_dir, to, c), flags);
}

int unlink(const char *path) {
  REAL(int, unlink, (const char *));
  char b[PATH_MAX];
  return real_unlink(mapped(path, b));
}

int unlinkat(int dir, const char *path, int flags) {
  REAL(int, unlinkat, (int, const char *, int));
  char b[PATH_MAX];
  return real_unlinkat(dir, mapped_at(dir, path, b), flags);
}

int remove(const char *path) {
  REAL(int, remove, (const char *));
  char b[PATH_MAX];
  return real_remove(mapped(path, b));
}

int chmod(const char *path, mode_t mode) {
  REAL(int, chmod, (const char *, mode_t));
  char b[PATH_MAX];
  return real_chmod(mapped(path, b), mode);
}

ssize_t readlink(const char *path, char *out, size_t size) {
  REAL(ssize_t, readlink, (const char *, char *, size_t));
  char b[PATH_MAX];
  return real_readlink(mapped(path, b), out, size);
}

/* The spelling given is kept, as the mount keeps it. */
char *realpath(const char *path, char *out) {
  find_sys();
  char b[PATH_MAX];
  const char *m = mapped(path, b);
  char *r = sys_realpath(m, out);
  if (r == NULL || m == path) return r;
  const char *given = strrchr(path, '/') != NULL ? strrchr(path, '/') + 1 : path;
  char *last = strrchr(r, '/');
  if (last != NULL && strlen(given) == strlen(last + 1)) memcpy(last + 1, given, strlen(given));
  return r;
}
