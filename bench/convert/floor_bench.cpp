// picshow-bench-convert CONVERTER PHOTO [ROUNDS]: the converter's processor
// time on a JPEG against the floor of any program that shows it reduced:
// djpeg decoding the same file at the same scale, 1/4, and writing the
// pixels. Each round runs both, one after the other, ROUNDS times (default
// 9); the time of each run is its user and system time, its children's
// included (wait4), so that the decoder child counts. Prints the medians,
// their ratio and the load, in make bench's one line.
//
// picshow-bench-convert --start [ROUNDS]: what starting the decoder child
// costs, by fork (the way DecodeContained starts it) and by posix_spawn of
// a small helper linked with the same libraries (the other way to start
// one), each child answering one byte over a pipe: the processor time of
// both processes, medians.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/format.h"

extern char** environ;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Load() {
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs argv with its output to /dev/null; its processor time in seconds.
double CpuOf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double CpuOfSelf() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// One child started by start, which returns its pid: the processor time of
// this process and the child's until its byte arrives and it is reaped, in
// milliseconds (the clock's time would be the scheduler's on a busy
// machine).
template <typename Start>
double StartOf(Start start) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::exit(1);
  const double before = CpuOfSelf();
  const pid_t pid = start(fds[1]);
  close(fds[1]);
  char byte = 0;
  if (pid < 0 || read(fds[0], &byte, 1) != 1) std::exit(1);
  close(fds[0]);
  int status = 0;
  rusage child{};
  wait4(pid, &status, 0, &child);
  return 1000 * (CpuOfSelf() - before + Seconds(child.ru_utime) + Seconds(child.ru_stime));
}

int CompareStarts(const char* self, int rounds) {
  std::vector<double> forked, spawned;
  for (int i = 0; i < rounds; ++i) {
    forked.push_back(StartOf([](int fd) {
      const pid_t pid = fork();
      if (pid == 0) _exit(write(fd, "x", 1) == 1 ? 0 : 1);
      return pid;
    }));
    spawned.push_back(StartOf([self](int fd) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fd, 3);
      const std::string me = self;
      char* argv[] = {const_cast<char*>(me.c_str()), const_cast<char*>("--answer"), nullptr};
      pid_t pid = -1;
      if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) pid = -1;
      posix_spawn_file_actions_destroy(&actions);
      return pid;
    }));
  }
  std::printf("bench: decoder child's start, CPU: fork %.3fms, posix_spawn of a helper %.3fms, "
              "ratio %.2f  (%d rounds, load %.2f)\n",
              Median(forked), Median(spawned), Median(spawned) / Median(forked), rounds, Load());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The spawned helper: the format table, and with it every decoder and
  // its library, loaded; it answers and ends.
  if (argc == 2 && std::string(argv[1]) == "--answer") {
    const char answer = static_cast<char>(decode::Formats().size());
    return write(3, &answer, 1) == 1 ? 0 : 1;
  }
  if (argc >= 2 && std::string(argv[1]) == "--start") {
    return CompareStarts(argv[0], argc == 3 ? std::max(5, std::atoi(argv[2])) : 51);
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s CONVERTER PHOTO [ROUNDS] | --start [ROUNDS]\n", argv[0]);
    return 64;
  }
  const int rounds = argc == 4 ? std::max(5, std::atoi(argv[3])) : 9;
  const std::string photo = argv[2];
  const std::string out = photo + ".pics.d";
  std::vector<double> picshow, floor;
  for (int i = 0; i < rounds; ++i) {
    picshow.push_back(CpuOf({argv[1], photo, out}));
    floor.push_back(CpuOf({"djpeg", "-scale", "1/4", "-outfile", photo + ".ppm", photo}));
  }
  std::printf("bench: converter CPU, 4000x3000 JPEG: picshow %.3fs, floor %.3fs, ratio %.2f  "
              "(%d rounds, load %.2f)\n",
              Median(picshow), Median(floor), Median(picshow) / Median(floor), rounds, Load());
  return 0;
}
