#pragma once
// Parameter graph templates (".das"): a 2-byte signature, then one record per graph
// up to the end of the file. FF FA: machine unit, 8-byte records (int32 X code, int32
// Y code, little-endian); FF FF: machine unit, 2-byte records (byte X, byte Y), only
// read; FF FE: another machine, 8-byte records. No count, no trailer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/param_graph.h"

namespace tarnel {

// A code that a machine unit of that many points can plot.
bool IsValidParamCode(std::int32_t code, int point_count);
// A record that makes a graph: an efficiency pair or two valid codes; for another
// machine none.
bool IsValidTemplateRecord(TGraphCodes record, bool agregat, int point_count);

struct TTemplateFailure {
  std::string Message;
  std::int32_t HelpContext = 0;
};

struct TTemplateContents {
  // The valid records in file order.
  std::vector<TGraphCodes> Graphs;
  // Some record was skipped as unfit.
  bool Skipped = false;
  // The file was refused (signature) or ends inside a record; with a cut record the
  // graphs before it are still in Graphs.
  std::optional<TTemplateFailure> Failure;
  // Refused as a whole: nothing of it is to be used.
  bool Refused = false;
};

// The file's bytes read for a machine unit (agregat) of point_count points or for
// another machine.
TTemplateContents ParseGraphTemplate(std::string_view bytes, bool agregat, int point_count);
// The file image of the records.
std::string GraphTemplateBytes(bool agregat, const std::vector<TGraphCodes>& records);

}  // namespace tarnel
