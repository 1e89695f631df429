// The floor of a first read, as a fresh process that does nothing else:
//   read_floor plain|hold SIZE PATH [SIZE PATH ...]
// plain: each file read to its end through one reused buffer of 1 MiB; hold: every
// file read into one block of the memory the program's pools hold records in (large
// blocks on huge pages), kept to the end, so that the reader pays for as much fresh
// memory of that kind as the files hold. Writes the seconds from its start to the last
// read and the bytes read.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/plain_read.h"
#include "platform/memory/large_blocks.h"

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  if (argc < 2 || (argc - 2) % 2 != 0) return 2;
  const bool hold = std::strcmp(argv[1], "hold") == 0;
  std::size_t all = 0;
  for (int i = 2; i < argc; i += 2) all += std::strtoull(argv[i], nullptr, 10);
  char* block = nullptr;
  std::vector<char> buffer;
  try {
    if (hold)
      block = static_cast<char*>(tarnel::MapLargeBlock(all + 1));
    else
      buffer.resize(tarnel::bench::kPlainReadBuffer);
  } catch (const std::bad_alloc&) {
    return 3;
  }
  std::size_t total = 0;
  for (int i = 3; i < argc; i += 2) {
    const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 4;
    for (;;) {
      const ssize_t n = hold ? ::read(fd, block + total, all + 1 - total) : ::read(fd, buffer.data(), buffer.size());
      if (n < 0) return 5;
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.9f %zu\n", s, total);
  return 0;
}
