#include "workspace/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

bool TLockFile::Acquire(const std::filesystem::path& path) {
  Release();
  // A copy ending meanwhile may unlink the file we opened: the lock counts only when
  // it is on the file that the path names.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = path;
      return true;
    }
    ::close(fd);
  }
  return false;
}

void TLockFile::Release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // still locked: no other copy can hold this file now
  ::close(fd_);
  fd_ = -1;
}

}  // namespace tarnel
