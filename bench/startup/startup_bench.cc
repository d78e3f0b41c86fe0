// Start-up benchmark: the command-line mode with its markers missing (the
// program starts, chooses the mode, takes the search lock and ends), timed
// from process start to exit. Median and 95th percentile over the runs.
//
//   startup_bench DIST_DIR [RUNS]     e.g. startup_bench dist 50
// Goal: median under 10 ms on the project machine.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIST_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  std::string dist = argv[1];
  int runs = argc > 2 ? std::atoi(argv[2]) : 50;
  std::string program = dist + "/Quillory/quillory";
  setenv("TOVRANE_PATH", (dist + "/").c_str(), 1);
  char arg0[] = "quillory";
  char arg1[] = "-I";
  char* args[] = {arg0, arg1, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);  // O_WRONLY

  std::vector<double> millis;
  for (int i = 0; i < runs + 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ) != 0) {
      std::perror("posix_spawn");
      return 1;
    }
    int status;
    waitpid(pid, &status, 0);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (i >= 3) millis.push_back(ms);  // the first runs warm the caches
  }
  std::sort(millis.begin(), millis.end());
  std::printf("startup (markers missing), %d runs: median %.2f ms, p95 %.2f ms, min %.2f ms\n",
              runs, millis[millis.size() / 2], millis[millis.size() * 95 / 100], millis.front());
  return 0;
}
