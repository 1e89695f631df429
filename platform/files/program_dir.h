#pragma once
#include <filesystem>

namespace tarnel {

// The directory of the running program file, from /proc/self/exe; the working
// directory when that cannot be read.
std::filesystem::path ProgramFileDirectory();

}  // namespace tarnel
