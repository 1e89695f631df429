#pragma once
// The folder where tests leave what is there to be looked at (screenshots, PDFs, the
// trace log of a host program): the one TARNEL_TEST_OUTPUT names in the run's
// environment, else the build tree's own in one of the user's in the temporary
// folder, so that runs of other trees at the same time never overwrite or empty each
// other's output. Never the build tree, so that a build can be tested read-only. Made
// when missing.
#include <filesystem>
#include <string>

namespace tarnel::test {

// The user's folder in the temporary folder that holds each build tree's output.
std::filesystem::path UsersTestOutputDir();
std::filesystem::path TestOutputDir();

// A file of that folder.
inline std::string TestOutputFile(const std::string& name) { return (TestOutputDir() / name).string(); }

}  // namespace tarnel::test
