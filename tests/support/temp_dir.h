#pragma once
// A folder of a test's own under the system's temporary folder: made empty with the
// object and removed with it. Its name starts with the prefix and is made unique by
// mkdtemp, so that cases, programs and build trees running side by side never share one.
#include <filesystem>
#include <string>

namespace tarnel::test {

class TTempDir {
 public:
  explicit TTempDir(const std::string& prefix = "tarnel");
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
  std::string string() const { return path_.string(); }
  const char* c_str() const { return path_.c_str(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tarnel::test
