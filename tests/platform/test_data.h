#pragma once
// Reference data taken from Windows (through wine) and from the Delphi-compatible
// Free Pascal RTL; see the first lines of each file for how it was made.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel::testdata {

std::string Path(const std::string& relative);
// Lines of a data file without its '#' comments.
std::vector<std::string> Lines(const std::string& relative);
std::vector<std::string> Split(const std::string& line);
std::string FromHex(const std::string& hex);
long double ExtendedFromHex(const std::string& hex20);  // 10 bytes, most significant first

}  // namespace tarnel::testdata
