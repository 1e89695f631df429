#pragma once
// The foundation diagnosis report of one measurement: what the diagnosis found,
// worked out once and read by both writers, the Word document and the text-table
// protocol in the preview.
#include <array>
#include <string>
#include <vector>

#include "plantdb/norm_grade.h"
#include "plantdb/tpf_records.h"
#include "platform/real48.h"

namespace tarnel {

class TAgregat;
class TZamer;
struct TFundDiagResult;
using TZamerValues = std::array<TReal48, kMaxPoints * kDirections>;

struct TFundReportFigures {
  int Points = 0;
  bool Full = false;
  std::string FundMask;  // the type's point codes, 14 characters
  Extended R1 = 0;       // worst main value over its norm, all points
  Extended M3 = 0;       // largest foundation level
  Extended M4 = -1;      // largest foundation state
  int F = 0;             // the entry of M4, 0 without entries
  Extended M6 = -1;      // largest level ratio
  struct TElement {
    int Number = 0;
    std::string Name;  // code page 866, trimmed
  };
  std::vector<TElement> Elements;  // those not of code 'K', in order
  std::vector<int> EntryElement;   // per entry; 0 when its point lies outside the type
  std::vector<int> EntryPoint;     // the integer part of PointNo
  struct TShares {
    std::vector<Extended> Sum;  // per element of Elements
    int BestEntry = 1, BestElement = 1;
  };
  TShares Share1, Share2;
  // The verdicts, as texts of group 15 (0: none). The foundation's (LevelText to
  // ConclusionText) are shown for a full diagnosis only.
  int LevelText = 0;                // 22..24: the foundation's vibration, from M3
  int StateHeading = 0;             // 33..35: the foundation's state, from M4
  int DefectHeading = 0;            // 36, 37: entry F, when M4 is above 0 and F's percent above 20
  int ConclusionText = 0;           // 40..42: entry F's conclusion, with DefectHeading
  int RatioHeading = 0;             // 43..45: the foundation points' vibration, from M6 by the ratio band
  std::vector<int> EntryRatioText;  // 47..49: each entry's, by its VRatio
  // 18..20: the machine's vibration, from R1; a ratio exactly on a threshold goes where
  // the writer's rule says.
  int VibrationText(TGradeRule rule) const { return 21 - NormGrade(R1, rule); }
  std::string ElementName(int number) const;  // 866; empty for an unknown one
};

// std::runtime_error when the measurement has no machine type.
TFundReportFigures FundReportFigures(const TFundDiagResult& result, const TZamer& zamer);

// The header captions and values (Windows-1251).
std::vector<std::string> FundHeaderLines(const TZamer& zamer);

}  // namespace tarnel
