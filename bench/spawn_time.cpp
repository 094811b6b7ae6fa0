// spawn_time FILE PROGRAM [ARG...]: runs PROGRAM with the standard streams it was given and writes
// its wall time in seconds, from the spawn to its end, to FILE; exits with PROGRAM's status.
//
// bench/run times each program with this rather than with the shell's clock: a bash fork copies
// the shell's whole address space before the exec (about 1.5 ms here, the same for both
// programs), which buries the start-up being measured. posix_spawn takes the vfork path.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: spawn_time FILE PROGRAM [ARG...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (const int error = posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ);
      error != 0) {
    std::fprintf(stderr, "spawn_time: %s: %s\n", argv[2], std::strerror(error));
    return 127;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("spawn_time: waitpid");
      return 127;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fprintf(out, "%.6f\n", took.count()) < 0 || std::fclose(out) != 0) {
    std::fprintf(stderr, "spawn_time: cannot write %s\n", argv[1]);
    return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
