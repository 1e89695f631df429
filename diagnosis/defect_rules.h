#pragma once
// The rule stage of the defect diagnosis of a machine type with two or more points:
// fixed rules for defects 1 to 13 over the point features, the two residual parts 14
// and 15 of every level, and the weights turned into levels in mm/s.
#include <array>
#include <string>

#include "diagnosis/point_features.h"

namespace tarnel {

constexpr int kDefects = 15;

// Grades and weights of one run: [point 1..14][defect 1..15][direction 1..3]. A
// weight is a free score, after the normalisation a fraction of the measured level,
// after the conversion a level in mm/s (48-bit values).
struct TDefectTables {
  std::array<std::array<int, kDefects + 1>, kMaxPoints + 1> Grade{};
  std::array<std::array<std::array<Extended, kDirections + 1>, kDefects + 1>, kMaxPoints + 1> W{};
};

// group_code is the machine's type group (defect 2 is examined for "800" only).
// The whole stage: ScoreDefects, then ConvertDefectWeights.
void ApplyDefectRules(const TDiagLevels& levels, const TDiagScheme& s, const TPointFeatures& f,
                      const std::string& group_code, TDefectTables& t);
// The rules of defects 1 to 13: grades and free scores.
void ScoreDefects(const TDiagLevels& levels, const TDiagScheme& s, const TPointFeatures& f,
                  const std::string& group_code, TDefectTables& t);
// The residual parts 14 and 15, the normalisation and the conversion to mm/s.
void ConvertDefectWeights(const TDiagLevels& levels, const TDiagScheme& s, TDefectTables& t);

}  // namespace tarnel
