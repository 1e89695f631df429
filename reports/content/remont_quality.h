#pragma once
// The repair quality report: two measurements of a machine unit compared, with the
// defects that went, stayed and came, and the repair (repair mode) or the repairs
// made between them (comparison mode): what both writers show.
#include <string>
#include <vector>

#include "platform/real48.h"

namespace tarnel {

class TRemont;
class TZamer;

struct TRemontQualityContent {
  std::string Title;                // Windows-1251
  std::vector<std::string> Labels;  // five
  std::vector<std::string> Values;  // five
  struct TDefectLine {
    int Defect, Grade, Point;
  };
  std::vector<TDefectLine> Gone, Same, New;  // sections 14/15, 14/16, 14/17
  bool RepairMode = false;
  // Repair mode: the repair's own lines; comparison mode: the repairs in between.
  struct TRepairLine {
    std::string Date;     // display form
    std::string Service;  // Windows-1251
    std::string Quality;  // the letter and three digits, or four blanks
    std::vector<std::string> Lines;
  };
  std::vector<TRepairLine> Repairs;
};

// Both measurements diagnosed; std::runtime_error without a machine type.
TRemontQualityContent RemontQualityContent(const TZamer& before, const TZamer& after, const TRemont* remont);
// State 1..3 of a quality letter, 0 for none.
int QualityLetterState(char letter);
// Its defect line's texts: 10/k trimmed, 13/k, the point (Windows-1251, no dash).
std::string RemontDefectText(const TRemontQualityContent::TDefectLine& d);

}  // namespace tarnel
