// The floor of a first read, as a fresh process that does nothing else:
//   read_floor plain|hold SIZE PATH [SIZE PATH ...]
// plain: one open and one read of each file's size into one buffer, as large as the
// largest file, taken from malloc untouched; hold: each file into a buffer of its own,
// all kept to the end, so that the reader pays for as much fresh memory as the files
// hold. Writes the seconds from its start to the last read and the bytes read.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  if (argc < 2 || (argc - 2) % 2 != 0) return 2;
  const bool hold = std::strcmp(argv[1], "hold") == 0;
  std::vector<std::size_t> sizes;
  std::size_t largest = 0;
  for (int i = 2; i < argc; i += 2) {
    sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.back() > largest) largest = sizes.back();
  }
  std::vector<char*> buffers;
  char* shared = hold ? nullptr : static_cast<char*>(std::malloc(largest + 1));
  std::size_t total = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    char* into = shared;
    if (hold) buffers.push_back(into = static_cast<char*>(std::malloc(sizes[k] + 1)));
    if (!into) return 3;
    const int fd = ::open(argv[3 + 2 * k], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 4;
    const ssize_t n = ::read(fd, into, sizes[k]);
    ::close(fd);
    if (n < 0) return 5;
    total += static_cast<std::size_t>(n);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.9f %zu\n", s, total);
  return 0;
}
