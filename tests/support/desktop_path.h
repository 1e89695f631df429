#pragma once
// The PATH of the test process for the length of a scope: one folder of the test's
// own, holding the desktop's opener (an xdg-open that only notes its calls) or not,
// so that the opener is there or missing whatever the machine has installed. Given
// MIME types, an xdg-mime beside it names a default program for those types only.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tarnel::test {

class TDesktopPath {
 public:
  TDesktopPath(const std::filesystem::path& dir, bool with_opener,
               const std::optional<std::vector<std::string>>& taken_types = std::nullopt)
      : dir_(dir / "desktop_bin") {
    std::filesystem::create_directories(dir_);
    if (const char* was = std::getenv("PATH")) old_ = was;
    const std::filesystem::path opener = dir_ / "xdg-open", mime = dir_ / "xdg-mime";
    std::filesystem::remove(opener);
    std::filesystem::remove(mime);
    std::filesystem::remove(Calls());
    if (with_opener) Script(opener, "echo \"$@\" >> '" + Calls().string() + "'\n");
    if (taken_types) {
      // "xdg-mime query default TYPE" prints a program for a taken type, nothing else.
      std::string cases = "case \"$3\" in\n";
      for (const std::string& t : *taken_types) cases += "  '" + t + "') echo tarnel-test.desktop ;;\n";
      Script(mime, cases + "esac\n");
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
  // From here on xdg-mime hangs, as on a busy or broken desktop, and would answer
  // too late that every type has a program (the PATH holds no sleep).
  void MimeAnswersLate() const { Script(dir_ / "xdg-mime", "/bin/sleep 8\necho tarnel-test.desktop\n"); }

 private:
  static void Script(const std::filesystem::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body;
    ::chmod(file.c_str(), 0755);
  }
  std::filesystem::path Calls() const { return dir_ / "xdg-open.calls"; }
  std::filesystem::path dir_;
  std::optional<std::string> old_;
};

}  // namespace tarnel::test
