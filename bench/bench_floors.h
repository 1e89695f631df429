#pragma once
// The floors under reading and writing a set of files, the plainest way of doing the
// same work: the files read with one open and one read of each file's size into one
// buffer kept for all of them (and cat of the same files to /dev/null beside it);
// files written with one write and one fsync each into a fresh tree, with as many
// directory syncs as the work makes. A cold-cache run first drops the files' pages
// from the page cache (posix_fadvise, so that other processes' cached files stay).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// One open and one read of each file's size into the one buffer; the buffer is made
// and touched before, as a reader that keeps it would.
class TPlainReader {
 public:
  explicit TPlainReader(const TFileSet& files) : files_(files), buffer_(new char[files.Largest + 1]) {
    std::fill_n(buffer_.get(), files.Largest + 1, '\0');
  }
  // The bytes read, for the caller to check.
  std::size_t ReadAll() {
    std::size_t total = 0;
    for (std::size_t i = 0; i < files_.Paths.size(); ++i) {
      const int fd = ::open(files_.Paths[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw std::runtime_error("a file cannot be opened");
      const ssize_t n = ::read(fd, buffer_.get(), files_.Sizes[i]);
      ::close(fd);
      if (n < 0) throw std::runtime_error("a file cannot be read");
      total += static_cast<std::size_t>(n);
    }
    return total;
  }

 private:
  const TFileSet& files_;
  std::unique_ptr<char[]> buffer_;
};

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
