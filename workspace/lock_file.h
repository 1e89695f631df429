#pragma once
// The single-instance lock: Tarnel.dat in the program directory, held with an
// exclusive flock for the whole run. A file left by a crashed run holds no lock and is
// taken over; the file of a running copy is never touched.
#include <filesystem>

namespace tarnel {

inline constexpr const char* kLockFileName = "Tarnel.dat";

class TLockFile {
 public:
  TLockFile() = default;
  ~TLockFile() { Release(); }
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;

  // False when another copy holds the lock or the file cannot be created.
  bool Acquire(const std::filesystem::path& path);
  // Deletes the file and closes it, only when this copy holds it.
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace tarnel
