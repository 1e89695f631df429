#pragma once
// What the header of every machine unit's report names (Windows-1251).
#include <string>
#include <vector>

namespace tarnel {

class TAgregat;

// The plant, the workshop, the machine's name and its technical index.
std::vector<std::string> MachineHeaderValues(const TAgregat& machine);

}  // namespace tarnel
