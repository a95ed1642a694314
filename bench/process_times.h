// A command run as a whole process with its output thrown away, and what it cost: the wall
// seconds from start to exit and the CPU seconds (user + system) the system accounts to it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_support {

struct ProcessTimes {
  bool ok = false;  // it ran and exited with 0
  double cpu = 0;
  double wall = 0;
};

inline ProcessTimes RunProcess(const std::vector<std::string>& argv) {
  ProcessTimes times;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return times;
  if (pid == 0) {
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null != nullptr) {
      dup2(fileno(null), STDOUT_FILENO);
      dup2(fileno(null), STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return times;
  times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& v) {
    return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) * 1e-6;
  };
  times.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  times.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return times;
}

}  // namespace bench_support
