#pragma once
// The foundation diagnosis of a measurement with a second (foundation) value block:
// the main and the second block compared at the type's foundation points (code "1"
// in its per-point code string).
#include <array>
#include <cstdint>
#include <memory>

#include "plantdb/tpf_records.h"
#include "platform/real48.h"

namespace tarnel {

class TZamer;
class TAgregat;
class TNssArray;

// One foundation point; all values are 48-bit. A simplified result sets only VRatio
// and PointNo.
struct TFundPointResult {
  Extended MainShare = 0;       // magnitude of the main block, percent of all points
  Extended FundShare = 0;       // the same of the second block
  Extended MagnitudeRatio = 0;  // main over second magnitude over the magnitude coefficient
  Extended FundCode = 0;        // 0..3
  Extended ConclusionCode = 0;  // 0 none, 1 V, 2 O, 3 P
  Extended VRatio = 0;          // second over main V over the foundation coefficient
  Extended PointNo = 0;         // the point number 1..14
  Extended Percent = 0;         // 0..100
};

// Allocated zeroed by the diagnosis, owned by the caller.
struct TFundDiagResult {
  std::uint8_t Count = 0;
  std::uint8_t Simplified = 0;
  std::array<TFundPointResult, kMaxPoints> Points{};  // foundation point n at n - 1
};

// 1 full diagnosis, 2 only the simplified one, 3 none (a foundation point without a
// second-block V), 4 none (the machine's shaft is vertical).
std::uint8_t CheckFundData(const TZamer& zamer);
std::uint8_t CheckFundData(const TAgregat& machine, const TNssArray* type, const TZamerRec& main,
                           const TZamerRec& second);

// The result, or none when the data allow no diagnosis, the machine has no usable
// type, or the simplified evaluation declines a vertical shaft.
void DiagnoseFund(const TZamer& zamer, std::unique_ptr<TFundDiagResult>& result);
void DiagnoseFund(const TAgregat& machine, const TNssArray* type, const TZamerRec& main, const TZamerRec& second,
                  std::unique_ptr<TFundDiagResult>& result);

// The percent of a raw figure: 100 above 100, else rescaled from 20..100 to 0..100
// and 0 below 20 after the rescaling.
Extended FundPercentOfRaw(Extended raw);

// The profile code of entry n (1-based) of a series: 4 peak, 3 rising, 2 falling,
// 1 trough or flat.
int FundProfileCode(const Extended* x, int count, int n);

}  // namespace tarnel

namespace tarnel {

// The callers' road to the window: CheckFundData with its messages (3 and 4 refuse,
// 2 asks whether to go on), then DiagnoseFund; none, after its message, when there
// is nothing to show.
std::unique_ptr<TFundDiagResult> CheckAndDiagnoseFund(const TZamer& zamer);

}  // namespace tarnel
