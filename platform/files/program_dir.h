#pragma once
#include <filesystem>

namespace tarnel {

// The running program file, from /proc/self/exe; empty when that cannot be read.
std::filesystem::path ProgramFilePath();

// The directory of the running program file; the working directory when that
// cannot be read.
std::filesystem::path ProgramFileDirectory();

}  // namespace tarnel
