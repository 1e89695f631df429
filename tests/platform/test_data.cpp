/*
 * Reads the reference data files under the TARNEL_TEST_DATA folder and turns their text fields
 * into byte strings and extended-precision values.
 */
#include "tests/platform/test_data.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnel::testdata {

std::string Path(const std::string& relative) { return std::string(TARNEL_TEST_DATA) + "/" + relative; }

std::vector<std::string> Lines(const std::string& relative) {
  std::ifstream in(Path(relative));
  if (!in) throw std::runtime_error("missing test data " + relative);
  std::vector<std::string> lines;
  // Empty lines and lines whose first character is '#' are dropped, but a '#' later in a line
  // stays part of it.
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') lines.push_back(l);
  return lines;
}

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> parts;
  for (std::string p; in >> p;) parts.push_back(p);
  return parts;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  // Each two characters become one byte, and an odd last character is ignored, so "4a1" gives one
  // byte.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

long double ExtendedFromHex(const std::string& hex20) {
  unsigned char b[16] = {};
  // The order is reversed: the pair at offset 0, the most significant, lands in b[9] and b[0] gets
  // the least significant byte, while b[10..15] stay zero.
  for (int i = 0; i < 10; ++i) b[9 - i] = static_cast<unsigned char>(std::stoi(hex20.substr(2 * i, 2), nullptr, 16));
  long double v;
  std::memcpy(&v, b, sizeof v);
  return v;
}

}  // namespace tarnel::testdata
