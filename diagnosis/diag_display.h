#pragma once
// What the two diagnosis windows show of a result: the lamp states, the defects and
// their cell texts, the foundation lamps, series and conclusion line. Texts are in
// the Windows code page.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/lamp_layout.h"
#include "plantdb/tpf_records.h"

namespace tarnel {

class TAgregat;
class TNssArray;
struct TDiagResult;
struct TFundDiagResult;
using TZamerValues = std::array<TReal48, kMaxPoints * kDirections>;

// --- the defect diagnosis window ---------------------------------------------------------

constexpr int kShownDefects = 9;
// The defect that takes the whole measured level when nothing is diagnosed.
constexpr int kNoDiagnosisDefect = 14;

// Below the diagnosis gate: at every point 1..points only defect 14, with the
// measured levels.
void FillNoDiagnosis(TDiagResult& result, const TZamerValues& values, int points);

// The measured level of point p (1..14) in direction e (1..3).
Extended MainLevel(const TZamerValues& values, int p, int e);
// V, P, O of point p against its norm.
std::array<TPointState, 3> PointLampStates(const TZamerValues& values, int p, Extended norm);

// The defects found at any point 1..PointCount, ascending, at most nine.
std::vector<int> ListedDefects(const TDiagResult& result);

// A defect's level in its cell: width 4, one decimal; empty below 0.1.
std::string DefectLevelText(Extended v);
// A measured level: width 4, one decimal, always written.
std::string MeasuredLevelText(Extended v);

// Columns 1..4 of a listed defect at point p: the grade text and the levels V, P, O.
std::array<std::string, 4> DefectCells(const TDiagResult& result, int d, int p);
// Text 11/(d-1).
std::string DefectName(int d);

// The window's client height: the table of rows at the table's top, the foot right
// under it, the buttons below.
struct TDefectWindowHeights {
  int TableHeight = 0;
  int FootTop = 0;
  int ClientHeight = 0;
};
TDefectWindowHeights DefectWindowHeights(int rows, int table_top, int foot_height, int button_height);
constexpr int kDefectRowHeight = 19;
constexpr int kGridLineWidth = 1;

// --- the foundation diagnosis window -----------------------------------------------------

struct TFundDisplay {
  // Per result point: (upper light: foundation state, lower light: point state).
  std::vector<std::pair<TPointState, TPointState>> States;
  std::vector<std::uint8_t> Conclusions;  // 0..5
  std::vector<std::uint8_t> Percents;     // 0..100
  Extended Coefficient = 1;
  int CaptionText = 13;                    // text 15/12 simplified, 15/13 full
  std::vector<Extended> Series1, Series2;  // one per measuring point of the type
  std::string Razv;                        // the type's per-point codes
};

// The point state from VRatio by RatioBandGrade (compared as 48-bit reals).
TPointState FundPointState(Extended v_ratio);
// Coefficient of the second series by the shaft-and-foundation text: "U" 0.8, "O" 1.3,
// otherwise 1.
Extended FundSeriesCoefficient(const std::string& shaft_fund);

TFundDisplay FundDisplay(const TFundDiagResult& result, const TAgregat& machine, const TNssArray& type,
                         const TZamerValues& main, const TZamerValues& second);
TFundDisplay FundDisplay(const TFundDiagResult& result, const std::string& shaft_fund, const std::string& codes,
                         const std::vector<Extended>& norms, const TZamerValues& main, const TZamerValues& second);

// The conclusion line of lamp k (1-based): none when nothing changes (k 0, or no k-th
// foundation point in the code string), empty when the lamp's percent is 0.
std::optional<std::string> FundDefectStr(const TFundDisplay& display, int k);

}  // namespace tarnel
