// bench_peer: runs a benchmark's peer script under the system Python, started
// with an argument vector (never through a shell), and returns what it printed.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// True when the program (a path) ran with the arguments and exited with 0;
// out receives its standard output.
inline bool run_program(std::vector<std::string> args, std::string& out) {
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  int fd[2];
  if (pipe(fd) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
  posix_spawn_file_actions_addclose(&fa, fd[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fd[1]);
  char buf[256];
  for (ssize_t r; (r = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(r));
  close(fd[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when the script ran and exited with 0; out receives its standard output.
inline bool run_peer(std::vector<std::string> args, std::string& out) {
  args.insert(args.begin(), "/usr/bin/python3");
  return run_program(std::move(args), out);
}
