/* Loaded before a program (LD_PRELOAD) to stand for a file system without
 * hard links and without an exchange of two names (FAT, exFAT, some network
 * mounts): link() and linkat() fail as such a file system makes them fail,
 * and renameat2() with RENAME_EXCHANGE says the flag is not supported. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>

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

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return renameat(from_dir, from, to_dir, to);
}
