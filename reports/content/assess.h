#pragma once
// The assessment of one measurement, element by element: the worst ratio of the
// measured vibration to the point norm over each element's points, as a verdict,
// and a verdict for the whole machine. The machine's newest current measurement
// also gets each element's lowest point percent and the passport coefficient (the
// full form). What both writers show.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/real48.h"

namespace tarnel {

class TZamer;

// A point percent or a point's element digit that is no number.
class TAssessConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TAssessElement {
  std::string Name;    // code page 866, as the element table stores it
  Extended Ratio = 0;  // as a 48-bit real
  Extended Percent = 100;
};

struct TZamerAssessment {
  bool FullForm = false;
  std::vector<TAssessElement> Elements;  // 1..ElementCount
  Extended MachineRatio = 0;
  Extended MachinePercent = 100;  // full form only
  Extended Coefficient = 0;
  // The header: captions and their values, Windows-1251; the sixth value is empty.
  std::array<std::string, 6> Labels;
  std::array<std::string, 6> Values;
};

// The accumulation; TAssessConvertError for a percent or an element digit that is no
// number, std::runtime_error when the machine's type is unknown. A point whose
// element digit lies outside 1..ElementCount belongs to no element and is skipped.
TZamerAssessment AssessZamer(const TZamer& zamer);

// The header captions beside the values, and the last alone: language texts g/i.
struct TAssessLabel {
  int Group, Index;
};
constexpr std::array<TAssessLabel, 6> kAssessLabels = {{{17, 50}, {17, 51}, {17, 52}, {17, 53}, {17, 54}, {31, 7}}};

// Language texts 17/64, 17/65, 17/66 for a ratio graded good, acceptable and bad,
// and the index of the text in group 17.
int AssessVerdictIndex(Extended ratio);
const std::string& AssessVerdictText(Extended ratio);
// The percent rounded, right-aligned in three characters.
std::string AssessPercentText(Extended percent);
// Two decimals with the locale's separator, right-aligned in four characters.
std::string AssessCoefficientText(Extended coefficient);

}  // namespace tarnel
