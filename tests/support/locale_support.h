#pragma once
// A locale of the system's locale sources, compiled for the tests into a folder of
// their own; glibc reads it there through LOCPATH, so that no locale needs to be
// installed on the machine.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarnel::test {

class TCompiledLocale {
 public:
  // name as "ru_RU", charset as "UTF-8"; the locale is then called name.charset.
  TCompiledLocale(const std::string& name, const std::string& charset)
      : dir_(std::filesystem::temp_directory_path() / ("tarnel_locale_" + std::to_string(::getpid()) + "_" + name)),
        locale_(name + "." + charset) {
    std::filesystem::create_directories(dir_);
    const std::string cmd =
        "localedef -i '" + name + "' -f '" + charset + "' '" + (dir_ / locale_).string() + "' >/dev/null 2>&1";
    (void)!std::system(cmd.c_str());  // warnings give a non-zero status; the files tell
    ok_ = std::filesystem::exists(dir_ / locale_ / "LC_NUMERIC");
    std::FILE* f = std::fopen((dir_ / "lsan.supp").c_str(), "w");
    if (f) {
      std::fputs(kLeakSuppression, f);
      std::fclose(f);
    }
  }

  // glibc keeps the search path of LOCPATH with the locales it loads for good, which
  // the leak checker would report.
  static constexpr const char* kLeakSuppression = "leak:__argz_add_sep\n";

  // The environment of a program run in this locale, for env(1).
  std::string Environment() const {
    return "LOCPATH='" + dir_.string() + "' LSAN_OPTIONS=suppressions='" + (dir_ / "lsan.supp").string() +
           "' LC_ALL=" + locale_;
  }
  ~TCompiledLocale() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TCompiledLocale(const TCompiledLocale&) = delete;
  TCompiledLocale& operator=(const TCompiledLocale&) = delete;

  bool Ok() const { return ok_; }
  const std::filesystem::path& Dir() const { return dir_; }
  const std::string& Name() const { return locale_; }

 private:
  std::filesystem::path dir_;
  std::string locale_;
  bool ok_ = false;
};

}  // namespace tarnel::test
