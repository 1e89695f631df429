#pragma once
// The PATH of the test process for the length of a scope: one folder of the test's
// own, holding the desktop's opener (an xdg-open that only notes its calls) or not,
// so that the opener is there or missing whatever the machine has installed.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tarnel::test {

class TDesktopPath {
 public:
  TDesktopPath(const std::filesystem::path& dir, bool with_opener) : dir_(dir / "desktop_bin") {
    std::filesystem::create_directories(dir_);
    if (const char* was = std::getenv("PATH")) old_ = was;
    const std::filesystem::path opener = dir_ / "xdg-open";
    std::filesystem::remove(opener);
    std::filesystem::remove(Calls());
    if (with_opener) {
      std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> '" << Calls().string() << "'\n";
      ::chmod(opener.c_str(), 0755);
    }
    ::setenv("PATH", dir_.c_str(), 1);
  }
  ~TDesktopPath() {
    if (old_)
      ::setenv("PATH", old_->c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  TDesktopPath(const TDesktopPath&) = delete;
  TDesktopPath& operator=(const TDesktopPath&) = delete;
  // The opener was run.
  bool OpenerRan() const { return std::filesystem::exists(Calls()); }

 private:
  std::filesystem::path Calls() const { return dir_ / "xdg-open.calls"; }
  std::filesystem::path dir_;
  std::optional<std::string> old_;
};

}  // namespace tarnel::test
