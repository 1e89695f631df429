/*
 * Finds the running program through the /proc/self/exe link, falling back to the working
 * directory.
 */
#include "platform/files/program_dir.h"

#include <system_error>

namespace tarnel {

std::filesystem::path ProgramFilePath() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

std::filesystem::path ProgramFileDirectory() {
  const auto exe = ProgramFilePath();
  std::error_code ec;
  // On failure the error_code overload yields an empty path, not an exception.
  if (exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace tarnel
