#include "files/program_dir.h"

#include <system_error>

namespace tarnel {

std::filesystem::path ProgramFileDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace tarnel
