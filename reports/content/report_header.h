#pragma once
// What every machine unit's report reads of it: the header values (Windows-1251),
// the machine of a measurement, the element entries' size.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnel {

class TAgregat;
class TZamer;

// Stored data a report cannot read (a point percent that is no number, a
// measurement without a machine type).
class TReportDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The measurement's machine unit; TReportDataError when it has no machine type.
const TAgregat& ReportMachineOf(const TZamer& zamer);

// The size of an element entry of a machine: length byte, element code, own text.
constexpr std::size_t kElementEntry = 17;

// The plant, the workshop, the machine's name and its technical index.
std::vector<std::string> MachineHeaderValues(const TAgregat& machine);

}  // namespace tarnel
