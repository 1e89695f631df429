#pragma once
// The floors under reading and writing a set of files, the plainest way of doing the
// same work: each file read to its end through one reused buffer of 1 MiB (and cat of
// the same files to /dev/null beside it); a first read in a fresh process that does
// nothing else (bench/read_floor.cpp), through that buffer or holding every file in
// the memory the program's pools take; files written with one write and one fsync each
// into a fresh tree, with as many directory syncs as the work makes. A cold-cache run
// first drops the files' pages from the page cache (posix_fadvise, so that other
// processes' cached files stay).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/plain_read.h"

extern char** environ;

namespace tarnel::bench {

struct TFileSet {
  std::vector<std::filesystem::path> Paths;
  std::vector<std::size_t> Sizes;
  std::size_t Bytes = 0, Largest = 0;

  void Add(const std::filesystem::path& p, std::size_t size) {
    Paths.push_back(p);
    Sizes.push_back(size);
    Bytes += size;
    Largest = std::max(Largest, size);
  }
  // Every regular file below dir.
  static TFileSet Below(const std::filesystem::path& dir) {
    TFileSet s;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file()) s.Add(e.path(), static_cast<std::size_t>(e.file_size()));
    return s;
  }
};

// Each file read to its end through the one reused buffer, made and touched before,
// as a reader that keeps it would.
class TPlainReader {
 public:
  explicit TPlainReader(const TFileSet& files) : files_(files), buffer_(kPlainReadBuffer, '\0') {}
  // The bytes read, for the caller to check.
  std::size_t ReadAll() {
    std::size_t total = 0;
    for (const auto& path : files_.Paths) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw std::runtime_error("a file cannot be opened");
      ssize_t n;
      while ((n = ::read(fd, buffer_.data(), buffer_.size())) > 0) total += static_cast<std::size_t>(n);
      ::close(fd);
      if (n < 0) throw std::runtime_error("a file cannot be read");
    }
    return total;
  }

 private:
  const TFileSet& files_;
  std::vector<char> buffer_;
};

// A first read of the files by the read_floor program at reader, spawned fresh: hold
// keeps every file in the pools' kind of memory, else the one buffer takes each in turn.
struct TFreshRead {
  double Seconds = 0;       // the reader's own, from its start to its last read
  double WholeSeconds = 0;  // from the spawn to the exit
  double CpuSeconds = 0;    // the whole process's, user and system
  double MaxRssMb = 0;
};
inline TFreshRead ReadInFreshProcess(const char* reader, const TFileSet& files, bool hold) {
  std::vector<std::string> args = {reader, hold ? "hold" : "plain"};
  for (std::size_t i = 0; i < files.Paths.size(); ++i) {
    args.push_back(std::to_string(files.Sizes[i]));
    args.push_back(files.Paths[i].string());
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, reader, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  char line[64] = {};
  std::size_t got = 0;
  for (ssize_t n; rc == 0 && got < sizeof line - 1 && (n = ::read(fds[0], line + got, sizeof line - 1 - got)) > 0;)
    got += static_cast<std::size_t>(n);
  ::close(fds[0]);
  int status = 0;
  rusage u{};
  const bool waited = rc == 0 && ::wait4(pid, &status, 0, &u) == pid;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  TFreshRead r;
  std::size_t bytes = 0;
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(line, "%lf %zu", &r.Seconds, &bytes) != 2 || bytes != files.Bytes)
    throw std::runtime_error("the fresh read failed");
  r.WholeSeconds = static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e9;
  r.CpuSeconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                 static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  r.MaxRssMb = static_cast<double>(u.ru_maxrss) / 1024.0;
  return r;
}

// cat of every file to /dev/null, as one process.
inline void CatToNull(const TFileSet& files) {
  std::vector<std::string> args = {"cat"};
  for (const auto& p : files.Paths) args.push_back(p.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "cat", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("cat failed");
}

// The files' pages out of the page cache, for a cold read.
inline void DropFromCache(const TFileSet& files) {
  for (const auto& p : files.Paths) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

inline bool WriteAndSync(const std::filesystem::path& path, const char* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

inline bool SyncDir(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The middle value, or the mean of the two middle values; 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The work and its floor, both summed over the iterations, as counters: each one's
// milliseconds an iteration, and the ratios of wall and processor time.
template <class TTimes>
void Ratios(benchmark::State& state, const char* floor, const TTimes& work, const TTimes& plain) {
  const double n = static_cast<double>(state.iterations());
  state.counters["work_ms"] = work.Seconds * 1e3 / n;
  state.counters[std::string(floor) + "_ms"] = plain.Seconds * 1e3 / n;
  state.counters[std::string("x_") + floor] = work.Seconds / plain.Seconds;
  state.counters[std::string("cpu_x_") + floor] = work.CpuSeconds / plain.CpuSeconds;
}

}  // namespace tarnel::bench
